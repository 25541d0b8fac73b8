// A team member's frame on the head-up display drawn by Kestrix.so through
// the display loader: the life bar at no, half and full life, off line, and
// against 100 when the status gave no maximum (YX_UPDATE_GOLDEN=1 rewrites
// the golden picture).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/display_loader.h"
#include "gfx/bitmap.h"
#include "gfx/rect.h"
#include "tests/ui/widget/support/golden_compare.h"
#include "world/actor/player_team.h"
#include "world/effect/effect_mgr.h"

namespace {

namespace fs = std::filesystem;

class TeamGolden : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path game = YX_TEST_GAME_DIR;
        ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
        ASSERT_TRUE(fs::exists(game / "res/effect/duiyou_hp_new.gsa")) << "the team pictures are not built into " << game;
        saved_ = fs::current_path();
        fs::current_path(game);
        ASSERT_TRUE(loader_.Load(0, game.string())) << loader_.Error();
        ASSERT_EQ(0, loader_.InitWindowed(nullptr, 0));
        loader_.Clear(0x00203040);
    }
    void TearDown() override { fs::current_path(saved_); }

    fs::path saved_;
    DisplayLoader loader_;
};

TEST_F(TeamGolden, MemberFramesAtTheirLife) {
    EffectMgr fx(&loader_);
    PlayerTeam team;
    struct Member {
        const char* name;
        int hp, maxHp, flag;
    } const members[] = {
        {"空", 0, 200, 0}, {"半", 100, 200, 0}, {"满", 200, 200, 0}, {"离", 150, 200, PlayerTeam::kOfflineFlag},
        {"零", 50, 0, 0},  // against 100: half full
    };
    for (const Member& m : members) {
        PlayerTeamMember e;
        std::strcpy(e.name, m.name);
        e.hp = m.hp;
        e.maxHp = m.maxHp;
        e.flag = m.flag;
        e.figure = 1;
        e.headStyle = 1;
        team.AppendMember(e);
    }
    for (int i = 0; i < team.Count(); ++i) team.DrawMemberStatus(i, Rect{10 + i * 70, 10, 64, 48});
    team.DrawMemberStatus(5, Rect{0, 0, 64, 48});  // no such member: nothing
    EXPECT_EQ(0u, loader_.ClipDepth());
    Image* grab = loader_.GrabScreenImage(0, 0, 370, 70);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "team_member_status", grab, fs::path(YX_TEST_GAME_DIR).parent_path());
    DestroyImage(&grab);
}

}  // namespace
