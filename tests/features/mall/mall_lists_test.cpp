// The jade consignment lists, the time-limited items on a held server clock
// and the try-on preview.
#include "tests/features/mall/mall_fixture.h"

#include "features/base/feature_context.h"
#include "net/world/actor_msg_layout.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/player/equip_slots.h"
#include "world/world_modules.h"
#include "world/game_util.h"
#include "world/item/item_container.h"

namespace malltest {

using JadeListsTest = MallTest;

// The body is a pair count, then a value and an amount per pair. One pair arrives but five entries
// appear, because the list is built from the kind table; kinds without a pair stand in it with
// count 0.
TEST_F(JadeListsTest, MarketNamesEveryKindInTableOrder) {
    worldmsg::Body b(12);
    b.I32(0, 1).I32(4, 300).I32(8, 7);
    EXPECT_EQ(static_cast<int32_t>(jade->FillJadeMarketItems(b.data(), b.size())), 5);
    const int ids[] = {3334, 3335, 3336, 3337, 3338};
    for (int i = 0; i < 5; ++i) {
        const CItem* item = g_pItemMgr->GetItem(18, i);
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->id, ids[i]);
        EXPECT_EQ(item->count, i == 3 ? 7 : 0);
        EXPECT_EQ(item->ownPrice, mall::JadeKindTable()[i].value * 20000);
    }
    // Slot 3 has value 300 and pieces on offer, so 300 * 20000 = 6000000. Slot 0 has count 0, and
    // its script price is 0 although its ownPrice is set.
    EXPECT_EQ(Run("r = GetConsignPrice(1, 3) .. '|' .. GetConsignPrice(1, 0)"), "6000000|0");
}

TEST_F(JadeListsTest, PairCountClampedToThePairsPresent) {
    worldmsg::Body b(12);
    // After the four-byte count, 12 - 4 = 8 bytes remain, which is one pair. The claimed count
    // must be cut to 1, or reading would run past the body.
    b.I32(0, 0x7FFFFFFF).I32(4, 50).I32(8, 3);
    jade->FillJadeMarketItems(b.data(), b.size());
    EXPECT_EQ(g_pItemMgr->GetItem(18, 0)->count, 3);
}

TEST_F(JadeListsTest, OwnConsignmentsSkipUnknownValuesAndCancelBySeqno) {
    worldmsg::Body b(1 + 3 * 16);
    // Records of 16 bytes start at 1, 17 and 33, each with a sequence number, a value and a price.
    // The middle one has the lowest price, 10, but is dropped for its value and so must not take
    // slot 0.
    b.U8(0, 3).I32(1, 11).I32(5, 100).I32(9, 2500).I32(17, 12).I32(21, 77).I32(25, 10).I32(33, 13).I32(37, 50).I32(41, 900);
    EXPECT_EQ(static_cast<int32_t>(jade->FillMyJadeItems(b.data(), b.size())), 2) << "value 77 is no jade";
    EXPECT_EQ(g_pItemMgr->GetItem(19, 0)->id, 3334) << "sorted by price";
    EXPECT_EQ(Run("r = GetConsignPrice(2, 0) .. '|' .. GetConsignPrice(2, 1)"), "900|2500");
    // The number 13 belongs to the record priced 900, now in slot 0. The entry that stays carries
    // its own number, 11, in extraWord.
    jade->RemoveMyJadeItem(0, 13);
    EXPECT_EQ(Count(19), 1);
    EXPECT_EQ(g_pItemMgr->GetItem(19, 0)->extraWord, 11);
    jade->RemoveMyJadeItem(0, 99);
    EXPECT_EQ(Count(19), 1);
}

