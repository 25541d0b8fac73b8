// The demo-world scenario file reads into the values the map entry and the
// actor messages carry; a broken file is refused with its line.
#include "tools/scenario/demo_world.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "net/world/pet_records.h"
#include "world/item/item_attr_layout.h"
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
    EXPECT_GT(w.player.money, 0);  // the purse the town's grocer is paid from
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
        {"[entry]\n[player]\nitem 3 0 1002\n", "line 3: 'item' takes at least 4 values"},
        {"[entry]\n[player]\nitem 3 0 1002 1 shiny=1\n", "line 3: unknown item attribute shiny"},
        {"[entry]\n[player]\nitem 3 0 1002 1 dur\n", "line 3: 'dur' is no key=number"},
        {"[entry]\n[player]\nattributes 10 7 0\n", "line 3: 'attributes' takes 6 values"},
        {"[entry]\n[player]\nattributes 10 7 0 0 0 -1\n", "line 3: '-1' is not a number in 0..32767"},
    };
    for (const Case& c : cases) {
        DemoWorld w;
        std::string error;
        EXPECT_FALSE(scenario::ParseDemoWorld(c.text, w, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Equipment lines may carry attributes: they fill the item's 180-byte block
// at the offsets every item feature reads.
TEST(DemoWorldScenario, ItemAttributesFillTheBlockAtTheLayoutsOffsets) {
    DemoWorld w;
    std::string error;
    ASSERT_TRUE(scenario::ParseDemoWorld(
        "[entry]\n[player]\nitem 3 2 1002 1 bound=1 dur=40 maxdur=50 plus=3 quality=-2 holyfire=7 cloak=9 need1=12 need8=30\n"
        "item 1 0 3001 5\n",
        w, &error))
        << error;
    ASSERT_EQ(w.player.items.size(), 2u);
    const std::vector<uint8_t>& b = w.player.items[0].attribs;
    ASSERT_EQ(b.size(), static_cast<size_t>(itemattr::kBlockSize));
    EXPECT_EQ(RecI16(b.data(), itemattr::kStateWord), itemattr::kStateBound);
    EXPECT_EQ(RecU16(b.data(), itemattr::kDurability), 40);
    EXPECT_EQ(RecU16(b.data(), itemattr::kDurabilityMax), 50);
    EXPECT_EQ(b[itemattr::kPlusLevel], 3);
    EXPECT_EQ(static_cast<int8_t>(b[itemattr::kQuality]), -2);
    EXPECT_EQ(RecI32(b.data(), itemattr::kHolyFire), 7);
    EXPECT_EQ(RecI32(b.data(), itemattr::kMagicCloak), 9);
    EXPECT_EQ(RecI16(b.data(), itemattr::kRequirements), 12);
    EXPECT_EQ(RecI16(b.data(), itemattr::kRequirements + 14), 30);
    EXPECT_TRUE(w.player.items[1].attribs.empty());
}

// The pet bag's records carry the fields at the offsets the client reads.
TEST(DemoWorldScenario, PetsAndFreePoints) {
    DemoWorld w;
    std::string error;
    EXPECT_FALSE(w.player.hasAttributes);
    ASSERT_TRUE(scenario::ParseDemoWorld("[entry]\n[player]\nfree_points 10\nattributes 10 7 1 2 3 4\npet 2 3385 5 7 Bai\npet_out 2\n", w, &error))
        << error;
    EXPECT_EQ(w.player.freePoints, 10);
    ASSERT_TRUE(w.player.hasAttributes);
    EXPECT_EQ(std::vector<int32_t>(std::begin(w.player.attributes), std::end(w.player.attributes)), (std::vector<int32_t>{10, 7, 1, 2, 3, 4}));
    EXPECT_EQ(w.player.summonedPet, 2);
    ASSERT_EQ(w.player.pets.size(), 1u);
    const auto r = w.player.pets[0].Record();
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(RecI32(r.data(), petrec::kTemplate), 3385);
    EXPECT_EQ(r[petrec::kLevel], 5);
    EXPECT_EQ(r[petrec::kPrefix], 7);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + petrec::kName), "Bai");
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\npet 9 3385 5 7 x\n", w, &error));
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\npet 0 3385 5\n", w, &error));
}

// A pet's values (life, mana, experience, hunger, trust, free points and the
// four base stats) land where the pet page reads them; a bad value is refused.
TEST(DemoWorldScenario, PetValues) {
    DemoWorld w;
    std::string error;
    ASSERT_TRUE(scenario::ParseDemoWorld("[entry]\n[player]\npet 0 3385 5 7 Bai hp=200 maxhp=260 mp=40 maxmp=60 exp=120 "
                                         "hunger=90 trust=80 points=4 str=300 int=12 vit=20 agi=15\n",
                                         w, &error))
        << error;
    ASSERT_EQ(w.player.pets.size(), 1u);
    const auto r = w.player.pets[0].Record();
    const auto value = [&](int i) { return RecI32(r.data(), petrec::kValues + 4 * i); };
    // Level, hunger, trust, SPI, DEX, points, life, most life, mana, most mana, experience.
    EXPECT_EQ((std::vector<int32_t>{value(0), value(1), value(2), value(3), value(4), value(5), value(6), value(7),
                                    value(8), value(9), value(10)}),
              (std::vector<int32_t>{5, 90, 80, 0, 0, 4, 200, 260, 40, 60, 120}));
    // STR 300 as {high, low}, then INT, VIT, AGI.
    EXPECT_EQ((std::vector<int>{r[petrec::kPairs], r[petrec::kPairs + 1], r[petrec::kPairs + 3], r[petrec::kPairs + 5],
                                r[petrec::kPairs + 7]}),
              (std::vector<int>{1, 44, 12, 20, 15}));
    EXPECT_EQ(r[petrec::kHunger], 90);
    EXPECT_EQ(r[petrec::kTrust], 80);
    EXPECT_EQ(RecI16(r.data(), petrec::kFreePoints), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + petrec::kName), "Bai");
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\npet 0 3385 5 7 Bai life=3\n", w, &error));
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\npet 0 3385 5 7 Bai trust=300\n", w, &error));
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\npet 0 3385 5 7 Bai hp\n", w, &error));
}

