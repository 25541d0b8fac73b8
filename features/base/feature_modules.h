#pragma once
// The feature modules' hub: the one installed answer of the world's seams
// (WorldFeatures, WorldMessageFeatures, WorldModules), of the game API's
// (CursorModes, TooltipSources) and of ItemServices. A module claims a call
// group with an object of the seam's class that overrides the group's calls;
// the hub forwards each call to the group's owner, or to the seam's neutral
// answer while nobody claimed it. A group has one owner: a second claim is
// refused and logged. Calls several modules share fan out in a fixed order
// (the item dialogs' refresh, the soul-refine step of message 1114, the
// soul-item cursors, server messages joined by more than one module) or are
// routed by a key (list and widget kinds, service dialogs by kind, service
// results by operation, the map-entry modules, tooltip types, soul parts).
// Two world questions no module owns are the hub's own answers: the NPC
// interaction the game data keeps, and the colour of an item quality (the
// game API's colour number in the device's colour table).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "features/base/item_services.h"
#include "gameapi/tooltip_sources.h"
#include "gameapi/widget_hooks.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"
#include "world/world_modules.h"

// Call groups of WorldFeatures.
enum class WorldGroup : int {
    Arena,        // IsInArenaRoom, IsArenaWatching, ArenaSlotByName, GetArenaOwnerName, IsArenaLocked
    LandWar,      // IsLandWarActiveHere, GetLandWarAttacker
    Battlefield,  // GetBattleCamp, IsInBattleFight, HasBattleStatus, Get/SetSavedPkMode
    Shanhe,       // IsShanheInBattle
    Revive,       // OfferRevive
    Pk,           // zone, name colour, own mode, CanAttackPlayer, GetPkPriceFactor, GetPkMapKind
    Family,       // GetFamilyRelation, IsOnFamilyExchangeList
    FamilyLists,  // FamilyFindByName, GetFamilyListItemName, GetFamilyMemberListItemName
    Master,       // HasMasterOrApprentices
    Tasks,        // accept state, level, task NPCs
    PetGrow,      // FindPetGrow, GetPetFruitMaxPoints, PetButlerCare
    Titles,       // IsHonorTitle, GetHonorTitleIcon
    Wardrobe,     // GetAvatarArmValue, GetPropertyBarA/B, IsWardrobeItem, IsWardrobeCostumeActive, capacity,
                  // slot parts, bar levels, the wardrobe requests and the pending put
    Cooldowns,    // IsCoolingDown, SetCoolDownRemaining, HasCoolDownGroup, Start/StopCoolDown, ClearCoolCommand,
                  // DrawCoolDownMask
    ItemCommands, // SendTranInfoPkg, SendTranPkg, SendCallNpcPkg, CancelMagicCard
    Pets,         // PetStateCommand, IsPetOnCircle, GetPetCircleMonster
    ItemUse,      // Begin*Use, counts, exp cards, use-target references and picks
    SpecialUse,   // IsSpecialUsePicking, IsSpecialUseItem, BeginSpecialUse, SpecialUsePickSlot
    Repair,       // RepairPickSlot
    MoveRefine,   // AllowsMove(Refine)
    MoveSoulRefine,  // AllowsMove(SoulRefine), CountInSoulRefine
    MoveUpgrade,  // AllowsMove(Upgrade)
    MoveReplenish,   // AllowsMove(Replenish), IsReplenishGemSlotOpen
    MoveFlyEquip, // AllowsMove(FlyEquip)
    MoveQuiz,     // AllowsMove(Quiz)
    Points,       // GetHonourPoints, GetExchangePoints
    Rack,         // FindRackGoods
    PvpRefine,    // HasFuseStones
    ChatLinks,    // FindChatLinkItem
    EquipChecks,  // CheckEquipRequirements
    TimeLimited,  // CanWearTimeLimited, RememberTimeLimitedWear
    Radio,        // IsRadioEqualizerShown
    Count
};

