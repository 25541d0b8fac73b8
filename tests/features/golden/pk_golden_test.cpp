// The tournament list's owner-drawn rows by Kestrix.so through the display
// loader, compared pixel for pixel with their golden picture
// (YX_UPDATE_GOLDEN=1 rewrites it): three rows of place, team name, points,
// games and wins - losses, as the list hook draws them from the fight-team
// module's rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/items/fight_teams.h"
#include "gameapi/rows/list_rows.h"
#include "tests/features/golden/kestrix_case.h"

namespace pk_golden {

class PkGolden : public goldentest::KestrixCase {};

TEST_F(PkGolden, ThreeTournamentRows) {
    ASSERT_NO_FATAL_FAILURE(StartDisplay({}, false));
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
    loader_.Clear(0x00101820);
    for (int i = 0; i < 4; ++i) {
        UiItemDrawRecord r;
        r.x = 4;
        r.y = 4 + i * 20;
        r.w = 380;
        r.h = 20;
        r.ids.dragtype = FightTeamMgr::kListRows;
        r.ids.index = i;
        EXPECT_EQ(DrawFeatureListRow(r, loader_), i < 3) << i;  // no fourth row: nothing
    }
    Golden("pk_list_rows", 0, 0, 390, 88);
    hub.Uninstall();
}

}  // namespace pk_golden
