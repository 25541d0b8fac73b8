/*
 * Keeps the player's ancient card album and offers it to Lua scripts and tooltips. The album is
 * held as two lists, the current one and the one before the last change; entering the game fills
 * both, and later server replies shift current into previous. Scripts ask to recycle, advance or
 * add a star by album slot, the manager checks what it can locally and sends a request, and the
 * album changes only when OnMessage gets the answer. Card, item, suit and cost details come from
 * resource tables, those for suits and costs being loaded in Register and dropped in OnRunEnd.
 */
#include "features/status/ancient_cards.h"

#include <algorithm>
#include <cstdio>
#include <memory>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "net/map_enter.h"
#include "net/requests/item_requests.h"
#include "net/world/world_message_features.h"
#include "ui/script/script_host.h"
#include "world/game_event.h"
#include "ov_cs_layout.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/skill/rpg_attrib.h"
#include "world/res_tables.h"

namespace ancientcards {

// Each level covers 324 keys, lower bound excluded and upper bound included: 52001 to 52324 is
// level 1, 52325 is level 2, 53620 is still level 5. Both 52000 and 53621 give -1.
int CardLevel(int key) {
    static constexpr int kBounds[] = {52000, 52324, 52648, 52972, 53296, 53620};
    for (int level = 1; level <= 5; ++level)
        if (key > kBounds[level - 1] && key <= kBounds[level]) return level;
    return -1;
}

// The stored integer is scaled by attribute type: type 1401 with 10 gives "+3.00", type 23 with
// 150 gives "+1.50%", type 27 with 7 gives "+7.00", and another type with 5 gives "+5", or "+5%"
// when percent is 1.
std::string AttribValueText(int type, int percent, int value) {
    char buf[64];
    if (type >= 1401 && type <= 1409)
        std::snprintf(buf, sizeof buf, "+%0.2f", value * 0.3);
    else if (type == 23 || type == 66)
        std::snprintf(buf, sizeof buf, "+%0.2f", value * 0.01);
    else if (type == 27)
        std::snprintf(buf, sizeof buf, "+%0.2f", static_cast<double>(value));
    else
        std::snprintf(buf, sizeof buf, "+%d", value);
    std::string out = buf;
    // Types 23 and 66 are percentages by nature, so they get the sign whatever the percent field
    // says.
    if (percent == 1 || type == 23 || type == 66) out += "%";
    return out;
}

}  // namespace ancientcards

using namespace ancientcards;

// The list as the server lays it out (also the enter-game data's card block).
static_assert(kListSize == ov_cs::AncientCardList::kSize && kCardEntry == ov_cs::AncientCardEntry::kSize &&
              kMaxCards == ov_cs::AncientCardList::cards_count && kSuitCountAt == ov_cs::AncientCardList::suitCount &&
              kSuitsAt == ov_cs::AncientCardList::suits && kMaxSuits == ov_cs::AncientCardList::suits_count);

AncientCardList AncientCardList::Read(const uint8_t* data, int length) {
    namespace f = ov_cs::AncientCardList;
    namespace e = ov_cs::AncientCardEntry;
    // Anything past kListSize is ignored, so a longer buffer can be passed in.
    const MsgBody b(data, std::min(length, kListSize));
    AncientCardList l;
    // The loops run to the result of Entries, which is given the entry size and the array's
    // capacity, and not to the raw count byte.
    l.cardCount = b.Entries(b.I8(f::count), f::cards, kCardEntry, kMaxCards);
    for (int i = 0; i < l.cardCount; ++i) {
        const MsgBody c = b.From(f::cards + i * kCardEntry);
        l.cards[i] = {c.I32(e::itemId), c.U8(e::slot)};
    }
    l.suitCount = b.Entries(b.I8(kSuitCountAt), kSuitsAt, 1, kMaxSuits);
    for (int i = 0; i < l.suitCount; ++i) l.suits[i] = b.U8(kSuitsAt + i);
    return l;
}

namespace {

// The instance that the Lua functions and the message handler work on; null outside its lifetime,
// which they check for.
AncientCardMgr* g_cards = nullptr;
// Held at file scope and not in the manager. They are empty until LoadTables runs and again after
// OnRunEnd, so their users test for null.
std::unique_ptr<CResTable> g_suitTable, g_cardTable, g_starTable, g_advTable;

// Drops the first byte, so the offsets in OnMessage count from the second one. The length test
// keeps length - 1 from going negative.
void OnSub22(const uint8_t* body, int length) {
    if (g_cards && body && length > 0) g_cards->OnMessage(body + 1, length - 1);
}

// Expects the target table on top of the Lua stack. The pushed value moves it to -2, and
// lua_setfield pops the value again, leaving the stack as it was.
void SetText(lua_State* L, const char* key, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, -2, key);
}
void SetNumber(lua_State* L, const char* key, double v) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, key);
}

