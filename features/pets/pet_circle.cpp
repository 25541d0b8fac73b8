/*
 * Keeps the player's own pet circle, its blessing and the last circle requested from another
 * player, and serves them to the interface scripts and the pet list. Replies enter through
 * OnCircleMessage; HandleCircleMessage decodes them into the current states and runs a page
 * script. The script functions read those states, match entries with the pets in the bag by two
 * identity numbers, and send requests. A request leaves the circle states alone until its reply
 * arrives. One order of calls matters: SendAttrNumAndTime works out the limit that
 * PreJIACHIPetCircle tests.
 */
#include "features/pets/pet_circle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/pets/pet_data.h"
#include "features/pets/pet_grow.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/skill/rpg_attrib.h"

using namespace petcircle;

namespace {

// Set by the constructor. The script functions and the message handler are plain functions, so
// they find the module here and must allow for null.
PetCircle* g_circle = nullptr;

PetCircle* C() { return g_circle; }

// The router hands the body with its sub byte; the circle reads after it.
void OnCircleMessage(const uint8_t* body, int length) {
    // The length test keeps length - 1 from going negative once the sub byte is dropped.
    if (g_circle && body && length > 0) g_circle->HandleCircleMessage(body + 1, length - 1);
}

// The own and the looked-at circle share their head and the head of an entry.
namespace ce = ov_cs::CircleEntry;
namespace oce = ov_cs::OthersCircleEntry;
namespace cb = ov_cs::CircleBonus;
// ReadEntry uses the own entry's offsets for both kinds of entry, which works only while these
// four agree.
static_assert(ce::hole == oce::hole && ce::first == oce::first && ce::second == oce::second && ce::monster == oce::monster);
// CircleState::Read decodes both circles with the own head's offsets and changes just the entry
// size, so the two heads must stay alike.
static_assert(ov_cs::CircleState::level == ov_cs::OthersCircleState::level &&
              ov_cs::CircleState::attrType == ov_cs::OthersCircleState::attrType &&
              ov_cs::CircleState::loadedCount == ov_cs::OthersCircleState::loadedCount &&
              ov_cs::CircleState::circleValue == ov_cs::OthersCircleState::circleValue &&
              ov_cs::CircleState::entries == ov_cs::OthersCircleState::entries);
// Ties the constants used for strides and loops to the layout: a change on one side alone stops
// the build instead of shifting fields.
static_assert(kEntry == ce::kSize && kOthersEntry == oce::kSize && kBonusSize == cb::kSize && kBonusSlots == oce::bonus_count &&
              kCircleSize == ov_cs::CircleState::kSize && kBlessingSize == ov_cs::BlessingState::kSize &&
              kOthersSize == ov_cs::OthersCircleState::kSize && kHoles == ov_cs::CircleState::entries_count);
// The blessing lies inside the own data, so its offset from the start of the body is the data's
// offset plus its own.
static_assert(kResultAt == ov_cs::Svr90Circle::result && kOpAt == ov_cs::Svr90Circle::op && kStateAt == ov_cs::Svr90Circle::data &&
              kBlessingAt == ov_cs::Svr90Circle::data + ov_cs::CircleOwn::blessing && kInitialSize == ov_cs::CircleOwn::kSize);

// An own entry ends after the four common fields. Its level, bonuses and divine flag keep their
// defaults, so code that needs them for an own pet has to look at the pet in the bag.
CircleEntry ReadEntry(const MsgBody& b, int at, bool others) {
    const MsgBody r = b.From(at);
    CircleEntry e;
    e.hole = r.U8(ce::hole);
    e.id1 = r.I32(ce::first);
    e.id2 = r.I32(ce::second);
    e.monster = r.I32(ce::monster);
    if (!others) return e;
    e.level = r.I16(oce::level);
    for (int i = 0; i < kBonusSlots; ++i) {
        const MsgBody a = r.From(oce::bonus + i * kBonusSize);
        e.bonusType[static_cast<size_t>(i)] = a.I16(cb::type);
        e.bonusValue[static_cast<size_t>(i)] = a.I16(cb::value);
        e.bonusQuality[static_cast<size_t>(i)] = a.U8(cb::quality);
    }
    e.divine = r.U8(oce::divine) == 1;
    return e;
}

int32_t ToInt(lua_State* L, int i) { return ApiArgInt(L, i); }
// The match is exact: one argument too many fails as well.
bool Args(lua_State* L, int n) { return ApiArgCount(L) == n; }

// ---- the 28 script functions ----

int LuaGetPetCircleInfo(lua_State* L) {
    std::string text;
    if (!Args(L, 0) || !C() || !C()->GetCircleInfo(false, text)) return 0;
    return ApiPushText(L, text);
}
int LuaGetOthersPetCircleInfo(lua_State* L) {
    std::string text;
    if (!Args(L, 0) || !C() || !C()->GetCircleInfo(true, text)) return 0;
    return ApiPushText(L, text);
}
// The three results come together or not at all.
int PushCenter(lua_State* L, bool others) {
    int32_t value = 0, bonus = 0;
    std::string attr;
    if (!Args(L, 0) || !C() || !C()->GetHasCenterPet(others, value, attr, bonus)) return 0;
    ApiPushInt(L, value);
    ApiPushText(L, attr);
    ApiPushInt(L, bonus);
    return 3;
}
int LuaGetPetCircleHasCenterPet(lua_State* L) { return PushCenter(L, false); }
int LuaGetOthersPetCircleHasCenterPet(lua_State* L) { return PushCenter(L, true); }
int LuaLoadPetCircle(lua_State* L) {
    if (Args(L, 2) && C()) C()->LoadPetCircle(ToInt(L, 1), ToInt(L, 2));
    return 0;
}
int LuaPreJIACHIPetCircle(lua_State* L) {
    if (Args(L, 0) && C()) C()->PreJIACHIPetCircle();
    return 0;
}
int LuaJiachiMoney(lua_State*) {
    if (C()) C()->JiachiMoney();
    return 0;
}
int LuaChoosePetCircleAttr(lua_State* L) {
    if (Args(L, 1) && C()) C()->ChoosePetCircleAttr(ToInt(L, 1));
    return 0;
}
// An inactive circle gives no value, which Lua reads as nil, so a script gets true or nil but not
// false.
int LuaGetPetCircleIsActive(lua_State* L) {
    if (!Args(L, 0) || !C() || C()->own().level == 0) return 0;
    return ApiPushBool(L, true);
}
int LuaPetCircleIsCanReJiachi(lua_State* L) {
    if (!C() || C()->own().level == 0 || C()->own().circleValue == 0) return 0;
    return ApiPushBool(L, true);
}
// Gives the blessing state as a number. In Lua 0 counts as true, so a script has to compare it.
int LuaPetCircleIsInJiachi(lua_State* L) {
    if (!Args(L, 0) || !C() || C()->own().level == 0) return 0;
    return ApiPushInt(L, C()->blessing().state);
}
// The 0 of PetCircleIsCanLoad becomes no value, so a script sees 1, 2 or nil.
int LuaPetCircleIsCanLoad(lua_State* L) {
    if (!Args(L, 1) || !C()) return 0;
    const int r = C()->PetCircleIsCanLoad(ToInt(L, 1));
    return r ? ApiPushInt(L, r) : 0;
}
// The stored pet count is only as fresh as the last recount, so it is renewed before it is handed
// out.
int LuaGetMyPetCount(lua_State* L) {
    if (!Args(L, 0) || !C()) return 0;
    C()->RecountPets();
    ApiPushInt(L, C()->own().loadedCount);
    ApiPushInt(L, C()->petCount());
    return 2;
}
// Three answers: no value while a blessing blocks changes, otherwise true or false.
int LuaGetPetCircleIsCanUnload(lua_State* L) {
    if (!Args(L, 1) || !C()) return 0;
    const int r = C()->CanUnload(ToInt(L, 1));
    return r < 0 ? 0 : ApiPushBool(L, r == 1);
}
int LuaGetPetNameAt(lua_State* L) {
    std::string name;
    if (!C() || !C()->GetPetNameAt(ToInt(L, 1), name)) return 0;
    return ApiPushText(L, name);
}
int LuaSendAttrNumAndTime(lua_State* L) {
    if (!Args(L, 0) || !C()) return 0;
    int count = 0;
    int32_t limit = 0, time = 0;
    C()->SendAttrNumAndTime(count, limit, time);
    ApiPushInt(L, count);
    ApiPushInt(L, limit);
    ApiPushInt(L, time);
    return 3;
}
int LuaQueryCircle(lua_State* L) {
    if (Args(L, 0) && C()) C()->SendOp(kOpQuery);
    return 0;
}
int LuaUpdateGameUIInfo(lua_State*) {
    if (C()) C()->SendOp(kOpQuery);
    return 0;
}
int LuaShowPetCircleAttr(lua_State* L) {
    if (!Args(L, 1) || !C()) return 0;
    const int i = ToInt(L, 1);
    const BlessingState& b = C()->blessing();
    // Only the two offered results exist.
    if (b.state != 2 || i < 0 || i > 1) {
        // Keeps the number of results at three, with an empty text even in the place of the
        // number.
        for (int k = 0; k < 3; ++k) ApiPushText(L, "");
        return 3;
    }
    ApiPushText(L, PetCircle::BonusText(b.results[i].type));
    ApiPushInt(L, b.results[i].value);
    ApiPushText(L, PetCircle::QualityText(b.results[i].quality));
    return 3;
}
// An empty slot or a missing module gives false here, not nil.
int LuaThePetIsLoad(lua_State* L) {
    if (!Args(L, 1)) return 0;
    const CItem* pet = pets::PetAt(ToInt(L, 1));
    return ApiPushBool(L, pet && C() && C()->IsLoaded(*pet));
}
// Container and slot come from the script and may name an item that is no pet, hence the IsPet
// test.
int PushItemAttr(lua_State* L, int container, int slot) {
    const CItem* pet = pets::ItemAt(container, slot);
    if (!pet || !pet->IsPet() || !C()) return 0;
    C()->PushPetAttr(L, *pet);
    return 1;
}
// Three arguments are required, though the third is not read; the chat variant takes just the two.
int LuaGetPetAttr(lua_State* L) { return Args(L, 3) ? PushItemAttr(L, ToInt(L, 1), ToInt(L, 2)) : 0; }
int LuaGetChatPetAttr(lua_State* L) { return Args(L, 2) ? PushItemAttr(L, ToInt(L, 1), ToInt(L, 2)) : 0; }
// A valid hole that holds no pet still returns a table, built from a default entry.
int LuaGetOthersPetAttr(lua_State* L) {
    const int hole = ToInt(L, 1);
    if (!Args(L, 2) || !C() || hole < 0 || hole >= kHoles) return 0;
    C()->PushOthersPetAttr(L, hole);
    return 1;
}
int PushShenwei(lua_State* L, bool others) {
    std::string name;
    int value = 0;
    if (!Args(L, 1) || !C() || !C()->ShenweiAttr(ToInt(L, 1), others, name, value)) return 0;
    ApiPushText(L, name);
    ApiPushInt(L, value);
    return 2;
}
int LuaShenweiAttr(lua_State* L) { return PushShenwei(L, false); }
int LuaOthersShenweiAttr(lua_State* L) { return PushShenwei(L, true); }
int LuaGetPetCircleClear(lua_State* L) {
    if (Args(L, 0) && C()) C()->ClearCircle();
    return 0;
}
int LuaShowOthersPetCircle(lua_State* L) {
    if (C()) C()->ShowOthersPetCircle(ApiArgTextOr(L, 1));
    return 0;
}
int LuaGetPetMaxNumber(lua_State* L) { return ApiPushInt(L, pets::kPetSlots); }

// GetChooseAttr returns nothing to the script: like UpdateGameUIInfo it sends the query, and the
// answer arrives later as a message.
constexpr ScriptName kNames[] = {
    {"GetPetCircleInfo", LuaGetPetCircleInfo},
    {"LoadPetCircle", LuaLoadPetCircle},
    {"PreJIACHIPetCircle", LuaPreJIACHIPetCircle},
    {"JIACHIMONEY_PetCircleInfo", LuaJiachiMoney},
    {"ChoosePetCircleAttr", LuaChoosePetCircleAttr},
    {"GetPetCircleIsActive", LuaGetPetCircleIsActive},
    {"PetCircleIsCanReJiachi", LuaPetCircleIsCanReJiachi},
    {"PetCircleIsInJiachi", LuaPetCircleIsInJiachi},
    {"PetCircleIsCanLoad", LuaPetCircleIsCanLoad},
    {"GetMyPetCount", LuaGetMyPetCount},
    {"GetPetCircleIsCanUnload", LuaGetPetCircleIsCanUnload},
    {"GetPetCircleHasCenterPet", LuaGetPetCircleHasCenterPet},
    {"GetPetNameAt", LuaGetPetNameAt},
    {"SendAttrNumAndTime", LuaSendAttrNumAndTime},
    {"GetChooseAttr", LuaQueryCircle},
    {"ShowPetCircleAttr", LuaShowPetCircleAttr},
    {"UpdateGameUIInfo", LuaUpdateGameUIInfo},
    {"ThePetIsLoad", LuaThePetIsLoad},
    {"GetPetAttr", LuaGetPetAttr},
    {"ShenweiAttr", LuaShenweiAttr},
    {"GetPetCircleClear", LuaGetPetCircleClear},
    {"GetChatPetAttr", LuaGetChatPetAttr},
    {"ShowOthersPetCircle", LuaShowOthersPetCircle},
    {"GetPetMaxNumber", LuaGetPetMaxNumber},
    {"GetOthersPetCircleInfo", LuaGetOthersPetCircleInfo},
    {"GetOthersPetCircleHasCenterPet", LuaGetOthersPetCircleHasCenterPet},
    {"OthersShenweiAttr", LuaOthersShenweiAttr},
    {"GetOthersPetAttr", LuaGetOthersPetAttr},
};
// Adding or dropping a script function means changing this number too, so a row lost by accident
// stops the build.
static_assert(std::size(kNames) == 28);

struct TextOf {
    int key;
    const char* text;
};
// The circle's attribute and a pet's bonus have lists of their own: 0 and 61 exist in this one
// alone, 34 and 47 only in the other.
constexpr TextOf kAttrTexts[] = {{0, "全部"}, {1, "力量"}, {3, "智慧"}, {5, "体质"}, {7, "敏捷"}, {9, "灵巧"}, {61, "精神"}};
constexpr TextOf kBonusTexts[] = {{1, "力量"},      {3, "智慧"},      {5, "体质"},      {7, "敏捷"},
                                  {9, "灵巧"},      {15, "魔法攻击"}, {34, "最大生命"}, {36, "最大法力"},
                                  {40, "最大负重"}, {47, "攻击力"}};
constexpr const char* kQualityTexts[] = {"劣品", "下品", "中品", "上品", "极品"};

// Null for an unknown key. PushBonus then leaves the field out, while AttrText and BonusText turn
// it into an empty text.
template <size_t N>
const char* Lookup(const TextOf (&table)[N], int key) {
    for (const TextOf& t : table)
        if (t.key == key) return t.text;
    return nullptr;
}

// A bonus sub-table keyed at `key`: value, then the texts that exist.
void PushBonus(lua_State* L, int key, int type, int value, int quality) {
    // The key and the new table go on top of the caller's table. lua_settable stores them there
    // and pops both, so the caller's table is on top again for the next bonus.
    lua_pushnumber(L, key);
    lua_newtable(L);
    LuaSetFieldInt(L, "value", value, -1);
    if (const char* a = Lookup(kBonusTexts, type)) LuaSetFieldString(L, "Attr", a, -1);
    if (quality >= 0 && quality <= 4) LuaSetFieldString(L, "Quality", kQualityTexts[quality], -1);
    lua_settable(L, -3);
}

}  // namespace

