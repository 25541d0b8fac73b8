// Actor drawing: player name colours by every rule, display names and
// subtitles, the queued head texts with their shadows and hooks, the display
// modes, and the HP bar through the clip stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "gfx/avatar_sprite.h"
#include "tests/world/actor/actor_fx_fixture.h"
#include "world/actor/actor_draw.h"
#include "world/actor/actor_overlay.h"
#include "world/actor/player_names.h"

namespace {

using actorfx::ActorFxTest;
using worldtest::MakeTable;
using worldtest::TestMainPlayer;

// The feature fake with a family relation and PK colours a case can set.
class NameFeatures : public worldtest::FakeFeatures {
public:
    // Counts each question as well as answering it, so a case can tell a cached relation from a
    // fresh one; FamilyRelationIsAskedAgainAfterAMoment relies on this count.
    int GetFamilyRelation(const char*) override {
        ++relationAsks;
        return relation;
    }
    // Puts the PK value under a full alpha byte, so a colour made by the PK rule is easy to
    // recognise: the value 0x123456 comes back as 0xFF123456.
    uint32_t GetPkNameColor(int32_t pk) override { return 0xFF000000u | uint32_t(pk); }
    bool IsHonorTitle(int id) override { return id == honour; }
    int GetHonorTitleIcon(int) override { return 1; }
    // The defaults also serve as the reset state: the colour table assigns a fresh NameFeatures
    // before each case. A relation of -1 stands for no relation, and with it the zone 98 rule
    // falls through to the PK colour.
    int relation = -1, relationAsks = 0, honour = -1;
};

class ActorDrawTest : public ActorFxTest {
protected:
    // The base fixture has to be set up first. A fatal assertion in there only leaves the base
    // SetUp, so the failure is checked again here before the fake is installed.
    void SetUp() override {
        ActorFxTest::SetUp();
        if (HasFatalFailure()) return;
        SetWorldFeatures(&names);
    }
    // The installed pointer leads to a member of this fixture, so it is taken out before the
    // fixture and the fake go away.
    void TearDown() override {
        SetWorldFeatures(nullptr);
        ActorFxTest::TearDown();
    }
    // Builds the member list in the given order and makes the first name the leader, because the
    // list is still empty when that entry's flag is chosen. The team name goes in last, straight
    // into the team object the player holds after SetTeamFromList.
    void Team(PlayerActor* p, std::initializer_list<const char*> members, const char* teamName) {
        std::vector<PlayerTeamMember> list;
        for (const char* m : members) {
            PlayerTeamMember t;
            std::strncpy(t.name, m, sizeof t.name - 1);
            t.flag = list.empty() ? PlayerTeam::kLeaderFlag : 0;
            list.push_back(t);
        }
        p->SetTeamFromList(list.data(), int(list.size()));
        std::strncpy(p->GetTeam()->name, teamName, sizeof p->GetTeam()->name - 1);
    }
    // The texts the HUD painter hands the display, shadows included.
    std::vector<effecttest::RecordingDisplay::Text> DrawTexts() {
        // Clearing first means the result holds this pass alone. The pass also empties the HUD
        // queue, so tests call this between two draws just to start the next count from zero.
        display.texts.clear();
        hud->DrawQueuedTexts(0, 0);
        return display.texts;
    }
    NameFeatures names;
};

// Walks the name colour rules as a table. The main player is in family (7, 8) and shares a team
// with "Friend"; "Other" is in no team and has a PK value, so a case where no special rule applies
// shows 0xFF123456.
TEST_F(ActorDrawTest, PlayerNameColourRules) {
    TestMainPlayer* me = MakeMainPlayer(1);
    me->SetName("Me");
    me->SetFamilyKey(7, 8);
    Team(me, {"Me", "Friend"}, "T");
    PlayerActor* friendly = Player(2);
    friendly->SetName("Friend");
    PlayerActor* other = Player(3);
    other->SetName("Other");
    other->SetPkValue(0x123456);
    struct Case {
        const char* what;
        std::function<void()> setup;
        PlayerActor* who;
        uint32_t colour;
    };
    // Colours are ARGB with full alpha. The two reds and the blues differ on purpose, so that a
    // war colour cannot pass for an arena, camp or battlefield one.
    const uint32_t red = 0xFFFF0000u, cyan = 0xFF00FFFFu, blue = 0xFF0000DCu, warRed = 0xFFDC0000u,
                   campBlue = 0xFF0000FFu, navy = 0xFF000080u, green = 0xFF00FF00u, white = 0xFFFFFFFFu;
    // Each setup switches on just the state its rule needs. In the land war the family decides:
    // the same family is blue, and a different one is red if either side is the attacker. With
    // attacker (5, 6), neither (7, 8) nor (3, 4) matches, so the name stays blue.
    const Case cases[] = {
        {"arena slot 3", [&] { names.inArena = true, names.arenaSlot = 3; }, other, red},
        {"arena slot 7", [&] { names.inArena = true, names.arenaSlot = 7; }, other, cyan},
        {"arena, no slot", [&] { names.inArena = true, names.arenaSlot = -1; }, other, white},
        {"arena slot 12", [&] { names.inArena = true, names.arenaSlot = 12; }, other, white},
        {"war, same family", [&] { names.landWar = true, other->SetFamilyKey(7, 8); }, other, blue},
        {"war, attacker", [&] { names.landWar = true, other->SetFamilyKey(3, 4), names.attacker[0] = 3, names.attacker[1] = 4; }, other, warRed},
        {"war, I attack", [&] { names.landWar = true, other->SetFamilyKey(3, 4), names.attacker[0] = 7, names.attacker[1] = 8; }, other, warRed},
        {"war, neither", [&] { names.landWar = true, other->SetFamilyKey(3, 4), names.attacker[0] = 5, names.attacker[1] = 6; }, other, blue},
        {"camp battle side 1", [&] { names.shanhe = true, ctx.mapWord = 10100, other->SetBattleSide(1); }, other, red},
        {"camp battle side 2", [&] { names.shanhe = true, ctx.mapWord = 0x20000 | 10200, other->SetBattleSide(2); }, other, campBlue},
        {"camp battle no side", [&] { names.shanhe = true, ctx.mapWord = 10100, other->SetBattleSide(0); }, other, white},
        // Below map 10100 the camp rule does not apply: the battlefield rule decides.
        {"camp battle low map", [&] { names.shanhe = true, names.battleFight = true, ctx.mapWord = 10099, other->SetBattleSide(2); }, other, red},
        {"camp battle low map, no rule", [&] { names.shanhe = true, ctx.mapWord = 500, other->SetBattleSide(1); }, other, 0xFF123456u},
        {"pk 98, me", [&] { names.pkZone = 98; }, me, navy},
        {"pk 98, own family", [&] { names.pkZone = 98, names.relation = 0; }, other, navy},
        {"pk 98, ally", [&] { names.pkZone = 98, names.relation = 1; }, other, green},
        {"pk 98, hostile", [&] { names.pkZone = 98, names.relation = 2; }, other, white},
        {"pk 98, none", [&] { names.pkZone = 98, names.relation = -1; }, other, 0xFF123456u},
        {"battlefield, team", [&] { names.battleFight = true; }, friendly, navy},
        {"battlefield, other", [&] { names.battleFight = true; }, other, red},
        {"pk colour", [] {}, other, 0xFF123456u},
    };
    for (const Case& c : cases) {
        // Assigning into the same object keeps the pointer given to SetWorldFeatures valid while
        // every field returns to its default.
        names = NameFeatures{};
        ctx.mapWord = 0;
        other->SetFamilyKey(0, 0);
        // The clock stands still during the loop, so a relation cached by one zone 98 case could
        // still answer the next. Clearing the ticks makes each case ask again.
        other->familyColourTick = 0;
        me->familyColourTick = 0;
        c.setup();
        EXPECT_EQ(c.who->GetNameColor(), c.colour) << c.what;
    }
}

// The relation is kept for 1500 ms. The first call asks, the call at 1499 ms still gets the old
// answer, and the call at 1500 ms asks again, which makes two questions for three colours.
TEST_F(ActorDrawTest, FamilyRelationIsAskedAgainAfterAMoment) {
    MakeMainPlayer(1);
    PlayerActor* other = Player(3);
    names.pkZone = 98;
    names.relation = 1;
    EXPECT_EQ(other->GetNameColor(), 0xFF00FF00u);
    // From ally to hostile: a fresh answer would turn the name from green to white, so green at
    // the next check can only come from the cache.
    names.relation = 2;
    now += 1499;
    EXPECT_EQ(other->GetNameColor(), 0xFF00FF00u);  // cached
    now += 1;
    EXPECT_EQ(other->GetNameColor(), 0xFFFFFFFFu);
    EXPECT_EQ(names.relationAsks, 2);
}

// Follows one player through the parts of the name line, each step building on the state left by
// the last. The order of the steps therefore matters: the team set early on still shows behind the
// stall names.
TEST_F(ActorDrawTest, DisplayNamesAndSubtitles) {
    TestMainPlayer* me = MakeMainPlayer(1);
    me->SetName("Me");
    PlayerActor* p = Player(3);
    p->SetName("Ann");
    char b[64];
    p->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "Ann");
    p->SetPreName("Sir ");
    p->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "Sir Ann");
    Team(p, {"Ann"}, "T");
    p->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "Sir Ann|T");
    // In the arena the team part is dropped while the pre-name stays; leaving the arena brings the
    // team back in the later checks.
    names.inArena = true;
    p->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "Sir Ann");
    names.inArena = false;
    // An open stall puts a fixed prefix where the pre-name was, so "Sir " disappears. The stall's
    // own name is not part of this line.
    p->SetStallState(kStallOpen, "Shop");
    p->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "开店中的Ann|T");
    // In state 5 the stall name itself becomes the prefix, with its trailing space as the
    // separator.
    p->SetStallState(5, "Tea ");
    p->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "Tea Ann|T");
    // Six bytes leave room for five characters and the terminator, so "Tea Ann|T" is cut to "Tea
    // A" and not written past the buffer.
    char small[6];
    p->GetDisplayName(small, sizeof small);
    EXPECT_STREQ(small, "Tea A");

    // Stall time as the subtitle; the title otherwise.
    Frame((62 * 60 + 5) * 1000);
    // The clock has moved on by 62 * 60 + 5 = 3725 seconds since the stall states were set, which
    // is 1 hour, 2 minutes and 5 seconds.
    p->GetSubTitle(b, sizeof b);
    EXPECT_STREQ(b, "01:02:05");
    // Ending the stall gives the subtitle back to the title; while a stall runs, the time would be
    // shown instead.
    p->SetStallState(0, nullptr);
    p->SetTitleName("A very long title that runs on and on");  // the title keeps 31 bytes
    p->GetSubTitle(b, sizeof b);
    EXPECT_STREQ(b, "A very long title that runs on ");

    MonsterActor* m = static_cast<MonsterActor*>(Monster(9, 0, 0));
    m->SetName("Wolf");
    m->SetNameSuffix("Elite");
    m->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "Wolf(Elite)");

    // The wedding NPC takes both names from the main player's marriage data, not from its own. The
    // flag switches the couple's names on, and the main player's gender decides whose name comes
    // first: the spouse's at first, the player's own once the gender is 1.
    me->SetMarriageInfo(2, 0, "Wife");
    auto* npc = static_cast<NpcActor*>(mgr->CreateActor(20, kActorNpc, 2667, 0, 0));
    ASSERT_NE(npc, nullptr);
    npc->SetName("红豆苗");
    npc->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "红豆苗");
    npc->SetWeddingFlag(1);
    npc->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "Wife和Me的红豆苗");
    me->SetGender(1);
    npc->GetDisplayName(b, sizeof b);
    EXPECT_STREQ(b, "Me和Wife的红豆苗");
}

