// The item manager: id types, money, bag space, expiry warnings, serials,
// equipment queries, short tables and item texts.
#include <gtest/gtest.h>

#include <array>

#include <string>

#include "core/byte_reader.h"
#include "tests/world/support/item_fixture.h"
#include "world/world_requests.h"

using worldtest::ItemTest;
using worldtest::WorldTest;

namespace {

// Each row goes through the free IsItemType and the manager's method, so the two have to agree.
// The rows sit on both sides of the limits: 14099 is still a life skill and 14100 is not, while
// 20480 passes for type 0 but not for type 1, which takes 20477.
TEST_F(ItemTest, ItemTypes) {
    struct Case {
        int type, id;
        bool is;
    };
    const Case cases[] = {
        {3, 3500, true}, {0, 20480, true}, {1, 20480, false}, {1, 20477, true}, {2, 4001, true},
        {3, 5500, false}, {0, 0, false}, {kItemTypeLifeSkill, 14001, true}, {kItemTypeLifeSkill, 14099, true},
        {kItemTypeLifeSkill, 14100, false}, {kItemTypePetSkill, 13002, true}, {kItemTypePetSkill, 13256, false}, {kItemTypeLifeSkill, 13002, false},
        {kItemTypeCard, 6001, false}, {0x10005, 14001, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsItemType(c.type, c.id), c.is) << c.type << " " << c.id;
        EXPECT_EQ(mgr->IsItemType(c.type, c.id), c.is) << c.type << " " << c.id;
    }
    EXPECT_TRUE(IsLifeSkill(14001));
    EXPECT_TRUE(IsPetSkill(13050));
    struct Cat {
        int id, category, container;
    };
    // Equipment categories 1 and 2 share bag 3. Id 5500 has category 0 and is also mapped to 3, so
    // a result of 3 alone does not prove that an id is equipment.
    for (const Cat& c : {Cat{3001, 3, 1}, Cat{4001, 4, 2}, Cat{1002, 1, 3}, Cat{2001, 2, 3}, Cat{5500, 0, 3}})
        EXPECT_EQ(CategoryToContainer(ItemCategory(c.id)), c.container) << c.id;
    EXPECT_EQ(ItemCategory(3001), 3);
    EXPECT_EQ(CategoryToContainer(5), 4);
    EXPECT_TRUE(IsSuitGlowItem(28705));
    EXPECT_FALSE(IsSuitGlowItem(28706));
    EXPECT_FALSE(IsSpecialCostume(10109));  // no look table in the demo
}

TEST_F(ItemTest, MoneyAndPurses) {
    // The arguments are the low word, the high word and the purse: 5 and 1 give 1 * 2^32 + 5 =
    // 0x100000005. The read with -7 returns the same sum, so another negative purse number reaches
    // the same money as -1.
    mgr->SetMoney(5, 1, -1);
    EXPECT_EQ(mgr->GetMoney(-1), 0x100000005LL);
    EXPECT_EQ(mgr->GetMoney(-7), 0x100000005LL);
    // The low word has to be joined as unsigned. Sign-extended, 0xFFFFFFFF would be -1 and would
    // spoil the high half instead of giving 0x7FFFFFFFFFFFFFFF.
    mgr->SetMoney(0xFFFFFFFF, 0x7FFFFFFF, 9);
    EXPECT_EQ(mgr->GetMoney(9), 0x7FFFFFFFFFFFFFFFLL);
    mgr->SetMoney(1, 0, 10);  // no such purse
    EXPECT_EQ(mgr->GetMoney(10), 0);
    // Creating the containers also resets the money, so code that calls it again has to set the
    // purses afterwards.
    mgr->CreateContainers();
    EXPECT_EQ(mgr->GetMoney(-1), 0);
    EXPECT_EQ(mgr->GetSelectedPet(), nullptr);
}

// The ore rows fix the stack size at 299 and the bag at 25 slots: 25 * 299 = 7475 just fits, and
// 7500 needs a 26th slot. Skins and swords take one slot apiece, and the pet bag ends at 10.
TEST_F(ItemTest, BagSpace) {
    struct Case {
        const char* what;
        int id, count;
        int prefill;  // slots of bag 2 / bag 1 taken by other items first
        bool fits;
        const char* box;
    };
    // The largest count checks the rounding up to whole stacks: adding 298 to 2147483647 before
    // dividing by 299 does not fit in 32 bits, and a wrapped negative result would look like a
    // fit.
    const Case cases[] = {
        {"600 ore need 3 slots", 4001, 600, 0, true, ""},
        {"7500 ore need 26 slots", 4001, 7500, 0, false, "收集品栏空间不足，无法添加更多物品！"},
        {"7475 ore need 25 slots", 4001, 7475, 0, true, ""},
        {"ore next to 23 other items", 4001, 600, 23, false, "收集品栏空间不足，无法添加更多物品！"},
        {"25 skins one slot each", 4002, 25, 0, true, ""},
        {"26 skins", 4002, 26, 0, false, "收集品栏空间不足，无法添加更多物品！"},
        {"potions into a full bag", 3001, 1, 25, false, "消耗品栏空间不足，无法添加更多物品！"},
        {"no description", 3999, 1, 0, false, "物品不存在，无法添加该物品！"},
        {"26 swords", 1002, 26, 0, false, "装备栏空间不足，无法添加更多物品！"},
        {"10 pets", kPetItemId, 10, 0, true, ""},
        {"11 pets", kPetItemId, 11, 0, false, "宠物栏空间不足，无法添加更多物品！"},
        {"other ids always fit", 5500, 1000, 0, true, ""},
        {"no count", 4001, 0, 25, true, ""},
        {"count beyond 32 bits of slots", 4001, 2147483647, 0, false, "收集品栏空间不足，无法添加更多物品！"},
    };
    for (const Case& c : cases) {
        // The rows must not see each other's items. Without new containers the 23 fillers of the
        // fourth row would still be in bag 2 when the 25 skins need all of its slots.
        mgr->CreateContainers();
        events.boxes.clear();
        // Only the potion row fills bag 1. Sword and pet rows also get 2 here, which has no effect
        // because their prefill is 0.
        const int bag = c.id == 3001 ? 1 : 2;
        // The fillers have ids of their own, different from the checked item, so each one takes a
        // slot and leaves no partly filled stack for the ore to join.
        for (int i = 0; i < c.prefill; ++i) C(bag).SetAt(i, 4500 + i, kItemBag, 1);
        EXPECT_EQ(mgr->CheckBagSpace(-1, c.id, c.count), c.fits) << c.what;
        if (c.fits) {
            EXPECT_TRUE(events.boxes.empty()) << c.what;
        } else {
            // A refusal shows exactly one box. The assertion ends the test on any other number, so
            // the next line never indexes an empty list.
            ASSERT_EQ(events.boxes.size(), 1u) << c.what;
            EXPECT_EQ(events.boxes[0], std::string("1|Message|") + c.box) << c.what;
        }
    }
}

TEST_F(ItemTest, BagSpaceOfAListCountsEachStackOnce) {
    // A trade list with 300 ore in two lines and a sword; the checked id
    // (ore) is counted together with its lines.
    CItemContainer& list = C(13);
    // The two ore lines are added up before they are turned into slots: 200 + 100 = 300 needs 2
    // stacks of 299. Rounding the lines one by one and then adding the checked ore would give a
    // different slot count.
    list.SetAt(0, 4001, kItemBag, 200);
    list.SetAt(1, 4001, kItemBag, 100);
    list.SetAt(2, 1002, kItemBag, 1);
    for (int i = 0; i < 23; ++i) C(2).SetAt(i, 4500 + i, kItemBag, 1);
    // 300 + 1 ore need 2 slots: 23 + 2 fit; 300 + 299 need 3.
    EXPECT_TRUE(mgr->CheckBagSpace(13, 4001, 1));
    // This is one ore past the limit: 300 + 299 = 599, while the two free slots hold 2 * 299 =
    // 598.
    EXPECT_FALSE(mgr->CheckBagSpace(13, 4001, 299));
    // The list alone: the ore lines need 2 slots.
    EXPECT_TRUE(mgr->CheckBagSpace(13, 0, 0));
    // With 24 slots taken one is left, which is too few for the 300 ore of the list.
    C(2).SetAt(23, 4600, kItemBag, 1);
    EXPECT_FALSE(mgr->CheckBagSpace(13, 0, 0));
    // The equipment bag full: the sword of the list does not fit.
    for (int i = 0; i < 25; ++i) C(3).SetAt(i, 2001, kItemBag, 1);
    // Giving the slot back lets the ore fit again, so the refusal below can only come from the
    // sword and the full equipment bag.
    C(2).RemoveAt(23);
    // The refused checks above have left their boxes behind; they are dropped so that the count
    // below covers one call.
    events.boxes.clear();
    EXPECT_FALSE(mgr->CheckBagSpace(13, 0, 0));
    ASSERT_EQ(events.boxes.size(), 1u);
    EXPECT_EQ(events.boxes[0], "1|Message|装备栏空间不足，无法添加更多物品！");
}

TEST_F(ItemTest, ExpiryWarningThenFourSecondsQuiet) {
    CItem* potion = C(1).SetAt(3, 3001, kItemBag, 1);
    // Nothing in this test moves notices.now, so the potion stays 29 seconds from its end however
    // many ticks follow. Only the elapsed time passed to TickExpiry decides when a notice may be
    // repeated.
    bytes::StoreLe32(potion->MutableAttribs() + itemattr::kExpiry, static_cast<uint32_t>(notices.now + 29));
    // Elapsed time is summed over calls: the first 500 ms do no sweep, and the second 500 complete
    // the 1000 ms that start one.
    mgr->TickExpiry(500);
    EXPECT_TRUE(notices.notices.empty());  // 1000 ms not reached
    mgr->TickExpiry(500);
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].first, 1307);
    EXPECT_EQ(notices.notices[0].second, "您的物品栏中有\"小还丹\"在30秒后即将到期!");
    // The sweep that warned is followed by four silent ones, and the fifth warns again, so a
    // potion that stays in the warning range is announced every five seconds.
    for (int i = 0; i < 4; ++i) mgr->TickExpiry(1000);
    EXPECT_EQ(notices.notices.size(), 1u);
    mgr->TickExpiry(1000);
    EXPECT_EQ(notices.notices.size(), 2u);
    // 31 and 28 seconds away: no warning.
    for (int left : {31, 28}) {
        bytes::StoreLe32(potion->MutableAttribs() + itemattr::kExpiry, static_cast<uint32_t>(notices.now + left));
        // Six sweeps outlast the four quiet ones after the second notice. A missing notice is
        // therefore due to the time left and not to the quiet period.
        for (int i = 0; i < 6; ++i) mgr->TickExpiry(1000);
        EXPECT_EQ(notices.notices.size(), 2u) << left;
    }
}

