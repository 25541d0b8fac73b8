/*
 * Holds a bounded line of messages for the player, with helpers for spotting repeated senders and
 * cutting text. Post folds a message into a waiting one with the same event and sender where it
 * can, while Push just appends. PopFront moves the front message into current_, which owns it
 * until the next pop or Clear. FloodCheck and the text functions keep nothing in the queue and can
 * be used alone.
 */
#include "world/msg_queue.h"

#include <algorithm>
#include <cstring>

#include "core/text_util.h"

namespace {

constexpr uint32_t kPrivateChat = 1276;

// Null is copied as an empty text, and a longer one is cut to size - 1 bytes: a 40-byte sender
// keeps 31.
void CopyField(char* dst, int size, const char* src) {
    if (!src) src = "";
    int n = static_cast<int>(std::strlen(src));
    if (n > size - 1) n = size - 1;
    std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
}

std::unique_ptr<QueuedMsg> MakeMsg(uint32_t eventId, const char* sender, const char* text, intptr_t data,
                                   int32_t value, std::unique_ptr<MsgPayload> payload) {
    auto m = std::make_unique<QueuedMsg>();
    m->eventId = eventId;
    CopyField(m->sender, sizeof m->sender, sender);
    CopyField(m->text, sizeof m->text, text);
    m->data = data;
    m->value = value;
    // Only the ids that own a block keep one; others must not leak it.
    if (IsOwnedPayloadEvent(eventId)) m->payload = std::move(payload);
    return m;
}

}  // namespace

bool PrivateChatPayload::AddLine(const char* text) {
    if (LineCount() >= kMaxLines) return false;
    char line[256];
    CopyField(line, sizeof line, text);
    lines_.emplace_back(line);
    return true;
}

const char* PrivateChatPayload::Line(int index) const {
    return (index >= 0 && index < LineCount()) ? lines_[static_cast<size_t>(index)].c_str() : "";
}

bool IsOwnedPayloadEvent(uint32_t id) {
    static constexpr uint32_t kIds[] = {1234, 1235, 1244, 1276, 1278, 1325, 1326, 1440, 1441, 1443};
    return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

bool IsChatEvent(uint32_t id) {
    static constexpr uint32_t kIds[] = {1228, 1234, 1235, 1244, 1246, 1274, 1276, 1278, 1281,
                                        1282, 1325, 1326, 1327, 1328, 1333, 1438, 1439, 1441};
    return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

// 1307 and 1274 name queues of their own; the rest share 1308.
uint32_t FoldEventId(uint32_t id) { return (id == 1307 || id == 1274) ? id : 1308; }

int32_t MsgQueue::Post(uint32_t eventId, const char* sender, const char* text, intptr_t data, int32_t value,
                       std::unique_ptr<MsgPayload> payload) {
    // Checked before looking for a waiting match, so a full queue also refuses a message that
    // could have merged or replaced.
    if (Size() >= kCapacity) return kRefused;
    auto msg = MakeMsg(eventId, sender, text, data, value, std::move(payload));
    // These two events skip the search, so repeats from one sender each take a place.
    if (eventId != 1282 && eventId != 1440) {
        for (auto& waiting : queue_) {
            // Both names were cut to 31 bytes by MakeMsg, so long ones are compared by what was
            // kept.
            if (waiting->eventId != eventId || std::strcmp(waiting->sender, msg->sender) != 0) continue;
            if (eventId == kPrivateChat) {
                // A private chat message added through Push may carry no line list; the new line
                // is then dropped, yet the result is still kMerged.
                auto* lines = dynamic_cast<PrivateChatPayload*>(waiting->payload.get());
                if (lines) lines->AddLine(msg->text);  // a 17th line is dropped
                return kMerged;
            }
            // The new message takes over the old one's place in the queue, and the old one is
            // freed here, so pointers to it from Front end.
            waiting = std::move(msg);
            return kReplaced;
        }
    }
    if (eventId == kPrivateChat) {
        auto lines = std::make_unique<PrivateChatPayload>();
        lines->AddLine(msg->text);
        // Replaces a payload passed by the caller: a posted private chat starts with its own
        // one-line list.
        msg->payload = std::move(lines);
        msg->data = 0;
    }
    queue_.push_back(std::move(msg));
    return kAppended;
}

uint32_t MsgQueue::EventIdAt(int index) const {
    if (index < 0 || index >= Size()) return 0;
    return queue_[static_cast<size_t>(index)]->eventId;
}

void MsgQueue::Push(uint32_t eventId, const char* sender, const char* text, intptr_t data, int32_t value,
                    std::unique_ptr<MsgPayload> payload) {
    // Unlike Post, a full queue drops the message without telling the caller.
    if (Size() >= kCapacity) return;
    queue_.push_back(MakeMsg(eventId, sender, text, data, value, std::move(payload)));
}

QueuedMsg* MsgQueue::PopFront() {
    // The last popped message is freed even when nothing is waiting, in which case null is
    // returned.
    current_.reset();
    if (!queue_.empty()) {
        current_ = std::move(queue_.front());
        queue_.pop_front();
    }
    return current_.get();
}

bool MsgQueue::Contains(uint32_t eventId) const {
    return std::any_of(queue_.begin(), queue_.end(), [&](const auto& m) { return m->eventId == eventId; });
}

void MsgQueue::Clear() {
    queue_.clear();
    current_.reset();
}

// Lines at 0, 500, 900, 1500 and 2000 ms count 0, 1, 2, 3, 4, and the last one fires. A different
// sender restarts the run; an empty one returns early and leaves it untouched.
bool FloodCheck::Check(const char* sender, uint32_t now) {
    if (!sender || !*sender) return false;
    if (last_ != sender) {
        last_.assign(sender, std::min<size_t>(std::strlen(sender), 255));
        count_ = 0;
        time_ = now;
        return false;
    }
    bool fired = false;
    // The unsigned difference stays right when the tick wraps: 100 after 0xFFFFFF00 is 356 ms.
    if (now - time_ < 1000) {
        if (++count_ >= 4) {
            count_ = 0;
            fired = true;
        }
    } else {
        count_ = 0;
    }
    // Set on each line, so the gap is measured from the previous line and not from the start of
    // the run.
    time_ = now;
    return fired;
}

void TruncateText(char* dst, int size, const char* src, bool ellipsis) {
    if (!dst || !src || dst == src || size <= 0) return;
    const int len = static_cast<int>(std::strlen(src));
    if (len > size) {
        const bool dots = ellipsis && size >= 4;
        // Room is kept for the dots and the terminator: ten letters into size 8 keep four, and
        // abcd... with its terminator fills the buffer.
        int n = dots ? size - 4 : size - 1;
        // A lead byte at the end would lose its second half to the cut, so it goes too.
        if (n > 0 && IsDbcsLeadByte(src, n - 1)) --n;
        std::memcpy(dst, src, static_cast<size_t>(n));
        if (dots) {
            std::memcpy(dst + n, "...", 3);
            n += 3;
        }
        dst[n] = '\0';
        return;
    }
    // A text of exactly size bytes loses its last byte to the terminator.
    int n = std::min(len, size - 1);
    if (n < len && n > 0 && IsDbcsLeadByte(src, n - 1)) --n;
    std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
}

// Adds to what out already holds; a;;b; appends a and b, and null text appends nothing.
void SplitBySemicolon(std::vector<std::string>& out, const char* text) {
    if (!text) return;
    const char* p = text;
    while (true) {
        const char* end = std::strchr(p, ';');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n > 0) out.emplace_back(p, std::min<size_t>(n, 255));
        if (!end) break;
        p = end + 1;
    }
}