// Call groups of WorldMessageFeatures.
enum class MessageGroup : int {
    Notices,        // NoticeLogAddText
    Rack,           // MergeRackGoodsStates
    FeatureTimers,  // SetFeatureTimer
    PkMatch,        // SetMatchFlag, IsMatchRunning, OnPkMatchMessage
    Titles,         // OnTitleUpdate, SetTitleLists, SetTitleKind
    Lottery,        // OnLotteryResult
    PkMap,          // OnPkMapEnter, SetPkRecordValues
    FamilyVote,     // OnFamilyVote
    RingSoul,       // OnRingSoul
    ShopExtra,      // OnShopExtraList, OnShopOpened
    Consign,        // OnConsignList
    Pets,           // OnPetModuleMsg, RefusesPetActor, FindSpecialPet
    ShoeRing,       // OnShoeRingRefine
    Revive,         // AddReviveOffer, ClearReviveOffers, ShowNextReviveOffer
    BattleRevive,   // StartReviveCountdown, OnBattleMapEnter, SetHonorPoints
    PWorld,         // IsInPWorld
    Quiz,           // IsQuestionActive, AbortQuestion
    Family,         // OnFamilyResult, HasFamilyHouseRevive, DescribeFamily
    Mail,           // Mail*
    Buddies,        // Buddy*, IsGameBuddy, DescribeGameBuddies, YxAddQueueReset
    Masters,        // SetMasterRequestPending, SetMasterRegistered, OnRegMasterList, DescribeMasters
    ZoneVerify,     // OnZoneVerifyImage, ReleaseZoneVerifyImage
    Tasks,          // Task*, ShowTaskNotice
    Monsters,       // GetMonsterBlockSize
    FightLog,       // AddFightLog
    AutoCombat,     // CountAutoCombatDamage
    Wardrobe,       // OnMagicStoreInfo, OnWardrobeSlot, OnWardrobeBarSlot
    OtherPlayer,    // RefreshOtherPlayer
    TimedItems,     // ResetTimedItems, FindItemAppearance
    ScreenEffects,  // PlayScreenEffectById
    RealName,       // SetRealNameNotice
    Count
};

// Call groups of CursorModes (the soul-item cursors fan out: JoinSoulItemCursor).
enum class CursorGroup : int {
    Repair,      // RepairPick, ResetRepairMode, ShowRepairPrompt
    SpecialUse,  // DrawSpecialUseCursor
    BeatAway,    // BeatAway
    MallPreview, // MallPreview
    ItemUse,     // ItemOnItemPending, UseOnActorPending, UseOnEquipPending
    Count
};

// Call groups of TooltipSources (query types and soul parts are keyed).
enum class TooltipGroup : int {
    NamedSoul,  // FormatSoulItemName, BuildSoulAttribText, GetSoulColorCode, BuildSoulItemTooltip
    Suits,      // BuildSuitTooltip
    Mall,       // GetLimitedGoodsText
    Count
};

// Places in the fixed orders of the shared calls.
enum class ItemDialogRank : int { Refine, Upgrade, Replenish, PvpRefine, Count };
// Message 1114's soul-refine step after the shoe ring.
enum class SoulRefineRank : int { Glove, NeckRing, Wing, Cloth, Face, Cap, Count };
// Modules that share a whole server message, in their order (60: the
// upgrade information, then the flying equipment).
enum class SharedMessageRank : int { First = 0, UpgradeInfo = 0, FlyEquip = 1, Count = 8 };

