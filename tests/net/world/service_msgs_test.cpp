// Storage (24), the family stash (45 sub 18), shops (25), consignment (36)
// and stalls (38).
#include <gtest/gtest.h>

#include "net/world/item_records.h"
#include "net/world/service_msgs.h"
#include "ov_cs_layout.h"
#include "tests/net/world/world_msg_fixture.h"
#include "world/item/item.h"
#include "world/item/item_container.h"

using worldmsg::Body;

namespace {
class ServiceMsgs : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        ResetServicePanels();
    }
    // A tagged short entry at `at`.
    static void Tagged(Body& b, int at, int slot, int id, int count) {
        b.U8(at, 0).U8(at + 1, slot).U16(at + 2, id).I32(at + 8, count);
    }
    static Body Storage(int op, int pageMode, int kind, int entries) {
        Body b(ov_cs::SvrStorage::kSize);
        b.U8(4, op).I32(5, 900).U8(9, kind).I32(10, 5000).U8(14, entries).U8(97435, pageMode);
        for (int i = 0; i < entries; ++i) Tagged(b, 15 + i * 181, 0, 1500 + i, 1);
        return b;
    }
};
}  // namespace

TEST_F(ServiceMsgs, StorageOpensFirstPage) {
    Send(24, Storage(0, 0, 1, 3));
    EXPECT_EQ(data_->npcInteract().state, 2);
    EXPECT_EQ(data_->npcInteract().npcId, 900);
    EXPECT_EQ(C(7).CountFilled(), 3);
    EXPECT_EQ(C(7).GetAt(2)->id, 1502);
    EXPECT_TRUE(GetServicePanels().storageOpen);
    EXPECT_TRUE(events.HasEvent(1231, 0, 1));
    EXPECT_EQ(notices.hints.front(), 16);
}

TEST_F(ServiceMsgs, PageModeTwoFillsTheSecondPageAndKeepsTheFirst) {
    Send(24, Storage(0, 0, 2, 2));
    Send(24, Storage(0, 2, 2, 2));
    EXPECT_EQ(C(7).CountFilled(), 4);
    ASSERT_NE(C(7).GetAt(25), nullptr);
    EXPECT_EQ(C(7).GetAt(25)->id, 1500);
    EXPECT_NE(C(7).GetAt(0), nullptr);
    EXPECT_TRUE(GetServicePanels().storageTwoPages);
}

TEST_F(ServiceMsgs, StorageCountsAreClamped) {
    Body b = Storage(0, 0, 1, 0);
    b.U8(14, 255);
    for (int i = 0; i < 255; ++i) Tagged(b, 15 + i * 181, 0, 1500, 1);
    Send(24, b);
    EXPECT_EQ(C(7).CountFilled(), C(7).GetCapacity());
    Body cut = Storage(0, 0, 1, 0);
    cut.U8(14, 200);
    Tagged(cut, 15, 0, 1600, 1);
    cut.Resize(15 + 181 + 100);
    Send(24, cut);
    EXPECT_EQ(C(7).CountFilled(), 1);
}

TEST_F(ServiceMsgs, AShopOfNoEntriesEmptiesTheGoods) {
    C(8).SetAt(0, 1001, kItemShop, 1);
    Body b(ov_cs::SvrShopList::kSize);
    b.I32(0, 33).U8(4, 2).U8(5, 0);
    Send(25, b);
    EXPECT_EQ(C(8).CountFilled(), 0);
    EXPECT_TRUE(events.HasEvent(1227, 0, 0));
    EXPECT_EQ(data_->npcInteract().state, 3);
    EXPECT_EQ(data_->npcInteract().param, 34);
}

TEST_F(ServiceMsgs, ShopCountsAreClampedToEntriesAndCapacity) {
    Body b(ov_cs::SvrShopList::kSize);
    b.I32(0, 33).U8(4, 2).U8(5, 127).U16(10374, 5);
    for (int i = 0; i < 127; ++i) b.I32(8 + i * 81, 1001).I32(8 + i * 81 + 4, 10 + i);
    Send(25, b);
    EXPECT_EQ(C(8).CountFilled(), C(8).GetCapacity() < 127 ? C(8).GetCapacity() : 127);
    EXPECT_EQ(GetServicePanels().taxRate, 5);
    Body neg(ov_cs::SvrShopList::kSize);
    neg.I32(0, 33).U8(4, 2).U8(5, 0x80);  // -128
    Send(25, neg);
    EXPECT_EQ(C(8).CountFilled(), 0);
    EXPECT_TRUE(events.HasEvent(1227, 0, 0));
}

