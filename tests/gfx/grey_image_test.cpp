/*
 * Checks the conversion of pictures to grey, the cache that keeps grey versions as display
 * surfaces, and the budget that limits loading by frame rate. The cache is reached through free
 * functions and outlives a single test, so the fixture empties it and unhooks its clock and icon
 * lookup after each one. Two icons of different size are saved beforehand, and the width of a
 * surface tells which was loaded. Time moves only when a test changes the clock.
 */
#include <gtest/gtest.h>

#include "core/avatar_id.h"
#include "gfx/avatar_loader.h"
#include "gfx/frame_clock.h"
#include "gfx/grey_image.h"
#include "gfx/pixel.h"
#include "tests/gfx/avatar_fixture.h"
#include "tests/gfx/fake_display.h"

namespace {

struct TestClock : IFrameClock {
    uint32_t now = 50000;
    uint32_t GetTick() override { return now; }
    uint32_t GetFrameTime() override { return 33; }
};

TEST(GreyImage, PixelConversion) {
    ImagePtr src = MakeImage(4, 1, kImage1555);
    Pixel16(src.get(), 0, 0) = 0x7FFF;  // white, alpha bit clear
    uint8_t a, r, g, b;
    UnpackArgb1555(0x7FFF, &a, &r, &g, &b);
    // Five bits widen by a shift of 3: 31 << 3 = 248, not 255.
    ASSERT_EQ(r, 248);
    // A pixel unpacking to the key colour (32, 128, 144) becomes transparent.
    Pixel16(src.get(), 1, 0) = static_cast<uint16_t>(0x8000 | (4 << 10) | (16 << 5) | 18);
    Pixel16(src.get(), 2, 0) = 0x0000;
    ImagePtr grey = MakeGreyImage(src.get());
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->format, kImage4444);
    // 248 >> 4 = 15, so white still fills every nibble, and the clear alpha bit does not matter.
    EXPECT_EQ(Pixel16(grey.get(), 0, 0), 0xFFFF);
    EXPECT_EQ(Pixel16(grey.get(), 1, 0) >> 12, 0);
    // Black comes out opaque; its source word 0x0000 is not taken for transparent.
    EXPECT_EQ(Pixel16(grey.get(), 2, 0), 0xF000);
    ImagePtr argb = MakeImage(1, 1, kImage4444);
    Pixel16(argb.get(), 0, 0) = 0x7F00;  // half alpha, pure red
    grey = MakeGreyImage(argb.get());
    // red 255: grey = 9798 * 255 / 32768 = 76, 76 >> 4 = 4
    EXPECT_EQ(Pixel16(grey.get(), 0, 0), 0x7444);
    ImagePtr wide = MakeImage(1, 1, kImage8888);
    Pixel32(wide.get(), 0, 0) = 0xFFFFFFFF;
    grey = MakeGreyImage(wide.get());
    // For a 32-bit source an image is still returned, but its pixel stays 0.
    EXPECT_EQ(Pixel16(grey.get(), 0, 0), 0);
    EXPECT_FALSE(MakeGreyImage(nullptr));
}

class GreyCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFrameClock(&clock_);
        gfxtest::MakeAvatar(uint32_t(MakeAvatarId(202, 4201)), 1, 1, 3, 3)->Save(0x10005);
        gfxtest::MakeAvatar(uint32_t(MakeAvatarId(202, 12)), 1, 1, 2, 2)->Save(0x10005);
        // Type 1 has a saved icon, type 2 names icon 999, which has no file here, and other types
        // have no icon.
        SetGreyItemIconLookup([](int type) { return type == 1 ? 12 : type == 2 ? 999 : -1; });
    }
    void TearDown() override {
        // The cache is emptied while display_ still exists, and the clock is unhooked before
        // clock_ is destroyed; a later test would otherwise meet stale surfaces and a dangling
        // pointer.
        ClearGreyImages(&display_);
        SetGreyItemIconLookup(nullptr);
        SetFrameClock(nullptr);
    }
    gfxtest::InGameDir game_;
    TestClock clock_;
    gfxtest::FakeDisplay display_;
    AvatarLoader loader_{false};
};

