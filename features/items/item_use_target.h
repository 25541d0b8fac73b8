#pragma once
// Items that take effect on what the player picks next: another item, an
// equipment item, a wardrobe costume, a soul part, a monster or a player, a
// transport destination or a called NPC. One pending state per kind of use,
// each remembered by place and id: at send the place must still hold the
// item, else the use is cancelled and logged.
#include <array>
#include <cstdint>
#include <memory>

#include "features/base/feature_module.h"
#include "features/items/item_place.h"
#include "gameapi/widget_hooks.h"
#include "world/world_features.h"

class CItem;
class CResTable;
struct BoxContext;


namespace itemuse {
inline constexpr int kTransportRecord = 40, kTransportNameAt = 8, kTransportNameBytes = 32;
inline constexpr int kCallNpcRecord = 48, kCallNpcValueAt = 8, kCallNpcNameAt = 12, kCallNpcNameBytes = 36;
inline constexpr int kAvatarArmRecord = 11;
inline constexpr int32_t kNoDestination = -1;
inline constexpr int32_t kToolAnyInlay = 10137, kToolCloakInlay = 12581, kWardrobeItem = 13580;
inline constexpr int kEquipBag = 3, kWardrobe = 45;
inline constexpr int kBoxEquip = 129, kBoxPlayerCard = 121, kBoxPetCard = 122;
inline constexpr int kBoxCode2 = 2, kBoxWardrobeSub = 19;
// The list kinds whose rows name the called NPCs and the pending transport
// item's destinations (hook 17 draws them).
inline constexpr int kRowsCallNpc = 169, kRowsTransport = 170;
inline constexpr int kSubInlaid = 6, kSubEquip = 5, kSubWardrobe = 7, kSubSoulCompose = 9, kSubSoulPlain = 16;
}  // namespace itemuse

class ItemUseTarget final : public FeatureModule, public WorldFeatures, public CursorModes {
public:
    ItemUseTarget();
    ~ItemUseTarget() override;

