// The mall on the demo world: the rack catalogue and buy result (99), the
// opening at a row (1123), the goods states (112), the jade consignment
// lists (36) and the time-limited list (90 sub 24) reach the real modules
// through the network handlers. Byte 0 picks the message, byte 1 the page,
// cart and preview arguments; the rest is the body. Then every script
// getter runs and the try-on box is drawn over what the bodies left.
#include <cstdint>
#include <cstdio>
#include <string>

#include "features/base/feature_modules.h"
#include "features/items/special_use.h"
#include "features/mall/jade_lists.h"
#include "features/mall/rack_preview.h"
#include "features/mall/rack_shop.h"
#include "features/mall/time_limit.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "gameapi/game_api.h"
#include "gfx/rect.h"
#include "ui/script/script_host.h"
#include "world/item/item_container.h"

namespace {

// The hub is handed each module in a unique_ptr. The raw pointers here only borrow them, for calls
// that need the concrete type, and must not be deleted.
struct MallWorld {
    FeatureModules hub;
    mall::RackShop* shop = nullptr;
    mall::RackPreview* preview = nullptr;
    mall::JadeLists* jade = nullptr;
    mall::TimeLimitMgr* timed = nullptr;
};

// Builds the world on the first call and never frees it; a non-null shop marks it as built.
// Nothing is reset between inputs, so module state can carry over and a failure may depend on the
// inputs that ran before.
MallWorld& M() {
    static MallWorld& m = *new MallWorld;
    if (m.shop) return m;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    m.shop = new mall::RackShop();
    m.preview = new mall::RackPreview();
    m.jade = new mall::JadeLists();
    m.timed = new mall::TimeLimitMgr();
    m.hub.Add(std::make_unique<ItemSpecialUse>());
    for (FeatureModule* f : std::initializer_list<FeatureModule*>{m.shop, m.preview, m.jade, m.timed})
        m.hub.Add(std::unique_ptr<FeatureModule>(f));
    m.hub.Install();
    RegisterGameApiTable(*w.data->scriptHost());
    m.hub.RegisterAll(*w.data->scriptHost());
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    MallWorld& m = M();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    // 99 is listed twice, so remainders 0 and 1 both pick it and it gets two of the six choices.
    static const int kIds[] = {99, 99, 1123, 112, 36, 90};
    const int id = kIds[data[0] % 6];
    const int arg = data[1];
    w.client->Dispatch(id, size > 2 ? data + 2 : nullptr, static_cast<int>(size - 2));

    ScriptHost& host = *w.data->scriptHost();
    char script[512];
    // One byte is split into tab -1 to 8, sub 0 to 4 and page -1 to 4, so a negative tab and page
    // are tried. For example, 137 gives tab 6, sub 3 and page 1.
    const int tab = arg % 10 - 1, sub = arg / 10 % 5, page = arg / 50 - 1;
    // The argument order must match the format's 24 conversions exactly. The last one, the
    // previewed item, runs from 1000 to 3040 in steps of 8.
    std::snprintf(script, sizeof script,
                  "GetSubMenu(%d) GetPageNum(%d, %d) GetPageItemNum(%d, %d, %d) GetHotGoodsNum() GetHotGoodsInfo(%d) "
                  "LoadShopPage(%d, %d, %d) GetRackItemInfo(%d, %d, %d, %d) AddGoodsToCar(%d, %d) "
                  "GetShopBuyItemInfo(%d) GetShopCarItemNum() GetTotalJude() GetConsignPrice(1, %d) "
                  "GetConsignPrice(2, %d) GetBowlderInfo(%d) GetMyBowlderInfo(%d) GetBowlderInfoNum() "
                  "GetMyBowlderInfoNum() RackPreviewItem(%d) GetFashionShowFlag()",
                  tab, tab, sub, tab, sub, page, arg % 6, tab, sub, page, tab, sub, page, arg % 13, arg & 1,
                  arg % 12, arg % 11, arg % 6, arg % 21, arg % 3, arg % 3, 1000 + arg * 8);
    (void)host.DoString(script);
    // Multiples of 7 buy and multiples of 5 clear; for 0, 35 or 70 both run, buying first. For
    // other values neither script comes between AddGoodsToCar and the cart checks below.
    if (arg % 7 == 0) (void)host.DoString("RackBuy() BuyOneHotGoods(0) CancelShopCarItem(0)");
    if (arg % 5 == 0) (void)host.DoString("RackBuyGoodsClear() UpdateRackInfo() ClearRack()");
    m.hub.DrawFeatureWidget(mall::kPreviewWidgetKind, Rect{0, 0, 180, 220}, 0xFFFFFFFFu);
    m.hub.TickWorld(1200);

    // The manager or the container may be null, and the cart checks then pass without testing
    // anything.
    const CItemContainer* cart = g_pItemMgr ? g_pItemMgr->GetContainer(mall::kCartContainer) : nullptr;
    FUZZ_CHECK(!cart || cart->CountFilled() <= mall::kCartEntries);
    // Empty slots are skipped. A filled one may hold a count of 0 up to and including 299.
    for (int i = 0; cart && i < cart->GetCapacity(); ++i)
        if (const CItem* e = cart->GetAt(i)) FUZZ_CHECK(e->count >= 0 && e->count <= 299);
    FUZZ_CHECK(m.shop->hot().size() <= 512);
    FUZZ_CHECK(m.jade->GetBowlderMarketList().size() <= 127 && m.jade->GetMyBowlderList().size() <= 127);
    const CItemContainer* timed = g_pItemMgr ? g_pItemMgr->GetContainer(mall::kTimedListContainer) : nullptr;
    FUZZ_CHECK(!timed || timed->CountFilled() <= mall::kTimedSlots);
    return 0;
}
