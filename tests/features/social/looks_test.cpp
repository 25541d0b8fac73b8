// The looks dialogs on a game data over the demo tables: the other-player
// view (its live table, message 50, the drawn avatar), the flying equipment
// (the table, the offers, the placement rule and request 30 sub 13) and the
// magic wardrobe (the store block, 90 sub 9 both ways, the bars).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/items/fly_equip.h"
#include "features/items/item_use_target.h"
#include "features/items/special_use.h"
#include "features/mall/time_limit.h"
#include "features/social/magic_store.h"
#include "features/social/other_player.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/item_placement.h"
#include "gameapi/slots/slot_hooks.h"
#include "gameapi/slots/slot_lookup.h"
#include "gameapi/ui_event_fire.h"
#include "gfx/avatar_sprite.h"
#include "net/world/actor_msg_layout.h"
#include "net/net_client.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "ov_cs_layout.h"
#include "tests/features/feature_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/player/equip_slots.h"
#include "world/item/item.h"
#include "world/item/item_container.h"

namespace looks_test {

using worldmsg::Body;

using featuretest::Sent;

// The modules are plain members, so each test gets a fresh view, offer table and store. The tests
// drive them in three ways: directly, through the hub as the rest of the client does, and through
// Lua or a received message.
class Looks : public featuretest::FeatureMsgTest {
protected:
    void SetUp() override {
        FeatureMsgTest::SetUp();
        // The call takes no object, so what it clears is shared by the whole test program. It has
        // to come before InstallModules, since clearing afterwards would also drop any rule the
        // modules add.
        ClearItemPlacements();
        InstallModules({&view, &fly, &store, &useTarget});
        // The flying equipment is looked up by item and profession together, so the profession
        // must be fixed. The tests that expect offers or a refusal count on 1 here.
        me->SetProfession(1);
    }
    void TearDown() override {
        FeatureMsgTest::TearDown();
        // Cleared again after the base has shut down, so that no placement rule outlives the
        // module members, which are destroyed with the fixture.
        ClearItemPlacements();
    }
    // Creates the actor through the global manager, which also finds and deletes it by the same
    // id. The cast holds because the kind asked for is kActorPlayer. The result can be null, so
    // callers assert it before use.
    PlayerActor* AddPlayer(int32_t id, const char* name) {
        auto* p = static_cast<PlayerActor*>(g_pActorMgr->CreateActor(id, kActorPlayer, 141, 0, 0));
        if (p) p->SetName(name);
        return p;
    }
    // Places a bag item straight into a container without any message. It returns what SetAt
    // returned, so a test can go on to change the item's attributes.
    CItem* Put(int container, int slot, int id, int count = 1) { return C(container).SetAt(slot, id, kItemBag, count); }

