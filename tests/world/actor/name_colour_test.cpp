// Name colours, stall times, bounded appends, HP shares and the soul-effect
// facing octants: the pure rules the actor drawing is built on.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "world/actor/actor_draw.h"
#include "world/actor/actor_effects.h"
#include "world/actor/player_names.h"

namespace {

TEST(MonsterNameColour, LevelBandsAndCamps) {
    struct Case {
        int player, monster, battleCamp, monsterCamp;
        bool campBattle;
        uint32_t colour;
    };
    const Case cases[] = {
        {50, 40, 0, 0, false, kNameGrey},      // 10 below
        {50, 20, 0, 0, false, kNameGrey},
        {50, 41, 0, 0, false, kNameGreen},     // 9 below
        {50, 49, 0, 0, false, kNameGreen},     // 1 below
        {50, 50, 0, 0, false, kNameYellow},
        {50, 52, 0, 0, false, kNameYellow},    // 2 above
        {50, 53, 0, 0, false, kNameOrange},    // 3 above
        {50, 59, 0, 0, false, kNameOrange},    // 9 above
        {50, 60, 0, 0, false, kNameMagenta},   // 10 above
        {0, 5, 0, 0, false, kNameOrange},      // no main player: level 0
        {INT_MIN, INT_MAX, 0, 0, false, kNameMagenta},  // no overflow at the ends
        {INT_MAX, INT_MIN, 0, 0, false, kNameGrey},
        {50, 40, 1, 1, false, kNameCampBlue},  // same camp
        {50, 40, 1, 2, false, kNameOrange},    // other camp
        {50, 40, 0, 2, false, kNameGrey},      // the player has no camp
        {50, 40, 2, 1, true, kNameOrange},     // camp battle: camp 1 orange
        {50, 40, 1, 2, true, kNameCampBlue},   // camp battle: camp 2 blue
        {50, 40, 0, 2, true, kNameGrey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonsterNameColor(c.player, c.monster, c.battleCamp, c.monsterCamp, c.campBattle), c.colour)
            << c.player << " " << c.monster << " " << c.battleCamp << " " << c.monsterCamp << " " << c.campBattle;
}

TEST(StallTime, MinutesOrHours) {
    char b[16];
    FormatStallTime(b, sizeof b, (1 * 3600 + 2 * 60 + 5) * 1000);
    EXPECT_STREQ(b, "01:02:05");
    FormatStallTime(b, sizeof b, (2 * 60 + 5) * 1000 + 999);
    EXPECT_STREQ(b, "02:05");
    FormatStallTime(b, sizeof b, 0);
    EXPECT_STREQ(b, "00:00");
    FormatStallTime(b, sizeof b, -5);
    EXPECT_STREQ(b, "00:00");
    FormatStallTime(b, sizeof b, INT32_MAX);
    EXPECT_STREQ(b, "596:31:23");
}

TEST(StrCatBounded, AppendsWhatFitsAndTerminates) {
    char b[8] = "ab";
    StrCatBounded(b, sizeof b, "|");
    StrCatBounded(b, sizeof b, "team42");
    EXPECT_STREQ(b, "ab|team");
    StrCatBounded(b, sizeof b, "x");  // full: unchanged
    EXPECT_STREQ(b, "ab|team");
    char full[4] = {'a', 'b', 'c', 'd'};  // no terminator: cut to fit
    StrCatBounded(full, sizeof full, "e");
    EXPECT_STREQ(full, "abc");
    StrCatBounded(nullptr, 4, "x");
    StrCatBounded(b, 0, "x");
    StrCatBounded(b, sizeof b, nullptr);
    EXPECT_STREQ(b, "ab|team");
}

// Appending at a known length gives what StrCatBounded gives, for every
// buffer size from one byte to room for all, and reports the length.
TEST(StrCatBounded, AppendingAtTheKnownLengthIsTheSame) {
    const char* const parts[] = {"开店中的", "", "玩家123", "|", nullptr, "team42"};
    for (int size = 1; size <= 32; ++size) {
        char bounded[32] = {}, known[32] = {};
        int used = 0;
        for (const char* part : parts) {
            StrCatBounded(bounded, size, part);
            used = StrAppendBounded(known, size, used, part);
            ASSERT_EQ(std::memcmp(bounded, known, sizeof bounded), 0) << size;
            EXPECT_EQ(used, int(std::strlen(known))) << size;
        }
    }
    char b[4] = "abc";
    EXPECT_EQ(StrAppendBounded(b, sizeof b, 3, "x"), 3);  // full
    EXPECT_STREQ(b, "abc");
    EXPECT_EQ(StrAppendBounded(nullptr, 4, 0, "x"), 0);
    EXPECT_EQ(StrAppendBounded(b, 0, 0, "x"), 0);
}

TEST(SoulDirection, OctantsFromTheBack) {
    struct Case {
        float angle;
        int d;
        bool front;
    };
    // Octant d = (angle + 247.5) / 45 mod 8; weapon effect A shows its back
    // effect for octants 4..6 (facing right and up).
    const Case cases[] = {{0, 5, false},  {66, 6, false},  {68, 7, true},  {90, 7, true},   {134, 0, true},
                          {180, 1, true}, {225, 2, true},  {270, 3, true}, {292, 3, true},  {294, 4, false},
                          {316, 4, false}, {358, 5, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SoulDirection(c.angle), c.d) << c.angle;
        EXPECT_EQ(WeaponAFrontShown(SoulDirection(c.angle)), c.front) << c.angle;
    }
}

}  // namespace
