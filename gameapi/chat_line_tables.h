#pragma once
// The label and line forms of each chat channel (see chat_line_tables.cpp).

struct ChatChannelRow {
    int channel;
    const char* label;
    const char* ownLine;
    const char* ownFull;
    const char* otherLine;
    const char* otherFull;
};
// Null for a channel without a row.
const ChatChannelRow* FindChatChannelRow(int channel);

constexpr int kChannelPrivate = 64;
// Private chat by who the player is: the sender, the receiver, or neither.
enum class PrivateChatCase { kSent = 0, kReceived = 1, kOverheard = 2 };
struct PrivateChatRow {
    const char* label;
    const char* line;
    const char* full;
};
const PrivateChatRow& GetPrivateChatRow(PrivateChatCase c);
