// The two map signs: setting them, the server's changes with the UI events
// they raise, and hostile bodies; the game-variable flags with their upload.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "world/map/game_vars.h"
#include "world/map/map_signs.h"

namespace {

// Byte 47 repeats `a` far behind the four leading integers, so a test can tell which sign a slot
// holds and that its tail was copied too. `a` has to fit in a byte for that.
MapSigns::Record Sign(int32_t a, int32_t flag = 1) {
    MapSigns::Record r{};
    const int32_t v[4] = {a, a + 1, a + 2, flag};
    std::memcpy(r.data(), v, sizeof v);
    r[47] = static_cast<uint8_t>(a);
    return r;
}

// The records lie back to back with no count byte, as SetMapSigns and OnMapSignChange take them;
// SetMapSignsFromBody wants the count in front.
std::vector<uint8_t> Records(std::initializer_list<MapSigns::Record> rs) {
    std::vector<uint8_t> out;
    for (const auto& r : rs) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// The flag is the fourth integer, at offset 12. Use slots 0 and 1 only, since GetMapSign gives
// null for others.
int32_t Flag(const MapSigns& s, int slot) {
    int32_t v = 0;
    std::memcpy(&v, s.GetMapSign(slot) + 12, 4);
    return v;
}

class MapSignsTest : public ::testing::Test {
protected:
    void SetUp() override {
        signs.SetEventSink([this](int n, int shown) { events.push_back({n, shown}); });
    }
    MapSigns signs;
    std::vector<std::pair<int, int>> events;
};

TEST_F(MapSignsTest, SettingKeepsAtMostTwoWithTheirIndexes) {
    const auto recs = Records({Sign(10), Sign(20), Sign(30)});
    signs.SetMapSigns(recs.data(), 3);
    // count() reports the number passed in, though just two slots hold records.
    EXPECT_EQ(signs.count(), 3);
    EXPECT_EQ(signs.GetMapSignIndex(0), 0);
    EXPECT_EQ(signs.GetMapSignIndex(1), 1);
    EXPECT_EQ(signs.GetMapSign(1)[47], 20);
    EXPECT_EQ(signs.GetMapSign(2), nullptr);
    EXPECT_EQ(signs.GetMapSign(-1), nullptr);
    EXPECT_EQ(signs.GetMapSignIndex(2), -1);
    // Setting an empty list frees both slots and zeroes their flags, but raises no UI event; those
    // belong to OnMapSignChange.
    signs.SetMapSigns(nullptr, 0);
    EXPECT_EQ(signs.GetMapSignIndex(0), -1);
    EXPECT_EQ(Flag(signs, 0), 0);
    EXPECT_EQ(Flag(signs, 1), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(MapSignsTest, ChangesRaiseTheirPanelEvents) {
    struct Case {
        const char* name;
        std::vector<uint8_t> records;
        int count, mode;
        std::vector<std::pair<int, int>> events;
        // The sign's position in the message's list, not its slot; -1 marks a free slot.
        int index0, index1;
        int firstOfSlot1;  // byte 47 of slot 1
    };
    // Each case starts with 10 in slot 0 and 20 in slot 1. Mode 0 brings signs in: a sign already
    // held keeps its slot and the other takes the free choice, raising events 1 and 3 for slot 0
    // or 2 and 4 for slot 1. Mode 1 lists the signs that stay, and a slot left out raises event 1
    // or 2 with 0. Its bytes remain, so byte 47 is still 20 where the index is -1.
    const Case cases[] = {
        // The first record is already in slot 0: the second goes into slot 1.
        {"two, first known", Records({Sign(10), Sign(30)}), 2, 0, {{2, 1}, {4, 1}}, 0, 1, 30},
        {"two, second in slot 0", Records({Sign(30), Sign(10)}), 2, 0, {{2, 1}, {4, 1}}, 1, 0, 30},
        {"two, first in slot 1", Records({Sign(20), Sign(40)}), 2, 0, {{1, 1}, {3, 1}}, 1, 0, 20},
        {"two, second in slot 1", Records({Sign(40), Sign(20)}), 2, 0, {{1, 1}, {3, 1}}, 0, 1, 20},
        {"two, both new", Records({Sign(50), Sign(60)}), 2, 0, {{1, 1}, {3, 1}}, 0, 1, 20},
        {"one new", Records({Sign(70)}), 1, 0, {{1, 1}, {3, 1}}, 0, -1, 20},
        {"slot 0 stays", Records({Sign(10)}), 1, 1, {{2, 0}}, 0, -1, 20},
        {"slot 1 stays", Records({Sign(20)}), 1, 1, {{1, 0}}, -1, 0, 20},
        {"none stays", {}, 0, 1, {{1, 0}, {2, 0}}, -1, -1, 20},
        {"other mode", Records({Sign(70)}), 1, 5, {}, 0, 1, 20},
    };
    for (const Case& c : cases) {
        const auto start = Records({Sign(10), Sign(20)});
        signs.SetMapSigns(start.data(), 2);
        events.clear();
        signs.OnMapSignChange(c.records.empty() ? nullptr : c.records.data(), c.count, c.mode);
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_EQ(signs.GetMapSignIndex(0), c.index0) << c.name;
        EXPECT_EQ(signs.GetMapSignIndex(1), c.index1) << c.name;
        EXPECT_EQ(signs.GetMapSign(1)[47], c.firstOfSlot1) << c.name;
        // The count follows the message even in a mode that changes no slot and raises nothing, as
        // with mode 5.
        EXPECT_EQ(signs.count(), c.count) << c.name;
    }
}

TEST_F(MapSignsTest, HostileBodiesReadOnlyTheRecordsPresent) {
    struct Case {
        int8_t count;
        int records;  // whole records in the body
        int extra;    // stray bytes after them
        int kept;
    } cases[] = {{2, 2, 0, 2}, {-3, 2, 0, 0}, {5, 1, 10, 1}, {2, 0, 47, 0}, {127, 2, 0, 2}, {0, 2, 0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> body{static_cast<uint8_t>(c.count)};
        for (int i = 0; i < c.records; ++i) {
            const auto r = Sign(100 + i);
            body.insert(body.end(), r.begin(), r.end());
        }
        body.resize(body.size() + size_t(c.extra), 0xEE);
        signs.SetMapSignsFromBody(body.data(), body.size());
        EXPECT_EQ(signs.count(), c.kept) << int(c.count);
        EXPECT_EQ(signs.GetMapSignIndex(0), c.kept > 0 ? 0 : -1) << int(c.count);
    }
    signs.SetMapSignsFromBody(nullptr, 0);
    EXPECT_EQ(signs.count(), 0);
}

TEST(GameVarStore, FlagsOutsideTheRangeAreIgnored) {
    GameVarStore vars;
    // Valid flags run from 1 to 512, so 0 and 513 are the nearest misses.
    for (int n : {0, -1, 513, 100000}) {
        vars.SetBit(n, true);
        EXPECT_FALSE(vars.GetBit(n));
    }
    // An ignored flag must not mark a group as changed either, or it could cause an upload.
    for (int g = 0; g < GameVarStore::kGroups; ++g) EXPECT_FALSE(vars.Changed(g));
    struct Case {
        int n, group;
        uint64_t bits;
    } cases[] = {{1, 0, 1}, {64, 0, uint64_t{1} << 63}, {65, 1, 1}, {129, 2, 1}, {512, 7, uint64_t{1} << 63}};
    // Flag n lives in group (n - 1) / 64 at bit (n - 1) % 64: 129 gives group 2, bit 0, and 512
    // gives group 7, bit 63.
    for (const Case& c : cases) {
        GameVarStore v;
        v.SetBit(c.n, true);
        EXPECT_TRUE(v.GetBit(c.n));
        EXPECT_EQ(v.Group(c.group), c.bits) << c.n;
        EXPECT_TRUE(v.Changed(c.group));
        v.SetBit(c.n, false);
        EXPECT_FALSE(v.GetBit(c.n));
    }
}

TEST(GameVarStore, OnlyTheServersGroupsComeFromItAndAreUploaded) {
    GameVarStore vars;
    // The lowest byte comes first: 0x05 sets bits 0 and 2, flags 65 and 67 in group 1, and 0x80 in
    // the last byte sets bit 63, flag 128.
    const uint8_t bytes[8] = {0x05, 0, 0, 0, 0, 0, 0, 0x80};
    vars.SetGroup(1, bytes, 8);
    EXPECT_TRUE(vars.GetBit(65));
    EXPECT_TRUE(vars.GetBit(67));
    EXPECT_TRUE(vars.GetBit(128));
    // Flags that come from the server are not a change to send back.
    EXPECT_FALSE(vars.Changed(1));
    vars.SetGroup(2, bytes, 8);  // not the server's
    EXPECT_EQ(vars.Group(2), 0u);
    vars.SetGroup(0, bytes, 7);  // short
    EXPECT_EQ(vars.Group(0), 0u);
    EXPECT_FALSE(vars.Received(0));
    // Eight zero bytes still count as received, which the upload of group 0 below depends on.
    const uint8_t none[8] = {};
    vars.SetGroup(0, none, 8);
    EXPECT_TRUE(vars.Received(0));

    std::vector<std::pair<int, uint64_t>> sent;
    auto upload = [&](int g, const uint8_t b[8]) {
        uint64_t v = 0;
        // Rebuilds the value from the highest byte down, matching the byte order SetGroup reads.
        for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
        sent.push_back({g, v});
    };
    vars.SetBit(2, true);    // group 0
    vars.SetBit(200, true);  // group 3: the client's own
    for (int i = 0; i < 35; ++i) vars.Tick(29, upload);  // 1015 ms: the timer passed 1000
    EXPECT_TRUE(sent.empty());
    // The tick that takes the timer past 1000 does not send yet; the next one does. Flag 2 is bit
    // 1 of group 0, so the value sent is 2, and group 3 stays behind.
    vars.Tick(29, upload);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::pair<int, uint64_t>{0, 2}));
    EXPECT_FALSE(vars.Changed(0));
    EXPECT_TRUE(vars.GetBit(200));
    vars.Tick(29, upload);
    EXPECT_EQ(sent.size(), 1u);
}

// An upload replaces the server's copy of a group: one made before the
// server sent the group would wipe every flag it keeps there.
TEST(GameVarStore, AGroupNeverReceivedIsNeverUploaded) {
    GameVarStore vars;
    int uploads = 0;
    auto upload = [&](int, const uint8_t*) { ++uploads; };
    vars.SetBit(30, true);
    vars.SetBit(70, true);
    // 5800 ms, several upload periods, with changes waiting in groups 0 and 1.
    for (int i = 0; i < 200; ++i) vars.Tick(29, upload);
    EXPECT_EQ(uploads, 0);
    EXPECT_TRUE(vars.GetBit(30));  // still known to the client
    const uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0x80, 0};
    vars.SetGroup(1, bytes, 8);
    // Set after the group arrived, so group 1 is now both received and changed. Group 0 has still
    // not been received and is held back.
    vars.SetBit(66, true);
    for (int i = 0; i < 40; ++i) vars.Tick(29, upload);
    EXPECT_EQ(uploads, 1);  // group 1 only
    // Clearing also forgets what was received, so a group must arrive again before it can be
    // uploaded.
    vars.Clear();
    EXPECT_FALSE(vars.Received(1));
}

}  // namespace
