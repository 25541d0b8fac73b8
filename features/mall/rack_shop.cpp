/*
 * Holds the mall's catalogue and turns it into item containers, a cart and buy requests. Catalogue
 * messages file goods by row: row 0 is the hot list hot_, row r is rows_[r - 1], and each row
 * keeps the version it came with, which later queries send along. The hot row, the pages and the
 * cart hold items made from those lists, and a lookup by item goes back through GoodsKeyOf and
 * FindRackGoods. Pages do not load until hotLoaded_ is set. A request to open a row not yet held
 * waits in pendingOpen_ for its catalogue.
 */
#include "features/mall/rack_shop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "gameapi/describe/tooltips.h"
#include "gameapi/exchange/staging.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/item_requests.h"
#include "net/world/chat_msgs.h"
#include "ov_cs_layout.h"
#include "platform/clock.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace mall {

namespace {

RackShop* g_rackShop = nullptr;

constexpr int kMsgRack = 99, kMsgRackOpen = 1123;
constexpr int kSubCatalogue = 1, kSubBuyResult = 3;
constexpr int kUiCatalogueReady = 155, kUiOpenRack = 222;
constexpr int kQueryMallOpen = 26;
constexpr int kPanelRefresh = 1124, kPanelCart = 7;
constexpr int32_t kUnlimitedStock = 0xFFFF;
constexpr int kSecondTabNameAt = 4;
constexpr int kDescWeight = 78, kDescReqLevel = 82;

// Row names by tab index; the script selects tabs 0..7.
constexpr const char* kTabNames[] = {"首页", "实用", "材料", "娱乐", "活动", "技能", "打折", "其他"};

// Result codes with a message of their own; 0 and a code not in the table show no box.
constexpr struct {
    int code;
    const char* text;
} kBuyResults[] = {
    {-1, "交易失败！"},     {-2, "名誉值不够！"},         {-3, "您的包裹中已存在该唯一性道具！"},
    {-4, "彩玉值不够！"},   {-5, "您的包裹空间不够！"},   {-6, "该物品已售光!"},
};

CItemContainer* Container(int index) { return g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr; }

// Zeroes the whole field first, because names are compared with memcmp over all kNameBytes. A name
// that fills the field has no terminator.
void CopyName(char (&to)[kNameBytes], const char* from) {
    std::memset(to, 0, sizeof to);
    if (from) std::memcpy(to, from, strnlen(from, kNameBytes));
}

void Store16(uint8_t* a, int at, uint32_t v) { bytes::StoreLe16(a + at, static_cast<uint16_t>(v)); }

// The mall words of a shown good: its kind, a zero word, the unlimited
// stock mark and the list price (not the discount price); the rack row it
// was shown from rides in the extra word, so a buy names that row.
void SetGoodsFields(CItem& item, const RackGoods& good) {
    item.goodsKind = good.kind();
    item.goodsWord = 0;
    item.stock = kUnlimitedStock;
    item.ownPrice = good.price;
    item.extraWord = good.row;
}
void CopyGoodsFields(CItem& to, const CItem& from) {
    to.goodsKind = from.goodsKind;
    to.goodsWord = from.goodsWord;
    to.stock = from.stock;
    to.ownPrice = from.ownPrice;
    to.extraWord = from.extraWord;
}

}  // namespace

const char* RackTabName(int tabIndex) {
    return tabIndex >= 0 && tabIndex < static_cast<int>(std::size(kTabNames)) ? kTabNames[tabIndex] : "";
}

// Goods shown as kSoulGoodsItem share that item id, so their key is the goods id in the first four
// attribute bytes, where the kind 3 branch of PutRackGoodsInSlot stores it. Catalogue and cart
// lookups must use this key and not item.id.
int32_t GoodsKeyOf(const CItem& item) { return item.id == kSoulGoodsItem ? item.AttribI32(0) : item.id; }

int FindCartGoods(const CItemContainer& cart, int32_t goodsId) {
    for (int i = 0; i < cart.GetCapacity(); ++i)
        if (const CItem* e = cart.GetAt(i); e && GoodsKeyOf(*e) == goodsId) return i;
    return -1;
}

// The last page gets the rest: with kPageSlots + 1 goods, page 0 holds kPageSlots and page 1 holds
// 1. Pages past the end give 0.
int PageItemCount(int goods, int page) {
    if (page < 0 || page >= goods) return 0;
    return std::clamp(goods - kPageSlots * page, 0, kPageSlots);
}

namespace {
void OnMsg99(const uint8_t* body, int length) {
    if (g_rackShop) g_rackShop->OnRackMessage(body, length);
}
void OnMsg1123(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (g_rackShop && b.Has(0, ov_cs::SvrRackOpen::kSize))
        g_rackShop->OpenRackAt(b.I8(ov_cs::SvrRackOpen::row), b.I8(ov_cs::SvrRackOpen::key));
}
}  // namespace