// ---- states ------------------------------------------------------------------------------

CircleState CircleState::Read(const uint8_t* p, int length, bool others) {
    const MsgBody b(p, length);
    CircleState s;
    namespace f = ov_cs::CircleState;
    s.level = b.U8(f::level);
    s.attrType = b.I16(f::attrType);
    // Clamped to the size of entries, because the loops over loaded entries run up to this count
    // without a further check.
    s.loadedCount = std::min<int>(b.U8(f::loadedCount), kHoles);
    s.circleValue = b.I32(f::circleValue);
    // The entry size is the stride, and it differs between the two circles: entry 2 of an own
    // block starts at entries + 2 * kEntry. The entries are decoded up to kHoles whatever the
    // count says.
    const int size = others ? kOthersEntry : kEntry;
    for (int i = 0; i < kHoles; ++i) s.entries[static_cast<size_t>(i)] = ReadEntry(b, f::entries + i * size, others);
    return s;
}

BlessingState BlessingState::Read(const uint8_t* p, int length) {
    const MsgBody b(p, length);
    BlessingState s;
    namespace f = ov_cs::BlessingState;
    s.state = b.I16(f::state);
    s.time = b.I32(f::time);
    for (int i = 0; i < f::results_count; ++i) {
        const MsgBody r = b.From(f::results + i * cb::kSize);
        s.results[i].type = r.I16(cb::type);
        s.results[i].value = r.I16(cb::value);
        s.results[i].quality = r.U8(cb::quality);
    }
    return s;
}

