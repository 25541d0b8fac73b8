#pragma once
// Chat lines and the chat channel mask (request 12): the rate limit, the
// length cut, the bracket filter and the item-link attachment.
#include <cstdint>
#include <string>

#include "world/chat_state.h"

class RichText;

// The rate limit, the enabled channels and the game-master flag live with
// the world (World().chat, the main player), shared with the chat handler
// and the chat output.
inline constexpr int kChatCutPlayer = 116;
inline constexpr int kChatCutGm = 4096;

void CmdChat(const char* targetName, const char* text, int32_t kind, int32_t value);
bool IsChatChannelEnabled(int32_t channel);
void CmdEnableChatChannel(int32_t channel, bool on);
// Sends the filter word as given; no stored word changes here.
void CmdSetChannelFilter(int32_t mask);
// The style code of a broadcast line chosen by its target-name text.
int32_t ChatStyleCode(const char* name);
