/*
 * Turns the mouse position and the queued input events into a highlighted actor, a cursor name and
 * actions of the main player. Handle runs the steps in order: pick, cursor, online status, events,
 * then the end of gathering. The picked id and the cursor text left by the first two steps decide
 * what a press or click does. The pick is kept as an id rather than a pointer and is looked up
 * again for each event.
 */
#include "uires/ui_event_ids.h"
#include "world/player/world_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "gfx/path/path_finder.h"
#include "platform/winmsg.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_marks.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/input_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "world/world_modules.h"

namespace {

constexpr int kBlockedAction = 16;
constexpr int kFlagFish = 2, kFlagMine = 4, kFlagForbidden = 128;

bool Held(int key) { return g_pInputMgr && g_pInputMgr->IsKeyDownState(key); }

// The player may act on the world's clicks unless its action state holds it.
bool MayAct(const CMainPlayer* me) { return me && me->GetActionState() != kBlockedAction; }

Actor* FindPicked(int32_t id) { return id && g_pActorMgr ? g_pActorMgr->FindActor(id) : nullptr; }

bool AimingGroundSkill(const CMainPlayer& me) {
    if (!me.GetPendingSkill() || !g_pSkillMgr) return false;
    const CSkill* s = g_pSkillMgr->FindSkill(me.GetPendingSkill());
    return s && s->s.kind == kSkillArea;
}

}  // namespace

PointXY GetMouseMapPos() {
    const Rect& view = World().view;
    int x = (g_pInputMgr ? g_pInputMgr->mouseX() : 0) + view.x;
    int y = (g_pInputMgr ? g_pInputMgr->mouseY() : 0) + view.y;
    if (const PathFinder* pf = World().pathFinder) {
        // A map 800 pixels wide allows x from 0 to 799. The inner max keeps the upper bound at 0
        // for an empty map, since std::clamp is undefined when the upper bound lies below the
        // lower one.
        x = std::clamp(x, 0, std::max(pf->PixelWidth() - 1, 0));
        y = std::clamp(y, 0, std::max(pf->PixelHeight() - 1, 0));
    }
    return {x, y};
}

bool CellHasFlag(int x, int y, int flag) {
    const PathFinder* pf = World().pathFinder;
    if (!pf || x < 0 || y < 0 || x >= pf->PixelWidth() || y >= pf->PixelHeight()) return false;
    if (pf->CellWidth() <= 0 || pf->CellHeight() <= 0) return false;
    const int c = x / pf->CellWidth(), r = y / pf->CellHeight();
    // Needed when the pixel size is not a whole number of cells: with cells of 32 and a width of
    // 100, x = 98 gives column 3, which a grid of 3 columns does not have.
    if (c >= pf->Columns() || r >= pf->Rows()) return false;
    return (pf->CellFlags(c, r) & flag) != 0;
}

void WorldInput::PickActorAtMouse() {
    // The old highlight goes before any of the early returns, so an actor that can no longer be
    // picked does not stay lit.
    if (Actor* old = FindPicked(pickedId_)) old->HandleEvent(kEventHighlight, 0, 0);
    pickedId_ = 0;
    World().pickedId = 0;
    if (!g_pActorMgr) return;
    Actor* a = g_pActorMgr->PickActorAt(GetMouseMapPos());
    if (!a) return;
    // This test and the ones below reject the one actor found; no other actor beneath it is tried.
    if (a->GetKind() == kActorMonster && a->GetLifeState() != kLifeAlive) return;
    CMainPlayer* me = GetMainPlayer();
    if (a->GetKind() == kActorPlayer && a != me) {
        const int mode = ActorDisplay().mode;
        // Modes 2 and 4 make other players unpickable, and mode 3 spares only team members. The
        // main player himself is exempt from all of them.
        if (mode == 2 || mode == 4) return;
        if (mode == 3 && !(me && me->IsTeamMember(a->GetName()))) return;
    }
    a->HandleEvent(kEventHighlight, 1, 0);
    pickedId_ = a->GetId();
    World().pickedId = pickedId_;
}

