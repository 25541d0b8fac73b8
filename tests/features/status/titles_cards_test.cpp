// Player titles and the ancient-card album on a game data over the demo
// tables: message 28 subs 6 and 9 and 90 sub 22 as the server sends them
// (hostile counts included), the script names, and the requests they send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/status/ancient_cards.h"
#include "features/status/titles.h"
#include "gameapi/ui_event_fire.h"
#include "net/map_enter.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "tests/features/social/social_test_support.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"

namespace statustest {

using worldmsg::Body;
using socialtest::ScriptNumber;
using socialtest::ScriptText;

// The event tap captures nothing, so it finds the running test's list through this pointer. It is
// null outside a test.
std::vector<int>* g_uiSeen = nullptr;

// Fixture for the title and card managers, which are members here and are only lent to the hub.
// The helpers build server messages, host runs the script calls, and the effects are read from
// sent (requests), ui (interface event indexes), events (lines and game events) and the script
// counter refreshes.
class StatusModules : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        // The expiry texts are checked as UTC; in another zone the same time stamp would print a
        // different hour.
        setenv("TZ", "UTC", 1);
        g_uiSeen = &ui;
        SetGameUiEventTap([](int index, const UiEventArgs&) {
            if (g_uiSeen) g_uiSeen->push_back(index);
        });
        hub.Add(titles);
        hub.Add(cards);
        hub.Install();
        host = data_->scriptHost();
        ASSERT_NE(host, nullptr);
        hub.RegisterAll(*host);
        // Replaces the whole UI table by a stub that counts how often the album page is asked to
        // redraw.
        ASSERT_EQ(host->DoString("refreshes = 0 UI = {children = {gameui = {UpdateAncientCardDlg = function() "
                                 "refreshes = refreshes + 1 end}}}"),
                  0);
        SetRequestObserver([this](int id, const uint8_t* r) {
            // Copies the record size known for the message, but at least 16 bytes, so the fixed
            // offsets the tests read exist in the copy even for an id without a known size.
            const int size = std::max(16, ClientMessageMeta(id) ? ClientMessageMeta(id).RecordSize() : 0);
            sent.push_back({id, std::vector<uint8_t>(r, r + size)});
        });
    }
    // The observer and the tap point into this fixture, so both are cleared before the hub and the
    // base are taken down.
    void TearDown() override {
        SetRequestObserver(nullptr);
        SetGameUiEventTap(nullptr);
        g_uiSeen = nullptr;
        hub.Uninstall();
        WorldMsgTest::TearDown();
    }
    // Message 28 sub 9: honour entries, the current id, attribute entries.
    void Lists(int k, std::vector<std::pair<int, int>> honour, int current, int m,
               std::vector<std::pair<int, int>> attribute, int size = 1 + 118 + 7 * 64) {
        // The honour count is at 1 with 16 entries of 7 bytes from 3, so the current id follows at
        // 3 + 16 * 7 = 115. The attribute count is at 117 with 64 entries from 119. An entry is a
        // 16-bit id, a 32-bit expiry and one byte left at its default. The claimed counts k and m
        // need not match the entries given.
        Body b(size);
        b.U8(0, 9).U16(1, k);
        for (size_t i = 0; i < honour.size(); ++i)
            b.U16(3 + 7 * static_cast<int>(i), honour[i].first).I32(5 + 7 * static_cast<int>(i), honour[i].second);
        if (size > 117) b.U16(115, current).U16(117, m);
        // An entry is written only if all 7 of its bytes fit, so a shortened body ends in the
        // middle of an entry that was never filled.
        for (size_t i = 0; i < attribute.size() && 119 + 7 * i + 7 <= static_cast<size_t>(size); ++i)
            b.U16(119 + 7 * static_cast<int>(i), attribute[i].first).I32(121 + 7 * static_cast<int>(i), attribute[i].second);
        Send(28, b);
    }
    // Sends message 28 sub 6. Op 0 makes a title the current one, op 1 removes it and op 2 adds
    // it; kind 3 is a task title and kind 4 an honour title.
    void Change(int op, int kind, int id) {
        Body b(6);
        b.U8(0, 6).U8(1, op).U8(3, kind).U16(4, id);
        Send(28, b);
    }
    // 90 sub 22: op, result and a list of (card, slot) and suits.
    void Album(int op, int result, std::vector<std::pair<int, int>> list, std::vector<int> suits = {}, int n = -1) {
        // After the sub, op and result bytes comes a 502-byte list: a card count, 80 entries of 5
        // bytes, a suit count and 100 suit bytes (1 + 400 + 1 + 100). The suit count is therefore
        // at 3 + 401. A negative n claims the true number of cards; another value claims that many
        // whatever the list holds.
        Body b(2 + 1 + 502);
        b.U8(0, 22).U8(1, op).U8(2, result).U8(3, n >= 0 ? n : static_cast<int>(list.size()));
        for (size_t i = 0; i < list.size(); ++i) b.I32(4 + 5 * static_cast<int>(i), list[i].first).U8(8 + 5 * static_cast<int>(i), list[i].second);
        b.U8(3 + 401, static_cast<int>(suits.size()));
        for (size_t i = 0; i < suits.size(); ++i) b.U8(3 + 402 + static_cast<int>(i), suits[i]);
        Send(90, b);
    }
    // Keeps just the sub 6 requests, so that counts are not upset by other traffic under the same
    // id.
    std::vector<socialtest::Sent> Sent28() const {
        std::vector<socialtest::Sent> out;
        for (const auto& s : sent)
            if (s.id == 28 && s.rec[0] == 6) out.push_back(s);
        return out;
    }
    std::vector<socialtest::Sent> Sent90() const {
        std::vector<socialtest::Sent> out;
        for (const auto& s : sent)
            if (s.id == 90 && s.rec[0] == 22) out.push_back(s);
        return out;
    }
    // An empty text stands for no line at all, which lets the tests compare without a special
    // case.
    std::string LastLine() const { return events.lines.empty() ? "" : events.lines.back().text; }

    FeatureModules hub;
    TitleMgr titles;
    AncientCardMgr cards;
    ScriptHost* host = nullptr;
    std::vector<socialtest::Sent> sent;
    std::vector<int> ui;
};

