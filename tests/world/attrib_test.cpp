// Attributes, their names, the state information table, state slots and the
// main player's service timers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "tests/support/ui_event_record.h"
#include "tests/world/support/world_fixture.h"
#include "world/res_tables.h"
#include "world/skill/rpg_attrib.h"
#include "world/skill/rpg_state.h"

using worldtest::WorldTest;

namespace {

// Names built by BuildAttribNames outlive the test that built them, and a second build changes
// nothing. They are therefore reset on both sides of each test, so that no test sees names left by
// another.
class AttribTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ResetAttribNames();
    }
    void TearDown() override {
        ResetAttribNames();
        WorldTest::TearDown();
    }
    // A failed ASSERT in here ends only this helper; the calling test goes on to its own checks.
    void BuildFromDemo() {
        UseGameFiles({"resbin/ov_exceptdesc.bin"});
        auto t = LoadCheckedTable("ov_exceptdesc.bin", kExceptDescRecordSize);
        ASSERT_NE(t, nullptr);
        BuildAttribNames(t.get());
    }
};

TEST_F(AttribTest, OutOfRangeWriteIsLoggedAndLandsInTheLastType) {
    CRPGAttrib a;
    // Valid types run from 0 to 511. Both writes land in 511, so the 9 replaces the 7, while reads
    // outside the range give 0 and not the value of the last type.
    a.SetValue(512, 7);
    a.SetValue(-3, 9);
    EXPECT_EQ(a.GetValue(511), 9);
    EXPECT_EQ(a.GetValue(512), 0);
    EXPECT_EQ(a.GetValue(-1), 0);
    EXPECT_NE(Log().find("CRPGAttrib::SetValue out of range: type=512"), std::string::npos);
    EXPECT_NE(Log().find("CRPGAttrib::SetValue out of range: type=-3"), std::string::npos);
    CRPGAttrib b;
    b.CopyFrom(a);
    EXPECT_EQ(b.GetValue(511), 9);
    b.Clear();
    EXPECT_EQ(b.GetValue(511), 0);
}

// HP pairs come from the server: any 32-bit pair, and wider ones, give 0..100.
TEST(HpPercent, WideAndClamped) {
    // The quotient is cut, not rounded: 1 of 3 gives 33, and INT32_MAX / 2 of INT32_MAX is just
    // under 50 and gives 49. A maximum of zero or less gives 0, which also avoids the division. In
    // the last row even 64 bits cannot hold hp x 100.
    const struct {
        int64_t hp, max;
        int percent;
    } rows[] = {{50, 100, 50},  {50, 200, 25}, {1, 3, 33},     {0, 0, 0},  {5, 0, 0},   {50, -7, 0},   {-20, 100, 0},
                {300, 100, 100}, {INT32_MAX, INT32_MAX, 100}, {INT32_MAX, 100, 100}, {INT32_MAX / 2, INT32_MAX, 49},
                {int64_t(1) << 40, int64_t(1) << 41, 50}, {INT64_MAX, INT64_MAX, 100}};
    for (const auto& r : rows) EXPECT_EQ(HpPercent(r.hp, r.max), r.percent) << r.hp << "/" << r.max;
    CRPGAttrib a;
    a.SetValue(33, 2000000000);
    a.SetValue(34, 2000000000);
    EXPECT_EQ(HpPercent(a), 100);  // 33 x 100 would overflow 32 bits
    // 29 of 100 catches a change to floating point: 0.29 x 100 in doubles is slightly below 29 and
    // would be cut to 28.
    a.SetValue(33, 29);
    a.SetValue(34, 100);
    EXPECT_EQ(HpPercent(a), 29);
    a.SetValue(34, 0);
    EXPECT_EQ(HpPercent(a), 0);
}

TEST_F(AttribTest, KeywordsReadPairsAsBasePlusBonus) {
    CRPGAttrib a;
    a.SetValue(1, 10);
    a.SetValue(2, 5);
    a.SetValue(33, 300);
    a.SetValue(34, 999);
    a.SetValue(61, 4);
    a.SetValue(62, 6);
    // Type 0 gets a value of its own so that a keyword falling back to it shows up as 77.
    a.SetValue(0, 77);
    struct Case {
        const char* keyword;
        int32_t value;
    };
    // STR adds types 1 and 2 (10 + 5) and SPI adds 61 and 62 (4 + 6), while STRADD, CURHP and
    // MAXHP each read one type. Keywords are case sensitive, so "str" is as unknown as "NOSUCH"
    // and reads type 0.
    const Case cases[] = {{"STR", 15}, {"STRADD", 5}, {"CURHP", 300}, {"MAXHP", 999}, {"SPI", 10},
                          {"str", 77}, {"NOSUCH", 77}, {"", 77}};
    for (const Case& c : cases) EXPECT_EQ(a.GetValueByName(c.keyword), c.value) << c.keyword;
    EXPECT_EQ(GetAttribIdByName("PCLEVEL"), 134);
    EXPECT_EQ(GetAttribIdByName("CONTRIBUTION"), 80);
    EXPECT_EQ(GetAttribIdByName(nullptr), 0);
}

