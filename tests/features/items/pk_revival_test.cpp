// PK modes and zones, fight teams and the tournament list, revive offers, on
// a game data over the demo tables: who may be attacked (one table), name
// colours and price factors, mode changes with the modes put aside, message
// 1112 as the server sends it (hostile counts included), the queue answers,
// and the offers on a fake clock with their box answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/items/fight_teams.h"
#include "features/items/pk_mgr.h"
#include "features/items/revive_offers.h"
#include "net/map_enter.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "net/world/revive_options.h"
#include "tests/features/feature_msg_fixture.h"
#include "tests/features/social/social_test_support.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_tap.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/box_answers.h"
#include "world/input_mgr.h"
#include "world/msg_queue.h"

namespace pktest {

using worldmsg::Body;


// What the other modules answer: family relation, land war, battlefield,
// instance and family house.
class Others final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    const char* Name() const override { return "Others"; }
    void Install(FeatureModules& hub) override {
        // The hub routes questions by claimed group. Claiming these lets a test steer the modules
        // under test by setting a public field below, with no real family, war or battlefield
        // module behind it.
        hub.Claim(WorldGroup::Family, *this, Name());
        hub.Claim(WorldGroup::LandWar, *this, Name());
        hub.Claim(WorldGroup::Arena, *this, Name());
        hub.Claim(WorldGroup::Battlefield, *this, Name());
        hub.Claim(MessageGroup::PWorld, *this, Name());
        hub.Claim(MessageGroup::Family, *this, Name());
    }
    int GetFamilyRelation(const char*) override { return relation; }
    bool IsLandWarActiveHere() override { return warActive; }
    bool IsInArenaRoom() override { return arena; }
    bool IsArenaWatching() override { return false; }
    // Answers true even while warActive is false, so the pair alone does not say that a war is
    // running; IsLandWarActiveHere has to be asked for that.
    bool GetLandWarAttacker(int32_t& a, int32_t& b) override {
        a = war[0];
        b = war[1];
        return true;
    }
    bool IsInBattleFight() override { return fighting; }
    int GetSavedPkMode() override { return savedMode; }
    void SetSavedPkMode(int mode) override { savedMode = mode; }
    bool IsInPWorld() override { return inPWorld; }
    bool HasFamilyHouseRevive() override { return house; }

    // As the attack table uses it: -1 no relation, 0 own family, 1 ally, 2 hostile.
    int relation = -1;
    bool warActive = false;
    // The family key pair that the war rule looks for on both players. It is compared with what
    // SetFamilyKey was given, so both halves have to agree for a match.
    int32_t war[2] = {0, 0};
    bool fighting = false;
    // -1 means that no mode is put aside. 0 is a real mode, so a test must compare with -1 and not
    // with zero.
    int savedMode = -1;
    bool inPWorld = false;
    bool house = false;
    bool arena = false;
};

class PkRevival : public featuretest::FeatureMsgTest {
protected:
    // The base set-up has to run first, because data_ and me are used right after it. The modules
    // are installed before the script host runs its chunk and before a message is sent.
    void SetUp() override {
        FeatureMsgTest::SetUp();
        // The revive choices leave from below the feature layer: every event
        // is seen where the page gets it, once.
        SetGameUiEventTap(nullptr);
        // The tap reaches the running fixture through the global g_tapEvents and drops the event
        // while that pointer is null. Arguments are kept as script text, so a test compares
        // strings such as "1,4".
        SetUiEventTap([](int index, const UiEventArgs& args) {
            if (featuretest::g_tapEvents) featuretest::g_tapEvents->uiEvents.push_back({index, args.ToScriptText()});
        });
        ASSERT_NO_FATAL_FAILURE(InstallModules({&pk, &teams, &revive, &others}));
        host = data_->scriptHost();
        ASSERT_EQ(host->DoString("shown = {} function GameUI_ShowPKListDlg() shown.list = (shown.list or 0) + 1 end "
                                 "function GameUI_ShowPKTeamInfoDlg() shown.info = (shown.info or 0) + 1 end "
                                 "function GameUI_ShowPkfinaldlg() shown.final = (shown.final or 0) + 1 end"),
                  0);
        // Attribute 42 is the level. 30 lies above both limits tested below: attacking needs 10,
        // and the item choices at a revive need more than 10.
        me->Attrib().SetValue(42, 30);
        // Adopt takes over the reference that new created, so the fixture holds its own besides
        // what the actor manager does. The id 20 is the one passed to CanAttackPlayer and deleted
        // again in TearDown.
        rival = RefPtr<PlayerActor>::Adopt(new PlayerActor(20, nullptr));
        rival->SetName("Rival");
        rival->SetClanName("Clan");
        data_->actorMgr()->AddActor(rival.get());
    }
    void TearDown() override {
        // The tap is removed first so that events raised during the teardown are no longer
        // recorded. The rival leaves the actor manager and the fixture's reference is dropped
        // while data_ still stands, which is before the base teardown.
        SetUiEventTap(nullptr);
        data_->actorMgr()->DeleteActor(20);
        rival.Reset();
        FeatureMsgTest::TearDown();
        ClearBoxAnswers();
        ResetServerMessageRegistry();
    }
    double Num(const std::string& e) { return socialtest::ScriptNumber(*host, e); }
    std::string Str(const std::string& e) { return socialtest::ScriptText(*host, e); }
    // Returns copies, so a result stays usable after sent is cleared. A first of 0 or more also
    // compares byte 0 of the record, the sub-type in several requests: Sent(90, 13) finds only the
    // observe request.
    std::vector<featuretest::Sent> Sent(int id, int first = -1) const {
        std::vector<featuretest::Sent> out;
        for (const auto& s : sent)
            if (s.id == id && (first < 0 || s.rec[0] == first)) out.push_back(s);
        return out;
    }
    // Looks through everything recorded since uiEvents was last cleared. A test that wants to
    // prove a new event has to clear the list first, or an older equal one satisfies it.
    bool Raised(int index, const std::string& text) const {
        for (const auto& e : events.uiEvents)
            if (e.index == index && e.text == text) return true;
        return false;
    }

    // GoogleTest builds a new fixture object for each test, so the modules and the answers in
    // others start from their defaults and no test sees offers or teams of another.
    PkMgr pk;
    FightTeamMgr teams;
    ReviveOffers revive;
    Others others;
    ScriptHost* host = nullptr;
    RefPtr<PlayerActor> rival;
};

// Reads up to the first zero byte, so it fits only a field that the request ends with a zero. That
// also makes it a check of the ending, as with the 40-character name below.
std::string TextAt(const featuretest::Sent& s, int at) { return reinterpret_cast<const char*>(s.rec.data() + at); }

// ---- who may be attacked ---------------------------------------------------------------------------

struct AttackCase {
    // The defaults describe an attack that is allowed: free zone, mode 1, level 30, living target.
    // A row names only what departs from that. The designated initialisers must follow the order
    // of declaration, so moving a field here breaks the rows that use it.
    const char* what;
    int zone = 2, mode = 1, level = 30, myPk = 0;
    int theirMode = 1, theirPk = 0, life = kLifeAlive;
    int myCamp = 0, theirCamp = 0;
    bool inTeam = false;
    int relation = -1;
    bool warActive = false;
    // Only the first halves of the pairs vary. The loop gives both families the second half 1, and
    // the war pair too when war0 is not 0, so a match depends on these numbers alone.
    int32_t war0 = 0, myKey0 = 0, theirKey0 = 0;
    bool expected = false;
};