    OtherPlayerView view;
    FlyEquip fly;
    MagicStore store;
    ItemUseTarget useTarget;
};

// ---- the other-player view ------------------------------------------------------------------

TEST_F(Looks, TheViewTableReadsTheActorByNameAtEveryReadAndIgnoresWrites) {
    // Name, level and family are stored in the view itself, but the script sees the level and
    // family only while an actor of that name exists. Level reads nil before AddPlayer and 45
    // after it, though the actor is never given a level.
    view.SetOtherPlayerName("路人甲");
    view.SetOtherPlayerLevel(45);
    view.SetOtherPlayerFamily("青龙");
    EXPECT_EQ(Lua("GetOtherPlayerInfo().name"), "路人甲");
    // Not in view: texts empty, numbers 0, the level nil.
    struct Field {
        const char* key;
        // The expected text before and after the actor appears. The same keys are read in both
        // states, so a value that does not depend on the actor, such as the unknown key's 0, shows
        // the same text twice.
        std::string without, with;
    } fields[] = {{"level", "nil", "45"}, {"family", "", "青龙"}, {"race", "0", "3"}, {"gender", "0", "1"},
                  {"title", "", "侠士"},   {"suitid", "0", "0"},   {"curwear", "0", "0"}, {"whatever", "0", "0"}};
    for (const Field& f : fields) EXPECT_EQ(Lua(std::string("GetOtherPlayerInfo().") + f.key), f.without) << f.key;
    PlayerActor* p = AddPlayer(301, "路人甲");
    ASSERT_NE(p, nullptr);
    p->SetProfession(0);
    p->SetBaseProfession(3);  // profession 0 falls back to the base one
    p->SetGender(1);
    p->SetTitleName("侠士");
    const std::string table = "local t = GetOtherPlayerInfo() ";
    for (const Field& f : fields) EXPECT_EQ(Lua(std::string("GetOtherPlayerInfo().") + f.key), f.with) << f.key;
    EXPECT_NE(Lua("GetOtherPlayerInfo().racename"), "");
    // Writes change nothing, neither the table nor the view.
    EXPECT_EQ(Lua("(function() local t = GetOtherPlayerInfo() t.level = 99 t.name = 'x' return t.level end)()"), "45");
    EXPECT_EQ(view.level(), 45);
    EXPECT_EQ(view.name(), "路人甲");
    // A table read before the player leaves answers from the actor of now.
    ASSERT_EQ(data_->scriptHost()->DoString("KeptView = GetOtherPlayerInfo()"), 0);
    g_pActorMgr->DeleteActor(301);
    EXPECT_EQ(Lua("KeptView.level"), "nil");
    EXPECT_EQ(Lua("KeptView.family"), "");
}

// The name travels in a zero-terminated field, so 31 characters plus the zero is the limit. The
// stored name and the sent name must be cut alike, or the view would compare against a name it
// never asked for.
TEST_F(Looks, ALongNameIsKeptAndSentAsItsFirst31Characters) {
    const std::string forty(40, 'a');
    ASSERT_EQ(data_->scriptHost()->DoString(("ShowEquipOther('" + forty + "')").c_str()), 0);
    EXPECT_EQ(view.name(), std::string(31, 'a'));
    const auto asks = SentOf(50);
    ASSERT_EQ(asks.size(), 1u);
    // Building the string from a bare pointer stops at the first zero byte, so this also proves
    // that a terminator follows the 31 characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(asks[0].rec.data())), std::string(31, 'a'));
    // The other road stores the same way, without asking.
    SetOtherPlayerName(forty.c_str());
    EXPECT_EQ(view.name(), std::string(31, 'a'));
    // Still the one request sent by ShowEquipOther: the free function only stores the name.
    EXPECT_EQ(SentOf(50).size(), 1u);
    // A character across the 31st byte is left out whole.
    SetOtherPlayerName((std::string(30, 'a') + "路人").c_str());
    // The first Chinese character would start at byte 31 and needs more than one byte. Keeping
    // half of it would leave a broken character at the end, so the cut falls back to 30.
    EXPECT_EQ(view.name(), std::string(30, 'a'));
}

// Builds message 50 with two item lists, each a count byte followed by 180-byte records that begin
// with a place byte and a 16-bit id. The first list fills places 0, 1, 2 and so on with item 1010,
// the second starts at place 5 with item 2001. For i = 1 in the first list the place stands at 181
// and the id at 182.
Body ViewBody(int firstCount, int secondCount, int level, const std::string& family) {
    namespace L = ov_cs::SvrViewEquip;
    Body b(L::kSize);
    b.U8(0, firstCount);
    // The count byte keeps the number asked for, but at most 12 records are written. That lets a
    // test announce 250 items without writing beyond the list.
    for (int i = 0; i < std::min(firstCount, 12); ++i)
        b.U8(1 + i * 180, i).U16(2 + i * 180, 1010);
    b.U16(L::level, level).Text(L::family, family);
    b.U8(L::second, secondCount);
    for (int i = 0; i < std::min(secondCount, 12); ++i)
        b.U8(L::second + 1 + i * 180, 5 + i).U16(L::second + 2 + i * 180, 2001);
    return b;
}

TEST_F(Looks, Message50RefillsTheViewedItemsAndTellsTheWindow) {
    Put(6, 9, 3001);  // an earlier view's item goes
    Send(50, ViewBody(2, 1, 45, "青龙"));
    // Two items at places 0 and 1 plus one at place 5 make three. The item put at place 9
    // beforehand is not among them, so the container is emptied before it is filled.
    EXPECT_EQ(C(6).CountFilled(), 3);
    ASSERT_NE(C(6).GetAt(5), nullptr);
    EXPECT_EQ(C(6).GetAt(5)->id, 2001);
    EXPECT_EQ(C(6).GetAt(9), nullptr);
    EXPECT_EQ(view.level(), 45);
    EXPECT_EQ(view.family(), "青龙");
    EXPECT_TRUE(events.HasEvent(otherplayer::kEventEquip, 1, 0));
    // The hook turns the game event into the window's event.
    OtherPlayerView::OnOtherPlayerEvent(otherplayer::kEventEquip, GameEventArgs::Ints(1));
    EXPECT_EQ(Ui(93), std::vector<std::string>{"1"});
    // Hostile: counts past the lists, a family without its end, a short body.
    Send(50, ViewBody(250, 250, 7, std::string(16, 'f')));
    EXPECT_EQ(view.family(), std::string(15, 'f'));
    EXPECT_LE(C(6).CountFilled(), C(6).GetCapacity());
    // Three bytes end long before the level field. Fields past the end read as 0, which replaces
    // the level 7 of the message before.
    Send(50, Body(3).U8(0, 200));
    EXPECT_EQ(view.level(), 0);
}

// Drawing borrows the actor's own sprite, the one the world also draws. Position and angle must
// therefore be restored after the widget is drawn, or the player would jump on the map.
TEST_F(Looks, TheAvatarIsDrawnInPlaceAndPutBackAndALeaverIsToldOnce) {
    view.SetOtherPlayerName("路人甲");
    PlayerActor* p = AddPlayer(301, "路人甲");
    ASSERT_TRUE(p && p->GetSprite());
    AvatarSprite* s = p->GetSprite();
    // These values differ from anything the widget's rectangle gives, so a sprite that was moved
    // and not put back is noticed.
    s->x = 640;
    s->y = 480;
    s->angle = 90.0f;
    hub.DrawFeatureWidget(otherplayer::kWidgetAvatar, Rect{100, 50, 120, 200}, 0);
    EXPECT_EQ(s->x, 640);
    EXPECT_EQ(s->y, 480);
    EXPECT_EQ(s->angle, 90.0f);
    EXPECT_TRUE(view.drawn());
    g_pActorMgr->DeleteActor(301);
    // The widget is drawn again and again, but the loss of the player may be told only once. Three
    // draws without the actor must leave a single event.
    for (int i = 0; i < 3; ++i) hub.DrawFeatureWidget(otherplayer::kWidgetAvatar, Rect{100, 50, 120, 200}, 0);
    // The count covers the whole test, so it also shows that the successful draw above raised no
    // event of this kind.
    EXPECT_EQ(events.CountEvent(otherplayer::kEventEquip), 1);
    EXPECT_TRUE(events.HasEvent(otherplayer::kEventEquip, 0, 0));
}

TEST_F(Looks, ALookChangeOfTheViewedPlayerAsksAgainOnlyWhileTheWindowIsOpen) {
    view.SetOtherPlayerName("路人甲");
    // The query has no answer set yet, which stands for a closed window. The name matches, so the
    // closed window alone is what holds the request back.
    hub.RefreshOtherPlayer("路人甲");
    EXPECT_TRUE(SentOf(50).empty());
    events.queries[otherplayer::kQueryView] = 1;
    // Now the window is open but the name is another player's, so again exactly one condition
    // fails.
    hub.RefreshOtherPlayer("路人乙");
    EXPECT_TRUE(SentOf(50).empty());
    hub.RefreshOtherPlayer("路人甲");
    EXPECT_EQ(SentOf(50).size(), 1u);
}

// ---- the flying equipment ---------------------------------------------------------------------

std::vector<uint8_t> FlyRecords(std::initializer_list<std::vector<int32_t>> rows) {
    // Each row is item id, profession, three results and two closing bytes. They are packed
    // without padding: id at 4, profession at 8, results at 9, 13 and 17, the last two at 21 and
    // 22. The results lie at odd offsets, so they are stored byte by byte and not through a
    // struct.
    std::vector<uint8_t> out;
    for (const auto& r : rows) {
        uint8_t rec[flyequip::kRecordSize] = {};
        bytes::StoreLe32(rec + 0, 0x7777);  // the file's key is never used
        bytes::StoreLe32(rec + 4, static_cast<uint32_t>(r[0]));
        rec[8] = static_cast<uint8_t>(r[1]);
        for (int k = 0; k < 3; ++k) bytes::StoreLe32(rec + 9 + 4 * k, static_cast<uint32_t>(r[2 + k]));
        rec[21] = static_cast<uint8_t>(r[5]);
        rec[22] = static_cast<uint8_t>(r[6]);
        out.insert(out.end(), rec, rec + sizeof rec);
    }
    return out;
}

// A key is the item id with the profession shifted up by 16 bits, so an id must fit in 16 bits to
// leave the profession readable. Item 1012 appears twice here with different professions, and both
// records must be found.
TEST_F(Looks, TheFlyTableIsKeyedByItemAndProfessionAndRefusesWideIds) {
    const auto bytes = FlyRecords({{1012, 2, 7, 0, 0, 0, 0}, {70000, 1, 8, 0, 0, 0, 0}, {1012, 1, 9, 0, 0, 0, 0},
                                   {1010, 1, 6, 0, 0, 0, 0}});
    // The length claims five bytes that the vector does not hold. The loader has to count whole
    // records before it reads, and the remainder must not be touched.
    fly.LoadTable(bytes.data(), static_cast<int>(bytes.size()) + 5);  // a torn record at the end is dropped
    EXPECT_EQ(fly.RecordCount(), 3);
    ASSERT_NE(fly.Find(1012 | 1 << 16), nullptr);
    EXPECT_EQ(fly.Find(1012 | 1 << 16)->results[0], 9);
    EXPECT_EQ(fly.Find(1012 | 2 << 16)->results[0], 7);
    EXPECT_EQ(fly.Find(1010 | 1 << 16)->results[0], 6);
    // 70,000 | 1 << 16 would read as another item's key.
    EXPECT_EQ(fly.Find(70000 | 1 << 16), nullptr);
    // Records are counted from 0 in the log, so record 1 is the second row.
    EXPECT_EQ(CountInLog("record 1 (item 70000, profession 1) refused"), 1);
}

// Container 30 holds the dialog's source in slot 0 and the chosen result in slot 1. Container 31
// holds the offers, each at its own place. Item 1012 has no offer at place 0, so the choice has to
// skip to the first filled place.
TEST_F(Looks, ASourceOfferingPlacesOneAndTwoChoosesPlaceOneAndAsksForBoth) {
    events.queries[flyequip::kQuery] = 1;
    ASSERT_TRUE(fly.LoadTableFile());
    Put(3, 4, 1012);
    // The dialog's item is a copy linked to bag 3, slot 4. The link tells a later request which
    // real item is meant.
    C(30).SetAt(0, 1012, kItemDialog8, 1)->LinkSource(3, 4);
    fly.UpdateFlyEquipDlg(false);
    EXPECT_EQ(C(31).GetAt(0), nullptr);
    ASSERT_NE(C(31).GetAt(1), nullptr);
    EXPECT_EQ(C(31).GetAt(1)->id, 1014);
    EXPECT_EQ(C(31).GetAt(2)->id, 1015);
    EXPECT_EQ(fly.selection(), 1);
    ASSERT_NE(C(30).GetAt(1), nullptr);
    EXPECT_EQ(C(30).GetAt(1)->id, 1014);
    // One request goes out for each offer found, in the order of their places, because the offers
    // first appear without their details.
    const auto asks = SentOf(60);
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].I32(0), 1014);
    EXPECT_EQ(asks[1].I32(0), 1015);
    EXPECT_EQ(Ui(121).back(), "1,1,'寒铁剑','寒铁剑·飞云'");
    // The details of an offer reach it and the chosen copy.
    Body info(flyequip::kInfoBody);
    // The answer names the item at 0 and its attributes start at 4, so 4 + 9 is attribute 9. Both
    // the offer and the chosen copy are separate items and need the value.
    info.I32(0, 1014).U8(4 + 9, 5);
    Send(60, info);
    EXPECT_EQ(C(31).GetAt(1)->Attribs()[9], 5);
    EXPECT_EQ(C(30).GetAt(1)->Attribs()[9], 5);
    // Choosing place 2 copies its block; 3 is past the three offers.
    fly.SelectFlyEquip(2);
    EXPECT_EQ(C(30).GetAt(1)->id, 1015);
    // The valid places are 0 to 2. A refused index must leave the earlier choice, 2, as it was.
    fly.SelectFlyEquip(3);
    EXPECT_EQ(fly.selection(), 2);
    // Dragging an offer onto the chosen slot picks it.
    EXPECT_TRUE(CheckItemPlacement(30, 1014, 31, 1, 1));
    EXPECT_EQ(fly.selection(), 1);
    // The source taken away: the offers go with it.
    C(30).RemoveAt(0);
    // With no source in slot 0 the same update empties everything derived from it: the offers, the
    // chosen copy and the source id. The window is told with zeros and empty names.
    fly.UpdateFlyEquipDlg(false);
    EXPECT_EQ(C(31).CountFilled(), 0);
    EXPECT_EQ(C(30).GetAt(1), nullptr);
    EXPECT_EQ(fly.sourceId(), 0);
    EXPECT_EQ(Ui(121).back(), "0,0,'',''");
}

