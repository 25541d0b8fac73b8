/*
 * Pairs script-visible names with native functions in one constant array and hands that array out
 * with its length. The registration loop reads it once from top to bottom, so a name that stands
 * twice is simply bound twice, with the later row deciding. A null function marks a name whose
 * real binding comes from a feature module, which has to register after this table for its binding
 * to stay in place. Scripts find a function by the string alone: renaming the C++ function leaves
 * pages untouched, while changing the string takes the old name away from them.
 */
#include "gameapi/game_api.h"

#include "gameapi/api_functions.h"
#include "gameapi/client/client_api.h"
#include "gameapi/describe/soul_info.h"
#include "gameapi/describe/tooltips.h"
#include "gameapi/exchange/jade.h"
#include "gameapi/exchange/npc_dialog.h"
#include "gameapi/exchange/shop_trade.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/login_bindings.h"
#include "gameapi/pages/pages.h"
#include "gameapi/pages/points.h"
#include "gameapi/secu_lock_api.h"
#include "gameapi/slots/item_use.h"
#include "gameapi/team/team_window.h"

namespace {

// Registration order; it has no other meaning. A name without a binding here
// belongs to a feature module, which binds it over the placeholder when it
// registers its own scripts.
const GameApiEntry kGameApi[] = {
    {"GetGameVar", LuaGetGameVar},
    {"SetGameVar", LuaSetGameVar},

    {"ReloadScript", LuaReloadScript},

    {"GetCurFPS", LuaGetCurFPS},
    {"Print", LuaPrint},

    {"ToggleAutoWalk", LuaToggleAutoWalk},
    {"ToggleSearchEnemy", LuaToggleSearchEnemy},

    {"GotoMap", LuaGotoMap},

    {"BindEquip", LuaBindEquip},
    {"UnBindEquip", LuaUnBindEquip},

    {"NewNPC", LuaNewNPC},
    {"Quit", LuaQuit},
    {"QueryQuit", LuaQueryQuit},

    {"Login", LuaLogin},
    {"LoginAddr", LuaLoginAddr},
    {"GotoUIScreen", LuaGotoUIScreen},
    {"LogGetNumChar", LuaLogGetNumChar},
    {"LogGetCharInfo", LuaLogGetCharInfo},
    {"LogSelectChar", LuaLogSelectChar},
    {"LogCreateChar", LuaLogCreateChar},
    {"LogDeleteChar", LuaLogDeleteChar},
    {"LogRecoverChar", LuaLogRecoverChar},
    {"GetCharInitParam", LuaGetCharInitParam},

    {"Chat", LuaChat},
    {"GetChatGoal", LuaGetChatGoal},
    {"GetChannelFilter", LuaGetChannelFilter},
    {"SetChannelFilter", LuaSetChannelFilter},
    {"IsChatEnable", LuaIsChatEnable},
    {"EnableChat", LuaEnableChat},
    {"Say", LuaSay},
    {"ChatSay", LuaChatSay},
    {"ChatYell", LuaChatYell},
    {"ChatTalk", LuaChatTalk},
    {"ChatWhisper", LuaChatWhisper},
    {"ChatChannel", LuaChatChannel},
    {"ChatTeam", LuaChatTeam},

    {"ChatClan", nullptr},
    {"ChatBuddy", nullptr},
    {"ChatItem", nullptr},
    {"GetNeatChatMsg", LuaGetNeatChatMsg},

    {"TaoZhuangChange", LuaTaoZhuangChange},
    {"CanArmorTransform", LuaCanArmorTransform},

    {"RRT", LuaRRT},

    {"Attack", LuaAttack},
    {"HitActor", LuaHitActor},
    {"DoAction", LuaDoAction},
    {"Revive", LuaRevive},

    {"ReviveBySecond", LuaReviveBySecond},

    {"SetHairColor", LuaSetHairColor},
    {"GetRPGAttrib", LuaGetRPGAttrib},
    {"SetRPGAttrib", LuaSetRPGAttrib},

    {"NpcDialog", LuaNpcDialog},

    {"GetMainPlayerInfo", LuaGetMainPlayerInfo},
    {"ConfirmUsePoints", LuaConfirmUsePoints},
    {"DistributePoints", LuaDistributePoints},
    {"AssignPoints", LuaAssignPoints},
    {"GetMainPetInfo", LuaGetMainPetInfo},
    {"SetPetNickName", LuaSetPetNickName},
    {"SetPetCanNotHide", LuaSetPetCanNotHide},

    {"IsMapDiagramVis", LuaIsMapDiagramVis},

    {"GetSelfName", LuaGetSelfName},
    {"GetPetMaxNumInView", LuaGetPetMaxNumInView},
    {"SetPetMaxNumInView", LuaSetPetMaxNumInView},

    {"PlayEffect", LuaPlayEffect},
    {"EffectMoveTo", LuaEffectMoveTo},
    {"GetCurTick", LuaGetCurTick},
    {"PlaySound", LuaPlaySound},
    {"PlayUISound", LuaPlayUISound},
    {"GetAtkPreTime", LuaGetAtkPreTime},

    {"SetMathPara", LuaSetMathPara},
    {"GenNextPoint", LuaGenNextPoint},

    {"ToggleHPBar", LuaToggleHPBar},

    {"MsgBoxReturn", LuaMsgBoxReturn},
    {"WalkTo", LuaWalkTo},

    {"SetInputNumber", LuaSetInputNumber},

    {"GetMoney", LuaGetMoney},
    {"GetMaxWeight", LuaGetMaxWeight},
    {"AutoRevive", LuaAutoRevive},
    {"GetPackWeight", LuaGetPackWeight},
    {"GetWeightAfterShop", LuaGetWeightAfterShop},
    {"GetTotalPrice", LuaGetTotalPrice},

    {"CloseStore", LuaCloseStore},

    {"UseItem", LuaUseItem},

    {"SaveMoney", LuaSaveMoney},
    {"ToggleNpcShop", LuaToggleNpcShop},
    {"ConfirmShopSale", LuaConfirmShopSale},
    {"CancelShopSale", LuaCancelShopSale},
    {"ClearNpcShop", LuaClearNpcShop},
    {"CancelNpcShopItem", LuaCancelNpcShopItem},

    {"MoveItem", LuaMoveItem},

    {"DealRequest", LuaDealRequest},
    {"AgreeDeal", LuaAgreeDeal},
    {"CancelDeal", LuaCancelDeal},
    {"LockDealItem", LuaLockDealItem},
    {"CompleteDeal", LuaCompleteDeal},
    {"InputDealMoney", LuaInputDealMoney},

    {"TeamCreate", LuaTeamCreate},
    {"TeamInvite", LuaTeamInvite},
    {"TeamAcceptInvite", LuaTeamAcceptInvite},
    {"TeamJoin", LuaTeamJoin},
    {"TeamAcceptJoin", LuaTeamAcceptJoin},
    {"TeamKickout", LuaTeamKickout},
    {"TeamChangePos", LuaTeamChangePos},
    {"TeamLeave", LuaTeamLeave},
    {"TeamDismiss", LuaTeamDismiss},
    {"TeamFollow", LuaTeamFollow},
    {"TeamGetInfo", LuaTeamGetInfo},
    {"TeamGetMember", LuaTeamGetMember},
    {"TeamSelectMember", LuaTeamSelectMember},
    {"TeamDBClickMember", LuaTeamDBClickMember},

    {"SkillCanForget", LuaSkillCanForget},
    {"SkillForget", LuaSkillForget},
    {"SkillGetStatus", LuaSkillGetStatus},
    {"SkillGetNumber", LuaSkillGetNumber},
    {"SkillGetPoints", LuaSkillGetPoints},
    {"SkillUpgrade", LuaSkillUpgrade},
    {"SkillLearn", LuaSkillLearn},
    {"SwitchSuit", LuaSwitchSuit},
    {"TaskRequireList", nullptr},
    {"TaskCancel", nullptr},
    {"TaskGetNumber", nullptr},
    {"TaskGetInfo", nullptr},
    {"UpdateCommendTask", nullptr},
    {"TaskGetHint", nullptr},
    {"TaskActive", nullptr},
    {"TaskFindByName", nullptr},

    {"ItemModSelect", LuaItemModSelect},
    {"ItemModConfirm", LuaItemModConfirm},
    {"GetComposeInfo", LuaGetComposeInfo},
    {"SetComposeInfo", LuaSetComposeInfo},
    {"ItemModSort", LuaItemModSort},

    {"SetUIHeadVar", LuaSetUIHeadVar},

    {"GetRingInfo", LuaGetRingInfo},

    {"SetSelfNeckRingSoul", LuaSetSelfNeckRingSoul},
    {"GetSelfNeckRingSoul", LuaGetSelfNeckRingSoul},
    {"SetSelfFaceSoul", LuaSetSelfFaceSoul},
    {"GetSelfFaceSoul", LuaGetSelfFaceSoul},
    {"SetSelfCapSoul", LuaSetSelfCapSoul},
    {"GetSelfCapSoul", LuaGetSelfCapSoul},

    {"GetFaceSoulInfo", LuaGetFaceSoulInfo},
    {"GetNeckRingInfo", LuaGetNeckRingInfo},
    {"GetCapSoulInfo", LuaGetCapSoulInfo},
    {"GetGloveSoulInfo", LuaGetGloveSoulInfo},
    {"GetWingSoulInfo", LuaGetWingSoulInfo},
    {"GetClothSoulInfo", LuaGetClothSoulInfo},

    {"PopYxMsg", nullptr},
    {"GetNumYxBuddy", nullptr},
    {"GetYxBuddy", nullptr},
    {"YxBuddyAccept", LuaYxBuddyAccept},
    {"YxBuddyReqAdd", nullptr},
    {"GossipTalk", nullptr},
    {"YxBuddyDel", LuaYxBuddyDel},
    {"YxChangeStatus", nullptr},
    {"YxBuddyRequireInfo", nullptr},
    {"GetNumGameBuddy", nullptr},
    {"GetGameBuddy", nullptr},
    {"GmBuddyGetAll", nullptr},
    {"GmBuddyReqAdd", LuaGmBuddyReqAdd},
    {"GmBuddyReqRemove", LuaGmBuddyReqRemove},
    {"AcceptGmBuddyReq", LuaAcceptGmBuddyReq},
    {"AcceptFamilyInvite", nullptr},
    {"AcceptJoinFamily", nullptr},
    {"GmBuddySetFlag", LuaGmBuddySetFlag},
    {"GmBuddyGetFlag", nullptr},

    {"ToggleMailReject", nullptr},
    {"ConfirmMailReject", nullptr},
    {"MailReject", nullptr},

    {"GetTransport", LuaGetTransport},
    {"TransportTo", LuaTransportTo},
    {"TransportClose", LuaTransportClose},

    {"WriteMail", LuaWriteMail},
    {"SendMail", LuaSendMail},
    {"ReceiveMail", nullptr},
    {"DeleteMail", nullptr},
    {"GetMailStubIndex", nullptr},
    {"GetMailUIIndex", nullptr},

    {"AddNeighborTeam", LuaAddNeighborTeam},

    {"AddMailReceiver", LuaAddMailReceiver},
    {"GetMailDetail", nullptr},

    {"GetNumCluster", LuaGetNumCluster},
    {"GetCurCluster", LuaGetCurCluster},
    {"GetClusterName", LuaGetClusterName},
    {"SelectCluster", LuaSelectCluster},
    {"OpenKwqWeb", LuaOpenKwqWeb},
    {"GetNumWorldServer", LuaGetNumWorldServer},
    {"GetWorldServer", LuaGetWorldServer},
    {"GetCurWorldIndex", LuaGetCurWorldIndex},
    {"SelectWorldServer", LuaSelectWorldServer},
    {"GetNumZoneServer", LuaGetNumZoneServer},
    {"GetZoneServer", LuaGetZoneServer},
    {"HasExtZoneServerConn", LuaHasExtZoneServerConn},
    {"SetLoginConnIdx", LuaSetLoginConnIdx},
    {"GetSuggestZoneSvrConn", LuaGetSuggestZoneSvrConn},
    {"GetCurZoneIndex", LuaGetCurZoneIndex},
    {"GetServerBusy", LuaGetServerBusy},
    {"SelectZoneServer", LuaSelectZoneServer},
    {"ConnectDirServer", LuaConnectDirServer},
    {"ConnectZoneServer", LuaConnectZoneServer},
    {"LoginAuthZone", LuaLoginAuthZone},
    {"GetWorldServerByType", LuaGetWorldServerByType},
    {"GetNumServerByType", LuaGetNumServerByType},
    {"SelectIDCType", LuaSelectIDCType},
    {"GetAccountIDCType", LuaGetAccountIDCType},
    {"GetAccountWorldIdxByIDCType", LuaGetAccountWorldIdxByIDCType},
    {"GetAccountZoneIdxByIDCType", LuaGetAccountZoneIdxByIDCType},
    {"GetWorldZoneServer", LuaGetWorldZoneServer},

    {"IGameDlgSendResult", LuaIGameDlgSendResult},

    {"EndConsign", LuaEndConsign},
    {"GetConsignPrice", LuaGetConsignPrice},

    {"SellBowlder", LuaSellBowlder},
    {"QueryBowlderInfo", LuaQueryBowlderInfo},
    {"QueryMyBowlderInfo", LuaQueryMyBowlderInfo},
    {"GetBowlderInfo", LuaGetBowlderInfo},
    {"GetMyBowlderInfo", LuaGetMyBowlderInfo},
    {"BuyBowlder", LuaBuyBowlder},
    {"CancelSellBowlder", LuaCancelSellBowlder},
    {"GetBowlderInfoNum", LuaGetBowlderInfoNum},
    {"GetMyBowlderInfoNum", LuaGetMyBowlderInfoNum},
    {"CloseBowlderDlg", LuaCloseBowlderDlg},

    {"EndOweOpt", LuaEndOweOpt},

    {"AddShopItem", LuaAddShopItem},
    {"DelShopItem", LuaDelShopItem},
    {"GetNumShopItem", LuaGetNumShopItem},
    {"ShopItemInfo", LuaShopItemInfo},
    {"CreateShop", LuaCreateShop},
    {"EndShop", LuaEndShop},

    {"ReturnViewport", LuaReturnViewport},

    {"GetCurDlgInfo", LuaGetCurDlgInfo},

    {"GetInfotip", LuaGetInfotip},
    {"GetTooltip", LuaGetTooltip},
    {"GetCompareTip", LuaGetCompareTip},

    {"GetVersionInfo", LuaGetVersionInfo},

    {"ShowNewbieTips", LuaShowNewbieTips},
    {"PopNewbieTips", LuaPopNewbieTips},

    {"PopSystemMsg", nullptr},

    {"GetCtrlTextColor", LuaGetCtrlTextColor},

    {"GetTeamMenuType", LuaGetTeamMenuType},

    {"IsYxBuddy", LuaIsYxBuddy},
    {"IsGMBuddy", nullptr},
    {"CanReport", LuaCanReport},
    {"CanOweMaster", nullptr},

    {"FollowTeamLeader", LuaFollowTeamLeader},
    {"FollowPlayer", LuaFollowPlayer},

    {"GetCurMapName", LuaGetCurMapName},

    {"IsPlayerLive", LuaIsPlayerLive},
    {"GetPlayerProf", LuaGetPlayerProf},

    {"IsFollowOther", LuaIsFollowOther},
    {"GetNeighborList", LuaGetNeighborList},

    {"ChangePlayerFigure", LuaChangePlayerFigure},
    {"GetActorTypeByName", LuaGetActorTypeByName},

    {"GetShopItemInfo", LuaGetShopItemInfo},

    {"GetHelpText", LuaGetHelpText},
    {"GetHelpID", LuaGetHelpID},
    {"GetLastUserName", LuaGetLastUserName},

    {"GetNumMail", nullptr},
    {"DeleteAllMail", nullptr},

    {"PushNewbieTips", LuaPushNewbieTips},

    {"ChangePlayerRace", LuaChangePlayerRace},

    {"SetShowBigAvatar", LuaSetShowBigAvatar},

    {"IsSystemMenuEnable", LuaIsSystemMenuEnable},

    {"GetSuggestServer", LuaGetSuggestServer},

    {"ToggleMapDiagram", LuaToggleMapDiagram},

    {"GetAdvertiseInfo", LuaGetAdvertiseInfo},
    {"GetTreatyInfo", LuaGetTreatyInfo},
    {"EndGameTitle", LuaEndGameTitle},
    {"AgreeTreaty", LuaAgreeTreaty},

    {"IsSkillLearnt", LuaIsSkillLearnt},
    {"CancelCurSkill", LuaCancelCurSkill},

    {"BeginWork", LuaBeginWork},

    {"ReportPlayer", LuaReportPlayer},

    {"FilterAddPlayer", LuaFilterAddPlayer},
    {"FilterDelPlayer", LuaFilterDelPlayer},
    {"FilterGetInfo", LuaFilterGetInfo},
    {"FilterGetMember", LuaFilterGetMember},

    {"GetCurMapId", LuaGetCurMapId},

    {"IsPlayerFiltered", LuaIsPlayerFiltered},

    {"UICommand", LuaUICommand},
    {"UILogInfo", LuaUILogInfo},

    {"SetNextPkMode", nullptr},

    {"ToggleOtherPlayer", LuaToggleOtherPlayer},
    {"ToggleActorName", LuaToggleActorName},
    {"ToggleItemName", LuaToggleItemName},

    {"MissionSit", LuaMissionSit},
    {"MissionPick", LuaMissionPick},

    {"SimplifyString", LuaSimplifyString},
    {"CondenseString", LuaCondenseString},

    {"GetPingInfo", LuaGetPingInfo},

    {"RefreshDirServers", LuaRefreshDirServers},

    {"CanMsgBoxCancel", LuaCanMsgBoxCancel},

    {"SendTranInfoPkg", LuaSendTranInfoPkg},
    {"SendTranPkg", LuaSendTranPkg},
    {"SendCallNpcPkg", LuaSendCallNpcPkg},
    {"CancelMagicCard", LuaCancelMagicCard},
    {"ClickExceptList", LuaClickExceptList},
    {"GetPetMasterStatus", LuaGetPetMasterStatus},

    {"FamilyFindByName", nullptr},

    {"CheckUseSkillOnOneself", LuaCheckUseSkillOnOneself},

    {"SelectPlayerByName", LuaSelectPlayerByName},

    {"SetHomepage", LuaSetHomepage},

    {"GMMoveToPos", LuaGMMoveToPos},

    {"ReviveOption", LuaReviveOption},

    {"GetMapLabelTip", LuaGetMapLabelTip},
    {"UseMapSign", LuaUseMapSign},
    {"IsMapLabelOpen", LuaIsMapLabelOpen},
    {"GetExceptTip", LuaGetExceptTip},

    {"GetPageSkillInfo", LuaGetPageSkillInfo},
    {"GetPageSkill", LuaGetPageSkill},
    {"SetSkillTreePage", LuaSetSkillTreePage},
    {"GetUsedPoints", LuaGetUsedPoints},

    {"GetSysMsgPosOffset", LuaGetSysMsgPosOffset},

    {"GetSigInfo", LuaGetSigInfo},
    {"VerifyPwd2nd", LuaVerifyPwd2nd},

    {"GetLostCtrlFlag", LuaGetLostCtrlFlag},
    {"CheckUIRight", LuaCheckUIRight},

    {"StartSimuSkill", LuaStartSimuSkill},
    {"EndSimuSkill", LuaEndSimuSkill},

    {"CreditTextInit", LuaCreditTextInit},

    {"GetFamilyListItemName", nullptr},
    {"GetFamilyMemberListItemName", nullptr},

    {"SetGlobalQuery", LuaSetGlobalQuery},

    {"GetArenaMapInfo", nullptr},
    {"SetCurArenaMap", nullptr},
    {"GetCurArenaMap", nullptr},
    {"CreateArena", nullptr},
    {"WatchArena", nullptr},
    {"EnterArena", nullptr},
    {"ExitArena", nullptr},
    {"ExitArenaList", nullptr},
    {"StartArena", nullptr},
    {"SetArenaSortType", nullptr},
    {"GetMyArenaTeamInfo", nullptr},
    {"ChangeMyArenaTeam", nullptr},
    {"ToggleAudienceChat", nullptr},
    {"IsArenaOwner", nullptr},
    {"OpenArenaMember", nullptr},
    {"CloseArenaMember", nullptr},
    {"GetArenaMemInfo", nullptr},
    {"GetArenaMemStatus", nullptr},
    {"ArenaChat", nullptr},
    {"CanStartArena", nullptr},
    {"CanEnterArena", nullptr},
    {"CanCreateArena", nullptr},
    {"GetArenaCreateInfo", nullptr},
    {"GetListArenaCount", nullptr},
    {"GetListArenaInfo", nullptr},
    {"GetArenaListIndexByName", nullptr},
    {"GetArenaInfo", nullptr},
    {"SetMinArenaLevel", nullptr},
    {"SetMaxArenaLevel", nullptr},
    {"GetArenaMemMenu", nullptr},
    {"ArenaGetMyActionType", nullptr},
    {"ArenaChangeSight", nullptr},

    {"GetDriverMode", LuaGetDriverMode},
    {"GetExpState", LuaGetExpState},

    {"YxBroadcastPlay", nullptr},
    {"YxBroadcastStop", nullptr},
    {"YxBroadcastChangeVoice", nullptr},
    {"YxBroadcastShowEqualizer", nullptr},
    {"YxBroadcastLoadPlaybill", nullptr},
    {"YxBroadcastGetPlaybillCount", nullptr},

    {"GetSysTime", LuaGetSysTime},
    {"GetBookDesc", LuaGetBookDesc},
    {"GameUILogInfo", LuaGameUILogInfo},
    {"IsGm", LuaIsGm},

    {"IsMatchArena", nullptr},

    {"SetYxLivePos", nullptr},
    {"InitYxLive", nullptr},
    {"QuitYxLive", nullptr},
    {"IsRecording", LuaIsRecording},
    {"StopRecord", LuaStopRecord},

    {"UpdateNearPlayers", LuaUpdateNearPlayers},
    {"SortNearPlayers", LuaSortNearPlayers},
    {"GetProfInfo", LuaGetProfInfo},
    {"AddToStandbyMember", LuaAddToStandbyMember},
    {"AddToStandbyMemberByName", LuaAddToStandbyMemberByName},
    {"SetTeamSetting", LuaSetTeamSetting},
    {"GetTeamSetting", LuaGetTeamSetting},
    {"AddTeamMemberCheck", LuaAddTeamMemberCheck},
    {"FilterStandbyMember", LuaFilterStandbyMember},
    {"DelStandbyMember", LuaDelStandbyMember},
    {"InitStandbyMember", LuaInitStandbyMember},
    {"GetStandbyMemberInfo", LuaGetStandbyMemberInfo},
    {"UpdateTeamSetting", LuaUpdateTeamSetting},
    {"HasTeamConvenant", LuaHasTeamConvenant},
    {"GetCurBargainTime", LuaGetCurBargainTime},
    {"GetBargainInfo", LuaGetBargainInfo},
    {"ClearBargainStatus", LuaClearBargainStatus},
    {"EnableBargain", LuaEnableBargain},
    {"GetNearPlayerListName", LuaGetNearPlayerListName},

    {"GetTeamCovMemberID", LuaGetTeamCovMemberID},
    {"IsTeamCovValid", LuaIsTeamCovValid},
    {"SetTeamCovMode", LuaSetTeamCovMode},
    {"GetTeamBargainInfo", LuaGetTeamBargainInfo},
    {"UpdateNearTeams", LuaUpdateNearTeams},
    {"GetTeamBargainMemberInfo", LuaGetTeamBargainMemberInfo},
    {"GetTeamBargainMemberNum", LuaGetTeamBargainMemberNum},
    {"NearTeamJoin", LuaNearTeamJoin},
    {"SetCurSelNearTeam", LuaSetCurSelNearTeam},
    {"IsStringInTable", LuaIsStringInTable},
    {"GetNearTeamItem", LuaGetNearTeamItem},
    {"ClipString", LuaClipString},

    {"SetFireType", LuaSetFireType},
    {"AffirmFireType", LuaAffirmFireType},

    {"GetMyJude", LuaGetMyJude},
    {"GetTotalJude", LuaGetTotalJude},
    {"GetRackPackWeight", LuaGetRackPackWeight},
    {"GetWeightAfterRackShop", LuaGetWeightAfterRackShop},

    {"BowlderChange", LuaBowlderChange},
    {"RequireExchgBowlder", LuaRequireExchgBowlder},
    {"CloseRequireExchgBowlder", LuaCloseRequireExchgBowlder},
    {"CloseRequireExchgBowlder2", LuaCloseRequireExchgBowlder2},

    {"FilterUIKeyOper", LuaFilterUIKeyOper},

    {"GetScreenType", LuaGetScreenType},

    {"StrCmp", LuaStrCmp},
    {"YxPassCmp", LuaYxPassCmp},

    {"GetOnlineStatus", nullptr},
    {"SetOnlineStatus", nullptr},
    {"GetLastChatListPlayer", LuaGetLastChatListPlayer},
    {"GetLastChatListNum", LuaGetLastChatListNum},

    {"CheckSafeModeOp", LuaCheckSafeModeOp},

    {"SetRecordCheck", LuaSetRecordCheck},
    {"GetRecordCheck", LuaGetRecordCheck},

    {"ChangeWearsOneKey", LuaChangeWearsOneKey},
    {"SetChgWearsOneKey", LuaSetChgWearsOneKey},

    {"IsMergeServer", LuaIsMergeServer},
    {"GetOldCharactor", LuaGetOldCharactor},
    {"RenameRole", LuaRenameRole},
    {"GetCurCharOffset", LuaGetCurCharOffset},
    {"SetNextChar", LuaSetNextChar},
    {"SetPreChar", LuaSetPreChar},

    {"IsFreeGame", LuaIsFreeGame},
    {"ChargeZelPoint", LuaChargeZelPoint},

    {"GetMsgType", LuaGetMsgType},
    {"SetSelfShoeRing", LuaSetSelfShoeRing},
    {"SetSelfGloveSoul", LuaSetSelfGloveSoul},
    {"SetSelfWingSoul", LuaSetSelfWingSoul},
    {"SetSelfClothSoul", LuaSetSelfClothSoul},
    {"GetSelfShoeRing", LuaGetSelfShoeRing},
    {"GetSelfGloveSoulHide", LuaGetSelfGloveSoulHide},
    {"GetSelfWingSoulHide", LuaGetSelfWingSoulHide},
    {"GetSelfClothSoul", LuaGetSelfClothSoul},
    {"ShowFlyWing", LuaShowFlyWing},
    {"IsShowFlyWing", LuaIsShowFlyWing},

    {"YxAuthReturn", LuaYxAuthReturn},

    {"GetMsgType", LuaGetMsgType},

    {"InviteHorse", LuaInviteHorse},
    {"CanInviteHorse", LuaCanInviteHorse},

    {"ExitHorseStat", LuaExitHorseStat},

    {"ShowHideWing", LuaShowHideWing},

    {"OpenIE", LuaOpenIE},
    {"GotoRealNameAuth", LuaGotoRealNameAuth},

    {"InviteAvatarAct", LuaInviteAvatarAct},
    {"CanAvatarAct", LuaCanAvatarAct},
    {"ExitAvatarActState", LuaExitAvatarActState},
    {"SingleAvatarAct", LuaSingleAvatarAct},
    {"IsPlayerInAvatarActStatus", LuaIsPlayerInAvatarActStatus},

    {"DoDlgLockPlayer", LuaDoDlgLockPlayer},
    {"GetNumUsedSlot", LuaGetNumUsedSlot},

    {"SetScreenType", LuaSetScreenType},
    {"GetIsInSetScreentype", LuaGetIsInSetScreentype},
    {"SetIsInSetScreentype", LuaSetIsInSetScreentype},
    {"SetGameType", LuaSetGameType},
};

}  // namespace

// The returned pointer refers to static, read-only storage, so it stays valid for the whole run
// and must not be freed. No closing row marks the end, and a null binding is not one either: the
// ChatClan, ChatBuddy and ChatItem rows are null in the middle of the table and GetNeatChatMsg
// after them is bound. A loop therefore has to run to the reported count and must not stop at the
// first null binding.
const GameApiEntry* GameApiTable(int* count) {
    // A caller that wants just the pointer may pass null and the count is skipped. The length is
    // worked out at compile time as the bytes of the whole array over the bytes of one row, so
    // added or removed rows are counted without further edits: with 8-byte pointers a row takes 16
    // bytes, and three rows would give 48 / 16 = 3. The division works here because the real array
    // is in scope; applied to the returned pointer, sizeof would measure the pointer itself.
    if (count) *count = static_cast<int>(sizeof kGameApi / sizeof kGameApi[0]);
    // The array decays to a pointer to its first row. Since it sits in an unnamed namespace, other
    // source files can reach the rows through this function alone, and the const element type
    // keeps them from changing a binding in place. Replacing one is done in the script host, by
    // registering the same name again.
    return kGameApi;
}