TEST_F(JadeListsTest, SignedCountBytesEmptyTheLists) {
    worldmsg::Body pairs(1 + 8);
    pairs.U8(0, 1).I32(1, 300).I32(5, 7);
    hub.OnConsignList(34, pairs.data(), pairs.size());
    EXPECT_EQ(Run("a, b = GetBowlderInfo(0) r = GetBowlderInfoNum() .. '|' .. a .. '|' .. b"), "1|7|300");
    // The count byte is signed: 200 reads as 200 - 256 = -56, which empties the list instead of
    // keeping the entry loaded before.
    pairs.U8(0, 200);
    hub.OnConsignList(34, pairs.data(), pairs.size());
    EXPECT_EQ(Run("r = GetBowlderInfoNum()"), "0");
    worldmsg::Body mine(1 + 20);
    // This record is 20 bytes long: sequence number at +0, price at +4, remaining amount at +12
    // and time at +16.
    mine.U8(0, 1).I32(1, 5).I32(5, 2500).I32(9, 1).I32(13, 100).I32(17, 123456);
    hub.OnConsignList(35, mine.data(), mine.size());
    EXPECT_EQ(Run("e = GetMyBowlderInfo(0) r = e.leftamnt .. '|' .. e.price .. '|' .. e.seqno .. '|' .. e.consigntime"),
              "100|2500|5|123456");
    // Value 0 gives index 0, while a value outside the table gives -1, so the two results must be
    // kept apart.
    EXPECT_EQ(mall::FindJadeItemByValue(0), 0) << "the empty pairs";
    EXPECT_EQ(mall::FindJadeItemByValue(42), -1);
}

// Tests place the item, hold the clock and then tick the hub by hand, so expiry is compared with a
// chosen time and not with the real one.
class TimeLimitTest : public MallTest {
protected:
    // The server clock stands at `seconds` for the next check.
    void HoldClock(int32_t seconds) {
        ServerClock& c = GetServerClock();
        // The offset is the wanted time less the local tick in whole seconds: at tick 5000 ms, a
        // wanted 100 gives 95, and 5 + 95 reads 100 again.
        c.offsetSeconds = seconds - static_cast<int32_t>(FeatureTick() / 1000);
        c.offsetMicroseconds = 0;
    }
    void Tick(int ms) { hub.TickWorld(static_cast<uint32_t>(ms)); }
    // A bag item used first at `firstUse`.
    void PutTimed(int slot, int id, int32_t firstUse) {
        CItem* item = C(1).SetAt(slot, id, kItemBag, 1);
        ASSERT_NE(item, nullptr);
        bytes::StoreLe32(item->MutableAttribs() + 26, static_cast<uint32_t>(firstUse));
    }
    int Expired() const {
        int n = 0;
        // Each comparison chain adds 0 or 1, so this counts the messages 90 that begin with bytes
        // 24 and 4, the expiry reports.
        for (const SentRec& s : sent) n += s.id == 90 && s.U8(0) == 24 && s.U8(1) == 4;
        return n;
    }
};

TEST_F(TimeLimitTest, LifetimeZeroFirstUseZeroIsNeverExamined) {
    EXPECT_EQ(timed->ExpiryOf(3001, 0), 0) << "not a time-limited item";
    EXPECT_EQ(timed->ExpiryOf(3329, 0), 7 * 86400);
    // 3650 days are 315360000 s, and the sum 2462843000 is above the 32-bit maximum of 2147483647,
    // so the result has to be 64 bits wide.
    EXPECT_EQ(timed->ExpiryOf(3003, 2147483000), int64_t{3650} * 86400 + 2147483000) << "no 32-bit wrap";
}

TEST_F(TimeLimitTest, ThirtyOneSecondsLeftWarnsOnce) {
    const int32_t now = 1765540800;
    // Item 3329 lasts seven days, so a first use seven days before now + 31 puts its expiry
    // exactly 31 s ahead.
    PutTimed(3, 3329, now + 31 - 7 * 86400);
    HoldClock(now);
    Tick(1000);  // the first second accumulates
    Tick(16);
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].first, 1307);
    EXPECT_EQ(notices.notices[0].second, "您的物品栏中有\"经验丹\"在30秒后即将到期!");
    EXPECT_EQ(timed->quietMs(), 3000);
    HoldClock(now + 3);
    // Five seconds of ticks outlast the quiet time of 3000 ms, so the item is examined again and
    // the missing second notice is not just the pause at work.
    for (int i = 0; i < 5; ++i) Tick(1000);
    EXPECT_EQ(notices.notices.size(), 1u) << "28 s left warns no more";
    EXPECT_EQ(Expired(), 0);
}