// The request needs both a source and a chosen item. The first two sends each lack one of them and
// must put nothing on the wire.
TEST_F(Looks, TheChangeRequestCarriesTheSourceAndTheChoiceAt62) {
    events.queries[flyequip::kQuery] = 1;
    ASSERT_TRUE(fly.LoadTableFile());
    fly.SendFlyEquip();  // nothing placed
    Put(3, 4, 1012);
    C(30).SetAt(0, 1012, kItemDialog8, 1)->LinkSource(3, 4);
    fly.UpdateFlyEquipDlg(false);
    C(30).RemoveAt(1);
    fly.SendFlyEquip();  // no chosen item
    EXPECT_TRUE(SentOf(30).empty());
    // The offers are still in container 31, so choosing place 2 fills the emptied slot again and
    // makes the request complete.
    fly.SelectFlyEquip(2);
    fly.SendFlyEquip();
    const auto req = SentOf(30);
    ASSERT_EQ(req.size(), 1u);
    // The expected bytes start as zeros, so the comparison also proves that nothing is written
    // between the named fields. The place and slot come from the source's link, bag 3 slot 4, and
    // the bag number is sent as its pack type.
    std::vector<uint8_t> want(66, 0);
    want[0] = 13;
    want[5] = static_cast<uint8_t>(ContainerToPackType(3));
    want[6] = 4;
    bytes::StoreLe32(want.data() + 7, 1012);
    bytes::StoreLe16(want.data() + 11, 1);
    want[62] = 2;
    EXPECT_EQ(std::vector<uint8_t>(req[0].rec.begin(), req[0].rec.begin() + 66), want);
    // Closing: 30 with 6 and no materials.
    fly.CancelFlyEquip();
    ASSERT_EQ(SentOf(30).size(), 2u);
    EXPECT_EQ(SentOf(30)[1].U8(0), 6);
    EXPECT_EQ(SentOf(30)[1].U8(13), 0);
}

