// The rich-text engine: parsing with the tag hook, layout, drawing runs and
// colours, link hit tests and truncation.
#include "ui/classes/rich_text.h"

#include <gtest/gtest.h>

#include "tests/app/display/testdisplay/recording_display.h"
#include "tests/ui/classes/support/test_tags.h"

namespace uitest {
namespace {

// The tag hooks and the draw display belong to no single RichText, so the fixture sets both before
// each test and clears both afterwards. A test that installs further hooks relies on TearDown to
// remove them.
class RichTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearUiHooks();
        InstallTestTagHook();
        // Palette entry i is an opaque grey with i in each colour byte, so entry 5 is 0xFF050505
        // and an expected colour shows at once which index was used.
        for (int i = 0; i < 100; ++i) display_.palette[i] = 0xFF000000u | static_cast<unsigned>(i * 0x010101);
        RichText::SetDrawDisplay(&display_);
    }
    void TearDown() override {
        // display_ dies with the fixture, so the engine's static pointer to it has to be dropped
        // first.
        RichText::SetDrawDisplay(nullptr);
        ClearUiHooks();
    }
    // Writes each item as its kind, a colon, its text and a space. Non-empty expectations
    // therefore end in a space.
    static std::string Kinds(const RichText& rt) {
        std::string s;
        for (const RichTextItem& i : rt.Items()) s += std::to_string(i.kind) + ":" + i.text + " ";
        return s;
    }
    RecordingDisplay display_;
};

// The rows fix where tags begin and end. A second slash does not open a tag, so //C05 stays five
// characters; /C051 takes two digits and leaves the 1. Mask 0 turns /C05 into plain characters but
// still forms the item link. A lead byte without a valid trail becomes kind 2, and the byte after
// it is parsed on its own.
TEST_F(RichTextTest, ParsesTagsAndCharacters) {
    struct Case {
        const char* text;
        int mask;
        int option;
        const char* items;
    } cases[] = {
        {"", 31, 0, ""},
        {"a\n", 31, 0, "0:a 3:\n "},
        {"/C05x/C00y", 31, 0, "5:/C05 0:x 5:/C00 0:y "},
        {"//C05", 31, 0, "0:/ 0:/ 0:C 0:0 0:5 "},
        {"/C051", 31, 0, "5:/C05 0:1 "},
        {"/F02", 31, 0, "0:/ 0:F 0:0 0:2 "},
        {"/F01", 31, 0, "6:/F01 "},
        {"/P224/P225", 31, 0, "4:/P224 0:/ 0:P 0:2 0:2 0:5 "},
        {"/C05/[1,2]", 0, 0, "0:/ 0:C 0:0 0:5 9:/[1,2] "},
        {"/C5a", 31, 0, "0:/ 0:C 0:5 0:a "},
        {"/S+03/S-03", 31, 0, "7:/S+03 7:/S-03 "},
        {"/<go>x/<>", 31, 0, "8:/<go> 0:x 8:/<> "},
        {"/:D", 31, 0, "0:/ 0:: 0:D "},
        {"/:D", 31, 1, "4:/:D "},
        {"\xC4\xE3", 31, 0, "1:\xC4\xE3 "},
        {"\xC4", 31, 0, "2:\xC4 "},
        {"\xC4\n\x41", 31, 0, "2:\xC4 3:\n 0:A "},
        {"a\x01\x7F" "b", 31, 0, "0:a 0:b "},
        {"\x81\x40", 31, 0, "1:\x81\x40 "},
    };
    for (const Case& c : cases) {
        RichText rt;
        rt.SetText(c.text, c.mask, c.option);
        EXPECT_EQ(c.items, Kinds(rt)) << c.text;
        std::string plain;
        rt.GetPlainText(plain);
        // Control bytes are dropped during parsing, so that row cannot give back its source. The
        // other rows must return it byte for byte.
        if (std::string(c.text).find_first_of("\x01\x7F") == std::string::npos) {
            EXPECT_EQ(c.text, plain);
        }
    }
    RichText rt;
    rt.SetText("/P224", 31, 0);
    ASSERT_EQ(1, rt.GetItemCount());
    // The item's value is not the number written in the tag: 224 in the text gives 1024 here.
    EXPECT_EQ(1024, rt.Items()[0].value);
    EXPECT_EQ(24, rt.Items()[0].width);
}

TEST_F(RichTextTest, WithoutTagHookTagsStayLiteral) {
    ClearUiHooks();
    RichText rt;
    rt.SetText("/C05/[1]", 31, 0);
    // All eight bytes become single characters, so even the item link, which no mask switches off,
    // depends on the hook.
    EXPECT_EQ(8, rt.GetItemCount());
}

// Each SetText starts afresh: a lead byte left at the end of one text does not pair with the first
// byte of the next. The lone byte is kept as an item but takes no width.
TEST_F(RichTextTest, SplitGbkCharacterIsNotJoined) {
    RichText rt;
    rt.SetText("\xC4", 31, 0);
    rt.SetText("\xE3", 31, 0);
    EXPECT_EQ("2:\xE3 ", Kinds(rt));
    EXPECT_EQ(0, RichText::MeasureItem(rt.Items()[0], 16).width);
}

