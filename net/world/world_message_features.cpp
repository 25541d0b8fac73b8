/*
 * Stands in for feature modules that are not installed and routes the server messages those
 * modules own. Callers reach a module through MessageFeatures(), which yields the installed object
 * or a built-in default whose methods log the absent module and return a neutral answer.
 * Separately, modules store plain function pointers in a registry, by id or by id and sub-type,
 * and the two dispatch functions call them or log the message as unknown. The two mechanisms share
 * no state: installing a features object claims no message, and claiming a message installs no
 * object.
 */
#include "net/world/world_message_features.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/log.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"

namespace {
// LogError writes each distinct text once per run: the module's line at its
// first use, then one line for each of its calls that was dropped, so that
// a log shows which call a message reached.
void NotAvailable(const char* module, const char* entry) {
    // For example, MailSort followed by MailSetOptions writes three lines in all: one for MailMgr,
    // then one for each of the two calls. Repeating either call adds nothing.
    LogError("%s not available", module);
    LogError("%s.%s skipped: module not available", module, entry);
}

// The fallback object lives as long as the program, so g_features can point at it whenever nothing
// else is installed and is never null.
WorldMessageFeatures g_defaultFeatures;
WorldMessageFeatures* g_features = &g_defaultFeatures;

// Valid ids run from 0 to 1125. The registry arrays take their size from here, and both the
// register and lookup functions test against it.
constexpr int kMessageIds = 1126;
// One slot for each value a byte can hold, as the sub-type is a single body byte.
constexpr int kSubIds = 256;

// A null slot means that no module has claimed the message. The three arrays are independent: a
// claim on the whole of message 45 leaves sub45 empty, and the sub-type lookup does not fall back
// to it.
struct Registry {
    std::array<ServerMessageHandler, kMessageIds> whole{};
    std::array<ServerMessageHandler, kSubIds> sub45{};
    std::array<ServerMessageHandler, kSubIds> sub90{};
};
// Being a local static, the registry is built at its first use, so a module may register from a
// static initialiser in another source file without depending on the order of initialisation.
Registry& Reg() {
    static Registry r;
    return r;
}
// Null tells the caller that the message has no sub-type slots. Giving another message sub-types
// takes a new array in Registry and a case here, as well as its ranges in
// IsFeatureServerSubMessage.
std::array<ServerMessageHandler, kSubIds>* SubTable(int id) {
    if (id == 45) return &Reg().sub45;
    if (id == 90) return &Reg().sub90;
    return nullptr;
}
}  // namespace

// ---- pets, monsters, combat ---------------------------------------------------
bool WorldMessageFeatures::RefusesPetActor(int) {
    NotAvailable("PetModule", "RefusesPetActor");
    return false;
}
// On false the caption is left as the caller passed it, so it may be read only after true.
bool WorldMessageFeatures::FindSpecialPet(int, std::string&) {
    NotAvailable("PetTable", "FindSpecialPet");
    return false;
}
void WorldMessageFeatures::GetMonsterBlockSize(int, int& width, int& height) {
    NotAvailable("MonsterSizes", "GetMonsterBlockSize");
    // Both outputs are written even without the module, because the method has no result to warn
    // the caller; 0 x 0 is the size that blocks no ground.
    width = height = 0;
}
void WorldMessageFeatures::AddFightLog(const FightLogEntry&) { NotAvailable("FightLog", "AddFightLog"); }
void WorldMessageFeatures::CountAutoCombatDamage(int32_t) { NotAvailable("AutoCombat", "CountAutoCombatDamage"); }