TEST_F(ActorDrawTest, TitleHiddenWhenItsRecordSaysSo) {
    // The manager is dropped and built again after the table is in place, so that the new one
    // works with this title record.
    mgr.reset();
    Put("resbin/ov_spec.bin", MakeTable(144, 1, [](int, uint8_t* r) {
            bytes::StoreLe32(r, 42);
            std::memcpy(r + 36, "Quiet", 5);
            // The zero in byte 76 marks this title as one not to show. "Loud" has no record in the
            // table, and a title without a record is shown as it is.
            r[76] = 0;
        }));
    mgr = std::make_unique<ActorMgr>(templates.get());
    PlayerActor* p = Player(3);
    char b[64];
    p->SetTitleName("Quiet");
    p->GetSubTitle(b, sizeof b);
    EXPECT_STREQ(b, "");
    p->SetTitleName("Loud");
    p->GetSubTitle(b, sizeof b);
    EXPECT_STREQ(b, "Loud");
}

// Draws the same monster in several situations and counts what reaches the queue. A named monster
// gives a shadow, the name itself and an empty line that carries the HP bar's hook, in that order.
TEST_F(ActorDrawTest, MonsterNameLineWithShadowAndHpHook) {
    TestMainPlayer* me = MakeMainPlayer(1);
    // Value 42 is the level on both sides: 55 against the main player's 50 gives the difference of
    // 5 behind the orange name. Values 33 and 34 below are HP and its maximum.
    me->Attrib().SetValue(42, 50);
    Actor* m = Monster(9, 400, 300);
    m->SetName("Wolf");
    m->Attrib().SetValue(42, 55);
    m->Attrib().SetValue(33, 50);
    m->Attrib().SetValue(34, 100);
    m->Draw();
    // Monster names are off in the role's settings: only the HP bar's hook.
    EXPECT_EQ(hud->QueuedCount(), 1);
    // Called only to empty the queue, or the bar's line from the first draw would be counted with
    // the next one.
    DrawTexts();
    ctx.pickedId = 9;  // the actor under the mouse is always named
    m->Draw();
    auto texts = DrawTexts();
    ASSERT_EQ(texts.size(), 3u);
    PointXY head;
    // The name box starts 12 px above the head and is 300 px wide, so its left edge lies 150 px
    // left of the head. The shadow is the same line moved one pixel right and down, and it comes
    // first so that the name covers it.
    m->GetHeadPoint(head, 12);
    EXPECT_EQ(texts[0].text, "Wolf");
    EXPECT_EQ(texts[0].colour, kNameBlack);
    EXPECT_EQ(texts[0].x, head.x - 150 + 1);
    EXPECT_EQ(texts[0].y, head.y + 1);
    EXPECT_EQ(texts[0].size, 12);
    EXPECT_EQ(texts[1].colour, kNameOrange);  // 5 levels above
    EXPECT_EQ(texts[1].x, head.x - 150);
    EXPECT_EQ(texts[1].w, 300);
    EXPECT_EQ(texts[1].h, 12);
    EXPECT_EQ(texts[1].flags, TextBoxFlags(34));
    EXPECT_EQ(texts[2].text, "");  // the HP bar's carrier
    // The name was drawn at size 12; after the pass the HUD's default size still reads 16.
    EXPECT_EQ(hud->defaultSize, 16);

    // With overlays switched off the bar's carrier is gone, while the shadow and the name remain.
    effects->SetDrawOverlay(false);
    m->Draw();
    EXPECT_EQ(hud->QueuedCount(), 2);
    DrawTexts();
    m->HandleEvent(kEventDie, 0, 0);  // the dead carry no bar
    // Overlays are on again before this draw, so the missing bar can only be due to the death. The
    // name lines are still queued.
    effects->SetDrawOverlay(true);
    m->Draw();
    EXPECT_EQ(hud->QueuedCount(), 2);
}