TEST_F(PkRevival, CanAttackPlayerFollowsZoneThenModeRules) {
    // Rows come in pairs around a rule. In the limited zone PK 5 decides before the mode: mode 3
    // with relation 0 would refuse, yet the row expects true. The mode 4 rows fit a comparison of
    // PK categories rather than values: 2 and 3 differ but share category 1, so the attack is
    // refused, while 0 and 3 lie in different categories.
    const AttackCase cases[] = {
        {.what = "safe zone", .zone = 0, .expected = false},
        {.what = "mode 0 in a free zone", .mode = 0, .expected = false},
        {.what = "level 9", .level = 9, .expected = false},
        {.what = "level 10", .level = 10, .expected = true},
        {.what = "dead target", .life = kLifeDead, .expected = false},
        {.what = "limited zone, PK 5, target mode 0", .zone = 1, .mode = 4, .theirMode = 0, .theirPk = 5, .expected = true},
        {.what = "limited zone, PK 5 is final", .zone = 1, .mode = 3, .theirPk = 5, .relation = 0, .expected = true},
        {.what = "limited zone, PK 4, target mode 0", .zone = 1, .theirMode = 0, .theirPk = 4, .expected = false},
        {.what = "limited zone, target mode 2", .zone = 1, .theirMode = 2, .expected = true},
        {.what = "alliance zone, own family", .zone = 98, .relation = 0, .expected = false},
        {.what = "alliance zone, ally", .zone = 98, .relation = 1, .expected = false},
        {.what = "alliance zone, hostile", .zone = 98, .relation = 2, .expected = true},
        {.what = "alliance zone, no relation", .zone = 98, .relation = -1, .expected = true},
        {.what = "territory war, mode 0, I carry the pair", .zone = 99, .mode = 0, .warActive = true, .war0 = 5,
         .myKey0 = 5, .theirKey0 = 7, .expected = true},
        {.what = "territory war, they carry the pair", .zone = 99, .mode = 2, .inTeam = true, .warActive = true,
         .war0 = 5, .myKey0 = 3, .theirKey0 = 5, .expected = true},
        {.what = "territory war, neither carries it", .zone = 99, .warActive = true, .war0 = 5, .myKey0 = 3,
         .theirKey0 = 4, .expected = false},
        {.what = "territory war, same pair", .zone = 99, .warActive = true, .war0 = 5, .myKey0 = 5, .theirKey0 = 5,
         .expected = false},
        {.what = "territory without a war, mode 0", .zone = 99, .mode = 0, .expected = false},
        {.what = "territory war with a zero pair", .zone = 99, .warActive = true, .expected = true},
        {.what = "mode 2, team member", .mode = 2, .inTeam = true, .expected = false},
        {.what = "mode 2, both camps 0", .mode = 2, .expected = true},
        {.what = "mode 2, same camp", .mode = 2, .myCamp = 1, .theirCamp = 1, .expected = false},
        {.what = "mode 2, other camp", .mode = 2, .myCamp = 1, .theirCamp = 2, .expected = true},
        {.what = "mode 2, camp and none", .mode = 2, .theirCamp = 1, .expected = true},
        {.what = "mode 3, own family", .mode = 3, .relation = 0, .expected = false},
        {.what = "mode 3, ally", .mode = 3, .relation = 1, .expected = true},
        {.what = "mode 3, no family", .mode = 3, .relation = -1, .expected = true},
        {.what = "mode 4, 0 and 3", .mode = 4, .theirPk = 3, .expected = true},
        {.what = "mode 4, 2 and 3", .mode = 4, .myPk = 2, .theirPk = 3, .expected = false},
        {.what = "mode 4, 0 and 0", .mode = 4, .expected = false},
        {.what = "mode 5, hostile", .mode = 5, .relation = 2, .expected = true},
        {.what = "mode 5, none", .mode = 5, .relation = -1, .expected = true},
        {.what = "mode 5, ally", .mode = 5, .relation = 1, .expected = false},
        {.what = "mode 5, own", .mode = 5, .relation = 0, .expected = false},
        {.what = "mode 6", .mode = 6, .expected = false},
    };
    // Each round writes every input again, because the actors keep their state between rows.
    // Without that the dead target of one row would also refuse the attack in the rows after it.
    for (const AttackCase& c : cases) {
        pk.SetZone(1, c.zone);
        me->SetPkMode(c.mode);
        me->SetPkValue(c.myPk);
        me->Attrib().SetValue(42, c.level);
        me->SetBattleSide(static_cast<int16_t>(c.myCamp));
        me->SetFamilyKey(c.myKey0, 1);
        rival->SetPkMode(c.theirMode);
        rival->SetPkValue(c.theirPk);
        rival->SetLifeState(c.life);
        rival->SetBattleSide(static_cast<int16_t>(c.theirCamp));
        rival->SetFamilyKey(c.theirKey0, 1);
        // Only the name is filled in. The rival therefore counts as a team member by the name that
        // SetUp gave him, and renaming him there would turn the team rows round.
        PlayerTeamMember m;
        std::strcpy(m.name, "Rival");
        if (c.inTeam)
            me->SetTeamFromList(&m, 1);
        else
            me->ReleaseTeam();
        others.relation = c.relation;
        others.warActive = c.warActive;
        others.war[0] = c.war0;
        // With war0 = 5 the pair is (5, 1) and equals a family key of (5, 1). With war0 = 0 it is
        // (0, 0), which no key here can equal since their second half is 1. That row still expects
        // true, so a zero pair is not refused as "neither carries it" is.
        others.war[1] = c.war0 ? 1 : 0;
        EXPECT_EQ(Features().CanAttackPlayer(20), c.expected) << c.what;
    }
    // Never oneself, an unknown actor or an actor that is not a player.
    pk.SetZone(1, 2);
    // Back to an attack that is allowed, because the last row left mode 6 behind. The true answer
    // for 20 is the control: it shows that the refusals after it come from the actor asked about
    // and not from zone, mode or life.
    me->SetPkMode(1);
    rival->SetLifeState(kLifeAlive);
    EXPECT_TRUE(Features().CanAttackPlayer(20));
    EXPECT_FALSE(Features().CanAttackPlayer(7));
    EXPECT_FALSE(Features().CanAttackPlayer(999));
    // The monster has to exist in the manager. Otherwise its refusal would prove no more than the
    // one for the unknown id 999.
    ASSERT_NE(data_->actorMgr()->CreateActor(30, kActorMonster, 1, 0, 0), nullptr);
    EXPECT_FALSE(Features().CanAttackPlayer(30));
}

TEST_F(PkRevival, CategoriesColoursAndPriceFactors) {
    // The values sit on both sides of the limits: -5 and -4, -1 and 0, 0 and 1, 4 and 5. Category
    // and colour change at the same places, so moving a limit has to move both.
    const struct {
        int32_t value;
        int category;
        uint32_t colour;
    } rows[] = {{-5, -2, 0xFF8000FFu}, {-4, -1, 0xFF50FAA0u}, {-1, -1, 0xFF50FAA0u}, {0, 0, 0xFFFFFFFFu},
                {1, 1, 0xFFFFFF50u},   {4, 1, 0xFFFFFF50u},   {5, 2, 0xFFFA5050u}};
    for (const auto& r : rows) {
        EXPECT_EQ(PkValueCategory(r.value), r.category) << r.value;
        EXPECT_EQ(Features().GetPkNameColor(r.value), r.colour) << r.value;
    }
    // A1, C1, B1, A2, C2, B2.
    uint8_t block[12];
    const uint16_t factors[6] = {110, 120, 130, 210, 220, 230};
    // Little-endian, two bytes per factor. Bytes 0 to 5 serve category 1 and bytes 6 to 11
    // category 2. Within a triple the order is A, C, B, which is why PK 2 expects 110, 130, 120
    // for A, B, C although the block holds 110, 120, 130.
    for (int i = 0; i < 6; ++i) bytes::StoreLe16(block + 2 * i, factors[i]);
    MessageFeatures().OnPkMapEnter(0, 0, block, 12);
    // PK 0 and below pay the plain 100 whatever the block says. 2 takes the first triple and 7,
    // being 5 or more, the second.
    const struct {
        int32_t pk;
        int a, b, c;
    } shops[] = {{0, 100, 100, 100}, {-3, 100, 100, 100}, {2, 110, 130, 120}, {7, 210, 230, 220}};
    for (const auto& s : shops) {
        me->SetPkValue(s.pk);
        EXPECT_EQ(pk.GetPriceFactorA(), s.a) << s.pk;
        EXPECT_EQ(pk.GetPriceFactorB(), s.b) << s.pk;
        EXPECT_EQ(pk.GetPriceFactorC(), s.c) << s.pk;
        EXPECT_EQ(Features().GetPkPriceFactor(0), s.a);
        EXPECT_EQ(Features().GetPkPriceFactor(1), s.b);
        EXPECT_EQ(Features().GetPkPriceFactor(5), s.c);
    }
    // A short block changes nothing.
    MessageFeatures().OnPkMapEnter(0, 0, block, 11);
    EXPECT_EQ(pk.GetPriceFactorA(), 210);
}

