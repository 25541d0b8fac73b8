// What the game data lays over a frame on its own: the darkness of the dark
// maps, which closes in on the player, and the play-time notice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx/avatar_sprite.h"
#include "gfx/scene.h"
#include "tests/gfx/fake_display.h"
#include "tests/world/map/map_fixture.h"

namespace maptest {
namespace {

class OverlayDisplay : public gfxtest::FakeDisplay {
public:
    struct Box {
        int x, y, w, h;
        unsigned colour;
        std::string text;
        bool operator==(const Box& o) const {
            return x == o.x && y == o.y && w == o.w && h == o.h && colour == o.colour && text == o.text;
        }
    };
    void DrawPolygonShaded(int count, const float* points, const unsigned* colours) override {
        ASSERT_EQ(count, 4);
        polygons.push_back({points, points + 8});
        colourSets.push_back({colours, colours + 4});
    }
    void FillRect(int x, int y, int w, int h, unsigned c) override { boxes.push_back({x, y, w, h, c, "fill"}); }
    void DrawRect(int x, int y, int w, int h, unsigned c) override { boxes.push_back({x, y, w, h, c, "rect"}); }
    int DrawTextBox(int x, int y, int w, int h, const char* text, int size, int, unsigned c, unsigned) override {
        EXPECT_EQ(size, 12);
        boxes.push_back({x, y, w, h, c, text});
        return 0;
    }
    std::vector<std::vector<float>> polygons;
    std::vector<std::vector<unsigned>> colourSets;
    std::vector<Box> boxes;
};

class MapOverlaysTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        Make();
        data->SetDisplay(&display);
    }
    void TearDown() override {
        data.reset();
        MapTest::TearDown();
    }
    OverlayDisplay display;
};

TEST(DarknessColorTest, TheFartherFromThePlayerTheDarker) {
    struct Case {
        float px, py, vx, vy;
        unsigned want;
    } const cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f, 0x00202040u},  // on the player: clear
        {0.5f, 0.5f, 0.0f, 0.0f, 0xE1202040u},  // (0.5 + 0.25) x 10 + 1 = 8.5: 30 of light
        {0.5f, 0.5f, 0.5f, 0.0f, 0xD5202040u},  // up counts twice: 0.5 x 10 + 1 = 6: 42
        {0.5f, 0.5f, 0.0f, 0.5f, 0xB7202040u},  // across: 0.25 x 10 + 1 = 3.5: 72
        {0.0f, 0.0f, 1.0f, 1.0f, 0xF7202040u},  // 31: 8 of light
        {NAN, 0.5f, 0.5f, 0.5f, 0xFF202040u},   // no number: all dark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.px << "," << c.py << " " << c.vx << "," << c.vy);
        EXPECT_EQ(DarknessColor(c.px, c.py, c.vx, c.vy), c.want);
    }
}

// Squares of 50 pixels cover the 800 x 600 screen row by row (17 x 13), only
// on the dark maps and only on the accelerated displays with fog on.
TEST_F(MapOverlaysTest, TheDarkMapsAreCoveredInSquaresOnlyWithFogOnAnAcceleratedDisplay) {
    struct Case {
        int map;
        bool fog, driver;
        size_t polygons;
    } const cases[] = {
        {918, true, true, 0},   {919, true, true, 221}, {923, true, true, 221}, {924, true, true, 0},
        {20502, true, true, 221}, {919, false, true, 0}, {919, true, false, 0}, {1, true, true, 0},
    };
    SetGameState(kStateInGame);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "map " << c.map << " fog " << c.fog << " driver " << c.driver);
        services.fog = c.fog;
        services.driver = c.driver;
        ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", c.map, 1));
        display.polygons.clear();
        display.colourSets.clear();
        data->Draw();
        ASSERT_EQ(display.polygons.size(), c.polygons);
        if (c.polygons == 0) continue;
        EXPECT_EQ(display.polygons.front(), (std::vector<float>{0, 0, 50, 0, 50, 50, 0, 50}));
        EXPECT_EQ(display.polygons[1], (std::vector<float>{50, 0, 100, 0, 100, 50, 50, 50}));
        EXPECT_EQ(display.polygons.back(), (std::vector<float>{800, 600, 850, 600, 850, 650, 800, 650}));
        // Each corner takes the colour of its own place as seen from the player.
        const MapViewRect& v = data->viewRect();
        const float ppx = float(px - v.x) / 800.0f, ppy = float(py - v.y) / 600.0f;
        const std::vector<float>& q = display.polygons[40];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(display.colourSets[40][size_t(i)], DarknessColor(ppx, ppy, q[size_t(2 * i)] / 800.0f, q[size_t(2 * i + 1)] / 600.0f));
    }
}

// The frame tells the scene whose sprite the see-through scenery is tested
// against: without a main player none, whatever an earlier frame left.
TEST_F(MapOverlaysTest, WithoutAMainPlayerTheFrameLeavesTheSceneNoPlayerSprite) {
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    ASSERT_EQ(data->mainPlayer(), nullptr);
    AvatarSprite earlier;
    GetScene().playerSprite = &earlier;
    EXPECT_TRUE(data->DrawMapFrame());
    EXPECT_EQ(GetScene().playerSprite, nullptr);
}

TEST_F(MapOverlaysTest, ThePlayTimeNoticeShowsItsLevelsTextInTheGameOnly) {
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    SetGameState(kStateInGame);
    std::vector<std::string> texts;
    for (int level : {1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(level);
        data->SetFatigueLevel(level);
        display.boxes.clear();
        data->Draw();
        ASSERT_EQ(display.boxes.size(), 4u);
        EXPECT_EQ(display.boxes[0], (OverlayDisplay::Box{580, 315, 200, 85, 0x80101010u, "fill"}));
        EXPECT_EQ(display.boxes[1], (OverlayDisplay::Box{580, 315, 200, 85, 0xFFFF0000u, "rect"}));
        const std::string text = display.boxes[2].text;
        EXPECT_EQ(display.boxes[2], (OverlayDisplay::Box{584, 319, 192, 77, 0xFF000000u, text}));
        EXPECT_EQ(display.boxes[3], (OverlayDisplay::Box{583, 318, 192, 77, 0xFFFFFF00u, text}));
        texts.push_back(text);
    }
    // Levels 3 and 4 share a text, and so does everything from 5 on.
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[1], texts[2]);
    EXPECT_EQ(texts[2], texts[3]);
    EXPECT_NE(texts[3], texts[4]);
    EXPECT_EQ(texts[4], texts[5]);

    // Only in the game: leaving draws no notice, and the level goes with the world.
    SetGameState(kStateLeaving, kLeaveToLogin, kLogoutPending);
    display.boxes.clear();
    data->Draw();
    EXPECT_TRUE(display.boxes.empty());
    SetGameState(kStateInGame);
    data->OnLeaveWorld();
    EXPECT_EQ(data->fatigueLevel(), 0);
    display.boxes.clear();
    data->Draw();
    EXPECT_TRUE(display.boxes.empty());
}

}  // namespace
}  // namespace maptest
