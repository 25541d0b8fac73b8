/*
 * Animates sprites, flying numbers, miss marks, effects and weather particles from the
 * milliseconds passed to Tick. Tick advances the clocks and Draw derives frame, offset, scale and
 * alpha from them, so a pose follows from the time reached. Numbers and miss marks end through
 * TickLife, effects when their animation or duration runs out; sprites and particle fields never
 * clear alive themselves. Positions are map coordinates, and the sprite-based draws subtract the
 * scene's view origin. The sprite scale is shared drawing state, so a Draw that changes it puts
 * 1.0 back before returning.
 */
#include "world/effect/timed_objects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "display/include/display.h"
#include "gfx/effect.h"
#include "gfx/sprite_image.h"
#include "world/effect/hud.h"

namespace {
const Rect& View() { return GetScene().view; }
// A map coordinate on the screen; particles driven by a damaged table may
// wander beyond what an int holds.
int ScreenCoord(float mapValue, int origin) {
    // Converting a float beyond int's range is undefined, so the clamp must come before the cast;
    // one thousand million also leaves room to subtract the origin.
    const float v = std::clamp(mapValue, -1.0e9f, 1.0e9f);
    return int(v) - origin;
}
// The landing offset comes from the server effect table as it stands: the
// sum is kept well off screen, where a picture's width still fits an int.
constexpr int64_t kFarOff = 1000000000;
int AddClamped(int a, int b) { return int(std::clamp<int64_t>(int64_t(a) + b, -kFarOff, kFarOff)); }
}  // namespace

TimedSceneObject::TimedSceneObject(int px, int py, int durationMs) : duration(durationMs) {
    kind = 2;
    x = px;
    y = py;
    angle = 0.0f;
}

// The delay runs out before the life clock starts, and its overshoot is not carried over: a delay
// of 20 with 16 ms ticks goes to 4, then -12, and the third tick sets elapsed to 16.
void TimedSceneObject::TickLife(int ms) {
    if (delay > 0) {
        delay -= ms;
        return;
    }
    delay = 0;
    elapsed += ms;
    // Strictly greater, so an object is still alive when elapsed equals duration.
    if (elapsed > duration) alive = false;
}

// --- SpriteObject ---

SpriteObject::SpriteObject(IDisplay* display, const std::string& path, int px, int py, int frameTimeMs)
    : TimedSceneObject(px, py, 0), frameTime(frameTimeMs), sprite_(new SpriteImage(display, path)) {}

// Gives back the reference taken by new in the constructor; the sprite is reference counted and
// must not be deleted directly.
SpriteObject::~SpriteObject() {
    if (sprite_) sprite_->Release();
}

void SpriteObject::GetBounds(Rect& out, int) {
    out = Rect{x, y, int(float(sprite_->GetWidth()) * scale), int(float(sprite_->GetHeight()) * scale)};
}

void SpriteObject::Draw(int, int, int, int) {
    SetSpriteScale(scale);
    SetSpriteDrawFlag(nullptr);
    // At least one frame, so the modulo below cannot divide by zero. With 4 frames of 100 ms,
    // elapsed 250 shows frame 2 and 450 wraps to frame 0.
    const int count = std::max(1, sprite_->GetFrameCount());
    // A frame time of 0 would divide by zero: it shows the first frame.
    const int frame = frameTime > 0 ? (elapsed / frameTime) % count : 0;
    sprite_->DrawFrame(x + offsetX - View().x, y + offsetY - View().y, colour, frame);
    SetSpriteDrawFlag(nullptr);
    SetSpriteScale(1.0f);
}

// --- FlyingNumber ---

FlyingNumber::FlyingNumber(int v, int s, int px, int py, int otherX, int /*otherY*/)
    : TimedSceneObject(px, py, kDuration), value(v), style(s), speedX(px < otherX ? -100 : 100) {}

// A fixed box around the anchor, independent of the pose and of the digits' size.
void FlyingNumber::GetBounds(Rect& out, int) { out = Rect{x - 200, y - 200, 400, 400}; }

