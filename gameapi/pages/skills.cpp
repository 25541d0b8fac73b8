// The skill window's script functions: each skill's status, learning,
// upgrading and forgetting (sent, or tried locally in the simulated mode),
// the skill-tree pages' icon places and the points spent on a page.
#include <lua.h>

#include <algorithm>

#include "core/byte_reader.h"
#include "gameapi/game_api.h"
#include "gameapi/pages/pages.h"
#include "gameapi/pages/skill_page_layout.h"
#include "gameapi/slots/slot_lookup.h"
#include "net/requests/player_requests.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

namespace {

constexpr int kLevel = 42;
constexpr int kDefaultMaxLevel = 5;
constexpr int kMaxSkillLevel = 127;  // the server's level is one signed byte
constexpr int kSkillListEvent = 1317, kSkillPanelsEvent = 1238;
constexpr int kSelfTarget = 0x1;
// Set by the script and read back through SelectedSkillTreePage by the arrow drawing; the id is
// not checked here, the reader's page lookup does that.
int g_treePage = 0;

// For these kinds the script's second argument is a skill id; for the others it is a slot counted
// from 1, which ArgSkill lowers to the 0-based index.
bool ById(int kind) { return kind == 100 || kind == 101 || kind == 119 || kind == 120; }

// Null and items of another kind both come out as null, so the cast is reached only for a real
// skill and callers test once.
CSkill* AsSkill(CItem* item) { return item && item->kind == kItemSkill ? static_cast<CSkill*>(item) : nullptr; }

// The skill behind (kind, id or 1-based slot).
CSkill* ArgSkill(lua_State* L) {
    const int kind = ApiArgInt(L, 1), x = ApiArgInt(L, 2);
    return AsSkill(FindSlotItem(kind, ById(kind) ? x : x - 1));
}

int PlayerLevel() {
    const CMainPlayer* me = ApiMainPlayer();
    return me ? me->Attrib().GetValue(kLevel) : 0;
}

// Counts the description records upward from level 1 and stops at the first gap: records 1 to 3
// give 3. Without a record for level 1 the default of 5 is returned, and the bound of 127 ends the
// loop for a table that never runs out.
int MaxLevel(const CSkillMgr& mgr, int id) {
    int level = 0;
    while (level < kMaxSkillLevel && mgr.FindDescRecord(id, level + 1)) ++level;
    return level > 0 ? level : kDefaultMaxLevel;
}

// The three setters expect the table on top of the stack: the pushed value moves it to -2, and
// lua_setfield pops the value, leaving the table on top again.
void SetBool(lua_State* L, const char* name, bool v) {
    lua_pushboolean(L, v);
    lua_setfield(L, -2, name);
}
void SetInt(lua_State* L, const char* name, int64_t v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    lua_setfield(L, -2, name);
}
void SetText(lua_State* L, const char* name, const char* v) {
    lua_pushstring(L, v);
    lua_setfield(L, -2, name);
}

// Carries the same ten fields as a found skill's table, so the script meets no nil for a missing
// skill; a field added to LuaSkillGetStatus belongs here as well.
void PushEmptyStatus(lua_State* L) {
    lua_newtable(L);
    SetBool(L, "blearned", false);
    SetBool(L, "bupgrade", false);
    SetBool(L, "busable", false);
    SetBool(L, "bstudy", false);
    SetText(L, "name", "");
    SetInt(L, "level", 0);
    SetInt(L, "maxlevel", kDefaultMaxLevel);
    SetInt(L, "bcanlearn", 0);
    SetInt(L, "bupgradepoint", 0);
    SetInt(L, "bupgradelevel", 0);
}

// In the simulated mode a change is tried locally and nothing is sent.
void ChangeSkill(lua_State* L, void (CSkillMgr::*simulate)(int), void (*send)(int32_t)) {
    const CSkill* s = g_pSkillMgr ? ArgSkill(L) : nullptr;
    if (!s) return;
    if (g_pSkillMgr->IsSimulating())
        (g_pSkillMgr->*simulate)(s->id);
    else
        send(s->id);
}

bool SimEvents() {
    DispatchGameEvent(kSkillListEvent, 0, 0);
    DispatchGameEvent(kSkillPanelsEvent, 0, 0);
    return true;
}

}  // namespace

