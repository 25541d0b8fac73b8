#include "gameapi/chat_lines.h"

#include <cstring>
#include <initializer_list>
#include <map>

#include "core/log.h"
#include "core/text_util.h"
#include "gameapi/chat_line_tables.h"
#include "gameapi/ui_event_fire.h"
#include "ui/classes/rich_text.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/actor/player_actor.h"
#include "world/world_context.h"

namespace {

// The world's main player, when no other source is installed.
const char* NoPlayer() { return World().mainPlayer ? World().mainPlayer->GetName() : nullptr; }

ChatPlayerName g_playerName = NoPlayer;
int16_t g_channelMask = 0;
std::map<int, int32_t> g_queries;

constexpr size_t kStripMax = 1023;
constexpr int kTextBytes = 4096;
constexpr int kNameBytes = 256;
constexpr int kQueryFirst = 1, kQueryLast = 46;

const char* const kStripCodes[] = {"/C22", "/C20", "/C04", "/C05"};

bool StartsWithStripCode(const char* p) {
    for (const char* code : kStripCodes)
        if (std::strncmp(p, code, 4) == 0) return true;
    return false;
}

bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The bytes a character takes once escaped for a quoted script string.
size_t EscapedBytes(unsigned char c) {
    switch (c) {
    case '\'': case '\\': case '"': case 7: case 8: case 9: case 10: case 11: case 12: case 13: return 2;
    default: return 1;
    }
}

// How many bytes off the front of text make a piece whose escaped form
// holds at most `limit` bytes; a double-byte character is never split.
size_t PieceLength(const char* text, size_t length, size_t limit) {
    size_t at = 0, used = 0;
    while (at < length) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const size_t n = (IsLead(c) && at + 1 < length) ? 2 : 1;
        size_t cost = 0;
        for (size_t k = 0; k < n; ++k) cost += EscapedBytes(static_cast<unsigned char>(text[at + k]));
        if (used + cost > limit) break;
        used += cost;
        at += n;
    }
    return at;
}

GameBuddyCheck g_isBuddy = nullptr;

}  // namespace

std::string CutAsEscaped(const char* text, int size) {
    if (size <= 3 || !text) return std::string();
    // EscapeScriptString leaves room for the quotes and the terminator.
    const size_t n = PieceLength(text, std::strlen(text), static_cast<size_t>(size - 3));
    return std::string(text, n);
}

void SetGameBuddyCheck(GameBuddyCheck check) { g_isBuddy = check; }

const char* GetNameColourCode(const char* name) {
    return g_isBuddy && name && g_isBuddy(name) ? "/C17" : "/C26";
}

void SetChatPlayerNameSource(ChatPlayerName source) { g_playerName = source ? source : NoPlayer; }
const char* ChatMainPlayerName() { return g_playerName(); }
void SetChatChannelMask(int16_t mask) { g_channelMask = mask; }

std::string StripColourCodes(const char* text) {
    std::string in = text ? text : "";
    if (in.size() > kStripMax) in.resize(kStripMax);
    for (;;) {
        std::string out;
        out.reserve(in.size());
        bool removed = false;
        for (size_t i = 0; i < in.size();) {
            if (StartsWithStripCode(in.c_str() + i)) {
                i += 4;
                removed = true;
            } else {
                out.push_back(in[i++]);
            }
        }
        if (!removed) return out;
        in.swap(out);
    }
}

