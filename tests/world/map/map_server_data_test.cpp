// What the server says about the map and the account: banned lists from
// hostile bodies, the safe mode's refusals and the server's clock.
#include <gtest/gtest.h>

#include <vector>

#include "core/byte_reader.h"
#include "core/res_table.h"
#include "tests/world/map/map_fixture.h"
#include "world/map/map_state.h"

namespace maptest {
namespace {

// The system lines the world shows, beside the other upward calls.
class LineEvents : public worldtest::RecordingEvents {
public:
    // A null text is kept as an empty string, so the call still counts as one line.
    void AddChatLine(int, int, const char* text, const char*, const char*) override { lines.push_back(text ? text : ""); }
    std::vector<std::string> lines;
};

class MapServerDataTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        // Set after the base set-up and before each test's Make(), so this recorder is the sink
        // when the game data is built.
        SetGameEventSink(&lineEvents);
    }
    LineEvents lineEvents;
};

TEST_F(MapServerDataTest, BannedListsReadOnlyTheIdsTheBodyHolds) {
    // One GameData takes every body in turn, so each case also checks that a new list replaces the
    // one before it.
    Make();
    // A body is a signed count byte, then 32-bit ids, then `extra` zero bytes. What is kept is the
    // smaller of the count and the whole ids present: in the third case 11 bytes follow the count,
    // which hold two ids and 3 stray bytes. A negative or zero count keeps nothing, even with an
    // id there.
    struct Case {
        int8_t count;
        std::vector<int32_t> ids;
        int extra;
        std::vector<int32_t> kept;
    } cases[] = {
        {2, {3329, 3001}, 0, {3329, 3001}},
        {-1, {3329}, 0, {}},
        {5, {7, 8}, 3, {7, 8}},  // a count beyond the body: the ids present
        {1, {}, 3, {}},          // a short id
        {0, {9}, 0, {}},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.I8(c.count);
        for (int32_t id : c.ids) w.I32(id);
        w.Zeros(size_t(c.extra));
        data->SetBannedItemsFromBody(w.Data(), w.Size());
        data->SetBannedSkillsFromBody(w.Data(), w.Size());
        EXPECT_EQ(data->mapState().bannedItems, c.kept) << int(c.count);
        EXPECT_EQ(data->mapState().bannedSkills, c.kept) << int(c.count);
        for (int32_t id : c.kept) {
            EXPECT_TRUE(data->IsItemBannedOnMap(id));
            EXPECT_TRUE(data->IsSkillBannedOnMap(id));
        }
    }
    // No body at all is accepted and leaves an empty list.
    data->SetBannedItemsFromBody(nullptr, 0);
    EXPECT_TRUE(data->mapState().bannedItems.empty());
    const int32_t ids[] = {5, 6};
    data->SetBannedItems(2, ids);
    EXPECT_TRUE(data->IsItemBannedOnMap(6));
    EXPECT_FALSE(data->IsItemBannedOnMap(7));
    // A negative count empties the list although the pointer is valid: 6 was banned just above.
    data->SetBannedItems(-4, ids);
    EXPECT_FALSE(data->IsItemBannedOnMap(6));
}

TEST_F(MapServerDataTest, SafeModeTellsThePlayerByKind) {
    Make();
    EXPECT_FALSE(data->CheckSafeMode(0));  // not in safe mode
    data->SetSafeMode(1);
    EXPECT_EQ(data->IsSafeMode(), 1);
    struct Case {
        int kind;
        const char* line;  // null: no system line
        bool box;
    } cases[] = {
        {0, "该帐号处于安全模式，不能进行交易。", false},
        {1, "该帐号处于安全模式，不能邮寄物品。", false},
        {2, "该帐号处于安全模式，不能进行操作。", false},
        {3, nullptr, true},
        {9, nullptr, false},
    };
    // In mode 1 every kind tried is refused, even 9, which shows nothing: the return value does
    // not depend on a message being shown.
    for (const Case& c : cases) {
        lineEvents.lines.clear();
        lineEvents.dispatched.clear();
        EXPECT_TRUE(data->CheckSafeMode(c.kind));
        if (c.line) {
            ASSERT_EQ(lineEvents.lines.size(), 1u) << c.kind;
            EXPECT_EQ(lineEvents.lines[0], c.line) << c.kind;
        } else {
            EXPECT_TRUE(lineEvents.lines.empty()) << c.kind;
        }
        // Counts the dispatched events 1125 with b at 0, so a box raised twice would fail as well.
        int boxes = 0;
        for (const auto& d : lineEvents.dispatched) boxes += d.id == 1125 && d.b == 0;
        EXPECT_EQ(boxes, c.box ? 1 : 0) << c.kind;
    }
    EXPECT_EQ(data->messageBoxCode(), 0);
    // Mode 2 is not zero, yet it refuses nothing.
    data->SetSafeMode(2);
    EXPECT_FALSE(data->CheckSafeMode(0));
}

TEST_F(MapServerDataTest, ServerSecondsAdvanceWithTheDeviceTick) {
    Make();
    data->SetServerSeconds(1765540800);
    EXPECT_EQ(data->GetServerSeconds(), 1765540800);
    clock.AdvanceMs(999);
    EXPECT_EQ(data->GetServerSeconds(), 1765540800);
    // 999 + 1501 = 2500 ms since the time was set, which is 2 whole seconds. Rounding down each
    // step on its own would give only 1.
    clock.AdvanceMs(1501);
    EXPECT_EQ(data->GetServerSeconds(), 1765540802);
}

TEST_F(MapServerDataTest, TheGameDataMakesTheMapAndLoadsTheActionTable) {
    Make();
    EXPECT_NE(data->gameMap(), nullptr);
    ASSERT_NE(data->stateActions(), nullptr);
    EXPECT_EQ(data->stateActions()->count, 26);
    const std::string log = Log();
    const size_t map = log.find("GameMapMgr Init succeeded"), table = log.find("StateActions Init succeeded");
    // Both lines must be found first: a missing second line gives npos, the largest size_t, and
    // would pass the order check below.
    ASSERT_NE(map, std::string::npos);
    ASSERT_NE(table, std::string::npos);
    EXPECT_LT(map, table);
    EXPECT_LT(log.find("All Other Mgr Init succeeded"), map);
    // Destroyed here and not in the tear-down, so the test can read the order of the release
    // lines.
    data.reset();
    const std::string after = Log();
    EXPECT_LT(after.find("release netclient"), after.find("destroy gamemap"));
    EXPECT_LT(after.find("destroy gamemap"), after.find("delete account"));
}

TEST_F(MapServerDataTest, AnActionTableWithShortRecordsCountsAsMissing) {
    // Written before Make(), which loads the table. The 26 records match the good table's count,
    // so the 34-byte record is what gets it refused.
    Put("resbin/ov_action.bin", worldtest::MakeTable(34, 26, [](int i, uint8_t* r) { r[0] = uint8_t(i); }));
    Make();
    EXPECT_EQ(data->stateActions(), nullptr);
    // The success line is logged even then, so only the null pointer tells that there is no table.
    EXPECT_NE(Log().find("StateActions Init succeeded"), std::string::npos);
}

}  // namespace
}  // namespace maptest
