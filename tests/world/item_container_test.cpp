// Items and item containers: slots, stacking, insertion, removal, counting.
#include <gtest/gtest.h>

#include <vector>

#include "core/byte_reader.h"
#include "tests/world/support/item_fixture.h"

using worldtest::ItemTest;

namespace {

// Ids of the container's slots (0 for empty ones).
std::vector<int> Ids(const CItemContainer& c) {
    // Empty slots stay in the list as 0, so a position in the result is the slot index and holes
    // remain visible.
    std::vector<int> ids;
    for (int i = 0; i < c.GetCapacity(); ++i) ids.push_back(c.GetAt(i) ? c.GetAt(i)->id : 0);
    return ids;
}

// Keep n within the capacity: resize would pad a longer list with zeros, which look just like
// empty slots.
std::vector<int> Head(const CItemContainer& c, int n) {
    std::vector<int> ids = Ids(c);
    ids.resize(static_cast<size_t>(n));
    return ids;
}

TEST_F(ItemTest, ContainerCapacities) {
    struct Case {
        int index, slots;
    };
    // Containers 22 and 41 exist with no slots at all, so a non-null container does not promise a
    // usable slot 0.
    const Case cases[] = {{0, 40}, {1, 25}, {4, 25}, {5, 24}, {6, 12}, {7, 200}, {15, 512}, {19, 512},
                          {22, 0}, {24, 10}, {40, 12}, {41, 0}, {45, 200}, {56, 7}, {57, 7}, {58, 1}};
    for (const Case& c : cases) {
        ASSERT_NE(mgr->GetContainer(c.index), nullptr) << c.index;
        EXPECT_EQ(mgr->GetContainer(c.index)->GetCapacity(), c.slots) << c.index;
    }
    EXPECT_EQ(mgr->GetContainer(59), nullptr);
    EXPECT_EQ(mgr->GetContainer(-1), nullptr);
    // An unknown container gives the same answers as a search that finds nothing: -1 for a slot, 0
    // for a count, null for an item.
    EXPECT_EQ(mgr->FindFreeSlot(70), -1);
    EXPECT_EQ(mgr->CountItem(70, 1001), 0);
    EXPECT_EQ(mgr->GetItem(1, 99), nullptr);
}

TEST_F(ItemTest, SetAtKeepsTheSameItemAndReplacesAnother) {
    CItemContainer& bag = C(1);
    CItem* first = bag.SetAt(0, 3001, kItemBag, 5);
    ASSERT_NE(first, nullptr);
    // The same id keeps the object, so pointers to it stay valid, and the count is overwritten
    // rather than added: 5 becomes 9, not 14.
    EXPECT_EQ(bag.SetAt(0, 3001, kItemBag, 9), first);
    EXPECT_EQ(first->count, 9);
    CItem* other = bag.SetAt(0, 3002, kItemBag, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->id, 3002);
    // Refused kinds return null and leave the slot empty.
    for (int kind : {0, 5, 7, 9}) {
        EXPECT_EQ(bag.SetAt(1, 3001, kind, 1), nullptr) << kind;
        EXPECT_EQ(bag.GetAt(1), nullptr);
    }
    // The id changes with the kind, so each pass replaces the item of the pass before in slot 2.
    for (int kind : {1, 2, 3, 4, 6, 8}) EXPECT_NE(bag.SetAt(2, 3001 + kind, kind, 1), nullptr) << kind;
    // With 25 slots the valid indices are 0 to 24; SetAt does not grow the container.
    EXPECT_EQ(bag.SetAt(25, 3001, kItemBag, 1), nullptr);
    EXPECT_EQ(bag.SetAt(-1, 3001, kItemBag, 1), nullptr);
}

TEST_F(ItemTest, RemoveCountClosesTheGapAndKeepsTheLength) {
    CItemContainer& bag = C(1);
    for (int i = 0; i < 5; ++i) bag.SetAt(i, 3001 + i, kItemBag, 2);
    // A count of -1 takes the whole stack. The later items move down one slot and an empty slot
    // makes up the length, so indices remembered from before the call may name other items.
    bag.RemoveCount(2, -1);
    EXPECT_EQ(Head(bag, 5), (std::vector<int>{3001, 3002, 3004, 3005, 0}));
    EXPECT_EQ(bag.GetCapacity(), 25);
    // One of two leaves the stack in place; asking for 50 of the remaining one removes the stack
    // and closes the gap, without an error.
    bag.RemoveCount(0, 1);
    EXPECT_EQ(bag.GetAt(0)->count, 1);
    bag.RemoveCount(0, 50);
    EXPECT_EQ(Head(bag, 3), (std::vector<int>{3002, 3004, 3005}));
    bag.RemoveMatching(3004, 2, 0, 0);
    EXPECT_EQ(Head(bag, 3), (std::vector<int>{3002, 3005, 0}));
    bag.RemoveCount(20, -1);  // an empty slot: nothing
    EXPECT_EQ(bag.GetCapacity(), 25);
}

TEST_F(ItemTest, AddingToAFullContainer) {
    CItemContainer& c = C(17);  // 3 slots
    for (int i = 0; i < 3; ++i) c.SetAt(i, 4001 + i, kItemBag, 1);
    // No free slot is needed when the id is already there: 4 join the stack of 1 in slot 1. A new
    // id is refused by all three ways of adding below, and the contents stay as they were.
    ASSERT_NE(c.AddItem(-1, 4002, kItemBag, 4, 0, 0), nullptr);
    EXPECT_EQ(c.GetAt(1)->count, 5);
    EXPECT_EQ(c.AddItem(-1, 3001, kItemBag, 1, 0, 0), nullptr);
    EXPECT_EQ(c.AddCount(3001, kItemBag, 1, 0, 0), nullptr);
    EXPECT_EQ(c.AddToFirstFree(3001, kItemBag, 1), nullptr);
    EXPECT_EQ(Ids(c), (std::vector<int>{4001, 4002, 4003}));
}

TEST_F(ItemTest, CountsCarryTheLengthInTheHighHalf) {
    CItemContainer& bar = C(0);
    bar.SetAt(3, 3001, kItemBag, 1);
    bar.SetAt(10, 3001, kItemBag, 4);
    bar.SetAt(39, 3002, kItemBag, 1);
    // The low half holds the result and the high half the capacity: 3 used and 37 free out of 40.
    // Callers must cut off the high half before using the count. The 64-bit type is needed because
    // shifting a plain int by 32 is undefined.
    EXPECT_EQ(bar.CountUsed(), (int64_t{40} << 32) | 3);
    EXPECT_EQ(bar.CountFree(), (int64_t{40} << 32) | 37);
    EXPECT_EQ(bar.CountItem(3001), 5);
    EXPECT_EQ(bar.CountStacks(3001), 2);
    EXPECT_EQ(bar.FindItem(3001), 3);
    EXPECT_EQ(bar.FindItem(9999), -1);
    EXPECT_EQ(bar.FindFreeSlot(), 0);
    // Stacks are used up in slot order: 1 is covered by the stack of 1 in slot 3, while 5 also
    // needs the stack of 4 in slot 10.
    EXPECT_EQ(bar.StacksUsedBy(3001, 1), 1);
    EXPECT_EQ(bar.StacksUsedBy(3001, 5), 2);
    EXPECT_EQ(bar.StacksUsedBy(3001, 0), 0);
}

// With slots 0, 2 and 3 filled, the filled count 3 is itself an occupied index; taking it as the
// place for a new item would overwrite 4003.
TEST_F(ItemTest, AddCountIntoABagWithHolesKeepsEveryItem) {
    CItemContainer& bag = C(2);
    bag.SetAt(0, 4001, kItemBag, 1);
    bag.SetAt(2, 4002, kItemBag, 1);
    bag.SetAt(3, 4003, kItemBag, 1);
    // Three filled slots: the third slot is not free, the first hole is.
    CItem* added = bag.AddCount(3001, kItemBag, 2, 0, 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Head(bag, 5), (std::vector<int>{4001, 3001, 4002, 4003, 0}));
    // The second call finds the stack made by the first and raises it from 2 to 5, so it returns
    // the same pointer.
    EXPECT_EQ(bag.AddCount(3001, kItemBag, 3, 0, 0), added);
    EXPECT_EQ(added->count, 5);
}

TEST_F(ItemTest, AddItemInsertionKeepsTheCapacity) {
    CItemContainer& bag = C(1);
    for (int i = 0; i < 4; ++i) bag.SetAt(i, 3001 + i, kItemBag, 1);
    bag.SetAt(6, 3127, kItemBag, 1);  // filled: 5
    // Index 1 is below the filled count of 5, so this inserts and pushes 3002 to 3004 up by one.
    ASSERT_NE(bag.AddItem(1, 3329, kItemBag, 1, 0, 0), nullptr);
    EXPECT_EQ(bag.GetCapacity(), 25);
    // The hole at 4 went, the one at 5 stays: every later item keeps its slot.
    EXPECT_EQ(Head(bag, 8), (std::vector<int>{3001, 3329, 3002, 3003, 3004, 0, 3127, 0}));
    // An index at or past the filled count is a plain SetAt.
    ASSERT_NE(bag.AddItem(20, 3385, kItemBag, 1, 0, 0), nullptr);
    EXPECT_EQ(bag.GetAt(20)->id, 3385);
    EXPECT_EQ(bag.GetCapacity(), 25);
    // A hole only before the index: that one goes.
    CItemContainer& small = C(21);  // 3 slots
    small.SetAt(1, 3001, kItemBag, 1);
    small.SetAt(2, 3002, kItemBag, 1);
    // Two slots are filled, so index 1 inserts. Dropping the hole at 0 then moves the new item
    // down to slot 0, one before the index asked for; use the returned pointer, not the index, to
    // reach it.
    ASSERT_NE(small.AddItem(1, 3003, kItemBag, 1, 0, 0), nullptr);
    EXPECT_EQ(Ids(small), (std::vector<int>{3003, 3001, 3002}));
}

TEST_F(ItemTest, ExchangeCartMatchesBySourcePlace) {
    CItemContainer& cart = C(9);
    // The fifth argument packs the source place as container << 16 | slot, here container 2, slot
    // 5.
    CItem* a = cart.AddItem(0, 4001, kItemBag, 2, 2 << 16 | 5, 0);
    ASSERT_NE(a, nullptr);
    // The source fields are filled in by hand, so that the item agrees with the packed place that
    // later calls look for.
    a->sourceContainer = 2;
    a->sourceSlot = 5;
    // The same id from another place is a line of its own.
    CItem* b = cart.AddItem(1, 4001, kItemBag, 1, 2 << 16 | 6, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    b->sourceContainer = 2;
    b->sourceSlot = 6;
    // Same id and same place, so index -1 is fine: the 3 are added to the first line's 2.
    EXPECT_EQ(cart.AddItem(-1, 4001, kItemBag, 3, 2 << 16 | 5, 0), a);
    EXPECT_EQ(a->count, 5);
    // Pets are told apart by their unique id.
    CItem* pet = cart.AddItem(2, kPetItemId, kItemBag, 1, 24 << 16 | 0, 0);
    ASSERT_NE(pet, nullptr);
    // The unique id sits in the first four attribute bytes, low byte first, and is compared with
    // the last argument of AddItem. 777 finds this pet; 778 does not, although id and source place
    // are the same.
    bytes::StoreLe32(pet->MutableAttribs(), 777);
    pet->sourceContainer = 24;
    EXPECT_EQ(cart.AddItem(-1, kPetItemId, kItemBag, 1, 24 << 16 | 0, 777), pet);
    EXPECT_NE(cart.AddItem(3, kPetItemId, kItemBag, 1, 24 << 16 | 0, 778), pet);
    // Without a match an index outside the list adds nothing.
    EXPECT_EQ(cart.AddItem(-1, 4002, kItemBag, 1, 0, 0), nullptr);
    EXPECT_EQ(cart.FindPet(777), 2);
    // The place picks the line from slot 6 and -1 takes all of it, which leaves the 5 of the other
    // line.
    cart.RemoveMatching(4001, -1, 2 << 16 | 6, 0);
    EXPECT_EQ(cart.CountItem(4001), 5);
}

TEST_F(ItemTest, RangeTruncateSortAndTotals) {
    CItemContainer& shop = C(8);
    const int prices[] = {50, 10, 30};
    for (int i = 0; i < 3; ++i) {
        // Filled at slots 0, 2 and 4, so that sorting also has gaps to close.
        CItem* it = shop.SetAt(i * 2, 3001 + i, kItemShop, i + 1);
        it->ownPrice = prices[i];
    }
    // Price times count, summed: 50 + 20 + 90 = 160.
    EXPECT_EQ(shop.GetTotalPrice(), 50 * 1 + 10 * 2 + 30 * 3);
    shop.Sort(1);
    EXPECT_EQ(shop.GetAt(0)->id, 3001);
    // Order 6 sorts by rising price, 10, 30, 50, and gathers the empty slots at the end.
    shop.Sort(6);
    EXPECT_EQ(Head(shop, 4), (std::vector<int>{3002, 3003, 3001, 0}));
    shop.ClearRange(1, 1000);
    EXPECT_EQ(Head(shop, 3), (std::vector<int>{3002, 0, 0}));
    // Truncate sets the length in both directions: down to 2 it cuts slots off, up to 4 it appends
    // empty ones.
    shop.Truncate(2);
    EXPECT_EQ(shop.GetCapacity(), 2);
    shop.Truncate(4);
    EXPECT_EQ(Ids(shop), (std::vector<int>{3002, 0, 0, 0}));
    // Weight: the description's unit weight (ore 2, sword 30).
    CItemContainer& bag = C(3);
    bag.SetAt(0, 1002, kItemBag, 2);
    C(2).SetAt(0, 4001, kItemBag, 10);
    // Two swords weigh 2 * 30 = 60. The pack weight adds the 10 ores of bag 2 at 2 apiece, giving
    // 80.
    EXPECT_EQ(bag.GetTotalWeight(), 60);
    EXPECT_EQ(mgr->GetPackWeight(), 80);
    // No price was set on these swords, and their total of 240 comes to 120 for one.
    EXPECT_EQ(bag.GetTotalPrice(), 240);
}

// ClearRange takes the end past the last slot it empties: (0, capacity)
// empties the whole container, (i, i) nothing; bounds outside the
// container are cut to it.
TEST_F(ItemTest, ClearRangeEmptiesUpToItsEnd) {
    // A first index past the last slot, as in {4, 9}, and a reversed range, as in {3, 1}, empty
    // nothing.
    const struct {
        int first, end;
        std::vector<int> left;
    } cases[] = {
        {0, 4, {0, 0, 0, 0}},
        {0, 3, {0, 0, 0, 3004}},
        {2, 2, {3001, 3002, 3003, 3004}},
        {3, 4, {3001, 3002, 3003, 0}},
        {1, 3, {3001, 0, 0, 3004}},
        {-5, 1, {0, 3002, 3003, 3004}},
        {2, 1000, {3001, 3002, 0, 0}},
        {4, 9, {3001, 3002, 3003, 3004}},
        {3, 1, {3001, 3002, 3003, 3004}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh box, since ClearRange changes it.
        CItemContainer box(mgr.get(), 99, 4);
        for (int i = 0; i < 4; ++i) box.SetAt(i, 3001 + i, kItemBag, 1);
        box.ClearRange(c.first, c.end);
        EXPECT_EQ(Ids(box), c.left) << c.first << ".." << c.end;
    }
}

TEST_F(ItemTest, ReservedCountsOfTheBags) {
    CItemContainer& bag = C(1);
    bag.SetAt(4, 3001, kItemBag, 10);
    CItemContainer& other = C(7);
    other.SetAt(0, 3001, kItemBag, 10);
    other.AddReserved(0, 5);  // only bags 1..3 keep reserved counts
    EXPECT_EQ(other.GetReserved(0), 0);
    EXPECT_EQ(other.GetAvailable(0), 10);
    // A soul-processing slot takes 3 from bag 1, slot 4; a trade slot takes 2.
    CItem* soul = C(14).SetAt(0, 3001, kItemDialog4, 3);
    soul->sourceContainer = 1;
    soul->sourceSlot = 4;
    CItem* trade = C(12).SetAt(0, 3001, kItemDialog4, 2);
    trade->sourceContainer = 1;
    trade->sourceSlot = 4;
    // The soul slot is counted while query 3 answers 1. The trade slot already points at the same
    // stack, but its 2 stay out until query 5 answers too, so 3 are reserved now and 5 after the
    // next refresh.
    events.queries[3] = 1;
    mgr->RefreshBags();
    EXPECT_EQ(bag.GetReserved(4), 3);
    EXPECT_EQ(bag.GetAvailable(4), 7);
    events.queries[5] = 1;
    mgr->RefreshBags();
    EXPECT_EQ(bag.GetAvailable(4), 5);
    // RefreshBags works the reserved counts out anew instead of adding to them: with the queries
    // gone all 10 are available again, though both dialog items still lie in their containers.
    events.queries.clear();
    mgr->RefreshBags();
    EXPECT_EQ(bag.GetAvailable(4), 10);
    // An empty slot and a slot outside the bag both read as 0.
    EXPECT_EQ(bag.GetAvailable(5), 0);
    EXPECT_EQ(bag.GetReserved(99), 0);
}

// The fallback lends the name only; the item keeps its own id, so code that reads the id still
// sees 99999. The second item adds no further log line.
TEST_F(ItemTest, MissingDescriptionShowsItem1001AndIsLoggedOnce) {
    CItem a(99999, kItemBag);
    CItem b(99999, kItemBag);
    EXPECT_EQ(a.id, 99999);
    EXPECT_STREQ(a.GetName(), "木剑");
    EXPECT_EQ(CountInLog("Cannot find item 99999"), 1);
}

TEST_F(ItemTest, EquipSlotOfPositionCodes) {
    struct Case {
        int id;  // an item whose description has the position code
        int slot;
    };
    // 1002 sword code 4, 1004 code 5, 2001 hat code 2, 2002 clothes code 8,
    // 24001 axe code 13, 3001 potion code 0.
    const Case cases[] = {{1002, 3}, {1004, 4}, {2001, 1}, {2002, 7}, {24001, 3}, {3001, -1}};
    for (const Case& c : cases) EXPECT_EQ(CItem(c.id, kItemBag).GetEquipSlot(), c.slot) << c.id;
    EXPECT_TRUE(CItem(1004, kItemBag).IsKind5Equipment());
    EXPECT_FALSE(CItem(1002, kItemBag).IsKind5Equipment());
}

TEST_F(ItemTest, AttributeBlocksByType) {
    std::string block(1 + 180, '\0');
    // Byte i holds the value i, so a copy that is shifted or cut at the wrong place shows up at
    // once.
    for (int i = 1; i <= 180; ++i) block[static_cast<size_t>(i)] = static_cast<char>(i);
    struct Case {
        uint8_t type;
        int copied;
    };
    // The leading type byte decides how many attribute bytes follow: 180, 138 or 34, and none for
    // types 2 and 9.
    for (const Case& c : {Case{1, 180}, Case{3, 138}, Case{0, 34}, Case{2, 0}, Case{9, 0}}) {
        CItem it(3001, kItemBag);
        block[0] = static_cast<char>(c.type);
        it.SetAttribs(block.data(), block.size());
        for (int i = 0; i < 180; ++i)
            ASSERT_EQ(it.Attribs()[i], i < c.copied ? i + 1 : 0) << int{c.type} << " byte " << i;
    }
    // A block shorter than its type copies what it holds.
    CItem cut(1002, kItemBag);
    block[0] = 1;
    // Eleven bytes are the type and ten attributes, so attribute 9 is the last one filled.
    cut.SetAttribs(block.data(), 11);
    EXPECT_EQ(cut.Attribs()[9], 10);
    EXPECT_EQ(cut.Attribs()[10], 0);
    // Empty and null input must simply return; nothing is read from them.
    cut.SetAttribs(block.data(), 0);
    cut.SetAttribs(nullptr, 5);
    // Copies from another item: equipment 180, the pet 138, others 34 bytes.
    CItem from(1002, kItemBag);
    block[0] = 1;
    from.SetAttribs(block.data(), block.size());
    struct CopyCase {
        int id, copied;
    };
    // The length follows the item copied to, not the source: a full sword block gives a potion 34
    // bytes and the pet 138.
    for (const CopyCase& c : {CopyCase{1002, 180}, CopyCase{kPetItemId, 138}, CopyCase{3001, 34}}) {
        CItem to(c.id, kItemBag);
        to.CopyAttribs(from);
        EXPECT_EQ(to.Attribs()[c.copied - 1], c.copied) << c.id;
        // After a full copy of 180 there is no next byte to check.
        if (c.copied < 180) {
            EXPECT_EQ(to.Attribs()[c.copied], 0) << c.id;
        }
    }
    // Linking to a source copies its attributes.
    CItem* src = C(3).SetAt(2, 1002, kItemBag, 1);
    src->SetAttribs(block.data(), block.size());
    CItem* linked = C(16).SetAt(0, 1002, kItemDialog4, 1);
    linked->LinkSource(3, 2);
    EXPECT_TRUE(linked->IsLinkedTo(3, 2));
    EXPECT_EQ(linked->Attribs()[100], 101);
    // The byte is returned signed: the stored 138 reads as -118.
    EXPECT_EQ(linked->GetAttribByte137(), static_cast<int8_t>(138));
}

TEST_F(ItemTest, PictureAndIconNumbers) {
    // Icons 3209..3214 and 3705..3779 are shared pictures.
    EXPECT_EQ(CItem(3500, kItemBag).GetIconImageId(), 3210);  // icon 3710, variant 1
    EXPECT_EQ(CItem(3501, kItemBag).GetIconImageId(), 3212);  // icon 3212
    EXPECT_EQ(CItem(3501, kItemBag).GetPictureImageId(), 3501);  // picture 0: the id
    EXPECT_EQ(CItem(1002, kItemBag).GetPictureImageId(), 1002);
    // A weapon of position code 5 shows the picture of its linked look; a
    // sword of code 4 does not.
    CItem spear(1004, kItemBag);
    // The linked look is a 32-bit item id, low byte first, kept inside the attribute block.
    bytes::StoreLe32(spear.MutableAttribs() + itemattr::kLookId, 1005);
    EXPECT_EQ(spear.GetPictureImageId(), 1005);
    EXPECT_EQ(spear.GetIconImageId(), 1005);
    CItem sword(1002, kItemBag);
    // Same look as on the spear, so the differing result comes from the item itself and not from
    // its attributes.
    bytes::StoreLe32(sword.MutableAttribs() + itemattr::kLookId, 1005);
    EXPECT_EQ(sword.GetPictureImageId(), 1002);
    // Armour with a look that has no description keeps its own.
    CItem clothes(2002, kItemBag);
    bytes::StoreLe32(clothes.MutableAttribs() + itemattr::kLookId, 2999);
    EXPECT_EQ(clothes.GetPictureImageId(), 2002);
}

TEST_F(ItemTest, ShortcutsCountTheirSource) {
    C(1).SetAt(0, 3001, kItemBag, 4);
    C(1).SetAt(3, 3001, kItemBag, 6);
    // Slot 5 of container 0 receives a shortcut that counts all stacks of the id, 4 + 6 = 10, but
    // links to the first one, in bag 1, slot 0.
    mgr->SetShortcut(5, 1, 3001);
    CItem* sc = mgr->GetItem(0, 5);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->kind, kItemShortcut);
    EXPECT_EQ(sc->count, 10);
    EXPECT_TRUE(sc->IsLinkedTo(1, 0));
    EXPECT_FALSE(sc->IsSkill());
    C(1).RemoveAt(0);
    // The count is not read live from the bags; after a change it has to be refreshed, which
    // updates the existing shortcut to the 6 that are left.
    mgr->RefreshShortcutCounts();
    EXPECT_EQ(sc->count, 6);
    mgr->SetShortcut(6, 1, 99999);  // no description: nothing
    EXPECT_EQ(mgr->GetItem(0, 6), nullptr);
    mgr->RemoveShortcut(5);
    EXPECT_EQ(mgr->GetItem(0, 5), nullptr);
}

}  // namespace
