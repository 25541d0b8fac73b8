/*
 * Gives the scripts their view of the task lists: the Lua functions check arguments, ask
 * GameTaskMgr and send requests, while GetTaskInfo turns a raw task record into labelled, coloured
 * display text. Script list numbers start at 1 and the manager's at 0, so they are shifted on the
 * way. List 1 also carries the commended tasks behind the player's own, and GetTaskNumber and
 * GetTaskInfo must agree on that layout.
 */
#include "features/social/quest_api.h"

extern "C" {
#include <lua.h>
}

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/text_util.h"
#include "features/social/quest_mgr.h"
#include "gameapi/game_api.h"
#include "net/requests/player_requests.h"
#include "ui/script/script_host.h"
#include "world/game_data.h"

namespace {

using namespace task_rec;

constexpr int kTextBytes = 4096;

std::string Field(const uint8_t* r, int at, int width) { return RecordText(r, at, width); }

// Every script text is formatted into 4,096 bytes, cut at a character.
std::string Format(const char* format, ...) YX_PRINTF(1, 2);
std::string Format(const char* format, ...) {
    // Must start empty, because SafeAppendf adds behind the text already there.
    char buf[kTextBytes] = "";
    va_list args;
    va_start(args, format);
    char aside[kTextBytes * 2];
    vsnprintf(aside, sizeof aside, format, args);
    va_end(args);
    // The finished text goes in as an argument and not as the format, so a percent sign inside a
    // task's text is copied as it stands.
    SafeAppendf(buf, sizeof buf, "%s", aside);
    return buf;
}

// The fields that own tasks and commended tasks share, read from fixed offsets in the record.
void Common(const uint8_t* r, TaskInfo& out) {
    out.id = bytes::LoadLeI32(r + kId);
    out.title = Format("%s", Field(r, kTitle, kTitleBytes).c_str());
    out.publisher = Format("/C09/F01发布人: /C00/F00%s", Field(r, kPublisher, kPublisherBytes).c_str());
    out.place = Format("/C09/F01发布地: /C00/F00%s", Field(r, kPlace, kPlaceBytes).c_str());
}

// Tasks that show one generated or summary hint however many steps they have.
bool IsOneHintTask(int id) { return id == 322 || id == 350 || id == 351 || id == 352; }

GameTaskMgr* Mgr() { return GameTaskMgr::Instance(); }

int LuaTaskRequireList(lua_State*) {
    CmdTaskRequireList();
    return 0;
}

int LuaTaskCancel(lua_State* L) {
    GameTaskMgr* m = Mgr();
    const int index = ApiArgInt(L, 1);
    const TaskEntry* e = m ? m->GetTask(0, index) : nullptr;
    // An empty place or an id of 0 or less sends nothing; after that, safe mode may still hold the
    // request back.
    if (!e || e->id <= 0) return 0;
    if (g_pGameData && g_pGameData->CheckSafeMode(2)) return 0;
    CmdTaskCancel(e->id);
    return 0;
}

int LuaTaskGetNumber(lua_State* L) { return ApiPushInt(L, GetTaskNumber(ApiArgInt(L, 1))); }

int LuaUpdateCommendTask(lua_State*) {
    if (GameTaskMgr* m = Mgr()) m->UpdateCommendTasks();
    return 0;
}

int LuaTaskGetInfo(lua_State* L) {
    TaskInfo info;
    // Nil tells the script that this position has no task to show.
    if (!GetTaskInfo(ApiArgInt(L, 1), ApiArgInt(L, 2), info)) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    LuaSetFieldInt(L, "id", info.id, -1);
    LuaSetFieldString(L, "title", info.title.c_str(), -1);
    LuaSetFieldString(L, "desc", info.desc.c_str(), -1);
    LuaSetFieldString(L, "publisher", info.publisher.c_str(), -1);
    LuaSetFieldString(L, "place", info.place.c_str(), -1);
    LuaSetFieldString(L, "prize", info.prize.c_str(), -1);
    LuaSetFieldInt(L, "CountPerRound", info.countPerRound, -1);
    LuaSetFieldString(L, "finishcount", info.finishcount.c_str(), -1);
    if (info.hasHints) {
        LuaSetFieldInt(L, "nhint", info.nhint, -1);
        LuaBeginTableNamed(L, "hints");
        // The hint keys run from 0 to nhint - 1, unlike usual Lua arrays, so a script has to count
        // by nhint and start at 0.
        for (size_t i = 0; i < info.hints.size(); ++i)
            LuaSetIndexString(L, static_cast<int>(i), info.hints[i].c_str(), -1);
        LuaEndTable(L, -3);
    }
    return 1;
}

int LuaTaskGetHint(lua_State* L) {
    GameTaskMgr* m = Mgr();
    return ApiPushText(L, m ? m->GetTaskHint(ApiArgInt(L, 1) - 1, ApiArgInt(L, 2), ApiArgInt(L, 3)) : "");
}

int LuaTaskActive(lua_State* L) {
    if (GameTaskMgr* m = Mgr()) m->SetTrackedTask(ApiArgInt(L, 1));
    return 0;
}

int LuaTaskFindByName(lua_State* L) {
    GameTaskMgr* m = Mgr();
    // Only the list number is shifted. Without a manager the answer is -1, since 0 could be taken
    // for a position.
    return ApiPushInt(L, m ? m->FindTaskByName(ApiArgInt(L, 1) - 1, ApiArgTextOr(L, 2)) : -1);
}

}  // namespace