// Mode 2 leaves out the bodies of other players and mode 1 their names. The main player is exempt:
// its body is listed in mode 2 and its name is drawn in mode 1.
TEST_F(ActorDrawTest, DisplayModesHideOtherPlayersBodiesOrNames) {
    TestMainPlayer* me = MakeMainPlayer(1);
    me->SetName("Me");
    me->SetPosition(300, 300);
    PlayerActor* p = Player(3, 500, 300);
    p->SetName("Ann");
    // Looks for the actor's sprite by address in the scene's draw list. The list is not emptied by
    // looking, so it has to be cleared by hand before the next mode is checked.
    auto listed = [&](Actor* a) {
        for (const SceneDrawEntry& e : GetScene().drawList)
            if (e.object == a->GetSprite()) return true;
        return false;
    };
    // Unlike the list search, this runs the HUD pass and so uses up the queue. A second question
    // about the same draw would find nothing.
    auto named = [&](const char* text) {
        for (const auto& t : DrawTexts())
            if (t.text == text) return true;
        return false;
    };
    ActorDisplay().mode = 2;
    p->Draw();
    EXPECT_FALSE(listed(p));
    EXPECT_TRUE(named("Ann"));  // its name still shows
    me->Draw();
    EXPECT_TRUE(listed(me));
    GetScene().drawList.clear();
    ActorDisplay().mode = 1;
    p->Draw();
    EXPECT_TRUE(listed(p));
    EXPECT_FALSE(named("Ann"));
    me->Draw();
    EXPECT_TRUE(named("Me"));
    // The display mode and the scene list are reached through free functions and are not part of
    // this fixture. Both are put back, so that later tests do not inherit the mode or entries that
    // point to this test's sprites.
    ActorDisplay().mode = 0;
    GetScene().drawList.clear();
}