TEST_F(AttribTest, NamesOfAttributesStatesAndImmunities) {
    BuildFromDemo();
    struct Case {
        int id;
        const char* name;
    };
    // Attributes without a name show their number in brackets. Immunity ids lie 400 above their
    // state: 1402 wraps the name of 1002, and 1403 wraps the empty name of 1003, which leaves only
    // the frame. Ids in none of the ranges give an empty text.
    const Case cases[] = {
        {1, "力量"}, {2, "力量"}, {33, "当前生命"}, {463, "土行属性"}, {41, "[41]"}, {0, "[0]"},
        {600, ""}, {1001, "中毒"}, {1002, "昏迷"}, {1003, ""}, {1402, "对昏迷免疫"}, {1403, "对免疫"},
        {1300, ""}, {1700, ""}, {-5, ""},
    };
    // STREQ tells null from an empty string, so this also requires a valid pointer for ids out of
    // range.
    for (const Case& c : cases) EXPECT_STREQ(GetAttribName(c.id), c.name) << c.id;
}

TEST_F(AttribTest, StateInformationFromDescriptionRecords) {
    BuildFromDemo();
    // 1001: levels 1 and 2 -> the name of level 2; 1032: level 2's mode 8 is
    // above 6 and takes the first level's.
    EXPECT_STREQ(GetStateLevelEffect(1001, 1), "TFX101");
    EXPECT_STREQ(GetStateLevelEffect(1001, 2), "TFX102");
    // A level above the last recorded one uses the last one, so 7 reads the same as 2.
    EXPECT_STREQ(GetStateLevelEffect(1001, 7), "TFX102");
    EXPECT_EQ(GetStateLevelMode(1032, 2), 2);
    EXPECT_EQ(GetStateLevelMode(1032, 3), 2);
    EXPECT_EQ(GetStateLevelMode(1002, 1), 3);
    EXPECT_TRUE(GetStateFreezes(1002));
    EXPECT_FALSE(GetStateFreezes(1001));
    // 1016 has no levels: the built-in name and mode stay, the text comes.
    EXPECT_STREQ(GetStateLevelEffect(1016, 1), "加速");
    EXPECT_EQ(GetStateLevelMode(1016, 1), 2);
    EXPECT_STREQ(GetAttribName(1016), "加速");
    // Built-in states without records; ids outside the table.
    EXPECT_STREQ(GetStateLevelEffect(1200, 0), "齐天大圣");
    // State 1000 is inside the table and has no mode, 999 is outside it; both give -1, so the
    // result alone does not tell the two cases apart.
    EXPECT_EQ(GetStateLevelMode(1000, 0), -1);
    EXPECT_EQ(GetStateLevelMode(999, 1), -1);
    EXPECT_STREQ(GetStateLevelEffect(1240, 1), "");
    EXPECT_FALSE(GetStateFreezes(1240));
}

TEST_F(AttribTest, SecondBuildChangesNothing) {
    BuildFromDemo();
    // A table whose state 1001 says something else is not read any more.
    Put("resbin/other.bin", worldtest::MakeTable(kExceptDescRecordSize, 1, [](int, uint8_t* r) {
            bytes::StoreLe32(r, 1001);
            std::strcpy(reinterpret_cast<char*>(r + 260), "changed");
            bytes::StoreLe16(r + 308, 7);
        }));
    auto other = LoadCheckedTable("other.bin", kExceptDescRecordSize);
    ASSERT_NE(other, nullptr);
    // The table loaded well and holds a valid id, so the unchanged names below come from the
    // earlier build and not from a refused file.
    BuildAttribNames(other.get());
    EXPECT_STREQ(GetAttribName(1001), "中毒");
    EXPECT_STREQ(GetStateLevelEffect(1001, 1), "TFX101");
}

TEST_F(AttribTest, ShortDescriptionTableIsLoggedAndLeavesTheBuiltInNames) {
    Put("resbin/ov_exceptdesc.bin", worldtest::MakeTable(600, 1, [](int, uint8_t* r) { bytes::StoreLe32(r, 1001); }));
    EXPECT_EQ(LoadCheckedTable("ov_exceptdesc.bin", kExceptDescRecordSize), nullptr);
    EXPECT_NE(Log().find("record size 600, 12324 needed"), std::string::npos);
    // Null is what the failed load returned. The built-in text stays available as the level
    // effect, but GetAttribName has nothing for the same id.
    BuildAttribNames(nullptr);
    EXPECT_STREQ(GetStateLevelEffect(1001, 1), "中毒");
    EXPECT_STREQ(GetAttribName(1001), "");
}