RackShop::RackShop() : rows_(kRows), rowVersion_(kRows, 0) {
    g_rackShop = this;
    // The table is not loaded yet, so each key gets the fallback name until LoadTable runs.
    NameKeys();
}
RackShop::~RackShop() {
    if (g_rackShop != this) return;
    g_rackShop = nullptr;
    // A handler is taken back only if it is still ours; one registered later by someone else
    // stays.
    if (RegisteredServerMessage(kMsgRack) == &OnMsg99) RegisterServerMessage(kMsgRack, nullptr);
    if (RegisteredServerMessage(kMsgRackOpen) == &OnMsg1123) RegisterServerMessage(kMsgRackOpen, nullptr);
}
RackShop* RackShop::Instance() { return g_rackShop; }

void RackShop::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Rack, *this, Name());
    hub.Claim(MessageGroup::Rack, *this, Name());
    hub.ClaimEntryModule(EntryModule::Rack, *this, Name());
    hub.Claim(TooltipGroup::Mall, *this, Name());
    RegisterServerMessage(kMsgRack, &OnMsg99);
    RegisterServerMessage(kMsgRackOpen, &OnMsg1123);
}

void RackShop::LoadTable() {
    secondTab_ = std::make_unique<CResTable>("ov_secondtab.bin");
    // A record must reach at least one byte past offset 4, where the name starts; a table that
    // fails this is dropped and the fallback name is used.
    if (secondTab_->IsLoaded() && !secondTab_->RequireRecordSize(kSecondTabNameAt + 1)) secondTab_.reset();
    NameKeys();
}

void RackShop::NameKeys() {
    // Keys are signed bytes and are filed by their unsigned form, so key -1 lands in entry 255.
    // AddGood reads the names here and needs no table search for each good.
    for (int key = -128; key < 128; ++key) CopyName(keyNames_[key & 0xFF], SubMenuName(key).c_str());
}

void RackShop::ReleaseRackShop() { secondTab_.reset(); }

std::string RackShop::SubMenuName(int key) const {
    const uint8_t* r = secondTab_ ? static_cast<const uint8_t*>(secondTab_->Find(key)) : nullptr;
    if (!r) return "其他";
    const int width = secondTab_->recordSize - kSecondTabNameAt;
    return MsgBody::FieldText(r + kSecondTabNameAt, std::min(width, kNameBytes));
}

// ---- the catalogue ------------------------------------------------------------------------

void RackShop::EmptyRow(int row) {
    if (row == 0) {
        hot_.clear();
        return;
    }
    // The goods lists keep their room for the sub-menus of the next version.
    RackRow& r = rows_[static_cast<size_t>(row - 1)];
    for (RackSubMenu& s : r.subs) spareGoods_.push_back(std::move(s.goods));
    r = RackRow();
}

// Takes a spare list if one is left. The index is the sub-menu's position in its row, and
// OpenRackAt passes it to the UI.
RackSubMenu RackShop::NewSubMenu(int index) {
    RackSubMenu s;
    s.index = index;
    if (!spareGoods_.empty()) {
        s.goods = std::move(spareGoods_.back());
        s.goods.clear();
        spareGoods_.pop_back();
    }
    return s;
}

// Files a good of a normal row twice: in sub-menu 0, which collects the whole row, and in the
// sub-menu named by its key. Gives false when the list is full, and the good is then in neither.
bool RackShop::AddGood(const RackGoods& good, int key) {
    // A row of one version may come in many messages: each list holds at
    // most what one message can carry, so a server repeating a version
    // cannot grow it without end.
    constexpr size_t kRowGoodsMax = ov_cs::RackCatalogue::entries_count;
    // byId_ does not know the new good, so the next lookup by id alone must rebuild it.
    indexed_ = false;
    if (good.row == 0) {
        if (hot_.size() >= kRowGoodsMax) return false;
        hot_.push_back(good);
        return true;
    }
    RackRow& r = rows_[static_cast<size_t>(good.row - 1)];
    // Testing sub-menu 0 is enough: the others hold goods that are also in it.
    if (!r.subs.empty() && r.subs[0].goods.size() >= kRowGoodsMax) return false;
    if (r.subs.empty()) {
        r.tabIndex = good.row - 1;
        CopyName(r.name, RackTabName(r.tabIndex));
        r.subs.push_back(NewSubMenu(0));
        CopyName(r.subs[0].name, "全部");
    }
    r.subs[0].goods.push_back(good);
    const char (&name)[kNameBytes] = keyNames_[key & 0xFF];
    // Sub-menus are matched by name and not by key, so two keys with the same name, such as two
    // that fall back, share one.
    auto it = std::find_if(r.subs.begin(), r.subs.end(),
                           [&](const RackSubMenu& s) { return std::memcmp(s.name, name, kNameBytes) == 0; });
    if (it == r.subs.end()) {
        r.subs.push_back(NewSubMenu(static_cast<int32_t>(r.subs.size())));
        // The insertion may move the vector and spoil the old iterator, so it is taken again.
        it = r.subs.end() - 1;
        std::memcpy(it->name, name, kNameBytes);
    }
    it->goods.push_back(good);
    return true;
}

