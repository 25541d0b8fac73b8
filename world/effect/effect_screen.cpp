// Wear warnings, the fade from black, the blank loading frame, the skill
// area ring and the aim arrow of the effect manager.
#include <algorithm>

#include "display/include/display.h"
#include "gfx/avatar_sprite.h"
#include "gfx/frame_clock.h"
#include "gfx/sprite_image.h"
#include "world/effect/effect_mgr.h"

// Only slots 0 to 10 are accepted; any other number is dropped without a message, so wear_ is
// never indexed outside that range.
void EffectMgr::SetWearWarning(int slot, int severe, bool show) {
    if (slot < 0 || slot > 10) return;
    if (show)
        wear_[slot].Start(severe);
    else
        wear_[slot].Stop();
}

void EffectMgr::UpdateWearWarnings(int ms) {
    bool any = false;
    for (EnduranceAnim& w : wear_) {
        w.Update(ms);
        any = any || w.IsVisible();
    }
    // All slots share one backdrop opacity. It climbs by 1 per 1000 ms while at least one warning
    // is visible and falls at the same rate once none is, so a 250 ms step moves it by 0.25.
    wearAlpha_ += (any ? 1.0f : -1.0f) * float(ms) * 0.001f;
    wearAlpha_ = std::clamp(wearAlpha_, 0.0f, 1.0f);
}

void EffectMgr::DrawWearWarnings(int x, int y) {
    if (wearBack_ && wearAlpha_ > 0)
        wearBack_->DrawFrame(x, y, (unsigned(wearAlpha_ * 255.0f) << 24) | 0xFFFFFFu, 0);
    for (EnduranceAnim& w : wear_) w.Draw(x, y);
}

void EffectMgr::StartFadeIn(int durationMs) {
    fadeElapsed_ = 0;
    fadeDuration_ = durationMs;
}

void EffectMgr::DrawFadeIn() {
    if (fadeDuration_ <= 0 || !display_) return;
    // The product is taken in 64 bits so a long fade cannot overflow. At 500 of 1000 ms a is 127,
    // which paints black at opacity 128.
    const int a = int(int64_t(fadeElapsed_) * 255 / fadeDuration_);
    if (a < 256) {
        display_->FillRect(0, 0, display_->GetWidth(), display_->GetHeight(), unsigned(255 - a) << 24);
        // Time advances only when the fade is drawn, so it stands still while drawing is skipped.
        fadeElapsed_ += int(GetFrameTime());
    } else {
        // A duration of zero marks the fade as finished, and the first test then returns early.
        fadeDuration_ = 0;
    }
}

void EffectMgr::PresentBlankFrame() {
    if (!display_) return;
    display_->FillRect(0, 0, display_->GetWidth(), display_->GetHeight(), 0x10000000u);
    display_->Present();
}

void EffectMgr::DrawRangeCircle(int x, int y, int radius, int) {
    SpriteImage* s = ring_ ? ring_->Sprite() : nullptr;
    // Without the ring picture there is no size to scale by: no ring.
    if (!s || s->GetWidth() <= 0 || s->GetHeight() <= 0) return;
    // The picture is scaled until its width equals the diameter: radius 100 and a width of 400
    // give 0.5.
    const float scale = 2.0f * float(radius) / float(s->GetWidth());
    ring_->scale = scale;
    ring_->x = x - radius;
    ring_->y = y - int(scale * float(s->GetHeight()) * 0.45f);
    ring_->AddToDrawList();
}

void EffectMgr::DrawDirectionArrow(int ox, int oy, int tx, int ty, int value) {
    if (!arrow_) return;
    arrow_->SetAngleFromVector(float(tx - ox), float(ty - oy));
    arrow_->x = ox;
    arrow_->y = oy;
    arrow_->drawStyle = 4;
    arrow_->styleColour = uint32_t(value);
    arrow_->AddToDrawList();
    arrow_->DrawWith(4, uint32_t(value), -1, -1);
}
