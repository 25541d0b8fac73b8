/*
 * Gives each actor kind its own behaviour on top of Actor. The HandleEvent overrides run the base
 * first and then reset state of their kind on kEventShowUp, so values such as a caption, an owner
 * or a life must be set after that event. NPCs keep a sorted list of task marks whose front entry
 * picks the icon over the head. A pet turns its state into queued walks, which RunWalkTask plans,
 * starts and sends with CmdMove, and a pet group places its extra bodies from the pet's position
 * and angle. Frame time arrives through Update, while pet replanning reads World().Now().
 */
#include "world/actor/actor_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/text_util.h"
#include "gfx/avatar_sprite.h"
#include "gfx/path/path_finder.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/actor_template_view.h"
#include "world/actor/player_actor.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/timed_objects.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "world/world_requests.h"

namespace {

// Used both when the head effect is created and when Update moves it; with two different heights
// the effect would jump on its first update.
constexpr int kHeadEffectHeight = 18;
constexpr int kMarkAboveHead = 35;
constexpr uint32_t kRedName = 0xFFFF0000u;
constexpr int kGroupPetTemplate = 31555;
const char kNoChatText[] = "npc没有聊天消息";
const char kSparkleEffect[] = "baowupiaoshi.eff";

// Returns null when there is no effect manager. Callers put the result straight into an owning
// slot or unique_ptr, where null simply means no effect.
EffectObject* NewEffect(const char* file, int x, int y, int loop, float facing, int owner) {
    EffectMgr* fx = EffectMgr::Instance();
    return fx ? fx->CreateEffectObject(file, x, y, loop, facing, owner) : nullptr;
}

}  // namespace

bool IsPetGroupTemplate(int templateId) { return templateId == kGroupPetTemplate; }

// Group template 31555 takes its bodies from 2617 and 2616 takes them from 2618; any other id is
// returned unchanged.
int MapPetGroupBodyTemplate(int templateId) {
    if (templateId == kGroupPetTemplate) return 2617;
    if (templateId == 2616) return 2618;
    return templateId;
}

// ---------------------------------------------------------------- NPC

NpcActor::NpcActor(int32_t id, CActorTemplate* tmpl) : Actor(id, tmpl, kActorNpc) {
    // Starting at a random point of the 20 second interval keeps NPCs created together from all
    // talking in the same frame.
    chatTimer_ = World().Rand() % kChatIntervalMs;
}

NpcActor::~NpcActor() = default;

void NpcActor::AddChatText(int32_t textId) {
    // Ids beyond the 32nd are dropped without notice.
    if (chatCount_ < kMaxChatTexts) chatIds_[chatCount_++] = textId;
}

void NpcActor::ShowHeadEffect(int number) {
    char file[32];
    // The number is padded to four digits: 7 gives "TFX0007.eff" and 9161 gives "TFX9161.eff".
    snprintf(file, sizeof file, "TFX%04d.eff", number);
    PointXY head;
    GetHeadPoint(head, kHeadEffectHeight);
    SetEffectSlot(kSlotHead, NewEffect(file, head.x, head.y, 1, 0.0f, id_));
}

void NpcActor::SetTimer(int32_t ms) {
    countdown_ = ms;
    // Zero or a negative time hides the countdown. Update stops the count at 0 but leaves this
    // flag alone, so a finished countdown stays shown as 0 until the next SetTimer.
    countdownShown_ = ms > 0;
}

