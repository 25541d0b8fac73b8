/*
 * Scrolls broadcast messages leftward through a band of the screen, two at a time at the most.
 * Messages due in the current cycle wait in a ready list by priority, later ones in a list by
 * cycle; when the ready list runs dry, Fetch moves the next cycle's messages over. A fetched
 * message is copied into a slot and, if it has repeats left, goes back in line. Draw drives it
 * all: it fills the slots, paints them, moves them by a pixel and hands over when the first text
 * has left the band.
 */
#include "world/effect/broadcast_ticker.h"

#include <algorithm>
#include <cstring>

#include "display/include/display.h"
#include "gfx/frame_clock.h"
#include "ui/classes/rich_text.h"
#include "world/effect/effect_seams.h"

namespace {

struct KindRow {
    int priority;
    unsigned colour;
    int repeats;
};
// Indexed by kind. A lower priority number is shown sooner, so the last row with its -1 goes ahead
// of the other rows waiting in the same cycle.
constexpr KindRow kKinds[12] = {
    {1, 0xFFFF5A5Au, 3},  {2, 0xFFFA7D6Cu, 1}, {2, 0xFFFA7D6Cu, 1}, {2, 0xFFFA7D6Cu, 1},
    {2, 0xFFFA7D6Cu, 1},  {2, 0xFFFA7D6Cu, 1}, {3, 0xFFFF5A5Au, 3}, {4, 0xFFFF5A5Au, 3},
    {5, 0xFFFF5A5Au, 3},  {6, 0xFFFF5A5Au, 3}, {3, 0xFFFF5A5Au, 3}, {-1, 0xFFFFFFFFu, 1},
};

std::unique_ptr<TickerMessage> MakeMessage(int kind, const char* text) {
    auto m = std::make_unique<TickerMessage>();
    m->kind = kind;
    m->text = text ? text : "";
    // 8 pixels a byte, so a double-byte character is 16.
    m->textWidth = int(m->text.size()) * 8;
    return m;
}

}  // namespace

BroadcastTicker::BroadcastTicker() = default;
BroadcastTicker::~BroadcastTicker() = default;

BroadcastTicker& BroadcastTicker::Instance() {
    static BroadcastTicker ticker;
    return ticker;
}

void BroadcastTicker::SetDisplay(IDisplay* display, int screenType) {
    display_ = display;
    screenType_ = screenType;
    laidOut_ = false;
}

void BroadcastTicker::Add(int kind, const char* text) {
    // Kinds past the table, and negative ones from a bad message, are plain notices.
    if (kind > 11 || kind < 0) kind = 11;
    auto m = MakeMessage(kind, text);
    m->origin = 0;
    m->priority = kKinds[kind].priority;
    m->colour = kKinds[kind].colour;
    m->repeats = kKinds[kind].repeats;
    m->interval = 1;
    m->cycle = cycle_;
    Insert(std::move(m));
}

void BroadcastTicker::AddRepeated(int kind, const char* text, int interval, int repeats) {
    auto m = MakeMessage(kind, text);
    m->origin = 1;
    // The kind is no table index here: 0 gives priority 7, which comes after the table's highest
    // number, 6.
    m->priority = kind + 7;
    m->colour = 0xFFFFFFFFu;
    m->interval = interval;
    m->repeats = repeats;
    m->cycle = cycle_;
    Insert(std::move(m));
}

void BroadcastTicker::MakeSlots() {
    for (auto& s : slots_) {
        if (s) continue;
        s = std::make_unique<Slot>();
        s->rich = std::make_unique<RichText>();
    }
}

int BroadcastTicker::Insert(std::unique_ptr<TickerMessage> m) {
    MakeSlots();
    // Looking for the first strictly greater priority keeps equal ones in order of arrival.
    if (m->cycle == cycle_) {
        auto it = std::find_if(ready_.begin(), ready_.end(),
                               [&](const auto& o) { return o->priority > m->priority; });
        ready_.insert(it, std::move(m));
        return 2;
    }
    auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [&](const auto& o) { return o->cycle > m->cycle; });
    scheduled_.insert(it, std::move(m));
    return 1;
}

int BroadcastTicker::Fetch(Slot& slot) {
    if (ready_.empty()) {
        if (scheduled_.empty()) return 0;
        // Takes the nearest cycle above the current one, or the front of the list when none is
        // above it.
        int next = scheduled_.front()->cycle;
        for (const auto& s : scheduled_)
            if (s->cycle > cycle_) {
                next = s->cycle;
                break;
            }
        for (auto it = scheduled_.begin(); it != scheduled_.end();) {
            if ((*it)->cycle == next) {
                auto m = std::move(*it);
                it = scheduled_.erase(it);
                auto at = std::find_if(ready_.begin(), ready_.end(),
                                       [&](const auto& o) { return o->priority > m->priority; });
                ready_.insert(at, std::move(m));
            } else {
                ++it;
            }
        }
        if (ready_.empty()) return 0;
    }
    auto m = std::move(ready_.front());
    ready_.pop_front();
    cycle_ = m->cycle;
    slot.message = *m;
    slot.rich->SetText(m->text.c_str(), 31, 1);
    // A repeat count of -1 is not counted down and goes on without end. A message added in cycle 4
    // with 3 repeats and interval 1 is shown in cycles 4, 5 and 6.
    if (m->repeats != -1) --m->repeats;
    if (m->repeats != 0) {
        m->cycle += m->interval;
        Insert(std::move(m));
    }
    return 1;
}