// ---- the module --------------------------------------------------------------------------

PetCircle::PetCircle() { g_circle = this; }
// Another instance may have taken over g_circle, so it is cleared only if it still names this
// object. The handler is removed only if OnCircleMessage is still the registered one.
PetCircle::~PetCircle() {
    if (g_circle == this) g_circle = nullptr;
    if (RegisteredServerSubMessage(kMessage, kSub) == &OnCircleMessage) RegisterServerSubMessage(kMessage, kSub, nullptr);
}
PetCircle* PetCircle::Instance() { return g_circle; }

// Takes the server message, the pets group of the world calls and the pet list rows; GetListRow
// answers for the rows.
void PetCircle::Install(FeatureModules& hub) {
    RegisterServerSubMessage(kMessage, kSub, &OnCircleMessage);
    hub.Claim(WorldGroup::Pets, *this, Name());
    hub.ClaimListRows(kPetListRows, *this, Name());
}

void PetCircle::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    CResTableCache& cache = CResTableCache::Instance();
    descTable_ = cache.GetTable("ov_pet_circledesc.bin");
    // Fields are read at fixed offsets, so a table that fails the size check is given up.
    // DescRecord and DivineOf treat a null table as one without a matching record.
    if (descTable_ && !descTable_->RequireRecordSize(kDescRecordMin)) descTable_ = nullptr;
    cardTable_ = cache.GetTable("ov_card.bin");
    if (cardTable_ && !cardTable_->RequireRecordSize(kCardRecordMin)) cardTable_ = nullptr;
    std::fill(std::begin(holeMonster_), std::end(holeMonster_), 0);
}

