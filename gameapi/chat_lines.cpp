#include "gameapi/chat_lines.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "core/log.h"
#include "core/text_util.h"
#include "gameapi/chat_line_tables.h"
#include "gameapi/ui_event_fire.h"
#include "ui/classes/rich_text.h"
#include "ui/core/ui_settings.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_hooks.h"
#include "uires/ui_event_ids.h"
#include "world/actor/player_actor.h"
#include "world/world_context.h"

namespace {

// The world's main player, when no other source is installed.
const char* NoPlayer() { return World().mainPlayer ? World().mainPlayer->GetName() : nullptr; }

ChatPlayerName g_playerName = NoPlayer;
std::map<int, int32_t> g_queries;

constexpr size_t kStripMax = 1023;
constexpr int kTextBytes = 4096;
constexpr int kNameBytes = 256;
constexpr int kQueryFirst = 1, kQueryLast = 46;
constexpr int kNotFired = -1;  // FireUiEvent's answer when no handler ran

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
    // No byte takes more than two once escaped: a text of at most half the
    // limit fits whole.
    if (length <= limit / 2) return length;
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

size_t CutAsEscapedLength(const char* text, int size) {
    if (size <= 3 || !text) return 0;
    // EscapeScriptString leaves room for the quotes and the terminator.
    return PieceLength(text, std::strlen(text), static_cast<size_t>(size - 3));
}

std::string CutAsEscaped(const char* text, int size) {
    return text ? std::string(text, CutAsEscapedLength(text, size)) : std::string();
}

// How a name is shown once parsed as rich text: tags through the tag hook,
// control bytes dropped, a lead byte without its second byte left out. A
// name that holds no tag start (the usual case) is read straight off its
// bytes by the same rules, without building the parse.
void ShownNameForm(const std::string& link, std::string& out) {
    const bool tags = HasUiHook(kHookTagParse) && link.find(GetUiSettings().markupChar) != std::string::npos;
    if (tags) {
        RichText parsed;
        parsed.SetText(link.c_str(), 0, 0);
        parsed.RemoveItems(static_cast<int>(RichTextKind::LeadByte));
        parsed.GetPlainText(out);
        return;
    }
    out.clear();
    out.reserve(link.size());
    bool lead = false;
    char leadByte = 0;
    for (const char c : link) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x0A) {  // a line feed never completes a lead byte
            lead = false;
            out.push_back('\n');
        } else if (lead) {
            out.push_back(leadByte);
            out.push_back(c);
            lead = false;
        } else if (b > 0x80) {
            lead = true;
            leadByte = c;
        } else if (b >= 0x20 && b != 0x7F) {
            out.push_back(c);
        }
    }
}

void SetGameBuddyCheck(GameBuddyCheck check) { g_isBuddy = check; }

const char* GetNameColourCode(const char* name) {
    return g_isBuddy && name && g_isBuddy(name) ? "/C17" : "/C26";
}

void SetChatPlayerNameSource(ChatPlayerName source) { g_playerName = source ? source : NoPlayer; }
const char* ChatMainPlayerName() { return g_playerName(); }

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
// The result is sized once.
void Fill(std::string& out, const char* form, std::initializer_list<std::string_view> values) {
    size_t total = std::strlen(form);
    for (std::string_view v : values) total += v.size();
    out.clear();
    out.reserve(total);
    auto next = values.begin();
    for (const char* p = form;;) {
        const char* mark = std::strstr(p, "%s");
        if (!mark) {
            out.append(p);
            return;
        }
        out.append(p, static_cast<size_t>(mark - p));
        if (next != values.end()) out.append(*next++);
        p = mark + 2;
    }
}

// A name in two forms: as it goes inside a name link, and as it is shown.
// Lines reach the script as values, never pasted into script text, so
// names need no quoting.
struct NameForms {
    std::string link, shown;
    void Set(const char* name) {
        link.assign(name ? name : "", CutAsEscapedLength(name, kNameBytes));
        ShownNameForm(link, shown);
    }
};

// The said text: the text without its unwanted colour codes. A text with no
// code in it is used as it is.
std::string_view Said(const std::string& raw, std::string& buffer) {
    if (raw.find("/C") == std::string::npos) return std::string_view(raw).substr(0, kStripMax);
    buffer = StripColourCodes(raw.c_str());
    return buffer;
}

