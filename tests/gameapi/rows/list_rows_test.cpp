// The owner-drawn list rows of hook 17: the column tables of the feature
// lists against a recording feature layer, the rows cut at character
// boundaries, the ranking and flower row limits, and the rows read from the
// near-player and team lists.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/rec_table.h"
#include "gameapi/rows/custom_buffer.h"
#include "gameapi/rows/list_rows.h"
#include "gameapi/rows/state_icon_draw.h"
#include "gameapi/slots/slot_draw.h"
#include "gameapi/ui_event_fire.h"
#include "ui/widget/ui_glue.h"
#include "world/client_info.h"
#include "world/effect/effect_mgr.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/gfx/fake_display.h"
#include "tests/support/test_support.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/player/state_icons.h"
#include "world/world_features.h"

namespace {

class TextDisplay : public gfxtest::FakeDisplay {
public:
    struct Text {
        int x, y, w, h;
        std::string text;
        unsigned colour, align;
    };
    std::vector<Text> texts;
    std::vector<Text> fills;
    int DrawTextBox(int x, int y, int w, int h, const char* text, int, int, unsigned colour, unsigned align) override {
        texts.push_back({x, y, w, h, text, colour, align});
        return 0;
    }
    void FillRect(int x, int y, int w, int h, unsigned colour) override { fills.push_back({x, y, w, h, "", colour, 0}); }
};

// Gives a row for every (kind, index) it was told about, counting the asks.
class RecordingFeatures : public WorldFeatures {
public:
    std::map<std::pair<int, int>, ListRow> rows;
    int asks = 0;
    std::vector<std::vector<int>> drawn;  // kind, index, x, y of each row a feature drew
    bool DrawListRow(int kind, int index, int x, int y) override {
        drawn.push_back({kind, index, x, y});
        return true;
    }
    bool GetListRow(int kind, int index, ListRow& row) override {
        ++asks;
        auto it = rows.find({kind, index});
        if (it == rows.end()) return false;
        row = it->second;
        return true;
    }
};

class ListRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWorldFeatures(&features_);
        RegisterListRowRoutines();
    }
    void TearDown() override { SetWorldFeatures(nullptr); }
    UiItemDrawRecord Cell(int kind, int index, int state = 0) {
        UiItemDrawRecord r;
        r.x = 100;
        r.y = 200;
        r.w = 400;
        r.h = 22;
        r.ids = {kind, index, -1, -1};
        r.state = state;
        return r;
    }
    ListRow& Row(int kind, int index, const char* name = "名字") {
        ListRow& row = features_.rows[{kind, index}];
        row.SetText(0, name);
        return row;
    }
    std::vector<TextDisplay::Text> Draw(int kind, int index, int state = 0) {
        TextDisplay d;
        HookDrawSlot(Cell(kind, index, state), &d);
        return d.texts;
    }
    RecordingFeatures features_;
};

TEST_F(ListRowsTest, RankingRowsStopAtTenButTerritoryVotesDoNot) {
    struct Case {
        int kind, index;
        size_t texts;
    } cases[] = {{154, 0, 3}, {154, 9, 3}, {154, 10, 0}, {163, 10, 0}, {172, 10, 3}, {172, 200, 3}};
    for (const Case& c : cases) {
        Row(c.kind, c.index).number[0] = 42;
        const auto texts = Draw(c.kind, c.index);
        ASSERT_EQ(texts.size(), c.texts) << c.kind << "/" << c.index;
        if (c.texts == 0) continue;
        EXPECT_EQ(texts[0].text, std::to_string(c.index + 1));
        EXPECT_EQ(texts[0].x, 102);
        EXPECT_EQ(texts[0].w, 34);
        EXPECT_EQ(texts[1].x, 136);
        EXPECT_EQ(texts[2].text, "42");
        EXPECT_EQ(texts[2].x, 238);
        EXPECT_EQ(texts[2].y, 201);  // box top y + 1
    }
}

TEST_F(ListRowsTest, ARankingRowWithoutANameDrawsNothing) {
    Row(155, 0, "");
    EXPECT_TRUE(Draw(155, 0).empty());
}

