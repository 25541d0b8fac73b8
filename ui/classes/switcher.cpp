/*
 * Implements three WIDGET subclasses. SWITCHER shows and hides its grouped children, first when
 * initialisation ends and later through a property. SHAPER turns table entries into line records
 * at load time and draws them, shifted by the widget's position, on Draw. TABLIST only marks
 * itself dirty when notified; Update then runs one arrangement step per call until a step changes
 * no height.
 */
#include "ui/classes/switcher.h"

#include <algorithm>

#include "display/include/display.h"
#include "ui/script/script_value.h"

// ---- SWITCHER ------------------------------------------------------------------------------

void SWITCHER::ResetProperties() {
    WIDGET::ResetProperties();
    // -1 matches no group, so without a "switchto" entry the grouped children all start hidden.
    switchTo_ = -1;
}

void SWITCHER::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    switchTo_ = table.GetIntOf("switchto", switchTo_);
}

// Walks a snapshot, so a Show that alters the child list cannot upset the loop, and skips a child
// that has left this parent meanwhile. Children with a negative groupid_ are left alone. With
// group 1, a child of group 0 is hidden, one of group 1 is shown and one of group -1 keeps its
// state.
void SWITCHER::SwitchTo(int group) {
    for (auto& c : SnapshotChildren()) {
        if (c->parent_ != this || c->groupid_ < 0) continue;
        const bool on = c->groupid_ == group;
        if (c->HasVisibleStyle() != on) c->Show(on);
    }
}

void SWITCHER::SetProperty(const PropValue& p) {
    if (p.id == 56) {
        SwitchTo(static_cast<int>(p.value));
        return;
    }
    WIDGET::SetProperty(p);
}

void SWITCHER::OnInitDone() {
    SwitchTo(switchTo_);
    WIDGET::OnInitDone();
}

// ---- SHAPER --------------------------------------------------------------------------------

void SHAPER::ResetProperties() {
    WIDGET::ResetProperties();
    // LoadProperties uses this entry for lines without a colour, so it must be set before the
    // table is read.
    colors_[1] = 0xFF808080u;
    colors_[2] = 0xFFFF0000u;
    drawLines_ = 1;
}

void SHAPER::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    const auto* lines = dynamic_cast<const ScriptList*>(table.Get("lines"));
    if (!lines) return;
    for (int i = 0; i < lines->GetCount(); ++i) {
        const auto* entry = dynamic_cast<const ScriptList*>(lines->GetAt(i));
        if (!entry) continue;
        // Missing coordinates are 0; a missing colour is the draw colour.
        double v[5] = {0, 0, 0, 0, 0};
        bool has[5] = {};
        for (int k = 0; k < 5 && k < entry->GetCount(); ++k)
            if (const auto* n = dynamic_cast<const ScriptNumber*>(entry->GetAt(k))) {
                v[k] = n->GetNumber();
                has[k] = true;
            }
        ShapeLine line;
        line.x1 = static_cast<int32_t>(v[0]);
        line.y1 = static_cast<int32_t>(v[1]);
        line.x2 = static_cast<int32_t>(v[2]);
        line.y2 = static_cast<int32_t>(v[3]);
        // Going through int64_t keeps the full 32-bit pattern whether the script writes the colour
        // signed or unsigned: 4294901760 and -65536 both become 0xFFFF0000.
        line.colour = has[4] ? static_cast<uint32_t>(static_cast<int64_t>(v[4])) : colors_[1];
        shapeLines_.push_back(line);
    }
}

int SHAPER::Draw() {
    const int r = WIDGET::Draw();
    IDisplay* d = Display();
    if (d && drawLines_ == 1)
        for (const ShapeLine& l : shapeLines_)
            d->DrawLine(rect_.x + l.x1, rect_.y + l.y1, rect_.x + l.x2, rect_.y + l.y2, l.colour);
    return r;
}

// ---- TABLIST -------------------------------------------------------------------------------

int TABLIST::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 9 || code == 11) {
        // The work waits for Update, so several notices in one frame cost a single arrangement
        // step.
        state_ |= kStateDirty;
        return 1;
    }
    return WIDGET::Notify(code, a, b);
}

void TABLIST::Update(double seconds) {
    if (state_ & kStateDirty) {
        if (!ArrangeTabs()) state_ &= ~kStateDirty;
    }
    WIDGET::Update(seconds);
}

// Grows the checked tab by one step, then stacks the tabs from the top while the others give up
// the excess height. With a client height of 300, three tabs of 100, minimum heights of 20 and a
// speed of 10, the open tab becomes 110 and the first other tab is asked to shrink to 90. Growth
// ends at 260, when room reaches 0.
bool TABLIST::ArrangeTabs() {
    const Rect client = GetClientRect();
    std::vector<WIDGET*> tabs;
    int64_t total = 0, minimums = 0;
    WIDGET* open = nullptr;
    for (WIDGET* c : children_) {
        if (!c->HasVisibleStyle() || c->groupid_ < 0 || c->groupstop_ < 0) continue;
        tabs.push_back(c);
        total += c->GetRect().h;
        if (c->IsChecked()) open = c;
    }
    for (WIDGET* t : tabs)
        if (t != open) minimums += t->minheight_;
    // The stable sort leaves tabs with equal groupstop_ in child order, so they do not swap places
    // between steps.
    std::stable_sort(tabs.begin(), tabs.end(), [](const WIDGET* a, const WIDGET* b) { return a->groupstop_ < b->groupstop_; });
    bool moving = false;
    if (open) {
        const int64_t room = client.h - minimums - open->GetRect().h;
        const int64_t speed = static_cast<int64_t>(pathspeed_);
        // Free height is taken up at once on top of the normal step; the cap below may turn the
        // value negative, which shrinks the open tab.
        int64_t grow = total < client.h ? speed + (client.h - total) : speed;
        grow = std::min(grow, room);
        const int before = open->GetRect().h;
        open->ResizeEdge(static_cast<int>(std::clamp<int64_t>(grow, INT32_MIN, INT32_MAX)), 2, open->ajustflag_);
        // The height is measured again because ResizeEdge need not apply the full amount asked
        // for.
        const int changed = open->GetRect().h - before;
        if (changed != 0) moving = true;
        total += changed;
    }
    int64_t overflow = total > client.h ? client.h - total : 0;
    int64_t y = 0;
    for (WIDGET* t : tabs) {
        t->MoveTo(client.x, static_cast<int>(client.y + y));
        if (t != open && overflow < 0) {
            const int before = t->GetRect().h;
            t->ResizeEdge(static_cast<int>(std::max<int64_t>(overflow, INT32_MIN)), 2, t->ajustflag_);
            const int lost = before - t->GetRect().h;
            if (lost != 0) moving = true;
            // Excess the tab could not absorb passes on to the next one in stacking order.
            overflow += lost;
        }
        y += t->GetRect().h;
    }
    return moving;
}
