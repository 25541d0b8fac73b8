/*
 * Holds senders waiting for an away answer, oldest first: Add appends, Update takes one from the
 * front and sends it the away text. The newest queue object registers itself as the current one.
 */
#include "world/player/auto_reply.h"

#include <cstring>
#include <string>

#include "core/account_data.h"
#include "world/world_context.h"
#include "world/world_requests.h"

namespace {
AutoReplyQueue* g_current = nullptr;
}  // namespace

AutoReplyQueue::AutoReplyQueue() { g_current = this; }
AutoReplyQueue::~AutoReplyQueue() {
    entries_.clear();
    if (g_current == this) g_current = nullptr;
}
AutoReplyQueue* AutoReplyQueue::Current() { return g_current; }

void AutoReplyQueue::Add(int channel, const char* name) {
    if (!name || !*name) return;
    AutoReplyEntry e;
    e.channel = channel;
    std::strncpy(e.name, name, sizeof e.name - 1);
    // Compares the cut copy, so a name longer than 31 bytes still matches its queued entry.
    for (const AutoReplyEntry& q : entries_)
        if (q.channel == channel && std::strcmp(q.name, e.name) == 0) return;
    entries_.push_back(e);
}

void AutoReplyQueue::Update(uint32_t now, bool gameMaster) {
    if (now - lastReplyTick_ < kIntervalMs || entries_.empty()) return;
    AccountData* account = GetAccountData();
    const RoleRecord* role = account ? account->GetRoleRecord() : nullptr;
    const std::string text = role ? role->GetSettingText(kAwayTextOffset, kAwayTextWidth) : std::string();
    if (!text.empty() && !World().chat.RateAllows(World().Now(), gameMaster)) return;
    const AutoReplyEntry e = entries_.front();
    entries_.erase(entries_.begin());
    // Without an away text the entry is dropped unanswered, yet the interval restarts.
    if (!text.empty()) Requests().CmdAutoReply(e.name, text.c_str(), e.channel);
    lastReplyTick_ = now;
}