void RackShop::OnRackMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    switch (b.U8(ov_cs::SvrRack::sub)) {
    case kSubCatalogue:
        // OnRackCatalogue gives false when it has just opened a waiting row; the ready event is
        // then left out. It is also left out while the mall-open query gives 0.
        if (OnRackCatalogue(body, length) && GameEvents().GetGlobalQuery(kQueryMallOpen) != 0)
            GameEvents().RaiseUiEvent(kUiCatalogueReady, "0");
        break;
    case kSubBuyResult: OnRackBuyResult(body, length); break;
    default: LogMessage("rack: sub-type %d ignored", b.U8(ov_cs::SvrRack::sub)); break;
    }
}

bool RackShop::OnRackCatalogue(const uint8_t* body, int length) {
    namespace cat = ov_cs::RackCatalogue;
    namespace ent = ov_cs::RackEntry;
    const MsgBody b = MsgBody(body, length).From(ov_cs::SvrRack::data);
    // Until the hot goods have been shown once, each catalogue message starts the hot list afresh,
    // whatever its version.
    if (!hotLoaded_) hot_.clear();
    const int32_t version = b.I32(cat::version);
    version_ = version;
    rowCount_ = kRows;
    indexed_ = false;
    // The announced count is a signed 16-bit number: only whole entries present count.
    const int n = b.Entries(b.I16(cat::count), cat::entries, ent::kSize, cat::entries_count);
    if (n != b.I16(cat::count)) LogMessage("rack catalogue: %d of %d entries present", n, b.I16(cat::count));
    std::vector<bool> seen(kRows, false);
    int dropped = 0;
    for (int i = 0; i < n; ++i) {
        const MsgBody e = b.From(cat::entries + i * ent::kSize);
        const int32_t row = e.I32(ent::row);
        if (row < 0 || row >= kRows) continue;
        // A row is emptied at its first entry in a message, and only if its version changed. With
        // version 7 held, a message of version 8 empties the row once and adds its goods; a second
        // message of version 8 adds to them. Rows absent from the message keep their goods and
        // version.
        if (!seen[static_cast<size_t>(row)]) {
            seen[static_cast<size_t>(row)] = true;
            if (rowVersion_[static_cast<size_t>(row)] != version) EmptyRow(row);
        }
        rowVersion_[static_cast<size_t>(row)] = version;
        RackGoods g;
        g.isCut = e.U8(ent::isCut);
        g.goodsId = e.I32(ent::goodsId);
        g.price = e.I16(ent::price);
        g.cutPrice = e.I16(ent::cutPrice);
        e.Copy(ent::data, g.data, kGoodsDataBytes);
        g.row = row;
        g.stored = e.U8(ent::stored);
        if (!AddGood(g, e.I8(ent::key))) ++dropped;
    }
    if (dropped > 0) LogError("rack catalogue: %d goods past a full row dropped (version %d)", dropped, version);
    // Done after the loop, when the whole message is filed. The flag then lets pages load and ends
    // the clearing at the top.
    if (!hotLoaded_) {
        ShowHotGoods();
        hotLoaded_ = true;
    }
    // A version other than 0 sends OpenRackAt down its direct path, so the call does not set
    // pendingOpen_ again.
    if (pendingOpen_ && GetRackRowVersion(pendingRow_) != 0) {
        pendingOpen_ = false;
        OpenRackAt(pendingRow_, pendingKey_);
        return false;
    }
    return true;
}

namespace {
// The multiplier is odd, so different ids keep different 32-bit hashes; only the mask can bring
// two of them to one place.
uint32_t IdHash(int32_t id) { return static_cast<uint32_t>(id) * 2654435761u; }
}  // namespace

