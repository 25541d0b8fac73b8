// ActorMgr's spatial questions (nearest, under the mouse, nearby players and
// NPCs, anchors), the skill target rules and the skill target collection.
#include "world/actor/actor_query.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "gfx/avatar_sprite.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/skill_area.h"
#include "world/client_info.h"
#include "world/game_event.h"
#include "world/skill/skill_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

// A removed actor stays listed until the manager's next update takes it out;
// no question ever answers with it.
bool IsListedLive(const Actor* a) { return a && a->GetLifeState() != kLifeRemoved; }

// A refusal's line is looked up only when it is shown: the target collection
// asks about every actor in an area.
using RefusalText = const char* (*)();

// Returns false in both cases, so a rule can refuse and answer in one return statement.
bool Refuse(bool showMessage, RefusalText text) {
    if (showMessage) ShowSysMsgText(text());
    return false;
}

bool Allow(bool allowed, bool showMessage, RefusalText text) { return allowed || Refuse(showMessage, text); }

// Both halves must match. Two all-zero keys also compare equal, so the caller first checks that
// the monster's key is not zero.
bool SameFamilyKey(const int32_t* a, const int32_t* b) { return a[0] == b[0] && a[1] == b[1]; }

int MonsterCamp(Actor* a) {
    auto* m = dynamic_cast<MonsterActor*>(a);
    return m ? m->GetCamp() : 0;
}

// The order of the tests decides. For a monster of the player's own camp, flags 0x100 pass at
// once, 0x4 pass at the end, and 0x5 are refused while a battle fight is on. Without 0x100 or 0x4
// the refusal can show its line; the other two refusals are silent.
bool CheckMonsterTarget(Actor* monster, int32_t flags, bool showMessage) {
    WorldFeatures& features = Features();
    const PlayerActor* me = World().mainPlayer;
    const int32_t* key = monster->GetFamilyKey();
    // Comes before the flag tests, so during an active land war no skill flag opens a monster of
    // the player's own family.
    if ((key[0] || key[1]) && me && SameFamilyKey(key, me->GetFamilyKey()) && features.IsLandWarActiveHere())
        return false;
    const int camp = MonsterCamp(monster);
    // The player's camp is asked for only when the monster has one, and both must be above 0, so
    // two camps of 0 do not count as the same side.
    const int myCamp = camp > 0 ? features.GetBattleCamp() : 0;
    const bool ownCamp = camp > 0 && myCamp > 0 && camp == myCamp;
    if (ownCamp && (flags & kTargetOwnCampMonster)) return true;
    if (!(flags & kTargetMonster)) return Refuse(showMessage, [] { return GetCLInfoText("skillonenemy"); });
    if (ownCamp && (flags & kTargetSelf) && features.IsInBattleFight()) return false;
    return true;
}

// The first matching relation decides and later ones are not tried: the caster, an attackable
// player, a team member, then anyone else. A team member whom CanAttackPlayer reports as
// attackable therefore needs kTargetEnemyPlayer; kTargetTeam does not help there.
bool CheckPlayerTarget(Actor* caster, Actor* target, int32_t flags, bool showMessage) {
    if (target == caster)
        return Allow(flags & kTargetSelf, showMessage, [] { return GetCLInfoText("skillonme"); });
    if (Features().CanAttackPlayer(target->GetId()))
        return Allow(flags & kTargetEnemyPlayer, showMessage, [] { return GetCLInfoText("skillonenemy"); });
    const auto* casterPlayer = dynamic_cast<const PlayerActor*>(caster);
    const PlayerTeam* team = casterPlayer ? casterPlayer->GetTeam() : nullptr;
    if (team && team->HasMember(target->GetName()))
        return Allow(flags & kTargetTeam, showMessage, [] { return GetCLInfoText("skillonteam"); });
    // This last refusal has no text, so it stays silent even with showMessage.
    return (flags & kTargetOtherPlayer) != 0;
}

}  // namespace

// The coordinates are widened before the subtraction, because the difference of two int32_t values
// can overflow 32 bits. From (0,0), the point (3,4) gives 5 and (1,1) gives 1, cut down from 1.41.
int64_t ActorDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const double dx = static_cast<double>(int64_t{x1} - x0), dy = static_cast<double>(int64_t{y1} - y0);
    return static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
}

void SortByDistance(std::vector<Actor*>& actors, int32_t x, int32_t y) {
    // Each distance once, then a stable sort on that key alone.
    std::vector<std::pair<int64_t, Actor*>> keyed;
    keyed.reserve(actors.size());
    for (Actor* a : actors) keyed.emplace_back(ActorDistance(x, y, a->X(), a->Y()), a);
    // Comparing the whole pair would order ties by pointer value. Since distances are truncated,
    // ties are common: (1,0) and (1,1) are both 1 away from the origin and keep their incoming
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    for (size_t i = 0; i < keyed.size(); ++i) actors[i] = keyed[i].second;
}

