/*
 * Hands out a record table only after it has loaded and passed a size check.
 */
#include "world/res_tables.h"

std::unique_ptr<CResTable> LoadCheckedTable(const char* name, int furthestByte) {
    auto t = std::make_unique<CResTable>(name);
    if (!t->IsLoaded() || !t->RequireRecordSize(furthestByte)) return nullptr;
    return t;
}