// ---- titles ----------------------------------------------------------------

TEST_F(StatusModules, TitleListsArriveAndEachSelectorReadsItsOwnList) {
    // 2024-03-05 06:07 and 2025-01-02 03:04 UTC.
    Lists(2, {{502, 1709618820}, {503, 1709618820}}, 501, 1, {{501, 1735787040}});
    EXPECT_EQ(titles.honourTitles().size(), 2u);
    EXPECT_EQ(titles.currentAttribute(), 501);  // 501 carries attributes
    // The third result is the number of titles, the fourth the list of names and the fifth the
    // list of expiry texts, both lists starting at 1. The argument picks the list: 0 ordinary, 1
    // honour, 2 attribute.
    EXPECT_EQ(ScriptNumber(*host, "select(3, GetPlayerTitle(1))"), 2);
    EXPECT_EQ(ScriptText(*host, "(select(4, GetPlayerTitle(1)))[1]"), "荣誉勇士");
    EXPECT_EQ(ScriptText(*host, "(select(5, GetPlayerTitle(1)))[2]"), "到期时间:2024-03-05 06:07");
    // The attribute list shows its own expiry, not the honour list's.
    EXPECT_EQ(ScriptText(*host, "(select(4, GetPlayerTitle(2)))[1]"), "天下第一");
    EXPECT_EQ(ScriptText(*host, "(select(5, GetPlayerTitle(2)))[1]"), "到期时间:2025-01-02 03:04");
    EXPECT_EQ(ScriptText(*host, "select(4, GetPlayerTitle(0))"), "(nil)");
    EXPECT_EQ(ScriptText(*host, "GetNatureTitleInfo(0).naturetime"), "到期时间:2025-01-02 03:04");
    EXPECT_EQ(ScriptText(*host, "GetNatureTitleInfo(0).naturedesc"), "天下第一的称号，攻击与防御都有提升");
    // This call counts from 0, so 1 is past the single attribute title and gives a blank instead
    // of nil.
    EXPECT_EQ(ScriptText(*host, "GetNatureTitleInfo(1).natureability"), " ");
}