// A null skill counts as flags 0, which refuses every monster and player. Kinds without a case of
// their own are allowed whatever the flags say.
bool CheckSkillTarget(Actor* caster, Actor* target, const CSkill* skill, bool showMessage) {
    if (!target) return Refuse(showMessage, [] { return GetCLInfoText("skilltarget"); });
    const int32_t flags = skill ? skill->s.targetFlags : 0;
    switch (target->GetKind()) {
        case kActorNpc:
            return Refuse(showMessage, [] { return GetCLInfoText("skillonnpc"); });
        case kActorDrop:
            return Refuse(showMessage, [] { return GetCLInfoText("skillonitem"); });
        case kActorPet:
            return Refuse(showMessage, [] { return GetCLInfoText("skillonpet"); });
        case kActorMonster:
            return CheckMonsterTarget(target, flags, showMessage);
        case kActorPlayer:
            return CheckPlayerTarget(caster, target, flags, showMessage);
        default:
            return true;
    }
}

// Entries already in out count towards max and are sorted along with the new ones. The cut follows
// list order, not distance: with max 2 and actors at distances 9, 5 and 1 in that order, the
// result is 5, 9.
int CollectInArea(const ActorMgr& mgr, Actor* caster, std::vector<Actor*>& out, const SkillArea& area,
                  const CSkill* skill, int max, bool sort) {
    const size_t limit = max > 0 ? static_cast<size_t>(max) : 0;
    for (const RefPtr<Actor>& ref : mgr.Actors()) {
        if (out.size() >= limit) break;
        Actor* a = ref.get();
        // Stricter than IsListedLive: a dead actor that is still listed is left out too. The
        // target rules run last, on actors that passed these tests.
        if (a->GetLifeState() != kLifeAlive || !area.Contains(a->X(), a->Y())) continue;
        if (CheckSkillTarget(caster, a, skill, false)) out.push_back(a);
    }
    if (sort && caster) SortByDistance(out, caster->X(), caster->Y());
    return static_cast<int>(out.size());
}

// The strict comparison lets the earlier listed actor win a tie and leaves out anything at
// kQueryFarDistance or beyond; with no match the result is null. The filter is called only for
// listed actors of the wanted kind, and an empty one accepts them all.
Actor* ActorMgr::FindNearest(const PointXY& point, int kind, const std::function<bool(Actor&)>& filter) const {
    const Actor* me = World().mainPlayer;
    Actor* best = nullptr;
    int64_t bestDistance = kQueryFarDistance;
    for (const RefPtr<Actor>& ref : actors_) {
        Actor* a = ref.get();
        if (static_cast<int>(a->GetKind()) != kind || !IsListedLive(a)) continue;
        if (kind == kActorPlayer && a == me) continue;
        if (filter && !filter(*a)) continue;
        const int64_t d = ActorDistance(point.x, point.y, a->X(), a->Y());
        if (d < bestDistance) {
            best = a;
            bestDistance = d;
        }
    }
    return best;
}

// Refills pick_, which GetPickAt reads by index. PickActorAt refills it as well, so indices from
// an earlier call no longer fit after either one.
int ActorMgr::CollectActorsAt(const PointXY& point, bool sort) {
    pick_.clear();
    PlayerActor* me = World().mainPlayer;
    for (const RefPtr<Actor>& ref : actors_) {
        Actor* a = ref.get();
        if (IsListedLive(a) && ShouldShowActor(a, me) && a->HitTest(point.x, point.y)) pick_.push_back(a);
    }
    if (sort) std::stable_sort(pick_.begin(), pick_.end(), CompareActorDepth);
    return static_cast<int>(pick_.size());
}

Actor* ActorMgr::GetPickAt(int index) const {
    return index >= 0 && static_cast<size_t>(index) < pick_.size() ? pick_[static_cast<size_t>(index)] : nullptr;
}

// Leaves its unsorted hits in pick_ as a side effect. Among equally near actors the first in list
// order wins.
Actor* ActorMgr::PickActorAt(const PointXY& point) {
    CollectActorsAt(point, false);
    Actor* best = nullptr;
    int64_t bestDistance = kQueryFarDistance;
    for (Actor* a : pick_) {
        // Corpses of monsters are never picked; a dead player still is.
        if (a->GetKind() == kActorMonster && a->GetLifeState() != kLifeAlive) continue;
        const int64_t d = a->DistanceSqTo(point.x, point.y);
        if (d < bestDistance) {
            best = a;
            bestDistance = d;
        }
    }
    return best;
}