TEST_F(ListRowsTest, FlowerRowElevenDrawsNothing) {
    for (int kind = 188; kind <= 193; ++kind) {
        Row(kind, 10).number[2] = 77;
        Row(kind, 11);
        const auto ten = Draw(kind, 10);
        ASSERT_EQ(ten.size(), 5u) << kind;
        EXPECT_EQ(ten[0].text, "11");
        EXPECT_EQ(ten[0].h, 16);
        EXPECT_EQ(ten[0].y, 203);
        EXPECT_EQ(ten[4].text, "77");
        EXPECT_TRUE(Draw(kind, 11).empty()) << kind;
    }
}

TEST_F(ListRowsTest, UnclaimedKindsAndNegativeIndexesDrawNothing) {
    EXPECT_TRUE(Draw(154, 0).empty());
    Row(154, 0);
    EXPECT_TRUE(Draw(154, -1).empty());
    const int asks = features_.asks;
    EXPECT_TRUE(Draw(154, -5).empty());
    EXPECT_EQ(features_.asks, asks);  // a negative row is never asked for
}

TEST_F(ListRowsTest, InstanceRankingFormatsGradeSecondsAndNone) {
    ListRow& row = Row(179, 0, "甲 乙");
    row.number[0] = 4;
    row.number[1] = 0;
    row.number[2] = 95;
    row.number[3] = 1234;
    row.SetText(1, "9/1/2");
    const auto texts = Draw(179, 0);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].colour, 0xFF00FF00u);
    EXPECT_EQ(texts[0].h, 26);
    EXPECT_EQ(texts[0].align, 1u);
    EXPECT_EQ(texts[1].text, "SS");
    EXPECT_EQ(texts[2].text, "无");
    EXPECT_EQ(texts[3].text, "95秒");
    EXPECT_EQ(texts[4].text, "1234");
    EXPECT_EQ(texts[5].text, "9/1/2");
    row.number[0] = 5;  // no grade past SS
    row.number[1] = 3;
    const auto other = Draw(179, 0);
    ASSERT_EQ(other.size(), 5u);
    EXPECT_EQ(other[1].text, "3");
}

TEST_F(ListRowsTest, AFlaggedLandEntrySitsFurtherIn) {
    Row(176, 0, "城");
    ListRow& flagged = Row(177, 0, "地");
    flagged.flags = 1;
    EXPECT_EQ(Draw(176, 0).at(0).x, 102);
    EXPECT_EQ(Draw(177, 0).at(0).x, 126);
    EXPECT_EQ(Draw(177, 0).at(0).align, 4u);
}

// The lands and the wage book: their texts and numbers in their columns;
// only four lands exist.
TEST_F(ListRowsTest, LandAndWageRowsShowTheirColumns) {
    ListRow& land = Row(194, 0, "龙城");
    land.SetText(1, "朱雀");
    land.number[0] = 1200;
    land.number[1] = 3;
    land.number[2] = 12;
    const auto lands = Draw(194, 0);
    ASSERT_EQ(lands.size(), 5u);
    EXPECT_EQ(lands[0].text, "龙城");
    EXPECT_EQ(lands[1].text, "朱雀");
    EXPECT_EQ(lands[2].text, "1200");
    EXPECT_EQ(lands[3].text, "3");
    EXPECT_EQ(lands[4].text, "12");
    EXPECT_LT(lands[0].x, lands[1].x);
    EXPECT_LT(lands[1].x, lands[2].x);
    Row(194, 4, "多余");
    EXPECT_TRUE(Draw(194, 4).empty());
    ListRow& wage = Row(195, 0, "族长甲");
    wage.SetText(1, "族长");
    wage.number[0] = 2147;
    const auto wages = Draw(195, 0);
    ASSERT_EQ(wages.size(), 3u);
    EXPECT_EQ(wages[1].text, "族长");
    EXPECT_EQ(wages[2].text, "2147");
}