void NpcActor::Update(int ms) {
    Actor::Update(ms);
    if (markEffect_) markEffect_->Tick(ms);
    countdown_ = std::max(0, countdown_ - ms);
    bool talk = true;
    // While the NPC is turned to someone, or has task marks, chatTimer_ stands still and goes on
    // later from the same value. The NPC turns home once no interaction is running or the running
    // one belongs to another NPC.
    if (facing_) {
        int state = Features().GetNpcInteractState();
        if (state == 0 || Features().GetNpcInteractNpcId() != id_) HandleEvent(kEventFaceHome, 0, 0);
        idleTimer_ = 0;
        talk = false;
    } else if (!marks_.empty()) {
        talk = false;
    }
    if (talk) {
        chatTimer_ += ms;
        if (chatTimer_ > kChatIntervalMs && chatCount_ > 0) {
            if (nextChat_ >= chatCount_) nextChat_ = 0;
            // GetNpcName gives null for an unknown id or an unterminated text, so the fallback
            // text is shown instead.
            const char* text = g_pActorMgr ? g_pActorMgr->GetNpcName(chatIds_[nextChat_]) : nullptr;
            if (!text) text = kNoChatText;
            if (EffectMgr* fx = EffectMgr::Instance()) fx->SetNpcHeadIcon(id_, 0, 0, text, false, 11000);
            nextChat_ = (nextChat_ + 1) % chatCount_;
            chatTimer_ = 0;
        }
    }
    // The head slot is placed again on each update, so the effect follows the NPC's head point.
    if (TimedSceneObject* head = effectSlots_[kSlotHead].get()) {
        PointXY p;
        GetHeadPoint(p, kHeadEffectHeight);
        head->x = p.x;
        head->y = p.y;
        head->Tick(ms);
    }
}

void NpcActor::HandleEvent(int event, int32_t value, int flag) {
    Actor::HandleEvent(event, value, flag);
    switch (event) {
    case kEventShowUp:
        chatTimer_ = World().Rand() % kChatIntervalMs;
        // Showing up resets the home direction, so SetHomeFacing has to be called after this event
        // or its angle is lost.
        homeFacing_ = 0.0f;
        facing_ = false;
        break;
    case kEventRemove:
        ClearTaskMarks();
        break;
    case kEventFaceActor:
        if (g_pActorMgr)
            if (Actor* other = g_pActorMgr->FindActor(value)) FaceToActor(*other);
        // Set even when the actor was not found: chat then pauses until Update sees that the
        // interaction is over.
        facing_ = true;
        break;
    case kEventFaceHome:
        SetDirection(homeFacing_);
        facing_ = false;
        break;
    default:
        break;
    }
}

// Packs state and level kind into one sortable number: state 1 with kind 2 gives 0x0102, which
// sorts after every mark of state 0. State -1 tells the caller to drop the entry, while -2 gives
// kNoMark, 0xFFFF, which keeps the entry at the end of the list. The task is tied to this NPC
// through SetTaskNpc before its state is read.
int32_t NpcActor::ComputeMark(int32_t task, int npcId) {
    WorldFeatures& f = Features();
    f.SetTaskNpc(task, npcId);
    int state = f.GetTaskAcceptState(task);
    if (state == -1) return -1;
    if (state == -2) return kNoMark;
    int kind = f.CompareTaskLevel(task);
    return static_cast<uint16_t>((state << 8) | (kind & 0xFF));
}

void NpcActor::ShowFirstMark() {
    if (marks_.empty()) return;
    uint16_t m = marks_.front().mark;
    // kNoMark splits into 255 and 255, the pair ShowTaskMark takes as an order to clear the icon.
    ShowTaskMark(m >> 8, m & 0xFF);
}

// Keeps marks_ in ascending order, with equal marks in the order they were added. For marks 0x0000
// and 0x0102, a new 0x0001 goes between them and the icon stays. An entry with kNoMark goes to the
// end and does not touch the icon.
void NpcActor::AddTaskMark(int32_t task) {
    int32_t mark = ComputeMark(task, id_);
    if (mark < 0) return;
    if (mark == kNoMark) {
        marks_.push_back({task, kNoMark});
        return;
    }
    auto it = std::find_if(marks_.begin(), marks_.end(), [&](const TaskMark& t) { return t.mark > mark; });
    bool first = it == marks_.begin();
    marks_.insert(it, {task, static_cast<uint16_t>(mark)});
    if (first) ShowFirstMark();
}

