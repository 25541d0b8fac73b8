/*
 * Owns a list of item slots, where a null entry is an empty slot, and does the stacking, removal,
 * searches and totals over it. Calls that add by id and source look for a matching entry through
 * FindMatch first and raise its count; otherwise they need an empty slot, and SetAt does the
 * writing. Some removals leave a hole while others close it by moving later slots forward, so a
 * slot number kept across a removal may name another item. Bags 1 to 3 also carry a parallel list
 * of reserved amounts, which GetAvailable sets against an item's count.
 */
#include "world/item/item_container.h"

#include <algorithm>

CItemContainer::CItemContainer(ItemMgr* owner, int index, int capacity)
    : owner_(owner), index_(index), slots_(static_cast<size_t>(std::max(capacity, 0))) {
    // Elsewhere the vector stays empty, which makes AddReserved do nothing and GetReserved answer
    // 0.
    if (index >= 1 && index <= 3) reserved_.assign(slots_.size(), 0);
}

CItem* CItemContainer::GetAt(int slot) const { return Valid(slot) ? slots_[slot].get() : nullptr; }

CItem* CItemContainer::SetAt(int slot, int id, int kind, int count) {
    if (!Valid(slot)) return nullptr;
    std::unique_ptr<CItem>& s = slots_[slot];
    // Keeping the object means pointers to it stay valid, and kind is ignored. A different id
    // destroys the old item, even when the new kind is one the switch does not make.
    if (s && s->id == id) {
        s->count = count;
        return s.get();
    }
    s.reset();
    switch (kind) {
        case kItemBag: case kItemShortcut: case kItemShop: case kItemDialog4: case kItemDialog6: case kItemDialog8:
            s = std::make_unique<CItem>(id, kind);
            s->count = count;
            break;
        default:
            break;
    }
    return s.get();
}

// For a slot outside the list the item is destroyed along with the parameter, and the caller gets
// nullptr.
CItem* CItemContainer::PutAt(int slot, std::unique_ptr<CItem> item) {
    if (!Valid(slot)) return nullptr;
    slots_[slot] = std::move(item);
    return slots_[slot].get();
}

void CItemContainer::RemoveAt(int slot) {
    if (Valid(slot)) slots_[slot].reset();
}

void CItemContainer::RemoveAndClose(int slot) {
    if (!Valid(slot)) return;
    // Erasing and then appending an empty slot keeps the capacity: A, B, C with slot 0 removed
    // becomes B, C, empty.
    slots_.erase(slots_.begin() + slot);
    slots_.emplace_back();
}

void CItemContainer::ClearRange(int first, int end) {
    end = std::min(end, GetCapacity());
    for (int i = std::max(first, 0); i < end; ++i) slots_[i].reset();
}

// A length above the present capacity adds empty slots. The reserved amounts follow so that both
// lists stay equally long.
void CItemContainer::Truncate(int length) {
    slots_.resize(static_cast<size_t>(std::max(length, 0)));
    if (!reserved_.empty()) reserved_.resize(slots_.size(), 0);
}

int CItemContainer::FindFreeSlot() const {
    for (int i = 0; i < GetCapacity(); ++i)
        if (!slots_[i]) return i;
    return -1;
}

int CItemContainer::CountFilled() const {
    int n = 0;
    for (const auto& s : slots_) n += s != nullptr;
    return n;
}

int64_t CItemContainer::CountUsed() const {
    // With 40 slots and 3 items the result is 40 << 32 | 3.
    return static_cast<int64_t>(static_cast<uint64_t>(GetCapacity()) << 32 | static_cast<uint32_t>(CountFilled()));
}

int64_t CItemContainer::CountFree() const {
    return static_cast<int64_t>(static_cast<uint64_t>(GetCapacity()) << 32 |
                                static_cast<uint32_t>(GetCapacity() - CountFilled()));
}

int64_t CItemContainer::CountItem(int id) const {
    int64_t n = 0;
    for (const auto& s : slots_)
        if (s && s->id == id) n += s->count;
    return n;
}

int CItemContainer::FindItem(int id) const {
    for (int i = 0; i < GetCapacity(); ++i)
        if (slots_[i] && slots_[i]->id == id) return i;
    return -1;
}

int CItemContainer::CountStacks(int id) const {
    int n = 0;
    for (const auto& s : slots_) n += s && s->id == id;
    return n;
}

int CItemContainer::FindPet(int32_t uniqueId) const {
    for (int i = 0; i < GetCapacity(); ++i)
        if (slots_[i] && slots_[i]->IsPet() && slots_[i]->GetPetUid() == uniqueId) return i;
    return -1;
}

// Finds the entry that an added or removed amount belongs to. Outside container 9 the id alone
// decides, and the source code and unique id are ignored.
int CItemContainer::FindMatch(int id, int32_t sourceCode, int32_t uniqueId) const {
    if (index_ != 9) return FindItem(id);
    // The exchange cart keeps one line per source place.
    for (int i = 0; i < GetCapacity(); ++i) {
        const CItem* it = slots_[i].get();
        // The search relies on the cart being packed from slot 0, which RemoveCount keeps up by
        // closing the gap of an emptied entry.
        if (!it) break;
        const bool same = id == kPetItemId ? it->IsPet() && it->GetPetUid() == uniqueId : it->id == id;
        // Container 2, slot 5 gives 0x00020005, the form sourceCode must have.
        const uint32_t code = static_cast<uint32_t>(it->sourceContainer) << 16 | (it->sourceSlot & 0xFFFF);
        if (same && static_cast<int32_t>(code) == sourceCode) return i;
    }
    return -1;
}