TEST_F(PkRevival, ZonesShowTheirLineAndDescription) {
    // The type counts only with flag 1: type 98 with flag 0 ends as zone 0 and the description is
    // hidden. Type 7 falls back to the safe zone with its line, while type 3 is kept as zone 3
    // without a line. Type 99 has a line but shares the description of unknown zones.
    const struct {
        int flag, type;
        const char* line;  // null: none
        int zone;
        const char* desc;
        bool shown, pkZone;
    } rows[] = {
        {1, 1, "进入限制PK区域", 1, "限制PK区域", true, false},
        {1, 2, "进入自由PK区域, 请注意到系统设置中选择合适的PK模式! ", 2, "自由PK区域", true, true},
        {1, 3, nullptr, 3, "未知区域", true, false},
        {1, 98, "进入联盟PK区域", 98, "联盟PK区域", true, true},
        {1, 99, "进入领地PK区域", 99, "未知区域", true, true},
        {1, 0, "进入安全区域", 0, "安全区域", true, false},
        {1, 7, "进入安全区域", 0, "安全区域", true, false},
        {0, 98, nullptr, 0, "安全区域", false, false},
    };
    for (const auto& r : rows) {
        events.lines.clear();
        // The call takes the type before the flag, the other way round from the row, where the
        // flag comes first.
        MessageFeatures().OnPkMapEnter(r.type, r.flag, nullptr, 0);
        if (r.line)
            EXPECT_EQ(LastLine(), r.line) << r.type;
        else
            EXPECT_TRUE(events.lines.empty()) << r.type;
        EXPECT_EQ(Features().GetPkZoneType(), r.zone) << r.type;
        EXPECT_EQ(Features().GetPkMapKind(), r.zone) << r.type;
        EXPECT_EQ(Str("GetMapPkDesc()"), r.desc) << r.type;
        EXPECT_EQ(Str("tostring(IsShowMapPkDesc())"), r.shown ? "true" : "false") << r.type;
        EXPECT_EQ(Features().IsPkZoneActive(), r.pkZone) << r.type;
    }
    // The record's mode and PK value land on the main player.
    MessageFeatures().SetPkRecordValues(4, -3);
    EXPECT_EQ(me->GetPkMode(), 4);
    EXPECT_EQ(me->GetPkValue(), -3);
    EXPECT_EQ(Num("GetPkMode()"), 4);
}

