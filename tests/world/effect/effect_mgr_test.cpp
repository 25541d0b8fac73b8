/*
 * Drives the effect manager as a whole: the limit on new effects, the object list with its slots,
 * notices, the HP bar, widget effects and weather. Actors come from the fixture's table, and
 * widgets and system messages from callbacks set in SetUp. Timed parts move on when Update is
 * called with a step in ms, while the notice reads the frame clock. Objects added to the manager
 * belong to it and are deleted there, but CreateEffectByKind returns one that the caller must add
 * or delete.
 */
#include "world/effect/effect_mgr.h"

#include <climits>

#include "core/profiler.h"
#include "gfx/effect.h"

#include "tests/world/effect/effect_fixture.h"

namespace effecttest {
namespace {

class EffectMgrTest : public EffectTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since it prepares the world, clock and actors; its TearDown
        // also clears the callbacks set here, one of which captures this fixture.
        EffectTest::SetUp();
        EffectCallbacks cb;
        cb.showSysMsg = [this](const char* t) { sysMsgs.push_back(t); };
        // Only gameui.bag resolves, to widget 77; 0 stands for a widget that isn't found.
        cb.findWidget = [](const char* path) { return std::string(path) == "gameui.bag" ? 77 : 0; };
        SetEffectCallbacks(cb);
    }
    std::vector<std::string> sysMsgs;
};

// --- the load throttle ---

enum Owner { kNone, kPlayer, kTarget, kOther };
// One throttle situation. otherAttached is the total of attached effects, the owner's included,
// and listObjects counts those in the manager's list; both together are held against the capacity.
struct ThrottleCase {
    int perform, fps, otherAttached, listObjects;
    Owner owner;
    int ownerAttached;
    bool ownerHasSame;
    bool hasPlayer;
    bool created;
    const char* why;
};

TEST_F(EffectMgrTest, ThrottleTable) {
    const ThrottleCase cases[] = {
        {0, 2, 100, 0, kOther, 9, true, true, true, "perform 0 never throttles"},
        {2, 60, 0, 0, kPlayer, 0, false, true, false, "perform 2: no owned effects at all"},
        {2, 60, 0, 0, kNone, 0, false, true, true, "perform 2: unowned effects still appear"},
        {1, 4, 0, 0, kPlayer, 0, false, true, false, "below 5 fps the capacity is 0"},
        {1, 4, 0, 0, kNone, 0, false, true, true, "unowned effects skip the throttle"},
        {1, 18, 8, 2, kOther, 0, false, true, true, "count 10 within capacity 10"},
        {1, 18, 8, 3, kOther, 0, false, true, false, "count 11 over capacity: not the player or target"},
        {1, 18, 8, 3, kPlayer, 2, false, true, true, "the main player with 2 effects"},
        {1, 18, 8, 3, kPlayer, 2, true, true, false, "the main player already has this file"},
        {1, 18, 8, 3, kPlayer, 4, false, true, false, "the main player has more than 3"},
        {1, 18, 8, 3, kTarget, 1, false, true, true, "the player's target"},
        {1, 18, 8, 3, kOther, 0, false, false, true, "no main player: created"},
        {3, 30, 59, 0, kOther, 0, false, true, true, "perform 3 shows its line and throttles as 1"},
        {3, 30, 61, 0, kOther, 0, false, true, false, "capacity 60 at 30 fps"},
        {1, 31, 120, 0, kOther, 0, false, true, true, "capacity 120 above 30 fps"},
    };
    EffectMgr mgr(&display);
    for (const ThrottleCase& c : cases) {
        SCOPED_TRACE(c.why);
        // One manager serves all rows, so the list and the actors are emptied before each.
        mgr.ClearObjects();
        actors.actors.clear();
        actors.others = c.otherAttached;
        actors.player = c.hasPlayer ? 1 : 0;
        actors.target = 2;
        actors.Add(1, 100, 100, 0);
        actors.Add(2, 150, 100);
        actors.Add(3, 200, 100);
        const int ownerId = c.owner == kPlayer ? 1 : c.owner == kTarget ? 2 : c.owner == kOther ? 3 : 0;
        if (ownerId) {
            actors.actors[ownerId].attached = c.ownerAttached;
            if (c.ownerHasSame) actors.actors[ownerId].files.push_back("补血.eff");
        }
        // The owner's effects were put on the actor above, so they are taken off here to keep the
        // total at otherAttached. With 8 in all and 2 on the player, others becomes 6.
        actors.others -= c.ownerAttached;
        // These only fill the list: 8 attached and 2 listed make 10, which capacity 10 still
        // allows, and a third makes 11.
        for (int i = 0; i < c.listObjects; ++i) mgr.AddObject(new FlyingNumber(1, 0, 0, 0, 0, 0));
        mgr.SetPerform(c.perform);
        // Whole milliseconds: 18 fps becomes a frame of 55 ms.
        ProfilerTick(1000 / c.fps);  // a frame of that rate
        sysMsgs.clear();
        // Kind 2 with variant 0 names the file 补血.eff, the same one given to an owner that already
        // has it.
        EffectObject* o = mgr.CreateEffectByKind(2, 0, 10, 10, -1, 0, ownerId);
        EXPECT_EQ(o != nullptr, c.created);
        if (o) {
            EXPECT_EQ(o->name, "补血.eff");
            // The manager didn't take the new object into its list, so the test must delete it.
            delete o;
        }
        // The line is written only on the way through the throttle, which unowned effects skip.
        // Both rows with perform 3 run at 30 fps, hence the capacity of 60.
        if (c.perform == 3 && ownerId) {
            ASSERT_EQ(sysMsgs.size(), 1u);
            EXPECT_NE(sysMsgs[0].find("当前容量:60"), std::string::npos) << sysMsgs[0];
        } else {
            EXPECT_TRUE(sysMsgs.empty());
        }
    }
}