// Open addressing over a power-of-two table at most half full. Every good of
// a row is in its first sub-menu, which comes first, so only that one is
// walked: the first good of an id, hot list first, is the one kept.
void RackShop::IndexGoods() {
    size_t n = hot_.size();
    for (const RackRow& row : rows_)
        if (!row.subs.empty()) n += row.subs[0].goods.size();
    // Doubling stops at twice the goods: 10 goods need 20 and get 32 places. The empty half is
    // what ends a probe, here and in FindRackGoods, and the floor of 16 keeps the mask valid with
    // no goods at all.
    size_t capacity = 16;
    while (capacity < 2 * n) capacity *= 2;
    byId_.assign(capacity, Where{});
    const size_t mask = capacity - 1;
    // Entries hold a row and a position, which are valid as long as the lists do not change; code
    // that changes them must clear indexed_.
    auto add = [&](int32_t id, int row, int at) {
        for (size_t i = IdHash(id) & mask;; i = (i + 1) & mask) {
            Where& w = byId_[i];
            if (w.row < 0) {
                w = Where{id, static_cast<int16_t>(row), at};
                return;
            }
            if (w.id == id) return;
        }
    };
    for (size_t i = 0; i < hot_.size(); ++i) add(hot_[i].goodsId, 0, static_cast<int>(i));
    for (int r = 1; r < kRows; ++r) {
        const RackRow& row = rows_[static_cast<size_t>(r - 1)];
        if (row.subs.empty()) continue;
        const std::vector<RackGoods>& goods = row.subs[0].goods;
        for (size_t i = 0; i < goods.size(); ++i) add(goods[i].goodsId, r, static_cast<int>(i));
    }
    indexed_ = true;
}

// Row -1 searches the whole catalogue through the index, 0 the hot list and 1 upwards that row.
// The pointer leads into the lists, so it is good only until the catalogue next changes.
const RackGoods* RackShop::FindRackGoods(int row, int32_t goodsId) {
    if (row == -1) {
        if (!indexed_) IndexGoods();
        const size_t mask = byId_.size() - 1;
        for (size_t i = IdHash(goodsId) & mask;; i = (i + 1) & mask) {
            const Where& w = byId_[i];
            if (w.row < 0) return nullptr;
            if (w.id != goodsId) continue;
            if (w.row == 0) return &hot_[static_cast<size_t>(w.at)];
            return &rows_[static_cast<size_t>(w.row - 1)].subs[0].goods[static_cast<size_t>(w.at)];
        }
    }
    auto first = [goodsId](const std::vector<RackGoods>& list) -> const RackGoods* {
        for (const RackGoods& g : list)
            if (g.goodsId == goodsId) return &g;
        return nullptr;
    };
    if (row == 0) return first(hot_);
    // The row form stops short of row 319, which is stored but never asked for.
    if (row < 1 || row >= kRows - 1) return nullptr;
    for (const RackSubMenu& s : rows_[static_cast<size_t>(row - 1)].subs)
        if (const RackGoods* g = first(s.goods)) return g;
    return nullptr;
}

// Searches the list behind a container: the hot list, or the row of the chosen tab, where tab
// index 0 means row 1. Another container gives null.
const RackGoods* RackShop::FindShownRackGoods(int container, int32_t goodsId) {
    if (container == kHotContainer) return FindRackGoods(0, goodsId);
    if (container != kPageContainer) return nullptr;
    const int row = index_[0] + 1;
    if (row < 1 || row >= kRows) return nullptr;
    for (const RackSubMenu& s : rows_[static_cast<size_t>(row - 1)].subs)
        for (const RackGoods& g : s.goods)
            if (g.goodsId == goodsId) return &g;
    return nullptr;
}

// The out type is the global RackGoods, not mall::RackGoods: it carries the price in force beside
// the list price.
bool RackShop::FindRackGoods(const CItem& item, ::RackGoods& out) {
    const RackGoods* g = FindRackGoods(-1, GoodsKeyOf(item));
    if (!g) return false;
    out = ::RackGoods();
    out.limited = g->limited > 0;
    out.price = g->EffectivePrice();
    out.listPrice = g->price;
    // The hot list is the hot goods; nothing the server sends says a good
    // is new.
    out.hot = FindRackGoods(0, g->goodsId) != nullptr;
    return true;
}

bool RackShop::GetLimitedGoodsText(const CItem& item, std::string& out) {
    out.clear();
    const RackGoods* g = item.kind == kItemShop ? FindRackGoods(-1, GoodsKeyOf(item)) : nullptr;
    if (!g || g->limited <= 0) return false;
    // The next listing comes with the goods state (seconds); the tooltip's
    // one line rounds its hour up from the 58th minute (23:58 is hour 0 of
    // the next day).
    out = LimitedGoodsLine("", g->limitTotal, g->soldCount, g->state4);
    return true;
}

int32_t RackShop::GetRackRowVersion(int row) const {
    return row >= 0 && row < kRows ? rowVersion_[static_cast<size_t>(row)] : 0;
}