// Detail entries of the test: state index 3 level 2 adds 10% and 5 to
// attribute 47, state 9 level 1 adds 7 to 47 and 3 to 19.
uint8_t g_detail3[kExceptDetailEntrySize];
uint8_t g_detail9[kExceptDetailEntrySize];
// The entries are globals because this is a plain function and cannot carry state of its own. Null
// means that the state has no entry at that level.
const uint8_t* TestDetail(int index, int level) {
    if (index == 3 && level == 2) return g_detail3;
    if (index == 9 && level == 1) return g_detail9;
    return nullptr;
}
// Modifiers are 42 bytes each and start at byte 200, so k = 3 begins at 326. The amount is stored
// as 16 bits: -3 becomes 0xFFFD and has to be read back as signed.
void SetModifier(uint8_t* entry, int k, int type, int kind, int amount) {
    uint8_t* m = entry + 200 + 42 * k;
    bytes::StoreLe16(m, static_cast<uint16_t>(type));
    m[2] = static_cast<uint8_t>(kind);
    bytes::StoreLe16(m + 4, static_cast<uint16_t>(amount));
}

TEST_F(AttribTest, StateSlotsAndModifiers) {
    std::memset(g_detail3, 0, sizeof g_detail3);
    std::memset(g_detail9, 0, sizeof g_detail9);
    SetModifier(g_detail3, 0, 47, 1, 10);
    SetModifier(g_detail3, 3, 47, 0, 5);
    SetModifier(g_detail9, 1, 47, 2, 7);
    SetModifier(g_detail9, 2, 19, 0, -3);
    CRPGStateTable states;
    // Slots run from 0 to 239; both neighbours of that range must be refused without touching
    // memory.
    EXPECT_FALSE(states.HasState(-1));
    EXPECT_FALSE(states.HasState(240));
    EXPECT_EQ(states.GetSlot(240), nullptr);
    // Without the lookup installed nothing is added (logged once).
    SetExceptDetailLookup(nullptr);
    // A slot counts as active through its duration, and its level picks the detail entry.
    states.GetSlot(3)->duration = 1000;
    states.GetSlot(3)->level = 2;
    EXPECT_EQ(states.GetModifiers(47).flat, 0);
    EXPECT_NE(Log().find("ExceptDetail lookup not available"), std::string::npos);
    SetExceptDetailLookup(&TestDetail);
    states.GetSlot(9)->duration = 500;
    states.GetSlot(9)->level = 1;
    auto m = states.GetModifiers(47);
    // Kinds 0 and 2 both add to the flat part, 5 from state 3 and 7 from state 9; kind 1 goes to
    // the percent part.
    EXPECT_EQ(m.flat, 12);
    EXPECT_EQ(m.percent, 10);
    EXPECT_EQ(states.GetModifiers(19).flat, -3);
    EXPECT_EQ(states.GetModifiers(512).flat, 0);
    // Ending the duration is enough to drop the 7, although the level is still 1.
    states.GetSlot(9)->duration = 0;
    EXPECT_EQ(states.GetModifiers(47).flat, 5);
    // The lookup is global and would otherwise stay installed for later tests.
    SetExceptDetailLookup(nullptr);
}

TEST_F(AttribTest, IncapacitatingStatesAndReleases) {
    // Counts destructions, which shows whether a release really destroys the effect a slot owns.
    struct Effect : StateEffectObject {
        explicit Effect(int* d) : deaths(d) {}
        ~Effect() override { ++*deaths; }
        int* deaths;
    };
    int deaths = 0;
    CRPGStateTable states;
    for (int i : {2, 4, 5}) {
        // Clears the state of the previous round, so each of the three is shown to incapacitate
        // alone.
        states.Reset();
        EXPECT_FALSE(states.IsIncapacitated());
        states.GetSlot(i)->duration = 10;
        EXPECT_TRUE(states.IsIncapacitated()) << i;
    }
    states.GetSlot(150)->duration = 10;
    states.GetSlot(150)->effect = std::make_unique<Effect>(&deaths);
    states.GetSlot(210)->duration = 10;
    states.GetSlot(210)->effect = std::make_unique<Effect>(&deaths);
    // Ends 150 and destroys its effect but leaves 210 running; Release below then ends that one
    // too. The count rises by one each time, so no effect is destroyed twice.
    states.ReleaseLower();
    EXPECT_FALSE(states.HasState(150));
    EXPECT_TRUE(states.HasState(210));
    EXPECT_EQ(deaths, 1);
    states.Release();
    EXPECT_FALSE(states.HasState(210));
    EXPECT_EQ(deaths, 2);
}

