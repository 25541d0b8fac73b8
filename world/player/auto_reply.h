#pragma once
// While the player is away, private lines are answered with the away text of
// the role's settings: each sender is queued once and the main player's
// update answers one queued sender per interval, so a burst of lines is not
// answered in a burst. Answers carry the auto-reply mark, and lines that
// carry it are never queued, so two away players do not answer each other
// for ever.
#include <cstdint>
#include <vector>

struct AutoReplyEntry {
    int32_t channel = 0;
    char name[32] = {};  // GBK, at most 31 bytes, terminated
};

class AutoReplyQueue {
public:
    static constexpr uint32_t kIntervalMs = 8000;
    static constexpr int kPrivateChannel = 10;
    static constexpr int kAwayTextOffset = 104, kAwayTextWidth = 64;  // the role's "szinfo"

    AutoReplyQueue();
    ~AutoReplyQueue();
    AutoReplyQueue(const AutoReplyQueue&) = delete;
    AutoReplyQueue& operator=(const AutoReplyQueue&) = delete;
    // The queue of the current main player (null without one).
    static AutoReplyQueue* Current();

    // Queues a sender once per (channel, name).
    void Add(int channel, const char* name);
    // One answer when the interval has passed since the last (frame clock ms).
    // An answer the chat rate limit would refuse (the player has just said a
    // line) waits in the queue for a later frame rather than being lost.
    void Update(uint32_t now, bool gameMaster = false);
    const std::vector<AutoReplyEntry>& entries() const { return entries_; }

private:
    std::vector<AutoReplyEntry> entries_;
    uint32_t lastReplyTick_ = 0;
};
