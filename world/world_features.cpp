/*
 * Gives neutral answers to what the world asks of game features such as arenas, PK zones, tasks,
 * pets and item use. Callers go through Features() to the installed object, which is the default
 * one until SetWorldFeatures swaps it. A call that reaches one of these feature bodies logs a
 * feature name through its own mark, then returns a fixed result without reading its inputs or
 * changing any game state. ListRow::SetText stands apart: it does real work, copying a text into a
 * fixed-size row buffer.
 */
#include "world/world_features.h"

#include "core/error_site.h"
#include "core/log.h"

namespace {
// Some are asked for every actor every frame: each function keeps a mark, so
// only its first call (after start or a reset of the log's texts) formats.
void NotAvailable(ErrorSiteMark& mark, const char* what) {
    // The mark comes by reference because the memory of having logged lives in the caller's
    // static; a copy would forget it and log again on the next call.
    if (mark.ShouldLog()) LogError("%s not available", what);
}

WorldFeatures g_defaultFeatures;
// Stays non-null, since SetWorldFeatures replaces null with the default object; Features() depends
// on that when it dereferences without a check. An installed object is not deleted here, so its
// owner must keep it alive until another is installed.
WorldFeatures* g_features = &g_defaultFeatures;
}  // namespace

// The static mark belongs to the function, not to the object, so all instances share it. Functions
// that log the same text still have separate marks: "ArenaRoom" can appear once for this function
// and once more for IsArenaWatching.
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
    // Uses -1 because 0 could be taken for a real slot.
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
    // Both keys are cleared although the call fails, so a caller that ignores the result reads
    // zeros and not whatever its variables held before.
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
// Nothing is offered and there is no return value, so a caller can't tell from this call that the
// player got no choice.
void WorldFeatures::OfferRevive() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "OfferRevive");
}
int WorldFeatures::GetPkZoneType() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PkMgr");
    return 0;
}
bool WorldFeatures::InPkZone() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PkMgr");
    return false;
}
bool WorldFeatures::IsPkZoneActive() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PkMgr");
    return false;
}
uint32_t WorldFeatures::GetPkNameColor(int32_t) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PkMgr");
    // Opaque white, with all four bytes at 0xFF. A 0 here would have zero alpha as well as black.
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
int WorldFeatures::FamilyFindByName(const char*) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "FamilyMgr");
    return -1;
}
std::string WorldFeatures::GetFamilyListItemName(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "FamilyMgr");
    return {};
}
std::string WorldFeatures::GetFamilyMemberListItemName(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "FamilyMgr");
    return {};
}
bool WorldFeatures::HasMasterOrApprentices() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "MasterMgr");
    return false;
}
// The answer is -2 and not the -1 that the lookups here use, so a caller testing for -1 alone
// doesn't catch it.
int WorldFeatures::GetTaskAcceptState(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
    return -2;
}
bool WorldFeatures::HasOpenTaskById(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
    return false;
}
bool WorldFeatures::HasOpenTaskByName(const char*) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
    return false;
}
int WorldFeatures::CompareTaskLevel(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
    // A fixed -1, whatever the task. Code that branches on the sign takes its below-zero path, and
    // a test for equality with 0 fails.
    return -1;
}
// The pair is dropped, not remembered, so RemoveTaskNpc has nothing to undo and the two may be
// called in any order.
void WorldFeatures::SetTaskNpc(int, int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
}
void WorldFeatures::RemoveTaskNpc(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GameTaskMgr");
}
// The looks are left as the caller passed them, unlike the keys of GetLandWarAttacker. Read them
// only after a true result, or initialise them first.
bool WorldFeatures::FindPetGrow(int, PetGrowLooks&) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PetGrowMgr");
    return false;
}
int32_t WorldFeatures::GetPetFruitMaxPoints(bool) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PetGrowMgr");
    // The maximum is 0, so a caller working out a share of it must check before dividing.
    return 0;
}
void WorldFeatures::PetButlerCare() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "PetGrowMgr");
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
uint32_t WorldFeatures::GetQualityColor(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GetQualityColor");
    return 0xFFFFFFFFu;
}

bool WorldFeatures::IsCoolingDown(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "IsCoolingDown");
    return false;
}
// The remaining time is not stored: IsCoolingDown still answers false afterwards, and
// StartCoolDown likewise has no effect on it.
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
void WorldFeatures::StopCoolDown(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "StopCoolDown");
}