TEST_F(AttribTest, ServiceTimersTellTheUiOnSetAndExpiryOnly) {
    UiEventRecord fired;
    // The butler's (200) and the outfit's (214) timer events, in that order.
    auto timerEvents = [&] {
        std::vector<std::string> all;
        // Events are collected per index, so the list shows the order within 200 and within 214
        // but not the order between them.
        for (int index : {200, 214})
            for (const std::string& args : fired.Of(index)) all.push_back(std::to_string(index) + ":" + args);
        return all;
    };
    CServiceTimers timers;
    timers.Reset();
    timers.Set(2, 30);
    EXPECT_EQ(timerEvents(), (std::vector<std::string>{"200:1"}));
    EXPECT_TRUE(timers.IsRunning(2));
    // Set takes seconds, the entry holds milliseconds.
    EXPECT_EQ(timers.GetEntry(2)->remaining, 30000);
    timers.Set(3, 0);
    EXPECT_EQ(timerEvents(), (std::vector<std::string>{"200:1", "214:0"}));
    timers.Set(5, 10);  // no UI event for other services
    timers.Set(40, 10);  // outside the table
    timers.Set(-1, 10);
    EXPECT_EQ(timerEvents().size(), 2u);
    EXPECT_EQ(timers.GetEntry(40), nullptr);
    // The butler's care runs while its service runs.
    timers.Tick(29000);
    EXPECT_EQ(events.butlerSteps, 1);
    EXPECT_EQ(timerEvents().size(), 2u);
    // Uses up exactly the last 1000 ms. The tick that ends the service reports 200:0 and does no
    // further butler step. Service 5 ran out during the tick before, without an event.
    timers.Tick(1000);
    EXPECT_EQ(timerEvents(), (std::vector<std::string>{"200:1", "200:0", "214:0"}));
    EXPECT_FALSE(timers.IsRunning(2));
    EXPECT_EQ(events.butlerSteps, 1);
    EXPECT_FALSE(timers.IsRunning(5));
    // Time running backwards neither overflows nor revives a service.
    timers.Set(6, 5);
    // The smallest int is written as a difference because 2147483648 does not fit an int literal.
    // Subtracting it from 5000 would overflow, so the remaining time is held at the largest int.
    timers.Tick(-2147483647 - 1);
    EXPECT_EQ(timers.GetEntry(6)->remaining, 2147483647);
    timers.Tick(2147483647);
    EXPECT_FALSE(timers.IsRunning(6));
}

TEST_F(AttribTest, ServiceTimerMessages) {
    // Layout: a 16-bit count, then 6 bytes per entry, a 16-bit index and 32-bit seconds. The count
    // is passed separately so that it can disagree with the entries.
    auto message = [](int16_t count, std::initializer_list<std::pair<uint16_t, int32_t>> entries) {
        std::string m;
        bytes::AppendLe16(m, static_cast<uint16_t>(count));
        for (auto [index, seconds] : entries) {
            bytes::AppendLe16(m, index);
            bytes::AppendLe32(m, static_cast<uint32_t>(seconds));
        }
        return m;
    };
    CServiceTimers timers;
    timers.Set(7, 100);
    UiEventRecord fired;
    // Index 40 is outside the table and is skipped without losing the entry after it. 2147483 is
    // the largest number of seconds whose milliseconds still fit 32 bits.
    const std::string m = message(3, {{2, 60}, {40, 5}, {3, 2147483}});
    timers.SetFromMessage(m.data(), m.size());
    // Unlike Set, a message starts the services without telling the UI.
    EXPECT_TRUE(fired.Of(200).empty() && fired.Of(214).empty());
    EXPECT_FALSE(timers.IsRunning(7));  // reset first
    EXPECT_EQ(timers.GetEntry(2)->remaining, 60000);
    EXPECT_EQ(timers.GetEntry(3)->remaining, 2147483000);
    // A count beyond the bytes keeps the entries present; a cut entry is dropped.
    const std::string shortMsg = message(100, {{4, 9}, {6, 1}}).substr(0, 2 + 6 + 4);
    // The 12 bytes hold the count, the whole entry for 4 and only 4 of the 6 bytes for 6.
    timers.SetFromMessage(shortMsg.data(), shortMsg.size());
    EXPECT_EQ(timers.GetEntry(4)->remaining, 9000);
    EXPECT_FALSE(timers.IsRunning(6));
    EXPECT_NE(Log().find("service timers: 100 entries announced, 1 present"), std::string::npos);
    // An empty message still resets the running services.
    timers.SetFromMessage(nullptr, 0);
    EXPECT_FALSE(timers.IsRunning(4));
    // Seconds that overflow the milliseconds are held at the largest time.
    const std::string big = message(1, {{1, 2147483647}});
    timers.SetFromMessage(big.data(), big.size());
    EXPECT_EQ(timers.GetEntry(1)->remaining, 2147483647);
}

}  // namespace
