#pragma once
// The item manager's record tables (inside the item folder only). A table
// that is missing, or whose records are shorter than the furthest byte read,
// is null.
#include <memory>

#include "world/res_tables.h"

struct ItemMgr::Tables {
    std::unique_ptr<CResTable> desc, card, combine, refine, enchase, attrLimit, level, avatarArmDesc, arm,
        itemBook, itemRange;
};

