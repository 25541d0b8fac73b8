// The main player's query and action functions: attributes, life, profession,
// names in view, targeting by name, money, the soul and wing switches, the
// near-player list, and their neutral answers without a main player.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gameapi/api_functions.h"
#include "gameapi/game_event_world.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/test_support.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/player/main_player_states.h"
#include "world/world_features.h"

namespace apitest {
namespace {

// Checks the script's view of the main player: what its query functions return and what its
// actions change, send or announce. Enter creates the player and Add places other actors around
// it, so a test that skips Enter sees the neutral answers instead. State is set on the C++ side
// and read through Call, or changed by a script and read back from the player. Some tests also
// change state that lives outside the fixture, such as the world features and the race preview,
// and put it back at the end.
class PlayerFunctionsTest : public GameApiRequestTest {
protected:
    // Gives the player a known id, name and place. Tests compare the target against 20001 and put
    // other actors at distances from (1000, 1000).
    CMainPlayer* Enter() {
        CMainPlayer* me = data->CreateMainPlayer(-1);
        me->SetId(20001);
        me->SetName("主角");
        me->SetPosition(1000, 1000);
        return me;
    }
    // The local reference ends on return, so the raw pointer handed back relies on the actor
    // manager still holding the actor.
    template <class T>
    T* Add(int32_t id, const char* name, int x, int y) {
        auto a = RefPtr<T>::Adopt(new T(id, nullptr));
        a->SetName(name);
        a->SetPosition(x, y);
        data->actorMgr()->AddActor(a.get());
        return a.get();
    }
    // Only the first result reaches r. Tests that need all the results of GetNeighborList assign
    // them in their own Run.
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
};

TEST_F(PlayerFunctionsTest, WithoutAMainPlayerQueriesAreNeutralAndActionsDoNothing) {
    // The neutral answer differs by function: mostly 0, but false for the life test, an empty
    // name, and -1 where 0 would be a valid answer, as for the actor type, where 0 means a player.
    const std::pair<const char*, const char*> kCases[] = {
        {"GetRPGAttrib(42)", "0"},   {"IsPlayerLive()", "false"},  {"GetPlayerProf()", "0"},
        {"GetLostCtrlFlag()", "0"},  {"GetMaxWeight()", "0"},      {"GetSelfName()", ""},
        {"GetSelfShoeRing()", "0"},  {"IsShowFlyWing()", "0"},     {"GetNeighborList()", "0"},
        {"HasTeamConvenant(1)", "0"}, {"GetActorTypeByName('x')", "-1"}, {"GetAtkPreTime()", "0"},
        {"PlayEffect('a.eff')", "-1"},
    };
    for (const auto& [expr, want] : kCases) EXPECT_EQ(Call(expr), want) << expr;
    Run("SetRPGAttrib(42, 5) SelectPlayerByName('主角') WalkTo(1, 2) SetSelfShoeRing(1) ShowFlyWing(1) DoAction(0)");
    EXPECT_TRUE(sent.empty());
}

TEST_F(PlayerFunctionsTest, AttributesLifeProfessionAndLostControl) {
    CMainPlayer* me = Enter();
    me->Attrib().SetValue(42, 35);
    // Attribute 40 is the one GetMaxWeight returns.
    me->Attrib().SetValue(40, 900);
    me->SetProfession(6);
    EXPECT_EQ(Call("GetRPGAttrib(42)"), "35");
    // A fractional index is cut, not rounded: 42.9 still reads attribute 42.
    EXPECT_EQ(Call("GetRPGAttrib(42.9)"), "35");
    EXPECT_EQ(Call("GetMaxWeight()"), "900");
    Run("SetRPGAttrib(27, 120)");
    EXPECT_EQ(me->Attrib().GetValue(27), 120);
    EXPECT_EQ(Call("GetRPGAttrib(27)"), "120");
    EXPECT_EQ(Call("GetPlayerProf()"), "6");
    EXPECT_EQ(Call("IsPlayerLive()"), "true");
    // After event 1 the player no longer counts as alive, while the lost-control flag stays 0.
    me->HandleEvent(1, 0, 0);
    EXPECT_EQ(Call("IsPlayerLive()"), "false");
    EXPECT_EQ(Call("GetLostCtrlFlag()"), "0");
}

TEST_F(PlayerFunctionsTest, NamesInViewAndTargetingByName) {
    Enter();
    Add<PlayerActor>(60001, "路人乙", 1100, 1000);
    Add<MonsterActor>(40001, "狼", 1200, 1000);
    Add<NpcActor>(30001, "王大夫", 900, 1000);
    // The answers are 0 for a player, 1 for an NPC and 2 for a monster. The main player's own name
    // gives -1, just like an unknown or missing name, although SelectPlayerByName below does
    // accept it.
    const std::pair<const char*, const char*> kKinds[] = {
        {"GetActorTypeByName('路人乙')", "0"}, {"GetActorTypeByName('王大夫')", "1"},
        {"GetActorTypeByName('狼')", "2"},     {"GetActorTypeByName('主角')", "-1"},
        {"GetActorTypeByName('无人')", "-1"},  {"GetActorTypeByName()", "-1"},
    };
    for (const auto& [expr, want] : kKinds) EXPECT_EQ(Call(expr), want) << expr;

    Run("fired = ''");
    Run("SelectPlayerByName('路人乙')");
    EXPECT_EQ(data->mainPlayer()->GetTargetId(), 60001);
    // Only players are chosen by name; a monster's name changes nothing.
    Run("SelectPlayerByName('狼')");
    EXPECT_EQ(data->mainPlayer()->GetTargetId(), 60001);
    Run("SelectPlayerByName('主角')");
    EXPECT_EQ(data->mainPlayer()->GetTargetId(), 20001);
    Run("SelectPlayerByName('无人')");
    EXPECT_EQ(data->mainPlayer()->GetTargetId(), 20001);
    // Each new target shows in the target panel: the other player, then the
    // player itself.
    EXPECT_NE(Global("fired").find("81(1,路人乙"), std::string::npos) << Global("fired");
    EXPECT_NE(Global("fired").find("81(0,主角"), std::string::npos) << Global("fired");
}

TEST_F(PlayerFunctionsTest, MoneyCarriedAndOfTheOpenStorage) {
    Enter();
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    // The third argument picks the purse: -1 is the money carried, and 0 and 5 are two others. The
    // three amounts differ, so each answer shows which purse was read.
    g_pItemMgr->SetMoney(12345, 0, -1);
    g_pItemMgr->SetMoney(500, 0, 0);
    g_pItemMgr->SetMoney(7, 0, 5);
    EXPECT_EQ(Call("GetMoney()"), "12345");
    // No storage open: the argument's value is never a money pair.
    EXPECT_EQ(Call("GetMoney(5)"), "500");
    data->npcInteract().state = 2;
    // The parameter is one more than the purse's number, so 6 leads to purse 5 and its 7, whatever
    // argument GetMoney gets.
    data->npcInteract().param = 6;  // storage kind 5 (+1)
    EXPECT_EQ(Call("GetMoney(0)"), "7");
    EXPECT_EQ(Call("GetPackWeight()"), "0");
    EXPECT_EQ(Call("GetTotalPrice()"), "0");
}

TEST_F(PlayerFunctionsTest, SoulSwitchesAskTheServerOnlyOnAChange) {
    CMainPlayer* me = Enter();
    struct Row {
        const char* get;
        const char* set;
        SoulKind kind;
    };
    // The getters and setters do not follow one naming pattern, so each row spells out both names.
    const Row kRows[] = {
        {"GetSelfShoeRing", "SetSelfShoeRing", kSoulShoe},       {"GetSelfGloveSoulHide", "SetSelfGloveSoul", kSoulGlove},
        {"GetSelfWingSoulHide", "SetSelfWingSoul", kSoulBack},   {"GetSelfClothSoul", "SetSelfClothSoul", kSoulCloth},
        {"GetSelfNeckRingSoul", "SetSelfNeckRingSoul", kSoulNeck}, {"GetSelfCapSoul", "SetSelfCapSoul", kSoulCap},
        {"GetSelfFaceSoul", "SetSelfFaceSoul", kSoulFace},
    };
    for (const Row& r : kRows) {
        // Cleared for each switch, so the counts below start from zero: one request after setting
        // 1 twice, two after going back to 0.
        sent.clear();
        EXPECT_EQ(Call(std::string(r.get) + "()"), "0") << r.get;
        Run(std::string(r.set) + "(1) " + r.set + "(1)");
        EXPECT_EQ(sent.size(), 1u) << r.set;
        EXPECT_TRUE(me->Soul(r.kind).hidden) << r.set;
        EXPECT_EQ(Call(std::string(r.get) + "()"), "1") << r.get;
        Run(std::string(r.set) + "(0)");
        EXPECT_EQ(sent.size(), 2u) << r.set;
        EXPECT_EQ(Call(std::string(r.get) + "()"), "0") << r.get;
        // The value itself is compared: 2 after 1 asks again, 2 after 2 does not.
        Run(std::string(r.set) + "(1) " + r.set + "(2) " + r.set + "(2)");
        // The two requests so far, one for 0 to 1 and one for 1 to 2, make four; the repeated 2
        // adds none.
        EXPECT_EQ(sent.size(), 4u) << r.set;
        EXPECT_EQ(Call(std::string(r.get) + "()"), "2") << r.get;
    }
}

TEST_F(PlayerFunctionsTest, TheFlyingWingIsBitZeroOfTheDisplayFlags) {
    CMainPlayer* me = Enter();
    EXPECT_EQ(Call("IsShowFlyWing()"), "1");
    // 0x41 has bits 6 and 0 set. A set bit 0 hides the wing, so showing it leaves 0x40 and hiding
    // it again gives 0x41, with bit 6 untouched both times.
    const uint8_t hidden = 0x41;
    me->SetDisplayFlags(&hidden);
    EXPECT_EQ(Call("IsShowFlyWing()"), "0");
    Run("ShowFlyWing(1)");
    EXPECT_EQ(me->DisplayFlags(), 0x40);
    EXPECT_EQ(Call("IsShowFlyWing()"), "1");
    Run("ShowFlyWing(0)");
    EXPECT_EQ(me->DisplayFlags(), 0x41);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(PlayerFunctionsTest, NeighboursAreThePlayersWithinReachNearestFirst) {
    CMainPlayer* me = Enter();
    // The farther player, at 300, is added before the nearer one, at 100. The expected order can
    // therefore only come from distance, not from the order of adding.
    Add<PlayerActor>(60002, "甲", 1300, 1000);
    Add<PlayerActor>(60001, "乙", 1100, 1000);
    Add<PlayerActor>(60003, "远", 5000, 5000);
    Add<MonsterActor>(40001, "狼", 1000, 1000);
    // names and marks run in parallel from index 1. The list also holds a name that is not in view
    // and empty pieces; neither adds a neighbour or a mark.
    Run("n, names, marks = GetNeighborList('甲;丙;;') a = names[1] b = names[2] ma = marks[1] mb = marks[2]");
    EXPECT_EQ(Global("n"), "2");
    EXPECT_EQ(Global("a"), "乙");
    EXPECT_EQ(Global("b"), "甲");
    EXPECT_EQ(Global("ma"), "0");
    EXPECT_EQ(Global("mb"), "1");
    // Without a list nobody is marked; far from everyone, nobody is near.
    Run("n, names, marks = GetNeighborList() mb = marks[2]");
    EXPECT_EQ(Global("mb"), "0");
    me->SetPosition(9000, 9000);
    Run("n, names = GetNeighborList() k = #names");
    EXPECT_EQ(Global("n"), "0");
    EXPECT_EQ(Global("k"), "0");
}

TEST_F(PlayerFunctionsTest, TheCovenantAndTheSelfName) {
    CMainPlayer* me = Enter();
    EXPECT_EQ(Call("GetSelfName()"), "主角");
    EXPECT_EQ(Call("HasTeamConvenant()"), "0");
    // The player takes ownership of the covenant. Its presence alone decides the answer, with or
    // without an argument, and passing null removes it.
    me->SetCovenant(std::make_unique<TeamCovenant>());
    EXPECT_EQ(Call("HasTeamConvenant(1)"), "1");
    EXPECT_EQ(Call("HasTeamConvenant()"), "1");
    me->SetCovenant(nullptr);
    EXPECT_EQ(Call("HasTeamConvenant(0)"), "0");
}

TEST_F(PlayerFunctionsTest, RevivalAndTheFigureChoice) {
    Enter();
    Run("Revive()");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(18, 0));
    Run("AutoRevive()");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], std::make_pair(18, 1));
    // Leaves one request, so a size of 2 after both poses shows that pose 2 was sent and pose 5
    // was not.
    sent.erase(sent.begin());
    // A pose the server knows leaves with the player's position; another is
    // kept back.
    Run("DoAction(2) DoAction(5)");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], std::make_pair(17, 2));
    sent.pop_back();
    // Pose 3 switches the avatar's active flag off, any other pose on.
    for (const auto& [pose, active] : {std::pair{3, false}, std::pair{0, true}, std::pair{3, false}, std::pair{2, true}}) {
        // The poses alternate between switching the flag off and on, so every step after the first
        // has to change it.
        Run("DoAction(" + std::to_string(pose) + ")");
        EXPECT_EQ(PlayerStates().avatarActive, active) << pose;
    }
    while (sent.size() > 1) sent.pop_back();
    // A negative choice names what to choose and sends nothing.
    Run("fired = ''");
    Run("ChangePlayerFigure(-1)");
    // The one request still in the list is the earlier AutoRevive, so a size of 1 means nothing
    // was added.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_NE(Global("fired").find("请选择一种发色"), std::string::npos) << Global("fired");
    // A row the offered list does not have asks for nothing.
    Run("ChangePlayerFigure(3)");
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(PlayerFunctionsTest, ThePlayerViewReadsEachKeyWhenAsked) {
    // The table is fetched before there is a player and never again. Everything read from info
    // later goes through this same table.
    Run("info = GetMainPlayerInfo()");
    EXPECT_EQ(Call("info.name"), "");
    EXPECT_EQ(Call("info.level"), "0");
    CMainPlayer* me = Enter();
    me->SetClanName("青龙");
    // With profession 0, race shows the base profession, 3. Once the profession is 7 further down,
    // race shows 7.
    me->SetProfession(0);
    me->SetBaseProfession(3);
    me->Attrib().SetValue(42, 12);
    const std::pair<const char*, const char*> kKeys[] = {
        {"info.name", "主角"}, {"info.family", "青龙"}, {"info.race", "3"},
        {"info.isinteam", "0"}, {"info.nokey", "0"},
    };
    for (const auto& [expr, want] : kKeys) EXPECT_EQ(Call(expr), want) << expr;
    // The view is live: a later change shows through the same table.
    me->SetClanName("白虎");
    me->SetProfession(7);
    EXPECT_EQ(Call("info.family"), "白虎");
    EXPECT_EQ(Call("info.race"), "7");
    // Writes change nothing and never store into the view.
    Run("info.name = 'x' info.str = 5");
    EXPECT_EQ(Call("info.name"), "主角");
    // rawget bypasses the metatable, so it would reveal a value stored in the table itself.
    EXPECT_EQ(Call("rawget(info, 'str')"), "nil");
}