// The mountain-team list: name, difficulty, members, the password mark in
// yellow, left to right.
TEST_F(ListRowsTest, MountainTeamRowsShowTheirColumns) {
    ListRow& team = Row(197, 0, "天山一队");
    team.SetText(1, "简单");
    team.SetText(2, "2/5");
    team.SetText(3, "密码");
    const auto cells = Draw(197, 0);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].text, "天山一队");
    EXPECT_EQ(cells[1].text, "简单");
    EXPECT_EQ(cells[2].text, "2/5");
    EXPECT_EQ(cells[3].text, "密码");
    EXPECT_EQ(cells[3].colour, 0xFFFFFF00u);
    for (size_t i = 1; i < cells.size(); ++i) EXPECT_LT(cells[i - 1].x + cells[i - 1].w, cells[i].x + 1) << i;
    EXPECT_TRUE(Draw(197, 1).empty());
}

// The PvP battle's result lists (184, 185) are drawn by the battle itself
// at each cell's corner; their rows are not asked for as texts.
TEST_F(ListRowsTest, ThePvpResultListsAreDrawnByTheBattle) {
    Row(184, 0, "左");
    TextDisplay d;
    for (int kind : {184, 185}) {
        UiItemDrawRecord r = Cell(kind, 2);
        HookDrawSlot(r, &d);
    }
    UiItemDrawRecord none = Cell(184, -1);
    HookDrawSlot(none, &d);
    EXPECT_TRUE(d.texts.empty());
    EXPECT_EQ(features_.asks, 0);
    EXPECT_EQ(features_.drawn, (std::vector<std::vector<int>>{{184, 2, 100, 200}, {185, 2, 100, 200}}));
}

TEST_F(ListRowsTest, HostileRowsAreBoundedAndCutAtCharacters) {
    // Unterminated texts, huge and negative numbers.
    ListRow& row = Row(154, 3);
    std::memset(row.text, 0xB0, sizeof row.text);
    row.number[0] = INT64_MIN;
    const auto texts = Draw(154, 3);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_LE(texts[1].text.size(), static_cast<size_t>(ListRow::kTextBytes));
    EXPECT_EQ(texts[1].text.size() % 2, 0u);  // whole double-byte characters
    EXPECT_EQ(texts[2].text, "-9223372036854775808");
}

TEST(ListRowText, CopyAndCutKeepCharactersWhole) {
    char out[16];
    CopyRowText(out, sizeof out, "ab\xC4\xE3\xBA\xC3", 3);
    EXPECT_STREQ(out, "ab");
    CopyRowText(out, sizeof out, "ab\xC4\xE3\xBA\xC3", 4);
    EXPECT_STREQ(out, "ab\xC4\xE3");
    CopyRowText(out, 4, "abcdefgh", 100);
    EXPECT_STREQ(out, "abc");
    char cut[64];
    CutRowTextToWidth(cut, sizeof cut, "short", 60);
    EXPECT_STREQ(cut, "short");
    CutRowTextToWidth(cut, sizeof cut, "0123456789abcdef", 60);  // 10 bytes fit
    EXPECT_STREQ(cut, "01234567..");
    CutRowTextToWidth(cut, sizeof cut, "\xC4\xE3\xC4\xE3\xC4\xE3\xC4\xE3\xC4\xE3\xC4\xE3", 54);  // 9 bytes fit
    EXPECT_STREQ(cut, "\xC4\xE3\xC4\xE3\xC4\xE3..");
}

TEST_F(ListRowsTest, TaskRowsCutLongTitlesWithDots) {
    Row(103, 0, "一个非常非常非常非常长的任务标题任务");
    UiItemDrawRecord r = Cell(103, 0);
    r.w = 60;
    TextDisplay d;
    HookDrawSlot(r, &d);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].text.size(), 10u);
    EXPECT_EQ(d.texts[0].text.substr(8), "..");
    EXPECT_EQ(d.texts[0].align, 4u);
}

TEST_F(ListRowsTest, GameBuddiesRejectedKeepWhiteWithARedR) {
    ListRow& row = Row(115, 0, "好友");
    row.flags = 1u << 3;
    const auto texts = Draw(115, 0);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(texts[1].text, "R");
    EXPECT_EQ(texts[1].colour, 0xFFFF0000u);
    EXPECT_EQ(texts[1].w, 400 - 40);
    EXPECT_EQ(texts[1].align, 6u);
    Row(115, 1, "好友二");
    EXPECT_EQ(Draw(115, 1).size(), 1u);
}

