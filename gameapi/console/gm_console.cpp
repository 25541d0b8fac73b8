#include "gameapi/console/gm_console.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <vector>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/profiler.h"
#include "core/res_table.h"
#include "gameapi/client/client_api.h"
#include "gameapi/describe/line_writers.h"
#include "gameapi/describe/text_out.h"
#include "gameapi/console/gm_command_list.h"
#include "gameapi/game_api.h"
#include "gfx/path/path_finder.h"
#include "net/login_records.h"
#include "net/requests/chat_requests.h"
#include "net/world/world_message_features.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_team.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/input_mgr.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

constexpr size_t kLineBytes = 256;  // what the console reads of a line
constexpr int kDefaultProfileSeconds = 10;
constexpr int kMinProfileSeconds = 2;
constexpr int kMaxProfileSeconds = 3000;
constexpr int kMaxEffectLevel = 3;
constexpr int kMaxPetsInView = 100;
constexpr int kDefaultPetsInView = 10;
constexpr int kEquipBag = 3;
constexpr int64_t kWalkCell = 40;  // "//walk x y" counts in map cells of 40 pixels
constexpr int kMonsterNameBytes = 32;
constexpr int kMonsterNameAt = 8;
constexpr const char* kHelpFile = "res\\gmcommand.lua";
// Test accounts numbered strictly between these may move by a click.
constexpr int kGotoAccountLow = 4000, kGotoAccountHigh = 5000;

constexpr const char* kDone = "执行GM指令 [ %s ] 成功!";
constexpr const char* kBadArgs = "执行GM指令 [ %s ] , 参数错误!";
constexpr const char* kBadEffect = "执行GM指令 [ %s ], 参数错误!";
constexpr const char* kBadProfile = "执行GM指令 [ %s ], 参数错误!\n参数范围必须在[2,3000]之间!";

// The command in lower case, its arguments, and the line without its "//"
// for the status texts.
struct GmLine {
    std::string command;
    std::vector<std::string> args;
    std::string text;
    size_t count() const { return args.size(); }
};

// A command's outcome: the line was consumed (not sent), or it goes on to the server.
enum Outcome : bool { kPassOn = false, kHandled = true };

void Report(const char* format, const GmLine& line) {
    char out[kLineBytes + 128];
    std::snprintf(out, sizeof out, format, line.text.c_str());
    ShowSysMsgText(out);
}

Outcome Done(const GmLine& line) {
    Report(kDone, line);
    return kHandled;
}

Outcome BadArgs(const GmLine& line) {
    Report(kBadArgs, line);
    return kHandled;
}

// The leading decimal number of an argument (0 without digits).
int NumberArg(const std::string& text) { return std::atoi(text.c_str()); }

CMainPlayer* Me() { return ApiMainPlayer(); }

bool IsLiving(Actor& a) { return a.GetLifeState() == kLifeAlive; }

Actor* Nearest(int kind) {
    CMainPlayer* me = Me();
    if (!me || !g_pActorMgr) return nullptr;
    return g_pActorMgr->FindNearest(me->GetPosition(), kind, IsLiving);
}

Outcome ClearCool(const GmLine& line) {
    if (line.count() != 0) return BadArgs(line);
    Features().ClearCoolCommand();
    return kPassOn;  // the server clears its own as well
}

Outcome SetEffect(const GmLine& line) {
    const int level = line.count() == 1 ? NumberArg(line.args[0]) : -1;
    EffectMgr* fx = EffectMgr::Instance();
    if (level < 0 || level > kMaxEffectLevel) {
        Report(kBadEffect, line);
        return kHandled;
    }
    if (fx) fx->SetPerform(level);
    return Done(line);
}

Outcome StartProfile(const GmLine& line) {
    int seconds = kDefaultProfileSeconds;
    if (line.count() == 1 && NumberArg(line.args[0]) != 0) seconds = NumberArg(line.args[0]);
    if (seconds < kMinProfileSeconds || seconds > kMaxProfileSeconds) {
        Report(kBadProfile, line);
        return kHandled;
    }
    Report(kDone, line);
    ProfilerControl(seconds);
    return kHandled;
}

