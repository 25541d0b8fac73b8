/*
 * Runs the soul refining dialog for one member piece, with one module per member reachable through
 * g_members. Message 1114 opens an operation, a cursor drop places a bag piece and loads its
 * costs, a script call checks the piece and sends the request, and the answer comes back through
 * Fill, which refreshes the display and raises the result event. The context links these steps:
 * without one, drops are passed on and script operations do nothing, and without a placed piece
 * nothing is sent or filled in. The bag keeps the real piece; the target container shows a copy.
 */
#include "features/items/soul_parts.h"

#include <algorithm>
#include <climits>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "core/text_util.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/items/equip_service.h"
#include "features/items/soul_service.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "ui/widget/ui_event_args.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/skill/rpg_attrib.h"
#include "world/res_tables.h"

using namespace soulparts;
using equipsvc::ItemAt;
using soulsvc::EmptyAll;
using soulsvc::Owned;
using soulsvc::SetVisit;

namespace {

// Script functions and drop handlers are plain function pointers that carry no object, so each
// finds its module here by member index when it is called. An entry is null while no module for
// that member exists.
SoulPartModule* g_members[kMembers] = {};

// The card fields the soul texts read.
constexpr int kCardAttribute = 37, kCardPercent = 39;

// With flags 0x01250000 the level is 5, the perfect level is 2 and the exchanged bit is set, while
// the bonus bit is clear.
constexpr int kFlagLevelShift = 16, kFlagPerfectShift = 20;
constexpr uint32_t kFlagExchanged = 1u << 24, kFlagBonus = 1u << 25;

uint32_t Flags(const CItem& piece) { return static_cast<uint32_t>(piece.AttribI32(itemattr::kSoulFlags)); }

const char* AttribName(const uint8_t* card) { return card ? GetAttribName(RecI16(card, kCardAttribute)) : ""; }
bool IsPercent(const uint8_t* card) { return card && card[kCardPercent] == 1; }
const uint8_t* Card(int id) { return id > 0 && g_pItemMgr ? g_pItemMgr->FindCardDesc(id) : nullptr; }

// The member index is a template argument, so each instantiation is a separate function tied to
// one g_members entry. Without a module this one does nothing, and the numeric readers below
// return -1.
template <int M>
int LuaOperate(lua_State* L) {
    if (g_members[M]) g_members[M]->Operate(ApiArgInt(L, 1));
    return 0;
}
template <int M>
int LuaAttribText(lua_State* L) {
    return ApiPushText(L, g_members[M] ? g_members[M]->AttribText() : std::string());
}
template <int M>
int LuaClearSlots(lua_State*) {
    if (g_members[M]) g_members[M]->ClearSlots();
    return 0;
}
template <int M>
int LuaLevel(lua_State* L) {
    return ApiPushInt(L, g_members[M] ? g_members[M]->Level() : -1);
}
template <int M>
int LuaRelease(lua_State*) {
    if (g_members[M]) g_members[M]->Release();
    return 0;
}
template <int M>
int LuaPerfect(lua_State* L) {
    return ApiPushInt(L, g_members[M] ? g_members[M]->IsPerfect() : -1);
}
template <int M>
int LuaIsExchange(lua_State* L) {
    return ApiPushInt(L, g_members[M] ? g_members[M]->IsExchange() : -1);
}
template <int M>
bool DropOn(const SlotDrop& d) {
    return g_members[M] && g_members[M]->OnItemDrop(d.fromContainer, d.fromSlot, d.toContainer);
}

struct MemberHooks {
    lua_CFunction operate, attribText, clearSlots, level, release, perfect, isExchange;
    SlotDropHandler drop;
};
// Fills MemberHooks by position. The seven script hooks share one type, so a swapped pair would
// still compile and bind the wrong function.
template <int M>
constexpr MemberHooks HooksOf() {
    return {&LuaOperate<M>, &LuaAttribText<M>, &LuaClearSlots<M>, &LuaLevel<M>, &LuaRelease<M>,
            &LuaPerfect<M>, &LuaIsExchange<M>, &DropOn<M>};
}
// Indexed by member_, so the entries must stand in MemberIndex order.
constexpr MemberHooks kHooks[kMembers] = {HooksOf<kFace>(),  HooksOf<kCap>(),  HooksOf<kNeck>(), HooksOf<kGlove>(),
                                          HooksOf<kCloth>(), HooksOf<kShoe>(), HooksOf<kWing>()};

// Where each member stands in the cursor-drop hook and in message 1114's fan-out.
constexpr SlotDropStage kDropStage[kMembers] = {SlotDropStage::FaceSoul,  SlotDropStage::CapSoul,
                                                SlotDropStage::NeckRing,  SlotDropStage::GloveSoul,
                                                SlotDropStage::ClothSoul, SlotDropStage::ShoeRing,
                                                SlotDropStage::WingSoul};
// The shoe ring's entry is never cast to a rank, because Install gives that member its own message
// group.
constexpr int kNoRank = -1;
constexpr int kRefineRank[kMembers] = {static_cast<int>(SoulRefineRank::Face),  static_cast<int>(SoulRefineRank::Cap),
                                       static_cast<int>(SoulRefineRank::NeckRing), static_cast<int>(SoulRefineRank::Glove),
                                       static_cast<int>(SoulRefineRank::Cloth), kNoRank,
                                       static_cast<int>(SoulRefineRank::Wing)};

}  // namespace

