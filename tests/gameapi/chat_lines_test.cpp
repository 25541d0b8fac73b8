// System lines for the chat output: the channel 1 and 2 forms, the cut of
// long texts, the window by flags and mask, and the colour-code strip.
#include "gameapi/chat_lines.h"

#include <gtest/gtest.h>

#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/classes/rich_text.h"
#include "ui/widget/ui_glue.h"
#include "world/game_data.h"
#include "world/game_event.h"

namespace apitest {
namespace {

TEST(ChatLines, SystemChannelsByFlagsAndMask) {
    struct Case {
        int channel, flags;
        int16_t mask;
        int window;  // -2: nothing shown
        const char *line, *label, *full;
    } cases[] = {
        {1, 16, 0, 0, "/C22hi", "/C22【系统】", "/C22【系统】hi"},
        {1, 1, 0, 1, "/C22hi", "/C22【系统】", "/C22【系统】hi"},
        {1, 17, 0, 1, "/C22hi", "/C22【系统】", "/C22【系统】hi"},
        {1, 0, 0, -2, "", "", ""},
        {5, 0, 0, -2, "", "", ""},  // a sender that sets neither bit shows nothing
        {2, 16, 0, 0, "/C22hi", "/C22【系统】", "/C22【系统】hi"},
        {2, 16, 2, -1, "/C22hi", "/C22【系统】", "/C22【系统】hi"},  // masked: still fired
        {1, 16, 2, 0, "/C22hi", "/C22【系统】", "/C22【系统】hi"},
    };
    for (const Case& c : cases) {
        const auto lines = BuildChatLines(c.channel, c.flags, "hi", nullptr, nullptr, "me", c.mask);
        if (c.window == -2) {
            EXPECT_TRUE(lines.empty()) << c.channel << "/" << c.flags;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.channel << "/" << c.flags;
        EXPECT_EQ(lines[0].channel, c.channel);
        EXPECT_EQ(lines[0].window, c.window) << c.channel << "/" << c.flags << "/" << c.mask;
        EXPECT_EQ(lines[0].line, c.line);
        EXPECT_EQ(lines[0].label, c.label);
        EXPECT_EQ(lines[0].full, c.full);
    }
    // Without a main player nothing is shown.
    EXPECT_TRUE(BuildChatLines(1, 16, "hi", nullptr, nullptr, nullptr).empty());
}

TEST(ChatLines, ChannelOneCutsTheRawTextNeverInsideACharacter) {
    // 2500 bytes: three pieces, the first with the system label.
    const std::string plain(2500, 'a');
    auto lines = BuildChatLines(1, 16, plain.c_str(), nullptr, nullptr, "me");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].label, "/C22【系统】");
    EXPECT_EQ(lines[1].label, "/C22");
    EXPECT_EQ(lines[2].label, "/C22");
    EXPECT_EQ(lines[1].full, "/C22" + std::string(1000, 'a'));
    EXPECT_EQ(lines[2].line, "/C22" + std::string(500, 'a'));
    // A double-byte character across byte 1000 moves whole into the next piece.
    const std::string mixed = std::string(999, 'a') + "中" + "x";
    lines = BuildChatLines(1, 16, mixed.c_str(), nullptr, nullptr, "me");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, "/C22" + std::string(999, 'a'));
    EXPECT_EQ(lines[1].line, "/C22中x");
    // A piece is measured as escaped (a quote takes two bytes there), but its
    // text passes unchanged: the pieces are values, not script text.
    const std::string quotes(600, '\'');
    lines = BuildChatLines(1, 16, quotes.c_str(), nullptr, nullptr, "me");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, "/C22" + std::string(500, '\''));
    EXPECT_EQ(lines[1].line, "/C22" + std::string(100, '\''));
    // An empty text is one empty piece.
    lines = BuildChatLines(1, 16, "", nullptr, nullptr, "me");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].full, "/C22【系统】");
}

TEST(ChatLines, ColourCodesStripUntilNothingChanges) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"a/C22b/C20c/C04d/C05e", "abcde"},
        {"/C01keep/C00", "/C01keep/C00"},
        {"/C/C2222", ""},  // removing the inner code joins another, removed by the second pass
        {"/C2/C222", ""},
        {"/C0/C222", "/C02"},  // a code that joins into no listed code stays
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripColourCodes(c.in), c.out) << c.in;
    EXPECT_EQ(StripColourCodes(nullptr), "");
    EXPECT_EQ(StripColourCodes(std::string(3000, 'x').c_str()).size(), 1023u);
}

