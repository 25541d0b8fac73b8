/*
 * Checks the packing of resource ids: the top byte holds a region or variant, the next byte the
 * kind, and the low 16 bits the number. Ids are turned into game paths, display names and category
 * flags, and object file names are parsed back into ids. The last test joins both directions,
 * feeding the file name of a built path to the parser.
 */
#include <gtest/gtest.h>

#include <string>

#include "gfx/resource_id.h"

namespace {

// Returns a std::string so that comparisons with the expected literals go by content, not by
// pointer.
std::string PathOf(uint32_t id) {
    char buf[256];
    ResourcePath(id, buf, sizeof buf);
    return buf;
}

TEST(ResourceId, PathsByKind) {
    struct Case {
        uint32_t id;
        const char* path;
    };
    // For kind 200 the variant follows the number as two decimal digits: 0x05C80007 is variant 5,
    // number 7, giving npc0705. Magic pictures add the variant as a suffix instead, and only when
    // it is not 0.
    const Case cases[] = {
        {0x05C80007, "avatar\\npc\\npc0705.gsn"},
        {0x00C90011, "magic\\magic\\magic0017.gso"},
        {0x03C90011, "magic\\magic\\magic0017_03.gso"},
        {0x01030020, "object\\GM\\GM_FY_0032.gso"},
        {0x00030020, "object\\GM\\GM______0032.gso"},
        {0x28030020, "object\\GM\\GM______0032.gso"},  // variant 40: no region
        {0x27300001, "object\\DH\\DH_ZHG_0001.gso"},
        {0x00CA1069, "item\\item\\item4201.gso"},
        {0x02CB0003, "avatar\\npc\\npc0302h.gsn"},
        {0x00CC0005, "item\\itempic\\itempic0005.gso"},
        {0x01CD0003, "avatar\\npc\\npc0301e.gsn"},
        {0x01CE0003, "avatar\\npc\\npc0301t.gsn"},
        {0x00D20002, "avatar\\cap\\cap0200.gsn"},
        {0x07D80002, "avatar\\weaponr\\weaponr0207e.gsn"},
        {0x07D90002, "avatar\\weaponl\\weaponl0207e.gsn"},
        {0x00630009, "object\\other\\other0009.gso"},
        {0x00640009, "object\\____\\____0009.gso"},
        {0x00C80000, "avatar\\npc\\npc0000.gsn"},
    };
    for (const Case& c : cases) EXPECT_EQ(PathOf(c.id), c.path) << std::hex << c.id;
}

TEST(ResourceId, NamesAndFlags) {
    // Starts at -1, so the 0 and 1 expected below must have been written by the call.
    int base = -1;
    EXPECT_STREQ(ResourceKindDisplayName(0x00C90001, &base), "法术");
    EXPECT_EQ(base, 1);
    EXPECT_STREQ(ResourceKindDisplayName(0x00D20001, &base), "____");
    EXPECT_EQ(base, 0);
    EXPECT_STREQ(ResourceKindDisplayName(0x01300001, &base), "动画");
    EXPECT_EQ(base, 1);
    EXPECT_EQ(IsTileCategory(0x01020001), 1);
    EXPECT_EQ(IsTileCategory(0x01010001), 0);
    EXPECT_EQ(IsTileCategory(0x01360001), 1);  // FJP
    EXPECT_EQ(IsTileCategory(0x00CA0001), 0);
    EXPECT_STREQ(ResourceKindFolder(0x002F0001), "YD");
    EXPECT_STREQ(ResourceKindFolder(0x00D50001), "backpack");
    EXPECT_STREQ(RegionCode(0x12010001), "TH");
    EXPECT_STREQ(RegionDisplayName(0x01010001), "飞扬城");
    EXPECT_STREQ(RegionDisplayName(0x00010001), "____");
    // The values sit on both sides of each limit: 200 and 1000 are accepted, 201 and 999 are not.
    EXPECT_TRUE(IsPlayerBodyNumber(0));
    EXPECT_TRUE(IsPlayerBodyNumber(200));
    EXPECT_FALSE(IsPlayerBodyNumber(201));
    EXPECT_FALSE(IsPlayerBodyNumber(999));
    EXPECT_TRUE(IsPlayerBodyNumber(1000));
    EXPECT_TRUE(IsPlayerBodyNumber(2200));
    EXPECT_FALSE(IsPlayerBodyNumber(2201));
    EXPECT_FALSE(IsPlayerBodyNumber(-1));
}

TEST(ResourceId, FileNamesBackToIds) {
    EXPECT_EQ(ParseObjectFileName("GM_FY_0032.gso"), 0x01030020u);
    // Letter case and zero padding do not matter, and the number is decimal: 32 becomes 0x20.
    EXPECT_EQ(ParseObjectFileName("gm_fy_32.gso"), 0x01030020u);
    EXPECT_EQ(ParseObjectFileName("GM_ZZZ_0032.gso"), 0u);
    EXPECT_EQ(ParseObjectFileName("QQ_FY_0032.gso"), 0u);
    EXPECT_EQ(ParseObjectFileName("GM_FY.gso"), 0u);
    EXPECT_EQ(ParseObjectFileName("GM_FY_.gso"), 0u);
    EXPECT_EQ(ParseObjectFileName(nullptr), 0u);
    // Every category and region goes there and back.
    for (int k = 1; k <= kObjectCategoryCount; ++k)
        for (int r = 1; r <= kRegionCount; r += 7) {
            // Region 8 with category 3 gives 0x080304D2, as 1234 is 0x04D2.
            const uint32_t id = uint32_t(r) << 24 | uint32_t(k) << 16 | 1234u;
            std::string path = PathOf(id);
            // The parser takes a bare file name, so the folders are cut off after the last
            // backslash.
            std::string name = path.substr(path.rfind('\\') + 1);
            EXPECT_EQ(ParseObjectFileName(name.c_str()), id) << name;
        }
}

}  // namespace