// The scratch texts of one line, kept between calls so a steady stream of
// lines reuses its buffers. A line built while another is being shown (a
// handler adding a line) gets buffers of its own.
struct LineScratch {
    std::string raw, said, line, full;
    NameForms from, to;
    UiEventArgs args;
    bool busy = false;
};
LineScratch g_scratch;

class ScratchLease {
public:
    ScratchLease() : own_(g_scratch.busy ? std::make_unique<LineScratch>() : nullptr) {
        if (!own_) g_scratch.busy = true;
    }
    ~ScratchLease() {
        if (!own_) g_scratch.busy = false;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    LineScratch& operator*() { return own_ ? *own_ : g_scratch; }

private:
    std::unique_ptr<LineScratch> own_;
};

// The channels already reported as having no form (each is logged once).
std::set<int> g_unformed;

// Builds the events of one chat line and hands each to emit(channel,
// window, line, label, full).
template <class Emit>
void MakeChatLines(LineScratch& s, int channel, int flags, const char* text, const char* sender,
                   const char* receiver, const char* playerName, int16_t filter, Emit&& emit) {
    int window;
    if (flags & 1) window = 1;
    else if (flags & 0x10) window = 0;
    else return;
    if (!playerName) return;
    if (channel & filter) window = -1;
    s.raw.assign(text ? text : "", CutAsEscapedLength(text, kTextBytes));
    const std::string& raw = s.raw;
    switch (channel) {
    case kChannelSystemNotice:
        Fill(s.line, "/C22%s", {raw});
        Fill(s.full, "/C22【系统】%s", {raw});
        emit(channel, window, s.line, std::string_view("/C22【系统】"), s.full);
        return;
    case kChannelSystem: {
        // The raw text is cut first, so no piece ends inside a character.
        size_t at = 0;
        do {
            const size_t n = PieceLength(raw.c_str() + at, raw.size() - at, kSystemPieceBytes);
            const std::string_view piece(raw.c_str() + at, n);
            Fill(s.line, "/C22%s", {piece});
            if (at == 0) {
                Fill(s.full, "/C22【系统】%s", {piece});
                emit(channel, window, s.line, std::string_view("/C22【系统】"), s.full);
            } else {
                emit(channel, window, s.line, std::string_view("/C22"), s.line);
            }
            at += n;
        } while (at < raw.size());
        return;
    }
    default: break;
    }
    const bool isPrivate = channel == kChannelPrivate;
    const ChatChannelRow* row = isPrivate ? nullptr : FindChatChannelRow(channel);
    if (!isPrivate && !row) {
        if (g_unformed.insert(channel).second) LogError("chat line of channel %d has no form: not shown", channel);
        return;
    }
    const std::string_view said = Said(raw, s.said);
    NameForms& from = s.from;
    from.Set(sender);
    const bool own = sender && std::strcmp(playerName, sender) == 0;
    if (isPrivate) {
        NameForms& to = s.to;
        to.Set(receiver);
        const PrivateChatRow* r;
        if (own) {
            r = &GetPrivateChatRow(PrivateChatCase::kSent);
            Fill(s.line, r->line, {to.link, to.shown, said});
            Fill(s.full, r->full, {to.link, to.shown, said});
        } else if (receiver && std::strcmp(playerName, receiver) == 0) {
            r = &GetPrivateChatRow(PrivateChatCase::kReceived);
            Fill(s.line, r->line, {from.link, from.shown, said});
            Fill(s.full, r->full, {from.link, from.shown, said});
        } else {
            r = &GetPrivateChatRow(PrivateChatCase::kOverheard);
            Fill(s.line, r->line, {from.link, from.shown, to.link, to.shown, said});
            Fill(s.full, r->full, {from.link, from.shown, to.link, to.shown, said});
        }
        emit(channel, window, s.line, std::string_view(r->label), s.full);
        return;
    }
    if (own) {
        Fill(s.line, row->ownLine, {from.shown, said});
        Fill(s.full, row->ownFull, {from.shown, said});
    } else if (std::strncmp(row->otherLine, "%s", 2) == 0) {
        const std::string_view colour = GetNameColourCode(sender);
        Fill(s.line, row->otherLine, {colour, from.link, from.shown, said});
        Fill(s.full, row->otherFull, {colour, from.link, from.shown, said});
    } else {
        Fill(s.line, row->otherLine, {from.link, from.shown, said});
        Fill(s.full, row->otherFull, {from.link, from.shown, said});
    }
    emit(channel, window, s.line, std::string_view(row->label), s.full);
}

template <class Emit>
void MakeArenaChatLines(LineScratch& s, int kind, const char* text, const char* sender, const char* playerName,
                        Emit&& emit) {
    if (!playerName) return;
    s.raw.assign(text ? text : "", CutAsEscapedLength(text, kTextBytes));
    if (kind == kArenaSystem) {
        Fill(s.line, "/C22%s", {s.raw});
        emit(s.line, std::string_view("/C22【系统】"), s.line);
        return;
    }
    if (kind != kArenaAll && kind != kArenaAlly) return;
    const std::string_view label = kind == kArenaAlly ? "/C17【盟友】" : "/C11【全部】";
    const std::string_view said = Said(s.raw, s.said);
    s.from.Set(sender);
    if (sender && std::strcmp(playerName, sender) == 0)
        Fill(s.line, "%s:%s", {s.from.shown, said});
    else
        Fill(s.line, "/C26/<talkto=%s>%s/<>/C00:%s", {s.from.link, s.from.shown, said});
    Fill(s.full, "%s/C00%s", {label, s.line});
    emit(s.line, label, s.full);
}

void AddText(UiEventArgs& args, std::string_view text) { args.AddText(text.data(), text.size()); }

}  // namespace