// Calls the overlay's own draw, without the HUD queue. The bar is a backing picture followed by a
// fill picture cut to the HP share by one clip, which has to be popped again.
TEST_F(ActorDrawTest, HpBarThroughTheClipStack) {
    UseGameFiles({"res/effect/hpbar.gsa"});
    Actor* m = Monster(9, 400, 300);
    struct Case {
        int hp, max;
        int fillWidth, fillFrame;
    };
    // The picture is 60 px wide; frames 1..3 fill by thirds of the share.
    const Case cases[] = {{0, 0, 0, 1}, {50, 100, 30, 2}, {100, 100, 60, 3}, {10, 100, 6, 1}, {300, 100, 60, 3}};
    for (const Case& c : cases) {
        m->Attrib().SetValue(33, c.hp);
        m->Attrib().SetValue(34, c.max);
        display.clips.clear();
        display.draws.clear();
        display.pops = 0;
        m->GetOverlay()->Draw();
        ASSERT_EQ(display.clips.size(), 1u) << c.hp;
        // A clip entry holds x, y, width and height. The height is the picture's full 7 px, as
        // only the width follows HP. With no HP the clip is 0 px wide, yet the clip and both draws
        // still take place.
        EXPECT_EQ(display.clips[0][2], c.fillWidth) << c.hp;
        EXPECT_EQ(display.clips[0][3], 7) << c.hp;
        EXPECT_EQ(display.pops, 1);
        ASSERT_EQ(display.draws.size(), 2u) << c.hp;
        PointXY head;
        // The bar is centred on a point 26 px above the head: half of 60 is 30 px to the left, and
        // half of 7, rounded down, is 3 px up.
        m->GetHeadPoint(head, 26);
        EXPECT_EQ(display.draws[0].x, head.x - 30);
        EXPECT_EQ(display.draws[0].y, head.y - 3);
        EXPECT_EQ(display.clips[0][0], head.x - 30);
        EXPECT_NE(display.draws[1].surface, display.draws[0].surface) << "the fill frame " << c.fillFrame;
    }
}

