// The chat line functions of the UI script: Chat (shortcuts, goals, the
// loudspeaker and master checks, recent partners), GetChatGoal (the goal
// list of the chat input) and the one-channel senders Say .. ChatTeam. Every
// line leaves through CmdChat, which keeps the rate and length limits.
#include <lua.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "gameapi/api_functions.h"
#include "gameapi/chat_input.h"
#include "gameapi/game_api.h"
#include "gameapi/console/gm_console.h"
#include "net/requests/chat_requests.h"
#include "ui/classes/rich_text.h"
#include "world/client_info.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

enum ChatKind : int32_t {
    kNearby = 0, kYell = 1, kTalk = 2, kWhisper = 3, kNamed = 4, kTeam = 5, kFamily = 6, kWorld = 8,
    kMaster = 11, kTerritory = 14, kBroadcast = 17, kFightTeam = 19, kBattlefield = 20,
};

// Typed shortcuts: no item or membership check applies to them.
struct Shortcut {
    const char* text;
    int32_t kind;
};
constexpr Shortcut kShortcuts[] = {{"/a ", kNearby}, {"/b ", kTeam},  {"/c ", kFamily},    {"/d ", kMaster},
                                   {"/e ", kWorld},  {"/f ", kBroadcast}, {"/g ", kFightTeam}, {"/h ", kBattlefield}};
constexpr size_t kShortcutBytes = 3;

struct GoalRow {
    const char *goal, *label, *shortcut, *upper;
};
constexpr GoalRow kGoalRows[] = {
    {"附近", "附近  /C02(/a)  ", "/a", "/A"},         {"队伍", "/C01队伍  /C02(/b)  ", "/b", "/B"},
    {"家族", "/C06家族  /C02(/c)  ", "/c", "/C"},     {"师徒", "/C02师徒  /C02(/d)  ", "/d", "/D"},
    {"世界", "/C11世界  /C02(/e)  ", "/e", "/E"},     {"广播", "/C27广播  /C02(/f)  ", "/f", "/F"},
    {"战队", "/C23战队  /C02(/g)  ", "/g", "/G"},     {"战场", "/C25战场  /C02(/h)  ", "/h", "/H"},
};

// Broadcast goals that decorate the line; only a real loudspeaker sends them.
constexpr const char* kDecoratedGoals[] = {"黄金龙", "黄金凤", "白富美", "高富帅", "决斗之王", "恶魔王子",
                                           "精灵仙子", "财源广进", "年年有余", "张灯结彩", "招财进宝"};

constexpr int kConsumablesBag = 1;
constexpr int kLoudspeaker = 10144, kTrialLoudspeaker = 10145;
constexpr int kWorkingCopyBytes = 119;
constexpr int kLinkItem = static_cast<int>(RichTextKind::Link);
constexpr int kLinkTagsOnly = 16;

CMainPlayer* Player() { return dynamic_cast<CMainPlayer*>(World().mainPlayer); }

bool HasItem(int id) { return g_pItemMgr && g_pItemMgr->CountItem(kConsumablesBag, id) > 0; }

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
// A goal named by a client text ("team", "clan"); an empty text names none.
bool IsGoalText(const char* goal, const char* text) { return text && *text && Is(goal, text); }

// The shortcut at the start of the typed text, letter case ignored.
bool StartsWith(const std::string& typed, const char* shortcut) {
    for (size_t i = 0; i < kShortcutBytes; ++i)
        if (std::tolower(static_cast<unsigned char>(typed[i])) != shortcut[i]) return false;
    return true;
}

bool IsDecoratedGoal(const char* goal) {
    for (const char* g : kDecoratedGoals)
        if (Is(goal, g)) return true;
    return false;
}

// The line without blanks (space, tab, CR, LF) at either end.
std::string Trimmed(const std::string& s) {
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The channel a goal names; kRefused when the goal is refused (the player was
// told), kPlayerName when it names no channel.
constexpr int32_t kRefused = -1, kPlayerName = -2;
int32_t GoalChannel(const char* goal) {
    if (!*goal || Is(goal, "附近")) return kNearby;
    if (Is(goal, "广播")) {
        if (!HasItem(kLoudspeaker) && !HasItem(kTrialLoudspeaker)) {
            ShowSysMsgText("您没有大喇叭或者体验大喇叭道具，无法使用广播频道。");
            return kRefused;
        }
        return kBroadcast;
    }
    if (Is(goal, "世界")) return kWorld;
    if (Is(goal, "战队")) return kFightTeam;
    if (Is(goal, "领地")) return kTerritory;
    if (IsGoalText(goal, GetCLInfoText("team"))) return kTeam;
    if (IsGoalText(goal, GetCLInfoText("clan"))) return kFamily;
    if (Is(goal, "战场")) return kBattlefield;
    if (Is(goal, "师徒")) {
        if (!Features().HasMasterOrApprentices()) {
            ShowSysMsgText("对不起，您现在没有师父或者徒弟，无法使用师徒频道。");
            return kRefused;
        }
        return kMaster;
    }
    return kPlayerName;
}

void PushTextList(lua_State* L, const std::vector<std::string>& texts) {
    lua_newtable(L);
    for (size_t i = 0; i < texts.size(); ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(i + 1));
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        lua_settable(L, -3);
    }
}

int SendOn(lua_State* L, int32_t kind, bool named) {
    const char* name = named ? ApiArgTextOr(L, 1) : "";
    CmdChat(name, ApiArgTextOr(L, named ? 2 : 1), kind, 0);
    return 0;
}

}  // namespace