TEST_F(PkRevival, ModeChangesSendRequest49AndForgetTheModesPutAside) {
    me->SetPkMode(1);
    // SetPkMode sends whatever it is given, clamped by the request.
    ASSERT_EQ(host->DoString("SetPkMode(3) SetPkMode(9) SetPkMode(1)"), 0);
    auto s = Sent(49);
    ASSERT_EQ(s.size(), 3u);
    // The mode leaves as a little-endian 32-bit number at byte 4. The mode 9 of the script arrives
    // there as 5, the upper end of the clamp, and the final request for mode 1 goes out although
    // the player already has it.
    EXPECT_EQ(std::vector<uint8_t>(s[0].rec.begin(), s[0].rec.begin() + 8), (std::vector<uint8_t>{0x00, 0x04, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(s[1].I32(4), 5);
    EXPECT_EQ(s[2].I32(4), 1);
    sent.clear();
    // Unchanged: nothing; changed: sent.
    Features().ChangePkMode(1, false);
    EXPECT_TRUE(sent.empty());
    // The battlefield's saved mode stays for mode 2 and goes for any other.
    others.savedMode = 4;
    Features().ChangePkMode(2, false);
    EXPECT_EQ(others.savedMode, 4);
    Features().ChangePkMode(3, false);
    EXPECT_EQ(others.savedMode, -1);
    ASSERT_EQ(Sent(49).size(), 2u);
    EXPECT_EQ(Sent(49)[1].I32(4), 3);
    // In the battlefield fight only a forced change leaves.
    sent.clear();
    events.lines.clear();
    others.fighting = true;
    // 0 rather than -1, so that the check after the refusal can tell a mode that was forgotten
    // from one that was never put aside.
    others.savedMode = 0;
    Features().ChangePkMode(4, false);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(LastLine(), "飓风战场内禁止切换PK模式!");
    EXPECT_EQ(others.savedMode, -1);  // forgotten before the refusal
    Features().ChangePkMode(4, true);
    ASSERT_EQ(Sent(49).size(), 1u);
    others.fighting = false;
    // The next mode after 5 is 0.
    sent.clear();
    me->SetPkMode(5);
    pk.CycleNextPkMode();
    ASSERT_EQ(Sent(49).size(), 1u);
    EXPECT_EQ(Sent(49)[0].I32(4), 0);
    // Leaving the game forgets the saved modes and sends nothing.
    sent.clear();
    others.savedMode = 1;
    pk.OnLeaveWorld();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(others.savedMode, -1);
}

TEST_F(PkRevival, TheHotKeyStepsTheModeRoundExceptInTheBattlefieldFight) {
    // Only modes inside the range step on. From -2 the next is 0 and not -1, and from 9 it is 0
    // and not 10, so a mode out of range comes back into 0 to 5 with one press.
    const struct {
        int from, to;
    } cases[] = {{0, 1}, {4, 5}, {5, 0}, {-2, 0}, {9, 0}};
    for (const auto& c : cases) {
        me->SetPkMode(c.from);
        sent.clear();
        ASSERT_EQ(host->DoString("SetNextPkMode()"), 0);
        ASSERT_EQ(Sent(49).size(), 1u) << c.from;
        EXPECT_EQ(Sent(49)[0].I32(4), c.to) << c.from;
    }
    // In the fight: the line, nothing sent, the mode put aside for it kept.
    others.fighting = true;
    others.savedMode = 1;
    me->SetPkMode(2);
    sent.clear();
    events.lines.clear();
    ASSERT_EQ(host->DoString("SetNextPkMode()"), 0);
    EXPECT_TRUE(Sent(49).empty());
    EXPECT_EQ(LastLine(), "飓风战场内禁止切换PK模式!");
    // Here the hot key differs from ChangePkMode, which forgets the saved mode before it refuses.
    // Passing the key through ChangePkMode unchecked would lose the 1.
    EXPECT_EQ(others.savedMode, 1);
    others.fighting = false;
}

// A map entry that only moves the player, to a map of that kind.
std::vector<uint8_t> MapChange(int kind) {
    // The vector starts zeroed, so what is not written below reads as 0. The option byte follows
    // the kind, 1 for a kind other than 0 and 0 for kind 0, like the flag beside the type in the
    // zone rows.
    std::vector<uint8_t> body(map_enter::kBodySize);
    body[map_enter::kMapChangeOnly] = 1;
    body[map_enter::kMapKind] = static_cast<uint8_t>(kind);
    body[map_enter::kMapOption] = kind ? 1 : 0;
    return body;
}

TEST_F(PkRevival, TheModeAnAllianceMapPutAsideIsForgottenByAnotherChoice) {
    struct Case {
        const char* what;
        int chosen;       // -1: the player chooses nothing there
        int restoreSent;  // the mode a safe map asks back (-1: none)
    };
    // All three start in mode 1. Entering the alliance map puts 1 aside and asks for 3. Choosing 3
    // there changes nothing, so 1 is kept and the safe map asks it back. Choosing 5 is the
    // player's own decision, so 1 is dropped and the safe map sends nothing.
    const Case cases[] = {
        {"nothing chosen: the safe map brings the mode back", -1, 1},
        {"mode 3 chosen: still put aside", 3, 1},
        {"another mode chosen: forgotten", 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me->SetPkMode(1);
        sent.clear();
        std::vector<uint8_t> body = MapChange(PkMgr::kAlliance);
        OnMapEnter(body.data(), static_cast<int>(body.size()));
        ASSERT_EQ(Sent(49).size(), 1u);
        EXPECT_EQ(Sent(49)[0].I32(4), 3);
        EXPECT_EQ(BattleMapPkMode(), 1);
        // The test has to play the server's part. ChangePkMode compares with the mode the player
        // has, so without this line a choice of 3 would count as a change from 1.
        me->SetPkMode(3);  // the server's answer
        if (c.chosen >= 0) Features().ChangePkMode(c.chosen, false);
        // The conditional binds weaker than the "or": with nothing chosen or with 3 chosen the
        // mode put aside is 1, otherwise -1.
        EXPECT_EQ(BattleMapPkMode(), c.chosen < 0 || c.chosen == 3 ? 1 : -1);
        sent.clear();
        body = MapChange(PkMgr::kSafe);
        OnMapEnter(body.data(), static_cast<int>(body.size()));
        const auto back = Sent(49);
        if (c.restoreSent < 0) {
            EXPECT_TRUE(back.empty());
        } else {
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(back[0].I32(4), c.restoreSent);
        }
        // Holds in all three cases and is what lets the next round begin with nothing put aside.
        EXPECT_EQ(BattleMapPkMode(), -1);
    }
}

// Leaving the game on an alliance map asks back the mode the map put aside,
// once; elsewhere leaving sends nothing.
TEST_F(PkRevival, LeavingTheGameOnAnAllianceMapGivesTheModeBack) {
    me->SetPkMode(1);
    std::vector<uint8_t> body = MapChange(PkMgr::kAlliance);
    OnMapEnter(body.data(), static_cast<int>(body.size()));
    me->SetPkMode(3);  // the server's answer
    sent.clear();
    pk.OnLeaveWorld();
    const auto back = Sent(49);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].I32(4), 1);
    EXPECT_EQ(BattleMapPkMode(), -1);
    sent.clear();
    // The first leaving has already reset the mode put aside to -1, so leaving twice cannot send
    // the request a second time.
    pk.OnLeaveWorld();
    EXPECT_TRUE(Sent(49).empty());
}

// ---- fight teams -------------------------------------------------------------------------------------

TEST_F(PkRevival, TheOwnTeamAndItsStateComeWithTheFirstMapEntry) {
    me->SetName("Hero");
    std::vector<uint8_t> body(map_enter::kBodySize);
    // The team block: name in 32 bytes, member count at 32, then five member rows of 42 bytes from
    // 33, which end at 243. Within a row the name comes first, the captain flag is at +32 and the
    // profession at +37. Row 1 thus starts at 33 + 42 = 75.
    uint8_t* team = body.data() + map_enter::kFightTeam;
    std::memcpy(team, "Falcons", 7);
    team[32] = 2;
    std::memcpy(team + 33, me->GetName(), std::strlen(me->GetName()));
    team[33 + 32] = 1;
    team[33 + 37] = 4;
    std::memcpy(team + 75, "Wing", 4);
    // The two bytes are added up for pknum: 3 + 1 = 4. The points follow as 32 bits at 245 and the
    // stage at 249, where 2 is the third stage text.
    team[243] = 3;
    team[244] = 1;
    bytes::StoreLe32(team + 245, 40);
    team[249] = 2;
    bytes::StoreLe32(body.data() + map_enter::kFightTeamState, 6);
    MessageFeatures().LoadEntryModule(WorldMessageFeatures::EntryModule::FightTeam, body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(Str("GetPKTeamInfo().teamname"), "Falcons");
    EXPECT_EQ(Num("GetPKTeamInfo().membernum"), 2);
    EXPECT_EQ(Num("GetPKTeamInfo().pknum"), 4);
    EXPECT_EQ(Num("GetPKTeamInfo().pkpoint"), 40);
    EXPECT_EQ(Str("GetPKTeamInfo().stage"), "16强");
    EXPECT_EQ(Str("GetPkTeamMemInfo(1).name"), "Wing");
    EXPECT_EQ(Num("GetPkTeamMemInfo(0).prof"), 4);
    EXPECT_EQ(Str("tostring(CanInvitePKTeam())"), "true");
    EXPECT_EQ(teams.teamState(), 6);
    // The state reaches the page with the next team event.
    Send(1112, Body(1).U8(0, 14));
    EXPECT_EQ(LastUi(267), "1,6");
    // A record cut before the team leaves the character without one.
    MessageFeatures().LoadEntryModule(WorldMessageFeatures::EntryModule::FightTeam, body.data(), map_enter::kFightTeam + 100);
    EXPECT_EQ(Str("GetPKTeamInfo().teamname"), "");
    EXPECT_EQ(Num("GetPKTeamInfo().membernum"), 0);
    EXPECT_EQ(teams.teamState(), 0);
}

struct ListRowIn {
    int32_t id;
    std::string name;
    int32_t points, wins, losses, key2, key3;
};

// Builds sub-type 7 of message 1112. announced replaces the row count in the header and size the
// length of the body, so a test can make the two disagree with the rows that are present.
Body ListBody(const std::vector<ListRowIn>& rows, int announced = -1, int size = -1) {
    const int n = static_cast<int>(rows.size());
    Body b(size >= 0 ? size : 1 + 2 + 61 * n);
    b.U8(0, 7).U16(1, announced >= 0 ? announced : n);
    // Stops before a row that would not fit completely into the body, so a small size gives a cut
    // list instead of a write past its end.
    for (int i = 0; i < n && 3 + 61 * i + 61 <= b.size(); ++i) {
        const int at = 3 + 61 * i;
        // Offsets in a row of 61 bytes: id 0, name 4, points 36, wins 40, losses 44, second key
        // 53, third key 57. Bytes 48 to 52 are not filled here.
        b.I32(at, rows[i].id).Text(at + 4, rows[i].name).I32(at + 36, rows[i].points).I32(at + 40, rows[i].wins);
        b.I32(at + 44, rows[i].losses).I32(at + 53, rows[i].key2).I32(at + 57, rows[i].key3);
    }
    return b;
}

TEST_F(PkRevival, TheListSortsByPointsThenKeysAndKeepsArrivalOrderOfEqualRows) {
    // Points sort downwards and the keys upwards. Among the 30s key 2 comes before key 5; among
    // the 20s the row with third key 0 comes before the two with 1. Those two are equal in every
    // key and stay as they came, so the sort must be stable.
    Send(1112, ListBody({{1, "ten", 10, 1, 0, 0, 0},
                         {2, "thirty5", 30, 2, 1, 5, 0},
                         {3, "thirty2", 30, 3, 2, 2, 0},
                         {4, "same-a", 20, 0, 0, 1, 1},
                         {5, "same-b", 20, 0, 0, 1, 1},
                         {6, "key3", 20, 0, 0, 1, 0}}));
    EXPECT_EQ(Num("shown.list"), 1);
    const std::vector<std::string> order = {"thirty2", "thirty5", "key3", "same-a", "same-b", "ten"};
    ASSERT_EQ(Num("PKListGetNumTeam()"), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Str("PKListGetTeamInfoAt(" + std::to_string(i) + ")"), order[i]) << i;
    EXPECT_EQ(Num("select(2, PKListGetTeamInfoAt(0))"), 3);
    // The row index is the last argument.
    EXPECT_EQ(Str("PKListGetTeamInfoAt('x', 5)"), "ten");
    // select('#') counts the returned values. 0 means that the function gives back nothing at all
    // past the end, which a script can tell from a nil.
    EXPECT_EQ(Num("select('#', PKListGetTeamInfoAt(6))"), 0);
    // A search narrows and sorts again; one that finds nothing empties.
    ASSERT_EQ(host->DoString("PKListSearchTeam('thirty')"), 0);
    EXPECT_EQ(Num("PKListGetNumTeam()"), 2);
    EXPECT_EQ(Str("PKListGetTeamInfoAt(0)"), "thirty2");
    ASSERT_EQ(host->DoString("PKListSearchTeam('nobody')"), 0);
    EXPECT_EQ(Num("PKListGetNumTeam()"), 0);
    ASSERT_EQ(host->DoString("PKListSearchTeam('')"), 0);
    EXPECT_EQ(Num("PKListGetNumTeam()"), 6);
}

TEST_F(PkRevival, HostileCountsAreClampedToCapacityAndBody) {
    // 30000 announced, two present; a negative count is none.
    Send(1112, ListBody({{1, "a", 1, 0, 0, 0, 0}, {2, "b", 2, 0, 0, 0, 0}}, 30000));
    EXPECT_EQ(teams.ReceivedCount(), 2);
    // The count is read as a signed 16-bit number, so 0xFFFF is -1. It counts as no rows even
    // though one complete row is in the body.
    Send(1112, ListBody({{1, "a", 1, 0, 0, 0, 0}}, 0xFFFF));
    EXPECT_EQ(teams.ReceivedCount(), 0);
    // A full list of 1000 rows is kept whole.
    std::vector<ListRowIn> many;
    // Only 37 different points for 1000 rows, so the sort has to fall back on the second key many
    // times while the list is at full length.
    for (int i = 0; i < 1000; ++i) many.push_back({i, "t" + std::to_string(i), i % 37, 0, 0, i, 0});
    Send(1112, ListBody(many));
    EXPECT_EQ(teams.RowCount(), 1000);
    // Details: the count clamps to five rows.
    Body d(1 + 232);
    d.U8(0, 8).U8(1, 9);
    // Detail rows also take 42 bytes, starting at 2 behind sub-type and count. The 16-bit number
    // at +34 is the fourth value the script gets: row 4 carries 40 + 4 = 44.
    for (int i = 0; i < 5; ++i) d.Text(2 + 42 * i, "m" + std::to_string(i)).U8(2 + 42 * i + 32, i == 0).U16(2 + 42 * i + 34, 40 + i);
    Send(1112, d);
    EXPECT_EQ(Num("PKListTeamInfoGetNum()"), 5);
    EXPECT_EQ(Num("shown.info"), 1);
    EXPECT_EQ(Str("PKTeamInfoGetRowAt(0)"), "队长");
    EXPECT_EQ(Str("PKTeamInfoGetRowAt(1)"), "成员");
    EXPECT_EQ(Str("select(2, PKTeamInfoGetRowAt(4))"), "m4");
    EXPECT_EQ(Num("select(4, PKTeamInfoGetRowAt(4))"), 44);
    EXPECT_EQ(Num("select('#', PKTeamInfoGetRowAt(5))"), 0);
    // The own team: 200 members announced, five kept; a short block reads as zero.
    Body own(1 + 264);
    // The same block as in the map entry, moved by one byte for the sub-type: count at 33, rows
    // from 34, the two summed bytes at 244 and 245, points at 246, stage at 250. Hence pknum is 3
    // + 2 = 5.
    own.U8(0, 9).Text(1, "Team").U8(33, 200);
    for (int i = 0; i < 5; ++i) own.Text(34 + 42 * i, i == 0 ? "Hero" : "p" + std::to_string(i)).U8(34 + 42 * i + 32, i == 0).U8(34 + 42 * i + 37, 2);
    own.U8(244, 3).U8(245, 2).I32(246, 77).U8(250, 3);
    Send(1112, own);
    EXPECT_EQ(Num("GetPKTeamInfo().membernum"), 5);
    EXPECT_EQ(Num("GetPKTeamInfo().pknum"), 5);
    EXPECT_EQ(Num("GetPKTeamInfo().pkpoint"), 77);
    EXPECT_EQ(Str("GetPKTeamInfo().stage"), "8强");
    EXPECT_EQ(Str("GetPKTeamInfo().teamname"), "Team");
    EXPECT_EQ(Str("tostring(CanInvitePKTeam())"), "true");
    EXPECT_EQ(Num("GetPkTeamMemInfo(3).showbtn"), 1);
    EXPECT_EQ(Num("select('#', GetPkTeamMemInfo(5))"), 0);
    // An unterminated team name stays within its 32 bytes.
    Body longName(1 + 264);
    longName.U8(0, 9);
    // 33 characters fill the 32 bytes of the name and run over into the count at byte 33. The
    // length of 32 proves that the reader stops at the field and does not search on for a zero.
    for (int i = 0; i < 33; ++i) longName.U8(1 + i, 'x');
    Send(1112, longName);
    EXPECT_EQ(teams.ownTeam().name.size(), 32u);
    EXPECT_EQ(Str("tostring(CanInvitePKTeam())"), "false");
}

TEST_F(PkRevival, StageTextsAndTheChampionRule) {
    const char* stages[] = {"初赛", "32强", "16强", "8强", "4强", "决赛", "", ""};
    for (int s = 0; s < 7; ++s) EXPECT_STREQ(FightTeamStageText(s), stages[s]) << s;
    EXPECT_STREQ(FightTeamStageText(-1), "");
    // With both sides there, the higher score wins and a tie such as 1 to 1 or 2 to 2 names
    // nobody. A side without an opponent wins even with 0, and the score of an absent side is
    // ignored: 0 against an absent 5 still gives A. With both absent there is no champion.
    const struct {
        bool a;
        int as;
        bool b;
        int bs;
        const char* champion;
    } rows[] = {{true, 2, true, 1, "A"}, {true, 1, true, 2, "B"}, {true, 1, true, 1, ""}, {true, 3, true, 0, "A"},
                {true, 0, true, 3, "B"}, {true, 2, false, 0, "A"}, {true, 0, false, 5, "A"}, {false, 0, true, 0, "B"},
                {false, 2, false, 1, ""}, {true, 2, true, 2, ""}};
    for (const auto& r : rows) {
        // 1020 bytes are 15 matches of 68: per side one presence byte, 32 bytes of name and one
        // score byte. Only match 0 is filled, at bytes 1 to 68, and the champion is read from it.
        Body b(1 + 1020);
        b.U8(0, 13).U8(1, r.a).Text(2, "A").U8(34, r.as).U8(35, r.b).Text(36, "B").U8(68, r.bs);
        Send(1112, b);
        EXPECT_EQ(Str("PKTeamGetFinalChampion()"), r.champion) << r.a << r.as << r.b << r.bs;
    }
    // An absent side reads as an empty name and 0; a match outside 0..14 nothing.
    Body b(1 + 1020);
    b.U8(0, 13).U8(1, 1).Text(2, "A").U8(34, 2).U8(35, 0).Text(36, "Ghost").U8(68, 3);
    Send(1112, b);
    // The script gets both names before both scores: the second value is the name of side B, the
    // third the score of A, the fourth that of B.
    EXPECT_EQ(Str("select(2, PKTeamGetFinalInfoAt(0))"), "");
    EXPECT_EQ(Num("select(4, PKTeamGetFinalInfoAt(0))"), 0);
    EXPECT_EQ(Num("select(3, PKTeamGetFinalInfoAt(0))"), 2);
    EXPECT_EQ(Num("select('#', PKTeamGetFinalInfoAt(15))"), 0);
    EXPECT_GE(Num("shown.final"), 1);
}

TEST_F(PkRevival, StateChatAndTournamentEventsAndTheQueueAnswers) {
    Body s(2);
    s.U8(0, 1).U8(1, 4);
    Send(1112, s);
    EXPECT_TRUE(Raised(265, "1,4"));
    EXPECT_EQ(teams.teamState(), 4);
    // An invitation with an unterminated inviter name: the name stays in 32 bytes.
    Body inv(1 + 32 + 8);
    inv.U8(0, 2);
    for (int i = 0; i < 32; ++i) inv.U8(1 + i, 'n');
    inv.Text(33, "join us");
    Send(1112, inv);
    EXPECT_TRUE(Raised(266, "4"));
    MsgQueue& q = data_->GetMsgQueue(1244);
    ASSERT_TRUE(q.Contains(1453));
    const QueuedMsg* m = q.Front();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->eventId, 1453u);
    // The 32 characters sent become 31 here, because the sender field of the queue needs its last
    // byte for the end.
    EXPECT_EQ(std::string(m->sender), std::string(31, 'n'));
    EXPECT_EQ(std::string(m->text), "join us");
    Body app(1 + 32);
    app.U8(0, 4).Text(1, "Asker");
    Send(1112, app);
    Body t(1);
    t.U8(0, 14);
    Send(1112, t);
    EXPECT_TRUE(Raised(267, "1,4"));
    // Yes to the invitation, no to the application.
    QueuedMsg invite;
    invite.eventId = 1453;
    std::strcpy(invite.sender, "Leader");
    hub.AnswerQuestion(invite, true);
    QueuedMsg apply;
    apply.eventId = 1454;
    std::strcpy(apply.sender, "Asker");
    hub.AnswerQuestion(apply, false);
    auto a = Sent(1112);
    ASSERT_EQ(a.size(), 2u);
    // The reply starts with its sub-type, 3 for an invitation and 5 for an application, then the
    // answer as 1 or 0, then the name in 32 bytes. Comparing 34 bytes also proves that the rest of
    // the name field is zero.
    std::vector<uint8_t> want(2 + 32, 0);
    want[0] = 3;
    want[1] = 1;
    std::memcpy(want.data() + 2, "Leader", 6);
    EXPECT_EQ(std::vector<uint8_t>(a[0].rec.begin(), a[0].rec.begin() + 34), want);
    EXPECT_EQ(a[1].rec[0], 5);
    EXPECT_EQ(a[1].rec[1], 0);
    EXPECT_EQ(TextAt(a[1], 2), "Asker");
    // Unknown sub-types do nothing.
    Body other(1);
    other.U8(0, 11);
    Send(1112, other);
}

TEST_F(PkRevival, RequestBytesOfTheTeamScripts) {
    // zz has more points and is sorted first. Only after the search for 'ab' is ab-team row 0, so
    // PKListTeamDetail(0) asks for id 4242, and row 1 no longer exists in the narrowed list.
    Send(1112, ListBody({{4242, "ab-team", 5, 0, 0, 0, 0}, {7, "zz", 9, 0, 0, 0, 0}}));
    Body own(1 + 264);
    // Two members: row 0 from byte 34 with the captain flag at 66, row 1 from 76. SendDelPlayer(1)
    // therefore names Mate, and index 2 lies past the count.
    own.U8(0, 9).Text(1, "T").U8(33, 2).Text(34, "Hero").U8(66, 1).Text(76, "Mate");
    Send(1112, own);
    ASSERT_EQ(host->DoString("SendCreateFtTeam('Alpha') SendInvitePlayer('Bob') SendApplyFtTeam('Team', 77) "
                             "SendDelPlayer(1) SendDelPlayer(2) PKListSearchTeam('ab') PKListTeamDetail(0) "
                             "PKListTeamDetail(1) SendPKFightObserve(3)"),
              0);
    auto r = Sent(1112);
    ASSERT_EQ(r.size(), 5u);  // the second removal and the detail past the list send nothing
    auto bytesOf = [](const featuretest::Sent& s, int n) { return std::vector<uint8_t>(s.rec.begin(), s.rec.begin() + n); };
    // Builds a zeroed record and writes only the sub-type, the name and, if valueAt is given, a
    // 32-bit value. For the application that is 4 at byte 0, 77 at bytes 1 to 4 and "Team" from 5.
    // A stray byte behind a name would thus fail the comparison.
    auto expect = [](int sub, int nameAt, const char* name, int n, int32_t value = 0, int valueAt = -1) {
        std::vector<uint8_t> v(static_cast<size_t>(n), 0);
        v[0] = static_cast<uint8_t>(sub);
        if (valueAt >= 0) bytes::StoreLe32(v.data() + valueAt, static_cast<uint32_t>(value));
        std::memcpy(v.data() + nameAt, name, std::strlen(name));
        return v;
    };
    EXPECT_EQ(bytesOf(r[0], 33), expect(1, 1, "Alpha", 33));
    EXPECT_EQ(bytesOf(r[1], 33), expect(2, 1, "Bob", 33));
    EXPECT_EQ(bytesOf(r[2], 37), expect(4, 5, "Team", 37, 77, 1));
    EXPECT_EQ(bytesOf(r[3], 33), expect(6, 1, "Mate", 33));
    EXPECT_EQ(bytesOf(r[4], 37), expect(8, 5, "ab-team", 37, 4242, 1));
    auto o = Sent(90, 13);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].rec[1], 3);
    // A 40-character name leaves cut to 31 and ended.
    sent.clear();
    ASSERT_EQ(host->DoString("SendCreateFtTeam(string.rep('x', 40))"), 0);
    ASSERT_EQ(Sent(1112).size(), 1u);
    EXPECT_EQ(TextAt(Sent(1112)[0], 1).size(), 31u);
}

