#include "features/mall/jade_lists.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace mall {

namespace {

JadeLists* g_jade = nullptr;

constexpr JadeKind kKinds[kJadeKinds] = {
    {3334, 50}, {3335, 100}, {3336, 150}, {3337, 300}, {3338, 500},
};
constexpr int kUsedKinds = 5;
constexpr int kMarketPair = 8, kMyRecord = 16, kBowlderPair = 8, kMyBowlder = 20;

CItemContainer* Container(int index) { return g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr; }

// The count byte is signed: 128 and above read as negative and give nothing.
int SignedCount(const MsgBody& b, int entrySize, int capacity) {
    return b.Entries(b.I8(0), 1, entrySize, capacity);
}

}  // namespace

const JadeKind* JadeKindTable() { return kKinds; }

int32_t FindJadeItemByValue(int32_t value) {
    for (const JadeKind& k : kKinds)
        if (k.value == value) return k.itemId;
    return -1;
}

JadeLists::JadeLists() { g_jade = this; }
JadeLists::~JadeLists() {
    if (g_jade != this) return;
    g_jade = nullptr;
    if (&GetJadeSources() == this) SetJadeSources(nullptr);
}
JadeLists* JadeLists::Instance() { return g_jade; }

void JadeLists::Install(FeatureModules& hub) {
    hub.Claim(MessageGroup::Consign, *this, Name());
    SetJadeSources(this);
}

void JadeLists::OnConsignList(int operation, const uint8_t* body, int length) {
    const MsgBody b(body, length);
    switch (operation) {
    case 5: FillJadeMarketItems(body, length); break;
    case 2: FillMyJadeItems(body, length); break;
    case 1: RemoveMyJadeItem(b.I32(0), b.I32(4)); break;
    case 34: FillBowlderMarketList(body, length); break;
    case 35: FillMyBowlderList(body, length); break;
    default: LogMessage("jade lists: list %d is not one of ours", operation); break;
    }
}

int64_t JadeLists::FillJadeMarketItems(const uint8_t* block, int length) {
    const MsgBody b(block, length);
    CItemContainer* c = Container(kJadeMarketContainer);
    if (!c) return 0;
    c->ClearRange(0, c->GetCapacity());
    // The pair count is the server's int32: only the pairs present are read.
    const int32_t announced = b.I32(0);
    const int n = b.Entries(announced, 4, kMarketPair, 1 << 20);
    if (n != announced) LogMessage("jade market: %d of %d pairs present", n, announced);
    for (int k = 0; k < kUsedKinds; ++k) {
        int32_t count = 0;
        for (int i = 0; i < n; ++i)
            if (b.I32(4 + i * kMarketPair) == kKinds[k].value) count = b.I32(8 + i * kMarketPair);
        const int slot = c->FindFreeSlot();
        CItem* item = c->SetAt(slot, kKinds[k].itemId, kItemDialog6, count);
        if (!item) continue;
        item->count = count;
        item->sourceContainer = kKinds[k].value;
        item->sourceSlot = kKinds[k].value * kJadePriceFactor;
        item->ownPrice = item->sourceSlot;
    }
    return c->CountUsed();
}

int64_t JadeLists::FillMyJadeItems(const uint8_t* block, int length) {
    const MsgBody b(block, length);
    CItemContainer* c = Container(kMyJadeContainer);
    if (!c) return 0;
    c->ClearRange(0, c->GetCapacity());
    const int n = SignedCount(b, kMyRecord, c->GetCapacity());
    for (int i = 0; i < n; ++i) {
        const int at = 1 + i * kMyRecord;
        const int32_t seqno = b.I32(at), value = b.I32(at + 4), price = b.I32(at + 8), further = b.I32(at + 12);
        const int32_t id = FindJadeItemByValue(value);
        if (id <= 0) continue;
        CItem* item = c->SetAt(c->FindFreeSlot(), id, kItemDialog6, 1);
        if (!item) continue;
        item->sourceContainer = value;
        item->sourceSlot = price;
        item->ownPrice = price;
        item->extraWord = seqno;
        bytes::StoreLe32(item->MutableAttribs() + kFurtherValueAt, static_cast<uint32_t>(further));
    }
    c->Sort(6);
    return c->CountUsed();
}

void JadeLists::RemoveMyJadeItem(int32_t, int32_t seqno) {
    CItemContainer* c = Container(kMyJadeContainer);
    if (!c) return;
    for (int i = 0; i < c->GetCapacity(); ++i)
        if (const CItem* item = c->GetAt(i); item && item->extraWord == seqno) {
            c->RemoveAt(i);
            c->Sort(6);
            return;
        }
}

void JadeLists::FillBowlderMarketList(const uint8_t* block, int length) {
    const MsgBody b(block, length);
    market_.clear();
    const int n = SignedCount(b, kBowlderPair, 128);
    for (int i = 0; i < n; ++i) market_.push_back({b.I32(1 + i * kBowlderPair), b.I32(5 + i * kBowlderPair)});
}

void JadeLists::FillMyBowlderList(const uint8_t* block, int length) {
    const MsgBody b(block, length);
    mine_.clear();
    const int n = SignedCount(b, kMyBowlder, 128);
    for (int i = 0; i < n; ++i) {
        const int at = 1 + i * kMyBowlder;
        MyJadeEntry e;
        e.seqno = b.I32(at);
        e.price = b.I32(at + 4);
        e.leftamnt = b.I32(at + 12);
        e.consigntime = b.I32(at + 16);
        mine_.push_back(e);
    }
}

}  // namespace mall
