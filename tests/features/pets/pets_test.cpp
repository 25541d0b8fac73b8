// The pet modules on a game data over the demo tables: the butler's care
// pass on a fake clock, the wake list and arousal dialog from server bodies
// to request bytes, the circle's answers and requests, and foster PVP's
// password bytes and cost table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/pets/foster_pvp.h"
#include "features/pets/pet_circle.h"
#include "features/pets/pet_data.h"
#include "features/pets/pet_grow.h"
#include "features/pets/pet_wake.h"
#include "net/game_recorder.h"
#include "net/net_client.h"
#include "net/requests/request_writer.h"
#include "gameapi/game_api.h"
#include "net/secu_lock.h"
#include "gameapi/ui_event_fire.h"
#include "platform/clock.h"
#include "tests/core/core_test_util.h"
#include "tests/features/feature_msg_fixture.h"
#include "ui/script/script_host.h"
#include "ui/widget/prop_value.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_loader.h"
#include "tests/features/social/social_test_support.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/input_mgr.h"
#include "world/skill/rpg_attrib.h"

namespace pets_test {

using worldmsg::Body;

using featuretest::Sent;

// Growth rows exist for both species, but only kMount's row seats several riders; 1001 serves
// below as a species with no row. kPetActor is the world actor's id, separate from the pet's bag
// slot and from its species.
constexpr int kSpecies = 2003, kMount = 2004, kPetActor = 900;
// The hunger test expects kFood1 at hunger 3, kFood2 at 26, kFood4 at 75 and kFood8 at 76 and
// above.
constexpr int kFood1 = 3031, kFood2 = 3032, kFood4 = 3034, kFood8 = 3038;

// Holds the five pet modules as members and installs them in the game data, so a test can reach
// one module by a server body (Send), a script call (Eval) or a direct call. Results are read back
// from the recorded side: SentOf gives the request records of one message, Ui the fired UI events,
// and events.lines the texts told to the player.
class PetsTest : public featuretest::FeatureMsgTest {
protected:
    // The base fixture goes first because it prepares the game data that the modules are installed
    // in. The fake clock is set before InstallModules, so the modules never meet the real time.
    void SetUp() override {
        FeatureMsgTest::SetUp();
        platform::SetClock(&clock);
        InstallModules({&grow, &sprite, &arousal, &circle, &foster});
    }
    // The base tears down while the fake clock still answers. The clock pointer must then be
    // reset, since the clock is a member and dies with the fixture.
    void TearDown() override {
        FeatureMsgTest::TearDown();
        platform::SetClock(nullptr);
    }
    // A pet of the species in a pet slot, with its identity and stats.
    CItem* Pet(int slot, int monster = kSpecies, int hunger = 0, int trust = 100, int life = 100, int maxLife = 100) {
        // SetAt puts a fresh record in the slot, so calling Pet again for the same slot replaces
        // the earlier pet. The loops below rely on this to start each case from known bytes.
        CItem* p = C(pets::kPetBag).SetAt(slot, kPetItemId, kItemBag, 1);
        uint8_t* a = p->MutableAttribs();
        bytes::StoreLe32(a + petrec::kTemplate, static_cast<uint32_t>(monster));
        // The level follows the slot, so pets can be told apart: slot 2 has level 12, which the
        // console test expects in its text.
        a[petrec::kLevel] = static_cast<uint8_t>(10 + slot);
        a[petrec::kHunger] = static_cast<uint8_t>(hunger);
        a[petrec::kTrust] = static_cast<uint8_t>(trust);
        bytes::StoreLe32(a + pets::kCurLife, static_cast<uint32_t>(life));
        bytes::StoreLe32(a + pets::kMaxLife, static_cast<uint32_t>(maxLife));
        bytes::StoreLe32(a + pets::kCurMana, 100);
        bytes::StoreLe32(a + pets::kMaxMana, 100);
        // The two identities also follow the slot: slot 0 gets 1000 and 2000. The circle tests put
        // the same pair in a hole's entry to say that this very pet is loaded, so changing these
        // bases breaks them.
        bytes::StoreLe32(a + pets::kIdentity1, static_cast<uint32_t>(1000 + slot));
        bytes::StoreLe32(a + pets::kIdentity2, static_cast<uint32_t>(2000 + slot));
        std::snprintf(reinterpret_cast<char*>(a + petrec::kName), petrec::kNameSize, "pet%d", slot);
        return p;
    }
    // The pet out in the world and selected.
    void CallOut(int slot) {
        // Selecting the record and having the pet out are separate states, and both are set here.
        // The actor's type is kSpecies whatever species the record names. Tests call this in a
        // loop, so CreateActor must also return an actor when the id already exists. A failed
        // ASSERT leaves only this helper, not the calling test.
        g_pItemMgr->SelectPet(slot);
        ASSERT_NE(data_->actorMgr()->CreateActor(kPetActor, kActorPet, 7, 0, 0), nullptr);
        data_->actorMgr()->FindActor(kPetActor)->SetTypeId(kSpecies);
        me->SetPetActor(kPetActor);
    }
    CItem* Bag(int slot, int id, int count = 1) { return C(pets::kBag).SetAt(slot, id, kItemBag, count); }
    // Counts the lines equal to the text since the list was last cleared. Most callers never clear
    // it, so their expected numbers are running totals over the test.
    int Lines(const char* text) const {
        int n = 0;
        for (const auto& l : events.lines) n += l.text == text;
        return n;
    }
    std::string Eval(const std::string& expr) { return socialtest::ScriptText(*data_->scriptHost(), expr); }