// A nonzero argument just marks the hot goods as loaded and keeps the catalogue. 0 drops all of
// it, and with rowCount_ at 0 Row() gives null until the next catalogue message.
void RackShop::ResetRackCatalogue(int hotLoaded) {
    hotLoaded_ = hotLoaded != 0;
    if (hotLoaded != 0) return;
    version_ = 0;
    rowCount_ = 0;
    for (RackRow& r : rows_) r = RackRow();
    hot_.clear();
    spareGoods_.clear();
    std::fill(rowVersion_.begin(), rowVersion_.end(), 0);
    byId_.clear();
    indexed_ = false;
}

// ---- the containers ------------------------------------------------------------------------

void RackShop::PutRackGoodsInSlot(int container, int slot, const RackGoods& good) {
    CItemContainer* c = Container(container);
    if (!c) return;
    const int count = good.limited > 0 ? good.Left() : kUnlimitedStock;
    CItem* item = c->SetAt(slot, good.ItemId(), kItemShop, count);
    if (!item) return;
    item->count = count;
    SetGoodsFields(*item, good);
    uint8_t* a = item->MutableAttribs();
    const uint8_t* desc = item->Record();
    const uint32_t weight = RecU16(desc, kDescWeight);
    switch (good.kind()) {
    case 1:
        // Each branch zeroes its block first, so attributes not written below it read as 0.
        std::memset(a, 0, 180);
        Store16(a, 1, static_cast<uint32_t>(good.goodsId));
        a[3] = good.Byte(13), a[4] = good.Byte(14);
        Store16(a, 5, weight);
        a[7] = good.Byte(15), a[8] = good.Byte(16);
        a[10] = a[12] = good.Byte(17);
        a[11] = a[13] = good.Byte(18);
        // The two loops together move bytes 19 to 65 of the good to attributes 33 to 79: i = 24
        // reads 43 and writes 57, and the second loop starts at 44 and 58.
        for (int i = 0; i <= 24; ++i) a[33 + i] = good.Byte(19 + i);
        for (int i = 0; i <= 21; ++i) a[58 + i] = good.Byte(44 + i);
        break;
    case 3:
        std::memset(a, 0, 138);
        // All four bytes of the goods id are kept, for GoodsKeyOf reads them back.
        bytes::StoreLe32(a, static_cast<uint32_t>(good.goodsId));
        a[77] = good.Byte(13);
        a[21] = good.Byte(14);
        a[22] = good.Byte(16);
        a[23] = good.Byte(18);
        a[78] = good.Byte(20);
        a[17] = good.Byte(22);
        for (int i = 0; i < 4; ++i) a[36 + i] = good.Byte(24 + i);
        a[26] = 5;
        break;
    default:
        std::memset(a, 0, 34);
        Store16(a, 11, RecU16(desc, kDescReqLevel));
        Store16(a, 1, static_cast<uint32_t>(good.goodsId));
        a[3] = good.Byte(13), a[4] = good.Byte(14);
        Store16(a, 5, weight);
        break;
    }
}

// A whole entry into the world (one that carries the character's record, not
// a plain map change) makes the item containers anew; the hot goods, loaded
// once for the character, go back into theirs (the mall's hot row and its
// single buy read them there).
void RackShop::LoadEntryModule(EntryModule module, const uint8_t*, int) {
    if (module == EntryModule::Rack && hotLoaded_) ShowHotGoods();
}

void RackShop::ShowHotGoods() {
    CItemContainer* c = Container(kHotContainer);
    if (!c) return;
    c->ClearRange(0, c->GetCapacity());
    for (int i = 0; i < kHotSlots && i < static_cast<int>(hot_.size()); ++i) PutRackGoodsInSlot(kHotContainer, i, hot_[static_cast<size_t>(i)]);
    // A catalogue entry brings no stock state, so the states held elsewhere are laid over the
    // fresh goods.
    ApplyRackGoodsStates();
}

const RackRow* RackShop::Row(int tab) const {
    // Takes a tab index, which is the row number less 1: tab 2 is row 3.
    return tab >= 0 && tab < rowCount_ && tab < kRows ? &rows_[static_cast<size_t>(tab)] : nullptr;
}