namespace {
// The timed-lock ends the sweep reports to the server.
class LockEnds : public WorldRequests {
public:
    // Calls are kept in the order they arrive, so a test can compare the whole list and thereby
    // check the order of the reports too.
    void CmdLockItemOnTime(int32_t container, int32_t slot, int32_t period) override {
        sent.push_back({container, slot, period});
    }
    std::vector<std::array<int32_t, 3>> sent;
};
}  // namespace

TEST_F(ItemTest, ExpiredEquipmentAndPetsAreClearedAndRefreshed) {
    LockEnds requests;
    // The recorder lives on this test's stack while the world code holds a pointer to it, which is
    // why the pointer is set back to null at the end.
    SetWorldRequests(&requests);
    // -1: an item that takes no timed lock keeps its word and is not reported.
    CItem* ring = C(3).SetAt(4, 1002, kItemBag, 1);
    // Read as a signed number this word is -1, which is earlier than the current time. The sweep
    // has to tell it apart from a real end time, or the ring would be cleared like the sword.
    bytes::StoreLe32(ring->MutableAttribs() + itemattr::kEquipExpiry, 0xFFFFFFFFu);
    CItem* sword = C(3).SetAt(2, 1002, kItemBag, 1);
    bytes::StoreLe32(sword->MutableAttribs() + itemattr::kEquipExpiry, static_cast<uint32_t>(notices.now - 5));
    CItem* hat = C(5).SetAt(0, 2001, kItemBag, 1);
    // The hat is the control: its end lies 500 seconds ahead, so the sweep must leave its word
    // alone.
    bytes::StoreLe32(hat->MutableAttribs() + itemattr::kEquipExpiry, static_cast<uint32_t>(notices.now + 500));
    CItem* pet = C(24).SetAt(1, kPetItemId, kItemBag, 1);
    bytes::StoreLe32(pet->MutableAttribs() + itemattr::kPetExpiry, static_cast<uint32_t>(notices.now - 1));
    mgr->TickExpiry(1000);
    // Only the sword and the pet have ended. Their refreshes come in container order, 3 before 24,
    // and the indexes below rely on that.
    ASSERT_EQ(events.refreshed.size(), 2u);
    EXPECT_EQ(events.refreshed[0].container, 3);
    EXPECT_EQ(events.refreshed[0].slot, 2);
    EXPECT_EQ(events.refreshed[0].code, 255);
    EXPECT_EQ(events.refreshed[1].container, 24);
    EXPECT_EQ(sword->AttribI32(itemattr::kEquipExpiry), 0);
    EXPECT_EQ(pet->AttribI32(itemattr::kPetExpiry), 0);
    EXPECT_NE(hat->AttribI32(itemattr::kEquipExpiry), 0);
    EXPECT_EQ(ring->AttribI32(itemattr::kEquipExpiry), -1);
    // Each ended lock asks the server to end it (period 255).
    const std::vector<std::array<int32_t, 3>> ended = {{3, 2, 255}, {24, 1, 255}};
    EXPECT_EQ(requests.sent, ended);
    // The first sweep set both words to 0, and 0 counts as no time limit. A second sweep therefore
    // neither refreshes nor reports the same items again.
    mgr->TickExpiry(1000);
    EXPECT_EQ(events.refreshed.size(), 2u);
    EXPECT_EQ(requests.sent.size(), 2u);
    SetWorldRequests(nullptr);
}