// Computes the pose from t alone, without stored motion, so skipped frames do not change the path.
// A duration of 0 counts as 1 to keep the divisions valid.
FlyingNumber::Pose FlyingNumber::PoseAt(int t) const {
    Pose p;
    const int d = duration > 0 ? duration : 1;
    switch (style) {
    case 0:
    case 2: {
        p.group = style == 0 ? 0 : 1;
        p.dx = speedX * t / 1000;
        // A parabola: speedY pulls up at first and the squared term brings it back. With speedY
        // -400, t = 400 gives 80 - 160 = -80. Flying right, dx is 40 and dy is -28 - 56 = -84;
        // flying left, the dx share changes sign and dy is only -28.
        const int s = ((t * 1000 / 2000) * t / 1000) + speedY * t / 1000;
        p.dy = int(float(p.dx) * -0.707f) - int(float(s) * -0.707f);
        p.scale = float(d - t) * 0.5f / float(d) + 0.1f;
        p.alpha = (d - t) * 255 / d;
        break;
    }
    case 1:
    case 3: {
        p.group = style == 1 ? 0 : 1;
        // The number rises 100 pixels and grows from 0.2 to 0.8 within 200 ms, then stands still
        // and fades over the remaining life: at t = 700 of 1200 alpha is 500 * 255 / 1000 = 127.
        // The test on d avoids a zero or negative divisor.
        const int m = std::min(t, 200);
        p.dy = -100 * m / 200;
        p.scale = float(m) * 0.003f + 0.2f;
        p.alpha = t <= 200 ? 255 : (d > 200 ? (d - t) * 255 / (d - 200) : 0);
        break;
    }
    case 4:
        p.group = 2;
        // One full sine turn over the life sways the number up to five pixels to either side while
        // it climbs.
        p.dx = int(std::sin(float(t) * 6.28318f / float(d)) * 5.0f);
        p.dy = -100 * t / d;
        p.scale = 0.8f;
        p.alpha = (d - t) * 255 / d;
        break;
    case 5:
        p.group = 2;
        p.dy = -136 * std::min(t, 1000) / 1000;
        p.scale = 0.5f;
        p.alpha = 255;
        break;
    default:  // unknown styles stand still, full size
        p.group = 2;
        p.scale = 1.0f;
        p.alpha = 255;
        break;
    }
    // The last tick may carry t past the duration. At 1210 of 1200 the fade gives -2, which Draw
    // would shift into a nearly opaque alpha byte without this clamp.
    p.alpha = std::clamp(p.alpha, 0, 255);
    return p;
}

// Passes map coordinates to the HUD painter, without subtracting the view origin as the sprite
// draws do.
void FlyingNumber::Draw(int, int, int, int) {
    if (delay > 0) return;
    HudPainter* hud = HudPainter::Instance();
    if (!hud) return;
    int t = elapsed;
    // Style 5 ends after 1000 ms instead of the full duration, and it is Draw that ends it; if not
    // drawn, it lives until TickLife passes the duration. Holding t at 1000 keeps the last pose.
    if (style == 5 && t > 1000) {
        alive = false;
        t = 1000;
    }
    const Pose p = PoseAt(t);
    const unsigned colour = (unsigned(p.alpha) << 24) | 0xFFFFFFu;
    if (style == 5)
        hud->DrawExpNumber(value, x + p.dx, y + p.dy, colour, p.scale, p.group);
    else
        hud->DrawNumber(value, x + p.dx, y + p.dy, colour, p.scale, p.group);
}

// --- MissMarker ---

MissMarker::MissMarker(SpriteImage* sprite, int px, int py, int delayMs)
    : TimedSceneObject(px, py, 1000), sprite_(sprite) {
    delay = delayMs;
}

void MissMarker::GetBounds(Rect& out, int) { out = Rect{x - 200, y - 200, 400, 400}; }

// Frames 0 to 3 are four pieces drawn side by side, not an animation. They rise together, 30
// pixels at 100 ms and 60 from 200 ms on, while each bobs an eighth of a turn out of step with its
// neighbour, two full turns over the life.
void MissMarker::Draw(int, int, int, int) {
    if (delay > 0 || !sprite_) return;
    static constexpr int kDx[4] = {0, 20, 35, 50};
    static constexpr int kDy[4] = {0, 0, 4, 4};
    const int t = elapsed;
    const int d = duration > 0 ? duration : 1;
    const int rise = t > 200 ? 60 : t * 300 / 1000;
    SetSpriteScale(0.6f);
    for (int i = 0; i < 4; ++i) {
        const int wobble = int(std::sin(float(t) * 12.56637f / float(d) + float(i) * 0.7853981f) * -4.0f);
        sprite_->DrawFrame(x - 40 + kDx[i] - View().x, y - rise + kDy[i] - wobble - View().y, 0xFFFFFFFFu, i);
    }
    SetSpriteScale(1.0f);
}

// --- EffectObject ---

int EffectObject::DirectionOf(float facing) {
    // Sectors are 45 degrees wide and centred on multiples of 45: facing 0 gives 247.5 / 45 = 5.5,
    // cut to 5, so direction 6; facing 90 gives 8. Adding 8 before the second modulo keeps
    // negative facings within 1..8.
    return (int((facing + 247.5f) * 0.022222223f) % 8 + 8) % 8 + 1;
}

