/*
 * Runs the furnace dialog from choosing two pieces of equipment to showing what was gained. Moves
 * are checked by CanPlaceRefineItem, each change of the slots goes to the UI through
 * UpdateRefineEquipDlg, and SendRefine builds the request from the linked items. The server's
 * answer closes the input panel and fills lines_ and start_, which DrawRefineResult turns into a
 * timed animation on the result panel. Script functions and placement callbacks reach the module
 * through g_refine, so they do nothing while no instance lives.
 */
#include "features/items/refine_furnace.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/msg_body.h"
#include "display/include/display.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/items/equip_service.h"
#include "gameapi/game_api.h"
#include "gameapi/item_placement.h"
#include "gameapi/slots/slot_draw.h"
#include "gameapi/ui_event_fire.h"
#include "gfx/effect.h"
#include "net/requests/item_requests.h"
#include "net/requests/request_writer.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"
#include "world/world_sound.h"

using namespace refine;
using namespace equipsvc;

namespace {

RefineFurnace* g_refine = nullptr;

constexpr const char* kEffectFiles[3] = {"丹炉01.eff", "丹炉02.eff", "丹炉03.eff"};
// Same index as kEffectFiles; EffectAt stores the value as the effect's loop override.
constexpr int kEffectLoops[3] = {1, 1, 0};

int LuaClear(lua_State*) {
    if (g_refine) g_refine->ClearRefineEquiptment();
    return 0;
}
int LuaFatherSlot(lua_State* L) { return ApiPushInt(L, g_refine ? g_refine->QueryRefineFatherSlot() : 0); }
int LuaRefine(lua_State*) {
    if (g_refine) g_refine->SendRefine();
    return 0;
}
int LuaCancel(lua_State*) {
    if (g_refine) g_refine->CancelRefineService();
    return 0;
}

constexpr ScriptName kNames[] = {
    {"ClearRefineEquiptment", LuaClear},
    {"QueryRefineFatherSlot", LuaFatherSlot},
    {"RefineEquipment", LuaRefine},
    {"CancelRefineEquipment", LuaCancel},
};

// Accepts every drop, because the real test is CanPlaceRefineItem, reached through AllowsMove.
bool TakeAny(int, int, int, int) { return true; }
void RefreshDialog() {
    if (g_refine) g_refine->UpdateRefineEquipDlg(false);
}

int64_t SoilCount() { return CountCarried(kSoilContainer, kSoilItem); }

}  // namespace

RefineFurnace::RefineFurnace() { g_refine = this; }
RefineFurnace::~RefineFurnace() {
    // The effects are raw pointers owned by this class, so they have to be released here as well
    // as at the end of a run.
    ReleaseRefine();
    if (g_refine == this) g_refine = nullptr;
}

void RefineFurnace::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::MoveRefine, *this, Name());
    hub.JoinItemDialogs(ItemDialogRank::Refine, *this, Name());
    hub.ClaimServiceDialog(kService, *this, Name());
    hub.ClaimServiceResult(kResult, *this, Name());
    hub.ClaimTooltipType(kTooltipConfirm, *this, Name());
    hub.ClaimTooltipType(kTooltipSlots, *this, Name());
    for (int kind : {kDrawSoil, kDrawFurnace, kDrawItem, kDrawLines}) hub.ClaimFeatureWidget(kind, *this, Name());
}

void RefineFurnace::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    // The test keeps a second Register call from adding the same placement again.
    if (!HasItemPlacement(kSlots)) AddItemPlacement(kSlots, {&TakeAny, &RefreshDialog});
}

void RefineFurnace::ClearRefineEquiptment() {
    EmptySlot(kSlots, 0);
    EmptySlot(kSlots, 1);
    UpdateRefineEquipDlg(false);
}

// Counts the material's sockets beyond the first three: 5 sockets give 2, while 3 or fewer give 0.
// An empty material slot or an item that fails IsFlownUp also gives 0.
int RefineFurnace::QueryRefineFatherSlot() const {
    const CItem* material = ItemAt(kSlots, 1);
    if (!material || !IsFlownUp(*material)) return 0;
    const int sockets = SocketCount(*material);
    return sockets > 3 ? sockets - 3 : 0;
}

bool RefineFurnace::OpenServiceDialog(int kind) {
    if (kind != kService) return false;
    OpenRefineDlg();
    return true;
}

