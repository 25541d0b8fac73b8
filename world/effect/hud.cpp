/*
 * Draws the texts and numbers laid over the game picture. HudPainter collects text boxes and
 * pictures in a queue, and DrawQueuedTexts paints them in the order they came and empties it; its
 * number methods draw at once instead. The two lists keep their entries across frames: Tick runs
 * down the lifetimes and removes what has expired, DrawAll paints the rest. Each of the three
 * classes makes its newest object reachable through Instance.
 */
#include "world/effect/hud.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/text_util.h"
#include "display/include/display.h"
#include "display/include/shadowed_text.h"
#include "gfx/scene.h"
#include "gfx/sprite_image.h"
#include "world/effect/effect_seams.h"

namespace {
// The newest object of each class takes over its pointer. A destructor clears the pointer only if
// it still names that object, so destroying an older one does not disturb its successor.
HudPainter* g_painter = nullptr;
HudTextList* g_texts = nullptr;
HudCountdownList* g_countdowns = nullptr;
}  // namespace

// Gives the number of bytes, at most limit, that can be kept without splitting a two-byte
// character. One ASCII letter followed by a pair gives 1 for limit 2 and 3 for limit 3. A lead
// byte with nothing after it counts as a single byte, so the scan never steps past the terminator.
int GbkCutLength(const char* text, int limit) {
    if (!text || limit <= 0) return 0;
    int n = 0;
    while (n < limit && text[n]) {
        const auto b = static_cast<unsigned char>(text[n]);
        if (b >= 0x81 && b <= 0xFE && text[n + 1]) {
            if (n + 2 > limit) break;  // the pair would not fit whole
            n += 2;
        } else {
            ++n;
        }
    }
    return n;
}

// Moves bits 4 and 5 down to bits 2 and 3, and bits 1 and 2 down to bits 0 and 1; the rest are
// dropped. For example 0x24 becomes 8 | 2 = 10.
unsigned TextBoxFlags(unsigned f) { return (((f >> 4) << 2) & 0xFu) | ((f >> 1) & 3u); }

// --- HudPainter ---

HudPainter::HudPainter(IDisplay* display)
    : display_(display), shadowedBoxes_(dynamic_cast<IShadowedTextBoxes*>(display)) {
    char path[64];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(path, sizeof path, "res/effect/num%d.gsa", i + 1);
        digits_[i] = new SpriteImage(display, path);
    }
    exp_ = new SpriteImage(display, "res\\exp\\exp.gsa");
    g_painter = this;
}

HudPainter::~HudPainter() {
    for (SpriteImage*& s : digits_) {
        s->Release();
        s = nullptr;
    }
    exp_->Release();
    if (g_painter == this) g_painter = nullptr;
}

HudPainter* HudPainter::Instance() { return g_painter; }

// Boxes are reused from one drawing to the next and only entries_ goes back to zero, so a box may
// still hold old values. QueueText has to set every field that drawing relies on, including any
// added later.
HudTextBox& HudPainter::NextBox() {
    if (entries_ == int(boxes_.size())) boxes_.emplace_back();
    return boxes_[size_t(entries_++)];
}

void HudPainter::QueueText(const char* text, int x, int y, unsigned flags, int width, int height,
                           IHudTextHook* hook) {
    HudTextBox& b = NextBox();
    b.text.assign(text ? text : "");
    b.x = x;
    b.y = y;
    b.flags = flags;
    b.width = width;
    b.height = height;
    b.hook = hook;
    b.colour = defaultColour;
    b.size = defaultSize;
    b.shadowed = false;
    // Clearing the function is enough, because drawing looks at the other picture fields only when
    // it is set.
    b.before.draw = nullptr;
    ++used_;
}

// A picture rides on an empty text box, which keeps its place in the drawing order among the texts
// around it.
void HudPainter::QueuePicture(const HudPictureCall& call) {
    QueueText("", 0, 0, 0, 0, 0, nullptr);
    boxes_[size_t(entries_ - 1)].before = call;
}

void HudPainter::QueueShadowed(const char* text, int x, int y, unsigned flags, int width, int height,
                               unsigned colour, IHudTextHook* shadowHook) {
    // The box itself holds the shadow, one pixel right and down in the default colour; the line in
    // the given colour is drawn back at x, y.
    QueueText(text, x + 1, y + 1, flags, width, height, shadowHook);
    HudTextBox& b = boxes_[size_t(entries_ - 1)];
    b.shadowed = true;
    b.lineColour = colour;
    // QueueText has already counted one, so a shadowed text adds two to used_ but only one to
    // entries_.
    ++used_;
}