void ChatInput(const char* goalText, const char* lineText, bool forget) {
    // A missing goal counts as the empty one (nearby).
    const char* goal = goalText ? goalText : "";
    std::string line = lineText ? lineText : "";
    // Links typed by hand are not passed on; a command line ("//...") is
    // left as it is.
    if (!(line.size() >= 3 && line.compare(0, 2, "//") == 0)) {
        RichText parsed;
        parsed.SetText(line.c_str(), kLinkTagsOnly, 0);
        if (parsed.RemoveItems(kLinkItem)) {
            parsed.GetPlainText(line);
            ShowSysMsgText("系统已屏蔽您的超链接信息!");
        }
    }
    // A game master's console commands that the client runs itself are not sent.
    if (CMainPlayer* me = Player(); me && me->IsGameMaster()) {
        bool handled = false;
        RunGmCommand(line.c_str(), &handled);
        if (handled) return;
    }
    char copy[kWorkingCopyBytes + 1];
    TruncateText(copy, sizeof copy, line.c_str(), false);
    const std::string typed = Trimmed(copy);
    if (typed.size() >= kShortcutBytes)
        for (const Shortcut& s : kShortcuts)
            if (StartsWith(typed, s.text)) {
                CmdChat("", typed.c_str() + kShortcutBytes, s.kind, 0);
                return;
            }
    if (IsDecoratedGoal(goal)) {
        // The trial loudspeaker does not decorate.
        if (!HasItem(kLoudspeaker)) {
            ShowSysMsgText("您没有大喇叭道具");
            return;
        }
        CmdChat(goal, line.c_str(), kBroadcast, 0);
        return;
    }
    const int32_t channel = GoalChannel(goal);
    if (channel == kRefused) return;
    if (channel != kPlayerName) {
        CmdChat("", line.c_str(), channel, 0);
        return;
    }
    CMainPlayer* me = Player();
    if (!me) return;
    if (Is(goal, me->GetName())) {
        ShowSysMsgText("不能向自己发送聊天消息");
        return;
    }
    if (forget) {
        CmdChat(goal, line.c_str(), kTalk, 0);
        return;
    }
    me->AddRecentName(goal);
    CmdChat(goal, line.c_str(), kWhisper, 0);
}

int LuaChat(lua_State* L) {
    // Exactly three arguments with a false third: talk without remembering.
    ChatInput(ApiArgText(L, 1), ApiArgText(L, 2), ApiArgCount(L) == 3 && !ApiArgBool(L, 3));
    return 0;
}

int LuaGetChatGoal(lua_State* L) {
    std::vector<std::string> goals, labels, shortcuts, upper;
    if (const CMainPlayer* me = Player())
        for (int i = 0; i < me->GetRecentNameCount(); ++i) {
            goals.emplace_back(me->GetRecentName(i));
            labels.emplace_back(me->GetRecentName(i));
            shortcuts.emplace_back();
            upper.emplace_back();
        }
    for (const GoalRow& r : kGoalRows) {
        goals.emplace_back(r.goal);
        labels.emplace_back(r.label);
        shortcuts.emplace_back(r.shortcut);
        upper.emplace_back(r.upper);
    }
    ApiPushInt(L, static_cast<int64_t>(goals.size()));
    PushTextList(L, goals);
    PushTextList(L, labels);
    PushTextList(L, shortcuts);
    PushTextList(L, upper);
    return 5;
}

int LuaSay(lua_State* L) { return SendOn(L, kNearby, false); }
int LuaChatSay(lua_State* L) { return SendOn(L, kNearby, false); }
int LuaChatYell(lua_State* L) { return SendOn(L, kYell, false); }
int LuaChatTalk(lua_State* L) { return SendOn(L, kTalk, true); }
int LuaChatWhisper(lua_State* L) { return SendOn(L, kWhisper, true); }
int LuaChatChannel(lua_State* L) { return SendOn(L, kNamed, true); }
int LuaChatTeam(lua_State* L) { return SendOn(L, kTeam, false); }