TEST_F(EffectMgrTest, CapacityFollowsTheFrameRate) {
    // The pairs sit on the borders between steps: 4 gives 0 but 5 gives 2, 10 still gives 2 but 11
    // gives 4, and 30 gives 60 but 31 gives 120.
    const std::pair<int, int> rows[] = {{4, 0}, {5, 2}, {10, 2}, {11, 4}, {15, 4}, {20, 10}, {25, 40}, {30, 60}, {31, 120}};
    for (auto [fps, cap] : rows) EXPECT_EQ(EffectBudgetForFps(unsigned(fps)), cap) << fps;
}

TEST_F(EffectMgrTest, EffectFilesByKind) {
    EXPECT_EQ(EffectMgr::EffectFileByKind(0, 1), "刀光1.eff");
    EXPECT_EQ(EffectMgr::EffectFileByKind(0, 4), "杖光.eff");
    EXPECT_EQ(EffectMgr::EffectFileByKind(0, 5), "");
    EXPECT_EQ(EffectMgr::EffectFileByKind(1, 3), "BFX007.eff");
    // Variant 0 picks one of three files at random. The loop checks that each pick is one of them,
    // not that all three turn up.
    for (int i = 0; i < 20; ++i) {
        const std::string f = EffectMgr::EffectFileByKind(1, 0);
        EXPECT_TRUE(f == "BFX004.eff" || f == "BFX005.eff" || f == "BFX006.eff") << f;
    }
    EXPECT_EQ(EffectMgr::EffectFileByKind(5, 1), "火系聚气.eff");
    EXPECT_EQ(EffectMgr::EffectFileByKind(6, 6), "光系聚气结束.eff");
    EXPECT_EQ(EffectMgr::EffectFileByKind(5, 7), "");
    EXPECT_EQ(EffectMgr::EffectFileByKind(7, 0), "神明1.eff");
    EXPECT_EQ(EffectMgr::EffectFileByKind(8, 0), "");
}

// --- slots ---