const char* PetCircle::AttrText(int attrType) {
    const char* t = Lookup(kAttrTexts, attrType);
    return t ? t : "";
}
const char* PetCircle::BonusText(int type) {
    const char* t = Lookup(kBonusTexts, type);
    return t ? t : "";
}
const char* PetCircle::QualityText(int quality) { return quality >= 0 && quality <= 4 ? kQualityTexts[quality] : ""; }

// Counts filled slots, unhatched pets included; LoadPetCircle subtracts those again. The scan ends
// at the smaller of kPetSlots and the bag's capacity, and without a bag the count is 0.
int PetCircle::RecountPets() {
    const CItemContainer* c = pets::Container(pets::kPetBag);
    petCount_ = 0;
    for (int i = 0; c && i < std::min(pets::kPetSlots, c->GetCapacity()); ++i) petCount_ += c->GetAt(i) ? 1 : 0;
    return petCount_;
}

// Both identity numbers must match. The slot plays no part, so a pet moved within the bag still
// counts as loaded.
bool PetCircle::IsLoaded(const CItem& pet) const {
    const pets::PetView v(&pet);
    for (int i = 0; i < currentOwn_.loadedCount; ++i) {
        const CircleEntry& e = currentOwn_.entries[static_cast<size_t>(i)];
        if (e.id1 == v.identity1() && e.id2 == v.identity2()) return true;
    }
    return false;
}

// Searches by hole number, since an entry's place in the array need not be its hole. The pointer
// leads into currentOwn_, whose content the next own reply replaces, so do not keep it.
const CircleEntry* PetCircle::OwnEntry(int hole) const {
    for (int i = 0; i < currentOwn_.loadedCount; ++i)
        if (currentOwn_.entries[static_cast<size_t>(i)].hole == hole) return &currentOwn_.entries[static_cast<size_t>(i)];
    return nullptr;
}

