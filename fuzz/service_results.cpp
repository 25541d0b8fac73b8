// The NPC equipment services on the demo world: message 30 (the service
// dialogs of sub 0 and the results of ops 4-11), the shop's repair lists
// (25 kinds 4, 5, 8) and the item details of 60 reach the real modules
// through the network handlers. Byte 0 picks the message, byte 1 which
// dialog queries are set; the rest is the body, whose first bytes also
// become the attribute bytes of the bag pieces the named-item soul dialogs
// look at. Then every script function and getter, the tooltip texts and the
// custom-drawn furnace kinds run over what the bodies left. No count may
// leave its list and nothing may read past a record or a body. (The soul
// parts, ring soul and Taiji messages are soul_part_msgs'.)
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "features/base/feature_modules.h"
#include "features/items/pvp_refine.h"
#include "features/items/refine_furnace.h"
#include "features/items/repair.h"
#include "features/items/replenish.h"
#include "features/items/upgrade.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/soul_pieces.h"
#include "fuzz/world_msgs_common.h"
#include "gfx/rect.h"
#include "ui/script/script_host.h"
#include "world/game_event.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {

// The dialogs' queries answer what the input says.
class Queries : public GameEventSink {
public:
    int GetGlobalQuery(int index) override { return index >= 0 && index < 64 && (bits >> (index % 16)) & 1 ? 1 : 0; }
    uint32_t bits = 0;
};

struct ServiceWorld {
    FeatureModules hub;
    EquipRepair* repair = nullptr;
    RefineFurnace* furnace = nullptr;
    EquipUpgrade* upgrade = nullptr;
    GemReplenish* replenish = nullptr;
    PvpRefineMgr* pvp = nullptr;
    Queries queries;
};

ServiceWorld& S() {
    static ServiceWorld& s = *new ServiceWorld;
    if (s.pvp) return s;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    s.repair = new EquipRepair();
    s.furnace = new RefineFurnace();
    s.upgrade = new EquipUpgrade();
    s.replenish = new GemReplenish();
    s.pvp = new PvpRefineMgr();
    for (FeatureModule* m : std::initializer_list<FeatureModule*>{s.repair, s.furnace, s.upgrade, s.replenish, s.pvp})
        s.hub.Add(std::unique_ptr<FeatureModule>(m));
    s.hub.Install();
    s.hub.RegisterAll(*w.data->scriptHost());
    SetGameEventSink(&s.queries);
    return s;
}

const char* const kScripts[] = {
    "ReplenishItem(true)", "BeatAwayItem(0)", "BeatAwayItem(2)", "EndPlayBeatAwayEffect(1)", "ToggleBeatAway(true)",
    "ClearReplenishEquiptment()", "QueryRefineFatherSlot()", "RefineEquipment()", "ClearRefineEquiptment()",
    "RepairItem(2)", "RepairItem(0)", "EndRepair()", "EvolveEquiptment()", "ClearEvolveEquiptment()",
    "PVPRefine()", "PVPExRefine()", "PVPFuse()", "IsPRMaterialFit()", "IsPREquipHasEffect()", "IsPEMaterialFit()",
    "GetPELavelCompare()",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    ServiceWorld& s = S();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    static const int kIds[] = {30, 30, 30, 25, 60};
    const int id = kIds[data[0] % 5];
    // Queries 17-20 and 38-40 (bits 1-4 and 6-8 of the second byte's picture).
    s.queries.bits = static_cast<uint32_t>(data[1]) << 1;
    PlaceSoulPieces(data + 2, size - 2);
    w.client->Dispatch(id, size > 2 ? data + 2 : nullptr, static_cast<int>(size - 2));
    ScriptHost& host = *w.data->scriptHost();
    for (const char* script : kScripts) (void)host.DoString(script);
    s.repair->ShowRepairPrompt();
    FUZZ_CHECK(s.repair->list(0).size() <= 128 && s.repair->list(1).size() <= 128);
    FUZZ_CHECK(s.replenish->holeCount() >= 0 && s.replenish->holeCount() <= 3);
    FUZZ_CHECK(s.furnace->lines().size() <= 3);
    std::string text;
    for (int type : {10, 11, 17, 140, 141, 142}) (void)s.hub.GetTypeText(type, data[0] & 1, text);
    for (int kind : {25, 26, 27, 28}) s.hub.DrawFeatureWidget(kind, Rect{0, 0, 80, 60}, 0);
    for (int c : {1, 2, 3}) {
        for (int slot = 0; slot < 4; ++slot) {
            CItem* item = g_pItemMgr ? g_pItemMgr->GetItem(c, slot) : nullptr;
            if (!item) continue;
            (void)s.pvp->FormatSoulItemName(*item);
            (void)s.pvp->BuildSoulAttribText(*item);
            (void)s.pvp->BuildSoulItemTooltip(item->id);
            (void)s.pvp->GetSoulColorCode(item->id);
            (void)s.pvp->IsItemEligible(*item);
            FUZZ_CHECK(s.pvp->CountPlacedInSoulDialog(c, slot) >= 0);
        }
    }
    return 0;
}
