/*
 * Drives the two-step use of a repair or unbind item. Begin remembers the item and turns the mode
 * on, ChooseTarget checks a second bag item and asks the player, and the answer reaches Confirm or
 * Reset through OnBoxAnswer. The mode and the two remembered places are the state these steps
 * share, and a nonzero mode means the special cursor is on. Confirm sends the request only if both
 * items are still found, and either answer ends the mode.
 */
#include "features/items/special_use.h"

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "gfx/sprite_image.h"
#include "net/requests/item_requests.h"
#include "net/requests/request_writer.h"
#include "world/box_answers.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"

namespace {

ItemSpecialUse* g_specialUse = nullptr;

constexpr int kRequestItemOp = 30;
constexpr int kSubRepair = 19, kSubUnbind = 20;
constexpr int kCursorOffset = 13;

bool IsBag(int container) { return container >= 1 && container <= 3; }

CItem* ItemAt(int container, int slot) { return g_pItemMgr ? g_pItemMgr->GetItem(container, slot) : nullptr; }

void OnBoxAnswer(bool yes, const BoxContext&) {
    if (!g_specialUse) return;
    if (yes) g_specialUse->Confirm();
    else g_specialUse->Reset();
}

}  // namespace

ItemSpecialUse::ItemSpecialUse() { g_specialUse = this; }
ItemSpecialUse::~ItemSpecialUse() {
    // An instance that has been replaced leaves the global pointer and the box answer to its
    // successor.
    if (g_specialUse != this) return;
    g_specialUse = nullptr;
    ReleaseBoxAnswer(kBoxCode, kBoxSub, &OnBoxAnswer);
}
ItemSpecialUse* ItemSpecialUse::Instance() { return g_specialUse; }

void ItemSpecialUse::Install(FeatureModules& hub) {
    hub.Claim(CursorGroup::SpecialUse, *this, Name());
    hub.Claim(WorldGroup::SpecialUse, *this, Name());
    ClaimBoxAnswer(kBoxCode, kBoxSub, &OnBoxAnswer);
}

void ItemSpecialUse::Register(ScriptHost&) { LoadTable(); }

void ItemSpecialUse::LoadTable() {
    table_ = std::make_unique<CResTable>("ov_item.bin");
    // A table that fails the record size check is dropped, and the lookups below then find no
    // function for any item.
    if (table_->IsLoaded() && !table_->RequireRecordSize(kFunctionsAt + kFunctionCount * kFunctionSize)) table_.reset();
    functions_ = {kSpecialRepair, kSpecialUnbind};
}

int32_t ItemSpecialUse::FunctionOf(const uint8_t* r) const {
    if (!r) return 0;
    for (int i = 0; i < kFunctionCount; ++i) {
        const int32_t code = RecI16(r, kFunctionsAt + i * kFunctionSize);
        // A 0 ends the list, so codes behind it are not seen. Unknown codes before it are skipped
        // and the first known one wins.
        if (code == 0) return 0;
        if (functions_.count(code)) return code;
    }
    return 0;
}

int32_t ItemSpecialUse::FunctionAt(int container, int slot) const {
    const CItem* item = IsBag(container) ? ItemAt(container, slot) : nullptr;
    if (!item || !table_) return 0;
    return FunctionOf(static_cast<const uint8_t*>(table_->Find(item->id)));
}

bool ItemSpecialUse::IsSpecialUseItem(int itemId) {
    return table_ && FunctionOf(static_cast<const uint8_t*>(table_->Find(itemId))) != 0;
}

bool ItemSpecialUse::SpecialUsePickSlot(int container, int slot) {
    ChooseTarget(container, slot);
    return target_.IsSet();
}

void ItemSpecialUse::Begin(int container, int slot) {
    const int32_t f = FunctionAt(container, slot);
    if (f == 0) return;
    // A nonzero function code proves that the slot holds an item, so the lookup can be
    // dereferenced here.
    special_ = {container, slot, ItemAt(container, slot)->id};
    target_ = {};
    mode_ = f;
}

void ItemSpecialUse::DrawCursor(int x, int y) {
    if (mode_ != kSpecialRepair && mode_ != kSpecialUnbind) return;
    EffectMgr* effects = EffectMgr::Instance();
    if (SpriteImage* image = effects ? effects->GetCachedImage(kSpecialUseCursor) : nullptr)
        image->DrawFrame(x - kCursorOffset, y - kCursorOffset, 0xFFFFFFFFu, 0);
}

bool ItemSpecialUse::DrawSpecialUseCursor(int x, int y) {
    // The answer follows the mode alone, so it is true even if no cursor image was found to draw.
    if (mode_ == 0) return false;
    DrawCursor(x, y);
    return true;
}

void ItemSpecialUse::ChooseTarget(int container, int slot) {
    // Cleared first so that each refusal below leaves no target, which SpecialUsePickSlot reports
    // as false. The special item and the mode stay, so the player can pick again.
    target_ = {};
    CItem* item = IsBag(container) ? ItemAt(container, slot) : nullptr;
    if (!special_.IsSet() || !item) return;
    const char* question = nullptr;
    if (mode_ == kSpecialRepair) {
        if (!item->IsEquipment()) {
            ShowSysMsgText("只能用于恢复装备的耐久度！");
            return;
        }
        question = "您是否需要恢复此装备的耐久度?";
    } else if (mode_ == kSpecialUnbind) {
        if (!item->IsEquipment() || !(item->GetStateValue() & itemattr::kStateBound)) {
            ShowSysMsgText("只能用于绑定的装备！");
            return;
        }
        question = "您是否确定解除该装备的绑定?";
    } else {
        return;
    }
    BoxContext context;
    context.place = {container, slot};
    context.itemId = item->id;
    if (g_pGameData) g_pGameData->ShowMessageBox(kBoxCode, question, kBoxSub, context);
    target_ = {container, slot, item->id};
}

void ItemSpecialUse::Confirm() {
    // Items may move while the box is open, so both places are resolved again and nothing is sent
    // unless both still hold their item.
    const CItem* target = target_.Resolve();
    const CItem* special = special_.Resolve();
    const int sub = mode_ == kSpecialRepair ? kSubRepair : mode_ == kSpecialUnbind ? kSubUnbind : 0;
    if (special_.IsSet() && target_.IsSet() && (!target || !special))
        LogMessage("special use %d: the items moved before the answer; nothing sent", mode_);
    if (target && special && sub != 0) {
        RequestWriter w(kRequestItemOp);
        w.U8(0, sub).I32(1, 0);
        if (uint8_t* pos = w.Span(5, kItemPosSize)) {
            FillItemPosAt(pos, target, target_.container, target_.slot);
            // Written after the position is filled in, so the 1 stands. It lands at body offset 11
            // for the target and, below, at 20 for the special item.
            bytes::StoreLe16(pos + 6, 1);
        }
        w.U8(13, 1);
        if (uint8_t* pos = w.Span(14, kItemPosSize)) {
            FillItemPosAt(pos, special, special_.container, special_.slot);
            bytes::StoreLe16(pos + 6, 1);
        }
        w.I32(54, 0);
        w.Send();
    }
    // Runs whether or not a request went out, so a failed use has to start again from Begin.
    Reset();
}

void ItemSpecialUse::Reset() {
    special_ = {};
    target_ = {};
    mode_ = 0;
}

bool ItemSpecialUse::OnRightPress() {
    // The result is true only when there was something to cancel.
    if (mode_ == 0 && !special_.IsSet()) return false;
    Reset();
    return true;
}