// ---- the member table's reads ---------------------------------------------------------------

bool soulparts::FindMessageOwner(int sub, int code, int& member, int& operation) {
    // Sub-type 5 is matched by open code, any other by sub-type: sub 5 with code 38 opens the face
    // soul's unseal, while sub 38 is the cap soul's unseal answer. The first match wins, and with
    // no match both outputs keep their old values.
    for (int m = 0; m < kMembers; ++m)
        for (int op = 0; op < kOperations; ++op)
            if ((sub == kSubOpen && kMemberTable[m].open[op] == code) ||
                (sub != kSubOpen && kMemberTable[m].sub[op] == sub)) {
                member = m;
                operation = op;
                return true;
            }
    return false;
}

int soulparts::SoulCount(const CItem& piece) {
    // The byte is read as signed, so 0xFF becomes -1 and clamps to 0 rather than to the maximum.
    // Loops over the attributes rely on this bound.
    return std::clamp<int>(static_cast<int8_t>(piece.Attribs()[itemattr::kSoulCount]), 0, itemattr::kSoulAttribMax);
}
int soulparts::SoulLevel(const CItem& piece) { return static_cast<int>(Flags(piece) >> kFlagLevelShift & 0xF); }
int soulparts::PerfectLevel(const CItem& piece) { return static_cast<int>(Flags(piece) >> kFlagPerfectShift & 0xF); }
bool soulparts::TitleExchanged(const CItem& piece) { return (Flags(piece) & kFlagExchanged) != 0; }
bool soulparts::GradeAsBonus(const CItem& piece) { return (Flags(piece) & kFlagBonus) != 0; }
int soulparts::SoulCard(const CItem& piece, int i) {
    return RecU16(piece.Attribs(), itemattr::kSoulAttribs + itemattr::kSoulAttribSize * i);
}
int soulparts::SoulValue(const CItem& piece, int i) {
    return RecI16(piece.Attribs(), itemattr::kSoulAttribs + itemattr::kSoulAttribSize * i + 2);
}
int soulparts::SoulGrade(const CItem& piece, int i) { return piece.Attribs()[itemattr::kSoulGrades + i % 4]; }

// ---- the module ------------------------------------------------------------------------------

SoulPartModule::SoulPartModule(int member) : member_(std::clamp(member, 0, kMembers - 1)) {
    g_members[member_] = this;
}
SoulPartModule::~SoulPartModule() {
    // Clears the entry only while it still points here, so destroying an older module leaves a
    // newer one registered.
    if (g_members[member_] == this) g_members[member_] = nullptr;
}

void SoulPartModule::Install(FeatureModules& hub) {
    if (member_ == kShoe)
        hub.Claim(MessageGroup::ShoeRing, *this, Name());
    else
        hub.JoinSoulRefine(static_cast<SoulRefineRank>(kRefineRank[member_]), *this, Name());
    hub.ClaimSoulPart(Soul().tooltipPart, *this, Name());
}

