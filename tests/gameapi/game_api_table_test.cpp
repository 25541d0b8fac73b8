// The game-API table as the UI scripts see it, and the argument conventions
// every function of it shares.
#include <gtest/gtest.h>

#include <cmath>
#include <lua.h>
#include <map>
#include <set>
#include <string>

#include "gameapi/game_api.h"
#include "tests/support/logged_test.h"
#include "ui/script/script_host.h"

namespace {

// Every name the scripts call, in registration order (GetMsgType twice).
const char* const kNames[] = {
    "GetGameVar", "SetGameVar", "ReloadScript", "GetCurFPS", "Print", "ToggleAutoWalk", "ToggleSearchEnemy",
    "GotoMap", "BindEquip", "UnBindEquip", "NewNPC", "Quit", "QueryQuit", "Login", "LoginAddr", "GotoUIScreen",
    "LogGetNumChar", "LogGetCharInfo", "LogSelectChar", "LogCreateChar", "LogDeleteChar", "LogRecoverChar",
    "GetCharInitParam", "Chat", "GetChatGoal", "GetChannelFilter", "SetChannelFilter", "IsChatEnable",
    "EnableChat", "Say", "ChatSay", "ChatYell", "ChatTalk", "ChatWhisper", "ChatChannel", "ChatTeam",
    "ChatClan", "ChatBuddy", "ChatItem", "GetNeatChatMsg", "TaoZhuangChange", "CanArmorTransform", "RRT",
    "Attack", "HitActor", "DoAction", "Revive", "ReviveBySecond", "SetHairColor", "GetRPGAttrib",
    "SetRPGAttrib", "NpcDialog", "GetMainPlayerInfo", "ConfirmUsePoints", "DistributePoints", "AssignPoints",
    "GetMainPetInfo", "SetPetNickName", "SetPetCanNotHide", "IsMapDiagramVis", "GetSelfName",
    "GetPetMaxNumInView", "SetPetMaxNumInView", "PlayEffect", "EffectMoveTo", "GetCurTick", "PlaySound",
    "PlayUISound", "GetAtkPreTime", "SetMathPara", "GenNextPoint", "ToggleHPBar", "MsgBoxReturn", "WalkTo",
    "SetInputNumber", "GetMoney", "GetMaxWeight", "AutoRevive", "GetPackWeight", "GetWeightAfterShop",
    "GetTotalPrice", "CloseStore", "UseItem", "SaveMoney", "ToggleNpcShop", "ConfirmShopSale", "CancelShopSale",
    "ClearNpcShop", "CancelNpcShopItem", "MoveItem", "DealRequest", "AgreeDeal", "CancelDeal", "LockDealItem",
    "CompleteDeal", "InputDealMoney", "TeamCreate", "TeamInvite", "TeamAcceptInvite", "TeamJoin",
    "TeamAcceptJoin", "TeamKickout", "TeamChangePos", "TeamLeave", "TeamDismiss", "TeamFollow", "TeamGetInfo",
    "TeamGetMember", "TeamSelectMember", "TeamDBClickMember", "SkillCanForget", "SkillForget", "SkillGetStatus",
    "SkillGetNumber", "SkillGetPoints", "SkillUpgrade", "SkillLearn", "SwitchSuit", "TaskRequireList",
    "TaskCancel", "TaskGetNumber", "TaskGetInfo", "UpdateCommendTask", "TaskGetHint", "TaskActive",
    "TaskFindByName", "ItemModSelect", "ItemModConfirm", "GetComposeInfo", "SetComposeInfo", "ItemModSort",
    "SetUIHeadVar", "GetRingInfo", "SetSelfNeckRingSoul", "GetSelfNeckRingSoul", "SetSelfFaceSoul",
    "GetSelfFaceSoul", "SetSelfCapSoul", "GetSelfCapSoul", "GetFaceSoulInfo", "GetNeckRingInfo",
    "GetCapSoulInfo", "GetGloveSoulInfo", "GetWingSoulInfo", "GetClothSoulInfo", "PopYxMsg", "GetNumYxBuddy",
    "GetYxBuddy", "YxBuddyAccept", "YxBuddyReqAdd", "GossipTalk", "YxBuddyDel", "YxChangeStatus",
    "YxBuddyRequireInfo", "GetNumGameBuddy", "GetGameBuddy", "GmBuddyGetAll", "GmBuddyReqAdd",
    "GmBuddyReqRemove", "AcceptGmBuddyReq", "AcceptFamilyInvite", "AcceptJoinFamily", "GmBuddySetFlag",
    "GmBuddyGetFlag", "ToggleMailReject", "ConfirmMailReject", "MailReject", "GetTransport", "TransportTo",
    "TransportClose", "WriteMail", "SendMail", "ReceiveMail", "DeleteMail", "GetMailStubIndex",
    "GetMailUIIndex", "AddNeighborTeam", "AddMailReceiver", "GetMailDetail", "GetNumCluster", "GetCurCluster",
    "GetClusterName", "SelectCluster", "OpenKwqWeb", "GetNumWorldServer", "GetWorldServer", "GetCurWorldIndex",
    "SelectWorldServer", "GetNumZoneServer", "GetZoneServer", "HasExtZoneServerConn", "SetLoginConnIdx",
    "GetSuggestZoneSvrConn", "GetCurZoneIndex", "GetServerBusy", "SelectZoneServer", "ConnectDirServer",
    "ConnectZoneServer", "LoginAuthZone", "GetWorldServerByType", "GetNumServerByType", "SelectIDCType",
    "GetAccountIDCType", "GetAccountWorldIdxByIDCType", "GetAccountZoneIdxByIDCType", "GetWorldZoneServer",
    "IGameDlgSendResult", "EndConsign", "GetConsignPrice", "SellBowlder", "QueryBowlderInfo",
    "QueryMyBowlderInfo", "GetBowlderInfo", "GetMyBowlderInfo", "BuyBowlder", "CancelSellBowlder",
    "GetBowlderInfoNum", "GetMyBowlderInfoNum", "CloseBowlderDlg", "EndOweOpt", "AddShopItem", "DelShopItem",
    "GetNumShopItem", "ShopItemInfo", "CreateShop", "EndShop", "ReturnViewport", "GetCurDlgInfo", "GetInfotip",
    "GetTooltip", "GetCompareTip", "GetVersionInfo", "ShowNewbieTips", "PopNewbieTips", "PopSystemMsg",
    "GetCtrlTextColor", "GetTeamMenuType", "IsYxBuddy", "IsGMBuddy", "CanReport", "CanOweMaster",
    "FollowTeamLeader", "FollowPlayer", "GetCurMapName", "IsPlayerLive", "GetPlayerProf", "IsFollowOther",
    "GetNeighborList", "ChangePlayerFigure", "GetActorTypeByName", "GetShopItemInfo", "GetHelpText",
    "GetHelpID", "GetLastUserName", "GetNumMail", "DeleteAllMail", "PushNewbieTips", "ChangePlayerRace",
    "SetShowBigAvatar", "IsSystemMenuEnable", "GetSuggestServer", "ToggleMapDiagram", "GetAdvertiseInfo",
    "GetTreatyInfo", "EndGameTitle", "AgreeTreaty", "IsSkillLearnt", "CancelCurSkill", "BeginWork",
    "ReportPlayer", "FilterAddPlayer", "FilterDelPlayer", "FilterGetInfo", "FilterGetMember", "GetCurMapId",
    "IsPlayerFiltered", "UICommand", "UILogInfo", "SetNextPkMode", "ToggleOtherPlayer", "ToggleActorName",
    "ToggleItemName", "MissionSit", "MissionPick", "SimplifyString", "CondenseString", "GetPingInfo",
    "RefreshDirServers", "CanMsgBoxCancel", "SendTranInfoPkg", "SendTranPkg", "SendCallNpcPkg",
    "CancelMagicCard", "ClickExceptList", "GetPetMasterStatus", "FamilyFindByName", "CheckUseSkillOnOneself",
    "SelectPlayerByName", "SetHomepage", "GMMoveToPos", "ReviveOption", "GetMapLabelTip", "UseMapSign",
    "IsMapLabelOpen", "GetExceptTip", "GetPageSkillInfo", "GetPageSkill", "SetSkillTreePage", "GetUsedPoints",
    "GetSysMsgPosOffset", "GetSigInfo", "VerifyPwd2nd", "GetLostCtrlFlag", "CheckUIRight", "StartSimuSkill",
    "EndSimuSkill", "CreditTextInit", "GetFamilyListItemName", "GetFamilyMemberListItemName", "SetGlobalQuery",
    "GetArenaMapInfo", "SetCurArenaMap", "GetCurArenaMap", "CreateArena", "WatchArena", "EnterArena",
    "ExitArena", "ExitArenaList", "StartArena", "SetArenaSortType", "GetMyArenaTeamInfo", "ChangeMyArenaTeam",
    "ToggleAudienceChat", "IsArenaOwner", "OpenArenaMember", "CloseArenaMember", "GetArenaMemInfo",
    "GetArenaMemStatus", "ArenaChat", "CanStartArena", "CanEnterArena", "CanCreateArena", "GetArenaCreateInfo",
    "GetListArenaCount", "GetListArenaInfo", "GetArenaListIndexByName", "GetArenaInfo", "SetMinArenaLevel",
    "SetMaxArenaLevel", "GetArenaMemMenu", "ArenaGetMyActionType", "ArenaChangeSight", "GetDriverMode",
    "GetExpState", "YxBroadcastPlay", "YxBroadcastStop", "YxBroadcastChangeVoice", "YxBroadcastShowEqualizer",
    "YxBroadcastLoadPlaybill", "YxBroadcastGetPlaybillCount", "GetSysTime", "GetBookDesc", "GameUILogInfo",
    "IsGm", "IsMatchArena", "SetYxLivePos", "InitYxLive", "QuitYxLive", "IsRecording", "StopRecord",
    "UpdateNearPlayers", "SortNearPlayers", "GetProfInfo", "AddToStandbyMember", "AddToStandbyMemberByName",
    "SetTeamSetting", "GetTeamSetting", "AddTeamMemberCheck", "FilterStandbyMember", "DelStandbyMember",
    "InitStandbyMember", "GetStandbyMemberInfo", "UpdateTeamSetting", "HasTeamConvenant", "GetCurBargainTime",
    "GetBargainInfo", "ClearBargainStatus", "EnableBargain", "GetNearPlayerListName", "GetTeamCovMemberID",
    "IsTeamCovValid", "SetTeamCovMode", "GetTeamBargainInfo", "UpdateNearTeams", "GetTeamBargainMemberInfo",
    "GetTeamBargainMemberNum", "NearTeamJoin", "SetCurSelNearTeam", "IsStringInTable", "GetNearTeamItem",
    "ClipString", "SetFireType", "AffirmFireType", "GetMyJude", "GetTotalJude", "GetRackPackWeight",
    "GetWeightAfterRackShop", "BowlderChange", "RequireExchgBowlder", "CloseRequireExchgBowlder",
    "CloseRequireExchgBowlder2", "FilterUIKeyOper", "GetScreenType", "StrCmp", "YxPassCmp", "GetOnlineStatus",
    "SetOnlineStatus", "GetLastChatListPlayer", "GetLastChatListNum", "CheckSafeModeOp", "SetRecordCheck",
    "GetRecordCheck", "ChangeWearsOneKey", "SetChgWearsOneKey", "IsMergeServer", "GetOldCharactor",
    "RenameRole", "GetCurCharOffset", "SetNextChar", "SetPreChar", "IsFreeGame", "ChargeZelPoint", "GetMsgType",
    "SetSelfShoeRing", "SetSelfGloveSoul", "SetSelfWingSoul", "SetSelfClothSoul", "GetSelfShoeRing",
    "GetSelfGloveSoulHide", "GetSelfWingSoulHide", "GetSelfClothSoul", "ShowFlyWing", "IsShowFlyWing",
    "YxAuthReturn", "GetMsgType", "InviteHorse", "CanInviteHorse", "ExitHorseStat", "ShowHideWing", "OpenIE",
    "GotoRealNameAuth", "InviteAvatarAct", "CanAvatarAct", "ExitAvatarActState", "SingleAvatarAct",
    "IsPlayerInAvatarActStatus", "DoDlgLockPlayer", "GetNumUsedSlot", "SetScreenType", "GetIsInSetScreentype",
    "SetIsInSetScreentype", "SetGameType",
};

// The base class supplies Log(), which the case on unbuilt names needs to see what a call
// reported.
class GameApiTableTest : public yxtest::LoggedTest {};

TEST_F(GameApiTableTest, EveryNameIsAGlobalFunctionInTableOrder) {
    int count = 0;
    const GameApiEntry* table = GameApiTable(&count);
    // Has to stop the case on a mismatch, because the loop below uses one index for both arrays
    // and would run past the end of kNames if the table were longer.
    ASSERT_EQ(count, static_cast<int>(sizeof kNames / sizeof kNames[0]));
    // Counts the rows for each name, which the row-by-row comparison does not do by itself: a name
    // entered twice in both lists would pass there.
    std::map<std::string, int> seen;
    for (int i = 0; i < count; ++i) {
        // Compared by position, so a row added in the middle of the table needs its name at the
        // same place in kNames; otherwise each row after it is reported too.
        EXPECT_STREQ(table[i].name, kNames[i]) << "row " << i;
        ++seen[table[i].name];
    }
    // One name fills two rows, so there is one distinct name fewer than there are rows.
    EXPECT_EQ(seen.size(), static_cast<size_t>(count - 1));
    // Says which name is doubled. With another name twice and GetMsgType once the size above would
    // still be right, and only this loop would notice.
    for (const auto& [name, n] : seen) EXPECT_EQ(n, name == "GetMsgType" ? 2 : 1) << name;

    // Both GetMsgType rows carry one binding.
    lua_CFunction msgType[2] = {};
    // Next free slot of msgType. If just one row matched, the second slot would stay null and the
    // comparison below would fail.
    int k = 0;
    for (int i = 0; i < count; ++i)
        if (std::string(table[i].name) == "GetMsgType") msgType[k++] = table[i].binding;
    // Registering a global a second time replaces the first, so the later row wins. With equal
    // bindings it makes no difference which one that is.
    EXPECT_EQ(msgType[0], msgType[1]);

    // A bare host is enough here: registration puts the functions in place without game data or
    // UI, as long as none of them is called.
    ScriptHost host;
    RegisterGameApiTable(host);
    // Looks from the script side, which the table checks cannot cover: a row may be right and
    // still not be reachable as a global.
    for (const char* name : kNames) EXPECT_TRUE(host.IsGlobalFunction(name)) << name;
}

TEST_F(GameApiTableTest, AnUnbuiltNameAnswersNothingAndSaysSo) {
    ScriptHost host;
    RegisterGameApiTable(host);
    // Two things are asked of the call. kOk shows that it raises no error, so a page that uses an
    // unbuilt function goes on running; n holds how many values came back, since r would be nil
    // both for no value and for a returned nil.
    ASSERT_EQ(ScriptHost::kOk, host.DoString("r = ChatClan() n = select('#', ChatClan())"));
    // The host's own state, so the globals set by the chunk above can be read from C++.
    lua_State* L = host.GetLuaState();
    lua_getglobal(L, "n");
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    // Takes off the value that lua_getglobal pushed, leaving the host's stack as it was found.
    lua_pop(L, 1);
    // The log names the function that was called, so a page that gets no answer can be traced to
    // it.
    EXPECT_NE(Log().find("ChatClan"), std::string::npos) << Log();
}

// Runs a binding that records how it reads its first argument.
int g_int = -999;
const char* g_textSeen = nullptr;
// A copy of the text, because Lua may collect the string once the binding has returned, while the
// checks run after that.
std::string g_text;
// Two readings of one argument as a flag: the first goes by its number, the second by Lua's own
// idea of truth.
bool g_flagNumber = false, g_flagBool = false;
int g_count = 0;
// Runs the readers one after another on the same argument and leaves the results in globals, as a
// binding has no other way to reach the test. A reader that altered the argument for the next one
// would show up as a wrong column.
int Probe(lua_State* L) {
    g_int = ApiArgInt(L, 1);
    const char* t = ApiArgText(L, 1);
    g_textSeen = t;
    // A null text gets a marker of its own, so it can be told from an empty string; building a
    // std::string from a null pointer is not allowed.
    g_text = t ? t : "<null>";
    g_flagNumber = ApiArgNumberFlag(L, 1);
    g_flagBool = ApiArgBool(L, 1);
    // Read last on purpose to the count's cost: a reader that left something on the stack would
    // make it larger than the number of arguments passed.
    g_count = ApiArgCount(L);
    // Returns no values to Lua; the chunks below ignore the result anyway.
    return 0;
}

// Needs no fixture, since nothing here looks at the log; each row is a call of Probe written as
// script text.
TEST(GameApiArguments, ReadByTheSharedConventions) {
    ScriptHost host;
    // The name is bound in this host only and is gone with it, so it cannot mix with the real
    // table.
    host.RegisterGlobal("Probe", Probe);
    struct Case {
        // Lua source that goes between the brackets of the call, so "7, 'x'" makes two arguments
        // and an empty string makes none.
        const char* args;
        // The integer reading. Fractions are cut towards zero, 2.9 to 2 and -2.9 to -2; a string
        // that spells a number counts as that number, and anything else, true included, reads as
        // 0.
        int number;
        // Only strings and numbers have a text; for nil, booleans and tables the reader gives
        // null, shown here by the marker.
        const char* text;
        // The number flag is true when the integer reading is not 0, so 0.5 is false after being
        // cut to 0. The other is false for nil, false and a missing argument alone, so 0, 'abc'
        // and {} are true there.
        bool numberFlag, boolFlag;
        // The only column that tells Probe() from Probe(nil): the first has 0 arguments, the
        // second 1, and all other readings agree.
        int count;
    };
    // Values outside the int range stop at its ends: 1e12 gives 2147483647 and -1e12 the lowest
    // int, while their text keeps the full number. That lowest value is written as a subtraction
    // because 2147483648 does not fit an int. Not-a-number reads as 0, so its number flag is false
    // although Lua takes it as true.
    const Case cases[] = {
        {"2.9", 2, "2.9", true, true, 1},
        {"-2.9", -2, "-2.9", true, true, 1},
        {"'12'", 12, "12", true, true, 1},
        {"", 0, "<null>", false, false, 0},
        {"nil", 0, "<null>", false, false, 1},
        {"'abc'", 0, "abc", false, true, 1},
        {"0", 0, "0", false, true, 1},
        {"0.5", 0, "0.5", false, true, 1},
        {"true", 0, "<null>", false, true, 1},
        {"false", 0, "<null>", false, false, 1},
        {"{}", 0, "<null>", false, true, 1},
        {"1e12", 2147483647, "1000000000000", true, true, 1},
        {"-1e12", -2147483647 - 1, "-1000000000000", true, true, 1},
        {"0/0", 0, "nan", false, true, 1},
        {"7, 'x'", 7, "7", true, true, 2},
    };
    // Probe overwrites each global on every call, so the rows do not depend on their order.
    for (const Case& c : cases) {
        const std::string chunk = std::string("Probe(") + c.args + ")";
        // Must stop on failure: if the chunk did not run, the globals would still hold the row
        // before and the checks would be about the wrong call.
        ASSERT_EQ(ScriptHost::kOk, host.DoString(chunk.c_str())) << chunk;
        EXPECT_EQ(g_int, c.number) << chunk;
        // How a not-a-number is spelled depends on the C library, with or without a sign for
        // instance, so that row leaves the text unchecked and still compares the rest.
        if (std::string(c.text) != "nan") {
            EXPECT_EQ(g_text, c.text) << chunk;
        }
        EXPECT_EQ(g_flagNumber, c.numberFlag) << chunk;
        EXPECT_EQ(g_flagBool, c.boolFlag) << chunk;
        EXPECT_EQ(g_count, c.count) << chunk;
    }
}

}  // namespace