// ---- the character's modules at a first map entry -----------------------------
void WorldMessageFeatures::SetPkRecordValues(int32_t, int32_t) { NotAvailable("PkMgr", "SetRecordValues"); }
// The wardrobe module's own "not available" line belongs to the world's seam
// (WorldFeatures), written when a look first asks for it; this call names
// only itself.
void WorldMessageFeatures::OnMagicStoreInfo(const uint8_t*, int) { LogError("MagicStore.OnStoreInfo skipped: module not available"); }
void WorldMessageFeatures::OnWardrobeSlot(int, int32_t) { LogError("MagicStore.SetSlotPart skipped: module not available"); }
void WorldMessageFeatures::OnWardrobeBarSlot(int, int, int) { LogError("MagicStore.SetBarItem skipped: module not available"); }
void WorldMessageFeatures::RefreshOtherPlayer(const char*) { NotAvailable("OtherPlayer", "RefreshOtherPlayer"); }
void WorldMessageFeatures::ResetTimedItems() { NotAvailable("TimedItems", "Reset"); }
// The appearance is not written on false, so the caller has to test the result before using it.
bool WorldMessageFeatures::FindItemAppearance(int, int32_t&) {
    NotAvailable("TimedItems", "FindItemAppearance");
    return false;
}
void WorldMessageFeatures::LoadEntryModule(EntryModule module, const uint8_t*, int) {
    // The entries follow the order of the EntryModule enumerators, since the enum value is the
    // index: AutoItem is the fifth enumerator, value 4, and picks AutoItemMgr.ReloadForPlayer. A
    // new or moved enumerator needs the same change here, or the log names the wrong module.
    static const struct {
        const char* module;
        const char* call;
    } kNames[] = {{"FightTeam", "OnMapEnter"},   {"AttribPanel", "OnMapEnter"},     {"InstanceMgr", "OnMapEnter"},
                  {"FieldBattle", "OnMapEnter"}, {"AutoItemMgr", "ReloadForPlayer"}, {"AncientCards", "OnMapEnter"},
                  {"PetModule", "OnMapEnter"},   {"Titles", "OnMapEnter"},           {"RackShop", "OnMapEnter"}};
    const auto i = static_cast<size_t>(module);
    // A value past the end of the table, such as an enumerator added without a name here, is
    // skipped without a log line instead of being read out of bounds.
    if (i < std::size(kNames)) NotAvailable(kNames[i].module, kNames[i].call);
}

// Only the pointer is stored, so the installed object must outlive its use here; its owner passes
// null before destroying it. A reference taken earlier from MessageFeatures() keeps naming the old
// object.
void SetWorldMessageFeatures(WorldMessageFeatures* features) { g_features = features ? features : &g_defaultFeatures; }
WorldMessageFeatures& MessageFeatures() { return *g_features; }

