// The main player's attribute changes (19) and item changes (23).
#include <gtest/gtest.h>

#include <vector>

#include "core/byte_reader.h"
#include "net/world/actor_msg_common.h"
#include "net/world/item_msgs.h"
#include "net/world/item_records.h"
#include "net/world/msg_body.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "tests/net/world/world_msg_fixture.h"
#include "world/actor/actor.h"
#include "world/effect/timed_objects.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_attrib.h"

using worldmsg::Body;

namespace {
class ItemMsgs : public worldmsg::WorldMsgTest {
protected:
    // Message 19 with (type, value) changes.
    void Attribs(std::initializer_list<std::pair<int, int>> changes) {
        Body b(ov_cs::SvrAttribList::kSize);
        b.U16(0, static_cast<int>(changes.size()));
        int i = 0;
        for (const auto& [type, value] : changes) {
            b.U16(2 + i * 26, type).I32(2 + i * 26 + 2, value);
            ++i;
        }
        Send(19, b);
    }
    // Message 23 with one change record built by fill (data from record + 1).
    static Body Changes(int count) {
        Body b(ov_cs::SvrItemChanges::kSize);
        b.U8(1, count);
        return b;
    }
    static int Rec(int i) { return ov_cs::SvrItemChanges::records + i * kItemChangeRecordSize; }
    // A short record for a slot.
    static void Short(Body& b, int at, int slot, int id, int count) { b.U8(at, slot).U16(at + 1, id).I32(at + 7, count); }
};
}  // namespace

TEST_F(ItemMsgs, LowHpLineOnlyWhenCrossingThirty) {
    Attribs({{34, 100}, {33, 30}});
    events.lines.clear();
    Attribs({{33, 29}});
    EXPECT_TRUE(events.HasLine("你的生命值过低!"));
    events.lines.clear();
    Attribs({{33, 10}});
    EXPECT_FALSE(events.HasLine("你的生命值过低!"));
    EXPECT_TRUE(events.HasEvent(1124, 0, 0));
    EXPECT_TRUE(events.HasEvent(1124, 1, 0));
}

// The worn records switch the effects the worn items call for: the glove
// soul by the item's id, the look soul by the look it shows (attribute 92).
// A hidden kind keeps its item id; a kind nothing worn calls for is cleared.
TEST_F(ItemMsgs, WornRecordsShowTheSoulsTheyCallFor) {
    const auto worn = [&](std::vector<std::pair<int, int>> items) {  // (item id, look id) per slot
        Body b = Changes(1);
        b.U8(Rec(0), 30).U8(Rec(0) + 1, static_cast<int>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            const int at = Rec(0) + 2 + static_cast<int>(i) * itemrec::kFullSize;
            b.U8(at, static_cast<int>(i) + 5).U16(at + 1, items[i].first).I32(at + 92, items[i].second);
        }
        Send(23, b);
    };
    const auto file = [&](int slot) {
        const TimedSceneObject* o = me->GetEffectSlot(slot);
        return o ? o->name : std::string();
    };
    worn({{29835, 0}, {2003, 29835}});
    EXPECT_EQ(file(kSlotGloveSoul), "TFX9700.eff");
    EXPECT_EQ(file(kSlotLookSoul), "TFX9700.eff");
    EXPECT_EQ(me->Soul(kSoulGlove).itemId, 29835);
    // Hidden, the glove soul shows nothing after the records but keeps its id.
    me->SetGloveSoulHidden(true);
    worn({{29835, 0}, {2003, 0}});
    EXPECT_EQ(file(kSlotGloveSoul), "");
    EXPECT_EQ(me->Soul(kSoulGlove).itemId, 29835);
    EXPECT_EQ(file(kSlotLookSoul), "");
    // Taken off: nothing kept.
    worn({{2003, 0}});
    EXPECT_EQ(me->Soul(kSoulGlove).itemId, 0);
    me->SetGloveSoulHidden(false);
    EXPECT_EQ(file(kSlotGloveSoul), "");
}

TEST_F(ItemMsgs, AttributeCountsAreClampedToTheBody) {
    Body b(ov_cs::SvrAttribList::kSize);
    b.U16(0, 0x7FFF).U16(2, 42).I32(4, 55);
    b.Resize(2 + 26 + 10);  // one whole entry and part of a second
    Send(19, b);
    EXPECT_EQ(me->Attrib().GetValue(42), 55);
    Body neg(ov_cs::SvrAttribList::kSize);
    neg.U16(0, 0xFFFF).U16(2, 42).I32(4, 99);  // -1 entries
    Send(19, neg);
    EXPECT_EQ(me->Attrib().GetValue(42), 55);
}

