// Equipment looks: slots to sprite parts, avatar strings, bodies by gender,
// hair frames, mounts, the big-avatar costume sets and the suit look.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/res_table.h"
#include "gfx/avatar_sprite.h"
#include "tests/world/support/actor_fixture.h"
#include "world/item/item_desc.h"

using worldtest::ActorTest;
using worldtest::MakeTable;

namespace {

struct Item {
    int id;
    const char* avatar;
    uint8_t equipType;
    uint8_t hidesHair;
};
// Sorted by id, as the table is searched.
const Item kItems[] = {
    {2863, "", 0, 0},          {5001, "1", 0, 0},    {5002, "0357xyz", 0, 0}, {5003, "884", 0, 0},
    {5004, "1280", 8, 0},      {5005, "77", 0, 1},   {5006, "950", 0, 0},     {5007, "142", 0, 0},
    {20610, "950", 0, 0},      {21857, "61", 0, 0},  {21858, "60", 0, 0},     {21861, "63", 0, 0},
    {21862, "62", 0, 1},       {22947, "942", 0, 0}, {28564, "885", 0, 0},    {29598, "953", 0, 0},
    {29599, "952", 0, 0},      {29614, "951", 0, 0}, {29615, "950", 0, 0},    {29684, "952", 0, 0},
    {29686, "64", 0, 0},       {29688, "885", 0, 0},
};

class ActorLooksTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        if (HasFatalFailure()) return;
        const int n = static_cast<int>(sizeof kItems / sizeof kItems[0]);
        Put("resbin/ov_desc.bin", MakeTable(kItemDescSize, n, [](int i, uint8_t* r) {
                bytes::StoreLe32(r, static_cast<uint32_t>(kItems[i].id));
                memcpy(r + itemdesc::kAvatar, kItems[i].avatar, strlen(kItems[i].avatar));
                r[itemdesc::kEquipType] = kItems[i].equipType;
                r[671] = kItems[i].hidesHair;
            }));
        // The item look table gives item 5006 the body 951.
        Put("resbin/ov_item.bin", MakeTable(219, 1, [](int, uint8_t* r) {
                bytes::StoreLe32(r, 5006);
                bytes::StoreLe32(r + 215, 951);
            }));
        items.reset();
        items = std::make_unique<ItemMgr>();
        items->CreateContainers();
        player = static_cast<PlayerActor*>(mgr->CreateActor(2, kActorPlayer, 141, 0, 0));
    }
    AvatarSprite& S() { return *player->GetSprite(); }
    PlayerActor* player = nullptr;
};

// A look number from a hostile table (a monster's composed looks) beyond
// 21 million: its picture numbers wrap as 32-bit numbers, nothing overflows.
TEST_F(ActorLooksTest, HugeLookNumbersWrapInsteadOfOverflowing) {
    ASSERT_NE(player, nullptr);
    for (int part : {1, 3, 5}) {
        S().SetPartId(part, 65675520);
        EXPECT_EQ(S().GetPartId(part), 65675520);
        S().SetPartId(part, 2147483647);
    }
}

TEST_F(ActorLooksTest, SlotsWithoutPartsAnswerMinusOne) {
    for (int slot : {2, 5, 6, 8}) EXPECT_EQ(player->AvatarChange(slot, 5002, 0), -1) << slot;
    // The weapon slot records its item first, whatever follows.
    player->AvatarChange(3, 5004, 0);
    EXPECT_EQ(player->weaponId, 5004);
}

TEST_F(ActorLooksTest, ItemAvatarStringsGiveParts) {
    struct Row {
        int slot;
        int item;
        int part;
        int id;
    };
    const Row rows[] = {
        {0, 5002, 2, 357},  // a leading 0 is skipped
        {1, 5005, 1, 77},
        {4, 5002, 5, 357},
        {9, 5003, 4, 884},
        {3, 5004, 6, 1280},
    };
    for (const Row& r : rows) {
        player->AvatarChange(r.slot, r.item, 0);
        EXPECT_EQ(S().GetPartId(r.part), r.id) << r.slot;
    }
    EXPECT_TRUE(S().animatedBackpack);
    EXPECT_TRUE(S().animatedWeapon);
    EXPECT_EQ(S().weaponKind, 3);
    // Id 0 clears the part (and the weapon kind).
    player->AvatarChange(3, 0, 0);
    EXPECT_EQ(S().weaponKind, 0);
    player->AvatarChange(0, 0, 0);
    EXPECT_EQ(S().GetPartId(2), 0);
    // An unknown item is logged and leaves the part alone.
    player->AvatarChange(1, 99999, 0);
    EXPECT_EQ(S().GetPartId(1), 77);
    EXPECT_EQ(CountInLog("AvatarChange: cannot find item 99999"), 1);
}

