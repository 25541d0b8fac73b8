/*
 * Checks tile definitions and the tile sets that collect them: the name list, the two file
 * formats, slot order, drawing and import from pictures. The fixture writes a small name list and
 * three tile files into a game folder, and the sets look tiles up there by name or number. The
 * format tests write a good object to bytes and patch single words at fixed offsets, so each
 * refusal comes from one change. Drawing runs against a fake display that records calls and a
 * clock moved by hand.
 */
#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "gfx/tile_set.h"
#include "platform/clock.h"
#include "tests/gfx/avatar_fixture.h"
#include "tests/gfx/fake_display.h"
#include "tests/support/logged_test.h"

namespace {

// A tile of n pictures, picture i filled with 0xFF000000 + i, each row's
// variants pointing at pictures row and row + 15 when there are that many.
std::unique_ptr<TileDef> MakeTile(int n, int frames = 0) {
    // The fill colour identifies the picture, so a test can tell from one pixel which picture was
    // drawn or read back.
    auto t = std::make_unique<TileDef>();
    for (int i = 0; i < n; ++i) {
        ImageSurface p;
        p.CreateImage(kTileDefEdge, kTileDefEdge, kImage8888);
        for (int y = 0; y < kTileDefEdge; ++y)
            for (int x = 0; x < kTileDefEdge; ++x) Pixel32(p.image, x, y) = 0xFF000000u + uint32_t(i);
        t->pictures.push_back(p);
    }
    for (int r = 0; r < kTileDefRows; ++r) {
        t->variants[r][0] = r;
        t->variantCounts[r] = 1;
        // With 15 pictures each row keeps its one variant. With 16, row 0 alone gets a second,
        // picture 15.
        if (r + 15 < n) {
            t->variants[r][1] = r + 15;
            t->variantCounts[r] = 2;
        }
    }
    t->frameCount = frames;
    t->interval = 100;
    return t;
}

std::vector<uint8_t> Utf16List(const std::u16string& text) {
    // The bytes FF FE mark little-endian UTF-16, so the low byte of each unit is written first.
    std::vector<uint8_t> out = {0xFF, 0xFE};
    for (char16_t c : text) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

class TileSetTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        std::filesystem::create_directories(game_.dir() / "tile");
        std::filesystem::create_directories(game_.dir() / "tileset");
        // The number 0 ends the reading, so tile 8 after it is unknown. Tile 2 is listed but gets
        // no file below, which gives the tests a name that resolves and a tile that does not load.
        const std::vector<uint8_t> list = Utf16List(u"1 grass\r\n2 \u6c99\u5730\r\n3 water\r\n7 rock\r\n0 bad\r\n8 never\r\n");
        yxtest::WriteFile(game_.dir() / "tile/tile.ini", std::string(list.begin(), list.end()));
        ASSERT_EQ(MakeTile(16)->SaveByName("grass"), 0);
        ASSERT_EQ(MakeTile(15)->SaveByName("rock"), 0);
        ASSERT_EQ(MakeTile(15, 4)->SaveByName("water"), 0);
    }
    gfxtest::InGameDir game_;
};

TEST_F(TileSetTest, NameListIsUtf16ReadUntilTheFirstBadLine) {
    TileSet set;
    ASSERT_EQ(set.NewEmpty("demo"), 0);
    EXPECT_STREQ(set.GetName(1), "grass");
    EXPECT_STREQ(set.GetName(2), "沙地");  // GBK
    EXPECT_EQ(set.GetName(8), nullptr);
    EXPECT_EQ(set.FindTileNumber("rock"), 7);
    EXPECT_EQ(set.FindTileNumber("none"), -1);
}