    // Declared before the modules, and so destroyed after them: members go in reverse order of
    // declaration.
    platform::ManualClock clock;
    PetGrowMgr grow;
    PetSprite sprite;
    PetArousal arousal;
    PetCircle circle;
    FosterPvp foster;
};

using Bytes = std::vector<uint8_t>;

// ---- growth tables and butler ---------------------------------------------------------------

TEST_F(PetsTest, GrowthRecordsAnswerLooksKindsAndFruitCaps) {
    PetGrowLooks looks;
    ASSERT_TRUE(Features().FindPetGrow(kSpecies, looks));
    EXPECT_EQ(looks.rideLook[0], 7);
    EXPECT_EQ(looks.transformItem, 14978);
    // A species without a growth row is reported by the return value, which callers have to check
    // before they read looks.
    EXPECT_FALSE(Features().FindPetGrow(1001, looks));
    EXPECT_TRUE(grow.IsMultiRiderMount(kMount));
    EXPECT_FALSE(grow.IsMultiRiderMount(kSpecies));
    // The two caps differ, 50 and 30, so a mix-up between them shows. The next check asks the
    // interface with true and must get the second one.
    EXPECT_EQ(grow.GetLovePPMaxPoints(), 50);
    EXPECT_EQ(grow.GetHolyPPMaxPoints(), 30);
    EXPECT_EQ(Features().GetPetFruitMaxPoints(true), 30);
}

// Riding together is offered while the selected pet's monster has a growth
// row of several riders; the egg's own item id is the same for every pet.
TEST_F(PetsTest, RidingTogetherIsOfferedForTheSelectedPetsMultiRiderRow) {
    // CanInviteHorse comes from the game API table, which has to be registered on this script host
    // before the expression can run.
    RegisterGameApiTable(*data_->scriptHost());
    struct Case {
        int monster;
        const char* offered;
    } cases[] = {{kMount, "1"}, {kSpecies, "0"}, {1001, "0"}};
    for (const Case& c : cases) {
        // Each round overwrites the record in slot 0 and then selects it, so the answer has to
        // come from the species now in the record and not from an earlier round.
        Pet(0, c.monster);
        g_pItemMgr->SelectPet(0);
        EXPECT_EQ(Eval("CanInviteHorse()"), c.offered) << c.monster;
    }
}

// The cases sit on the edges of the grades: hunger 2 uses nothing and 3 is the first to eat, while
// 75 still takes kFood4 and 76 already takes kFood8. 255 is the largest value the hunger byte can
// hold.
TEST_F(PetsTest, HungerPicksTheFoodOfItsGrade) {
    struct Case {
        int hunger, food;
    } cases[] = {{2, 0}, {3, kFood1}, {26, kFood2}, {75, kFood4}, {76, kFood8}, {255, kFood8}};
    // All four foods lie in bag slots 0 to 3, so the choice can only come from the hunger and not
    // from what happens to be in the bag. The inline array is a compound literal, which C++
    // compilers accept as an extension.
    for (int i = 0; i < 4; ++i) Bag(i, (int[]){kFood1, kFood2, kFood4, kFood8}[i]);
    for (const Case& c : cases) {
        sent.clear();
        Pet(0, kSpecies, c.hunger);
        CallOut(0);
        // Twenty seconds pass before each case, so that the care given in the case before does not
        // hold this one back. The pass takes milliseconds while the clock counts microseconds,
        // hence the division by 1000.
        clock.AdvanceMs(20000);
        grow.CarePass(clock.NowUs() / 1000);
        const auto uses = SentOf(23);
        // The case without food leaves here, since there is no request whose bytes could be read
        // below.
        if (!c.food) {
            EXPECT_TRUE(uses.empty()) << c.hunger;
            continue;
        }
        ASSERT_EQ(uses.size(), 1u) << c.hunger;
        // Byte 2 of the use request is the bag slot, not the item id, so the id is looked up in
        // the bag. For hunger 26 the byte must be 1, the slot that holds kFood2.
        EXPECT_EQ(C(pets::kBag).GetAt(uses[0].rec[2])->id, c.food) << c.hunger;
    }
}

// The comparison is strict: 49 of 100 takes the medicine and exactly 50 does not. With a maximum
// of 0 there is no half to compare with, so neither life 0 nor life -5 may use anything. Hunger
// stays 0, so no food request can blur the count.
TEST_F(PetsTest, LifeBelowHalfTakesMedicineAndAZeroMaximumIsSkipped) {
    Bag(0, petgrow::kLifeMedicine);
    struct Case {
        int life, max;
        bool used;
    } cases[] = {{49, 100, true}, {50, 100, false}, {0, 0, false}, {-5, 0, false}};
    for (const Case& c : cases) {
        sent.clear();
        Pet(0, kSpecies, 0, 100, c.life, c.max);
        CallOut(0);
        clock.AdvanceMs(20000);
        grow.CarePass(clock.NowUs() / 1000);
        EXPECT_EQ(SentOf(23).size(), c.used ? 1u : 0u) << c.life << "/" << c.max;
    }
}

TEST_F(PetsTest, MissingMedicineRemindsOncePerThreeMinutesAndLowTrustOncePerTen) {
    Pet(0, kSpecies, 0, 20, 10, 100);
    CallOut(0);
    // The start lies 200 s in, longer than the 180 s between reminders, so the very first pass may
    // already speak.
    clock.AdvanceMs(200000);
    // One pass per second at 0 to 599 s after the start. The life reminder comes at 0, 180, 360
    // and 540 s, which makes four; the trust reminder comes at 0 s, and its next turn at 600 s is
    // just outside the loop. The bag is empty, so no use request may go out.
    for (int s = 0; s < 600; ++s) {
        grow.CarePass(static_cast<uint32_t>(clock.NowUs() / 1000));
        clock.AdvanceMs(1000);
    }
    EXPECT_EQ(Lines(petgrow::kNoFood), 4) << "life care every 180 s over ten minutes";
    EXPECT_EQ(Lines(petgrow::kLowTrust), 1);
    EXPECT_TRUE(SentOf(23).empty());
}

// Food for the hungriest grade is in the bag throughout, so a missing request cannot be blamed on
// missing food. The pet is hungry at 80 when called out, but the pass must read the record that is
// in the slot when it runs.
TEST_F(PetsTest, TheCarePassFindsThePetAgainEachTime) {
    Bag(0, kFood8);
    Pet(0, kSpecies, 80);
    CallOut(0);
    clock.AdvanceMs(20000);
    // The item is replaced between passes (an item message): the new one counts.
    Pet(0, kSpecies, 1);
    grow.CarePass(static_cast<uint32_t>(clock.NowUs() / 1000));
    EXPECT_TRUE(SentOf(23).empty());
    // Now the record is hungry again and still selected, but no actor is out, and that alone must
    // stop the care.
    me->SetPetActor(0);
    Pet(0, kSpecies, 80);
    clock.AdvanceMs(20000);
    grow.CarePass(static_cast<uint32_t>(clock.NowUs() / 1000));
    EXPECT_TRUE(SentOf(23).empty()) << "no pet out";
}

TEST_F(PetsTest, ButlerTimeText) {
    // The timer is in seconds. Whole days and hours are shown and the remaining 10 seconds are
    // dropped. The tooltip asked for through the hub must give the same text as the direct call.
    me->ServiceTimers().Set(CServiceTimers::kPetButler, 2 * 86400 + 5 * 3600 + 10);
    EXPECT_EQ(grow.FormatButlerTime(), "宠物管家剩余时间: 2天5小时");
    std::string tip;
    EXPECT_TRUE(hub.GetTypeText(petgrow::kTooltipType, 0, tip));
    EXPECT_EQ(tip, "宠物管家剩余时间: 2天5小时");
}

// ---- wake, sprite, arousal ---------------------------------------------------------------------

Body WakeList(std::vector<std::pair<int, int32_t>> offers, int count = -1) {
    // Builds the wake message: a count byte, then five bytes per offer, the pet slot and a 32-bit
    // price. Offer i starts at 1 + 5 * i, so the price of offer 1 is at byte 7. A count of 0 or
    // more replaces the real one, which lets a test announce more offers than the body carries.
    Body b(1 + 5 * static_cast<int>(offers.size()));
    b.U8(0, count < 0 ? static_cast<int>(offers.size()) : count);
    for (size_t i = 0; i < offers.size(); ++i) b.U8(1 + 5 * static_cast<int>(i), offers[i].first).I32(2 + 5 * static_cast<int>(i), offers[i].second);
    return b;
}

// Walks one list through its life: three offers arrive, waking is tried at the price and one below
// it, and then new pet data removes an offer. WakePet only sends a request; the list changes when
// the server's data arrives.
TEST_F(PetsTest, WakeListOffersCopiesAndWakingNeedsTheMoney) {
    Pet(0);
    Pet(1);
    Pet(3);
    Send(56, WakeList({{0, 100}, {1, 200}, {3, 50}}));
    // The second number is the count of offers now in the list.
    EXPECT_EQ(Ui(100).back(), "0,3");
    std::string name;
    int32_t price = 0;
    ASSERT_TRUE(sprite.GetPetItemInfo(1, name, price));
    EXPECT_EQ(price, 200);
    // Money equal to the price is enough. The request is 4 followed by the pet's slot.
    g_pItemMgr->SetMoney(200, 0, -1);
    sprite.WakePet(1);  // exactly the price
    ASSERT_EQ(SentOf(43).size(), 1u);
    EXPECT_EQ(SentOf(43)[0].Head(2), (Bytes{4, 1}));
    // One coin short: the request count stays at 1 and the player is told once.
    g_pItemMgr->SetMoney(199, 0, -1);
    sprite.WakePet(1);
    EXPECT_EQ(SentOf(43).size(), 1u);
    EXPECT_EQ(Lines(petwake::kNoMoney), 1);
    // The pet's new data removes its offer and closes the list up.
    Body data(3 + pets::kBlockSize);
    // The answer carries 4, the pet slot at byte 2 and a whole pet block from byte 3 on, so the
    // offsets inside the record are shifted by 3. Only the species is set, which is enough to see
    // that the record was replaced.
    data.U8(0, 4).U8(2, 1).I32(3 + petrec::kTemplate, kMount);
    Send(43, data);
    EXPECT_EQ(pets::PetView(pets::PetAt(1)).monster(), kMount);
    EXPECT_EQ(Ui(100).back(), "1,2");
    // The offers were for pet slots 0, 1 and 3. With slot 1 gone, list position 1 holds the offer
    // for slot 3, so a list position and a pet slot are no longer the same number.
    EXPECT_EQ(C(pets::kWakeList).GetAt(1)->sourceSlot, 3);
    // A pet without an offer changes, and the list hears nothing.
    Pet(2);
    // The number of events is compared rather than the last text, because a repeated event with
    // the same text would otherwise go unnoticed.
    const size_t before = Ui(100).size();
    data.U8(2, 2);
    Send(43, data);
    EXPECT_EQ(Ui(100).size(), before);
}

// The count byte is not believed beyond the data: 255 with two offers in the body reads two.
// Twelve real offers are cut to ten, the size of the list. Offers for the same pet slot are
// counted separately, not merged.
TEST_F(PetsTest, WakeCountClampsToTheListAndTheEntriesPresent) {
    Pet(0);
    Send(56, WakeList({{0, 1}, {0, 2}}, 255));
    EXPECT_EQ(Ui(100).back(), "0,2");
    std::vector<std::pair<int, int32_t>> many(12, {0, 5});
    Send(56, WakeList(many));
    EXPECT_EQ(Ui(100).back(), "0,10");
}

// A shorter list leaves no offer behind it, down to the tenth slot; an
// offer naming an empty pet slot wakes nothing (never the pet in slot 0).
TEST_F(PetsTest, ANewWakeListLeavesNoOldOfferAndAMissingPetWakesNothing) {
    // Fills each list position first, so that anything the shorter list fails to clear will show
    // up in the loop below.
    std::vector<std::pair<int, int32_t>> full;
    for (int slot = 0; slot < pets::kPetSlots; ++slot) {
        Pet(slot);
        full.push_back({slot, 100 + slot});
    }
    Send(56, WakeList(full));
    ASSERT_EQ(C(pets::kWakeList).CountFilled(), pets::kPetSlots);
    // The pet goes before the list that names it arrives. Its offer still takes a list position,
    // so the count is 2, but asking for its name and price fails.
    C(pets::kPetBag).RemoveAt(5);
    Send(56, WakeList({{1, 10}, {5, 20}}));
    EXPECT_EQ(Ui(100).back(), "0,2");
    EXPECT_EQ(C(pets::kWakeList).CountFilled(), 2);
    for (int slot = 2; slot < C(pets::kWakeList).GetCapacity(); ++slot)
        EXPECT_EQ(C(pets::kWakeList).GetAt(slot), nullptr) << slot;
    // 1000 covers both prices, so a refusal below cannot come from the money.
    g_pItemMgr->SetMoney(1000, 0, -1);
    std::string name;
    int32_t price = 0;
    EXPECT_FALSE(sprite.GetPetItemInfo(1, name, price));
    // Position 1 names the missing pet and position 9 has no offer. Position 0 then works, and its
    // request carries pet slot 1, taken from the offer and not from the position.
    sprite.WakePet(1);
    sprite.WakePet(9);
    EXPECT_TRUE(SentOf(43).empty());
    sprite.WakePet(0);
    ASSERT_EQ(SentOf(43).size(), 1u);
    EXPECT_EQ(SentOf(43)[0].Head(2), (Bytes{4, 1}));
}

// The arousal dialog's "清空" empties its one slot.
TEST_F(PetsTest, TheArousalClearEmptiesTheSlot) {
    Bag(4, 1010);
    // The dialog slot holds its own item, linked to bag slot 4. Clearing must remove this one and
    // leave the bag's item where it is.
    C(pets::kArousal).SetAt(0, 1010, kItemDialog8, 1)->LinkSource(pets::kBag, 4);
    Eval("ClearArousalPack()");
    EXPECT_EQ(C(pets::kArousal).CountFilled(), 0);
    EXPECT_EQ(C(pets::kBag).GetAt(4)->id, 1010);
}

TEST_F(PetsTest, SpriteChangeGoldenBytesAndCheck) {
    Pet(2);
    CallOut(2);
    // tostring turns the Lua boolean into text, which is what Eval hands back.
    EXPECT_EQ(Eval("tostring(CanPetSpriteBeChanged())"), "true");
    Eval("PetChangeSprite()");
    ASSERT_EQ(SentOf(90).size(), 1u);
    EXPECT_EQ(SentOf(90)[0].Head(7), (Bytes{17, 1, 2, 0, 0, 0, 0}));
    // Only the actor's type changes here, not the record, and the answer turns to false. So the
    // check looks at the actor in the world as well as at the pet in the bag.
    data_->actorMgr()->FindActor(kPetActor)->SetTypeId(kMount);
    EXPECT_EQ(Eval("tostring(CanPetSpriteBeChanged())"), "false");
}

// Each step removes one obstacle and expects the next one to be named: an empty slot, then item
// 1001, which cannot be upgraded, then item 1010, which goes out. The check that kNotUpgradable is
// still 0 after the first call proves that the empty slot stops everything else.
TEST_F(PetsTest, ArousalChecksTheEmptySlotFirstThenTheItemThenTheBag) {
    Eval("SendArousalPkg()");
    EXPECT_EQ(Lines(petwake::kNoItem), 1);
    EXPECT_EQ(Lines(petwake::kNotUpgradable), 0);
    C(pets::kBag).SetAt(4, 1001, kItemBag, 1);
    C(pets::kArousal).SetAt(0, 1001, kItemDialog8, 1)->LinkSource(pets::kBag, 4);
    Eval("SendArousalPkg()");
    EXPECT_EQ(Lines(petwake::kNotUpgradable), 1);
    C(pets::kBag).SetAt(4, 1010, kItemBag, 1);
    C(pets::kArousal).SetAt(0, 1010, kItemDialog8, 1)->LinkSource(pets::kBag, 4);
    Eval("SendArousalPkg()");
    ASSERT_EQ(SentOf(43).size(), 1u);
    // The request names the source the dialog slot is linked to, bag slot 4 and its pack type, and
    // not the dialog slot itself.
    EXPECT_EQ(SentOf(43)[0].Head(3), (Bytes{6, 4, static_cast<uint8_t>(ContainerToPackType(pets::kBag))}));
    // Fills each free bag slot and leaves slot 4 alone, so the linked item stays valid and the
    // full bag is the only thing that has changed since the request that went out.
    for (int i = 0; i < C(pets::kBag).GetCapacity(); ++i)
        if (!C(pets::kBag).GetAt(i)) C(pets::kBag).SetAt(i, 3001, kItemBag, 1);
    Eval("SendArousalPkg()");
    EXPECT_EQ(Lines(petwake::kBagFull), 1);
    EXPECT_EQ(SentOf(43).size(), 1u);
}

TEST_F(PetsTest, ArousalSlotFromTheServerAndItsChances) {
    Send(43, Body(1).U8(0, 5));
    EXPECT_EQ(Ui(251).back(), "1,0");
    EXPECT_EQ(Ui(252).back(), "0,0");
    // An equipment-bag item: the first unlocked copy; the later record (chance 120) wins.
    C(pets::kEquipBag).SetAt(2, 1010, kItemBag, 1);
    // The server names the item by its id alone, and the client has to find a copy. The dialog
    // slot ends up linked to where that copy lies, slot 2 of the equipment bag.
    Send(43, Body(6).U8(0, 6).U8(2, 1).U16(4, 1010));
    ASSERT_NE(C(pets::kArousal).GetAt(0), nullptr);
    EXPECT_TRUE(C(pets::kArousal).GetAt(0)->IsLinkedTo(pets::kEquipBag, 2));
    // The record's chance of 120 is shown as 100.
    EXPECT_EQ(Ui(252).back(), "100,0,5");
    // With 0xFE in byte 1 the same message empties the slot, and the displayed chances go back to
    // zero.
    Send(43, Body(2).U8(0, 6).U8(1, 0xFE));
    EXPECT_EQ(C(pets::kArousal).GetAt(0), nullptr);
    EXPECT_EQ(Ui(252).back(), "0,0,0");
}

// The circle's identity and the property lock keep their own bytes: an
// identity whose low word has the lock bits set reads as unlocked, and the
// server's lock bits leave the identity as it was.
TEST_F(PetsTest, ThePetsIdentityAndItsLockWordDoNotShareBytes) {
    // The lock state lives outside the fixture, so it is cleared at the end of the test to keep it
    // from reaching the next one.
    SecuLock().hasLock = true;
    CItem* pet = Pet(0);
    uint8_t* a = pet->MutableAttribs();
    // The low word of 0x1C000 is 0xC000, with both upper bits set. If the lock were read from the
    // identity's bytes, this pet would come out as locked.
    bytes::StoreLe32(a + pets::kIdentity1, 114688);  // 0x1C000
    bytes::StoreLe32(a + pets::kIdentity2, 0xC000C000);
    EXPECT_EQ(GetItemLockFlags(pets::kPetBag, 0), 0);
    bytes::StoreLe16(a + petrec::kLockWord, 0x8000);
    EXPECT_EQ(GetItemLockFlags(pets::kPetBag, 0), 0x8000);
    const pets::PetView v(pet);
    EXPECT_EQ(v.identity1(), 114688);
    // Compared as unsigned because the top bit is set. The bonus check below makes sure that
    // neither the identities nor the lock word spilled into the bonus bytes.
    EXPECT_EQ(static_cast<uint32_t>(v.identity2()), 0xC000C000u);
    EXPECT_EQ(v.bonus(1).quality, 0);
    ClearSecuLockState();
}

// ---- pet circle --------------------------------------------------------------------------------

// A circle state {level, attr, count, value, entries {hole, id1, id2, monster}}.
Body Circle(int op, int level, int attr, int32_t value, std::vector<std::vector<int>> entries, int blessing = 0,
            uint16_t result = 0) {
    // Lays out a circle answer: the result at 0, the operation at 2 and the circle block from 3.
    // Inside it are the level, attribute, count and value, then entries of 13 bytes from byte 11,
    // so entry 1 starts at 24. The body keeps its full size however few entries it has, and the
    // blessing follows right after the circle block.
    Body b(3 + petcircle::kCircleSize + petcircle::kBlessingSize);
    b.U16(0, result).U8(2, op).U8(3, level).U16(4, attr).U8(6, static_cast<int>(entries.size())).I32(7, value);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int at = 3 + 8 + 13 * static_cast<int>(i);
        b.U8(at, entries[i][0]).I32(at + 1, entries[i][1]).I32(at + 5, entries[i][2]).I32(at + 9, entries[i][3]);
    }
    b.U16(3 + petcircle::kCircleSize, blessing);
    return b;
}

