// Entering the demo town with the demo-world scenario's values, as the
// map-entry message hands them over: the per-map lists, the account's safe
// mode and clock, the map and the view on the player.
#include <gtest/gtest.h>

#include "tests/world/map/map_fixture.h"
#include "gfx/path/path_finder.h"
#include "tools/scenario/demo_world.h"
#include "world/map/map_state.h"

namespace maptest {
namespace {

TEST_F(MapTest, TheDemoWorldsEntryValuesEnterTheTown) {
    scenario::DemoWorld w;
    std::string error;
    ASSERT_TRUE(scenario::ReadDemoWorld(scenario::DemoWorldPath(yxtest::SourceDir().string()), w, &error)) << error;
    const scenario::MapEntryValues& e = w.entry;
    px = e.x;
    py = e.y;
    Make();
    data->SetBannedItems(int32_t(e.bannedItems.size()), e.bannedItems.data());
    data->SetBannedSkills(int32_t(e.bannedSkills.size()), e.bannedSkills.data());
    data->SetSafeMode(e.safeMode);
    data->SetServerSeconds(e.serverSeconds);
    ASSERT_TRUE(data->EnterMap(e.mapFile.c_str(), e.mapName.c_str(), e.mapId, e.mapFlag)) << Log();
    data->CenterViewOnPlayer();

    EXPECT_EQ(CountInLog("ms, mapid: qw0001"), 1);
    EXPECT_EQ(CountInLog("loadmap---nobj: "), 1);
    EXPECT_STREQ(data->mapName(), "东门镇");
    EXPECT_EQ(data->mapWord() & 0xFFFF, 1);
    EXPECT_TRUE(data->IsItemBannedOnMap(3329));
    EXPECT_TRUE(data->IsSkillBannedOnMap(32001));
    EXPECT_FALSE(data->CheckSafeMode(0));
    EXPECT_EQ(data->GetServerSeconds(), e.serverSeconds);
    EXPECT_EQ(data->viewRect().x, e.x - data->viewRect().width / 2);
    EXPECT_EQ(data->viewRect().y, e.y - data->viewRect().height / 2);

    // The scenario's townspeople stand where qw0001.npc labels them.
    for (const auto* npc : w.Actors(scenario::ActorKind::kNpc)) {
        bool labelled = false;
        for (const MapLabel& l : data->mapLabels())
            labelled |= l.kind == kMapLabelNpc && l.x == npc->x && l.y == npc->y && l.name.rfind(npc->name, 0) == 0;
        EXPECT_TRUE(labelled) << npc->id;
    }
    // Every actor of the scenario stands on free ground.
    for (const auto& a : w.actors) EXPECT_TRUE(data->mapGrid()->IsCellFree(a.x, a.y, 0xA0)) << a.id;
    EXPECT_TRUE(data->mapGrid()->IsCellFree(e.x, e.y, 0xA0));
}

}  // namespace
}  // namespace maptest