TEST_F(ListRowsTest, MastersSelectedFillAndOfflineGrey) {
    ListRow& row = Row(128, 0, "师父");
    row.SetText(2, "2026/01/02");
    TextDisplay d;
    HookDrawSlot(Cell(128, 0, 4), &d);
    ASSERT_EQ(d.fills.size(), 1u);
    EXPECT_EQ(d.fills[0].colour, 0xC40000FFu);
    ASSERT_FALSE(d.texts.empty());
    EXPECT_EQ(d.texts[0].colour, 0xFF969696u);  // off line
    EXPECT_EQ(d.texts.back().text, "2026/01/02");
    row.flags = 1;
    EXPECT_EQ(Draw(128, 0).at(0).colour, 0xFFFFFFFFu);
    Row(129, 0, "师");
    Row(129, 1, "同门");
    Row(130, 0, "徒弟");
    EXPECT_EQ(Draw(129, 0).at(0).text, "师");
    EXPECT_EQ(Draw(129, 1).at(0).text, "同");
    EXPECT_EQ(Draw(130, 0).at(0).text, "徒");
    EXPECT_EQ(Draw(130, 0).at(0).colour, 0xFFFFFF00u);
}

TEST_F(ListRowsTest, MailRowsShowZerosWithoutAttachments) {
    ListRow& row = Row(110, 0, "寄件人");
    row.SetText(1, "标题");
    row.SetText(2, "26/12/13");
    row.number[1] = 2;
    row.number[2] = 300;
    const auto texts = Draw(110, 0);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0].x, 121);
    EXPECT_EQ(texts[1].x, 196);
    EXPECT_EQ(texts[2].text, "26/12/13");
    EXPECT_EQ(texts[5].text, "0");
    EXPECT_EQ(texts[6].text, "0");
}

// The help tree (116): topics are nodes with the open or closed marker,
// entries leaves; grey text, white when selected; past the list nothing.
TEST_F(ListRowsTest, HelpTreeRowsReadTheClientList) {
    std::vector<uint8_t> records(3 * ClientInfo::kHelpRecordSize, 0);
    std::memcpy(&records[ClientInfo::kHelpTopicOffset], "新手", 4);
    std::memcpy(&records[ClientInfo::kHelpRecordSize + ClientInfo::kHelpEntryOffset], "移动", 4);
    std::memcpy(&records[2 * ClientInfo::kHelpRecordSize + ClientInfo::kHelpEntryOffset], "战斗", 4);
    ClientInfos().BuildHelp(records.data(), records.size(), ClientInfo::kHelpRecordSize);
    const auto topic = Draw(116, 0);
    ASSERT_EQ(topic.size(), 1u);
    EXPECT_EQ(topic[0].text, "新手");
    EXPECT_EQ(topic[0].colour, 0xFFC4C4C4u);
    EXPECT_EQ(topic[0].align, 4u);
    const auto selected = Draw(116, 2, 4);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].text, "战斗");
    EXPECT_EQ(selected[0].colour, 0xFFFFFFFFu);
    EXPECT_TRUE(Draw(116, 3).empty());
    ClientInfos().BuildHelp(nullptr, 0, ClientInfo::kHelpRecordSize);
    EXPECT_TRUE(Draw(116, 0).empty());
    // Without the item tables the item book draws nothing.
    EXPECT_TRUE(Draw(117, 0).empty());
}


// The family's member details (145): an off line member is grey even when
// selected; the position flag narrows the name; days away from seconds.
TEST_F(ListRowsTest, FamilyMembersOfflineGreyEvenSelectedAndTheFlagNarrowsTheName) {
    ListRow& row = Row(145, 0, "族长");
    row.SetText(1, "勇士");
    row.SetText(2, "长老");
    row.number[0] = 1500;    // contribution
    row.number[3] = 42;      // level
    row.number[4] = 3 * 86400 + 5;
    row.number[6] = -1;
    const auto offline = Draw(145, 0, 4);
    ASSERT_EQ(offline.size(), 7u);
    for (const auto& t : offline) EXPECT_EQ(t.colour, 0xFF808080u) << t.text;
    EXPECT_EQ(offline[0].x, 117);
    EXPECT_EQ(offline[0].w, 97);
    EXPECT_EQ(offline[0].y, 204);
    EXPECT_EQ(offline[2].text, "42");
    EXPECT_EQ(offline[3].text, "勇士");
    EXPECT_EQ(offline[4].text, "长老");
    EXPECT_EQ(offline[5].text, "1500");
    EXPECT_EQ(offline[6].text, "3天");
    row.flags = 1;
    row.number[6] = 2;
    const auto online = Draw(145, 0);
    EXPECT_EQ(online[0].w, 79);
    EXPECT_EQ(online[0].colour, 0xFFBE4FB6u);
    EXPECT_EQ(online[3].colour, 0xFF00FF00u);
    EXPECT_EQ(online[5].colour, 0xFF739F48u);
    for (const auto& t : Draw(145, 0, 4)) EXPECT_EQ(t.colour, 0xFFFFFFFFu) << t.text;
}

