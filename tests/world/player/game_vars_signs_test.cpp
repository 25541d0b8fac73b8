/*
 * Covers two stores fed by the server: numbered bit variables that are saved in groups of 64, and
 * map sign records held in two slots. Both report through callbacks, which the tests collect in
 * vectors and compare. Variables are saved by Tick once enough time has passed, while sign changes
 * raise their events during the call itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_reader.h"
#include "world/player/game_vars.h"
#include "world/player/map_signs.h"

namespace {

// One save callback, with its eight bytes read as a little-endian number so a set bit can be
// compared as a value.
struct Sent {
    int group;
    uint64_t bits;
};

TEST(GameVarsTest, BitsGroupsAndTheOncePerSecondSave) {
    GameVars v;
    std::vector<Sent> sent;
    auto send = [&](int g, const uint8_t b[8]) { sent.push_back({g, bytes::LoadLe64(b)}); };
    v.SetBit(1, true);
    v.SetBit(66, true);   // group 1, bit 1
    v.SetBit(200, true);  // a client-only group: nothing to save
    v.SetBit(0, true);    // outside 1..512: ignored
    v.SetBit(513, true);
    EXPECT_TRUE(v.GetBit(1) && v.GetBit(66) && v.GetBit(200));
    EXPECT_FALSE(v.GetBit(0) || v.GetBit(513) || v.GetBit(2));
    v.Tick(600, send);
    v.Tick(400, send);  // exactly 1000: not yet
    EXPECT_TRUE(sent.empty());
    // The total is now 1029 ms, past the limit, and each changed group goes out once. Variable 66
    // is bit 65 counted from zero, so group 1 carries the value 2.
    v.Tick(29, send);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].group, 0);
    EXPECT_EQ(sent[0].bits, 1u);
    EXPECT_EQ(sent[1].bits, 2u);
    v.Tick(1100, send);  // nothing changed since
    v.Tick(1100, send);
    EXPECT_EQ(sent.size(), 2u);

    // Bit 7 of byte 0 is variable 8, and bit 0 of byte 7 is bit 56, variable 57.
    const uint8_t server[8] = {0x80, 0, 0, 0, 0, 0, 0, 0x01};
    v.SetBit(3, true);
    v.SetGroup(0, server, 8);  // the server's copy wins and is not sent back
    EXPECT_TRUE(v.GetBit(8) && v.GetBit(57));
    EXPECT_FALSE(v.GetBit(3) || v.Changed(0));
    v.SetGroup(1, server, 7);  // short: ignored
    EXPECT_TRUE(v.GetBit(66));
}

// Builds one record with two numbers at offsets 0 and 4 and a mark at 12, the rest zero. The mark
// defaults to nonzero so that its clearing by Set can be seen.
std::string Sign(int a, int b, int mark = 5) {
    std::string r(MapSigns::kRecordSize, '\0');
    bytes::StoreLe32(r.data(), static_cast<uint32_t>(a));
    bytes::StoreLe32(r.data() + 4, static_cast<uint32_t>(b));
    bytes::StoreLe32(r.data() + 12, static_cast<uint32_t>(mark));
    return r;
}
// The pointer is valid only while the string lives. A temporary such as a + b lasts until the end
// of the full call expression, which is long enough here.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

class MapSignsTest : public ::testing::Test {
protected:
    void Change(const std::string& recs, int count, int mode) {
        signs.Change(U(recs), recs.size(), count, mode, [this](int n, int shown) { events.push_back({n, shown}); });
    }
    MapSigns signs;
    std::vector<std::pair<int, int>> events;
};

TEST_F(MapSignsTest, SetCopiesAtMostTwoAndClearsMarks) {
    const std::string three = Sign(1, 1) + Sign(2, 2) + Sign(3, 3);
    signs.Set(U(three), three.size(), 3);
    // The count is stored as given, even though only two records are copied.
    EXPECT_EQ(signs.Count(), 3);
    EXPECT_EQ(bytes::LoadLeI32(signs.Get(1)), 2);
    EXPECT_EQ(signs.GetIndex(0), 0);
    EXPECT_EQ(signs.GetIndex(1), 1);
    EXPECT_EQ(signs.Get(2), nullptr);
    EXPECT_EQ(signs.GetIndex(-1), -1);
    const std::string one = Sign(9, 9);
    signs.Set(U(one), one.size(), -4);  // a negative count copies nothing
    // The index turns to -1, yet the slot stays readable and its mark is 0.
    EXPECT_EQ(signs.GetIndex(0), -1);
    EXPECT_EQ(bytes::LoadLeI32(signs.Get(0) + 12), 0);
}

TEST_F(MapSignsTest, ChangesRaiseTheirEvents) {
    const std::string a = Sign(1, 1), b = Sign(2, 2), c = Sign(3, 3);
    signs.Set(U(a + b), 96, 2);
    // index0 and index1 are the places in the new body that slots 0 and 1 should point to, or -1
    // for none. For c + a, slot 0 keeps a, found at place 1, and c from place 0 lands in slot 1.
    struct Case {
        std::string recs;
        int count, mode;
        std::vector<std::pair<int, int>> events;
        int index0, index1;
    };
    // Each case starts from slots {a, b}.
    const Case cases[] = {
        {a + c, 2, 0, {{2, 1}, {4, 1}}, 0, 1},  // a already in slot 0: c goes to slot 1 with index 1
        {c + a, 2, 0, {{2, 1}, {4, 1}}, 1, 0},
        {b + c, 2, 0, {{1, 1}, {3, 1}}, 1, 0},
        {c + c, 2, 0, {{1, 1}, {3, 1}}, 0, 1},
        {c, 1, 0, {{1, 1}, {3, 1}}, 0, -1},
        {a, 1, 1, {{2, 0}}, 0, -1},
        {b, 1, 1, {{1, 0}}, -1, 0},
        {"", 0, 1, {{1, 0}, {2, 0}}, -1, -1},
        {a + b, 2, 7, {}, 0, 1},  // another mode only stores the count
    };
    for (const Case& k : cases) {
        // Change rewrites the slots, so they are filled again for each case.
        signs.Set(U(a + b), 96, 2);
        events.clear();
        Change(k.recs, k.count, k.mode);
        EXPECT_EQ(events, k.events) << k.count << "/" << k.mode;
        EXPECT_EQ(signs.GetIndex(0), k.index0) << k.count << "/" << k.mode;
        EXPECT_EQ(signs.GetIndex(1), k.index1) << k.count << "/" << k.mode;
        EXPECT_EQ(signs.Count(), k.count);
    }
    signs.Set(U(a + b), 96, 2);
    events.clear();
    Change(a + c, 2, 0);
    // The table compares only events, indexes and counts; this checks that the record bytes
    // themselves reached slot 1 and left slot 0 alone.
    EXPECT_EQ(bytes::LoadLeI32(signs.Get(1)), 3);
    EXPECT_EQ(bytes::LoadLeI32(signs.Get(0)), 1);
}

TEST_F(MapSignsTest, AShortBodyChangesNothing) {
    const std::string a = Sign(1, 1), b = Sign(2, 2);
    signs.Set(U(a + b), 96, 2);
    // A record is 48 bytes: 47 is one short, and on the next line a single record is too little
    // for a count of 2. Slots and count both stay as they were.
    Change(Sign(3, 3).substr(0, 47), 1, 0);
    Change(Sign(3, 3), 2, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(bytes::LoadLeI32(signs.Get(0)), 1);
    EXPECT_EQ(signs.Count(), 2);
}

}  // namespace
