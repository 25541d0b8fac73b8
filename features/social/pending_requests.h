#pragma once
// The requests other players sent (trade, team, master, family, buddy,
// riding, fight team ...) shown one at a time from the general queue: as the
// request box (code 3) with a text, or as a typed UI event for the pages
// that answer them; and the queue of messenger-buddy additions that waits
// for the messenger to connect.
#include <cstdint>
#include <deque>
#include <string>

#include "world/queue_popup.h"

struct QueuedMsg;

class PendingRequests final : public QueuePopup {
public:
    static constexpr int kTextMax = 1023, kLetterTextBytes = 2048;
    static constexpr uint32_t kEventQueueLength = 1308;

    // The pop-up after a post: ignored while a pop is already under way.
    void ShowNextRequest() override;
    // Pops the general queue's front record and shows it; last, game event
    // 1308 with the records left.
    void PopSystemMsg();
    // Shows one record (public for the tests of the table).
    static void ShowRecord(const QueuedMsg& m);

private:
    bool running_ = false;
};

// The messenger additions waiting for the messenger to connect.
class YxAddQueue {
public:
    static constexpr int kMaxQueued = 20;
    static constexpr uint32_t kTimeoutMs = 300000;

    // Appends while 20 names or fewer wait (the text says when full).
    bool Add(const std::string& name, uint32_t nowMs);
    // Each frame: a time-out empties the queue even if the messenger
    // connected in this frame; a connected messenger gets every name.
    void Tick(uint32_t nowMs, bool messengerLoggedIn);
    void Reset();
    int size() const { return static_cast<int>(names_.size()); }
    bool pending() const { return pending_; }

private:
    std::deque<std::string> names_;
    bool pending_ = false;
    uint32_t since_ = 0;
};

// The messenger-buddy request by the messenger's state for the account
// (0 not started, 1 connectable, 2 offline, 3 log-in failed, 4 online).
void RequestYxBuddy(YxAddQueue& queue, const char* name, const char* text, int state, uint32_t nowMs);

// The messenger's own queue (1274 notices, 1275/1276/1282 lines).
struct MessengerCounters {
    int held = 0;    // notices the outside messenger holds
    int queued = 0;  // 1274 records queued
};
void PopMessengerRecord(MessengerCounters& counters);