// Moves an entry whose mark has changed to its new place. A task that is not in the list is
// ignored rather than added, and a negative mark removes the entry.
void NpcActor::UpdateTaskMark(int32_t task) {
    int32_t mark = ComputeMark(task, id_);
    if (mark < 0) {
        RemoveTaskMark(task);
        return;
    }
    auto it = std::find_if(marks_.begin(), marks_.end(), [&](const TaskMark& t) { return t.task == task; });
    if (it == marks_.end() || it->mark == mark) return;
    // Taken out before the search below, so that the new place is found among the other entries
    // and the order holds.
    marks_.erase(it);
    auto at = std::find_if(marks_.begin(), marks_.end(), [&](const TaskMark& t) { return t.mark > mark; });
    at = marks_.insert(at, {task, static_cast<uint16_t>(mark)});
    if (at == marks_.begin()) ShowFirstMark();
}

void NpcActor::RemoveTaskMark(int32_t task) {
    auto it = std::find_if(marks_.begin(), marks_.end(), [&](const TaskMark& t) { return t.task == task; });
    if (it == marks_.end()) return;
    // The icon belongs to the front entry, so removing one further back needs no redraw.
    bool first = it == marks_.begin();
    marks_.erase(it);
    if (marks_.empty()) {
        markEffect_.reset();
        shownMarkState_ = shownMarkKind_ = -1;
    } else if (first) {
        ShowFirstMark();
    }
}

// Recomputes every mark in place and sorts once at the end. The stable sort keeps equal marks in
// their old order, and the icon is rebuilt only if the front value differs from the one before.
void NpcActor::RefreshTaskMarks() {
    uint16_t before = marks_.empty() ? kNoMark : marks_.front().mark;
    bool changed = false;
    for (size_t i = 0; i < marks_.size();) {
        int32_t mark = ComputeMark(marks_[i].task, id_);
        if (mark < 0) {
            // The next entry slides into index i, so i must not advance here.
            marks_.erase(marks_.begin() + long(i));
            changed = true;
            continue;
        }
        if (marks_[i].mark != mark) {
            marks_[i].mark = static_cast<uint16_t>(mark);
            changed = true;
        }
        ++i;
    }
    if (!changed) return;
    std::stable_sort(marks_.begin(), marks_.end(), [](const TaskMark& a, const TaskMark& b) { return a.mark < b.mark; });
    if (marks_.empty()) {
        markEffect_.reset();
        shownMarkState_ = shownMarkKind_ = -1;
    } else if (marks_.front().mark != before) {
        ShowFirstMark();
    }
}

void NpcActor::ClearTaskMarks() {
    // ComputeMark passes this NPC's id to SetTaskNpc, so clearing the list also calls
    // RemoveTaskNpc for it.
    Features().RemoveTaskNpc(id_);
    marks_.clear();
    markEffect_.reset();
    shownMarkState_ = shownMarkKind_ = -1;
}

// Shows the icon kFiles[state][kind], so state 1 with kind 2 is "01.eff". The pair 255 and 255
// removes the icon, while other values out of range leave the present one.
void NpcActor::ShowTaskMark(int state, int kind) {
    if (state == 255 && kind == 255) {
        markEffect_.reset();
        shownMarkState_ = shownMarkKind_ = -1;
        return;
    }
    static const char* const kFiles[2][3] = {{"03.eff", "05.eff", "04.eff"}, {"02.eff", "06.eff", "01.eff"}};
    if (state < 0 || state > 1 || kind < 0 || kind > 2) return;
    // An unchanged mark keeps its running effect instead of restarting it. If the effect could not
    // be created, markEffect_ is null and the same call tries again.
    if (markEffect_ && shownMarkState_ == state && shownMarkKind_ == kind) return;
    PointXY head;
    GetHeadPoint(head, kMarkAboveHead);
    markEffect_.reset(NewEffect(kFiles[state][kind], head.x, head.y, -1, 0.0f, id_));
    shownMarkState_ = state;
    shownMarkKind_ = kind;
}

// ---------------------------------------------------------------- monster

MonsterActor::MonsterActor(int32_t id, CActorTemplate* tmpl) : Actor(id, tmpl, kActorMonster) {}

void MonsterActor::SetCaption(const char* text) { CopyBoundedText(caption_, sizeof caption_, text); }
void MonsterActor::SetNameSuffix(const char* text) { CopyBoundedText(suffix_, sizeof suffix_, text); }

