// Bytes as item slots: each 8-byte step picks a container (0..127), a slot,
// a host and row flags, puts one of a few items there with an attribute
// block cut from the input, and runs the slot hooks (state, click, double
// click, draw, drag begin and end), the item use, and a drop from it onto
// another slot (hook 16, MoveItem, then a typed amount). The state the hook
// reports stays within the toolkit's fields; a drop from an empty slot sends
// nothing. The same bytes as a dialogue message are read back through
// GetCurDlgInfo (its tables hold only what was stored).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <lauxlib.h>
#include <lua.h>

#include "fuzz/fuzz_check.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/exchange/npc_dialog.h"
#include "gameapi/exchange/staging.h"
#include "gameapi/slots/item_use.h"
#include "gameapi/slots/slot_draw.h"
#include "gameapi/slots/slot_hooks.h"
#include "gameapi/slots/slot_lookup.h"
#include "net/requests/request_writer.h"
#include "net/world/actor_npc_interact.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"

namespace {
constexpr int kIds[] = {1002, 2001, 2863, 3001, 3329, 3500, 3510, 4001, 6001, 10141, 13717, 25232, kPetItemId, 0};
int g_sent = 0;

// A drop from the step's slot to the slot the next bytes name; the amount
// -1 (ask), 1 (Shift) or a whole count.
void DropStep(const uint8_t* s, int container, int slot) {
    DropRequest r;
    r.drag.type = container;
    r.drag.index = slot;
    r.drag.count = s[7] < 128 ? -1 : (s[7] < 192 ? 1 : s[7] - 190);
    r.target = {s[4] & 127, static_cast<int8_t>(s[5]), -1, -1};
    for (int i = 0; i < 4; ++i) r.rect[i] = static_cast<int8_t>(s[i]) * 37;
    const bool empty = FindSlotItem(container, slot) == nullptr;
    g_sent = 0;
    HookSlotDrop(r);
    SetInputNumber(static_cast<int8_t>(s[6]));
    MoveItem(container, slot, r.target.dragtype, r.target.index, static_cast<int8_t>(s[6]));
    SetInputNumber(s[3]);
    FUZZ_CHECK(!empty || g_sent == 0);
    FUZZ_CHECK(!HasPendingDrop());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ItemMgr* items = nullptr;
    if (!items) {
        setenv("YX_HEADLESS", "1", 1);
        items = new ItemMgr;
        SetRequestObserver([](int, const uint8_t*) { ++g_sent; });
    }
    items->CreateContainers();
    ResetItemUseState();
    ResetSlotDrop();
    ResetStaging();
    for (size_t at = 0; at + 8 <= size; at += 8) {
        const uint8_t* s = data + at;
        const int container = s[0] & 127, slot = static_cast<int8_t>(s[1]);
        const int id = kIds[s[2] % (sizeof kIds / sizeof kIds[0])];
        if (CItemContainer* c = items->GetContainer(container); c && id && slot >= 0 && slot < c->GetCapacity()) {
            if (CItem* item = c->SetAt(slot, id, kItemBag, 1 + s[3])) {
                uint8_t block[kItemAttribSize + 1] = {};
                const size_t rest = size - at;
                std::memcpy(block + 1, data + at, rest < kItemAttribSize ? rest : kItemAttribSize);
                block[0] = 1;
                item->SetAttribs(block, sizeof block);
            }
        }
        UiItemIds ids{container, slot, static_cast<int8_t>(s[4]), static_cast<int8_t>(s[5])};
        UiItemQueryRecord q;
        q.ids = ids;
        HookSlotState(q);
        FUZZ_CHECK(q.maxCount >= 0 && q.itemType >= -1 && q.itemType <= 4);
        FUZZ_CHECK(q.hasInfo <= 1 && q.hasTooltip <= 1 && q.dragAllowed <= 1 && q.dropOnClick <= 1);
        FUZZ_CHECK(q.countAdjustable == 0);
        HookSlotClick(ids);
        HookSlotDoubleClick(ids);
        HookDragBegin(ids);
        FUZZ_CHECK(items->equipHighlight >= -1 && items->equipHighlight < 256);
        HookDragEnd(ids);
        FUZZ_CHECK(items->equipHighlight == -1);
        UiItemDrawRecord draw;
        draw.ids = ids;
        draw.state = s[6];
        HookDrawSlot(draw, nullptr);
        UseSlotItem(container, slot);
        SetFireType(static_cast<int8_t>(s[6]), static_cast<int8_t>(s[7]));
        FUZZ_CHECK(GetFireType(s[6] >> 3, s[6] & 7) <= 3);
        (void)GetMovableCount(container, slot);
        (void)CanMoveFromSlot(container, slot);
        DropStep(s, container, slot);
        FUZZ_CHECK(DiscountFrame(static_cast<int8_t>(s[6]) * 1000, static_cast<int8_t>(s[7])) <= 8);
    }
    AffirmFireType();

    static lua_State* L = luaL_newstate();
    OnNpcDialogFrom(data, static_cast<int>(size), 0);
    const NpcDialog& d = GetNpcDialog();
    FUZZ_CHECK(d.options.size() <= static_cast<size_t>(kMaxDialogOptions));
    FUZZ_CHECK(d.rows.size() <= static_cast<size_t>(kMaxDialogRows));
    FUZZ_CHECK(DialogSentence(d.text).size() <= d.text.size());
    lua_settop(L, 0);
    FUZZ_CHECK(LuaGetCurDlgInfo(L) == 3);
    lua_settop(L, 0);
    return 0;
}