CItem* CItemContainer::AddItem(int index, int id, int kind, int count, int32_t sourceCode, int32_t uniqueId) {
    const int found = FindMatch(id, sourceCode, uniqueId);
    if (found >= 0) return SetAt(found, id, kind, slots_[found]->count + count);
    const int free = FindFreeSlot();
    if (free < 0) return nullptr;
    const int filled = CountFilled();
    // The filled count bounds the insert position; an index at or past it goes straight to SetAt,
    // and a negative one ends there as nullptr.
    if (index >= 0 && index < filled) {
        // Insert before the item at index; the first empty slot after it goes,
        // so the container keeps its capacity.
        int drop = -1;
        for (int i = index; i < GetCapacity() && drop < 0; ++i)
            if (!slots_[i]) drop = i;
        // A free slot is known to exist, so if none lies at or after index there must be one
        // before it.
        if (drop < 0)
            for (int i = index - 1; i >= 0 && drop < 0; --i)
                if (!slots_[i]) drop = i;
        slots_.erase(slots_.begin() + drop);
        // Erasing in front of the target moved it forward by one. With A, empty, B, C and index 2,
        // slot 1 is dropped, index becomes 1, and the result is A, new, B, C.
        if (drop < index) --index;
        slots_.insert(slots_.begin() + index, nullptr);
        return SetAt(index, id, kind, count);
    }
    return SetAt(index, id, kind, count);
}

CItem* CItemContainer::AddCount(int id, int kind, int count, int32_t sourceCode, int32_t uniqueId) {
    const int found = FindMatch(id, sourceCode, uniqueId);
    if (found >= 0) return SetAt(found, id, kind, slots_[found]->count + count);
    // The first empty slot: after a hole, the filled-slot count would name a
    // slot that still holds an item.
    const int free = FindFreeSlot();
    return free < 0 ? nullptr : SetAt(free, id, kind, count);
}

CItem* CItemContainer::AddToFirstFree(int id, int kind, int count) {
    const int free = FindFreeSlot();
    return free < 0 ? nullptr : SetAt(free, id, kind, count);
}

void CItemContainer::RemoveCount(int slot, int count) {
    CItem* it = GetAt(slot);
    if (!it) return;
    // A negative count takes the whole stack, and too large a count is cut to what is there.
    if (count < 0 || count > it->count) count = it->count;
    it->count -= count;
    if (it->count <= 0) RemoveAndClose(slot);
}

void CItemContainer::RemoveMatching(int id, int count, int32_t sourceCode, int32_t uniqueId) {
    const int found = FindMatch(id, sourceCode, uniqueId);
    if (found >= 0) RemoveCount(found, count);
}

int64_t CItemContainer::GetTotalPrice() const {
    int64_t sum = 0;
    for (const auto& s : slots_)
        if (s) sum += static_cast<int64_t>(s->GetPrice()) * s->count;
    return sum;
}

int64_t CItemContainer::GetTotalWeight() const {
    int64_t sum = 0;
    for (const auto& s : slots_)
        if (s) sum += static_cast<int64_t>(s->GetWeight()) * s->count;
    return sum;
}

void CItemContainer::Sort(int mode) {
    if (mode != 6) return;
    std::stable_sort(slots_.begin(), slots_.end(), [](const auto& a, const auto& b) {
        // Empty slots go last. Two empty slots compare as equal, which the strict ordering of
        // stable_sort requires.
        if (!a || !b) return a != nullptr && b == nullptr;
        return a->ownPrice < b->ownPrice;
    });
}

// Counts the stacks that taking count units in slot order would use up completely. For stacks of
// 10, 5 and 8, a count of 15 gives 2; a count of 12 gives 1, because the second stack is only
// partly used.
int CItemContainer::StacksUsedBy(int id, int count) const {
    int used = 0;
    int64_t left = count;
    for (const auto& s : slots_) {
        if (left <= 0) break;
        if (!s || s->id != id) continue;
        if (left >= s->count) ++used;
        left -= s->count;
    }
    return used;
}

void CItemContainer::ClearReserved() { std::fill(reserved_.begin(), reserved_.end(), 0); }

void CItemContainer::AddReserved(int slot, int n) {
    if (slot >= 0 && slot < static_cast<int>(reserved_.size())) reserved_[slot] += n;
}

int CItemContainer::GetReserved(int slot) const {
    return slot >= 0 && slot < static_cast<int>(reserved_.size()) ? reserved_[slot] : 0;
}

int CItemContainer::GetAvailable(int slot) const {
    const CItem* it = GetAt(slot);
    if (!it) return 0;
    return IsBagKind(index_) ? it->count - GetReserved(slot) : it->count;
}
