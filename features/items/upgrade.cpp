/*
 * Runs the equipment upgrade dialog, from opening it and checking what is put in, through the
 * preview and the request, to the server's result. Each refresh reads the equipment and the stones
 * from their containers, builds the preview item when the result id has changed, and sends the
 * dialog its state. A new preview asks the server for its details, and the answer is merged with
 * the sockets and state word of the real equipment. The placed items are links to bag places,
 * which the checks use to refuse using one twice. The two tables must be loaded before rates or
 * special stones are known.
 */
#include "features/items/upgrade.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/items/equip_service.h"
#include "gameapi/game_api.h"
#include "gameapi/item_placement.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/feature_requests.h"
#include "net/requests/request_writer.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/world_sound.h"
#include "world/res_tables.h"

using namespace upgrade;
using namespace equipsvc;

namespace {

EquipUpgrade* g_upgrade = nullptr;

// The socket count byte and the six socket entries.
constexpr int kSocketBlockAt = itemattr::kSocketCount;
// One copy of this length moves the count and the entries together, which relies on the entries
// lying directly behind the count byte.
constexpr int kSocketBlock = 1 + itemattr::kSocketMax * itemattr::kSocketEntrySize;

int LuaClear(lua_State*) {
    if (g_upgrade) g_upgrade->ClearEvolveEquiptment();
    return 0;
}
int LuaEvolve(lua_State*) {
    if (g_upgrade) g_upgrade->EvolveEquiptment();
    return 0;
}
int LuaCancel(lua_State*) {
    if (g_upgrade) g_upgrade->CancelEquipOperation();
    return 0;
}

constexpr ScriptName kNames[] = {
    {"ClearEvolveEquiptment", LuaClear},
    {"EvolveEquiptment", LuaEvolve},
    {"CancelEvolveEquiptment", LuaCancel},
};

// Accepts the stone only while the given place still holds the item with this id. It is checked as
// a stone even if it is an equipment, because asStone skips the equipment branch.
bool PlaceStone(int itemId, int fromContainer, int fromSlot, int) {
    const CItem* item = ItemAt(fromContainer, fromSlot);
    return g_upgrade && item && item->id == itemId &&
           g_upgrade->CheckUpgradeMaterial(*item, fromContainer, fromSlot, false, true);
}
void RefreshDialog() {
    if (g_upgrade) g_upgrade->RefreshEquipUpgradeDlg(false);
}

void OnItemInfo(const uint8_t* body, int length) {
    if (g_upgrade) g_upgrade->OnUpgradeItemInfo(body, length);
}

void CopySockets(CItem& to, const CItem& from) {
    std::memcpy(to.MutableAttribs() + kSocketBlockAt, from.Attribs() + kSocketBlockAt, kSocketBlock);
}
void CopyStateWord(CItem& to, const CItem& from) {
    std::memcpy(to.MutableAttribs() + itemattr::kStateWord, from.Attribs() + itemattr::kStateWord, 2);
}

}  // namespace

EquipUpgrade::EquipUpgrade() { g_upgrade = this; }
EquipUpgrade::~EquipUpgrade() {
    if (g_upgrade == this) g_upgrade = nullptr;
}

void EquipUpgrade::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::MoveUpgrade, *this, Name());
    hub.JoinItemDialogs(ItemDialogRank::Upgrade, *this, Name());
    hub.ClaimServiceDialog(kService, *this, Name());
    hub.ClaimServiceResult(kResult, *this, Name());
    for (int type : {kTooltipConfirm, kTooltipEquip, kTooltipStones}) hub.ClaimTooltipType(type, *this, Name());
    hub.JoinServerMessage(60, SharedMessageRank::UpgradeInfo, &OnItemInfo, Name());
}

void EquipUpgrade::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    LoadTables();
    // The placement is added once, so running Register again does not add a second one for the
    // stone container.
    if (!HasItemPlacement(kStones)) AddItemPlacement(kStones, {&PlaceStone, &RefreshDialog});
}

