#pragma once
// Chat, system notices, skill-point notices, channel texts, mall goods
// states, timers, the match overlay and the security warning, with the small
// helpers other handlers and script functions use.
#include <cstdint>
#include <string>
#include <vector>

void OnChatMessage(const uint8_t* body, int length);       // 12
void OnSystemNotice(const uint8_t* body, int length);      // 13
void OnSkillPointNotice(const uint8_t* body, int length);  // 14
void OnChannelText(const uint8_t* body, int length);       // 108
void OnRackGoodsState(const uint8_t* body, int length);    // 112
void OnSecurityWarning(const uint8_t* body, int length);   // 1109
void OnTimerNotice(const uint8_t* body, int length);       // 1111
void OnMatchNotice(const uint8_t* body, int length);       // 1113
// Message 90 sub 21 (body from the sub byte): the lottery wheel's prize.
void OnLotteryNotice(const uint8_t* body, int length);

// The chat bit a channel's line goes out with (0: no line of its own);
// channel 18 picks its bit by the kind byte.
int ChatChannelBit(int channel, int kind18);

// The attribute types the main player's and pet's script proxies may write.
bool IsExposedPlayerAttrib(int type);

// Names the player asked to become buddies with.
void AddPendingBuddyName(const char* name);
bool IsPendingBuddyName(const char* name);
void ClearPendingBuddyNames();

// The buddy list's mode: the low two bits of the buddy manager's flags.
int GetBuddyListMode();

// The mall goods states of message 112.
struct RackGoodsState {
    int32_t key1 = 0, key2 = 0;
    int32_t values[4] = {};
    uint32_t tick = 0;
};
const std::vector<RackGoodsState>& GetRackGoodsStateList();
// The state with both keys, or null.
const RackGoodsState* FindRackGoodsState(int32_t key1, int32_t key2);
void ClearRackGoodsStates();

// The match overlay: seconds of a match (1113 sub 6) and whether one runs.
int32_t GetMatchSeconds();
bool IsMatchOverlayRunning();
void ResetMatchOverlay();