    const char* Name() const override { return "ItemUseTarget"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // the tables
    bool OnRightPress() override;
    bool ItemUsePending() override { return IsActorUsePending(); }
    bool OnDoubleClickActor(int32_t actorId) override;
    // The firework and pet-card uses waiting for an answer belong to the
    // world being left.
    void OnLeaveWorld() override;

    void LoadTables();
    void LoadTwoHoleAvatarTable();

    // Compose (item on item).
    void BeginComposeUse(int container, int slot, int32_t itemId);
    bool IsComposeUsePending() const { return composePending_; }
    void CancelComposeUse() { composePending_ = false; }
    bool SendComposeUse(int container, int slot, int32_t itemId);

    // Transport and NPC calling.
    void BeginTransportTextUse(int kind, int container, int slot, int32_t itemId);
    bool SendTransportText(const char* text);
    void BeginTransportListUse(int container, int slot, int32_t itemId);
    int CountTransportDestinations(int32_t itemId) const;
    const char* GetTransportDestinationName(int n) const;
    bool SendTransportChoice(int n);
    void BeginCallNpcUse(int container, int slot, int32_t itemId);
    int GetCallNpcCount() const;
    int GetTransportRecordCount() const;
    // Index outside the table: the first record; an empty table: null.
    const uint8_t* GetCallNpcRecord(int index) const;
    bool SendCallNpcChoice(int index);

    // Experience cards waiting for their box (bag 1).
    void SetPlayerExpCardUse(int slot, int32_t targetId);
    void SetPetExpCardUse(int slot, int32_t targetId);
    bool ConfirmPlayerExpCardUse();
    bool ConfirmPetExpCardUse();

    void SetChosenTarget(int container, int slot, int32_t itemId) { chosen_ = {container, slot, itemId}; }
    void GetChosenTarget(int& container, int& slot, int32_t& itemId) const;

    // Use on an actor.
    void BeginActorUse(int container, int slot, bool monsterOnly);
    bool IsActorUsePending() const { return actorPending_; }
    void CancelActorUse() { actorPending_ = false; }
    void UseOnActor(int32_t actorId);

    // Use on equipment.
    void BeginEquipUse(int container, int slot, int32_t itemId);
    bool IsEquipUsePending() const { return plainEquip_ || holyFire_ || magicCloak_ || inlaidTool_; }
    bool IsHolyFireUsePending() const { return holyFire_; }
    bool IsMagicCloakUsePending() const { return magicCloak_; }
    bool IsInlaidEquipItemPending() const { return inlaidTool_; }
    void CancelEquipUse() { plainEquip_ = holyFire_ = magicCloak_ = inlaidTool_ = false; }
    bool CheckEquipUseTarget(const CItem* item, int container);
    bool SendEquipUse(int container, int slot, int32_t itemId, int sub);
    bool IsTwoHoleAvatarItem(int32_t itemId) const;
    bool IsWeaponLookCloakItem(int32_t itemId) const;
    static bool IsInlaidToolItemId(int32_t itemId) { return itemId == itemuse::kToolCloakInlay; }

    // Magic wardrobe.
    void BeginWardrobeUse(int container, int slot, int32_t itemId);
    static bool IsWardrobeItemId(int32_t itemId) { return itemId == itemuse::kWardrobeItem; }
    bool IsWardrobeItemPending() const { return wardrobePending_; }
    void CancelWardrobeItemUse() { wardrobePending_ = false; }
    bool SendWardrobeUse(int container, int slot, int32_t itemId, int sub);

    // Soul parts, by the member table (the named operations below wrap these).
    static bool IsSoulComposeItemId(SoulItemKind part, int32_t itemId) { return itemId == SoulMember(part).composeItem; }
    bool IsSoulItemPending(SoulItemKind part) const { return Soul(part).plain || Soul(part).compose; }
    bool IsSoulComposeItem(SoulItemKind part) const { return Soul(part).compose; }
    void CancelSoulItemUse(SoulItemKind part) { soul_[static_cast<size_t>(part)] = {}; }
    bool IsSoulTargetItem(SoulItemKind part, const CItem* item) const;
    bool SendSoulItemUse(SoulItemKind part, int container, int slot, int32_t itemId, int sub);

#define YX_SOUL_PART_OPS(Name)                                                                                  \
    void Begin##Name##ItemUse(int c, int s, int32_t id) { BeginSoulItemUse(SoulItemKind::Name, c, s, id); }               \
    static bool Is##Name##ComposeItemId(int32_t id) { return IsSoulComposeItemId(SoulItemKind::Name, id); }               \
    bool Is##Name##ItemPending() const { return IsSoulItemPending(SoulItemKind::Name); }                                  \
    bool Is##Name##ComposeItem() const { return IsSoulComposeItem(SoulItemKind::Name); }                                  \
    void Cancel##Name##ItemUse() { CancelSoulItemUse(SoulItemKind::Name); }                                               \
    bool Is##Name##TargetItem(const CItem* item) const { return IsSoulTargetItem(SoulItemKind::Name, item); }             \
    bool Send##Name##ItemUse(int c, int s, int32_t id, int sub) { return SendSoulItemUse(SoulItemKind::Name, c, s, id, sub); }
    YX_SOUL_PART_OPS(FaceSoul)
    YX_SOUL_PART_OPS(CapSoul)
    YX_SOUL_PART_OPS(NeckRing)
    YX_SOUL_PART_OPS(GloveSoul)
    YX_SOUL_PART_OPS(ClothSoul)
    YX_SOUL_PART_OPS(ShoeRing)
    YX_SOUL_PART_OPS(WingSoul)
#undef YX_SOUL_PART_OPS

    // Box answers (code, sub) with what the box asked about.
    void AnswerEquipBox(bool yes, const BoxContext& context);
    void AnswerWardrobeBox(bool yes, const BoxContext& context);
    void AnswerSoulBox(SoulItemKind part, bool yes, const BoxContext& context);
    void AnswerCardBox(bool pet, bool yes);

    // WorldFeatures: the console's item commands.
    bool SendTranInfoPkg(const char* text) override { return SendTransportText(text); }
    bool SendTranPkg(int n) override { return SendTransportChoice(n); }
    bool SendCallNpcPkg(int n) override { return SendCallNpcChoice(n); }
    // WorldFeatures: the rows of the NPC-call and destination lists.
    bool GetListRow(int kind, int index, ListRow& row) override;
    bool CancelMagicCard() override;

    // WorldFeatures: the item use and the item slots' picks.
    void BeginActorUse(int container, int slot, int mode) override { BeginActorUse(container, slot, mode == 1); }
    void BeginItemUse(ItemUseMode mode, int kind, int container, int slot, int itemId) override;
    void BeginSoulItemUse(SoulItemKind part, int container, int slot, int itemId) override;
    int CountTransportEntries(int itemId) override { return CountTransportDestinations(itemId); }
    int CountCallNpcs() override { return GetCallNpcCount(); }
    void RememberExpCard(bool pet, int slot, int target) override;
    bool GetUseTargetRef(int which, int& container, int& slot) override;
    bool SendItemOnItem(int container, int slot) override;
    bool IsSoulItemUsePending(SoulItemKind part) override;
    bool PickSoulItemTarget(SoulItemKind part, int container, int slot) override;
    bool PickEquipUseTarget(int container, int slot) override;
    bool IsWardrobePickPending() override { return wardrobePending_; }
    bool PickWardrobeTarget(int container, int slot) override;

    // CursorModes
    bool ItemOnItemPending() override { return composePending_; }
    int SoulItemUsesPending() override;
    bool UseOnActorPending() override { return actorPending_; }
    bool UseOnEquipPending() override { return IsEquipUsePending() || wardrobePending_; }

private:
    struct SoulFlags {
        bool plain = false, compose = false;
    };
    const SoulFlags& Soul(SoulItemKind p) const { return soul_[static_cast<size_t>(p)]; }
    // The used item, still where it was; else the use is dropped and logged.
    bool StillThere(const ItemPlaceRef& used, const char* what) const;
    const uint8_t* TransportRecord(int n) const;
    ItemPlaceRef TargetOf(const BoxContext& context) const;

    bool composePending_ = false;
    ItemPlaceRef compose_, transportText_, transportList_, callNpc_;
    int32_t transportKind_ = 0;
    std::unique_ptr<CResTable> transport_, callNpcs_, twoHole_;
    ItemPlaceRef petCard_, playerCard_;
    int32_t cardTarget_ = 0;
    ItemPlaceRef chosen_;
    bool actorPending_ = false;
    ItemPlaceRef actorItem_;
    bool monsterOnly_ = false;
    bool plainEquip_ = false, holyFire_ = false, magicCloak_ = false, inlaidTool_ = false;
    ItemPlaceRef equipTarget_;
    bool wardrobePending_ = false;
    ItemPlaceRef wardrobe_;
    ItemPlaceRef soulItem_;
    std::array<SoulFlags, kSoulMemberCount> soul_{};
    int32_t inlaidToolId_ = 0;
};