TEST_F(PkRevival, ListRowsCarryTheDrawnColumnsAndTheMemberRows) {
    Send(1112, ListBody({{1, "first", 30, 4, 2, 0, 0}}));
    ListRow row;
    ASSERT_TRUE(Features().GetListRow(183, 0, row));
    EXPECT_STREQ(row.text[0], "first");
    EXPECT_STREQ(row.text[1], "-");
    EXPECT_EQ(row.number[0], 30);
    // The second number is wins and losses together, 4 + 2 = 6, and the two follow one by one
    // after it.
    EXPECT_EQ(row.number[1], 6);
    EXPECT_EQ(row.number[2], 4);
    EXPECT_EQ(row.number[3], 2);
    EXPECT_FALSE(Features().GetListRow(183, 1, row));
    Body own(1 + 264);
    // The profession lies at 34 + 37 = 71 and comes out as the first number of the member row. The
    // flag at 66 turns into the captain's text.
    own.U8(0, 9).U8(33, 1).Text(34, "Hero").U8(66, 1).U8(71, 3);
    Send(1112, own);
    ListRow member;
    ASSERT_TRUE(Features().GetListRow(182, 0, member));
    EXPECT_STREQ(member.text[0], "队长");
    EXPECT_STREQ(member.text[1], "Hero");
    EXPECT_EQ(member.number[0], 3);
    EXPECT_FALSE(Features().GetListRow(182, 1, member));
}

