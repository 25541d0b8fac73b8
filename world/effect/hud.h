#pragma once
// What sits over the map scene: damage and experience numbers from digit
// sprites, the head texts actors queue during the scene draw, timed screen
// texts and timed "hh:mm:ss" countdowns. The game data makes all three
// (logged as FontMgr, FontEffectMgr and FontTimeMgr) and keeps them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IDisplay;
class IShadowedTextBoxes;
class SpriteImage;

// Before and after drawing one queued text box.
class IHudTextHook {
public:
    virtual ~IHudTextHook() = default;
    virtual void BeforeDraw(struct HudTextBox& box) = 0;
    virtual void AfterDraw(struct HudTextBox& box) = 0;
};

// A picture drawn just before a queued box, standing in for a hook object:
// what it needs rides in the entry, so the HUD pass touches nothing of the
// queuer's (the HP bars queue one for every actor in sight).
struct HudPictureCall {
    void (*draw)(SpriteImage* picture, int x, int y, int value) = nullptr;
    SpriteImage* picture = nullptr;
    int x = 0, y = 0, value = 0;
};

struct HudTextBox {
    std::string text;
    unsigned colour = 0xFFFFFFFFu;
    int x = 0, y = 0, width = 0, height = 0;
    unsigned flags = 0;
    int size = 16;
    IHudTextHook* hook = nullptr;
    // A shadowed line queued as one entry: this box is the shadow, and the
    // line itself follows in lineColour one pixel left of and above it.
    bool shadowed = false;
    unsigned lineColour = 0;
    // Drawn before the box (and before its hook) when it has a draw.
    HudPictureCall before;
};

class HudPainter {
public:
    explicit HudPainter(IDisplay* display);
    ~HudPainter();
    HudPainter(const HudPainter&) = delete;
    HudPainter& operator=(const HudPainter&) = delete;
    static HudPainter* Instance();

    void QueueText(const char* text, int x, int y, unsigned flags, int width, int height, IHudTextHook* hook);
    // A line and its shadow: the shadow (in the default colour, carrying the
    // hook) one pixel right of and below (x, y), then the line in colour.
    // Drawn as the two boxes QueueText would give, counted as two.
    void QueueShadowed(const char* text, int x, int y, unsigned flags, int width, int height, unsigned colour,
                       IHudTextHook* shadowHook);
    // An empty box at (0, 0), as QueueText would queue it, that draws the
    // picture call first.
    void QueuePicture(const HudPictureCall& call);
    // Whether a box at (x, y) of the map, drawn at the scene's view origin,
    // may put a pixel on the display, allowing margin pixels past each edge.
    // Without a display every box may.
    bool MayShow(int x, int y, int width, int height, int margin) const;
    void DrawQueuedTexts(int originX, int originY);
    int QueuedCount() const { return used_; }

    void DrawNumber(int value, int x, int y, unsigned colour, float scale, int group);
    void DrawExpNumber(int value, int x, int y, unsigned colour, float scale, int group);

    unsigned defaultColour = 0xFFFFFFFFu;
    int defaultSize = 16;

private:
    HudTextBox& NextBox();

    IDisplay* display_;
    // The display's one-call form of a shadowed line; null when it has none.
    IShadowedTextBoxes* shadowedBoxes_ = nullptr;
    SpriteImage* digits_[3] = {};
    SpriteImage* exp_ = nullptr;
    // Entries in place, reused frame after frame (their texts keep their room).
    std::vector<HudTextBox> boxes_;
    int entries_ = 0;  // entries in use
    int used_ = 0;     // boxes they stand for (a shadowed line is two)
};

class HudTextList {
public:
    static constexpr int kMaxText = 255;
    explicit HudTextList(IDisplay* display);
    ~HudTextList();
    HudTextList(const HudTextList&) = delete;
    HudTextList& operator=(const HudTextList&) = delete;
    static HudTextList* Instance();

    int Add(const char* text, int x, int y, unsigned colour, int lifeMs, int size);
    bool Remove(int id);
    void Tick(int ms);
    void DrawAll();
    void Clear();

    struct Entry {
        int id = 0;
        char text[kMaxText + 1] = {};
        int x = 0, y = 0;
        int life = 0;
        unsigned colour = 0;
        int size = 12;
    };
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    IDisplay* display_;
    std::vector<Entry> entries_;
    int counter_ = 0;
};

class HudCountdownList {
public:
    explicit HudCountdownList(IDisplay* display);
    ~HudCountdownList();
    HudCountdownList(const HudCountdownList&) = delete;
    HudCountdownList& operator=(const HudCountdownList&) = delete;
    static HudCountdownList* Instance();

    int Add(int shownMs, int x, int y, unsigned colour, int lifeMs, int size, int font);
    bool Remove(int id);
    void Tick(int ms);
    void DrawAll();
    void Clear();

    struct Entry {
        int id = 0;
        int shown = 0;
        int x = 0, y = 0;
        int life = 0;
        unsigned colour = 0;
        int hours = 0, minutes = 0, seconds = 0;
        int size = 12;
        int font = 0;
        void UpdateTime();
        std::string Text() const;
    };
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    IDisplay* display_;
    std::vector<Entry> entries_;
    int counter_ = 0;
};

// The caller's alignment bits as the display's text-box flags: bits 1..2
// become the horizontal alignment (1 centre, 2 right), bits 4..5 the
// vertical one (4 middle, 8 bottom).
unsigned TextBoxFlags(unsigned f);

// Cuts text to at most limit bytes without splitting a double-byte character.
int GbkCutLength(const char* text, int limit);