class FeatureModules final : public WorldFeatures,
                             public WorldMessageFeatures,
                             public WorldModules,
                             public CursorModes,
                             public TooltipSources,
                             public ItemServices {
public:
    static constexpr int kListKinds = 512, kWidgetKinds = 128, kServiceKinds = 64, kTooltipTypes = 256,
                         kSoulParts = 7;

    FeatureModules();
    ~FeatureModules() override;
    FeatureModules(const FeatureModules&) = delete;
    FeatureModules& operator=(const FeatureModules&) = delete;

    // Makes this hub the answer of every seam (null-safe to call twice);
    // Uninstall gives the seams their neutral answers back.
    void Install();
    void Uninstall();

    // Adds a module (in registrar order) and lets it claim its groups.
    void Add(std::unique_ptr<FeatureModule> module);
    // The same for a module owned elsewhere (tests, singletons).
    void Add(FeatureModule& module);
    int ModuleCount() const { return static_cast<int>(modules_.size()); }
    FeatureModule* ModuleAt(int i) const;
    // Binds every module's script names, in the order they were added.
    void RegisterAll(ScriptHost& host);

    // Claims; false (and one log line) when the group or key already has an
    // owner or the key is out of range.
    bool Claim(WorldGroup group, WorldFeatures& owner, const char* module);
    bool Claim(MessageGroup group, WorldMessageFeatures& owner, const char* module);
    bool Claim(CursorGroup group, CursorModes& owner, const char* module);
    bool Claim(TooltipGroup group, TooltipSources& owner, const char* module);
    bool ClaimItemServices(ItemServices& owner, const char* module);
    bool ClaimListRows(int kind, WorldFeatures& owner, const char* module);
    bool ClaimTree(int kind, WorldFeatures& owner, const char* module);
    bool ClaimFeatureWidget(int kind, WorldFeatures& owner, const char* module);
    bool ClaimServiceDialog(int kind, WorldMessageFeatures& owner, const char* module);
    bool ClaimServiceResult(int operation, WorldMessageFeatures& owner, const char* module);
    bool ClaimEntryModule(EntryModule entry, WorldMessageFeatures& owner, const char* module);
    // One of message 1111's feature timers (1..7) for its module; a timer
    // nobody claimed goes to the FeatureTimers group's owner.
    bool ClaimFeatureTimer(int which, WorldMessageFeatures& owner, const char* module);
    bool ClaimTooltipType(int type, TooltipSources& owner, const char* module);
    bool ClaimSoulPart(int part, TooltipSources& owner, const char* module);
    // Fan-outs: one place per rank.
    bool JoinItemDialogs(ItemDialogRank rank, WorldMessageFeatures& owner, const char* module);
    bool JoinSoulRefine(SoulRefineRank rank, WorldMessageFeatures& owner, const char* module);
    bool JoinSoulItemCursor(CursorModes& owner, const char* module);
    // The general queue's requests the hub does not answer itself: 1244
    // (masters), 1442 (land war), 1453 and 1454 (fight team); one owner
    // each. The family module hears every answer after.
    bool ClaimQuestion(uint32_t eventId, FeatureModule& owner);
    bool ClaimFamilyQuestions(FeatureModule& owner);
    // A server message that several modules read: the hub claims it and
    // hands each body to them in rank order.
    bool JoinServerMessage(int id, SharedMessageRank rank, ServerMessageHandler handler, const char* module);

    // Hands a shared message's body to its modules in rank order.
    static void DispatchShared(FeatureModules* hub, int id, const uint8_t* body, int length);

    // ---- WorldFeatures ------------------------------------------------------
    bool IsInArenaRoom() override;
    bool IsArenaWatching() override;
    int ArenaSlotByName(const char* name) override;
    std::string GetArenaOwnerName() override;
    bool IsLandWarActiveHere() override;
    bool GetLandWarAttacker(int32_t& key0, int32_t& key1) override;
    int GetBattleCamp() override;
    bool IsShanheInBattle() override;
    bool IsInBattleFight() override;
    void OfferRevive() override;
    bool HasBattleStatus() override;
    int GetSavedPkMode() override;
    void SetSavedPkMode(int mode) override;
    int GetPkZoneType() override;
    bool InPkZone() override;
    bool IsPkZoneActive() override;
    uint32_t GetPkNameColor(int32_t pkValue) override;
    int GetPkMode() override;
    void ChangePkMode(int mode, bool forced) override;
    bool CanAttackPlayer(int actorId) override;
    int GetPkPriceFactor(int kind) override;
    bool IsRadioEqualizerShown() override;
    int GetFamilyRelation(const char* familyName) override;
    int FamilyFindByName(const char* name) override;
    std::string GetFamilyListItemName(int index) override;
    std::string GetFamilyMemberListItemName(int index) override;
    bool HasMasterOrApprentices() override;
    int GetTaskAcceptState(int taskId) override;
    int CompareTaskLevel(int taskId) override;
    void SetTaskNpc(int taskId, int npcId) override;
    void RemoveTaskNpc(int npcId) override;
    bool HasOpenTaskById(int taskId) override;
    bool HasOpenTaskByName(const char* text) override;
    bool FindPetGrow(int monsterId, PetGrowLooks& out) override;
    int32_t GetPetFruitMaxPoints(bool holy) override;
    void PetButlerCare() override;
    bool IsHonorTitle(int titleId) override;
    int GetHonorTitleIcon(int titleId) override;
    int GetAvatarArmValue(int itemId) override;
    int GetPropertyBarA(int slot, int bar) override;
    int GetNpcInteractState() override;
    int GetNpcInteractNpcId() override;
    uint32_t GetQualityColor(int quality) override;
    bool IsCoolingDown(int skillId) override;
    void SetCoolDownRemaining(int skillId, int ms) override;
    bool HasCoolDownGroup(int itemId) override;
    void StartCoolDown(int itemId) override;
    void StopCoolDown(int id) override;
    bool ClearCoolCommand() override;
    bool SendTranInfoPkg(const char* text) override;
    bool SendTranPkg(int n) override;
    bool SendCallNpcPkg(int n) override;
    bool CancelMagicCard() override;
    bool PetStateCommand(const char* args) override;
    bool GetListRow(int kind, int index, ListRow& row) override;
    bool DrawListRow(int kind, int index, int x, int y) override;
    bool GetTreeChildren(int kind, int64_t node, std::vector<int64_t>& children) override;
    void DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour) override;
    void BeginActorUse(int container, int slot, int mode) override;
    void BeginItemUse(ItemUseMode mode, int kind, int container, int slot, int itemId) override;
    void BeginSoulItemUse(SoulItemKind part, int container, int slot, int itemId) override;
    int CountTransportEntries(int itemId) override;
    int CountCallNpcs() override;
    void RememberExpCard(bool pet, int slot, int target) override;
    bool GetUseTargetRef(int which, int& container, int& slot) override;
    bool SendItemOnItem(int container, int slot) override;
    bool IsSoulItemUsePending(SoulItemKind part) override;
    bool PickSoulItemTarget(SoulItemKind part, int container, int slot) override;
    bool PickEquipUseTarget(int container, int slot) override;
    bool IsWardrobePickPending() override;
    bool PickWardrobeTarget(int container, int slot) override;
    bool IsSpecialUsePicking() override;
    bool IsSpecialUseItem(int itemId) override;
    void BeginSpecialUse(int container, int slot) override;
    bool SpecialUsePickSlot(int container, int slot) override;
    bool RepairPickSlot(int container, int slot) override;
    bool AllowsMove(MoveCheck check, int container, int slot, const CItem& item) override;
    int CountInSoulRefine(int container, int slot) override;
    bool IsReplenishGemSlotOpen(int slot) override;
    int GetPkMapKind() override;
    void DrawCoolDownMask(int id, const Rect& rect) override;
    int64_t GetHonourPoints() override;
    int64_t GetExchangePoints() override;
    bool IsOnFamilyExchangeList(int itemId) override;
    bool IsWardrobeItem(int itemId) override;
    bool IsWardrobeCostumeActive(int itemId) override;
    bool FindRackGoods(const CItem& item, RackGoods& out) override;
    bool HasFuseStones() override;
    CItem* FindChatLinkItem(int id) override;
    bool IsArenaLocked() override;
    bool CheckEquipRequirements(int slot, int position) override;
    int GetWardrobeCapacity() override;
    int GetWardrobeSlotPart(int slot) override;
    int GetPropertyBarB(int slot, int what) override;
    int GetWardrobeBarLevel(int slot) override;
    void SendWardrobeOp(int op, int itemId, int fromSlot, int toSlot) override;
    void SetPendingWardrobePut(int fromSlot, int toSlot, int itemId) override;
    void SendPendingWardrobePut() override;
    bool IsPetOnCircle(int petSlot) override;
    int32_t GetPetCircleMonster(int slot) override;
    bool CanWearTimeLimited(int itemId, int targetSlot) override;
    void RememberTimeLimitedWear(int fromSlot, int toSlot) override;

    // ---- WorldMessageFeatures -------------------------------------------------
    void NoticeLogAddText(const char* text) override;
    void ShowTaskNotice(const char* text) override;
    void MergeRackGoodsStates() override;
    void SetFeatureTimer(int which, int32_t ms) override;
    void SetMatchFlag(bool on) override;
    bool IsMatchRunning() override;
    void OnPkMatchMessage(const uint8_t* body, int length) override;
    void PlayScreenEffectById(int32_t id, int32_t actorId, int32_t ms) override;
    void SetRealNameNotice() override;
    void OnLotteryResult(int32_t prize) override;
    void OnTitleUpdate(const uint8_t* body, int length) override;
    void SetTitleLists(const uint8_t* body, int length) override;
    void OnPkMapEnter(int kind, int option, const uint8_t* block, int length) override;
    void SetTitleKind(int kind) override;
    void OnFamilyVote(int sub, const uint8_t* body, int length) override;
    void OnRingSoul(const uint8_t* body, int length) override;
    void RefreshItemDialogs() override;
    bool OpenServiceDialog(int kind) override;
    void OnServiceResult(int operation, const uint8_t* body, int length) override;
    void OnShopExtraList(const uint8_t* body, int length) override;
    void OnShopOpened() override;
    void OnConsignList(int operation, const uint8_t* body, int length) override;
    void OnPetModuleMsg(int operation, const uint8_t* body, int length) override;
    void OnShoeRingRefine(int kind, const uint8_t* body, int length) override;
    void OnSoulRefineModules(const uint8_t* body, int length) override;
    bool AddReviveOffer(const uint8_t* body, int length) override;
    void ClearReviveOffers() override;
    bool ShowNextReviveOffer() override;
    void StartReviveCountdown() override;
    void OnBattleMapEnter(int camp, int32_t honourPoints) override;
    void SetHonorPoints(int32_t points) override;
    bool IsInPWorld() override;
    bool IsQuestionActive() override;
    void AbortQuestion() override;
    bool HasFamilyHouseRevive() override;
    bool DescribeFamily(const char* name, std::string& out) override;
    bool DescribeGameBuddies(std::string& out) override;
    bool DescribeMasters(std::string& out) override;
    void MailSetOptions(const uint8_t* body, int length) override;
    bool MailOnList(const uint8_t* body, int length, bool whole) override;
    void MailDeleteMail(int32_t id, int flag) override;
    int MailSetBody(const uint8_t* body, int length) override;
    void MailSort() override;
    void MailCheckOldMails() override;
    int MailCountUnflagged() override;
    bool MailHasServerMails() override;
    void MailAddSystemMail(const char* text) override;
    void MailAddLocalNotice(const char* text) override;
    void MailSaveLocal() override;
    void BuddySet(const uint8_t* record) override;
    void BuddyRemove(const uint8_t* record) override;
    void BuddySort() override;
    int BuddyCount() override;
    int BuddyFlags() override;
    bool IsGameBuddy(const char* name) override;
    void SetMasterRequestPending() override;
    void MailDropLocalMails() override;
    void BuddySetListValue(int value) override;
    void YxAddQueueReset() override;
    void SetMasterRegistered(bool on) override;
    void OnRegMasterList(const uint8_t* body, int length) override;
    void OnFamilyResult(int result) override;
    void OnZoneVerifyImage(const uint8_t* body, int length) override;
    void ReleaseZoneVerifyImage() override;
    void TaskClear(int list) override;
    void TaskAdd(const uint8_t* record) override;
    void TaskAddFinished(const uint8_t* entry) override;
    void TaskRemove(int taskId, int list) override;
    void TaskProgress(const uint8_t* block, int length) override;
    void TaskBuildTree(int list) override;
    int TaskIndex(int taskId) override;
    bool RefusesPetActor(int templateId) override;
    bool FindSpecialPet(int templateId, std::string& caption) override;
    void GetMonsterBlockSize(int templateId, int& width, int& height) override;
    void AddFightLog(const FightLogEntry& entry) override;
    void CountAutoCombatDamage(int32_t damage) override;
    void SetPkRecordValues(int32_t first, int32_t second) override;
    void OnMagicStoreInfo(const uint8_t* block, int length) override;
    void OnWardrobeSlot(int slot, int32_t itemId) override;
    void OnWardrobeBarSlot(int bar, int barSlot, int source) override;
    void RefreshOtherPlayer(const char* name) override;
    void ResetTimedItems() override;
    bool FindItemAppearance(int itemId, int32_t& appearance) override;
    void LoadEntryModule(EntryModule module, const uint8_t* body, int length) override;

    // ---- WorldModules: every module, in the order added ----------------------
    void Tick(uint32_t ms) override;
    void TickWorld(uint32_t ms) override;
    void Draw(WorldDrawStage stage) override;
    void OnEnterWorld() override;
    void OnLeaveWorld() override;
    void OnCharacterChosen() override;
    void OnReturnToLogin() override;
    // Trade, team invitation, game and messenger buddies, summons, team
    // leadership, rides and two-person actions are answered here; the
    // claimed events by their owners.
    void AnswerQuestion(const QueuedMsg& current, bool yes) override;
    bool OnRightPress() override;
    void OnLeftButton(bool down) override;
    bool ItemUsePending() override;
    bool OnDoubleClickActor(int32_t actorId) override;

    // ---- CursorModes ------------------------------------------------------------
    bool RepairPick() override;
    void ResetRepairMode() override;
    void ShowRepairPrompt() override;
    bool DrawSpecialUseCursor(int x, int y) override;
    bool BeatAway(bool& picked) override;
    bool MallPreview() override;
    bool ItemOnItemPending() override;
    int SoulItemUsesPending() override;
    bool UseOnActorPending() override;
    bool UseOnEquipPending() override;

    // ---- TooltipSources -----------------------------------------------------------
    bool GetTypeText(int type, int index, std::string& out) override;
    bool GetSoulInfoText(int part, const CItem& item, bool noHeader, int& perfectLevel, std::string& out) override;
    bool FormatSoulItemName(const CItem& item, std::string& out) override;
    void BuildSoulAttribText(const CItem& item, std::string& out) override;
    const char* GetSoulColorCode(const CItem& item) override;
    void BuildSoulItemTooltip(const CItem& item, std::string& out) override;
    void BuildSuitTooltip(const CItem& item, std::string& out) override;
    bool GetLimitedGoodsText(const CItem& item, std::string& out) override;

    // ---- ItemServices -------------------------------------------------------------
    void ClearCoolDowns() override;
    void SetQuestionActive(bool active) override;
    void PlayQuizScreenEffect(int effectId) override;

