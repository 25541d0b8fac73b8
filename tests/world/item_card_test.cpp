// Gems and cards: the kind letter of the description and the card id range.
#include <gtest/gtest.h>

#include "tests/world/support/item_fixture.h"

namespace {

using worldtest::ItemTest;

TEST_F(ItemTest, GemsAndCardsByTheirKindLetter) {
    struct Case {
        int id;
        bool gem, card;
    } cases[] = {
        {4003, true, true},    // ruby: kind letter 'p'
        {6001, true, true},    // tiger card: 'p' as well
        {4001, false, false},  // iron ore
        {1001, false, false},  // wooden sword (equip type 2)
        {99999, false, false}, // no description
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsGemItem(c.id), c.gem) << c.id;
        EXPECT_EQ(IsCardItem(c.id), c.card) << c.id;
        if (c.id != 99999) {
            EXPECT_EQ(CItem(c.id, kItemBag).IsCard(), c.card) << c.id;
        }
    }
    // A shortcut of a skill is never a card.
    EXPECT_FALSE(CItem(10001, kItemSkill).IsCard());
}

}  // namespace