// The bar keeps the place and HP share it worked out when it was queued for
// the HUD pass of that frame. Frame after frame, whatever changed, the HUD
// pass draws exactly what the overlay's own draw draws for the actor as it
// stands: HP and its maximum, a move, a raised head, out of view and back.
TEST_F(ActorDrawTest, AQueuedBarDrawsWhatADirectDrawDraws) {
    UseGameFiles({"res/effect/hpbar.gsa"});
    Actor* m = Monster(9, 400, 300);
    // This local type hides the fixture's Frame() helper inside the test; the clock is not
    // advanced here.
    struct Frame {
        const char* what;
        int x, y, hp, max;
        bool raised;
        bool queued;
    };
    // The rows run in order on one actor, so a value left over from the previous row would show.
    // The fill goes from 30 px to 6 px as HP falls to 10 of 100, then back to 30 px at 10 of 20.
    const Frame frames[] = {
        {"first", 400, 300, 50, 100, false, true},
        {"HP falls", 400, 300, 10, 100, false, true},
        {"maximum rises", 400, 300, 10, 20, false, true},
        {"moves", 430, 310, 10, 20, false, true},
        {"raised head", 430, 310, 10, 20, true, true},
        {"out of view", -900, 310, 10, 20, true, false},
        {"back, full", 120, 500, 100, 100, false, true},
    };
    struct Seen {
        std::vector<gfxtest::FakeDisplay::DrawCall> draws;
        std::vector<std::vector<int>> clips;
        int pops;
    };
    // Hands over what was recorded and empties the recorder, so each result belongs to one drawing
    // pass alone.
    auto take = [&] {
        Seen seen{display.draws, display.clips, display.pops};
        display.draws.clear();
        display.clips.clear();
        display.pops = 0;
        return seen;
    };
    auto same = [](const Seen& a, const Seen& b, const char* what) {
        // The sizes must match before the loop indexes both lists. A failed assertion leaves just
        // this lambda, and the test goes on with the next row.
        ASSERT_EQ(a.draws.size(), b.draws.size()) << what;
        for (size_t i = 0; i < a.draws.size(); ++i) {
            EXPECT_EQ(a.draws[i].x, b.draws[i].x) << what;
            EXPECT_EQ(a.draws[i].y, b.draws[i].y) << what;
            EXPECT_EQ(a.draws[i].surface, b.draws[i].surface) << what;
        }
        EXPECT_EQ(a.clips, b.clips) << what;
        EXPECT_EQ(a.pops, b.pops) << what;
    };
    // Throws away anything recorded during the setup.
    take();
    for (const Frame& f : frames) {
        m->SetPosition(f.x, f.y);
        m->SetRaisedHead(f.raised);
        m->Attrib().SetValue(33, f.hp);
        m->Attrib().SetValue(34, f.max);
        m->Draw();
        GetScene().drawList.clear();
        EXPECT_EQ(hud->QueuedCount(), f.queued ? 1 : 0) << f.what;  // no name shown: the bar alone
        // The queued bar is drawn first and the direct one right after it, with nothing changed on
        // the actor in between. Any difference therefore comes from what was stored at queue time.
        hud->DrawQueuedTexts(0, 0);
        const Seen queued = take();
        m->GetOverlay()->Draw();
        const Seen direct = take();
        if (f.queued) {
            EXPECT_EQ(queued.draws.size(), 2u) << f.what;
            same(queued, direct, f.what);
        } else {
            EXPECT_TRUE(queued.draws.empty()) << f.what;
        }
    }
    // Run as a hook with nothing queued (after the pass), the bar works its
    // place out afresh.
    m->Attrib().SetValue(33, 70);
    m->SetPosition(300, 200);
    // The last HUD pass has used up the queued bar, and HP and position have changed since. A hook
    // that reused the stored place would draw at (120, 500) with a full bar instead of matching
    // the direct draw.
    HudTextBox box;
    m->GetOverlay()->BeforeDraw(box);
    const Seen hooked = take();
    m->GetOverlay()->Draw();
    same(hooked, take(), "hook without a queued bar");
}

