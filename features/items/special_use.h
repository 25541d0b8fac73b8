#pragma once
// The special-use cursor: an item that works on another item of the bags
// (466 restores an equipment's durability, 467 unbinds it). Using it turns
// the cursor on; a click on the target asks box 1/15; yes sends request 30.
// Both items are kept by place and id, never by pointer: an answer after
// either moved sends nothing.
#include <cstdint>
#include <memory>
#include <set>

#include "features/base/feature_module.h"
#include "features/items/item_place.h"
#include "gameapi/widget_hooks.h"
#include "world/world_features.h"

class CResTable;
class CItem;
struct BoxContext;

inline constexpr int32_t kSpecialRepair = 466;
inline constexpr int32_t kSpecialUnbind = 467;
inline constexpr const char* kSpecialUseCursor = "res\\uires\\cursor\\PreAttackM.gsa";

class ItemSpecialUse final : public FeatureModule, public WorldFeatures, public CursorModes {
public:
    static constexpr int kFunctionsAt = 136, kFunctionCount = 6, kFunctionSize = 10;
    static constexpr int kBoxCode = 1, kBoxSub = 15;

    ItemSpecialUse();
    ~ItemSpecialUse() override;
    static ItemSpecialUse* Instance();

    const char* Name() const override { return "SpecialUse"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // loads the table
    bool OnRightPress() override;
    // Leaving the world ends a pick, as a right press does.
    void OnReturnToLogin() override { Reset(); }

    void LoadTable();
    // The item's special function in a bag place (0: none).
    int32_t FunctionAt(int container, int slot) const;
    // The first handled code of a record's function list (0 ends it).
    int32_t FunctionOf(const uint8_t* record) const;
    bool IsSpecialUseItem(int container, int slot) const { return FunctionAt(container, slot) != 0; }
    void Begin(int container, int slot);
    bool IsPickingTarget() const { return special_.IsSet() && !target_.IsSet(); }
    void DrawCursor(int x, int y);
    void ChooseTarget(int container, int slot);
    void Confirm();
    void Reset();
    void Update() {}

    const CResTable* table() const { return table_.get(); }
    int32_t mode() const { return mode_; }
    const ItemPlaceRef& special() const { return special_; }
    const ItemPlaceRef& target() const { return target_; }

    // CursorModes
    bool DrawSpecialUseCursor(int x, int y) override;

    // WorldFeatures: the item slots' questions.
    bool IsSpecialUsePicking() override { return IsPickingTarget(); }
    bool IsSpecialUseItem(int itemId) override;
    void BeginSpecialUse(int container, int slot) override { Begin(container, slot); }
    bool SpecialUsePickSlot(int container, int slot) override;

private:
    std::unique_ptr<CResTable> table_;
    std::set<int32_t> functions_;
    ItemPlaceRef special_, target_;
    int32_t mode_ = 0;
};
