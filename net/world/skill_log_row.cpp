/*
 * Turns one fight result into a skill log row. WriteSkillLogRow first checks the account and looks
 * up the skill, then fills the shared SkillLog object in place with the skill's values, the
 * player's attributes and states, and the targets it can still find. WriteRow comes last, once
 * everything is filled. Because that object is reused between rows, each part is overwritten or
 * emptied before new data goes in.
 */
#include "net/world/skill_log_row.h"

#include "core/account_data.h"
#include "core/log.h"
#include "core/skill_log.h"
#include "net/world/world_message_features.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_state.h"
#include "world/skill/skill_mgr.h"

namespace {

void CopyStates(const CRPGStateTable& table, SkillLogStates& out) {
    for (int i = 0; i < kSkillLogStateCount; ++i) {
        const RPGStateSlot* slot = table.GetSlot(i);
        SkillLogState& s = out[static_cast<size_t>(i)];
        // A missing slot or inactive state is written as zeros, so values from an earlier row
        // don't linger.
        s.active = slot && table.HasState(i);
        s.second = s.active ? slot->level : 0;
        s.third = s.active ? slot->duration : 0;
    }
}

// The table values of the skill as the player has it now.
void FillRecord(const CSkill& skill, SkillLogRecord& r) {
    const SkillState& s = skill.s;
    // Starting from a blank record also empties effectPhases, which is only appended to below.
    r = SkillLogRecord();
    r.skillId = skill.id;
    r.name = g_pSkillMgr ? g_pSkillMgr->FindSkillName(skill.id, s.level) : std::string();
    r.level = s.level;
    r.skillType = s.kind;
    r.attackType = s.classValue;
    r.targetMask = s.targetFlags;
    // Our area shapes (1 line, 2 circle, 3 sector) are the log's range types;
    // 0 is a single point.
    r.rangeType = s.areaShape;
    r.attackDistance = s.range;
    r.range1 = s.areaSize1;
    r.range2 = s.areaSize2;
    r.maxTargets = s.targetLimit;
    r.chantTime = s.castTime;
    r.actionTime = s.hitTime;
    r.attackInterval = s.cooldownMs;
    r.cost = s.manaCost;
    r.accompanying = s.linkedId;
    if (const SkillShowEntry* show = skill.show) {
        // Each phase block: a count, then entries of {number, sub-number,
        // delay, mode}; the file is TFX<number>_<sub-number>.eff.
        r.hasEffects = true;
        r.effectGroup = show->v[2];
        for (int phase = 0; phase < 4; ++phase) {
            const int32_t* p = show->v + 6 + 19 * phase;
            // Blocks are 19 ints apart from v[6], so phase 2 has its count at v[44] and its first
            // entry at v[45] to v[48]. Capping the count at 4 reads at most 1 + 4 * 4 = 17 ints,
            // which stays inside the block.
            const int n = p[0] < 0 ? 0 : p[0] > 4 ? 4 : p[0];
            for (int e = 0; e < n; ++e)
                r.effectPhases[static_cast<size_t>(phase)].push_back({p[1 + 4 * e], p[2 + 4 * e], p[3 + 4 * e], p[4 + 4 * e]});
        }
    }
}

}  // namespace

bool WriteSkillLogRow(const CMainPlayer& player, const FightLogEntry& result) {
    const AccountData* account = GetAccountData();
    SkillLog& log = GetSkillLog();
    if (!account || !log.IsLoggedAccount(account->loginName.c_str()) || result.skillId == 0) return false;
    const CSkill* skill = g_pSkillMgr ? g_pSkillMgr->FindSkill(result.skillId) : nullptr;
    // Returning here leaves the previous row's data in the log untouched.
    if (!skill) {
        LogError("skill.log: skill %d is not in the skill table", result.skillId);
        return false;
    }
    FillRecord(*skill, log.record);
    const CRPGAttrib& a = player.Attrib();
    log.playerLevel = a.GetValue(42);
    log.hp = a.GetValue(33);
    log.maxHp = a.GetValue(34);
    log.sp = a.GetValue(35);
    log.maxSp = a.GetValue(36);
    log.minPhysical = a.GetValue(29);
    log.maxPhysical = a.GetValue(31);
    log.magicAttack = a.GetValue(15);
    CopyStates(player.States(), log.playerStates);
    log.targets.clear();
    for (const FightLogEntry::Target& hit : result.targets) {
        const Actor* actor = g_pActorMgr && hit.actorId != 0 ? g_pActorMgr->FindActor(hit.actorId) : nullptr;
        // An id of 0 or an actor no longer found is skipped, so the row can list fewer targets
        // than the result, even none, and is still written.
        if (!actor) continue;
        SkillLogTarget t;
        const CRPGAttrib& ta = actor->Attrib();
        t.level = ta.GetValue(42);
        t.magicDefence = ta.GetValue(17);
        t.maxHp = ta.GetValue(34);
        t.sp = ta.GetValue(35);
        t.maxSp = ta.GetValue(36);
        CopyStates(actor->States(), t.states);
        for (int v = 0; v < FightLogEntry::kValues; ++v) t.values[static_cast<size_t>(v)] = hit.values[v];
        t.kind = static_cast<int>(actor->GetKind());
        log.targets.push_back(t);
    }
    return log.WriteRow();
}