bool PetCircle::IsHoleLoaded(int hole) const { return OwnEntry(hole) != nullptr; }

// The block holds the circle first and the blessing at kCircleSize. Current and previous states
// are set alike, so no change appears between them. Unlike a reply, this runs no page script.
void PetCircle::SetInitialState(const uint8_t* block, int length) {
    RecountPets();
    currentOwn_ = previousOwn_ = CircleState::Read(block, length, false);
    const MsgBody b(block, length);
    currentBlessing_ = previousBlessing_ = BlessingState::Read(b.From(kCircleSize).data(), length - kCircleSize);
    std::fill(std::begin(holeMonster_), std::end(holeMonster_), 0);
    for (int i = 0; i < currentOwn_.loadedCount; ++i) {
        const CircleEntry& e = currentOwn_.entries[static_cast<size_t>(i)];
        // The hole number comes from the server and is used as an index, hence the range test.
        if (e.hole >= 0 && e.hole < kHoles) holeMonster_[e.hole] = e.monster;
    }
}

void PetCircle::HandleCircleMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // A non-zero result ends here, before a state is touched or the page runs.
    if (b.U16(kResultAt) != 0) return;
    const int op = b.U8(kOpAt);
    // Replies in this range carry circle and blessing together, so both are replaced and the
    // former ones kept as previous.
    if (op >= kOpQuery && op <= kOpLastOwn) {
        previousOwn_ = currentOwn_;
        previousBlessing_ = currentBlessing_;
        currentOwn_ = CircleState::Read(b.From(kStateAt).data(), length - kStateAt, false);
        currentBlessing_ = BlessingState::Read(b.From(kBlessingAt).data(), length - kBlessingAt);
        // These four ops also renew the time that SendAttrNumAndTime reports; after the other own
        // replies it keeps its value.
        if (op == 1 || op == 8 || op == 9 || op == 10) blessingTime_ = currentBlessing_.time;
        RefreshOwnCircle();
    } else if (op == kOpOthers) {
        previousOthers_ = currentOthers_;
        currentOthers_ = CircleState::Read(b.From(kStateAt).data(), length - kStateAt, true);
        blessingTime_ = currentBlessing_.time;
        RefreshOthersCircle();
    }
}

// The monsters by hole and the pet count are rebuilt before the page script runs, so that what it
// reads through the module belongs to the new state.
void PetCircle::RefreshOwnCircle() {
    std::fill(std::begin(holeMonster_), std::end(holeMonster_), 0);
    for (int i = 0; i < currentOwn_.loadedCount; ++i) {
        const CircleEntry& e = currentOwn_.entries[static_cast<size_t>(i)];
        // A hole beyond the five is not one of ours to draw.
        if (e.hole >= 0 && e.hole < kHoles) holeMonster_[e.hole] = e.monster;
    }
    RecountPets();
    EvalUiScript(kOwnPage);
}

// Leaves othersHoleMonster_ alone: GetCircleInfo rebuilds that array when it is asked for the
// other player's circle.
void PetCircle::RefreshOthersCircle() { EvalUiScript(kOthersPage); }

// Level and attribute type must both match. Callers turn a null into no text, a bonus of 0 or a
// limit of 0.
const uint8_t* PetCircle::DescRecord(const CircleState& s) const {
    for (int i = 0; descTable_ && i < descTable_->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(descTable_->GetAt(i));
        if (r && r[kDescLevel] == s.level && RecI32(r, kDescAttr) == s.attrType) return r;
    }
    return nullptr;
}

// For another player's circle this call also rebuilds the monsters by hole, even if no text is
// found. Until it is made, GetPetCircleMonster goes on answering with the circle read before.
bool PetCircle::GetCircleInfo(bool others, std::string& text) {
    if (others) {
        std::fill(std::begin(othersHoleMonster_), std::end(othersHoleMonster_), 0);
        for (int i = 0; i < currentOthers_.loadedCount; ++i) {
            const CircleEntry& e = currentOthers_.entries[static_cast<size_t>(i)];
            if (e.hole >= 0 && e.hole < kHoles) othersHoleMonster_[e.hole] = e.monster;
        }
    }
    RecountPets();
    const uint8_t* r = DescRecord(others ? currentOthers_ : currentOwn_);
    if (!r) return false;
    text.assign(reinterpret_cast<const char*>(r + kDescText), RecTextLen(r, kDescText, kDescTextSize));
    return true;
}

