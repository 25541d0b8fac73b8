/*
 * Checks StateActionTable on small tables that the tests write as resource files and load through
 * CResTable. A record holds its state number at byte 0, a flag byte for each of kinds 0 to 30 from
 * byte 4, and revive skill ids from byte 40. The cases ask which kinds a state allows, which state
 * a kind enters, and what is left when records are too short.
 */
#include "world/player/state_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "core/res_table.h"
#include "tests/world/support/world_fixture.h"

namespace {

using worldtest::MakeTable;

class StateActionsTest : public worldtest::WorldTest {};

// States 0 (everything), 2 (sitting: stand, walk, sit, talk), 3 (dead,
// nothing; lists the revive skills) and 6 (casting: stand only).
std::string ActionTable() {
    return MakeTable(StateActionTable::kReviveBytes, 4, [](int i, uint8_t* r) {
        const int state[] = {0, 2, 3, 6};
        bytes::StoreLe32(r, static_cast<uint32_t>(state[i]));
        // Kind k has its flag at byte 4 + k, so 31 bytes cover kinds 0 to 30.
        if (state[i] == 0) std::memset(r + 4, 1, 31);
        if (state[i] == 2)
            for (int k : {0, 1, 2, 14}) r[4 + k] = 1;
        if (state[i] == 3) {
            bytes::StoreLe32(r + 40, 10007);
            bytes::StoreLe32(r + 44, 10009);
        }
        if (state[i] == 6) r[4] = 1;
    });
}

TEST_F(StateActionsTest, StatesAllowTheirKinds) {
    Put("resbin/ov_action.bin", ActionTable());
    CResTable res("ov_action.bin");
    StateActionTable t(&res);
    ASSERT_TRUE(t.IsLoaded());
    struct Case {
        int state, kind;
        bool allowed;
    };
    // State 3 has no flag set, so kinds 18, 25 and 31 pass there without one, while 22 and 30 are
    // refused. An unknown state or a negative kind is refused too.
    const Case cases[] = {
        {0, kActWalk, true},  {0, kActAttack, true},  {0, 30, true},        {2, kActWalk, true},
        {2, kActSit, true},   {2, kActPick, false},   {2, kActAttack, false}, {3, kActWalk, false},
        {6, kActWalk, false}, {6, kActStand, true},   {3, 18, true},        {3, 25, true},
        {3, 31, true},  // kinds without a byte are always allowed
        {3, 22, false},       {3, 30, false},         {99, kActWalk, false},  // no record
        {0, -1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(t.Allows(c.state, c.kind), c.allowed) << c.state << "/" << c.kind;
    EXPECT_TRUE(t.IsReviveSkill(10007));
    EXPECT_TRUE(t.IsReviveSkill(10009));
    EXPECT_FALSE(t.IsReviveSkill(10002));
    EXPECT_FALSE(t.IsReviveSkill(0));  // byte 9 clear
}

TEST_F(StateActionsTest, KindsEnterTheirStates) {
    // Kinds 11 to 17 enter states 7 to 13, and kinds 26 to 30 enter states 21 to 25. The -1
    // entries are kinds that enter no state.
    const int expected[32] = {0, 1, 2, 3, 4, 5, 6, -1, -1, -1, -1, 7, 8, 9, 10, 11, 12, 13,
                              -1, -1, -1, -1, -1, -1, -1, -1, 21, 22, 23, 24, 25, -1};
    for (int k = 0; k < 32; ++k) EXPECT_EQ(StateActionTable::StateOfKind(k), expected[k]) << k;
}

TEST_F(StateActionsTest, ShortRecordsAreRefusedOrReviveNothing) {
    // 34-byte records cannot hold kind 30: the table counts as missing.
    Put("resbin/short.bin", MakeTable(34, 1, [](int, uint8_t* r) { std::memset(r + 4, 1, 30); }));
    // Kind 30 would be at offset 34, but the last offset of a 34-byte record is 33.
    CResTable shortRes("short.bin");
    StateActionTable tooShort(&shortRes);
    EXPECT_FALSE(tooShort.IsLoaded());
    EXPECT_FALSE(tooShort.Allows(0, kActWalk));
    // 40-byte records answer the kinds, but cannot list revive skills.
    Put("resbin/kinds.bin", MakeTable(40, 4, [](int i, uint8_t* r) {
            bytes::StoreLe32(r, static_cast<uint32_t>(i));
            std::memset(r + 4, 1, 31);
        }));
    CResTable kindsRes("kinds.bin");
    StateActionTable kindsOnly(&kindsRes);
    ASSERT_TRUE(kindsOnly.IsLoaded());
    // This table sets the flags for state 3 as well, so walking is allowed here, unlike in
    // ActionTable.
    EXPECT_TRUE(kindsOnly.Allows(3, kActWalk));
    EXPECT_FALSE(kindsOnly.IsReviveSkill(0));
}

}  // namespace