Outcome StopProfile(const GmLine& line) {
    Report(kDone, line);
    ProfilerControl(0);
    return kHandled;
}

// The pet module describes the selected pet; without it there is none.
Outcome PetState(const GmLine& line) {
    if (line.count() != 0) return BadArgs(line);
    if (!Features().PetStateCommand("")) ShowSysMsgText("当前没有带宠物!");
    return kHandled;
}

Outcome Arm(const GmLine& line) {
    if (line.count() != 1) return BadArgs(line);
    const CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(kEquipBag) : nullptr;
    const int slot = NumberArg(line.args[0]);
    if (!bag || slot < 0 || slot >= bag->GetCapacity()) return BadArgs(line);
    const CItem* item = bag->GetAt(slot);
    if (!item) return kHandled;
    const uint8_t* a = item->Attribs();
    // The attribute and card lines as the item's description writes them.
    char text[2048];
    TextOut out(text, sizeof text);
    out.Addf("耐久度 %d / %d\n重量 %d\n", RecU16(a, itemattr::kDurability), RecU16(a, itemattr::kDurability + 2),
             item->GetWeight());
    WriteAttackAndAttribs(out, *item);
    if (item->GetInlayCount() > 0) WriteHoleLines(out, *item, kEquipBag);
    ShowSysMsgText(out.c_str());
    return kHandled;
}

Outcome ItemNum(const GmLine& line) {
    if (line.count() != 1) return BadArgs(line);
    const int id = NumberArg(line.args[0]);
    int container = 0, slot = 0;
    const int64_t count = g_pItemMgr ? g_pItemMgr->LocateItem(id, &container, &slot) : 0;
    ShowSysMsg("物品%d的数量 %lld", id, static_cast<long long>(count));
    return kHandled;
}

// The family, buddy and master lists belong to the social modules; without
// them there is nothing to list.
Outcome GetFamily(const GmLine& line) {
    if (line.count() != 1) return BadArgs(line);
    std::string out;
    if (!MessageFeatures().DescribeFamily(line.args[0].c_str(), out)) {
        ShowSysMsg("没有找到家族%s!", line.args[0].c_str());
        return kHandled;
    }
    ShowSysMsgText(out.c_str());
    return kHandled;
}

Outcome GetMyFriends(const GmLine&) {
    std::string out;
    ShowSysMsgText(MessageFeatures().DescribeGameBuddies(out) ? out.c_str() : "NULL");
    return kHandled;
}

Outcome GetMyOverman(const GmLine&) {
    std::string out;
    ShowSysMsgText(MessageFeatures().DescribeMasters(out) ? out.c_str() : "NULL");
    return kHandled;
}

Outcome GetMyGroup(const GmLine&) {
    CMainPlayer* me = Me();
    const PlayerTeam* team = me ? me->GetTeam() : nullptr;
    if (!team || team->Count() == 0) {
        ShowSysMsgText("NULL");
        return kHandled;
    }
    std::string out = std::string("队伍名称: ") + std::string(team->name, strnlen(team->name, sizeof team->name));
    for (int i = 0; i < team->Count(); ++i) {
        const PlayerTeamMember& m = team->At(i);
        char row[160];
        std::snprintf(row, sizeof row, "\n%.*s   %d / %d   %s   %s", static_cast<int>(sizeof m.name), m.name, m.hp, m.maxHp,
                      (m.flag & PlayerTeam::kLeaderFlag) ? "队长" : "成员",
                      (m.flag & PlayerTeam::kOfflineFlag) ? "离线" : "在线");
        out += row;
    }
    ShowSysMsgText(out.c_str());
    return kHandled;
}

// A typed cell number as a map pixel within 0..pixels - 1. The number is
// read saturating and clamped to the map's cells before it is multiplied,
// so no typed number overflows.
int WalkPixel(const std::string& cells, int pixels) {
    const int64_t last = std::max(pixels - 1, 0);
    const int64_t cell = std::clamp<int64_t>(std::strtoll(cells.c_str(), nullptr, 10), 0, last / kWalkCell + 1);
    return static_cast<int>(std::min(cell * kWalkCell, last));
}