int GetTaskNumber(int list) {
    GameTaskMgr* m = Mgr();
    if (!m || list < 1 || list > GameTaskMgr::kLists) return 0;
    // List 1 has two extra rows between the own and the commended tasks: 5 own and 3 commended
    // give 5 + 3 + 2 = 10.
    return m->GetTaskCount(list - 1) + (list == 1 ? m->GetCommendCount() + 2 : 0);
}

bool GetTaskInfo(int list, int index, TaskInfo& out) {
    // Reset first, so a false return leaves no values of an earlier call behind.
    out = TaskInfo{};
    GameTaskMgr* m = Mgr();
    if (!m || list < 1 || list > GameTaskMgr::kLists) return false;
    const int count = m->GetTaskCount(0);
    if (list == 1 && index >= count && index < count + m->GetCommendCount() + 2) {
        const int d = index - count;
        // With 5 own tasks, positions 5 and 6 are the two extra rows and return false; position 7
        // gives d = 2 and so commended task 0.
        const uint8_t* r = d >= 2 ? m->GetCommendTask(d - 2) : nullptr;
        if (!r) return false;
        Common(r, out);
        out.prize = Format("/C09/F01任务条件: /C00/F00%s \n\n/C09/F01任务奖赏: /C00/F00%s \n",
                           m->GetTaskRequirementText(r).c_str(), Field(r, kPrize, kPrizeBytes).c_str());
        out.hasHints = true;
        out.nhint = 1;
        out.hints.push_back(m->FindHint(bytes::LoadLeI32(r + kId), 1));
        return true;
    }
    const TaskEntry* e = m->GetTask(list - 1, index);
    if (!e || e->id == 0 || !e->record) return false;
    const uint8_t* r = e->record;
    Common(r, out);
    out.desc = m->GetTaskDesc(list - 1, index);
    out.prize = Format("%s/C09/F01任务奖赏: /C00/F00%s \n", m->GetTaskProgressText(e->id).c_str(),
                       Field(r, kPrize, kPrizeBytes).c_str());
    out.countPerRound = bytes::LoadLeI32(r + kCountPerRound);
    // Also guards the divisions below: a count of 0 leaves finishcount unset.
    if (const int f = out.countPerRound; f > 0) {
        // Counted from 0 to split into rounds: with 10 per round and 23 completions, g is 22,
        // shown as round 2, time 3.
        const int g = e->completions - 1;
        out.finishcount = Format(list == 1 ? "/C09/F01正在进行: /C00/F00第%d轮第%d次" : "/C09/F01已完成: /C00/F00%d轮%d次",
                                 g / f, g % f + 1);
    }
    if (list == 1) {
        out.hasHints = true;
        // The loop follows nhint, so the number told to the script and the hints stored match.
        // Lists other than 1 carry no hints.
        out.nhint = IsOneHintTask(e->id) ? 1 : e->hintCount;
        for (int i = 0; i < out.nhint; ++i) out.hints.push_back(m->GetTaskHint(0, index, i));
    }
    return true;
}

void RegisterTaskFuncs(ScriptHost& host) {
    host.RegisterGlobal("TaskRequireList", LuaTaskRequireList);
    host.RegisterGlobal("TaskCancel", LuaTaskCancel);
    host.RegisterGlobal("TaskGetNumber", LuaTaskGetNumber);
    host.RegisterGlobal("UpdateCommendTask", LuaUpdateCommendTask);
    host.RegisterGlobal("TaskGetInfo", LuaTaskGetInfo);
    host.RegisterGlobal("TaskGetHint", LuaTaskGetHint);
    host.RegisterGlobal("TaskActive", LuaTaskActive);
    host.RegisterGlobal("TaskFindByName", LuaTaskFindByName);
}
