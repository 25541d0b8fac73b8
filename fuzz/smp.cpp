// Small map files: read, then drawn at both zoom paths to a recording display.
#include "core/byte_reader.h"
#include "fuzz/map_inputs.h"
#include "tests/gfx/fake_display.h"
#include "tools/maps/map_writer.h"

namespace {

// Reads bytes as a small map and, if accepted, checks its cell grid before drawing it at scales 1
// and 0.5. Each input comes through twice: raw, and as a file written from a map that the same
// bytes describe.
void Check(const uint8_t* data, size_t size) {
    SmallMap small;
    ByteReader in(data, size);
    if (small.Read(in, "fuzz.smp") != 1) return;
    if (small.cellWidth <= 0 || small.cellHeight <= 0 ||
        small.cells.size() != size_t(small.columns) * size_t(small.rows))
        mapfuzz::Broken(__LINE__);
    gfxtest::FakeDisplay display;
    small.Draw(1, 2, 3, 4, 40, 30, 0xFFFFFFFF, 1.0f, display, 0xFF000000);
    small.Draw(1, 2, -3, 9, 33, 21, 0xFFFFFFFF, 0.5f, display, 0xFF000000);
    // The display is declared after the map and so destroyed before it; freeing here happens while
    // it still exists.
    small.Free(&display);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    mapfuzz::Draw d(data, size);
    SmallMapSource s;
    s.version = 0x20000 + uint32_t(d.Small(6));
    s.mapWidth = d.Small(300);
    s.mapHeight = d.Small(300);
    s.pictureWidth = d.Small(90);
    s.pictureHeight = d.Small(90);
    s.cellWidth = d.Small(40);
    // At least 1 because the row count divides by it; a zero cellWidth is caught by the test below
    // instead.
    s.cellHeight = 1 + d.Small(40);
    const int format = d.Small(3);
    std::vector<ImagePtr> pics;
    if (s.cellWidth > 0) {
        // Rounds up so a partial cell counts: width 90 with cells of 40 gives 129 / 40 = 3
        // columns.
        const int cols = (s.pictureWidth + s.cellWidth - 1) / s.cellWidth;
        const int rows = (s.pictureHeight + s.cellHeight - 1) / s.cellHeight;
        for (int i = 0; i < cols * rows; ++i) {
            // pics owns the images while s.cells holds bare pointers, so pics must outlive the
            // write below.
            pics.push_back(d.Small(8) ? MakeImage(1 + d.Small(50), 1 + d.Small(50), format) : nullptr);
            s.cells.push_back(pics.back().get());
        }
    }
    std::vector<uint8_t> file = WriteSmallMapFile(s);
    // Cuts at most 63 bytes and always fewer than the file has, so at least one byte is left to
    // read.
    if (d.RestSize() && !file.empty()) file.resize(file.size() - d.Byte() % std::min<size_t>(file.size(), 64));
    Check(file.data(), file.size());
    return 0;
}