TEST_F(StatusModules, AFirstMapEntryBringsTheTitleListsAndTheAlbum) {
    namespace me = map_enter;
    std::vector<uint8_t> body(me::kBodySize, 0);
    // Ordinary titles 101 and 102, 102 worn; one honour title; cards 52001
    // and 52325 with one suit.
    bytes::StoreLe16(&body[me::kOrdinaryTitles], 2);
    // The ordinary block is a count, 16-bit ids from + 2 and the worn id at + 258.
    bytes::StoreLe16(&body[me::kOrdinaryTitles + 2], 101);
    bytes::StoreLe16(&body[me::kOrdinaryTitles + 4], 102);
    bytes::StoreLe16(&body[me::kOrdinaryTitles + 258], 102);
    bytes::StoreLe16(&body[me::kTitleLists], 1);
    bytes::StoreLe16(&body[me::kTitleLists + 2], 502);
    // The album has the same form as the list in message 90: 5-byte entries from + 1, the suit
    // count at + 401 and the suits from + 402.
    body[me::kAncientCards] = 2;
    bytes::StoreLe32(&body[me::kAncientCards + 1], 52001);
    body[me::kAncientCards + 5] = 0;
    bytes::StoreLe32(&body[me::kAncientCards + 6], 52325);
    body[me::kAncientCards + 10] = 1;
    body[me::kAncientCards + 401] = 1;
    body[me::kAncientCards + 402] = 3;
    using M = WorldMessageFeatures::EntryModule;
    hub.LoadEntryModule(M::Titles, body.data(), me::kBodySize);
    hub.LoadEntryModule(M::AncientCards, body.data(), me::kBodySize);
    EXPECT_EQ(titles.ordinaryTitles(), (std::vector<int16_t>{101, 102}));
    EXPECT_EQ(titles.currentOrdinary(), 102);
    EXPECT_EQ(ScriptText(*host, "(select(4, GetPlayerTitle(0)))[2]"), "江湖新秀");
    EXPECT_EQ(ScriptText(*host, "(select(4, GetPlayerTitle(1)))[1]"), "荣誉勇士");
    EXPECT_EQ(cards.current().cardCount, 2);
    EXPECT_EQ(cards.current().suitCount, 1);
    // What the character had is not new, and the page is not asked to redraw.
    EXPECT_EQ(ScriptText(*host, "tostring(GetAncientCardInfo(1).IsNew)"), "false");
    EXPECT_EQ(ScriptNumber(*host, "refreshes"), 0);
    // A short body (an older record) leaves both as they were.
    hub.LoadEntryModule(M::Titles, body.data(), me::kTitleLists);
    // The second card entry takes bytes 6 to 10 of the block, so a body of this length lacks its
    // last byte, the slot.
    hub.LoadEntryModule(M::AncientCards, body.data(), me::kAncientCards + 10);
    EXPECT_EQ(titles.ordinaryTitles().size(), 2u);
    EXPECT_EQ(cards.current().cardCount, 2);
}

// The title kind of a first map entry reaches the title manager through the
// entry handler: a kind-4 title listed among the honour titles is kind 7,
// and each character starts from its own record's kind.
TEST_F(StatusModules, TheFirstMapEntryGivesTheTitleKind) {
    namespace me = map_enter;
    const struct {
        int kind, current, index;
    } cases[] = {{4, 501, 8}, {4, 502, 5}, {3, 0, 2}, {0, 0, 1}};
    // GetPlayerTitle() answers with kind + 1. Kind 4 with 501 turns into 7 and gives 8, while 502
    // stays at kind 4 and gives 5.
    for (const auto& c : cases) {
        std::vector<uint8_t> body(me::kBodySize, 0);
        std::memcpy(&body[me::kName], "Hero", 4);
        std::memcpy(&body[me::kTemplate], "A141", 4);
        body[me::kTitleKind] = static_cast<uint8_t>(c.kind);
        bytes::StoreLe16(&body[me::kTitleLists + titles::kCurrentAt], static_cast<uint16_t>(c.current));
        // The record goes through the real entry handler here, unlike the test above, which hands
        // the body to each module directly.
        OnMapEnter(body.data(), static_cast<int>(body.size()));
        EXPECT_EQ(ScriptNumber(*host, "GetPlayerTitle()"), c.index) << c.kind << "/" << c.current;
    }
    // Kind 3 again from the entry: choosing the task title shown sends nothing.
    std::vector<uint8_t> body(me::kBodySize, 0);
    std::memcpy(&body[me::kName], "Hero", 4);
    std::memcpy(&body[me::kTemplate], "A141", 4);
    body[me::kTitleKind] = 3;
    bytes::StoreLe16(&body[me::kOrdinaryTitles], 1);
    bytes::StoreLe16(&body[me::kOrdinaryTitles + 2], 101);
    bytes::StoreLe16(&body[me::kOrdinaryTitles + 258], 101);
    OnMapEnter(body.data(), static_cast<int>(body.size()));
    // Drops whatever the entry itself sent, so that only the script call below is judged.
    sent.clear();
    ASSERT_EQ(host->DoString("SetPlayerTitle(2, 1)"), 0);
    EXPECT_TRUE(Sent28().empty());
}