void EquipUpgrade::LoadTables() {
    rates_ = LoadCheckedTable("ov_armupd.bin", kRateRecord);
    special_ = LoadCheckedTable("ov_armupdspecial.bin", kSpecialRecord);
}

void EquipUpgrade::ReleaseUpgrade() {
    rates_.reset();
    special_.reset();
}

// Null also when the table is not loaded; the equipment is then treated as one that takes
// seven-star stones.
const uint8_t* EquipUpgrade::SpecialRecord(int32_t equipId) const {
    return special_ ? static_cast<const uint8_t*>(special_->Find(equipId)) : nullptr;
}

bool EquipUpgrade::IsSevenStarStone(int32_t itemId) const { return IsItemType(kSevenStar, itemId); }

void EquipUpgrade::ClearEvolveEquiptment() {
    EmptySlot(kEquip, 0);
    EmptySlot(kEquip, 1);
    for (int i = 0; i < kStoneCount; ++i) EmptySlot(kStones, i);
    RefreshEquipUpgradeDlg(false);
}

void EquipUpgrade::EvolveEquiptment() {
    const uint32_t now = FeatureTick();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 5 it
    // gives 21. A second try is refused up to and including 10000 ms. sent_ is needed because a
    // lastTick_ of 0 could also be a real tick.
    if (sent_ && now - lastTick_ <= static_cast<uint32_t>(kRefuseMs)) {
        ShowSysMsgText("操作太频繁，请稍候重试！");
        return;
    }
    SendEvolveEquip();
    lastTick_ = now;
    sent_ = true;
}

bool EquipUpgrade::OpenServiceDialog(int kind) {
    if (kind != kService) return false;
    OpenUpgradeDlg();
    return true;
}

void EquipUpgrade::OpenUpgradeDlg() {
    // Opening again while the dialog is open must not throw out the items already placed.
    if (QueryOpen(kQuery)) return;
    EmptySlot(kEquip, 0);
    EmptySlot(kEquip, 1);
    for (int i = 0; i < kStoneCount; ++i) EmptySlot(kStones, i);
    lastTick_ = 0;
    sent_ = false;
    GameEvents().RaiseUiEvent(kUiOpen, "1");
    // Forced, so the first state is sent even if the dialog does not yet count as open.
    RefreshEquipUpgradeDlg(true);
}

// A place without a stone, or with one the table does not list, adds nothing. Three stones of 2500
// give 7500, shown as 75.00%.
int EquipUpgrade::StoneRate() const {
    if (!rates_) return 0;
    int rate = 0;
    for (int i = 0; i < kStoneCount; ++i) {
        const CItem* stone = ItemAt(kStones, i);
        const uint8_t* r = stone ? static_cast<const uint8_t*>(rates_->Find(stone->id)) : nullptr;
        if (r) rate += RecI32(r, 4);
    }
    return rate;
}

void EquipUpgrade::RefreshEquipUpgradeDlg(bool force) {
    if (!QueryOpen(kQuery) && !force) return;
    const CItem* equip = ItemAt(kEquip, 0);
    int stones = 0;
    for (int i = 0; i < kStoneCount; ++i) stones += ItemAt(kStones, i) ? 1 : 0;
    const int has = equip || stones > 0 ? 1 : 0;
    // Confirming needs the equipment, all three stones and at least the fee of 50000.
    const int can = equip && stones == kStoneCount && Money() >= kFee ? 1 : 0;
    std::string name = equip ? equip->GetName() : "", preview;
    int rate = 0;
    if (equip) {
        const int32_t result = RecI32(equip->Record(), kResultIdAt);
        const CItem* shown = ItemAt(kEquip, 1);
        // The preview is rebuilt only when its id differs from the result, so ordinary refreshes
        // do not ask the server again. A result of 0 removes an old preview and makes no new one.
        if ((!shown && result > 0) || (shown && shown->id != result)) {
            EmptySlot(kEquip, 1);
            CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kEquip) : nullptr;
            if (CItem* made = c && result > 0 ? c->SetAt(1, result, kItemDialog8, 1) : nullptr) {
                // The sockets and state word are copied at once, so the preview shows them before
                // the server's details arrive.
                CopySockets(*made, *equip);
                CopyStateWord(*made, *equip);
                QueryItemInfo(result);
            }
        }
        if (const CItem* p = ItemAt(kEquip, 1)) preview = p->GetName();
        // An equipment with all its sockets already open shows a rate of 0.00%.
        if (SocketCount(*equip) < itemattr::kSocketMax) rate = StoneRate();
    }
    char rateText[16];
    // The rate is in hundredths of a percent, so 7550 becomes 75.50%, padded to eight characters
    // before the sign.
    std::snprintf(rateText, sizeof rateText, "%8.2f%%", rate * 0.01);
    UiValues(kUiState, UiEventArgs::Of(has, can, name, preview, kFee, rateText));
}

