// Body templates from the demo "avatar/npc/_npc_.txt" and from small lists.
#include <gtest/gtest.h>

#include <string>

#include "tests/world/support/world_fixture.h"
#include "ui/script/script_value.h"
#include "world/actor/actor_template.h"

using worldtest::WorldTest;

namespace {

TEST(ActorTemplateTest, ActionWords) {
    struct Case {
        const char* word;
        int code;
    };
    // Case is ignored, and some words are found inside a longer one: "jumpattack" and "attack9"
    // both end up at 6, the code for an attack without a number of its own. "attackmagic" gives 7,
    // so magic wins over attack. "hurt" has to match as a whole, which is why "hurt2" is no
    // action.
    const Case cases[] = {
        {"stand", 0}, {"run", 1}, {"Walk", 1}, {"WALK", 1}, {"sit", 2}, {"die", 3}, {"hand", 13},
        {"attack1", 4}, {"attack2", 5}, {"attack3", 6}, {"prepare1", 8}, {"prepare2", 9}, {"prepare3", 10},
        {"magic", 7}, {"attackmagic", 7}, {"zattackmagic", 7}, {"attack9", 6}, {"jumpattack", 6},
        {"prepare4", 10}, {"compare", 10}, {"defence", 11}, {"bigdefence2", 11}, {"hurt", 11}, {"hurt2", -1},
        {"ride", 12}, {"pick", -1}, {"pickup", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseActionName(c.word), c.code) << c.word;
    EXPECT_EQ(ParseActionName(nullptr), -1);
    // Only the first 63 characters are looked at.
    EXPECT_EQ(ParseActionName((std::string(63, 'x') + "attack").c_str()), -1);
    // 57 + 6 = 63, so the word just fits. With 63 letters in front, as above, it starts behind the
    // part that is looked at.
    EXPECT_EQ(ParseActionName((std::string(57, 'x') + "attack").c_str()), 6);
}

class TemplateTableTest : public WorldTest {};

TEST_F(TemplateTableTest, DemoTemplates) {
    UseGameFiles({"avatar/npc/_npc_.txt"});
    CActorTemplateTable table;
    // The constructor publishes the table through the global pointer.
    EXPECT_EQ(g_pActorTemplates, &table);
    ASSERT_EQ(table.GetCount(), 11);
    const CActorTemplate* a141 = table.GetActorTemplate(141);
    ASSERT_NE(a141, nullptr);
    EXPECT_EQ(a141->kind, 0);
    EXPECT_EQ(a141->rideAction, 12);
    ASSERT_EQ(a141->sounds.size(), 2u);
    EXPECT_STREQ(a141->sounds[0].name, "hit141");
    EXPECT_EQ(a141->actions.size(), 13u);  // "pick" is no action
    EXPECT_EQ(a141->FindAction(12)->blend, 0);
    EXPECT_EQ(a141->FindAction(4)->frameTime, 90);
    EXPECT_EQ(a141->FindAction(4)->blend, 1);
    EXPECT_EQ(a141->FindAction(13)->avatar, 141);
    const CActorTemplate* npc = table.GetActorTemplate(12);
    EXPECT_EQ(npc->kind, 1);
    EXPECT_EQ(npc->FindAction(1)->frameTime, 100);
    EXPECT_EQ(npc->rideAction, 0);
    EXPECT_TRUE(npc->sounds.empty());
    // Kind 2: merged attack and prepare actions.
    const CActorTemplate* wolf = table.GetActorTemplate(7);
    EXPECT_EQ(wolf->kind, 2);
    // The single codes of a kind 2 body are folded into one: attacks are found under 6 and
    // prepares under 10, so asking for 4 or 9 gives null.
    EXPECT_EQ(wolf->FindAction(4), nullptr);
    EXPECT_EQ(wolf->FindAction(6)->frameTime, 80);
    EXPECT_EQ(wolf->FindAction(9), nullptr);
    EXPECT_NE(wolf->FindAction(10), nullptr);
    EXPECT_NE(wolf->FindAction(11), nullptr);
    // A body without "stand" stands with its first action.
    const CActorTemplate* composed = table.GetActorTemplate(301);
    EXPECT_EQ(composed->kind, 0);
    // Three actions of its own and the added stand, which is placed at the end.
    ASSERT_EQ(composed->actions.size(), 4u);
    EXPECT_EQ(composed->actions.back().code, 0);
    EXPECT_EQ(composed->actions.back().frameTime, 90);
    // The work suits hand with code 14.
    for (int id = 950; id <= 953; ++id) {
        // Code 14 takes the place of 13 here, so a search for 13 finds nothing.
        EXPECT_NE(table.GetActorTemplate(id)->FindAction(14), nullptr) << id;
        EXPECT_EQ(table.GetActorTemplate(id)->FindAction(13), nullptr) << id;
    }
    EXPECT_EQ(table.GetActorTemplate(11862)->FindAction(12)->avatar, 11862);
    // An unknown id is logged once and gives the first template.
    EXPECT_EQ(table.GetActorTemplate(4242), table.GetAt(0));
    // Asked a second time only to show that the log line isn't repeated.
    EXPECT_EQ(table.GetActorTemplate(4242), table.GetAt(0));
    EXPECT_EQ(CountInLog("GetActorTemplate error----id=4242"), 1);
}

TEST_F(TemplateTableTest, SmallListsAndRefusedTemplates) {
    // Mixes usable entries with an empty action list, a missing one and a plain number, to show
    // that a bad entry is skipped without stopping the load.
    ScriptList list("npc");
    ASSERT_TRUE(LoadScriptGlobalFromText(
        "npc = { {id = 'N12', actions = { {5, 'walk', 70}, {5, 'attack1', 60, 2} }},"
        "  {id = 'M7', actions = { {6, 'attack1', 50}, {6, 'attack3', 40}, {6, 'prepare2', 30} }},"
        "  {id = 'X3', actions = {}},"
        "  {id = 'Q4'},"
        "  7,"
        "  {id = 'B', actions = { {1, 'pickup', 1}, {1, 'sit', 2} }, sounds = { {1, 'abcdefghijklmnop'} }, ride = 'walk'} }",
        &list));
    CActorTemplateTable table("none.txt");
    EXPECT_EQ(table.GetCount(), 0);
    // An empty table has no first template to fall back on, so here an unknown id does give null.
    EXPECT_EQ(table.GetActorTemplate(1), nullptr);
    table.LoadList(list);
    // Six entries, of which X3, Q4 and the bare 7 are dropped.
    ASSERT_EQ(table.GetCount(), 3);
    const CActorTemplate* n12 = table.GetAt(0);
    // The letter is split off and the digits form the id: N12 becomes 12.
    EXPECT_EQ(n12->id, 12);
    // The two listed actions plus a stand that is added because none was given.
    ASSERT_EQ(n12->actions.size(), 3u);
    EXPECT_EQ(n12->actions[2].code, 0);  // a copy of "walk"
    EXPECT_EQ(n12->actions[2].frameTime, 70);
    EXPECT_EQ(n12->actions[1].blend, 2);
    const CActorTemplate* m7 = table.GetAt(1);
    // attack1 would be 4 and prepare2 would be 9, but this body merges them into 6 and 10. Both
    // attacks stay as separate entries with the same code.
    EXPECT_EQ(m7->actions[0].code, 6);
    EXPECT_EQ(m7->actions[1].code, 6);
    EXPECT_EQ(m7->actions[2].code, 10);
    const CActorTemplate* b = table.GetAt(2);
    EXPECT_EQ(b->kind, 2);
    // The id B has no digits, which gives 0. The entry is kept because "sit" is left over after
    // "pickup" is ignored.
    EXPECT_EQ(b->id, 0);
    // The 16 letters are cut to 11.
    EXPECT_STREQ(b->sounds[0].name, "abcdefghijk");
    EXPECT_EQ(b->rideAction, 1);
    EXPECT_NE(Log().find("actor template X3 has no actions"), std::string::npos);
    EXPECT_NE(Log().find("actor template Q4 has no actions"), std::string::npos);
    // Entries are counted from 1, so the bare 7 is number 5.
    EXPECT_NE(Log().find("actor template 5 is no table"), std::string::npos);
}

}  // namespace
