// The glyph cell cache and the handle table the accelerated displays share.
#include <gtest/gtest.h>

#include <vector>

#include "display/fonts/glyph_cell_cache.h"
#include "display/fonts/handle_table.h"

namespace {

// Cells of 24 pixels make a grid of 21 x 21 = 441, so the loop below fills it exactly and the next
// new code has to evict one.
TEST(GlyphCellCache, CellsFillRowByRowThenTheLeastRecentIsReused) {
    GlyphCellCache cache(24);
    ASSERT_EQ(cache.Capacity(), 441);
    std::vector<unsigned> rendered;
    auto get = [&](unsigned code, int kind = 0) {
        return cache.Get(code, kind, 24, [&](const GlyphCellCache::Cell&) { rendered.push_back(code); });
    };
    for (unsigned c = 0; c < 441; ++c) get(0x100 + c);
    EXPECT_EQ(rendered.size(), 441u);
    // Entry 22 is row 1, column 1 (22 = 21 + 1), hence 24 pixels in both directions.
    EXPECT_EQ(cache.Peek(0x100 + 22, 0)->x, 24);  // 21 columns of 24
    EXPECT_EQ(cache.Peek(0x100 + 22, 0)->y, 24);
    get(0x100);  // cached: no render, now the most recent
    EXPECT_EQ(rendered.size(), 441u);
    const GlyphCellCache::Cell& fresh = get(0x900);
    EXPECT_EQ(rendered.back(), 0x900u);
    // The cell of 0x101, the least recent, took it.
    EXPECT_EQ(cache.Peek(0x101, 0), nullptr);
    // Column 1 of row 0 is where 0x101, the second code, was put.
    EXPECT_EQ(fresh.x, 24);
    EXPECT_EQ(fresh.y, 0);
    EXPECT_NE(cache.Peek(0x100, 0), nullptr);
    // Reuse replaces an entry, so the count stays at the capacity.
    EXPECT_EQ(cache.Used(), 441);
}

TEST(GlyphCellCache, KindsAreSeparateKeys) {
    GlyphCellCache cache(14);
    int renders = 0;
    const auto& a = cache.Get(0xB0A1, 0, 14, [&](const auto&) { ++renders; });
    // Copied now, so the comparison does not depend on the first reference after another Get.
    const int ax = a.x;
    const auto& b = cache.Get(0xB0A1, 2, 14, [&](const auto&) { ++renders; });
    EXPECT_EQ(renders, 2);
    EXPECT_NE(ax, b.x);
    EXPECT_EQ(cache.Capacity(), 36 * 36);
}

TEST(HandleTable, ZeroIsNoneAndFreedEntriesAreReused) {
    HandleTable<int> table;
    EXPECT_EQ(table.Get(0), nullptr);
    const int a = table.Add(std::make_unique<int>(1));
    const int b = table.Add(std::make_unique<int>(2));
    const int c = table.Add(std::make_unique<int>(3));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(*table.Take(b), 2);
    // Take gives the object away and empties the entry, so a second Take finds nothing.
    EXPECT_EQ(table.Take(b), nullptr);
    EXPECT_EQ(table.Get(b), nullptr);
    EXPECT_EQ(table.Get(-1), nullptr);
    EXPECT_EQ(table.Get(42), nullptr);
    // The freed handle 2 is handed out again before the table grows to 4.
    EXPECT_EQ(table.Add(std::make_unique<int>(4)), b);
    int sum = 0;
    table.ForEach([&](int, int& v) { sum += v; });
    EXPECT_EQ(sum, 1 + 4 + 3);
}

}  // namespace