// The family list (143): the funds split into gold, silver and copper; the
// values green and grey unless the row is selected.
TEST_F(ListRowsTest, FamilyListSplitsTheFunds) {
    ListRow& row = Row(143, 0, "家族");
    row.SetText(1, "3");
    row.SetText(2, "25");
    row.SetText(3, "2026/12/01");
    row.number[0] = 900;
    row.number[1] = 12345678901LL;
    const auto texts = Draw(143, 0);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[1].colour, 0xFF00FF00u);
    EXPECT_EQ(texts[3].colour, 0xFF969696u);
    EXPECT_EQ(texts[4].text, "12345");
    EXPECT_EQ(texts[5].text, "678");
    EXPECT_EQ(texts[6].text, "901");
    EXPECT_EQ(texts[6].x, 442);
    EXPECT_EQ(texts[7].text, "2026/12/01");
    for (const auto& t : Draw(143, 0, 4)) EXPECT_EQ(t.colour, 0xFFFFFFFFu) << t.text;
}

// Stash levels (127) without a name or a price draw nothing; quiz options
// (146) turn grey once answered.
TEST_F(ListRowsTest, StashLevelsNeedNameAndPriceAndAnsweredOptionsGoGrey) {
    Row(127, 0, "一级").number[0] = 0;
    EXPECT_TRUE(Draw(127, 0).empty());
    Row(127, 1, "").number[0] = 100;
    EXPECT_TRUE(Draw(127, 1).empty());
    Row(127, 2, "二级").number[0] = 5000;
    const auto stash = Draw(127, 2);
    ASSERT_EQ(stash.size(), 2u);
    EXPECT_EQ(stash[1].text, "价格");
    EXPECT_EQ(stash[1].colour, 0xFF00C800u);
    ListRow& option = Row(146, 0, "甲");
    EXPECT_EQ(Draw(146, 0).at(0).colour, 0xFFFFFFFFu);
    option.flags = 1;
    EXPECT_EQ(Draw(146, 0).at(0).colour, 0xFF808080u);
    EXPECT_EQ(Draw(146, 0).at(0).w, 232);
}

// The quiz contest's result rankings (147, 148) lie on their strip picture,
// drawn at the cell's corner under the grey texts; a row without an entry
// draws neither.
TEST_F(ListRowsTest, QuizResultRowsLieOnTheirStrip) {
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(yxtest::GameDir());
    ASSERT_TRUE(std::filesystem::exists("res/uires/wisdomcompete/answerresultrankitem.gsa"));
    gfxtest::FakeDisplay pictures;
    {
        EffectMgr fx(&pictures);
        for (int kind : {147, 148}) {
            ListRow& row = Row(kind, 0, "甲");
            row.number[0] = 90;
            pictures.draws.clear();
            const auto texts = Draw(kind, 0);
            ASSERT_EQ(pictures.draws.size(), 1u) << kind;
            EXPECT_EQ(pictures.draws[0].x, 100) << kind;
            EXPECT_EQ(pictures.draws[0].y, 200) << kind;
            ASSERT_FALSE(texts.empty()) << kind;
            EXPECT_EQ(texts[0].colour, 0xFF808080u) << kind;
            EXPECT_EQ(texts[0].y, 203) << kind;
            pictures.draws.clear();
            EXPECT_TRUE(Draw(kind, 1).empty());
            EXPECT_TRUE(pictures.draws.empty()) << kind;
        }
    }
    std::filesystem::current_path(saved);
}

