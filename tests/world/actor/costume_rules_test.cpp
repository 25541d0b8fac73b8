// The costume tables read from raw records: suit-look matching, two-person
// actions in both modes, action names, the big-avatar sets, and short or
// hostile records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/res_table.h"
#include "tests/world/support/world_fixture.h"
#include "world/actor/costume_rules.h"

using worldtest::MakeTable;

namespace {

// Builds small costume tables byte by byte and checks what the matching functions read from them.
// The row structs hold plain values; the fixture's builders lay them out at fixed record offsets,
// store the bytes as a resource and return a table opened by that name, which the tests pass on
// with a set of worn items. Each builder writes to one path, so a later table replaces the
// resource of the one before. The big-avatar sets need no table and are checked by value.
struct SuitRow {
    int32_t id, suit, cap, face, wing, body;
    const char* effect;
    int32_t seconds;
    uint8_t whole;
    int32_t suitBody;
};

struct Action {
    std::vector<int32_t> own, partner;
    int32_t actionId;
    const char* name;
};

class CostumeTablesTest : public worldtest::WorldTest {
protected:
    // A record holds five int32 keys from byte 0, the body look at 44, the effect name in 48..79,
    // the seconds at 80, a one-byte flag at 84 and the suit body at 85, so a full one ends at 85 +
    // 4 = 89 bytes.
    std::unique_ptr<CResTable> SuitTable(const std::vector<SuitRow>& rows, int size = kSuitLookReadSize) {
        Put("resbin/ov_avatarspec.bin", MakeTable(size, static_cast<int>(rows.size()), [&](int i, uint8_t* r) {
                const SuitRow& s = rows[static_cast<size_t>(i)];
                const int32_t head[] = {s.id, s.suit, s.cap, s.face, s.wing};
                for (int k = 0; k < 5; ++k) bytes::StoreLe32(r + 4 * k, static_cast<uint32_t>(head[k]));
                // A short record gets its 20 bytes of keys only: the stores below reach byte 89
                // and would run past the end of a 60-byte record.
                if (size < kSuitLookReadSize) return;
                bytes::StoreLe32(r + 44, static_cast<uint32_t>(s.body));
                // The 32-byte limit lets a name fill its field with no terminator and keeps a
                // longer one out of the seconds at 80.
                std::memcpy(r + 48, s.effect, std::min<size_t>(std::strlen(s.effect), 32));
                bytes::StoreLe32(r + 80, static_cast<uint32_t>(s.seconds));
                r[84] = s.whole;
                bytes::StoreLe32(r + 85, static_cast<uint32_t>(s.suitBody));
            }));
        return std::make_unique<CResTable>("ov_avatarspec.bin");
    }
    // The starter's parts take bytes 0..19 and the partner's 20..39, so neither list may hold more
    // than five items: a sixth own part would land in the partner's first place.
    std::unique_ptr<CResTable> ActionTable(const std::vector<Action>& rows) {
        Put("resbin/ov_avtaction.bin",
            MakeTable(kAvatarActionReadSize, static_cast<int>(rows.size()), [&](int i, uint8_t* r) {
                const Action& a = rows[static_cast<size_t>(i)];
                for (size_t k = 0; k < a.own.size(); ++k) bytes::StoreLe32(r + 4 * k, static_cast<uint32_t>(a.own[k]));
                for (size_t k = 0; k < a.partner.size(); ++k)
                    bytes::StoreLe32(r + 20 + 4 * k, static_cast<uint32_t>(a.partner[k]));
                bytes::StoreLe32(r + 44, static_cast<uint32_t>(a.actionId));
                std::memcpy(r + 80, a.name, std::min<size_t>(std::strlen(a.name), 32));
            }));
        return std::make_unique<CResTable>("ov_avtaction.bin");
    }
};

TEST_F(CostumeTablesTest, SuitLookIsTheFirstRecordTheWornItemsMatch) {
    // The row order matters. A zero key asks for nothing and the first fit wins, so the all-zero
    // row has to come last; put first, it would answer every case with id 3.
    auto table = SuitTable({
        {1, 5001, 5002, 0, 0, 701, "TFX100.eff", 3, 0, 0},
        {2, 5001, 0, 0, 0, 702, "TFX200.eff", 0, 1, 5009},
        {3, 0, 0, 0, 0, 703, "", 0, 0, 0},
    });
    const struct {
        int32_t worn[4];
        int32_t id;
    } cases[] = {
        {{5001, 5002, 9, 9}, 1},  // suit and cap as the first record needs
        {{5001, 7, 0, 0}, 2},     // the cap differs: the next record takes the suit alone
        {{1, 2, 3, 4}, 3},        // the all-zero record matches every actor
        {{0, 0, 0, 0}, 3},
    };
    for (const auto& c : cases) {
        SuitLookRecord rec;
        ASSERT_TRUE(FindSuitLookRecord(table.get(), c.worn, rec));
        EXPECT_EQ(rec.id, c.id) << c.worn[0] << "," << c.worn[1];
    }
    // The checks below lean on the order of the cases: cases[1] wears what record 2 needs,
    // cases[0] what record 1 needs.
    SuitLookRecord rec;
    ASSERT_TRUE(FindSuitLookRecord(table.get(), cases[1].worn, rec));
    EXPECT_EQ(rec.bodyLook, 702);
    EXPECT_STREQ(rec.effect, "TFX200.eff");
    EXPECT_EQ(rec.wholeFigure, 1);
    EXPECT_EQ(rec.suitLookBody, 5009) << "read from its unaligned offset";
    EXPECT_EQ(rec.EffectMs(), 0);
    ASSERT_TRUE(FindSuitLookRecord(table.get(), cases[0].worn, rec));
    EXPECT_EQ(rec.EffectMs(), 3000);
}

TEST_F(CostumeTablesTest, SuitLookRecordEdges) {
    // No record matches: a table without the catch-all row.
    auto table = SuitTable({{1, 5001, 0, 0, 0, 701, "", 0, 0, 0}});
    const int32_t other[4] = {5002, 0, 0, 0};
    SuitLookRecord rec;
    // An id that no row uses, to show that a failed search leaves the caller's record as it was.
    rec.id = 77;
    EXPECT_FALSE(FindSuitLookRecord(table.get(), other, rec));
    EXPECT_EQ(rec.id, 77);
    EXPECT_FALSE(FindSuitLookRecord(nullptr, other, rec));
    // A 32-byte effect name without a terminator stays within its field.
    SuitRow longName{1, 0, 0, 0, 0, 1, "TFX0123456789012345678901234.eff", 2147483, 0, 0};
    table = SuitTable({longName});
    ASSERT_TRUE(FindSuitLookRecord(table.get(), other, rec));
    EXPECT_EQ(std::strlen(rec.effect), 32u);
    // 2147483 x 1000 still fits below the int32 limit of 2147483647; one second more would pass
    // it.
    EXPECT_EQ(rec.EffectMs(), 2147483000);
    longName.seconds = 3000000;
    table = SuitTable({longName});
    ASSERT_TRUE(FindSuitLookRecord(table.get(), other, rec));
    EXPECT_EQ(rec.EffectMs(), 2147483647) << "seconds x 1000 saturates instead of wrapping";
    // Records shorter than the reader needs: the table counts as missing.
    table = SuitTable({{1, 0, 0, 0, 0, 0, "", 0, 0, 0}}, 60);
    EXPECT_FALSE(FindSuitLookRecord(table.get(), other, rec));
    EXPECT_NE(Log().find("ov_avatarspec.bin: record size 60, 89 needed"), std::string::npos) << Log();
}

TEST_F(CostumeTablesTest, AvatarActionsByMode) {
    // A zero part is not compared, so {6001} fits a starter whose other four parts are anything.
    // Rows naming a partner's part are for two; those with none, or only zeros, are for one.
    auto table = ActionTable({
        {{0, 0, 0, 0, 0}, {}, 1, "空"},                   // names none of the starter's parts: skipped
        {{6001}, {6101}, 2, "牵手"},                       // with a partner
        {{6001}, {}, 3, "挥手"},                           // alone
        {{6001, 0, 0, 0, 7001}, {0, 0, 0, 0, 0}, 4, "舞剑"},  // alone, needs the slot-3 item
    });
    const int32_t own[5] = {6001, 1, 2, 3, 4};
    const int32_t ownSword[5] = {6001, 1, 2, 3, 7001};
    const int32_t partner[5] = {6101, 0, 0, 0, 0};
    const int32_t stranger[5] = {6102, 0, 0, 0, 0};
    const int32_t nobody[5] = {9, 9, 9, 9, 9};
    // A row that fits the starter leaves its name even when the result is 0. For the stranger,
    // rows 2 and 3 fit the starter but row 4 wants 7001 where own has 4, so row 3's name stays;
    // ownSword fits row 4 too, whose name then comes last.
    const struct {
        const char* what;
        int mode;
        const int32_t* own;
        const int32_t* partner;
        int result;
        const char* name;
    } cases[] = {
        {"mode 0 passes the partner record, takes the solo one", 0, own, nullptr, 1, "挥手"},
        {"mode 1 takes the partner record", 1, own, partner, 2, "牵手"},
        {"mode 1 with a partner the record does not fit", 1, own, stranger, 0, "挥手"},
        {"mode 1 names the last matching record when none fits", 1, ownSword, stranger, 0, "舞剑"},
        {"no record matches the starter", 0, nobody, nullptr, 0, ""},
        {"an unknown mode only names", 5, own, partner, 0, "挥手"},
    };
    for (const auto& c : cases) {
        char out[32] = "";
        EXPECT_EQ(MatchAvatarActionRecords(table.get(), c.mode, c.own, c.partner, out, sizeof out), c.result) << c.what;
        EXPECT_STREQ(out, c.name) << c.what;
    }
    // The name is cut to the caller's buffer, never inside a character.
    char small[4] = "xx";
    EXPECT_EQ(MatchAvatarActionRecords(table.get(), 1, own, partner, small, sizeof small), 2);
    EXPECT_STREQ(small, "牵");
    // The size passed is 2, so one byte is left beside the terminator, too little for this
    // character: the name comes out empty while the match still returns 2.
    char tiny[3] = "x";
    EXPECT_EQ(MatchAvatarActionRecords(table.get(), 1, own, partner, tiny, 2), 2);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(MatchAvatarActionRecords(nullptr, 0, own, nullptr, small, sizeof small), 0);
}

TEST_F(CostumeTablesTest, ActionNamesById) {
    // Id 2 stands in two rows with different parts. The lookup takes no worn items, so the row
    // order alone decides.
    auto table = ActionTable({{{6001}, {6101}, 2, "牵手"}, {{6002}, {}, 2, "第二"}, {{6001}, {}, 3, "挥手"}});
    char out[32] = "";
    EXPECT_TRUE(FindAvatarActionName(table.get(), 3, out, sizeof out));
    EXPECT_STREQ(out, "挥手");
    EXPECT_TRUE(FindAvatarActionName(table.get(), 2, out, sizeof out));
    EXPECT_STREQ(out, "牵手") << "the first record of the id";
    EXPECT_FALSE(FindAvatarActionName(table.get(), 9, out, sizeof out));
    EXPECT_FALSE(FindAvatarActionName(nullptr, 3, out, sizeof out));
}

TEST(BigAvatarSetTest, SetsAndTheirBigLooks) {
    const struct {
        int32_t cap, suit, wing, bigCap, bigSuit;
    } cases[] = {
        {21858, 29599, 28564, 21862, 29615},
        {29686, 29684, 29688, 21862, 29615},
        {21857, 29598, 28564, 21861, 29614},
        {29687, 29685, 29688, 21861, 29614},
        {21858, 29598, 28564, 0, 0},  // set A's cap with set B's suit
        {21858, 29599, 29688, 0, 0},  // the other wing
        {21862, 29615, 22947, 0, 0},  // the big look itself is no normal set
    };
    for (const auto& c : cases) {
        const BigAvatarSet* set = FindBigAvatarSet(c.cap, c.suit, c.wing);
        // A big cap of 0 marks a mix of items that must find no set.
        if (!c.bigCap) {
            EXPECT_EQ(set, nullptr) << c.cap << "," << c.suit << "," << c.wing;
            continue;
        }
        ASSERT_NE(set, nullptr) << c.cap;
        EXPECT_EQ(set->bigCap, c.bigCap);
        EXPECT_EQ(set->bigSuit, c.bigSuit);
        EXPECT_EQ(set->bigWing, kBigAvatarWing);
    }
    // The way back is no full inverse: caps 21858 and 29686 both lead to big cap 21862, which
    // returns to 21858 alone. An item that is no big look, such as 5, comes back unchanged.
    const int32_t back[][2] = {{21862, 21858}, {29615, 29599}, {21861, 21857}, {29614, 29598}, {22947, 28564}, {5, 5}};
    for (const auto& b : back) EXPECT_EQ(BigAvatarNormalItem(b[0]), b[1]);
}

}  // namespace