TEST_F(ItemTest, SerialsWrapInsideTheirRange) {
    EXPECT_EQ(mgr->NextSerial(), 400000);
    int last = 0;
    // One serial is already taken, so these 99999 calls use up the rest of the 100000 numbers and
    // end on 499999. The next call starts over at 400000, so a serial is unique only within one
    // round.
    for (int i = 1; i < 100000; ++i) last = mgr->NextSerial();
    EXPECT_EQ(last, 499999);
    EXPECT_EQ(mgr->NextSerial(), 400000);
    EXPECT_EQ(mgr->NextSerial(), 400001);
}

// Containers 5 and 6 hold the two equipment sets, with set 0 active at first. Slot 3 gives the
// weapon and slot 7 the suit, so the same queries change their answers once the active set is
// switched.
TEST_F(ItemTest, EquipmentQueries) {
    C(5).SetAt(3, 1003, kItemBag, 1);   // bow, equip type 2
    C(5).SetAt(7, 2002, kItemBag, 1);   // clothes
    C(5).SetAt(8, 2004, kItemBag, 1);   // boots in the shoe slot, type 6
    C(6).SetAt(3, 1902, kItemBag, 1);  // the fishing rod, equip type 1
    EXPECT_EQ(mgr->GetSuitId(), 2002);
    EXPECT_EQ(mgr->GetWeaponEquipType(), 2);
    EXPECT_EQ(mgr->GetEquipKindAt(7), 8);
    EXPECT_EQ(mgr->GetEquipTypeAt(0), 0);
    // The boots at slot 8 are an exact match, but the bow at slot 3 has type 2, which also counts
    // for 6, and the lower slot wins.
    EXPECT_EQ(mgr->FindEquipSlotByType(6), 3);  // type 6 also matches 2 and 4
    EXPECT_EQ(mgr->FindEquipSlotByType(5), 7);
    EXPECT_EQ(mgr->FindEquipSlotByType(9), -1);
    EXPECT_EQ(mgr->GetWornWeaponId(), 1003);
    mgr->SetActiveSet(1);
    EXPECT_EQ(mgr->GetActiveEquipContainer()->GetIndex(), 6);
    EXPECT_EQ(mgr->GetWeaponEquipType(), 1);
    EXPECT_EQ(mgr->GetSuitId(), 0);
    // Unlike the queries above, this one does not follow the active set: it still names the bow of
    // container 5, although set 1 has the rod 1902 in the same slot.
    EXPECT_EQ(mgr->GetWornWeaponId(), 1003);
    EXPECT_EQ(mgr->GetDisplayId(3500), 3710);
    // An id without a display entry is returned unchanged, so callers need no separate check for a
    // missing one.
    EXPECT_EQ(mgr->GetDisplayId(99999), 99999);
    CItem* preview = mgr->GetPreviewItem(1002);
    EXPECT_EQ(mgr->GetPreviewItem(1002), preview);
    EXPECT_EQ(mgr->GetPreviewItem(1003)->id, 1003);
}