// The recording display is 800 x 600 and the view starts at (0, 0): lines
// and bars that cannot reach it are not queued, those that may still are.
// Positions are of the head: the name box lies 12 px above it, 300 wide,
// and the 60 x 7 bar is centred 26 px above it.
TEST_F(ActorDrawTest, OffScreenActorsQueueNeitherNamesNorBars) {
    UseGameFiles({"res/effect/hpbar.gsa"});
    struct Case {
        const char* what;
        int x, y;
        int queued;  // shadow and name lines, then the bar's carrier
    };
    // For a head at x = 900 the name box starts at 750, inside the view, but the bar starts at
    // 870, outside it. At 970 the box starts 20 px past the edge and is still queued; at 990 it is
    // 40 px past and is not. With the head at y = 23 the bar covers rows -6 to 0, so one row is
    // visible.
    const Case cases[] = {
        {"in view", 400, 300, 3},
        {"far left", -600, 300, 0},
        {"far right", 2000, 300, 0},
        {"far above", 400, -400, 0},
        {"far below", 400, 1200, 0},
        {"name box reaches in, bar does not", 900, 300, 2},
        {"within the glyphs' reach of the right edge", 800 + 150 + 20, 300, 2},
        {"past the glyphs' reach", 800 + 150 + 40, 300, 0},
        {"bar above the top edge, name on it", 400, 10, 2},
        {"bar's last row on the top edge", 400, 23, 3},
    };
    Actor* m = Monster(9, 0, 0);
    m->SetName("Wolf");
    m->Attrib().SetValue(33, 50);
    m->Attrib().SetValue(34, 100);
    PointXY head;
    m->GetHeadPoint(head, 0);
    // The distance from the actor's position up to its head. Adding it to each case's y puts the
    // head, not the feet, at the height the table names.
    const int top = m->Y() - head.y;
    ctx.pickedId = 9;  // named
    for (const Case& c : cases) {
        m->SetPosition(c.x, c.y + top);
        m->Draw();
        // The count is read before the texts are drawn, because that pass empties the queue.
        const int queued = hud->QueuedCount();
        const auto texts = DrawTexts();
        EXPECT_EQ(queued, c.queued) << c.what;
        // Whatever is queued is handed on as before.
        if (c.queued >= 2) {
            EXPECT_EQ(texts[1].text, "Wolf") << c.what;
        }
        // Shadow and name come as a pair, so an odd count means that the bar's empty carrier was
        // queued as the last line.
        if (c.queued % 2 == 1) {
            EXPECT_EQ(texts.back().text, "") << c.what;
        }
        GetScene().drawList.clear();
    }
}

