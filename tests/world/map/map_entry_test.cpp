// Entering the demo maps: the load with its log lines and labels, entering
// the same map again, a failed load, the weather by map, the lazy map
// objects kept 10 seconds out of view, and the ambient sounds by distance.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/map/game_map.h"
#include "gfx/path/region_map.h"
#include "world/effect/effect_mgr.h"
#include "world/map/map_state.h"
#include "tests/world/map/map_fixture.h"

namespace maptest {
namespace {

class MapEntryTest : public MapTest {};

TEST_F(MapEntryTest, EnteringQw0001LoadsTheMapItsLabelsAndLogsTheLoad) {
    Make();
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1)) << Log();
    EXPECT_TRUE(data->mapLoaded());
    EXPECT_STREQ(data->mapIdText(), "qw0001");
    EXPECT_STREQ(data->mapName(), "东门镇");
    const std::string log = Log();
    EXPECT_NE(log.find("ms, mapid: qw0001"), std::string::npos) << log;
    const MapInfo* info = data->gameMap()->GetInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_GT(info->objectCount, 0);
    EXPECT_NE(log.find("loadmap---nobj: " + std::to_string(info->objectCount)), std::string::npos) << log;
    EXPECT_EQ(data->mapState().objects.size(), size_t(info->objectCount));
    EXPECT_EQ(data->mapState().sounds.size(), 2u);
    EXPECT_TRUE(data->regionMap().Loaded());
    ASSERT_EQ(services.music.size(), 1u);
    EXPECT_EQ(services.music[0], (std::vector<int>{1, -1, 0}));

    // Three townspeople from qw0001.npc (the one of the events marked) and
    // the way to qw0002 from qw0001.link at the south field's region.
    const auto& labels = data->mapLabels();
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].kind, kMapLabelNpc);
    EXPECT_EQ(labels[0].name, "王大夫");
    EXPECT_EQ(labels[0].x, 1080);
    EXPECT_EQ(labels[0].y, 820);
    EXPECT_EQ(labels[2].name, "吴掌柜(活动期间出现)");
    EXPECT_EQ(labels[2].refreshType, 1);
    EXPECT_EQ(labels[3].kind, kMapLabelLink);
    EXPECT_EQ(labels[3].name, "西郊");
    EXPECT_EQ(labels[3].x, 1650);
    EXPECT_EQ(labels[3].y, 1250);
    EXPECT_EQ(labels[3].width, 8);
}

TEST_F(MapEntryTest, EnteringTheSameMapAgainKeepsItButRenewsMusicAndName) {
    Make();
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    const GameMapMgr* map = data->gameMap();
    ASSERT_TRUE(data->EnterMap("qw0001", nullptr, 1, 0));
    EXPECT_EQ(CountInLog("loadmap---nobj"), 1);
    EXPECT_EQ(services.music.size(), 2u);
    EXPECT_STREQ(data->mapName(), "No Name");
    EXPECT_EQ(data->gameMap(), map);
    EXPECT_EQ(data->mapLabels().size(), 4u);

    // Another map replaces it: qw0002 has no detailed small map, so no labels.
    ASSERT_TRUE(data->EnterMap("qw0002", "西郊", 2, 1));
    EXPECT_EQ(CountInLog("loadmap---nobj"), 2);
    EXPECT_STREQ(data->mapIdText(), "qw0002");
    EXPECT_TRUE(data->mapLabels().empty());
    EXPECT_TRUE(data->mapState().sounds.empty());

    // A map that is not there: the old one is gone and the entry fails.
    EXPECT_FALSE(data->EnterMap("qw0099", "无", 99, 1));
    EXPECT_FALSE(data->mapLoaded());
    EXPECT_EQ(CountInLog("LoadGameMap error: mapid=qw0099"), 1);
    // And the first map loads again afterwards.
    EXPECT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
}

TEST_F(MapEntryTest, LongIdsAndNamesAreCutToTheirFields) {
    Make();
    const std::string longName(200, 'n');
    EXPECT_FALSE(data->EnterMap("qw0001-and-much-more-than-sixteen", longName.c_str(), 1, 1));
    EXPECT_EQ(CountInLog("LoadGameMap error: mapid=qw0001-and-mu"), 1);
    ASSERT_TRUE(data->EnterMap("qw0001", longName.c_str(), 1, 1));
    EXPECT_EQ(std::string(data->mapName()), longName.substr(0, kMapNameSize - 1));
}