// The rule answers true wherever it does not apply, so a closed dialog or a container that is not
// a bag never blocks a move. Only with the dialog open and the item in a bag are the conditions
// tested.
TEST_F(Looks, ABagItemMayGoToTheDialogOnlyWhenItsRecordAllowsIt) {
    ASSERT_TRUE(fly.LoadTableFile());
    CItem* sword = Put(3, 0, 1010);
    ASSERT_NE(sword, nullptr);
    EXPECT_TRUE(fly.CanPutFlyEquip(*sword, 3)) << "the dialog is closed";
    events.queries[flyequip::kQuery] = 1;
    EXPECT_TRUE(fly.CanPutFlyEquip(*sword, 6)) << "not a bag";
    // 1010 needs refine 3 and 2 holes.
    uint8_t* a = sword->MutableAttribs();
    a[9] = 3;
    a[14] = 2;
    EXPECT_TRUE(fly.CanPutFlyEquip(*sword, 3));
    enum Spoil { kRefineBelow, kRefineNegative, kHolesBelow, kFlown, kOtherProfession, kSlotFull, kNoTable };
    const struct Case {
        const char* why;
        Spoil spoil;
    } cases[] = {{"refine below", kRefineBelow},         {"refine negative", kRefineNegative},
                 {"holes below", kHolesBelow},           {"flown already", kFlown},
                 {"other profession", kOtherProfession}, {"slot full", kSlotFull},
                 {"no table", kNoTable}};
    // Every round first restores the state that passes and then spoils one condition. A refusal
    // can therefore only come from the condition named in the case.
    for (const Case& c : cases) {
        a[9] = 3;
        a[14] = 2;
        a[3] = 0;
        me->SetProfession(1);
        C(30).RemoveAt(0);
        // Loaded again in each round because the last case releases the table, and a case added
        // after it would otherwise fail for the wrong reason.
        ASSERT_TRUE(fly.LoadTableFile());
        switch (c.spoil) {
        case kRefineBelow: a[9] = 2; break;
        // The byte 0xFF must be read as -1, which is below the needed 3. Read as unsigned it would
        // be 255 and the item would pass.
        case kRefineNegative: a[9] = 0xFF; break;
        case kHolesBelow: a[14] = 1; break;
        case kFlown: a[3] |= 0x20; break;
        case kOtherProfession: me->SetProfession(2); break;
        case kSlotFull: C(30).SetAt(0, 1012, kItemDialog8, 1); break;
        case kNoTable: fly.ReleaseFlyEquipTable(); break;
        }
        EXPECT_FALSE(fly.CanPutFlyEquip(*sword, 3)) << c.why;
        // The bag's movable count follows the rule.
        EXPECT_FALSE(hub.AllowsMove(MoveCheck::FlyEquip, 3, 0, *sword)) << c.why;
    }
    // Checked after the loop with the dialog still open, so the potion is refused as an item and
    // not because of some window state.
    CItem* potion = Put(1, 0, 3001);
    EXPECT_FALSE(fly.CanPutFlyEquip(*potion, 1)) << "not equipment";
}

// Message 30 opens the dialog with 0 and 8 in its first two bytes and closes it with 8 in the
// first. Closing from the server still sends request 30 sub 6, the same one that CancelFlyEquip
// sends.
TEST_F(Looks, TheServiceOpensAndClosesTheDialog) {
    Body open(188);
    open.U8(0, 0).U8(1, 8);
    Send(30, open);
    EXPECT_EQ(Ui(120), std::vector<std::string>{"1"});
    ASSERT_FALSE(Ui(121).empty());
    Send(30, Body(188).U8(0, 8));
    EXPECT_EQ(Ui(120).back(), "0");
    ASSERT_FALSE(SentOf(30).empty());
    EXPECT_EQ(SentOf(30).back().U8(0), 6);
}

// ---- the magic wardrobe -------------------------------------------------------------------------