TEST_F(TileSetTest, EmbeddedAndExternalTilesRoundTrip) {
    TileSet set;
    ASSERT_EQ(set.NewEmpty("demo"), 0);
    // The flag chooses whether the tile's data is embedded in the set or stays in its own file.
    // The result is the tile number, not the slot.
    EXPECT_EQ(set.AddTileByName("grass", true), 1);
    EXPECT_EQ(set.AddTileByNumber(7, false), 7);
    EXPECT_EQ(set.AddTileByNumber(3, true), 3);
    EXPECT_EQ(set.AddTileByNumber(8, true), -1);  // not in the list
    EXPECT_EQ(set.AddTileByName("沙地", true), -1);  // in the list, but no file
    ASSERT_EQ(set.SaveByName("demo"), 0);
    TileSet back;
    ASSERT_EQ(back.LoadByName("demo"), 0);
    EXPECT_EQ(back.name, "demo");
    ASSERT_EQ(back.tileCount, 3);
    EXPECT_GT(back.entries[0].offset, 0);
    // Offset 0 marks an external tile, which is read from its own file when the set loads.
    EXPECT_EQ(back.entries[1].offset, 0);
    // Slots follow the order of adding: grass 1, rock 7, water 3. Tile number 7 is therefore in
    // slot 1.
    EXPECT_EQ(back.GetSlot(7), 1);
    EXPECT_EQ(back.GetTileNumberAt(2), 3);
    EXPECT_STREQ(back.GetNameAt(0), "grass");
    EXPECT_EQ(back.GetNameAt(3), nullptr);
    ASSERT_EQ(back.GetTile(0)->pictures.size(), 16u);
    EXPECT_EQ(Pixel32(back.GetTile(0)->pictures[15].image, 5, 5), 0xFF00000Fu);
    EXPECT_EQ(back.GetTile(2)->frameCount, 4);
    // Inside another stream: offsets count from that stream's start.
    ByteWriter map;
    map.Zeros(100);
    ASSERT_EQ(set.Write(map), 0);
    std::vector<uint8_t> bytes = map.Take();
    ByteReader in(bytes);
    // The reader is moved to the set's first byte, but the embedded offsets must still lead to the
    // right tiles.
    in.Skip(100);
    TileSet inner;
    ASSERT_EQ(inner.Read(in), 0);
    EXPECT_EQ(inner.tileCount, 3);
}

TEST_F(TileSetTest, BadSetsAreRefusedAndLeaveTheSetEmpty) {
    TileSet set;
    ASSERT_EQ(set.NewEmpty("demo"), 0);
    set.AddTileByNumber(1, true);
    set.AddTileByNumber(7, false);
    ByteWriter out;
    ASSERT_EQ(set.Write(out), 0);
    const std::vector<uint8_t> good = out.Take();
    // Patches a copy, so the cases cannot affect one another.
    auto patched = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        bytes::StoreLe32(b.data() + at, uint32_t(v));
        return b;
    };
    // Word 44 is the entry count and the entries start at 48, where the first one keeps its
    // offset. Offset 60 falls inside the entry table itself. Word 60 is the second entry's tile
    // number, changed from 7 to the unlisted 8.
    const std::vector<std::vector<uint8_t>> bad = {
        patched(0, 0x1234),      // tag
        patched(4, 39),          // header size
        patched(44, 1 << 28),    // more entries than bytes
        patched(48, 1 << 30),    // embedded offset beyond the file
        patched(48, 60),         // embedded offset at no tile
        patched(60, 8),          // external tile missing from the list
        std::vector<uint8_t>(good.begin(), good.end() - 1),
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        ByteReader in(bad[i]);
        TileSet s;
        EXPECT_EQ(s.Read(in), -1) << i;
        // A failure at a late entry must also undo the entries read before it, so the set never
        // stays half filled.
        EXPECT_EQ(s.tileCount, 0) << i;
        EXPECT_TRUE(s.tiles.empty()) << i;
    }
    // A tile count of 0 is an empty set.
    std::vector<uint8_t> empty = patched(44, 0);
    ByteReader in(empty);
    TileSet s;
    // The old entries and tile data still follow the count, and such leftover bytes are not an
    // error.
    EXPECT_EQ(s.Read(in), 0);
    EXPECT_EQ(s.tileCount, 0);
    // Without a name list nothing reads.
    std::filesystem::remove(game_.dir() / "tile/tile.ini");
    // These are the unpatched bytes, so the missing list is the one reason for the refusal.
    ByteReader again(good);
    TileSet none;
    EXPECT_EQ(none.Read(again), -1);
}

TEST_F(TileSetTest, RemoveAndMove) {
    TileSet set;
    ASSERT_EQ(set.NewEmpty("demo"), 0);
    set.AddTileByNumber(1, true);
    set.AddTileByNumber(7, true);
    set.AddTileByNumber(3, true);
    // The order goes from 1, 7, 3 to 7, 3, 1: the tiles in between move down one slot, and the
    // number-to-slot lookup must follow.
    EXPECT_EQ(set.MoveTile(0, 2), 0);
    EXPECT_EQ(set.GetTileNumberAt(0), 7);
    EXPECT_EQ(set.GetTileNumberAt(2), 1);
    EXPECT_EQ(set.GetSlot(1), 2);
    EXPECT_EQ(set.GetSlot(3), 1);
    // A target past the end is clamped to the last slot. The tile is there already, so the result
    // is 1 for no change, while a bad source slot gives -1.
    EXPECT_EQ(set.MoveTile(2, 9), 1);  // the last slot already
    EXPECT_EQ(set.MoveTile(3, 0), -1);
    EXPECT_EQ(set.MoveTile(2, 0), 0);
    EXPECT_EQ(set.GetTileNumberAt(0), 1);
    EXPECT_EQ(set.GetSlot(7), 1);
    EXPECT_EQ(set.RemoveTileAt(0), 0);
    EXPECT_EQ(set.tileCount, 2);
    // Removing slot 0 shifts the later tiles down, so 7 moves from slot 1 to 0 and 3 from slot 2
    // to 1.
    EXPECT_EQ(set.GetSlot(7), 0);
    EXPECT_EQ(set.GetSlot(3), 1);
    EXPECT_EQ(set.GetSlot(1), -1);
    EXPECT_EQ(set.RemoveTileAt(2), -1);
}

