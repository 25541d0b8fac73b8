// The rich-text tag hooks the game installs: what each tag form parses to,
// what the writer makes of a kind, and a rich text read through the table.
#include "gameapi/tag_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameapi/ui_hook_table.h"
#include "ui/classes/rich_text.h"
#include "ui/widget/ui_hooks.h"
#include "world/effect/effect_mgr.h"

namespace {

// kind -1 with value -1 and length 0 means no tag was found; length counts the bytes the tag takes
// from the start of text.
struct TagParseCase {
    const char* name;
    std::string text;
    int kind;
    int value;
    int mode;
    int width;
    int length;
};

TagRecord TagHooksParse(const std::string& text, int option = 0) {
    TagRecord record;
    record.option = option;
    // A text longer than the buffer less one byte is cut here.
    std::strncpy(record.text, text.c_str(), sizeof record.text - 1);
    HookParseRichTag(record);
    return record;
}

// Two digits are read and the rest stays text: "/C051" is colour 5 with length 4. Style numbers
// come back as a bit, so "/S+03" gives 1 << 3 = 8 and "/S-00" gives 1, while mode tells set (1)
// from clear (2). A named link's length covers only its opening part, 13 bytes for
// "/<talkto=Ann>".
TEST(TagHooks, EachTagFormParsesToItsKindValueAndLength) {
    ASSERT_EQ(EffectMgr::Instance(), nullptr);  // no emote table loaded here
    // 2 bytes of opening, 124 of name and 1 of closing make 127.
    const std::string longLink = "/<" + std::string(124, 'a') + ">";
    ASSERT_EQ(longLink.size(), 127u);
    const TagParseCase cases[] = {
        {"colour", "/C05x", 5, 5, 0, 0, 4},
        {"colour 99", "/C99", 5, 99, 0, 0, 4},
        {"digit after", "/C051", 5, 5, 0, 0, 4},
        {"too few digits", "/C5", -1, -1, 0, 0, 0},
        {"non-digit", "/C5a", -1, -1, 0, 0, 0},
        {"font", "/F01", 6, 1, 0, 0, 4},
        {"font too large", "/F02", -1, -1, 0, 0, 0},
        {"picture", "/P224", 4, 1024, 0, 24, 5},
        {"picture out of range", "/P199", -1, -1, 0, 0, 0},
        {"style set", "/S+03", 7, 8, 1, 0, 5},
        {"style clear", "/S-00", 7, 1, 2, 0, 5},
        {"named link", "/<talkto=Ann>Ann/<>", 8, 1, 3, 0, 13},
        {"link end", "/<>", 8, 0, 3, 0, 3},
        {"item link", "/[41,0]y", 9, 1, 3, 0, 7},
        {"chat link", "/L[item];y", 8, 0, 0, 0, 9},
        {"chat link unclosed", "/Labc", -1, -1, 0, 0, 0},
        {"unknown", "/X12", -1, -1, 0, 0, 0},
        {"lone slash", "/", -1, -1, 0, 0, 0},
        {"link of 127 bytes", longLink, 8, 1, 3, 0, 127},
    };
    for (const TagParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TagRecord r = TagHooksParse(c.text);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.length, c.length);
        // After a failed parse only kind, value and length are checked.
        if (c.kind < 0) continue;
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.width, c.width);
    }
}

TEST(TagHooks, TheWriterMakesColourAndFontTagsOnly) {
    struct Case {
        int kind, value;
        const char* text;
    };
    const Case cases[] = {{5, 5, "/C05"}, {6, 1, "/F01"}, {4, 1024, ""}, {4, 3, ""}, {8, 1, ""}, {-1, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TagRecord r;
        // Old text in the record shows that an unsupported kind gets an empty text and not
        // whatever was there.
        std::strcpy(r.text, "stale");
        r.kind = c.kind;
        r.value = c.value;
        HookMakeRichTag(r);
        EXPECT_STREQ(r.text, c.text);
        EXPECT_EQ(r.length, static_cast<int>(std::strlen(c.text)));
        // What the writer makes, the parser reads back.
        if (r.length) {
            EXPECT_EQ(TagHooksParse(r.text).kind, c.kind);
        }
    }
}

struct TagRichCase {
    const char* text;
    int mask;
    std::vector<int> kinds;
};

// The hook table is shared by the whole process, so it is cleared before registering and again at
// the end.
TEST(TagHooks, RichTextReadsTagsThroughTheRegisteredHooks) {
    ClearUiHooks();
    RegisterUiHooks();
    // kinds has one entry per item, 0 for a plain character: "/C051" is the tag and then "1". With
    // mask 0 "/C05" falls apart into four characters while "/[1,2]" is still read as kind 9, and
    // in "//C05" the doubled slash keeps all five characters plain.
    const TagRichCase cases[] = {
        {"/C22x", 31, {5, 0}},
        {"/C05x/C00y", 31, {5, 0, 5, 0}},
        {"//C05", 31, {0, 0, 0, 0, 0}},
        {"/C051", 31, {5, 0}},
        {"/C05", 0, {0, 0, 0, 0}},
        {"/[1,2]", 0, {9}},
        {"a/L[x];b", 31, {0, 8, 0}},
        {"/Q1", 31, {0, 0, 0}},
    };
    for (const TagRichCase& c : cases) {
        SCOPED_TRACE(c.text);
        RichText rich;
        rich.SetText(c.text, c.mask, 0);
        std::vector<int> kinds;
        for (const RichTextItem& item : rich.Items()) kinds.push_back(item.kind);
        EXPECT_EQ(kinds, c.kinds);
        std::string plain;
        rich.GetPlainText(plain);
        EXPECT_EQ(plain, c.text);  // tags keep their source text
    }
    RichText colour;
    colour.SetText("/C22x", 31, 0);
    ASSERT_EQ(colour.GetItemCount(), 2);
    EXPECT_EQ(colour.Items()[0].Kind(), RichTextKind::Color);
    EXPECT_EQ(colour.Items()[0].value, 22);
    // A link found under the mouse reacts to both buttons.
    RichText named;
    named.SetText("/<talkto=Ann>Ann/<>", 31, 0);
    ASSERT_FALSE(named.Items().empty());
    TagRecord link = RichText::RecordFromItem(named.Items()[0]);
    EXPECT_EQ(link.kind, 8);
    // Cleared so that the 3 checked below can only come from the hook.
    link.mode = 0;
    EXPECT_NE(CallUiHook(kHookLinkTarget, &link, nullptr), 0);
    EXPECT_EQ(link.mode, 3);
    ClearUiHooks();
}

}  // namespace