TEST_F(ServiceMsgs, ShopGoodsTakeTheirEntrysRecordFields) {
    // Three goods, one of each record kind; the detail bytes from entry +15
    // count 1, 2, 3 ... so each field shows where it came from.
    Body b(ov_cs::SvrShopList::kSize);
    b.I32(0, 33).U8(4, 2).U8(5, 3);
    const int kinds[] = {1, 3, 0}, ids[] = {1002, 55, 1002};
    for (int i = 0; i < 3; ++i) {
        const int at = 8 + i * 81;
        b.I32(at, ids[i]).I32(at + 4, 100 + i).I32(at + 8, 200 + i).U8(at + 14, kinds[i]);
        for (int k = 0; k < 66; ++k) b.U8(at + 15 + k, k + 1);
    }
    Send(25, b);
    ASSERT_NE(C(8).GetAt(0), nullptr);
    ASSERT_NE(C(8).GetAt(1), nullptr);
    ASSERT_NE(C(8).GetAt(2), nullptr);
    const CItem& weapon = *C(8).GetAt(0);
    const int weight = RecU16(weapon.Record(), itemdesc::kWeight), need = RecI16(weapon.Record(), itemdesc::kUseRequirement);
    ASSERT_EQ(weight, 30);  // the demo's bronze sword
    ASSERT_EQ(need, 5);
    struct Case {
        int slot, at, width;
        int32_t value;
    } const cases[] = {
        // Full record: id, detail 0-5 as words (the last twice), desc weight,
        // detail 6-30 and 31-52 as blocks; nothing after them.
        {0, 1, 2, 1002}, {0, 3, 2, 0x0201}, {0, 5, 2, weight}, {0, 7, 2, 0x0403}, {0, 9, 1, 0},
        {0, 10, 2, 0x0605}, {0, 12, 2, 0x0605}, {0, 14, 1, 0}, {0, 32, 1, 0}, {0, 33, 1, 7}, {0, 57, 1, 31},
        {0, 58, 1, 32}, {0, 79, 1, 53}, {0, 80, 1, 0},
        // Pet record: the entry's id, then single detail bytes and an int.
        {1, 0, 4, 55}, {1, 17, 1, 10}, {1, 21, 1, 2}, {1, 22, 1, 4}, {1, 23, 1, 6},
        {1, 36, 4, 0x0F0E0D0C}, {1, 77, 1, 1}, {1, 78, 1, 8}, {1, 18, 1, 0}, {1, 40, 1, 0},
        // Short record: id, detail 0-1, the desc's weight and requirement.
        {2, 1, 2, 1002}, {2, 3, 2, 0x0201}, {2, 5, 2, weight}, {2, 7, 2, 0}, {2, 11, 2, need}, {2, 13, 1, 0},
    };
    for (const Case& c : cases) {
        const uint8_t* a = C(8).GetAt(c.slot)->Attribs() + c.at;
        const int32_t got = c.width == 4 ? RecI32(a, 0) : c.width == 2 ? RecU16(a, 0) : a[0];
        EXPECT_EQ(got, c.value) << "slot " << c.slot << " at " << c.at;
    }
    for (int i = 0; i < 3; ++i) {
        const CItem& item = *C(8).GetAt(i);
        EXPECT_EQ(item.id, i == 1 ? itemrec::kPetItem : 1002) << i;
        EXPECT_EQ(item.kind, kItemShop) << i;
        EXPECT_EQ(item.sourceContainer, kinds[i]) << i;
        EXPECT_EQ(item.ownPrice, 100 + i) << i;
        EXPECT_EQ(item.extraWord, 200 + i) << i;
    }
    EXPECT_EQ(C(8).GetAt(1)->GetPetUid(), 55);
}

TEST_F(ServiceMsgs, ConsignmentResults) {
    struct Case {
        int op;
        int32_t value;
        const char* line;
    };
    const Case cases[] = {{31, 0, "寄售彩玉成功"},     {31, -8, "寄售彩玉失败: 您已经寄售了5笔彩玉"},
                          {31, 3, "寄售彩玉失败: 系统繁忙"}, {32, 0, "撤消寄售彩玉成功"},
                          {32, 1, "撤消寄售彩玉失败"}, {33, 0, "购买彩玉成功"},
                          {33, 2, "购买彩玉失败"}};
    for (const Case& c : cases) {
        events.lines.clear();
        Send(36, Body(16).U8(0, c.op).I32(1, c.value));
        EXPECT_TRUE(events.HasLine(c.line)) << c.line;
    }
}

