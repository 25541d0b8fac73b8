/*
 * Runs the user's own character frame by frame. Update advances timers, icons and saved variables,
 * then, for a living player, lets RunAutoMode queue tasks and works on the task at the front of
 * the queue. The mouse and mode functions queue walks or set the mode; RunWalkTask plans the path,
 * and SendPath reports it to the server and starts it locally. Requests for moves, stops and turns
 * draw their numbers from one shared counter. ApplyMoveMsg covers the opposite direction, movement
 * the server reports for an actor.
 */
#include "uires/ui_event_ids.h"
#include "world/player/main_player.h"
#include "world/player/main_player_common.h"
#include "world/player/main_player_states.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/res_table.h"
#include "gfx/avatar_sprite.h"
#include "gfx/path/path_finder.h"
#include "platform/winmsg.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template_view.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/game_event.h"
#include "world/game_util.h"
#include "world/input_mgr.h"
#include "world/player/move_msg.h"
#include "world/player/state_actions.h"
#include "world/player/world_input.h"
#include "world/skill/rpg_attrib.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "world/world_requests.h"

namespace {

// Borrowed, not owned, and shared by successive main players: the table must stay alive while it
// is set here.
const StateActionTable* g_stateActions = nullptr;

constexpr int kWalkMask = 160;  // blocked ground and run-time blocks
constexpr int kLeftButton = 1;
constexpr int kFatigueWorkLimit = 2;
using main_player_common::Distance;
using main_player_common::KeyHeld;
using main_player_common::kOverweightLine;

}  // namespace

CMainPlayer* GetMainPlayer() { return dynamic_cast<CMainPlayer*>(World().mainPlayer); }

// The 64-bit products keep dx * r from overflowing. From (0, 0) to (300, 400) with range 100, the
// length is 500 and r is 98, which gives (58, 78) after truncation.
PointXY ClampToRange(const PointXY& target, const PointXY& from, int range) {
    const int64_t dx = int64_t{target.x} - from.x, dy = int64_t{target.y} - from.y;
    const int32_t d = PointXY::Length({static_cast<int32_t>(dx), static_cast<int32_t>(dy)});
    if (d < range) return target;
    const int64_t r = std::max(range - 2, 0);
    return {static_cast<int32_t>(from.x + dx * r / d), static_cast<int32_t>(from.y + dy * r / d)};
}

void CMainPlayer::SetStateActions(const StateActionTable* table) { g_stateActions = table; }
const StateActionTable* CMainPlayer::StateActions() { return g_stateActions; }

CMainPlayer::CMainPlayer(int32_t id, CActorTemplate* tmpl)
    : PlayerActor(id, tmpl),
      stateIcons_(std::make_unique<StateIconBar>()),
      specialIcons_(std::make_unique<SpecialStateIcons>()),
      autoReply_(std::make_unique<AutoReplyQueue>()) {
    // The states live in a static object that outlasts the player, so a new player has to reset
    // what the previous one left.
    PlayerStates() = MainPlayerStates{};
    // The state names, effects and modes come from the description table;
    // the first main player of the run builds them.
    BuildAttribNames(CResTableCache::Instance().GetTable("ov_exceptdesc.bin"));
    // Values the server replaces with the character data.
    const int32_t initial[][2] = {{33, 5000}, {34, 5000}, {35, 99}, {36, 200}, {1, 10},
                                  {3, 7},     {45, 23},   {42, 7},  {43, 123}};
    for (const auto& v : initial) attrib_.SetValue(v[0], v[1]);
    tasks_.AddRule(kTaskWalk, false);
    tasks_.AddRule(kTaskAttack, true);
    tasks_.AddRule(kTaskTalk, false);
    tasks_.AddRule(kTaskPick, false);
    tasks_.AddRule(kTaskCapture, true);
}

// Defined here, where the avatar sprite's full type is included, because the unique_ptr member
// needs it to delete the preview.
CMainPlayer::~CMainPlayer() = default;

