#pragma once
// Requests and notices that wait for the player (trade requests, invitations,
// private chat, messenger messages, action hints). The UI pops them one at a
// time; a sender's repeated request replaces the waiting one, private lines
// from one sender gather in one message.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// A block owned by a message (freed with it). The data word of such a message
// is 0: the block is reached through the message, never through a cast word.
class MsgPayload {
public:
    virtual ~MsgPayload() = default;
};

// Up to 16 private-chat lines from one sender (event 1276).
class PrivateChatPayload : public MsgPayload {
public:
    static constexpr int kMaxLines = 16;
    // False (line dropped) once 16 lines are held; a line is cut to 255 bytes.
    bool AddLine(const char* text);
    int LineCount() const { return static_cast<int>(lines_.size()); }
    const char* Line(int index) const;  // "" outside the list

private:
    std::vector<std::string> lines_;
};

// A copy of the server's record that came with a request (a team join
// request, a master or buddy request), for the answer and its page.
class RecordPayload : public MsgPayload {
public:
    RecordPayload(const uint8_t* bytes, size_t length) : bytes_(bytes, bytes + length) {}
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

struct QueuedMsg {
    uint32_t eventId = 0;
    char sender[32] = {};
    char text[256] = {};
    intptr_t data = 0;  // a plain value; owned blocks live in payload
    int32_t value = 0;
    std::unique_ptr<MsgPayload> payload;
};

// Event ids whose messages own a payload block.
bool IsOwnedPayloadEvent(uint32_t eventId);
// Chat events: the block list and the flood check apply to them.
bool IsChatEvent(uint32_t eventId);
// The queue an event goes to: 1307 (action hints), 1274 (messenger), 1308 (others).
uint32_t FoldEventId(uint32_t eventId);

class MsgQueue {
public:
    static constexpr int kCapacity = 16;
    enum PostResult : int32_t { kRefused = -1, kAppended = 0, kMerged = 1, kReplaced = 2 };

    MsgQueue() = default;
    ~MsgQueue() = default;
    MsgQueue(const MsgQueue&) = delete;
    MsgQueue& operator=(const MsgQueue&) = delete;

    int32_t Post(uint32_t eventId, const char* sender, const char* text, intptr_t data, int32_t value,
                 std::unique_ptr<MsgPayload> payload = nullptr);
    void Push(uint32_t eventId, const char* sender, const char* text, intptr_t data, int32_t value,
              std::unique_ptr<MsgPayload> payload = nullptr);
    // Frees the previous current message and takes the front one out as the new
    // current message (stays owned by the queue until the next pop or clear).
    QueuedMsg* PopFront();
    QueuedMsg* Front() const { return queue_.empty() ? nullptr : queue_.front().get(); }
    QueuedMsg* Current() const { return current_.get(); }
    bool Contains(uint32_t eventId) const;
    // The event id of the message waiting at index (0 the front); 0 past the end.
    uint32_t EventIdAt(int index) const;
    void Clear();
    int Size() const { return static_cast<int>(queue_.size()); }

private:
    std::deque<std::unique_ptr<QueuedMsg>> queue_;
    std::unique_ptr<QueuedMsg> current_;
};

// Repeated lines from one sender: fires on the fifth line of a run in which
// each line follows the previous one within 1000 ms, then counts afresh.
class FloodCheck {
public:
    bool Check(const char* sender, uint32_t nowMs);

private:
    std::string last_;
    uint32_t time_ = 0;
    int32_t count_ = 0;
};

// Cuts src into dst (size bytes): longer texts lose their end (with ellipsis
// "..." replaces it) and a cut never splits a GBK character. A buffer under 4
// bytes cannot hold the dots: the text is cut without them.
void TruncateText(char* dst, int size, const char* src, bool ellipsis);
// Appends the non-empty pieces between semicolons, each cut to 255 bytes.
void SplitBySemicolon(std::vector<std::string>& out, const char* text);
