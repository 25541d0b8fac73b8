/*
 * Fills an item's private record from the item or skill table and derives its slot, price and
 * image numbers from it. An unknown id still gives an item: both copy methods try a fallback id
 * and then leave a zeroed record holding just the id. Attributes come separately, through
 * SetAttribs or copied from the linked item by LinkSource, and can replace the item's look. The
 * images are built on first request and kept, so a change of record or look shows only after the
 * old ones are released.
 */
#include "world/item/item.h"

#include <algorithm>
#include <cstring>

#include "core/avatar_id.h"
#include "core/log.h"
#include "gfx/avatar_sprite.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/skill/skill_mgr.h"

bool IsBagKind(int container) { return container >= 1 && container <= 4; }

bool IsSkillKind(int container) {
    return (container >= 99 && container <= 102) || (container >= 119 && container <= 121);
}

// The kind alone picks the table here, so a shortcut to a skill has to come from MakeShortcut,
// which also looks at the source container.
CItem::CItem(int itemId, int itemKind) : kind(itemKind), id(itemId) {
    if (kind == kItemSkill)
        CopySkillRecord(id);
    else
        CopyItemRecord(id);
}

CItem::CItem(int itemId, int itemKind, const uint8_t* record, int recordSize) : kind(itemKind), id(itemId) {
    SetRecord(record, recordSize);
}

// Starts without a record, because the id may be a skill's and must not be looked up among the
// items first.
std::unique_ptr<CItem> CItem::MakeShortcut(int id, int sourceContainer) {
    std::unique_ptr<CItem> it(new CItem(id, kItemShortcut, NoRecord{}));
    it->RefreshShortcut(sourceContainer);
    return it;
}

void CItem::SetRecord(const uint8_t* record, int size) {
    // Cleared first, so a shorter record leaves nothing of the last one behind; record must
    // therefore not point into record_.
    std::memset(record_, 0, sizeof record_);
    if (record) std::memcpy(record_, record, static_cast<size_t>(std::clamp(size, 0, kItemDescSize)));
}

void CItem::CopyItemRecord(int itemId) {
    const uint8_t* d = g_pItemMgr ? g_pItemMgr->FindItemDesc(itemId) : nullptr;
    if (!d) {
        LogError("Cannot find item %d", itemId);
        // The member id keeps the number asked for; only the record is the fallback's.
        d = g_pItemMgr ? g_pItemMgr->FindItemDesc(kItemFallbackId) : nullptr;
    }
    if (d) {
        SetRecord(d, kItemDescSize);
        return;
    }
    // Not even the fallback item exists: an empty record that keeps the id.
    LogError("Cannot find item %d", kItemFallbackId);
    SetRecord(nullptr, 0);
    bytes::StoreLe32(record_, static_cast<uint32_t>(itemId));
}

void CItem::CopySkillRecord(int skillId) {
    const CSkill* s = g_pSkillMgr ? g_pSkillMgr->FindSkill(skillId) : nullptr;
    if (!s) {
        LogError("Cannot find shortcut skill %d", skillId);
        s = g_pSkillMgr ? g_pSkillMgr->FindSkill(kSkillFallbackId) : nullptr;
    }
    if (s) {
        SetRecord(s->Record(), kSkillDescSize);
        return;
    }
    LogError("Cannot find shortcut skill %d", kSkillFallbackId);
    SetRecord(nullptr, 0);
    // A skill record has its id as 16 bits at offset 2, unlike the 32 bits at offset 0 of an
    // item's.
    bytes::StoreLe16(record_ + 2, static_cast<uint16_t>(skillId));
}

int CItem::GetLevelListByte(int list, int n) const {
    if (n < 0 || n > 7) return 0;
    return record_[(list ? itemdesc::kLevelList2 : itemdesc::kLevelList1) + n];
}

bool CItem::IsSkill() const { return kind == kItemSkill || (kind == kItemShortcut && IsSkillKind(sourceContainer)); }
bool CItem::IsEquipment() const { return IsItemType(kItemWeapon, id) || IsItemType(kItemArmor, id); }
bool CItem::IsConsumable() const { return IsItemType(kItemConsumable, id); }
bool CItem::IsCollectible() const { return IsItemType(kItemCollectible, id); }
bool CItem::IsCard() const { return IsCardItem(id); }

// Codes 14 to 19 give slots 12 to 17 for any item; the rest need equipment. There 1 to 12 give 0
// to 11, and 13 shares slot 3 with code 4. Anything else gives -1.
int CItem::GetEquipSlot() const {
    const int code = GetPositionCode();
    if (code >= 14 && code <= 19) return code - 2;
    if (IsEquipment()) {
        if (code >= 1 && code <= 12) return code - 1;
        if (code == 13) return 3;
    }
    return -1;
}

int CItem::GetPrice() const { return kind == kItemShop ? ownPrice : RecI32(record_, itemdesc::kPrice); }

