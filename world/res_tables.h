#pragma once
// Record tables of the world model: each consumer names the furthest byte it
// reads from a record, and a table whose records are shorter counts as missing.
#include <memory>

#include "core/res_table.h"

// Loads "resbin\<name>"; null (logged) when it does not load or its records
// are shorter than `furthestByte`.
std::unique_ptr<CResTable> LoadCheckedTable(const char* name, int furthestByte);
