// How an actor shows itself each frame: its sprite and effects go into the
// scene's draw list, its name lines into the HUD painter's text queue, and
// the HP bar rides with the texts as a hook.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/account_data.h"
#include "core/text_util.h"
#include "world/msg_queue.h"
#include "display/include/display.h"
#include "gfx/avatar_sprite.h"
#include "gfx/scene.h"
#include "gfx/sprite_image.h"
#include "world/actor/actor.h"
#include "world/actor/actor_draw.h"
#include "world/actor/actor_effects.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_overlay.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_names.h"
#include "world/actor/player_overlay.h"
#include "world/skill/rpg_attrib.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

// Turns an actor's state into drawing in two passes. DrawBody puts the sprite and its attached,
// state, slot and title effects into the draw list, or hangs them on the sprite as overlays.
// DrawHeadTexts hands name lines to the HudPainter, then queues the HP bar, which is measured
// against the display first and drawn later from values copied into the queue. The painter's
// default colour and text size are shared state, so the code here sets them before queueing and
// leaves them at known values after.
constexpr int kNameHead = 12;         // head point height of the name line
constexpr int kNameBoxWidth = 300;
constexpr int kNameBoxHeight = 12;
constexpr unsigned kNameFlags = 34;   // centred, bottom
constexpr int kHeadTextSize = 12;
constexpr int kDefaultTextSize = 16;
constexpr int kTallPetDrop = 129;     // names of the tall pets sit lower
constexpr int kAttrLevel = 42;
// How far a glyph may reach past its text box (bearings, outlines, fonts
// wider than the box's character cells): boxes further off draw nothing.
constexpr int kGlyphReach = 32;
constexpr const char* kHpBarPicture = "res/effect/hpbar.gsa";

bool IsTallPet(int typeId) { return typeId == 10245 || typeId == 10246 || typeId == 10443 || typeId == 10444; }

// The order the named slots are drawn in.
constexpr int kSlotDrawOrder[] = {
    kSlotTradeMark, kSlotGathering, kSlotHead,      kSlotSuit,       kSlotSuitGlow,  kSlotLookSoul,
    kSlotShoeSoul,  kSlotGloveSoul, kSlotBackSoul,  kSlotClothSoul,  kSlotFaceSoul,  kSlotCapSoul,
    kSlotWeaponAFront, kSlotWeaponABack, kSlotWeaponB, kSlotNeckStand, kSlotNeckWalk, kSlotSuitB,
    kSlotNamed,
};

}  // namespace

void QueueShadowedText(const char* text, int x, int y, unsigned flags, int width, int height, uint32_t colour,
                       IHudTextHook* shadowHook, uint32_t shadowColour) {
    HudPainter* hud = HudPainter::Instance();
    if (!hud) return;
    // The shadow's colour reaches QueueShadowed through the painter's default colour, as no
    // argument carries it. Both ways out then leave the default at the line's own colour, so later
    // texts meet the same state whether or not this one was in view.
    hud->defaultColour = shadowColour;
    if (!hud->MayShow(x, y, width + 1, height + 1, kGlyphReach)) {
        if (shadowHook) hud->QueueText("", x + 1, y + 1, flags, width, height, shadowHook);
        hud->defaultColour = colour;
        return;
    }
    hud->QueueShadowed(text, x, y, flags, width, height, colour, shadowHook);
    hud->defaultColour = colour;
}

namespace {
bool g_mainHeadTexts = true;
}  // namespace

void ShowMainPlayerHeadTexts(bool on) { g_mainHeadTexts = on; }
bool MainPlayerHeadTextsShown() { return g_mainHeadTexts; }

bool ActorNameShown(Actor& a) {
    const uint32_t kind = a.GetKind();
    // The picked actor wins over the switches below, even the display mode that hides player
    // names. Id 0 is kept out so that it cannot match a picked id of 0.
    if (a.GetId() != 0 && a.GetId() == World().pickedId) return true;
    if (kind == kActorDrop) return ActorDisplay().showItemNames;
    if (kind == kActorMonster) {
        if (RoleShowsNames(kRoleMonsterNames)) return true;
        auto& m = static_cast<MonsterActor&>(a);
        // With the role setting off, a monster's name still shows when both its own camp and the
        // battle camp are positive.
        return m.GetCamp() > 0 && Features().GetBattleCamp() > 0;
    }
    if (kind == kActorPlayer) {
        // The display mode that hides player names wins over both switches.
        if (!a.IsMainPlayer() && ActorDisplay().mode == 1) return false;
        return ActorDisplay().showActorNames || RoleShowsNames(kRolePlayerNames);
    }
    return ActorDisplay().showActorNames;
}