void EquipUpgrade::SendEvolveEquip() {
    const CItem* equip = ItemAt(kEquip, 0);
    const CItem* stones[kStoneCount];
    for (int i = 0; i < kStoneCount; ++i) stones[i] = ItemAt(kStones, i);
    // Nothing is sent unless the equipment and all three stones are there. The request carries the
    // linked places of the items, 8 bytes for each stone.
    if (!equip || !stones[0] || !stones[1] || !stones[2]) return;
    RequestWriter w(kRequestItemOp);
    w.U8(kSub, kSubUpgrade);
    FillLinkedPos(w, kMain, equip, 1);
    w.U8(kMaterialCount, kStoneCount);
    for (int i = 0; i < kStoneCount; ++i) FillLinkedPos(w, kMaterials + 8 * i, stones[i], 1);
    w.Send();
}

void EquipUpgrade::CancelEquipOperation() { CloseItemService(); }

void EquipUpgrade::OnServiceResult(int operation, const uint8_t*, int) {
    if (operation == kResult) OnUpgradeResult();
}

void EquipUpgrade::OnUpgradeResult() {
    WorldPlaySound(kSound, 1, 1.0f);
    GameEvents().RaiseUiEvent(kUiOpen, "0");
    CancelEquipOperation();
}

void EquipUpgrade::OnUpgradeItemInfo(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    CItem* preview = ItemAt(kEquip, 1);
    const CItem* equip = ItemAt(kEquip, 0);
    // An answer can arrive after the dialog was closed or another equipment put in; the id keeps
    // it from being written into the wrong preview.
    if (!QueryOpen(kQuery) || !preview || preview->id != b.I32(0)) {
        LogMessage("item details %d: no upgrade preview waits for them", b.I32(0));
        return;
    }
    // A body too short for the full 180 attribute bytes leaves the preview's attributes as they
    // were.
    if (b.Has(4, kItemAttribSize)) std::memcpy(preview->MutableAttribs(), b.Span(4, kItemAttribSize), kItemAttribSize);
    if (!equip) return;
    // For equipment with special stones, the entries the server filled in the preview stay, and
    // only empty ones take the gem of the old equipment. If the preview has entry 0 filled and
    // entry 1 empty, and the equipment has gems in both, only entry 1 is copied. The socket count
    // still comes from the equipment. Other equipment passes on its whole socket block.
    if (SpecialRecord(equip->id)) {
        preview->MutableAttribs()[kSocketBlockAt] = equip->Attribs()[kSocketBlockAt];
        for (int i = 0; i < itemattr::kSocketMax; ++i) {
            const int at = itemattr::kSocketEntries + itemattr::kSocketEntrySize * i;
            uint8_t* mine = preview->MutableAttribs() + at;
            const bool empty = mine[2] == 0 && RecI16(mine, 0) == 0;
            if (empty && SocketGem(*equip, i) != 0) std::memcpy(mine, equip->Attribs() + at, itemattr::kSocketEntrySize);
        }
    } else {
        CopySockets(*preview, *equip);
    }
    // This must follow the attribute copy above, which overwrites the state word as well.
    CopyStateWord(*preview, *equip);
}