// A row index outside 0..kTexts-1 leaves the row as it is. A null value counts as an empty string,
// so it clears the old text instead of keeping it.
void ListRow::SetText(int i, const char* value) {
    if (i < 0 || i >= kTexts) return;
    // Cut on a character boundary: a GBK pair is kept whole or left out.
    int n = 0;
    for (const char* p = value ? value : ""; *p && n < kTextBytes - 1;) {
        // The cast matters where char is signed: a lead byte would be negative there and fail the
        // comparison with 0x81. The p[1] test makes a lead byte at the very end count as one byte,
        // so the copy doesn't step over the terminator.
        const int width = (static_cast<uint8_t>(*p) >= 0x81 && p[1]) ? 2 : 1;
        // The loop test only promises room for one byte, so a pair needs this second check. If
        // kTextBytes were 8, seven bytes could be used: after six single bytes a pair gives 6 + 2
        // = 8, more than 7, and the text ends at six.
        if (n + width > kTextBytes - 1) break;
        for (int k = 0; k < width; ++k) text[i][n++] = *p++;
    }
    // n is at most kTextBytes - 1 here, so the terminator fits even when the text was cut.
    text[i][n] = '\0';
}

// The row is not filled or cleared, so a ListRow reused from an earlier call still shows its old
// texts unless the caller honours the false.
bool WorldFeatures::GetListRow(int, int, ListRow&) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GetListRow");
    return false;
}
bool WorldFeatures::DrawListRow(int, int, int, int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "DrawListRow");
    return false;
}
bool WorldFeatures::GetTreeChildren(int, int64_t, std::vector<int64_t>& children) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GetTreeChildren");
    // Callers may reuse one vector for several nodes; without the clear, the children of the
    // previous node would seem to belong to this one.
    children.clear();
    return false;
}
// Unlike DrawListRow, this has no result to report that nothing was drawn, so the rectangle keeps
// what was on it.
void WorldFeatures::DrawFeatureWidget(int, const Rect&, uint32_t) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "DrawFeatureWidget");
}
bool WorldFeatures::HasBattleStatus() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "HasBattleStatus");
    return false;
}
int WorldFeatures::GetSavedPkMode() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GetSavedPkMode");
    return -1;
}
// The mode is not kept: GetSavedPkMode goes on answering -1 after this call, so don't rely on
// reading back a value just set.
void WorldFeatures::SetSavedPkMode(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "SetSavedPkMode");
}
std::string WorldFeatures::GetArenaOwnerName() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "ArenaRoom");
    return {};
}
int WorldFeatures::GetPkPriceFactor(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "GetPkPriceFactor");
    // A factor of 0 would wipe out whatever it multiplies, so the neutral answer is 100.
    return 100;
}
bool WorldFeatures::IsRadioEqualizerShown() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "BroadcastRadio");
    return false;
}
// No package leaves the client. The false is the sign that no reply will come, so a caller should
// not start waiting for one.
bool WorldFeatures::SendTranInfoPkg(const char*) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "SendTranInfoPkg");
    return false;
}
bool WorldFeatures::SendTranPkg(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "SendTranPkg");
    return false;
}
bool WorldFeatures::SendCallNpcPkg(int) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "SendCallNpcPkg");
    return false;
}
bool WorldFeatures::CancelMagicCard() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "CancelMagicCard");
    return false;
}
bool WorldFeatures::ClearCoolCommand() {
    static ErrorSiteMark mark;
    NotAvailable(mark, "//clearcool");
    return false;
}
bool WorldFeatures::PetStateCommand(const char*) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "//petstate");
    return false;
}

// ---- item slots and item use --------------------------------------------------
#define YX_NEUTRAL(sig, what, result)   \
    sig {                               \
        static ErrorSiteMark mark;      \
        NotAvailable(mark, what);       \
        result;                         \
    }