struct StoreItem {
    int slot, id;
};
// Builds the store block: capacity at 0, the announced count at 1, then 34-byte records from 2
// with the slot, a 16-bit id and a 1 at offset 7. The announced count is a separate argument so
// that it can disagree with the items given.
std::vector<uint8_t> StoreBlock(int capacity, std::vector<StoreItem> items, int announced, std::vector<int> barA,
                                std::vector<int> barB, std::vector<int> levels, int opened = 1) {
    std::vector<uint8_t> b(magicstore::kBlockSize, 0);
    b[0] = static_cast<uint8_t>(capacity);
    b[1] = static_cast<uint8_t>(announced);
    for (size_t i = 0; i < items.size() && i < 200; ++i) {
        uint8_t* r = b.data() + 2 + 34 * i;
        r[0] = static_cast<uint8_t>(items[i].slot);
        bytes::StoreLe16(r + 1, static_cast<uint16_t>(items[i].id));
        bytes::StoreLe32(r + 7, 1);
    }
    for (int i = 0; i < 5; ++i) {
        // The bar entries stand two bytes apart and name store slots, not items. An entry not
        // given becomes -1, stored as 0xFF, which means an empty place; 0 would name the first
        // store slot.
        b[magicstore::kBarAAt + 2 * i] = static_cast<uint8_t>(i < static_cast<int>(barA.size()) ? barA[i] : -1);
        b[magicstore::kBarBAt + 2 * i] = static_cast<uint8_t>(i < static_cast<int>(barB.size()) ? barB[i] : -1);
        b[magicstore::kBarBAt + 2 * i + 1] = static_cast<uint8_t>(i < static_cast<int>(levels.size()) ? levels[i] : 0);
    }
    b[magicstore::kOpenedAt] = static_cast<uint8_t>(opened);
    return b;
}

constexpr int kCap = 10143, kFace = 10144, kCloth = 10145, kWings = 10146, kHair = 10147;