TEST_F(EffectMgrTest, SlotsAreReusedAndCheckedAgainstTheList) {
    EffectMgr mgr(&display);
    // The list owns the objects from here on. The result is the slot, counted from 0.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mgr.AddObject(new FlyingNumber(1, 0, 0, 0, 0, 0)), i);
    mgr.DeleteObject(2);
    EXPECT_EQ(mgr.CountObjects(), 4);
    // The slot freed above is filled before the list grows, so a kept slot number may later mean
    // another object.
    EXPECT_EQ(mgr.AddObject(new FlyingNumber(1, 0, 0, 0, 0, 0)), 2);
    // Slots from a stale caller are refused and logged, never read.
    EXPECT_EQ(mgr.GetObject(5), nullptr);
    EXPECT_EQ(mgr.GetObject(-1), nullptr);
    mgr.DeleteObject(99);
    mgr.SetObjectFlag(99, 0);
    // Flag 0 hides the object without removing it, so the count stays at 5.
    mgr.SetObjectFlag(1, 0);
    EXPECT_FALSE(mgr.GetObject(1)->shown);
    EXPECT_EQ(mgr.CountObjects(), 5);
    EXPECT_GE(CountInLog("effect object slot 99 out of range"), 1);
}

TEST_F(EffectMgrTest, FinishedObjectsAreDeletedInTheUpdate) {
    EffectMgr mgr(&display);
    const int number = mgr.AddFlyingNumber(50, 1, 10, 10, 0, 0, 300);
    const int miss = mgr.AddMissMark(10, 10, 0);
    mgr.Update(1000);
    EXPECT_NE(mgr.GetObject(number), nullptr);
    EXPECT_NE(mgr.GetObject(miss), nullptr);  // elapsed 1000 is not past 1000
    // 1016 ms is past the mark's life of 1000.
    mgr.Update(16);
    EXPECT_EQ(mgr.GetObject(miss), nullptr);
    // The first update only used up the delay of 300, and what it had left over wasn't added to
    // the life. The life is 16 + 1184 = 1200, not yet past the limit; one more ms ends it.
    mgr.Update(1184);  // the number's delay ran out in the first update: 1200 ms lived
    EXPECT_NE(mgr.GetObject(number), nullptr);
    mgr.Update(1);
    EXPECT_EQ(mgr.GetObject(number), nullptr);
}

TEST_F(EffectMgrTest, PatternPlacesEffectsAroundTheOwnerAndRefusesHugeSizes) {
    EffectMgr mgr(&display);
    actors.Add(5, 1000, 800);
    // A 2 x 2 grid; the cell with 0 places nothing, so three objects appear.
    const uint8_t pattern[4] = {1, 0, 2, 3};
    EXPECT_EQ(mgr.ShowEffectPattern(pattern, 2, 10, 0, 5), 10);
    ASSERT_EQ(mgr.CountObjects(), 3);
    EXPECT_EQ(mgr.GetObject(0)->name, "心形特效.eff");
    EXPECT_EQ(mgr.GetObject(0)->x, 1000 - 22);
    EXPECT_EQ(mgr.GetObject(0)->y, 800 - 10);
    // The third object comes from the last cell, one step of 10 to the right and 10 down from the
    // first. The 22 and 10 taken off are the same for both.
    EXPECT_EQ(mgr.GetObject(2)->x, 1000 + 10 - 22);
    EXPECT_EQ(mgr.GetObject(2)->y, 800 + 10 - 10);
    EXPECT_EQ(mgr.GetObject(2)->duration, 10000);
    // A side of 33 is refused as a whole, as are owner 0 and a null pattern, so the count stays at
    // 3.
    std::vector<uint8_t> big(33 * 33, 1);
    mgr.ShowEffectPattern(big.data(), 33, 10, 0, 5);
    EXPECT_EQ(mgr.CountObjects(), 3);
    mgr.ShowEffectPattern(pattern, 2, 10, 0, 0);
    mgr.ShowEffectPattern(nullptr, 2, 10, 0, 5);
    EXPECT_EQ(mgr.CountObjects(), 3);
}