TEST_F(MapEntryTest, TheWeatherFollowsTheMapNumber) {
    Make();
    struct Case {
        int32_t mapWord;
        bool weatherOn;
        bool expectWeather;
    } cases[] = {{37, true, true}, {19, true, true}, {1, true, false}, {37, false, false}};
    for (const Case& c : cases) {
        services.weather = c.weatherOn;
        data->effectMgr()->SetWeather(nullptr);
        ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", c.mapWord, 1));
        EXPECT_EQ(data->effectMgr()->MapWeather() != nullptr, c.expectWeather) << c.mapWord;
    }
}

TEST_F(MapEntryTest, MapDefinitionsTakeTheMapFileForMissingNpcFiles) {
    Put("map/map.def",
        "[MapDef]\r\nMapID = 5\r\nFile = qw0005\r\nName = A\r\n"
        "[MapDef]\r\nMapID = 0\r\nFile = qw0000\r\n"
        "[MapDef]\r\nFile = qwxxxx\r\n"
        "[MapDef]\r\nMapID = 6\r\nFile = qw0006\r\nNpcFile = npc6\r\n"
        "[MapDef]\r\nMapID = 7\r\nName = nofile\r\n"
        "[MapDef]\r\nMapID = 5\r\nFile = qw0055\r\n");
    Make();
    const auto& defs = data->mapState().defs;
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs.at(5).file, "qw0055");  // a later section overwrites
    EXPECT_EQ(defs.at(5).npcFile, "qw0055");
    EXPECT_EQ(defs.at(5).name, "");
    EXPECT_EQ(defs.at(6).npcFile, "npc6");
}

// A view of the map's size around map object i's box.
MapViewRect ViewOn(const MapObjectInfo& o) { return {o.left - 100, o.top - o.elevation - 100, 400, 300}; }
MapViewRect Elsewhere(const MapObjectInfo& o) { return {o.left + o.width + 5000, o.top, 400, 300}; }

TEST_F(MapEntryTest, AnObjectOutOfViewIsKeptTenSecondsAndNotRemade) {
    Make();
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    const MapInfo* info = data->gameMap()->GetInfo();
    const MapObjectInfo& o = info->objects[0];
    auto& slot = data->mapState().objects[0];

    data->UpdateMapObjects(ViewOn(o), 29);
    ASSERT_NE(slot.object, nullptr);
    EXPECT_TRUE(slot.visible);
    const void* made = slot.object.get();

    data->UpdateMapObjects(Elsewhere(o), 29);
    EXPECT_FALSE(slot.visible);
    clock.AdvanceMs(10000);
    data->UpdateMapObjects(Elsewhere(o), 29);
    EXPECT_EQ(slot.object.get(), made);  // exactly 10000 ms: still kept
    data->UpdateMapObjects(ViewOn(o), 29);
    EXPECT_EQ(slot.object.get(), made);  // back in view: the same object
    EXPECT_TRUE(slot.visible);

    data->UpdateMapObjects(Elsewhere(o), 29);
    clock.AdvanceMs(10001);
    data->UpdateMapObjects(Elsewhere(o), 29);
    EXPECT_EQ(slot.object, nullptr);

    // Unloading frees every object.
    data->UpdateMapObjects(ViewOn(o), 29);
    data->UnloadMap();
    EXPECT_TRUE(data->mapState().objects.empty());
    EXPECT_FALSE(data->mapLoaded());
}

