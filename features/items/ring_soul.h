#pragma once
// Ring souls (consumables, container 1) are unsealed or split at an NPC. The
// server opens the dialog (message 90 sub 5 kind 1), the player drops a ring
// soul onto the target slot or the server places one (kind 2); the module
// shows its copy, the essence it needs with what the player holds and, for a
// split, the two parts it splits into. The placed item is kept as its place
// in the consumables bag and found again when the request leaves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"

class CItem;
class CResTable;

namespace ringsoul {
inline constexpr int kBag = 1, kTarget = 14, kMaterial = 43, kParts = 44;
inline constexpr int kRequest = 90, kSub = 5;
inline constexpr int kOpUnseal = 2, kOpSplit = 3, kOpRelease = 4;
inline constexpr int kKindOpen = 1, kKindPlace = 2, kKindClear = 3;
inline constexpr int kModeUnseal = 1, kModeSplit = 2;
inline constexpr int kNpcState = 10, kNpcAction = 12;
inline constexpr int kUiEvent = 261;
// Event 261's numbers.
inline constexpr int kUnsealShort = 1, kSplitShort = 2, kUnsealShown = 3, kUnsealOpened = 4, kSplitOpened = 5,
                     kEmptied = 6;
inline constexpr int kLiftRecord = 92, kLiftIds = 10, kLiftMaterial = 84;
inline constexpr int kSplitRecord = 12;
// ov_combine.bin: the result id and the first two materials.
inline constexpr int kCombineRecord = 136, kCombineResult = 12, kCombineParts = 30, kCombinePartSize = 4;
// ov_arm.bin: six card ids.
inline constexpr int kArmCards = 227, kArmCardCount = 6, kArmCardStep = 4, kArmRecord = 330;
inline constexpr int kCopiedAttribs = 34;
}  // namespace ringsoul

class RingSoulModule final : public FeatureModule, public WorldMessageFeatures {
public:
    RingSoulModule();
    ~RingSoulModule() override;

    const char* Name() const override { return "RingSoul"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // binds and loads the three tables
    void OnRunEnd() override { ReleaseContext(); }

    // Message 90 sub 5 from the byte after the sub-type.
    void OnRingSoulMessage(const uint8_t* body, int length);
    bool OnItemDrop(int fromContainer, int fromSlot, int toContainer);

    // Script functions.
    void Handle(int what);  // 1 unseal, 2 split
    void ClearUi();
    std::string GetPropertyText() const;
    void Release();
    int GetSynItemsCount() const;

    void ClearSlots();
    void ReleaseContext() { context_.reset(); }
    bool HasContext() const { return context_.has_value(); }
    int mode() const { return mode_; }
    // The placed ring soul, found again at its place (null: none or gone).
    CItem* Placed() const;

    // WorldMessageFeatures
    void OnRingSoul(const uint8_t* body, int length) override { OnRingSoulMessage(body, length); }

private:
    struct Context {
        bool placed = false;
        int slot = -1;        // where the item lies in the consumables bag
        int sourceSlot = -1;  // what the request names
        int32_t id = 0;
    };
    bool SetTarget(const CItem& item);
    const uint8_t* FindLift(int32_t id) const;
    const uint8_t* FindSplit(int32_t id) const;
    const uint8_t* FindCombine(int32_t id) const;
    bool ShowTargetAndMaterial(const CItem& item);

    std::optional<Context> context_;
    std::unique_ptr<CResTable> lift_, split_, combine_;
    int mode_ = 0;
    int32_t materialId_ = 0, materialCount_ = 0;
    bool dropAdded_ = false;
};