// The length depends on this item, not on from, and bytes past it keep their old values.
void CItem::CopyAttribs(const CItem& from) {
    size_t n = 34;  // 8 words and the 16-bit word after them
    if (IsEquipment())
        n = kItemAttribSize;
    else if (IsPet())
        n = 138;  // 34 words and the 16-bit word
    std::memcpy(attribs_, from.attribs_, n);
}

void CItem::SetAttribs(const void* block, size_t length) {
    if (!block || length < 1) return;
    const uint8_t* b = static_cast<const uint8_t*>(block);
    size_t n = 0;
    switch (b[0]) {
        case 1: n = kItemAttribSize; break;
        case 3: n = 138; break;
        case 0: n = 34; break;
        default: return;
    }
    // Type 3 with a length of 101 needs 138 bytes and has 100: it logs, copies 100 and leaves the
    // other 38 as they were. length - 1 cannot wrap, as a length of 0 returned above.
    if (n > length - 1) {
        LogError("item attributes: type %d needs %d bytes, %d present", b[0], static_cast<int>(n),
                 static_cast<int>(length - 1));
        n = length - 1;
    }
    std::memcpy(attribs_, b + 1, n);
}

void CItem::LinkSource(int container, int slot) {
    sourceContainer = container;
    sourceSlot = slot;
    if (container == 0 || !g_pItemMgr) return;
    // With nothing in that slot the link stays and the attributes are unchanged.
    if (const CItem* from = g_pItemMgr->GetItem(container, slot)) CopyAttribs(*from);
}

void CItem::RefreshShortcut(int container) {
    sourceContainer = container;
    if (IsSkillKind(container))
        CopySkillRecord(id);
    else
        CopyItemRecord(id);
}

// The icon ranges are tested once, on the record's own number: 3740 with variant 1 becomes 3210
// and is not mapped on to 3212, although 3210 lies in the first range. A number of 0 or less falls
// back to itemId.
int ImageIdOf(bool icon, const uint8_t* desc, int itemId) {
    int image;
    if (icon) {
        image = RecI32(desc, itemdesc::kIcon);
        if (image >= 3209 && image <= 3214)
            image = 3212;
        else if (image >= 3705 && image <= 3779)
            image = desc[itemdesc::kIconVariant] == 1 ? 3210 : 3211;
    } else {
        image = RecI32(desc, itemdesc::kPicture);
    }
    return image > 0 ? image : itemId;
}

namespace {

// The description of the look an appearance change put on the item, or null.
const uint8_t* LinkedLook(const CItem& item) {
    const int32_t look = item.AttribI32(itemattr::kLookId);
    if (look <= 0) return nullptr;
    const bool shows = IsItemType(kItemArmor, item.id) || (IsItemType(kItemWeapon, item.id) && item.GetPositionCode() == 5);
    if (!shows) return nullptr;
    const uint8_t* d = g_pItemMgr ? g_pItemMgr->FindItemDesc(look) : nullptr;
    // An unknown look gives the item's own record rather than null, so GetIconImageId still takes
    // the picture number, not the icon.
    return d ? d : item.Record();
}

}  // namespace

int CItem::GetPictureImageId() const {
    if (IsSkill()) {
        const int32_t picture = RecI32(record_, 296);
        return picture > 0 ? picture : id;
    }
    const uint8_t* look = LinkedLook(*this);
    return ImageIdOf(false, look ? look : record_, id);
}

// Defined here, where AvatarSprite is a complete type, as the unique_ptr members need for deleting
// it.
ItemImages::ItemImages() = default;
ItemImages::~ItemImages() = default;
ItemImages::ItemImages(const ItemImages&) {}
// An item given another's contents draws them: its old images go.
ItemImages& ItemImages::operator=(const ItemImages&) {
    picture.reset();
    icon.reset();
    return *this;
}

namespace {
constexpr int kItemPictureKind = 204;
constexpr int kItemIconKind = 202;

AvatarSprite* MakeItemImage(std::unique_ptr<AvatarSprite>& slot, int kind, int number) {
    if (!slot) {
        slot = std::make_unique<AvatarSprite>();
        slot->SetAvatar(MakeAvatarId(kind, static_cast<unsigned>(number)));
    }
    return slot.get();
}
}  // namespace

AvatarSprite* CItem::GetPictureImage() { return MakeItemImage(images_.picture, kItemPictureKind, GetPictureImageId()); }
AvatarSprite* CItem::GetIconImage() { return MakeItemImage(images_.icon, kItemIconKind, GetIconImageId()); }

void CItem::ReleaseImages() {
    images_.picture.reset();
    images_.icon.reset();
}

int CItem::GetIconImageId() const {
    if (IsSkill()) return GetPictureImageId();
    const uint8_t* look = LinkedLook(*this);
    return look ? ImageIdOf(false, look, id) : ImageIdOf(true, record_, id);
}