TEST(AmbientVolume, FadesFromTheInnerToTheOuterRadius) {
    struct Case {
        int distance, inner, outer;
        float volume;
    } cases[] = {
        {200, 100, 300, 0.5f}, {100, 100, 300, 1.0f}, {0, 100, 300, 1.0f}, {300, 100, 300, 0.0f},
        {450, 100, 300, 0.0f}, {250, 100, 300, 0.25f},
        // Equal radii have no fade: heard inside, not outside.
        {100, 100, 100, 1.0f}, {101, 100, 100, 0.0f}, {0, 0, 0, 1.0f}, {1, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AmbientVolume(c.distance, c.inner, c.outer), c.volume) << c.distance << " " << c.inner;
}

// qw0001's sounds: 11 loops at (1200, 600), radii 100..400; 12 repeats every
// 5000 ms at (600, 500), radii 80..300.
TEST_F(MapEntryTest, AmbientSoundsPlayByDistanceAndStopTenSecondsAfterSilence) {
    px = 1200 + 250;  // 250 from the fountain: volume 0.5
    py = 600;
    Make();
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    Frame(29);
    ASSERT_EQ(services.played.size(), 1u);
    EXPECT_EQ(services.played[0].number, 11);
    EXPECT_EQ(services.played[0].count, 0);  // loops
    EXPECT_FLOAT_EQ(services.played[0].volume, 0.5f);
    const int fountain = services.played[0].handle;
    EXPECT_TRUE(data->mapState().sounds[0].playing);
    EXPECT_FALSE(data->mapState().sounds[1].playing);

    // Walk to the bird (150 from it: volume 1 - 70 / 220) and away from the fountain.
    px = 600 + 150;
    py = 500;
    Frame(29);
    ASSERT_EQ(services.played.size(), 2u);
    EXPECT_EQ(services.played[1].number, 12);
    EXPECT_EQ(services.played[1].count, 1);  // once, then again after the interval
    EXPECT_FLOAT_EQ(services.played[1].volume, 1.0f - 70.0f / 220.0f);
    const int bird = services.played[1].handle;
    EXPECT_FALSE(data->mapState().sounds[0].playing);
    EXPECT_TRUE(services.stopped.empty());  // silent, but kept for a while

    // The call ends; 5000 ms of silence later it sounds again.
    services.StopSound(bird);
    services.stopped.clear();
    for (int i = 0; i < 49; ++i) Frame(100);
    EXPECT_EQ(services.played.size(), 2u);
    Frame(100);
    ASSERT_EQ(services.played.size(), 3u);
    EXPECT_EQ(services.played[2].number, 12);
    EXPECT_EQ(services.played[2].count, 1);

    // The fountain was last heard 5029 ms ago; it is stopped once more than
    // 10000 ms have passed.
    for (int i = 0; i < 49; ++i) Frame(100);  // 9929 ms
    EXPECT_TRUE(services.stopped.empty());
    Frame(100);
    EXPECT_EQ(std::count(services.stopped.begin(), services.stopped.end(), fountain), 1);
    EXPECT_EQ(data->mapState().sounds[0].handle, -1);
}

}  // namespace
}  // namespace maptest

namespace maptest {
namespace {

TEST(FollowCamera, StepsAThirdOfTheDistancePerSecondAtLeastPointThree) {
    struct Case {
        double distance;
        uint32_t ms;
        double moved;
    } cases[] = {{600, 16, 32.0}, {10, 16, 0.5333333333}, {0.5, 16, 0.5}, {1, 16, 0.3},
                  {300, 1000, 1000}};  // the step is not limited to the distance
    for (const Case& c : cases) {
        double x = 0, y = 0;
        FollowCamera(x, y, 0, 0, 0);  // at the target: stays
        EXPECT_EQ(x, 0);
        x = -c.distance;
        FollowCamera(x, y, 0, 0, c.ms);
        EXPECT_NEAR(x + c.distance, c.moved, 1e-6) << c.distance;
        EXPECT_EQ(y, 0);
    }
}

TEST_F(MapEntryTest, TheCameraFollowsThePlayerInsideTheMap) {
    Make();
    data->mapState().view = {0, 0, 1024, 768};
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    px = 100;  // near the corner: the view stays inside the map
    py = 100;
    data->CenterViewOnPlayer();
    EXPECT_EQ(data->viewRect().x, 0);
    EXPECT_EQ(data->viewRect().y, 0);
    px = 1280;
    py = 960;
    for (int i = 0; i < 200; ++i) Frame(29);
    EXPECT_EQ(data->viewRect().x, 1280 - 512);
    EXPECT_EQ(data->viewRect().y, 960 - 384);
    data->SetViewOffset(500, -350);
    EXPECT_EQ(data->mapState().viewOffsetX, 400);
    EXPECT_EQ(data->mapState().viewOffsetY, -300);
}

}  // namespace
}  // namespace maptest