int SelectedSkillTreePage() { return g_treePage; }
void ResetSkillPageState() { g_treePage = 0; }

int LuaSkillGetStatus(lua_State* L) {
    const int kind = ApiArgInt(L, 1);
    CSkill* s = g_pSkillMgr ? ArgSkill(L) : nullptr;
    if (!s) {
        PushEmptyStatus(L);
        return 1;
    }
    CSkillMgr& mgr = *g_pSkillMgr;
    // A skill not usable yet shows the usable variant it derives from, as
    // its slot draws it.
    if (!s->s.usable && s->s.linkedId && !IsPetSkill(s->id))
        if (CSkill* from = mgr.FindSkill(s->s.linkedId); from && from->s.usable) s = from;
    // From here on every field describes the skill picked above, so after a switch to the linked
    // one the name, level and id are that skill's.
    const SkillState& st = s->s;
    // Null at the highest level, which turns off bupgrade and leaves both upgrade tests below
    // false.
    const uint8_t* next = mgr.FindDescRecord(s->id, st.level + 1);
    lua_newtable(L);
    SetBool(L, "blearned", st.learned);
    SetBool(L, "bupgrade", st.learned && next);
    SetBool(L, "busable", st.usable && !st.disabled);
    SetBool(L, "bstudy", !st.learned);
    SetText(L, "name", s->GetName());
    SetInt(L, "level", st.level);
    SetInt(L, "maxlevel", MaxLevel(mgr, s->id));
    // A skill named by slot gets fixed answers; the learning tests run only for the kinds that
    // name it by id.
    if (!ById(kind)) {
        SetInt(L, "bcanlearn", 1);
        SetInt(L, "bupgradepoint", 0);
        SetInt(L, "bupgradelevel", 0);
        return 1;
    }
    SetInt(L, "bcanlearn", mgr.PassesLearnTest(s->id) ? 1 : 0);
    bool pagePoints = false, level = false;
    if (next) {
        const int page = CSkillMgr::PageIdOfKind(next[skillrec::kPageKind]);
        // Records under kSkillPageTier ask for no page points; from that tier on, the points
        // already spent on the record's page must reach the record's own number.
        pagePoints = next[skillrec::kTier] < kSkillPageTier ||
                     mgr.GetUsedPoints(100, page) >= bytes::LoadLeI16(next + skillrec::kPagePoints);
        level = PlayerLevel() >= next[skillrec::kReqLevel];
    }
    SetInt(L, "bupgradepoint", pagePoints ? 1 : 0);
    SetInt(L, "bupgradelevel", level ? 1 : 0);
    return 1;
}

int LuaSkillGetNumber(lua_State* L) {
    return ApiPushInt(L, g_pSkillMgr ? g_pSkillMgr->GetSkillCount(ApiArgInt(L, 1)) : 0);
}

int LuaSkillGetPoints(lua_State* L) { return ApiPushInt(L, g_pSkillMgr ? g_pSkillMgr->skillPoints : 0); }

int LuaSkillCanForget(lua_State* L) { return ApiPushBool(L, g_pSkillMgr && g_pSkillMgr->canForget); }

int LuaSkillForget(lua_State* L) {
    if (const CSkill* s = g_pSkillMgr ? ArgSkill(L) : nullptr) CmdSkillForget(s->id);
    return 0;
}

int LuaSkillUpgrade(lua_State* L) {
    // The wrapper fixes the second argument at 1, since ChangeSkill passes on an id alone.
    ChangeSkill(L, &CSkillMgr::UpgradeSkill, [](int32_t id) { CmdSkillUpgrade(id, 1); });
    return 0;
}

int LuaSkillLearn(lua_State* L) {
    ChangeSkill(L, &CSkillMgr::LearnSkill, CmdSkillLearn);
    return 0;
}

int LuaStartSimuSkill(lua_State*) {
    if (g_pSkillMgr) g_pSkillMgr->StartSimulation();
    // The events go out after the mode has changed, so their handlers read the new state; they are
    // sent even without a skill manager.
    SimEvents();
    return 0;
}

