// The team queries over a main player and players in view: the team a
// player is in and the entries a player's menu offers, case by case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/requests/request_writer.h"
#include "net/requests/social_requests.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/test_support.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/game_data.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace apitest {
namespace {

// Runs team script functions over players made by hand. MakeMe and Other put actors into the
// world, Team gives one of them a member list, and Call evaluates a Lua expression and returns its
// first result as text. SetUp makes the game data, but there is no main player until MakeMe.
class TeamFunctionsTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
    }
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
    std::string Info(const std::string& args = "") {
        // Folds the returned table into "name,nmember,isleader". tostring is needed because
        // isleader can be nil, a number or a boolean, and Lua cannot join nil or a boolean to a
        // string.
        return Call("(function(t) return t.name .. ',' .. t.nmember .. ',' .. tostring(t.isleader) end)(TeamGetInfo(" +
                    args + "))");
    }
    CMainPlayer* MakeMe() {
        CMainPlayer* me = data->CreateMainPlayer(-1);
        if (me) {
            me->SetId(7);
            me->SetName("我");
        }
        return me;
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        for (const auto& p : others_)
            if (g_pActorMgr) g_pActorMgr->RemoveActor(p->GetId());
        others_.clear();
        GameApiTest::TearDown();
    }
    // Another player in view.
    PlayerActor* Other(int32_t id, const char* name) {
        if (!g_pActorMgr) return nullptr;
        // others_ keeps the reference taken over from new, so the pointer returned is good while
        // the entry stays there and must not be deleted by the case.
        others_.push_back(RefPtr<PlayerActor>::Adopt(new PlayerActor(id, nullptr)));
        others_.back()->SetName(name);
        g_pActorMgr->AddActor(others_.back().get());
        return others_.back().get();
    }
    std::vector<RefPtr<PlayerActor>> others_;
    // A team of the names in order; the leader is flagged.
    static void Team(PlayerActor& p, const char* teamName, std::vector<const char*> names, const char* leader) {
        std::vector<PlayerTeamMember> members;
        for (const char* n : names) {
            PlayerTeamMember m;
            std::strncpy(m.name, n, sizeof m.name - 1);
            m.flag = std::strcmp(n, leader) == 0 ? PlayerTeam::kLeaderFlag : 0;
            members.push_back(m);
        }
        p.UpdateTeamFromList(members.data(), static_cast<int>(members.size()));
        // GetTeam is used without a null check: the list update above has to leave a team behind,
        // with an empty list too.
        std::strncpy(p.GetTeam()->name, teamName, sizeof p.GetTeam()->name - 1);
    }
};

// isleader is about the main player, so Ann leading her own team still gives 0. A team with a
// member list gives 1 or 0 and counts the list; one with an empty list gives size 1 and true.
TEST_F(TeamFunctionsTest, TeamGetInfoNamesTheTeamItsSizeAndWhetherTheMainPlayerLeads) {
    EXPECT_EQ(Info(), "none,0,nil");
    CMainPlayer* me = MakeMe();
    ASSERT_NE(me, nullptr) << Log();
    PlayerActor* ann = Other(31, "Ann");
    ASSERT_NE(ann, nullptr) << Log();
    EXPECT_EQ(Info(), "none,0,nil");
    Team(*me, "红队", {"我", "Ann"}, "我");
    EXPECT_EQ(Info(), "红队,2,1");
    Team(*me, "红队", {"我", "Ann"}, "Ann");
    EXPECT_EQ(Info(), "红队,2,0");
    // Another player in view is asked about by name; not in view, the main player.
    EXPECT_EQ(Info("'Ann'"), "none,0,nil");
    Team(*ann, "蓝队", {"Ann", "Bob", "Cy"}, "Ann");
    EXPECT_EQ(Info("'Ann'"), "蓝队,3,0");
    EXPECT_EQ(Info("'Nobody'"), "红队,2,0");
    // A team not listed yet counts its own player.
    Team(*me, "空队", {}, "");
    EXPECT_EQ(Info(), "空队,1,true");
}

