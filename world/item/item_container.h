#pragma once
// A fixed list of item slots (null = empty). Slot indexes outside the list
// are ignored by every operation.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/item/item.h"

class ItemMgr;

class CItemContainer {
public:
    CItemContainer(ItemMgr* owner, int index, int capacity);
    virtual ~CItemContainer() = default;
    CItemContainer(const CItemContainer&) = delete;
    CItemContainer& operator=(const CItemContainer&) = delete;

    int GetIndex() const { return index_; }
    int GetCapacity() const { return static_cast<int>(slots_.size()); }

    CItem* GetAt(int slot) const;
    // Same id: only the count changes. Otherwise a new item of the kind
    // (1, 2, 3, 4, 6, 8; other kinds leave the slot empty).
    CItem* SetAt(int slot, int id, int kind, int count);
    // Puts an item made elsewhere into a slot (replacing what was there).
    CItem* PutAt(int slot, std::unique_ptr<CItem> item);
    void RemoveAt(int slot);
    // Removes the slot: later slots move forward, the last one becomes empty.
    void RemoveAndClose(int slot);
    // Empties the slots first .. end - 1 (end is past the last one cleared;
    // both are kept within the container).
    void ClearRange(int first, int end);
    void Truncate(int length);

    int FindFreeSlot() const;
    // Filled (or empty) slots in the low 32 bits, the length in the high 32.
    int64_t CountUsed() const;
    int64_t CountFree() const;
    int CountFilled() const;
    int64_t CountItem(int id) const;
    int FindItem(int id) const;
    int CountStacks(int id) const;
    int FindPet(int32_t uniqueId) const;

    CItem* AddItem(int index, int id, int kind, int count, int32_t sourceCode, int32_t uniqueId);
    CItem* AddCount(int id, int kind, int count, int32_t sourceCode, int32_t uniqueId);
    CItem* AddToFirstFree(int id, int kind, int count);
    void RemoveCount(int slot, int count);
    void RemoveMatching(int id, int count, int32_t sourceCode, int32_t uniqueId);

    int64_t GetTotalPrice() const;
    int64_t GetTotalWeight() const;
    void Sort(int mode);
    int StacksUsedBy(int id, int count) const;

    void ClearReserved();
    void AddReserved(int slot, int n);
    int GetReserved(int slot) const;
    int GetAvailable(int slot) const;

private:
    bool Valid(int slot) const { return slot >= 0 && slot < GetCapacity(); }
    int FindMatch(int id, int32_t sourceCode, int32_t uniqueId) const;

    ItemMgr* owner_;
    int index_;
    std::vector<std::unique_ptr<CItem>> slots_;
    std::vector<int32_t> reserved_;  // bags 1..3 only
};
