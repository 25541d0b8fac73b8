#pragma once
// The one item manager: the item record tables, the player's 59 containers,
// money, the active equipment set, the selected pet and a preview item; item
// id classification, bag-space checks, bag reservations and expiry warnings.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/skill/rpg_attrib.h"

class CResTable;

// The recipe fields the item-modification window and its request read.
namespace recipefield {
inline constexpr int kCost = 4;        // int32
inline constexpr int kTools = 16;      // four uint16 tool ids
inline constexpr int kToolCount = 4;
inline constexpr int kMaterials = 30;  // five {uint16 id, int16 count}
inline constexpr int kMaterialCount = 5;
inline constexpr int kEnd = kMaterials + 4 * kMaterialCount;  // the bytes a record must hold
}  // namespace recipefield

// One line of a recipe list: the recipe, the item it acts on and what the
// player holds of each material.
class CRecipeItem : public CItem {
public:
    CRecipeItem(int id, const uint8_t* recipe, int recordSize, bool inlay);
    // The first of the recipe's four tool ids that is set (0: none).
    int32_t FirstTool() const;
    const uint8_t* recipe;  // a record of the recipe tables, owned by the item manager
    int recipeSize;
    bool inlay;
    int32_t materialCounts[8] = {};
    int32_t materialSlots[8] = {};
};

// Item types: 0..3 from the built-in id ranges, larger ones from ov_itemrange.bin.
enum : int {
    kItemWeapon = 0,
    kItemArmor = 1,
    kItemCollectible = 2,
    kItemConsumable = 3,
    kItemTypeLifeSkill = 0x10002,
    kItemTypePetSkill = 0x10003,
    kItemTypeCard = 0x10004,
    kItemTypeWardrobe = 0x10018,
};

constexpr int kContainerCount = 59;
// An armour record: its id, then 1 for a soul-part piece.
constexpr int kArmSoulPartMark = 4;
constexpr int kArmRecordSize = 8;
// An item book record: its id, then four texts (title, two captions, the page).
constexpr int kItemBookTextsAt = 4;
constexpr int kItemBookTextSizes[4] = {512, 512, 512, 20480};
constexpr int kItemBookRecordSize = kItemBookTextsAt + 512 * 3 + 20480;
constexpr int kRecipeRecordSize = 74;
constexpr int kSerialFirst = 400000;
constexpr int kSerialLast = 499999;

bool IsItemType(int type, int id);
inline bool IsLifeSkill(int id) { return IsItemType(kItemTypeLifeSkill, id); }
inline bool IsPetSkill(int id) { return IsItemType(kItemTypePetSkill, id); }
// A gem: its description carries the kind letter 'p' (cards carry it too).
bool IsGemItem(int id);
// Cards by id range, and gems, which are read as cards.
bool IsCardItem(int id);
int ItemCategory(int id);                // 3 consumable, 4 collectible, 1 weapon, 2 armour, 0 other
int CategoryToContainer(int category);   // 1 for 3, 2 for 4, 4 for 5, 3 otherwise
bool IsSpecialCostume(int id);
bool IsSecondCostumeList(int id);
bool IsSuitGlowItem(int id);
// A card record's first attribute entry, which an attribute card (a Taiji
// hole's) is read by: the attribute, its percent byte, the divisor of a
// hole's stored value and that value's maximum.
namespace cardrec {
inline constexpr int kFirstAttrib = 37, kFirstPercent = 39, kFirstDivisor = 43, kFirstMax = 45;
}  // namespace cardrec
// Item texts: a card's attribute lines (the number of percent entries), and one line.
int WriteCardAttribs(std::string& out, const uint8_t* card);
void WriteAttribLine(std::string& out, int code, int value, bool percent, bool colon, bool isSigned);

class ItemMgr {
public:
    ItemMgr();
    ~ItemMgr();
    ItemMgr(const ItemMgr&) = delete;
    ItemMgr& operator=(const ItemMgr&) = delete;

    void CreateContainers();
    void DeleteContainers();
    CItemContainer* GetContainer(int index) const;
    CItem* GetItem(int container, int slot) const;
    int FindFreeSlot(int container) const;
    int64_t CountItem(int container, int id) const;
    int FindItem(int container, int id) const;