TEST_F(TileSetTest, TileDefinitionVersionsAndLimits) {
    auto t = MakeTile(15);
    ByteWriter out;
    ASSERT_EQ(t->Write(out), 0);
    std::vector<uint8_t> v3 = out.Take();
    // Version 0x1002 has no animation words: its pictures follow the counts.
    std::vector<uint8_t> v2(v3.begin(), v3.begin() + 316);
    // The variant counts end at byte 316. The two animation words fill the 8 bytes up to 324,
    // where the pictures start.
    v2.insert(v2.end(), v3.begin() + 324, v3.end());
    bytes::StoreLe32(v2.data() + 8, 0x1002);
    ByteReader in(v2);
    TileDef d;
    ASSERT_EQ(d.Read(in), 0);
    EXPECT_EQ(d.pictures.size(), 15u);
    EXPECT_FALSE(d.IsAnimated());
    EXPECT_EQ(Pixel32(d.pictures[14].image, 0, 0), 0xFF00000Eu);
    auto patched = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = v3;
        bytes::StoreLe32(b.data() + at, uint32_t(v));
        return b;
    };
    // Each pair is an offset and a bad value. The word at 12 is tried on both sides of the true 15
    // pictures, the first row's variant count at 256 above four and below zero, and the second
    // animation word at 320 above the 15 pictures and below zero.
    for (auto [at, value] : {std::pair<size_t, int32_t>{0, 1}, {4, 11}, {8, 0x1004}, {12, 14}, {12, 16},
                             {256, 5}, {256, -1}, {320, 16}, {320, -2}}) {
        std::vector<uint8_t> b = patched(at, value);
        ByteReader r(b);
        TileDef x;
        EXPECT_EQ(x.Read(r), -1) << at << " " << value;
        EXPECT_TRUE(x.pictures.empty());
    }
    // A row without variants picks its first column.
    t->variantCounts[4] = 0;
    t->variants[4][0] = 9;
    EXPECT_EQ(t->RandomVariant(4), 9);
    // The bits must stay within the low 30, which is room for two bits for each of 15 rows. The
    // pick is random, so it is tried several times.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(t->RandomVariantBits() & ~0x3FFFFFFF, 0);
}

