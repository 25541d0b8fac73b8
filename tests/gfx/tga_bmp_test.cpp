// TGA and BMP pictures: hand-made files for the rules, ImageMagick's files
// for real-world layouts, and the BMP writer read back by ImageMagick.
#include <gtest/gtest.h>

#include "gfx/bmp_file.h"
#include "core/byte_reader.h"
#include "gfx/tga_file.h"
#include "tests/gfx/magick.h"
#include "tests/support/test_support.h"

namespace {

// Builds the 18-byte TGA header, sizes low byte first and unset fields zero. The idLength filler
// bytes after it stand where a picture's id text would be, so a decoder that doesn't skip them
// reads 'i' as pixels.
std::vector<uint8_t> TgaHeader(int type, int w, int h, int depth, int descriptor, int idLength = 0) {
    std::vector<uint8_t> t(18, 0);
    t[0] = static_cast<uint8_t>(idLength);
    t[2] = static_cast<uint8_t>(type);
    t[12] = static_cast<uint8_t>(w);
    t[13] = static_cast<uint8_t>(w >> 8);
    t[14] = static_cast<uint8_t>(h);
    t[15] = static_cast<uint8_t>(h >> 8);
    t[16] = static_cast<uint8_t>(depth);
    t[17] = static_cast<uint8_t>(descriptor);
    t.resize(18 + idLength, 'i');
    return t;
}

std::vector<uint8_t> FromString(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

TEST(Tga, TopFirstThirtyTwoBitComesOutInFileOrder) {
    // Descriptor bit 0x20 marks the top row as stored first, so no row is turned. The three id
    // bytes must be skipped before the pixels.
    auto t = TgaHeader(2, 2, 2, 32, 0x20, 3);
    // B, G, R, A per pixel: red, green / blue, white(alpha 7)
    const uint8_t px[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 7};
    t.insert(t.end(), px, px + sizeof px);
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    ASSERT_EQ(DecodeTga(t, w, h, rgb, alpha), 0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    // Alpha comes back in its own array, one byte per pixel, while rgb stays at three.
    EXPECT_EQ(alpha, (std::vector<uint8_t>{255, 255, 255, 7}));
}

TEST(Tga, BottomFirstMirroredSixteenBit) {
    // Descriptor bit 0x10 marks rows stored right to left, so the blue stored second comes out
    // first.
    auto t = TgaHeader(2, 2, 1, 16, 0x10);
    bytes::AppendLe16(t, 0x7C00);  // red, stored right to left
    bytes::AppendLe16(t, 0x001F);  // blue
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    ASSERT_EQ(DecodeTga(t, w, h, rgb, alpha), 0);
    // Five-bit channels are widened by a shift: 31 << 3 is 0xF8, not 0xFF.
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 0xF8, 0xF8, 0, 0}));
}

TEST(Tga, RunLengthPackets) {
    auto t = TgaHeader(10, 4, 2, 24, 0x20);
    // A packet's low seven bits are its length less one, and the top bit marks a run. 0x83 repeats
    // one pixel four times and fills the first row; 0x03 is followed by four separate pixels for
    // the second. 0x85 announces six more pixels after the picture is full, and they must not be
    // written.
    const uint8_t packets[] = {0x83, 1, 2, 3, 0x03, 10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42, 0x85, 9, 9, 9};
    t.insert(t.end(), packets, packets + sizeof packets);
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    ASSERT_EQ(DecodeTga(t, w, h, rgb, alpha), 0);
    // Stored as blue, green, red: the third byte of the run, 3, becomes red in pixels 0 to 3.
    EXPECT_EQ(rgb[0], 3);
    EXPECT_EQ(rgb[3 * 3], 3);
    EXPECT_EQ(rgb[4 * 3], 12);
    // The blue of the last pixel, the first byte of its stored triple.
    EXPECT_EQ(rgb[7 * 3 + 2], 40);
}

TEST(Tga, RefusedFiles) {
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    // -3 stands for a format the reader doesn't take, here 8-bit depth and then palette type 1; -4
    // stands for data that is missing or doesn't fit, and -1 for a file that can't be read.
    EXPECT_EQ(DecodeTga(TgaHeader(2, 2, 2, 8, 0), w, h, rgb, alpha), -3);
    EXPECT_EQ(DecodeTga(TgaHeader(1, 2, 2, 24, 0), w, h, rgb, alpha), -3);
    EXPECT_EQ(DecodeTga(TgaHeader(2, 2, 2, 24, 0), w, h, rgb, alpha), -4);   // no pixels
    EXPECT_EQ(DecodeTga(TgaHeader(10, 2, 2, 24, 0), w, h, rgb, alpha), -4);  // no packets
    // The header promises 65535 * 65535 * 3 bytes, about 12.9 billion, which a 32-bit size can't
    // hold, and no pixel follows.
    EXPECT_EQ(DecodeTga(TgaHeader(2, 65535, 65535, 24, 0), w, h, rgb, alpha), -4);
    // Ten bytes are fewer than the 18 of the header itself.
    EXPECT_EQ(DecodeTga(std::vector<uint8_t>(10, 0), w, h, rgb, alpha), -4);
    EXPECT_EQ(ReadTgaFile("no/such/file.tga", w, h, rgb, alpha), -1);
}