TEST_F(TimeLimitTest, ExpiredItemReportedEveryFiveSeconds) {
    const int32_t now = 1765540800;
    PutTimed(24, 3329, 1);
    HoldClock(now);
    Tick(1000);
    Tick(16);
    ASSERT_EQ(Expired(), 1);
    const SentRec& s = sent.back();
    EXPECT_EQ(s.U8(2), 3) << "the bag";
    EXPECT_EQ(s.U8(3), 24);
    // Four seconds stay inside the pause; the three after them bring the total to seven, enough
    // for one more report but not for two.
    for (int i = 0; i < 4; ++i) Tick(1000);
    EXPECT_EQ(Expired(), 1) << "quiet for 5 s";
    for (int i = 0; i < 3; ++i) Tick(1000);
    EXPECT_EQ(Expired(), 2);
    C(1).RemoveAt(24);
    for (int i = 0; i < 20; ++i) Tick(1000);
    EXPECT_EQ(Expired(), 2);
}

TEST_F(TimeLimitTest, ListOfAnotherPlayerSkipsSlotsPastSeven) {
    worldmsg::Body b(160);
    b.U8(0, 24).U8(1, 6).U8(2, 2);
    // An entry is 13 bytes: slot, item id and two words that end up at attribute offsets 26 and
    // 30. The next entry therefore starts at 3 + 13 = 16.
    b.U8(3, 1).I32(4, 3329).I32(8, 500).I32(12, 9);  // slot 1
    b.U8(16, 7).I32(17, 3003);                       // slot 7: none
    b.U8(55, 1).U8(56, 200).I32(57, 3003);           // m = 1: slot 200, none
    Send(90, b);
    EXPECT_EQ(Count(57), 1);
    const CItem* item = g_pItemMgr->GetItem(57, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->AttribI32(26), 500);
    EXPECT_EQ(item->AttribI32(30), 9);
    EXPECT_EQ(item->Attribs()[0], 1);
    ASSERT_FALSE(events.uiEvents.empty());
    EXPECT_EQ(events.uiEvents.back().index, 309);
}

TEST_F(TimeLimitTest, ScriptRequests) {
    // The name has 36 characters and is cut to 31. The check below reads it as a C string, so a
    // zero byte must follow the last one kept.
    Run("ShowTimelimitedOther('ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789')");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].U8(1), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0].rec[2])), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_EQ(view->name(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234") << "the looks view shows that player";
    Run("SetFashionShowFlag(1) SetFashionShowFlag(1)");
    ASSERT_EQ(sent.size(), 2u) << "an unchanged flag sends nothing";
    EXPECT_EQ(sent[1].U8(1), 5);
    EXPECT_EQ(sent[1].U8(2), 1);
    EXPECT_EQ(Run("r = GetFashionShowFlag()"), "1");
    // The remembered slot 4 comes back in byte 3 of the confirmation, and the zero second argument
    // is what selects kind 2.
    hub.RememberTimeLimitedWear(4, 0);
    Run("ConfirmWearTimelimited()");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].U8(1), 1);
    EXPECT_EQ(sent[2].U8(2), 2) << "no pending value: kind 2";
    EXPECT_EQ(sent[2].U8(3), 4);
    // Each fashion goes to the slot its record names: 3329 to 0, 3330 to 1.
    EXPECT_TRUE(hub.CanWearTimeLimited(3329, 0));
    EXPECT_FALSE(hub.CanWearTimeLimited(3329, 1));
    EXPECT_TRUE(hub.CanWearTimeLimited(3330, 1));
    EXPECT_FALSE(hub.CanWearTimeLimited(3330, 0));
    EXPECT_FALSE(hub.CanWearTimeLimited(3001, 0));
    // Another character starts with its own flag.
    Modules().OnCharacterChosen();
    EXPECT_EQ(Run("r = GetFashionShowFlag()"), "0");
}