TEST_F(TileSetTest, DrawingPlainScaledAnimatedAndOutOfRange) {
    platform::ManualClock clock;
    // Starting far from 0 makes the first animated draw count as overdue.
    clock.AdvanceMs(5000);
    platform::SetClock(&clock);
    // Declared before the tiles, so it outlives them and the surfaces they made on it.
    gfxtest::FakeDisplay display;
    {
        auto t = MakeTile(16);
        EXPECT_EQ(t->Draw(nullptr, 0, 0, 1, 1, 0, 0, 0, 0), -1);
        // Row 3, column 0 leads to picture 3. At scale 1 no flag is set.
        EXPECT_EQ(t->Draw(&display, 10, 20, 1.0f, 1.0f, 3, 0, 0, 0), 0);
        ASSERT_EQ(display.draws.size(), 1u);
        EXPECT_EQ(display.draws[0].flags, 0u);
        EXPECT_EQ(display.draws[0].x, 10);
        EXPECT_EQ(Pixel32(display.surfaces[display.draws[0].surface].get(), 0, 0), 0xFF000003u);
        EXPECT_EQ(t->Draw(&display, 10, 20, 1.0f, 0.5f, 0, 1, 0, 0), 0);
        EXPECT_EQ(display.draws[1].flags, 0x400u);
        // The position is scaled along with the picture: 20 * 0.5 = 10. Row 0, column 1 leads to
        // picture 15.
        EXPECT_EQ(display.draws[1].y, 10);
        EXPECT_EQ(display.draws[1].scaleY, 0.5f);
        EXPECT_EQ(Pixel32(display.surfaces[display.draws[1].surface].get(), 0, 0), 0xFF00000Fu);
        // An index past the pictures uses the last one and is logged once.
        t->variants[2][0] = 40;
        EXPECT_EQ(t->Draw(&display, 0, 0, 1, 1, 2, 0, 0, 0), 0);
        EXPECT_EQ(t->Draw(&display, 0, 0, 1, 1, 2, 0, 0, 0), 0);
        EXPECT_EQ(Pixel32(display.surfaces[display.draws.back().surface].get(), 0, 0), 0xFF00000Fu);
        const std::string log = Log();
        EXPECT_NE(log.find("picture 40 asked for"), std::string::npos);
        // The first and last match are the same place, so two draws with the bad index left one
        // message.
        EXPECT_EQ(log.find("picture 40 asked for"), log.rfind("picture 40 asked for"));
        EXPECT_FALSE(std::filesystem::exists(game_.dir() / "errtile.txt"));
        EXPECT_FALSE(std::filesystem::exists(game_.dir() / "tilesel.txt"));
        const size_t made = display.surfaces.size();
        t->ClearImages();
        EXPECT_EQ(display.surfaces.size(), 0u);
        // Each surface made for this tile is handed back to the display, none twice.
        EXPECT_EQ(display.released.size(), made);
        EXPECT_EQ(t->DrawOutline(&display, 100, 100, 1, 0.5f, 0xFFFF0000), 0);
        ASSERT_EQ(display.lines.size(), 4u);
        // The outline reaches 64 to each side of the centre before scaling: (100 - 64) * 1 = 36
        // across, (100 - 64) * 0.5 = 18 at the top and (100 + 64) * 0.5 = 82 at the bottom.
        EXPECT_EQ(display.lines[0].x1, 36);
        EXPECT_EQ(display.lines[0].y1, 18);
        EXPECT_EQ(display.lines[1].y2, 82);
    }
    auto water = MakeTile(15, 4);
    // The last argument turns animation on. The earlier draws passed 0 there.
    water->Draw(&display, 0, 0, 1, 1, 0, 0, 0, 1);
    const int first = display.draws.back().surface;
    clock.AdvanceMs(50);
    water->Draw(&display, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(display.draws.back().surface, first);  // not yet past the interval
    // Now 151 ms after the first draw, past the interval of 100, so the frame moves from 1 to 2.
    clock.AdvanceMs(101);
    water->Draw(&display, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(water->currentFrame, 2);  // the first draw advanced too (clock far from 0)
    EXPECT_EQ(Pixel32(display.surfaces[display.draws.back().surface].get(), 0, 0), 0xFF000003u);
    // The clock is a local object, so the platform must let go of it before the test returns.
    platform::SetClock(nullptr);
}

TEST_F(TileSetTest, ImportFromPictures) {
    // Pictures named <name>_<group>_<mask>_<variant>: read by a reader given here.
    TileDef t;
    // The mask is padded to two digits, so sorting by name is also sorting by mask.
    for (int mask = 1; mask <= 15; ++mask) t.sourceNames.push_back("in/sand_a_" + std::string(mask < 10 ? "0" : "") + std::to_string(mask) + "_1.png");
    t.sourceNames.push_back("in/sand_a_15_1.png");  // a second frame of mask 15
    t.sourceNames.push_back("in/sand_a_03_2.png");
    int calls = 0;
    auto reader = [&](const std::string&, int& w, int& h, std::vector<uint8_t>& rgb, std::vector<uint8_t>& alpha) {
        w = h = 128;
        // Three colour bytes per pixel and a separate alpha byte. Each call uses a new grey value,
        // and returning 0 means success.
        rgb.assign(128 * 128 * 3, uint8_t(calls));
        alpha.assign(128 * 128, 0xFF);
        ++calls;
        return 0;
    };
    ASSERT_EQ(t.ImportFromPictures(reader), 0);
    EXPECT_EQ(t.name, "sand");
    EXPECT_EQ(t.pictures.size(), 17u);
    // Mask 3 belongs to row 2, since masks count from 1 and rows from 0.
    EXPECT_EQ(t.variantCounts[2], 2);
    // After sorting, 03_2 is the fourth name, so it becomes picture 3.
    EXPECT_EQ(t.variants[2][1], 3);  // sorted: 01_1, 02_1, 03_1, 03_2 ...
    EXPECT_EQ(t.frameCount, 1);
    TileDef few;
    few.sourceNames = {"a_b_01_1.png"};
    // One picture cannot cover the 15 masks.
    EXPECT_EQ(few.ImportFromPictures(reader), -1);
    TileDef badMask = TileDef();
    // There are enough names here, but mask 16 lies outside 1 to 15.
    for (int i = 0; i < 15; ++i) badMask.sourceNames.push_back("x_y_16_1_" + std::to_string(i) + ".png");
    EXPECT_EQ(badMask.ImportFromPictures(reader), -1);
}

}  // namespace
