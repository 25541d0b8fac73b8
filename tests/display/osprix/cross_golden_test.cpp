// The cross-library draw program on the 2D display and the OpenGL display:
// with the blend program exactly, with GL's own blending (drivers without
// the program) within the cases' tolerances.
#include "tests/display/cross_draw_program.h"

namespace osprix {
namespace {

// Draws one case on both displays and counts the pixels that differ.
void ExpectCaseMatches(const crossdraw::Case& c, bool program) {
    test::BlendProgramAllowed allowed(program);
    test::DisplayFolder folder;
    kestrix::ResetPixelGlyphs(displaytest::GameDir().string());
    kestrix::CDisplayDDraw k(folder.str());
    ASSERT_EQ(k.InitWindowed(nullptr, 0), 0);
    CDisplayGL g(folder.str());
    ASSERT_EQ(g.InitWindowed(test::TestWindow(), 0), 0);
    ASSERT_EQ(g.DrawsExactly(), program);
    crossdraw::Pictures pk, pg;
    crossdraw::FillPictures(k, pk);
    crossdraw::FillPictures(g, pg);
    k.Clear(0);
    g.Clear(0);
    c.draw(k, pk);
    c.draw(g, pg);
    std::string first;
    EXPECT_EQ(crossdraw::CountDifferences(c, k, first, program), 0) << c.name << ": first difference at " << first;
}

class CrossGolden : public ::testing::TestWithParam<crossdraw::Case> {};

TEST_P(CrossGolden, MatchesTheTwoDimensionalDisplay) { ExpectCaseMatches(GetParam(), true); }

std::vector<crossdraw::Case> OsprixCases(bool fixedFunction) {
    std::vector<crossdraw::Case> cases;
    for (const crossdraw::Case& c : crossdraw::kCases)
        if (c.osprix && (!fixedFunction || c.fixedFunction)) cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, CrossGolden, ::testing::ValuesIn(OsprixCases(false)),
                         [](const auto& p) { return crossdraw::CaseName(p.param); });

class CrossGoldenFixedFunction : public ::testing::TestWithParam<crossdraw::Case> {};

TEST_P(CrossGoldenFixedFunction, MatchesTheTwoDimensionalDisplay) { ExpectCaseMatches(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Table, CrossGoldenFixedFunction, ::testing::ValuesIn(OsprixCases(true)),
                         [](const auto& p) { return crossdraw::CaseName(p.param); });

}  // namespace
}  // namespace osprix