// --- notice, HP bar, UI effects ---

TEST_F(EffectMgrTest, NoticeStandsOverThePlayerForFiveSeconds) {
    EffectMgr mgr(&display);
    actors.player = 1;
    actors.Add(1, 500, 400, 0).view.topOffset = 80;
    mgr.ShowNotice("one", 1);
    mgr.DrawNotice();
    // A line is drawn five times: four shifted copies first, then the text itself at index 4 on
    // top of them.
    ASSERT_EQ(display.texts.size(), 5u);
    const int oneLine = display.texts[4].y;
    EXPECT_EQ(display.texts[4].colour, 0xFFFF5A5Au);
    EXPECT_EQ(display.texts[0].x, display.texts[4].x - 1);
    display.texts.clear();
    mgr.ShowNotice("a\nb\nc", 3);
    mgr.DrawNotice();
    ASSERT_EQ(display.texts.size(), 15u);
    // Two more lines lift the first one by 2 x 16, so the block grows upwards.
    EXPECT_EQ(display.texts[4].y, oneLine - 32);
    // Each pass draws the rest of the text from its line on, so the second group holds "b\nc" and
    // not just "b".
    EXPECT_EQ(display.texts[9].text, "b\nc");
    clock.Advance(5000);
    // Exactly 5000 ms still shows the notice. It ends in the DrawNotice call after that, not when
    // the clock moves.
    mgr.DrawNotice();
    EXPECT_TRUE(mgr.NoticeShown());
    clock.Advance(1);
    mgr.DrawNotice();
    EXPECT_FALSE(mgr.NoticeShown());
}

TEST_F(EffectMgrTest, TrackedHpBarFollowsItsActorUntilTimeRunsOut) {
    EffectMgr mgr(&display);
    auto& a = actors.Add(9, 300, 300);
    a.view.avatarBounds = Rect{280, 220, 40, 80};
    a.view.hp = 30;
    a.view.maxHp = 60;
    mgr.TrackHpBar(9, 100);
    mgr.DrawTrackedHpBar(100, 100);
    ASSERT_EQ(display.fills.size(), 2u);
    // The bar is 100 wide and centred over the avatar: 280 + 20 is the middle, less the view's 100
    // and half the bar gives 150.
    EXPECT_EQ(display.fills[0].x, 20 + 280 - 100 - 50);
    EXPECT_EQ(display.fills[0].y, 220 - 100 - 20);
    // 30 of 60 HP fill half of the 100.
    EXPECT_EQ(display.fills[1].w, 50);
    mgr.Update(100);
    EXPECT_EQ(mgr.TrackedActor(), 0);
    mgr.TrackHpBar(10, 100);
    // Tracking an unknown actor is accepted at first; drawing looks it up, finds nothing and stops
    // the tracking.
    mgr.DrawTrackedHpBar(0, 0);
    EXPECT_EQ(mgr.TrackedActor(), 0);  // no such actor
}

TEST_F(EffectMgrTest, UiEffectsAreKeyedByWidgetIdAndWaitForTheirDelay) {
    EffectMgr mgr(&display);
    mgr.AddUiEffectByPath("gameui.bag", "补血.eff", 5, 6, 0, 300);
    // This path finds no widget, so nothing is stored, not even under id 0.
    mgr.AddUiEffectByPath("gameui.none", "补血.eff", 5, 6, 0, 300);
    ASSERT_NE(mgr.GetUiEffects(77), nullptr);
    EXPECT_EQ(mgr.GetUiEffects(0), nullptr);
    mgr.UpdateUiEffects(200);
    EXPECT_EQ((*mgr.GetUiEffects(77))[0].delay, 100);
    EXPECT_EQ((*mgr.GetUiEffects(77))[0].effect->clock, 0);
    // The delay stops at 0 instead of going to -100, and the entry is still there after this call.
    mgr.UpdateUiEffects(200);
    EXPECT_EQ((*mgr.GetUiEffects(77))[0].delay, 0);
    // No demo effect file in this folder: an effect with no layers ends at once.
    mgr.UpdateUiEffects(16);
    // When its last effect ends, the widget's entry goes as well, so the lookup gives null and not
    // an empty list.
    EXPECT_EQ(mgr.GetUiEffects(77), nullptr);
    mgr.AddUiEffect(12, "x.eff", 0, 0, 1, 0);
    mgr.RemoveUiEffectsByPath("gameui.bag");
    mgr.RemoveUiEffects(12);
    EXPECT_EQ(mgr.GetUiEffects(12), nullptr);
}