// ---- virtual operations of the base ----

void Actor::DrawBody() {
    if (!sprite_) return;
    // Mode 2 hides other players whole, titles included, while mode 4, which also suppresses
    // effects, leaves the body drawn.
    if (kind_ == kActorPlayer && !IsMainPlayer() && ActorDisplay().mode == 2) return;
    sprite_->AddToDrawList();
    // Overlays are gathered anew each frame from the states and the NPC mark below, so one whose
    // state has ended does not linger.
    sprite_->ClearOverlays();
    if (frameWork_ & kWorkAttached)
        for (AttachedEffect& e : attached_) {
            if (!e.effect || e.delay > 0.0f) continue;
            e.effect->angle = sprite_->angle;
            e.effect->AddToDrawList();
        }
    if (statesRunning_) {
        const RPGStateSlot* const slots = std::as_const(states_).GetSlot(0);  // one array of 240
        for (int i = 0; i < kStateCount; ++i) {
            const RPGStateSlot& s = slots[i];
            if (s.duration <= 0 || !s.effect) continue;
            EffectObject* e = StateSlotEffect(s);
            if (!e) continue;
            // Kind 2 enters the draw list as an object of its own; the others are tied to the
            // sprite, with 1 for those in front and 0 for the rest.
            if (s.effectKind == 2)
                e->AddToDrawList();
            else
                sprite_->AddOverlay(e, s.front ? 1 : 0);
        }
    }
    // A form effect takes the place of the slot effects, which are not drawn while it is there.
    if (formEffect_) {
        formEffect_->AddToDrawList();
    } else if (filledSlots_) {
        for (int slot : kSlotDrawOrder) {
            TimedSceneObject* o = effectSlots_[slot].get();
            if (o && o->shown) o->AddToDrawList();
        }
    }
    const PlayerActor* player = kind_ == kActorPlayer ? static_cast<const PlayerActor*>(this) : nullptr;
    if ((frameWork_ & kWorkTitles) && !(player && !player->Riders().empty())) {
        const bool quiet = player && (player->GetStallState() != 0 || player->IsGathering());
        for (auto& [id, t] : titleEffects_) {
            if (!t.effect || t.startDelay != 0) continue;
            // Titles with ids above 6000000 give way while a player has a stall or is gathering;
            // the others stay.
            if (id > 6000000 && quiet) continue;
            t.effect->AddToDrawList();
        }
    }
    if (kind_ == kActorNpc)
        if (TimedSceneObject* mark = static_cast<NpcActor*>(this)->GetTaskMarkEffect())
            sprite_->AddOverlay(mark, 1);
}

void Actor::DrawHeadTexts() {
    HudPainter* hud = HudPainter::Instance();
    if (!hud || (IsMainPlayer() && !MainPlayerHeadTextsShown())) return;
    if (name_[0] && ActorNameShown(*this)) {
        char name[Actor::kCaptionSize], sub[Actor::kCaptionSize];
        // Called on demand, because the branch for other kinds skips the work when the line is out
        // of view.
        auto makeName = [&] {
            if (pairCaptionShown_)
                TruncateText(name, sizeof name, pairName_, false);
            else
                GetDisplayName(name, sizeof name);
        };
        hud->defaultSize = kHeadTextSize;
        if (kind_ == kActorPlayer) {
            makeName();
            if (pairCaptionShown_)
                TruncateText(sub, sizeof sub, pairCaption_, false);
            else
                GetSubTitle(sub, sizeof sub);
            QueuePlayerHeadTexts(static_cast<PlayerActor&>(*this), name, sub);
        } else {
            PointXY head;
            GetHeadPoint(head, kNameHead);
            // A larger y is lower, so the drop is added. With the head at x 400, the 300 wide box
            // starts at 250 and its centred text sits over the head.
            const int drop = (kind_ == kActorPet || kind_ == kActorPetGroup) && IsTallPet(typeId_) ? kTallPetDrop : 0;
            const int x = head.x - kNameBoxWidth / 2, y = head.y + drop;
            // The name line carries no hook: out of sight, it is not even made
            // (nor a subtitle, which only players show).
            if (hud->MayShow(x, y, kNameBoxWidth + 1, kNameBoxHeight + 1, kGlyphReach)) {
                makeName();
                QueueShadowedText(name, x, y, kNameFlags, kNameBoxWidth, kNameBoxHeight, GetNameColor());
            }
            // Kept out of the name's visibility test, since its box sits elsewhere and
            // QueueShadowedText tests that one by itself.
            if (kind_ == kActorNpc) QueueNpcCountdown(static_cast<NpcActor&>(*this));
        }
        hud->defaultSize = kDefaultTextSize;
    }
    EffectMgr* fx = EffectMgr::Instance();
    // Reached even when the name is not shown, so the bar does not depend on the name switches.
    if (!fx || !fx->DrawOverlay() || lifeState_ != kLifeAlive || !overlay_) return;
    // The bar's data goes into the queue: the overlay object stays untouched.
    if (kind_ == kActorMonster) {
        QueueHpBar(*hud, *this);
    } else if (kind_ == kActorPlayer) {
        const auto& p = static_cast<const PlayerActor&>(*this);
        if (!p.IsGathering() && p.GetStallState() != kStallOpen) QueueHpBar(*hud, *this);
    }
}