// The look tells two kinds of refusal apart. 10141 and 10142 have no part and a look of 0, while
// 1010 gives -1 for both. Callers cannot take 0 and -1 as the same answer.
TEST_F(Looks, TheCostumeTableGivesPartsAndLooksOfCostumesOnly) {
    struct Case {
        int id, part, look;
        bool listed;
    } cases[] = {{kCap, 1, 2001, true},  {kFace, 0, 2005, true}, {kCloth, 7, 2003, true}, {kWings, 9, 2006, true},
                 {kHair, 12, 2002, true}, {10141, -1, 0, false}, {1010, -1, -1, false},   {10142, -1, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(store.GetAvatarArmPart(c.id), c.part) << c.id;
        EXPECT_EQ(hub.GetAvatarArmValue(c.id), c.look) << c.id;
        EXPECT_EQ(store.IsWardrobeItem(c.id), c.listed) << c.id;
    }
}

TEST_F(Looks, TheStoreBlockFillsTheStoreAndTheBars) {
    // Bar A's place 0 names store slot 0, the cap, and place 4 names slot 1, the hair. Bar B's
    // place 1 names slot 2, the face. The levels 1, 2, 0, 0, 3 belong to the five places in order.
    const auto block = StoreBlock(3, {{0, kCap}, {1, kHair}, {2, kFace}}, 3, {0, -1, -1, -1, 1}, {-1, 2}, {1, 2, 0, 0, 3});
    hub.OnMagicStoreInfo(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(store.GetCapacity(), 10) << "capacity 3 counts as 10";
    EXPECT_EQ(Lua("IsOpenMagicStore()"), "1");
    EXPECT_EQ(C(45).CountFilled(), 3);
    EXPECT_EQ(hub.GetWardrobeSlotPart(0), 1);
    EXPECT_EQ(hub.GetWardrobeSlotPart(1), 18) << "hair (12) is kept as 18";
    EXPECT_EQ(hub.GetWardrobeSlotPart(2), 0);
    EXPECT_EQ(hub.GetWardrobeSlotPart(3), -1);
    // Bar A slot 0 shows the cap; slot 4 names the hair.
    ASSERT_NE(C(46).GetAt(0), nullptr);
    EXPECT_EQ(C(46).GetAt(0)->id, kCap);
    // Asking for field 2 gives the look of the costume in the named store slot: the cap's 2001
    // here, and the hair's 2002 through place 4.
    EXPECT_EQ(hub.GetPropertyBarA(0, 2), 2001);
    EXPECT_EQ(hub.GetPropertyBarA(0, 1), 1);
    EXPECT_EQ(hub.GetPropertyBarA(4, 2), 2002);
    EXPECT_EQ(store.GetBarASource(4), 1);
    EXPECT_EQ(hub.GetPropertyBarB(1, 2), 2005);
    EXPECT_EQ(hub.GetPropertyBarB(0, 2), -1);
    EXPECT_TRUE(store.IsWardrobeBarSet(0));
    EXPECT_FALSE(store.IsWardrobeBarSet(2));
    EXPECT_EQ(Lua("GetPropertyLevel(4)"), "3");
    // There are five places, so an index of 9 answers 0 instead of reading past the levels.
    EXPECT_EQ(Lua("GetPropertyLevel(9)"), "0");
    // The rows the wardrobe list draws.
    ListRow row;
    // A row carries the item id, the part as the store keeps it and whether the slot is open. With
    // capacity 10 slot 12 still gives a row, marked closed, while row 200 does not exist.
    ASSERT_TRUE(hub.GetListRow(magicstore::kListStore, 1, row));
    EXPECT_EQ(row.number[0], kHair);
    EXPECT_EQ(row.number[1], 18);
    EXPECT_EQ(row.number[2], 1);
    ASSERT_TRUE(hub.GetListRow(magicstore::kListStore, 12, row));
    EXPECT_EQ(row.number[2], 0) << "slot 12 is not open";
    EXPECT_FALSE(hub.GetListRow(magicstore::kListStore, 200, row));
}

// A new view and a new store block leave nothing of the last ones, the
// containers' last slots included.
TEST_F(Looks, TheLastSlotsOfTheViewAndTheStoreEmptyToo) {
    for (int c : {6, magicstore::kStore, magicstore::kBarA, magicstore::kBarB}) {
        // The last slot is the one a loop that stops one short would miss, so each container gets
        // an item exactly there before the empty view and block arrive.
        const int last = C(c).GetCapacity() - 1;
        ASSERT_GE(last, 0) << c;
        Put(c, last, kCap);
    }
    Send(50, ViewBody(0, 0, 45, "青龙"));
    EXPECT_EQ(C(6).CountFilled(), 0);
    const auto block = StoreBlock(3, {}, 0, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {0, 0, 0, 0, 0});
    hub.OnMagicStoreInfo(block.data(), static_cast<int>(block.size()));
    for (int c : {magicstore::kStore, magicstore::kBarA, magicstore::kBarB}) EXPECT_EQ(C(c).CountFilled(), 0) << c;
}

TEST_F(Looks, AHostileStoreBlockIsCutToItsBytesAndSlots) {
    std::vector<StoreItem> items;
    // Even entries claim slot 250 and odd ones -1, which becomes 255 in the byte. Neither exists
    // in a store of 200 slots, so of all the records only entry 4, set next to slot 5, may be
    // kept.
    for (int i = 0; i < 200; ++i) items.push_back({i % 2 ? -1 : 250, kCap});
    items[4] = {5, kFace};
    // None of the bar entries names slot 5, the only filled one. They point at empty or impossible
    // slots, so bar A stays empty.
    auto block = StoreBlock(250, items, 250, {9, 120, -7, 3, 4}, {-1}, {1});
    hub.OnMagicStoreInfo(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(store.GetCapacity(), 200);
    EXPECT_EQ(C(45).CountFilled(), 1);
    EXPECT_EQ(hub.GetWardrobeSlotPart(5), 0);
    EXPECT_EQ(C(46).CountFilled(), 0);
    // A block cut short reads as empty past its end.
    hub.OnMagicStoreInfo(block.data(), 40);
    EXPECT_EQ(store.GetCapacity(), 200);
    // With no bytes at all the capacity reads as 0 and is raised to the minimum of 10, and the
    // store counts as not opened.
    hub.OnMagicStoreInfo(nullptr, 0);
    EXPECT_EQ(store.GetCapacity(), 10);
    EXPECT_EQ(store.IsOpened(), 0);
}

TEST_F(Looks, StoreMessagesOpenBuyAndLevelTheBars) {
    // Message 90 for the wardrobe starts with 9, then the action, the result and the action's own
    // data from offset 3. A result of 0 means success.
    const auto msg = [](int action, int result, std::vector<int> data) {
        Body b(17);
        b.U8(0, 9).U8(1, action).U8(2, result);
        for (size_t i = 0; i < data.size(); ++i) b.U8(3 + static_cast<int>(i), data[i]);
        return b;
    };
    Send(90, msg(0, 1, {}));
    EXPECT_EQ(store.IsOpened(), 0) << "a failed result changes nothing";
    Send(90, msg(0, 0, {}));
    EXPECT_EQ(store.IsOpened(), 1);
    Send(90, msg(1, 0, {14}));
    EXPECT_EQ(store.GetCapacity(), 14);
    // The levels are every second byte from the third on: data 2, 4, 6, 8 and 10 hold 1 to 5. In
    // the message they stand at 5 + 2 * i for place i.
    Send(90, msg(8, 0, {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(store.GetBarLevel(i), i + 1);
    Send(90, msg(1, 0, {200}));
    EXPECT_EQ(Ui(270), (std::vector<std::string>{"2,0,0", "3,0,0", "0,0,0"}));
}

TEST_F(Looks, PuttingIntoTheBarNeedsItsSlotOpen) {
    // Only bar place 4 has a level, so only a costume that belongs there can be put in. Slot 2
    // holds 10141, which is a costume without a part.
    const auto block = StoreBlock(10, {{0, kCap}, {1, kHair}, {2, 10141}}, 3, {}, {}, {0, 0, 0, 0, 2});
    hub.OnMagicStoreInfo(block.data(), static_cast<int>(block.size()));
    ASSERT_EQ(data_->scriptHost()->DoString("PutInPropertyGrid(0)"), 0);
    EXPECT_EQ(LastLine(), "相应属性激活栏并没开启!");
    EXPECT_TRUE(SentOf(90).empty());
    // Both calls are refused before any request is built: slot 2 has an item but no part to choose
    // a bar place from, and slot 7 is empty.
    ASSERT_EQ(data_->scriptHost()->DoString("PutInPropertyGrid(2) PutInPropertyGrid(7)"), 0);
    EXPECT_TRUE(SentOf(90).empty()) << "no part, no item";
    ASSERT_EQ(data_->scriptHost()->DoString("PutInPropertyGrid(1)"), 0);
    const auto req = SentOf(90);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].U8(0), 9);
    EXPECT_EQ(req[0].U8(1), 6);
    EXPECT_EQ(req[0].I32(2), kHair);
    EXPECT_EQ(req[0].U8(6), 1);
    EXPECT_EQ(req[0].U8(7), 4) << "hair goes to bar slot 4";
}

TEST_F(Looks, TheStoreRequestsCarryTheirBytes) {
    // The first two calls send their requests. The third needs a crystal and the bag has none, so
    // it says so and sends nothing.
    ASSERT_EQ(data_->scriptHost()->DoString("SendOpenMsg() BuyItemQuad() UpgradeProperty(2, 1)"), 0);
    EXPECT_EQ(LastLine(), "魔法衣橱升级水晶不足!");
    // With two crystals in the bag the upgrade goes out. Together with the two requests above and
    // the three operations below that makes six.
    Put(1, 3, magicstore::kCrystal, 2);
    ASSERT_EQ(data_->scriptHost()->DoString("UpgradeProperty(2, 2)"), 0);
    hub.SendWardrobeOp(2, kCap, 3, 0);
    hub.SendWardrobeOp(4, kCap, 3, 8);
    hub.SendWardrobeOp(7, kCap, 4, -1);
    const auto req = SentOf(90);
    ASSERT_EQ(req.size(), 6u);
    struct Want {
        int action, at2, at6, at7;
    } want[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {8, 2, 0, 0}, {2, kCap, 3, 0}, {4, kCap, 3, 8}, {7, 4, 0, 0}};
    for (size_t i = 0; i < req.size(); ++i) {
        EXPECT_EQ(req[i].U8(0), 9) << i;
        EXPECT_EQ(req[i].U8(1), want[i].action) << i;
        // Actions 7 and 8 carry a single byte at offset 2, the others a 32-bit item id there. The
        // whole comparison on both actions is the condition that picks the width.
        EXPECT_EQ(want[i].action == 8 || want[i].action == 7 ? req[i].U8(2) : req[i].I32(2), want[i].at2) << i;
        EXPECT_EQ(req[i].U8(6), want[i].at6) << i;
        EXPECT_EQ(req[i].U8(7), want[i].at7) << i;
    }
    EXPECT_EQ(Lua("GetOpenItemNumber()"), "0") << "capacity 5 has no record for 6";
    // Capacity 10 is the other side of the check above: the table has a record for the next place,
    // so the number of items needed is 1.
    const auto block = StoreBlock(10, {}, 0, {}, {}, {});
    hub.OnMagicStoreInfo(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(Lua("GetOpenItemNumber()"), "1");
}

// The put waits for the player's confirmation, and the bag may change meanwhile. The item id is
// remembered with the slot so that it can be compared again at the moment of sending.
TEST_F(Looks, TheConfirmedPutChecksTheBagSlotAgain) {
    Put(1, 4, kCap);
    hub.SetPendingWardrobePut(4, 2, kCap);
    C(1).RemoveAt(4);
    hub.SendPendingWardrobePut();
    EXPECT_TRUE(SentOf(90).empty());
    // No new pending put is set, so the refused send must have kept the old one. With the cap back
    // in slot 4 the same put goes through.
    Put(1, 4, kCap);
    hub.SendPendingWardrobePut();
    const auto req = SentOf(90);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].U8(1), 3);
    EXPECT_EQ(req[0].I32(2), kCap);
    EXPECT_EQ(req[0].U8(6), 4);
    EXPECT_EQ(req[0].U8(7), 2);
}

TEST_F(Looks, AnActiveCostumeStaysInTheStore) {
    // Bar A's place 0 names store slot 0, which makes the cap active. The face in slot 1 is in the
    // store but shown by no bar.
    const auto block = StoreBlock(10, {{0, kCap}, {1, kFace}}, 2, {0}, {}, {1});
    hub.OnMagicStoreInfo(block.data(), static_cast<int>(block.size()));
    EXPECT_FALSE(store.CanTakeOut(C(45).GetAt(0), 45));
    EXPECT_EQ(LastLine(), "已激活的变装不可提取!");
    EXPECT_TRUE(store.CanTakeOut(C(45).GetAt(1), 45));
    // Without an item there is nothing active, so the store container 45 allows it. The same null
    // from container 1 is refused, because the rule only speaks for the store.
    EXPECT_TRUE(store.CanTakeOut(nullptr, 45));
    EXPECT_FALSE(store.CanTakeOut(nullptr, 1));
    // Item codes 33-35 keep the mirror.
    hub.OnWardrobeSlot(6, kWings);
    EXPECT_EQ(hub.GetWardrobeSlotPart(6), 9);
    hub.OnWardrobeSlot(6, 0);
    EXPECT_EQ(hub.GetWardrobeSlotPart(6), -1);
    // The arguments are the bar, the place and the store slot. Place 1 of bar B takes the face
    // from slot 1 and shows its look, 2005, and a store slot of -1 empties the place again.
    hub.OnWardrobeBarSlot(1, 1, 1);
    EXPECT_EQ(hub.GetPropertyBarB(1, 2), 2005);
    hub.OnWardrobeBarSlot(1, 1, -1);
    EXPECT_EQ(hub.GetPropertyBarB(1, 2), -1);
    hub.OnWardrobeBarSlot(0, 9, 1);  // outside the bar: nothing
}

// The client's drops and double clicks use the wardrobe's own two rules: a
// costume goes in only when the mapping table lists it, and a costume whose
// look a bar shows stays, said, when the player takes it out; an item
// without a look is active nowhere.
TEST_F(Looks, TheClientPutsInAndTakesOutByTheWardrobesRules) {
    const auto block = StoreBlock(10, {{0, kCap}, {1, kFace}, {2, 1010}}, 3, {0}, {}, {1});
    hub.OnMagicStoreInfo(block.data(), static_cast<int>(block.size()));
    ASSERT_TRUE(IsItemType(magicstore::kItemTypeCostume, 10141)) << "a costume by type";
    ASSERT_FALSE(store.IsWardrobeItem(10141)) << "that the mapping table does not list";
    // Builds the drop as the client does from the dragged item's container and slot and the
    // target's, with a count of one.
    const auto drop = [](int fc, int fs, int tc, int ts) {
        DropRequest r;
        r.drag.type = fc;
        r.drag.index = fs;
        r.drag.count = 1;
        r.target.dragtype = tc;
        r.target.index = ts;
        return CheckSlotDrop(&r, 1);
    };
    Put(1, 0, 10141);
    drop(1, 0, 45, 5);
    EXPECT_EQ(LastLine(), "目前魔法衣橱只支持面饰、衣服、帽子、背包、变装武器五种类型变装!");
    EXPECT_NE(data_->messageBoxCode(), 2);
    Put(1, 1, kWings);
    drop(1, 1, 45, 5);
    EXPECT_EQ(data_->messageBoxCode(), 2);
    EXPECT_EQ(data_->messageBoxSubKind(), 18);
    // The box from the accepted drop must be forgotten, or the check below that no box opened
    // would find this one.
    data_->ForgetMessageBox();

    EXPECT_FALSE(CanMoveFromSlot(45, 0)) << "the cap is shown by bar A";
    EXPECT_TRUE(CanMoveFromSlot(45, 1));
    EXPECT_TRUE(CanMoveFromSlot(45, 2)) << "no look, nothing shown";
    Put(1, 3, 13580);
    // Leaves another wardrobe use waiting for its target. The double clicks on the store must
    // still be judged by the take-out rule.
    useTarget.BeginWardrobeUse(1, 3, 13580);
    // Clears earlier lines so that the refusal read next can only come from the double click.
    events.lines.clear();
    HookSlotDoubleClick(UiItemIds{45, 0, -1, -1});
    EXPECT_EQ(LastLine(), "已激活的变装不可提取!");
    EXPECT_NE(data_->messageBoxCode(), 2);
    // Taking out asks first, like putting in, with the same box code. The sub kind tells them
    // apart: 18 for putting in and 19 for taking out.
    HookSlotDoubleClick(UiItemIds{45, 1, -1, -1});
    EXPECT_EQ(data_->messageBoxCode(), 2);
    EXPECT_EQ(data_->messageBoxSubKind(), 19);
    EXPECT_TRUE(store.CanTakeOut(C(45).GetAt(2), 45));
}

// ---- other players' looks through the wardrobe codes ----------------------------------------

// The wardrobe's costume table and the time-limited items' records (the
// special-use module holds their table), as the look codes of message 17
// read them.
class OtherPlayerLooks : public featuretest::FeatureMsgTest {
protected:
    void SetUp() override {
        FeatureMsgTest::SetUp();
        InstallModules({&special, &store, &timed});
    }
    ItemSpecialUse special;
    MagicStore store;
    mall::TimeLimitMgr timed;
};

// Another player's clothes through the wardrobe codes: a wardrobe item that
// reskins the body (3329) and then one that keeps the clothes (3330) shows
// the worn item, not the first one's skin; the look mode on, with no
// wardrobe look on the clothes, shows the look sent with them.
TEST_F(OtherPlayerLooks, WardrobeCodesShowTheWornClothesNotAnEarlierWardrobeItem) {
    namespace aa = actor_appear;
    namespace as = actor_state;
    // Sends message 4 for a player who wears the given equipment. Each entry is the slot, the item
    // and the look sent with it, as a byte and two 32-bit values. The actor is then found by id,
    // so a message that created nothing gives null.
    auto appear = [&](int32_t id, std::initializer_list<std::array<int32_t, 3>> worn) {
        worldmsg::Body b(aa::kBodySize);
        b.I32(aa::kActorId, id).I32(aa::kX, 1300).I32(aa::kY, 990).U16(aa::kKind, 1);  // a player
        b.Text(aa::kName, "路人丙").U8(aa::kEquipCount, static_cast<int>(worn.size()));
        int i = 0;
        for (const auto& w : worn) {
            const int at = aa::kEquips + aa::kEquipSize * i++;
            b.U8(at, w[0]).I32(at + 1, w[1]).I32(at + 5, w[2]);
        }
        Send(4, b);
        return static_cast<PlayerActor*>(g_pActorMgr->FindActor(id));
    };
    // Sends message 17 with a code and lets the caller write the data, because each code lays out
    // its data differently.
    auto change = [&](int32_t id, int code, auto fill) {
        worldmsg::Body b(as::kBodySize);
        b.I32(as::kActorId, id).U16(as::kCode, code);
        fill(b);
        Send(17, b);
    };
    PlayerActor* other = appear(60001, {{kEquipSlotClothes, 2002, 2003}});
    ASSERT_NE(other, nullptr);
    // A reference to the saved look, not a copy, so each step below can read the current value. It
    // is valid as long as the actor exists.
    const int32_t& clothes = *SavedEquipLook(*other, kEquipSlotClothes);
    EXPECT_EQ(clothes, 2003);
    const struct {
        int code;
        int32_t value;
        int32_t shown;
    } steps[] = {{1052, 3329, 3329}, {1052, 3330, 2002}, {1053, 1, 2003}};
    // The steps build on each other. 3329 puts its skin on the clothes, 3330 goes back to the worn
    // item 2002, and the look mode then picks 2003, the look sent with that item. Going back to
    // 3329 at any step would be wrong.
    for (const auto& s : steps) {
        change(60001, s.code, [&](worldmsg::Body& b) {
            if (s.code == 1052) b.I32(as::kData + 1, s.value);
            else b.U8(as::kData, s.value);
        });
        EXPECT_EQ(clothes, s.shown) << s.code << " " << s.value;
    }
    // The wardrobe (1046) puts a cap over a big set's: the big figure goes
    // by the worn set, whose big cap shows again.
    PlayerActor* big = appear(60002, {{kEquipSlotHat, 21858, 0}, {kEquipSlotClothes, 29599, 0}, {kEquipSlotBack, 28564, 0}});
    ASSERT_NE(big, nullptr);
    ASSERT_TRUE(big->IsBigAvatarShown());
    // The code carries five 32-bit costume ids, one for each place. Only the first is set, to the
    // cap, and -1 leaves the other four without a costume.
    change(60002, 1046, [](worldmsg::Body& b) {
        for (int i = 0; i < 5; ++i) b.I32(as::kData + 4 * i, i == 0 ? 10143 : -1);  // 魔法帽: look 2001
    });
    EXPECT_EQ(big->headCostumeItem, 21862) << "the big cap";
    // The cap the looks go back to when the set breaks is the wardrobe's.
    EXPECT_EQ(*SavedEquipLook(*big, kEquipSlotHat), 2001);
}

}  // namespace looks_test