void RackShop::LoadRackPage(int tab, int sub, int page) {
    const RackRow* r = hotLoaded_ ? Row(tab) : nullptr;
    if (!r || sub < 0 || sub >= static_cast<int>(r->subs.size())) return;
    const std::vector<RackGoods>& goods = r->subs[static_cast<size_t>(sub)].goods;
    const int n = static_cast<int>(goods.size());
    // The page is tested against the goods count, not the page count, so a page can pass and still
    // be empty; the container is then just cleared.
    if (n == 0 || page < 0 || page >= n) return;
    CItemContainer* c = Container(kPageContainer);
    if (!c) return;
    c->ClearRange(0, c->GetCapacity());
    // Copies: putting a good may not see the list change under it.
    const std::vector<RackGoods> shown(goods.begin() + std::min(n, kPageSlots * page),
                                       goods.begin() + std::min(n, kPageSlots * page + kPageSlots));
    // A good without a positive id leaves its slot empty, so the ones after it keep their places.
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].goodsId > 0) PutRackGoodsInSlot(kPageContainer, static_cast<int>(i), shown[i]);
    ApplyRackGoodsStates();
}

void RackShop::ResetSlot(int container, int slot, const RackGoods& good) { PutRackGoodsInSlot(container, slot, good); }

namespace {
void CopyGoodsState(const RackGoods& from, RackGoods& to) {
    to.limited = from.limited;
    to.state1 = from.state1;
    to.limitTotal = from.limitTotal;
    to.soldCount = from.soldCount;
    to.state4 = from.state4;
    to.stateTick = from.stateTick;
}
}  // namespace

// Lays the stored stock states over the catalogue and refills the slots that show those goods. In
// a state, key1 is the goods id and key2 the row to search. A state without a matching good is
// skipped; the next call goes through the list again.
void RackShop::ApplyRackGoodsStates() {
    CItemContainer* page = Container(kPageContainer);
    CItemContainer* hotc = Container(kHotContainer);
    for (const RackGoodsState& s : GetRackGoodsStateList()) {
        RackGoods* g = const_cast<RackGoods*>(FindRackGoods(s.key2, s.key1));
        if (!g) continue;
        // Stock counts are never negative: such a state is the server's
        // fault and would leave the good's stock meaningless.
        if (s.values[1] < 0 || s.values[2] < 0) {
            LogError("rack: goods state of goods %d limits %d and sells %d, ignored", s.key1, s.values[1], s.values[2]);
            continue;
        }
        // From here PutRackGoodsInSlot shows the good's remaining stock and no longer the
        // unlimited mark.
        g->limited = 1;
        g->state1 = s.values[0];
        g->limitTotal = s.values[1];
        g->soldCount = s.values[2];
        g->state4 = s.values[3];
        g->stateTick = s.tick;
        // A row's goods are also in their own sub-menu: that copy takes
        // the same state, so whichever list a page is filled from agrees.
        if (g->row > 0 && g->row < kRows)
            for (RackSubMenu& sub : rows_[static_cast<size_t>(g->row - 1)].subs)
                for (RackGoods& other : sub.goods)
                    if (&other != g && other.goodsId == g->goodsId) CopyGoodsState(*g, other);
        const int itemId = g->ItemId();
        // The key is compared as well as the item id, because goods shown as kSoulGoodsItem share
        // the id.
        auto find = [&](CItemContainer* c) {
            if (!c) return -1;
            for (int i = 0; i < c->GetCapacity(); ++i)
                if (const CItem* it = c->GetAt(i); it && it->id == itemId && GoodsKeyOf(*it) == g->goodsId) return i;
            return -1;
        };
        const int inHot = find(hotc), inPage = find(page);
        const RackGoods copy = *g;
        // A state for the hot list rewrites the hot slot. The page slot is written for a state of
        // another row, or when the hot container does not hold the good.
        if (inHot >= 0 && s.key2 == 0) ResetSlot(kHotContainer, inHot, copy);
        else if (inPage >= 0) ResetSlot(kPageContainer, inPage, copy);
    }
}

// ---- the cart -------------------------------------------------------------------------------

void RackShop::CartChanged() {
    const CItemContainer* cart = Container(kCartContainer);
    DispatchGameEvent(kPanelRefresh, kPanelCart, cart ? cart->CountFilled() : 0);
}

int RackShop::CartRow(const CItem& item) { return item.extraWord; }