// A worn piece may carry attributes as a bag item does: its durability.
TEST(DemoWorldScenario, WornPieceAttributes) {
    DemoWorld w;
    std::string error;
    ASSERT_TRUE(scenario::ParseDemoWorld("[entry]\n[player]\nequip 3 1001 dur=35 maxdur=40\nequip 1 2001\n", w, &error))
        << error;
    ASSERT_EQ(w.player.equip.size(), 2u);
    const std::vector<uint8_t>& b = w.player.equip[0].attribs;
    ASSERT_EQ(b.size(), static_cast<size_t>(itemattr::kBlockSize));
    EXPECT_EQ(RecI16(b.data(), itemattr::kDurability), 35);
    EXPECT_EQ(RecI16(b.data(), itemattr::kDurabilityMax), 40);
    EXPECT_TRUE(w.player.equip[1].attribs.empty());
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\nequip 3 1001 sharp=3\n", w, &error));
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\nequip 3\n", w, &error));
}

// The character's purse; a negative one is refused.
TEST(DemoWorldScenario, Money) {
    DemoWorld w;
    std::string error;
    ASSERT_TRUE(scenario::ParseDemoWorld("[entry]\n[player]\nmoney 1000\n", w, &error)) << error;
    EXPECT_EQ(w.player.money, 1000);
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\nmoney -5\n", w, &error));
}

// The fight team's member named {player} is the character who enters.
TEST(DemoWorldScenario, FightTeamLeaderIsTheCharacter) {
    DemoWorld w;
    std::string error;
    ASSERT_TRUE(scenario::ParseDemoWorld("[entry]\n[player]\nfight_team Falcons 3 1 40 2\n"
                                         "fight_team_member {player} 1 10 1\nfight_team_member Wing 0 12 2\n",
                                         w, &error))
        << error;
    const auto r = w.player.fightTeam.Record("Qing");
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 33), "Qing");
    EXPECT_EQ(r[33 + 32], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 33 + 42), "Wing");
}

// The titles held and worn and the album the first map entry carries: the
// album's block is the count and 5-byte cards (id little-endian, album slot).
TEST(DemoWorldScenario, TitlesAndTheAncientCardAlbum) {
    DemoWorld w;
    std::string error;
    ASSERT_TRUE(scenario::ParseDemoWorld(
                    "[entry]\n[player]\ntitles 101 102\ntitle_worn 102\nancient_card 52001 1\nancient_card 53620 0\n", w, &error))
        << error;
    EXPECT_EQ(w.player.ordinaryTitles, (std::vector<int32_t>{101, 102}));
    EXPECT_EQ(w.player.ordinaryTitle, 102);
    EXPECT_EQ(w.player.AncientCardBlock(), (std::vector<uint8_t>{2, 0x21, 0xCB, 0, 0, 1, 0x74, 0xD1, 0, 0, 0}));
    // An empty album is a zero count.
    EXPECT_EQ(DemoWorld{}.player.AncientCardBlock(), std::vector<uint8_t>{0});
    // Titles past 128, cards past 80, a title id of 0 and a card without its slot are refused.
    std::string many = "[entry]\n[player]\ntitles";
    for (int i = 1; i <= 129; ++i) many += " " + std::to_string(i);
    EXPECT_FALSE(scenario::ParseDemoWorld(many + "\n", w, &error));
    std::string cards = "[entry]\n[player]\n";
    for (int i = 0; i < 81; ++i) cards += "ancient_card 52001 0\n";
    EXPECT_FALSE(scenario::ParseDemoWorld(cards, w, &error));
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\ntitles 0\n", w, &error));
    EXPECT_FALSE(scenario::ParseDemoWorld("[entry]\n[player]\nancient_card 52001\n", w, &error));
}

}  // namespace