void RefineFurnace::OpenRefineDlg() {
    // A repeated open request must not empty the slots of a dialog already in use.
    if (QueryOpen(kQueryOpen)) return;
    EmptySlot(kSlots, 0);
    EmptySlot(kSlots, 1);
    GameEvents().RaiseUiEvent(kUiOpen, "1");
    // Forced, so the first state is sent even if the query does not yet report the panel as open.
    UpdateRefineEquipDlg(true);
}

void RefineFurnace::UpdateRefineEquipDlg(bool force) {
    if (!QueryOpen(kQueryOpen) && !force) return;
    const int64_t soil = SoilCount();
    const bool first = ItemAt(kSlots, 0) != nullptr, second = ItemAt(kSlots, 1) != nullptr;
    const int has = first || second ? 1 : 0;
    // The button needs both slots filled, enough soil and the fee; this is worked out anew on each
    // refresh, so changes in money or soil count too.
    const int can = first && second && soil >= kSoilNeeded && Money() >= kFee ? 1 : 0;
    // Needed over carried, with a /C20 prefix when there is too little: 3 soils give "1/3", none
    // gives "/C201/0".
    const std::string counts = std::string(soil < kSoilNeeded ? "/C20" : "") + std::to_string(kSoilNeeded) + "/" +
                               std::to_string(soil);
    UiValues(kUiState, UiEventArgs::Of(has, can, kFee, counts));
}

void RefineFurnace::SendRefine() {
    const CItem* object = ItemAt(kSlots, 0);
    const CItem* material = ItemAt(kSlots, 1);
    const int soilSlot = g_pItemMgr ? g_pItemMgr->FindItem(kSoilContainer, kSoilItem) : -1;
    const CItem* soil = soilSlot >= 0 ? ItemAt(kSoilContainer, soilSlot) : nullptr;
    // Nothing is sent unless both slots are filled and a soil is found; the soil is looked up now
    // because it has no dialog slot of its own.
    if (!object || !material || !soil) return;
    RequestWriter w(kRequestItemOp);
    w.U8(kSub, kSubRefine);
    FillLinkedPos(w, kMain, object, 1);
    // The two materials are the consumed equipment and the soil; the object to keep goes
    // separately at kMain.
    w.U8(kMaterialCount, 2);
    FillLinkedPos(w, kMaterials, material, 1);
    // Second material entry, eight bytes after the first. Its quantity, in bytes 6 and 7, is
    // written after FillItemPosAt so that the request names the soils needed, whatever that call
    // put there.
    if (uint8_t* pos = w.Span(kMaterials + 8, 8)) {
        FillItemPosAt(pos, soil, kSoilContainer, soilSlot);
        bytes::StoreLe16(pos + 6, kSoilNeeded);
    }
    w.Send();
}

void RefineFurnace::CancelRefineService() { CloseItemService(); }

void RefineFurnace::OnRefineClosed() {
    CancelRefineService();
    GameEvents().RaiseUiEvent(kUiOpen, "0");
}

void RefineFurnace::OnServiceResult(int operation, const uint8_t* body, int length) {
    if (operation != kResult) return;
    // The input panel closes before the result flag is read, so it closes on every answer of this
    // operation, whether or not a record follows.
    OnRefineClosed();
    const MsgBody b(body, length);
    if (b.U8(kHasResultAt) != 1) return;
    const MsgBody record = b.From(kRecordAt);
    OnRefineResult(b.U16(kItemIdAt), record.data(), record.length());
}