// Asks for one unit of a shown good. Each refusal with a message comes before AddItem, so it
// leaves the cart unchanged.
void RackShop::AddRackGoodsToCart(int container, int slot) {
    CItemContainer* cart = Container(kCartContainer);
    CItemContainer* from = Container(container);
    if (!cart || !from) return;
    if (cart->CountFilled() >= kCartEntries) {
        ShowSysMsgText(GetCLInfoText("shopfull"));
        return;
    }
    const CItem* source = from->GetAt(slot);
    if (!source) return;
    const int32_t key = GoodsKeyOf(*source);
    const RackGoods* good = FindRackGoods(-1, key);
    // The cart is priced afresh from the catalogue and summed in 64 bits, so price times count
    // cannot overflow an int. An entry whose good is no longer in the catalogue adds nothing.
    int64_t sum = 0;
    for (int i = 0; i < cart->GetCapacity(); ++i)
        if (const CItem* e = cart->GetAt(i))
            if (const RackGoods* g = FindRackGoods(-1, GoodsKeyOf(*e))) sum += int64_t{g->EffectivePrice()} * e->count;
    // The load and the cart's price room decide how many fit; a weight or a
    // price of 0 does not limit.
    const int64_t unitPrice = good ? good->EffectivePrice() : 0;
    const int64_t count = FitAmount(1, kCartPriceMax - sum, unitPrice, FreeLoad(kCartContainer), source->GetWeight());
    if (count < 1) {
        ShowSysMsgText("超过可以购买的最大物品数量");
        return;
    }
    if (g_pItemMgr && !g_pItemMgr->CheckBagSpace(kCartContainer, source->id, static_cast<int>(count))) return;
    if (good && good->limited > 0 && (good->Left() <= 0 || good->Left() < count)) {
        ShowSysMsgText("该物品限量出售!");
        return;
    }
    // The kind goes into the upper 16 bits: kind 3 gives 3 << 16 = 196608. The shift is done
    // unsigned.
    const int kindWord = static_cast<int>(static_cast<uint32_t>(good ? good->kind() : 0) << 16);
    CItem* e = cart->AddItem(0, source->id, kItemShop, static_cast<int>(count), kindWord, key);
    if (!e) return;
    CopyGoodsFields(*e, *source);
    // The attributes matter beyond display: for a kSoulGoodsItem entry they hold the goods id that
    // GoodsKeyOf, and so the buy, reads.
    e->CopyAttribs(*source);
    if (e->count > kCartEntryMax) {
        e->count = kCartEntryMax;
        ShowSysMsgText("超过最大允许购买数量！");
    }
    CartChanged();
}

// A negative slot empties the whole cart. The panel is told in each case, even without a cart
// container.
void RackShop::CancelCartItem(int slot) {
    CItemContainer* cart = Container(kCartContainer);
    if (cart) {
        if (slot < 0) cart->ClearRange(0, cart->GetCapacity());
        else cart->RemoveAndClose(slot);
    }
    CartChanged();
}

void RackShop::RackBuy() {
    const CItemContainer* cart = Container(kCartContainer);
    if (!cart) return;
    std::vector<RackEntry> entries;
    for (int i = 0; i < cart->GetCapacity() && static_cast<int>(entries.size()) < kRackBuyMax; ++i) {
        const CItem* e = cart->GetAt(i);
        if (!e) continue;
        const int row = CartRow(*e);
        entries.push_back({row, row, e->count, GoodsKeyOf(*e)});
    }
    // The cart is not emptied here; OnRackBuyResult does that when the server reports success.
    CmdRackBuy(entries.data(), static_cast<int32_t>(entries.size()));
}

void RackShop::BuyOneHotGoods(int slot) {
    const CItemContainer* hotc = Container(kHotContainer);
    const CItem* item = hotc && hotc->CountFilled() > 0 ? hotc->GetAt(slot) : nullptr;
    if (!item) return;
    const int32_t key = GoodsKeyOf(*item);
    const RackGoods* g = FindRackGoods(0, key);
    if (g && g->limited > 0 && g->Left() <= 0) {
        ShowSysMsgText("该物品限量出售!");
        return;
    }
    const RackEntry one{0, 0, 1, key};
    CmdBuyOneHotGoods(&one);
}

// Result 0 for a cart buy clears the cart; 0 for a single hot buy leaves it alone. Another result
// may list goods that were sold all the same, and these are taken off the cart.
void RackShop::OnRackBuyResult(const uint8_t* body, int length) {
    namespace br = ov_cs::RackBuyResult;
    CItemContainer* cart = Container(kCartContainer);
    if (!cart) return;
    const MsgBody b = MsgBody(body, length).From(ov_cs::SvrRack::data);
    const int result = b.I8(br::result);
    const bool single = b.U8(br::hot) != 0;
    if (result == 0 && !single) {
        cart->ClearRange(0, cart->GetCapacity());
    } else if (result != 0) {
        const int n = b.Entries(b.I16(br::count), br::entries, ov_cs::RackSold::kSize, br::entries_count);
        for (int i = 0; i < n; ++i) {
            const int at = br::entries + i * ov_cs::RackSold::kSize;
            const int32_t id = b.I32(at + ov_cs::RackSold::goodsId);
            const int sold = b.I16(at + ov_cs::RackSold::count);
            // Goods not in the cart give slot -1, and the code relies on GetAt giving null for it.
            const int slot = FindCartGoods(*cart, id);
            CItem* e = cart->GetAt(slot);
            if (!e) continue;
            // The server's count is not trusted: a negative count left in the
            // cart would go out as 65535 units with the next buy.
            if (sold <= 0) {
                LogError("rack: buy result sells %d of goods %d, ignored", sold, id);
            } else if (sold >= e->count) {
                if (sold > e->count) LogError("rack: buy result sells %d of goods %d, the cart holds %d", sold, id, e->count);
                cart->RemoveAndClose(slot);
            } else {
                // A cart entry of 5 with 2 sold keeps 3; with 5 sold, the branch above removes it.
                e->count -= sold;
            }
        }
    }
    CartChanged();
    for (const auto& r : kBuyResults)
        if (r.code == result && g_pGameData) g_pGameData->ShowMessageBox(0, r.text, 0);
}

