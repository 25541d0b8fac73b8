/*
 * Paints rings that grow and fade where points were added, and fades warning pictures in and out.
 * Ripple marks are kept oldest first, so Draw can drop expired ones from the front. For a warning,
 * Start and Stop only set the direction of the fade; Update moves the alpha and Draw uses it.
 */
#include "world/effect/effect_marks.h"

#include <algorithm>

#include "display/include/display.h"
#include "gfx/frame_clock.h"
#include "gfx/sprite_image.h"

CursorRipple::CursorRipple(IDisplay* display) : ring_(new SpriteImage(display, "res/effect/circle.gsa")) {}

CursorRipple::~CursorRipple() { ring_->Release(); }

int CursorRipple::Fade(uint32_t age) { return int(std::min<uint32_t>(age * 255u / kFadeMs, 255u)); }

void CursorRipple::AddPoint(int x, int y) {
    const uint32_t now = GetTick();
    // Expired marks leave the array only in Draw, so a full array refuses points until the next
    // drawing. any_ lets the first point through whatever the clock reads.
    if ((any_ && now - last_ < 50u) || count_ >= kMaxMarks) return;
    marks_[count_++] = Mark{x, y, now};
    last_ = now;
    any_ = true;
}

void CursorRipple::Draw(int viewX, int viewY) {
    const uint32_t now = GetTick();
    int drop = 0;
    while (drop < count_ && Fade(now - marks_[drop].time) >= 255) ++drop;
    if (drop) {
        std::copy(marks_ + drop, marks_ + count_, marks_);
        count_ -= drop;
    }
    // Without a ring picture there is nothing to draw and no size to centre by.
    if (ring_->GetFrameCount() <= 0) return;
    for (int i = 0; i < count_; ++i) {
        const int a = Fade(now - marks_[i].time);
        // Scale runs from 0.2 to 1.2: at age 350 Fade gives 127, so the ring has about 0.7 of its
        // size and half its opacity.
        const float scale = float(a) / 255.0f + 0.2f;
        SetSpriteScale(scale);
        SetSpriteDrawFlag(nullptr);
        const int x = int(float(marks_[i].x - viewX) - float(ring_->GetWidth()) * scale * 0.5f);
        const int y = int(float(marks_[i].y - viewY) - float(ring_->GetHeight()) * scale * 0.5f);
        ring_->DrawFrame(x, y, (unsigned(255 - a) << 24) | 0xFFFFFFu, 0);
    }
    SetSpriteScale(1.0f);
    SetSpriteDrawFlag(nullptr);
}

EnduranceAnim::~EnduranceAnim() {
    if (sprite_) sprite_->Release();
}

void EnduranceAnim::SetSprite(SpriteImage* sprite) {
    if (sprite_) sprite_->Release();
    sprite_ = sprite;
}

void EnduranceAnim::Start(int f) {
    frame = f;
    if (!shown) {
        shown = true;
        speed = 0.001f;
        blink = 6.0f;
    } else if (blink <= 0) {
        // With blinking over, a further Start call turns the fade upwards, whichever way the last
        // blink was going.
        speed = 0.001f;
    }
}

void EnduranceAnim::Stop() {
    shown = false;
    speed = -0.001f;
    blink = 0;
}

void EnduranceAnim::Update(int ms) {
    float c = float(ms) * speed;
    // Blinking is four times faster, a full sweep in 250 ms; the clamp stops a long frame from
    // jumping further than 0.2.
    if (blink > 0) c *= 4.0f;
    c = std::clamp(c, -0.2f, 0.2f);
    alpha += c;
    blink -= std::min(float(ms) * 0.001f, 0.2f);
    if (alpha >= 1.0f) {
        alpha = 1.0f;
        if (blink > 0) speed = -0.001f;
    } else if (alpha <= 0.0f) {
        alpha = 0.0f;
        if (blink > 0) speed = 0.001f;
    }
}

bool EnduranceAnim::IsVisible() const { return sprite_ && sprite_->GetFrameCount() > 0 && alpha > 0; }

void EnduranceAnim::Draw(int x, int y) {
    if (!IsVisible()) return;
    sprite_->DrawFrame(x, y, (unsigned(alpha * 255.0f) << 24) | 0xFFFFFFu, frame);
}