MainPlayerStates& PlayerStates() {
    static MainPlayerStates states;
    return states;
}

void CMainPlayer::DeletePreviewAvatar() { previewAvatar_.reset(); }

// Replaces an earlier preview. The player keeps ownership, so the returned pointer is valid only
// until the next call or DeletePreviewAvatar.
AvatarSprite* CMainPlayer::NewPreviewAvatar() {
    // The hair picture is the style plus ten times the colour.
    constexpr int kHairPart = 3;
    previewAvatar_ = std::make_unique<AvatarSprite>();
    previewAvatar_->ApplyAppearance(ActorTemplateView(GetTemplate()), true);
    previewAvatar_->SetGender(GetGender());
    // Attribute 57 at 3 and attribute 41 at 2 give picture 23.
    const uint32_t hair = static_cast<uint32_t>(Attrib().GetValue(57)) + static_cast<uint32_t>(Attrib().GetValue(41)) * 10u;
    previewAvatar_->SetPart(kHairPart, static_cast<int>(hair));
    return previewAvatar_.get();
}

// ---------------------------------------------------------------------------
// The action state.

bool CMainPlayer::ActionAllows(int32_t kind) const {
    return g_stateActions && g_stateActions->Allows(action_.GetState(), kind);
}

// The locked state is tested before force, so even a forced change fails in it. SetAction skips
// both tests and can leave that state.
bool CMainPlayer::ChangeAction(int32_t kind, bool force, int32_t a0, int32_t a1) {
    if (action_.GetState() == kActionLocked) return false;
    if (!force && !ActionAllows(kind)) return false;
    SetAction(StateActionTable::StateOfKind(kind), a0, a1);
    return true;
}

void CMainPlayer::SetAction(int32_t state, int32_t a0, int32_t a1) {
    action_.SetState(state);
    action_.SetArg(0, a0);
    action_.SetArg(1, a1);
}

// Interaction states 8 and 9 hold the player in place; the other panels do not stop an action
// here.
bool CMainPlayer::CanAct() const {
    if (lifeState_ != kLifeAlive || states_.IsIncapacitated()) return false;
    const int npc = Features().GetNpcInteractState();
    return npc != 8 && npc != 9;
}

// The cast is needed because GetMoveSpeed is not const. Bit 0 of the control flags stops walking
// but leaves CanAct unaffected.
bool CMainPlayer::CanWalk() const {
    return CanAct() && ActionAllows(kActWalk) && const_cast<CMainPlayer*>(this)->GetMoveSpeed() != 0 &&
           !(controlFlags_ & 1);
}

int32_t CMainPlayer::GetMoveSpeed() {
    // A passenger on another's mount moves at the mount's stored speed.
    if (sprite_ && !sprite_->frontSeat && (sprite_->sharedRide || sprite_->multiSeat))
        return storedSpeed_[0] + storedSpeed_[1];
    return PlayerActor::GetMoveSpeed();
}

// Clearing the queue keeps the next frame from carrying on with a queued walk or attack. The stand
// is forced, since the table might refuse it from the current state.
void CMainPlayer::OnRooted() {
    tasks_.Clear();
    ChangeAction(kActStand, true);
}

void CMainPlayer::OnGatherStarted() {
    SetAutoMode(kAutoNone);
    SetAction(kActionNormal);
}

void CMainPlayer::OnGatherEnded() { ChangeAction(kActStand, true); }

// ---------------------------------------------------------------------------
// Walking.

void CMainPlayer::MoveTo(const Actor* actor, int x, int y, int range) {
    // Only queues the walk; the path is planned when Update reaches the task.
    if (!CanWalk()) return;
    if (IsOverweight()) {
        WorldNotices().PostChatMsg(1307, kOverweightLine);
        return;
    }
    // A first argument of -1 marks an actor target with its id in the second, so RunWalkTask can
    // look up its position anew each frame. Ground coordinates must therefore have x of at least
    // 0.
    if (actor)
        tasks_.Push(kTaskWalk, -1, actor->GetId(), range, 0);
    else
        tasks_.Push(kTaskWalk, x, y, range, 0);
}