int LuaEndSimuSkill(lua_State*) {
    if (g_pSkillMgr) g_pSkillMgr->EndSimulation();
    SimEvents();
    return 0;
}

// Kind 1 asks after the beginner's gathering skill, which the profession
// line decides: the later lines have 13601, the first three 13602.
int LuaIsSkillLearnt(lua_State* L) {
    const int id = ApiArgInt(L, 1), kind = ApiArgInt(L, 2);
    if (kind == 1) {
        const CMainPlayer* me = ApiMainPlayer();
        // Kind 1 can hold only while the current profession is 0; then base profession 4 answers
        // yes to 13601 and base 3 to 13602.
        if (!me || me->GetProfession() != 0) return ApiPushBool(L, false);
        return ApiPushBool(L, id == (me->GetBaseProfession() > 3 ? 13601 : 13602));
    }
    const CSkill* s = g_pSkillMgr ? g_pSkillMgr->FindSkill(id) : nullptr;
    return ApiPushBool(L, s && s->s.learned);
}

int LuaCancelCurSkill(lua_State* L) {
    CMainPlayer* me = ApiMainPlayer();
    if (!me || !me->GetPendingSkill()) return ApiPushBool(L, false);
    me->SetPendingSkill(0);
    return ApiPushBool(L, true);
}

int LuaCheckUseSkillOnOneself(lua_State* L) {
    CMainPlayer* me = ApiMainPlayer();
    // A skill waiting for the pointer to pick someone is not turned on oneself.
    const int32_t id = me && !me->PendingSkillPicksTarget() ? me->GetPendingSkill() : 0;
    // Without a player id is 0 and s stays null, so the checks below return before me is used.
    const CSkill* s = id && g_pSkillMgr ? g_pSkillMgr->FindSkill(id) : nullptr;
    if (!s || !(s->s.targetFlags & kSelfTarget) || s->Record()[skillrec::kKind] != kSkillTargeted ||
        Features().IsCoolingDown(id))
        return ApiPushBool(L, false);
    // UseSkill is not given whom to aim at, so the player is made its own target first.
    me->SetTarget(me->GetId());
    me->UseSkill(id, 0);
    return ApiPushBool(L, true);
}

// The outfit sets are switched from the equipment page; the skill window's
// old button has nothing to do.
int LuaSwitchSuit(lua_State*) { return 0; }

int LuaGetPageSkillInfo(lua_State* L) {
    const SkillPage* page = g_pSkillMgr ? g_pSkillMgr->FindSkillPage(ApiArgInt(L, 1)) : nullptr;
    lua_newtable(L);
    SetText(L, "name", page ? page->name.c_str() : "");
    SetInt(L, "skillnum", page ? page->skillCount : 0);
    SetInt(L, "height", page ? SkillPageLayout(*page).Height() : SkillPageLayout::kMinHeight);
    return 1;
}

int LuaGetPageSkill(lua_State* L) {
    const SkillPage* page = g_pSkillMgr ? g_pSkillMgr->FindSkillPage(ApiArgInt(L, 1)) : nullptr;
    const int i = ApiArgInt(L, 2);
    lua_newtable(L);
    // The index counts from 0. A bad page or index returns the empty table, which the script can
    // tell by the missing id.
    if (!page || i < 0 || i >= static_cast<int>(page->skills.size())) return 1;
    const SkillPageSkill& e = page->skills[static_cast<size_t>(i)];
    int ox = 0, oy = 0;
    SkillPageLayout(*page).Place(e, ox, oy);
    SetInt(L, "id", e.id);
    SetInt(L, "ox", ox);
    SetInt(L, "oy", oy);
    return 1;
}

int LuaSetSkillTreePage(lua_State* L) {
    g_treePage = ApiArgInt(L, 1);
    return 0;
}

int LuaGetUsedPoints(lua_State* L) {
    return ApiPushInt(L, g_pSkillMgr ? g_pSkillMgr->GetUsedPoints(ApiArgInt(L, 1), ApiArgInt(L, 2)) : 0);
}
