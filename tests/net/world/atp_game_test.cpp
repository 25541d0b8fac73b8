// The test agent's avatar question on a game data over the demo folder: the
// key comes from the item record's avatar text and is held against the part
// the main player's sprite shows.
#include <gtest/gtest.h>

#include "core/avatar_id.h"
#include "gfx/avatar_sprite.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/atp_functions.h"

namespace {

class AtpGame : public worldmsg::WorldMsgTest {
protected:
    int Ask(const std::string& call) {
        AtpGameHost agent(host, nullptr);
        return static_cast<int>(agent.RunScript(("ret = " + call).c_str()));
    }
    ScriptHost host;
};

TEST_F(AtpGame, JudgeAvatarReadsTheItemRecordsAvatarText) {
    RegisterAtpFunctions(host);
    AvatarSprite* sprite = me->GetSprite();
    ASSERT_NE(sprite, nullptr);
    // 木剑 (1001) dresses weapon look 5: part slot 2, resource kind 211.
    sprite->SetPartId(2, MakeAvatarId(211, 501));
    EXPECT_EQ(Ask("JudgeAvatar(1001, 0)"), 1);
    // 青铜剑 (1002) names no look.
    EXPECT_EQ(Ask("JudgeAvatar(1002, 0)"), 0);
    // 木盾 (1008), look 5 in the shield slot (1, kind 210).
    sprite->SetPartId(1, 0);
    EXPECT_EQ(Ask("JudgeAvatar(1008, 1)"), 0);
    sprite->SetPartId(1, MakeAvatarId(210, 501));
    EXPECT_EQ(Ask("JudgeAvatar(1008, 1)"), 1);
    sprite->SetPartId(2, MakeAvatarId(211, 601));
    EXPECT_EQ(Ask("JudgeAvatar(1001, 0)"), 0);
}

}  // namespace