std::string EquipUpgrade::GetUpgradeTooltip(int kind, int slot) const {
    std::string text;
    const CItem* equip = ItemAt(kEquip, 0);
    if (kind == kTooltipConfirm) {
        int stones = 0;
        for (int i = 0; i < kStoneCount; ++i) stones += ItemAt(kStones, i) ? 1 : 0;
        // The first missing condition decides the text: stones, then money, then equipment. An
        // empty dialog therefore asks for stones before it asks which equipment to upgrade.
        if (stones < kStoneCount) text = "七星石不够";
        else if (Money() < kFee) text = "资金不足";
        else if (equip) text = "进行升级";
        else text = "你要升级哪件装备？";
    } else if (kind == kTooltipEquip) {
        text = slot == 0 ? "此位置放置将要升级的装备" : slot == 1 ? "此位置显示升级后的装备" : "";
    } else if (kind == kTooltipStones) {
        text = equip && SpecialRecord(equip->id) ? "此位置放置神翼璇玑石" : "此位置放置七星石";
    }
    return Bounded(text, 1023);
}

bool EquipUpgrade::GetTypeText(int type, int index, std::string& out) {
    if (type != kTooltipConfirm && type != kTooltipEquip && type != kTooltipStones) return false;
    out = GetUpgradeTooltip(type, index);
    return true;
}

bool EquipUpgrade::AllowsMove(MoveCheck check, int container, int slot, const CItem& item) {
    if (check != MoveCheck::Upgrade) return true;
    // The bag's movable count: an equipment as the one to upgrade, a stone as a stone.
    if (item.IsEquipment()) return CheckUpgradeMaterial(item, container, slot, false, false);
    const CItem* equip = ItemAt(kEquip, 0);
    // With a special equipment placed, any item that is not equipment is tested as a stone and
    // must be in its list. Otherwise only seven-star stones are tested, and other items may move
    // freely.
    const bool stone = IsSevenStarStone(item.id) || (equip && SpecialRecord(equip->id));
    return !stone || CheckUpgradeMaterial(item, container, slot, false, true);
}

bool EquipUpgrade::CheckUpgradeMaterial(const CItem& item, int container, int slot, bool onePiece, bool asStone) const {
    // The rules apply only while the dialog is open and to items from containers 1 to 3;
    // everything else passes.
    if (!QueryOpen(kQuery) || container < 1 || container > 3) return true;
    const CItem* equip = ItemAt(kEquip, 0);
    if (item.IsEquipment() && !asStone) {
        if (!IsFlownUp(item) || !g_pGameData || !g_pGameData->mainPlayer()) return false;
        if (PlayerLevel() < LevelRequirement(item)) return false;
        // The piece already linked into the dialog is refused a second time.
        return !(equip && equip->IsLinkedTo(container, slot));
    }
    // A special record replaces the seven-star rule, so a seven-star stone is refused unless
    // listed. The three stone ids are read at bytes 5, 14 and 23 of the record.
    if (const uint8_t* special = equip ? SpecialRecord(equip->id) : nullptr) {
        bool listed = false;
        for (int i = 0; i < kStoneCount; ++i)
            listed = listed || RecI32(special, kSpecialStonesAt + kSpecialStoneSize * i) == item.id;
        if (!listed) return false;
    } else if (!IsSevenStarStone(item.id)) {
        return false;
    }
    // Each placed stone uses one piece of its stack. A stack of 2 can fill two places and is
    // refused for the third; with onePiece set, one placed stone already rules out the stack.
    int placed = 0;
    for (int i = 0; i < kStoneCount; ++i)
        if (const CItem* s = ItemAt(kStones, i); s && s->IsLinkedTo(container, slot)) ++placed;
    if (placed >= item.count || (onePiece && placed > 0)) return false;
    return true;
}
