#pragma once
// The item manager's record tables (inside the item folder only). A table
// that is missing, or whose records are shorter than the furthest byte read,
// is null.
#include <memory>
#include <vector>

#include "core/item_id_ranges.h"
#include "world/res_tables.h"

struct ItemMgr::Tables {
    std::unique_ptr<CResTable> desc, card, combine, refine, enchase, attrLimit, level, avatarArmDesc, arm,
        itemBook, itemRange;
    // The item range table's rows decoded once: every drawn icon asks whether
    // it is a life skill.
    std::vector<ItemIdRange> ranges;
};

