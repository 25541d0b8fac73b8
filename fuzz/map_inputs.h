#pragma once
// Shared by the map fuzz targets: draws small numbers from the input to
// build plausible files with the map tool's writers, so mutations reach the
// deep parts of each reader and not only its header checks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/map/map_companion.h"

namespace mapfuzz {

[[noreturn]] inline void Broken(int line) {
    std::fprintf(stderr, "invariant broken at line %d\n", line);
    std::abort();
}

class Draw {
public:
    Draw(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int Byte() { return at_ < size_ ? data_[at_++] : 0; }
    int Small(int n) { return n > 0 ? Byte() % n : 0; }
    int Int() { return Byte() | (Byte() << 8) | (Byte() << 16) | (Byte() << 24); }
    size_t Used() const { return at_ < size_ ? at_ : size_; }
    const uint8_t* Rest() const { return data_ + Used(); }
    size_t RestSize() const { return size_ - Used(); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

inline MapMask MaskFrom(Draw& d) {
    MapMask m;
    m.columns = 1 + d.Small(24);
    m.rows = 1 + d.Small(24);
    m.cellWidth = m.cellHeight = 10;
    m.pixelWidth = m.columns * 10;
    m.pixelHeight = m.rows * 10;
    m.cells.resize(size_t(m.columns) * m.rows);
    for (uint8_t& c : m.cells) c = static_cast<uint8_t>(d.Small(4) == 0 ? 0x80 : 0);
    return m;
}

}  // namespace mapfuzz
