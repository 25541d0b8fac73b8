/*
 * Carries out the confirm and cancel buttons of the item modification window. CmdItemModConfirm
 * first checks that the window is open, then cancels, or branches on the service kind: an inlay
 * sends one message per gem, while combine and refine send a single message listing the recipe and
 * all materials. The staged items lie in two containers, but messages name the bag slots they came
 * from. The inlaySent marks are shared between calls and keep a gem from being sent twice.
 */
#include "net/requests/item_mod_requests.h"

#include <algorithm>

#include "core/log.h"
#include "net/net_client.h"
#include "net/requests/item_requests.h"
#include "net/requests/request_world.h"
#include "net/requests/request_writer.h"
#include "net/world/service_msgs.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_desc.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {

constexpr int kServiceState = 5;
constexpr int kCombine = 0, kRefine = 1, kInlay = 2;
constexpr int kSubInlay = 13;

// Null without an item manager, so a non-null result also proves that g_pItemMgr can be used.
CItemContainer* Container(int index) { return g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr; }

// The item position a staged item stands for: the bag slot it came from.
void PutSource(RequestWriter& w, int at, const CItem* item) {
    // The item must not be null, because its source fields are read before FillItemPosAt can test
    // it.
    if (uint8_t* pos = w.Span(at, kItemPosSize)) FillItemPosAt(pos, item, item->sourceContainer, item->sourceSlot);
}

void Cancel() {
    if (g_pGameData) g_pGameData->npcInteract().state = 0;
    PlayerBackToAction0();
    // Clearing the marks lets gems staged in these slots later be sent again.
    GetServicePanels().inlaySent = {};
    RequestWriter w(30);
    w.U8(0, 6).I32(1, 0).U8(13, 0);
    w.Send();
}

void Inlay() {
    CItemContainer* recipes = Container(kItemModRecipes);
    CItemContainer* gems = Container(kItemModMaterials);
    const CItem* target = recipes ? recipes->GetAt(0) : nullptr;
    if (!target) {
        ShowSysMsgText("请选择一个物品进行镶嵌");
        return;
    }
    if (!gems) return;
    // A reference, so the marks outlive this call: confirming again skips the gems already sent.
    auto& sent = GetServicePanels().inlaySent;
    const int n = std::min<int>(gems->GetCapacity(), kItemModMaterialMax);
    for (int i = 0; i < n; ++i) {
        const CItem* gem = gems->GetAt(i);
        // Gems must be staged without gaps; those behind an empty slot are not sent.
        if (!gem) break;
        if (sent[static_cast<size_t>(i)]) continue;
        sent[static_cast<size_t>(i)] = true;
        RequestWriter w(23);
        w.U8(0, kSubInlay);
        w.U8(1, ContainerToPackType(target->sourceContainer)).U8(2, target->sourceSlot);
        // The gem's position goes far behind the target's, at 113, and the hole index at 225. With
        // two holes taken, gems 0 and 1 get indexes 2 and 3; a negative inlay count is treated as
        // none taken.
        w.U8(113, ContainerToPackType(gem->sourceContainer)).U8(114, gem->sourceSlot);
        // The holes fill in order: gem i goes into the hole after those taken.
        w.U8(225, std::max(0, target->GetInlayCount()) + i);
        w.Send();
    }
}

// Whether the product's bag has room for amount more of it.
bool ProductFits(int32_t id, int32_t amount) {
    CItemContainer* bag = Container(CategoryToContainer(ItemCategory(id)));
    if (!bag) return false;
    // Without stacking, each unit needs a free slot of its own. 64 bits keep the stack arithmetic
    // below from overflowing.
    int64_t available = bag->CountFree();
    const uint8_t* desc = g_pItemMgr->FindItemDesc(id);
    if (desc && desc[itemdesc::kStackable] != 0) {
        int64_t holding = 0;
        for (int s = 0; s < bag->GetCapacity(); ++s)
            if (const CItem* it = bag->GetAt(s); it && it->id == id) ++holding;
        // Free slots and slots already holding the item each take up to 299, less what is held.
        // Two free slots and one stack of 200 leave 3 * 299 - 200 = 697.
        available = (available + holding) * kStackMax - bag->CountItem(id);
    }
    return amount <= available;
}

void Compose(int32_t kind, int32_t index, bool withExtra) {
    if (index < 0) {
        ShowSysMsgText("请选择一个物品进行合成加工");
        return;
    }
    CItemContainer* recipes = Container(kItemModRecipes);
    const CItem* entry = recipes && index < recipes->GetCapacity() ? recipes->GetAt(index) : nullptr;
    if (!entry) return;
    // Only combining is checked for bag space. A recipe count below 1 is checked as one unit.
    if (kind == kCombine && !ProductFits(entry->id, std::max(1, entry->count))) {
        ShowSysMsgText("您的包裹容积不够，请整理后再来合成。");
        return;
    }
    // Null when the entry is no CRecipeItem; a refine then goes as operation 3, and the extra
    // value is 0.
    const auto* recipe = dynamic_cast<const CRecipeItem*>(entry);
    // Inlay entries of the refine list go as the alternative operation.
    const int op = kind == kCombine ? 1 : recipe && recipe->inlay ? 5 : 3;
    CItemContainer* materials = Container(kItemModMaterials);
    // Counts materials up to the first empty slot, at most five. With none, nothing is sent.
    int n = 0;
    while (materials && n < std::min<int>(materials->GetCapacity(), kItemModMaterialMax) && materials->GetAt(n)) ++n;
    if (n == 0) return;
    RequestWriter w(30);
    w.U8(0, op).I32(1, 0);
    PutSource(w, 5, entry);
    // Eight bytes per position: the five start at 14, 22, 30, 38 and 46, and the last ends at 53,
    // just before the extra value at 54.
    for (int i = 0; i < n; ++i) PutSource(w, 14 + 8 * i, materials->GetAt(i));
    // The extra value is the recipe's first tool, sent only when the page asks for it.
    w.U8(13, n).I32(54, withExtra && recipe ? recipe->FirstTool() : 0);
    w.Send();
}

}  // namespace

void CmdItemModConfirm(bool confirm, int32_t recipeIndex, bool withExtra) {
    const NpcInteract* interact = g_pGameData ? &g_pGameData->npcInteract() : nullptr;
    // Cancelling needs the open window too, so a late call of either sort does nothing.
    if (!interact || interact->state != kServiceState) return;
    if (!confirm) {
        Cancel();
        return;
    }
    const int32_t kind = interact->param;
    if (kind == kInlay)
        Inlay();
    else if (kind == kCombine || kind == kRefine)
        Compose(kind, recipeIndex, withExtra);
}
