#include "world/world_features.h"

#include "core/log.h"

namespace {
void NotAvailable(const char* what) { LogError("%s not available", what); }

WorldFeatures g_defaultFeatures;
WorldFeatures* g_features = &g_defaultFeatures;
}  // namespace

bool WorldFeatures::IsInArenaRoom() {
    NotAvailable("ArenaRoom");
    return false;
}
bool WorldFeatures::IsArenaWatching() {
    NotAvailable("ArenaRoom");
    return false;
}
int WorldFeatures::ArenaSlotByName(const char*) {
    NotAvailable("ArenaRoom");
    return -1;
}
bool WorldFeatures::IsLandWarActiveHere() {
    NotAvailable("FmLandWar");
    return false;
}
bool WorldFeatures::GetLandWarAttacker(int32_t& key0, int32_t& key1) {
    NotAvailable("FmLandWar");
    key0 = key1 = 0;
    return false;
}
int WorldFeatures::GetBattleCamp() {
    NotAvailable("GetBattleCamp");
    return 0;
}
bool WorldFeatures::IsShanheInBattle() {
    NotAvailable("ShanheBattle");
    return false;
}
bool WorldFeatures::IsInBattleFight() {
    NotAvailable("IsInBattleFight");
    return false;
}
int WorldFeatures::GetPkZoneType() {
    NotAvailable("PkMgr");
    return 0;
}
bool WorldFeatures::IsPkZoneActive() {
    NotAvailable("PkMgr");
    return false;
}
uint32_t WorldFeatures::GetPkNameColor(int32_t) {
    NotAvailable("PkMgr");
    return 0xFFFFFFFFu;
}
bool WorldFeatures::CanAttackPlayer(int) {
    NotAvailable("PkMgr");
    return false;
}
int WorldFeatures::GetFamilyRelation(const char*) {
    NotAvailable("FamilyMgr");
    return -1;
}
bool WorldFeatures::HasMasterOrApprentices() {
    NotAvailable("MasterMgr");
    return false;
}
int WorldFeatures::GetTaskAcceptState(int) {
    NotAvailable("GameTaskMgr");
    return -2;
}
int WorldFeatures::CompareTaskLevel(int) {
    NotAvailable("GameTaskMgr");
    return -1;
}
void WorldFeatures::SetTaskNpc(int, int) { NotAvailable("GameTaskMgr"); }
void WorldFeatures::RemoveTaskNpc(int) { NotAvailable("GameTaskMgr"); }
bool WorldFeatures::FindPetGrow(int, PetGrowLooks&) {
    NotAvailable("PetGrowMgr");
    return false;
}
bool WorldFeatures::IsHonorTitle(int) {
    NotAvailable("TitleMgr");
    return false;
}
int WorldFeatures::GetHonorTitleIcon(int) {
    NotAvailable("TitleMgr");
    return 0;
}
int WorldFeatures::GetAvatarArmValue(int) {
    NotAvailable("MagicStore");
    return -1;
}
int WorldFeatures::GetPropertyBarA(int, int) {
    NotAvailable("MagicStore");
    return -1;
}
int WorldFeatures::GetNpcInteractState() {
    NotAvailable("GetNpcInteractState");
    return 0;
}
int WorldFeatures::GetNpcInteractNpcId() {
    NotAvailable("GetNpcInteractNpcId");
    return 0;
}
uint32_t WorldFeatures::GetQualityColor(const uint8_t*) {
    NotAvailable("GetQualityColor");
    return 0xFFFFFFFFu;
}

bool WorldFeatures::IsCoolingDown(int) {
    NotAvailable("IsCoolingDown");
    return false;
}
void WorldFeatures::SetCoolDownRemaining(int, int) { NotAvailable("SetCoolDownRemaining"); }
bool WorldFeatures::HasCoolDownGroup(int) {
    NotAvailable("HasCoolDownGroup");
    return false;
}
void WorldFeatures::StartCoolDown(int) { NotAvailable("StartCoolDown"); }

void SetWorldFeatures(WorldFeatures* features) { g_features = features ? features : &g_defaultFeatures; }
WorldFeatures& Features() { return *g_features; }
