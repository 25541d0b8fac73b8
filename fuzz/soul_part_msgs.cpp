// The soul dialogs on the demo world: message 1114 through the seven soul
// parts, message 90 sub 5 (ring soul) and sub 18 (Taiji points, then the
// Taiji forge) reach the real modules through the network handlers. Byte 0
// picks the message (0, 1: 1114; 2: 90 sub 5; 3: 90 sub 18), byte 1 the
// drops into the dialogs and whether the cap piece is replaced before the
// getters run; the rest is the body, whose first bytes also become the soul
// fields of a cap piece and the holes of a Taiji piece in the bags. Then
// every soul script function and getter and the info texts run over what
// the bodies left. No count may leave its list, nothing may read past a
// record or a body, and a result for a piece that is gone writes nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/items/ring_soul.h"
#include "features/items/soul_parts.h"
#include "features/items/taiji_forge.h"
#include "features/items/taiji_points.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/soul_pieces.h"
#include "fuzz/world_msgs_common.h"
#include "ui/script/script_host.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {

struct SoulWorld {
    FeatureModules hub;
    SoulPartModule* souls[soulparts::kMembers] = {};
    RingSoulModule* ring = nullptr;
    TaijiForge* forge = nullptr;
    TaijiPoints* points = nullptr;
};

SoulWorld& Souls() {
    static SoulWorld& s = *new SoulWorld;
    if (s.points) return s;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    s.ring = new RingSoulModule();
    s.hub.Add(std::unique_ptr<FeatureModule>(s.ring));
    for (int m = 0; m < soulparts::kMembers; ++m) {
        s.souls[m] = new SoulPartModule(m);
        s.hub.Add(std::unique_ptr<FeatureModule>(s.souls[m]));
    }
    s.forge = new TaijiForge();
    s.points = new TaijiPoints();
    s.hub.Add(std::unique_ptr<FeatureModule>(s.points));
    s.hub.Add(std::unique_ptr<FeatureModule>(s.forge));
    s.hub.Install();
    s.hub.RegisterAll(*w.data->scriptHost());
    return s;
}

// Every soul script name: the seven members' six each, the ring soul's, the
// forge's and the points'.
std::vector<std::string> SoulScripts() {
    std::vector<std::string> out;
    for (const soulparts::Member& m : soulparts::kMemberTable) {
        for (int op = 0; op < 4; ++op) out.push_back(std::string(m.names.operation) + "(" + std::to_string(op) + ")");
        for (const char* name : {m.names.attribText, m.names.clearSlots, m.names.level, m.names.perfect})
            out.push_back(std::string(name) + "()");
    }
    for (const char* s : {"IsExchange()", "HandleRingSoul(1)", "HandleRingSoul(2)", "HandleRingSoul(3)",
                          "GetRingSoulPropertys()", "GetSynItemsCount()", "GetItemHoleNumber()", "GetItemHoleInfo()",
                          "GetXieLianResult()", "GetNeedMoney(1, 1, 1, 1, 1, 1, 1)", "GetXiLianItemNumber(0)",
                          "IsBindItem()", "GetJianDingHoleNumber()", "GetHoleAttr(6)", "GetHoleAttr(-1)", "JianDing(0)",
                          "XiLian(1, 0, 1, 0, 1, 0, 1, 0)", "TiHuan(3)", "TiHuan(7)", "Taiji_getPoint(5)",
                          "Taiji_getPoint(6)", "Taiji_getNeedExp()", "Taiji_assignPoint()", "Taiji_incPoint(0)",
                          "Taiji_decPoint(0)", "Taiji_incPoint(-1)", "Taiji_confirmPoint()"})
        out.emplace_back(s);
    // The releases last: they close what the calls above left open.
    for (const soulparts::Member& m : soulparts::kMemberTable) out.push_back(std::string(m.names.release) + "()");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    SoulWorld& s = Souls();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    static const std::vector<std::string> scripts = SoulScripts();
    PlaceSoulPieces(data + 2, size - 2);
    // Drops into the soul dialogs and the forge come before the message, so
    // a result meets a placed piece.
    const int from = data[1] & 3, to = data[1] & 4 ? 14 : 49 + (data[1] >> 3 & 1);
    (void)s.ring->OnItemDrop(from, 0, to);
    for (SoulPartModule* m : s.souls) (void)m->OnItemDrop(from, 0, to);
    (void)s.forge->OnItemDrop(from, data[1] >> 4 & 1, to);
    // A stale piece: the server replaces the placed cap piece first.
    if (data[1] & 0x20) {
        if (CItem* other = g_pItemMgr ? g_pItemMgr->GetContainer(3)->SetAt(0, 2120, kItemBag, 1) : nullptr)
            std::memset(other->MutableAttribs() + itemattr::kSoulCount, 0x5a, 16);
    }
    uint8_t before[16] = {};
    if (const CItem* other = g_pItemMgr ? g_pItemMgr->GetItem(3, 0) : nullptr)
        std::memcpy(before, other->Attribs() + itemattr::kSoulCount, sizeof before);
    const int pick = data[0] & 3;
    if (pick < 2) {
        w.client->Dispatch(1114, size > 2 ? data + 2 : nullptr, static_cast<int>(size - 2));
    } else {
        std::vector<uint8_t> body(data + 1, data + size);
        body[0] = pick == 2 ? 5 : 18;
        w.client->Dispatch(90, body.data(), static_cast<int>(body.size()));
    }
    if (data[1] & 0x20) {
        // Nothing a result carries is written into the item that took the piece's place.
        if (const CItem* other = g_pItemMgr ? g_pItemMgr->GetItem(3, 0) : nullptr)
            FUZZ_CHECK(other->id != 2120 || std::memcmp(before, other->Attribs() + itemattr::kSoulCount, sizeof before) == 0);
    }
    ScriptHost& host = *w.data->scriptHost();
    for (const std::string& script : scripts) (void)host.DoString(script.c_str());
    for (int slot = 0; slot < 6; ++slot)
        FUZZ_CHECK(s.points->GetPoint(slot) >= -65536 && s.points->GetPoint(slot) <= 65536 * 2);
    FUZZ_CHECK(s.forge->mode() >= -128 && s.forge->mode() < 128);
    for (int c : {1, 3})
        for (int slot = 0; slot < 2; ++slot) {
            const CItem* item = g_pItemMgr ? g_pItemMgr->GetItem(c, slot) : nullptr;
            if (!item) continue;
            FUZZ_CHECK(soulparts::SoulCount(*item) >= 0 && soulparts::SoulCount(*item) <= 6);
            FUZZ_CHECK(TaijiForge::HoleCount(*item) >= 0 && TaijiForge::HoleCount(*item) <= 7);
            for (int part = 0; part < soulparts::kMembers; ++part) {
                std::string info;
                int perfect = 0;
                (void)s.hub.GetSoulInfoText(part, *item, data[0] & 4, perfect, info);
                FUZZ_CHECK(info.size() < 4096 && perfect >= 0 && perfect <= 15);
            }
        }
    for (SoulPartModule* m : s.souls) FUZZ_CHECK(m->AttribText().size() < soulparts::kTextSize);
    (void)s.ring->GetPropertyText();
    return 0;
}