void SoulPartModule::Register(ScriptHost& host) {
    const MemberHooks& h = kHooks[member_];
    const MemberNames& n = Row().names;
    const ScriptName names[] = {{n.operation, h.operate}, {n.attribText, h.attribText}, {n.clearSlots, h.clearSlots},
                                {n.level, h.level},         {n.release, h.release},       {n.perfect, h.perfect}};
    BindScriptNames(host, names);
    if (Row().exchange) host.RegisterGlobal("IsExchange", h.isExchange);
    armext_ = LoadCheckedTable("ov_armext.bin", kArmExtRecord);
    // A repeated Register binds the names and loads the table again, but adds the drop handler
    // only once.
    if (!dropAdded_) {
        AddSlotDropHandler(kDropStage[member_], h.drop);
        dropAdded_ = true;
    }
}

// Looks the piece up afresh on each call, because a stored pointer could outlive the item. The
// slot must still hold the same item id; another item with that id in the same slot is accepted as
// the piece.
CItem* SoulPartModule::Piece() const {
    if (!context_ || !context_->placed) return nullptr;
    CItem* piece = ItemAt(kEquipBag, context_->slot);
    return piece && piece->id == context_->id ? piece : nullptr;
}

// The costs depend on the level as well as the item, so both must match; the first record that
// fits is used.
const uint8_t* SoulPartModule::FindRecord(int32_t id, int level) const {
    if (!armext_) return nullptr;
    for (int i = 0; i < armext_->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(armext_->GetAt(i));
        if (r && RecI32(r, 0) == id && static_cast<int8_t>(r[kArmExtSoulLevel]) == level) return r;
    }
    return nullptr;
}

void SoulPartModule::OnShoeRingRefine(int, const uint8_t* body, int length) { OnSoulMessage(body, length); }
void SoulPartModule::OnSoulRefineModules(const uint8_t* body, int length) {
    OnSoulMessage(body, length);
    // The last of the fan-out tells what no member took.
    int member = 0, op = 0;
    const MsgBody b(body, length);
    // Searches the whole table, the shoe ring included, so the log line appears just for messages
    // outside every row.
    if (member_ == kCap && !FindMessageOwner(b.U8(0), b.U8(1), member, op))
        LogMessage("soul part message 1114 sub %d (%d): no soul part takes it", b.U8(0), b.U8(1));
}

void SoulPartModule::OnSoulMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // Sub-type 5 opens the dialog and its second byte picks the operation. Any other sub-type is
    // an operation's answer, and Fill gets the body without this first byte.
    const int sub = b.U8(0);
    if (sub == kSubOpen) {
        for (int op = 0; op < kOperations; ++op)
            if (Row().open[op] == b.U8(1)) {
                Open(op);
                return;
            }
        return;
    }
    for (int op = 0; op < kOperations; ++op)
        if (Row().sub[op] == sub) {
            const MsgBody rest = b.From(1);
            Fill(op, rest.data(), rest.length());
            return;
        }
}

void SoulPartModule::Open(int operation) {
    // A fresh context is unplaced, so the last dialog's piece can't be operated on until a new
    // drop.
    context_ = Context{};
    operation_ = operation;
    EmptyAll(kTarget);
    EmptyAll(Row().material);
    // Process and roll back raise the same page event; operation_ keeps them apart.
    const int event = operation == kUnseal ? kU : operation == kOrigin ? kO : kP;
    GameEvents().RaiseUiEvent(Row().event[event], "");
    SetVisit(Row().npcState, kNpcAction);
}

// With a dialog open the answer is true even for drops that are ignored or refused. The one
// exception is a piece of another position, which returns false.
bool SoulPartModule::OnItemDrop(int fromContainer, int fromSlot, int toContainer) {
    if (!context_) return false;
    if (fromContainer != kEquipBag || toContainer != kTarget) return true;
    CItem* piece = ItemAt(kEquipBag, fromSlot);
    if (!piece) return true;
    if (piece->GetPositionCode() != Soul().position) return false;
    if (!CanStart(*piece)) return true;
    *context_ = Context{true, fromSlot, piece->id, false};
    // The context is set before this call because SetTarget notes in it whether the costs were
    // found. A piece without a record stays placed, but Send refuses it.
    if (SetTarget(*piece)) Result(operation_, 0, 0);
    return true;
}

