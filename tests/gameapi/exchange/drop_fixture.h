#pragma once
// Drop cases: the item-slot fixture with the wardrobe, pet circle and
// time-limited answers a case sets, the game events it raises, and a drop
// helper that records what the player was told.
#include <map>
#include <string>
#include <vector>

#include "gameapi/exchange/slot_drop.h"
#include "tests/gameapi/slots/slots_fixture.h"
#include "tests/support/ui_event_record.h"
#include "world/item/item.h"

namespace apitest {

class DropFeatures : public SlotFeatures {
public:
    int capacity = 10;
    int slotPart = 3, barA = 3, barB = 3, barLevel = 1;
    bool onCircle = false, canWear = true;
    int pkFactor = 100;
    bool inArena = false;
    int GetWardrobeCapacity() override { return capacity; }
    bool IsWardrobeItem(int id) override { return id == 10141; }
    int GetWardrobeSlotPart(int) override { return slotPart; }
    int GetPropertyBarA(int, int) override { return barA; }
    int GetPropertyBarB(int, int) override { return barB; }
    int GetWardrobeBarLevel(int) override { return barLevel; }
    void SendWardrobeOp(int op, int id, int from, int to) override {
        calls.push_back("Wardrobe " + std::to_string(op) + " " + std::to_string(id) + " " + std::to_string(from) +
                        " " + std::to_string(to));
    }
    void SetPendingWardrobePut(int from, int to, int id) override {
        calls.push_back("PendingPut " + std::to_string(from) + " " + std::to_string(to) + " " + std::to_string(id));
    }
    void SendPendingWardrobePut() override { calls.push_back("SendPut"); }
    bool IsPetOnCircle(int) override { return onCircle; }
    bool CanWearTimeLimited(int, int) override { return canWear; }
    void RememberTimeLimitedWear(int from, int to) override {
        calls.push_back("RememberWear " + std::to_string(from) + " " + std::to_string(to));
    }
    std::map<int, RackGoods> rack;  // mall goods by item id
    bool FindRackGoods(const CItem& item, RackGoods& out) override {
        auto it = rack.find(item.id);
        if (it == rack.end()) return false;
        out = it->second;
        return true;
    }
    int GetPkPriceFactor(int) override { return pkFactor; }
    bool IsInArenaRoom() override { return inArena; }
};

class DropEvents : public SlotEvents {
public:
    std::vector<std::string> raised;  // "1230(65541,小还丹)", "1124(2,1)" ...
    intptr_t DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b) override;
    intptr_t DispatchGameEvent(uint32_t id, const GameEventArgs& args) override;
};

class DropTest : public SlotsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A drop with the icon at (100, 200), 32 by 32; true when it asks.
    bool Drop(int fc, int fs, int tc, int ts, int amount);
    // What the player was told since the last call, lines joined by '|'.
    std::string Said();
    // The requests sent since the last call: "23/7 1 0 3 amount" keeps only
    // the id and first byte ("23/7").
    std::vector<std::string> Sent();
    // The client-info text of a key, as a refusal shows it.
    static std::string Key(const char* key);
    // Marks the item bound (state word bit).
    static void Bind(CItem& item);

    DropFeatures drop;
    DropEvents dropEvents;
    UiEventRecord fired;  // typed UI events: "1,1", "200,3,'大还丹'"
};

}  // namespace apitest
