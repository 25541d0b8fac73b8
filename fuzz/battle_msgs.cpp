// The battlefield on the demo world: byte 0 picks message 107 (its
// sub-type byte first), message 111, the map entry's camp and honour fields
// (the first five bytes of the rest) or an item update's honour points, and
// a frame's clock step; the rest is the body. Then every getter and every
// battlefield script function runs: no list may pass its container or its
// bound, no read may pass a body.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/social/battlefield.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "ui/script/script_host.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {

struct BattleWorld {
    FeatureModules hub;
    Battlefield* battle = nullptr;
};

BattleWorld& B() {
    static BattleWorld& s = *new BattleWorld;
    if (s.battle) return s;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    s.battle = new Battlefield();
    s.hub.Add(std::unique_ptr<FeatureModule>(s.battle));
    s.hub.Install();
    s.hub.RegisterAll(*w.data->scriptHost());
    return s;
}

const char* const kScripts[] = {
    "GetBattleStatus()", "IsInBattle()", "IsInBattleDeque()", "GetBattleHonor()", "ViewFieldInfo()",
    "SelectFieldExchgItem(0)", "BattleExchange()", "SelectFieldExchgItem(300)", "BattleExchange()",
    "SelectFieldExchgItem(-2)", "BattleExchange()", "LeaveQue()", "EscapeBattle()", "LockPlayer(0)",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    BattleWorld& s = B();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    const uint8_t* body = size > 1 ? data + 1 : nullptr;
    const int length = static_cast<int>(size - 1);
    switch (data[0] % 4) {
    case 0: w.client->Dispatch(107, body, length); break;
    case 1: w.client->Dispatch(111, body, length); break;
    case 2: {
        uint8_t fields[5] = {};
        if (body) std::memcpy(fields, body, static_cast<size_t>(std::min(length, 5)));
        s.hub.OnBattleMapEnter(static_cast<int8_t>(fields[0]), static_cast<int32_t>(bytes::LoadLe32(fields + 1)));
        break;
    }
    case 3: {
        uint8_t points[4] = {};
        if (body) std::memcpy(points, body, static_cast<size_t>(std::min(length, 4)));
        s.hub.SetHonorPoints(static_cast<int32_t>(bytes::LoadLe32(points)));
        s.hub.StartReviveCountdown();
        break;
    }
    }
    s.battle->TickBattleTimers(static_cast<int32_t>(data[0]) * 1000);
    Battlefield& b = *s.battle;
    FUZZ_CHECK(b.status() >= 0 && b.status() <= 255);
    FUZZ_CHECK(b.fieldInfo().size() <= 127);
    for (int i = -1; i <= static_cast<int>(b.fieldInfo().size()); ++i) {
        ListRow row;
        FUZZ_CHECK(s.hub.GetListRow(Battlefield::kRowFieldInfo, i, row) == (b.GetBattleFieldAt(i) != nullptr));
    }
    std::string tip;
    (void)s.hub.GetTypeText(Battlefield::kTipQueue, 0, tip);
    (void)b.ReviveText();
    (void)b.GetBattleStatusText();
    if (CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(Battlefield::kOfferContainer) : nullptr)
        FUZZ_CHECK(c->CountFilled() <= c->GetCapacity());
    ScriptHost& host = *w.data->scriptHost();
    for (const char* script : kScripts) (void)host.DoString(script);
    return 0;
}
