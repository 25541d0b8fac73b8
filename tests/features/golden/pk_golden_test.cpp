// The tournament list's owner-drawn rows by Kestrix.so through the display
// loader, compared pixel for pixel with their golden picture
// (YX_UPDATE_GOLDEN=1 rewrites it): three rows of place, team name, points,
// games and wins - losses, as the list hook draws them from the fight-team
// module's rows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display_loader.h"
#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/items/fight_teams.h"
#include "gameapi/rows/list_rows.h"
#include "tests/ui/widget/support/golden_compare.h"

namespace pk_golden {

namespace fs = std::filesystem;

TEST(PkGolden, ThreeTournamentRows) {
    const fs::path game = YX_TEST_GAME_DIR;
    ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
    const fs::path saved = fs::current_path();
    fs::current_path(game);
    DisplayLoader loader;
    ASSERT_TRUE(loader.Load(0, game.string())) << loader.Error();
    ASSERT_EQ(0, loader.InitWindowed(nullptr, 0));
    FeatureModules hub;
    FightTeamMgr teams;
    hub.Add(teams);
    hub.Install();
    // 1112 sub 7: three teams, the list sorts them by points.
    const struct {
        int32_t id;
        const char* name;
        int32_t points, wins, losses;
    } rows[] = {{11, "\xC1\xFA\xB6\xD3", 12, 3, 1}, {12, "Tigers", 30, 6, 0}, {13, "Eagles of the North", 7, 2, 5}};
    std::vector<uint8_t> body(1 + 2 + 3 * FightTeamMgr::kRowSize, 0);
    body[0] = 7;
    bytes::StoreLe16(body.data() + 1, 3);
    for (int i = 0; i < 3; ++i) {
        uint8_t* r = body.data() + 3 + i * FightTeamMgr::kRowSize;
        bytes::StoreLe32(r, static_cast<uint32_t>(rows[i].id));
        std::memcpy(r + 4, rows[i].name, std::strlen(rows[i].name));
        bytes::StoreLe32(r + 36, static_cast<uint32_t>(rows[i].points));
        bytes::StoreLe32(r + 40, static_cast<uint32_t>(rows[i].wins));
        bytes::StoreLe32(r + 44, static_cast<uint32_t>(rows[i].losses));
    }
    teams.HandleFightTeamMessage(body.data(), static_cast<int>(body.size()));
    loader.Clear(0x00101820);
    for (int i = 0; i < 4; ++i) {
        UiItemDrawRecord r;
        r.x = 4;
        r.y = 4 + i * 20;
        r.w = 380;
        r.h = 20;
        r.ids.dragtype = FightTeamMgr::kListRows;
        r.ids.index = i;
        EXPECT_EQ(DrawFeatureListRow(r, loader), i < 3) << i;  // no fourth row: nothing
    }
    Image* grab = loader.GrabScreenImage(0, 0, 390, 88);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "pk_list_rows", grab, game.parent_path());
    DestroyImage(&grab);
    hub.Uninstall();
    fs::current_path(saved);
}

}  // namespace pk_golden
