// Sprite set files: round trip, hostile headers and pieces, GIF conversion.
#include <gtest/gtest.h>

#include <cstring>

#include "core/log.h"
#include "core/file_mgr.h"
#include "core/byte_reader.h"
#include "gfx/sprite_set.h"
#include "tests/gfx/gif_builder.h"
#include "tests/support/test_support.h"

namespace {

// Fills every byte of every piece with a running pattern. As 7 is odd, the values repeat only
// after 256 bytes, and pieces start at different points of the pattern, so swapped pieces would
// show in a comparison.
SpriteSetPtr MakeSet(int format, int frames) {
    SpriteSetPtr set = CreateSpriteSet(4, 3, 6, 5, frames);  // 2 x 2 grid
    int seed = 1;
    for (auto& piece : set->pieces) {
        piece = MakeImage(4, 3, format);
        uint8_t* px = ImagePixels(piece.get());
        for (int i = 0; i < piece->pitch * piece->height; ++i) px[i] = static_cast<uint8_t>(seed++ * 7);
    }
    return set;
}

// Builds a file header of nine little-endian 32-bit values: two tag words, version, header size
// and the five given fields. 9 * 4 = 36 is the size it states, itself included. The fields go in
// unchecked, so bad ones can be written too.
std::vector<uint8_t> Header(int cw, int ch, int tw, int th, int frames) {
    std::vector<uint8_t> out;
    bytes::AppendLe32(out, 0x1A467859);
    bytes::AppendLe32(out, 0x494E4149);
    bytes::AppendLe32(out, 0x10000);
    bytes::AppendLe32(out, 36);
    for (int v : {cw, ch, tw, th, frames}) bytes::AppendLe32(out, v);
    return out;
}

// Appends one piece: four 32-bit values, then pixelBytes of filler. The byte count is separate
// from pitch * h so that a test can make the two disagree.
void Piece(std::vector<uint8_t>& out, int w, int h, int pitch, int format, size_t pixelBytes) {
    for (int v : {w, h, pitch, format}) bytes::AppendLe32(out, v);
    out.resize(out.size() + pixelBytes, 0x5A);
}

}  // namespace

TEST(SpriteSet, GridFromTotalsAndCells) {
    SpriteSetPtr set = CreateSpriteSet(32, 32, 100, 40, 3);
    ASSERT_TRUE(set);
    // Partly filled cells count: 100 / 32 rounds up to 4 and 40 / 32 to 2, giving 4 * 2 * 3 = 24
    // pieces.
    EXPECT_EQ(set->columns, 4);
    EXPECT_EQ(set->rows, 2);
    EXPECT_EQ(set->pieces.size(), 24u);
    // Columns run fastest, then rows, then frames: frame 1, row 1, column 2 is piece 14.
    EXPECT_EQ(set->PieceIndex(1, 1, 2), 2 + 4 * (1 + 2 * 1));
    EXPECT_FALSE(CreateSpriteSet(0, 32, 10, 10, 1));
    EXPECT_FALSE(CreateSpriteSet(32, -1, 10, 10, 1));
    EXPECT_FALSE(CreateSpriteSet(1, 1, INT32_MAX, INT32_MAX, 1));
}

TEST(SpriteSet, RoundTripInEachFormat) {
    yxtest::TempDir dir;
    for (int format : {0, 1, 2}) {
        SpriteSetPtr set = MakeSet(format, 2);
        std::string path = (dir / ("s" + std::to_string(format) + ".gsa")).string();
        ASSERT_EQ(SaveSpriteSetFile(path, set.get()), 1);
        EXPECT_TRUE(IsSpriteSetFile(path));
        SpriteSetPtr back = LoadSpriteSet(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->cellWidth, 4);
        EXPECT_EQ(back->totalHeight, 5);
        EXPECT_EQ(back->frameCount, 2);
        ASSERT_EQ(back->pieces.size(), set->pieces.size());
        for (size_t i = 0; i < set->pieces.size(); ++i) {
            const Image* a = set->pieces[i].get();
            const Image* b = back->pieces[i].get();
            ASSERT_TRUE(b);
            EXPECT_EQ(b->format, format);
            EXPECT_EQ(b->pitch, a->pitch);
            // Compares whole rows by pitch, so any bytes past the visible pixels must survive as
            // well.
            EXPECT_EQ(0, std::memcmp(ImagePixels(a), ImagePixels(b), static_cast<size_t>(a->pitch) * a->height));
        }
        // Header as written: version 0x10000 and size 36.
        std::string bytes = yxtest::ReadFile(path);
        EXPECT_EQ(bytes.substr(0, 8), std::string("YxF\x1a" "IANI", 8));
        // The version starts at byte 8 and is stored low byte first, 00 00 01 00, so its 1 is at
        // byte 10. The header size follows at byte 12.
        EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 1);
        EXPECT_EQ(static_cast<uint8_t>(bytes[12]), 36);
    }
}

