#include "core/item_id_ranges.h"

#include "core/random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ItemIdRanges, LookupTable) {
    struct Case {
        int id;
        int row;  // -1: no row
        int type;
    };
    const Case cases[] = {
        {1000, -1, 0},     {1001, 0, 0},     {2000, 0, 0},     {2001, 1, 1},
        {5000, 3, 2},      {5001, -1, 0},    {5500, -1, 0},    {6000, -1, 0},
        {6001, 4, 3},      {9599, 6, 1},     {9600, 7, 0},     {9700, 8, 1},
        {20477, 13, 1},    {20478, 24, 0},   {20493, 24, 0},   {20494, 14, 1},
        {21172, 30, 0},    {21173, 20, 1},   {27000, 23, 2},   {27001, 31, 2},
        {55000, 43, 3},    {55001, -1, 0},   {0, -1, 0},       {-5, -1, 0},
        {1, -1, 0},        {0x7FFFFFFF, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(FindItemIdRangeRow(c.id), c.row);
        const ItemIdRange* r = FindItemIdRange(c.id);
        if (c.row < 0) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r, ItemIdRangeTable() + c.row);
            EXPECT_EQ(r->type, c.type);
        }
    }
}

TEST(ItemIdRanges, TableShapeAndOrder) {
    ASSERT_EQ(ItemIdRangeCount(), 44);
    const ItemIdRange* t = ItemIdRangeTable();
    // Spot rows from both halves of the table.
    EXPECT_EQ(t[12].type, 0);
    EXPECT_EQ(t[12].lo, 15001);
    EXPECT_EQ(t[12].hi, 20000);
    EXPECT_EQ(t[43].lo, 52001);
    EXPECT_EQ(t[43].hi, 55000);
    // Every id a row covers is found in that row or an earlier one, and no two
    // rows overlap, so table order never hides a row.
    for (int i = 0; i < ItemIdRangeCount(); ++i) {
        EXPECT_LE(t[i].lo, t[i].hi);
        EXPECT_GE(t[i].type, 0);
        EXPECT_LE(t[i].type, 3);
        for (int id = t[i].lo; id <= t[i].hi; ++id) ASSERT_EQ(FindItemIdRangeRow(id), i) << id;
    }
}

TEST(RandomCode, AlphabetMappingAndLength) {
    EXPECT_EQ(RandomCodeChar(0), 'A');
    EXPECT_EQ(RandomCodeChar(32767), '9');
    // floor(56 * r / 32768): r = 585 is the first draw past 'A'.
    EXPECT_EQ(RandomCodeChar(585), 'A');
    EXPECT_EQ(RandomCodeChar(586), 'B');
    const std::string banned = "LOlo01";
    for (int r = 0; r <= 32767; ++r) ASSERT_EQ(banned.find(RandomCodeChar(r)), std::string::npos) << r;

    char buf[32];
    std::memset(buf, 'x', sizeof buf);
    YxSrand(7);
    EXPECT_EQ(MakeRandomCode(buf, 16), buf);
    EXPECT_EQ(std::strlen(buf), 16u);
    EXPECT_EQ(buf[17], 'x');
    // The same seed gives the same code, draw by draw.
    RandomGenerator g(7);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(buf[i], RandomCodeChar(g.Next()));

    MakeRandomCode(buf, 0);
    EXPECT_EQ(buf[0], '\0');
}