TEST_F(StatusModules, HostileListCountsAreClampedToCapacityAndBody) {
    // Both lists are full and claim far more: 300 is cut to the 16 honour slots and 500 to the 64
    // attribute slots.
    Lists(300, std::vector<std::pair<int, int>>(16, {502, 1}), 0, 500, std::vector<std::pair<int, int>>(64, {503, 2}));
    EXPECT_EQ(titles.honourTitles().size(), 16u);
    EXPECT_EQ(titles.attributeTitles().size(), 64u);
    // A body cut inside the third attribute entry keeps two.
    Lists(1, {{502, 1}}, 0, 40, {{503, 1}, {503, 2}, {503, 3}}, 1 + 118 + 7 * 2 + 3);
    // The body is 1 + 118 + 14 + 3 = 136 bytes, which leaves 3 of the third entry's 7 bytes.
    EXPECT_EQ(titles.attributeTitles().size(), 2u);
    // Negative counts in a body of 4 bytes, which has no room for an entry and ends before the
    // attribute count.
    Lists(-5, {}, 0, -1, {}, 4);
    EXPECT_TRUE(titles.honourTitles().empty());
    EXPECT_TRUE(titles.attributeTitles().empty());
}

TEST_F(StatusModules, SetPlayerTitleSendsByKindAndRefusesIndexesOutsideTheTable) {
    struct Case {
        const char* call;
        int sends;       // requests sent
        int kind;        // kind byte of the last
        // Null means that no line may appear.
        const char* line;
    };
    Change(2, 3, 101);  // a task title added: current kind 3
    // Honour title 502 is the current one and 501 is the one attribute title, which the rows with
    // index 5 and index 8 pick.
    Lists(1, {{502, 1}}, 502, 1, {{501, 1}});
    sent.clear();
    // The index is the kind plus one: 9 hides the title as kind 8 and 1 is kind 0. Index 8 is the
    // exception, since its attribute title goes out as kind 4 and not 7. Indexes 0 and 10 fall
    // outside 1 to 9.
    const Case cases[] = {
        {"SetPlayerTitle(9)", 1, 8, "当前称号已隐藏"},
        {"SetPlayerTitle(0)", 0, 0, nullptr},
        {"SetPlayerTitle(10)", 0, 0, nullptr},
        {"SetPlayerTitle(5, 1)", 1, 4, "设置当前称号为: 荣誉勇士"},
        {"SetPlayerTitle(8, 1)", 1, 4, "设置当前称号为: 天下第一"},
        {"SetPlayerTitle(5, 7)", 0, 0, nullptr},  // no honour title at 7
        {"SetPlayerTitle(1)", 1, 0, "设置当前称号为: 职业称号"},
    };
    for (const Case& c : cases) {
        sent.clear();
        events.lines.clear();
        ASSERT_EQ(host->DoString(c.call), 0) << c.call;
        const auto s = Sent28();
        ASSERT_EQ(static_cast<int>(s.size()), c.sends) << c.call;
        if (c.sends) {
            // Op 0 asks for a title to be made current, as it does in the server's own message.
            EXPECT_EQ(s[0].rec[1], 0) << c.call;
            EXPECT_EQ(s[0].rec[2], c.kind) << c.call;
        }
        EXPECT_EQ(LastLine(), c.line ? c.line : "") << c.call;
    }
}