bool SoulPartModule::CanStart(const CItem& piece) const {
    if (operation_ == kUnseal && SoulLevel(piece) != 0) {
        Refuse("%s已经加工,无法解封!");
        return false;
    }
    return true;
}

// Looks up the costs for the piece's present level, then redraws both display containers. It runs
// on the drop and again after a successful answer, since a changed level selects another record.
bool SoulPartModule::SetTarget(CItem& piece) {
    const uint8_t* r = FindRecord(piece.id, SoulLevel(piece));
    if (!r || piece.GetPositionCode() != Soul().position) {
        // A piece without a record has no costs: the operation's entries go,
        // so nothing is checked against an earlier piece's.
        if (operation_ == kUnseal) cost_[0] = {};
        if (operation_ == kProcess || operation_ == kRollBack) cost_[1] = cost_[2] = {};
        if (operation_ == kOrigin) cost_[3] = {};
        if (context_) context_->hasRecord = false;
        LogMessage("%s: item %d at level %d has no ov_armext record", Name(), piece.id, SoulLevel(piece));
        return false;
    }
    auto costAt = [r](int op) { return Cost{RecI32(r, kArmExtCosts[op]), RecI32(r, kArmExtCosts[op] + 4)}; };
    if (operation_ == kUnseal) cost_[0] = costAt(0);
    // Both entries load together because one page event serves both operations and the script may
    // ask for either.
    if (operation_ == kProcess || operation_ == kRollBack) {
        cost_[1] = costAt(1);
        cost_[2] = costAt(2);
    }
    if (operation_ == kOrigin) cost_[3] = costAt(3);
    if (context_) context_->hasRecord = true;

    // Only a copy with the piece's attributes goes on display; the piece itself stays in the bag.
    EmptyAll(kTarget);
    if (CItemContainer* t = g_pItemMgr ? g_pItemMgr->GetContainer(kTarget) : nullptr)
        if (CItem* copy = t->SetAt(0, piece.id, kItemDialog8, 1)) copy->CopyAttribs(piece);
    EmptyAll(Row().material);
    const Cost shown = operation_ == kRollBack ? Cost{cost_[1].id, cost_[2].count} : cost_[operation_];
    // A cost id of 0 means no material: the display slot stays empty and the placement still
    // succeeds.
    if (shown.id == 0) return true;
    CItemContainer* m = g_pItemMgr ? g_pItemMgr->GetContainer(Row().material) : nullptr;
    if (CItem* material = m ? m->SetAt(0, shown.id, kItemDialog4, std::max(1, shown.count)) : nullptr) {
        material->count = shown.count;
        // The owned total is 64-bit, so it is capped before it goes into the 32-bit field, where a
        // larger number would not fit.
        material->word = static_cast<int32_t>(std::min<int64_t>(Owned(cost_[operation_].id), INT32_MAX));
    }
    return true;
}

void SoulPartModule::Refuse(const char* format) const {
    char text[256];
    SafeSprintf(text, sizeof text, format, Soul().word);
    ShowSysMsgText(text);
}

void SoulPartModule::Operate(int operation) {
    // The script's number indexes the cost and sub-type arrays, so it is bounded before use.
    if (operation < 0 || operation >= kOperations || !context_) return;
    Send(operation);
}