TEST_F(ActorLooksTest, AvatarStringOneTakesTheBaseItemsLook) {
    // The main player wears 5002 whose look-change id is 5001 ("1").
    auto* mp = MakeMainPlayer(1);
    CItem* worn = items->GetContainer(5)->SetAt(1, 5002, 1, 1);
    ASSERT_NE(worn, nullptr);
    bytes::StoreLe32(worn->MutableAttribs() + itemattr::kLookId, 5001);
    mp->AvatarChange(1, 5002, 0);
    EXPECT_EQ(mp->GetSprite()->GetPartId(1), 357);
    // With the given id used as it is, the same happens without the lookup.
    mp->AvatarChange(1, 5005, 1);
    EXPECT_EQ(mp->GetSprite()->GetPartId(1), 77);
}

TEST_F(ActorLooksTest, BodiesByGenderAndTheWorkSuits) {
    EXPECT_EQ(GetBodyTemplateForItem(0, 0), 142);
    EXPECT_EQ(GetBodyTemplateForItem(1, 0), 141);
    EXPECT_EQ(GetBodyTemplateForItem(0, 2863), 952);
    EXPECT_EQ(GetBodyTemplateForItem(0, 2866), 951);
    EXPECT_EQ(GetBodyTemplateForItem(0, 5006), 950);
    EXPECT_EQ(GetBodyTemplateForItem(1, 77777), 141);
    EXPECT_EQ(GetBodyTemplateFromLookTable(0, 5006), 951);
    EXPECT_EQ(GetBodyTemplateFromLookTable(1, 5007), 141);
    EXPECT_EQ(GetWeaponKindOfItem(5004), 3);
    EXPECT_EQ(GetWeaponKindOfItem(77777), 0);
    player->AvatarChange(7, 5006, 0);
    EXPECT_EQ(player->GetTemplate()->id, 950);
    player->ChangeBodyFromItemTable(7, 5006, 0, 0);
    EXPECT_EQ(player->GetTemplate()->id, 951);
    player->storedBodyItem = 5007;
    player->ChangeBodyFromItemTable(7, 5006, 0, 1);
    EXPECT_EQ(player->GetTemplate()->id, 142);
}

TEST_F(ActorLooksTest, HairFrames) {
    player->Attrib().SetValue(41, 5);
    player->Attrib().SetValue(57, 3);
    player->RefreshHairLayer(false);
    EXPECT_EQ(S().GetPartId(3), 35);
    player->RefreshHairLayer(true);
    EXPECT_EQ(S().GetPartId(3), 89);
    player->headCostumeItem = 5005;  // hides the hair
    player->RefreshHairLayer(false);
    EXPECT_EQ(S().GetPartId(3), 89);
    player->headCostumeItem = 0;
    player->States().GetSlot(56)->duration = 1000;
    player->RefreshHairLayer(false);
    EXPECT_EQ(S().GetPartId(3), 0);
    player->States().GetSlot(56)->duration = 0;
    // Restoring puts the hair and the saved face, back, slot 4 and weapon back.
    player->savedFace = 5002;
    player->savedWeapon = 5004;
    player->RestoreLooks();
    EXPECT_EQ(S().GetPartId(3), 35);
    EXPECT_EQ(S().GetPartId(2), 357);
    EXPECT_EQ(S().GetPartId(6), 1280);
}

TEST_F(ActorLooksTest, FirstWingLookTellsTheUiOncePerRole) {
    RoleRecord role;
    ctx.role = &role;
    player->AvatarChange(9, 20610, 0);
    player->AvatarChange(9, 20610, 0);
    ASSERT_EQ(events.uiEvents.size(), 1u);
    EXPECT_EQ(events.uiEvents[0].index, 243);
    EXPECT_EQ(events.uiEvents[0].text, "1");
    EXPECT_EQ(role.GetSetting(328), 1);
}