// Turns the record into text lines and starts the animation clock. Entries are three bytes long
// after the count byte: with a count of 2 the types are at 1 and 4 and the 16-bit values at 2 and
// 5.
void RefineFurnace::OnRefineResult(int32_t itemId, const uint8_t* record, int length) {
    const MsgBody r(record, length);
    itemId_ = itemId;
    lines_.clear();
    // Three lines at most, and only the entries the record holds.
    const int n = r.Entries(r.U8(0), 1, 3, kLinesMax);
    for (int i = 0; i < n; ++i) {
        const int at = 1 + 3 * i;
        const char* label = ItemMgr::GetAttribLabel(r.U8(at));
        // An attribute without a label is left out, so lines_ can be shorter than n; the drawing
        // code therefore counts lines_ and not the record's entries.
        if (!label || !*label) continue;
        char line[256];
        std::snprintf(line, sizeof line, "%s: +%d", label, r.I16(at + 1));
        lines_.push_back(line);
    }
    start_ = FeatureTick();
    shownLine_ = -1;
    // No usable line means failure to the player: a message box appears and the result panel is
    // not opened.
    if (lines_.empty()) {
        GameEvents().UiMessageBox(0, "", "炼化失败!");
        return;
    }
    if (g_pItemMgr && g_pItemMgr->FindItemDesc(itemId) && !QueryOpen(kQueryResult)) {
        name_ = ItemName(itemId);
        // The 0 opens the result before its lines have been shown; DrawRefineResult sends the same
        // event with 1 once the last line starts to appear.
        UiValues(kUiResult, UiEventArgs::Of(name_, 0));
        WorldPlaySound(kSound, 1, 1.0f);
    }
    pending_ = true;
}

std::string RefineFurnace::GetRefineTooltip(int kind, bool materialSlot) const {
    std::string text;
    if (kind == kTooltipConfirm) {
        // The tests run in a fixed order and the first thing missing is the one named: soil,
        // object, material, then money.
        if (SoilCount() < kSoilNeeded) text = "没有五色土";
        else if (!ItemAt(kSlots, 0)) text = "你要炼化哪件装备？";
        else if (!ItemAt(kSlots, 1)) text = "你没有提供装备作为炼化材料";
        else if (Money() >= kFee) text = "进行炼化";
        else text = "资金不足";
    } else if (kind == kTooltipSlots) {
        text = materialSlot ? "这里是放置提供随机属性的装备，作为炼化材料，在炼化后会消失。\n"
                              "但装备上的随机属性会与炼化对象的随机属性进行融合。"
                            : "这里放置炼化的对象，\n放置在这里的装备，\n在炼化后仍会保留。";
    }
    return Bounded(text, 4095);
}

bool RefineFurnace::GetTypeText(int type, int index, std::string& out) {
    if (type != kTooltipConfirm && type != kTooltipSlots) return false;
    out = GetRefineTooltip(type, index != 0);
    return true;
}

bool RefineFurnace::AllowsMove(MoveCheck check, int container, int slot, const CItem& item) {
    return check != MoveCheck::Refine || CanPlaceRefineItem(item, container, slot);
}

// Answers whether an item may go into the dialog. With the panel closed, or for containers outside
// 1 to 3, this rule does not apply and the move is allowed.
bool RefineFurnace::CanPlaceRefineItem(const CItem& item, int container, int slot) const {
    if (!QueryOpen(kQueryOpen) || container < 1 || container > 3) return true;
    const CItem* object = ItemAt(kSlots, 0);
    const CItem* material = ItemAt(kSlots, 1);
    const bool equip = item.IsEquipment();
    if (object && material && equip) return false;
    if (equip && !IsFlownUp(item)) return false;
    // The material must be of the object's class and must not need a higher level: an object of
    // level 60 takes a material of level 60 or 50, but not 70.
    if (object && equip &&
        (EquipClass(item) != EquipClass(*object) || LevelRequirement(item) > LevelRequirement(*object)))
        return false;
    // The dialog slots hold links to carried items, so one item could otherwise serve as both
    // object and material.
    for (const CItem* placed : {object, material})
        if (placed && placed->IsLinkedTo(container, slot)) return false;
    if (RecI16(item.Record(), kNotRefinable) == -1) return false;
    return true;
}

// Loads an effect on first use and keeps it. A failed load leaves null, so the next call tries
// again and callers must accept null.
Effect* RefineFurnace::EffectAt(int i) {
    if (!effects_[i]) {
        effects_[i] = NewEffect(kEffectFiles[i], false);
        if (effects_[i]) effects_[i]->loopOverride = kEffectLoops[i];
    }
    return effects_[i];
}

void RefineFurnace::DrawRefineSoil(int x, int y, int width, int height) {
    CItem* shown = nullptr;
    const int slot = g_pItemMgr ? g_pItemMgr->FindItem(kSoilContainer, kSoilItem) : -1;
    if (slot >= 0) shown = ItemAt(kSoilContainer, slot);
    if (!shown) {
        // With no soil carried, the icon comes from an item made once and kept in soil_, so the
        // widget still shows what is needed.
        if (!soil_) soil_ = std::make_unique<CItem>(kSoilItem, kItemDialog8);
        shown = soil_.get();
    }
    DrawSpriteCentered(shown->GetIconImage(), Rect{x, y, width, height}, false);
}

