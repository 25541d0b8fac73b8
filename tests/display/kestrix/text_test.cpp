// Text layout, code parsing, boxes and glyph drawing on both roads.
#include <gtest/gtest.h>

#include <string>

#include "display/kestrix/text_layout.h"
#include "tests/display/kestrix/kestrix_test_util.h"

namespace kestrix {
namespace {

using test::TestDisplay;

std::vector<std::string> Lines() { return TextLayout().lines; }

TEST(TextLayoutTest, Wrap) {
    TestDisplay d;
    EXPECT_EQ(d->WrapText("abcdef", 30, 12, 2), 26);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"abcde", "f"}));
    EXPECT_EQ(d->WrapText("ab\n\ncd", 100, 12, 0), 36);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ab", "", "cd"}));
    // A double-byte character never splits: m = 3.
    EXPECT_EQ(d->WrapText("a\xB0\xA1\xB0\xA2", 18, 12, 0), 24);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a\xB0\xA1", "\xB0\xA2"}));
    // Too narrow: 0 and the list stays.
    EXPECT_EQ(d->WrapText("xyz", 11, 12, 0), 0);
    EXPECT_EQ(Lines().size(), 2u);
    // Sizes below 2 have no character width.
    EXPECT_EQ(d->WrapText("xyz", 100, 1, 0), 0);
    EXPECT_EQ(d->WrapText("xyz", 100, 0, 0), 0);
    EXPECT_EQ(d->WrapText("xyz", 100, -8, 0), 0);
    EXPECT_EQ(d->WrapText(nullptr, 100, 12, 0), 0);
    EXPECT_EQ(d->WrapText("", 100, 12, 5), 0);
}

TEST(TextLayoutTest, LongTextHasNoLimit) {
    TestDisplay d;
    std::string text(20000, 'x');
    for (size_t i = 0; i < text.size(); i += 97) text[i] = '\n';
    int h = d->WrapText(text.c_str(), 600, 12, 2);
    EXPECT_GT(h, 0);
    EXPECT_GT(Lines().size(), 200u);
    d->DrawTextBox(0, 0, 600, 600, text.c_str(), 12, 2, 0xFFFFFFFF, 4);
    d->DrawCodedTextBox(0, 0, 600, 600, text.c_str(), 12, 2, 8);
}

TEST(TextLayoutTest, Extent) {
    TestDisplay d;
    int w = -1, h = -1;
    EXPECT_EQ(d->GetTextExtent("abc\nde", 12, 2, &w, &h), 18);
    EXPECT_EQ(w, 18);
    EXPECT_EQ(h, 26);
    EXPECT_EQ(d->GetTextExtent("", 12, 2, &w, &h), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(d->GetTextExtent("abc", 0, 2, &w, &h), 0);
}

TEST(TextLayoutTest, ParseCodes) {
    TestDisplay d;
    char out[64];
    d->ParseTextCodes("a~C3b~~c~F1d", out);
    EXPECT_STREQ(out, "ab~cd");
    const auto& codes = TextLayout().codes;
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].kind, 0);
    EXPECT_EQ(codes[0].digit, 3);
    EXPECT_EQ(codes[0].position, 1);
    EXPECT_EQ(codes[1].kind, 1);
    EXPECT_EQ(codes[1].digit, 1);
    EXPECT_EQ(codes[1].position, 4);
    // Codes that are not codes are text; nothing reads past the end.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"~", "~"}, {"~C", "~C"}, {"~Cx", "~Cx"}, {"x~F", "x~F"}, {"~Q1", "~Q1"}, {"~~~", "~~"}, {"", ""}};
    for (const Case& c : cases) {
        d->ParseTextCodes(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_TRUE(TextLayout().codes.empty());
    }
    std::string many;
    for (int i = 0; i < 300; ++i) many += "~C1x";
    std::string target(many.size() + 1, '\0');
    d->ParseTextCodes(many.c_str(), target.data());
    EXPECT_EQ(std::string(target.c_str()), std::string(300, 'x'));
    EXPECT_EQ(TextLayout().codes.size(), 300u);
}

// Records where text lands by drawing with the pixel fonts and looking for
// coloured pixels.
class TextDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::UseBuiltFontSheets()) << "the content build makes the font sheets";
    }
    void TearDown() override { ResetPixelGlyphs("."); }
    // Pixels close to a colour: glyphs are tinted with alpha 31 of 32, so
    // each channel may keep a little of the background.
    static int CountColour(TestDisplay& d, uint16_t colour, int x0, int y0, int x1, int y1) {
        auto near = [](int a, int b) { return a - b <= 5 && b - a <= 5; };
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint16_t p = d.Px(x, y);
                n += near(p >> 11, colour >> 11) && near((p >> 5) & 63, (colour >> 5) & 63) && near(p & 31, colour & 31);
            }
        return n;
    }
};

TEST_F(TextDrawTest, PixelFontTextAdvances) {
    TestDisplay d;
    ASSERT_FALSE(d->UsesTrueType());
    d->DrawText(0, 0, "A", 0xFFFF0000, 12, 0);
    EXPECT_GT(CountColour(d, 0xF800, 0, 0, 6, 12), 3);
    EXPECT_EQ(CountColour(d, 0xF800, 8, 0, 40, 40), 0);
    d.Fill(0);
    d->DrawText(0, 0, "\xB0\xA1" "A", 0xFF00FF00, 14, 0);  // size 14 draws at 12
    EXPECT_GT(CountColour(d, 0x07E0, 0, 0, 12, 12), 10);
    EXPECT_GT(CountColour(d, 0x07E0, 12, 0, 18, 12), 3);
    EXPECT_EQ(CountColour(d, 0x07E0, 0, 12, 40, 40), 0);
    // Size 20 takes the 24-pixel glyphs.
    d.Fill(0);
    d->DrawText(0, 0, "\xB0\xA1", 0xFF0000FF, 20, 0);
    EXPECT_GT(CountColour(d, 0x001F, 0, 12, 24, 24) + CountColour(d, 0x001F, 12, 0, 24, 12), 5);
}

