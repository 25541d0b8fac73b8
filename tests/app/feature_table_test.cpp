// The program's feature table: modules in the game data's registrar order,
// their script names bound after the game-API table (the later binding
// stays), and the game-API names still waiting for their feature.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <cstdint>
#include <vector>

#include "app/feature_table.h"
#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/social/fm_activity.h"
#include "features/social/land_war.h"
#include "features/social/war_vote.h"
#include "gameapi/exchange/jade.h"
#include "gameapi/game_api.h"
#include "net/map_enter.h"
#include "net/world/world_message_features.h"
#include "tests/support/logged_test.h"
#include "ui/script/script_host.h"

namespace {

// The game-API table's names no feature binds yet. Each feature issue takes
// its names off this list; it ends empty.
const std::set<std::string> kStillUnbound = {
};

// The program's binding order: the game-API table, then every module.
void BindEverything(FeatureModules& hub, ScriptHost& host) {
    BuildFeatureModules(hub);
    RegisterGameApiTable(host);
    hub.RegisterAll(host);
}

TEST(FeatureTable, ModulesKeepTheRegistrarOrder) {
    std::vector<std::string> names;
    for (const FeatureEntry& e : FeatureTable()) names.push_back(e.name);
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    // A few fixed neighbours of the order: the ring soul before the seven
    // soul parts, cloth soul after the item-use tables, the lottery late.
    const char* order[] = {"SecuLock", "ProbeQuiz", "FamilyMgr", "GiftCodes", "FlyEquip", "PkMgr", "RingSoul",
                           "ShoeRing", "GloveSoul", "NeckRing", "FaceSoul", "CapSoul", "WingSoul", "Divination",
                           "BossFuncs", "ItemUseTarget", "ClothSoul", "LotteryDraw", "PetCircle"};
    for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i];
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

// The whole registrar list of the game data, one entry a registrar: where
// two bind one name the later stays, so a swap changes what the scripts call.
TEST(FeatureTable, TheRegistrarsRunInTheGameDatasOrder) {
    const std::vector<std::string> registrars = {
        "SecuLock",     "PetSprite",    "ProbeQuiz",    "Repair",        "FamilyMgr",    "MasterMgr",
        "OtherPlayer",  "PlayerTitles", "Tooltips",     "ScreenShake",   "Refine",       "Evolve",
        "Replenish",    "GiftCodes",    "Profiler",     "FlyEquip",      "QuizEvents",   "FamilyVote",
        "FmActivity",   "RackPreview",  "Battlefield",  "Marriage",      "PvpRefine",    "RackShop",
        "PetGrowMgr",   "SpecialUse",   "PkMgr",        "InstanceRanking", "PetArousal", "RingSoul",
        "ShoeRing",     "GloveSoul",    "NeckRing",     "FaceSoul",      "CapSoul",      "WingSoul",
        "FightTeams",   "Divination",   "ShanheBattle", "FosterPvp",     "AutoItemMgr",  "MagicStore",
        "MountainTeams", "BossFuncs",   "TaijiPoints",  "IdentifyWash",  "ItemUseTarget", "ClothSoul",
        "LotteryDraw",  "AncientCards", "Flowers",      "TimeLimited",   "RealNameFlag", "PetCircle"};
    std::vector<std::string> names;
    for (const FeatureEntry& e : FeatureTable()) names.push_back(e.name);
    ASSERT_GE(names.size(), registrars.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(registrars.size())), registrars);
}

TEST(FeatureTable, GameApiNamesAreBoundOrOnTheShrinkingList) {
    FeatureModules hub;
    ScriptHost host;
    BindEverything(hub, host);
    int count = 0;
    const GameApiEntry* table = GameApiTable(&count);
    std::set<std::string> unbound;
    for (int i = 0; i < count; ++i)
        if (host.IsPlaceholder(table[i].name)) unbound.insert(table[i].name);
    // A name bound since is taken off the list; no name is unbound anew.
    for (const std::string& n : unbound) EXPECT_TRUE(kStillUnbound.count(n)) << n << " lost its binding";
    for (const std::string& n : kStillUnbound) EXPECT_TRUE(unbound.count(n)) << n << " is bound now: take it off the list";
}