// Hands the body straight to the handler. The same body sent as message 90 needs a leading 26,
// which the handler does not expect.
void Sub26(worldmsg::WorldMsgTest&, PetCircle& c, const Body& b) { c.HandleCircleMessage(b.data(), b.size()); }

// PetCircleIsCanLoad answers 0 for a refusal, with a line saying why, 1 for a hole that holds a
// pet and 2 for an open, empty one. At level 2, hole 3 is not yet open.
TEST_F(PetsTest, CircleRefusalsAndLoadAnswers) {
    Pet(0);
    Pet(1);
    Pet(2)->MutableAttribs()[petrec::kUnhatched] = 1;
    Sub26(*this, circle, Circle(1, 2, 0, 30, {{0, 1000, 2000, kSpecies}}));
    EXPECT_EQ(circle.PetCircleIsCanLoad(3), 0);
    EXPECT_EQ(events.lines.back().text, "该孔位没有激活");
    EXPECT_EQ(circle.PetCircleIsCanLoad(0), 1);
    EXPECT_EQ(circle.PetCircleIsCanLoad(1), 2);
    // Three pets, one loaded, one unhatched: index 0 loads pet 1, index 1 unloads.
    circle.LoadPetCircle(0, 0);
    ASSERT_EQ(SentOf(90).size(), 1u);
    // Index 0 skips the loaded pet in slot 0, so the request carries hole 0 and pet slot 1.
    EXPECT_EQ(SentOf(90)[0].Head(4), (Bytes{26, 4, 0, 1}));
    circle.LoadPetCircle(0, 1);
    ASSERT_EQ(SentOf(90).size(), 2u);
    EXPECT_EQ(SentOf(90)[1].Head(3), (Bytes{26, 5, 0}));
    // The pet in slot 0 counts as loaded because its two identities, 1000 and 2000, match the
    // entry in hole 0.
    EXPECT_TRUE(Features().IsPetOnCircle(0));
    EXPECT_FALSE(Features().IsPetOnCircle(1));
    std::string name;
    EXPECT_FALSE(circle.GetPetNameAt(0, name)) << "loaded";
    EXPECT_FALSE(circle.GetPetNameAt(2, name)) << "unhatched";
    EXPECT_TRUE(circle.GetPetNameAt(1, name));
    EXPECT_EQ(name, "pet1");
    // The window's rows (kind 196) are LoadPetCircle's indexes: pet 1, then unload.
    ListRow row;
    ASSERT_TRUE(Features().GetListRow(196, 0, row));
    EXPECT_STREQ(row.text[0], "pet1");
    EXPECT_EQ(row.number[0], 1);
    // Starts from a blank row, so text left by the row before cannot satisfy the checks.
    row = ListRow();
    ASSERT_TRUE(Features().GetListRow(196, 1, row));
    EXPECT_STREQ(row.text[0], "卸载");
    EXPECT_EQ(row.number[0], -1);
    EXPECT_FALSE(Features().GetListRow(196, 2, row));
    EXPECT_FALSE(Features().GetListRow(196, -1, row));
    // Not activated, and a blessing running.
    Sub26(*this, circle, Circle(1, 0, 0, 0, {}));
    EXPECT_EQ(circle.PetCircleIsCanLoad(0), 0);
    EXPECT_EQ(events.lines.back().text, "请先激活法阵");
    // Hole 1 was open and empty at this same level before, so the refusal comes from the blessing
    // value of 1 alone.
    Sub26(*this, circle, Circle(1, 2, 0, 0, {}, 1));
    EXPECT_EQ(circle.PetCircleIsCanLoad(1), 0);
    EXPECT_EQ(events.lines.back().text, "加持过程中不能装载/卸载宠物");
}

