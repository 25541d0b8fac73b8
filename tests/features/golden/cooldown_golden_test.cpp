// The cooldown clock over an item icon drawn by Kestrix.so through the
// display loader, compared pixel for pixel with golden pictures
// (YX_UPDATE_GOLDEN=1 rewrites them): frames 0, 18 and 35, and the flash
// after the end.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/display_loader.h"
#include "features/items/cooldowns.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/frame_clock.h"
#include "world/actor/avatar_res_list.h"
#include "tests/ui/widget/support/golden_compare.h"
#include "world/effect/effect_mgr.h"

namespace cooldown_golden {

namespace fs = std::filesystem;

bool Listed(int32_t id) { return IsAvatarResListed(id); }

class CoolDownGolden : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path game = YX_TEST_GAME_DIR;
        ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
        ASSERT_TRUE(fs::exists(game / kCoolDownImage)) << "the cooldown clock is not built into " << game;
        saved_ = fs::current_path();
        fs::current_path(game);
        ASSERT_TRUE(loader_.Load(0, game.string())) << loader_.Error();
        ASSERT_EQ(0, loader_.InitWindowed(nullptr, 0));
        // The flash is an avatar sprite: its parts load through the avatar loader.
        SetAvatarResListedCheck(&Listed);
        SetAvatarPartContext(&images_, &loader_);
        effects_ = std::make_unique<EffectMgr>(&loader_);
        for (int i = 0; i < 50 && !effects_->GetFlashSprite()->LoadParts(); ++i) GetLoadBudget().Reset(10);
        ClearCoolDowns();
    }
    void TearDown() override {
        ClearCoolDowns();
        effects_.reset();
        SetAvatarPartContext(nullptr, nullptr);
        SetAvatarResListedCheck(nullptr);
        GetLoadBudget() = LoadBudget{};
        fs::current_path(saved_);
    }
    // Four icon cells side by side, each 40 x 40.
    void Cell(int i, int total, int elapsed) {
        const int id = 900 + i;
        SetCoolDownRemaining(id, total);
        TickCoolDowns(elapsed);
        loader_.FillRect(10 + i * 50, 10, 40, 40, 0xFF3C6E3C);
        EXPECT_TRUE(DrawCoolDownMask(id, Rect{10 + i * 50, 10, 40, 40}));
    }

    fs::path saved_;
    DisplayLoader loader_;
    AvatarLoader images_{false};
    std::unique_ptr<EffectMgr> effects_;
};

TEST_F(CoolDownGolden, ClockFramesAndTheFlash) {
    loader_.Clear(0x00203040);
    Cell(0, 3600, 0);     // frame 0
    Cell(1, 3600, 1800);  // frame 18
    Cell(2, 3600, 3599);  // frame 35
    Cell(3, 3600, 3700);  // 100 ms into the flash
    EXPECT_FALSE(DrawCoolDownMask(999, Rect{0, 0, 40, 40}));
    Image* grab = loader_.GrabScreenImage(0, 0, 220, 60);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "cooldown_frames", grab, fs::path(YX_TEST_GAME_DIR).parent_path());
    DestroyImage(&grab);
}

}  // namespace cooldown_golden
