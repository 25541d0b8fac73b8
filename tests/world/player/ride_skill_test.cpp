// A ride skill asks the server to switch only when it is not the ride skill
// already in use (the mount's own id is another number).
#include <gtest/gtest.h>

#include "tests/world/player/player_fixture.h"
#include "world/item/item_mgr.h"

namespace playertest {

TEST_F(PlayerTest, RideRequestComparesWithTheRideSkillInUse) {
    LearnSkill(13002, kSkillTargeted, 0, 0, 0, 0);
    ASSERT_TRUE(IsPetSkill(13002));
    struct Case {
        int32_t rideSkill, mountId;
        const char* sent;
    } const cases[] = {
        {0, 0, "RideMount 13002 1"},          // not riding: a new ride
        {13002, 5202, "RideMount 13002 0"},   // the same ride skill, whatever the mount's id
        {13001, 13002, "RideMount 13002 1"},  // another ride skill in use
    };
    for (const Case& c : cases) {
        calls.lines.clear();
        skills->rideSkill = c.rideSkill;
        me->SetMountId(c.mountId);
        me->UseSkill(13002, 0);
        ASSERT_FALSE(calls.lines.empty()) << c.sent;
        EXPECT_EQ(calls.lines.back(), c.sent);
    }
}

}  // namespace playertest