// The console's "//petstate" reaches this module: the selected pet's
// values, each attribute its second byte over its base value.
TEST_F(PetsTest, TheConsoleDescribesTheSelectedPet) {
    // The command counts as handled even with no pet selected; the player is told so in a line.
    ASSERT_TRUE(Features().PetStateCommand(""));
    ASSERT_FALSE(events.lines.empty());
    EXPECT_EQ(events.lines.back().text, "当前没有带宠物!");
    uint8_t* a = Pet(2, kSpecies, 40, 90)->MutableAttribs();
    // Strength reads 1 * 256 + 5 = 261 and spirit 2 * 256 + 7 = 519. The second bytes are indexed
    // in the order of the printed attributes, where spirit is number 4, while its base sits in
    // value 3, so the two indexes must not be mixed.
    a[petrec::kSecondBytes + 0] = 1;
    a[petrec::kPairs + 1] = 5;                  // strength's base
    a[petrec::kSecondBytes + 4] = 2;
    a[petrec::kValues + 4 * 3] = 7;             // spirit's base, the low byte of value 3
    bytes::StoreLe32(a + petrec::kValues + 4 * 4, 0x1FF);  // dexterity: only the low byte counts
    g_pItemMgr->SelectPet(2);
    ASSERT_TRUE(Features().PetStateCommand(""));
    EXPECT_EQ(events.lines.back().text,
              "等级 12\n饥饿 40\n信赖 90\n力量 261\n智慧 0\n体质 0\n敏捷 0\n精神 519\n灵巧 255");
}

