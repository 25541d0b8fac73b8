// The cross-library draw program on the 2D display and the Direct3D-shaped
// display, at the tolerances the OpenGL display meets.
#include "tests/display/cross_draw_program.h"
#include "tests/display/merlix/merlix_test_util.h"

namespace merlix {
namespace {


std::vector<crossdraw::Case> SharedCases() {
    std::vector<crossdraw::Case> cases;
    for (const crossdraw::Case& c : crossdraw::kCases)
        if (c.merlix) cases.push_back(c);
    return cases;
}

class CrossGolden : public test::DeviceSettings, public ::testing::WithParamInterface<crossdraw::Case> {};

TEST_P(CrossGolden, MatchesTheTwoDimensionalDisplay) {
    const crossdraw::Case& c = GetParam();
    test::DisplayFolder folder;
    kestrix::ResetPixelGlyphs(displaytest::GameDir().string());
    kestrix::CDisplayDDraw k(folder.str());
    ASSERT_EQ(k.InitWindowed(nullptr, 0), 0);
    CDisplayDX8 m(folder.str());
    ASSERT_EQ(m.InitWindowed(test::TestWindow(), 0), 0);
    m.SetTextureTileSize(1024);
    crossdraw::Pictures pk, pm;
    crossdraw::FillPictures(k, pk);
    crossdraw::FillPictures(m, pm);
    k.Clear(0);
    m.Clear(0);
    c.draw(k, pk);
    c.draw(m, pm);
    // With the blend program every case is exact at 5-6-5.
    ASSERT_TRUE(m.Device()->DrawsExactly());
    std::string first;
    EXPECT_EQ(crossdraw::CountDifferences(c, k, first, true), 0) << c.name << ": first difference at " << first;
}

INSTANTIATE_TEST_SUITE_P(Table, CrossGolden, ::testing::ValuesIn(SharedCases()),
                         [](const auto& p) { return crossdraw::CaseName(p.param); });

}  // namespace
}  // namespace merlix
