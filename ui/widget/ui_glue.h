#pragma once
// The calls through which the game code reaches the UI. Every one of them
// does nothing (or returns its failure value) while no UI root exists.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/widget/ui_event_args.h"

class IDisplay;
class ScriptHost;
class WIDGET;

// Fires a numbered event on the current screen with typed arguments; the
// handler's result, -1 without a root, a current screen or a handler, or
// when it gives no number.
int FireUiEvent(int index, const UiEventArgs& args = UiEventArgs());
// The same for long arguments (an item book's texts).
int FireUiEventLong(int index, const UiEventArgs& args);
// For arguments that are already Lua source text (a valid argument list).
int FireUiEventText(int index, const std::string& argText);
// Evaluates a script expression in the UI host; its value as an integer,
// -1 without root, screen or host, or when it fails or gives no number.
int EvalUiScript(const std::string& expression);
WIDGET* FindUiWidget(const char* path);
// Password edits: the text of the widget at path into out, the widget left
// empty (unless keep) and the widget's transient copy wiped; false, with out
// empty, when there is no such widget. The caller wipes out (WipeText).
bool TakeWidgetText(const char* path, std::string& out, bool keep = false);
// Overwrites the text's bytes with zeros (not optimised away), then empties it.
void WipeText(std::string& text);
void UiConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// mode 1 shows the message box, 0 hides it, 2 updates a shown box of that id.
// With a sender path the box's answer goes to that widget (OnMsgBoxOk /
// OnMsgBoxCancel with the id); without one, to the box's own OnOk / OnCancel.
int UiMessageBox(int mode, const char* text, const char* title, int id, const char* senderPath = nullptr);
void ShowScreen(const char* name);
const char* GetCurScreenName();
// Game message numbers: 264 first key press, 256 repeat, 257 release, 258 one
// GBK byte, 512-517 mouse, 515 double click, 522 wheel. 1 when consumed.
int UiRootInput(int message, intptr_t wparam, intptr_t lparam);
void UiTick(double elapsed, int period, double longest);
// Draws the tree (on the given display, or the one LoadUi was given) and
// advances the picture cache's frame.
void DrawUi(IDisplay* display = nullptr);
// Runs call once the current (or next) UI draw pass is over: game code that
// learns something while a widget draws tells the scripts then, so a handler
// that hides or destroys widgets never does it under the draw walk.
void RunAfterUiDraw(std::function<void()> call);
void ShowUiCursor(bool shown);
bool IsUiCursorShown();
void SetFocusImeFlag(bool on);
void CancelUiDrag();

// Thin accessors over the root (null or 0 without one).
int GetUiScreenCount();
WIDGET* GetUiScreenAt(int index);
WIDGET* GetUiFocus();
void UpdateUiTree(double seconds);

// The idle countdown of UiTick: the game data says whether the player is in
// the world and what happens when the countdown runs out (nothing without).
struct UiIdleCallbacks {
    bool (*inWorld)() = nullptr;
    void (*expired)() = nullptr;
};
void SetUiIdleCallbacks(const UiIdleCallbacks& callbacks);
double GetUiIdleCountdown();

// The Win_ script functions are registered into the host by the layer that
// builds them; the root calls this whenever it is given a host.
using WinApiRegistrar = void (*)(ScriptHost& host);
void SetWinApiRegistrar(WinApiRegistrar registrar);
void RegisterWinFunctions(ScriptHost& host);
