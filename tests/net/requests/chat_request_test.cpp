// The chat line's rules: the rate limit, the game master's exemption, the
// world channel's longer pause, the cut at a character boundary, the bracket
// filter, the link block, the broadcast styles and the channel mask.
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "net/requests/chat_requests.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "tests/net/requests/requests_fixture.h"
#include "tests/support/link_tag_hook.h"
#include "ui/widget/ui_hooks.h"

namespace reqtest {
namespace {

// The refusal is compared byte for byte, so a change to the message's wording or spacing has to be
// made here too.
constexpr const char* kBrackets = "您输入的'['、']'已经被屏蔽， 请按照超链接的方式使用。";

class ChatRequest : public RequestTest {
protected:
    // The base fixture is set up first, then the hook that recognises link tags goes in. A test
    // that needs item links replaces it afterwards.
    void SetUp() override {
        RequestTest::SetUp();
        SetUiHook(kHookTagParse, GameLinkTagHook);
    }
    // Undoes SetUp in reverse order. Clearing the hooks also removes one that a test installed
    // itself, so it cannot reach the next test.
    void TearDown() override {
        ClearUiHooks();
        RequestTest::TearDown();
    }
    // Reads the last sent record from the given offset to the first zero byte. At least one record
    // must have been sent, because back() on an empty vector is undefined.
    std::string Text(int at) const { return std::string(reinterpret_cast<const char*>(sent.back().record.data() + at)); }
    // Joins two bytes with the low one first: 08 40 gives 0x4008.
    int U16(int at) const { return sent.back().record[at] | sent.back().record[at + 1] << 8; }
    void Later(int ms) { clock.AdvanceMs(ms); }
};

TEST_F(ChatRequest, ALineWithin2000MsIsRefusedForAPlayerAndSentForAGameMaster) {
    CmdChat(nullptr, "one", 0, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 12);
    EXPECT_EQ(Text(1), "one");
    Later(1500);
    CmdChat(nullptr, "two", 0, 0);
    EXPECT_EQ(sent.size(), 1u);
    ASSERT_FALSE(SystemLines().empty());
    EXPECT_EQ(SystemLines().back(), "说话太快");
    // The clock still stands 1500 ms after the first line, so only the exemption can let the third
    // one through.
    me->SetGameMaster(true);
    CmdChat(nullptr, "three", 0, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Text(1), "three");
}

TEST_F(ChatRequest, AWorldLineHoldsTheNextFor10Seconds) {
    CmdChat(nullptr, "hello world", 8, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(std::vector<uint8_t>(sent[0].record.begin(), sent[0].record.begin() + 15)), "080100" + std::string("68656c6c6f20776f726c64"));
    // 2100 ms would satisfy the ordinary 2000 ms wait, so a refusal here can only come from the
    // longer pause. The next step brings the total to 12100 ms.
    Later(2100);
    CmdChat(nullptr, "again", 0, 0);
    EXPECT_EQ(sent.size(), 1u);
    Later(10000);
    CmdChat(nullptr, "again", 0, 0);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(ChatRequest, APlayersLineIsCutTo115BytesAtACharacterBoundary) {
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "中";
    // The byte counts below hold only if the character takes two bytes in the compiled string;
    // three-byte UTF-8 would give 300 and stop the test here.
    ASSERT_EQ(wide.size(), 200u);
    CmdChat(nullptr, wide.c_str(), 0, 0);
    ASSERT_EQ(sent.size(), 1u);
    // 115 is odd and would split the 58th character, so the cut falls back to 57 whole characters,
    // 114 bytes.
    EXPECT_EQ(Text(1), wide.substr(0, 114));
    Later(2000);
    CmdChat(nullptr, ("a" + wide).c_str(), 0, 0);
    ASSERT_EQ(sent.size(), 2u);
    // The one-byte letter shifts the boundaries: 1 + 114 = 115, so the full allowance is used.
    EXPECT_EQ(Text(1), "a" + wide.substr(0, 114));
    me->SetGameMaster(true);
    CmdChat(nullptr, wide.c_str(), 0, 0);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Text(1), wide);
}

TEST_F(ChatRequest, ABracketAsTextIsRefusedAndStillStartsTheWait) {
    CmdChat(nullptr, "a[b", 0, 0);
    EXPECT_TRUE(sent.empty());
    ASSERT_FALSE(SystemLines().empty());
    EXPECT_EQ(SystemLines().back(), kBrackets);
    // The clock has not moved since the refused line, so this harmless one meets the rate limit.
    CmdChat(nullptr, "fine", 0, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(SystemLines().back(), "说话太快");
}

// The game's item-link tag as well: "/[" up to ']' (kind 9).
int ItemLinkTagHook(void* r, WIDGET* w) {
    auto* rec = static_cast<TagRecord*>(r);
    // Other tags go to the game's own hook, which keeps tags such as "/L[item];" working beside
    // the item links.
    if (std::strncmp(rec->text, "/[", 2) != 0) return GameLinkTagHook(r, w);
    const char* end = std::strchr(rec->text, ']');
    if (!end) return 0;
    // The length counts the closing bracket: in "/[2,10]" it stands at index 6, so the length is
    // 7.
    rec->length = static_cast<int32_t>(end - rec->text + 1);
    rec->kind = 9;
    rec->value = 0;
    // Cuts the text right after the tag. The bracket lies inside the string, so this index is at
    // most that of the old terminator.
    rec->text[rec->length] = 0;
    return 1;
}

// An item link leaves as link 41 with an index, the item whole in the
// attachment; other tags stay as they were written.
TEST_F(ChatRequest, AnItemLinkLeavesAsAnIndexWithItsItemInTheAttachment) {
    SetUiHook(kHookTagParse, ItemLinkTagHook);
    g_pItemMgr->GetContainer(2)->SetAt(10, 1001, kItemBag, 1);
    CmdChat(nullptr, "x/[2,10]y/L[item];", 0, 0);
    ASSERT_EQ(sent.size(), 1u);
    // Container 2, slot 10 has become 41 and index 0, the first item of the attachment.
    EXPECT_EQ(Text(1), "x/[41,0]y/L[item];");
    EXPECT_EQ(U16(4130), 9 + 13 + 180);
    const uint8_t* block = sent[0].record.data() + kChatLinkBlockAt;
    // The block repeats the length, 9 + 13 + 180 = 202, in four bytes. Four more and a single byte
    // complete the 9 in front of the item, whose id follows.
    EXPECT_EQ(bytes::LoadLe32(block), 9u + 13 + 180);
    EXPECT_EQ(bytes::LoadLe32(block + 4), 100132u);
    EXPECT_EQ(block[8], 1);
    EXPECT_EQ(bytes::LoadLe32(block + 9), 1001u);
    Later(2000);
    CmdChat(nullptr, "plain", 0, 0);
    ASSERT_EQ(sent.size(), 2u);
    // A line without links must not carry over the previous line's attachment.
    EXPECT_EQ(U16(4130), 0);
    EXPECT_EQ(sent[1].record[kChatLinkBlockAt], 0);
}

TEST_F(ChatRequest, LinksThatDoNotFitRefuseTheLine) {
    SetUiHook(kHookTagParse, ItemLinkTagHook);
    me->SetGameMaster(true);
    std::string line;
    for (int i = 0; i < 6; ++i) {
        g_pItemMgr->GetContainer(3)->SetAt(i, 1001, kItemBag, 1);
        line += "/[3," + std::to_string(i) + "]";
    }
    CmdChat(nullptr, line.c_str(), 0, 0);
    // One link too many stops the whole line; it is not sent with only some of its links. At 193
    // bytes an item, six would need 9 + 6 * 193 = 1167.
    EXPECT_TRUE(sent.empty());
    ASSERT_FALSE(SystemLines().empty());
    EXPECT_EQ(SystemLines().back(), "您输入的超链接太多，无法发送。");
    EXPECT_EQ(CountInLog("its links do not fit"), 1);
}

struct StyleCase {
    const char* name;
    int style;
};

TEST_F(ChatRequest, ABroadcastCarriesTheStyleItsNameChooses) {
    const StyleCase cases[] = {{"黄金龙", 4}, {"精灵仙子", 8}, {"高富帅", 14}, {"白富美", 13}, {"无名", 0}};
    for (const StyleCase& c : cases) {
        // Each broadcast starts the wait again, so the clock moves before every case. Exactly 2000
        // ms is enough.
        Later(2000);
        CmdChat(c.name, "loud", 17, 0);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().record[4097], c.style) << c.name;
        EXPECT_EQ(Text(1), "loud");
    }
}

TEST_F(ChatRequest, AWhisperNamesItsTargetAndItsAutomaticReply) {
    CmdChat("小红", "hi", 3, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].record[0], 3);
    EXPECT_EQ(Text(1), "小红");
    // The text starts at 33, which leaves 32 bytes for the name that begins at 1.
    EXPECT_EQ(Text(33), "hi");
    EXPECT_EQ(sent[0].record[4129], 1);
}

TEST_F(ChatRequest, TalkToANameNotInViewSendsNothing) {
    CmdChat("nobody", "hi", 2, 0);
    EXPECT_TRUE(sent.empty());
    // With the wait over, the second attempt gets past the rate limit, yet the log is expected to
    // hold the message once for both.
    Later(2000);
    CmdChat("nobody", "hi", 2, 0);
    EXPECT_EQ(CountInLog("chat to a player not in view is not sent"), 1);
}

TEST_F(ChatRequest, TalkToAPlayerInViewCarriesItsId) {
    CmdChat("小明", "hi", 2, 0);
    ASSERT_EQ(sent.size(), 1u);
    // After the channel byte 2 come 59 1b 00 00, the id 7001 with its low byte first, and then the
    // text.
    EXPECT_EQ(Hex(std::vector<uint8_t>(sent[0].record.begin(), sent[0].record.begin() + 8)), "02591b00006869");
}

TEST_F(ChatRequest, ChannelThreeOnMaskZeroSends0x4008) {
    CmdEnableChatChannel(3, true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].record[0], 9);
    // Bit 3 is 0x0008 and bit 14 is 0x4000; switching on channel 3 from an empty mask sets both.
    EXPECT_EQ(U16(1), 0x4008);
    EXPECT_TRUE(IsChatChannelEnabled(35));
    EXPECT_FALSE(IsChatChannelEnabled(4));
    CmdSetChannelFilter(0x1FF);
    EXPECT_EQ(U16(1), 0x1FF);
    // The filter request sends its own mask and leaves the stored one alone.
    EXPECT_EQ(World().chat.enabledChannels, 0x4008);
    World().chat.enabledChannels = 0;
    EXPECT_TRUE(IsChatChannelEnabled(4));
}

// Every channel shows while the mask is 0: one switched off leaves the
// others shown, and the server hears all of them but that one.
TEST_F(ChatRequest, AChannelSwitchedOffOnMaskZeroLeavesTheOthersOn) {
    CmdEnableChatChannel(5, false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].record[0], 9);
    // 0xFFFF without bit 5 (0x20) is 0xFFDF, so the empty mask is first taken as full and then
    // loses one channel.
    EXPECT_EQ(U16(1), 0xFFDF);
    EXPECT_FALSE(IsChatChannelEnabled(5));
    for (int channel : {0, 1, 6, 8, 11, 14, 20}) EXPECT_TRUE(IsChatChannelEnabled(channel)) << channel;
}

TEST_F(ChatRequest, EmptyTextSendsNothingAndKeepsTheWait) {
    CmdChat(nullptr, "", 0, 0);
    CmdChat(nullptr, nullptr, 0, 0);
    // The clock never moves in this test, so this line goes out only if neither the empty nor the
    // null text started the wait.
    CmdChat(nullptr, "now", 0, 0);
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace reqtest
