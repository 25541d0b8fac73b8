// Avatar description files: depth lists, frame events and the depth sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gfx/avatar_desc.h"
#include "tests/support/logged_test.h"

namespace {

class AvatarDescTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        GetAvatarDescription(0) = AvatarDescription{};
        GetAvatarDescription(1) = AvatarDescription{};
    }
    void Parse(int k, const std::string& text) { ParseAvatarDescriptionText(k, text.data(), text.size()); }
};

const char* const kBody = R"(; body depths
[attack1]
(dir1)
3 1 5 2
(dir8)
2 9 9
[magic]
(magic_frame)
index = 4
(sound_frame)
index = 2
[stand]
(dir5)
1 7
[standg]
(dir5)
1 3
)";

TEST_F(AvatarDescTest, DepthListsAndFrameEvents) {
    Parse(0, kBody);
    const AvatarDescription& d = GetAvatarDescription(1);
    EXPECT_EQ(d.depth[0][4][0].count, 3);
    struct { int part, action, facing, frame, gender, want; } cases[] = {
        {0, 4, 0, 0, 1, 1}, {0, 4, 0, 1, 1, 5}, {0, 4, 0, 2, 1, 2}, {0, 4, 0, 3, 1, 0},  // beyond the list
        {0, 4, 6, 1, 1, 5},   // south-east mirrors south-west's column
        {0, 4, 0, -3, 1, 1},  // a negative frame reads frame 0
        {0, 0, 7, 0, 1, 7}, {0, 0, 7, 0, 0, 3},  // stand for gender 1, standg for gender 0
        {0, 4, 0, 0, 0, 0},   // no attack1g section
        {1, 4, 0, 0, 1, 0},   // another part kind is untouched
    };
    for (auto c : cases)
        EXPECT_EQ(AvatarPartDepth(c.part, c.action, c.facing, c.frame, c.gender), c.want)
            << c.part << " " << c.action << " " << c.facing << " " << c.frame << " " << c.gender;
    EXPECT_EQ(d.depth[0][4][7].count, 2);  // dir8 is read though unused

    EXPECT_EQ(AvatarFrameEvent(7, 3, 1), 0);
    EXPECT_EQ(AvatarFrameEvent(7, 1, 1), 1);
    EXPECT_EQ(AvatarFrameEvent(7, 2, 1), 0xFFFF);
    EXPECT_EQ(AvatarFrameEvent(7, 3, 0), 0xFFFF);   // no magicg section: frame 0 only
    EXPECT_EQ(AvatarFrameEvent(7, 3, -1), 0xFFFF);  // no description for gender -1
    EXPECT_EQ(AvatarFrameEvent(4, 0, 1), 0xFFFF);   // section without subsections: -1, -1
    EXPECT_EQ(AvatarFrameEvent(20, 0, 1), 0xFFFF);
}

TEST_F(AvatarDescTest, CountsAreClampedAndChecked) {
    std::string many = "[run]\n(dir1)\n120";
    for (int i = 0; i < 120; ++i) many += " " + std::to_string(i + 1);
    many += "\n(dir2)\n\n(dir3)\n5 4 4\n(dir4)\n-3 1 2\n";
    Parse(3, many);
    const AvatarDescription& d = GetAvatarDescription(1);
    EXPECT_EQ(d.depth[3][1][0].count, 99);
    EXPECT_EQ(d.depth[3][1][0].values[98], 99);
    EXPECT_EQ(d.depth[3][1][1].count, 0);  // no count at all reads 0
    EXPECT_EQ(d.depth[3][1][2].count, 2);  // only two values were given
    EXPECT_EQ(d.depth[3][1][3].count, 0);
    std::string log = Log();
    EXPECT_NE(log.find("120 depths, only 99 kept"), std::string::npos) << log;
    EXPECT_NE(log.find("missing or bad count"), std::string::npos) << log;
}

TEST_F(AvatarDescTest, SortByDepthIsStableAndMovesAbsentEntriesForward) {
    Parse(0, "[stand]\n(dir4)\n1 5\n");
    Parse(6, "[stand]\n(dir4)\n1 5\n");
    Parse(7, "[stand]\n(dir4)\n1 -2\n");
    int order[15] = {7, 9, 4, 0, 3, 2, 1, 6, 5, 8, 10, 11, 12, 13, 14};
    bool present[15] = {};
    present[0] = present[6] = present[7] = present[4] = true;
    SortPartsByDepth(order, 0, 3, 0, present, 1);
    EXPECT_EQ(std::vector<int>(order, order + 15), (std::vector<int>{7, 9, 4, 3, 2, 1, 5, 8, 10, 11, 12, 13, 14, 0, 6}));
}

// The order is a stable sort by depth: the same as swapping strictly
// greater neighbours until none is left, for random depths (many equal) of
// every part kind, random present parts and shuffled tables.
TEST_F(AvatarDescTest, SortByDepthMatchesAStableNeighbourSwapSort) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        for (int k = 0; k < kAvatarPartKinds; ++k) {
            std::string text = "[stand]\n(dir4)\n3";
            for (int f = 0; f < 3; ++f) text += " " + std::to_string(int(rng() % 7) - 2);
            Parse(k, text + "\n");
        }
        int order[15], expected[15], key[15];
        for (int i = 0; i < 15; ++i) order[i] = i;
        std::shuffle(order, order + 15, rng);
        if (round % 5 == 0) order[rng() % 15] = -1;  // a table entry outside the parts
        bool present[15];
        for (bool& p : present) p = rng() % 3 != 0;
        const int frame = int(rng() % 4);
        for (int i = 0; i < 15; ++i) {
            expected[i] = order[i];
            const int e = order[i];
            key[i] = e >= 0 && e < 15 && present[e] ? AvatarPartDepth(e, 0, 3, frame, 1) : 0;
        }
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int i = 0; i + 1 < 15; ++i)
                if (key[i] > key[i + 1]) {
                    std::swap(key[i], key[i + 1]);
                    std::swap(expected[i], expected[i + 1]);
                    swapped = true;
                }
        }
        SortPartsByDepth(order, 0, 3, frame, present, 1);
        ASSERT_EQ(std::vector<int>(order, order + 15), std::vector<int>(expected, expected + 15)) << "round " << round;
    }
}

TEST_F(AvatarDescTest, LoadReadsTheFilesOfThePartKinds) {
    yxtest::TempDir dir;
    std::filesystem::create_directories(dir / "avatar/npc");
    std::filesystem::create_directories(dir / "avatar/weaponr");
    yxtest::WriteFile(dir / "avatar/npc/npc.ini", kBody);
    yxtest::WriteFile(dir / "avatar/weaponr/weaponr.ini", "[hurt]\n(dir2)\n2 8 9\n");
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Parse(2, "[stand]\n(dir1)\n1 4\n");  // zeroed by the load
    LoadAvatarDescriptions();
    std::filesystem::current_path(old);
    EXPECT_EQ(AvatarPartDepth(0, 4, 0, 1, 1), 5);
    EXPECT_EQ(AvatarPartDepth(6, 11, 1, 1, 1), 9);
    EXPECT_EQ(AvatarPartDepth(2, 0, 0, 0, 1), 0);
    EXPECT_EQ(AvatarFrameEvent(7, 3, 1), 0);
}

}  // namespace
