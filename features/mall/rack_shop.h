#pragma once
// The mall's rack shop: the catalogue the server sends one rack row at a
// time (row 0 the hot goods, rows 1..319 the tabs, each split into
// sub-menus), the page, hot-goods and cart containers (33, 39, 34) the item
// widgets show, and the purchase of the cart or of one hot good. The
// catalogue lives only while the player stays in the game: choosing a
// character empties it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CResTable;
class CItem;
class CItemContainer;

namespace mall {

inline constexpr int kRows = 320;
inline constexpr int kPageSlots = 12;
inline constexpr int kHotSlots = 5;
inline constexpr int kCartEntries = 10;
inline constexpr int kPageContainer = 33, kCartContainer = 34, kHotContainer = 39;
inline constexpr int kSoulGoodsItem = 3385;  // kind-3 goods show as this item
inline constexpr int kGoodsDataBytes = 65;   // the good's bytes 12..76, its kind first
inline constexpr int kNameBytes = 16;

// One good of the catalogue.
struct RackGoods {
    uint8_t isCut = 0;
    int32_t goodsId = 0;
    int16_t price = 0, cutPrice = 0;
    uint8_t data[kGoodsDataBytes] = {};  // data[0] is the goods kind
    int32_t row = 0;
    uint8_t stored = 0;                  // kept for the UI, not read here
    int32_t limited = 0;
    int32_t state1 = 0, limitTotal = 0, soldCount = 0, state4 = 0;
    uint32_t stateTick = 0;

    int kind() const { return data[0]; }
    // Byte n (12..76) of the good as the item data table counts them.
    uint8_t Byte(int n) const { return n >= 12 && n < 12 + kGoodsDataBytes ? data[n - 12] : 0; }
    int32_t EffectivePrice() const { return isCut ? cutPrice : price; }
    // What is left of a limited good, 0..limit: computed wide, so no count
    // the server sends can wrap it.
    int32_t Left() const {
        const int64_t left = int64_t{limitTotal} - soldCount;
        return static_cast<int32_t>(std::clamp<int64_t>(left, 0, std::max<int32_t>(limitTotal, 0)));
    }
    // The item that shows the good.
    int32_t ItemId() const { return kind() == 3 ? kSoulGoodsItem : goodsId; }
};

struct RackSubMenu {
    int32_t index = 0;
    char name[kNameBytes] = {};
    std::vector<RackGoods> goods;
};

struct RackRow {
    int32_t tabIndex = 0;
    char name[kNameBytes] = {};
    std::vector<RackSubMenu> subs;
};

// The tab name of a row's tab index ("" past the eight names).
const char* RackTabName(int tabIndex);
// The goods id an item in a mall container stands for (kind-3 goods keep it
// in their attribute block).
int32_t GoodsKeyOf(const CItem& item);
// The cart slot holding the goods of that goods id, or -1.
int FindCartGoods(const CItemContainer& cart, int32_t goodsId);
// A name field of `width` bytes, not always terminated.
std::string MsgName(const char* field, int width = kNameBytes);
// min(12, goods − 12 × page) for 0 <= page < goods, never below 0.
int PageItemCount(int goods, int page);

class RackShop final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures, public TooltipSources {
public:
    RackShop();
    ~RackShop() override;
    static RackShop* Instance();

    const char* Name() const override { return "RackShop"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterRackShopFuncs
    void OnCharacterChosen() override { ResetRackCatalogue(0); }
    void LoadEntryModule(EntryModule module, const uint8_t* body, int length) override;

    // WorldFeatures: the slot labels, cart totals and the cart drop ask per item.
    bool FindRackGoods(const CItem& item, ::RackGoods& out) override;
    // TooltipSources: the limited-goods line of a mall item's tooltip. The
    // remaining time of a time-limited item the tooltip builder writes itself.
    bool GetLimitedGoodsText(const CItem& item, std::string& out) override;
    // WorldMessageFeatures: message 112 updated the state list.
    void MergeRackGoodsStates() override { ApplyRackGoodsStates(); }

    // Message 99 (sub 1 catalogue, sub 3 buy result) and 1123.
    void OnRackMessage(const uint8_t* body, int length);
    bool OnRackCatalogue(const uint8_t* body, int length);
    void OnRackBuyResult(const uint8_t* body, int length);
    void OpenRackAt(int row, int key);

    const RackGoods* FindRackGoods(int row, int32_t goodsId);
    const RackGoods* FindShownRackGoods(int container, int32_t goodsId);
    int32_t GetRackRowVersion(int row) const;
    void ResetRackCatalogue(int hotLoaded);
    void ReleaseRackShop();
    void LoadTable();

    void ShowHotGoods();
    void LoadRackPage(int tab, int sub, int page);
    void PutRackGoodsInSlot(int container, int slot, const RackGoods& good);
    void ApplyRackGoodsStates();
    void AddRackGoodsToCart(int container, int slot);
    void RackBuy();
    void BuyOneHotGoods(int slot);
    void UpdateRackInfo();
    void CancelCartItem(int slot);

    // Script-facing reads.
    void SetRackIndex(int which, int value);
    int GetRackIndex(int which) const;  // -1 for another which
    const RackRow* Row(int tab) const;  // row tab + 1, null out of range
    int GetPageNum(int tab, int sub) const;
    int GetPageItemNum(int tab, int sub, int page) const;
    const RackGoods* GoodAt(int tab, int sub, int page, int slot) const;
    const std::vector<RackGoods>& hot() const { return hot_; }
    int32_t version() const { return version_; }
    int rowCount() const { return rowCount_; }
    bool hotLoaded() const { return hotLoaded_; }
    // The sub-menu name of a key ("其他" without a record).
    std::string SubMenuName(int key) const;
    // The rack row the cart entry was added from.
    static int CartRow(const CItem& item);

private:
    void EmptyRow(int row);
    RackSubMenu NewSubMenu(int index);
    // False when the row (or the hot list) is full and the good is dropped.
    bool AddGood(const RackGoods& good, int key);
    void ResetSlot(int container, int slot, const RackGoods& good);
    void CartChanged();
    void IndexGoods();
    void NameKeys();

    std::unique_ptr<CResTable> secondTab_;
    // The sub-menu name of each key byte (-128..127 at key & 0xFF), read
    // once from the table: a catalogue names one per good.
    char keyNames_[256][kNameBytes] = {};
    int32_t version_ = 0;
    int rowCount_ = 0;
    std::vector<RackRow> rows_;  // rack row r is rows_[r - 1]
    std::vector<RackGoods> hot_;
    std::vector<int32_t> rowVersion_;
    bool hotLoaded_ = false;
    int index_[3] = {0, 0, 0};
    bool pendingOpen_ = false;
    int pendingRow_ = 0, pendingKey_ = 0;
    // Goods id -> the first good with it, hot list first (row 0) or in its
    // row's first sub-menu; rebuilt after a change. Row -1 marks a free entry.
    struct Where {
        int32_t id = 0;
        int16_t row = -1;
        int32_t at = 0;
    };
    std::vector<Where> byId_;
    bool indexed_ = false;
    // Goods lists of emptied rows, reused with their room.
    std::vector<std::vector<RackGoods>> spareGoods_;
};

}  // namespace mall
