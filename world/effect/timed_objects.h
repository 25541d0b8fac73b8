#pragma once
// Short-lived things standing in the map scene: looping sprites, flying
// numbers, miss marks, effect animations and weather particles. The effect
// manager ticks them, deletes those whose alive flag dropped and adds the
// rest to the draw list; weather objects it ticks and draws itself.
#include <string>
#include <vector>

#include "core/random.h"
#include "gfx/ref_object.h"
#include "gfx/scene.h"

class Effect;
class IDisplay;
class SpriteImage;

class TimedSceneObject : public SceneObject {
public:
    TimedSceneObject(int px, int py, int durationMs);
    ~TimedSceneObject() override = default;

    void GetPartBounds(Rect& out, int /*part*/) override { GetBounds(out, 0); }
    int GetPartCount() override { return 1; }
    int GetSortOffset(int, int) override { return 0; }
    int HasShadow() override { return 0; }
    virtual int GetEffectParam() { return 0; }
    virtual int GetEffectLength() { return 0; }

    int elapsed = 0;
    int duration = 0;  // 0: no limit
    bool alive = true;
    bool shown = true;
    int offsetX = 0, offsetY = 0;
    int delay = 0;     // honoured by flying numbers and miss marks
    std::string name;  // the effect file for effect objects

protected:
    // The life clock of numbers and miss marks.
    void TickLife(int ms);
};

// A looping sprite animation (the range ring, the trading mark ...).
class SpriteObject : public TimedSceneObject {
public:
    SpriteObject(IDisplay* display, const std::string& path, int px, int py, int frameTimeMs);
    ~SpriteObject() override;
    void GetBounds(Rect& out, int flag) override;
    void Draw(int part, int sx, int sy, int noExtras) override;
    void Tick(int ms) override { elapsed += ms; }
    SpriteImage* Sprite() const { return sprite_; }

    unsigned colour = 0xFFFFFFFFu;
    float scale = 1.0f;
    int frameTime = 100;

private:
    SpriteImage* sprite_ = nullptr;
};

class FlyingNumber : public TimedSceneObject {
public:
    static constexpr int kDuration = 1200;
    // Flies away from the other party's side.
    FlyingNumber(int value, int style, int px, int py, int otherX, int otherY);
    void GetBounds(Rect& out, int flag) override;
    int GetSortOffset(int, int) override { return -450; }
    void Draw(int part, int sx, int sy, int noExtras) override;
    void Tick(int ms) override { TickLife(ms); }

    // Where and how the number stands at time t (exposed for the tables).
    struct Pose {
        int dx = 0, dy = 0;
        float scale = 1.0f;
        int alpha = 255;
        int group = 2;
    };
    Pose PoseAt(int t) const;

    int value = 0;
    int style = 0;
    int speedX = 0, speedY = -400;
};

class MissMarker : public TimedSceneObject {
public:
    MissMarker(SpriteImage* sprite, int px, int py, int delayMs);
    void GetBounds(Rect& out, int flag) override;
    int GetSortOffset(int, int) override { return -450; }
    void Draw(int part, int sx, int sy, int noExtras) override;
    void Tick(int ms) override { TickLife(ms); }

private:
    SpriteImage* sprite_;  // the manager's
};

class EffectObject : public TimedSceneObject {
public:
    // loop >= 0 replaces the definition's loop mode.
    EffectObject(const std::string& file, int px, int py, int loop, float facing);
    ~EffectObject() override;
    void GetBounds(Rect& out, int flag) override;
    void GetPartBounds(Rect& out, int part) override { GetBounds(out, part); }
    int GetPartCount() override;
    int GetSortOffset(int mode, int part) override;
    void Draw(int part, int sx, int sy, int noExtras) override;
    void Tick(int ms) override;
    int GetEffectParam() override;
    int GetEffectLength() override;

    void SetDirection(int d);
    void SetEffectValue(int v);
    Effect* GetEffect() const { return effect_; }
    // Direction 1..8 of a facing in degrees.
    static int DirectionOf(float facing);

private:
    Effect* effect_ = nullptr;
};

class FallingParticles : public TimedSceneObject {
public:
    // Sprites "res\weather\<name>_<k>_01_01.gsa" for k = first..last, and
    // the landing sprite when landing >= 0.
    FallingParticles(IDisplay* display, const std::string& spriteName, int count, int first, int last,
                     int landing);
    ~FallingParticles() override;
    void GetBounds(Rect& out, int) override { out = Rect{}; }
    void Draw(int part, int sx, int sy, int noExtras) override;
    void Tick(int ms) override;

    virtual void ResetParticles();
    virtual void SpawnParticles(int n);
    void SetSpeed(int sx, int sy) {
        speedX = sx;
        speedY = sy;
    }
    void SetLandingOffset(int lx, int ly) {
        landingX = lx;
        landingY = ly;
    }
    // Particles take their random numbers from a generator of their own so a
    // seeded weather repeats exactly.
    void Seed(uint32_t seed) { random_.Seed(seed); }

    struct Particle {
        float x = 0, y = 0;
        float speedFactor = 0;
        int age = 0;
        int fallTime = 0;
        int sprite = -1;  // -1: free
        int animTime = 0;
        bool showsLanding = false;
    };
    const std::vector<Particle>& Particles() const { return particles_; }
    int ActiveCount() const;

    int landingX = 0, landingY = 0;
    int lifeBase = 2000;
    int fallFrameTime = 200;
    int landFrameTime = 200;
    int spawnRate = 2;
    int accumulator = 0;
    int fadeTime = 2000;
    int speedX = 0, speedY = 200;
    int landingChance = 30;
    int startEdge = 0;  // 0 top of the view falling, 1 bottom rising

protected:
    IDisplay* display_;
    std::vector<SpriteImage*> sprites_;
    SpriteImage* landing_ = nullptr;
    std::vector<Particle> particles_;
    RandomGenerator random_;
};

class RainParticles : public FallingParticles {
public:
    explicit RainParticles(IDisplay* display);
    void Draw(int part, int sx, int sy, int noExtras) override;
};