// The state bar's frames (kinds 22 and 23) are half-transparent white, two
// pixels out from the icon; a kind without a frame draws none.
TEST(StateIconFrames, AreHalfTransparentWhiteAroundTheIcon) {
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(yxtest::GameDir());
    gfxtest::FakeDisplay pictures;
    {
        EffectMgr fx(&pictures);
        for (int kind : {stateicons::kBuff, stateicons::kDebuff, stateicons::kEnhance}) {
            pictures.draws.clear();
            DrawStateFrame(kind, 40, 60);
            ASSERT_EQ(pictures.draws.size(), 1u) << kind;
            EXPECT_EQ(pictures.draws[0].colour, 0x80FFFFFFu) << kind;
            EXPECT_EQ(pictures.draws[0].x, 38) << kind;
            EXPECT_EQ(pictures.draws[0].y, 58) << kind;
        }
        pictures.draws.clear();
        DrawStateFrame(-1, 40, 60);
        EXPECT_TRUE(pictures.draws.empty());
    }
    std::filesystem::current_path(saved);
}

// The arena list (144): match rooms red, dark red while they fight; other
// rooms white, grey while they fight; the columns at their places, the
// level range and the members formatted; past the list nothing.
TEST_F(ListRowsTest, ArenaRowsColourMatchRoomsAndFights) {
    struct Case {
        uint32_t flags, colour;
    } cases[] = {{0, 0xFFFFFFFFu}, {1, 0xFF808080u}, {2, 0xFFFF0000u}, {3, 0xFF800000u}};
    for (const Case& c : cases) {
        ListRow& row = Row(144, 0, "擂台");
        row.SetText(1, "竞技场");
        row.SetText(2, "GM");
        row.number[0] = 60;
        row.number[1] = 150;
        row.number[2] = 7;
        row.number[3] = 10;
        row.flags = c.flags;
        const auto texts = Draw(144, 0);
        ASSERT_EQ(texts.size(), 5u) << c.flags;
        const int xs[] = {115, 212, 272, 327, 386}, ws[] = {96, 60, 55, 59, 72};
        const char* want[] = {"擂台", "60-150", "竞技场", "7/10", "GM"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(texts[i].text, want[i]);
            EXPECT_EQ(texts[i].x, xs[i]);
            EXPECT_EQ(texts[i].w, ws[i]);
            EXPECT_EQ(texts[i].y, 204);
            EXPECT_EQ(texts[i].h, 12);
            EXPECT_EQ(texts[i].colour, c.colour) << c.flags << " " << want[i];
        }
    }
    EXPECT_TRUE(Draw(144, 1).empty());
}

std::vector<std::string> g_wardrobeEvents;
void TapWardrobe(int index, const UiEventArgs& args) {
    if (index == 270) g_wardrobeEvents.push_back(args.ToScriptText());
}

// An open wardrobe slot tells the page its place once per change, not every
// frame; a locked one does not.
TEST_F(ListRowsTest, WardrobeSlotsReportTheirPlaceOncePerChange) {
    g_wardrobeEvents.clear();
    SetGameUiEventTap(&TapWardrobe);
    Row(45, 0, "").flags = 1;
    Row(45, 1, "");
    for (int frame = 0; frame < 3; ++frame) {
        Draw(45, 0);
        Draw(45, 1);
        DrawUi(nullptr);
    }
    ASSERT_EQ(g_wardrobeEvents.size(), 1u);
    EXPECT_EQ(g_wardrobeEvents[0], "1,103,202");
    UiItemDrawRecord moved = Cell(45, 0);
    moved.y += 40;
    TextDisplay d;
    HookDrawSlot(moved, &d);
    DrawUi(nullptr);
    ASSERT_EQ(g_wardrobeEvents.size(), 2u);
    EXPECT_EQ(g_wardrobeEvents[1], "1,103,242");
    SetGameUiEventTap(nullptr);
}


// The item book's tree (117) lists every record by its first word, but never
// more than the child record holds: 2,000 records give 1,024 leaves, the
// smallest ids first, and each leaf shows its record's title.
class ItemBookTree : public apitest::GameApiTest {};