// A line with a hook is an exception to the off-screen rule. Its text is blanked but it stays in
// the queue, since its hook draws the bubble and works out the rectangle that StallBubbleRect
// returns.
TEST_F(ActorDrawTest, AHookedLineOffScreenStillRunsItsHook) {
    UseGameFiles({"res/effect/paopao_maichu.gsa", "res/effect/paopao_shougou.gsa"});
    MakeMainPlayer(1);
    PlayerActor* p = Player(3, -2000, 400);
    p->SetName("Ann");
    p->SetStallState(kStallOpen, "Tea");  // the bubble rides on the stall name
    p->Draw();
    const auto texts = DrawTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "");
    ASSERT_EQ(display.draws.size(), 1u);  // the bubble, where it stands
    EXPECT_LT(display.draws[0].x, 0);
    EXPECT_EQ(p->StallBubbleRect()[2], 114);
    GetScene().drawList.clear();
}

// The stall name is queued before the player's display name, which puts the display name at index
// 3. The size check guards these indexes.
TEST_F(ActorDrawTest, StallBubbleAndItsRectangle) {
    UseGameFiles({"res/effect/paopao_maichu.gsa", "res/effect/paopao_shougou.gsa"});
    MakeMainPlayer(1);
    PlayerActor* p = Player(3, 500, 400);
    p->SetName("Ann");
    p->SetStallState(kStallOpen, "Tea");
    p->Draw();
    auto texts = DrawTexts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "Tea");  // the stall name inside the bubble, first
    EXPECT_EQ(texts[0].w, 112);
    EXPECT_EQ(texts[0].h, 70);
    EXPECT_EQ(texts[1].colour, 0xFFF9CB2Bu);
    EXPECT_EQ(texts[3].text, "开店中的Ann");
    // The corner is negative although the player stands at (500, 400), so the rectangle is kept
    // relative to the actor and not in screen coordinates. Its size is 114 by 56.
    const int32_t* r = p->StallBubbleRect();
    EXPECT_EQ(r[0], -36);
    EXPECT_EQ(r[1], -112);
    EXPECT_EQ(r[2], 114);
    EXPECT_EQ(r[3], 56);
    ASSERT_FALSE(display.draws.empty());  // the bubble
}

}  // namespace

