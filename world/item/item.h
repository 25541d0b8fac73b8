#pragma once
// An item in a container slot: its id, count and kind, a private copy of its
// description record (or of its skill record), the per-instance attributes
// the server sends and the place it really lies in when it is a shortcut or
// a dialog item.
#include <cstdint>
#include <memory>
#include <string>

#include "world/item/item_desc.h"

class AvatarSprite;

// An item's picture and icon, made on first use and owned by the item; a
// copied item starts without images of its own.
class ItemImages {
public:
    ItemImages();
    ~ItemImages();
    ItemImages(const ItemImages&);
    ItemImages& operator=(const ItemImages&);
    std::unique_ptr<AvatarSprite> picture, icon;
};

enum ItemKind : int32_t {
    kItemBag = 1,
    kItemShortcut = 2,
    kItemShop = 3,
    kItemDialog4 = 4,
    kItemSkill = 5,
    kItemDialog6 = 6,
    kItemDialog8 = 8,
};

bool IsBagKind(int container);    // 1..4
bool IsSkillKind(int container);  // skill lists 99..102, 119..121

class CItem {
public:
    CItem(int id, int kind);
    virtual ~CItem() = default;
    CItem(const CItem&) = default;
    // A shortcut of the bar for something in a source container.
    static std::unique_ptr<CItem> MakeShortcut(int id, int sourceContainer);
    CItem& operator=(const CItem&) = default;

    int32_t kind = 0;
    int32_t id = 0;
    int32_t count = 0;
    int32_t word = -1;
    int32_t sourceContainer = 0;
    int32_t sourceSlot = 0;
    int32_t ownPrice = 0;   // kind 3
    int32_t extraWord = 0;  // kind 3
    // Goods on offer (mall, points exchange): the goods kind, the word the
    // server sends after it, and the stock (65535 when unlimited).
    int32_t goodsKind = 0;
    int32_t goodsWord = 0;
    int32_t stock = 0;

    const uint8_t* Record() const { return record_; }
    const uint8_t* Attribs() const { return attribs_; }
    uint8_t* MutableAttribs() { return attribs_; }

    // Description fields.
    const char* GetName() const { return reinterpret_cast<const char*>(record_ + itemdesc::kName); }
    int GetPositionCode() const { return record_[itemdesc::kPosition]; }
    int GetIconVariant() const { return record_[itemdesc::kIconVariant]; }
    int GetEquipType() const { return record_[itemdesc::kEquipType]; }
    bool IsStackable() const { return record_[itemdesc::kStackable] != 0; }
    int GetWeight() const { return RecU16(record_, itemdesc::kWeight); }
    int GetLevelListByte(int list, int n) const;  // list 0 or 1, n 0..7
    int GetRefineMax() const { return record_[itemdesc::kRefineMax]; }
    int GetInlayMax() const { return record_[itemdesc::kInlayMax]; }
    // Attribute-area fields.
    int32_t AttribI32(int at) const { return RecI32(attribs_, at); }
    int GetStateValue() const { return RecI16(attribs_, itemattr::kStateWord); }
    int GetRefineLevel() const { return static_cast<int8_t>(attribs_[itemattr::kRefineLevel]); }
    int GetInlayCount() const { return static_cast<int8_t>(attribs_[itemattr::kInlayCount]); }
    int GetAttribByte137() const { return static_cast<int8_t>(attribs_[itemattr::kSigned137]); }
    int32_t GetPetUid() const { return AttribI32(itemattr::kPetUid); }

    bool IsSkill() const;
    bool IsEquipment() const;
    bool IsConsumable() const;
    bool IsCollectible() const;
    bool IsCard() const;
    bool IsPet() const { return id == kPetItemId; }
    bool IsKind5Equipment() const { return IsEquipment() && GetPositionCode() == 5; }
    bool IsSpecialPosition() const { return GetPositionCode() >= 14 && GetPositionCode() <= 19; }
    int GetEquipSlot() const;
    int GetPrice() const;

    void CopyAttribs(const CItem& from);
    // A type byte followed by the data; a block shorter than its type needs
    // copies what it holds.
    void SetAttribs(const void* block, size_t length);
    void LinkSource(int container, int slot);
    bool IsLinkedTo(int container, int slot) const {
        return sourceContainer == container && sourceSlot == slot;
    }
    // A shortcut takes the record of what it stands for.
    void RefreshShortcut(int container);

    // The resource numbers of the item's picture and icon (the item look of
    // an appearance change shows through).
    int GetPictureImageId() const;
    int GetIconImageId() const;
    // The images drawn for the item (resource kinds 204 and 202), made on
    // first use; a missing picture shows the kind's fallback 4201.
    AvatarSprite* GetPictureImage();
    AvatarSprite* GetIconImage();
    void ReleaseImages();

protected:
    struct NoRecord {};
    CItem(int itemId, int itemKind, NoRecord) : kind(itemKind), id(itemId) {}
    // A skill object with its own record copy.
    CItem(int id, int kind, const uint8_t* record, int recordSize);
    void CopyItemRecord(int id);
    void CopySkillRecord(int id);
    void SetRecord(const uint8_t* record, int size);

    uint8_t record_[kItemDescSize] = {};
    uint8_t attribs_[kItemAttribSize] = {};
    ItemImages images_;
};

// The image number of an icon or a picture of a description.
int ImageIdOf(bool icon, const uint8_t* desc, int itemId);