TEST_F(ServiceMsgs, StallResizeBySignedByte) {
    Send(38, Body(ov_cs::SvrStall::kSize).U8(0, 0).U8(2, 6));
    EXPECT_EQ(C(23).GetCapacity(), 6);
    EXPECT_EQ(data_->npcInteract().state, 7);
    Send(38, Body(ov_cs::SvrStall::kSize).U8(0, 1).U8(2, 0xFB));  // -5
    EXPECT_EQ(C(23).GetCapacity(), 0);
    Send(38, Body(ov_cs::SvrStall::kSize).U8(0, 0).U8(2, 0x7F));
    EXPECT_EQ(C(23).GetCapacity(), 127);
}

TEST_F(ServiceMsgs, StallGoodsCountsAreClamped) {
    Send(38, Body(ov_cs::SvrStall::kSize).U8(0, 0).U8(2, 20));
    Body b(ov_cs::SvrStall::kSize);
    b.U8(0, 2).U8(6, 127);
    for (int i = 0; i < 10; ++i) b.U8(7 + i * 185, 0).U16(7 + i * 185 + 2, 1001).I32(7 + i * 185 + 8, 3).I32(7 + i * 185 + 181, 50);
    Send(38, b);
    EXPECT_EQ(C(23).CountFilled(), 10);
    EXPECT_EQ(C(23).GetAt(0)->extraWord, 50);
    Body neg(ov_cs::SvrStall::kSize);
    neg.U8(0, 2).U8(6, 0x90);
    Send(38, neg);
    EXPECT_EQ(C(23).CountFilled(), 0);
}

TEST_F(ServiceMsgs, StallWantedListCountsWhatThePlayerHas) {
    for (int i = 0; i < 3; ++i) C(1).SetAt(i, 1001, kItemBag, 1);
    auto wanted = [&](int want) {
        Body b(ov_cs::SvrStall::kSize);
        b.U8(0, 5).I32(1, 44).U8(5, 1).I32(6 + 1, 1001).I32(6 + 5, want).I32(6 + 9, 8).U8(6 + 13, ContainerToPackType(1));
        Send(38, b);
    };
    wanted(5);
    ASSERT_NE(C(8).GetAt(0), nullptr);
    EXPECT_EQ(C(8).GetAt(0)->count, 3);
    EXPECT_TRUE(events.HasEvent(1227, 1, 1));
    for (int i = 3; i < 7; ++i) C(1).SetAt(i, 1001, kItemBag, 1);
    wanted(5);
    EXPECT_EQ(C(8).GetAt(0)->count, 5);
    EXPECT_EQ(data_->npcInteract().param, 69);
}

TEST_F(ServiceMsgs, FamilyStashIsSubEighteen) {
    Body b(ov_cs::SvrMessage45::kSize);
    b.U8(0, 18).U8(1, 0).I32(2, 55).I32(7, 100).I32(11, 0).U8(15, 1);
    Tagged(b, 16, 0, 1700, 2);
    Send(45, b);
    EXPECT_EQ(data_->npcInteract().param, 10);
    ASSERT_NE(C(7).GetAt(0), nullptr);
    EXPECT_EQ(C(7).GetAt(0)->id, 1700);
    // Other sub-types belong to the feature modules.
    Send(45, Body(8).U8(0, 3));
    EXPECT_EQ(CountInLog("Unknown cmd type_45/3"), 1);
}

TEST_F(ServiceMsgs, TransportEntriesAreTerminatedWithinTheList) {
    Body b(ov_cs::SvrTransport::kSize);
    b.I32(0, 70).U8(4, 0).U16(5, 500);  // more entries than the list holds
    for (int i = 0; i < 128; ++i) b.U8(7 + i * 44, i).I32(7 + i * 44 + 1, 1000 + i);
    for (int i = 7 + 127 * 44 + 5; i < 7 + 128 * 44; ++i) b.U8(i, 'x');  // the last name runs to the end
    Send(34, b);
    EXPECT_TRUE(events.HasEvent(1284, 128, 0));
    int32_t v1 = 0, v2 = 0;
    const char* name = nullptr;
    ASSERT_TRUE(GetTransportEntry(127, v1, v2, &name));
    EXPECT_EQ(v1, 1127);
    EXPECT_LT(std::strlen(name), 44u);
    EXPECT_FALSE(GetTransportEntry(128, v1, v2, &name));
}