TEST_F(StatusModules, ChoosingTheCurrentTaskTitleAgainSendsNothing) {
    Change(2, 3, 101);
    Change(2, 3, 102);
    // Adding 102 came last, so op 0 is needed to make 101 the current title again.
    Change(0, 3, 101);
    sent.clear();
    ASSERT_EQ(host->DoString("SetPlayerTitle(2, 1)"), 0);
    EXPECT_TRUE(Sent28().empty());
    ASSERT_EQ(host->DoString("SetPlayerTitle(2, 2)"), 0);
    ASSERT_EQ(Sent28().size(), 1u);
    EXPECT_EQ(Sent28()[0].rec[2], 3);
    EXPECT_EQ(bytes::LoadLe16(Sent28()[0].rec.data() + 3), 102);
    // The request alone changes nothing here; the current title moves when the server's message
    // says so.
    EXPECT_EQ(ScriptNumber(*host, "select(2, GetPlayerTitle())"), 1);  // 101 is still the current one
}

TEST_F(StatusModules, AnAttributeTitleArrivingAsHonourMakesKindSeven) {
    Lists(0, {}, 0, 1, {{501, 1}});
    // 501 arrives as an ordinary honour title of kind 4, but it is an attribute title as well,
    // which makes the current kind 7.
    Change(0, 4, 501);
    EXPECT_EQ(titles.currentAttribute(), 501);
    // The entry's title kind goes the same way (message 17 code 1008).
    titles.SetTitleKind(titles.IsHonorTitle(501) ? 7 : 4);
    // Kind 7 plus one.
    EXPECT_EQ(ScriptNumber(*host, "GetPlayerTitle()"), 8);
    EXPECT_TRUE(events.HasEvent(titles::kTitleEvent, 0, 0));
    // Hands the game event to the title handler directly. The list covers the whole test, so the
    // count of one also shows that interface event 94 had not fired earlier.
    OnTitleGameEvent(titles::kTitleEvent, GameEventArgs{});
    EXPECT_EQ(std::count(ui.begin(), ui.end(), 94), 1);
}

TEST_F(StatusModules, TitleNamesOutsideTheirClassOrNegativeNameNothing) {
    EXPECT_EQ(titles.TitleName(101), "初出茅庐");
    EXPECT_EQ(titles.TitleName(116), "");
    EXPECT_EQ(titles.TitleName(-399), "");
    EXPECT_EQ(titles.TitleName(901), "");
    // This is the difference behind kind 7: 501 counts as an honour title with attributes and has
    // an icon, 502 does not.
    EXPECT_TRUE(titles.IsHonorTitle(501));
    EXPECT_FALSE(titles.IsHonorTitle(502));
    EXPECT_EQ(titles.GetHonorTitleIcon(501), 1);
}

TEST_F(StatusModules, DeletingTitlesSendsTheOpsOfTheirLists) {
    Change(2, 3, 102);
    Lists(1, {{502, 1}}, 0, 0, {});
    sent.clear();
    // The second honour index names nobody, so three calls give two requests.
    ASSERT_EQ(host->DoString("DelPlayerTaskTitle(1) DelPlayerHonorTitle(1) DelPlayerHonorTitle(2)"), 0);
    const auto s = Sent28();
    ASSERT_EQ(s.size(), 2u);
    // The two requests differ in form: a task title goes as op 1 with its id at 2, an honour title
    // as op 3 with the kind at 2 and the id at 3.
    EXPECT_EQ(s[0].rec[1], 1);
    EXPECT_EQ(bytes::LoadLe16(s[0].rec.data() + 2), 102);
    EXPECT_EQ(s[1].rec[1], 3);
    EXPECT_EQ(s[1].rec[2], 4);
    EXPECT_EQ(bytes::LoadLe16(s[1].rec.data() + 3), 502);
    // The server's op 1 empties both lists, with the kind choosing the list.
    Change(1, 4, 502);
    Change(1, 3, 102);
    EXPECT_TRUE(titles.honourTitles().empty());
    EXPECT_TRUE(titles.ordinaryTitles().empty());
}

// ---- ancient cards -----------------------------------------------------------

