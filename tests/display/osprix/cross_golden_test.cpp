// The cross-library draw program on the 2D display and the OpenGL display.
#include "tests/display/cross_draw_program.h"

namespace osprix {
namespace {


class CrossGolden : public ::testing::TestWithParam<crossdraw::Case> {};

TEST_P(CrossGolden, MatchesTheTwoDimensionalDisplay) {
    const crossdraw::Case& c = GetParam();
    test::DisplayFolder folder;
    kestrix::ResetPixelGlyphs(displaytest::GameDir().string());
    kestrix::CDisplayDDraw k(folder.str());
    ASSERT_EQ(k.InitWindowed(nullptr, 0), 0);
    CDisplayGL g(folder.str());
    ASSERT_EQ(g.InitWindowed(test::TestWindow(), 0), 0);
    crossdraw::Pictures pk, pg;
    crossdraw::FillPictures(k, pk);
    crossdraw::FillPictures(g, pg);
    k.Clear(0);
    g.Clear(0);
    c.draw(k, pk);
    c.draw(g, pg);
    std::string first;
    EXPECT_EQ(crossdraw::CountDifferences(c, k, first), 0) << c.name << ": first difference at " << first;
}

INSTANTIATE_TEST_SUITE_P(Table, CrossGolden, ::testing::ValuesIn(crossdraw::kCases),
                         [](const auto& p) { return crossdraw::CaseName(p.param); });

}  // namespace
}  // namespace osprix
