#include "net/world/world_message_features.h"

#include <array>
#include <cstring>

#include "core/log.h"

namespace {
// LogError writes each distinct text once per run.
void NotAvailable(const char* module) { LogError("%s not available", module); }

WorldMessageFeatures g_defaultFeatures;
WorldMessageFeatures* g_features = &g_defaultFeatures;

constexpr int kMessageIds = 1126;
constexpr int kSubIds = 256;

struct Registry {
    std::array<ServerMessageHandler, kMessageIds> whole{};
    std::array<ServerMessageHandler, kSubIds> sub45{};
    std::array<ServerMessageHandler, kSubIds> sub90{};
};
Registry& Reg() {
    static Registry r;
    return r;
}
std::array<ServerMessageHandler, kSubIds>* SubTable(int id) {
    if (id == 45) return &Reg().sub45;
    if (id == 90) return &Reg().sub90;
    return nullptr;
}
}  // namespace

void SetWorldMessageFeatures(WorldMessageFeatures* features) { g_features = features ? features : &g_defaultFeatures; }
WorldMessageFeatures& MessageFeatures() { return *g_features; }

// ---- the neutral defaults ------------------------------------------------------
void WorldMessageFeatures::NoticeLogAddText(const char*) { NotAvailable("NoticeLog"); }
void WorldMessageFeatures::ShowTaskNotice(const char*) { NotAvailable("GameTaskMgr"); }
void WorldMessageFeatures::MergeRackGoodsStates() { NotAvailable("MallRack"); }
void WorldMessageFeatures::SetFeatureTimer(int, int32_t) { NotAvailable("FeatureTimers"); }
void WorldMessageFeatures::SetMatchFlag(bool) { NotAvailable("PkMgr"); }
bool WorldMessageFeatures::IsMatchRunning() {
    NotAvailable("PkMgr");
    return false;
}
void WorldMessageFeatures::OnPkMatchMessage(const uint8_t*, int) { NotAvailable("PkMgr"); }
void WorldMessageFeatures::OnTitleValue(int32_t) { NotAvailable("TitleMgr"); }
void WorldMessageFeatures::OnTitleUpdate(const uint8_t*, int) { NotAvailable("TitleMgr"); }
void WorldMessageFeatures::SetTitleLists(const uint8_t*, int) { NotAvailable("TitleMgr"); }
void WorldMessageFeatures::OnFamilyVote(int, const uint8_t*, int) { NotAvailable("FamilyVote"); }
void WorldMessageFeatures::OnRingSoul(const uint8_t*, int) { NotAvailable("RingSoul"); }
void WorldMessageFeatures::RefreshItemDialogs() { NotAvailable("ItemDialogs"); }
bool WorldMessageFeatures::OpenServiceDialog(int) {
    NotAvailable("ItemDialogs");
    return false;
}
void WorldMessageFeatures::OnServiceResult(int, const uint8_t*, int) { NotAvailable("ItemDialogs"); }
void WorldMessageFeatures::OnShopExtraList(const uint8_t*, int) { NotAvailable("ShopLists"); }
void WorldMessageFeatures::OnConsignList(int, const uint8_t*, int) { NotAvailable("JadeConsign"); }
void WorldMessageFeatures::OnPetModuleMsg(int, const uint8_t*, int) { NotAvailable("PetModule"); }
void WorldMessageFeatures::OnSoulRefineModules(const uint8_t*, int) { NotAvailable("SoulRefineModules"); }
bool WorldMessageFeatures::AddReviveOffer(const uint8_t*, int) {
    NotAvailable("ReviveOffers");
    return false;
}
void WorldMessageFeatures::MailSetOptions(const uint8_t*, int) { NotAvailable("MailMgr"); }
bool WorldMessageFeatures::MailOnList(const uint8_t*, int, bool) {
    NotAvailable("MailMgr");
    return false;
}
void WorldMessageFeatures::MailDeleteMail(int32_t, int) { NotAvailable("MailMgr"); }
int WorldMessageFeatures::MailSetBody(const uint8_t*, int) {
    NotAvailable("MailMgr");
    return -1;
}
void WorldMessageFeatures::MailSort() { NotAvailable("MailMgr"); }
void WorldMessageFeatures::MailCheckOldMails() { NotAvailable("MailMgr"); }
int WorldMessageFeatures::MailCountUnflagged() {
    NotAvailable("MailMgr");
    return 0;
}
bool WorldMessageFeatures::MailHasServerMails() {
    NotAvailable("MailMgr");
    return false;
}
void WorldMessageFeatures::MailAddSystemMail(const char*) { NotAvailable("MailMgr"); }
void WorldMessageFeatures::MailAddLocalNotice(const char*) { NotAvailable("MailMgr"); }
void WorldMessageFeatures::MailSaveLocal() { NotAvailable("MailMgr"); }
void WorldMessageFeatures::BuddySet(const uint8_t*) { NotAvailable("BuddyMgr"); }
void WorldMessageFeatures::BuddyRemove(const uint8_t*) { NotAvailable("BuddyMgr"); }
void WorldMessageFeatures::BuddySort() { NotAvailable("BuddyMgr"); }
int WorldMessageFeatures::BuddyCount() {
    NotAvailable("BuddyMgr");
    return 0;
}
int WorldMessageFeatures::BuddyFlags() {
    NotAvailable("BuddyMgr");
    return 0;
}
void WorldMessageFeatures::BuddySetListValue(int) { NotAvailable("BuddyMgr"); }
void WorldMessageFeatures::SetMasterRegistered(bool) { NotAvailable("BuddyMgr"); }
void WorldMessageFeatures::OnRegMasterList(const uint8_t*, int) { NotAvailable("MasterMgr"); }
void WorldMessageFeatures::OnFamilyResult(int) { NotAvailable("FamilyMgr"); }
void WorldMessageFeatures::OnZoneVerifyImage(const uint8_t*, int) { NotAvailable("ZoneVerifyImage"); }
void WorldMessageFeatures::TaskClear(int) { NotAvailable("GameTaskMgr"); }
void WorldMessageFeatures::TaskAdd(const uint8_t*) { NotAvailable("GameTaskMgr"); }
void WorldMessageFeatures::TaskAddFinished(const uint8_t*) { NotAvailable("GameTaskMgr"); }
void WorldMessageFeatures::TaskRemove(int, int) { NotAvailable("GameTaskMgr"); }
void WorldMessageFeatures::TaskProgress(const uint8_t*, int) { NotAvailable("GameTaskMgr"); }
void WorldMessageFeatures::TaskBuildTree(int) { NotAvailable("GameTaskMgr"); }
int WorldMessageFeatures::TaskIndex(int) {
    NotAvailable("GameTaskMgr");
    return -1;
}
void WorldMessageFeatures::ClearTeamFlags() { NotAvailable("TeamModule"); }
bool WorldMessageFeatures::HasTeamCovenant() {
    NotAvailable("TeamModule");
    return false;
}
void WorldMessageFeatures::SetTeamSearchFilter(const uint8_t*, int) { NotAvailable("TeamModule"); }
bool WorldMessageFeatures::IsInTeamTalk() {
    NotAvailable("VoiceTalk");
    return false;
}
void WorldMessageFeatures::EndTeamTalk() { NotAvailable("VoiceTalk"); }
void WorldMessageFeatures::KickFromTeamTalk(const char*) { NotAvailable("VoiceTalk"); }

