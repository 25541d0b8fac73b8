/*
 * Forwards the game code's calls to the UI root, which is looked up afresh on each call, so a
 * reload leaves no stale root pointer here. The globals outlive any one root: the screen name,
 * cursor flag, idle countdown, tick counters, callbacks and the queue of calls that wait for a
 * draw to end. UiTick runs the idle countdown and limits how often the tree is updated; DrawUi
 * draws the tree, advances the picture frame and then empties the queue.
 */
#include "ui/widget/ui_glue.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/log.h"
#include "ui/core/ui_settings.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_event_tap.h"
#include "ui/widget/ui_events.h"
#include "ui/widget/ui_picture.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

namespace {
char g_screenName[128] = "";
bool g_cursorShown = true;
int32_t g_tickFrames = 0;
double g_tickTime = 0;
constexpr double kIdleStartMs = 120000;
double g_idleCountdown = kIdleStartMs;
UiIdleCallbacks g_idle;
WinApiRegistrar g_winApi = nullptr;
UiEventTap g_eventTap = nullptr;

WIDGET* CurrentScreen() {
    UiRoot* root = GetUiRoot();
    return root ? root->GetCurrentScreen() : nullptr;
}
}  // namespace

void SetUiEventTap(UiEventTap tap) { g_eventTap = tap; }

int FireUiEvent(int index, const UiEventArgs& args) {
    if (g_eventTap) g_eventTap(index, args);
    WIDGET* screen = CurrentScreen();
    return screen ? screen->FireEvent(index, args) : -1;
}

int FireUiEventLong(int index, const UiEventArgs& args) { return FireUiEvent(index, args); }

int FireUiEventText(int index, const std::string& argText) {
    WIDGET* screen = CurrentScreen();
    return screen ? screen->FireEventText(index, argText) : -1;
}

int EvalUiScript(const std::string& expression) {
    UiRoot* root = GetUiRoot();
    if (!root || !root->GetCurrentScreen() || !root->GetScriptHost()) return -1;
    return EvalScriptExpression(*root->GetScriptHost(), expression);
}

WIDGET* FindUiWidget(const char* path) {
    UiRoot* root = GetUiRoot();
    return root && path ? root->FindByPath(path) : nullptr;
}

