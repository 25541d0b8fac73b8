/*
 * Parses, writes, draws and answers clicks on the tags inside rich text. HookParseRichTag fills a
 * TagRecord from the text, and its kind later tells HookLinkClicked whether a named link (8) or an
 * item link (9) was hit. Item links are resolved by LinkedItem, both for the tooltip and for the
 * text HookItemLinkText shows. Link text can come from other players, so numbers and termination
 * are checked before an item is looked up. A clicked named link also leaves its line and player
 * name in two shared strings for a later report.
 */
#include "gameapi/tag_hooks.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/text_util.h"
#include "gameapi/block_list.h"
#include "gameapi/describe/describe_slot.h"
#include "gameapi/describe/quality.h"
#include "gameapi/ui_event_fire.h"
#include "platform/process.h"
#include "ui/widget/widget.h"
#include "uires/ui_event_ids.h"
#include "world/chat/chat_link_store.h"
#include "world/effect/effect_mgr.h"
#include "world/game_event.h"
#include "world/game_event_args.h"
#include "world/input_mgr.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"

namespace {

constexpr int kEmoteLast = 99;
constexpr int kPictureFirst = 1000, kPictureLast = 1999;
constexpr int kAnimateBit = 0x8;
constexpr uint32_t kEventTalkTo = 1279;
constexpr uint32_t kEventPlayerMenu = 1232;

// The chat writes a link it sends as "/L" up to and including ';'.
bool ParseChatLink(TagRecord& record, int len) {
    // The length test comes first so that the memchr below gets a count of at least 1.
    if (len < 3 || record.text[0] != '/' || record.text[1] != 'L') return false;
    const void* end = std::memchr(record.text + 2, ';', static_cast<size_t>(len - 2));
    if (!end) return false;
    record.kind = 8;
    record.value = 0;
    record.mode = 0;
    record.width = 0;
    // Counts from '/' through ';', so "/L12;" gives 5. Without a ';' the text is no link and the
    // record stays unchanged.
    record.length = static_cast<int32_t>(static_cast<const char*>(end) - record.text + 1);
    return true;
}

// One decimal number of a link's text; false when there is none or it does
// not fit an int (a link from another player is never trusted).
bool ReadLinkNumber(const char*& at, int& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number. The int range test matters where long is wider than int. On failure neither at nor
    // out changes.
    errno = 0;
    const long v = std::strtol(at, &end, 10);
    if (end == at || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    at = end;
    return true;
}

// "/[container,slot" of an item link.
bool ReadItemLink(const char* text, size_t room, int& container, int& slot) {
    // A text that fills its buffer has no terminator, and strncmp and strtol could read past the
    // end. "/[3,12]" yields container 3 and slot 12; the closing bracket is not checked.
    if (strnlen(text, room) == room || std::strncmp(text, "/[", 2) != 0) return false;
    const char* at = text + 2;
    if (!ReadLinkNumber(at, container) || *at != ',') return false;
    ++at;
    return ReadLinkNumber(at, slot);
}

const CItem* LinkedItem(const char* text, size_t room, int& container, int& slot) {
    if (!ReadItemLink(text, room, container, slot)) return nullptr;
    // Items of received lines live in the link store under their link ids.
    if (container == ChatLinkStore::kLinkContainer) return ChatLinkStore::Instance().FindItem(slot);
    return g_pItemMgr ? g_pItemMgr->GetItem(container, slot) : nullptr;
}

// The pointer in the client area as y * 65536 + x.
int32_t PointerWord() {
    if (!g_pInputMgr) return 0;
    // Pointer x 200, y 300 gives 300 * 65536 + 200 = 19661000. Masking x to 16 bits keeps a
    // negative x from overwriting the y half.
    return static_cast<int32_t>((static_cast<uint32_t>(g_pInputMgr->mouseY() & 0xFFFF) << 16) |
                                (static_cast<uint32_t>(g_pInputMgr->mouseX()) & 0xFFFF));
}

void NamedLinkClicked(const TagRecord& record, WIDGET* widget) {
    std::string& report = LinkReportText();
    // Both strings are emptied on every named-link click, so a link without a player cannot leave
    // the previous one in place for a report.
    report.clear();
    LinkReportName().clear();
    if (widget) widget->GetLinkText(report);
    // "/<name=value>": the name runs to '=', the value to '>'.
    const size_t len = strnlen(record.text, sizeof record.text);
    const std::string tag(record.text, len);
    if (tag.size() < 2) return;
    // In "/<talkto=Ann>" the body starts after "/<" and ends before '>', leaving "talkto=Ann". If
    // '>' is missing, the rest of the text is the body.
    const size_t close = tag.find('>', 2);
    const std::string body = tag.substr(2, close == std::string::npos ? std::string::npos : close - 2);
    const size_t eq = body.find('=');
    // Without '=' the whole body is the name and the value is empty.
    const std::string name = body.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : body.substr(eq + 1);
    const bool left = record.mode == 1;
    if (name == "http") {
        // A bare address is a web page; the opener refuses anything but one.
        const bool scheme = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
        platform::OpenUrl(scheme ? value : "http://" + value);
    } else if (name == "talkto") {
        // Stored before the dispatch, so whatever the event opens can already read the name.
        LinkReportName() = value;
        if (left)
            DispatchGameEvent(kEventTalkTo, GameEventArgs::IntText(0, value.c_str()));
        else
            DispatchGameEvent(kEventPlayerMenu, GameEventArgs::IntText(0, value.c_str(), PointerWord()));
    } else if (name == "filter") {
        // A right click on a filter link does nothing.
        if (left) FilterAddPlayerName(value.c_str());
    }
    // "voicetalk" and other names: nothing.
}

void ItemLinkClicked(const TagRecord& record) {
    const size_t len = strnlen(record.text, sizeof record.text);
    // A left click passes the raw link text on without looking the item up; only the tooltip needs
    // the item to exist.
    if (record.mode == 1) {
        FireGameUiEvent(kUiOnChatItemLink, UiEventArgs::Of(std::string(record.text, len)));
        return;
    }
    int container = 0, slot = 0;
    const CItem* item = LinkedItem(record.text, sizeof record.text, container, slot);
    if (!item || item->IsSkill()) return;
    const int32_t at = PointerWord();
    // Splits PointerWord again: 19661000 gives x 200 from the low half and y 300 from the high
    // half.
    FireGameUiEvent(kUiOnItemLinkTip, UiEventArgs::Of(container, slot, -1, -1, at & 0xFFFF, at >> 16));
}

}  // namespace

// One string for the whole program, created on first use; NamedLinkClicked rewrites it through the
// returned reference.
std::string& LinkReportText() {
    static std::string text;
    return text;
}

std::string& LinkReportName() {
    static std::string name;
    return name;
}

int HookDrawRichTag(const UiInlinePictureRecord& record) {
    if (record.kind != 4) return 0;
    const int v = record.value;
    // Numbers between the two ranges, such as 500, draw nothing.
    if (!((v >= 0 && v <= kEmoteLast) || (v >= kPictureFirst && v <= kPictureLast))) return 0;
    EffectMgr* fx = EffectMgr::Instance();
    if (!fx) return 0;
    fx->DrawEmote(v, record.x, record.y, record.width, record.height, (record.argument & kAnimateBit) != 0);
    return 0;
}

int HookLinkClicked(const TagRecord& record, WIDGET* widget) {
    // Only a real left or right click passes; the 3 that HookClassifyLink writes into the same
    // field is ignored here.
    if (record.mode != 1 && record.mode != 2) return 0;
    if (record.kind == 8) NamedLinkClicked(record, widget);
    else if (record.kind == 9) ItemLinkClicked(record);
    return 0;
}

int HookItemLinkText(UiItemLinkRecord& record) {
    int container = 0, slot = 0;
    const CItem* item = LinkedItem(record.tagText, sizeof record.tagText, container, slot);
    if (!item) return 0;
    // Only equipment gets a quality colour; other items use 0.
    record.colourIndex = item->IsEquipment() ? GetQualityColorCode(GetItemQuality(*item)) : 0;
    SafeSprintf(record.displayText, sizeof record.displayText, "[%s]", DisplayName(*item).c_str());
    return 0;
}

// The code parser goes first, and the chat's own link form is tried only if that finds nothing.
int HookParseRichTag(TagRecord& record) {
    // Forces a terminator, since the parsers get the text by pointer; len is therefore at most one
    // less than the buffer size.
    record.text[sizeof record.text - 1] = 0;
    const int len = static_cast<int>(strnlen(record.text, sizeof record.text));
    ChatCodeToken token;
    token.kind = -1;
    token.value = -1;
    token.text = record.text;
    token.textLength = len;
    token.flags = record.option;
    // The fallback parser handles tags while the effect manager does not exist, so links and
    // colours do not depend on it.
    if (const EffectMgr* fx = EffectMgr::Instance())
        fx->ParseChatCode(token);
    else
        ParseChatTagCode(token);
    // A positive token length is the sign of a recognised tag; kind alone does not decide.
    if (token.length > 0) {
        record.kind = token.kind;
        record.value = token.value;
        record.mode = token.sub;
        record.width = token.width;
        record.height = token.height;
        // Keeps the tag from claiming more characters than the text has.
        record.length = std::min(token.length, len);
        return 0;
    }
    if (ParseChatLink(record, len)) return 0;
    record.kind = -1;
    record.value = -1;
    record.length = 0;
    return 0;
}

// Only the colour and font tags are written: the multi-line edit box wraps its
// selection in them, and nothing asks for a picture tag.
int HookMakeRichTag(TagRecord& record) {
    // Emptied first, so a kind without a case below yields an empty text and length 0.
    record.text[0] = 0;
    switch (record.kind) {
    // The precision pads to two digits: 5 gives "/C05", 12 gives "/C12".
    case 5: SafeSprintf(record.text, sizeof record.text, "/C%.2d", record.value); break;
    case 6: SafeSprintf(record.text, sizeof record.text, "/F%.2d", record.value); break;
    default: break;
    }
    record.length = static_cast<int32_t>(strnlen(record.text, sizeof record.text));
    return record.length;
}

int HookClassifyLink(TagRecord& record) {
    record.mode = 3;
    return 1;
}
