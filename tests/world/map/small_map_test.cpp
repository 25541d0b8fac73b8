// The round small map: the cell position under it, clicks turned into map
// points, and tooltips over the labels of qw0001.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx/map/game_map.h"
#include "tests/gfx/fake_display.h"
#include "tests/world/map/map_fixture.h"
#include "ui/script/script_host.h"
#include "world/atp_functions.h"
#include "world/map/map_state.h"

namespace maptest {
namespace {

class TextDisplay : public gfxtest::FakeDisplay {
public:
    int DrawTextBox(int x, int y, int, int, const char* text, int size, int, unsigned colour, unsigned flags) override {
        texts.push_back({x, y, text ? text : "", size, colour, flags});
        return 0;
    }
    struct Text {
        int x, y;
        std::string text;
        int size;
        unsigned colour, flags;
    };
    std::vector<Text> texts;
};

class SmallMapTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        Make();
        data->SetDisplay(&display);
        ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    }
    void TearDown() override {
        data.reset();
        MapTest::TearDown();
    }
    TextDisplay display;
};

TEST_F(SmallMapTest, TheCellPositionIsWrittenUnderTheMapWithItsShadow) {
    data->DrawSmallMap(800, 20, 160, 160, 0, 1);
    ASSERT_EQ(display.texts.size(), 2u);
    EXPECT_EQ(display.texts[0].text, "32/24");  // 1280 / 40, 960 / 40
    EXPECT_EQ(display.texts[0].x, 686);
    EXPECT_EQ(display.texts[0].colour, 0xFF000000u);
    EXPECT_EQ(display.texts[1].x, 685);
    EXPECT_EQ(display.texts[1].y, 43);
    EXPECT_EQ(display.texts[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(data->mapState().smallZoom, 1.0f);
    data->DrawSmallMap(800, 20, 160, 160, 0, 0);
    EXPECT_EQ(data->mapState().smallZoom, 0.5f);
}

TEST_F(SmallMapTest, ClicksAndTipsMapBackToThePlayersSurroundings) {
    data->DrawSmallMap(800, 20, 160, 160, 0, 1);
    const MapInfo* info = data->gameMap()->GetInfo();
    const float sx = info->smallMapScaleX, sy = info->smallMapScaleY;
    ASSERT_GT(sx, 0);
    // The centre of the widget is the player.
    int x = 80, y = 80;
    data->SmallMapToWorld(x, y);
    EXPECT_EQ(x, 1280);
    EXPECT_EQ(y, 960);
    // The label of 王大夫 (1080, 820) on the small map.
    const int offX = static_cast<int>(1280 / sx - 80), offY = static_cast<int>(960 / sy - 80);
    const int lx = static_cast<int>(1080 / sx) - offX, ly = static_cast<int>(820 / sy) - offY;
    const char* tip = data->GetSmallMapTip(lx, ly);
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip, "王大夫");
    EXPECT_EQ(data->GetSmallMapTip(lx + 40, ly + 40), nullptr);
}

TEST_F(SmallMapTest, TheMapViewIsTheSmallMapInTheWidgetsRectangle) {
    // A map widget at half scale: the map drawn at the rectangle's corner.
    data->DrawMapView(10, 30, 200, 120, 1, 0);
    bool atCorner = false;
    for (const auto& d : display.draws) atCorner = atCorner || (d.x == 10 && d.y == 30);
    EXPECT_TRUE(atCorner) << display.draws.size() << " draws, none at the rectangle's corner";
    ASSERT_EQ(display.texts.size(), 2u);
    EXPECT_EQ(display.texts[1].text, "32/24");
    // Clicks and tips on it map back around the player through its size.
    EXPECT_EQ(data->mapState().smallZoom, 0.5f);
    EXPECT_EQ(data->mapState().smallWidth, 200);
    int x = 100, y = 60;
    data->SmallMapToWorld(x, y);
    EXPECT_EQ(x, 1280);
    EXPECT_EQ(y, 960);
    data->DrawMapView(10, 30, 200, 120, 0, 1);
    EXPECT_EQ(data->mapState().smallZoom, 1.0f);
}

// The test agent's diagram question: the switch on and a sketch map for the
// current map's file.
TEST_F(SmallMapTest, TheTestAgentSeesTheSketchMapOfTheCurrentMap) {
    ScriptHost host;
    RegisterAtpFunctions(host);
    AtpGameHost agent(host, nullptr);
    data->SetMapDiagramOn(true);
    EXPECT_EQ(agent.RunScript("ret = GetDiagram()"), 0) << "the town has no sketch map";
    data->SetMapDiagramOn(false);
    std::filesystem::create_directories(dir_.path() / "res" / "sketchmap");
    std::filesystem::copy_file(yxtest::GameDir() / "res" / "sketchmap" / "qw0118.gsa",
                               dir_.path() / "res" / "sketchmap" / "qw0001.gsa");
    EXPECT_EQ(agent.RunScript("ret = GetDiagram()"), 0) << "entering the map hid the picture";
    data->SetMapDiagramOn(true);
    EXPECT_EQ(agent.RunScript("ret = GetDiagram()"), 1);
    data->SetMapDiagramOn(false);
    EXPECT_EQ(agent.RunScript("ret = GetDiagram()"), 0);
    // Entering a map, even the same one, hides the picture again.
    data->SetMapDiagramOn(true);
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    EXPECT_EQ(agent.RunScript("ret = GetDiagram()"), 0);
}

TEST_F(SmallMapTest, WithoutAMapNeitherViewDrawsOrChangesState) {
    auto empty = std::make_unique<GameData>(services);
    empty->SetDisplay(&display);
    empty->DrawMapView(0, 0, 100, 100, 1, 1);
    empty->DrawSmallMap(0, 0, 100, 100, 0, 1);
    EXPECT_TRUE(display.draws.empty());
    EXPECT_TRUE(display.texts.empty());
    EXPECT_EQ(empty->mapState().smallWidth, 0);
}

}  // namespace
}  // namespace maptest