// ---- the neutral defaults ------------------------------------------------------
void WorldMessageFeatures::NoticeLogAddText(const char*) { NotAvailable("NoticeLog", "AddText"); }
void WorldMessageFeatures::ShowTaskNotice(const char*) { NotAvailable("GameTaskMgr", "ShowTaskNotice"); }
void WorldMessageFeatures::MergeRackGoodsStates() { NotAvailable("MallRack", "MergeRackGoodsStates"); }
void WorldMessageFeatures::SetFeatureTimer(int, int32_t) { NotAvailable("FeatureTimers", "SetFeatureTimer"); }
// The flag is part of the logged name, so switching on and switching off each get a line of their
// own.
void WorldMessageFeatures::SetMatchFlag(bool on) { NotAvailable("PkMgr", on ? "SetMatchFlag(1)" : "SetMatchFlag(0)"); }
bool WorldMessageFeatures::IsMatchRunning() {
    NotAvailable("PkMgr", "IsMatchRunning");
    return false;
}
void WorldMessageFeatures::OnPkMatchMessage(const uint8_t*, int) { NotAvailable("PkMgr", "OnPkMatchMessage"); }
// Unlike the other defaults, this one still does some work after logging: it passes the effect on
// to the effect manager. An override replaces that step too, so it must show the server's effects
// itself or call this version.
void WorldMessageFeatures::PlayScreenEffectById(int32_t id, int32_t actorId, int32_t ms) {
    NotAvailable("ScreenEffects", "PlayScreenEffectById");
    // One null test covers two cases, no game data yet and game data without an effect manager; in
    // both the effect is dropped.
    if (EffectMgr* fx = g_pGameData ? g_pGameData->effectMgr() : nullptr) fx->ShowServerEffect(nullptr, id, actorId, ms);
}
void WorldMessageFeatures::OnPkMapEnter(int, int, const uint8_t*, int) { NotAvailable("PkMgr", "OnMapEnter"); }
void WorldMessageFeatures::SetRealNameNotice() { NotAvailable("RealNameFlag", "SetRealNameNotice"); }
void WorldMessageFeatures::OnLotteryResult(int32_t) { NotAvailable("LotteryDraw", "SetResult"); }
void WorldMessageFeatures::OnTitleUpdate(const uint8_t*, int) { NotAvailable("TitleMgr", "OnTitleUpdate"); }
void WorldMessageFeatures::SetTitleLists(const uint8_t*, int) { NotAvailable("TitleMgr", "SetTitleLists"); }
void WorldMessageFeatures::SetTitleKind(int) { NotAvailable("TitleMgr", "SetTitleKind"); }
void WorldMessageFeatures::OnFamilyVote(int sub, const uint8_t*, int) {
    // Sub 0 carries the vote's result, sub 1 its information.
    NotAvailable("FamilyVote", sub == 0 ? "OnVoteResult" : "OnVoteInfo");
}
void WorldMessageFeatures::OnRingSoul(const uint8_t*, int) { NotAvailable("RingSoul", "OnRingSoul"); }
void WorldMessageFeatures::RefreshItemDialogs() { NotAvailable("ItemDialogs", "RefreshItemDialogs"); }
bool WorldMessageFeatures::OpenServiceDialog(int) {
    NotAvailable("ItemDialogs", "OpenServiceDialog");
    return false;
}
void WorldMessageFeatures::OnServiceResult(int, const uint8_t*, int) { NotAvailable("ItemDialogs", "OnServiceResult"); }
void WorldMessageFeatures::OnShopExtraList(const uint8_t*, int) { NotAvailable("ShopLists", "OnShopExtraList"); }
void WorldMessageFeatures::OnShopOpened() { NotAvailable("ShopLists", "OnShopOpened"); }
void WorldMessageFeatures::OnConsignList(int, const uint8_t*, int) { NotAvailable("JadeConsign", "OnConsignList"); }
void WorldMessageFeatures::OnPetModuleMsg(int, const uint8_t*, int) { NotAvailable("PetModule", "OnPetModuleMsg"); }
void WorldMessageFeatures::OnShoeRingRefine(int kind, const uint8_t*, int) {
    // The kind is part of the call's name so that each kind's hand-off shows.
    char entry[32];
    // The longest int takes 11 characters, so the text needs at most 10 + 11 + 1 characters and
    // the terminator, 23 bytes of the 32.
    std::snprintf(entry, sizeof entry, "OnMessage(%d)", kind);
    NotAvailable("ShoeRing", entry);
}
void WorldMessageFeatures::OnSoulRefineModules(const uint8_t*, int) { NotAvailable("SoulRefineModules", "OnSoulRefineModules"); }
bool WorldMessageFeatures::AddReviveOffer(const uint8_t*, int) {
    NotAvailable("ReviveOffers", "AddReviveOffer");
    return false;
}
void WorldMessageFeatures::ClearReviveOffers() { NotAvailable("ReviveOffers", "ClearReviveOffers"); }
bool WorldMessageFeatures::ShowNextReviveOffer() {
    NotAvailable("ReviveOffers", "ShowNextReviveOffer");
    return false;
}
void WorldMessageFeatures::StartReviveCountdown() { NotAvailable("BattleField", "StartReviveCountdown"); }
void WorldMessageFeatures::OnBattleMapEnter(int, int32_t) { NotAvailable("BattleField", "OnBattleMapEnter"); }
void WorldMessageFeatures::SetHonorPoints(int32_t) { NotAvailable("BattleField", "SetHonorPoints"); }
bool WorldMessageFeatures::IsInPWorld() {
    NotAvailable("PWorldMgr", "IsInPWorld");
    return false;
}
bool WorldMessageFeatures::IsQuestionActive() {
    NotAvailable("Quiz", "IsQuestionActive");
    return false;
}
void WorldMessageFeatures::AbortQuestion() { NotAvailable("Quiz", "AbortQuestion"); }
bool WorldMessageFeatures::HasFamilyHouseRevive() {
    NotAvailable("FamilyHouse", "HasHouseRevive");
    return false;
}
// The output string is not cleared on false; this holds for the two Describe methods below as
// well.
bool WorldMessageFeatures::DescribeFamily(const char*, std::string&) {
    NotAvailable("FamilyMgr", "DescribeFamily");
    return false;
}
bool WorldMessageFeatures::DescribeGameBuddies(std::string&) {
    NotAvailable("BuddyMgr", "DescribeGameBuddies");
    return false;
}
bool WorldMessageFeatures::DescribeMasters(std::string&) {
    NotAvailable("MasterMgr", "DescribeMasters");
    return false;
}
void WorldMessageFeatures::MailSetOptions(const uint8_t*, int) { NotAvailable("MailMgr", "SetMailOptions"); }
bool WorldMessageFeatures::MailOnList(const uint8_t*, int, bool) {
    NotAvailable("MailMgr", "OnMailList");
    return false;
}
void WorldMessageFeatures::MailDeleteMail(int32_t, int) { NotAvailable("MailMgr", "DeleteMail"); }
// The answer is -1 and not 0 because the result is an index into the box, where 0 would name a
// real mail.
int WorldMessageFeatures::MailSetBody(const uint8_t*, int) {
    NotAvailable("MailMgr", "SetMailBody");
    return -1;
}
void WorldMessageFeatures::MailSort() { NotAvailable("MailMgr", "Sort"); }
void WorldMessageFeatures::MailCheckOldMails() { NotAvailable("MailMgr", "CheckOldMails"); }
int WorldMessageFeatures::MailCountUnflagged() {
    NotAvailable("MailMgr", "CountUnflagged");
    return 0;
}
bool WorldMessageFeatures::MailHasServerMails() {
    NotAvailable("MailMgr", "HasServerMails");
    return false;
}
void WorldMessageFeatures::MailAddSystemMail(const char*) { NotAvailable("MailMgr", "AddSystemMail"); }
void WorldMessageFeatures::MailAddLocalNotice(const char*) { NotAvailable("MailMgr", "AddLocalNotice"); }
void WorldMessageFeatures::MailSaveLocal() { NotAvailable("MailMgr", "SaveLocalMails"); }
void WorldMessageFeatures::BuddySet(const uint8_t*) { NotAvailable("BuddyMgr", "SetGameBuddy"); }
void WorldMessageFeatures::BuddyRemove(const uint8_t*) { NotAvailable("BuddyMgr", "RemoveGameBuddy"); }
void WorldMessageFeatures::BuddySort() { NotAvailable("BuddyMgr", "SortGameBuddies"); }
int WorldMessageFeatures::BuddyCount() {
    NotAvailable("BuddyMgr", "GetGameBuddyCount");
    return 0;
}
void WorldMessageFeatures::SetMasterRequestPending() { NotAvailable("MasterMgr", "SetRequestPending"); }
void WorldMessageFeatures::MailDropLocalMails() { NotAvailable("MailMgr", "DropLocalMails"); }
bool WorldMessageFeatures::IsGameBuddy(const char*) {
    NotAvailable("BuddyMgr", "IsGameBuddy");
    return false;
}
int WorldMessageFeatures::BuddyFlags() {
    NotAvailable("BuddyMgr", "GetFlags");
    return 0;
}
void WorldMessageFeatures::BuddySetListValue(int) { NotAvailable("BuddyMgr", "SetListValue"); }
void WorldMessageFeatures::ResetRepairMode() { NotAvailable("Repair", "ResetRepairMode"); }
void WorldMessageFeatures::YxAddQueueReset() { NotAvailable("BuddyMgr", "YxAddQueueReset"); }
void WorldMessageFeatures::SetMasterRegistered(bool on) {
    NotAvailable("BuddyMgr", on ? "SetMasterRegistered(1)" : "SetMasterRegistered(0)");
}
void WorldMessageFeatures::OnRegMasterList(const uint8_t*, int) { NotAvailable("MasterMgr", "OnRegMasterList"); }
void WorldMessageFeatures::OnFamilyResult(int) { NotAvailable("FamilyMgr", "OnFamilyResult"); }
void WorldMessageFeatures::OnZoneVerifyImage(const uint8_t*, int) { NotAvailable("ZoneVerifyImage", "OnZoneVerifyImage"); }
void WorldMessageFeatures::ReleaseZoneVerifyImage() { NotAvailable("ZoneVerifyImage", "ReleaseZoneVerifyImage"); }
void WorldMessageFeatures::TaskClear(int) { NotAvailable("GameTaskMgr", "ClearTasks"); }
void WorldMessageFeatures::TaskAdd(const uint8_t*) { NotAvailable("GameTaskMgr", "AddTask"); }
void WorldMessageFeatures::TaskAddFinished(const uint8_t*) { NotAvailable("GameTaskMgr", "AddFinishedTask"); }
void WorldMessageFeatures::TaskRemove(int, int) { NotAvailable("GameTaskMgr", "RemoveTask"); }
void WorldMessageFeatures::TaskProgress(const uint8_t*, int) { NotAvailable("GameTaskMgr", "OnTaskProgress"); }
void WorldMessageFeatures::TaskBuildTree(int) { NotAvailable("GameTaskMgr", "BuildTaskTree"); }
// As with MailSetBody, -1 means absent, since 0 is a valid position in the list.
int WorldMessageFeatures::TaskIndex(int) {
    NotAvailable("GameTaskMgr", "TaskIndex");
    return -1;
}

