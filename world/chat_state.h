#pragma once
// The chat switches the client keeps for the player, read by the chat
// requests (rate limit, enabled channels), by the chat handler (the server's
// filter word) and by the chat output (which lines stay out of the window).
#include <cstdint>
#include <string>

struct ChatState {
    static constexpr int32_t kIntervalMs = 2000;
    static constexpr int32_t kWorldIntervalMs = 10000;

    // The rate limit: the device tick of the last line that passed it and
    // the wait the next line must keep.
    uint32_t lastChatTick = 0;
    int32_t chatInterval = kIntervalMs;
    // The channels the player enabled: bit c for channel c (c mod 32); 0
    // enables every channel.
    int32_t enabledChannels = 0;
    // The filter word the server keeps for the player: map entry and chat
    // kind 9 set it. Lines whose chat bit shares a bit with it are fired
    // outside the chat window; bits 0..8 are the script's channel switches.
    int16_t channelFilter = 0;
    // While reply tracking is on, the last player who whispered (kind 3) or
    // chatted privately (kind 10) to the main player, for the reply key.
    bool replyTracking = false;
    std::string lastPartner;
    int32_t lastPartnerKind = 0;

    // Whether a line said at `now` passes the rate limit; a game master's always does.
    bool RateAllows(uint32_t now, bool gameMaster) const {
        return gameMaster || now - lastChatTick >= static_cast<uint32_t>(chatInterval);
    }
    bool IsChannelEnabled(int32_t channel) const {
        return enabledChannels == 0 ||
               ((static_cast<uint32_t>(enabledChannels) >> (static_cast<uint32_t>(channel) & 31u)) & 1u) != 0;
    }
};
