// The world's effects drawn by Kestrix.so through the display loader on the
// demo pictures, compared pixel for pixel with golden pictures
// (YX_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/display_loader.h"
#include "core/log.h"
#include "gfx/bitmap.h"
#include "gfx/frame_clock.h"
#include "gfx/scene.h"
#include "tests/ui/widget/support/golden_compare.h"
#include "ui/classes/rich_text.h"
#include "world/effect/broadcast_ticker.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"

namespace {

namespace fs = std::filesystem;

// Differences are written beside the game folder, not into it.
void ExpectGolden(const std::string& name, const Image* image) {
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, name, image, fs::path(YX_TEST_GAME_DIR).parent_path());
}

// A clock that moves only when a case tells it to, so effects timed by it reach the same point in
// each run.
class Clock : public IFrameClock {
public:
    uint32_t GetTick() override { return tick; }
    uint32_t GetFrameTime() override { return frameTime; }
    // The step also becomes the frame time, so code reading the tick and code reading the frame
    // time see the same passage of time.
    void Advance(uint32_t ms) {
        tick += ms;
        frameTime = ms;
    }
    uint32_t tick = 50000, frameTime = 16;
};

// Stands in for the actor manager: the effects look up actors in a table the case fills, with
// player 1 as the main player and no target, pet or attached effects.
class Actors : public IEffectActors {
public:
    std::map<int, EffectActorView> table;
    int CountAttachedEffects() override { return 0; }
    int GetAttachedEffectCount(int) override { return 0; }
    bool HasAttachedEffect(int, const char*) override { return false; }
    int GetMainPlayerId() override { return 1; }
    int GetMainPlayerTargetId() override { return 0; }
    int GetMainPlayerPetId() override { return 0; }
    bool FindActor(int id, EffectActorView& out) override {
        auto it = table.find(id);
        // An unknown id leaves the caller's view untouched.
        if (it == table.end()) return false;
        out = it->second;
        return true;
    }
};

class EffectGolden : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path game = YX_TEST_GAME_DIR;
        ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
        ASSERT_TRUE(fs::exists(game / "res/effect/num1.gsa")) << "the HUD pictures are not built into " << game;
        saved_ = fs::current_path();
        fs::current_path(game);  // the library and the pictures are read from the game folder
        ASSERT_TRUE(loader_.Load(0, game.string())) << loader_.Error();
        ASSERT_EQ(0, loader_.InitWindowed(nullptr, 0));
        SetFrameClock(&clock_);
        SetEffectActors(&actors_);
        RichText::SetDrawDisplay(&loader_);
        // The view's corner is map point (1000, 2000), so an effect at (1200, 2300) belongs at
        // (200, 300) on the screen.
        GetScene().view = Rect{1000, 2000, 800, 600};
        loader_.Clear(0x00203040);
    }
    void TearDown() override {
        // The display, actors and clock are members of the fixture, so the global pointers to them
        // are dropped before they are destroyed.
        RichText::SetDrawDisplay(nullptr);
        SetEffectActors(nullptr);
        SetEffectCallbacks({});
        SetFrameClock(nullptr);
        GetScene().drawList.clear();
        fs::current_path(saved_);
    }
    void Compare(const std::string& name, int x, int y, int w, int h) {
        // Each clip pushed while drawing must have been popped by now; one left behind would cut
        // whatever is drawn next.
        EXPECT_EQ(0u, loader_.ClipDepth());
        Image* grab = loader_.GrabScreenImage(x, y, w, h);
        ExpectGolden(name, grab);
        DestroyImage(&grab);
    }

    fs::path saved_;
    DisplayLoader loader_;
    Clock clock_;
    Actors actors_;
};

TEST_F(EffectGolden, FlyingNumbersOfEveryStyle) {
    HudPainter hud(&loader_);
    for (int style = 0; style <= 5; ++style) {
        // The styles stand side by side, 120 pixels apart: style 0 shows 1234 at x 1070, style 5
        // shows 6789 at x 1670.
        FlyingNumber n(1234 + style * 1111, style, 1000 + 70 + style * 120, 2000 + 200, 0, 0);
        n.Tick(style == 5 ? 500 : 300);
        n.Draw(0, 0, 0, 0);
    }
    Compare("flying_numbers", 0, 60, 800, 180);
}