// The result is the number of items laid out, plus one when the end of the text is reached: "a\n"
// gives 3. In the last row only a, b and their line breaks fit, giving 4, because the third line
// would start at 32 in a box 20 high. Spacing goes between lines, hence 16 + 2 + 16 = 34.
TEST_F(RichTextTest, LayoutLinesAndSizes) {
    struct Case {
        const char* text;
        int w, h, size, spacing;
        int count, usedW, usedH, lines;
    } cases[] = {
        {"", 100, 100, 16, 0, 1, 0, 16, 1},
        {"a\n", 100, 100, 16, 2, 3, 8, 34, 2},
        {"abcdef", 24, 100, 16, 0, 7, 24, 32, 2},   // three 8-pixel characters per line
        {"abcdef", 4, 100, 16, 0, 7, 8, 112, 7},    // every item alone, each still counted
        {"a\nb\nc\nd", 100, 20, 16, 0, 4, 8, 32, 2},  // lines whose top passes the box stop the layout
    };
    for (const Case& c : cases) {
        RichText rt;
        rt.SetText(c.text, 31, 0);
        // Layout takes the box through these pointers and overwrites them with the size used, so
        // each row works on copies.
        int w = c.w, h = c.h;
        EXPECT_EQ(c.count, rt.Layout(&w, &h, c.size, c.spacing, true)) << c.text;
        EXPECT_EQ(c.usedW, w) << c.text;
        EXPECT_EQ(c.usedH, h) << c.text;
        EXPECT_EQ(c.lines, static_cast<int>(rt.Lines().size())) << c.text;
    }
}

TEST_F(RichTextTest, NewTextEmptiesLineTable) {
    RichText rt;
    rt.SetText("a\nb\nc\nd\ne", 31, 0);
    int w = 100, h = 200;
    rt.Layout(&w, &h, 16, 0, true);
    EXPECT_EQ(16, rt.GetLineHeight(4));
    rt.SetText("x", 31, 0);
    EXPECT_EQ(0, rt.GetLineHeight(4));
    EXPECT_EQ(0, rt.GetLineHeight(-1));
    TagRecord out;
    // Height 60 fell on the fourth line of the old text (48 to 64); with the one-line text nothing
    // is there.
    EXPECT_EQ(0, rt.HitTest(&out, 3, 60, 0, 0, 100, 200, 16, 0, 0));
}

// A palette colour supplies only the RGB part and the alpha stays the caller's, so entry 5 under
// 0x80FFFFFF becomes 0x80050505. /C00 returns to the caller's colour, not to palette entry 0. The
// second run starts at 10 + 2 * 8 = 26.
TEST_F(RichTextTest, DrawsRunsWithPaletteColourAndCallerColour) {
    RichText rt;
    rt.SetText("/C05xy/C00z", 31, 0);
    rt.Draw(10, 20, 200, 16, 16, 0, 0x80FFFFFFu, 0, 0, 0, 0, 0);
    auto texts = display_.Calls("DrawText");
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("xy", texts[0].text);
    EXPECT_EQ((std::vector<int64_t>{10, 20, 0x80050505, 16, 0}), texts[0].args);
    EXPECT_EQ("z", texts[1].text);
    EXPECT_EQ((std::vector<int64_t>{26, 20, 0x80FFFFFF, 16, 0}), texts[1].args);
}

// "ab" is 16 by 16, so right gives 200 - 16 = 184, centre 92, middle 12 and bottom 24. Right wins
// over centre when both are set. Text too tall for the box loses its horizontal offset as well.
TEST_F(RichTextTest, AlignmentOnlyWhenEverythingFits) {
    struct Case {
        const char* text;
        uint32_t flags;
        int boxH;
        int x, y;
    } cases[] = {
        {"ab", kRichAlignRight, 40, 184, 0},
        {"ab", kRichAlignCentre | kRichAlignMiddle, 40, 92, 12},
        {"ab", kRichAlignCentre | kRichAlignRight | kRichAlignBottom, 40, 184, 24},
        {"a\nb\nc\nd", kRichAlignRight | kRichAlignBottom, 20, 0, 0},  // too tall: no offsets
    };
    for (const Case& c : cases) {
        display_.ClearLog();
        RichText rt;
        rt.SetText(c.text, 31, 0);
        rt.Draw(0, 0, 200, c.boxH, 16, 0, 0xFFFFFFFF, 0, 0, c.flags, 0, 0);
        auto texts = display_.Calls("DrawText");
        ASSERT_FALSE(texts.empty()) << c.text;
        EXPECT_EQ(c.x, texts[0].args[0]) << c.text;
        EXPECT_EQ(c.y, texts[0].args[1]) << c.text;
    }
}