struct Attrib {
    std::string name, value;
};
// The attribute of an attribute card at at, or the second one when its value is positive.
Attrib CardAttrib(const uint8_t* card, bool preferSecond) {
    // An attribute is three signed 16-bit little-endian numbers in a row: type at +0, percent at
    // +2, value at +4.
    int at = kAttr1At;
    // Tests the value of the second attribute; zero or less falls back to the first.
    if (preferSecond && static_cast<int16_t>(bytes::LoadLe16(card + kAttr2At + 4)) > 0) at = kAttr2At;
    const int type = static_cast<int16_t>(bytes::LoadLe16(card + at));
    const int percent = static_cast<int16_t>(bytes::LoadLe16(card + at + 2));
    const int value = static_cast<int16_t>(bytes::LoadLe16(card + at + 4));
    const char* name = GetAttribName(type);
    // An unknown type may have no name, and a std::string must not be built from a null pointer.
    return {name ? name : "", AttribValueText(type, percent, value)};
}

// Returns one table holding SuitCount and an entry per suit record. The entries are keyed from 0,
// so a script has to loop from 0 to SuitCount - 1; ipairs would start at 1 and miss the first.
// Without a manager the table is empty and lacks SuitCount too.
int LuaGetAncientSuitInfo(lua_State* L) {
    lua_newtable(L);
    if (!g_cards) return 1;
    const int n = g_cards->suitRecordCount();
    SetNumber(L, "SuitCount", n);
    const AncientCardList& cur = g_cards->current();
    // The description takes up the rest of the record, so its width follows from the record size;
    // a record shorter than the offset gives width 0.
    const int descWidth = std::max(0, g_cards->suitRecordSize() - kSuitDescAt);
    for (int i = 0; i < n; ++i) {
        lua_pushnumber(L, i);
        lua_newtable(L);
        const uint8_t* r = g_cards->SuitRecordAt(i);
        // An unreadable record still gets an entry, so the keys have no gaps. Its cards are -1,
        // and Act stays unset, which Lua treats as false.
        if (!r) {
            SetNumber(L, "ID", 0);
            SetText(L, "Name", "");
            SetText(L, "Detail", "");
            SetText(L, "Attr1Name", "");
            SetNumber(L, "Attr1Val", 0);
            SetText(L, "Attr2Name", "");
            SetNumber(L, "Attr2Val", 0);
            for (int c = 1; c <= 5; ++c) SetNumber(L, ("Card" + std::to_string(c)).c_str(), -1);
        } else {
            const int32_t id = static_cast<int32_t>(bytes::LoadLe32(r));
            bool active = false;
            // The album stores suit ids as single bytes, so only ids from 0 to 255 can ever be
            // marked active.
            for (int s = 0; s < cur.suitCount; ++s) active = active || cur.suits[s] == id;
            lua_pushboolean(L, active);
            lua_setfield(L, -2, "Act");
            SetText(L, "Name", MsgBody::FieldText(r + kSuitNameAt, 32));
            SetText(L, "Detail", MsgBody::FieldText(r + kSuitDescAt, descWidth));
            // A suit's bonus is stored as the id of a card record, whose first attribute supplies
            // the name and value shown.
            const uint8_t* a1 = g_cards->CardRecord(static_cast<int32_t>(bytes::LoadLe32(r + kSuitAttr1At)));
            if (a1) {
                const Attrib a = CardAttrib(a1, false);
                SetText(L, "Attr1Name", a.name);
                SetText(L, "Attr1Val", a.value);
            } else {
                SetText(L, "Attr1Name", "未知属性");
                SetNumber(L, "Attr1Val", 0);
            }
            const uint8_t* a2 = g_cards->CardRecord(static_cast<int32_t>(bytes::LoadLe32(r + kSuitAttr2At)));
            // A missing second bonus leaves both texts empty, while a missing first one is shown
            // with a placeholder name.
            const Attrib b = a2 ? CardAttrib(a2, false) : Attrib{};
            SetText(L, "Attr2Name", b.name);
            SetText(L, "Attr2Val", b.value);
            for (int c = 1; c <= 5; ++c)
                SetNumber(L, ("Card" + std::to_string(c)).c_str(),
                          static_cast<int32_t>(bytes::LoadLe32(r + kSuitCardsAt + (c - 1) * 4)));
        }
        // Pops the inner table and the index pushed at the top of the loop, so the result table is
        // on top again for the next round.
        lua_settable(L, -3);
    }
    return 1;
}

