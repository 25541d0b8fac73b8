/*
 * Builds a record table in memory: the header, then count records of size bytes, each zeroed
 * before fill gets its index and bytes, so untouched fields stay zero.
 */
#include "tests/world/support/world_fixture.h"

#include <functional>

#include "core/rec_table.h"

namespace worldtest {

std::string MakeTable(int size, int count, const std::function<void(int, uint8_t*)>& fill) {
    RecTableHeader h;
    RecTableMakeHeader(&h, size, count);
    std::string out(kRecTableHeaderSize, '\0');
    h.Write(out.data());
    for (int i = 0; i < count; ++i) {
        std::string rec(static_cast<size_t>(size), '\0');
        fill(i, reinterpret_cast<uint8_t*>(rec.data()));
        out += rec;
    }
    return out;
}

}  // namespace worldtest