TEST(FeatureTable, TheSocialModulesBindTheirNames) {
    FeatureModules hub;
    ScriptHost host;
    BindEverything(hub, host);
    for (const char* n : {"GetProbeInfo", "ConfirmProbe", "SetSelActID", "GetValidActNum", "GetActIDByIndex",
                          "GetCDKEYNumByID", "CopyCDKEY", "GetDivineResult", "BeginDivine", "BeatBossConfirm",
                          "BeginBeatBoss", "ReBeatBoss", "ContinueBeatBoss", "ExitBeatBoss", "GambleBulbChoose",
                          "GambleBulbConfirm", "GambleBulbRefresh", "GetDiamond", "UpOTime", "LotteryDraw_Init",
                          "LotteryDraw_Destroy", "LotteryDraw_StartTurn", "LotteryDraw_StopTurn",
                          "LotteryDraw_ResetVmax", "LotteryDraw_GetObjTip", "GetOtherPlayerInfo", "ShowEquipOther",
                          "ClearFlyEquip", "FlyEquip", "SelectFlyEquip", "CancelFlyEquip", "IsOpenMagicStore",
                          "SendOpenMsg", "GetOpenItemNumber", "BuyItemQuad", "GetPropertyLevel", "UpgradeProperty",
                          "PutInPropertyGrid"}) {
        EXPECT_TRUE(host.IsGlobalFunction(n)) << n;
        EXPECT_FALSE(host.IsPlaceholder(n)) << n;
    }
}

// The land war (20 names), the family activities (27) and the war vote (4).
TEST(FeatureTable, TheFamilyWarModulesBindTheirFiftyOneNames) {
    FeatureModules hub;
    ScriptHost host;
    BindEverything(hub, host);
    std::set<std::string> names;
    for (int i = 0; i < LandWarScriptNameCount(); ++i) names.insert(LandWarScriptName(i));
    for (int i = 0; i < FmActivityScriptNameCount(); ++i) names.insert(FmActivityScriptName(i));
    for (int i = 0; i < WarVoteScriptNameCount(); ++i) names.insert(WarVoteScriptName(i));
    EXPECT_EQ(names.size(), 51u);
    int count = 0;
    const GameApiEntry* table = GameApiTable(&count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(names.count(table[i].name), 0u) << table[i].name << " is the game API's";
    for (const std::string& n : names) {
        EXPECT_TRUE(host.IsGlobalFunction(n.c_str())) << n;
        EXPECT_FALSE(host.IsPlaceholder(n.c_str())) << n;
    }
}

// The seams a demo run reaches that a module of the program's table
// answers: the instance manager at a first map entry and the system-mail
// count a jade exchange checks. The hub is the program's, every module in.
class ProgramHub : public yxtest::LoggedTest {};

TEST_F(ProgramHub, TheDemosSeamsHaveTheirModules) {
    FeatureModules hub;
    BuildFeatureModules(hub);
    hub.Install();
    std::vector<uint8_t> record(map_enter::kBodySize, 0);
    MessageFeatures().LoadEntryModule(WorldMessageFeatures::EntryModule::InstanceMgr, record.data(),
                                      static_cast<int>(record.size()));
    EXPECT_EQ(GetJadeSources().CountFlaggedMails(), 0) << "no mail yet";
    // Two new server mails, one a system mail (flag bit 0): the exchange
    // counts that one.
    constexpr int kHeadersAt = 330, kHeaderSize = 181;
    std::vector<uint8_t> list(kHeadersAt + 2 * kHeaderSize, 0);
    bytes::StoreLe16(list.data() + kHeadersAt - 2, 2);
    bytes::StoreLe32(list.data() + kHeadersAt, 11);
    list[kHeadersAt + 4] = 1;
    bytes::StoreLe32(list.data() + kHeadersAt + kHeaderSize, 12);
    MessageFeatures().MailOnList(list.data(), static_cast<int>(list.size()), false);
    EXPECT_EQ(GetJadeSources().CountFlaggedMails(), 1);
    hub.Uninstall();
    const std::string log = Log();
    for (const char* seam : {"InstanceMgr", "CountFlaggedMails"})
        EXPECT_EQ(log.find(std::string(seam) + " not available"), std::string::npos) << seam;
}

}  // namespace