void WipeText(std::string& text) {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

bool TakeWidgetText(const char* path, std::string& out, bool keep) {
    constexpr int kPropText = 400;  // a widget's text property
    // Wiped before the lookup, so a failed call cannot leave an earlier text in out.
    WipeText(out);
    WIDGET* box = path && *path ? FindUiWidget(path) : nullptr;
    if (!box) return false;
    PropValue value(kPropText, 0, 0, nullptr);
    box->GetProperty(value);
    // out gets its own copy, cut at the first zero byte, so wiping value.text does not touch it.
    // The wipe also leaves value with an empty text, and the same record then serves to blank the
    // widget.
    out.assign(value.text.c_str());
    WipeText(value.text);
    if (!keep) box->SetProperty(value);
    return true;
}

void UiConsolePrint(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Keeps the buffer a valid empty string when format is null. Longer output is cut to 1023
    // characters.
    text[0] = '\0';
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (UiRoot* root = GetUiRoot()) root->ConsolePrint(text);
}

int UiMessageBox(int mode, const char* text, const char* title, int id, const char* senderPath) {
    UiRoot* root = GetUiRoot();
    if (!root) return 0;
    WIDGET* sender = senderPath ? root->FindByPath(senderPath) : nullptr;
    if (senderPath && !sender) LogError("message box %d: no widget %s to answer", id, senderPath);
    return root->ShowMessageBoxWidget(mode, text, title, id, sender, 0);
}

void ShowScreen(const char* name) {
    std::snprintf(g_screenName, sizeof g_screenName, "%s", name ? name : "");
    if (UiRoot* root = GetUiRoot()) root->SwitchScreen(g_screenName);
    // A zero frame count makes the next UiTick with a positive period update at once, and time
    // gathered on the previous screen is not charged to the new one.
    g_tickFrames = 0;
    g_tickTime = 0;
    // Whoever drives the client from outside (the log-in road of the tests)
    // acts on a page once it is up.
    LogMessage("screen shown: %s", g_screenName);
}

const char* GetCurScreenName() { return g_screenName; }

int UiRootInput(int message, intptr_t wparam, intptr_t lparam) {
    UiRoot* root = GetUiRoot();
    return root ? root->HandleInput(message, wparam, lparam) : 0;
}

void UiTick(double elapsed, int period, double longest) {
    // Being in the world refills the countdown; outside it, elapsed seconds are taken off as
    // milliseconds, so 0.5 removes 500 of the 120000. Once at or below zero it stays there, and
    // expired runs again on each tick until the player is in the world or new callbacks are set.
    // Without an inWorld callback the countdown stands still.
    if (g_idle.inWorld && g_idle.inWorld()) {
        g_idleCountdown = kIdleStartMs;
    } else if (g_idle.inWorld) {
        g_idleCountdown -= elapsed * 1000.0;
        if (g_idleCountdown <= 0 && g_idle.expired) g_idle.expired();
    }
    UiRoot* root = GetUiRoot();
    if (!root) return;
    g_tickTime += elapsed;
    // With period 3 the calls see frame counts 0, 1, 2, 3: the first and fourth update, as the
    // count restarts at 0 and is raised to 1 below. The period > 0 test prevents a modulo by zero
    // and leaves only the time limit in force.
    if ((period > 0 && g_tickFrames % period == 0) || g_tickTime > longest) {
        double t = g_tickTime;
        g_tickFrames = 0;
        g_tickTime = 0;
        root->UpdateTree(t);
    }
    ++g_tickFrames;
}

namespace {
std::vector<std::function<void()>>& AfterDrawCalls() {
    static std::vector<std::function<void()>> calls;
    return calls;
}
}  // namespace

void DrawUi(IDisplay* display) {
    UiRoot* root = GetUiRoot();
    if (root) {
        // The root and the picture code must change display together; a null argument keeps the
        // one already set.
        if (display && display != root->GetDisplay()) {
            root->SetDisplay(display);
            SetPictureDisplay(display);
        }
        root->DrawTree();
    }
    PictureFrameTick();
    // Calls queued while drawing may queue more: those wait for the next pass.
    std::vector<std::function<void()>> calls;
    calls.swap(AfterDrawCalls());
    for (auto& call : calls) call();
}

void RunAfterUiDraw(std::function<void()> call) {
    // An empty function is dropped here because calling it in DrawUi would throw.
    if (call) AfterDrawCalls().push_back(std::move(call));
}

void ShowUiCursor(bool shown) { g_cursorShown = shown; }
bool IsUiCursorShown() { return g_cursorShown; }

void SetFocusImeFlag(bool on) {
    UiRoot* root = GetUiRoot();
    if (root && root->GetFocus()) root->GetFocus()->SetStateBits(kStateImeOn, on);
}

void CancelUiDrag() {
    if (UiRoot* root = GetUiRoot()) root->CancelDrag();
}

int GetUiScreenCount() {
    UiRoot* root = GetUiRoot();
    return root ? root->GetScreenCount() : 0;
}

WIDGET* GetUiScreenAt(int index) {
    UiRoot* root = GetUiRoot();
    return root ? root->GetScreenAt(index) : nullptr;
}

WIDGET* GetUiFocus() {
    UiRoot* root = GetUiRoot();
    return root ? root->GetFocus() : nullptr;
}

void UpdateUiTree(double seconds) {
    if (UiRoot* root = GetUiRoot()) root->UpdateTree(seconds);
}

void SetUiIdleCallbacks(const UiIdleCallbacks& callbacks) {
    g_idle = callbacks;
    g_idleCountdown = kIdleStartMs;
}

double GetUiIdleCountdown() { return g_idleCountdown; }

void SetWinApiRegistrar(WinApiRegistrar registrar) { g_winApi = registrar; }

void RegisterWinFunctions(ScriptHost& host) {
    if (g_winApi) g_winApi(host);
}
