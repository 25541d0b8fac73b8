/*
 * Counts log lines per message id and in all, wording each by that id's count.
 */
#include "net/dropped_messages.h"

#include "core/log.h"

void DroppedMessages::Note(int id) {
    // Returning before the lookup keeps new ids past the limit out of the map.
    if (lines_ >= kLinesInAll) return;
    auto at = counts_.find(id);
    if (at == counts_.end()) at = counts_.emplace(id, 0).first;
    uint32_t& n = at->second;
    if (n >= kLinesPerId) return;
    ++n;
    ++lines_;
    if (n == 1)
        LogMessage("message %d did not decode; dropped", id);
    else if (n < kLinesPerId)
        LogMessage("message %d did not decode; dropped (%u times)", id, n);
    else
        LogMessage("message %d did not decode; dropped (%u times; later ones are not logged)", id, n);
    if (lines_ == kLinesInAll) LogMessage("undecodable messages: later ones are not logged this session");
}
