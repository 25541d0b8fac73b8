// The refine furnace's result panel drawn by Kestrix.so through the display
// loader, compared pixel for pixel with a golden picture (YX_UPDATE_GOLDEN=1
// rewrites it): the furnace, the flash and the result lines of a three-line
// result at 3500, 6000 and 8500 ms on a held clock, and the soil's icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "features/items/refine_furnace.h"
#include "gfx/effect.h"
#include "gfx/frame_clock.h"
#include "tests/features/golden/kestrix_case.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"

namespace furnace_golden {

// The result panel is shown (query 18).
class ResultShown : public GameEventSink {
public:
    int GetGlobalQuery(int index) override { return index == refine::kQueryResult ? 1 : 0; }
};

class FurnaceGolden : public goldentest::KestrixCase {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDisplay({}, false));
        SetEffectContext(&images_, &loader_);
        items_ = std::make_unique<ItemMgr>();
        SetGameEventSink(&sink_);
    }
    void TearDown() override {
        furnace_.reset();
        SetGameEventSink(nullptr);
        items_.reset();
        SetEffectContext(nullptr, nullptr);
        KestrixCase::TearDown();
    }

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
    Golden("furnace_lines", 0, 0, 640, 220);
}

}  // namespace furnace_golden