// A skill's grey icon is kept per level: the same level reuses it, another
// level is another entry, and a skill id never meets an item's entry.
TEST_F(GreyCacheTest, SkillIconsAreCachedBySkillAndLevel) {
    const int one = GetGreySkillIcon(&display_, &loader_, 1, 1, 12);
    ASSERT_NE(one, 0);
    EXPECT_EQ(display_.surfaces[one]->width, 2);
    EXPECT_EQ(GetGreySkillIcon(&display_, &loader_, 1, 1, 12), one);
    EXPECT_EQ(GetGreySkillIcon(nullptr, nullptr, 1, 1, 12), one);  // a cached icon needs no loader
    const int two = GetGreySkillIcon(&display_, &loader_, 1, 2, 12);
    EXPECT_NE(two, one);
    EXPECT_NE(GetGreyItemIcon(&display_, &loader_, 1, 1), one);
    EXPECT_EQ(GetGreySkillIcon(&display_, &loader_, 7, 1, -1), 0);  // no icon
    // Two skill levels and one item; the call without an icon adds no entry.
    EXPECT_EQ(GreyImageCount(), 3u);
    ClearGreyImages(&display_);
    EXPECT_EQ(GreyImageCount(), 0u);
}

TEST_F(GreyCacheTest, ItemIconsAreMadeOnceAndSweptAfterTenSeconds) {
    const int s = GetGreyItemIcon(&display_, &loader_, 1, 0);
    ASSERT_NE(s, 0);
    EXPECT_EQ(display_.surfaces[s]->width, 2);
    EXPECT_EQ(GetGreyItemIcon(&display_, &loader_, 1, 0), s);
    EXPECT_EQ(display_.surfaces.size(), 1u);
    EXPECT_EQ(loader_.GetUseCount(uint32_t(MakeAvatarId(202, 12))), 1);  // our reference went back
    // A missing icon file falls back to icon 4201.
    const int fallback = GetGreyItemIcon(&display_, &loader_, 2, 0);
    ASSERT_NE(fallback, 0);
    EXPECT_EQ(display_.surfaces[fallback]->width, 3);
    EXPECT_EQ(GetGreyItemIcon(&display_, &loader_, 3, 0), 0);  // no such item
    EXPECT_NE(GetGreyItemIcon(&display_, &loader_, 1, 5), s);  // another variant, another entry
    clock_.now += 10000;
    SweepGreyImages(&display_);
    EXPECT_EQ(GreyImageCount(), 3u);  // used exactly 10,000 ms ago: kept
    // The entries are now 12,001 ms old, since all three were last used at tick 50000.
    clock_.now += 2001;
    SweepGreyImages(&display_);
    EXPECT_EQ(GreyImageCount(), 0u);
    EXPECT_EQ(display_.released.size(), 3u);
    const int again = GetGreyItemIcon(&display_, &loader_, 1, 0);
    EXPECT_NE(again, 0);
    EXPECT_EQ(display_.surfaces.size(), 1u);
}

TEST_F(GreyCacheTest, ScreenPicturesByName) {
    display_.screen = MakeImage(10, 10, kImage1555);
    Pixel16(display_.screen.get(), 2, 3) = 0x7FFF;
    EXPECT_EQ(FindGreyPicture("portrait"), 0);
    const int s = GetGreyScreenPicture(&display_, "portrait", 2, 3, 4, 4);
    ASSERT_NE(s, 0);
    EXPECT_EQ(Pixel16(display_.surfaces[s].get(), 0, 0), 0xFFFF);
    EXPECT_EQ(FindGreyPicture("portrait"), s);
    // The name alone is the key: a different rectangle returns the first picture again.
    EXPECT_EQ(GetGreyScreenPicture(&display_, "portrait", 0, 0, 1, 1), s);
    ClearGreyImages(&display_);
    EXPECT_EQ(FindGreyPicture("portrait"), 0);
    EXPECT_TRUE(display_.surfaces.empty());
}

TEST(LoadBudgetTest, ClampsTheFrameRate) {
    LoadBudget b;
    b.Reset(30);
    // The budgets fit 3932160 / rate: 30 gives 131072, 5 is raised to 10 for 393216, and 200 is
    // lowered to 60 for 65536.
    EXPECT_EQ(b.Budget(), 131072u);
    b.Reset(5);
    EXPECT_EQ(b.Budget(), 393216u);
    b.Reset(200);
    EXPECT_EQ(b.Budget(), 65536u);
    // 65535 is one short of the budget; reaching 65536 exactly exhausts it.
    b.Add(65535);
    EXPECT_FALSE(b.Exhausted());
    b.Add(1);
    EXPECT_TRUE(b.Exhausted());
}

}  // namespace