void MonsterActor::HandleEvent(int event, int32_t value, int flag) {
    Actor::HandleEvent(event, value, flag);
    // The caption must be set after this event, since showing up empties it.
    if (event == kEventShowUp) caption_[0] = 0;
}

// Dresses the monster one part at a time. Part 0 returns 1 even when the template is unknown or
// already in use; an id of 0 clears the part. For the others, apart from part 3, the id is an item
// whose avatar text starts with the look number. Parts 5 and 6 also carry the weapon kind, so
// clearing them resets it to 0.
int MonsterActor::AvatarChange(int part, int id) {
    if (!sprite_) return 0;
    if (part == 0) {
        CActorTemplate* t = g_pActorTemplates ? g_pActorTemplates->GetActorTemplate(id) : nullptr;
        if (t && t != template_) {
            sprite_->ApplyAppearance(ActorTemplateView(t), false);
            template_ = t;
        }
        return 1;
    }
    if (id == 0) {
        if (part == 5 || part == 6) sprite_->SetWeaponKind(0);
        return sprite_->ClearPart(part);
    }
    if (part == 3) return sprite_->SetPart(part, id);
    const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(id) : nullptr;
    if (!desc) {
        LogError("Monster AvatarChange: cannot find item %d", id);
        return 0;
    }
    if (part == 5 || part == 6) sprite_->SetWeaponKind(GetWeaponKindOfItem(id));
    // One byte more than the 20 that can be copied, all zero, so the text is terminated even when
    // the field is full.
    char text[21] = {};
    memcpy(text, desc + itemdesc::kAvatar, RecTextLen(desc, itemdesc::kAvatar, 20));
    return sprite_->SetPart(part, ParseLeadingNumber(text));
}

// ---------------------------------------------------------------- drop

DropActor::DropActor(int32_t id, int32_t look) : Actor(id, look, kActorDrop, true) {}

void DropActor::SetOwner(int32_t kind, const char* name, int32_t protectionMs) {
    ownerKind_ = kind;
    CopyBoundedText(ownerName_, sizeof ownerName_, name);
    protection_ = protectionMs;
}

// Protection ends when the time falls below zero, not at zero: 1000 ms in steps of 100 still holds
// after ten updates and ends with the eleventh. Kind 0 then lets anybody pick the drop up.
void DropActor::Update(int ms) {
    if (ownerKind_ != 0) {
        protection_ -= ms;
        if (protection_ < 0) ownerKind_ = 0;
    }
    sparkle_ += ms;
    if (sparkle_ > kSparkleMs) {
        sparkle_ = 0;
        if (EffectMgr* fx = EffectMgr::Instance()) fx->AddEffect(kSparkleEffect, pos_.x, pos_.y, 0.0f);
    }
    Actor::Update(ms);
}

// Without a main player nothing can be picked, so GetNameColor returns red. Kind 2 needs a team
// whose name equals the stored owner name; a player without a team fails it.
bool DropActor::CanPick() const {
    PlayerActor* mp = World().mainPlayer;
    if (!mp) return false;
    switch (ownerKind_) {
    case 1: return strcmp(ownerName_, mp->GetName()) == 0;
    case 2: return mp->GetTeam() && strcmp(mp->GetTeam()->name, ownerName_) == 0;
    default: return true;
    }
}

uint32_t DropActor::GetNameColor() {
    if (!CanPick()) return kRedName;
    return Features().GetQualityColor(quality_);
}

void DropActor::HandleEvent(int event, int32_t value, int flag) {
    Actor::HandleEvent(event, value, flag);
    if (event == kEventShowUp) {
        // Owner, item and quality are wiped here, so their setters belong after the show-up event.
        cleared_ = ownerKind_ = protection_ = itemId_ = quality_ = sparkle_ = 0;
        ownerName_[0] = 0;
    }
}

// ---------------------------------------------------------------- pet

PetActor::PetActor(int32_t id, CActorTemplate* tmpl) : Actor(id, tmpl, kActorPet) {
    petState_.SetState(0);
    petStateTouch_ = World().Now();
}