// Checks the live bag piece again, since its level or the player's materials may have changed
// after the drop. A failed rule shows its message and sends nothing. True means only that the
// request went out; the outcome arrives later in Fill.
bool SoulPartModule::Send(int operation) {
    CItem* piece = Piece();
    if (!piece) return false;
    if (!context_->hasRecord) {
        LogMessage("%s: the placed item %d has no costs; nothing sent", Name(), piece->id);
        return false;
    }
    const int n = SoulCount(*piece), level = SoulLevel(*piece);
    const Cost& c = cost_[operation];
    const bool shortOf = Owned(c.id) < c.count;
    switch (operation) {
    case kUnseal:
        if (level != 0) return Refuse("%s已经加工,无法解封!"), false;
        if (shortOf) return Refuse("%s元神不够!"), false;
        break;
    case kProcess:
        if (n == 0) return Refuse("%s还未解封!"), false;
        if (level == kLevelMax) return Refuse("加工等级已达上限!"), false;
        if (shortOf) return Refuse("%s元神不够!"), false;
        break;
    case kRollBack: {
        if (n == 0) return Refuse("%s还未解封"), false;
        if (level == 0) return Refuse("%s加工等级为0，不能回退"), false;
        // There is at least one attribute here, so the flag can't stay true by default. Grades 20,
        // 20, 20, 20 block the roll back, while 20, 20, 20, 19 allow it.
        bool allPerfect = true;
        for (int i = 0; i < n; ++i) allPerfect = allPerfect && SoulGrade(*piece, i) == kPerfectGrade;
        if (allPerfect) return Refuse("上次为完美加工，不能回退"), false;
        if (shortOf) return Refuse("%s元神不够"), false;
        break;
    }
    default:
        if (n == 0) return Refuse("%s还未解封!"), false;
        if (level == 0) return Refuse("%s加工等级为0，不能归元!"), false;
        if (shortOf) return Refuse("%s元神不够!"), false;
        break;
    }
    RequestWriter w(kRequest);
    // The body is the sub-type, the low byte of the bag slot, then the item id. Processing a face
    // soul in slot 7 sends 33, 7 and the id.
    w.U8(0, Row().sub[operation]).U8(1, context_->slot & 0xFF).I32(2, piece->id);
    w.Send();
    return true;
}

// The result's three numbers reach the page as numbers.
void SoulPartModule::Result(int a, int b, int c) const { equipsvc::UiValues(Row().event[kR], UiEventArgs::Of(a, b, c)); }

// An answer counts only while the piece is placed and still found in its slot. Otherwise it is
// logged and dropped, so it can't be applied to whatever item lies there now.
bool SoulPartModule::Fill(int operation, const uint8_t* result, int length) {
    if (!context_ || !context_->placed) {
        LogMessage("%s: result %d without a placed piece dropped", Name(), Row().sub[operation]);
        return false;
    }
    CItem* piece = Piece();
    if (!piece) {
        LogMessage("%s: result %d for item %d, which is no longer at bag slot %d, dropped", Name(),
                   Row().sub[operation], context_->id, context_->slot);
        return false;
    }
    const MsgBody b(result, length);
    if (operation == kUnseal) {
        // An unseal answer has no status byte: it is the whole attribute block, and a shorter body
        // is dropped before anything is overwritten.
        const uint8_t* block = b.Span(0, itemattr::kBlockSize);
        if (!block) {
            LogMessage("%s: unseal result of %d bytes, %d needed: dropped", Name(), length, itemattr::kBlockSize);
            return false;
        }
        std::memcpy(piece->MutableAttribs(), block, itemattr::kBlockSize);
        SetTarget(*piece);
        Result(operation_, 0, 0);
        return true;
    }
    // For the other operations the first byte is a status, and anything but 0 ends here with the
    // display unchanged.
    if (b.U8(0) != 0) return false;
    SetTarget(*piece);
    if (operation == kOrigin) {
        Result(operation_, 1, 0);
        return true;
    }
    // Grades 20, 19, 18, 20 are all good but not all perfect, so the page first gets a result with
    // third value 1. The plain result below follows in every case.
    bool allGood = true, allPerfect = true;
    for (int i = 0; i < SoulCount(*piece); ++i) {
        allGood = allGood && SoulGrade(*piece, i) >= kGoodGrade;
        allPerfect = allPerfect && SoulGrade(*piece, i) == kPerfectGrade;
    }
    if (allPerfect)
        Result(operation_, 0, 2);
    else if (allGood)
        Result(operation_, 0, 1);
    Result(operation_, operation == kRollBack ? 1 : 0, 0);
    return true;
}

void SoulPartModule::ClearSlots() {
    EmptyAll(kTarget);
    EmptyAll(Row().material);
}

// Forgets the piece, sets the NPC state and action back to 0 and sends sub-type 6. The display
// containers are left to ClearSlots.
void SoulPartModule::Release() {
    ReleaseContext();
    SetVisit(0, 0);
    RequestWriter w(kRequest);
    w.U8(0, kSubRelease).U8(1, 0);
    w.Send();
}

