#include "world/player/state_actions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/byte_reader.h"
#include "tests/world/support/world_fixture.h"

namespace {

using worldtest::MakeTable;

class StateActionsTest : public worldtest::WorldTest {};

TEST_F(StateActionsTest, DemoTableAllowsByStateAndKind) {
    UseGameFiles({"resbin/ov_action.bin"});
    StateActionTable t;
    ASSERT_TRUE(t.IsLoaded());
    struct Case {
        int state, kind;
        bool allowed;
    };
    const Case cases[] = {
        {0, kActWalk, true},  {0, kActAttack, true},  {2, kActWalk, true},   {2, kActSit, true},
        {2, kActPick, false}, {2, kActAttack, false}, {3, kActWalk, false},  {6, kActWalk, false},
        {6, kActStand, true}, {3, 18, true},          {3, 25, true},         {3, 31, true},  // always allowed
        {3, 22, false},       {3, 30, false},         {99, kActWalk, false},  // no record
        {0, -1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(t.Allows(c.state, c.kind), c.allowed) << c.state << "/" << c.kind;
    EXPECT_TRUE(t.IsReviveSkill(10007));
    EXPECT_FALSE(t.IsReviveSkill(10002));
    EXPECT_FALSE(t.IsReviveSkill(0));
}

TEST_F(StateActionsTest, KindsEnterTheirStates) {
    const int expected[32] = {0, 1, 2, 3, 4, 5, 6, -1, -1, -1, -1, 7, 8, 9, 10, 11, 12, 13,
                              -1, -1, -1, -1, -1, -1, -1, -1, 21, 22, 23, 24, 25, -1};
    for (int k = 0; k < 32; ++k) EXPECT_EQ(StateActionTable::StateOfKind(k), expected[k]) << k;
}

TEST_F(StateActionsTest, ShortRecordsAreRefusedOrReviveNothing) {
    // 34-byte records cannot hold kind 30: the table counts as missing.
    Put("resbin/short.bin", MakeTable(34, 1, [](int, uint8_t* r) { std::memset(r + 4, 1, 30); }));
    StateActionTable tooShort("short.bin");
    EXPECT_FALSE(tooShort.IsLoaded());
    EXPECT_FALSE(tooShort.Allows(0, kActWalk));
    // 40-byte records answer the kinds, but cannot list revive skills.
    Put("resbin/kinds.bin", MakeTable(40, 4, [](int i, uint8_t* r) {
            bytes::StoreLe32(r, static_cast<uint32_t>(i));
            std::memset(r + 4, 1, 31);
        }));
    StateActionTable kindsOnly("kinds.bin");
    ASSERT_TRUE(kindsOnly.IsLoaded());
    EXPECT_TRUE(kindsOnly.Allows(3, kActWalk));
    EXPECT_FALSE(kindsOnly.IsReviveSkill(0));
}

}  // namespace