void PetActor::SetPetState(int32_t state, int32_t targetId) {
    petState_.SetState(state);
    petState_.SetArg(1, targetId);
    petStateTouch_ = World().Now();
}

// Arguments 0 to 3 are target, x, y and distance, as RunWalkTask reads them. A target of 0 or less
// is stored as -1 and means the fixed point; with a real target, its current position replaces x
// and y.
void PetActor::WalkTo(int32_t targetId, int x, int y, int distance) {
    QueuedTask task;
    task.Start(kTaskWalk);
    task.SetArg(0, targetId > 0 ? targetId : -1);
    task.SetArg(1, x);
    task.SetArg(2, y);
    task.SetArg(3, distance);
    tasks_.push_back(task);
}

void PetActor::Update(int ms) {
    Actor::Update(ms);
    PlayerActor* mp = World().mainPlayer;
    // Only the main player's own pet plans walks here; other pets stop after the base update. The
    // test for 0 keeps a pet with id 0 from matching a player who has no pet.
    if (!mp || mp->GetPetId() != id_ || mp->GetPetId() == 0) return;
    FollowOwner();
    if (!tasks_.empty() && tasks_.front().kind() == kTaskWalk) RunWalkTask();
}

// Runs once per update for the main player's pet. An attack state whose target is gone or not
// alive falls back to following. If the owner cannot walk, the queue is emptied and the pet
// stands.
void PetActor::FollowOwner() {
    PlayerActor* mp = World().mainPlayer;
    if (!mp || Features().IsArenaWatching()) return;
    if (mp->CanWalk()) {
        if (petState_.GetState() == 1) {
            Actor* target = g_pActorMgr ? g_pActorMgr->FindActor(petState_.GetArg(1)) : nullptr;
            if (!target || target->GetLifeState() != kLifeAlive) SetPetState(0, 0);
        }
        // At most every 500 ms the queue is replaced by a single walk to the owner. SetPetState
        // also stamps the clock, so a fresh follow state waits that long first.
        if (petState_.GetState() == 0 && World().Now() - petStateTouch_ >= kReplanMs) {
            petStateTouch_ = World().Now();
            tasks_.clear();
            WalkTo(mp->GetId(), mp->X(), mp->Y(), followDistance_);
        }
    } else {
        tasks_.clear();
        SetPetState(0, 0);
        if (sprite_ && sprite_->baseAction != kActionStand) sprite_->SetAction(kActionStand);
    }
}

// Works on the front walk task until the pet is within the distance, the target disappears or no
// route is found; each of these takes the task off the queue. A moving target is followed by
// planning again from the pet's present position.
void PetActor::RunWalkTask() {
    QueuedTask& task = tasks_.front();
    int x = task.GetArg(1), y = task.GetArg(2);
    int distance = task.GetArg(3);
    if (task.GetArg(0) > 0) {
        Actor* target = g_pActorMgr ? g_pActorMgr->FindActor(task.GetArg(0)) : nullptr;
        if (!target) {
            tasks_.pop_front();
            return;
        }
        x = target->X();
        y = target->Y();
    }
    uint32_t now = World().Now();
    // walkedOnce_ lets the first walk start at once, as lastWalkTick_ begins at 0. The unsigned
    // difference stays right when the tick counter wraps.
    if (walkedOnce_ && now - lastWalkTick_ < kReplanMs) return;
    if (!IsWalking()) {
        if (PointXY::Length(PointXY{x - pos_.x, y - pos_.y}) <= distance) {
            tasks_.pop_front();
            return;
        }
    } else {
        const PathPoint& end = path_->points.back();
        // The path under way already ends close enough to the goal, so it is left running.
        if (PointXY::Length(PointXY{x - end.x, y - end.y}) <= distance) return;
    }
    PathFinder* finder = World().pathFinder;
    MovePath planned;
    bool found = finder && finder->FindPath(planned, PathPoint{pos_.x, pos_.y}, PathPoint{x, y});
    if (found) {
        // Shortened before the size test: a route left with one point needs no walk and takes the
        // branch that stops.
        planned.TruncateNear(distance);
        if (planned.points.size() > 1) {
            planned.Smooth();
            if (planned.points.size() > size_t(kMaxWaypoints)) planned.points.resize(kMaxWaypoints);
        }
    }
    if (found && planned.points.size() > 1) {
        *path_ = planned;
        // The move goes out under the current number, and the counter advances afterwards, so the
        // next report has a new one.
        Requests().CmdMove(walkCounter_, path_.get(), true);
        ++walkCounter_;
        lastWalkTick_ = now;
        walkedOnce_ = true;
        StartPath();
        task.NextStep();
        ++taskRetries_;
    } else {
        StopWalk();
        tasks_.pop_front();
    }
}

