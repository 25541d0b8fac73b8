/*
 * Exercises the terrain tables: packed tile codes, shape links, terrain sets, the binary shape
 * file and the loading of a whole data folder. The parsers and loaders return a status and leave
 * their results in global tables, which the cases read and sometimes edit directly. Link text is
 * parsed before set text, because a set's bases are derived from the links it names. The shape
 * file case saves the table, resets it and loads it back, so what it then reads must have come
 * from the file.
 */
#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "core/error_log.h"
#include "gfx/terrain.h"
#include "gfx/tile_image.h"
#include "tests/gfx/avatar_fixture.h"
#include "tests/support/logged_test.h"

namespace {

class TerrainTest : public yxtest::LoggedTest {
protected:
    // Set-up and tear-down mirror each other: the tile image table is created after the base
    // fixture and released before it.
    void SetUp() override {
        LoggedTest::SetUp();
        TileImagesInit();
    }
    void TearDown() override {
        TileImagesShutdown();
        LoggedTest::TearDown();
    }
    static void Links(const char* text) { ParseTerrainLinks(text, int(std::strlen(text))); }
    // n picks the [fileNN] section to read; sections with another number are left alone.
    static int Sets(const char* text, int n = 0) { return ParseTerrainSets(text, int(std::strlen(text)), n); }
    gfxtest::InGameDir game_;
};

TEST_F(TerrainTest, TileCodes) {
    // Plain shapes sit in bits 8 to 15, with the variant in the low byte: 0x0305 is shape 3,
    // variant 5.
    EXPECT_EQ(TileCodeShape(0x0305), 3);
    // Link shapes use the bits above: bits 20 to 27 hold the link's position plus one and bits 16
    // to 19 the corners. 0x110005 has 1 and 1, so the shape is 32 + 0 * 16 + 1 = 33.
    EXPECT_EQ(TileCodeShape(0x110005), 33);
    Links("0 0 1\r\n");
    // 543 is the last record, 32 + 31 * 16 + 15, so its code must carry 32 and 15. The variant is
    // drawn anew on each call, hence the loop and the range check on the low byte.
    g_TerrainShapes[543].variantCount = 2;
    for (int i = 0; i < 20; ++i) {
        const int32_t code = MakeTileCode(543);
        EXPECT_EQ((code >> 20) & 0xFF, 32);
        EXPECT_EQ((code >> 16) & 0xF, 15);
        EXPECT_LE(code & 0xFF, 1);
        EXPECT_EQ(TileCodeShape(code), 543);
    }
    g_TerrainShapes[3].variantCount = 2;
    g_TerrainShapes[3].variants[0][1] = 40;
    g_TerrainShapes[3].variants[1][1] = 41;
    // The second argument picks one of the variant's four tiles: variant 1, tile 1 is the 41
    // stored above.
    EXPECT_EQ(TileImageForCode(0x0301, 1), 41);
    EXPECT_EQ(TileImageForCode(0x0302, 1), 40);  // variant = count: variant 0
    // Link field 255 would mean record 32 + 254 * 16 = 4096, while the table ends at 543; the
    // lookup answers -1 and the hollow test below answers 0.
    EXPECT_EQ(TileImageForCode(0x0FF00000, 0), -1);  // decodes past the table
    EXPECT_EQ(IsTileCodeHollow(0x0FF00000, 0), 0);
    g_TileImages.slots[41].hollow = 1;
    EXPECT_EQ(IsTileCodeHollow(0x0301, 1), 1);
    EXPECT_EQ(IsTileCodeHollow(0x110000, 1), 0);
    // Ordinary and special variants.
    TerrainShape& s = g_TerrainShapes[5];
    s.variantCount = 5;
    // Special variants take the end of the list: with 5 variants of which 2 are special, ordinary
    // codes use 0 to 2 and special codes 3 and 4.
    s.specialCount = 2;
    for (int i = 0; i < 30; ++i) {
        EXPECT_LT(MakeOrdinaryTileCode(5) & 0xFF, 3);
        EXPECT_GE(MakeSpecialTileCode(5) & 0xFF, 3);
    }
    // 32 + 2 * 16 + 5 = 69; the next two checks take the number apart again. Numbers below 32 are
    // plain shapes and have no corners, so 31 gives -1.
    EXPECT_EQ(LinkShapeNumber(2, 5), 69);
    EXPECT_EQ(ShapeLink(69), 2);
    EXPECT_EQ(ShapeCorners(69), 5);
    EXPECT_EQ(ShapeCorners(31), -1);
}

TEST_F(TerrainTest, LinksAndSets) {
    // The first line defines link 5: records 32..47 get its key.
    Links("; links\r\n5 0 1\r\n\r\n7 1 2\r\n99 3 3\r\n");
    // Blocks of 16 records are handed out in the order of the lines, not by link number: the
    // second valid line, link 7, gets 48 to 63. Comments and blank lines use up no block, and
    // neither does the line for link 99, so record 64 stays empty.
    EXPECT_EQ(g_TerrainShapes[32].first, 0);
    EXPECT_EQ(g_TerrainShapes[32].second, 1);
    EXPECT_EQ(g_TerrainShapes[47].corners, 15);
    EXPECT_EQ(g_TerrainShapes[48].first, 1);
    EXPECT_EQ(g_TerrainShapes[64].first, -1);
    EXPECT_EQ(g_TerrainShapes[64].corners, 255);
    // A plain shape carries its own number as its base.
    EXPECT_EQ(g_TerrainShapes[3].first, 3);
    EXPECT_TRUE(g_TerrainLinks[5].defined);
    EXPECT_FALSE(g_TerrainLinks[6].defined);
    // The pair 1, 2 owns the block from 48, and corners 4 make it 52.
    EXPECT_EQ(FindTerrainShape(1, 2, 4), 52);
    EXPECT_EQ(FindTerrainShape(9, 9, 4), -1);
    // Link 3 joins bases 0 and 1 in the set's own sense.
    Links("3 0 1\r\n7 1 2\r\n");
    // The link list ends at a negative number or at the end of the line. The link=7 under [file01]
    // must not reach set 0, since section 0 is being read.
    ASSERT_EQ(Sets("[file00]\r\n(set00)\r\nname=grass\r\nlink=3,7,-1\r\n(set01)\r\nname=none\r\n"
                   "(set02)\r\nname=open ; ends without a negative\r\nlink = x7 b11\r\n[file01]\r\n(set00)\r\nlink=7\r\n"),
              0);
    const TerrainSet& a = g_TerrainSets[0];
    EXPECT_STREQ(a.name, "grass");
    ASSERT_EQ(a.linkCount, 2);
    EXPECT_EQ(a.links[1], 7);
    // Link 3 brings bases 0 and 1, link 7 brings 1 and 2; the shared base 1 is listed once.
    ASSERT_EQ(a.baseCount, 3);
    EXPECT_EQ(a.bases[0], 0);
    EXPECT_EQ(a.bases[1], 1);
    EXPECT_EQ(a.bases[2], 2);
    EXPECT_TRUE(g_TerrainSets[1].defined);
    EXPECT_EQ(g_TerrainSets[1].linkCount, 0);  // no "link" key: no links
    ASSERT_EQ(g_TerrainSets[2].linkCount, 2);  // x7, b11, then the list runs out
    EXPECT_EQ(g_TerrainSets[2].links[0], 7);
    // b11 is read as binary, giving 3.
    EXPECT_EQ(g_TerrainSets[2].links[1], 3);
    EXPECT_FALSE(g_TerrainSets[3].defined);
    // A set the text doesn't mention still gets a default name made from its number.
    EXPECT_STREQ(g_TerrainSets[3].name, "SET03");
    // The pair matches in either order: link 7 was written as 1 2. Bases 0 and 2 share no direct
    // link, so the next lookup fails.
    EXPECT_EQ(FindSetLink(0, 2, 1), 7);
    EXPECT_EQ(FindSetLink(0, 0, 2), -1);
    EXPECT_EQ(CountSetLinksTouching(0, 1), 2);
    EXPECT_EQ(BestSetLinkForBase(0, 0), 3);
    EXPECT_EQ(BestSetLinkForBase(0, 9), -1);
    EXPECT_EQ(SetHasBase(0, 2), 1);
    EXPECT_EQ(SetHasBase(0, 5), 0);
    EXPECT_EQ(SetHasBase(16, 0), 0);
    // Corners 6 is binary 0110. Asking with 0 gives the first base and with 2, a set bit, the
    // second; 3 spans a set and a clear bit, so no single base fits and the shape number itself
    // comes back.
    EXPECT_EQ(ShapeBaseAtCorners(LinkShapeNumber(3, 6), 0), 0);
    EXPECT_EQ(ShapeBaseAtCorners(LinkShapeNumber(3, 6), 2), 1);
    EXPECT_EQ(ShapeBaseAtCorners(LinkShapeNumber(3, 6), 3), LinkShapeNumber(3, 6));
    EXPECT_EQ(ShapeBaseAtCorners(4, 3), 4);
    // The text has no [file03] section, which is an error rather than an empty result.
    EXPECT_EQ(Sets("[file00]\r\n", 3), -1);
}

TEST_F(TerrainTest, HostileConfigurationIsBounded) {
    std::string many;
    // The table has room for 32 blocks of 16 after the 32 plain shapes, so the last 8 of these 40
    // lines find no record.
    for (int i = 0; i < 40; ++i) many += std::to_string(i % 32) + " 0 1\r\n";
    Links(many.c_str());  // lines past the 32nd have no records left
    EXPECT_EQ(g_TerrainShapes[543].corners, 15);
    EXPECT_NE(Log().find("beyond the 32 the shape table holds"), std::string::npos);
    std::string bases = "[file00]\r\n(set00)\r\nlink=99,";
    for (int i = 0; i < 12; ++i) bases += std::to_string(i) + ",";
    bases += "-1\r\n";
    // Each of these 11 links brings two new bases, 22 in all, so the set's base list fills to its
    // limit and must stop there. Link 99 is logged.
    Links("0 0 1\r\n1 2 3\r\n2 4 5\r\n3 6 7\r\n4 8 9\r\n5 10 11\r\n6 12 13\r\n7 14 15\r\n8 16 17\r\n9 18 19\r\n10 20 21\r\n");
    ASSERT_EQ(Sets(bases.c_str()), 0);
    EXPECT_LE(g_TerrainSets[0].linkCount, kTerrainSetMaxLinks);
    EXPECT_EQ(g_TerrainSets[0].baseCount, kTerrainSetMaxBases);
    EXPECT_NE(Log().find("names link 99"), std::string::npos);
}

TEST_F(TerrainTest, ShapeFileRoundTripAndRefusals) {
    Links("0 0 1\r\n");
    const int32_t v[4] = {1, 2, 3, 4}, w[4] = {5, 6, 7, 8}, x[4] = {9, 9, 9, 9};
    EXPECT_EQ(AddOrdinaryVariant(40, v), 0);
    EXPECT_EQ(AddSpecialVariant(40, w), 0);
    // An ordinary variant goes in ahead of the special ones: x lands at index 1 and pushes w to
    // index 2.
    EXPECT_EQ(AddOrdinaryVariant(40, x), 0);
    EXPECT_EQ(AddOrdinaryVariant(40, v), 0);  // already there
    EXPECT_EQ(g_TerrainShapes[40].variantCount, 3);
    EXPECT_EQ(g_TerrainShapes[40].specialCount, 1);
    EXPECT_EQ(g_TerrainShapes[40].variants[1][0], 9);
    EXPECT_EQ(g_TerrainShapes[40].variants[2][0], 5);
    // Appending past the limit leaves the count at the maximum.
    for (int i = 0; i < 70; ++i) {
        const int32_t y[4] = {i, 0, 0, 0};
        AppendVariant(41, y);
    }
    EXPECT_EQ(g_TerrainShapes[41].variantCount, kTerrainMaxVariants);
    ASSERT_EQ(SaveTerrainShapes("tile/terrashp.dat"), 0);
    std::string good = yxtest::ReadFile(game_.dir() / "tile/terrashp.dat");
    // A 48-byte header, then 544 records of 1044 bytes; 64 variants of four 32-bit numbers take
    // 1024 of those.
    EXPECT_EQ(good.size(), 48u + 544u * 1044u);
    // Parsing empty text takes the keys off the link records, so the key found in record 32 after
    // loading comes from the file. The load also accepts a backslash in the path.
    Links("");
    ASSERT_EQ(LoadTerrainShapes("tile\\terrashp.dat"), 0);
    EXPECT_EQ(g_TerrainShapes[40].variants[2][3], 8);
    EXPECT_EQ(g_TerrainShapes[32].first, 0);
    // A short file changes nothing.
    yxtest::WriteFile(game_.dir() / "short.dat", good.substr(0, good.size() - 1));
    // The file holds 3 variants for shape 40; the 1 set here would be overwritten if a refused
    // load touched the table.
    g_TerrainShapes[40].variantCount = 1;
    EXPECT_EQ(LoadTerrainShapes("short.dat"), -2);
    EXPECT_EQ(g_TerrainShapes[40].variantCount, 1);
    // One header word is spoiled at a time, and each must be enough to refuse the file. The 543 at
    // offset 16 is one less than the number of records.
    for (auto [at, value] : {std::pair<size_t, uint32_t>{0, 1}, {4, 1}, {8, 0x10000}, {16, 543}}) {
        std::string bad = good;
        bytes::StoreLe32(bad.data() + at, value);
        yxtest::WriteFile(game_.dir() / "bad.dat", bad);
        EXPECT_EQ(LoadTerrainShapes("bad.dat"), -2) << at;
    }
    // Variant counts beyond the record are clamped.
    std::string big = good;
    // Byte 12 of a record is its variant count; this is record 0, right after the header.
    bytes::StoreLe32(big.data() + 48 + 12, 1000);
    yxtest::WriteFile(game_.dir() / "big.dat", big);
    EXPECT_EQ(LoadTerrainShapes("big.dat"), 0);
    EXPECT_EQ(g_TerrainShapes[0].variantCount, 64);
    // Code 0x003F is shape 0, variant 63, the last one the clamped count admits.
    EXPECT_EQ(TileImageForCode(0x003F, 0), g_TerrainShapes[0].variants[63][0]);
}

TEST_F(TerrainTest, WholeDataSet) {
    const auto dir = game_.dir() / "tile";
    std::filesystem::create_directories(dir);
    // The colours mix hex, commas and a sum in brackets; (100+20) must come out as 120 below. Base
    // 40 is out of range.
    yxtest::WriteFile(dir / "tilebase.ini", "; bases\r\n0 grass 0x20 200 32\r\n1 sand 200,180,(100+20)\r\n40 bad 1 1 1\r\n2 last 1 2 3");
    yxtest::WriteFile(dir / "tilelink.ini", "0 0 1\r\n");
    yxtest::WriteFile(dir / "tileset.ini", "[file00]\r\n(set00)\r\nname=a\r\nlink=0,-1\r\n");
    // The image file and then the shape file are built before the load, which needs both beside
    // the three text files.
    ASSERT_EQ(MakeDefaultTileImageFile("tile/tileimg.dat"), 0);
    ASSERT_EQ(RebuildTerrainShapeFile("tile/terrashp.dat"), 0);
    ASSERT_EQ(LoadDefaultTileData(), 0);
    EXPECT_EQ(g_TileImages.count, 8);
    EXPECT_TRUE(g_TerrainBases[1].defined);
    EXPECT_STREQ(g_TerrainBases[1].name, "sand");
    uint8_t r = 0, g = 0, b = 0;
    GetBaseColour(1, &r, &g, &b);
    EXPECT_EQ(b, 120);
    GetBaseColour(0, &r, &g, &b);
    EXPECT_EQ(r, 0x20);
    EXPECT_FALSE(g_TerrainBases[2].defined);  // its line has no line end
    EXPECT_STREQ(g_TerrainBases[2].name, "BASE02");
    EXPECT_EQ(g_TerrainSets[0].baseCount, 2);
    // tileset.ini has only [file00], so asking for set file 3 fails.
    EXPECT_EQ(LoadTileData(3), -1);
}

}  // namespace