// Returns no values at all for an empty slot or a card without a record, so the script receives
// nil and not an empty table.
int LuaGetAncientCardInfo(lua_State* L) {
    if (!g_cards) return 0;
    const int slot = ApiArgInt(L, 1);
    const int32_t id = g_cards->FindAncientCard(slot, true);
    const uint8_t* card = id >= 0 ? g_cards->CardRecord(id) : nullptr;
    if (!card) return 0;
    lua_newtable(L);
    if (const uint8_t* item = g_cards->ItemRecord(card)) {
        SetText(L, "CardName", MsgBody::FieldText(item + kItemNameAt, kItemNameWidth));
        // The stored star byte is one higher than the number shown: 3 in the record becomes 2
        // here.
        SetNumber(L, "CardStar", item[kItemStarAt] - 1);
        SetNumber(L, "CardLevel", CardLevel(bytes::LoadLe16(card + kCardKeyAt)));
    } else {
        SetText(L, "CardName", "");
        SetText(L, "CardStar", "0");
        SetNumber(L, "CardLevel", 0);
    }
    lua_pushboolean(L, g_cards->IsNew(slot));
    lua_setfield(L, -2, "IsNew");
    // Passing true makes a positive second attribute replace the first, unlike in the suit list,
    // which always shows the first.
    const Attrib a = CardAttrib(card, true);
    SetText(L, "AttrName", a.name);
    SetText(L, "AttrVal", a.value);
    return 1;
}

int LuaSetAncientDlgType(lua_State* L) {
    // Decides how CardTooltip decodes its index, so it has to be set before tooltips of the other
    // dialog are asked for.
    if (g_cards) g_cards->dialogType = ApiArgInt(L, 1);
    return 0;
}

int LuaCppAncientCardRecyle(lua_State* L) {
    // A call with any other number of arguments is silently ignored, as in the two functions
    // below.
    if (g_cards && ApiArgCount(L) == 1) g_cards->Recycle(ApiArgInt(L, 1));
    return 0;
}
int LuaCppAncientCardAdvanced(lua_State* L) {
    if (g_cards && ApiArgCount(L) == 1) g_cards->Advance(ApiArgInt(L, 1));
    return 0;
}
int LuaCppAncientCardAddStar(lua_State* L) {
    if (g_cards && ApiArgCount(L) == 1) g_cards->AddStar(ApiArgInt(L, 1));
    return 0;
}

constexpr ScriptName kNames[] = {
    {"GetAncientSuitInfo", LuaGetAncientSuitInfo},   {"GetAncientCardInfo", LuaGetAncientCardInfo},
    {"SetAncientDlgType", LuaSetAncientDlgType},     {"CppAncientCardRecyle", LuaCppAncientCardRecyle},
    {"CppAncientCardAdvanced", LuaCppAncientCardAdvanced}, {"CppAncientCardAddStar", LuaCppAncientCardAddStar},
};

}  // namespace

AncientCardMgr::AncientCardMgr() { g_cards = this; }
AncientCardMgr::~AncientCardMgr() {
    // If a newer instance has taken over, both the pointer and the message handler now serve that
    // one and must stay.
    if (g_cards != this) return;
    g_cards = nullptr;
    // The handler is removed only while it is still ours, so another one registered later for this
    // message survives.
    if (RegisteredServerSubMessage(90, kSub) == &OnSub22) RegisterServerSubMessage(90, kSub, nullptr);
}

void AncientCardMgr::Install(FeatureModules& hub) {
    RegisterServerSubMessage(90, kSub, &OnSub22);
    hub.ClaimTooltipType(kTooltipType, *this, Name());
    hub.ClaimEntryModule(EntryModule::AncientCards, *this, Name());
}

void AncientCardMgr::SetInitialList(const uint8_t* list, int length) {
    current_ = AncientCardList::Read(list, length);
    // With both lists equal, no slot differs between them right after entering the game.
    previous_ = current_;
}

void AncientCardMgr::LoadEntryModule(EntryModule module, const uint8_t* body, int length) {
    namespace me = map_enter;
    // The length has to cover the whole card block, not just its start, because the fixed block
    // size is passed on below.
    if (module != EntryModule::AncientCards || !body || length < me::kAncientCards + me::kAncientCardsSize) return;
    SetInitialList(body + me::kAncientCards, me::kAncientCardsSize);
}