TEST_F(ItemTest, LocateItemByKind) {
    C(1).SetAt(2, 3001, kItemBag, 7);
    C(24).SetAt(4, kPetItemId, kItemBag, 1);
    struct Case {
        int id;
        int64_t total;
        int container, slot;
    };
    // An item that has a bag but is not held gives total 0, its bag and slot -1. Ids without a bag
    // leave both outputs untouched, even 5500, for which CategoryToContainer gives 3.
    const Case cases[] = {{3001, 7, 1, 2}, {kPetItemId, 1, 24, 4}, {1002, 0, 3, -1}, {4001, 0, 2, -1},
                          {5500, 0, -9, -9}, {0, 0, -9, -9}, {-4, 0, -9, -9}};
    for (const Case& c : cases) {
        // The value -9 is never a result, so it shows whether LocateItem wrote to the outputs.
        // Callers have to initialise their own variables for the same reason.
        int container = -9, slot = -9;
        EXPECT_EQ(mgr->LocateItem(c.id, &container, &slot), c.total) << c.id;
        EXPECT_EQ(container, c.container) << c.id;
        EXPECT_EQ(slot, c.slot) << c.id;
    }
}

TEST_F(ItemTest, TableLookups) {
    const uint8_t* sword = mgr->FindItemDesc(1002);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(mgr->FindItemDescByName("青铜剑"), sword);
    // The name has to match in full: the first two characters of the sword's name find nothing.
    EXPECT_EQ(mgr->FindItemDescByName("青铜"), nullptr);
    EXPECT_EQ(mgr->FindItemDesc(1006), nullptr);
    ASSERT_NE(mgr->FindCardDesc(6001), nullptr);
    // A limit belongs to a pair of item and attribute. Changing either one, to attribute 124 or to
    // item 1003, finds no record.
    const uint8_t* limit = mgr->FindAttrLimit(1002, 19);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(RecI32(limit, 8), 50);
    EXPECT_EQ(mgr->FindAttrLimit(1002, 124), nullptr);
    EXPECT_EQ(mgr->FindAttrLimit(1003, 19), nullptr);
    EXPECT_EQ(mgr->GetItemBookCount(), 0);
    EXPECT_EQ(mgr->FindItemBookIndex(1), -1);
    EXPECT_STREQ(ItemMgr::GetAttribLabel(47), "物理攻击力");
    EXPECT_STREQ(ItemMgr::GetAttribLabel(125), "魔抗");
    // A code without a label gives a null pointer and not an empty text, so the result must be
    // checked before it is printed.
    EXPECT_EQ(ItemMgr::GetAttribLabel(48), nullptr);
}