// The early return keeps a standing player from sending needless stops. The stop is a move request
// without a path.
void CMainPlayer::StopMoving() {
    if (!IsWalking()) return;
    pathIndex_ = -1;
    if (sprite_) sprite_->SetAction(kActionStand);
    Requests().CmdMove(moveSeq_++, nullptr, false);
}

void CMainPlayer::FaceTowards(int x, int y) {
    if (!CanAct()) return;
    const float before = GetDirection();
    FaceTo(x, y);
    // Sends nothing when the player already faces that way. Turns use the move counter, so they
    // stay in sequence with walks.
    if (GetDirection() != before) Requests().CmdTurn(moveSeq_++);
}

void CMainPlayer::StartMouseMove(const Actor* actor, int x, int y) {
    if (lifeState_ != kLifeAlive || IsGathering() || GetStallState() != 0) return;
    if (Features().GetNpcInteractState() == 6 || pendingSkill_ != 0 || actor || !ActionAllows(kActWalk)) return;
    // The walk was allowed from the sitting state by the check above; the player still has to
    // stand up before it.
    if (action_.GetState() == kActionSitting) ChangeAction(kActStand, true);
    if (IsOverweight()) {
        WorldNotices().PostChatMsg(1307, kOverweightLine);
        return;
    }
    // A mode already running is left alone, because setting it again would restart the latch
    // clock. RunAutoMode steers it from here on.
    if (GetMoveSpeed() <= 0 || GetAutoMode() == kAutoMouseWalk) return;
    // With Ctrl the mode latches at once and keeps walking without the button.
    SetAutoMode(kAutoMouseWalk, KeyHeld(VK_CONTROL) ? 1 : 0);
    // Starts the first walk at once instead of waiting for the first replanning interval.
    MoveTo(nullptr, x, y, 0);
    WorldNotices().ShowActionHint(28);
}

// Steps along a straight line until the map edge, a blocked cell or a random limit. With r = 0 the
// limit is 5 and the loop breaks on the sixth advance, so an open line ends six steps from start.
PointXY CMainPlayer::WalkInDirection(PointXY start, PointXY step) {
    const int r = World().Rand();
    const PathFinder* pf = World().pathFinder;
    PointXY p{start.x + step.x, start.y + step.y};
    if (!pf) return start;
    const int limit = r % 30 + 5;
    int advances = 0;
    while (p.x >= 0 && p.x < pf->PixelWidth() && p.y >= 0 && p.y < pf->PixelHeight() &&
           pf->IsCellFree(p.x, p.y, kWalkMask)) {
        p.x += step.x;
        p.y += step.y;
        if (++advances > limit) break;
    }
    // p is one step beyond the last accepted point, so step back. If the very first step is
    // blocked, this returns start itself.
    return {p.x - step.x, p.y - step.y};
}

// path_ must already hold the new path. The recorded time limits how soon RunWalkTask may plan
// again, and the walk starts without waiting for an answer.
void CMainPlayer::SendPath() {
    Requests().CmdMove(moveSeq_++, path_.get(), false);
    lastPathTick_ = World().Now();
    StartPath();
}

