#pragma once
// Three small container-like widgets:
// SWITCHER shows one group of its children at a time (pages inside a window);
// SHAPER draws coloured straight lines from its layout table (frames,
// separators); TABLIST stacks its tab children like an accordion, the checked
// tab growing smoothly into the free height while the others shrink.
#include <vector>

#include "ui/widget/widget.h"

class SWITCHER : public WIDGET {
public:
    SWITCHER() { SetKind(kKindSwitcher); }
    void SetProperty(const PropValue& value) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    void OnInitDone() override;
    void SwitchTo(int group);

    int32_t switchTo_ = -1;

protected:
    ~SWITCHER() override = default;
};

struct ShapeLine {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t colour = 0;
};

class SHAPER : public WIDGET {
public:
    SHAPER() { SetKind(kKindShaper); }
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int Draw() override;
    void SetDrawLines(int value) { drawLines_ = value; }

    std::vector<ShapeLine> shapeLines_;
    int32_t drawLines_ = 1;

protected:
    ~SHAPER() override = default;
};

class TABLIST : public WIDGET {
public:
    TABLIST() { SetKind(kKindTabList); }
    int Notify(int code, intptr_t a, intptr_t b) override;
    void Update(double seconds) override;
    // One step of the arrangement; true while tabs are still changing size.
    bool ArrangeTabs();

protected:
    ~TABLIST() override = default;
};
