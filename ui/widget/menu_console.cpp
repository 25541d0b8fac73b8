/*
 * Lays out pop-up menus and runs an on-screen console. In MENU, notify code 11 only sets a dirty
 * bit and the next PostUpdate does the layout, so several changes cost one pass. In CONSOLE,
 * property 405 goes to Input, which echoes the text through AddLine and hands it to Execute; that
 * switches the mode or runs the text in the root's script host, and Draw shows the stored lines.
 */
#include "ui/widget/menu_console.h"

#include <algorithm>
#include <cstring>

#include "display/include/display.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_root.h"

// ---- MENU ------------------------------------------------------------------------

void MENU::ResetProperties() {
    WIDGET::ResetProperties();
    style_ = kStylePopup | kStyleTopWidget;
    edgecheck_ = 5;
}

int MENU::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 11) {
        state_ |= kStateDirty;
        return 1;
    }
    return WIDGET::Notify(code, a, b);
}

void MENU::PostUpdate(double seconds) {
    if (state_ & kStateDirty) {
        Invalidate();
        state_ &= ~kStateDirty;
    }
    WIDGET::PostUpdate(seconds);
}

void MENU::Invalidate() {
    std::vector<WIDGET*> shown;
    for (WIDGET* c : children_)
        if (c->GetState() & kStateVisible) shown.push_back(c);
    // The stable sort keeps children with equal groupstop_ in their child order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const WIDGET* a, const WIDGET* b) { return a->groupstop_ < b->groupstop_; });
    Rect client = GetClientRect();
    int y = client.y, total = 0;
    for (WIDGET* c : shown) {
        c->SetY(y);
        y += c->GetRect().h;
        total += c->GetRect().h;
    }
    // The outer height moves by the difference only, so the border around the client area is kept:
    // a client height of 60 with children totalling 90 adds 30 to both.
    int change = total - clientRect_.h;
    clientRect_.h = total;
    rect_.h += change;
}

// ---- CONSOLE ---------------------------------------------------------------------------

void CONSOLE::SetProperty(const PropValue& p) {
    if (p.id == 405) {
        Input(p.text.c_str());
        return;
    }
    WIDGET::SetProperty(p);
}

void CONSOLE::ResetProperties() {
    WIDGET::ResetProperties();
    consoleLineCount_ = 0;
    scriptMode_ = 1;
}

void CONSOLE::AddLine(const char* text) {
    if (!text) text = "";
    for (int i = kLines - 1; i > 0; --i) std::memcpy(consoleLines_[i], consoleLines_[i - 1], kLineSize);
    if (consoleLineCount_ < kLines) ++consoleLineCount_;
    size_t n = std::strlen(text);
    if (n >= static_cast<size_t>(kLineSize)) n = 0;
    std::memcpy(consoleLines_[0], text, n);
    consoleLines_[0][n] = 0;
}

void CONSOLE::Input(const char* text) {
    std::string line = ">>";
    line += text ? text : "";
    AddLine(line.c_str());
    Execute(text);
}

void CONSOLE::Execute(const char* text) {
    if (!text) return;
    const UiSettings& s = GetUiSettings();
    // Both mode commands are compared before scriptMode_ is tested; otherwise script mode could
    // not be switched on again.
    if (std::strcmp(text, s.sayCommand) == 0) {
        scriptMode_ = 0;
        return;
    }
    if (std::strcmp(text, s.scriptCommand) == 0) {
        scriptMode_ = 1;
        return;
    }
    if (!scriptMode_ || !*text) return;
    UiRoot* root = GetUiRoot();
    if (!root || !root->GetScriptHost()) return;
    std::string script(text, strnlen(text, 1023));
    ScriptHost& host = *root->GetScriptHost();
    host.DoString(script.c_str());
    if (const char* error = host.TakeError()) AddLine(error);
}

int CONSOLE::Draw() {
    int r = WIDGET::Draw();
    IDisplay* d = Display();
    if (!d) return r;
    uint32_t colour = ApplyRenderFactor(colors_[1]);
    for (int i = 0; i < consoleLineCount_; ++i)
        d->DrawTextBox(rect_.x, rect_.y + rect_.h - 32 - 16 * i, rect_.w, 16, consoleLines_[i], textsize_, rowspace_,
                       colour, kTextMiddle);
    return r;
}

void RegisterMenuConsole(std::map<std::string, WidgetCreator>& registry) {
    registry["MENU"] = [] { return new MENU; };
    registry["CONSOLE"] = [] { return new CONSOLE; };
}