// ---- revive offers -----------------------------------------------------------------------------------

Body Offer(int id, const std::string& caster, int level, int32_t skill) {
    Body b(40);
    b.U8(0, id).Text(1, caster).U8(33, level).I32(34, skill);
    return b;
}

constexpr int32_t kKnownSkill = 10001, kUnknownSkill = 99999;

TEST_F(PkRevival, OffersAreCappedAndExpireAtFiveSeconds) {
    // The list takes those that come first: of the ids 0 to 20 the last is refused and nobody is
    // pushed out, so position 19 holds id 19.
    for (int i = 0; i < 21; ++i) Send(55, Offer(i, "C", 1, kKnownSkill));
    EXPECT_EQ(revive.Count(), 20);
    EXPECT_EQ(revive.At(19)->id, 19);
    // The player lives: nothing is shown, offers age.
    revive.Tick(4999);
    EXPECT_EQ(revive.Count(), 20);
    revive.Tick(1);
    EXPECT_EQ(revive.Count(), 0);
    for (int i = 0; i < 20; ++i) Send(55, Offer(i, "C", 1, kKnownSkill));
    revive.Tick(4000);
    // Refused for good, not kept waiting: when the twenty expire 1000 ms later, this one does not
    // appear and only the offer sent after that is found.
    Send(55, Offer(40, "Late", 1, kKnownSkill));  // full
    EXPECT_EQ(revive.Count(), 20);
    revive.Tick(1000);  // the twenty expire
    Send(55, Offer(41, "Later", 1, kKnownSkill));
    ASSERT_EQ(revive.Count(), 1);
    EXPECT_EQ(revive.At(0)->id, 41);
    // An unterminated caster name is read within its 32 bytes.
    revive.ClearReviveOffers();
    Body raw(40);
    // With no zero in the whole body, a reader looking only for the end would run on through level
    // and skill.
    for (int i = 0; i < 40; ++i) raw.U8(i, 'Z');
    Send(55, raw);
    ASSERT_EQ(revive.Count(), 1);
    EXPECT_EQ(revive.At(0)->caster.size(), 32u);
}