TEST_F(StatusModules, AlbumChangesMarkNewCardsUntilTheNextChange) {
    Album(1, 0, {{52001, 0}});
    // A card is new when the album before this one lacked it: 52325 is, 52001 is not.
    Album(3, 1, {{52001, 0}, {52325, 1}});
    EXPECT_EQ(LastLine(), "卡牌升阶成功!");
    EXPECT_EQ(ScriptNumber(*host, "refreshes"), 2);
    EXPECT_EQ(ScriptText(*host, "tostring(GetAncientCardInfo(1).IsNew)"), "true");
    EXPECT_EQ(ScriptText(*host, "tostring(GetAncientCardInfo(0).IsNew)"), "false");
    // The same cards again, so nothing is new compared with the album before.
    Album(1, 0, {{52001, 0}, {52325, 1}});
    EXPECT_EQ(ScriptText(*host, "tostring(GetAncientCardInfo(1).IsNew)"), "false");
    // Failures change nothing.
    Album(3, 0, {});
    EXPECT_EQ(LastLine(), "升阶失败");
    Album(4, 2, {});
    EXPECT_EQ(LastLine(), "升星失败");
    Album(2, 5, {});
    // The failed replies carried empty lists; had one been taken over, the count would be 0.
    EXPECT_EQ(cards.current().cardCount, 2);
    // One redraw for each of the three albums accepted, none for the failures.
    EXPECT_EQ(ScriptNumber(*host, "refreshes"), 3);
}

TEST_F(StatusModules, CardInfoReadsItemRecordLevelAndTheSecondAttribute) {
    Album(1, 0, {{52325, 4}, {53297, 5}, {52002, 6}});
    // The argument is the slot from the message, not the position in the list: the first card
    // listed sits in slot 4.
    EXPECT_EQ(ScriptText(*host, "GetAncientCardInfo(4).CardName"), "青龙卡·贰");
    EXPECT_EQ(ScriptNumber(*host, "GetAncientCardInfo(4).CardStar"), 2);
    EXPECT_EQ(ScriptNumber(*host, "GetAncientCardInfo(4).CardLevel"), 2);
    // Its second attribute has a positive value: that one is shown.
    EXPECT_EQ(ScriptText(*host, "GetAncientCardInfo(4).AttrVal"), "+40");
    EXPECT_EQ(ScriptText(*host, "GetAncientCardInfo(5).AttrVal"), "+2.50%");
    EXPECT_EQ(ScriptNumber(*host, "GetAncientCardInfo(5).CardLevel"), 5);
    EXPECT_EQ(ScriptText(*host, "GetAncientCardInfo(9) == nil and 'none' or 'some'"), "none");
}

TEST_F(StatusModules, AddingAStarChecksTheMaterialCarried) {
    Album(1, 0, {{52001, 3}});
    // Two stacks of one are added up: five are needed, two are carried, so the line reports three
    // missing.
    C(1).SetAt(0, 52002, kItemBag, 1);
    C(1).SetAt(1, 52002, kItemBag, 1);
    sent.clear();
    ASSERT_EQ(host->DoString("CppAncientCardAddStar(3)"), 0);
    EXPECT_EQ(LastLine(), "需要5张白虎卡, 你还缺3张");
    // The shortage is found on this side, so the server is not asked.
    EXPECT_TRUE(Sent90().empty());
    // Advancing needs two of the card itself: none carried in the selector's bag.
    ASSERT_EQ(host->DoString("CppAncientCardAdvanced(3, 1)"), 0);  // two arguments: refused
    EXPECT_TRUE(Sent90().empty());
    C(2).SetAt(0, 52001, kItemBag, 2);
    ASSERT_EQ(host->DoString("CppAncientCardAdvanced(3)"), 0);
    ASSERT_EQ(Sent90().size(), 1u);
    // Op 3, then the card id in bytes 2 to 5 and the album slot at 6.
    EXPECT_EQ(Sent90()[0].rec[1], 3);
    EXPECT_EQ(Sent90()[0].I32(2), 52001);
    EXPECT_EQ(Sent90()[0].rec[6], 3);
}