private:
    template <class Seam>
    struct Slot {
        Seam* owner = nullptr;
        const char* module = nullptr;
    };
    template <class Seam, size_t N>
    using Slots = std::array<Slot<Seam>, N>;

    WorldFeatures& W(WorldGroup g) const;
    WorldMessageFeatures& M(MessageGroup g) const;
    CursorModes& C(CursorGroup g) const;
    TooltipSources& T(TooltipGroup g) const;
    void AddModule(FeatureModule* module);

    // The seams' neutral answers while a group has no owner.
    mutable WorldFeatures noWorld_;
    mutable WorldMessageFeatures noMessages_;
    mutable CursorModes noCursor_;
    mutable TooltipSources noTooltips_;
    mutable ItemServices noItems_;

    Slots<WorldFeatures, static_cast<size_t>(WorldGroup::Count)> world_{};
    Slots<WorldMessageFeatures, static_cast<size_t>(MessageGroup::Count)> messages_{};
    Slots<CursorModes, static_cast<size_t>(CursorGroup::Count)> cursor_{};
    Slots<TooltipSources, static_cast<size_t>(TooltipGroup::Count)> tooltips_{};
    Slot<ItemServices> items_{};
    Slots<WorldFeatures, kListKinds> listRows_{};
    Slots<WorldFeatures, kListKinds> trees_{};
    Slots<WorldFeatures, kWidgetKinds> widgets_{};
    Slots<WorldMessageFeatures, kServiceKinds> serviceDialogs_{};
    Slots<WorldMessageFeatures, kServiceKinds> serviceResults_{};
    Slots<WorldMessageFeatures, static_cast<int>(EntryModule::Rack) + 1> entryModules_{};
    Slots<WorldMessageFeatures, 8> featureTimers_{};
    Slots<TooltipSources, kTooltipTypes> tooltipTypes_{};
    Slots<TooltipSources, kSoulParts> soulParts_{};
    Slots<WorldMessageFeatures, static_cast<size_t>(ItemDialogRank::Count)> itemDialogs_{};
    Slots<WorldMessageFeatures, static_cast<size_t>(SoulRefineRank::Count)> soulRefine_{};
    std::vector<CursorModes*> soulCursors_;
    std::map<uint32_t, FeatureModule*> questions_;
    FeatureModule* familyQuestions_ = nullptr;
    std::map<int, std::array<ServerMessageHandler, static_cast<size_t>(SharedMessageRank::Count)>> sharedMessages_;

    std::vector<std::unique_ptr<FeatureModule>> owned_;
    std::vector<FeatureModule*> modules_;
    bool installed_ = false;
};
