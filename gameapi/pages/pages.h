#pragma once
// The character, pet and skill pages' script functions.
#include <string>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// Pushes a table that stores nothing: each read of a key calls `index` and
// each write calls `newIndex` (a live view of game state).
int PushLiveView(lua_State* L, lua_CFunction index, lua_CFunction newIndex);

// "★" per arousal level, whole stars only, at most 127 of them.
std::string ArousalStars(int count);
// The skill-tree page the skill window shows (0 before one is chosen).
int SelectedSkillTreePage();
void ResetSkillPageState();

int LuaGetMainPlayerInfo(lua_State* L);
int LuaGetMainPetInfo(lua_State* L);
int LuaSetPetNickName(lua_State* L);
int LuaSetPetCanNotHide(lua_State* L);
int LuaGetPetMaxNumInView(lua_State* L);
int LuaSetPetMaxNumInView(lua_State* L);

int LuaSkillGetStatus(lua_State* L);
int LuaSkillGetNumber(lua_State* L);
int LuaSkillGetPoints(lua_State* L);
int LuaSkillCanForget(lua_State* L);
int LuaSkillForget(lua_State* L);
int LuaSkillUpgrade(lua_State* L);
int LuaSkillLearn(lua_State* L);
int LuaStartSimuSkill(lua_State* L);
int LuaEndSimuSkill(lua_State* L);
int LuaIsSkillLearnt(lua_State* L);
int LuaCancelCurSkill(lua_State* L);
int LuaCheckUseSkillOnOneself(lua_State* L);
int LuaSwitchSuit(lua_State* L);
int LuaGetPageSkillInfo(lua_State* L);
int LuaGetPageSkill(lua_State* L);
int LuaSetSkillTreePage(lua_State* L);
int LuaGetUsedPoints(lua_State* L);