TEST_F(PetsTest, CentreBonusAndHolesOutOfRange) {
    Pet(0);
    // k1..k4 = 5, 0, 2, 1, value 30, centre level 10: (30 + 20 + 0 + 5) / 10 = 5.
    Sub26(*this, circle, Circle(1, 1, 0, 30, {{0, 1000, 2000, kSpecies}, {5, 1, 1, kMount}, {200, 2, 2, kMount}}));
    int32_t value = 0, bonus = 0;
    std::string attr;
    ASSERT_TRUE(circle.GetHasCenterPet(false, value, attr, bonus));
    EXPECT_EQ(value, 30);
    EXPECT_EQ(attr, "全部");
    // 55 / 10 in whole numbers gives 5; the fraction is dropped.
    EXPECT_EQ(bonus, (30 * 1 + 10 * 2 + 0 + 5) / 10);
    // The entries for holes 5 and 200 had to be thrown away, since holes run from 0 to 4. Nothing
    // may land in another hole either.
    for (int h = 0; h < 5; ++h) EXPECT_EQ(circle.holeMonster(h), h == 0 ? kSpecies : 0) << h;
    EXPECT_EQ(Features().GetPetCircleMonster(0), kSpecies);
    // A failed result changes nothing; a loaded count above five reads five.
    Sub26(*this, circle, Circle(1, 3, 1, 99, {}, 0, 1));
    EXPECT_EQ(circle.own().circleValue, 30);
    Body many = Circle(1, 5, 1, 1, {});
    // Overwrites the count byte after the body is built, so it claims nine entries; five is the
    // number of holes.
    many.U8(6, 9);
    Sub26(*this, circle, many);
    EXPECT_EQ(circle.own().loadedCount, 5);
}

TEST_F(PetsTest, CircleAndFosterArriveThroughMessage90) {
    Body circleMsg = Circle(1, 2, 1, 30, {});
    // Message 90 is shared, and its first byte picks the module: 26 goes to the circle, and 12 in
    // the next body goes to foster PVP.
    circleMsg.bytes().insert(circleMsg.bytes().begin(), 26);
    Send(90, circleMsg);
    EXPECT_EQ(circle.own().level, 2);
    EXPECT_EQ(circle.own().circleValue, 30);
    Send(90, Body(3).U8(0, 12).U8(1, 1).U8(2, 1));
    EXPECT_EQ(foster.state()[foster::kHasPwd], 1);
}

TEST_F(PetsTest, BlessingResultsOnlyForTheTwoOffered) {
    // Three values come back even with no result, so a script can always unpack them. The extra
    // parentheses in the other calls cut a Lua call to its first value.
    EXPECT_EQ(Eval("select('#', ShowPetCircleAttr(0))"), "3");
    EXPECT_EQ(Eval("(ShowPetCircleAttr(0))"), "");
    Body b = Circle(10, 1, 0, 5, {}, 2);
    // The first result starts 7 bytes into the blessing block: a 16-bit attribute, a 16-bit value
    // and a quality byte. Attribute 34 with quality 4 reads as the two texts expected below.
    const int r = 3 + petcircle::kCircleSize + 7;
    b.U16(r, 34).U16(r + 2, 12).U8(r + 4, 4);
    Sub26(*this, circle, b);
    EXPECT_EQ(Eval("(ShowPetCircleAttr(0))"), "最大生命");
    EXPECT_EQ(Eval("select(2, ShowPetCircleAttr(0))"), "12");
    EXPECT_EQ(Eval("select(3, ShowPetCircleAttr(0))"), "极品");
    // Only results 0 and 1 exist, so index 2 gives an empty text instead of reading past them.
    EXPECT_EQ(Eval("(ShowPetCircleAttr(2))"), "");
    EXPECT_EQ(PetCircle::AttrText(2), std::string());
}

// Some requests depend on the circle's state, so a fitting circle answer is fed in before each
// group of calls. The requests are then compared in the order in which they were sent.
TEST_F(PetsTest, CircleRequestGoldenBytes) {
    Pet(0);
    Sub26(*this, circle, Circle(1, 1, 0, 30, {{0, 1000, 2000, kSpecies}}, 2));
    Eval("GetChooseAttr()");
    Eval("GetPetCircleClear()");
    Eval("ChoosePetCircleAttr(513)");
    Eval("ShowOthersPetCircle('Lily')");
    Body paying = Circle(1, 1, 0, 30, {{0, 1000, 2000, kSpecies}}, 1);
    paying.I32(3 + petcircle::kCircleSize + 2, 60);
    Sub26(*this, circle, paying);
    Eval("JIACHIMONEY_PetCircleInfo()");
    // 513 is 0x0201 and goes out low byte first, as 1 and 2. The name is sent with its closing
    // zero.
    std::vector<Bytes> want = {{26, 1}, {26, 3}, {26, 7, 1, 2}, {26, 12, 'L', 'i', 'l', 'y', 0}, {26, 9}};
    const auto got = SentOf(90);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].Head(static_cast<int>(want[i].size())), want[i]) << i;
    // The blessing asks for its limit first.
    Sub26(*this, circle, Circle(1, 1, 0, 30, {{0, 1000, 2000, kSpecies}}));
    int count = 0;
    int32_t limit = 0, time = 0;
    circle.SendAttrNumAndTime(count, limit, time);
    EXPECT_EQ(limit, 2) << "level 1 limit of class 2";
    Eval("PreJIACHIPetCircle()");
    EXPECT_EQ(SentOf(90).back().Head(2), (Bytes{26, 6}));
}