TEST(Bmp, WriterLayoutAndReadBack) {
    const uint8_t one[3] = {10, 20, 30};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeBmp24(1, 1, one, bytes));
    // Headers take 54 bytes and rows are padded to a multiple of four: one pixel is 3 bytes,
    // padded to 4, so 58.
    EXPECT_EQ(bytes.size(), 58u);
    std::vector<uint8_t> rgb(3 * 5 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 9);
    ASSERT_TRUE(EncodeBmp24(3, 5, rgb.data(), bytes));
    // Three pixels are 9 bytes, padded to 12, for each of five rows.
    EXPECT_EQ(bytes.size(), 12u * 5 + 54);
    // Five pixels make 15 bytes and one of padding, so the round trip also shows that the padding
    // is dropped and the row order restored.
    rgb.resize(5 * 2 * 3);
    ASSERT_TRUE(EncodeBmp24(5, 2, rgb.data(), bytes));
    int w, h;
    std::vector<uint8_t> back;
    ASSERT_EQ(DecodeBmp(bytes, w, h, back), 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, rgb);
    // Missing pixels give -1, a path that can't be opened -2.
    EXPECT_EQ(WriteBmp24("x.bmp", 1, 1, nullptr), -1);
    EXPECT_EQ(WriteBmp24("/no/such/folder/x.bmp", 1, 1, one), -2);
}

