/*
 * Builds the social feature modules, one factory for each concrete type. Every call creates a new
 * object on the heap and hands its sole ownership to the caller as a FeatureModule pointer;
 * nothing here remembers an earlier one. The conversion to the base pointer means the object is
 * later deleted through FeatureModule, which therefore needs a virtual destructor. Construction is
 * separate from setup: claiming messages, lists or script names happens in the modules' own
 * Install and Register.
 */
#include "features/social/social_modules.h"

#include "features/social/arena.h"
#include "features/social/battlefield.h"
#include "features/social/boss_funcs.h"
#include "features/social/buddy_mgr.h"
#include "features/social/divination.h"
#include "features/social/family_mgr.h"
#include "features/social/fm_activity.h"
#include "features/social/gift_codes.h"
#include "features/social/land_war.h"
#include "features/social/lottery_draw.h"
#include "features/social/magic_store.h"
#include "features/social/mail_mgr.h"
#include "features/social/marriage_mgr.h"
#include "features/social/master_mgr.h"
#include "features/social/notice_log.h"
#include "features/social/other_player.h"
#include "features/social/probe_quiz.h"
#include "features/social/quest_mgr.h"
#include "features/social/social_list_rows.h"
#include "features/social/war_vote.h"

std::unique_ptr<FeatureModule> MakeNoticeLog() { return std::make_unique<NoticeLogModule>(); }
std::unique_ptr<FeatureModule> MakeProbeQuiz() { return std::make_unique<ProbeQuiz>(); }
std::unique_ptr<FeatureModule> MakeGiftCodes() { return std::make_unique<GiftCodes>(); }
std::unique_ptr<FeatureModule> MakeDivination() { return std::make_unique<Divination>(); }
std::unique_ptr<FeatureModule> MakeBossFuncs() { return std::make_unique<BossFuncs>(); }
std::unique_ptr<FeatureModule> MakeLotteryDraw() { return std::make_unique<LotteryDraw>(); }
std::unique_ptr<FeatureModule> MakeMasterMgr() { return std::make_unique<MasterMgr>(); }
std::unique_ptr<FeatureModule> MakeBuddyMgr() { return std::make_unique<BuddyMgr>(); }
std::unique_ptr<FeatureModule> MakeMailMgr() { return std::make_unique<MailMgr>(); }
std::unique_ptr<FeatureModule> MakeGameTaskMgr() { return std::make_unique<GameTaskMgr>(); }
std::unique_ptr<FeatureModule> MakeFamilyMgr() { return std::make_unique<FamilyMgr>(); }
// This module keeps no data of its own. Its rows come from the buddy, mail and master managers,
// and a manager that does not exist simply gives no rows.
std::unique_ptr<FeatureModule> MakeSocialListRows() { return std::make_unique<SocialListRows>(); }
std::unique_ptr<FeatureModule> MakeMarriageMgr() { return std::make_unique<MarriageMgr>(); }
std::unique_ptr<FeatureModule> MakeOtherPlayerView() { return std::make_unique<OtherPlayerView>(); }
std::unique_ptr<FeatureModule> MakeMagicStore() { return std::make_unique<MagicStore>(); }
std::unique_ptr<FeatureModule> MakeFmLandWar() { return std::make_unique<FmLandWar>(); }
std::unique_ptr<FeatureModule> MakeFmActivity() { return std::make_unique<FmActivity>(); }
// Constructing the object already makes it the one the vote's script functions talk to, before
// Install runs. Making a second one redirects them to the newer object.
std::unique_ptr<FeatureModule> MakeWarVote() { return std::make_unique<WarVote>(); }
std::unique_ptr<FeatureModule> MakeArenaList() { return std::make_unique<ArenaList>(); }
std::unique_ptr<FeatureModule> MakeArenaRoom() { return std::make_unique<ArenaRoom>(); }
std::unique_ptr<FeatureModule> MakeBattlefield() { return std::make_unique<Battlefield>(); }
