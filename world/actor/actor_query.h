#pragma once
// Who a skill may be used on, and which actors it would hit. The finders and
// pickers that answer spatial questions over the actor list are ActorMgr's
// (actor_mgr.h); their bodies live in actor_query.cpp.
#include <cstdint>
#include <vector>

class Actor;
class ActorMgr;
class CSkill;
struct SkillArea;

// Target flags of a skill.
enum SkillTargetFlag : int32_t {
    kTargetSelf = 0x1,
    kTargetTeam = 0x2,
    kTargetMonster = 0x4,
    kTargetOtherPlayer = 0x20,
    kTargetEnemyPlayer = 0x40,
    kTargetOwnCampMonster = 0x100,
};

// Distances at or beyond this never count for the nearest-actor questions.
constexpr int64_t kQueryFarDistance = 1000000;

// Whether the skill may be used on the target; with showMessage a refusal
// that has a text shows it as a system line (some refusals are silent).
bool CheckSkillTarget(Actor* caster, Actor* target, const CSkill* skill, bool showMessage);

// Appends, in the manager's list order, the living actors inside the area
// that the skill may target, until out holds max; then (with sort) orders out
// by distance to the caster, nearest first. Returns out's size.
int CollectInArea(const ActorMgr& mgr, Actor* caster, std::vector<Actor*>& out, const SkillArea& area, const CSkill* skill, int max,
                  bool sort);

// The truncated distance between two map points, products in 64 bits.
int64_t ActorDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Orders actors by distance to a point, nearest first; equal distances keep
// their order.
void SortByDistance(std::vector<Actor*>& actors, int32_t x, int32_t y);