TEST(SpriteSet, SavingAnEmptyPieceFailsAndKeepsTheOldFile) {
    yxtest::TempDir dir;
    std::string path = (dir / "a.gsa").string();
    yxtest::WriteFile(path, "old");
    SpriteSetPtr set = MakeSet(1, 1);
    // Two good pieces come before the empty one, so the save must not have touched the old file by
    // the time it fails.
    set->pieces[2].reset();
    EXPECT_EQ(SaveSpriteSetFile(path, set.get()), 0);
    EXPECT_EQ(yxtest::ReadFile(path), "old");
    EXPECT_EQ(SaveSpriteSetFile(path, nullptr), 0);
}

TEST(SpriteSet, NoFramesNeedNoPieces) {
    // The grid alone would be a million cells, but times 0 frames that is no pieces, and the
    // header is a complete file.
    SpriteSetPtr set = ReadSpriteSetBytes(Header(1, 1, 1000, 1000, 0), "none.gsa");
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->pieces.empty());
}

TEST(SpriteSet, ZeroPieceReadsBackAsEmpty) {
    std::vector<uint8_t> f = Header(2, 2, 4, 2, 1);
    // A piece of all zeros has no pixel bytes, so the next piece begins right after its 16 bytes.
    // Reading accepts such an empty piece, although saving one fails.
    Piece(f, 0, 0, 0, 0, 0);
    Piece(f, 2, 2, 4, 1, 8);
    SpriteSetPtr set = ReadSpriteSetBytes(f, "zero.gsa");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->pieces[0], nullptr);
    ASSERT_TRUE(set->pieces[1]);
    EXPECT_EQ(ImagePixels(set->pieces[1].get())[7], 0x5A);
}

TEST(SpriteSet, HostileFilesAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // One 8 x 8 cell in one frame, so the file needs just this piece and a refusal comes from the
    // piece's own values.
    auto one = [](int w, int h, int pitch, int format, size_t bytes) {
        std::vector<uint8_t> f = Header(8, 8, 8, 8, 1);
        Piece(f, w, h, pitch, format, bytes);
        return f;
    };
    // Pitch and pixel bytes fit the width, which leaves the width as the only reason to refuse.
    cases.push_back({"width 2049", one(2049, 1, 4098, 1, 4098)});
    cases.push_back({"negative height", one(2, -1, 4, 1, 0)});
    cases.push_back({"pitch too small", one(4, 2, 2, 1, 4)});
    // 4 pixels take 8 bytes in format 1 but 16 in format 2. The pixel bytes match the stated
    // pitch, so only the pitch is wrong.
    cases.push_back({"pitch of the other format", one(4, 2, 8, 2, 16)});
    // 8 * 4 = 32 bytes are needed and 20 are there.
    cases.push_back({"pixels cut short", one(4, 4, 8, 1, 20)});
    cases.push_back({"cell width 0", Header(0, 8, 8, 8, 1)});
    cases.push_back({"cell height -3", Header(8, -3, 8, 8, 1)});
    // The product of these values does not fit in 64 bits either, so the piece count has to be
    // checked without overflowing.
    cases.push_back({"huge totals", Header(1, 1, INT32_MAX, INT32_MAX, INT32_MAX)});
    cases.push_back({"more pieces than the file holds", Header(1, 1, 1000, 1000, 1)});
    cases.push_back({"negative frames", Header(8, 8, 8, 8, -1)});
    auto badMagic = one(2, 2, 4, 1, 8);
    badMagic[4] = 'X';
    cases.push_back({"wrong tag", badMagic});
    cases.push_back({"cut inside the header", std::vector<uint8_t>(badMagic.begin(), badMagic.begin() + 20)});
    for (const Case& c : cases) EXPECT_FALSE(ReadSpriteSetBytes(c.bytes, "bad.gsa")) << c.what;
}

