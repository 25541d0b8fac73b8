/*
 * Answers the UI's small callbacks from game state: cursor, hit test, visibility poll, sounds and
 * widget effects. The game's managers are tested for null before use, so a hook called without
 * them gives a neutral answer. Effects are added, drawn and removed under one key made from the
 * widget's serial, so those three hooks must keep sharing WidgetEffectKey.
 */
#include "gameapi/widget_hooks.h"

#include <cstring>

#include "gameapi/chat_lines.h"
#include "gfx/sprite_image.h"
#include "ui/widget/widget.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/input_mgr.h"

namespace {

CursorModes g_noModes;
CursorModes* g_modes = &g_noModes;
ZoneImageCheck g_zoneImage = nullptr;

constexpr int kPortraitSlot = 112;
constexpr int kNpcDialogState = 1;
constexpr int kQueryBeatAway = 20;
constexpr int kFrameMs = 50;
constexpr int kWorldTick = 0;

SpriteImage* Cursor(const char* path) {
    EffectMgr* effects = EffectMgr::Instance();
    return effects ? effects->GetCachedImage(path) : nullptr;
}

void DrawCursor(const char* path, int x, int y, int frame) {
    if (SpriteImage* s = Cursor(path)) s->Draw(x, y, frame);
}

// Without game data the time stands at 0, which holds the animated repair cursor on its first
// frame.
uint32_t Tick() { return g_pGameData ? g_pGameData->services().GetTick() : kWorldTick; }

}  // namespace

void SetCursorModes(CursorModes* modes) { g_modes = modes ? modes : &g_noModes; }
CursorModes& GetCursorModes() { return *g_modes; }
void SetZoneImageCheck(ZoneImageCheck check) { g_zoneImage = check; }

int HookCursorName(UiCursorNameRecord& r) {
    const char* name = g_pGameData ? g_pGameData->cursorName() : "";
    // One byte is kept for the terminator, so a longer name is cut and the record still ends in a
    // zero.
    const size_t n = strnlen(name, sizeof r.name - 1);
    std::memcpy(r.name, name, n);
    r.name[n] = '\0';
    return 1;
}

int HookDrawCursor(UiFlagRecord& r) {
    r.drawn = 0;
    const int x = g_pInputMgr ? g_pInputMgr->mouseX() : 0, y = g_pInputMgr ? g_pInputMgr->mouseY() : 0;
    CursorModes& m = *g_modes;
    // The repair pick excludes the special-use cursor, which is not even asked. The later tests
    // are independent, so several pictures can be drawn in one call, later ones on top.
    if (m.RepairPick()) {
        if (SpriteImage* s = Cursor(kRepairCursor)) {
            const int frames = s->GetFrameCount();
            // Each picture frame lasts 50 ms: with 8 frames, tick 460 gives 460 / 50 = 9, and 9 %
            // 8 = frame 1. The test for frames above 0 prevents a modulo by zero.
            s->Draw(x - 4, y - 16, frames > 0 ? static_cast<int>((Tick() / kFrameMs) % static_cast<uint32_t>(frames)) : 0);
        }
        // Set even when the picture could not be loaded, because the mode itself claims the
        // cursor.
        r.drawn = 1;
    } else if (m.DrawSpecialUseCursor(x, y)) {
        r.drawn = 1;
    }
    bool picked = false;
    // The query comes first, so BeatAway is asked only while query 20 is 1.
    if (GetGlobalQuery(kQueryBeatAway, 0.0f, nullptr) == 1.0f && m.BeatAway(picked)) {
        DrawCursor(kBeatAwayCursor, x - 22, y - 23, picked ? 1 : 0);
        r.drawn = 1;
    }
    if (m.MallPreview()) {
        DrawCursor(kPreviewCursor, x - 14, y - 14, 0);
        r.drawn = 1;
    }
    if (m.ItemOnItemPending()) {
        DrawCursor(kMagicCardCursor, x - 14, y - 14, 0);
        r.drawn = 1;
    }
    // Three pending uses draw the same picture three times at the same spot; zero draws nothing.
    for (int i = m.SoulItemUsesPending(); i > 0; --i) {
        DrawCursor(kAvatarItemCursor, x, y, 0);
        r.drawn = 1;
    }
    if (m.UseOnActorPending()) {
        DrawCursor(kUseOtherItemCursor, x - 14, y - 14, 0);
        r.drawn = 1;
    }
    if (m.UseOnEquipPending()) {
        DrawCursor(kAvatarItemCursor, x, y, 0);
        r.drawn = 1;
    }
    return r.drawn;
}

int HookHitTest(UiPixelQueryRecord& r) {
    if (r.ids.dragtype != kPortraitSlot || !g_pGameData || !g_pActorMgr) return -1;
    const NpcInteract& npc = g_pGameData->npcInteract();
    Actor* actor = npc.state == kNpcDialogState ? g_pActorMgr->FindActor(npc.npcId) : nullptr;
    if (!actor) return -1;
    EffectMgr* effects = EffectMgr::Instance();
    SpriteImage* portrait = effects ? effects->GetNpcPortrait(actor->GetTypeId()) : nullptr;
    return portrait ? portrait->QueryPoint(r.x, r.y) : -1;
}

int HookPollWidget(UiQueryRecord& r, WIDGET* widget) {
    // Other query types return with their record untouched.
    if (r.querytype != 0) return 0;
    r.changed = 0;
    r.value = 0;
    if (!widget) return 0;
    const bool shown = g_zoneImage && g_zoneImage();
    // Show runs only when the visibility has to change, not on every poll.
    if (widget->HasVisibleStyle() != shown) widget->Show(shown);
    return 0;
}

int HookPlaySound(const UiSoundRecord& r) {
    if (r.soundId <= 0) return 0;
    if (g_pGameData) g_pGameData->services().PlaySound(r.soundId);
    return 1;
}

int WidgetEffectKey(const WIDGET* widget) {
    // Masking the top bit keeps the key non-negative as an int: 0x80000005 becomes 5.
    return widget ? static_cast<int>(widget->Serial() & 0x7FFFFFFF) : 0;
}

int HookAttachEffect(const UiEffectRecord& r, WIDGET* widget) {
    EffectMgr* effects = EffectMgr::Instance();
    if (!effects || !widget) return 0;
    effects->AddUiEffect(WidgetEffectKey(widget), r.name, r.x, r.y, r.loop, r.delay);
    return 1;
}

int HookClearEffects(WIDGET* widget) {
    EffectMgr* effects = EffectMgr::Instance();
    if (!effects || !widget) return 0;
    effects->RemoveUiEffects(WidgetEffectKey(widget));
    return 1;
}

int HookDrawEffects(WIDGET* widget) {
    EffectMgr* effects = EffectMgr::Instance();
    if (!effects || !widget) return 0;
    // The position is read at each draw, so the effects follow a widget that moves.
    const Rect r = widget->GetRect();
    effects->DrawUiEffects(WidgetEffectKey(widget), r.x, r.y);
    return 1;
}