    // Record tables (null: no such record, or the table is missing).
    const uint8_t* FindItemDesc(int id) const;
    const uint8_t* FindItemDescByName(const char* name) const;
    const uint8_t* FindCardDesc(int id) const;
    const uint8_t* FindAttrLimit(int id, int attribute) const;
    const uint8_t* FindLevelRecord(int id) const;
    const uint8_t* FindAvatarArmDesc(int id) const;
    // The arm record of a key, when the table's records reach `recordSize` bytes.
    const uint8_t* FindArmRecord(int id, int recordSize = kArmRecordSize) const;
    const uint8_t* GetItemBook(int index) const;
    const uint8_t* FindItemBook(int id) const;
    int FindItemBookIndex(int id) const;
    int GetItemBookCount() const;
    int32_t FindAvatarArmLook(int id) const;
    // The item's row of the shared look table, when its records hold at
    // least `recordSize` bytes (null otherwise).
    static const uint8_t* FindAvatarArmRecord(int id, int recordSize);
    static const char* GetAttribLabel(int attribute);

    bool IsItemType(int type, int id) const;

    void SetMoney(uint32_t low, uint32_t high, int index);
    int64_t GetMoney(int index) const;
    int64_t GetPackWeight() const;

    int GetActiveSet() const { return activeSet_; }
    void SetActiveSet(int set) { activeSet_ = set; }
    CItemContainer* GetActiveEquipContainer() const { return GetContainer(5 + activeSet_); }
    int GetSuitId() const;
    int GetEquipTypeAt(int slot) const;
    int GetWeaponEquipType() const { return GetEquipTypeAt(3); }
    int GetEquipKindAt(int slot) const;
    int GetWornWeaponId() const;
    int FindEquipSlotByType(int type) const;
    CItem* GetPreviewItem(int id);
    int GetDisplayId(int id) const;

    void SetShortcut(int slot, int sourceContainer, int id);
    void RemoveShortcut(int slot);
    void RefreshShortcutCounts();
    void ReserveFrom(int container);
    void RefreshBags();

    int NextSerial();
    int64_t LocateItem(int id, int* container, int* slot) const;
    bool CheckBagSpace(int listContainer, int id, int count);
    void TickExpiry(int ms);

    // Recipe lists of the combining, refining and inlaying panels.
    int RebuildRecipeList();
    int BuildRecipeList(int mode, int key, int a);
    int BuildRecipeListFromSelection(int mode, int index, int a, int b);
    void ShowRecipeMaterials(const uint8_t* record);
    static int GetEquipClass(const CItem& item);
    static bool IsClassAllowed(int equipClass, const uint8_t* record, int recordSize);
    int GetEnchaseBonus(const CItem& item) const;
    static int GetEnchaseLevel(const CItem& item);
    void SetRecipeSelection(int mode, int a, int index, int b);
    // A service panel the server opens: its kind is the recipe mode, the
    // compose selections start over, and its value (the recipe group of a
    // combining panel) is kept for the lists rebuilt while it is open.
    void OpenServicePanel(int kind, int value);
    int GetServiceValue() const { return serviceValue_; }
    // The compose window's selections by list kind: 0 and 1 the category,
    // 2 the level, 3 the refine level (0 for any other kind).
    int GetComposeSelection(int listKind) const;
    void SetComposeSelection(int listKind, int value);
    CItem* SelectPet(int slot);
    CItem* GetSelectedPet() const;
    int GetSelectedPetSlot() const { return selectedPet_; }

    int32_t petValue = 0;
    CRPGAttrib petAttribs;
    int32_t counters[2] = {};
    int32_t jade = 0;
    int32_t diamonds = 0;  // the diamond balance (item update code 36)
    uint8_t flag = 0;
    // The equipment slot a dragged piece of equipment would go to (-1: none).
    int32_t equipHighlight = -1;

private:
    struct Tables;
    const uint8_t* LinearFind(const CResTable* table, int id) const;
    struct RecipeScan;
    void ListEquipment(const uint8_t* record, int recordSize, bool inlay, RecipeScan& scan);

    std::unique_ptr<Tables> tables_;
    std::unique_ptr<CItemContainer> containers_[kContainerCount];
    int64_t money_[11] = {};  // [0] carried, [1..10] the purses 0..9
    int32_t activeSet_ = 0;
    int32_t selectedPet_ = -1;
    std::unique_ptr<CItem> preview_;
    int32_t serial_ = kSerialFirst;
    int64_t expiryAccum_ = 0;
    int32_t expiryPause_ = 0;
    int32_t recipeMode_ = 0, recipeA_ = 0, recipeIndex_ = 0, recipeB_ = 0;
    int32_t serviceValue_ = 0;
};

extern ItemMgr* g_pItemMgr;