TEST_F(EffectGolden, SeededSnowAndRain) {
    EffectMgr mgr(&loader_);
    // A fixed seed makes the random weather repeat, without which no pixel comparison could hold.
    mgr.SetWeatherSeed(12345);
    mgr.SetWeather("rawrain");
    for (int i = 0; i < 40; ++i) mgr.Update(25);
    mgr.DrawWeather();
    Compare("weather_rain", 0, 0, 800, 600);
    loader_.Clear(0x00203040);
    mgr.ShowServerEffect("snowflake", 0, 0, 60000);  // the server switches snow on for a minute
    // 200 steps of 50 make 10000 of the 60000 asked for, so the snow is still on when it is drawn.
    for (int i = 0; i < 200; ++i) mgr.Update(50);
    mgr.DrawWeather();
    Compare("weather_snow", 0, 0, 800, 600);
}

TEST_F(EffectGolden, TickerMidScroll) {
    EffectCallbacks cb;
    cb.mousePosition = [](int& x, int& y) {
        // A pointer outside the screen keeps the real mouse from influencing the picture.
        x = y = -1;
        return true;
    };
    SetEffectCallbacks(cb);
    BroadcastTicker ticker;
    ticker.SetDisplay(&loader_, 0);
    ticker.Add(0, "服务器将于今晚维护 Server maintenance tonight");
    ticker.Add(11, "欢迎来到演示世界");
    ticker.Add(3, "Third message");
    // Nothing but Draw moves the ticker on, so the scroll is played frame by frame: 400 steps of
    // 13 ms, 5200 ms in all.
    for (int i = 0; i < 400; ++i) {
        clock_.Advance(13);
        ticker.Draw();
    }
    // The loop's frames lie on top of each other; clearing leaves just the last one to compare.
    loader_.Clear(0x00203040);
    clock_.Advance(13);
    ticker.Draw();
    Compare("ticker_mid_scroll", 160, 90, 460, 26);
}

TEST_F(EffectGolden, NamePlatesOverActors) {
    EffectMgr mgr(&loader_);
    struct A {
        int id, kind, gender, x;
        const char* text;
        int bubbleKind;
    } rows[] = {{1, 0, 0, 1100, "玩家甲", 0}, {2, 0, 1, 1260, "Player B", 0}, {3, 1, 0, 1420, "商人", 0},
                {4, 1, 0, 1580, "龙 Dragon", 2}, {5, 1, 0, 1720, "Cat", 9}};
    for (const A& r : rows) {
        EffectActorView v;
        v.id = r.id;
        v.kind = r.kind;
        v.gender = r.gender;
        v.lifeState = 1;
        v.x = r.x;
        v.y = 2300;
        v.topOffset = 60;
        // The view is stored under the id the head icon gets, which ties the text to a position.
        actors_.table[r.id] = v;
        mgr.SetNpcHeadIcon(r.id, 10000, 0, r.text, false, r.bubbleKind);
    }
    mgr.DrawNpcHeadIcons(1000, 2000);
    // The actors stand at screen y 300, and the band from 140 to 280 takes in what is drawn above
    // them.
    Compare("name_plates", 0, 140, 800, 140);
}

TEST_F(EffectGolden, RippleAt350Ms) {
    CursorRipple ripple(&loader_);
    ripple.AddPoint(1200, 2300);
    clock_.Advance(200);
    ripple.AddPoint(1400, 2300);
    clock_.Advance(150);  // the first mark is 350 ms old, the second 150
    ripple.AddPoint(1600, 2300);
    ripple.Draw(1000, 2000);
    Compare("ripple_350ms", 100, 200, 600, 200);
}

TEST_F(EffectGolden, FadeAt500Ms) {
    EffectMgr mgr(&loader_);
    loader_.FillRect(100, 100, 200, 100, 0xFFFF8000u);
    loader_.FillRect(400, 300, 200, 200, 0xFF00C0FFu);
    mgr.StartFadeIn(1000);
    // Set directly, so the tick stands still: fifty draws of 10 ms bring the fade to 500 of its
    // 1000.
    clock_.frameTime = 10;
    for (int i = 0; i < 50; ++i) {
        // The frames in between draw their fade over a cleared screen.
        loader_.Clear(0x00203040);
        mgr.DrawFadeIn();
    }
    // The loop's clears wiped the rectangles, so they are painted again for the last fade to
    // darken; without the clear, earlier layers of black would add up.
    loader_.Clear(0x00203040);
    loader_.FillRect(100, 100, 200, 100, 0xFFFF8000u);
    loader_.FillRect(400, 300, 200, 200, 0xFF00C0FFu);
    mgr.DrawFadeIn();  // elapsed 500: black of alpha 128 over the scene
    Compare("fade_500ms", 0, 0, 800, 600);
}

}  // namespace
