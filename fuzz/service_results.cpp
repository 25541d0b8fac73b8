// The NPC equipment services on the demo world: message 30 (the service
// dialogs of sub 0 and the results of ops 4-11), the shop's repair lists
// (25 kinds 4, 5, 8), the item details of 60, the soul parts' message 1114
// and message 90 subs 5 (ring soul) and 18 (Taiji forge and points) reach
// the real modules through the network handlers. Byte 0 picks the message
// and which dialog queries are set; the rest is the body, whose first bytes
// also become the soul fields of a cap piece and the holes of a Taiji piece
// in the bags. Then every script function and
// getter, the tooltip texts and the custom-drawn furnace kinds run over
// what the bodies left. No count may leave its list and nothing may read
// past a record or a body.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/items/pvp_refine.h"
#include "features/items/refine_furnace.h"
#include "features/items/repair.h"
#include "features/items/replenish.h"
#include "features/items/ring_soul.h"
#include "features/items/soul_parts.h"
#include "features/items/taiji_forge.h"
#include "features/items/taiji_points.h"
#include "features/items/upgrade.h"
#include "fuzz/fuzz_check.h"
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
    SoulPartModule* souls[soulparts::kMembers] = {};
    RingSoulModule* ring = nullptr;
    TaijiForge* forge = nullptr;
    TaijiPoints* points = nullptr;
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
    s.ring = new RingSoulModule();
    s.hub.Add(std::unique_ptr<FeatureModule>(s.ring));
    for (int m = 0; m < soulparts::kMembers; ++m) {
        s.souls[m] = new SoulPartModule(m);
        s.hub.Add(std::unique_ptr<FeatureModule>(s.souls[m]));
    }
    s.points = new TaijiPoints();
    s.forge = new TaijiForge();
    s.hub.Add(std::unique_ptr<FeatureModule>(s.points));
    s.hub.Add(std::unique_ptr<FeatureModule>(s.forge));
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
    "HandleCapSoul(0)", "HandleCapSoul(1)", "HandleFaceSoul(2)", "HandleShoeRing(3)", "HandleWingSoul(9)",
    "GetCapSoulInfos()", "GetShoeRingInfo()", "GetClothSoulLevel()", "IsPerfectNeckRing()", "IsExchange()",
    "ClearGloveSoulUI()", "HandleRingSoul(1)", "HandleRingSoul(2)", "GetRingSoulPropertys()", "GetSynItemsCount()",
    "GetItemHoleNumber()", "GetItemHoleInfo()", "GetXieLianResult()", "GetNeedMoney(1, 1, 1, 1, 1, 1, 1)",
    "GetXiLianItemNumber(0)", "IsBindItem()", "GetJianDingHoleNumber()", "GetHoleAttr(6)", "JianDing(0)",
    "XiLian(1, 0, 1, 0, 1, 0, 1, 0)", "TiHuan(3)", "Taiji_getPoint(5)", "Taiji_getNeedExp()", "Taiji_assignPoint()",
    "Taiji_incPoint(0)", "Taiji_decPoint(0)", "Taiji_confirmPoint()",
};

// The bag pieces the soul dialogs and the forge take: a cap piece (bag 3
// slot 0), a Taiji piece (slot 1) and a ring soul (bag 1 slot 0), whose
// soul fields and holes are the input's bytes.
void PlacePieces(const uint8_t* data, size_t size) {
    if (!g_pItemMgr || !g_pItemMgr->GetContainer(3)) return;
    const size_t n = std::min<size_t>(size, 37);
    CItem* cap = g_pItemMgr->GetContainer(3)->SetAt(0, 2102, kItemBag, 1);
    CItem* taiji = g_pItemMgr->GetContainer(3)->SetAt(1, 2120, kItemBag, 1);
    CItem* ring = g_pItemMgr->GetContainer(1)->SetAt(0, 3810, kItemBag, 1);
    for (CItem* item : {cap, taiji, ring})
        if (item) std::memcpy(item->MutableAttribs() + itemattr::kSoulCount, data, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    ServiceWorld& s = S();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    static const int kIds[] = {30, 30, 30, 25, 60, 1114, 1114, 90};
    const int id = kIds[data[0] % 8];
    // Queries 17-20 and 38-40 (bits 1-4 and 6-8 of the second byte's picture).
    s.queries.bits = static_cast<uint32_t>(data[1]) << 1;
    PlacePieces(data + 2, size - 2);
    if (id == 90) {
        // Sub 5 or 18 by the top bit of byte 0, then the body.
        std::vector<uint8_t> body(data + 1, data + size);
        body[0] = data[0] & 0x80 ? 18 : 5;
        w.client->Dispatch(id, body.data(), static_cast<int>(body.size()));
    } else {
        w.client->Dispatch(id, size > 2 ? data + 2 : nullptr, static_cast<int>(size - 2));
    }
    // Drops into the soul dialogs and the forge.
    const int from = data[1] & 3, to = data[1] & 4 ? 14 : 49 + (data[1] >> 3 & 1);
    (void)s.ring->OnItemDrop(from, 0, to);
    for (SoulPartModule* m : s.souls) (void)m->OnItemDrop(from, 0, to);
    (void)s.forge->OnItemDrop(from, data[1] >> 4 & 1, to);
    ScriptHost& host = *w.data->scriptHost();
    for (const char* script : kScripts) (void)host.DoString(script);
    s.repair->ShowRepairPrompt();
    FUZZ_CHECK(s.repair->list(0).size() <= 128 && s.repair->list(1).size() <= 128);
    FUZZ_CHECK(s.replenish->holeCount() >= 0 && s.replenish->holeCount() <= 3);
    FUZZ_CHECK(s.furnace->lines().size() <= 3);
    for (int slot = 0; slot < 6; ++slot) FUZZ_CHECK(s.points->GetPoint(slot) >= -65536 && s.points->GetPoint(slot) <= 65536 * 2);
    FUZZ_CHECK(s.forge->mode() >= -128 && s.forge->mode() < 128);
    if (CItem* cap = g_pItemMgr ? g_pItemMgr->GetItem(3, 0) : nullptr) {
        FUZZ_CHECK(soulparts::SoulCount(*cap) >= 0 && soulparts::SoulCount(*cap) <= 6);
        FUZZ_CHECK(TaijiForge::HoleCount(*cap) >= 0 && TaijiForge::HoleCount(*cap) <= 7);
        for (int part = 0; part < soulparts::kMembers; ++part) {
            std::string info;
            int perfect = 0;
            (void)s.hub.GetSoulInfoText(part, *cap, data[0] & 1, perfect, info);
            FUZZ_CHECK(info.size() < 4096 && perfect >= 0 && perfect <= 15);
        }
        for (SoulPartModule* m : s.souls) FUZZ_CHECK(m->AttribText().size() < soulparts::kTextSize);
    }
    (void)s.ring->GetPropertyText();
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