TEST(ChatLines, PlayerChannelsByWhoSpeaks) {
    struct Case {
        int channel;
        const char* sender;
        const char *line, *label, *full;
    } cases[] = {
        {8, "me", "me:hi", "/C01【队伍】", "/C01【队伍】/C00me:hi"},
        {8, "bo", "/C26/<talkto=bo>bo/<>/C00:hi", "/C01【队伍】", "/C01【队伍】/C26/<talkto=bo>bo/<>/C00:hi"},
        {128, "me", "me:hi", "【附近】", "【附近】me:hi"},
        {1024, "me", "/C00me:hi", "/C27【广播】", "/C27【广播】/C00me:hi"},
        {2048, "bo", "/C26/<talkto=bo>bo/<>/C00:hi", "/C24【战队】", "/C24【战队】/C26/<talkto=bo>bo/<>/C00:hi"},
        {69637, "me", "/C00me:hi", "/C13【张灯结彩】", "/C13【张灯结彩】/C00me:hi"},
        {0x11008, "bo", "/C26/<talkto=bo>bo/<>/C00:hi", "/C13【白富美】", "/C13【白富美】/C26/<talkto=bo>bo/<>/C00:hi"},
    };
    for (const Case& c : cases) {
        const auto lines = BuildChatLines(c.channel, 1, "h/C22i", c.sender, nullptr, "me");
        ASSERT_EQ(lines.size(), 1u) << c.channel;
        EXPECT_EQ(lines[0].line, c.line) << c.channel;
        EXPECT_EQ(lines[0].label, c.label) << c.channel;
        EXPECT_EQ(lines[0].full, c.full) << c.channel;
    }
    // A channel without a form shows nothing and says so once.
    EXPECT_TRUE(BuildChatLines(4, 1, "x", "bo", nullptr, "me").empty());
}

TEST(ChatLines, PrivateLinesByWhoThePlayerIs) {
    struct Case {
        const char *sender, *receiver, *line, *label;
    } cases[] = {
        {"me", "bo", "你对/C26/<talkto=bo>bo/<>/C00说:hi", "/C01【密聊】"},
        {"bo", "me", "/C26/<talkto=bo>bo/<>/C00对你说:hi", "/C01【密聊】"},
        {"me", "me", "你对/C26/<talkto=me>me/<>/C00说:hi", "/C01【密聊】"},  // both: the sender's row
        {"bo", "al", "/C26/<talkto=bo>bo/<>/C00对/C26/<talkto=al>al/<>/C00说:hi", "/C07【密聊】"},
    };
    for (const Case& c : cases) {
        const auto lines = BuildChatLines(64, 16, "hi", c.sender, c.receiver, "me");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].line, c.line) << c.sender << ">" << c.receiver;
        EXPECT_EQ(lines[0].label, c.label);
        EXPECT_EQ(lines[0].full, std::string(c.label) + (c.line[0] == '/' ? "" : "/C00") + c.line);
    }
}

TEST(ChatLines, NamesAreShownWithoutABrokenLastCharacterAndTakenAsValues) {
    // A name cut inside a double-byte character shows without the lone byte;
    // a quote in a name stays as it is (the line is a value, not script).
    const std::string broken = std::string("a'b") + "\xD6";
    const auto lines = BuildChatLines(8, 1, "hi", broken.c_str(), nullptr, "me");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].line, "/C26/<talkto=" + broken + ">a'b/<>/C00:hi");
}

// The rich-text parse a shown name must match.
std::string ParsedName(const std::string& link) {
    RichText parsed;
    parsed.SetText(link.c_str(), 0, 0);
    parsed.RemoveItems(static_cast<int>(RichTextKind::LeadByte));
    std::string out;
    parsed.GetPlainText(out);
    return out;
}

TEST(ChatLines, AShownNameIsItsRichTextParse) {
    // Control bytes, a byte of 0x80, lone and completed lead bytes (a line
    // feed never completes one), tags and a doubled tag mark.
    const std::string names[] = {"",      "plain",          "张三",         "a\x01" "b\x7F\x80" "c", "\xD6",
                                 "\xD6\n\xD6\x41", "\xD6\x05", "line\nfeed\r", "/C22/<talkto=x>y/<>", "//",
                                 "\xFF\xFF\x81"};
    for (const std::string& name : names) {
        std::string shown;
        ShownNameForm(name, shown);
        EXPECT_EQ(shown, ParsedName(name)) << name;
    }
}

class SystemLineTest : public GameApiTest {};

TEST_F(SystemLineTest, SystemLinesReachTheChatOutputOnlyWithAPlayer) {
    Make();
    ShowScreen("entry");
    Run("fired = ''");
    ShowSysMsg("%s %d", "hello", 7);
    EXPECT_EQ(Global("fired"), "");
    SetChatPlayerNameSource([]() -> const char* { return "me"; });
    ShowSysMsg("%s %d", "hello", 7);
    ShowSysMsgAlt("other");
    ShowSysMsgText("100%s");
    EXPECT_EQ(Global("fired"),
              "47(1,0,/C22hello 7,/C22【系统】,/C22【系统】hello 7)47(1,1,/C22other,/C22【系统】,/C22【系统】other)"
              "47(1,0,/C22100%s,/C22【系统】,/C22【系统】100%s)");
}

TEST_F(SystemLineTest, TheFloodNoticeIsASystemLine) {
    Make();
    ShowScreen("entry");
    SetChatPlayerNameSource([]() -> const char* { return "me"; });
    Run("fired = ''");
    for (int i = 0; i < 5; ++i) {
        clock.AdvanceMs(300);
        data->PostChatMsg(1228, "pest", "trade?", 0, 0);
    }
    EXPECT_NE(Global("fired").find("你可能正受到/C17pest/C22的骚扰"), std::string::npos) << Global("fired");
}

}  // namespace
}  // namespace apitest