void AncientCardMgr::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    // Until this has run there are no suit records, and CheckNeed refuses every advance and star
    // request.
    LoadTables();
}

void AncientCardMgr::LoadTables() {
    g_suitTable = LoadCheckedTable("ov_ResAncientCardSuitDesc.bin", kSuitDescAt);
    g_cardTable = LoadCheckedTable("ov_ResAncientCard.bin", 4);
    g_starTable = LoadCheckedTable("ov_ResAncientCardStar.bin", kNeedRecord);
    g_advTable = LoadCheckedTable("ov_ResAncientCardAdv.bin", kNeedRecord);
}

void AncientCardMgr::OnRunEnd() {
    g_suitTable.reset();
    g_cardTable.reset();
    g_starTable.reset();
    g_advTable.reset();
}

int AncientCardMgr::suitRecordCount() const { return g_suitTable ? g_suitTable->count : 0; }
const uint8_t* AncientCardMgr::SuitRecordAt(int i) const {
    return g_suitTable ? static_cast<const uint8_t*>(g_suitTable->GetAt(i)) : nullptr;
}
int AncientCardMgr::suitRecordSize() const { return g_suitTable ? g_suitTable->recordSize : 0; }

const uint8_t* AncientCardMgr::CardRecord(int32_t cardId) const {
    // Ids of zero or less mean no card, which also covers the -1 that FindAncientCard returns for
    // an empty slot.
    if (!g_pItemMgr || cardId <= 0) return nullptr;
    const CResTable* cards = CResTableCache::Instance().GetTable("ov_card.bin");
    // Callers read fields at fixed offsets from the returned pointer, so a table with shorter
    // records is refused as a whole.
    if (!cards || cards->recordSize < kCardRecordMin) return nullptr;
    return g_pItemMgr->FindCardDesc(cardId);
}

const uint8_t* AncientCardMgr::ItemRecord(const uint8_t* card) const {
    CResTable* items = CResTableCache::Instance().GetTable("ov_item.bin");
    if (!card || !items || items->recordSize < kItemRecordMin) return nullptr;
    // The key is read unsigned: card keys such as 53000 do not fit a signed 16-bit number and
    // would turn negative.
    return static_cast<const uint8_t*>(items->Find(bytes::LoadLe16(card + kCardKeyAt)));
}

std::string AncientCardMgr::CardName(int32_t cardId) const {
    const uint8_t* item = ItemRecord(CardRecord(cardId));
    return item ? MsgBody::FieldText(item + kItemNameAt, kItemNameWidth) : std::string();
}

// Returns the id of the first entry with that slot, or -1 when the slot is empty. Callers must
// test for a negative result before using it as an id.
int32_t AncientCardMgr::FindAncientCard(int slot, bool current) const {
    const AncientCardList& l = current ? current_ : previous_;
    for (int i = 0; i < l.cardCount; ++i)
        if (l.cards[i].slot == slot) return l.cards[i].id;
    return -1;
}

void AncientCardMgr::Accept(const AncientCardList& list) {
    // The old list has to be saved first; in the opposite order both lists would hold the new
    // state.
    previous_ = current_;
    current_ = list;
}

// The result byte means something different for each operation. Take-off and recycle succeed with
// 0, advance fails with 0, adding a star succeeds only with 1, and for a suit the byte is the new
// suit's id, with 0 as the error.
void AncientCardMgr::OnMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    namespace m = ov_cs::Svr90Cards;
    const int op = b.U8(m::op), result = b.U8(m::result);
    const AncientCardList list = AncientCardList::Read(b.From(m::list).data(), b.From(m::list).length());
    // Called after the album has been updated, since the dialog's script can read the cards back
    // through GetAncientCardInfo.
    auto refresh = [] { RunScriptFormat("UI.children.gameui.UpdateAncientCardDlg()"); };
    switch (op) {
    case kOpTakeOff:
    case kOpRecycle:
        if (result != 0) return;
        Accept(list);
        refresh();
        return;
    case kOpAdvance:
        if (result == 0) {
            ShowSysMsgText("升阶失败");
            return;
        }
        Accept(list);
        refresh();
        ShowSysMsgText("卡牌升阶成功!");
        return;
    case kOpAddStar:
        if (result != 1) {
            ShowSysMsgText("升星失败");
            return;
        }
        Accept(list);
        refresh();
        ShowSysMsgText("卡牌升星成功!");
        return;
    case kOpSuit:
        if (result == 0) {
            ShowSysMsgText("卡片套装错误");
            return;
        }
        // The suits array has a fixed size, so a full album has to be refused before the append
        // below writes past its end.
        if (current_.suitCount >= kMaxSuits) {
            LogMessage("AncientCards: suit %d refused, the album holds %d suits already", result, kMaxSuits);
            return;
        }
        // Only one suit is appended here, and the list read from the message is not used, so the
        // cards stay as they are.
        previous_ = current_;
        current_.suits[current_.suitCount++] = static_cast<uint8_t>(result);
        refresh();
        return;
    default: LogMessage("AncientCards: unknown operation %d", op); return;
    }
}

