#pragma once
// The pet circle: five holes loaded with pets of the pet bag for an
// attribute bonus, a blessing that adds bonus attributes, and a look at
// another player's circle. The server owns the circle; the client keeps the
// last two states of each, answers the window from them and sends the
// player's commands as request 90 sub 26.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"
#include "world/world_features.h"

class CResTable;
class CItem;
struct lua_State;

namespace petcircle {
inline constexpr int kHoles = 5, kEntry = 13, kOthersEntry = 47, kBonusSlots = 6, kBonusSize = 5;
inline constexpr int kCircleSize = 73, kBlessingSize = 17, kOthersSize = 243;
inline constexpr int kInitialSize = kCircleSize + kBlessingSize;  // 90
inline constexpr int kSub = 26, kMessage = 90;
// Message 90 sub 26 (after the sub byte): result, operation, then states.
inline constexpr int kResultAt = 0, kOpAt = 2, kStateAt = 3, kBlessingAt = kStateAt + kCircleSize;
inline constexpr int kOpQuery = 1, kOpClear = 3, kOpLoad = 4, kOpUnload = 5, kOpBless = 6, kOpChoose = 7,
                     kOpPay = 9, kOpLastOwn = 10, kOpNothing = 11, kOpOthers = 12;
// ov_pet_circledesc.bin.
inline constexpr int kDescText = 0, kDescTextSize = 32, kDescLevel = 32, kDescLimits = 37, kDescAttr = 57,
                     kDescK = 61, kDescRecordMin = 77;
// ov_card.bin: the card's attribute id and value.
inline constexpr int kCardAttr = 37, kCardValue = 41, kCardRecordMin = 43;
inline constexpr int kNameBytes = 32;
inline constexpr const char* kOwnPage = "UI.children.gameui.UpdatePetCircleDlg()";
inline constexpr const char* kOthersPage = "UI.children.gameui.UpdateOthersPetCircleDlg()";
}  // namespace petcircle

struct CircleEntry {
    int hole = 0;
    int32_t id1 = 0, id2 = 0, monster = 0;
    int level = 0;                      // others' circle only
    std::array<int16_t, 6> bonusType{}, bonusValue{};
    std::array<uint8_t, 6> bonusQuality{};
    bool divine = false;                // others' circle only
};

struct CircleState {
    int level = 0, attrType = 0, loadedCount = 0;
    int32_t circleValue = 0;
    std::array<CircleEntry, petcircle::kHoles> entries{};
    // Own (73 bytes) or another player's (243 bytes) layout.
    static CircleState Read(const uint8_t* p, int length, bool others);
};

struct BlessingState {
    int state = 0;
    int32_t time = 0;
    struct Result {
        int16_t type = 0, value = 0;
        uint8_t quality = 0;
    } results[2];
    static BlessingState Read(const uint8_t* p, int length);
};

class PetCircle final : public FeatureModule, public WorldFeatures {
public:
    PetCircle();
    ~PetCircle() override;
    static PetCircle* Instance();
    const char* Name() const override { return "PetCircle"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;

    void SetInitialState(const uint8_t* block, int length);
    void HandleCircleMessage(const uint8_t* body, int length);
    void RefreshOwnCircle();
    void RefreshOthersCircle();

    const CircleState& own() const { return currentOwn_; }
    const CircleState& others() const { return currentOthers_; }
    const BlessingState& blessing() const { return currentBlessing_; }
    int32_t holeMonster(int hole) const { return hole >= 0 && hole < petcircle::kHoles ? holeMonster_[hole] : 0; }
    int32_t attrLimit() const { return attrLimit_; }

    int RecountPets();
    int petCount() const { return petCount_; }
    bool IsLoaded(const CItem& pet) const;
    bool IsHoleLoaded(int hole) const;
    const CircleEntry* OwnEntry(int hole) const;
    // The answers the script functions give.
    bool GetCircleInfo(bool others, std::string& text);
    // Circle value, attribute text and bonus; false when there is no centre.
    bool GetHasCenterPet(bool others, int32_t& value, std::string& attr, int32_t& bonus);
    int PetCircleIsCanLoad(int hole);  // 0: nothing
    int CanUnload(int hole) const;     // -1 nothing, 0 false, 1 true
    void LoadPetCircle(int hole, int index);
    int CountBonusAttributes();
    void SendAttrNumAndTime(int& count, int32_t& limit, int32_t& time);
    void PreJIACHIPetCircle();
    bool GetPetNameAt(int slot, std::string& name);
    bool ShenweiAttr(int hole, bool others, std::string& name, int& value);
    void SendOp(int op);
    void ShowOthersPetCircle(const char* name);
    void ChoosePetCircleAttr(int choice);
    void JiachiMoney();
    void ClearCircle();
    // The bonus tables of the script: a pet item, or a hole of the looked-at circle.
    void PushPetAttr(lua_State* L, const CItem& pet);
    void PushOthersPetAttr(lua_State* L, int hole);

    // WorldFeatures: the pet group and the circle drawing's ids.
    bool IsPetOnCircle(int petSlot) override;
    int32_t GetPetCircleMonster(int slot) override;
    // "//petstate": the selected pet's level, hunger, trust and six
    // attributes as one system line ("当前没有带宠物!" without one).
    bool PetStateCommand(const char* args) override;
    // That text; empty without a selected pet.
    static std::string DescribeSelectedPet();
    // The window's pet list (list kind 196): the pets LoadPetCircle counts,
    // in slot order (text 0 the name, number 0 the slot), then the unload
    // row "卸载" (number 0 -1). Row i is LoadPetCircle's pet index i.
    static constexpr int kPetListRows = 196;
    bool GetListRow(int kind, int index, ListRow& row) override;

    static const char* AttrText(int attrType);
    static const char* BonusText(int type);
    static const char* QualityText(int quality);

private:
    const uint8_t* DescRecord(const CircleState& s) const;
    bool DivineOf(int32_t monster, std::string& name, int& value) const;

    CircleState previousOwn_, currentOwn_, previousOthers_, currentOthers_;
    BlessingState previousBlessing_, currentBlessing_;
    CResTable* descTable_ = nullptr;
    CResTable* cardTable_ = nullptr;
    int32_t blessingTime_ = 0, petCount_ = 0, attrLimit_ = 0;
    int32_t holeMonster_[petcircle::kHoles] = {}, othersHoleMonster_[petcircle::kHoles] = {};
    int32_t chosenHole_ = -1, chosenPet_ = -1;
};