namespace {

// Appends without clearing out, and a sort covers what was there before. The range itself is
// excluded after truncation: with range 5, an actor offset by (3,4) is out at 5, while one offset
// by (3,3) is in at 4. Range 0 finds nobody.
int CollectNearby(const std::vector<RefPtr<Actor>>& actors, uint32_t kind, std::vector<Actor*>& out,
                  const PointXY& point, int range, bool sort) {
    const Actor* me = World().mainPlayer;
    for (const RefPtr<Actor>& ref : actors) {
        Actor* a = ref.get();
        if (a->GetKind() != kind || a == me || !IsListedLive(a)) continue;
        if (ActorDistance(point.x, point.y, a->X(), a->Y()) < range) out.push_back(a);
    }
    if (sort) SortByDistance(out, point.x, point.y);
    return static_cast<int>(out.size());
}

}  // namespace

int ActorMgr::CollectNearbyPlayers(std::vector<Actor*>& out, const PointXY& point, int range, bool sort) const {
    return CollectNearby(actors_, kActorPlayer, out, point, range, sort);
}

int ActorMgr::CollectNearbyNpcs(std::vector<Actor*>& out, const PointXY& point, int range, bool sort) const {
    return CollectNearby(actors_, kActorNpc, out, point, range, sort);
}

// Searches the collected players, so an NPC, a monster, a removed actor or the own player itself
// gives false at any range.
bool ActorMgr::IsNearOwnPlayer(const Actor* actor, int range) const {
    const PlayerActor* me = World().mainPlayer;
    if (!actor || range < 0 || !me) return false;
    std::vector<Actor*> near;
    CollectNearbyPlayers(near, me->GetPosition(), range, true);
    return std::find(near.begin(), near.end(), actor) != near.end();
}

// The anchor means two things. With an id of 0 or less it is the point itself; otherwise anchor[0]
// picks a sprite anchor that is added to the actor's position, and anchor[1] is ignored. An actor
// at (100,200) with a sprite anchor of (5,-40) gives (105,160). An unknown actor returns false and
// leaves out untouched.
bool ActorMgr::GetActorAnchor(PointXY& out, int32_t actorId, const int32_t anchor[2]) const {
    if (actorId <= 0) {
        out.x = anchor ? anchor[0] : 0;
        out.y = anchor ? anchor[1] : 0;
        return true;
    }
    const Actor* a = FindActor(actorId);
    if (!a) return false;
    out.CopyFrom(a->GetPosition());
    if (AvatarSprite* sprite = a->GetSprite()) {
        const AvatarPoint p = sprite->GetAnchor(anchor ? anchor[0] : 0);
        out.x += p.x;
        out.y += p.y;
    }
    return true;
}

int ActorMgr::CountAttachedEffects() const {
    int n = 0;
    for (const RefPtr<Actor>& ref : actors_) {
        Actor* a = ref.get();
        const uint32_t k = a->GetKind();
        if (k != kActorPlayer && k != kActorMonster && k != kActorPet) continue;
        // Entries whose effect is null stay in the list but add 0 to the count.
        for (const AttachedEffect& e : a->AttachedEffects()) n += e.effect != nullptr;
    }
    return n;
}

// Clears out first, so each early return leaves it empty. The ids come out nearest to the own
// player first, not nearest to the target point.
int ActorMgr::CollectSkillTargets(std::vector<int32_t>& out, const PointXY& target, int skillId, int max) const {
    out.clear();
    PlayerActor* me = World().mainPlayer;
    CSkill* skill = me && g_pSkillMgr ? g_pSkillMgr->FindSkill(skillId) : nullptr;
    if (!skill) return 0;
    // A negative limit (a server entry's byte 255) sets no skill limit; the
    // caller's max, the room its request has for ids, always bounds.
    if (skill->s.targetLimit >= 0 && skill->s.targetLimit < max) max = skill->s.targetLimit;
    if (max <= 0) return 0;
    SkillArea area;
    if (!BuildSkillArea(area, target.x, target.y, me->X(), me->Y(), skill)) return 0;
    std::vector<Actor*> hit;
    // The 64 bounds only the memory reserved up front; the vector still grows to max if more
    // actors are hit.
    hit.reserve(static_cast<size_t>(std::min(max, 64)));
    CollectInArea(*this, me, hit, area, skill, max, true);
    out.reserve(hit.size());
    for (Actor* a : hit) out.push_back(a->GetId());
    return static_cast<int>(out.size());
}