TEST_F(TextDrawTest, ShadowDrawsBlackOutlineThenColour) {
    TestDisplay d;
    d.Fill(0xFFFF);
    d->SetFont(1);
    d->DrawText(10, 10, "\xB0\xA1", 0xFFFF0000, 12, 0x200000);
    EXPECT_EQ(d->SetFont(0), 1) << "the font is restored";
    EXPECT_GT(CountColour(d, 0, 9, 9, 26, 26), 10) << "black outline";
    EXPECT_GT(CountColour(d, 0xF800, 11, 11, 23, 23), 10) << "coloured glyph one pixel lower right";
}

TEST_F(TextDrawTest, OddStylesAndBytes) {
    TestDisplay d;
    d->SetFont(3);  // no 12-pixel surface of style 3: nothing drawn
    d->DrawText(0, 0, "AB", 0xFFFFFFFF, 12, 0);
    EXPECT_EQ(CountColour(d, 0xFFFF, 0, 0, 40, 20), 0);
    d->SetFont(0);
    // Bytes below 32, lone lead bytes, 0xFF: drawn as code 1 without harm.
    d->DrawText(0, 0, "\x01\x1F\xFF\x80\xB0", 0xFFFFFFFF, 12, 0);
    d->DrawText(0, -12, "A", 0xFFFFFFFF, 12, 0);
    d->DrawText(-100000, 300, "A", 0xFFFFFFFF, 12, 0);
    d->DrawText(0, 0, nullptr, 0xFFFFFFFF, 12, 0);
    d->DrawText(0, 0, "", 0xFFFFFFFF, 0, 0);
    d->DrawText(0, 0, "A", 0xFFFFFFFF, 1, 0);
}

TEST_F(TextDrawTest, TextBoxPlacesLines) {
    TestDisplay d;
    // Three lines of which two fit; flag 8 puts them 4 pixels lower.
    d->DrawTextBox(0, 0, 12, 30, "AAAAAA", 12, 2, 0xFFFF0000, 8);
    EXPECT_EQ(CountColour(d, 0xF800, 0, 0, 12, 4), 0);
    EXPECT_GT(CountColour(d, 0xF800, 0, 4, 12, 30), 6);
    EXPECT_EQ(CountColour(d, 0xF800, 0, 30, 40, 60), 0);
    d.Fill(0);
    d->DrawTextBox(0, 0, 60, 12, "AB", 12, 0, 0xFFFF0000, 2);  // right aligned
    EXPECT_EQ(CountColour(d, 0xF800, 0, 0, 48, 12), 0);
    EXPECT_GT(CountColour(d, 0xF800, 48, 0, 60, 12), 4);
}

TEST_F(TextDrawTest, CodedTextUsesThePalette) {
    TestDisplay d;
    d->SetPaletteColor(2, 0xFFFF0000);
    d->SetPaletteColor(0, 0xFF00FF00);
    d->DrawCodedTextBox(0, 0, 200, 20, "~C2AAA~C0BBB", 12, 0, 0);
    EXPECT_GT(CountColour(d, 0xF800, 0, 0, 18, 12), 6);
    EXPECT_EQ(CountColour(d, 0x07E0, 0, 0, 18, 12), 0);
    EXPECT_GT(CountColour(d, 0x07E0, 18, 0, 36, 12), 6);
    EXPECT_EQ(d->SetFont(0), 0);
    // A font code inside the box does not leak out of it.
    d->DrawCodedTextBox(0, 20, 200, 20, "~F1x\n~C9y", 12, 0, 0);
    EXPECT_EQ(d->SetFont(0), 0);
    // A code inside a double-byte character and codes at the end.
    d->DrawCodedTextBox(0, 40, 200, 20, "\xB0~C1\xA1~C2", 12, 0, 0);
}

TEST(TrueTypeTextTest, DrawsThroughTheFontManager) {
    auto game = displaytest::GameDir();
    ASSERT_TRUE(std::filesystem::exists(game / "resbin/wqy-microhei-mono.ttf")) << "the content build puts the font there";
    yxtest::TempDir dir;
    std::filesystem::create_directories(dir / "resbin");
    std::string font = (game / "resbin/").string();
    std::string entry = "{ font_path = \"" + font + "\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 12 },";
    std::string big = "{ font_path = \"" + font + "\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 16 },";
    yxtest::WriteFile(dir / "resbin/fontlist.cfg", "fontlist = {" + entry + entry + entry + entry + big + "}");
    yxtest::WriteFile(dir / "devconfig.txt", "device = { fonttype = 0 }");
    CDisplayDDraw d(dir.str());
    ASSERT_TRUE(d.UsesTrueType());
    ASSERT_EQ(d.InitWindowed(nullptr, 0), 0);
    d.DrawText(0, 0, "A\xB0\xA1", 0xFFFF0000, 12, 0);
    d.DrawText(0, 20, "A\xB0\xA1", 0xFFFF0000, 16, 0);
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) red += (d.BackBuffer()->Record()->Row(y)[x] >> 11) > 8;
    EXPECT_GT(red, 20);
    // With the pixel fonts selected in devconfig.txt the list is not read.
    yxtest::WriteFile(dir / "devconfig.txt", "device = { fonttype = 1 }");
    CDisplayDDraw old(dir.str());
    EXPECT_FALSE(old.UsesTrueType());
    EXPECT_EQ(d.ReleaseResources(), 0);
}

}  // namespace
}  // namespace kestrix