TEST_F(TeamFunctionsTest, TheMenuTypeFollowsBothPlayersTeams) {
    EXPECT_EQ(Call("GetTeamMenuType('Ann')"), "-1");  // no main player
    CMainPlayer* me = MakeMe();
    ASSERT_NE(me, nullptr) << Log();
    PlayerActor* ann = Other(31, "Ann");
    PlayerActor* bob = Other(32, "Bob");
    ASSERT_TRUE(ann && bob) << Log();
    struct Case {
        const char* what;
        std::vector<const char*> mine, anns;
        const char *myLeader, *annsLeader, *name;
        const char* type;
    } const cases[] = {
        {"no teams", {}, {}, "", "", "Ann", "0"},
        {"Ann leads a team", {}, {"Ann", "Bob"}, "", "Ann", "Ann", "1"},
        {"Ann is only a member", {}, {"Bob", "Ann"}, "", "Bob", "Ann", "-1"},
        {"I lead, Ann has none", {"我", "Cy"}, {}, "我", "", "Ann", "2"},
        {"I lead Ann", {"我", "Ann"}, {"我", "Ann"}, "我", "我", "Ann", "3"},
        {"Ann is in my team, not mine to lead", {"Cy", "我", "Ann"}, {"Cy", "我", "Ann"}, "Cy", "Cy", "Ann", "4"},
        {"a member of my team out of view", {"我", "Dan"}, {}, "我", "", "Dan", "3"},
        {"out of view, not led by me", {"Dan", "我"}, {}, "Dan", "", "Dan", "-1"},
        {"out of view, no team", {}, {}, "", "", "Dan", "-1"},
        {"both in other teams", {"我", "Cy"}, {"Ann", "Bob"}, "我", "Ann", "Ann", "-1"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, or a row without a team would keep the last one. Team is skipped
        // for an empty list because calling it would still make a team.
        me->ClearTeam();
        ann->ClearTeam();
        if (!c.mine.empty()) Team(*me, "甲", c.mine, c.myLeader);
        if (!c.anns.empty()) Team(*ann, "乙", c.anns, c.annsLeader);
        EXPECT_EQ(Call("GetTeamMenuType('" + std::string(c.name) + "')"), c.type) << c.what;
    }
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

// The team requests as they leave: "id:sub" and the fields a case names.
class TeamRequestsTest : public TeamFunctionsTest {
protected:
    void SetUp() override {
        TeamFunctionsTest::SetUp();
        ShowScreen("entry");
        // Takes each record apart in several overlapping ways, and a test reads the one that fits
        // its request: value is bytes 1 to 4, head bytes 0 to 3, and names the text from byte 1,
        // at most 32 bytes. sent and names grow, the others hold the last request. The pointer
        // must reach 4,140 readable bytes even for a short request.
        SetRequestObserver([this](int id, const uint8_t* record) {
            sent.push_back(std::to_string(id) + ":" + std::to_string(record[0]));
            names.emplace_back(reinterpret_cast<const char*>(record + 1), strnlen(reinterpret_cast<const char*>(record + 1), 32));
            std::memcpy(&value, record + 1, 4);
            std::memcpy(&head, record, 4);
            last.assign(record, record + 4140);
        });
        me = MakeMe();
        ASSERT_NE(me, nullptr);
        ann = Other(31, "Ann");
        Run("fired = ''");
    }
    std::string Lines() { return Global("fired"); }
    // A waiting request of that event from that sender, taken up for an answer.
    void Answering(uint32_t eventId, const char* sender) {
        // The queue is looked up by event id: the tests use 1235 for an invitation and 1234 for a
        // request to join.
        MsgQueue& q = data->GetMsgQueue(eventId);
        q.Post(eventId, sender, "", 0, 0);
        q.PopFront();
    }
    CMainPlayer* me = nullptr;
    PlayerActor* ann = nullptr;
    std::vector<std::string> sent, names;
    int32_t value = 0, head = 0;
    std::vector<uint8_t> last;  // the first 4,140 bytes of the last record
};

// Answers must match the kind of the waiting request, and one request may be answered more than
// once here. Accepting sends sub 2 and refusing 3 for an invitation, 5 and 6 for a join. A 0
// counts as a refusal, though Lua itself takes 0 as true.
TEST_F(TeamRequestsTest, AnswersGoToTheSenderOfTheWaitingRequestOfTheirKind) {
    Run("TeamAcceptInvite(true) TeamAcceptJoin(1)");
    EXPECT_TRUE(sent.empty()) << "nothing waits";
    Answering(1235, "Cy");
    Run("TeamAcceptJoin(1)");
    EXPECT_TRUE(sent.empty()) << "the waiting request is an invitation";
    Run("TeamAcceptInvite(true) TeamAcceptInvite(false) TeamAcceptInvite(0)");
    EXPECT_EQ(sent, (std::vector<std::string>{"27:2", "27:3", "27:3"}));
    EXPECT_EQ(names[0], "Cy");
    sent.clear();
    names.clear();
    Answering(1234, "Dan");
    Run("TeamAcceptJoin(1) TeamAcceptJoin(false)");
    EXPECT_EQ(sent, (std::vector<std::string>{"27:5", "27:6"}));
    EXPECT_EQ(names[0], "Dan");
}

TEST_F(TeamRequestsTest, JoinAndLeadershipNeedThePlayerInView) {
    Run("TeamJoin('Nobody')");
    EXPECT_TRUE(sent.empty());
    Run("TeamJoin('Ann', 'hi')");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("27:", 0), 0u);
    EXPECT_NE(Lines().find("入队请求正在处理中"), std::string::npos);
    sent.clear();
    // Ann in view but not in the team, then in it.
    Run("fired = '' TeamChangePos('Ann')");
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(Lines().find("要转让的队员不在视野"), std::string::npos);
    // With Ann in the team the same call gets through, and value, bytes 1 to 4 of the record, is
    // her actor id.
    Team(*me, "甲", {"我", "Ann"}, "我");
    Run("fired = '' TeamChangePos('Ann', 'yours')");
    EXPECT_EQ(sent, (std::vector<std::string>{"27:13"}));
    EXPECT_EQ(value, 31);
    EXPECT_NE(Lines().find("转让队长请求正在处理中"), std::string::npos);
}

TEST_F(TeamRequestsTest, AnInvitationGoesToAPlayerInViewByName) {
    struct Case {
        const char* call;
        const char* result;
        size_t sent;
    } const cases[] = {
        {"TeamInvite('Ann', '一起走')", "1", 1},
        {"TeamInvite('Ann')", "1", 1},
        {"TeamInvite('Nobody', 'x')", "0", 0},
        {"TeamInvite(31, 'x')", "0", 0},  // a name, not an actor id
        {"TeamInvite()", "0", 0},
    };
    for (const Case& c : cases) {
        sent.clear();
        // Reset so that a count left by an earlier row cannot pass for this one's. The lowest byte
        // of value is record byte 1, the number of players invited.
        value = 0;
        Run("r = " + std::string(c.call));
        EXPECT_EQ(Global("r"), c.result) << c.call;
        ASSERT_EQ(sent.size(), c.sent) << c.call;
        if (c.sent) {
            EXPECT_EQ(sent[0], "27:12") << c.call;
            EXPECT_EQ(value & 0xFF, 1) << "one player";
        }
    }
}

TEST_F(TeamRequestsTest, LeavingKickingDismissingAndFollowing) {
    // The only member of a team leaves with sub 9, the same request TeamDismiss sends; in a team
    // of two, or in none, TeamLeave sends 8.
    struct Case {
        std::vector<const char*> team;
        const char* call;
        const char* sent;
    } const cases[] = {
        {{}, "TeamLeave()", "27:8"},
        {{"我"}, "TeamLeave()", "27:9"},
        {{"我", "Ann"}, "TeamLeave()", "27:8"},
        {{"我", "Ann"}, "TeamKickout('Ann')", "27:7"},
        {{"我", "Ann"}, "TeamDismiss()", "27:9"},
        {{"我", "Ann"}, "TeamFollow()", "27:10"},
    };
    for (const Case& c : cases) {
        me->ClearTeam();
        if (!c.team.empty()) Team(*me, "甲", c.team, "我");
        sent.clear();
        Run(c.call);
        EXPECT_EQ(sent, (std::vector<std::string>{c.sent})) << c.call;
    }
    Run("TeamKickout('Ann')");
    EXPECT_EQ(names.back(), "Ann");
    // A player keeping a stall does not follow.
    sent.clear();
    me->SetStallState(kStallOpen, "小店");
    Run("fired = '' TeamFollow()");
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(Lines().find("开店或者打工状态不能跟随玩家"), std::string::npos);
}

// The arena room's world entries, as the arena module answers them.
class ArenaRoomFeatures : public WorldFeatures {
public:
    bool IsInArenaRoom() override { return inRoom; }
    bool IsArenaWatching() override { return watching; }
    std::string GetArenaOwnerName() override { return owner; }
    bool inRoom = false, watching = false;
    std::string owner;
};

TEST_F(TeamRequestsTest, InAnArenaRoomOnlyASpectatorsMenuNamesAnyoneButTheOwner) {
    ArenaRoomFeatures arena;
    SetWorldFeatures(&arena);
    arena.owner = "Ann";
    Other(32, "Bob");
    // The spectator's menu is 5 for Bob in view and for Nobody, who is not, so view does not
    // matter there; only the owner's name gives a spectator -1.
    struct Case {
        bool inRoom, watching;
        const char* name;
        const char* type;
    } const cases[] = {
        {false, false, "Bob", "0"},  // outside: the ordinary menu
        {true, false, "Bob", "-1"},  // a fighter has no menu
        {true, true, "Bob", "5"},
        {true, true, "Ann", "-1"},   // never the room's owner
        {true, true, "Nobody", "5"},
    };
    for (const Case& c : cases) {
        arena.inRoom = c.inRoom;
        arena.watching = c.watching;
        EXPECT_EQ(Call("GetTeamMenuType('" + std::string(c.name) + "')"), c.type) << c.name << c.inRoom << c.watching;
    }
    // arena lives on this test's stack, so the world lets go of it before the test returns.
    SetWorldFeatures(nullptr);
}

TEST_F(TeamRequestsTest, ASpectatorDoubleClickingAMemberWatchesThroughItsEyes) {
    ArenaRoomFeatures arena;
    SetWorldFeatures(&arena);
    Team(*me, "甲", {"我", "Ann"}, "我");
    // Team fills in names and flags only, so the id is written by hand; Ann is entry 1.
    me->GetTeam()->At(1).id = 31;
    Run("TeamDBClickMember('Ann')");
    EXPECT_TRUE(sent.empty()) << "not in an arena room";
    arena.inRoom = arena.watching = true;
    Run("TeamDBClickMember('Nobody') TeamDBClickMember()");
    EXPECT_TRUE(sent.empty()) << "not a member";
    Run("TeamDBClickMember('Ann')");
    ASSERT_EQ(sent.size(), 1u);
    // This request starts with the actor id itself, so head reads 31 and byte 0 is no sub number;
    // only the request id is compared.
    EXPECT_EQ(sent[0].rfind("77:", 0), 0u);
    EXPECT_EQ(head, 31);
    SetWorldFeatures(nullptr);
}

// Selecting a member targets its actor in view; the member-pick skill aims
// at the member's id wherever it stands.
TEST_F(TeamRequestsTest, SelectingAMemberTargetsItOrAimsTheMemberPickSkill) {
    Team(*me, "甲", {"我", "Ann", "Dan"}, "我");
    me->GetTeam()->At(me->GetTeam()->FindMember("Ann")).id = 31;
    me->GetTeam()->At(me->GetTeam()->FindMember("Dan")).id = 44;  // out of view
    me->SetTarget(0);
    Run("TeamSelectMember('Nobody')");
    EXPECT_EQ(me->GetTargetId(), 0) << "not a member";
    Run("TeamSelectMember('Ann')");
    EXPECT_EQ(me->GetTargetId(), 31);
    Run("TeamSelectMember('Dan')");
    EXPECT_EQ(me->GetTargetId(), 0) << "out of view, no skill waiting";
    // With this skill pending the id is taken from the member list, 44 for Dan, and no actor needs
    // to be found.
    me->SetPendingSkill(31007);
    Run("TeamSelectMember('Dan')");
    EXPECT_EQ(me->GetTargetId(), 44) << "the member-pick skill reaches the member out of view";
    me->SetPendingSkill(0);
}

TEST_F(TeamRequestsTest, CreatingATeamSendsItsNameInvitationAndTheSettings) {
    Run("SetTeamSetting(0, 1, '战士;药师', 0, 0) TeamCreate('新队', '战士;药师', '一起来')");
    ASSERT_EQ(sent, (std::vector<std::string>{"27:0"}));
    EXPECT_EQ(names[0], "新队");
    ASSERT_GE(last.size(), 4140u);
    EXPECT_EQ(last[37], 1);
    uint32_t filter = 0;
    // The six setting bytes fill 4134 to 4139, the end of the copied record. Read low byte first,
    // 20 00 12 00 gives 0x00120020, whose upper half 0x12 is bits 1 and 4 (2 + 16), one for each
    // profession.
    std::memcpy(&filter, last.data() + 4134, 4);
    EXPECT_EQ(filter, 0x00120020u) << "professions 1 and 4, the same six bytes the settings send";
    EXPECT_EQ(last[4138] | last[4139] << 8, 0);
    EXPECT_TRUE(TeamCreateInfo().pending);
    // The pending flag and the search filter live outside the fixture, so they are put back by
    // hand for the next case.
    TeamCreateInfo().pending = false;
    ClearTeamSearchFilter();
}

TEST_F(TeamRequestsTest, RidingAndTwoPersonActionsNeedTheOtherInView) {
    struct Case {
        const char* call;
        std::vector<std::string> sent;
        int32_t actor;  // the actor id the request names, 0: none
        const char* told;
    } const cases[] = {
        {"InviteHorse('Ann')", {"43:7"}, 31, ""},
        {"InviteHorse('Nobody')", {}, 0, "要邀请的玩家不在视野"},
        {"InviteAvatarAct('Ann')", {"90:7"}, 31, ""},
        {"InviteAvatarAct('Nobody')", {}, 0, "要邀请的玩家不在视野"},
        {"SingleAvatarAct()", {"90:7"}, 0, ""},
        {"ExitAvatarActState()", {"90:7"}, 0, ""},
    };
    for (const Case& c : cases) {
        sent.clear();
        last.clear();
        Run(std::string("fired = '' ") + c.call);
        EXPECT_EQ(sent, c.sent) << c.call;
        if (c.actor && !last.empty()) {
            int32_t id = 0;
            // The id follows the sub byte in request 43, at byte 1; request 90 has its kind there,
            // so the id starts at byte 2.
            std::memcpy(&id, last.data() + (c.sent[0] == "43:7" ? 1 : 2), 4);
            EXPECT_EQ(id, c.actor) << c.call;
        }
        if (*c.told) {
            EXPECT_NE(Lines().find(c.told), std::string::npos) << c.call;
        }
    }
    // The second byte tells the three two-person requests apart.
    std::vector<int> kinds;
    for (const char* call : {"InviteAvatarAct('Ann')", "SingleAvatarAct()", "ExitAvatarActState()"}) {
        Run(call);
        kinds.push_back(last[1]);
    }
    EXPECT_EQ(kinds, (std::vector<int>{1, 3, 4}));
    // Without a selected pet no mount carries two.
    Run("r = CanInviteHorse()");
    EXPECT_EQ(Global("r"), "0");
    me->inPairAction = true;
    Run("r = IsPlayerInAvatarActStatus()");
    EXPECT_EQ(Global("r"), "1");
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

// The team search, the settings, the standby list, the covenant pages and
// the nearby teams.
class TeamPagesTest : public TeamRequestsTest {
protected:
    // The covenant table has to be in the case's folder before it is loaded. The search filter and
    // standby list are emptied here because they are not members of the fixture and could hold an
    // earlier case's values.
    void SetUp() override {
        TeamRequestsTest::SetUp();
        const auto table = yxtest::GameDir() / "resbin/ov_teamcovdesc.bin";
        ASSERT_TRUE(std::filesystem::exists(table)) << "demo content missing: " << table;
        Put("resbin/ov_teamcovdesc.bin", yxtest::ReadFile(table));
        LoadTeamCovenantTable();
        ASSERT_NE(FindTeamCovenantRecord(1), nullptr);
        ClearTeamSearchFilter();
        Run("InitStandbyMember()");
    }
    void TearDown() override {
        ClearTeamSearchFilter();
        TeamRequestsTest::TearDown();
    }
    // Takes the player out of the manager and drops the fixture's reference, so TearDown does not
    // remove it again. Pointers got from Other for this id must not be used afterwards.
    void Drop(int32_t id) {
        g_pActorMgr->RemoveActor(id);
        others_.erase(std::remove_if(others_.begin(), others_.end(), [id](const auto& p) { return p->GetId() == id; }),
                      others_.end());
    }
};

TEST_F(TeamPagesTest, FollowingIsRefusedInAnyStallState) {
    struct Case {
        int32_t stall;
        bool refused;
    } const cases[] = {{0, false}, {kStallOpen, true}, {5, true}, {10, true}, {-1, true}};
    for (const Case& c : cases) {
        me->SetStallState(c.stall, "小店");
        for (const char* call : {"TeamFollow()", "FollowTeamLeader()", "FollowPlayer('Ann')"}) {
            sent.clear();
            // Following is switched off first, so IsFollowOther tells what this call did and not
            // the one before.
            me->SetFollow(false, nullptr);
            Run(std::string("fired = '' ") + call + " r = IsFollowOther()");
            const bool said = Lines().find("开店或者打工状态不能跟随玩家") != std::string::npos;
            EXPECT_EQ(said, c.refused) << call << " " << c.stall;
            if (std::string(call) == "TeamFollow()") EXPECT_EQ(sent.empty(), c.refused) << c.stall;
            else EXPECT_EQ(Global("r"), c.refused ? "false" : "true") << call << " " << c.stall;
        }
    }
    me->SetStallState(0, "");
}

TEST_F(TeamPagesTest, TheSettingsMatchWholeCharactersAndGoOutAsSixBytes) {
    // The names come back joined with semicolons and not in the order given; with the second
    // argument 0 they are dropped. In the last row a plain byte search would find the name at
    // offset 1, in the middle of a two-byte character, so matching has to step by whole
    // characters.
    struct Case {
        const char* args;
        const char* read;  // the five results
    } const cases[] = {
        {"0, 1, '战士;药师', 0, 0", "0,1,0,0,战士;药师"},
        {"1, 1, '术士 初行者 飞天武者/天武战神', 1, 2", "1,1,1,2,初行者;术士;飞天武者/天武战神"},
        {"0, 0, '战士', 0, 1", "0,0,0,1,"},
        {"0, 1, '', 0, 0", "0,1,0,0,"},
        // The bytes of 战士 straddle three other characters: no match.
        {"0, 1, string.char(0xB0, 0xD5, 0xBD, 0xCA, 0xBF, 0xB0), 0, 0", "0,1,0,0,"},
    };
    for (const Case& c : cases) {
        Run(std::string("SetTeamSetting(") + c.args + ") local a, b, d, e, f = GetTeamSetting() r = a .. ',' .. b .. ',' .. d .. ',' .. e .. ',' .. f");
        EXPECT_EQ(Global("r"), c.read) << c.args;
    }
    Run("SetTeamSetting(0, 1, '战士;药师', 0, 0)");
    sent.clear();
    Run("UpdateTeamSetting()");
    EXPECT_EQ(sent, (std::vector<std::string>{"27:16"}));
    EXPECT_EQ(value, 0x00120020);  // flags 0x20, gender 0, mask bits 1 and 4
    EXPECT_EQ(std::memcmp(GetTeamSearchFilter().bytes, "\x20\x00\x12\x00\x00\x00", 6), 0);
}

TEST_F(TeamPagesTest, InvitationsAndCandidatesMustPassTheSettings) {
    ann->SetGender(0);
    ann->SetProfession(1);
    // The last argument picks the gender, 2 for women and 1 for men; Ann's gender 0 fails the
    // first and passes the second.
    Run("SetTeamSetting(0, 0, '', 0, 2)");  // women only
    Run("fired = '' r = TeamInvite('Ann')");
    EXPECT_EQ(Global("r"), "0");
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(Lines().find("您当前的队伍设置不允许邀请该玩家加入!"), std::string::npos);
    Run("r = AddTeamMemberCheck('Ann') fired = '' s = AddToStandbyMemberByName('Ann')");
    EXPECT_EQ(Global("r"), "0");
    EXPECT_EQ(Global("s"), "0");
    EXPECT_NE(Lines().find("不满足组队契约，无法添加该成员！"), std::string::npos);
    Run("SetTeamSetting(0, 1, '战士', 0, 1)");  // men who are warriors
    Run("r = AddTeamMemberCheck('Ann') .. AddToStandbyMemberByName('Ann')");
    EXPECT_EQ(Global("r"), "11");
    // A profession outside 0..10 fails the profession filter.
    ann->SetProfession(11);
    // Ann was accepted into the standby list above; the filter run drops her now that her
    // profession fails, which leaves n at 0.
    Run("r = AddTeamMemberCheck('Ann') FilterStandbyMember() local t, n = GetStandbyMemberInfo() s = n");
    EXPECT_EQ(Global("r"), "0");
    EXPECT_EQ(Global("s"), "0");
}

TEST_F(TeamPagesTest, TheStandbyListHoldsFourDifferentPlayers) {
    for (int i = 0; i < 5; ++i) Other(40 + i, ("候补" + std::to_string(i)).c_str());
    Run("n = UpdateNearPlayers() SortNearPlayers(1)");
    ASSERT_EQ(Global("n"), "6") << "Ann and five candidates";
    Run("r = AddToStandbyMember(0) .. AddToStandbyMember(1) .. AddToStandbyMember(2) .. AddToStandbyMember(3)");
    EXPECT_EQ(Global("r"), "1111");
    Run("fired = '' r = AddToStandbyMember(4)");
    EXPECT_EQ(Global("r"), "0");
    // Removing entry 3 frees a place, so the refusal of index 0 comes from the duplicate and not
    // from a full list; 9 and -1 are out of range.
    Run("r = DelStandbyMember(3) .. DelStandbyMember(9) .. AddToStandbyMember(0) .. AddToStandbyMember(-1)");
    EXPECT_EQ(Global("r"), "1000");
    Run("local t, n = GetStandbyMemberInfo() r = n .. ':' .. t[1] .. ',' .. t[3]");
    EXPECT_EQ(Global("r"), "3:Ann,候补1");
    Run("InitStandbyMember() local t, n = GetStandbyMemberInfo() r = n");
    EXPECT_EQ(Global("r"), "0");
}

TEST_F(TeamPagesTest, TheMemberTableIsEmptyForABadIndexOrName) {
    Run("r = next(TeamGetMember(0)) == nil");
    EXPECT_EQ(Global("r"), "true") << "no team";
    Team(*me, "甲", {"我", "Ann"}, "我");
    for (const char* arg : {"2", "-1", "'Nobody'", "nil", "{}"}) {
        // next works only on a table, so a bad argument has to give an empty table and not nil.
        // Entries count from 0, which makes 2 the first index past this team of two.
        Run(std::string("r = next(TeamGetMember(") + arg + ")) == nil");
        EXPECT_EQ(Global("r"), "true") << arg;
    }
    me->GetTeam()->At(1).gender = 1;
    Run("local t = TeamGetMember('Ann') r = t.name .. tostring(t.isleader) .. tostring(t.isonline) .. t.gender .. TeamGetMember(0).gender");
    EXPECT_EQ(Global("r"), "Annfalsetrue10");
    Run("r = TeamGetMember(0).name .. tostring(TeamGetMember(0).isleader) .. GetTeamCovMemberID('Nobody')");
    EXPECT_EQ(Global("r"), "我true0");
}

TEST_F(TeamPagesTest, TheCovenantEventsAndQuestions) {
    Team(*me, "甲", {"我", "Ann"}, "我");
    PlayerTeam& team = *me->GetTeam();
    // Bytes 7 and 8, low byte first, are 0x0E8D = 3725; as seconds that is 1 hour, 2 minutes and 5
    // seconds, which fits the "01:02:" expected below.
    const uint8_t on[11] = {1, 0, 0, 0, 1, 1, 0, 0x8D, 0x0E, 0, 0};
    const uint8_t off[11] = {};
    Run("fired = ''");
    team.SetCovenant(on);
    EXPECT_EQ(Lines(), "149(1)152()");
    // Index 0 is the team's covenant and 1 the player's own, which is not set yet. IsTeamCovValid
    // gives 1, 1 and then 0, 0; HasTeamConvenant gives 1 without an argument, 1 for index 0 and 0
    // for index 1.
    Run("a, b = IsTeamCovValid(0) c, d = IsTeamCovValid(1) r = a .. b .. c .. d .. HasTeamConvenant() .. HasTeamConvenant(0) .. HasTeamConvenant(1)");
    EXPECT_EQ(Global("r"), "1100110");
    Run("r = GetCurBargainTime(0) .. '|' .. GetCurBargainTime(1) local n, e, t1, t2 = GetBargainInfo(0) s = n .. e .. (t1 ~= '' and 'x' or '')");
    // The two digits of seconds at 6 and 7 are not compared; from 8 on only the bar is left, so
    // the time for index 1 is empty.
    EXPECT_EQ(Global("r").substr(0, 6), "01:02:");
    EXPECT_EQ(Global("r").substr(8), "|");
    EXPECT_EQ(Global("s"), "同心契约1x");
    Run("fired = ''");
    team.SetCovenant(off);
    EXPECT_EQ(Lines(), "149(0)150(0)");
    team.SetCovenant(on);
    // Ownership moves to the player. With a covenant of its own left, clearing the team's fires
    // 152() and 149(1) in place of 149(0) and 150(0).
    auto own = std::make_unique<TeamCovenant>();
    own->InitById(2);
    me->SetCovenant(std::move(own));
    Run("fired = ''");
    team.SetCovenant(off);
    EXPECT_EQ(Lines(), "152()149(1)");
    Run("fired = ''");
    team.SetCovenant(off);
    EXPECT_EQ(Lines(), "") << "nothing to clear";
    // The requests: the switch goes the other way, the clear names the covenant.
    sent.clear();
    // Three calls send two requests: the team covenant is already cleared, so index 0 has nothing
    // to clear, while index 1 names the player's own covenant, id 2.
    Run("EnableBargain() ClearBargainStatus(1) ClearBargainStatus(0)");
    EXPECT_EQ(sent, (std::vector<std::string>{"94:1", "96:2"}));
}

TEST_F(TeamPagesTest, NearbyTeamsNeedTheirLeaderInReach) {
    PlayerActor* bob = Other(32, "Bob");
    PlayerActor* cy = Other(33, "Cy");
    PlayerActor* dan = Other(34, "Dan");
    ASSERT_TRUE(bob && cy && dan);
    Team(*ann, "蓝队的名字很长很长", {"Ann", "Bob", "Eve"}, "Ann");
    Team(*bob, "蓝队的名字很长很长", {"Ann", "Bob", "Eve"}, "Ann");
    Team(*cy, "远队", {"Cy", "Dan"}, "Cy");
    Team(*dan, "远队", {"Cy", "Dan"}, "Cy");
    // Only Cy is moved. Dan stays near, but that does not bring their team in, as its leader is
    // 5000 away; Ann and Bob carry the same team, which must count once.
    cy->SetPosition(me->X() + 5000, me->Y());
    Run("n = UpdateNearTeams()");
    EXPECT_EQ(Global("n"), "1") << "Cy is out of reach";
    // Three members at index 0, none at 1, the name, and 0 for the number of results an index past
    // the list returns.
    Run("r = GetTeamBargainMemberNum(0) .. GetTeamBargainMemberNum(1) .. GetNearTeamItem(0) .. select('#', GetNearTeamItem(3))");
    EXPECT_EQ(Global("r"), "30蓝队的名字很长很长0");
    // Eve was never in view and gets the text for that, which differs from the one Bob gets below
    // after leaving. A position or team out of range gives a table whose name is empty, since
    // joining nil would fail.
    Run("a = GetTeamBargainMemberInfo(0, 0).name .. GetTeamBargainMemberInfo(0, 1).name .. GetTeamBargainMemberInfo(0, 2).name .. '|' .. GetTeamBargainMemberInfo(0, 3).name .. GetTeamBargainMemberInfo(1, 0).name");
    EXPECT_EQ(Global("a"), "AnnBob不在该线|");
    // Bob leaves view between the update and the read.
    Drop(32);
    Run("r = GetTeamBargainMemberInfo(0, 1).name");
    EXPECT_EQ(Global("r"), "距离太远");
    sent.clear();
    Run("fired = '' NearTeamJoin(0) NearTeamJoin(5)");
    EXPECT_EQ(sent, (std::vector<std::string>{"27:4"}));
    EXPECT_EQ(value, 31);
    Run("local a, b, c = GetTeamBargainInfo(7) r = a .. b .. c");
    EXPECT_EQ(Global("r"), "");
}

TEST_F(TeamPagesTest, ListTexts) {
    // ClipString gives the shortened text and, only if it shortened, the whole one. The two dots
    // count toward the limit: for 5, "abcdef" keeps three letters, and 甲乙丙 keeps one character,
    // since the three bytes left hold only one of two bytes. A limit of 2 leaves "abc" whole.
    struct Case {
        const char* call;
        const char* result;
    } const cases[] = {
        {"ClipString('abcdef', 5)", "abc..|abcdef"},
        {"ClipString('甲乙丙', 5)", "甲..|甲乙丙"},
        {"ClipString('甲乙丙丁', 6)", "甲乙..|甲乙丙丁"},
        {"ClipString('甲乙丙', 6)", "甲乙丙|"},
        {"ClipString('abc', 2)", "abc|"},
        {"ClipString('abc', 3)", "abc|"},
        {"AddNeighborTeam('甲 乙', '乙')", "甲 乙|nil"},
        {"AddNeighborTeam('甲', '乙')", "甲 乙|nil"},
        {"IsStringInTable('战士', '我是战士')", "1|nil"},
        {"IsStringInTable('战士', string.char(0xB0, 0xD5, 0xBD, 0xCA, 0xBF, 0xB0))", "0|nil"},
        {"IsStringInTable('战士')", "0|nil"},
    };
    for (const Case& c : cases) {
        Run(std::string("local a, b = ") + c.call + " r = tostring(a) .. '|' .. tostring(b)");
        EXPECT_EQ(Global("r"), c.result) << c.call;
    }
    // A long text is clipped within its 512 bytes, whole characters only.
    Run("local a = ClipString(string.rep('甲', 400), 700) r = #a");
    EXPECT_EQ(Global("r"), "510");
}

}  // namespace
}  // namespace apitest
