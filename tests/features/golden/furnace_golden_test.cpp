// The refine furnace's result panel drawn by Kestrix.so through the display
// loader, compared pixel for pixel with a golden picture (YX_UPDATE_GOLDEN=1
// rewrites it): the furnace, the flash and the result lines of a three-line
// result at 3500, 6000 and 8500 ms on a held clock, and the soil's icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/display_loader.h"
#include "features/items/refine_furnace.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/effect.h"
#include "gfx/frame_clock.h"
#include "tests/ui/widget/support/golden_compare.h"
#include "world/actor/avatar_res_list.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"

namespace furnace_golden {

namespace fs = std::filesystem;

bool Listed(int32_t id) { return IsAvatarResListed(id); }

// The result panel is shown (query 18).
class ResultShown : public GameEventSink {
public:
    int GetGlobalQuery(int index) override { return index == refine::kQueryResult ? 1 : 0; }
};

class FurnaceGolden : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path game = YX_TEST_GAME_DIR;
        ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
        saved_ = fs::current_path();
        fs::current_path(game);
        ASSERT_TRUE(loader_.Load(0, game.string())) << loader_.Error();
        ASSERT_EQ(0, loader_.InitWindowed(nullptr, 0));
        SetAvatarResListedCheck(&Listed);
        SetAvatarPartContext(&images_, &loader_);
        SetEffectContext(&images_, &loader_);
        items_ = std::make_unique<ItemMgr>();
        SetGameEventSink(&sink_);
    }
    void TearDown() override {
        furnace_.reset();
        SetGameEventSink(nullptr);
        items_.reset();
        SetEffectContext(nullptr, nullptr);
        SetAvatarPartContext(nullptr, nullptr);
        SetAvatarResListedCheck(nullptr);
        GetLoadBudget() = LoadBudget{};
        fs::current_path(saved_);
    }

    fs::path saved_;
    DisplayLoader loader_;
    AvatarLoader images_{false};
    std::unique_ptr<ItemMgr> items_;
    ResultShown sink_;
    std::unique_ptr<RefineFurnace> furnace_ = std::make_unique<RefineFurnace>();
};

TEST_F(FurnaceGolden, ThreeLinesAtTheirTimesAndTheSoil) {
    // Three labelled gains; the result arrived at tick 0.
    const uint8_t record[] = {3, 47, 12, 0, 34, 30, 0, 36, 25, 0};
    furnace_->OnRefineResult(1010, record, sizeof record);
    ASSERT_EQ(furnace_->lines().size(), 3u);
    loader_.Clear(0x00203040);
    const uint32_t times[] = {3500, 6000, 8500};
    for (int i = 0; i < 3; ++i) {
        const int x = 10 + i * 210;
        loader_.FillRect(x, 10, 200, 150, 0xFF182030);
        for (int kind : {refine::kDrawFurnace, refine::kDrawItem})
            furnace_->DrawRefineResult(kind, x + 4, 20, 60, 90, &loader_, times[i]);
        furnace_->DrawRefineResult(refine::kDrawLines, x + 60, 40, 140, 66, &loader_, times[i]);
        EXPECT_EQ(furnace_->shownLine(), i) << times[i];
    }
    EXPECT_FALSE(furnace_->pending());
    loader_.FillRect(10, 170, 40, 40, 0xFF101820);
    furnace_->DrawRefineSoil(10, 170, 40, 40);
    Image* grab = loader_.GrabScreenImage(0, 0, 640, 220);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "furnace_lines", grab, fs::path(YX_TEST_GAME_DIR).parent_path());
    DestroyImage(&grab);
}

}  // namespace furnace_golden