namespace {

TEST_F(ActorDrawTest, NpcCountdownAndTaskMark) {
    UseGameFiles({"effect/02.eff"});
    auto* npc = static_cast<NpcActor*>(mgr->CreateActor(20, kActorNpc, 2667, 0, 0));
    ASSERT_NE(npc, nullptr);
    npc->SetPosition(300, 300);
    npc->SetName("Guard");
    // 90500 ms is cut to 90 whole seconds, shown as 1 minute 30 seconds. The countdown adds a
    // second pair of lines after the shadow and name, which makes four.
    npc->SetTimer(90500);
    npc->ShowTaskMark(1, 0);
    ASSERT_NE(npc->GetTaskMarkEffect(), nullptr);
    npc->Draw();
    auto texts = DrawTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1].colour, 0xFF00FF00u);  // NPC names are green
    EXPECT_EQ(texts[3].text, "剩余时间: 1分30秒");
    EXPECT_EQ(texts[3].colour, 0xFFAA0000u);
    EXPECT_EQ(texts[3].w, 110);
    EXPECT_EQ(texts[3].h, 24);
    PointXY head;
    // The countdown box is 110 px wide and centred on the head, hence the 55 px to the left.
    npc->GetHeadPoint(head, 36);
    EXPECT_EQ(texts[3].x, head.x - 55);
    // The mark rides in front of the body as an overlay, drawn with it.
    GetScene().drawList.clear();
    npc->SetTimer(999);  // under a second: no line
    npc->Draw();
    EXPECT_EQ(DrawTexts().size(), 2u);
    npc->SetName("红豆苗");
    // A full timer again, so the missing countdown can only be due to the name: an NPC called this
    // never shows one.
    npc->SetTimer(90500);
    npc->Draw();
    EXPECT_EQ(DrawTexts().size(), 2u);
    GetScene().drawList.clear();
}

// Checks which effects join the body in the scene's draw list. The list is cleared before each
// draw, so a hit always comes from the latest one.
TEST_F(ActorDrawTest, EffectsAreListedWithTheBody) {
    UseGameFiles({"effect/TFX9700.eff", "effect/TFX302.eff"});
    PlayerActor* p = Player(3, 400, 400);
    p->ShowGloveSoulEffect(true, 29835, true);
    p->ShowEffectWeaponB(true, 0);
    // Attached with a wait of 200 ms. After 16 ms the entry exists but is not drawn; after 216 ms
    // it is.
    p->AttachEffect(effects->CreateEffectObject("TFX302.eff", 400, 400, -1, 0, 0), 200, 0, true);
    Frame(16);
    GetScene().drawList.clear();
    p->Draw();
    auto listed = [&](const SceneObject* o) {
        for (const SceneDrawEntry& e : GetScene().drawList)
            if (e.object == o) return true;
        return false;
    };
    EXPECT_TRUE(listed(p->GetSprite()));
    EXPECT_TRUE(listed(p->GetEffectSlot(kSlotGloveSoul)));
    EXPECT_FALSE(listed(p->GetAttachedEffect(0)->effect.get()));  // its delay has not run out
    Frame(200);
    GetScene().drawList.clear();
    p->Draw();
    EXPECT_TRUE(listed(p->GetAttachedEffect(0)->effect.get()));
    // A form effect stands in for every slot.
    p->SetFormEffect(effects->CreateEffectObject("TFX9700.eff", 400, 400, 1, 0, 0));
    GetScene().drawList.clear();
    p->Draw();
    EXPECT_TRUE(listed(p->GetFormEffect()));
    EXPECT_FALSE(listed(p->GetEffectSlot(kSlotGloveSoul)));
    GetScene().drawList.clear();
}

}  // namespace
