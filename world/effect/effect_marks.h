#pragma once
// Small effects of the effect manager: the ripple of rings where the player
// clicks and the equipment wear warnings that blink, then stay.
#include <cstdint>

class IDisplay;
class SpriteImage;

class CursorRipple {
public:
    static constexpr int kMaxMarks = 20;
    static constexpr int kFadeMs = 700;
    explicit CursorRipple(IDisplay* display);
    ~CursorRipple();
    CursorRipple(const CursorRipple&) = delete;
    CursorRipple& operator=(const CursorRipple&) = delete;

    void AddPoint(int x, int y);
    void Draw(int viewX, int viewY);
    int Count() const { return count_; }
    // 0..255 for a mark of this age.
    static int Fade(uint32_t ageMs);
    SpriteImage* Sprite() const { return ring_; }

    struct Mark {
        int x = 0, y = 0;
        uint32_t time = 0;
    };

private:
    Mark marks_[kMaxMarks];
    int count_ = 0;
    uint32_t last_ = 0;
    bool any_ = false;
    SpriteImage* ring_ = nullptr;
};

class EnduranceAnim {
public:
    EnduranceAnim() = default;
    ~EnduranceAnim();
    EnduranceAnim(const EnduranceAnim&) = delete;
    EnduranceAnim& operator=(const EnduranceAnim&) = delete;

    void SetSprite(SpriteImage* sprite);
    void Start(int frame);
    void Stop();
    void Update(int ms);
    void Draw(int x, int y);
    bool IsVisible() const;

    bool shown = false;
    float speed = 0;
    float alpha = 0;
    float blink = 0;
    int frame = 0;

private:
    SpriteImage* sprite_ = nullptr;
};