// Tests whether a rectangle in map pixels, widened by margin, touches the screen. With the view at
// 1000, x 900 and width 80, the right edge lies at -20: a margin of 10 rejects it, 30 accepts it.
// The 64-bit offsets avoid overflow for far positions, and without a display everything passes.
bool HudPainter::MayShow(int x, int y, int width, int height, int margin) const {
    if (!display_) return true;
    const Rect& v = GetScene().view;
    const int64_t left = int64_t(x) - v.x, top = int64_t(y) - v.y;
    return left - margin < display_->GetWidth() && left + width + margin > 0 && top - margin < display_->GetHeight() &&
           top + height + margin > 0;
}

void HudPainter::DrawQueuedTexts(int originX, int originY) {
    // A hook may queue more while the queue is drawn: entries are found by
    // number after each hook call, never held across one.
    for (int i = 0; i < entries_; ++i) {
        if (boxes_[size_t(i)].before.draw) {
            // The call is copied because the picture function could queue more and move the boxes
            // while it runs.
            const HudPictureCall call = boxes_[size_t(i)].before;
            call.draw(call.picture, call.x, call.y, call.value);
        }
        if (IHudTextHook* hook = boxes_[size_t(i)].hook) hook->BeforeDraw(boxes_[size_t(i)]);
        // Read only after BeforeDraw, which is given the box and may change it.
        const HudTextBox& b = boxes_[size_t(i)];
        const unsigned flags = TextBoxFlags(b.flags);
        const int x = b.x - originX, y = b.y - originY;
        if (!b.shadowed) {
            if (display_) display_->DrawTextBox(x, y, b.width, b.height, b.text.c_str(), b.size, 0, b.colour, flags);
            if (IHudTextHook* hook = b.hook) hook->AfterDraw(boxes_[size_t(i)]);
            continue;
        }
        // The shadow's hook closes before the line is drawn.
        if (shadowedBoxes_ && !b.hook) {
            // One call draws both parts, so it is used only without a hook: a hook's AfterDraw has
            // to run between shadow and line.
            shadowedBoxes_->DrawShadowedTextBox(x - 1, y - 1, b.width, b.height, b.text.c_str(), b.size, 0,
                                                b.lineColour, b.colour, flags);
            continue;
        }
        if (display_) display_->DrawTextBox(x, y, b.width, b.height, b.text.c_str(), b.size, 0, b.colour, flags);
        if (IHudTextHook* hook = b.hook) hook->AfterDraw(boxes_[size_t(i)]);
        // The box is looked up again since AfterDraw may have queued more. Position and flags
        // remain those worked out before the shadow.
        const HudTextBox& line = boxes_[size_t(i)];
        if (display_)
            display_->DrawTextBox(x - 1, y - 1, line.width, line.height, line.text.c_str(), line.size, 0,
                                  line.lineColour, flags);
    }
    // Reset only after the loop, which rechecks entries_ on each turn, so texts queued by a hook
    // are still drawn in this pass.
    entries_ = 0;
    used_ = 0;
}

void HudPainter::DrawNumber(int value, int x, int y, unsigned colour, float scale, int group) {
    if (value <= 0) return;
    char digits[16];
    const int count = std::snprintf(digits, sizeof digits, "%d", value);
    // Any group is wrapped into 0..2, negative ones too: 4 gives 1 and -1 gives 2.
    SpriteImage* s = digits_[((group % 3) + 3) % 3];
    SetSpriteScale(scale);
    // Digits advance by two thirds of the scaled picture width. At width 30 and scale 1 the step
    // is 20, so 123 starts 30 pixels left of x. The number is centred on x, and y is its lower
    // edge.
    const int step = int(scale * 2.0f * float(s->GetWidth()) * 0.33333334f);
    const int left = x - (count * step) / 2;
    const int top = y - int(scale * float(s->GetHeight()));
    const Rect& v = GetScene().view;
    for (int i = 0; i < count; ++i) s->DrawFrame(left + i * step - v.x, top - v.y, colour, digits[i] - '0');
    // The scale is a shared setting, so it goes back to 1 or later sprites would be drawn at this
    // size.
    SetSpriteScale(1.0f);
}

void HudPainter::DrawExpNumber(int value, int x, int y, unsigned colour, float scale, int group) {
    // Unlike DrawNumber, a group outside 0..2 is refused, not wrapped.
    if (value <= 0 || group < 0 || group >= 3 || !digits_[group] || digits_[group]->GetFrameCount() <= 0) return;
    char digits[16];
    const int count = std::snprintf(digits, sizeof digits, "%d", value);
    SpriteImage* s = digits_[group];
    SetSpriteScale(scale);
    const Rect& v = GetScene().view;
    const int step = int(scale * 2.0f * float(s->GetWidth()) * 0.33333334f);
    const int top = y - int(scale * float(s->GetHeight()));
    // The leading picture takes seven eighths of its scaled width, and prefix and digits are
    // centred as one. A width of 64 gives 56; with three digits of step 20 the total is 116,
    // starting 58 left of x.
    const int prefix = int(scale * 7.0f * float(exp_->GetWidth()) * 0.125f);
    const int left = x - v.x - (prefix + count * step) / 2;
    exp_->DrawFrame(left, top - v.y, colour, 0);
    for (int i = 0; i < count; ++i) s->DrawFrame(left + prefix + i * step, top - v.y, colour, digits[i] - '0');
    SetSpriteScale(1.0f);
}