void BroadcastTicker::SwapSlots(Slot& a, Slot& b) {
    std::swap(a.message, b.message);
    std::swap(a.rich, b.rich);
    std::swap(a.x, b.x);
}

void BroadcastTicker::ClearSlot(Slot& s) {
    s.message.textWidth = 0;
    s.message.text.clear();
}

void BroadcastTicker::Layout() {
    laidOut_ = true;
    if (screenType_ == 0 || !display_) return;
    // On a display 800 pixels wide the band runs from 177 to 598, which is 421 wide; both margins
    // scale with the width.
    const int w = display_->GetWidth();
    left_ = w * 177 / 800;
    right_ = w * 202 / 800;
    width_ = w - right_ - left_;
}

int BroadcastTicker::Draw() {
    if (!laidOut_) Layout();
    if (!display_ || !slots_[0] || !slots_[1]) return 0;
    Slot& s1 = *slots_[0];
    Slot& s2 = *slots_[1];
    const int bandEnd = left_ + width_;
    if (s1.Empty()) {
        if (!s2.Empty()) {
            SwapSlots(s1, s2);
            ClearSlot(s2);
        } else {
            if (!Fetch(s1)) {
                // The next Insert makes it again.
                slots_[0].reset();
                return 0;
            }
            s1.x = display_->GetWidth() - right_;
        }
        if (s1.x + s1.message.textWidth + kGap <= bandEnd) {
            if (Fetch(s2))
                s2.x = s1.x + s1.message.textWidth + kGap;
            else
                ClearSlot(s2);
        }
    }
    RichText::SetDrawDisplay(display_);
    display_->PushClipRect(left_, kBandTop, width_, s1.message.height);
    if (!s1.Empty())
        s1.rich->Draw(s1.x, kBandTop, bandEnd - s1.x, s1.message.height, s1.message.height, 0, s1.message.colour,
                      0xFF000000u, 0xFF0000FFu, 0x100004u, 0, 8);
    if (!s2.Empty() && s2.x < bandEnd && s2.x + s2.message.textWidth > left_)
        s2.rich->Draw(s2.x, kBandTop, bandEnd - s2.x, s2.message.height, s2.message.height, 0, s2.message.colour,
                      0xFF000000u, 0xFF0000FFu, 0x100004u, 0, 8);
    display_->PopClipState();

    int mx = 0, my = 0;
    // While the mouse is over the band the texts hold still; the result 2 tells this apart from 1
    // (drawn) and 0 (nothing to draw).
    if (EffectMousePosition(mx, my) && my >= kBandTop && my < kBandTop + s1.message.height && mx >= left_ &&
        mx <= bandEnd)
        return 2;

    const uint32_t now = GetTick();
    if (!haveScrollTime_) {
        haveScrollTime_ = true;
        lastScroll_ = now;
    }
    if (int(now - lastScroll_) <= s1.message.step) return 1;
    // Adds the step rather than taking the current tick, so a late frame is made up by later
    // draws, one pixel each: with step 20 and the last scroll at 100, draws at 165 and 170 both
    // move.
    lastScroll_ += uint32_t(s1.message.step);
    --s1.x;
    --s2.x;
    if (s1.x + s1.message.textWidth <= left_) {
        if (s2.Empty() && Fetch(s2)) s2.x = bandEnd;
        SwapSlots(s1, s2);
        ClearSlot(s2);
    } else if (s1.x + s1.message.textWidth <= bandEnd && s2.Empty() && Fetch(s2)) {
        // Starting a gap beyond the band's end keeps the texts at least that far apart, since the
        // first text's tail is no further right than that end.
        s2.x = bandEnd + kGap;
    }
    return 1;
}

int BroadcastTicker::ClearKind1Messages() {
    // Picks by origin, which AddRepeated sets to 1, and not by kind. A message already copied into
    // a slot still scrolls to its end.
    auto drop = [](auto& list) { std::erase_if(list, [](const auto& m) { return m->origin == 1; }); };
    drop(ready_);
    drop(scheduled_);
    return 1;
}

void BroadcastTicker::Destroy() {
    slots_[0].reset();
    slots_[1].reset();
    ready_.clear();
    scheduled_.clear();
    cycle_ = 0;
    // The next message scrolls from its own first draw.
    haveScrollTime_ = false;
}
