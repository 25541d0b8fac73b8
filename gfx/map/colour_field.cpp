/*
 * Stores, loads, saves and draws a grid of corner colours. Neighbouring cells share corners, so
 * colours_ holds (columns + 1) * (rows + 1) values row by row; Read and Create set it together
 * with the vertex counts, and the accessors index by those counts. header_ keeps the origin and
 * the fields not used here, so they survive Read followed by Write, while Write fills in version,
 * counts, cell size and chunk position anew.
 */
#include "gfx/map/colour_field.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/byte_reader.h"
#include "core/log.h"
#include "display/include/display.h"

namespace {

// Positions from a file may lie anywhere in int range: cell arithmetic in 64
// bits, results clamped back to int.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Narrows to int by pinning to the nearest limit, so a far-off cell stays far off instead of
// wrapping back into view.
int ClampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

void ColourFieldLayer::Reset() {
    for (int32_t& v : header_) v = 0;
    vertexColumns_ = vertexRows_ = 0;
    // The cell size goes back to 64, not 0, because Draw divides by it.
    cellWidth_ = cellHeight_ = 64;
    colours_.clear();
}

int ColourFieldLayer::Read(ByteReader& in, const char* name) {
    Reset();
    uint32_t tag, headerSize;
    if (!in.U32(tag) || tag != kTag || !in.U32(headerSize)) {
        LogError("map %s: colour field block has no DHCF tag", name);
        return -1;
    }
    int32_t header[44];
    // Values go into a local copy and reach header_ only after the checks, so a refused block
    // leaves the layer empty.
    for (int32_t& v : header)
        if (!in.I32(v)) {
            LogError("map %s: file ends inside the colour field header", name);
            return -1;
        }
    const int32_t columns = header[7], rows = header[8], chunk = header[11];
    if (columns <= 0 || rows <= 0 || chunk <= 0) {
        LogError("map %s: colour field of %dx%d cells at %d refused", name, columns, rows, chunk);
        return -1;
    }
    // There is one more corner than cells each way: 10 by 5 cells have 11 * 6 = 66 corners, so the
    // chunk's byte count must be at least 264. A larger count is accepted and the surplus ignored.
    const uint64_t vertices = (uint64_t(uint32_t(columns)) + 1) * (uint64_t(uint32_t(rows)) + 1);
    uint32_t chunkTag;
    int32_t count;
    if (!in.Seek(static_cast<size_t>(chunk)) || !in.U32(chunkTag) || chunkTag != kChunkTag || !in.I32(count) ||
        count < 0 || uint64_t(count) < 4 * vertices || 4 * vertices > in.Remaining()) {
        LogError("map %s: colour chunk of the colour field is missing or short", name);
        return -1;
    }
    colours_.resize(static_cast<size_t>(vertices));
    for (uint32_t& c : colours_) in.U32(c);
    for (int i = 0; i < 44; ++i) header_[i] = header[i];
    vertexColumns_ = columns + 1;
    vertexRows_ = rows + 1;
    // The cell size in the header is not taken: files were drawn with 64.
    cellWidth_ = cellHeight_ = 64;
    return 0;
}

int ColourFieldLayer::Write(ByteWriter& out) const {
    // At least one whole cell is needed, which takes two corners each way.
    if (colours_.empty() || vertexColumns_ < 2 || vertexRows_ < 2) return -1;
    out.U32(kTag);
    out.U32(kHeaderSize);
    const size_t headerAt = out.Size();
    int32_t header[44];
    for (int i = 0; i < 44; ++i) header[i] = header_[i];
    header[0] = 1;
    header[7] = vertexColumns_ - 1;
    header[8] = vertexRows_ - 1;
    header[9] = cellWidth_;
    header[10] = cellHeight_;
    // The position counts from the start of out, not of this block, so out must already hold all
    // that precedes the block in the file. With the header at 8 the chunk is at 8 + 176 = 184.
    header[11] = static_cast<int32_t>(headerAt + kHeaderSize);
    for (int32_t v : header) out.I32(v);
    out.U32(kChunkTag);
    out.I32(static_cast<int32_t>(4 * colours_.size()));
    for (uint32_t c : colours_) out.U32(c);
    return 0;
}

int ColourFieldLayer::Create(int originX, int originY, int width, int height, int cellW, int cellH) {
    Reset();
    if (cellW <= 0 || cellH <= 0 || width <= 0 || height <= 0) return -1;
    // Rounded up so that the cells cover the whole area: a width of 100 with cells of 64 gives 163
    // / 64 = 2 columns and 3 vertex columns.
    const int columns = (width + cellW - 1) / cellW, rows = (height + cellH - 1) / cellH;
    header_[1] = originX;
    header_[2] = originY;
    header_[7] = columns;
    header_[8] = rows;
    cellWidth_ = cellW;
    cellHeight_ = cellH;
    vertexColumns_ = columns + 1;
    vertexRows_ = rows + 1;
    // Colour 0 has no opacity, so a new field draws nothing until corners are set.
    colours_.assign(static_cast<size_t>(vertexColumns_) * vertexRows_, 0);
    return 0;
}

uint32_t ColourFieldLayer::GetVertexColour(int column, int row) const {
    // Corners outside the grid read as fully transparent.
    if (column < 0 || row < 0 || column >= vertexColumns_ || row >= vertexRows_) return 0;
    return colours_[static_cast<size_t>(row) * vertexColumns_ + column];
}

void ColourFieldLayer::SetVertexColour(int column, int row, uint32_t colour) {
    if (column < 0 || row < 0 || column >= vertexColumns_ || row >= vertexRows_) return;
    colours_[static_cast<size_t>(row) * vertexColumns_ + column] = colour;
}

int ColourFieldLayer::Draw(IDisplay& display, int viewX, int viewY, float scaleX, float scaleY, unsigned) {
    // Written as a negated test so that NaN is refused too.
    if (!(scaleX > 0) || !(scaleY > 0)) return -1;
    if (colours_.empty()) return 0;
    // A scale a hair under 1 would turn a 64-pixel cell into 63 when cut to int, leaving gaps
    // between cells.
    if (std::fabs(scaleX - 1.0f) < 0.000001f) scaleX = 1.0f;
    if (std::fabs(scaleY - 1.0f) < 0.000001f) scaleY = 1.0f;
    const int64_t ox = OriginX(), oy = OriginY();
    // FloorDiv rounds down below zero as well: -1 / 64 gives -1, not 0. The range has a spare cell
    // on each side, and dividing the display size by the scale below turns it into map units.
    const int64_t c0 = FloorDiv(viewX - ox, cellWidth_) - 1, r0 = FloorDiv(viewY - oy, cellHeight_) - 1;
    const int64_t c1 = FloorDiv(viewX + static_cast<int64_t>(display.GetWidth() / scaleX) - ox, cellWidth_) + 1;
    const int64_t r1 = FloorDiv(viewY + static_cast<int64_t>(display.GetHeight() / scaleY) - oy, cellHeight_) + 1;
    const int columns = vertexColumns_ - 1, rows = vertexRows_ - 1;
    for (int r = static_cast<int>(std::max<int64_t>(r0, 0)); r <= r1 && r < rows; ++r) {
        for (int c = static_cast<int>(std::max<int64_t>(c0, 0)); c <= c1 && c < columns; ++c) {
            const uint32_t bl = GetVertexColour(c, r + 1), tl = GetVertexColour(c, r);
            const uint32_t tr = GetVertexColour(c + 1, r), br = GetVertexColour(c + 1, r + 1);
            // The combined top byte is zero only when all four corners are fully transparent.
            if (((bl | tl | tr | br) & 0xFF000000u) == 0) continue;
            // This is the cell's centre; the call takes the same half off again, so odd sizes lose
            // nothing. Column 2 with cells of 64, origin 0 and viewX 100 starts at 128 - 100 = 28,
            // or 56 at scale 2.
            const int64_t cx = ox + int64_t{c} * cellWidth_ + cellWidth_ / 2;
            const int64_t cy = oy + int64_t{r} * cellHeight_ + cellHeight_ / 2;
            display.FillRectGradient(ClampInt(static_cast<int64_t>(scaleX * double(cx - cellWidth_ / 2 - viewX))),
                                     ClampInt(static_cast<int64_t>(scaleY * double(cy - cellHeight_ / 2 - viewY))),
                                     static_cast<int>(scaleX * cellWidth_), static_cast<int>(scaleY * cellHeight_),
                                     bl, tl, tr, br);
        }
    }
    return 0;
}

// Here x and y are the centre of the first cell, already relative to the view, and size counts the
// cells beyond it to the right and down. With cells of 64, scale 1, x 100 and size 2, the frame
// starts at 68 and is 192 wide.
void ColourFieldLayer::DrawCellFrame(IDisplay& display, int x, int y, float scaleX, float scaleY, int size,
                                     unsigned colour) const {
    display.DrawRect(static_cast<int>(scaleX * (x - cellWidth_ / 2)), static_cast<int>(scaleY * (y - cellHeight_ / 2)),
                     static_cast<int>(scaleX * (size + 1) * cellWidth_),
                     static_cast<int>(scaleY * (size + 1) * cellHeight_), colour);
}