TEST_F(ItemMsgs, MoneyJadeAndBagRecords) {
    Body b = Changes(3);
    b.U8(Rec(0), 0).I32(Rec(0) + 1, 12345);
    b.U8(Rec(1), 16).I32(Rec(1) + 1, 90);
    b.U8(Rec(2), 1).U8(Rec(2) + 1, 2);
    Short(b, Rec(2) + 2, 0, 1001, 5);
    Short(b, Rec(2) + 2 + 34, 3, 1002, 7);
    Send(23, b);
    EXPECT_EQ(g_pItemMgr->GetMoney(-1), 12345);
    EXPECT_EQ(g_pItemMgr->jade, 90);
    ASSERT_NE(C(1).GetAt(0), nullptr);
    EXPECT_EQ(C(1).GetAt(0)->id, 1001);
    EXPECT_EQ(C(1).GetAt(0)->count, 5);
    ASSERT_NE(C(1).GetAt(3), nullptr);
    EXPECT_EQ(C(1).GetAt(3)->count, 7);
    EXPECT_TRUE(events.HasEvent(1124, 1, 0));
}

TEST_F(ItemMsgs, RecordCountsAreClampedToBodyAndCapacity) {
    // 127 change records announced, one present.
    Body b = Changes(127);
    b.U8(Rec(0), 0).I32(Rec(0) + 1, 777);
    b.Resize(Rec(0) + 5);
    Send(23, b);
    EXPECT_EQ(g_pItemMgr->GetMoney(-1), 777);
    // A negative record count reads as none.
    Body neg = Changes(-3);
    neg.U8(Rec(0), 0).I32(Rec(0) + 1, 1);
    Send(23, neg);
    EXPECT_EQ(g_pItemMgr->GetMoney(-1), 777);
    // A bag list of 255 short records fills at most the bag's 25 slots and
    // never reads past the record.
    Body big = Changes(1);
    big.U8(Rec(0), 2).U8(Rec(0) + 1, 255);
    for (int i = 0; i < 60; ++i) Short(big, Rec(0) + 2 + i * 34, i, 2000 + i, 1);
    Send(23, big);
    EXPECT_EQ(C(2).CountFilled(), 25);
}

TEST_F(ItemMsgs, BagFullLineOnlyFromTwentyFourToTwentyFive) {
    for (int i = 0; i < 24; ++i) C(1).SetAt(i, 1000 + i, kItemBag, 1);
    Body b = Changes(1);
    b.U8(Rec(0), 1).U8(Rec(0) + 1, 1);
    Short(b, Rec(0) + 2, 24, 1100, 1);
    Send(23, b);
    EXPECT_TRUE(events.HasLine("背包里消耗品已装满，不能再装更多种类的消耗品了！"));
    events.lines.clear();
    Send(23, b);  // 25 to 25
    EXPECT_FALSE(events.HasLine("背包里消耗品已装满，不能再装更多种类的消耗品了！"));
}

TEST_F(ItemMsgs, WardrobeFullLineOnlyFrom199To200) {
    for (int i = 0; i < 198; ++i) C(45).SetAt(i, 3000, kItemBag, 1);
    auto wardrobe = [&](std::initializer_list<int> slots) {
        Body b = Changes(1);
        b.U8(Rec(0), 33).U8(Rec(0) + 1, static_cast<int>(slots.size()));
        int i = 0;
        for (int s : slots) Short(b, Rec(0) + 2 + 34 * i++, s, 3001, 1);
        Send(23, b);
    };
    wardrobe({198, 199});  // 198 -> 200
    EXPECT_FALSE(events.HasLine("魔法衣橱已满，已不能现增加变装了！"));
    C(45).RemoveAt(199);
    wardrobe({199});  // 199 -> 200
    EXPECT_TRUE(events.HasLine("魔法衣橱已满，已不能现增加变装了！"));
}

namespace {
// Records what codes 33-35 tell the wardrobe.
class WardrobeMirror : public WorldMessageFeatures {
public:
    void OnWardrobeSlot(int slot, int32_t itemId) override { calls.push_back({0, slot, itemId}); }
    void OnWardrobeBarSlot(int bar, int barSlot, int source) override { calls.push_back({1 + bar, barSlot, source}); }
    std::vector<std::vector<int>> calls;
};
}  // namespace

TEST_F(ItemMsgs, WardrobeCodesKeepTheStoresMirror) {
    WardrobeMirror mirror;
    SetWorldMessageFeatures(&mirror);
    Body b = Changes(3);
    b.U8(Rec(0), 33).U8(Rec(0) + 1, 2);
    Short(b, Rec(0) + 2, 4, 3001, 1);
    Short(b, Rec(0) + 2 + 34, 5, 0, 0);  // emptied
    b.U8(Rec(1), 34).U8(Rec(1) + 1, 2).U8(Rec(1) + 2, 1).U8(Rec(1) + 3, 4).U8(Rec(1) + 5, 2).U8(Rec(1) + 6, 0xFF);
    b.U8(Rec(2), 35).U8(Rec(2) + 1, 1).U8(Rec(2) + 2, 3).U8(Rec(2) + 3, 0x80);  // a source past the store
    Send(23, b);
    SetWorldMessageFeatures(nullptr);
    const std::vector<std::vector<int>> want = {{0, 4, 3001}, {0, 5, 0}, {1, 1, 4}, {1, 2, -1}};
    EXPECT_EQ(mirror.calls, want);
    ASSERT_NE(C(46).GetAt(1), nullptr);
    EXPECT_EQ(C(46).GetAt(1)->sourceSlot, 4);
}