// Called each frame while the walk is at the front of the queue. It plans a path when the player
// stands, replans when the target has moved away from the planned one, and leaves the queue on
// arrival or when no walk is possible.
void CMainPlayer::RunWalkTask(QueuedTask& task) {
    // A passenger is carried: it does not walk by itself.
    if (sprite_ && !sprite_->frontSeat) return;
    PointXY target{task.GetArg(0), task.GetArg(1)};
    if (task.GetArg(0) < 0) {
        // Looking the actor up each time lets the walk follow a moving target; if the actor is
        // gone the task ends.
        Actor* a = g_pActorMgr ? g_pActorMgr->FindActor(task.GetArg(1)) : nullptr;
        if (!a) {
            tasks_.PopFront();
            return;
        }
        target = a->GetPosition();
    }
    if (GetMoveSpeed() == 0) {
        tasks_.PopFront();
        if (sprite_) sprite_->SetAction(kActionStand);
        return;
    }
    if (!ActionAllows(kActWalk)) {
        tasks_.PopFront();
        return;
    }
    const int range = task.GetArg(2);
    if (!IsWalking()) {
        if (Distance(target, pos_) <= range) {
            tasks_.PopFront();
            return;
        }
    } else {
        // The current path already ends close enough to the target, so it is kept.
        const PathPoint last = path_->points.empty() ? PathPoint{pos_.x, pos_.y} : path_->points.back();
        if (Distance(target, {last.x, last.y}) <= range) return;
        // At most one replan per 500 ms; the unsigned difference stays right when the clock wraps.
        if (World().Now() - lastPathTick_ < kReplanMs) return;
        // A path cut to 16 waypoints ends short of the target, so its planned destination is
        // compared as well. While the target stays near that, the cut path is walked to its end
        // and the next stretch is planned from there.
        if (Distance(target, {path_->destination.x, path_->destination.y}) <= range) return;
    }
    PathFinder* pf = World().pathFinder;
    MovePath found;
    if (pf && pf->FindPath(found, {pos_.x, pos_.y}, {target.x, target.y})) {
        found.TruncateNear(range);
        if (found.points.size() > 1) {
            // Smoothing comes before the cut, so that the limit applies to the smoothed waypoints
            // rather than the raw ones.
            found.Smooth();
            if (found.points.size() > kMaxWalkWaypoints) found.points.resize(kMaxWalkWaypoints);
        }
        if (found.points.size() > 1) {
            *path_ = found;
            SendPath();
            task.NextStep();
            return;
        }
    }
    // Without a map, a path or at least two points the walk is given up, and a path still being
    // walked is stopped.
    StopMoving();
    tasks_.PopFront();
}

// ---------------------------------------------------------------------------
// The frame.

void CMainPlayer::Update(int ms) {
    // The event fires once: the flag is cleared with it, and the remaining time may end below
    // zero.
    if (countdownActive_) {
        countdownMs_ -= ms;
        if (countdownMs_ <= 0) {
            FireUiEvent(kUiOnPlayerCountdown, UiEventArgs::Of(0, 0));
            countdownActive_ = false;
        }
    }
    const int32_t stall = GetStallState();
    // A stall state other than none or open counts as work here, and a fatigue level of 3 or more
    // ends it.
    if (g_pGameData && g_pGameData->fatigueLevel() > kFatigueWorkLimit && stall != 0 && stall != kStallOpen) {
        ShowSysMsg("您已经进入疲劳游戏时间，打工状态自动结束！");
        Requests().CmdEndWork();
    }
    services_.Tick(ms);
    UpdateStateIcons();
    if (g_pGameData) autoReply_->Update(g_pGameData->services().GetTick(), IsGameMaster());
    if (petExpMs_ > 0) petExpMs_ = std::max(petExpMs_ - ms, 0);
    vars_.Tick(static_cast<uint32_t>(ms), [](int half, const uint8_t b[8]) { Requests().CmdSaveGameVars(half, b); });
    castProgress_ = 0;
    PlayerActor::Update(ms);
    if (attackCooldown_ > 0) attackCooldown_ -= ms;
    // The timers and icons above also run for a dead player; modes and tasks do not.
    if (lifeState_ != kLifeAlive) return;
    // Runs before the front task is fetched, because a mode may clear or refill the queue. A task
    // it adds to an empty queue starts in the same frame.
    RunAutoMode();
    QueuedTask* front = tasks_.Front();
    if (!front) return;
    switch (front->kind()) {
    case kTaskWalk: RunWalkTask(*front); break;
    case kTaskAttack: RunAttackTask(*front); break;
    case kTaskTalk: RunTalkTask(*front); break;
    case kTaskPick: RunPickTask(*front); break;
    case kTaskCapture: RunCaptureTask(*front); break;
    default: tasks_.PopFront(); break;  // a type nobody runs would block the queue
    }
}

