#pragma once
// Chat lines for the UI's chat output (UI event 47) and the script's query
// values, the small road back from the UI script to game code.
#include <cstdint>
#include <string>
#include <vector>

constexpr int kQueryChatWindowOpen = 15;
constexpr int kChannelSystem = 1;
constexpr int kChannelSystemNotice = 2;
constexpr int kSystemPieceBytes = 1000;

// The texts of one chat-line event.
struct ChatLine {
    int channel = 0;
    int window = 0;
    std::string line, label, full;
};

// Who the player is, for the lines: the main player's name, null while there
// is none (no line is shown then). Installed by the world side.
using ChatPlayerName = const char* (*)();
void SetChatPlayerNameSource(ChatPlayerName source);
// The main player's name, null while there is none.
const char* ChatMainPlayerName();

// The text without the colour codes /C22, /C20, /C04 and /C05, repeated until
// a pass removes nothing; at most 1023 bytes.
std::string StripColourCodes(const char* text);

// The events a line becomes (empty when nothing is shown). Channel 1 cuts the
// raw text into pieces of at most 1000 bytes, never inside a double-byte
// character, one event each. A channel sharing a bit with the server's
// filter word is fired with window -1 (outside the chat window).
std::vector<ChatLine> BuildChatLines(int channel, int flags, const char* text, const char* sender,
                                     const char* receiver, const char* playerName, int16_t channelFilter = 0);
// Builds and fires the lines, with the player's filter word (World().chat).
void AddChatLine(int channel, int flags, const char* text, const char* sender, const char* receiver);

// Arena chat (UI event 132): kind 0 all, 1 ally, 2 system; others show nothing.
enum ArenaChatKind : int { kArenaAll = 0, kArenaAlly = 1, kArenaSystem = 2 };
// The server's arena lines carry a second name beside the sender; the line
// shows the sender only.
void AddArenaChatLine(int kind, const char* text, const char* sender, const char* secondName = nullptr);

// How a name (as it goes inside a name link) is shown: its rich-text parse
// without tags or a broken last character.
void ShownNameForm(const std::string& link, std::string& out);

// "/C17" for one of the player's game buddies, else "/C26". The buddy list
// comes with the social features, which install the check.
using GameBuddyCheck = bool (*)(const char* name);
void SetGameBuddyCheck(GameBuddyCheck check);
const char* GetNameColourCode(const char* name);

// The part of text that escaping into a buffer of `size` bytes keeps (the
// limit the chat buffers put on a text); never splits a character.
std::string CutAsEscaped(const char* text, int size);
// The length in bytes of that part.
size_t CutAsEscapedLength(const char* text, int size);

// Query values 1..46 set by the script; id 15 is asked of the script at once
// (UI event 49 with the text); others give the stored value or the default.
float GetGlobalQuery(int id, float fallback, const char* text);
void SetGlobalQuery(int id, int32_t value);
void ClearGlobalQueries();