// Answers the two arena questions from plain fields, both false at first, so each case can set the
// combination it needs.
class ArenaFeatures : public WorldFeatures {
public:
    bool IsInArenaRoom() override { return inRoom; }
    bool IsArenaWatching() override { return watching; }
    bool inRoom = false, watching = false;
};

TEST_F(PlayerFunctionsTest, ActionsAreRefusedToAnArenaSpectatorAndDuringTheWeddingProcession) {
    ArenaFeatures arena;
    SetWorldFeatures(&arena);
    EXPECT_EQ(Call("CheckUIRight()"), "0");  // no player yet
    Enter();
    struct Case {
        bool inRoom, watching;
        int32_t wedding;
        const char* want;
        const char* line;  // the refusal's text, null when none
    };
    // Neither arena flag refuses alone, only both together, and of the two wedding states tried 16
    // refuses and 15 does not. The last row looks for words that the wedding line does not
    // contain; the phrase of the fourth row occurs in both lines and could not tell them apart.
    const Case kCases[] = {
        {false, false, 0, "1", nullptr},
        {true, false, 0, "1", nullptr},
        {false, true, 0, "1", nullptr},
        {true, true, 0, "0", "无法进行此操作"},
        {false, false, 16, "0", "迎亲时无法进行此操作"},
        {false, false, 15, "1", nullptr},
        {true, true, 16, "0", "您当前的所处的状态"},  // the arena's refusal is said first
    };
    MsgQueue& notices = data->GetMsgQueue(1307);
    for (const Case& c : kCases) {
        arena.inRoom = c.inRoom;
        arena.watching = c.watching;
        PlayerStates().weddingState = c.wedding;
        // Without this, the front line could be the refusal of an earlier case.
        notices.Clear();
        EXPECT_EQ(Call("CheckUIRight()"), c.want) << c.inRoom << c.watching << c.wedding;
        // A refusal queues its line for the hint queue.
        const QueuedMsg* line = notices.Front();
        // A line must exist exactly when one is expected. The assertion stops the test here
        // because line is read next.
        ASSERT_EQ(line != nullptr, c.line != nullptr) << c.inRoom << c.watching << c.wedding;
        if (c.line) {
            EXPECT_NE(std::string(line->text).find(c.line), std::string::npos) << c.wedding;
        }
    }
    // Takes the local object out before it goes out of scope.
    SetWorldFeatures(nullptr);
}

TEST_F(PlayerFunctionsTest, TheRacePreviewKeepsTheRaceBefore) {
    struct Step {
        const char* call;
        int current, previous;
    };
    // Each change moves the current race to previous, so 3 and then 4 leaves 4 and 3. A choice of
    // -1 clears both, which is why 2.9, cut to 2, has -1 before it and not 4.
    const Step kSteps[] = {
        {"ChangePlayerRace(3)", 3, -1}, {"ChangePlayerRace(4)", 4, 3}, {"ChangePlayerRace(-1)", -1, -1},
        {"ChangePlayerRace(2.9)", 2, -1},
    };
    for (const Step& s : kSteps) {
        // Moving the clock gives each step a tick of its own, so an old changedAt cannot pass; the
        // step that clears the preview must stamp it too.
        clock.AdvanceMs(10);
        Run(s.call);
        EXPECT_EQ(RacePreview().current, s.current) << s.call;
        EXPECT_EQ(RacePreview().previous, s.previous) << s.call;
        EXPECT_EQ(RacePreview().changedAt, services.GetTick()) << s.call;
    }
    // RacePreview returns a reference to shared state, which is put back to its defaults for later
    // tests.
    RacePreview() = RacePreviewState();
}

}  // namespace
}  // namespace apitest