// The bonus depends on the level of the pet in hole 0. Another player's entries carry the level;
// for the own circle the pet is looked up in the bag by identity. If no bag pet matches, the level
// counts as 0 and the call still succeeds.
bool PetCircle::GetHasCenterPet(bool others, int32_t& value, std::string& attr, int32_t& bonus) {
    const CircleState& s = others ? currentOthers_ : currentOwn_;
    int centreLevel = 0;
    if (others) {
        if (s.loadedCount == 0) return false;
        for (int i = 0; i < s.loadedCount; ++i)
            if (s.entries[static_cast<size_t>(i)].hole == 0) centreLevel = s.entries[static_cast<size_t>(i)].level;
    } else {
        const CircleEntry* centre = nullptr;
        // An own entry for hole 0 with monster 0 does not count as a centre pet.
        for (int i = 0; i < s.loadedCount && !centre; ++i)
            if (s.entries[static_cast<size_t>(i)].hole == 0 && s.entries[static_cast<size_t>(i)].monster != 0)
                centre = &s.entries[static_cast<size_t>(i)];
        if (!centre || RecountPets() == 0) return false;
        for (int slot = 0; slot < pets::kPetSlots; ++slot) {
            const pets::PetView v(pets::PetAt(slot));
            if (v.valid() && v.identity1() == centre->id1 && v.identity2() == centre->id2) centreLevel = v.level();
        }
    }
    value = s.circleValue;
    attr = AttrText(s.attrType);
    const uint8_t* r = DescRecord(s);
    // Circle value times the fourth number, plus level times the third, plus the second and the
    // first, in tenths. With the numbers 10, 20, 3 and 2, a circle value of 50 and level 30 this
    // is (100 + 90 + 20 + 10) / 10 = 22. The casts make the sum 64 bits wide, so large products do
    // not overflow before the division.
    bonus = r ? static_cast<int32_t>((static_cast<int64_t>(RecI32(r, kDescK + 12)) * s.circleValue +
                                      static_cast<int64_t>(centreLevel) * RecI32(r, kDescK + 8) +
                                      RecI32(r, kDescK + 4) + RecI32(r, kDescK)) / 10)
              : 0;
    return true;
}

// Answers 0 for no, 1 for a filled hole and 2 for a free one. The first check that fails decides
// which message, if any, the player sees, so their order matters.
int PetCircle::PetCircleIsCanLoad(int hole) {
    RecountPets();
    const CircleState& s = currentOwn_;
    if (s.level == 0) {
        ShowSysMsgText("请先激活法阵");
        return 0;
    }
    // With 3 pets, all on the circle, none is left to replace the centre pet, and CanUnload keeps
    // the centre in place while others are loaded. This refusal shows no message.
    if (hole == 0 && s.loadedCount == petCount_ && s.loadedCount > 1) return 0;
    if (currentBlessing_.state == 1 || currentBlessing_.state == 2) {
        ShowSysMsgText("加持过程中不能装载/卸载宠物");
        return 0;
    }
    // Hole 0 is the centre, so a circle of level 2 opens holes 0, 1 and 2.
    if (hole > s.level) {
        ShowSysMsgText("该孔位没有激活");
        return 0;
    }
    // The first pet has to go into the centre; an outer hole is refused while the circle is empty.
    if (hole != 0 && s.loadedCount == 0) {
        ShowSysMsgText("请先装载阵眼宠物");
        return 0;
    }
    return IsHoleLoaded(hole) ? 1 : 2;
}

// Answers -1 during blessing states 1 and 2, 1 if the pet may leave and 0 if not. The centre pet
// goes last: with 3 loaded hole 0 gives 0, with only the centre loaded it gives 1.
int PetCircle::CanUnload(int hole) const {
    if (currentBlessing_.state == 1 || currentBlessing_.state == 2) return -1;
    return IsHoleLoaded(hole) && (hole != 0 || currentOwn_.loadedCount < 2) ? 1 : 0;
}

// index is a row of the list that GetListRow builds: hatched pets not on the circle, in slot
// order, then one row to unload. Both functions must skip the same pets, or the pet loaded would
// not be the one shown.
void PetCircle::LoadPetCircle(int hole, int index) {
    chosenHole_ = hole;
    chosenPet_ = index;
    RecountPets();
    int unhatched = 0;
    // A row at or past the number of pets not on the circle cannot be a pet, so the scan is
    // skipped.
    if (index < petCount_ - currentOwn_.loadedCount) {
        int n = 0;
        for (int slot = 0; slot < pets::kPetSlots; ++slot) {
            const CItem* pet = pets::PetAt(slot);
            if (!pet || IsLoaded(*pet)) continue;
            if (pets::PetView(pet).unhatched()) {
                ++unhatched;
                continue;
            }
            if (n++ == index) {
                // The server is given the bag slot, not the list row.
                RequestWriter(kMessage).U8(0, kSub).U8(1, kOpLoad).U8(2, hole).U8(3, slot).Send();
                return;
            }
        }
    }
    // The unload row follows the hatched free pets. With 5 pets, 2 loaded and 1 unhatched, the
    // pets are rows 0 and 1. Row 2 finds no pet in the scan, which has counted the unhatched one
    // by then, and 5 - 2 - 1 = 2 sends the unload.
    if (index == petCount_ - currentOwn_.loadedCount - unhatched && IsHoleLoaded(hole))
        RequestWriter(kMessage).U8(0, kSub).U8(1, kOpUnload).U8(2, hole).Send();
}

// Counts the bonuses above 0 of the pets in the bag, whether they are on the circle or not.
int PetCircle::CountBonusAttributes() {
    int count = 0;
    for (int slot = 0; slot < pets::kPetSlots; ++slot) {
        const pets::PetView v(pets::PetAt(slot));
        for (int i = 0; v.valid() && i < pets::kBonusCount; ++i) count += v.bonus(i).value > 0 ? 1 : 0;
    }
    return count;
}