// --- weather ---

TEST_F(EffectMgrTest, SameWeatherTwiceOnlyRenewsItsTime) {
    EffectMgr mgr(&display);
    mgr.ShowServerEffect("snowflake", 0, 0, 3000);
    FallingParticles* snow = mgr.SpecialWeather();
    ASSERT_NE(snow, nullptr);
    // 2500 of the 3000 ms pass, so the renewed time of 3000 below can't be mistaken for what was
    // left.
    for (int i = 0; i < 50; ++i) mgr.Update(50);
    const int active = snow->ActiveCount();
    EXPECT_GT(active, 0);
    mgr.ShowServerEffect("snowflake", 0, 0, 3000);
    EXPECT_EQ(mgr.SpecialWeather(), snow);
    EXPECT_EQ(snow->ActiveCount(), active);
    EXPECT_EQ(mgr.SpecialWeatherTime(), 3000);
    // Another name replaces the weather object, so the snow pointer must not be used after this.
    mgr.ShowServerEffect("butterfly", 0, 0, 1000);
    ASSERT_NE(mgr.SpecialWeather(), nullptr);
    EXPECT_EQ(mgr.SpecialWeather()->startEdge, 1);
    EXPECT_EQ(mgr.SpecialWeatherName(), "butterfly");
}

TEST_F(EffectMgrTest, MapWeatherStandsStillUnderSpecialWeatherAndResumes) {
    EffectMgr mgr(&display);
    mgr.SetWeather("rawrain");
    ASSERT_NE(mgr.MapWeather(), nullptr);
    for (int i = 0; i < 20; ++i) mgr.Update(20);
    // A copy, because the list itself would change along with the weather; the reference below
    // reads the current state.
    const auto before = mgr.MapWeather()->Particles();
    mgr.ShowServerEffect("snowflake", 0, 0, 500);
    // 400 of the 500 ms, so the special weather is still on when the two states are compared.
    for (int i = 0; i < 20; ++i) mgr.Update(20);
    const auto& during = mgr.MapWeather()->Particles();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].y, during[i].y);
        EXPECT_EQ(before[i].age, during[i].age);
    }
    mgr.DrawWeather();
    EXPECT_TRUE(display.lines.empty());  // the rain is not drawn under the snow
    // Another 200 ms bring it past its end. The extra Update after that moves the rain again
    // before it is drawn.
    for (int i = 0; i < 10; ++i) mgr.Update(20);
    EXPECT_EQ(mgr.SpecialWeather(), nullptr);
    EXPECT_EQ(mgr.SpecialWeatherName(), "");
    mgr.Update(20);
    mgr.DrawWeather();
    EXPECT_FALSE(display.lines.empty());
    // This name has no particles, so the map weather is removed.
    mgr.SetWeather("sunshine");
    EXPECT_EQ(mgr.MapWeather(), nullptr);
}

TEST_F(EffectMgrTest, UnknownWeatherNameStillRunsItsTime) {
    EffectMgr mgr(&display);
    // No particles exist for this name, yet the name and the time are kept as with known weather.
    mgr.ShowServerEffect("hail", 0, 0, 100);
    EXPECT_EQ(mgr.SpecialWeather(), nullptr);
    EXPECT_EQ(mgr.SpecialWeatherName(), "hail");
    mgr.Update(100);
    EXPECT_EQ(mgr.SpecialWeatherName(), "hail");  // its time ran out in this update
    mgr.Update(16);
    EXPECT_EQ(mgr.SpecialWeatherName(), "");
}