void RefineFurnace::DrawRefineResult(int kind, int x, int y, int w, int h, IDisplay* display, uint32_t now) {
    if (!QueryOpen(kQueryResult)) return;
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps.
    const int t = static_cast<int>(now - start_);
    const int n = static_cast<int>(lines_.size());
    auto drawAll = [](Effect* e, int vx, int vy) {
        if (!e) return;
        for (int l = 0; l < e->GetLayerCount(); ++l) e->DrawLayer(vx, vy, l, false);
    };
    if (kind == kDrawFurnace) {
        // The furnace picture changes at the moment the last line starts to appear: 3500 ms for
        // one line, 8500 ms for three.
        if (t < n * kFadeMs - kLineGapMs + kStartMs) drawAll(EffectAt(0), 10 - w / 2 - x, -50 - h / 2 - y);
        else drawAll(EffectAt(1), -x - w / 2, -50 - h / 2 - y);
    } else if (kind == kDrawItem) {
        const int slot = g_pItemMgr ? g_pItemMgr->FindItem(3, itemId_) : -1;
        if (CItem* item = slot >= 0 ? ItemAt(3, slot) : nullptr)
            DrawSpriteCentered(item->GetIconImage(), Rect{x, y, w, h}, false);
    } else if (kind == kDrawLines && n > 0) {
        if (t > kStartMs) {
            // Line k gets its flash at 2000 + 2500 * k ms, which is 1500 ms before its text
            // starts. The cap holds the index on the last line afterwards.
            const int k = std::min((t - kStartMs) / kFadeMs, n - 1);
            // Runs once per line and not once per frame; after a long pause it jumps straight to
            // the current line.
            if (k > shownLine_) {
                if (Effect* flash = EffectAt(2)) {
                    // One effect serves all lines, so it is rewound for each new one.
                    flash->clock = 0;
                    flash->Advance(0);
                }
                shownLine_ = k;
                WorldPlaySound(kSound, 1, 1.0f);
            }
            drawAll(EffectAt(2), -x - w / 2, -21 * k - y - 68);
        }
        if (t > kLineMs + kStartMs) {
            // Index of the newest visible line: 0 from 3500 ms, 1 from 6000 ms, 2 from 8500 ms,
            // never beyond the last.
            const int m = std::min((t - (kLineMs + kStartMs)) / kFadeMs, n - 1);
            for (int i = 0; display && i <= m; ++i) {
                uint32_t colour = kLineColour;
                if (i == m) {
                    const int alpha = std::min(((t - (kLineMs + kStartMs)) - kFadeMs * m) * 255 / kFadeMs, 255);
                    colour = (static_cast<uint32_t>(alpha) << 24) | (kLineColour & 0xFFFFFFu);
                }
                display->DrawTextBox(x + 5, y + 5 + 18 * i, w - 10, 12, lines_[static_cast<size_t>(i)].c_str(), 12, 0,
                                     colour, 4);
            }
            if (m == n - 1 && pending_) {
                // Cleared so that the closing event is sent once per result, although this code
                // runs each frame.
                pending_ = false;
                UiValues(kUiResult, UiEventArgs::Of(name_, 1));
            }
        }
    }
}

void RefineFurnace::DrawFeatureWidget(int kind, const Rect& rect, uint32_t) {
    if (kind == kDrawSoil) DrawRefineSoil(rect.x, rect.y, rect.w, rect.h);
    else DrawRefineResult(kind, rect.x, rect.y, rect.w, rect.h, FeatureDisplay(), FeatureTick());
}

void RefineFurnace::TickRefineEffects(int ms) {
    if (!QueryOpen(kQueryResult)) {
        // Closing the result panel frees the effects; EffectAt loads them again for the next
        // result, provided the entries are null by then.
        for (Effect*& e : effects_) DeleteEffect(e);
        return;
    }
    for (Effect* e : effects_)
        if (e) e->Advance(ms);
}

void RefineFurnace::ReleaseRefine() {
    for (Effect*& e : effects_) DeleteEffect(e);
    soil_.reset();
}
