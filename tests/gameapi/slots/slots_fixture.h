/*
 * Stands in for the features, events and requests around the slot code, so a case sets answers
 * first, runs a script call and then reads what was recorded. SlotFeatures answers from public
 * fields and writes actions into calls, SlotEvents keeps chat lines and serves query values, and
 * SlotsTest hooks both up and collects requests.
 */
#pragma once
// Item-slot cases: the demo's item, skill and book tables, a main player in
// the world, a record of every request sent (id and its first bytes), of the
// system lines and of the feature questions the slots ask.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/gameapi/support/gameapi_fixture.h"
#include "world/game_event.h"
#include "world/world_features.h"

class CItem;
class CMainPlayer;

namespace apitest {

// The copy outlives the observer call that gave the record. U8 takes offsets 0..15 and I32 0..12;
// neither checks.
struct SentRequest {
    int id = 0;
    uint8_t bytes[16] = {};
    int U8(int at) const { return bytes[at]; }
    // Lowest byte first: 21 4E 00 00 in hex gives 0x4E21, which is 20001.
    int32_t I32(int at) const { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; }
};

// The answers a case sets and the calls it sees, one text per call.
class SlotFeatures : public WorldFeatures {
public:
    // In the order of the calls. Plain questions such as IsCoolingDown leave no entry, so a test
    // can compare the whole list with the actions it expects.
    std::vector<std::string> calls;
    std::set<int> cooling, coolGroups, specialItems, familyExchange;
    bool specialPicking = false;
    int pkMapKind = 0;
    int64_t honour = 0, exchange = 0;
    int soulRefineCount = 0;
    std::set<int> refusing;  // MoveCheck values that refuse
    // One row of container and slot for each value of which; a negative container means no target.
    int useRef[2][2] = {{-1, -1}, {-1, -1}};
    bool growFound = false;
    int transformItem = 0;
    std::set<int> activeCostumes;  // costumes whose look a wardrobe bar shows
    bool pickPasses = true;
    bool itemOnItemPending = false;
    std::set<int> soulPending;
    bool wardrobePending = false;

    bool IsCoolingDown(int id) override { return cooling.count(id) > 0; }
    bool HasCoolDownGroup(int id) override { return coolGroups.count(id) > 0; }
    void StartCoolDown(int id) override { calls.push_back("StartCoolDown " + std::to_string(id)); }
    void BeginActorUse(int c, int s, int mode) override { Call("BeginActorUse", c, s, mode); }
    void BeginItemUse(ItemUseMode mode, int kind, int c, int s, int id) override {
        Call("BeginItemUse", static_cast<int>(mode), kind, c, s, id);
    }
    void BeginSoulItemUse(SoulItemKind part, int c, int s, int id) override {
        Call("BeginSoulItemUse", static_cast<int>(part), c, s, id);
    }
    int CountTransportEntries(int) override { return 3; }
    int CountCallNpcs() override { return 2; }
    void RememberExpCard(bool pet, int slot, int target) override { Call("RememberExpCard", pet, slot, target); }
    // The mask keeps which inside the two rows. Both outputs are written even when the result is
    // false, so with the defaults the caller gets -1 and -1.
    bool GetUseTargetRef(int which, int& c, int& s) override {
        c = useRef[which & 1][0];
        s = useRef[which & 1][1];
        return c >= 0;
    }
    // Leaves an entry only while itemOnItemPending is set; a declined call is not recorded.
    bool SendItemOnItem(int c, int s) override {
        if (!itemOnItemPending) return false;
        Call("SendItemOnItem", c, s);
        return true;
    }
    bool IsSoulItemUsePending(SoulItemKind part) override { return soulPending.count(static_cast<int>(part)) > 0; }
    // Records the pick before answering, so a refused pick shows in calls too; pickPasses is
    // shared with the equip and wardrobe picks.
    bool PickSoulItemTarget(SoulItemKind part, int c, int s) override {
        Call("PickSoulItemTarget", static_cast<int>(part), c, s);
        return pickPasses;
    }
    bool PickEquipUseTarget(int c, int s) override {
        Call("PickEquipUseTarget", c, s);
        return pickPasses;
    }
    bool IsWardrobePickPending() override { return wardrobePending; }
    bool PickWardrobeTarget(int c, int s) override {
        Call("PickWardrobeTarget", c, s);
        return pickPasses;
    }
    bool IsSpecialUsePicking() override { return specialPicking; }
    bool IsSpecialUseItem(int id) override { return specialItems.count(id) > 0; }
    void BeginSpecialUse(int c, int s) override { Call("BeginSpecialUse", c, s); }
    bool SpecialUsePickSlot(int c, int s) override {
        Call("SpecialUsePickSlot", c, s);
        return true;
    }
    bool RepairPickSlot(int c, int s) override {
        Call("RepairPickSlot", c, s);
        return true;
    }
    // Refuses by kind of check alone: the places and the item are ignored, and an empty refusing
    // lets every move through.
    bool AllowsMove(MoveCheck check, int, int, const CItem&) override {
        return refusing.count(static_cast<int>(check)) == 0;
    }
    int CountInSoulRefine(int, int) override { return soulRefineCount; }
    int GetPkMapKind() override { return pkMapKind; }
    int64_t GetHonourPoints() override { return honour; }
    int64_t GetExchangePoints() override { return exchange; }
    bool IsOnFamilyExchangeList(int id) override { return familyExchange.count(id) > 0; }
    bool IsWardrobeCostumeActive(int id) override { return activeCostumes.count(id) != 0; }
    bool FindPetGrow(int, PetGrowLooks& out) override {
        out.transformItem = transformItem;
        return growFound;
    }
    bool CheckEquipRequirements(int slot, int position) override {
        Call("CheckEquipRequirements", slot, position);
        return true;
    }

private:
    // Casts each value to int and joins them to the name with spaces: Call("RememberExpCard",
    // true, 3, 7) records "RememberExpCard 1 3 7".
    template <class... T>
    void Call(const char* name, T... values) {
        std::string s = name;
        ((s += " " + std::to_string(static_cast<int>(values))), ...);
        calls.push_back(s);
    }
};

// System lines and script queries.
class SlotEvents : public GameEventSink {
public:
    std::vector<std::string> lines;
    std::map<int, int> queries;
    // A null text is kept as an empty line, since a std::string must not be built from a null
    // pointer.
    void AddChatLine(int, int, const char* text, const char*, const char*) override { lines.push_back(text ? text : ""); }
    int GetGlobalQuery(int index) override {
        auto it = queries.find(index);
        return it == queries.end() ? 0 : it->second;
    }
};

class SlotsTest : public GameApiRequestTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Puts count of id into (container, slot).
    CItem* Give(int container, int slot, int id, int count = 1);
    // The UI events fired since the last call ("154(1)" ...).
    std::string TakeFired();

    // SetUp hands out the addresses of features and events, so both must stay in place until
    // TearDown has unhooked them.
    SlotFeatures features;
    SlotEvents events;
    std::vector<SentRequest> requests;
    CMainPlayer* me = nullptr;
};

}  // namespace apitest
