// Per-item attribute blocks from the server, and shortcuts linked to them.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/world_fuzz.h"
#include "world/item/item_mgr.h"

// Kept across inputs; each run replaces slot 0 of container 3.
static std::unique_ptr<ItemMgr> g_items;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("item_attribs");
    worldfuzz::InWork in;
    g_items = std::make_unique<ItemMgr>();  // no tables: items keep empty records
    g_items->CreateContainers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork in;
    const int ids[] = {1002, 2001, 3001, kPetItemId};
    // The length picks both ids: for 6 bytes the source is ids[2], 3001, and the linked item
    // ids[1], 2001.
    CItem* source = g_items->GetContainer(3)->SetAt(0, ids[size % 4], kItemBag, 1);
    source->SetAttribs(data, size);
    CItem linked(ids[(size / 4) % 4], kItemDialog4);
    linked.LinkSource(3, 0);
    // Links a second time, to a slot from the input that may hold no item, so the reads below also
    // meet a replaced link.
    linked.LinkSource(3, size > 1 ? data[1] : 0);
    CItem copy(3385, kItemBag);
    copy.CopyAttribs(linked);
    int sum = linked.GetAttribByte137() + copy.GetRefineLevel() + ItemMgr::GetEnchaseLevel(linked) +
              linked.GetPictureImageId() + linked.GetIconImageId();
    return sum == 0x7FFFFFFF;
}