// Builds another player's circle, whose entries also carry the pet's attributes. Operation 12
// brings it in, and the script functions for others read it back.
TEST_F(PetsTest, OthersCircleAttributesAndDivine) {
    Body b(3 + petcircle::kOthersSize);
    b.U8(2, 12).U8(3, 2).U16(4, 1).U8(6, 1).I32(7, 40);
    const int e = 3 + 8;
    b.U8(e, 0).I32(e + 9, kSpecies).U16(e + 14, 33);
    b.U16(e + 16, 1).U16(e + 18, 0).U16(e + 21, 34).U16(e + 23, 7).U8(e + 25, 2).U8(e + 46, 1);
    circle.HandleCircleMessage(b.data(), b.size());
    EXPECT_EQ(Eval("GetOthersPetAttr(0, 0).AttrNum"), "1");
    EXPECT_EQ(Eval("GetOthersPetAttr(0, 0)[0].Attr"), "最大生命");
    EXPECT_EQ(Eval("GetOthersPetAttr(0, 0)[0].Quality"), "中品");
    EXPECT_EQ(Eval("(OthersShenweiAttr(0))"), GetAttribName(34));
    EXPECT_EQ(Eval("select(2, OthersShenweiAttr(0))"), "30");
    // An index beyond the loaded entries returns no values at all, unlike ShowPetCircleAttr, which
    // returns three empty ones.
    EXPECT_EQ(Eval("select('#', OthersShenweiAttr(5))"), "0");
    // Level 2 and attribute 1 from the circle block together make this title.
    EXPECT_EQ(Eval("GetOthersPetCircleInfo()"), "2级力量法阵");
}

// ---- foster PVP ---------------------------------------------------------------------------------

TEST_F(PetsTest, PasswordEncodingAndTheEightByteCut) {
    // Letters and digits become numbers: a is 0, Z is 26 + 25 = 51 and 9 is 52 + 9 = 61. Shorter
    // texts are filled with zeros, and anything after the eighth character is dropped. A character
    // outside the set still gets a byte: '!' is 33 - 97 = -64, stored as 192.
    struct Case {
        const char* text;
        Bytes bytes;
    } cases[] = {{"aZ9", {0, 51, 61, 0, 0, 0, 0, 0}},
                 {"abcdefgh", {0, 1, 2, 3, 4, 5, 6, 7}},
                 {"abcdefghijkl", {0, 1, 2, 3, 4, 5, 6, 7}},
                 {"!", {static_cast<uint8_t>('!' - 97), 0, 0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        FosterPassword p;
        EncodeFosterPassword(c.text, p);
        EXPECT_EQ(Bytes(p.bytes, p.bytes + 8), c.bytes) << c.text;
    }
}

TEST_F(PetsTest, FosterMessagesFillTheStateAndItsCosts) {
    Body stat(62);
    // The state starts at byte 1, after the operation, so each state offset is shifted by one. The
    // points of the second attribute lie 8 bytes after those of the first.
    stat.U8(0, 3).U8(1 + foster::kHasPwd, 1).U16(1 + foster::kMaxAttr, 200).U16(1 + foster::kPoints, 52);
    stat.U16(1 + foster::kPoints + 8, 51);
    foster.HandleFosterMessage(stat.data(), stat.size());
    EXPECT_EQ(Eval("GetNewPVPAttr().HasPwd"), "1");
    EXPECT_EQ(Eval("GetNewPVPAttr().MaxAttr"), "200");
    EXPECT_EQ(Eval("GetNewPVPAttr().HPPoint1"), "52");
    FosterCosts c;
    ASSERT_TRUE(foster.Costs(c));
    // The percentage is cut to a whole number before it is compared: 52 * 100 / 200 is 26 and
    // needs two items, while 51 gives 25.5, cut to 25, and needs one.
    EXPECT_EQ(c.itemCount[0], 2) << "52 of 200 is 26 percent";
    EXPECT_EQ(c.itemCount[1], 1) << "51 of 200 is 25 percent: not above 25";
    EXPECT_EQ(c.money[0], 4 * 1002003LL) << "summed in 64 bits";
    // The units go by thousands: 1002003 splits into 1, 002 and 003.
    EXPECT_EQ(FormatFosterMoney(1002003), "1金 2银 3铜");
    EXPECT_EQ(Eval("GetNewPVPAttrDesc().needitemname"), "宠物蛋");
    // Lock, unlock and the zero flags.
    foster.HandleFosterMessage(Body(2).U8(0, 2).U8(1, 1).data(), 2);
    EXPECT_EQ(foster.state()[foster::kUnlocked], 1);
    // Operation 7 with a 0 leaves the state unlocked; only the 1 in the next message locks it
    // again.
    foster.HandleFosterMessage(Body(2).U8(0, 7).U8(1, 0).data(), 2);
    EXPECT_EQ(foster.state()[foster::kUnlocked], 1);
    foster.HandleFosterMessage(Body(2).U8(0, 7).U8(1, 1).data(), 2);
    EXPECT_EQ(foster.state()[foster::kUnlocked], 0);
    // The reset sets the maximum back to 0, which must not be divided by. Costs still succeeds and
    // gives the lowest grade.
    foster.ResetFosterState();
    FosterCosts zero;
    ASSERT_TRUE(foster.Costs(zero));
    EXPECT_EQ(zero.color[0], 0) << "a maximum of 0 gives 0 percent";
}

// Each request is 12, its operation and its arguments. Those without arguments carry a 0 instead,
// so only StartFosterPVP has bytes of its own, 2 and 5.
TEST_F(PetsTest, FosterRequestGoldenBytes) {
    Eval("ReqNewPVPStat()");
    Eval("StartFosterPVP(2, 5)");
    Eval("SaveFosterPVP()");
    Eval("CancelFosterPVP()");
    Eval("LockFosterPVP()");
    Eval("ForgetFosterPwd()");
    std::vector<Bytes> want = {{12, 3, 0}, {12, 4, 2, 5}, {12, 5, 0}, {12, 6, 0}, {12, 7, 0}, {12, 9, 0}};
    const auto got = SentOf(90);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].Head(static_cast<int>(want[i].size())), want[i]) << i;
}