// The stored value already includes the grade. With the bonus flag set, value 285 and grade 20
// read as 265 + 20 when processing or rolling back; unseal and return to origin show 285. An
// attribute without a card is split in any case and has no name.
std::string SoulPartModule::AttribText() const {
    const CItem* piece = Piece();
    if (!piece) return "";
    const bool ruleB = Row().ruleB;
    const char* c1 = "/C16";
    const char* c2 = "/C16";
    bool bonus = GradeAsBonus(*piece);
    if (operation_ == kUnseal) {
        c1 = ruleB ? "/C20" : "/C16";
        bonus = false;
    } else if (operation_ == kOrigin) {
        bonus = false;
    } else {
        c1 = "/C20";
    }
    char text[kTextSize] = {};
    for (int i = 0; i < SoulCount(*piece); ++i) {
        const uint8_t* card = Card(SoulCard(*piece, i));
        const int v = SoulValue(*piece, i), g = SoulGrade(*piece, i);
        if (!card)
            SafeAppendf(text, sizeof text, "\n%s%s: %d + %s%d\n", c1, "", v - g, c2, g);
        else if (!bonus)
            SafeAppendf(text, sizeof text, IsPercent(card) ? "\n%s%s:%s %d%%\n" : "\n%s%s:%s %d\n", c1, AttribName(card),
                        c2, v);
        else
            SafeAppendf(text, sizeof text, IsPercent(card) ? "\n%s%s: %d + %s%d%%\n" : "\n%s%s: %d + %s%d\n", c1,
                        AttribName(card), v - g, c2, g);
    }
    return text;
}

int SoulPartModule::Level() const {
    const CItem* piece = Piece();
    return piece ? SoulLevel(*piece) : -1;
}

// Goes by values, not by grades as Send and Fill do: the first four must each reach 285, and a
// fifth or sixth is not looked at. The answer is 1 or -1, never 0.
int SoulPartModule::IsPerfect() const {
    const CItem* piece = Piece();
    if (!piece || SoulCount(*piece) < 4) return -1;
    for (int i = 0; i < 4; ++i)
        if (SoulValue(*piece, i) < kPerfectValue) return -1;
    return 1;
}

int SoulPartModule::IsExchange() const {
    const CItem* piece = Piece();
    return piece ? (TitleExchanged(*piece) ? 1 : 0) : -1;
}

// The perfectLevel pointer is also a switch: when it is null, the level, perfect level and
// exchange lines are left out. A false return leaves the text untouched, and an item with no
// attributes still returns true.
bool SoulPartModule::FormatInfo(const CItem* item, char* text, int size, bool noHeader, int* perfectLevel) const {
    if (!item || !text || size <= 0 || item->GetPositionCode() != Soul().position) return false;
    const int n = SoulCount(*item);
    if (perfectLevel) *perfectLevel = PerfectLevel(*item);
    if (!noHeader && n > 0) SafeSprintf(text, size, "\n/C17%s:", Soul().word);
    if (perfectLevel && n > 0) {
        SafeAppendf(text, size, "\n/C17%s等级:/C20 %d", Soul().word, SoulLevel(*item));
        SafeAppendf(text, size, "\n/C17完美加工等级:/C20 %d", PerfectLevel(*item));
        SafeAppendf(text, size, "%s", TitleExchanged(*item) ? "\n/C17是否兑换属性称号: /C20是" : "\n/C17是否兑换属性称号: /C20否");
    }
    for (int i = 0; i < n; ++i) {
        const uint8_t* card = Card(SoulCard(*item, i));
        // An attribute without a card is left out here, whereas AttribText still shows its
        // numbers.
        if (!card) continue;
        SafeAppendf(text, size, IsPercent(card) ? "\n/C17%s:/C20 %d%%" : "\n/C17%s:/C20 %d", AttribName(card),
                    SoulValue(*item, i));
    }
    return true;
}

bool SoulPartModule::GetSoulInfoText(int, const CItem& item, bool noHeader, int& perfectLevel, std::string& out) {
    char text[4096];
    // Passing the string through %s keeps percent signs in it from being read as formats. The
    // caller's string is replaced only on success.
    SafeSprintf(text, sizeof text, "%s", out.c_str());
    if (!FormatInfo(&item, text, sizeof text, noHeader, &perfectLevel)) return false;
    out = text;
    return true;
}