// ---- the registry ---------------------------------------------------------------
bool IsFeatureServerMessage(int id) {
    switch (id) {
    case 42: case 44: case 56: case 57: case 60: case 99: case 100: case 106: case 107: case 111:
    case 1107: case 1110: case 1112: case 1123: case 1125:
        return true;
    default:
        return id >= 63 && id <= 84;
    }
}

bool IsFeatureServerSubMessage(int id, int sub) {
    if (id == 45) return sub != 18;
    if (id == 90) return (sub >= 9 && sub <= 18) || (sub >= 22 && sub <= 26);
    return false;
}

void RegisterServerMessage(int id, ServerMessageHandler handler) {
    if (id < 0 || id >= kMessageIds) {
        LogError("RegisterServerMessage: id %d out of range", id);
        return;
    }
    Reg().whole[static_cast<size_t>(id)] = handler;
}

void RegisterServerSubMessage(int id, int sub, ServerMessageHandler handler) {
    auto* table = SubTable(id);
    if (!table || sub < 0 || sub >= kSubIds) {
        LogError("RegisterServerSubMessage: %d sub %d has no sub-types", id, sub);
        return;
    }
    (*table)[static_cast<size_t>(sub)] = handler;
}

ServerMessageHandler RegisteredServerMessage(int id) {
    return id >= 0 && id < kMessageIds ? Reg().whole[static_cast<size_t>(id)] : nullptr;
}

ServerMessageHandler RegisteredServerSubMessage(int id, int sub) {
    auto* table = SubTable(id);
    return table && sub >= 0 && sub < kSubIds ? (*table)[static_cast<size_t>(sub)] : nullptr;
}

void DispatchFeatureMessage(int id, const uint8_t* body, int length) {
    if (ServerMessageHandler h = RegisteredServerMessage(id)) {
        h(body, length);
        return;
    }
    LogError("Unknown cmd type_%d", id);
}

void DispatchFeatureSubMessage(int id, int sub, const uint8_t* body, int length) {
    if (ServerMessageHandler h = RegisteredServerSubMessage(id, sub)) {
        h(body, length);
        return;
    }
    LogError("Unknown cmd type_%d", id);
}

void ResetServerMessageRegistry() { Reg() = Registry{}; }
