#include "world/world_features.h"

#include "core/error_site.h"
#include "core/log.h"

namespace {
// Some are asked for every actor every frame: each function keeps a mark, so
// only its first call (after start or a reset of the log's texts) formats.
void NotAvailable(ErrorSiteMark& mark, const char* what) {
    if (mark.ShouldLog()) LogError("%s not available", what);
}

WorldFeatures g_defaultFeatures;
WorldFeatures* g_features = &g_defaultFeatures;
}  // namespace

bool WorldFeatures::IsInArenaRoom() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "ArenaRoom");
    return false;
}
bool WorldFeatures::IsArenaWatching() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "ArenaRoom");
    return false;
}
int WorldFeatures::ArenaSlotByName(const char*) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "ArenaRoom");
    return -1;
}
bool WorldFeatures::IsLandWarActiveHere() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "FmLandWar");
    return false;
}
bool WorldFeatures::GetLandWarAttacker(int32_t& key0, int32_t& key1) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "FmLandWar");
    key0 = key1 = 0;
    return false;
}
int WorldFeatures::GetBattleCamp() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GetBattleCamp");
    return 0;
}
bool WorldFeatures::IsShanheInBattle() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "ShanheBattle");
    return false;
}
bool WorldFeatures::IsInBattleFight() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "IsInBattleFight");
    return false;
}
int WorldFeatures::GetPkZoneType() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PkMgr");
    return 0;
}
bool WorldFeatures::IsPkZoneActive() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PkMgr");
    return false;
}
uint32_t WorldFeatures::GetPkNameColor(int32_t) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PkMgr");
    return 0xFFFFFFFFu;
}
bool WorldFeatures::CanAttackPlayer(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PkMgr");
    return false;
}
int WorldFeatures::GetFamilyRelation(const char*) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "FamilyMgr");
    return -1;
}
bool WorldFeatures::HasMasterOrApprentices() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "MasterMgr");
    return false;
}
int WorldFeatures::GetTaskAcceptState(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
    return -2;
}
int WorldFeatures::CompareTaskLevel(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
    return -1;
}
void WorldFeatures::SetTaskNpc(int, int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
}
void WorldFeatures::RemoveTaskNpc(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
}
bool WorldFeatures::FindPetGrow(int, PetGrowLooks&) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PetGrowMgr");
    return false;
}
bool WorldFeatures::IsHonorTitle(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TitleMgr");
    return false;
}
int WorldFeatures::GetHonorTitleIcon(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TitleMgr");
    return 0;
}
int WorldFeatures::GetAvatarArmValue(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "MagicStore");
    return -1;
}
int WorldFeatures::GetPropertyBarA(int, int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "MagicStore");
    return -1;
}
int WorldFeatures::GetNpcInteractState() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GetNpcInteractState");
    return 0;
}
int WorldFeatures::GetNpcInteractNpcId() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GetNpcInteractNpcId");
    return 0;
}
uint32_t WorldFeatures::GetQualityColor(const uint8_t*) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GetQualityColor");
    return 0xFFFFFFFFu;
}

bool WorldFeatures::IsCoolingDown(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "IsCoolingDown");
    return false;
}
void WorldFeatures::SetCoolDownRemaining(int, int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "SetCoolDownRemaining");
}
bool WorldFeatures::HasCoolDownGroup(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "HasCoolDownGroup");
    return false;
}
void WorldFeatures::StartCoolDown(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "StartCoolDown");
}

void SetWorldFeatures(WorldFeatures* features) { g_features = features ? features : &g_defaultFeatures; }
WorldFeatures& Features() { return *g_features; }
