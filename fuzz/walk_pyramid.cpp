// Walk pyramid files: any bytes load or are refused with every index inside
// the node table; pyramids built from masks save and load again the same.
#include "fuzz/map_inputs.h"
#include "gfx/map/walk_pyramid.h"

namespace {

// Loads arbitrary bytes as a pyramid, then builds another from a drawn mask, saves it and loads it
// back. Check serves both paths: a refused load must leave no runtime nodes, and an accepted one
// must pass the link checks before any leaf lookup is tried.
void Check(const uint8_t* data, size_t size) {
    WalkPyramid p;
    if (!p.LoadBytes(data, size)) {
        if (!p.RuntimeNodes().empty()) mapfuzz::Broken(__LINE__);
        return;
    }
    const auto& nodes = p.RuntimeNodes();
    for (const WalkNodeCompact& n : nodes) {
        // A child may be -1 but a neighbour may not: with 5 nodes, children span -1 to 4 and
        // neighbours 0 to 4.
        for (int32_t c : n.children)
            if (c < -1 || c >= int32_t(nodes.size())) mapfuzz::Broken(__LINE__);
        for (int32_t v : n.neighbours)
            if (v < 0 || v >= int32_t(nodes.size())) mapfuzz::Broken(__LINE__);
    }
    volatile int sink = 0;
    // The probes run from (-40, -40) to (515, 755), so negative coordinates are looked up too.
    for (int i = 0; i < 16; ++i) sink = sink + p.FindLeaf(i * 37 - 40, i * 53 - 40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    mapfuzz::Draw d(data, size);
    const int w = 1 + d.Small(20), h = 1 + d.Small(20);
    std::vector<uint8_t> mask(size_t(w) * h);
    for (uint8_t& m : mask) {
        const int k = d.Small(8);
        m = k == 0 ? 0x80 : k == 1 ? 0x20 : 0;
    }
    WalkPyramid built;
    built.Build(mask.data(), w, h, 1 + d.Small(32));
    for (const WalkNode& n : built.Nodes())
        if (n.leaf && n.value == -128 && n.neighbourCount != 0) mapfuzz::Broken(__LINE__);
    const std::vector<uint8_t> bytes = built.SaveBytes();
    WalkPyramid back;
    if (!back.LoadBytes(bytes.data(), bytes.size()) || back.RuntimeNodes().size() != built.Nodes().size())
        mapfuzz::Broken(__LINE__);
    Check(bytes.data(), bytes.size());
    return 0;
}