TEST_F(ItemMsgs, TruncatedRecordsAndEveryTypeAreHarmless) {
    for (int type = 0; type < 64; ++type) {
        Body b = Changes(2);
        b.U8(Rec(0), type).U8(Rec(0) + 1, 255);
        b.U8(Rec(1), type).U8(Rec(1) + 1, 255);
        Send(23, b);
        Body cut = b;
        cut.Resize(Rec(0) + 3);
        Send(23, cut);
    }
    SUCCEED();
}

TEST_F(ItemMsgs, AttributeGrowthFromANegativeValueDoesNotOverflow) {
    Attribs({{132, -2138832831}, {43, -2000000000}});
    Attribs({{132, 1224967168}, {43, 2000000000}});
    EXPECT_EQ(me->Attrib().GetValue(132), 1224967168);
}

namespace {
// Counts what message 1114 hands to the soul-refining modules.
class SoulModules : public WorldMessageFeatures {
public:
    void OnShoeRingRefine(int kind, const uint8_t*, int) override { shoeRing.push_back(kind); }
    void OnSoulRefineModules(const uint8_t* body, int) override { subs.push_back(body[0]); }
    std::vector<int> shoeRing, subs;
};
}  // namespace

TEST_F(ItemMsgs, EverySoulRefiningResultReachesTheSoulModules) {
    SoulModules modules;
    SetWorldMessageFeatures(&modules);
    // The shoe ring takes 1..4 and 5 with a second byte of 1..4; the other
    // soul modules see every result after it, whatever its kind.
    const struct {
        int sub, second;
    } cases[] = {{1, 0}, {4, 9}, {5, 1}, {5, 0}, {5, 5}, {6, 0}, {0, 0}};
    for (const auto& c : cases) {
        Body b(8);
        b.U8(0, c.sub).U8(1, c.second);
        Send(1114, b);
    }
    SetWorldMessageFeatures(nullptr);
    EXPECT_EQ(modules.shoeRing, (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(modules.subs, (std::vector<int>{1, 4, 5, 5, 5, 6, 0}));
}

// Message 19 takes each entry as every attribute change is taken: the load
// limit from its second value, a state or timed modifier started, narrow
// attributes from the low 16 bits.
TEST_F(ItemMsgs, EachAttributeEntryIsTakenAsAnAttributeChange) {
    struct Case {
        const char* name;
        int type;
        int32_t v1, v2, v3;
    };
    const Case cases[] = {
        {"load limit in the second value", 40, 0, 6000, 0},
        {"level", 42, 55, 0, 0},
        {"clamped range", 41, 20, 0, 0},
        {"a narrow attribute keeps its low 16 bits", 23, 0x10007, 0, 0},
        {"a state for 30 s", 53, 1016, 30, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t entry[26] = {};
        bytes::StoreLe16(entry, static_cast<uint16_t>(c.type));
        bytes::StoreLe32(entry + 2, static_cast<uint32_t>(c.v1));
        bytes::StoreLe32(entry + 6, static_cast<uint32_t>(c.v2));
        bytes::StoreLe32(entry + 10, static_cast<uint32_t>(c.v3));
        // What the applier makes of it on its own ...
        me->States().Reset();
        ApplyAttribChange(*me, entry, false);
        const int32_t expected = me->Attrib().GetValue(c.type);
        const bool expectedState = me->States().HasState(16);
        // ... is what message 19 makes of it.
        me->States().Reset();
        me->Attrib().SetValue(c.type, -12345);
        Body b(ov_cs::SvrAttribList::kSize);
        b.U16(0, 1);
        for (int i = 0; i < 26; ++i) b.U8(2 + i, entry[i]);
        Send(19, b);
        if (c.type == 53) {
            EXPECT_TRUE(expectedState);
            EXPECT_TRUE(me->States().HasState(16));
        } else {
            EXPECT_EQ(me->Attrib().GetValue(c.type), expected);
        }
    }
    EXPECT_EQ(me->Attrib().GetValue(40), 6000);
}

// Type 5's container codes are the pack types of the map entry's bar.
TEST_F(ItemMsgs, ShortcutCodesNameTheirContainersAsTheMapEntryDoes) {
    C(1).SetAt(0, 3001, kItemBag, 5);
    C(3).SetAt(0, 1002, kItemBag, 1);
    struct Case {
        int code, id;
        int container;  // -1: the slot stays empty
    };
    const Case cases[] = {{1, 3001, 1}, {3, 1002, 3}, {4, 1002, 5}, {2, 3001, 2}, {7, 3001, -1}, {-1, 3001, -1}, {1, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_pItemMgr->RemoveShortcut(4);
        Body b = Changes(1);
        b.U8(Rec(0), 5).U8(Rec(0) + 1, 1).U8(Rec(0) + 2, 4).U8(Rec(0) + 3, c.code & 0xFF).U16(Rec(0) + 4, c.id);
        Send(23, b);
        const CItem* s = C(0).GetAt(4);
        if (c.container < 0) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->sourceContainer, c.container);
    }
    EXPECT_EQ(CountInLog("unknown container code 7"), 1);
}