// Finds the card's cost row and compares it with what the player carries. Needing 5 and carrying 3
// shows a message with 5 and 2 and returns false. Without a cost row or item manager it refuses
// without a message.
bool AncientCardMgr::CheckNeed(const CResTable* table, int32_t card, int selector) const {
    const auto* r = table ? static_cast<const uint8_t*>(table->Find(card)) : nullptr;
    if (!r || !g_pItemMgr) return false;
    const int32_t material = static_cast<int32_t>(bytes::LoadLe32(r + kNeedMaterialAt));
    const int32_t need = static_cast<int32_t>(bytes::LoadLe32(r + kNeedCountAt));
    const int64_t carried = g_pItemMgr->CountItem(selector, material);
    if (carried >= need) return true;
    const int missing = static_cast<int>(need - carried);
    if (const uint8_t* desc = g_pItemMgr->FindItemDesc(material))
        ShowSysMsg("需要%d张%s, 你还缺%d张", need, MsgBody::FieldText(desc + itemdesc::kName, 32).c_str(), missing);
    else
        ShowSysMsg("需要%d张卡片, 你还缺%d张", need, missing);
    return false;
}

bool AncientCardMgr::Recycle(int slot) {
    // Tested before the request goes out, so that a full bag is reported at once. Without an item
    // manager the test is skipped.
    if (g_pItemMgr && g_pItemMgr->FindFreeSlot(kRecycleBag) < 0) {
        ShowSysMsgText("背包已经没有空位了!!!");
        return false;
    }
    const int32_t card = FindAncientCard(slot, true);
    // An empty album slot would send card id -1.
    if (card < 0) return false;
    // True from here on only means the request was sent; the card stays in the album until a
    // successful reply is handled.
    CmdAncientCardOp(kOpRecycle, card, slot);
    return true;
}

bool AncientCardMgr::Advance(int slot) {
    const int32_t card = FindAncientCard(slot, true);
    // The order matters: the cost lookup, with its possible message, runs only for a slot that
    // really holds a card.
    if (card < 0 || !CheckNeed(g_advTable.get(), card, kAdvanceSelector)) return false;
    CmdAncientCardOp(kOpAdvance, card, slot);
    return true;
}

bool AncientCardMgr::AddStar(int slot) {
    const int32_t card = FindAncientCard(slot, true);
    if (card < 0 || !CheckNeed(g_starTable.get(), card, kStarSelector)) return false;
    CmdAncientCardOp(kOpAddStar, card, slot);
    return true;
}

// The index is read in two ways. For dialog type 1 it is the suit's position times ten plus a card
// from 1 to 5, so 23 is the third card of suit record 2. Otherwise it names an album slot.
std::string AncientCardMgr::CardTooltip(int b) const {
    int slot = -1;
    if (dialogType == 1) {
        const int k = b % 10;
        const uint8_t* suit = SuitRecordAt(b / 10);
        if (b < 0 || k < 1 || k > 5 || !suit) return {};
        const int32_t card = static_cast<int32_t>(bytes::LoadLe32(suit + kSuitCardsAt + (k - 1) * 4));
        const std::string name = CardName(card);
        if (card <= 0 || !CardRecord(card)) return {};
        return name + "\n\n双击取下到背包中";
    }
    // Each step of ten in the index moves on by six slots: 23 becomes 3 + 6 * 2 = slot 15.
    slot = b % 10 + 6 * (b / 10);
    const int32_t card = FindAncientCard(slot, true);
    if (card < 0 || !CardRecord(card)) return {};
    return CardName(card) + "\n\n双击取下到背包中";
}

// Returns true for its own type even when the text is empty, so an empty slot still counts as
// answered.
bool AncientCardMgr::GetTypeText(int type, int index, std::string& out) {
    if (type != kTooltipType) return false;
    out = CardTooltip(index);
    return true;
}