TEST_F(StatusModules, RecyclingAnEmptySlotSendsNothing) {
    Album(1, 0, {{52001, 3}});
    sent.clear();
    ASSERT_EQ(host->DoString("CppAncientCardRecyle(7)"), 0);
    EXPECT_TRUE(Sent90().empty());
    // Recycling names a slot too; slot 3 holds 52001, which goes out under op 2.
    ASSERT_EQ(host->DoString("CppAncientCardRecyle(3)"), 0);
    ASSERT_EQ(Sent90().size(), 1u);
    EXPECT_EQ(Sent90()[0].rec[1], 2);
    EXPECT_EQ(Sent90()[0].I32(2), 52001);
}

TEST_F(StatusModules, SuitsAppendUntilTheAlbumIsFull) {
    Album(1, 0, {{52001, 0}}, {1});
    // For op 5 the result byte is the suit itself, so 7 is appended; 0 means an error.
    Album(5, 7, {});
    EXPECT_EQ(cards.current().cardCount, 1);  // the cards stay
    ASSERT_EQ(cards.current().suitCount, 2);
    EXPECT_EQ(cards.current().suits[1], 7);
    EXPECT_EQ(ScriptText(*host, "tostring(GetAncientSuitInfo()[0].Act)"), "true");
    Album(5, 0, {});
    EXPECT_EQ(LastLine(), "卡片套装错误");
    // 100 suits fill the list to its last byte, so the next suit has no place and is refused with
    // a log entry.
    Album(1, 0, {}, std::vector<int>(100, 3));
    EXPECT_EQ(cards.current().suitCount, 100);
    Album(5, 9, {});
    EXPECT_EQ(cards.current().suitCount, 100);
    EXPECT_EQ(CountInLog("suit 9 refused"), 1);
}

TEST_F(StatusModules, HostileAlbumCountsStayInsideTheList) {
    Album(1, 0, {{52001, 0}}, {}, 127);
    // 127 cards are claimed and one is given. The count stops at the 80 entries the list has room
    // for.
    EXPECT_EQ(cards.current().cardCount, 80);
    // 14 bytes: three of header, the count and two entries of 5. The claim of 50 is cut to those
    // two, and the missing suit count gives 0.
    Body b(1 + 2 + 11);  // a list cut after two entries
    b.U8(0, 22).U8(1, 1).U8(2, 0).U8(3, 50).I32(4, 52001).U8(8, 1).I32(9, 52002).U8(13, 2);
    Send(90, b);
    EXPECT_EQ(cards.current().cardCount, 2);
    EXPECT_EQ(cards.current().suitCount, 0);
}

TEST_F(StatusModules, SuitInfoAndTheCardTooltip) {
    // No album has been sent in this test, so these values come from the suit table of the game
    // data.
    EXPECT_EQ(ScriptNumber(*host, "GetAncientSuitInfo().SuitCount"), 2);
    EXPECT_EQ(ScriptText(*host, "GetAncientSuitInfo()[0].Name"), "青龙套");
    EXPECT_EQ(ScriptNumber(*host, "GetAncientSuitInfo()[0].Card2"), 52325);
    EXPECT_EQ(ScriptText(*host, "GetAncientSuitInfo()[1].Attr1Name"), "未知属性");
    EXPECT_EQ(ScriptText(*host, "GetAncientSuitInfo()[1].Attr2Name"), "");
    std::string tip;
    // Text 2 names card 52325, the Card2 of suit 0, although the album is still empty.
    ASSERT_TRUE(hub.GetTypeText(187, 2, tip));
    EXPECT_EQ(tip, "青龙卡·贰\n\n双击取下到背包中");
    // The call still succeeds when there is nothing to name; the text is then empty.
    ASSERT_TRUE(hub.GetTypeText(187, 6, tip));
    EXPECT_EQ(tip, "");
    Album(1, 0, {{53297, 7}});
    // Dialog type 2 moves the slots on by six, so text 11, slot 1 of the page, reads album slot 7,
    // where 53297 was just put.
    ASSERT_EQ(host->DoString("SetAncientDlgType(2)"), 0);
    ASSERT_TRUE(hub.GetTypeText(187, 11, tip));  // slot 1 + 6
    EXPECT_EQ(tip, "青龙卡·伍\n\n双击取下到背包中");
}

}  // namespace statustest