Outcome Walk(const GmLine& line) {
    CMainPlayer* me = Me();
    PathFinder* grid = g_pGameData ? g_pGameData->mapGrid() : nullptr;
    if (!me || !grid) return kPassOn;
    switch (line.count()) {
    case 0: me->ToggleAutoWalk(); return Done(line);
    case 1: {
        static constexpr struct {
            const char* word;
            int32_t mode;
        } kWays[] = {{"left", kAutoLeft}, {"right", kAutoRight}, {"up", kAutoUp}, {"down", kAutoDown}};
        for (const auto& w : kWays)
            if (line.args[0] == w.word) {
                me->SetAutoMode(w.mode);
                return Done(line);
            }
        return kHandled;  // an unknown way: nothing done, nothing said
    }
    case 2:
        me->MoveTo(nullptr, WalkPixel(line.args[0], grid->PixelWidth()), WalkPixel(line.args[1], grid->PixelHeight()), 0);
        return Done(line);
    default: return BadArgs(line);
    }
}

Outcome AttackCommand(const GmLine& line) {
    CMainPlayer* me = Me();
    if (!me) return kPassOn;
    const int mode = line.count() == 1 ? NumberArg(line.args[0]) : -1;
    if (mode != 0 && mode != 1) return BadArgs(line);
    if (Actor* monster = Nearest(kActorMonster)) {
        if (mode == 1) {
            switch (me->GetActionState()) {
            case 1: case 2: case 3: case 7: case 8: case 9: case 10: me->SetAction(0); break;
            default: break;
            }
            me->AttackTarget(monster, nullptr, 0);
            me->SetAction(2, 1, monster->GetId());
        }
        me->SetTarget(monster->GetId());
    }
    return Done(line);
}

Outcome UseSkillCommand(const GmLine& line) {
    CMainPlayer* me = Me();
    if (!me) return kPassOn;
    if (line.count() != 2) return BadArgs(line);
    const int kind = NumberArg(line.args[0]);
    const int32_t skill = NumberArg(line.args[1]);
    Actor* target = nullptr;
    switch (kind) {
    case 1: target = me; break;
    case 2: target = Nearest(kActorMonster); break;
    case 3: target = Nearest(kActorPlayer); break;
    default: return BadArgs(line);
    }
    if (target) me->AttackTarget(target, nullptr, skill);
    return Done(line);
}

Outcome ShowGoal(const GmLine& line) {
    if (line.count() != 0) return BadArgs(line);
    if (CMainPlayer* me = Me()) {
        me->showGoal = !me->showGoal;
        // Nothing draws the goal yet: the log is where the switch is seen.
        LogMessage("show goal: %s", me->showGoal ? "on" : "off");
    }
    return Done(line);
}

Outcome Help(const GmLine& line) {
    GmCommandList& list = GmCommands();
    if (!list.loaded()) list.LoadFile(kHelpFile);
    if (!list.loaded()) {
        ShowSysMsgText("载入GM指令失败!");
        return kHandled;
    }
    if (line.count() > 1) return BadArgs(line);
    std::string out;
    if (line.count() == 0) {
        out = "输入以下分类:";
        for (const GmCommandClass& c : list.classes()) out += "\n//help " + c.name;
    } else {
        const GmCommandClass* c = list.Find(line.args[0]);
        if (!c) {
            ShowSysMsgText("没有找到该GM指令分类!");
            return kHandled;
        }
        for (int i = 0; i < c->ShownCount(); ++i)
            out += (i ? "\n" : "") + c->commands[static_cast<size_t>(i)].command + " " +
                   c->commands[static_cast<size_t>(i)].desc;
    }
    ShowSysMsgText(out.c_str());
    return kHandled;
}

