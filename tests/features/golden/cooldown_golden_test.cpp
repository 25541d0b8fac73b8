// The cooldown clock over an item icon drawn by Kestrix.so through the
// display loader, compared pixel for pixel with golden pictures
// (YX_UPDATE_GOLDEN=1 rewrites them): frames 0, 18 and 35, and the flash
// after the end.
#include <gtest/gtest.h>

#include <filesystem>

#include "features/items/cooldowns.h"
#include "gfx/avatar_sprite.h"
#include "gfx/frame_clock.h"
#include "tests/features/golden/kestrix_case.h"
#include "world/effect/effect_mgr.h"

namespace cooldown_golden {

class CoolDownGolden : public goldentest::KestrixCase {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDisplay({kCoolDownImage}));
        for (int i = 0; i < 50 && !effects_->GetFlashSprite()->LoadParts(); ++i) GetLoadBudget().Reset(10);
        ClearCoolDowns();
    }
    void TearDown() override {
        ClearCoolDowns();
        KestrixCase::TearDown();
    }
    // Four icon cells side by side, each 40 x 40.
    void Cell(int i, int total, int elapsed) {
        const int id = 900 + i;
        SetCoolDownRemaining(id, total);
        TickCoolDowns(elapsed);
        loader_.FillRect(10 + i * 50, 10, 40, 40, 0xFF3C6E3C);
        EXPECT_TRUE(DrawCoolDownMask(id, Rect{10 + i * 50, 10, 40, 40}));
    }
};

TEST_F(CoolDownGolden, ClockFramesAndTheFlash) {
    loader_.Clear(0x00203040);
    Cell(0, 3600, 0);     // frame 0
    Cell(1, 3600, 1800);  // frame 18
    Cell(2, 3600, 3599);  // frame 35
    Cell(3, 3600, 3700);  // 100 ms into the flash
    EXPECT_FALSE(DrawCoolDownMask(999, Rect{0, 0, 40, 40}));
    Golden("cooldown_frames", 0, 0, 220, 60);
}

}  // namespace cooldown_golden
