/*
 * Turns the server's message 36 answers into the jade market's data. OnConsignList picks the work
 * by operation: two fills rebuild item containers, two rebuild plain vectors, and one operation
 * takes a single consignment out again. A fill empties its target before it reads, so nothing
 * stale survives a short body. RemoveMyJadeItem finds its item by the sequence number that
 * FillMyJadeItems left in the extra word. Install publishes the object as the jade sources, and
 * the destructor withdraws it.
 */
#include "features/mall/jade_lists.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/social/mail_mgr.h"
#include "ov_cs_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace mall {

namespace {

JadeLists* g_jade = nullptr;

// Five entries are filled in and the other fifteen are zero, so a search for value 0 stops at the
// sixth entry and gives item id 0, not -1.
constexpr JadeKind kKinds[kJadeKinds] = {
    {3334, 50}, {3335, 100}, {3336, 150}, {3337, 300}, {3338, 500},
};
constexpr int kUsedKinds = 5;
// The lists as message 36 carries them, each handed on from its first field after the operation byte.
constexpr int kMarketPair = ov_cs::JadePair::kSize, kMyRecord = ov_cs::JadeRecord::kSize;
constexpr int kMyBowlder = ov_cs::BowlderRecord::kSize;
// The market body starts at its count field, so the pairs' offset is taken relative to that field.
constexpr int kMarketPairsAt = ov_cs::JadeMarket::pairs - ov_cs::JadeMarket::count;
// SignedCount uses this one offset for three lists, and the assertion below stops the build if
// their layouts drift apart.
constexpr int kListedAt = ov_cs::JadeMine::records;
static_assert(kListedAt == ov_cs::BowlderMarket::pairs && kListedAt == ov_cs::BowlderMine::records);

CItemContainer* Container(int index) { return g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr; }

// The count byte is signed: 128 and above read as negative and give nothing.
int SignedCount(const MsgBody& b, int entrySize, int capacity) {
    return b.Entries(b.I8(ov_cs::JadeMine::count), kListedAt, entrySize, capacity);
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
    // Withdrawn only if still ours, so a source set later by another object stays in place.
    if (&GetJadeSources() == this) SetJadeSources(nullptr);
}

void JadeLists::Install(FeatureModules& hub) {
    hub.Claim(MessageGroup::Consign, *this, Name());
    SetJadeSources(this);
}

int JadeLists::CountFlaggedMails() {
    const MailMgr* mail = MailMgr::Instance();
    return mail ? mail->CountFlagged() : 0;
}

void JadeLists::OnConsignList(int operation, const uint8_t* body, int length) {
    const MsgBody b(body, length);
    switch (operation) {
    case 5: FillJadeMarketItems(body, length); break;
    case 2: FillMyJadeItems(body, length); break;
    case 1: RemoveMyJadeItem(b.I32(0), b.I32(ov_cs::JadeStatus::seqno)); break;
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
    const int n = b.Entries(announced, kMarketPairsAt, kMarketPair, ov_cs::JadeMarket::pairs_count);
    if (n != announced) LogMessage("jade market: %d of %d pairs present", n, announced);
    // A used kind is put in the view even when the server sent no pair for it: its count is then
    // 0. If a value comes twice, the later pair wins.
    for (int k = 0; k < kUsedKinds; ++k) {
        int32_t count = 0;
        for (int i = 0; i < n; ++i)
            if (const MsgBody pair = b.From(kMarketPairsAt + i * kMarketPair); pair.I32(ov_cs::JadePair::first) == kKinds[k].value)
                count = pair.I32(ov_cs::JadePair::second);
        const int slot = c->FindFreeSlot();
        CItem* item = c->SetAt(slot, kKinds[k].itemId, kItemDialog6, count);
        if (!item) continue;
        item->count = count;
        item->sourceContainer = kKinds[k].value;
        // The price follows from the value: 50 * 20000 = 1000000, and 500 gives 10000000.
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
    // Here the view's capacity is the bound, not an entry count from the layout.
    const int n = SignedCount(b, kMyRecord, c->GetCapacity());
    for (int i = 0; i < n; ++i) {
        namespace f = ov_cs::JadeRecord;
        const MsgBody r = b.From(kListedAt + i * kMyRecord);
        const int32_t seqno = r.I32(f::seqno), value = r.I32(f::value), price = r.I32(f::price), further = r.I32(f::further);
        const int32_t id = FindJadeItemByValue(value);
        // Skips both an unknown value (-1) and value 0, which matches an empty kind (id 0).
        if (id <= 0) continue;
        CItem* item = c->SetAt(c->FindFreeSlot(), id, kItemDialog6, 1);
        if (!item) continue;
        item->sourceContainer = value;
        item->sourceSlot = price;
        item->ownPrice = price;
        // RemoveMyJadeItem looks the consignment up by this word.
        item->extraWord = seqno;
        bytes::StoreLe32(item->MutableAttribs() + kFurtherValueAt, static_cast<uint32_t>(further));
    }
    c->Sort(6);
    return c->CountUsed();
}

// The first argument, the status, is unused: removal rests on the sequence number alone, and a
// number not found changes nothing.
void JadeLists::RemoveMyJadeItem(int32_t, int32_t seqno) {
    CItemContainer* c = Container(kMyJadeContainer);
    if (!c) return;
    for (int i = 0; i < c->GetCapacity(); ++i)
        if (const CItem* item = c->GetAt(i); item && item->extraWord == seqno) {
            // The loop ends after one removal, because the sort may move the remaining items and
            // the index then no longer points where it did.
            c->RemoveAt(i);
            c->Sort(6);
            return;
        }
}

void JadeLists::FillBowlderMarketList(const uint8_t* block, int length) {
    const MsgBody b(block, length);
    market_.clear();
    const int n = SignedCount(b, kMarketPair, ov_cs::BowlderMarket::pairs_count);
    for (int i = 0; i < n; ++i) {
        const MsgBody pair = b.From(kListedAt + i * kMarketPair);
        market_.push_back({pair.I32(ov_cs::JadePair::first), pair.I32(ov_cs::JadePair::second)});
    }
}

void JadeLists::FillMyBowlderList(const uint8_t* block, int length) {
    const MsgBody b(block, length);
    mine_.clear();
    const int n = SignedCount(b, kMyBowlder, ov_cs::BowlderMine::records_count);
    for (int i = 0; i < n; ++i) {
        namespace f = ov_cs::BowlderRecord;
        const MsgBody r = b.From(kListedAt + i * kMyBowlder);
        MyJadeEntry e;
        e.seqno = r.I32(f::seqno);
        e.price = r.I32(f::price);
        e.leftamnt = r.I32(f::left);
        e.consigntime = r.I32(f::time);
        mine_.push_back(e);
    }
}

}  // namespace mall