Outcome ExMonster(const GmLine& line) {
    const CResTable* monsters = g_pActorMgr ? g_pActorMgr->MonsterTable() : nullptr;
    if (line.count() == 0 || !monsters || monsters->count <= 0) return kHandled;
    const std::string& name = line.args[0];
    ShowSysMsg("正在查找怪物 %s...", name.c_str());
    for (int i = 0; i < monsters->count; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(monsters->GetAt(i));
        if (!r) continue;
        const char* field = reinterpret_cast<const char*>(r + kMonsterNameAt);
        if (name != std::string(field, strnlen(field, kMonsterNameBytes))) continue;
        char command[64];
        if (line.count() == 1)
            std::snprintf(command, sizeof command, "//monster %d", bytes::LoadLeI32(r));
        else
            std::snprintf(command, sizeof command, "//monster %d %d", bytes::LoadLeI32(r), NumberArg(line.args[1]));
        CmdChat("", command, 0, 0);
        return kHandled;
    }
    ShowSysMsg("无法找到 %s", name.c_str());
    return kHandled;
}

Outcome SetPetMaxNum(const GmLine& line) {
    if (line.count() != 1) return kHandled;
    int n = NumberArg(line.args[0]);
    if (n < 0 || n > kMaxPetsInView) n = kDefaultPetsInView;
    if (g_pActorMgr) g_pActorMgr->SetPetMaxNumInView(n);
    return Done(line);
}

// The commands the client runs itself.
struct GmCommandRow {
    const char* command;
    Outcome (*run)(const GmLine& line);
};
constexpr GmCommandRow kGmCommands[] = {
    {"//clearcool", ClearCool},         {"//seteffect", SetEffect},       {"//startprofile", StartProfile},
    {"//stopprofile", StopProfile},     {"//petstate", PetState},         {"//arm", Arm},
    {"//itemnum", ItemNum},             {"//getfamily", GetFamily},       {"//getmygroup", GetMyGroup},
    {"//getmyfriends", GetMyFriends},   {"//getmyoverman", GetMyOverman}, {"//walk", Walk},
    {"//attack", AttackCommand},        {"//useskill", UseSkillCommand},  {"//showgoal", ShowGoal},
    {"//help", Help},                   {"//exmonster", ExMonster},       {"//setpetmaxnum", SetPetMaxNum},
};

GmLine Split(const char* text) {
    GmLine line;
    std::string cut(text, strnlen(text, kLineBytes - 1));
    line.text = cut.substr(2);
    size_t at = 0;
    while (at < cut.size()) {
        while (at < cut.size() && (cut[at] == ' ' || cut[at] == '\t')) ++at;
        size_t end = at;
        while (end < cut.size() && cut[end] != ' ' && cut[end] != '\t') ++end;
        if (end > at) {
            std::string token = cut.substr(at, end - at);
            if (line.command.empty()) {
                for (char& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                line.command = token;
            } else {
                line.args.push_back(token);
            }
        }
        at = end;
    }
    return line;
}

int32_t LoginAccountNumber() {
    std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
    return static_cast<int32_t>(GetLoginAccountInfo().account());
}

}  // namespace

void RunGmCommand(const char* text, bool* handled) {
    *handled = false;
    if (!text || std::strncmp(text, "//", 2) != 0) return;
    const GmLine line = Split(text);
    for (const GmCommandRow& row : kGmCommands)
        if (line.command == row.command) {
            *handled = row.run(line) == kHandled;
            return;
        }
}

int LuaGMMoveToPos(lua_State* L) {
    const int32_t account = LoginAccountNumber();
    if (account <= kGotoAccountLow || account >= kGotoAccountHigh || !g_pGameData) return 0;
    const int mx = g_pInputMgr ? g_pInputMgr->mouseX() : 0, my = g_pInputMgr ? g_pInputMgr->mouseY() : 0;
    int32_t x = 0, y = 0;
    g_pGameData->ViewToMapPos(mx - ApiArgInt(L, 1), my - ApiArgInt(L, 2), x, y);
    char line[64];
    std::snprintf(line, sizeof line, "//goto %d %d %d", g_pGameData->mapWord() & 0xFFFF, x, y);
    CmdChat("", line, 0, 0);
    return 0;
}