TEST(SpriteSet, OversizedPieceIsLoggedWithTheFileName) {
    yxtest::TempDir dir;
    const std::string logPath = (dir / "client.log").string();
    ASSERT_TRUE(ClientLog::Open(logPath));
    std::vector<uint8_t> f = Header(8, 8, 8, 8, 1);
    Piece(f, 2049, 1, 4098, 1, 4098);
    const std::string gsa = (dir / "big.gsa").string();
    yxtest::WriteFile(gsa, std::string(f.begin(), f.end()));
    EXPECT_FALSE(LoadSpriteSet(gsa));
    // Closed before reading, so that the log is complete on disk.
    ClientLog::Close();
    const std::string log = yxtest::ReadFile(logPath);
    EXPECT_NE(log.find("*error:读取文件:" + gsa + " 发生错误 w=2049  h=1 pitch=4098 attrib=1"), std::string::npos)
        << log;
}

TEST(SpriteSet, LoadPicksTheReaderByCaseSensitiveEnding) {
    yxtest::TempDir dir;
    SpriteSetPtr set = MakeSet(1, 1);
    std::string upper = (dir / "a.GSA").string();
    // Saving accepts any ending, so the file is valid and only its upper-case name makes the load
    // fail.
    ASSERT_EQ(SaveSpriteSetFile(upper, set.get()), 1);
    EXPECT_FALSE(LoadSpriteSet(upper));
    EXPECT_FALSE(LoadSpriteSet(".gsa"));
    EXPECT_FALSE(LoadSpriteSet((dir / "missing.gsa").string()));
}

TEST(SpriteSet, CellSizeChoiceForGifs) {
    struct Case {
        int w, h, cw, ch;
    };
    // 30 x 20 keeps its own size, while 100 x 40, 600 x 10 and 1000 x 1000 get square cells of 64,
    // 32 and 512.
    const Case cases[] = {{64, 64, 64, 64}, {100, 40, 64, 64}, {30, 20, 30, 20}, {512, 512, 512, 512},
                          {600, 10, 32, 32}, {1000, 1000, 512, 512}};
    for (const Case& c : cases) {
        int cw, ch;
        ChooseGifCellSize(c.w, c.h, cw, ch);
        EXPECT_EQ(cw, c.cw) << c.w << "x" << c.h;
        EXPECT_EQ(ch, c.ch) << c.w << "x" << c.h;
    }
}

TEST(SpriteSet, GifBecomesNegativeFourFourFourFourPieces) {
    gfxtest::GifFrameShape f;
    f.width = 100;
    f.height = 40;
    // 100 * 40 = 4000 pixels, all red except the first, which uses the transparent black entry.
    f.indices.assign(4000, 1);
    f.indices[0] = 0;
    f.gce = true;
    f.transparent = true;
    f.transparentIndex = 0;
    auto bytes = gfxtest::BuildGif(100, 40, {0, 0, 0, 255, 0, 0}, {f, f});
    yxtest::TempDir dir;
    std::string path = (dir / "p.gif").string();
    yxtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    SpriteSetPtr set = LoadSpriteSet(path);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->cellWidth, 64);
    EXPECT_EQ(set->columns, 2);
    EXPECT_EQ(set->rows, 1);
    EXPECT_EQ(set->frameCount, 2);
    const Image* first = set->GetPiece(0, 0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->format, 1);
    // The nibbles are alpha, red, green, blue. Colours are inverted and alpha is kept: clear black
    // 0x0000 becomes 0x0FFF, solid red 0xFF00 becomes 0xF0FF.
    EXPECT_EQ(Pixel16(first, 0, 0), 0x0FFF);  // transparent; black turned white
    EXPECT_EQ(Pixel16(first, 1, 0), 0xF0FF);  // red turned cyan
    // Column 1 starts at x = 64, so the picture ends after 100 - 64 = 36 pixels and 35 is the last
    // one. The padding stays 0 and is not inverted, unlike the transparent pixel above.
    const Image* edge = set->GetPiece(1, 0, 1);
    ASSERT_TRUE(edge);
    EXPECT_EQ(Pixel16(edge, 35, 0), 0xF0FF);
    EXPECT_EQ(Pixel16(edge, 36, 0), 0);  // beyond the picture: fully transparent
}