// The first match wins: mouse outside, stall state, aimed area skill, picked actor, then map cell.
// OnLeftDown and Handle compare the returned names as text, so "Fish" and "Mine" must stay the
// same in all three places.
const char* WorldInput::ChooseCursor() const {
    if (g_pInputMgr && !g_pInputMgr->mouseInside()) return "Normal";
    CMainPlayer* me = GetMainPlayer();
    if (!me) return "Normal";
    switch (me->GetStallState()) {
    case 0: break;
    case 1: return "Clean";
    case 10: return "Mine";
    case 11: return "Fish";
    default: return "Normal";
    }
    const bool aiming = AimingGroundSkill(*me);
    if (aiming) return "PreAttackM";
    if (Actor* a = FindPicked(pickedId_)) {
        if (me->IsAttackable(a)) {
            if (a->GetKind() == kActorPlayer) return aiming ? "PreAttackM" : "AttackM";
            // Attribute 42 is the level. For a level 30 player, a level 35 monster gives AttackH,
            // a level 25 one AttackL and an equal one AttackM.
            const int32_t mine = me->Attrib().GetValue(42), theirs = a->Attrib().GetValue(42);
            if (theirs > mine) return aiming ? "PreAttackH" : "AttackH";
            if (theirs < mine) return aiming ? "PreAttackL" : "AttackL";
            return aiming ? "PreAttackM" : "AttackM";
        }
        if (a->GetKind() == kActorDrop) return "Fetch";
        // An NPC with an empty name offers no talk, and a player does so only while his stall is
        // open.
        if ((a->GetKind() == kActorNpc && a->GetName()[0]) ||
            (a->GetKind() == kActorPlayer && static_cast<PlayerActor*>(a)->GetStallState() == kStallOpen))
            return "Chat";
        // A picked actor hides the cell under the mouse, so the flags below are not looked at.
        return "Normal";
    }
    const PointXY m = GetMouseMapPos();
    // A cell may carry several flags at once; fishing wins over mining, and mining over forbidden.
    if (CellHasFlag(m.x, m.y, kFlagFish)) return "Fish";
    if (CellHasFlag(m.x, m.y, kFlagMine)) return "Mine";
    if (CellHasFlag(m.x, m.y, kFlagForbidden)) return "Forbid";
    return "Normal";
}

void WorldInput::OnLeftDown(Actor* picked, const PointXY& at, const char* cursor) {
    CMainPlayer* me = GetMainPlayer();
    if (!MayAct(me)) return;
    // OnLeftUp measures the length of the click from this tick.
    leftDownTick_ = World().Now();
    // With Shift held the press starts no move, because the release will only turn the player.
    if (!Held(VK_SHIFT)) {
        me->StartMouseMove(picked, at.x, at.y);
        if (!picked)
            if (EffectMgr* fx = EffectMgr::Instance()) fx->Ripple().AddPoint(at.x, at.y);
    }
    // A dead player who presses on himself is offered the revive choices again; in an arena room
    // he gets a message instead, unless he is already watching.
    if (me->GetLifeState() != kLifeAlive && picked == me) {
        EvalUiScript("UI.children.gameui.UpdateReviveTimeDlg()");
        if (Features().IsInArenaRoom()) {
            if (!Features().IsArenaWatching() && g_pGameData)
                g_pGameData->ShowMessageBox(118, "您需要选择退出竞技或是进行观战!", 0);
        } else {
            // The instance panel, the land war's box or the revive choices, as at his death.
            Features().OfferRevive();
        }
    }
    if (me->GetStallState() == 0 && (std::strcmp(cursor, "Fish") == 0 || std::strcmp(cursor, "Mine") == 0)) {
        // The first number is 1 for the start of gathering and 0 for its end, which Handle sends;
        // the second is 1 for fish and 2 for mine.
        DispatchGameEvent(1344, 1, std::strcmp(cursor, "Fish") == 0 ? 1 : 2);
        gatherMark_ = true;
    }
}