TEST_F(WorldTest, ShortDescriptionTableIsLoggedOnceAndLookupsFail) {
    // The ids are stored where a valid table has them, yet id 1001 is not found below: a table
    // with records that are too short is refused as a whole, since later fields would be read past
    // the end of a record.
    Put("resbin/ov_desc.bin", worldtest::MakeTable(600, 3, [](int i, uint8_t* r) { bytes::StoreLe32(r, 1001 + i); }));
    ItemMgr mgr;
    ItemMgr again;  // a second load is not logged again
    EXPECT_EQ(mgr.FindItemDesc(1001), nullptr);
    EXPECT_EQ(mgr.FindItemDescByName(""), nullptr);
    EXPECT_EQ(CountInLog("resbin\\ov_desc.bin: record size 600, 678 needed"), 1);
    // Items then keep their id on an empty record; each missing id is logged once.
    CItem it(1002, kItemBag);
    EXPECT_EQ(it.id, 1002);
    EXPECT_EQ(RecI32(it.Record(), 0), 1002);
    EXPECT_STREQ(it.GetName(), "");
    CItem again2(1002, kItemBag);
    EXPECT_EQ(CountInLog("Cannot find item 1002"), 1);
    // This single entry comes from the FindItemDesc call above; the two items made here both have
    // id 1002.
    EXPECT_EQ(CountInLog("Cannot find item 1001"), 1);
}