// Sends nothing to the server; it works out three numbers for the script. The limit is also kept
// in attrLimit_, so a change of the loaded pets reaches the test in PreJIACHIPetCircle only after
// this has been called again.
void PetCircle::SendAttrNumAndTime(int& count, int32_t& limit, int32_t& time) {
    attrLimit_ = 0;
    const uint8_t* r = DescRecord(currentOwn_);
    const PetGrowMgr* grow = PetGrowMgr::Instance();
    for (int i = 0; r && grow && i < currentOwn_.loadedCount; ++i) {
        const uint8_t* g = grow->FindGrow(currentOwn_.entries[static_cast<size_t>(i)].monster);
        const int cls = g ? RecI32(g, petgrow::kClass) : 0;
        // The limits are five i32 in a row, picked by class: class 3 reads kDescLimits + 8. A pet
        // of another class or without a grow record adds nothing.
        if (cls >= 1 && cls <= 5) attrLimit_ += RecI32(r, kDescLimits + (cls - 1) * 4);
    }
    count = CountBonusAttributes();
    limit = attrLimit_;
    time = blessingTime_;
}

void PetCircle::PreJIACHIPetCircle() {
    if (currentBlessing_.state == 1 || currentBlessing_.state == 2) return;
    // At the limit the blessing is refused: 6 of 6 stops here, 5 of 6 goes on. With a limit of 0
    // this message comes before the check for an empty circle.
    if (CountBonusAttributes() >= attrLimit_) {
        ShowSysMsgText("宠物加持属性数目已到达上限");
        return;
    }
    if (currentOwn_.level != 0 && currentOwn_.loadedCount > 0)
        SendOp(kOpBless);
    else
        ShowSysMsgText("加持失败");
}

// Also the filter of the pet list: a slot that gives false here has no row there.
bool PetCircle::GetPetNameAt(int slot, std::string& name) {
    const CItem* pet = pets::PetAt(slot);
    if (!pet || IsLoaded(*pet) || pets::PetView(pet).unhatched()) return false;
    name = pets::PetView(pet).name();
    return true;
}

// Rows count only the listed pets, so the bag slot travels in number[0]. With slot 0 loaded and
// hatched free pets in 1 and 2, row 0 carries slot 1.
bool PetCircle::GetListRow(int kind, int index, ListRow& row) {
    if (kind != kPetListRows || index < 0) return false;
    int n = 0;
    std::string name;
    for (int slot = 0; slot < pets::kPetSlots; ++slot) {
        if (!GetPetNameAt(slot, name)) continue;
        if (n++ == index) {
            row.SetText(0, name.c_str());
            row.number[0] = slot;
            return true;
        }
    }
    // The row right after the last pet is the unload row, with -1 in place of a slot. A higher
    // index gives false.
    if (index != n) return false;
    row.SetText(0, "卸载");
    row.number[0] = -1;
    return true;
}

// Goes from the monster to its grow record, from there to a card id and on to the card. name and
// value are written only when the whole chain succeeds.
bool PetCircle::DivineOf(int32_t monster, std::string& name, int& value) const {
    const PetGrowMgr* grow = PetGrowMgr::Instance();
    const uint8_t* g = grow ? grow->FindGrow(monster) : nullptr;
    const int32_t card = g ? RecI32(g, petgrow::kDivineCard) : 0;
    const auto* c = card > 0 && cardTable_ ? static_cast<const uint8_t*>(cardTable_->Find(card)) : nullptr;
    if (!c) return false;
    name = GetAttribName(RecI16(c, kCardAttr));
    value = RecI16(c, kCardValue);
    return true;
}

// Another player's entry holds the divine flag itself. For the own circle the flag is read from
// the bag pet with the same identity, so the answer is false when that pet is not in the bag.
bool PetCircle::ShenweiAttr(int hole, bool others, std::string& name, int& value) {
    if (hole < 0 || hole >= kHoles) return false;
    const CircleState& s = others ? currentOthers_ : currentOwn_;
    const CircleEntry* e = nullptr;
    for (int i = 0; i < s.loadedCount && !e; ++i)
        if (s.entries[static_cast<size_t>(i)].hole == hole) e = &s.entries[static_cast<size_t>(i)];
    if (!e) return false;
    if (others) return e->divine && DivineOf(e->monster, name, value);
    for (int slot = 0; slot < pets::kPetSlots; ++slot) {
        const pets::PetView v(pets::PetAt(slot));
        if (v.valid() && v.identity1() == e->id1 && v.identity2() == e->id2 && v.divine())
            return DivineOf(e->monster, name, value);
    }
    return false;
}

void PetCircle::SendOp(int op) { RequestWriter(kMessage).U8(0, kSub).U8(1, op).Send(); }

// The answer arrives as a kOpOthers message and replaces currentOthers_. A null name is sent as an
// empty one.
void PetCircle::ShowOthersPetCircle(const char* name) {
    RequestWriter(kMessage).U8(0, kSub).U8(1, kOpOthers).Line(2, kNameBytes, name ? name : "").Send();
}

// Goes out only in blessing state 2, the state in which LuaShowPetCircleAttr shows the offered
// results.
void PetCircle::ChoosePetCircleAttr(int choice) {
    if (currentBlessing_.state == 2) RequestWriter(kMessage).U8(0, kSub).U8(1, kOpChoose).U16(2, choice).Send();
}