// Adds a small UI of four edits, because the password functions take widget paths rather than
// texts. The edits a, b and c are plain, and d has the edit method that makes it a password field.
class FosterPasswordTest : public PetsTest {
protected:
    void SetUp() override {
        PetsTest::SetUp();
        // petui.lua names the other two files, so all three have to be in the test folder before
        // LoadUi runs.
        Put("petui.lua", "UI_CONFIG_FILE = 'petconfig.lua'\nUI_ROOT_FILE = 'petroot.lua'\nUI_ROOT_NAME = 'UI'\n");
        Put("petconfig.lua", "UI_CONFIG_LOADED = 1\n");
        Put("petroot.lua", R"lua(
UI = { AllScript = {}, children = {} }
UI.children.entry = { type = "SCREEN", rect = {0, 0, 1024, 768}, children = {
  p = { type = "WIDGET", rect = {0, 0, 400, 300}, children = {
    a = { type = "EDIT", rect = {10, 10, 200, 20} },
    b = { type = "EDIT", rect = {10, 40, 200, 20} },
    c = { type = "EDIT", rect = {10, 70, 200, 20} },
    d = { type = "EDIT", rect = {10, 100, 200, 20}, editmethod = 0x2F } } } } }
)lua");
        // The classes must be known before loading, or the EDIT and SCREEN types named in the file
        // could not be built.
        RegisterUiClasses();
        ASSERT_TRUE(LoadUi("petui.lua", 1024, 768, data_->scriptHost(), nullptr));
        ShowScreen("entry");
        for (const char* n : {"a", "b", "c"}) box.push_back(FindUiWidget((std::string("UI.entry.p.") + n).c_str()));
        for (WIDGET* w : box) ASSERT_NE(w, nullptr);
    }
    // The UI was loaded on the script host of the game data, so it goes first, while that host
    // still exists. The pointers in box are dead from here on.
    void TearDown() override {
        DestroyUi();
        PetsTest::TearDown();
    }
    // The stream is a temporary, so the file is closed and complete when the statement ends.
    void Put(const std::string& name, const std::string& text) { std::ofstream(dir_.path() / name, std::ios::binary) << text; }
    // Property 400 is the edit's text; Text reads the same one back.
    static void Type(WIDGET* w, const char* text) { w->SetProperty(PropValue(400, 0, 0, text)); }
    static std::string Text(WIDGET* w) {
        PropValue v(400, 0, 0, nullptr);
        w->GetProperty(v);
        return v.text;
    }
    std::vector<WIDGET*> box;
};

TEST_F(FosterPasswordTest, CheckSendsTheEncodedPasswordAndWipesEditAndBuffer) {
    Type(box[0], "abcdefghijkl");
    Eval("CheckFosterPwd('UI.entry.p.a')");
    EXPECT_EQ(Text(box[0]), "");
    ASSERT_EQ(SentOf(90).size(), 1u);
    const Sent s = SentOf(90)[0];
    EXPECT_EQ(s.Head(2), (Bytes{12, 2}));
    EXPECT_EQ(Bytes(s.rec.begin() + 6, s.rec.begin() + 14), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
    // rec is what went out and live is the sender's own buffer as it stands afterwards. rec still
    // has the password bytes while live must be all zero, so the wipe comes after the send.
    for (int i = 0; i < foster::kCheckRecord; ++i) EXPECT_EQ(s.live[i], 0) << i;
}

TEST_F(FosterPasswordTest, ModifyAgreesWithCheckAndAMismatchSendsNothing) {
    Type(box[0], "old");
    Type(box[1], "abcdefghXYZ");
    Type(box[2], "abcdefghXYZ");
    EXPECT_EQ(Eval("tostring(ModifyFosterPwd('UI.entry.p.a', 'UI.entry.p.b', 'UI.entry.p.c'))"), "true");
    ASSERT_EQ(SentOf(90).size(), 1u);
    const Sent s = SentOf(90)[0];
    EXPECT_EQ(s.Head(2), (Bytes{12, 1}));
    // The old password is at byte 6 and the new one at byte 14, eight bytes each: o, l and d are
    // 14, 11 and 3. The new one is cut at eight characters just as the check request cuts it.
    EXPECT_EQ(Bytes(s.rec.begin() + 6, s.rec.begin() + 14), (Bytes{14, 11, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(s.rec.begin() + 14, s.rec.begin() + 22), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int i = 0; i < foster::kModifyRecord; ++i) EXPECT_EQ(s.live[i], 0) << i;
    for (WIDGET* w : box) EXPECT_EQ(Text(w), "");
    Type(box[1], "abcdefghXYZ");
    Type(box[2], "abcdefghQQ");  // the same first eight characters, still a slip
    // The two texts are compared whole, before the cut; their encoded forms would both be 0 to 7
    // and pass as equal. The edits are emptied on this path too.
    EXPECT_EQ(Eval("tostring(ModifyFosterPwd('UI.entry.p.a', 'UI.entry.p.b', 'UI.entry.p.c'))"), "false");
    EXPECT_EQ(SentOf(90).size(), 1u);
    EXPECT_EQ(events.boxes.back(), "1|Message|两次密码输入不一致，请重新输入！");
    for (WIDGET* w : box) EXPECT_EQ(Text(w), "");
}

// While a password edit has the focus a recording keeps none of the keys
// typed into it (down, up, repeat, character), so a replay never types the
// password again; the clicks it keeps, and the keys of a plain edit.
TEST_F(FosterPasswordTest, ARecordingKeepsNoKeyTypedIntoAPasswordEdit) {
    CGameRecorder rec;
    rec.SetMode(CGameRecorder::kRecording);
    rec.StartRecording();
    // Moves the focus by script and then feeds one click and the five kinds of key event, so both
    // edits get exactly the same input.
    auto typeInto = [&](const char* path) {
        Eval(std::string("Win_SetFocus('") + path + "')");
        rec.AddInputEvent(kInLeftClick, 0, (30u << 16) | 20u);
        rec.AddInputEvent(kInKeyDown, 'H', 0);
        rec.AddInputEvent(kInKeyRepeat, 'H', 0);
        rec.AddInputEvent(kInChar, 'h', 0);
        rec.AddInputEvent(kInKeyTap, 'H', 0);
        rec.AddInputEvent(kInKeyUp, 'H', 0);
    };
    typeInto("UI.entry.p.d");
    // Makes sure the focus really moved; otherwise the missing keys would say nothing about the
    // password edit.
    ASSERT_EQ(GetUiFocus(), FindUiWidget("UI.entry.p.d"));
    std::vector<int32_t> kinds;
    for (const ReplayEvent& e : rec.events()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{kInLeftClick}));
    typeInto("UI.entry.p.a");
    // The recorder's list keeps growing, so the kinds are collected afresh. The expected row
    // begins with the click from the password edit, followed by all six events of the plain one.
    kinds.clear();
    for (const ReplayEvent& e : rec.events()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{kInLeftClick, kInLeftClick, kInKeyDown, kInKeyRepeat, kInChar, kInKeyTap, kInKeyUp}));
    rec.EndRecording();
}

// ---- the transform and holy cards ----------------------------------------------------------

// The demo's pet items are one id range; these cases use a range table of
// their own, made by the table tool, in which the cards are pet items, and
// a growth table with a species already transformed (-1).
class PetCardsTest : public PetsTest {
protected:
    // The folder's resbin is a link to the demo tables. It is replaced by a real folder of links,
    // one per table, so that two tables can be swapped for this test while the rest stay shared.
    // The link's target must be read before the link is removed.
    void PrepareGameFolder(const fs::path& dir) override {
        const fs::path tables = fs::path(YX_SOURCE_ROOT) / "content/tables";
        const fs::path demo = fs::read_symlink(dir / "resbin");
        fs::remove(dir / "resbin");
        fs::create_directories(dir / "resbin");
        for (const auto& e : fs::directory_iterator(demo))
            fs::create_symlink(e.path(), dir / "resbin" / e.path().filename());
        Table(dir, tables / "ov_itemrange.schema", "ov_itemrange", "type\tlo\thi\n0x10006\t" + PetItemRange() + "\n");
        Table(dir, tables / "ov_petgrow.schema", "ov_petgrow",
              "id\ttransform\n" + std::to_string(kSpecies) + "\t14978\n" + std::to_string(kMount) + "\t0\n" +
                  std::to_string(kTransformed) + "\t-1\n");
    }
    // Writes the rows as text and lets the table tool turn them into the binary table.
    void Table(const fs::path& dir, const fs::path& schema, const std::string& name, const std::string& tsv) {
        const fs::path source = dir / (name + ".tsv"), out = dir / "resbin" / (name + ".bin");
        std::ofstream(source) << tsv;
        // The name is still a link to the demo's table at this point. Without this removal the
        // tool could write through it and change the shared file.
        fs::remove(out);
        ASSERT_EQ(coretest::RunTool("yxtable", "write " + coretest::Q(schema) + " " + coretest::Q(source) + " " +
                                                   coretest::Q(out)),
                  0)
            << name;
    }
    // The ids of the pet items, "<low>\t<high>".
    virtual std::string PetItemRange() const { return "14978\t35683"; }
    // Only this fixture's growth table has the species, with a transform of -1.
    static constexpr int kTransformed = 2005;
};

// Each card over the pet it meets: what the player is told, the box it asks
// with, or the use request that goes out at once (the transform card with
// no pet selected goes on to the common use, at the pet out).
TEST_F(PetCardsTest, TransformAndHolyCardsByThePetTheyMeet) {
    RegisterGameApiTable(*data_->scriptHost());
    me->Attrib().SetValue(40, 5000);  // the load limit: the card is no overweight
    // The pet actor stays out for all cases, so they differ only in whether a record is selected
    // and what it holds.
    ASSERT_NE(data_->actorMgr()->CreateActor(kPetActor, kActorPet, 7, 0, 0), nullptr);
    me->SetPetActor(kPetActor);
    struct Case {
        int card;
        int monster;  // the selected pet's species; 0: no pet selected
        int holy;
        const char* line;  // nullptr: none
        int box, sub;      // -1: no box
        bool used;         // the use request went out, at the pet
    } cases[] = {
        {14978, 0, 0, nullptr, -1, 0, true},
        {14978, 1001, 0, nullptr, -1, 0, false},  // no growth row
        {14978, kTransformed, 0, "当前宠物已变形！", -1, 0, false},
        {14978, kMount, 0, "此宠物不能使用此道具进行变形！", -1, 0, false},
        {14978, kSpecies, 0, nullptr, 2, 23, false},
        {35682, kSpecies, 2, "当前宠物已圣化！", -1, 0, false},
        {35683, kSpecies, 3, "当前宠物已圣化！", -1, 0, false},
        {35682, kSpecies, 0, nullptr, 2, 24, false},
        {35683, kSpecies, 1, nullptr, 2, 24, false},
    };
    // The growth row's transform value decides the transform card: -1 says already done, 0 says
    // not possible, and 14978, the card's own id, asks with box 2 and sub kind 23. For the holy
    // cards the state byte decides: 2 and 3 refuse, while 0 and 1 ask with sub kind 24.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.card) + " on " + std::to_string(c.monster) + " holy " + std::to_string(c.holy));
        events.lines.clear();
        events.dispatched.clear();
        sent.clear();
        // Lines, events, requests, box and selection are all reset, since each check below reads
        // the latest one and would otherwise pass on a leftover.
        data_->ForgetMessageBox();
        C(pets::kPetBag).RemoveAt(0);
        g_pItemMgr->SelectPet(-1);
        if (c.monster) {
            Pet(0, c.monster)->MutableAttribs()[petrec::kHolyState] = static_cast<uint8_t>(c.holy);
            g_pItemMgr->SelectPet(0);
        }
        // Checks the setup itself: a pet must be selected exactly when the case names a species.
        ASSERT_EQ(g_pItemMgr->GetSelectedPet() != nullptr, c.monster != 0);
        Bag(0, c.card);
        ASSERT_EQ(data_->scriptHost()->DoString("UseItem(1, 0)"), 0);
        EXPECT_EQ(LastLine(), c.line ? c.line : "");
        EXPECT_EQ(data_->messageBoxCode(), c.box);
        if (c.box >= 0) {
            EXPECT_EQ(data_->messageBoxSubKind(), c.sub);
            const char* text = c.card == 14978   ? "您确认要使用黄金变形卡对宠物进行变形吗？"
                               : c.card == 35682 ? "您确认要使用黄金宠物圣化卡对宠物进行圣化吗？"
                                                 : "您确认要使用圣化卡对宠物进行圣化吗？";
            bool asked = false;
            // The question reaches the UI as event 1125, so its text is searched for among all the
            // events of this case.
            for (const auto& d : events.dispatched) asked |= d.id == 1125 && d.text1 == text;
            EXPECT_TRUE(asked) << text;
        }
        const auto uses = SentOf(23);
        ASSERT_EQ(uses.size(), c.used ? 1u : 0u);
        if (c.used) {
            EXPECT_EQ(uses[0].rec[0], 2) << "the use, not another item request";
            EXPECT_EQ(uses[0].rec[2], 0) << "bag slot";
            // The target is a little-endian 32-bit actor id from byte 3 on, and it names the pet
            // in the world, not its slot.
            EXPECT_EQ(bytes::LoadLeI32(uses[0].rec.data() + 3), kPetActor) << "at the pet out";
        }
    }
}