TEST_F(EffectMgrTest, ServerEffectTableReadsEntriesWithDefaultsAndStopsAtADuplicate) {
    EffectMgr mgr(&display);
    // False because the second id 4 ends the reading. Ids 4, 5 and 7 were stored before it; the
    // bare 7, the entry without an id and the one without a name are passed over, and id 8 is
    // never reached.
    EXPECT_FALSE(mgr.LoadServerEffectsFromText(
        "effectlist = {"
        " {serverid=4, name='rain', imgname='DH_TY', attackplayer=0, imgstartidx=1, imgendidx=2, imgdropidx=-1},"
        " 7,"
        " {serverid=5, name='on', imgname='x.eff', attackplayer=1},"
        " {name='noid', imgname='DH_TY', attackplayer=0},"
        " {serverid=6, imgname='DH_TY', attackplayer=0, imgstartidx=1, imgendidx=2, imgdropidx=-1},"
        " {serverid=7, name='huge', imgname='DH_TY', attackplayer=0, limitnum=10000000, imgstartidx=1,"
        "  imgendidx=1, imgdropidx=-1},"
        " {serverid=4, name='again', imgname='DH_TY', attackplayer=1},"
        " {serverid=8, name='late', imgname='DH_TY', attackplayer=1} }"));
    const auto& t = mgr.ServerEffects();
    EXPECT_EQ(t.size(), 3u);
    ASSERT_TRUE(t.count(4));
    // The entry gives no count, speed or rate, so the defaults 10, 200 and 2 are filled in.
    EXPECT_EQ(t.at(4).count, 10);
    EXPECT_EQ(t.at(4).speedY, 200);
    EXPECT_EQ(t.at(4).spawnRate, 2);
    EXPECT_TRUE(t.at(5).attackPlayer);
    EXPECT_FALSE(t.count(6));  // no name: skipped and logged
    // The 10000000 asked for is limited to 5000, which bounds the particle storage.
    EXPECT_EQ(t.at(7).count, 5000);
    EXPECT_FALSE(t.count(8));
    EXPECT_EQ(CountInLog("server effect id already exsit: 4"), 1);
    EXPECT_GE(CountInLog("server effect 6 lacks"), 1);
}

TEST_F(EffectMgrTest, DemoServerEffectsSwitchWeatherAndPutEffectsOnActors) {
    UseGameFiles({"res/weather/svreffect.cfg"});
    EffectMgr mgr(&display);
    ASSERT_EQ(mgr.ServerEffects().size(), 4u);
    EXPECT_EQ(mgr.ServerEffects().at(1003).count, 10);
    mgr.ShowServerEffect(nullptr, 1001, 0, 2000);
    ASSERT_NE(mgr.SpecialWeather(), nullptr);
    EXPECT_EQ(mgr.SpecialWeather()->Particles().size(), 120u);
    EXPECT_EQ(mgr.SpecialWeatherName(), "snowstorm");
    // Without an actor this entry does nothing and leaves the running weather's time at 2000.
    mgr.ShowServerEffect(nullptr, 1010, 0, 4000);  // an effect entry without an actor
    EXPECT_EQ(mgr.SpecialWeatherTime(), 2000);
    EXPECT_EQ(mgr.CountObjects(), 0);
    actors.Add(3, 640, 480);
    // The entry now puts an object at the actor's position, with the time passed in as its
    // duration.
    mgr.ShowServerEffect(nullptr, 1010, 3, 4000);
    ASSERT_EQ(mgr.CountObjects(), 1);
    EXPECT_EQ(mgr.GetObject(0)->x, 640);
    EXPECT_EQ(mgr.GetObject(0)->duration, 4000);
    // An unknown id changes nothing, so the snowstorm keeps running.
    mgr.ShowServerEffect(nullptr, 99, 3, 4000);
    EXPECT_EQ(mgr.SpecialWeatherName(), "snowstorm");
}

}  // namespace
}  // namespace effecttest