TEST_F(ActorLooksTest, BigAvatarCostumeSets) {
    // The alternative normal look of set A wears the big look; off gives the
    // set's first normal look, never the alternative.
    player->ToggleBigAvatar(0, 29686, 29684, 29688);
    EXPECT_TRUE(player->IsBigAvatarShown());
    EXPECT_EQ(S().GetPartId(1), 62);
    EXPECT_EQ(player->GetTemplate()->id, 950);
    EXPECT_EQ(S().GetPartId(4), 942);
    player->ToggleBigAvatar(1, 21862, 29615, 22947);
    EXPECT_FALSE(player->IsBigAvatarShown());
    EXPECT_EQ(S().GetPartId(1), 60);
    EXPECT_EQ(player->GetTemplate()->id, 952);
    EXPECT_EQ(S().GetPartId(4), 885);
    // Set B's normal look with off 1 wears set B's first normal look.
    player->ToggleBigAvatar(1, 21857, 29598, 28564);
    EXPECT_EQ(S().GetPartId(1), 61);
    // A big look with off 0, or anything else, changes nothing.
    player->ToggleBigAvatar(0, 21861, 29614, 22947);
    EXPECT_EQ(S().GetPartId(1), 61);
    player->ToggleBigAvatar(0, 1, 2, 3);
    EXPECT_FALSE(player->IsBigAvatarShown());
}

// The big cap of a complete set is the player's head costume: its record
// decides whether the hair shows, while the cap he wears stays remembered
// for the way back; a broken set leaves no costume and brings the hair back.
TEST_F(ActorLooksTest, TheBigCapOfACompleteSetIsTheHeadCostume) {
    player->Attrib().SetValue(41, 5);
    player->Attrib().SetValue(57, 3);
    player->savedHat = 21858;
    player->AvatarChange(1, 21858, 0);
    player->RefreshHairLayer(false);
    ASSERT_EQ(S().GetPartId(3), 35);
    struct Step {
        const char* what;
        int32_t cap, suit, wing;
        int result;
        int32_t costume;
        int hair, capPart;
    } const steps[] = {
        {"set A", 21858, 29599, 28564, 1, 21862, 89, 62},  // the big cap (62) hides the hair
        {"a broken set", 21862, 29615, 22947 + 1, 0, 0, 35, 60},  // the normal cap (60) and the hair again
        {"set B", 21857, 29598, 28564, 1, 21861, 35, 63},  // set B's big cap leaves the hair
    };
    for (const Step& s : steps) {
        EXPECT_EQ(mgr->CheckBigAvatar(player, s.cap, s.suit, s.wing), s.result) << s.what;
        player->RefreshHairLayer(false);
        EXPECT_EQ(player->headCostumeItem, s.costume) << s.what;
        EXPECT_EQ(player->savedHat, 21858) << s.what;
        EXPECT_EQ(S().GetPartId(3), s.hair) << s.what;
        EXPECT_EQ(S().GetPartId(1), s.capPart) << s.what;
    }
}

TEST_F(ActorLooksTest, SuitLookAndMounts) {
    player->AvatarChange(1, 5005, 0);
    player->SetSuitLook(5006, "TFX9163.eff", 5000);
    EXPECT_STREQ(player->GetSuitLookEffect(), "TFX9163.eff");
    player->ApplyTransformBody();
    EXPECT_EQ(S().GetPartId(1), 0);
    EXPECT_EQ(player->GetTemplate()->id, 950);
    player->SetStallState(kStallOpen, "店");
    player->SetMount(2001, 0, false);
    EXPECT_EQ(player->GetMountId(), 2001);
    EXPECT_EQ(S().GetPartId(7), 7);
    EXPECT_EQ(S().baseAction, kActionStand);
    player->SetMount(0, 0, false);
    EXPECT_EQ(player->GetMountId(), 0);
    EXPECT_EQ(S().GetPartId(7), 0);
    EXPECT_EQ(S().baseAction, kActionSit);
}

TEST_F(ActorLooksTest, RebuildingTheSprite) {
    Actor* m = mgr->CreateActor(3, kActorMonster, 2001, 0, 0);
    EXPECT_EQ(m->RebuildAvatarFromTemplate(7), 0);  // the current one
    EXPECT_EQ(m->RebuildAvatarFromTemplate(301), 1);
    EXPECT_EQ(m->GetTemplate()->id, 301);
    EXPECT_EQ(m->RebuildAvatarFromMonster(2001, 0), 1);
    EXPECT_EQ(m->GetTemplate()->id, 7);
    auto* monster = static_cast<MonsterActor*>(m);
    EXPECT_EQ(monster->AvatarChange(3, 15), 1);
    EXPECT_EQ(m->GetSprite()->GetPartId(3), 15);
    monster->AvatarChange(6, 5004);
    EXPECT_EQ(m->GetSprite()->weaponKind, 3);
    monster->AvatarChange(6, 0);
    EXPECT_EQ(m->GetSprite()->weaponKind, 0);
    monster->AvatarChange(2, 424242);
    EXPECT_EQ(CountInLog("Monster AvatarChange: cannot find item 424242"), 1);
}

}  // namespace