void CMainPlayer::UpdateStateIcons() {
    const CRPGStateTable& own = States();
    stateIcons_->Update(own, priestBlessingLevel);
    specialIcons_->UpdateOwn(own);
    // The player as its own target counts as no target, since its states are already shown by the
    // own icons.
    Actor* target = targetId_ && targetId_ != GetId() && g_pActorMgr ? g_pActorMgr->FindActor(targetId_) : nullptr;
    // A new target, or none, starts from an empty list.
    if (!target || targetId_ != specialIcons_->lastTargetId) specialIcons_->target().Clear();
    // An actor that cannot be found is stored as 0, so its list starts afresh when it appears
    // again.
    specialIcons_->lastTargetId = target ? targetId_ : 0;
    if (target) specialIcons_->UpdateTarget(static_cast<const Actor*>(target)->States(), GetProfession());
}

// Omitted arguments become 0, which also clears the old latch. For the mouse-driven modes argument
// 0 is the latch, and for the attack mode argument 1 is the target's id.
void CMainPlayer::SetAutoMode(int32_t mode, int32_t a0, int32_t a1) {
    auto_.SetState(mode);
    auto_.SetArg(0, a0);
    auto_.SetArg(1, a1);
}

void CMainPlayer::RunAutoMode() {
    const int32_t mode = auto_.GetState();
    // Unlatched mouse modes last only while the button is held. Released after 700 ms, the mode
    // ends, though a walk already queued goes on; held for more than 1000 ms, it latches and
    // continues without the button.
    if ((mode == kAutoAttack || mode == kAutoMouseWalk) && auto_.GetArg(0) == 0) {
        if (!KeyHeld(kLeftButton)) {
            SetAutoMode(kAutoNone);
            return;
        }
        if (auto_.SinceSet() > kMouseLatchMs) auto_.SetArg(0, 1);
    }
    switch (mode) {
    case kAutoWalk: {
        if (!tasks_.IsEmpty()) break;
        const PointXY steps[4] = {{10, 0}, {-10, 0}, {0, 10}, {0, -10}};
        PointXY ends[4];
        // Each direction draws its own random limit. A blocked one returns the current position,
        // and a walk there ends at once.
        for (int i = 0; i < 4; ++i) ends[i] = WalkInDirection(pos_, steps[i]);
        const PointXY& p = ends[World().Rand() % 4];
        MoveTo(nullptr, p.x, p.y, 0);
        break;
    }
    case kAutoAttack: {
        // A skill still waiting for its target or point pauses the repeated attack.
        if (pendingSkill_ != 0) break;
        Actor* a = g_pActorMgr ? g_pActorMgr->FindActor(auto_.GetArg(1)) : nullptr;
        if (a && a->GetLifeState() == kLifeAlive) {
            // Attacks again only when no task is left and no skill is queued, so a queued skill
            // gets its turn first.
            if (tasks_.IsEmpty() && queuedSkill_ == 0) {
                auto_.Touch();
                if (!IsGathering()) AttackTarget(a, nullptr, 0, 0);
            }
        } else {
            SetAutoMode(kAutoNone);
        }
        // Stands outside the test above, so a queued skill is still used in the frame in which the
        // target dies or vanishes.
        if (queuedSkill_ != 0) UseSkill(queuedSkill_, 0);
        break;
    }
    case kAutoMouseWalk:
        if (GetMoveSpeed() <= 0) {
            if (sprite_) sprite_->SetAction(kActionStand);
            SetAutoMode(kAutoNone);
            tasks_.Clear();
        } else if (auto_.SinceTouch() > kReplanMs) {
            // Aims anew at the pointer's present position. The queue is cleared first so that
            // older goals do not pile up.
            auto_.Touch();
            const PointXY p = GetMouseMapPos();
            tasks_.Clear();
            MoveTo(nullptr, p.x, p.y, 0);
        }
        break;
    case kAutoFollow: {
        // An empty name means the team leader, so without a team there is nobody to follow and the
        // mode ends.
        if (!followName_[0] && !IsInTeam()) {
            SetFollow(false, nullptr);
            break;
        }
        if (auto_.SinceTouch() <= kReplanMs) break;
        auto_.Touch();
        const char* name = followName_;
        if (!name[0]) {
            const int leader = team_ ? team_->GetLeaderIndex() : -1;
            // A missing leader, like an actor out of reach below, only skips this round; the mode
            // stays on and looks again after the interval.
            if (leader < 0) break;
            name = team_->At(leader).name;
        }
        Actor* a = g_pActorMgr ? g_pActorMgr->FindActorByName(name, kActorPlayer) : nullptr;
        if (!a) break;
        if (GetMoveSpeed() > 0) {
            tasks_.Clear();
            // The range of 50 keeps the follower a little behind instead of on the same spot.
            MoveTo(nullptr, a->X(), a->Y(), 50);
        } else {
            ShowSysMsgText(GetCLInfoText("overweight"));
        }
        break;
    }
    case kAutoFight:
        // The next monster is sought only when the queue is empty, so a running attack is not
        // switched to a nearer one.
        if (tasks_.IsEmpty() && g_pActorMgr) {
            Actor* m = g_pActorMgr->FindNearest(pos_, kActorMonster,
                                                [](Actor& x) { return x.GetLifeState() == kLifeAlive; });
            if (m) AttackTarget(m, nullptr, 0, 0);
        }
        break;
    case kAutoLeft:
    case kAutoRight:
    case kAutoUp:
    case kAutoDown: {
        if (!tasks_.IsEmpty()) break;
        // The order must match the consecutive mode values: kAutoUp is 9, minus kAutoLeft (7)
        // gives index 2, the step (0, -10).
        const PointXY steps[4] = {{-10, 0}, {10, 0}, {0, -10}, {0, 10}};
        const PointXY p = WalkInDirection(pos_, steps[mode - kAutoLeft]);
        MoveTo(nullptr, p.x, p.y, 0);
        break;
    }
    case kAutoFar: {
        if (!tasks_.IsEmpty()) break;
        const int32_t dx = farDest_.x - pos_.x, dy = farDest_.y - pos_.y;
        const int32_t d = PointXY::Length({dx, dy});
        if (d == 0) break;
        // Up to 320 the path finder gets the real destination; farther away the journey is made in
        // straight legs, one each time the queue runs empty.
        if (d <= kFarWalkDirect) {
            MoveTo(nullptr, farDest_.x, farDest_.y, 0);
        } else {
            // Scales the direction to a step of about 16: with dx 300 and dy 400 the length is 500
            // and the step (9, 12).
            const PointXY p = WalkInDirection(pos_, {dx * kFarWalkStep / d, dy * kFarWalkStep / d});
            MoveTo(nullptr, p.x, p.y, 0);
        }
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Automatic modes and the team.

void CMainPlayer::ToggleAutoWalk() { SetAutoMode(GetAutoMode() == kAutoWalk ? kAutoNone : kAutoWalk); }

void CMainPlayer::ToggleAutoFight() { SetAutoMode(GetAutoMode() == kAutoFight ? kAutoNone : kAutoFight); }

void CMainPlayer::ToggleSearchEnemy() {
    // The first attack puts the action state back to normal, so the fight
    // counts as on while its mode runs.
    const bool on = GetActionState() == kActionSearchEnemy || GetAutoMode() == kAutoFight;
    // Either half may have ended by itself, so each is tested before it is switched off.
    if (on) {
        if (GetActionState() == kActionSearchEnemy) ChangeAction(kActStand, true);
        if (GetAutoMode() == kAutoFight) ToggleAutoFight();
        return;
    }
    ChangeAction(kActSearchEnemy, true);
    // The fight mode is known to be off at this point, so the toggle turns it on.
    ToggleAutoFight();
}

void CMainPlayer::SetFollow(bool on, const char* name) {
    if (!on) {
        // Switching off touches only the follow mode; another mode that has replaced it keeps
        // running.
        if (GetAutoMode() == kAutoFollow) SetAutoMode(kAutoNone);
        return;
    }
    if (GetStallState() == kStallOpen || IsGathering()) return;
    SetAutoMode(kAutoFollow);
    // An empty name is stored for following the leader, and a name too long for the buffer is cut.
    std::snprintf(followName_, sizeof followName_, "%s", name ? name : "");
}

bool CMainPlayer::IsFollowing(bool leaderOnly) const {
    return GetAutoMode() == kAutoFollow && (!leaderOnly || !followName_[0]);
}

bool CMainPlayer::IsFollowingName(const char* name) const {
    if (GetAutoMode() != kAutoFollow || !name) return false;
    if (followName_[0]) return std::strcmp(followName_, name) == 0;
    // When following the leader, the name is compared with whoever leads the team now.
    return team_ && team_->IsLeader(name);
}

// Only stores the goal and the mode; RunAutoMode queues the legs.
void CMainPlayer::MoveToFar(int x, int y) {
    farDest_ = {x, y};
    SetAutoMode(kAutoFar);
}

bool CMainPlayer::IsTeamMember(const char* name) const { return team_ && name && team_->HasMember(name); }

bool CMainPlayer::IsLeaderOfOwnTeam() const { return team_ && team_->IsLeader(name_); }

// ---------------------------------------------------------------------------
// Movement messages for any actor.

void ApplyMoveMsg(Actor& actor, int32_t kind, std::span<const uint8_t> data, int x, int y) {
    if (!World().pathFinder) return;
    MoveMsgData m;
    if (!ReadMoveMsg(kind, data, m)) return;
    CMainPlayer* me = GetMainPlayer();
    if (kind == kMoveStand) {
        actor.StopPath();
        GetServerClock().Adjust(m.correction);
        // The message holds half the direction: 45 there means 90 here.
        float facing = m.facing * 2.0f;
        AvatarSprite* own = me ? me->GetSprite() : nullptr;
        if (own && own->multiSeat && me->IsRider(actor.GetId())) {
            // A rider of the player's mount faces where the mount faces.
            facing = own->angle;
            // When the player is not in the front seat, the angle comes from the child that is, or
            // stays 0 if there is none.
            if (!own->frontSeat) {
                facing = 0;
                for (const auto& [seat, child] : own->GetChildren())
                    if (child && child->frontSeat) facing = child->angle;
            }
        }
        actor.SetDirection(facing);
        // A sitting avatar keeps its pose; others change to standing.
        if (AvatarSprite* s = actor.GetSprite(); s && s->GetCurrentAction() != kActionSit) s->SetAction(kActionStand);
        actor.SetPosition(x, y);
        return;
    }
    if (me == &actor) me->ChangeAction(kActStand, true);
    // Walk messages do not move the player's own pet, except while watching in an arena room.
    // Stand messages were handled above and do apply to it.
    if (me && actor.GetId() == me->GetPetId() &&
        !(Features().IsInArenaRoom() && Features().IsArenaWatching()))
        return;
    MovePath& path = actor.Path();
    path.points.clear();
    // The path starts where the actor is drawn now, so it does not jump. The message's x and y
    // serve only when there are no waypoints to walk.
    path.AddPoint(actor.X(), actor.Y());
    for (const PathPoint& p : m.waypoints) path.AddPoint(p.x, p.y);
    if (path.points.size() < 2) {
        actor.StopPath();
        actor.SetPosition(x, y);
        return;
    }
    if (actor.GetMoveSpeed() > 0) actor.StartPath();
}
