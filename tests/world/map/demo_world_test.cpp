// The demo-world scenario file reads into the values the map entry and the
// actor messages carry; a broken file is refused with its line.
#include "tools/scenario/demo_world.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "world/skill/skill_mgr.h"

namespace {

using scenario::ActorKind;
using scenario::DemoWorld;

TEST(DemoWorldScenario, TheFileDescribesTheDemoTown) {
    DemoWorld w;
    std::string error;
    ASSERT_TRUE(scenario::ReadDemoWorld(scenario::DemoWorldPath(yxtest::SourceDir().string()), w, &error)) << error;
    EXPECT_EQ(w.entry.mapFile, "qw0001");
    EXPECT_EQ(w.entry.mapId & 0xFFFF, 1);
    EXPECT_EQ(w.entry.mapName, "东门镇");  // GBK, as the literal is
    EXPECT_GE(w.entry.x, 0);
    EXPECT_TRUE(w.entry.hasTime);
    EXPECT_EQ(w.player.templateId, "A141");
    EXPECT_EQ(w.player.equip.size(), 6u);

    auto npcs = w.Actors(ActorKind::kNpc);
    ASSERT_EQ(npcs.size(), 3u);
    int refreshing = 0;
    for (auto* n : npcs) refreshing += n->refreshType != 0;
    EXPECT_EQ(refreshing, 1);
    auto monsters = w.Actors(ActorKind::kMonster);
    ASSERT_EQ(monsters.size(), 3u);
    int alive = 0;
    for (auto* m : monsters) {
        alive += m->life == 1;
        EXPECT_EQ(m->record, 2001) << m->id;  // the server names them by their ov_cmon row
    }
    EXPECT_EQ(alive, 2);
    auto drops = w.Actors(ActorKind::kDrop);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_TRUE(drops[0]->owner.empty());
    EXPECT_FALSE(drops[1]->owner.empty());
    EXPECT_EQ(w.FindActor(drops[1]->id), drops[1]);

    // Each skill is one 32-byte server entry that the skill list reads back.
    ASSERT_FALSE(w.skills.empty());
    for (const auto& s : w.skills) {
        auto bytes = s.Bytes();
        SkillEntry e;
        ASSERT_TRUE(e.Read(bytes.data(), bytes.size()));
        EXPECT_EQ(e.id, s.id);
        EXPECT_EQ(e.level, s.level);
        EXPECT_EQ(e.castTime, s.castTime);
        EXPECT_EQ(e.range, s.range);
        EXPECT_EQ(e.kind, s.kind);
        EXPECT_EQ(e.manaCost, s.manaCost);
        EXPECT_EQ(e.targetLow | (e.targetHigh << 8), s.targetFlags);
    }
}

TEST(DemoWorldScenario, BrokenStatementsAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"map_id 1\n", "line 1: a statement outside a section"},
        {"[entry]\nfacing 400\n", "line 2: '400' is not a number in 0..179"},
        {"[entry]\nposition 5\n", "line 2: 'position' takes 2 values"},
        {"[entry]\nmap_id 99999999999\n", "line 2: '99999999999' is not a number in -2147483648..2147483647"},
        {"[entry]\n[town]\n", "line 2: unknown section [town]"},
        {"[entry]\n[drop]\nname x\n", "line 3: unknown key name for this actor"},
        {"[entry]\n[npc]\nrecord 2001\n", "line 3: unknown key record for this actor"},
        {"[entry]\n[monster]\nrecord 0\n", "line 3: '0' is not a number in 1..2147483647"},
        {"[entry]\n[npc]\nname 王\n", "an actor without an id"},
        {"[player]\nname a\n", "line 3: no [entry] section"},
        {"[entry]\nmap_name two words\n", "line 2: 'map_name' takes one word"},
    };
    for (const Case& c : cases) {
        DemoWorld w;
        std::string error;
        EXPECT_FALSE(scenario::ParseDemoWorld(c.text, w, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