void PetActor::StopWalk() {
    // A pet that already stands sends no further stop.
    if (!IsWalking()) return;
    pathIndex_ = -1;
    if (sprite_) sprite_->SetAction(kActionStand);
    Requests().CmdMove(walkCounter_, nullptr, true);
    ++walkCounter_;
}

void PetActor::HandleEvent(int event, int32_t value, int flag) {
    Actor::HandleEvent(event, value, flag);
    if (event == kEventDie || event == kEventRevive || event == kEventShowUp || event == kEventRelive) tasks_.clear();
}

// ---------------------------------------------------------------- pet group

void PetActor::SetSpecial(bool secondFlag, const char* caption) {
    special_ = true;
    specialSecond_ = secondFlag;
    specialCaption_ = caption ? caption : "";
}

PetGroupActor::PetGroupActor(int32_t id, CActorTemplate* tmpl) : PetActor(id, tmpl) { kind_ = kActorPetGroup; }

PetGroupActor::~PetGroupActor() = default;

void PetGroupActor::CreateBodies(int templateId, int count) {
    // The old bodies go first, so an unknown template leaves the group empty.
    bodies_.clear();
    CActorTemplate* t = g_pActorTemplates ? g_pActorTemplates->GetActorTemplate(templateId) : nullptr;
    if (!t) return;
    // GetBodyPoint has a formation place for six bodies, so the count is held to 0 to 6.
    count = std::clamp(count, 0, kMaxBodies);
    for (int i = 0; i < count; ++i) {
        auto body = std::make_unique<AvatarSprite>();
        body->ApplyAppearance(ActorTemplateView(t), true);
        body->SetShadow(true);
        bodies_.push_back(std::move(body));
    }
}

AvatarSprite* PetGroupActor::GetBody(int i) const {
    return i >= 0 && i < GetBodyCount() ? bodies_[size_t(i)].get() : nullptr;
}

void PetGroupActor::ForEachExtraBody(void (*fn)(AvatarSprite&, void*), void* user) {
    for (auto& b : bodies_) fn(*b, user);
}

void PetGroupActor::Update(int ms) {
    // The pet moves first, so that the bodies are placed from this frame's position.
    PetActor::Update(ms);
    for (int i = 0; i < GetBodyCount(); ++i) {
        PointXY p = GetBodyPoint(i);
        bodies_[size_t(i)]->x = p.x;
        bodies_[size_t(i)]->y = p.y;
        bodies_[size_t(i)]->Tick(ms);
    }
}

void PetGroupActor::Draw() {
    Actor::Draw();
    if (!shown_) return;
    for (auto& b : bodies_) b->AddToDrawList();
}

void PetGroupActor::StartPath() {
    Actor::StartPath();
    for (auto& b : bodies_) b->SetAction(kActionWalk);
}

// A walking group reports twice: with counter 5 the base sends 5 and advances to 6, then
// StandBodiesAndReport sends 6 and leaves it there. A standing group sends just the second report.
void PetGroupActor::StopWalk() {
    if (IsWalking()) PetActor::StopWalk();
    StandBodiesAndReport();
}

void PetGroupActor::StandBodiesAndReport() {
    for (auto& b : bodies_) b->SetAction(kActionStand);
    Requests().CmdMove(walkCounter_, nullptr, true);
}