// In these expansions the last argument is a whole return statement, which lets void functions
// share the macro by passing a bare return. Commas in a parameter list are harmless because its
// parentheses shield them. Each expansion is a separate body with its own mark. Not all checks
// refuse: AllowsMove and CheckEquipRequirements answer true, so these neutral checks don't block
// an item move or an equip by themselves, whereas CanWearTimeLimited answers false.
YX_NEUTRAL(void WorldFeatures::BeginActorUse(int, int, int), "ItemUseTarget", return)
YX_NEUTRAL(void WorldFeatures::BeginItemUse(ItemUseMode, int, int, int, int), "ItemUseTarget", return)
YX_NEUTRAL(void WorldFeatures::BeginSoulItemUse(SoulItemKind, int, int, int), "ItemUseTarget", return)
YX_NEUTRAL(int WorldFeatures::CountTransportEntries(int), "ItemUseTarget", return 0)
YX_NEUTRAL(int WorldFeatures::CountCallNpcs(), "ItemUseTarget", return 0)
YX_NEUTRAL(void WorldFeatures::RememberExpCard(bool, int, int), "ItemUseTarget", return)
YX_NEUTRAL(bool WorldFeatures::GetUseTargetRef(int, int&, int&), "ItemUseTarget", return false)
YX_NEUTRAL(bool WorldFeatures::SendItemOnItem(int, int), "ItemUseTarget", return false)
YX_NEUTRAL(bool WorldFeatures::IsSoulItemUsePending(SoulItemKind), "ItemUseTarget", return false)
YX_NEUTRAL(bool WorldFeatures::PickSoulItemTarget(SoulItemKind, int, int), "ItemUseTarget", return false)
YX_NEUTRAL(bool WorldFeatures::PickEquipUseTarget(int, int), "ItemUseTarget", return false)
YX_NEUTRAL(bool WorldFeatures::IsWardrobePickPending(), "ItemUseTarget", return false)
YX_NEUTRAL(bool WorldFeatures::PickWardrobeTarget(int, int), "ItemUseTarget", return false)
YX_NEUTRAL(bool WorldFeatures::IsSpecialUsePicking(), "SpecialUse", return false)
YX_NEUTRAL(bool WorldFeatures::IsSpecialUseItem(int), "SpecialUse", return false)
YX_NEUTRAL(void WorldFeatures::BeginSpecialUse(int, int), "SpecialUse", return)
YX_NEUTRAL(bool WorldFeatures::SpecialUsePickSlot(int, int), "SpecialUse", return false)
YX_NEUTRAL(bool WorldFeatures::RepairPickSlot(int, int), "Repair", return false)
YX_NEUTRAL(bool WorldFeatures::AllowsMove(MoveCheck, int, int, const CItem&), "AllowsMove", return true)
YX_NEUTRAL(int WorldFeatures::CountInSoulRefine(int, int), "CountInSoulRefine", return 0)
YX_NEUTRAL(bool WorldFeatures::IsReplenishGemSlotOpen(int), "Replenish", return false)
YX_NEUTRAL(int WorldFeatures::GetPkMapKind(), "PkMapKind", return 0)
YX_NEUTRAL(void WorldFeatures::DrawCoolDownMask(int, const Rect&), "DrawCoolDownMask", return)
YX_NEUTRAL(int64_t WorldFeatures::GetHonourPoints(), "HonourPoints", return 0)
YX_NEUTRAL(int64_t WorldFeatures::GetExchangePoints(), "ExchangePoints", return 0)
YX_NEUTRAL(bool WorldFeatures::IsOnFamilyExchangeList(int), "FamilyExchange", return false)
YX_NEUTRAL(bool WorldFeatures::IsWardrobeItem(int), "MagicStore", return false)
YX_NEUTRAL(bool WorldFeatures::IsWardrobeCostumeActive(int), "MagicStore", return false)
YX_NEUTRAL(bool WorldFeatures::FindRackGoods(const CItem&, RackGoods&), "FindRackGoods", return false)
YX_NEUTRAL(bool WorldFeatures::HasFuseStones(), "PvpRefine", return false)
YX_NEUTRAL(CItem* WorldFeatures::FindChatLinkItem(int), "ChatItemLinks", return nullptr)
YX_NEUTRAL(bool WorldFeatures::IsArenaLocked(), "ArenaRoom", return false)
YX_NEUTRAL(bool WorldFeatures::CheckEquipRequirements(int, int), "CheckEquipRequirements", return true)
YX_NEUTRAL(int WorldFeatures::GetWardrobeCapacity(), "MagicStore", return 0)
YX_NEUTRAL(int WorldFeatures::GetWardrobeSlotPart(int), "MagicStore", return -1)
YX_NEUTRAL(int WorldFeatures::GetPropertyBarB(int, int), "MagicStore", return -1)
YX_NEUTRAL(int WorldFeatures::GetWardrobeBarLevel(int), "MagicStore", return 0)
YX_NEUTRAL(void WorldFeatures::SendWardrobeOp(int, int, int, int), "MagicStore", return)
YX_NEUTRAL(void WorldFeatures::SetPendingWardrobePut(int, int, int), "MagicStore", return)
YX_NEUTRAL(void WorldFeatures::SendPendingWardrobePut(), "MagicStore", return)
YX_NEUTRAL(bool WorldFeatures::IsPetOnCircle(int), "PetCircle", return false)
YX_NEUTRAL(int32_t WorldFeatures::GetPetCircleMonster(int), "PetCircle", return 0)
YX_NEUTRAL(bool WorldFeatures::CanWearTimeLimited(int, int), "TimeLimitedItems", return false)
YX_NEUTRAL(void WorldFeatures::RememberTimeLimitedWear(int, int), "TimeLimitedItems", return)
#undef YX_NEUTRAL

void SetWorldFeatures(WorldFeatures* features) { g_features = features ? features : &g_defaultFeatures; }
// Fetch it again for each use: a reference kept across SetWorldFeatures still names the earlier
// object, which its owner may since have destroyed.
WorldFeatures& Features() { return *g_features; }
