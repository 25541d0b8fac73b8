#pragma once
// Chat lines and the chat channel mask (request 12): the rate limit, the
// length cut, the bracket filter and the link block.
#include <cstdint>
#include <string>

class RichText;

struct ChatRequestState {
    uint32_t lastChatTick = 0;
    int32_t chatInterval = 2000;
    // Bit c set: channel c shown; 0 shows all. Map entry replaces it.
    int32_t channelMask = 0;
    // The main player's game-master flag (map entry sets it).
    bool gameMaster = false;
};
ChatRequestState& ChatState();

inline constexpr int kChatCutPlayer = 116;
inline constexpr int kChatCutGm = 4096;
inline constexpr int32_t kChatIntervalMs = 2000;
inline constexpr int32_t kChatWorldIntervalMs = 10000;

// The chat link encoder: each link item of the parsed line becomes the token
// "/[41,n]" and its source text goes into the block as {u16 length, bytes}.
// False when the links do not fit the block (nothing is written then).
bool EncodeChatLinks(const RichText& text, std::string* line, std::string* block, size_t blockMax);

void CmdChat(const char* targetName, const char* text, int32_t kind, int32_t value);
bool IsChatChannelEnabled(int32_t channel);
void CmdEnableChatChannel(int32_t channel, bool on);
void CmdSetChannelFilter(int32_t mask);
// The style code of a broadcast line chosen by its target-name text.
int32_t ChatStyleCode(const char* name);