TEST(Bmp, RefusedFiles) {
    const uint8_t px[12] = {};
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodeBmp24(2, 2, px, good));
    // One header field to overwrite in a good file, and the result the decoder must then give: -2
    // for a layout it doesn't read, -4 for sizes that don't fit the data.
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        int result;
    };
    // 0xFFFFFFFE is -2 as a signed height, the BMP way to say the top row comes first. Width
    // 0x7FFFFFFF would overflow a 32-bit row size, and 300 is more colours than an 8-bit index can
    // name.
    const Case cases[] = {
        {"16-bit", 28, 16, -2},  {"compressed", 30, 1, -2},      {"top-down", 22, 0xFFFFFFFE, -2},
        {"zero width", 18, 0, -4}, {"huge", 18, 0x7FFFFFFF, -4}, {"pixel offset past the end", 10, 5000, -4},
        {"300 colours", 46, 300, -2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        // The depth field is two bytes wide; a four-byte write would run into the compression
        // field at 30.
        if (c.offset == 28) {
            b[28] = static_cast<uint8_t>(c.value);
        } else {
            for (int i = 0; i < 4; ++i) b[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        }
        int w, h;
        std::vector<uint8_t> rgb;
        EXPECT_EQ(DecodeBmp(b, w, h, rgb), c.result) << c.what;
    }
    int w, h;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> notBmp = good;
    notBmp[0] = 'X';
    EXPECT_EQ(DecodeBmp(notBmp, w, h, rgb), -2);
    // The whole file is 54 + 2 * 8 = 70 bytes, so a cut at 60 leaves the headers whole and the
    // pixels short.
    EXPECT_EQ(DecodeBmp(std::vector<uint8_t>(good.begin(), good.begin() + 60), w, h, rgb), -4);
    EXPECT_EQ(ReadBmpFile("no/such/file.bmp", w, h, rgb), -1);
}

// Pictures ImageMagick writes in the formats we read match its own reading.
TEST(TgaBmpMagick, ReadersAgreeWithImageMagick) {
    yxtest::TempDir dir;
    const std::string src = (dir / "src.png").string();
    // Both sizes are odd, so BMP rows need padding (39 bytes to 40), and the fixed seed makes the
    // picture repeatable.
    ASSERT_TRUE(gfxtest::Convert("-size 13x7 -seed 5 plasma:green-yellow -depth 8 " + src));
    // Raw RGB without a header is the reference, so none of our readers takes part in making it.
    ASSERT_TRUE(gfxtest::Convert(src + " -depth 8 rgb:" + (dir / "ref.rgb").string()));
    const std::vector<uint8_t> ref = FromString(yxtest::ReadFile(dir / "ref.rgb"));
    ASSERT_EQ(ref.size(), 13u * 7 * 3);

    struct Case {
        const char* name;
        const char* options;
    };
    // ImageMagick keeps the stored row order as an orientation tag rather
    // than turning the picture; a file marked bottom-up reads upside down
    // against its own reading.
    ASSERT_TRUE(gfxtest::Convert(src + " -flip -depth 8 rgb:" + (dir / "flip.rgb").string()));
    const std::vector<uint8_t> flipped = FromString(yxtest::ReadFile(dir / "flip.rgb"));
    const Case tgas[] = {{"plain.tga", "-type TrueColor -orient TopLeft -compress none"},
                         {"rle.tga", "-type TrueColor -orient TopLeft -compress RLE"},
                         {"alpha.tga", "-type TrueColorAlpha -orient TopLeft -compress RLE"},
                         {"bottom.tga", "-type TrueColor -orient BottomLeft -compress none"}};
    for (const Case& c : tgas) {
        std::string path = (dir / c.name).string();
        ASSERT_TRUE(gfxtest::Convert(src + " " + c.options + " " + path));
        int w, h;
        std::vector<uint8_t> rgb, alpha;
        ASSERT_EQ(ReadTgaFile(path, w, h, rgb, alpha), 0) << c.name;
        EXPECT_EQ(w, 13);
        EXPECT_EQ(rgb, std::string(c.name) == "bottom.tga" ? flipped : ref) << c.name;
        // The source has no transparency, and files without an alpha channel must also report 255
        // for each pixel.
        EXPECT_EQ(alpha, std::vector<uint8_t>(13 * 7, 255)) << c.name;
    }
    // Here the options are a format prefix glued to the path, so no blank is added: bmp3: asks for
    // the short header, bmp: for the newer long one.
    const Case bmps[] = {{"v3.bmp", "bmp3:"}, {"v5.bmp", "bmp:"}};
    for (const Case& c : bmps) {
        std::string path = (dir / c.name).string();
        ASSERT_TRUE(gfxtest::Convert(src + " -type TrueColor " + c.options + path));
        int w, h;
        std::vector<uint8_t> rgb;
        ASSERT_EQ(ReadBmpFile(path, w, h, rgb), 0) << c.name;
        EXPECT_EQ(rgb, ref) << c.name;
    }
    // 8-bit palette files, with the short and the long information header.
    const std::string few = (dir / "few.png").string();
    // Sixty colours are too many for a 4-bit palette and few enough for an 8-bit one.
    ASSERT_TRUE(gfxtest::Convert(src + " -colors 60 " + few));
    ASSERT_TRUE(gfxtest::Convert(few + " -depth 8 rgb:" + (dir / "few.rgb").string()));
    const std::vector<uint8_t> fewRef = FromString(yxtest::ReadFile(dir / "few.rgb"));
    for (const Case& c : bmps) {
        // The p in front keeps these apart from the 24-bit files written above.
        std::string path = (dir / (std::string("p") + c.name)).string();
        ASSERT_TRUE(gfxtest::Convert(few + " -type Palette -compress none " + c.options + path));
        // Makes sure ImageMagick really stored 8 bits per pixel; otherwise the comparison could
        // pass without touching the palette code.
        ASSERT_EQ(gfxtest::Capture("identify -format %z " + path), "8") << c.name;
        int w, h;
        std::vector<uint8_t> rgb;
        ASSERT_EQ(ReadBmpFile(path, w, h, rgb), 0) << c.name;
        EXPECT_EQ(rgb, fewRef) << c.name;
    }
    // Run-length compressed palette files are not read.
    const std::string rle = (dir / "rle8.bmp").string();
    ASSERT_TRUE(gfxtest::Convert(few + " -type Palette -compress RLE bmp3:" + rle));
    int w, h;
    std::vector<uint8_t> rgb;
    EXPECT_EQ(ReadBmpFile(rle, w, h, rgb), -2);
}

TEST(TgaBmpMagick, WrittenBmpOpensInImageMagick) {
    yxtest::TempDir dir;
    // Seven pixels are 21 bytes a row, padded to 24, so a padding mistake would shift the rows
    // read back.
    std::vector<uint8_t> rgb(7 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 5);
    std::string path = (dir / "w.bmp").string();
    ASSERT_EQ(WriteBmpFile(path, 7, 3, rgb.data()), 0);
    // ImageMagick must recognise the short-header form and the size before the pixels are
    // compared.
    EXPECT_EQ(gfxtest::Capture("identify -format %m:%wx%h " + path), "BMP3:7x3");
    ASSERT_TRUE(gfxtest::Convert(path + " -depth 8 rgb:" + (dir / "back.rgb").string()));
    EXPECT_EQ(FromString(yxtest::ReadFile(dir / "back.rgb")), rgb);
}