TEST(ItemTextTest, AttributeLines) {
    struct Case {
        int code, value;
        bool percent, colon, isSigned;
        const char* text;
    };
    // Codes 23 and 66 hold hundredths of a percent, cut to whole numbers: 550 gives 5%. Code 25 is
    // shown with its sign turned, -20 as +20. Larger codes are a target times 1000 plus a kind:
    // 3049 is target 3 and kind 49, and 3 is the same element that code 95 names for value 3.
    // Unknown targets and elements are printed as numbers.
    const Case cases[] = {
        {47, 30, false, true, true, "攻击: +30\n"},
        {47, -30, false, false, true, "攻击 -30\n"},
        {47, 30, true, false, false, "攻击 30%\n"},
        {23, 550, false, false, true, "爆击率 +5%\n"},
        {66, 1000, false, true, true, "魔法爆击率: +10%\n"},
        {25, -20, false, false, true, "攻击速度 +20\n"},
        {124, 8, false, false, true, "护甲 +8\n"},
        {125, 9, false, false, true, "魔抗 +9\n"},
        {41, 3, false, false, true, "[41] +3\n"},
        {95, 3, false, false, true, "赋予 火属性\n"},
        {95, 40, false, false, true, "赋予 40\n"},
        {95, -1, false, false, true, "赋予 -1\n"},
        {3049, -15, false, false, true, "对火属性伤害抗性 +15\n"},
        {3104, 15, true, false, false, "对火属性魔法抗性 +15%\n"},
        {109049, 12, false, false, true, "对昆虫族伤害抗性 +12\n"},
        {211104, 12, false, false, true, "对不死族魔法加成 +12\n"},
        {11049, 12, false, false, true, "对不死族 +12\n"},
        {55049, 12, false, false, true, "对55 +12\n"},
        {99104, 5, false, false, true, "对99 +5\n"},
        {3049, -2147483647 - 1, false, false, true, "对火属性伤害抗性 +2147483648\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        WriteAttribLine(out, c.code, c.value, c.percent, c.colon, c.isSigned);
        EXPECT_EQ(out, c.text) << c.code;
    }
}

TEST_F(ItemTest, CardTexts) {
    std::string out;
    EXPECT_EQ(WriteCardAttribs(out, nullptr), 0);
    EXPECT_EQ(out, "不知名卡片");
    out.clear();
    // 6001: strength +5, and -10 damage resistance against fire made positive.
    EXPECT_EQ(WriteCardAttribs(out, mgr->FindCardDesc(6001)), 0);
    EXPECT_EQ(out, "力量 +5\n对火属性伤害抗性 +10\n");
    out.clear();
    // 6002: hit rate 8%, the level-2 text of state 1002, and attribute 1201
    // shown with its alternative value.
    EXPECT_EQ(WriteCardAttribs(out, mgr->FindCardDesc(6002)), 1);
    // The return value separates the two cards: 1 for this one, whose text includes a state, and 0
    // for 6001, which has attribute lines only.
    EXPECT_EQ(out, "命中 +8%\n长时间无法行动\n +7%\n");
}

TEST_F(ItemTest, RecipeListsOfTheCombiningPanel) {
    // Mode 3 lists records of one class.
    mgr->SetRecipeSelection(3, 0, 1, 0);
    // RebuildRecipeList works from the stored selection, so SetRecipeSelection has to come first.
    // The result goes to container 15, and the return value is the number of lines.
    EXPECT_EQ(mgr->RebuildRecipeList(), 1);
    EXPECT_EQ(C(15).GetAt(0)->id, 3002);
    mgr->SetRecipeSelection(3, 0, 0, 0);
    EXPECT_EQ(mgr->RebuildRecipeList(), 1);
    EXPECT_EQ(C(15).GetAt(0)->id, 1005);
    EXPECT_EQ(C(15).GetAt(1), nullptr);
    mgr->SetRecipeSelection(2, 0, 0, 0);
    EXPECT_EQ(mgr->RebuildRecipeList(), 0);
    // Mode 0, group 1: 5 ore and 2 small potions; one potion short lists nothing.
    C(2).SetAt(0, 4001, kItemBag, 5);
    C(1).SetAt(3, 3001, kItemBag, 1);
    EXPECT_EQ(mgr->BuildRecipeList(0, 0, 1), 0);
    C(1).SetAt(3, 3001, kItemBag, 2);
    ASSERT_EQ(mgr->BuildRecipeList(0, 0, 1), 1);
    // The container hands out its items as CItem pointers. The material fields exist only on
    // recipe lines, so the cast also checks that the list was filled with that type.
    auto* line = dynamic_cast<CRecipeItem*>(C(15).GetAt(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->id, 1005);
    EXPECT_EQ(line->materialCounts[0], 5);
    EXPECT_EQ(line->materialCounts[1], 2);
    // The line remembers where each material was found: the potions were put into slot 3 of bag 1.
    EXPECT_EQ(line->materialSlots[1], 3);
    EXPECT_EQ(line->recipeSize, 136);
    EXPECT_EQ(mgr->BuildRecipeList(0, 0, 3), 0);  // no record of group 3
    EXPECT_EQ(mgr->BuildRecipeList(7, 0, 1), 0);
    // Mode 3 by key byte.
    EXPECT_EQ(mgr->BuildRecipeList(3, 2, 0), 1);
    EXPECT_EQ(C(15).GetAt(0)->id, 3002);
}

TEST_F(ItemTest, RefiningListsMatchingEquipment) {
    // A sword (class byte 4, value byte 0, refine level 0) and a bow (value 1).
    C(3).SetAt(0, 1002, kItemBag, 1);
    C(3).SetAt(1, 1003, kItemBag, 1);
    CItem* excluded = C(3).SetAt(2, 1002, kItemBag, 1);
    // As a signed 16-bit number 0xFFFF is -1. This second sword is otherwise equal to the first,
    // so only its state keeps it off the list.
    bytes::StoreLe16(excluded->MutableAttribs() + itemattr::kStateWord, 0xFFFF);  // negative state value
    C(2).SetAt(0, 4001, kItemBag, 1);
    ASSERT_EQ(mgr->BuildRecipeList(1, 0, 0), 1);
    const CItem* line = C(15).GetAt(0);
    EXPECT_EQ(line->id, 1002);
    EXPECT_EQ(line->sourceContainer, 3);
    // Both swords have id 1002, so the source slot is what proves that the line stands for the
    // first one.
    EXPECT_EQ(line->sourceSlot, 0);
    // Inlay entries: the sword's inlay count 1 against the records' level.
    CItem* sword = C(3).GetAt(0);
    sword->MutableAttribs()[itemattr::kInlayCount] = 1;
    // The inlay count has moved the sword to the next step, and three ore cover the refining
    // material for it. That gives one line until the gem is added.
    C(2).SetAt(0, 4001, kItemBag, 3);
    EXPECT_EQ(mgr->BuildRecipeList(1, 0, 0), 1);  // the inlay record needs a gem
    C(2).SetAt(1, 4003, kItemBag, 1);
    EXPECT_EQ(mgr->BuildRecipeList(1, 0, 0), 2);  // refine record 1 and inlay record 1
    // Mode 4 shows the materials of the first matching record.
    events.dispatched.clear();
    mgr->SetRecipeSelection(4, 1, 2, 0);  // kind table[2] = 4, level 1, value 1
    mgr->RebuildRecipeList();
    ASSERT_EQ(events.dispatched.size(), 1u);
    EXPECT_EQ(events.dispatched[0].id, 1243u);
    EXPECT_EQ(events.dispatched[0].a, 1);
    EXPECT_EQ(C(14).GetAt(0)->id, 4001);
    EXPECT_EQ(C(14).GetAt(0)->count, 3);
    // Index 15 (kind 14): b above 2 counts as 0, so the record needs value 10.
    events.dispatched.clear();
    // With no matching record the rebuild sends no event at all, so a panel cannot count on a
    // message after every selection.
    mgr->SetRecipeSelection(4, 0, 15, 5);
    mgr->RebuildRecipeList();
    EXPECT_TRUE(events.dispatched.empty());  // no kind-114 record in the demo
}

TEST_F(ItemTest, InlayLevelsAndClassFlags) {
    CItem sword(1002, kItemBag);
    EXPECT_EQ(ItemMgr::GetEnchaseLevel(sword), 0);
    EXPECT_EQ(mgr->GetEnchaseBonus(sword), 0);
    // The inlay count is an index into a list of levels and not the level itself: counts 1, 2 and
    // 3 read the bytes 1, 2 and 0.
    sword.MutableAttribs()[itemattr::kInlayCount] = 2;  // level list 1, byte 2 = 2
    EXPECT_EQ(ItemMgr::GetEnchaseLevel(sword), 2);
    EXPECT_EQ(mgr->GetEnchaseBonus(sword), 120);
    sword.MutableAttribs()[itemattr::kInlayCount] = 1;
    EXPECT_EQ(ItemMgr::GetEnchaseLevel(sword), 1);
    sword.MutableAttribs()[itemattr::kInlayCount] = 3;
    EXPECT_EQ(ItemMgr::GetEnchaseLevel(sword), 0);  // byte 3 of the list is 0
    bytes::StoreLe16(sword.MutableAttribs() + itemattr::kStateWord, 0x20);
    // State word 0x20 brings in the second list, which starts at count 3: count 4 reads byte 4 - 3
    // = 1 and gives level 3.
    sword.MutableAttribs()[itemattr::kInlayCount] = 4;  // second list, byte 1 = 3
    EXPECT_EQ(ItemMgr::GetEnchaseLevel(sword), 3);
    sword.MutableAttribs()[itemattr::kInlayCount] = 3;
    EXPECT_EQ(ItemMgr::GetEnchaseLevel(sword), 0);
    // A count past the end of the lists has to give level 0 and must not be used as an index.
    sword.MutableAttribs()[itemattr::kInlayCount] = 100;
    EXPECT_EQ(ItemMgr::GetEnchaseLevel(sword), 0);
    // Classes by position code; class flags of a recipe record.
    EXPECT_EQ(ItemMgr::GetEquipClass(CItem(2001, kItemBag)), 1);
    EXPECT_EQ(ItemMgr::GetEquipClass(CItem(1002, kItemBag)), -1);  // no flag bit
    EXPECT_EQ(ItemMgr::GetEquipClass(CItem(1003, kItemBag)), 3);   // flag bit 0
    EXPECT_EQ(ItemMgr::GetEquipClass(CItem(2002, kItemBag)), 12);
    EXPECT_EQ(ItemMgr::GetEquipClass(CItem(3001, kItemBag)), -1);
    uint8_t record[136] = {};
    record[117] = 1;  // class 3
    // The flags do not follow one common offset: 117 - 3 is 114 but 135 - 16 is 119. A class
    // number therefore cannot be turned into a position by a single addition.
    record[135] = 1;  // class 16
    EXPECT_TRUE(ItemMgr::IsClassAllowed(3, record, 136));
    EXPECT_TRUE(ItemMgr::IsClassAllowed(16, record, 136));
    EXPECT_FALSE(ItemMgr::IsClassAllowed(0, record, 136));
    EXPECT_FALSE(ItemMgr::IsClassAllowed(17, record, 136));
    // Class 3 has its flag at byte 117, beyond a record of 74 bytes, so the size has to be checked
    // before the flag is read.
    EXPECT_FALSE(ItemMgr::IsClassAllowed(3, record, 74));  // a record without the flags
    EXPECT_FALSE(ItemMgr::IsClassAllowed(3, nullptr, 136));
}

TEST_F(ItemTest, SelectedPet) {
    EXPECT_EQ(mgr->SelectPet(-1), nullptr);
    EXPECT_EQ(mgr->GetSelectedPet(), nullptr);
    C(24).SetAt(2, kPetItemId, kItemBag, 1);
    // The argument is a slot of pet container 24, not an item id. The choice is stored and
    // GetSelectedPet returns it afterwards.
    EXPECT_EQ(mgr->SelectPet(2)->id, kPetItemId);
    EXPECT_EQ(mgr->GetSelectedPet()->id, kPetItemId);
    EXPECT_EQ(mgr->SelectPet(30), nullptr);
}

}  // namespace

namespace {

TEST_F(WorldTest, ArmourLooksAndCostumeLists) {
    // ov_avatararm.bin: 11-byte records, id at 0 and the look at 5.
    Put("resbin/ov_avatararm.bin", worldtest::MakeTable(11, 2, [](int i, uint8_t* r) {
            bytes::StoreLe32(r, static_cast<uint32_t>(2002 + i));
            bytes::StoreLe32(r + 5, static_cast<uint32_t>(141 + i));
        }));
    Put("resbin/ov_avatararmdesc.bin", worldtest::MakeTable(12, 3, [](int i, uint8_t* r) {
            bytes::StoreLe32(r, static_cast<uint32_t>(30001 + i));
            // The look decides the list, not the id: 10109 makes 30001 a special costume outside
            // the second list, 11320 puts 30002 into the second list, and 9999 leaves 30003 an
            // ordinary one.
            const uint32_t looks[] = {10109, 11320, 9999};
            bytes::StoreLe32(r + 5, looks[i]);
        }));
    ItemMgr mgr;
    EXPECT_EQ(mgr.FindAvatarArmLook(2003), 142);
    // A missing id gives 0, so 0 stands for no look.
    EXPECT_EQ(mgr.FindAvatarArmLook(2004), 0);
    // The table is kept: later look-ups need no file.
    std::filesystem::remove(dir_.path() / "resbin/ov_avatararm.bin");
    EXPECT_EQ(mgr.FindAvatarArmLook(2002), 141);
    EXPECT_TRUE(IsSpecialCostume(30001));
    EXPECT_FALSE(IsSecondCostumeList(30001));
    EXPECT_TRUE(IsSecondCostumeList(30002));
    EXPECT_FALSE(IsSpecialCostume(30003));
    EXPECT_FALSE(IsSpecialCostume(30004));
    EXPECT_EQ(mgr.FindAvatarArmDesc(30002), mgr.FindAvatarArmDesc(30002));
    EXPECT_EQ(mgr.FindAvatarArmDesc(1), nullptr);
}

TEST_F(WorldTest, ShortArmourLookTableGivesNoLooks) {
    // The look is a 32-bit value at offset 5 and needs 5 + 4 = 9 bytes. These records hold a
    // matching id but end one byte early, so the table is not used. The repeated look-up must not
    // add a second log entry.
    Put("resbin/ov_avatararm.bin", worldtest::MakeTable(8, 1, [](int, uint8_t* r) { bytes::StoreLe32(r, 2002); }));
    ItemMgr mgr;
    EXPECT_EQ(mgr.FindAvatarArmLook(2002), 0);
    EXPECT_EQ(mgr.FindAvatarArmLook(2002), 0);
    EXPECT_EQ(CountInLog("resbin\\ov_avatararm.bin: record size 8, 9 needed"), 1);
}

}  // namespace