// ---- the registry ---------------------------------------------------------------
bool IsFeatureServerMessage(int id) {
    // The answer comes from this fixed list and not from the registry, so it is true even while no
    // module has claimed the id; DispatchFeatureMessage then logs the message as unknown. None of
    // these ids has a row in the tables of world_handlers.cpp.
    switch (id) {
    case 42: case 44: case 50: case 56: case 57: case 60: case 99: case 100: case 106: case 107: case 111:
    case 1107: case 1110: case 1112: case 1123: case 1125:
        return true;
    default:
        // Both ends belong to the range: 63 and 84 are feature messages, 62 and 85 are not.
        return id >= 63 && id <= 84;
    }
}

bool IsFeatureServerSubMessage(int id, int sub) {
    // Every sub-type but 18 counts, with no upper limit tested here; a value outside 0..255 finds
    // no handler later and is logged as unknown.
    if (id == 45) return sub != 18;
    // Sub-types 19 to 21 lie between the two ranges and stay with the world's own handler, as do 0
    // to 8.
    if (id == 90) return (sub >= 9 && sub <= 18) || (sub >= 22 && sub <= 26);
    return false;
}

void RegisterServerMessage(int id, ServerMessageHandler handler) {
    // Only the range is tested, not whether IsFeatureServerMessage lists the id. The check guards
    // the array write below.
    if (id < 0 || id >= kMessageIds) {
        LogError("RegisterServerMessage: id %d out of range", id);
        return;
    }
    // A later claim replaces an earlier one without a log line, and a null handler empties the
    // slot again.
    Reg().whole[static_cast<size_t>(id)] = handler;
}

