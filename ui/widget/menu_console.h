#pragma once
// MENU: a pop-up list that stacks its visible children top to bottom and
// fits its height to them. CONSOLE: the on-screen script console, the last 20
// lines of output, running typed lines as script while in script mode.
#include <map>
#include <string>

#include "ui/widget/ui_loader.h"
#include "ui/widget/widget.h"

class MENU : public WIDGET {
public:
    MENU() { SetKind(kKindMenu); }
    void ResetProperties() override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    void PostUpdate(double seconds) override;
    void Invalidate() override;
};

class CONSOLE : public WIDGET {
public:
    static constexpr int kLines = 20;
    static constexpr int kLineSize = 256;

    CONSOLE() { SetKind(kKindConsole); }
    void SetProperty(const PropValue& value) override;
    void ResetProperties() override;
    int Draw() override;

    void AddLine(const char* text);
    void Input(const char* text);
    void Execute(const char* text);

    const char* Line(int i) const { return i >= 0 && i < kLines ? consoleLines_[i] : ""; }
    int LineCount() const { return consoleLineCount_; }

private:
    char consoleLines_[kLines][kLineSize] = {};
    int32_t consoleLineCount_ = 0;
    int32_t scriptMode_ = 1;
};

void RegisterMenuConsole(std::map<std::string, WidgetCreator>& registry);