// A pet out whose record is not selected: the pet items that read the
// record (the nirvana books and armour souls by the awakening level, the
// holy cards by the holy state) stop; the sealed book still says why, the
// wash pills still ask, and the transform card and pet food are used on the
// pet out.
class PetItemsWithoutRecord : public PetCardsTest {
protected:
    // The range is widened down to 3031, so that the food, the pills and the books also count as
    // pet items; the upper end stays the same.
    std::string PetItemRange() const override { return "3031\t35683"; }
};

TEST_F(PetItemsWithoutRecord, OnlyTheItemsThatReadTheRecordStop) {
    RegisterGameApiTable(*data_->scriptHost());
    me->Attrib().SetValue(40, 5000);
    ASSERT_NE(data_->actorMgr()->CreateActor(kPetActor, kActorPet, 7, 0, 0), nullptr);
    me->SetPetActor(kPetActor);
    struct Case {
        int id;
        const char* line;  // "": none
        int box;           // -1: none
        bool used;         // the use request went out, at the pet
    } const cases[] = {
        {10757, "封印的涅槃之书不能使用。", -1, false},
        {3076, "", 120, false},
        {25270, "", 120, false},
        {10760, "", -1, false},
        {10769, "", -1, false},
        {35682, "", -1, false},
        {35683, "", -1, false},
        {14978, "", -1, true},
        {3031, "", -1, true},
    };
    // The selection is dropped again in each round while the actor stays out. An item that stops
    // leaves no line, no box and no request, so all three are checked to tell it from one that
    // explains itself, asks or goes out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        events.lines.clear();
        sent.clear();
        data_->ForgetMessageBox();
        g_pItemMgr->SelectPet(-1);
        Bag(0, c.id);
        ASSERT_EQ(data_->scriptHost()->DoString("UseItem(1, 0)"), 0);
        EXPECT_EQ(LastLine(), c.line);
        EXPECT_EQ(data_->messageBoxCode(), c.box);
        const auto uses = SentOf(23);
        ASSERT_EQ(uses.size(), c.used ? 1u : 0u);
        if (c.used) {
            EXPECT_EQ(uses[0].rec[0], 2);
            EXPECT_EQ(bytes::LoadLeI32(uses[0].rec.data() + 3), kPetActor);
        }
    }
}

}  // namespace pets_test