// Weeks of frames without an offer shown keep the timer at the show time.
TEST_F(PkRevival, TheOfferTimerStopsAtTheShowTime) {
    // Two such steps already pass the range of a 32-bit number if they are added up. Holding the
    // timer at the show time keeps the sum from overflowing however long the game runs without an
    // offer.
    for (int i = 0; i < 3; ++i) revive.Tick(INT32_MAX - 1000);
    EXPECT_EQ(revive.timer(), ReviveOffers::kShowAfterMs);
}

TEST_F(PkRevival, TheFirstOfferShowsAfterTwoSecondsAndTheBoxHoldsTheRest) {
    // Offers are put only to a dead player. Without this line they would age in the list and no
    // box would open.
    me->SetLifeState(kLifeDead);
    Send(55, Offer(3, "Healer", 4, kKnownSkill));
    Send(55, Offer(4, "Other", 2, kKnownSkill));
    revive.Tick(1999);
    EXPECT_EQ(data_->messageBoxCode(), -1);
    revive.Tick(1);
    EXPECT_EQ(data_->messageBoxCode(), 103);
    // The offer shown has left the list and lives on in the box, so only the second is counted.
    // The answer below still carries id 3.
    EXPECT_EQ(revive.Count(), 1);
    EXPECT_TRUE(events.HasEvent(1125, 0, 103) || events.CountEvent(1125) >= 1);
    // While the box stands the timer stands and no other offer shows.
    const int32_t timer = revive.timer();
    // 2000 + 1500 ms stays under the five seconds, so the remaining offer cannot have dropped out
    // through age and the count of 1 shows that none was put.
    revive.Tick(1500);
    EXPECT_EQ(revive.timer(), timer);
    EXPECT_EQ(revive.Count(), 1);
    // Yes: request 55 {3, 1}, every offer dropped, the revive panels closed.
    data_->OnMessageBoxAnswer(1);
    auto a = Sent(55);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].rec[0], 3);
    EXPECT_EQ(a[0].rec[1], 1);
    EXPECT_EQ(revive.Count(), 0);
    EXPECT_EQ(revive.timer(), 0);
    EXPECT_TRUE(Raised(102, "99"));
    EXPECT_TRUE(Raised(163, "99,0"));
    EXPECT_TRUE(Raised(164, "99,0"));
    EXPECT_TRUE(Raised(250, "0"));
}

TEST_F(PkRevival, ADeclinedOfferShowsTheNextThenTheChoices) {
    me->SetLifeState(kLifeDead);
    me->Attrib().SetValue(42, 11);
    Send(55, Offer(1, "A", 1, kKnownSkill));
    Send(55, Offer(2, "B", 1, kKnownSkill));
    revive.Tick(2000);
    ASSERT_EQ(data_->messageBoxCode(), 103);
    // The next offer does not wait two seconds again: the second box stands without a tick in
    // between, and the timer starts from 0.
    data_->OnMessageBoxAnswer(0);  // no: 55 {1, 0}, the next is put at once
    EXPECT_EQ(Sent(55).back().rec[0], 1);
    EXPECT_EQ(Sent(55).back().rec[1], 0);
    EXPECT_EQ(data_->messageBoxCode(), 103);
    EXPECT_EQ(revive.timer(), 0);
    // Only events of the second refusal may count, since with the list then empty it has to lead
    // to the revive choices. They are "0" because the bag holds none of the items.
    events.uiEvents.clear();
    data_->OnMessageBoxAnswer(0);
    EXPECT_EQ(Sent(55).back().rec[0], 2);
    EXPECT_EQ(data_->messageBoxCode(), -1);
    EXPECT_TRUE(Raised(102, "0"));
}

TEST_F(PkRevival, AnUnknownSkillBlocksTheHeadUntilItExpires) {
    me->SetLifeState(kLifeDead);
    Send(55, Offer(1, "A", 1, kUnknownSkill));
    // The second offer could be shown but is not tried: only the head of the list is looked at,
    // and it stays there until its time is up.
    Send(55, Offer(2, "B", 1, kKnownSkill));
    revive.Tick(2000);
    EXPECT_EQ(data_->messageBoxCode(), -1);
    EXPECT_EQ(revive.Count(), 2);
    revive.Tick(2999);
    EXPECT_EQ(data_->messageBoxCode(), -1);
    // At 5000 ms the head expires and the second (arrived with it) too.
    Send(55, Offer(3, "C", 1, kKnownSkill));
    // 2000 + 2999 + 1 = 5000 ms. The first two expire in this step while the third is only 1 ms
    // old. It is shown in the same step, so the wait at the show time is not started again by a
    // head that could not be put.
    revive.Tick(1);
    EXPECT_EQ(data_->messageBoxCode(), 103);
}

TEST_F(PkRevival, ChoiceBitsAndTheRevivePanels) {
    me->SetLifeState(kLifeDead);
    CItemContainer& bag = C(1);
    // Bit 1 stands for 3329 or 10251 and bit 2 for 3398, so both kinds give 3. Level 10 gets 0
    // even with the item, level 11 gets it.
    const struct {
        int level;
        std::vector<int> items;
        const char* bits;
    } rows[] = {{10, {3329}, "0"}, {11, {3329}, "1"}, {11, {10251}, "1"}, {11, {3329, 3398}, "3"}, {11, {3398}, "2"}};
    for (const auto& r : rows) {
        // The items of the row before have to go, or their bits would show up again in this one.
        for (int s = 0; s < 4; ++s) bag.RemoveAt(s);
        for (size_t i = 0; i < r.items.size(); ++i) bag.SetAt(static_cast<int>(i), r.items[i], 1, 1);
        me->Attrib().SetValue(42, r.level);
        events.uiEvents.clear();
        EXPECT_TRUE(ShowReviveOptions());
        EXPECT_TRUE(Raised(102, r.bits)) << r.level << " " << r.items.size();
    }
    // The alliance zone wins over the family house; 3400 is told apart.
    bag.SetAt(5, 3400, 1, 1);
    others.house = true;
    pk.SetZone(1, 98);
    events.uiEvents.clear();
    EXPECT_TRUE(ShowReviveOptions());
    EXPECT_TRUE(Raised(163, "2,1"));
    pk.SetZone(0, 0);
    events.uiEvents.clear();
    EXPECT_TRUE(ShowReviveOptions());
    EXPECT_TRUE(Raised(164, "2,1"));
    // The battlefield fight raises nothing and still answers true.
    others.fighting = true;
    events.uiEvents.clear();
    EXPECT_TRUE(ShowReviveOptions());
    EXPECT_TRUE(events.uiEvents.empty());
    // A living player gets nothing.
    me->SetLifeState(kLifeAlive);
    EXPECT_FALSE(ShowReviveOptions());
}