// Another player's time-limited fashion (message 17 codes 1052 and 1053,
// the look mode off) dresses the body by its record: 3329 (appearance 0) is
// the body; 3330 (appearance 1) keeps the clothes; 3001 (no record) changes
// nothing.
TEST_F(TimeLimitTest, AWardrobeItemDressesByItsRecord) {
    auto* other = static_cast<PlayerActor*>(g_pActorMgr->CreateActor(60001, kActorPlayer, 141, 0, 0));
    ASSERT_NE(other, nullptr);
    int32_t* body = SavedEquipLook(*other, kEquipSlotClothes);
    ASSERT_NE(body, nullptr);
    *EquipItemId(*other, kEquipSlotClothes) = 2002;  // the worn clothes
    const struct {
        int32_t item;
        int32_t shown;
    } cases[] = {{3329, 3329}, {3330, 2002}, {3001, 2002}};
    for (const auto& c : cases) {
        *body = 2002;
        // The order matters: 1052 carries the item, while 1053 carries none and dresses the body
        // from the item remembered before it.
        for (const int code : {1052, 1053}) {
            worldmsg::Body b(actor_state::kBodySize);
            b.I32(actor_state::kActorId, 60001).U16(actor_state::kCode, code);
            if (code == 1052) b.I32(actor_state::kData + 1, c.item);
            Send(17, b);
            EXPECT_EQ(other->GetLookItemInUse(), c.item);
            EXPECT_EQ(*body, c.shown) << c.item << " by code " << code;
            *body = 2002;
        }
    }
}

using RackPreviewTest = MallTest;

TEST_F(RackPreviewTest, TheSameNonWearableTwiceKeepsOnePreviewItem) {
    Run("RackPreviewItem(3001)");
    ASSERT_NE(preview->previewItem(), nullptr);
    const CItem* first = preview->previewItem();
    Run("RackPreviewItem(3001)");
    // Comparing pointers shows that the item was kept; an equal new item would also have the right
    // id.
    EXPECT_EQ(preview->previewItem(), first);
    EXPECT_TRUE(preview->showPicture());
}

TEST_F(RackPreviewTest, PictureLayersAndBarredWeaponsShowThePicture) {
    const struct {
        int id;
        bool picture;
        const char* why;
    } cases[] = {
        {1001, false, "a sword: position 4, layer 3, on the character"},
        {2004, true, "boots: position 9, layer 8 shows its picture"},
        {2005, true, "glasses no profession may wear"},
        {3001, true, "not equipment"},
    };
    for (const auto& c : cases) {
        preview->PreviewItem(c.id);
        EXPECT_EQ(preview->showPicture(), c.picture) << c.why;
    }
    preview->PreviewItem(1001);
    // The sword lies in the part of its layer, 3, and the previews of the loop above have all
    // shared one character.
    EXPECT_EQ(preview->previewParts()[3], 1001);
    EXPECT_EQ(preview->actorsMade(), 1);
    preview->PreviewItem(1001);
    EXPECT_EQ(preview->actorsMade(), 1) << "the same profession and gender keep the character";
    // Gender is part of what the character is built from, so flipping it makes the next preview
    // build a second one.
    me->SetGender(me->GetGender() == 0 ? 1 : 0);
    preview->PreviewItem(1001);
    EXPECT_EQ(preview->actorsMade(), 2);
}

TEST_F(RackPreviewTest, RightPressLeavesThePreviewCursor) {
    Run("RackPreview()");
    EXPECT_TRUE(GetCursorModes().MallPreview());
    // The return value tells whether the press was used up: true while the preview cursor was on,
    // false once the first press has ended it.
    EXPECT_TRUE(hub.OnRightPress());
    EXPECT_EQ(Run("r = GetRackPreviewStatus()"), "0");
    EXPECT_FALSE(hub.OnRightPress());
}

}  // namespace malltest