// --- HudTextList ---

HudTextList::HudTextList(IDisplay* display) : display_(display) { g_texts = this; }
HudTextList::~HudTextList() {
    if (g_texts == this) g_texts = nullptr;
}
HudTextList* HudTextList::Instance() { return g_texts; }

int HudTextList::Add(const char* text, int x, int y, unsigned colour, int lifeMs, int size) {
    Entry e;
    e.id = counter_++;
    // Cut whole characters only, so the last glyph is never half a pair.
    const int n = GbkCutLength(text, kMaxText);
    // Null text gives a length of 0, so the copy is skipped and the entry holds an empty string.
    if (n > 0) std::memcpy(e.text, text, size_t(n));
    e.text[n] = 0;
    e.x = x;
    e.y = y;
    e.colour = colour;
    e.life = lifeMs;
    e.size = size;
    entries_.push_back(e);
    return e.id;
}

// Returns true even when no entry has the id, so the result does not tell whether something was
// removed.
bool HudTextList::Remove(int id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it != entries_.end()) entries_.erase(it);
    return true;
}

// An entry of 100 ms is gone after a 100 ms tick. One added with a life of 0 still shows until the
// next tick.
void HudTextList::Tick(int ms) {
    for (Entry& e : entries_) e.life -= ms;
    std::erase_if(entries_, [](const Entry& e) { return e.life <= 0; });
}

void HudTextList::DrawAll() {
    if (!display_) return;
    for (const Entry& e : entries_) {
        // SetFont hands back the font it replaces, which is restored after each entry.
        const int old = display_->SetFont(1);
        display_->DrawTextBox(e.x, e.y, 300, 100, e.text, e.size, 0, e.colour, 0);
        display_->SetFont(old);
    }
}

void HudTextList::Clear() {
    entries_.clear();
    // Numbering starts over, so an id kept from before the clear can match a new entry.
    counter_ = 0;
    EffectSetInBattle(0);
}

// --- HudCountdownList ---

HudCountdownList::HudCountdownList(IDisplay* display) : display_(display) { g_countdowns = this; }
HudCountdownList::~HudCountdownList() {
    if (g_countdowns == this) g_countdowns = nullptr;
}
HudCountdownList* HudCountdownList::Instance() { return g_countdowns; }

void HudCountdownList::Entry::UpdateTime() {
    // Part seconds are cut: 3725999 ms counts as 3725 s and shows 01:02:05.
    const int s = shown > 0 ? shown / 1000 : 0;  // an overdue countdown shows zeros
    hours = s / 3600;
    minutes = (s % 3600) / 60;
    seconds = s % 60;
}

std::string HudCountdownList::Entry::Text() const {
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
    return text;
}

// The time shown and the lifetime run separately, so a countdown can stand at zero until its life
// ends or vanish before reaching it. The fields are worked out here so that drawing before the
// first tick shows the right time.
int HudCountdownList::Add(int shownMs, int x, int y, unsigned colour, int lifeMs, int size, int font) {
    Entry e;
    e.id = counter_++;
    e.shown = shownMs;
    e.x = x;
    e.y = y;
    e.colour = colour;
    e.life = lifeMs;
    e.size = size;
    e.font = font;
    e.UpdateTime();
    entries_.push_back(e);
    return e.id;
}

bool HudCountdownList::Remove(int id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it != entries_.end()) entries_.erase(it);
    return true;
}

void HudCountdownList::Tick(int ms) {
    for (Entry& e : entries_) {
        e.life -= ms;
        e.shown -= ms;
        e.UpdateTime();
    }
    std::erase_if(entries_, [](const Entry& e) { return e.life < 1; });
}

void HudCountdownList::DrawAll() {
    if (!display_) return;
    for (const Entry& e : entries_) {
        const std::string text = e.Text();
        const int old = display_->SetFont(e.font);
        display_->DrawTextBox(e.x, e.y, 300, 100, text.c_str(), e.size, 0, e.colour, 0);
        display_->SetFont(old);
    }
}

// Ids restart at 0 as in the text list, but the in-battle state is left alone.
void HudCountdownList::Clear() {
    entries_.clear();
    counter_ = 0;
}