// A dead player who closed his revive box clicks his own figure: the revive
// of his place comes again, as at his death (other players' offers kept).
TEST_F(PkRevival, ADeadPlayersClickOnHimselfOffersTheReviveAgain) {
    InputMgr input;
    char cursor[16] = {};
    me->SetLifeState(kLifeDead);
    me->Attrib().SetValue(42, 20);
    data_->actorMgr()->Update(40);  // the figure takes its place and picture
    struct Case {
        const char* what;
        int jade;
        bool instance, war, arena;
        int box, sub;             // -1: no box
        const char* ui;           // the revive event raised, "" none
    } cases[] = {
        {"below 90 jade", 89, false, false, false, -1, 0, "102"},
        {"at 90 jade", 90, false, false, false, 124, 31, ""},
        {"in an instance", 90, true, false, false, -1, 0, "250"},
        {"land war", 0, false, true, false, 124, 0, ""},
        {"arena", 0, false, false, true, 118, 0, ""},
    };
    // One click is followed through each place. At level 20 the jade limit is 90: with 89 the
    // choices come, with 90 box 124 of kind 31, the kind that answers by request 119 below. An
    // instance wins over the jade, and war and arena have their own boxes without needing jade.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pItemMgr->jade = c.jade;
        others.inPWorld = c.instance;
        others.warActive = c.war;
        others.arena = c.arena;
        events.uiEvents.clear();
        // A box left from the round before would otherwise still be reported: the instance row
        // expects -1 right after a row that opened 124.
        data_->ForgetMessageBox();
        // Taking off the view's origin turns his place on the map into a point on the screen. The
        // 20 shifts that point onto the picture of the figure, which the check of pickedId
        // confirms before the boxes are looked at.
        input.SetMousePos(me->X() - World().view.x, me->Y() - 20 - World().view.y);
        input.PushEvent({kInLeftDown, 0, 0});
        data_->worldInput().Handle(cursor, sizeof cursor);
        ASSERT_EQ(data_->worldInput().pickedId(), me->GetId()) << "the click is on his figure";
        EXPECT_EQ(data_->messageBoxCode(), c.box);
        if (c.box >= 0) {
            EXPECT_EQ(data_->messageBoxSubKind(), c.sub);
        }
        // Keeps only the revive events, the last one if there were several, so other page events
        // of the click do not disturb the comparison.
        std::string raised;
        for (const auto& e : events.uiEvents)
            if (e.index == 102 || e.index == 163 || e.index == 164 || e.index == 250) raised = std::to_string(e.index);
        EXPECT_EQ(raised, c.ui);
        if (c.instance) EXPECT_TRUE(Raised(250, "1,1,1"));
    }
    EXPECT_EQ(CountInLog("OfferRevive not available"), 0);
    EXPECT_EQ(CountInLog("revive choices not available"), 0);
}

TEST_F(PkRevival, TheCountdownFallsToZeroAndNeverBelow) {
    // Timer 1 feeds the countdown. 1500 - 1000 leaves 500, and the next step, longer than what is
    // left, has to end at 0 and not at -500.
    MessageFeatures().SetFeatureTimer(1, 1500);
    EXPECT_EQ(revive.countdown(), 1500);
    revive.Tick(1000);
    EXPECT_EQ(revive.countdown(), 500);
    revive.Tick(1000);
    EXPECT_EQ(revive.countdown(), 0);
    revive.Tick(1000);
    EXPECT_EQ(revive.countdown(), 0);
}

TEST_F(PkRevival, TheReviveBoxesAnswerWithTheirRequests) {
    me->SetLifeState(kLifeDead);
    CItemContainer& bag = C(1);
    // 104: the doll's slot, then 10251's; neither: the doll line.
    bag.SetAt(2, 10251, 1, 1);
    Send(55, Offer(1, "A", 1, kKnownSkill));
    data_->ShowMessageBox(104, nullptr, 0);
    data_->OnMessageBoxAnswer(1);
    auto use = Sent(23);
    ASSERT_EQ(use.size(), 1u);
    EXPECT_EQ(use[0].rec[2], 2);  // the slot of 10251
    EXPECT_EQ(use[0].I32(3), 7);  // on the player himself
    EXPECT_EQ(revive.Count(), 0);
    bag.RemoveAt(2);
    events.lines.clear();
    data_->ShowMessageBox(104, nullptr, 0);
    data_->OnMessageBoxAnswer(1);
    EXPECT_EQ(LastLine(), "你的背包中没有替身娃娃,请直接复活！");
    // 105 yes revives in the city and drops the offers; no only resets the timer.
    Send(55, Offer(2, "B", 1, kKnownSkill));
    // Gives the timer a value other than 0, so that the reset by the refusal can be seen at all.
    revive.Tick(100);
    data_->ShowMessageBox(105, nullptr, 0);
    data_->OnMessageBoxAnswer(0);
    EXPECT_EQ(revive.Count(), 1);
    EXPECT_EQ(revive.timer(), 0);
    data_->ShowMessageBox(105, nullptr, 0);
    data_->OnMessageBoxAnswer(1);
    ASSERT_EQ(Sent(18).size(), 1u);
    EXPECT_EQ(revive.Count(), 0);
    // 124: yes revives on the spot, the kind-31 offer by its own request;
    // no sends nothing.
    const struct {
        int32_t sub, answer, request;
    } jade[] = {{0, 1, 117}, {31, 1, 119}, {31, 0, 0}, {0, 0, 0}};
    for (const auto& c : jade) {
        sent.clear();
        // A fresh offer in each round makes both outcomes visible: yes empties the list, while no
        // moves the offer into box 103.
        Send(55, Offer(3, "C", 1, kKnownSkill));
        data_->ShowMessageBox(124, "jade?", c.sub);
        data_->OnMessageBoxAnswer(c.answer);
        if (c.request) {
            ASSERT_EQ(sent.size(), 1u) << c.sub;
            EXPECT_EQ(sent[0].id, c.request);
            EXPECT_EQ(revive.Count(), 0);
        } else {
            EXPECT_TRUE(Sent(117).empty() && Sent(119).empty()) << c.sub;
        }
        EXPECT_EQ(data_->messageBoxCode(), c.request ? -1 : 103) << c.sub;  // no: the offer is put at once
        data_->ForgetMessageBox();
        revive.ClearReviveOffers();
    }
    // No outside an instance shows the choices; inside, nothing.
    events.uiEvents.clear();
    // No offer is waiting now, since the loop cleared the list after its last round. That is why
    // the refusal reaches the choices here instead of box 103.
    data_->ShowMessageBox(124, "jade?", 0);
    data_->OnMessageBoxAnswer(0);
    EXPECT_FALSE(events.uiEvents.empty());
    others.inPWorld = true;
    events.uiEvents.clear();
    data_->ShowMessageBox(124, "jade?", 0);
    data_->OnMessageBoxAnswer(0);
    EXPECT_TRUE(events.uiEvents.empty());
}

}  // namespace pktest
