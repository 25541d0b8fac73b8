#pragma once
// Server announcements scrolling right to left through a band near the top
// of the screen: kept by priority and cycle, important kinds repeated, shown
// as a two-slot marquee with 50 pixels between one message and the next.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

class IDisplay;
class RichText;

struct TickerMessage {
    int origin = 0;  // 0 Add, 1 AddRepeated
    int kind = 0;
    int priority = 0;
    int cycle = 0;
    int repeats = 1;  // -1 forever
    int interval = 1;
    unsigned colour = 0xFFFFFFFFu;
    int step = 12;     // ms per pixel
    int height = 16;
    int textWidth = 0;
    std::string text;
};

class BroadcastTicker {
public:
    static constexpr int kBandTop = 95;
    static constexpr int kGap = 50;

    BroadcastTicker();
    ~BroadcastTicker();
    BroadcastTicker(const BroadcastTicker&) = delete;
    BroadcastTicker& operator=(const BroadcastTicker&) = delete;
    // The one ticker of the program.
    static BroadcastTicker& Instance();

    // The display it draws on and the "screentype" setting read at the first draw.
    void SetDisplay(IDisplay* display, int screenType);

    void Add(int kind, const char* text);
    void AddRepeated(int kind, const char* text, int interval, int repeats);
    int Insert(std::unique_ptr<TickerMessage> m);
    int Draw();
    int ClearKind1Messages();
    void Destroy();

    // State for tests and tools.
    struct Slot {
        TickerMessage message;
        std::unique_ptr<RichText> rich;
        int x = 0;
        bool Empty() const { return message.text.empty(); }
    };
    const Slot* GetSlot(int i) const { return slots_[i].get(); }
    int Cycle() const { return cycle_; }
    int Left() const { return left_; }
    int Width() const { return width_; }
    int RightMargin() const { return right_; }
    size_t ReadyCount() const { return ready_.size(); }
    size_t ScheduledCount() const { return scheduled_.size(); }

private:
    int Fetch(Slot& slot);
    void Layout();
    void MakeSlots();
    static void SwapSlots(Slot& a, Slot& b);
    static void ClearSlot(Slot& s);

    IDisplay* display_ = nullptr;
    int screenType_ = 0;
    std::list<std::unique_ptr<TickerMessage>> ready_, scheduled_;
    int cycle_ = 0;
    std::unique_ptr<Slot> slots_[2];
    int left_ = 177, right_ = 202, width_ = 800 - 202 - 177;
    bool laidOut_ = false;
    bool haveScrollTime_ = false;
    uint32_t lastScroll_ = 0;
};