std::vector<ChatLine> BuildChatLines(int channel, int flags, const char* text, const char* sender,
                                     const char* receiver, const char* playerName, int16_t channelFilter) {
    std::vector<ChatLine> lines;
    LineScratch s;
    MakeChatLines(s, channel, flags, text, sender, receiver, playerName, channelFilter,
                  [&](int c, int w, std::string_view line, std::string_view label, std::string_view full) {
                      lines.push_back({c, w, std::string(line), std::string(label), std::string(full)});
                  });
    return lines;
}

void AddArenaChatLine(int kind, const char* text, const char* sender, const char* /*secondName*/) {
    ScratchLease lease;
    UiEventArgs& args = (*lease).args;
    MakeArenaChatLines(*lease, kind, text, sender, g_playerName(),
                       [&](std::string_view line, std::string_view label, std::string_view full) {
                           args.Clear();
                           AddText(args, line);
                           AddText(args, label);
                           AddText(args, full);
                           args.Add(kind == kArenaSystem ? 1 : 0);
                           FireGameUiEvent(kUiOnArenaChatLine, args);
                       });
}

void AddChatLine(int channel, int flags, const char* text, const char* sender, const char* receiver) {
    ScratchLease lease;
    UiEventArgs& args = (*lease).args;
    MakeChatLines(*lease, channel, flags, text, sender, receiver, g_playerName(), World().chat.channelFilter,
                  [&](int c, int w, std::string_view line, std::string_view label, std::string_view full) {
                      args.Clear();
                      args.Add(c).Add(w);
                      AddText(args, line);
                      AddText(args, label);
                      AddText(args, full);
                      FireGameUiEvent(kUiOnChatLine, args);
                  });
}

float GetGlobalQuery(int id, float fallback, const char* text) {
    if (id < kQueryFirst || id > kQueryLast) return fallback;
    if (id == kQueryChatWindowOpen) {
        // Any answer but 0 means yes, a negative one too; -1 is also what
        // firing gives when no handler ran (no screen, no handler, a script
        // error), so it can only count as no.
        const int answer = FireGameUiEvent(kUiOnGlobalQuery, UiEventArgs::Of(id, text ? text : ""));
        return answer != 0 && answer != kNotFired ? 1.0f : 0.0f;
    }
    auto it = g_queries.find(id);
    return it == g_queries.end() ? fallback : static_cast<float>(it->second);
}

void SetGlobalQuery(int id, int32_t value) {
    if (id >= kQueryFirst && id <= kQueryLast) g_queries[id] = value;
}

void ClearGlobalQueries() { g_queries.clear(); }