void PetGroupActor::SetAngle(float angle) {
    SetDirection(angle);
    for (auto& b : bodies_) b->SetAngle(angle);
}

// Turns the formation offset of a body into a map point for the nearest of eight directions. At
// angle 0, d is int(22.5 / 45 + 5) = 5, so body 0 with offset (-50, -200) stands at (x - 200, y -
// 50). An index outside the formation gives the pet's own position.
PointXY PetGroupActor::GetBodyPoint(int index) const {
    static const int kFormation[kMaxBodies][2] = {{-50, -200}, {50, -200}, {-50, -300}, {50, -300}, {-50, -400}, {50, -400}};
    if (index < 0 || index >= kMaxBodies) return pos_;
    float angle = sprite_ ? sprite_->angle : 0.0f;
    int d = static_cast<int>((angle + 22.5) / 45 + 5) % 8;
    if (d < 0) d += 8;
    const double r = kFormation[index][0], s = kFormation[index][1];
    // The sine and cosine of 45 degrees, used by the even cases, which are the diagonal
    // directions.
    const double k = std::sqrt(2.0) * 0.5;
    const double x = pos_.x, y = pos_.y;
    double ox = x, oy = y;
    switch (d) {
    case 0: ox = x - k * r - k * s; oy = y - k * r + k * s + 60; break;
    case 1: ox = x - s; oy = y - r; break;
    case 2: ox = x - k * r - k * s; oy = y + k * r - k * s - 60; break;
    case 3: ox = x + r; oy = y - s - 60; break;
    case 4: ox = x - k * r + k * s; oy = y - k * r - k * s - 60; break;
    case 5: ox = x + s; oy = y + r; break;
    case 6: ox = x + k * r + k * s; oy = y - k * r + k * s + 60; break;
    default: ox = x - r; oy = y + s + 60; break;
    }
    return PointXY{static_cast<int32_t>(ox), static_cast<int32_t>(oy)};
}

// ---------------------------------------------------------------- footmark

FootmarkActor::FootmarkActor(int32_t id, int32_t look) : Actor(id, look, kActorFootmark, true) {}

FootmarkActor::~FootmarkActor() = default;

void FootmarkActor::SetEffect(const char* file) {
    // The position is read here once and Update only ticks the effect, so the footmark must be in
    // place before this call.
    effect_.reset(NewEffect(file, pos_.x, pos_.y, 0, 0.0f, 0));
}

void FootmarkActor::Update(int ms) {
    // A life of 0 seconds means no ageing: neither the fade nor the removal below runs.
    if (lifeSeconds_ != 0) {
        lifeLeft_ -= ms;
        if (sprite_) {
            float opacity = 1.0f;
            // Fading starts with lives of 2 seconds, as 1 * 999 is below 1300. With 8000 ms left
            // of 10 seconds the opacity is 0.8, which becomes alpha 204; it never drops below
            // 0.65. The 64-bit product avoids overflow for long lives.
            if (int64_t(lifeSeconds_) * 999 >= 1300)
                opacity = std::max(0.65f, float(lifeLeft_) / (float(lifeSeconds_) * 1000.0f));
            sprite_->fade = opacity;
            sprite_->SetDrawStyle(1, (uint32_t(opacity * 255.0f + 0.5f) << 24) | 0x00FFFFFFu);
        }
        if (effect_) effect_->Tick(ms);
        // The manager removes it after this frame's pass; removing it here
        // would change the list the manager is walking.
        if (lifeLeft_ < 0) {
            // Stops this block from running again before the actor is taken away.
            lifeSeconds_ = 0;
            SetLifeState(kLifeRemoved);
        }
    }
    Actor::Update(ms);
}

void FootmarkActor::Draw() {
    // An effect replaces the sprite entirely.
    if (effect_) {
        effect_->AddToDrawList();
        return;
    }
    Actor::Draw();
}

void FootmarkActor::HandleEvent(int event, int32_t value, int flag) {
    Actor::HandleEvent(event, value, flag);
    // Ends the ageing of an earlier use, so SetLife must follow the event.
    if (event == kEventShowUp) lifeSeconds_ = 0;
}
