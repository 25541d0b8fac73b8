/*
 * Declares the functions that create the social modules, so that a caller can build them without
 * including any concrete module class.
 */
#pragma once
// Factories of the social feature modules, for the program's feature table.
#include <memory>

// The forward declaration is enough to declare these functions. Code that destroys a returned
// pointer needs the full class, because unique_ptr cannot delete an incomplete type.
class FeatureModule;

std::unique_ptr<FeatureModule> MakeNoticeLog();
std::unique_ptr<FeatureModule> MakeProbeQuiz();
std::unique_ptr<FeatureModule> MakeGiftCodes();
std::unique_ptr<FeatureModule> MakeDivination();
std::unique_ptr<FeatureModule> MakeBossFuncs();
std::unique_ptr<FeatureModule> MakeLotteryDraw();
std::unique_ptr<FeatureModule> MakeMasterMgr();
std::unique_ptr<FeatureModule> MakeBuddyMgr();
std::unique_ptr<FeatureModule> MakeMailMgr();
std::unique_ptr<FeatureModule> MakeGameTaskMgr();
std::unique_ptr<FeatureModule> MakeFamilyMgr();
std::unique_ptr<FeatureModule> MakeSocialListRows();
std::unique_ptr<FeatureModule> MakeMarriageMgr();
std::unique_ptr<FeatureModule> MakeOtherPlayerView();
std::unique_ptr<FeatureModule> MakeMagicStore();
std::unique_ptr<FeatureModule> MakeFmLandWar();
std::unique_ptr<FeatureModule> MakeFmActivity();
std::unique_ptr<FeatureModule> MakeWarVote();
std::unique_ptr<FeatureModule> MakeArenaList();
std::unique_ptr<FeatureModule> MakeArenaRoom();
std::unique_ptr<FeatureModule> MakeBattlefield();