// Needs blessing state 1 and a time above 0; otherwise the call does nothing.
void PetCircle::JiachiMoney() {
    if (currentBlessing_.time > 0 && currentBlessing_.state == 1) SendOp(kOpPay);
}

// With a circle value of 0 there is nothing to clear and no request is sent.
void PetCircle::ClearCircle() {
    if (currentOwn_.circleValue > 0) SendOp(kOpClear);
}

// The keys are the pet's bonus positions, so gaps remain: values 5, 0 and 7 give AttrNum 2 with
// the keys 0 and 2. A script that runs from 0 to AttrNum - 1 would miss the last one.
void PetCircle::PushPetAttr(lua_State* L, const CItem& pet) {
    const pets::PetView v(&pet);
    std::string name;
    int value = -1;
    // An empty name with -1 tells the script that there is no such attribute.
    if (!(v.divine() && DivineOf(v.monster(), name, value))) name.clear(), value = -1;
    int count = 0;
    for (int i = 0; i < pets::kBonusCount; ++i) count += v.bonus(i).value != 0 ? 1 : 0;
    lua_newtable(L);
    LuaSetFieldInt(L, "AttrNum", count, -1);
    LuaSetFieldString(L, "shenweiAttrName", name.c_str(), -1);
    LuaSetFieldInt(L, "shenweiAttrValue", value, -1);
    for (int i = 0; i < pets::kBonusCount; ++i) {
        const pets::PetBonus b = v.bonus(i);
        if (b.value != 0) PushBonus(L, i, b.type, b.value, b.quality);
    }
}

// Built from the entry the server sent. Here the keys are packed: values 5, 0 and 7 give the keys
// 0 and 1, unlike in PushPetAttr.
void PetCircle::PushOthersPetAttr(lua_State* L, int hole) {
    const CircleEntry* e = nullptr;
    for (int i = 0; i < currentOthers_.loadedCount && !e; ++i)
        if (currentOthers_.entries[static_cast<size_t>(i)].hole == hole) e = &currentOthers_.entries[static_cast<size_t>(i)];
    const CircleEntry none;
    // A hole without an entry is described by the default one, so the code below needs no null
    // tests.
    if (!e) e = &none;
    std::string name;
    int value = -1;
    if (!(e->divine && DivineOf(e->monster, name, value))) name.clear(), value = -1;
    int count = 0;
    for (int i = 0; i < kBonusSlots; ++i) count += e->bonusValue[static_cast<size_t>(i)] > 0 ? 1 : 0;
    lua_newtable(L);
    LuaSetFieldInt(L, "AttrNum", count, -1);
    LuaSetFieldString(L, "shenweiAttrName", name.c_str(), -1);
    LuaSetFieldInt(L, "shenweiAttrValue", value, -1);
    int key = 0;
    for (int i = 0; i < kBonusSlots; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (e->bonusValue[k] > 0) PushBonus(L, key++, e->bonusType[k], e->bonusValue[k], e->bonusQuality[k]);
    }
}

bool PetCircle::IsPetOnCircle(int petSlot) {
    const CItem* pet = pets::PetAt(petSlot);
    return pet && IsLoaded(*pet);
}

// Empty without an item manager or a selected pet; PetStateCommand turns that into its own
// message.
std::string PetCircle::DescribeSelectedPet() {
    const CItem* pet = g_pItemMgr ? g_pItemMgr->GetSelectedPet() : nullptr;
    if (!pet) return {};
    const uint8_t* r = pet->Attribs();
    static constexpr const char* kStats[] = {"力量 ", "智慧 ", "体质 ", "敏捷 ", "精神 ", "灵巧 "};
    std::string out = "等级 " + std::to_string(r[petrec::kLevel]) + "\n饥饿 " + std::to_string(r[petrec::kHunger]) +
                      "\n信赖 " + std::to_string(r[petrec::kTrust]);
    for (int i = 0; i < petrec::kSecondByteCount; ++i) {
        // STR, INT, VIT, AGI sit in byte pairs; SPI and DEX in the i32 values 3 and 4.
        const int base = i < 4 ? r[petrec::kPairs + 2 * i + 1] : r[petrec::kValues + 4 * (i == 4 ? 3 : 4)];
        // A stat is 16 bits wide and split: the high byte lies in kSecondBytes, the low byte is
        // base. A high byte of 1 and a low byte of 44 give 256 + 44 = 300.
        const int value = (r[petrec::kSecondBytes + i] << 8) | (base & 0xFF);
        out += std::string("\n") + kStats[i] + std::to_string(value);
    }
    return out;
}

// The argument is not used, and the result is true even when no pet is selected.
bool PetCircle::PetStateCommand(const char*) {
    const std::string text = DescribeSelectedPet();
    ShowSysMsgText(text.empty() ? "当前没有带宠物!" : text.c_str());
    return true;
}

// One range of slots covers both circles: first the own holes, then the other player's, so kHoles
// + 2 is hole 2 of that player. A slot outside both gives 0, the same as a cleared hole.
int32_t PetCircle::GetPetCircleMonster(int slot) {
    if (slot >= 0 && slot < kHoles) return holeMonster_[slot];
    if (slot >= kHoles && slot < 2 * kHoles) return othersHoleMonster_[slot - kHoles];
    return 0;
}