TEST_F(RichTextTest, StyleShadowUnderlineAndFonts) {
    RichText rt;
    rt.SetText("/S+22a/S-22/F01b", 31, 0);
    rt.Draw(0, 0, 200, 16, 16, 0, 0xFFFFFFFF, 0xFF000000, 0, kRichShadow, 0, 0);
    auto texts = display_.Calls("DrawText");
    ASSERT_EQ(4u, texts.size());  // shadow + text for each
    // The shadow is drawn first, one pixel right and down and without style flags, so that the
    // text lands on top of it.
    EXPECT_EQ((std::vector<int64_t>{1, 1, 0xFF000000, 16, 0}), texts[0].args);
    EXPECT_EQ(static_cast<int64_t>(kRichShadow | kRichUnderline), texts[1].args[4]);
    auto lines = display_.Calls("DrawLine");
    ASSERT_EQ(1u, lines.size());
    // The underline spans only the 8 pixels of "a", because /S-22 ends it before "b".
    EXPECT_EQ((std::vector<int64_t>{0, 17, 8, 17, 0xFFFFFFFF}), lines[0].args);
    auto fonts = display_.Calls("SetFont");
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(1, fonts[fonts.size() - 2].args[0]);  // b in font 1, then the caller's font back
    EXPECT_EQ(0, fonts.back().args[0]);
}

TEST_F(RichTextTest, HitTestFindsLinksAndItemLinks) {
    RichText rt;
    rt.SetText("ab/<go>cd/<>ef/[7]", 31, 0);
    // Installed after SetText yet still effective in Draw: the display text is fetched after
    // parsing, and the item keeps its own tag text.
    SetUiHook(kHookItemLinkText, [](void* r, WIDGET*) {
        auto* rec = static_cast<UiItemLinkRecord*>(r);
        strcpy(rec->displayText, "[sword]");
        rec->colourIndex = 3;
        return 1;
    });
    rt.Draw(0, 0, 400, 16, 16, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0);
    TagRecord out;
    struct Case {
        int px;
        int result;
        const char* text;
    } before[] = {{4, 0, ""}, {20, 3, "/<go>"}, {28, 3, "/<go>"}, {36, 0, ""}, {60, 3, "/[7]"}};
    // c and d cover 16 to 32, the closing tag has no width, and the item link begins at 48. A hit
    // reports the source tag, /[7], rather than the text shown for it.
    for (const Case& c : before) {
        out = TagRecord();
        EXPECT_EQ(c.result, rt.HitTest(&out, c.px, 8, 0, 0, 400, 16, 16, 0, 0)) << c.px;
        if (c.result) {
            EXPECT_STREQ(c.text, out.text) << c.px;
        }
    }
    // The link hook decides the mode of a link.
    SetUiHook(kHookLinkTarget, [](void* r, WIDGET*) {
        static_cast<TagRecord*>(r)->mode = 1;
        return 1;
    });
    EXPECT_EQ(1, rt.HitTest(&out, 20, 8, 0, 0, 400, 16, 16, 0, 0));
    // Item link drawn in its colour with the hook's text.
    auto texts = display_.Calls("DrawText");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("[sword]", texts.back().text);
    EXPECT_EQ(0xFF030303, texts.back().args[2]);
}

// Truncate keeps the given number of items and appends three dots; it returns false when nothing
// needs cutting, as with the seven items left here. RemoveItems takes a kind and returns whether
// it removed one.
TEST_F(RichTextTest, TruncateRemoveReplaceAndMeasure) {
    RichText rt;
    rt.SetText("abcdef", 31, 0);
    EXPECT_TRUE(rt.Truncate(4));
    std::string plain;
    rt.GetPlainText(plain);
    EXPECT_EQ("abcd...", plain);
    EXPECT_FALSE(rt.Truncate(10));

    rt.SetText("a/C05b/C05", 31, 0);
    EXPECT_TRUE(rt.RemoveItems(5));
    EXPECT_FALSE(rt.RemoveItems(5));
    EXPECT_EQ(2, rt.GetItemCount());

    // The mask is tested against the kind number: 9 matches kinds 1 and 9, not 0 or 4.
    rt.SetText("x\xC4\xE3/[1]/:)", 31, 0);
    // 9 is binary 1001: kind 1 shares its lowest bit and kind 9 matches fully, while kind 0 has no
    // bit to share, so x stays.
    rt.ReplaceText(9, "/[1]", "/[2]");
    rt.ReplaceText(9, "x", "y");
    rt.ReplaceText(9, "/:)", "z");
    rt.GetPlainText(plain);
    EXPECT_EQ("x\xC4\xE3/[2]/:)", plain);

    rt.SetText("ab\xC4\xE3", 31, 0);
    // A range running past the end is cut to the items present: 8 + 8 + 16 = 32. A negative start
    // measures 0.
    EXPECT_EQ(32, rt.MeasureRange(0, 10, 16));
    EXPECT_EQ(24, rt.MeasureRange(1, 2, 16));
    EXPECT_EQ(0, rt.MeasureRange(-1, 3, 16));
}

}  // namespace
}  // namespace uitest