void WorldInput::OnLeftUp(Actor* picked, const PointXY& at) {
    CMainPlayer* me = GetMainPlayer();
    // A release 200 ms after the press still counts as a click, one after 201 ms does not.
    if (!MayAct(me) || World().Now() - leftDownTick_ > kClickMs || Modules().ItemUsePending()) return;
    if (Held(VK_SHIFT)) {
        me->FaceTowards(at.x, at.y);
    } else if (Held(VK_CONTROL) && picked) {
        me->SetFollow(true, picked->GetName());
    } else {
        me->OnClick(picked, at.x, at.y);
    }
}

void WorldInput::Handle(char* cursor, int cursorSize) {
    PickActorAtMouse();
    std::snprintf(cursor, static_cast<size_t>(cursorSize), "%s", ChooseCursor());
    if (!g_pInputMgr) return;
    const bool waiting = g_pInputMgr->PendingEvents() > 0;
    // Unsigned 32-bit, so the idle time below stays right when the tick counter wraps.
    const uint32_t now = World().Now();
    if (!waiting) {
        if (inputLastFrame_) {
            // Set on the first empty frame after input, so the idle time runs from there: if that
            // frame is at tick 1016, the player turns away once the tick passes 601016.
            lastInputTick_ = now;
        } else if (now - lastInputTick_ > kAwayMs && onlineStatus_ == kOnline) {
            // The status moves only between online and away here; another value given to
            // SetOnlineStatus is left alone.
            onlineStatus_ = kAway;
            GameEvents().RaiseUiEvent(kUiOnAwayStatus, "");
        }
    } else if (!inputLastFrame_ && onlineStatus_ == kAway) {
        onlineStatus_ = kOnline;
        GameEvents().RaiseUiEvent(kUiOnAwayStatus, "");
    }
    inputLastFrame_ = waiting;

    InputEvent e;
    while (g_pInputMgr->PopEvent(e)) {
        if (InputEventToUiEvent(e)) {
            const int mode = g_pGameData ? g_pGameData->GetTestMode() : 0;
            if (mode == 1 || mode == 3) {
                // Picking again at once lets the remaining events of this frame work with the new
                // actor and cursor.
                PickActorAtMouse();
                std::snprintf(cursor, static_cast<size_t>(cursorSize), "%s", ChooseCursor());
            }
            continue;
        }
        Actor* picked = FindPicked(pickedId_);
        switch (e.kind) {
        case kInMouseEnter:
        case kInMouseLeave:
            ShowUiCursor(e.kind == kInMouseEnter);
            g_pInputMgr->ClearLeftButtonHeld();
            break;
        case kInLeftDown: OnLeftDown(picked, GetMouseMapPos(), cursor); break;
        case kInLeftUp: OnLeftUp(picked, GetMouseMapPos()); break;
        case kInLeftDouble:
            // A double click acts without the time limit of OnLeftUp, unless a module takes it
            // first.
            if (CMainPlayer* me = GetMainPlayer(); MayAct(me)) {
                if (Modules().OnDoubleClickActor(picked ? picked->GetId() : 0)) break;
                const PointXY at = GetMouseMapPos();
                me->OnClick(picked, at.x, at.y);
            }
            break;
        case kInRightDown:
            if (Modules().OnRightPress()) break;
            // MayAct is not asked here, so selecting works even while the action state blocks
            // clicks.
            if (CMainPlayer* me = GetMainPlayer()) me->OnSelect(picked);
            break;
        default: break;
        }
    }
    CMainPlayer* me = GetMainPlayer();
    if (gatherMark_ && me &&
        (me->GetStallState() != 0 || (std::strcmp(cursor, "Fish") != 0 && std::strcmp(cursor, "Mine") != 0))) {
        const PointXY m = GetMouseMapPos();
        // Over a mine cell the mark survives, and the test is repeated on the next frame.
        if (!CellHasFlag(m.x, m.y, kFlagMine)) {
            gatherMark_ = false;
            DispatchGameEvent(1344, 0, 0);
        }
    }
}