EffectObject::EffectObject(const std::string& file, int px, int py, int loop, float facing)
    : TimedSceneObject(px, py, 0), effect_(NewEffect(file, false)) {
    SetAngle(facing);
    // The effect may be null; the object then stays valid with zero parts, and the other methods
    // check for it.
    if (!effect_) return;
    effect_->x = px;
    effect_->y = py;
    effect_->SetDirection(DirectionOf(facing));
    if (loop >= 0) effect_->loopOverride = loop;
}

EffectObject::~EffectObject() {
    if (effect_) DeleteEffect(effect_);
}

// The union of all layer rectangles, whatever part is asked for, so GetPartBounds gives the same
// box for each part.
void EffectObject::GetBounds(Rect& out, int) {
    int left = 100000, top = 100000, right = 0, bottom = 0;
    const int n = GetPartCount();
    for (int i = 0; i < n; ++i) {
        Rect r;
        effect_->GetLayerRect(r, i);
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.w);
        bottom = std::max(bottom, r.y + r.h);
    }
    out = Rect{left, top, right - left, bottom - top};
}

int EffectObject::GetPartCount() { return effect_ ? effect_->GetLayerCount() : 0; }

// Depths within -50..50 are scaled by -10 and change sign when the angle lies between 202.5 and
// 337.5: depth 5 gives -50, or 50 at angle 270. Depths outside that range get a fixed offset that
// ignores the angle.
int EffectObject::GetSortOffset(int, int part) {
    if (!effect_) return 0;
    const int v = effect_->GetLayerDepth(part);
    if (v < -50) return 200;
    if (v > 50) return -200;
    const int s = (angle > 202.5f && angle < 337.5f) ? -1 : 1;
    return s * v * -10;
}

void EffectObject::Draw(int part, int, int, int) {
    if (!effect_) return;
    effect_->x = x + offsetX;
    effect_->y = y + offsetY;
    effect_->DrawLayer(View().x, View().y, part, false);
}

void EffectObject::Tick(int ms) {
    if (effect_) {
        effect_->x = x;
        effect_->y = y;
        effect_->Advance(ms);
        if (effect_->IsFinished()) alive = false;
    }
    // Tested before this tick is added: with duration 100 and 50 ms ticks the third tick ends the
    // effect. Unlike TickLife, this ignores delay.
    if (duration > 0 && elapsed >= duration) alive = false;
    elapsed += ms;
}

int EffectObject::GetEffectParam() { return effect_ ? effect_->GetParam() * 10 : 0; }
int EffectObject::GetEffectLength() { return effect_ ? effect_->GetLength() : 0; }

void EffectObject::SetDirection(int d) {
    if (effect_) effect_->SetDirection(d);
}
void EffectObject::SetEffectValue(int v) {
    if (effect_) effect_->value = v;
}

// --- FallingParticles ---

FallingParticles::FallingParticles(IDisplay* display, const std::string& spriteName, int count, int first,
                                   int last, int landing)
    : TimedSceneObject(0, 0, 0), display_(display) {
    char path[256];
    // 64-bit steps: a range ending at the largest int must still end.
    for (int64_t k = first; k <= last; ++k) {
        std::snprintf(path, sizeof path, "res\\weather\\%s_%.4d_01_01.gsa", spriteName.c_str(), int(k));
        sprites_.push_back(new SpriteImage(display, path));
    }
    if (landing >= 0) {
        std::snprintf(path, sizeof path, "res\\weather\\%s_%.4d_01_01.gsa", spriteName.c_str(), landing);
        landing_ = new SpriteImage(display, path);
    }
    // The pool never grows after this; slots start free with sprite -1 and are reused by
    // SpawnParticles.
    particles_.resize(size_t(std::max(0, count)));
}

FallingParticles::~FallingParticles() {
    for (SpriteImage* s : sprites_) s->Release();
    if (landing_) landing_->Release();
}

int FallingParticles::ActiveCount() const {
    return int(std::count_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.sprite >= 0; }));
}

void FallingParticles::ResetParticles() {
    for (Particle& p : particles_) p.sprite = -1;
}

// Fills up to n free slots; when the pool is full the rest are dropped. Particles start across the
// view's width in map coordinates, so they do not follow later view movement.
void FallingParticles::SpawnParticles(int n) {
    // Zero widths and lives would divide by zero; they count as one.
    const int viewW = std::max(1, View().w);
    const int life = std::max(1, lifeBase);
    for (Particle& p : particles_) {
        if (n <= 0) break;
        if (p.sprite >= 0) continue;
        --n;
        p.x = float(random_.Next() % viewW + View().x);
        if (startEdge == 0)
            p.y = float(View().y);
        else if (startEdge == 1)
            p.y = float(View().y + View().h);
        p.age = 0;
        // Serves as both speed and drawing scale, so smaller particles also fall more slowly.
        p.speedFactor = float(random_.Next() % 1000) * 0.0003f + 0.7f;
        p.fallTime = random_.Next() % life + life / 2;
        // Without sprites the index is 0, which still marks the slot as taken; RainParticles
        // relies on this.
        p.sprite = sprites_.empty() ? 0 : random_.Next() % int(sprites_.size());
        p.animTime = 0;
        p.showsLanding = random_.Next() % 100 < landingChance;
    }
}