TEST_F(ItemBookTree, TwoThousandRecordsAreCappedAtTheChildRecord) {
    constexpr int kRecords = 2000;
    std::string table(16 + static_cast<size_t>(kItemBookRecordSize) * kRecords, '\0');
    RecTableHeader h;
    RecTableMakeHeader(&h, kItemBookRecordSize, kRecords);
    h.Write(table.data());
    for (int i = 0; i < kRecords; ++i) {
        char* r = table.data() + 16 + static_cast<size_t>(i) * kItemBookRecordSize;
        const int32_t id = 10000 - i;  // the last record has the smallest id
        std::memcpy(r, &id, 4);
        std::snprintf(r + kItemBookTextsAt, 32, "书%d", i);
    }
    Put("resbin/ov_itembook.bin", table);
    Make();
    ASSERT_NE(g_pItemMgr, nullptr);
    ASSERT_EQ(g_pItemMgr->GetItemBookCount(), kRecords);
    auto q = std::make_unique<UiTreeChildQuery>();
    q->listType = 117;
    q->id = -1;
    HookFillTreeNode(*q);
    ASSERT_EQ(q->count, UiTreeChildQuery::kMaxChildren);
    EXPECT_EQ(q->ids[0], kRecords - 1);
    EXPECT_EQ(q->ids[UiTreeChildQuery::kMaxChildren - 1], kRecords - UiTreeChildQuery::kMaxChildren);
    // A leaf has no children of its own.
    q->id = 5;
    HookFillTreeNode(*q);
    EXPECT_EQ(q->count, 0);
    RegisterListRowRoutines();
    UiItemDrawRecord r;
    r.x = 10, r.y = 10, r.w = 180, r.h = 20;
    r.ids = {117, kRecords - 1, -1, -1};
    TextDisplay d;
    HookDrawSlot(r, &d);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].text, "书1999");
}

// The help tree (116) by the main player's profession: at the root and
// under each topic, entries marked for the other group (1: before the
// advance, 2: after it) are left out, and a topic so marked opens empty.
class HelpTree : public apitest::GameApiTest {};

TEST_F(HelpTree, EachLevelShowsOnlyWhatTheProfessionMaySee) {
    Make();
    CMainPlayer* me = data->CreateMainPlayer(141);
    ASSERT_NE(me, nullptr);
    struct Record {
        const char* topic;
        const char* entry;
        int audience;
    } const records[] = {
        {"新手", "", 0}, {"", "移动", 0}, {"", "转职", 1}, {"进阶", "", 2}, {"", "进阶技能", 0}, {"初行", "", 1}, {"", "入门", 0},
    };
    std::vector<uint8_t> table(std::size(records) * ClientInfo::kHelpRecordSize, 0);
    for (size_t i = 0; i < std::size(records); ++i) {
        uint8_t* r = table.data() + i * ClientInfo::kHelpRecordSize;
        std::memcpy(r + ClientInfo::kHelpTopicOffset, records[i].topic, std::strlen(records[i].topic));
        std::memcpy(r + ClientInfo::kHelpEntryOffset, records[i].entry, std::strlen(records[i].entry));
        r[ClientInfo::kHelpAudienceOffset] = static_cast<uint8_t>(records[i].audience);
    }
    ClientInfos().BuildHelp(table.data(), table.size(), ClientInfo::kHelpRecordSize);
    struct Case {
        int profession, node;
        std::vector<int32_t> children;
    } const cases[] = {
        {2, -1, {0, 5}}, {2, 0, {1, 2}}, {2, 3, {}}, {2, 5, {6}},
        {7, -1, {0, 3}}, {7, 0, {1}},    {7, 3, {4}}, {7, 5, {}},
    };
    auto q = std::make_unique<UiTreeChildQuery>();
    for (const Case& c : cases) {
        me->SetProfession(c.profession);
        q->listType = 116;
        q->id = c.node;
        HookFillTreeNode(*q);
        EXPECT_EQ(std::vector<int32_t>(q->ids, q->ids + q->count), c.children)
            << "profession " << c.profession << " node " << c.node;
    }
    ClientInfos().Clear();
}

}  // namespace