uint32_t Actor::GetNameColor() {
    if (kind_ != kActorMonster) return kNameWhite;
    const PlayerActor* me = World().mainPlayer;
    // Without a main player the level counts as 0, so, camps aside, a level 10 monster is magenta.
    // Against a level 50 player, a level 45 monster is green.
    const int playerLevel = me ? me->Attrib().GetValue(kAttrLevel) : 0;
    WorldFeatures& f = Features();
    return MonsterNameColor(playerLevel, attrib_.GetValue(kAttrLevel), f.GetBattleCamp(),
                            static_cast<MonsterActor*>(this)->GetCamp(), f.IsShanheInBattle());
}

void Actor::GetDisplayName(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    if (kind_ == kActorMonster) {
        const char* suffix = static_cast<MonsterActor*>(this)->GetNameSuffix();
        if (suffix && suffix[0]) {
            std::snprintf(buffer, size_t(size), "%s(%s)", name_, suffix);
            return;
        }
    }
    if (kind_ == kActorNpc && static_cast<NpcActor*>(this)->GetWeddingFlag() && std::strcmp(name_, "红豆苗") == 0) {
        const PlayerActor* me = World().mainPlayer;
        if (me) {
            const char* spouse = me->GetSpouseName();
            const char* own = me->GetName();
            // The spouse comes first unless the gender is 1, when the two are swapped and the
            // player's own name leads.
            if (me->GetGender() == 1) std::swap(spouse, own);
            std::snprintf(buffer, size_t(size), "%s和%s的%s", spouse, own, name_);
            return;
        }
    }
    TruncateText(buffer, size, name_, false);
}

void Actor::GetSubTitle(char* buffer, int size) {
    // Leaves an empty text, so the caller can read the buffer without a further test.
    if (buffer && size > 0) buffer[0] = 0;
}

// ---- the HP bar ----

SpriteImage* BarPicture(const char* picture) {
    EffectMgr* fx = EffectMgr::Instance();
    return fx ? fx->GetCachedImage(picture) : nullptr;
}

bool ClippedBarMayShow(SpriteImage* s, int screenX, int screenY) {
    EffectMgr* fx = EffectMgr::Instance();
    IDisplay* display = fx ? fx->Display() : nullptr;
    // What cannot be measured is not judged: DrawClippedBar decides.
    if (!s || !display || s->GetFrameCount() <= 0) return true;
    const int64_t w = s->GetWidth(), h = s->GetHeight();
    const int64_t left = int64_t(screenX) - w / 2, top = int64_t(screenY) - h / 2;
    const int64_t screenW = display->GetWidth(), screenH = display->GetHeight();
    auto meets = [&](int64_t x, int64_t y, int64_t width, int64_t height) {
        // Edges that merely touch do not count: a picture 60 wide centred at x -30 spans -60 to 0
        // and misses the display, while at -29 one column meets it.
        return x < screenW && x + width > 0 && y < screenH && y + height > 0;
    };
    // The fill is clipped to the picture's rectangle.
    if (meets(left, top, w, h)) return true;
    // Frame 0 is drawn whole: every piece where it lands, at its own size.
    for (int r = 0; r < s->GetRows(); ++r)
        for (int c = 0; c < s->GetColumns(); ++c)
            if (const int surface = s->GetPieceSurface(0, r, c))
                if (meets(left + int64_t(c) * s->GetPieceWidth(), top + int64_t(r) * s->GetPieceHeight(),
                          display->GetSurfaceWidth(surface), display->GetSurfaceHeight(surface)))
                    return true;
    return false;
}