void FallingParticles::Tick(int ms) {
    accumulator = accumulator > INT_MAX - ms ? INT_MAX : accumulator + ms;
    // At a rate of 2 per second the first particle is due after 500 ms. Any spawn clears the
    // accumulator, remainder included, and one tick adds at most 5, so a long pause causes no
    // burst.
    int n = int(int64_t(accumulator) * spawnRate / 1000);
    if (n != 0) {
        accumulator = 0;
        SpawnParticles(std::min(n, 5));
    }
    for (Particle& p : particles_) {
        if (p.sprite < 0) continue;
        p.age += ms;
        if (p.age >= p.fallTime + fadeTime) {
            p.sprite = -1;
            continue;
        }
        // Movement stops at fallTime; the slot then stays taken for fadeTime. The animation runs
        // on in that phase only when there is a landing sprite.
        if (p.age < p.fallTime) {
            const float step = float(ms) * 0.001f * p.speedFactor;
            p.x += float(speedX) * step;
            p.y += startEdge == 1 ? -float(speedY) * step : float(speedY) * step;
            p.animTime += ms;
        } else if (landing_) {
            p.animTime += ms;
        }
    }
}

void FallingParticles::Draw(int, int, int, int) {
    for (const Particle& p : particles_) {
        if (p.sprite < 0) continue;
        SetSpriteScale(p.speedFactor);
        const int sx = ScreenCoord(p.x, View().x);
        const int sy = ScreenCoord(p.y, View().y);
        // With a landing sprite, a landed particle shows that or nothing; without one it fades out
        // where it stopped. For a fadeTime of 2000, 500 ms after landing alpha is 255 - 63 = 192.
        if (p.age > p.fallTime && landing_) {
            if (p.showsLanding && landFrameTime > 0) {
                const int count = std::max(1, landing_->GetFrameCount());
                landing_->DrawFrame(AddClamped(sx, landingX), AddClamped(sy, landingY), 0xFFFFFFFFu,
                                    (p.animTime / landFrameTime) % count);
            }
            continue;
        }
        unsigned colour = 0xFFFFFFFFu;
        if (p.age > p.fallTime) {
            const int fade = std::max(1, fadeTime);
            const int alpha = std::clamp(255 - int(int64_t(p.age - p.fallTime) * 255 / fade), 0, 255);
            colour = (unsigned(alpha) << 24) | 0xFFFFFFu;
        }
        // Also skips the index 0 given out when no sprites are loaded.
        if (p.sprite >= int(sprites_.size())) continue;
        SpriteImage* s = sprites_[size_t(p.sprite)];
        const int count = std::max(1, s->GetFrameCount());
        const int frame = fallFrameTime > 0 ? (p.animTime / fallFrameTime) % count : 0;
        s->DrawFrame(sx, sy, colour, frame);
    }
    SetSpriteScale(1.0f);
}

// --- RainParticles ---

RainParticles::RainParticles(IDisplay* display) : FallingParticles(display, "", 1000, 0, -1, -1) {
    // The base gets an empty sprite range and no landing sprite, so nothing is loaded. A life base
    // of 800 gives falls of 400 to 1199 ms, and a fadeTime of 0 frees the drop as soon as its fall
    // ends.
    lifeBase = 800;
    spawnRate = 100;
    fadeTime = 0;
    speedX = 0;
    speedY = 900;
}

void RainParticles::Draw(int, int, int, int) {
    if (!display_) return;
    for (const Particle& p : particles_) {
        if (p.sprite < 0) continue;
        const int sx = ScreenCoord(p.x, View().x);
        const int sy = ScreenCoord(p.y, View().y);
        // Slower drops are drawn longer and slightly more opaque: a speedFactor of 0.75 gives
        // alpha 255 - 47 = 208 and a line of 10 + 5 = 15 pixels.
        const int alpha = std::clamp(255 - (int(-255.0f * p.speedFactor) / -4), 0, 255);
        display_->DrawLine(sx, sy, sx, sy + 10 + int(20.0f * (1.0f - p.speedFactor)), (unsigned(alpha) << 24) | 0xFFFFFFu);
    }
}