void RegisterServerSubMessage(int id, int sub, ServerMessageHandler handler) {
    auto* table = SubTable(id);
    // The table is tested first, as it is null for ids other than 45 and 90. So message 30 with
    // any sub-type is refused, and so is message 90 with sub-type 256, while 90 with 255 is
    // stored.
    if (!table || sub < 0 || sub >= kSubIds) {
        LogError("RegisterServerSubMessage: %d sub %d has no sub-types", id, sub);
        return;
    }
    (*table)[static_cast<size_t>(sub)] = handler;
}

ServerMessageHandler RegisteredServerMessage(int id) {
    // An id out of range gives the same null as an unclaimed one, so a lookup needs no check
    // beforehand and logs nothing.
    return id >= 0 && id < kMessageIds ? Reg().whole[static_cast<size_t>(id)] : nullptr;
}

ServerMessageHandler RegisteredServerSubMessage(int id, int sub) {
    auto* table = SubTable(id);
    // Null covers three cases alike: a message without sub-types, a sub-type outside 0..255 and a
    // slot nobody claimed.
    return table && sub >= 0 && sub < kSubIds ? (*table)[static_cast<size_t>(sub)] : nullptr;
}

void DispatchFeatureMessage(int id, const uint8_t* body, int length) {
    // The body and length go on unchecked, so each handler has to test the length before it reads.
    if (ServerMessageHandler h = RegisteredServerMessage(id)) {
        h(body, length);
        return;
    }
    LogError("Unknown cmd type_%d", id);
}

void DispatchFeatureSubMessage(int id, int sub, const uint8_t* body, int length) {
    // The handler type has no sub-type parameter, so a function registered for several sub-types
    // must read the first body byte to tell them apart.
    if (ServerMessageHandler h = RegisteredServerSubMessage(id, sub)) {
        h(body, length);
        return;
    }
    // The sub-type is named: one line per unhandled sub-type, not one for all.
    LogError("Unknown cmd type_%d/%d", id, sub);
}

// Assigning a fresh Registry sets all three arrays back to null. The installed features object is
// not touched; a test that replaced it also has to call SetWorldMessageFeatures with null.
void ResetServerMessageRegistry() { Reg() = Registry{}; }