// ---- opening the mall ----------------------------------------------------------------------

void RackShop::OpenRackAt(int row, int key) {
    // A held row opens at once: row 3 with key 0 fires tab 2 and sub-menu 0.
    if (GetRackRowVersion(row) != 0) {
        int sub = 0;
        if (key >= 1) {
            // -1 goes to the UI when no sub-menu has the name of the key.
            sub = -1;
            char name[kNameBytes];
            CopyName(name, SubMenuName(key).c_str());
            if (const RackRow* r = Row(row - 1))
                for (const RackSubMenu& s : r->subs)
                    if (std::memcmp(s.name, name, kNameBytes) == 0) {
                        sub = s.index;
                        break;
                    }
        }
        FireGameUiEvent(kUiOpenRack, row - 1 < 0 ? UiEventArgs::Of(0, 0, 0) : UiEventArgs::Of(row - 1, sub, 0));
        return;
    }
    // One request is kept at a time, so a later one replaces it. OnRackCatalogue calls back here
    // once the row has a version.
    pendingOpen_ = true;
    pendingRow_ = row;
    pendingKey_ = key;
    CmdRackInfoQuery(1, 1, GetRackRowVersion(1));
    CmdRackInfoQuery(row, 0, GetRackRowVersion(row));
}

void RackShop::UpdateRackInfo() {
    const int row = index_[0] + 1;
    // The held version goes with the query for the chosen tab's row. The second argument is 1
    // until the hot goods are loaded.
    CmdRackInfoQuery(row, hotLoaded_ ? 0 : 1, GetRackRowVersion(row));
    if (hotLoaded_ && GameEvents().GetGlobalQuery(kQueryMallOpen) != 0) GameEvents().RaiseUiEvent(kUiCatalogueReady, "0");
}

// ---- script reads -----------------------------------------------------------------------------

void RackShop::SetRackIndex(int which, int value) {
    // The last valid value is 7 for the first two indexes and 11 for the third. A value outside
    // leaves the old one. Index 0 is the tab, which other methods turn into a row by adding 1.
    static constexpr int kLimits[3] = {8, 8, 12};
    if (which < 0 || which > 2) return;
    if (value >= 0 && value < kLimits[which]) index_[which] = value;
}

int RackShop::GetRackIndex(int which) const { return which >= 0 && which <= 2 ? index_[which] : -1; }

int RackShop::GetPageNum(int tab, int sub) const {
    const RackRow* r = Row(tab);
    if (!r || sub < 0 || sub >= static_cast<int>(r->subs.size())) return 0;
    // Rounds up: kPageSlots + 1 goods give 2 pages, and 0 goods give 0.
    return (static_cast<int>(r->subs[static_cast<size_t>(sub)].goods.size()) + kPageSlots - 1) / kPageSlots;
}

int RackShop::GetPageItemNum(int tab, int sub, int page) const {
    const RackRow* r = Row(tab);
    if (!r || sub < 0 || sub >= static_cast<int>(r->subs.size())) return 0;
    return PageItemCount(static_cast<int>(r->subs[static_cast<size_t>(sub)].goods.size()), page);
}

const RackGoods* RackShop::GoodAt(int tab, int sub, int page, int slot) const {
    if (tab == -1) return slot >= 0 && slot < static_cast<int>(hot_.size()) ? &hot_[static_cast<size_t>(slot)] : nullptr;
    const RackRow* r = Row(tab);
    if (!r || sub < 0 || sub >= static_cast<int>(r->subs.size()) || page < 0 || slot < 0) return nullptr;
    const std::vector<RackGoods>& goods = r->subs[static_cast<size_t>(sub)].goods;
    // Worked out in 64 bits, so a huge page number cannot overflow the product and wrap to a valid
    // position.
    const int64_t i = int64_t{kPageSlots} * page + slot;
    return i < static_cast<int64_t>(goods.size()) ? &goods[static_cast<size_t>(i)] : nullptr;
}

}  // namespace mall
