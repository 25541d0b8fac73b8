// The tile configuration texts: bases, links and sets from any bytes stay
// inside their tables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "gfx/terrain.h"

// Runs the same bytes through the base, link and set parsers, then checks the global set table and
// queries each set.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const int n = static_cast<int>(size);
    ParseTerrainBases(text, n);
    ParseTerrainLinks(text, n);
    // Puts the input under a section header, which it need not supply itself.
    const std::string sets = "[file00]\r\n" + std::string(text, size);
    ParseTerrainSets(sets.data(), static_cast<int>(sets.size()), 0);
    ParseTerrainSets(text, n, size ? data[0] % 4 : 0);
    for (const TerrainSet& s : g_TerrainSets) {
        FUZZ_CHECK(s.linkCount >= 0 && s.linkCount <= kTerrainSetMaxLinks);
        FUZZ_CHECK(s.baseCount >= 0 && s.baseCount <= kTerrainSetMaxBases);
        // A link is an index below kTerrainLinkCount, so a value equal to the count is already out
        // of range.
        for (int i = 0; i < s.linkCount; ++i) FUZZ_CHECK(s.links[i] >= 0 && s.links[i] < kTerrainLinkCount);
    }
    for (int set = 0; set < kTerrainSetCount; ++set) {
        BestSetLinkForBase(set, set);
        FindSetLink(set, 0, 1);
    }
    return 0;
}
