/*
 * Draws the state pictures of four widget kinds from the main player's icon lists.
 * DrawStateIconKind picks the list by kind and the entry by drag index. Bar icons first get a
 * border from DrawStateFrame and may blink near their end, while special icons go straight to the
 * sprite and, for one kind, a count. The tick passed in drives the blinking.
 */
#include "gameapi/rows/state_icon_draw.h"

#include <cstdint>
#include <cstdio>

#include "display/include/display.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/slot_draw.h"
#include "gfx/sprite_image.h"
#include "world/effect/effect_mgr.h"
#include "world/player/main_player.h"
#include "world/player/state_icons.h"

namespace {
// A state about to end blinks for its last ten seconds.
constexpr int32_t kBlinkMs = 10000;
constexpr unsigned kWhite = 0xFFFFFFFFu;

}  // namespace

const char* StateFramePath(int kind) {
    switch (kind) {
    case stateicons::kBuff: return "res/effect/goodexceptbox.gsa";
    case stateicons::kDebuff: return "res/effect/badexceptbox.gsa";
    case stateicons::kEnhance: return "res/effect/newgoodexceptbox.gsa";
    default: return nullptr;
    }
}

// Draws nothing when the kind has no frame, the effect manager is absent or the image cannot be
// had.
void DrawStateFrame(int kind, int x, int y) {
    const char* frame = StateFramePath(kind);
    if (!frame || !EffectMgr::Instance()) return;
    if (SpriteImage* image = EffectMgr::Instance()->GetCachedImage(frame))
        image->DrawFrame(x - 2, y - 2, kStateFrameColour, 0);
}

bool DrawStateIconKind(int kind, int dragIndex, const Rect& r, uint32_t tick, IDisplay& d) {
    if (kind != 22 && kind != 23 && kind != 29 && kind != 30) return false;
    CMainPlayer* me = ApiMainPlayer();
    // True means the kind belongs here, even when there is nothing to draw.
    if (!me || dragIndex < 0) return true;
    if (kind == 29 || kind == 30) {
        StateIconList& list = kind == 29 ? me->SpecialIcons().target() : me->SpecialIcons().own();
        // The lists run backwards on screen: for kind 29 drag index 0 reads entry 5, for kind 30
        // it reads entry 1.
        const int at = (kind == 29 ? 5 : 1) - dragIndex;
        DrawSpriteBlinking(list.GetSprite(at), r, false, tick);
        // The own icons carry how many states of their kind are active.
        if (const int position = list.GetPosition(at); kind == 30 && position >= 0) {
            char count[16];
            std::snprintf(count, sizeof count, "%d", me->SpecialIcons().OwnCount(position));
            d.DrawText(r.x + 16, r.y, count, kWhite, 12, 0);
        }
        return true;
    }
    // The second row (23) starts a row further in; past the visible rows nothing.
    if (kind == 23 && dragIndex > INT32_MAX - stateicons::kRow) return true;
    const StateIcon* icon = me->StateIcons().GetVisibleIcon(kind == 22 ? dragIndex : dragIndex + stateicons::kRow);
    if (!icon) return true;
    DrawStateFrame(icon->kind, r.x, r.y);
    const RPGStateSlot* s = icon->Slot();
    const bool permanent = s && (s->duration == stateicons::kPermanent || s->duration == stateicons::kPermanent2);
    // With duration 60000 and elapsed 51000, 9000 ms are left and the icon blinks. Permanent
    // durations are markers, so they are excluded before the subtraction counts.
    const bool blink = s && !permanent && s->duration - s->elapsed < kBlinkMs;
    DrawSpriteBlinking(icon->sprite.get(), r, blink, tick);
    return true;
}