namespace {

// Fills each %s of a form with the next value; other characters are copied.
std::string Fill(const char* form, std::initializer_list<const std::string*> values) {
    std::string out;
    auto next = values.begin();
    for (const char* p = form; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next != values.end()) out += **next++;
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

// A name in two forms: as it goes inside a name link, and as it is shown (its
// rich-text parse without tags or a broken last character). Lines reach the
// script as values, never pasted into script text, so names need no quoting.
struct NameForms {
    std::string link, shown;
};
NameForms Forms(const char* name) {
    NameForms f;
    f.link = CutAsEscaped(name, kNameBytes);
    RichText parsed;
    parsed.SetText(f.link.c_str(), 0, 0);
    parsed.RemoveItems(static_cast<int>(RichTextKind::LeadByte));
    parsed.GetPlainText(f.shown);
    return f;
}

}  // namespace

std::vector<ChatLine> BuildChatLines(int channel, int flags, const char* text, const char* sender,
                                     const char* receiver, const char* playerName) {
    std::vector<ChatLine> lines;
    int window;
    if (flags & 1) window = 1;
    else if (flags & 0x10) window = 0;
    else return lines;
    if (!playerName) return lines;
    if (channel & g_channelMask) window = -1;
    const std::string raw = CutAsEscaped(text, kTextBytes);
    switch (channel) {
    case kChannelSystemNotice:
        lines.push_back({channel, window, "/C22" + raw, "/C22【系统】", "/C22【系统】" + raw});
        return lines;
    case kChannelSystem: {
        // The raw text is cut first, so no piece ends inside a character.
        size_t at = 0;
        do {
            const size_t n = PieceLength(raw.c_str() + at, raw.size() - at, kSystemPieceBytes);
            const std::string piece = raw.substr(at, n);
            if (at == 0)
                lines.push_back({channel, window, "/C22" + piece, "/C22【系统】", "/C22【系统】" + piece});
            else
                lines.push_back({channel, window, "/C22" + piece, "/C22", "/C22" + piece});
            at += n;
        } while (at < raw.size());
        return lines;
    }
    default: break;
    }
    const std::string said = StripColourCodes(raw.c_str());
    const NameForms from = Forms(sender), to = Forms(receiver);
    const bool own = sender && std::strcmp(playerName, sender) == 0;
    if (channel == kChannelPrivate) {
        if (own) {
            const PrivateChatRow& r = GetPrivateChatRow(PrivateChatCase::kSent);
            lines.push_back({channel, window, Fill(r.line, {&to.link, &to.shown, &said}), r.label,
                             Fill(r.full, {&to.link, &to.shown, &said})});
        } else if (receiver && std::strcmp(playerName, receiver) == 0) {
            const PrivateChatRow& r = GetPrivateChatRow(PrivateChatCase::kReceived);
            lines.push_back({channel, window, Fill(r.line, {&from.link, &from.shown, &said}), r.label,
                             Fill(r.full, {&from.link, &from.shown, &said})});
        } else {
            const PrivateChatRow& r = GetPrivateChatRow(PrivateChatCase::kOverheard);
            lines.push_back({channel, window, Fill(r.line, {&from.link, &from.shown, &to.link, &to.shown, &said}),
                             r.label, Fill(r.full, {&from.link, &from.shown, &to.link, &to.shown, &said})});
        }
        return lines;
    }
    const ChatChannelRow* row = FindChatChannelRow(channel);
    if (!row) {
        LogError("chat line of channel %d has no form: not shown", channel);
        return lines;
    }
    if (own) {
        lines.push_back({channel, window, Fill(row->ownLine, {&from.shown, &said}), row->label,
                         Fill(row->ownFull, {&from.shown, &said})});
    } else {
        const std::string colour = GetNameColourCode(sender);
        const bool coloured = std::strncmp(row->otherLine, "%s", 2) == 0;
        if (coloured)
            lines.push_back({channel, window, Fill(row->otherLine, {&colour, &from.link, &from.shown, &said}),
                             row->label, Fill(row->otherFull, {&colour, &from.link, &from.shown, &said})});
        else
            lines.push_back({channel, window, Fill(row->otherLine, {&from.link, &from.shown, &said}), row->label,
                             Fill(row->otherFull, {&from.link, &from.shown, &said})});
    }
    return lines;
}

std::vector<ChatLine> BuildArenaChatLines(int kind, const char* text, const char* sender, const char* playerName) {
    std::vector<ChatLine> lines;
    if (!playerName) return lines;
    const std::string raw = CutAsEscaped(text, kTextBytes);
    if (kind == kArenaSystem) {
        lines.push_back({1, 0, "/C22" + raw, "/C22【系统】", "/C22" + raw});
        return lines;
    }
    if (kind != kArenaAll && kind != kArenaAlly) return lines;
    const std::string label = kind == kArenaAlly ? "/C17【盟友】" : "/C11【全部】";
    const std::string said = StripColourCodes(raw.c_str());
    const NameForms from = Forms(sender);
    if (sender && std::strcmp(playerName, sender) == 0) {
        const std::string line = from.shown + ":" + said;
        lines.push_back({0, 0, line, label, label + "/C00" + line});
    } else {
        const std::string line = "/C26/<talkto=" + from.link + ">" + from.shown + "/<>/C00:" + said;
        lines.push_back({0, 0, line, label, label + "/C00" + line});
    }
    return lines;
}

void AddArenaChatLine(int kind, const char* text, const char* sender) {
    for (const ChatLine& l : BuildArenaChatLines(kind, text, sender, g_playerName()))
        FireGameUiEvent(kUiOnArenaChatLine, UiEventArgs::Of(l.line, l.label, l.full, kind == kArenaSystem ? 1 : 0));
}

void AddChatLine(int channel, int flags, const char* text, const char* sender, const char* receiver) {
    for (const ChatLine& l : BuildChatLines(channel, flags, text, sender, receiver, g_playerName()))
        FireGameUiEvent(kUiOnChatLine, UiEventArgs::Of(l.channel, l.window, l.line, l.label, l.full));
}

float GetGlobalQuery(int id, float fallback, const char* text) {
    if (id < kQueryFirst || id > kQueryLast) return fallback;
    if (id == kQueryChatWindowOpen)
        return FireGameUiEvent(kUiOnGlobalQuery, UiEventArgs::Of(id, text ? text : "")) > 0 ? 1.0f : 0.0f;
    auto it = g_queries.find(id);
    return it == g_queries.end() ? fallback : static_cast<float>(it->second);
}

void SetGlobalQuery(int id, int32_t value) {
    if (id >= kQueryFirst && id <= kQueryLast) g_queries[id] = value;
}

void ClearGlobalQueries() { g_queries.clear(); }