void DrawClippedBar(const char* picture, int fillFrame, int percent, int screenX, int screenY) {
    DrawClippedBar(BarPicture(picture), fillFrame, percent, screenX, screenY);
}

void DrawClippedBar(SpriteImage* s, int fillFrame, int percent, int screenX, int screenY) {
    EffectMgr* fx = EffectMgr::Instance();
    IDisplay* display = fx ? fx->Display() : nullptr;
    if (!s || !display || s->GetFrameCount() <= 0) return;
    const int w = s->GetWidth(), h = s->GetHeight();
    const int left = screenX - w / 2, top = screenY - h / 2;
    s->Draw(left, top, 0);
    // Percent is held to 0 to 100 and multiplied in 64 bits before the division: a width of 60 at
    // 45 percent fills 27 pixels.
    const int fill = int(int64_t(w) * std::clamp(percent, 0, 100) / 100);
    // The clip cuts the fill frame rather than scaling it. It must be popped after the draw, or
    // whatever is drawn next would be cut as well.
    display->PushClipRect(left, top, fill, h);
    s->Draw(left, top, fillFrame);
    display->PopClipState();
}

namespace {

// The bar's centre on the screen.
void HpBarCentre(const Actor& a, int& screenX, int& screenY) {
    PointXY head;
    a.GetHeadPoint(head, a.GetKind() == kActorMonster ? 26 : 38);
    // Head points are world coordinates; taking off the view's corner gives screen ones.
    const Rect& view = GetScene().view;
    screenX = head.x - view.x;
    screenY = head.y - view.y;
}

int HpShare(const Actor& a) { return HpPercent(a.Attrib()); }

void DrawHpBar(SpriteImage* picture, int screenX, int screenY, int percent) {
    // Picks one of three fill frames by the share: below 33 frame 1, below 66 frame 2, the rest
    // frame 3. The cap is needed because 100 / 33 is 3, which would ask for frame 4.
    const int frame = std::min(percent / 33, 2);
    DrawClippedBar(picture, frame + 1, percent, screenX, screenY);
}

}  // namespace

// The queue gets plain values and a function to call, so drawing the bar later does not touch the
// actor. False means the bar was off the display and nothing was queued.
bool QueueHpBar(HudPainter& hud, const Actor& actor) {
    HudPictureCall bar;
    bar.draw = &DrawHpBar;
    HpBarCentre(actor, bar.x, bar.y);
    bar.picture = BarPicture(kHpBarPicture);
    // A missing picture passes this test and is queued; DrawClippedBar then returns without
    // drawing.
    if (!ClippedBarMayShow(bar.picture, bar.x, bar.y)) return false;
    bar.value = HpShare(actor);  // the share, only for a bar that is queued
    hud.QueuePicture(bar);
    return true;
}

// Keeps a pointer without owning the actor, so the actor must outlive the use of this overlay.
ActorOverlay::ActorOverlay(Actor& actor) : actor_(&actor) {}

// Draws the bar from the actor's state at that moment, unlike QueueHpBar, which copies the values
// when queueing.
void ActorOverlay::BeforeDraw(HudTextBox&) { Draw(); }

void ActorOverlay::Draw() {
    if (!actor_) return;
    int x = 0, y = 0;
    HpBarCentre(*actor_, x, y);
    DrawHpBar(BarPicture(kHpBarPicture), x, y, HpShare(*actor_));
}

// ---- NPC countdowns and the role's name switches ----

void QueueNpcCountdown(NpcActor& npc) {
    const int32_t ms = npc.GetCountdown();
    // Less than one whole second shows no line. 125000 ms becomes 125 seconds, printed as 2
    // minutes and 5 seconds.
    if (ms < 1000 || std::strcmp(npc.GetName(), "红豆苗") == 0) return;
    char line[64];
    const int32_t seconds = ms / 1000;
    std::snprintf(line, sizeof line, "剩余时间: %d分%d秒", seconds / 60, seconds % 60);
    PointXY head;
    npc.GetHeadPoint(head, 36);
    QueueShadowedText(line, head.x - 55, head.y, 18, 110, 24, 0xFFAA0000u);
}

bool RoleShowsNames(RoleNameSetting which) {
    // Without a role record the setting counts as off.
    const RoleRecord* role = World().role;
    return role && role->GetSetting(which) != 0;
}
