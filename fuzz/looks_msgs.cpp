// The looks dialogs on the demo world: the other player's equipment
// (message 50), the flying equipment's item details (60) and service
// results (30), the wardrobe's message 90 sub 9 and the character record's
// store block reach the real modules. Byte 0 picks the message; the rest is
// the body. Then every script function, the wardrobe rows and the avatar
// widget run over what the bodies left: no count may leave its list and
// nothing may read past a record or a body.
#include <cstdint>
#include <memory>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/items/fly_equip.h"
#include "features/social/magic_store.h"
#include "features/social/other_player.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "gfx/rect.h"
#include "ui/script/script_host.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/world_features.h"

namespace {

struct LooksWorld {
    FeatureModules hub;
    OtherPlayerView* view = nullptr;
    FlyEquip* fly = nullptr;
    MagicStore* store = nullptr;
};

LooksWorld& L() {
    static LooksWorld& s = *new LooksWorld;
    if (s.store) return s;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    s.view = new OtherPlayerView();
    s.fly = new FlyEquip();
    s.store = new MagicStore();
    for (FeatureModule* m : std::initializer_list<FeatureModule*>{s.view, s.fly, s.store})
        s.hub.Add(std::unique_ptr<FeatureModule>(m));
    s.hub.Install();
    s.hub.RegisterAll(*w.data->scriptHost());
    return s;
}

const char* const kScripts[] = {
    "GetOtherPlayerInfo()", "ShowEquipOther('townsman')", "IsOpenMagicStore()", "SendOpenMsg()",
    "GetOpenItemNumber()", "BuyItemQuad(1)", "GetPropertyLevel(0)", "GetPropertyLevel(4)", "GetPropertyLevel(9)",
    "UpgradeProperty(0)", "UpgradeProperty(7)", "PutInPropertyGrid(0)", "PutInPropertyGrid(-1)",
    "PutInPropertyGrid(250)", "SelectFlyEquip(0)", "SelectFlyEquip(3)", "FlyEquip()", "CancelFlyEquip()",
    "ClearFlyEquip()",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    LooksWorld& s = L();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    const uint8_t* body = size > 1 ? data + 1 : nullptr;
    const int length = static_cast<int>(size - 1);
    switch (data[0] % 5) {
    case 0: w.client->Dispatch(50, body, length); break;
    case 1: w.client->Dispatch(60, body, length); break;
    case 2: w.client->Dispatch(30, body, length); break;
    case 3: {
        // Sub 9 of message 90: the sub-type byte, then the body.
        std::vector<uint8_t> sub(data, data + size);
        sub[0] = 9;
        w.client->Dispatch(90, sub.data(), static_cast<int>(sub.size()));
        break;
    }
    case 4: s.store->OnStoreInfo(body, length); break;
    }
    ScriptHost& host = *w.data->scriptHost();
    for (const char* script : kScripts) (void)host.DoString(script);
    FUZZ_CHECK(s.store->GetCapacity() >= 0 && s.store->GetCapacity() <= magicstore::kSlots);
    for (int c : {magicstore::kStore, magicstore::kBarA, magicstore::kBarB}) {
        CItemContainer* k = g_pItemMgr ? g_pItemMgr->GetContainer(c) : nullptr;
        if (k) FUZZ_CHECK(k->GetCapacity() <= magicstore::kSlots);
    }
    ListRow row;
    for (int index : {-1, 0, 1, 199, 200}) (void)s.hub.GetListRow(magicstore::kListStore, index, row);
    s.hub.DrawFeatureWidget(otherplayer::kWidgetAvatar, Rect{0, 0, 120, 160}, 0);
    return 0;
}
