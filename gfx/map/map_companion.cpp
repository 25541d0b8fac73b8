/*
 * Reads the data that goes with a map, namely walk masks, polygon regions and the small map
 * picture, and draws the small map. The readers compare the sizes a file claims with the bytes
 * left before they allocate for them. A small map goes from Read into a grid of cell images; Draw
 * composes the wanted part into a work image, cuts it to an ellipse and hands it to the display as
 * a surface over a plain backdrop of the same shape. The surfaces belong to the display used in
 * Draw, which must outlive them or be passed to Free first.
 */
#include "gfx/map/map_companion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "display/include/display.h"
#include "core/file_mgr.h"
#include "gfx/sprite_set.h"

namespace {

const char kSmallMapText[] = "Halvane Brindlecot SMapFile";
const char kSmallMapAuthor[] = "By Dov(Torrenvale)";

// For a of 0 or more and b above 0. In 64 bits the sum cannot overflow for 32-bit sizes; 300 over
// 128 gives 427 / 128 = 3.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

// The mask is written only after all checks have passed, so a failed read leaves it as it was.
bool ReadMaskBlock(ByteReader& in, MapMask& mask, const char* name) {
    int32_t columns, rows, cellW, cellH;
    if (!in.I32(columns) || !in.I32(rows) || !in.I32(cellW) || !in.I32(cellH)) {
        LogError("walk mask %s: file ends inside the mask header", name);
        return false;
    }
    if (columns <= 0 || rows <= 0 || cellW <= 0 || cellH <= 0) {
        LogError("walk mask %s: bad size %dx%d cells of %dx%d", name, columns, rows, cellW, cellH);
        return false;
    }
    // One byte per cell. The product is taken in 64 bits because 70000 x 70000 would not fit in
    // 32, and the pixel sizes are tested the same way since they are stored as int below.
    const int64_t cells = int64_t{columns} * rows;
    if (int64_t{columns} * cellW > INT_MAX || int64_t{rows} * cellH > INT_MAX ||
        static_cast<uint64_t>(cells) > in.Remaining()) {
        LogError("walk mask %s: %dx%d cells do not fit the file", name, columns, rows);
        return false;
    }
    const uint8_t* at = nullptr;
    in.View(static_cast<size_t>(cells), at);
    mask.columns = columns;
    mask.rows = rows;
    mask.cellWidth = cellW;
    mask.cellHeight = cellH;
    mask.pixelWidth = columns * cellW;
    mask.pixelHeight = rows * cellH;
    // Copied, because the bytes behind the reader may go before the mask does, as they do in
    // LoadMaskFile.
    mask.cells.assign(at, at + cells);
    return true;
}

// Steps over a block without keeping it. Unlike ReadMaskBlock it accepts zero columns or rows,
// ignores the cell size and logs nothing.
bool SkipMaskBlock(ByteReader& in) {
    int32_t columns, rows, cellW, cellH;
    if (!in.I32(columns) || !in.I32(rows) || !in.I32(cellW) || !in.I32(cellH)) return false;
    if (columns < 0 || rows < 0) return false;
    const uint64_t cells = uint64_t(uint32_t(columns)) * uint32_t(rows);
    if (cells > in.Remaining()) return false;
    return in.Skip(static_cast<size_t>(cells));
}

bool ReadMaskFile(ByteReader& in, MapMask& mask, const char* name) {
    uint32_t magic, tag, version, unused;
    if (!in.U32(magic) || !in.U32(tag) || !in.U32(version) || !in.U32(unused)) {
        LogError("walk mask %s: file ends inside the header", name);
        return false;
    }
    if (magic != kYxFileMagic || tag != kMaskTag || version < kMaskMinVersion) {
        LogError("walk mask %s: not a mask file (tag %08x version %x)", name, tag, version);
        return false;
    }
    return ReadMaskBlock(in, mask, name);
}

bool LoadMaskFile(const std::string& path, MapMask& mask) {
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(path, bytes)) return false;
    ByteReader in(bytes.data(), bytes.size());
    return ReadMaskFile(in, mask, path.c_str());
}

// False only for a short or foreign header. A count outside 1 to 1023, or one that does not fit
// the file, gives true with an empty list.
bool ReadRegionFile(ByteReader& in, std::vector<MapRegion>& regions, const char* name) {
    regions.clear();
    uint32_t magic, tag, a, b;
    int32_t count;
    if (!in.U32(magic) || !in.U32(tag) || !in.U32(a) || !in.U32(b) || !in.I32(count)) {
        LogError("region file %s: file ends inside the header", name);
        return false;
    }
    if (magic != kYxFileMagic || tag != kRegionTag) {
        LogError("region file %s: not a region file", name);
        return false;
    }
    if (count <= 0 || count >= 1024) return true;
    if (uint64_t(count) * kRegionRecordSize > in.Remaining()) {
        LogError("region file %s: %d regions do not fit the file", name, count);
        return true;
    }
    // The size check above covers all records, which is why the reads in the loop are not tested
    // one by one.
    regions.resize(static_cast<size_t>(count));
    for (MapRegion& r : regions) {
        const size_t start = in.Pos();
        in.I32(r.id);
        in.I32(r.kept);
        in.I32(r.vertexCount);
        in.Skip(16);
        in.I32(r.x);
        in.I32(r.y);
        in.Skip(8);
        for (int i = 0; i < 16; ++i) in.I32(r.vx[i]);
        for (int i = 0; i < 16; ++i) in.I32(r.vy[i]);
        in.Skip(64);
        for (int i = 0; i < 16; ++i) in.I32(r.vh[i]);
        // The fields read and skipped above come to 300 bytes; seeking from the record's start
        // keeps the next one aligned whatever the record holds beyond them.
        in.Seek(start + kRegionRecordSize);
    }
    return true;
}

bool LoadRegionFile(const std::string& path, std::vector<MapRegion>& regions) {
    regions.clear();
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(path, bytes)) return false;
    ByteReader in(bytes.data(), bytes.size());
    return ReadRegionFile(in, regions, path.c_str());
}

// Tests on which side of each edge the point lies; it is inside when all sides agree, so either
// winding works but the outline must be convex. For the square 0,0 to 10,10 the point 5,5 gets the
// same sign from all four edges, while 15,5 gets +50 from the top edge and -50 from the right one
// and is rejected.
bool RegionContains(const MapRegion& r, int x, int y) {
    const int n = r.vertexCount;
    // At most 15, because the closing vertex at index n must still fit the 16 stored entries.
    if (n < 3 || n > 15) return false;
    int sign = 0;
    for (int i = 0; i < n; ++i) {
        const int j = i + 1;  // index n is the closing vertex, stored as such
        // A vertex is tested at its y less its height, so raised ground moves up the picture.
        const double yi = double(r.vy[i]) - r.vh[i], yj = double(r.vy[j]) - r.vh[j];
        const double cross = (double(r.vx[i]) - x) * (yj - y) - (double(r.vx[j]) - x) * (yi - y);
        // The point lies on this edge's line, which settles nothing; the other edges decide.
        if (cross == 0) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

// Where regions overlap, the first in the list wins; -1 when none holds the point.
int FindRegionAt(const std::vector<MapRegion>& regions, int x, int y) {
    for (const MapRegion& r : regions)
        if (RegionContains(r, x, y)) return r.id;
    return -1;
}

// Half the ellipse's width for each of h rows. With w 200 and h 100, row 0 gets 0, row 25 gets
// sqrt(7500) cut to 86 and row 50 gets 100. A width of zero or less gives all zeros, a height of
// zero or less an empty table.
std::vector<int> BuildEllipseTable(int w, int h) {
    std::vector<int> table(static_cast<size_t>(std::max(h, 0)), 0);
    if (w <= 0 || h <= 0) return table;
    const double hw = w / 2.0, hh = h / 2.0;
    for (int i = 0; i <= h / 2; ++i) {
        const double t = (hh - i) / hh;
        double v = hw * hw * (1.0 - t * t);
        int half = static_cast<int>(std::sqrt(v < 0 ? 0 : v));
        half = std::clamp(half, 0, w - 1);
        if (i < h) table[static_cast<size_t>(i)] = half;
        // The lower half mirrors the upper: row 25 also fills row 74.
        if (h - 1 - i >= 0) table[static_cast<size_t>(h - 1 - i)] = half;
    }
    return table;
}

// Zeroes the pixels outside the ellipse, which makes them transparent in formats with alpha. In a
// row 200 wide with half 86, pixels 0 to 13 and 186 to 199 are cleared; half 0 clears the whole
// row. Image rows past the end of the table stay untouched.
void MaskWithEllipse(Image* image, const std::vector<int>& table) {
    if (!image) return;
    const int w = image->width, bpp = ImageBytesPerPixel(image->format);
    for (int i = 0; i < image->height && i < static_cast<int>(table.size()); ++i) {
        const int half = table[static_cast<size_t>(i)];
        uint8_t* row = ImagePixels(image) + static_cast<size_t>(i) * image->pitch;
        const int left = std::max(w / 2 - half, 0);
        std::memset(row, 0, static_cast<size_t>(left) * bpp);
        const int start = std::min(w / 2 + half, w);
        const int right = std::max(w - w / 2 - half, 0);
        std::memset(row + static_cast<size_t>(start) * bpp, 0, static_cast<size_t>(std::min(right, w - start)) * bpp);
    }
}

// Uses the display remembered by the last Draw, so that display must still exist if surfaces are
// left.
SmallMap::~SmallMap() { Free(display_); }

// Returns 1 when read, 0 when the two header texts do not match, and -1 for a short file, bad
// sizes or a piece that fails. After -1 the header fields and some cells may already be replaced,
// so the result must be checked.
int SmallMap::Read(ByteReader& in, const char* name) {
    std::string text, author;
    if (!in.FixedText(32, text) || !in.FixedText(20, author)) {
        LogError("small map %s: file ends inside the header", name);
        return -1;
    }
    if (text != kSmallMapText || author != kSmallMapAuthor) {
        LogError("small map %s: not a small map file", name);
        return 0;
    }
    int32_t ignored[2];
    if (!in.U32(version) || !in.I32(ignored[0]) || !in.I32(ignored[1]) || !in.I32(mapWidth) ||
        !in.I32(mapHeight) || !in.I32(pictureWidth) || !in.I32(pictureHeight) || !in.I32(cellWidth) ||
        !in.I32(cellHeight) || !in.I32(ignored[0]) || !in.I32(ignored[1])) {
        LogError("small map %s: file ends inside the header", name);
        return -1;
    }
    if (cellWidth <= 0 || cellHeight <= 0 || pictureWidth < 0 || pictureHeight < 0) {
        LogError("small map %s: bad cell size %dx%d or picture %dx%d", name, cellWidth, cellHeight, pictureWidth,
                 pictureHeight);
        return -1;
    }
    // A 300 x 200 picture in 128 x 128 cells needs 3 x 2 = 6 pieces, so at least 96 bytes must be
    // left. This bounds the resize below; the product of two 32-bit counts fits in 64 bits.
    const int64_t cols = CeilDiv(pictureWidth, cellWidth), rowCount = CeilDiv(pictureHeight, cellHeight);
    // Each piece record takes at least 16 bytes.
    if (uint64_t(cols * rowCount) > in.Remaining() / 16) {
        LogError("small map %s: %lldx%lld cells do not fit the file", name, static_cast<long long>(cols),
                 static_cast<long long>(rowCount));
        return -1;
    }
    columns = static_cast<int32_t>(cols);
    rows = static_cast<int32_t>(rowCount);
    cells.clear();
    // Cleared first, so every cell starts out null rather than keeping a piece of an earlier map.
    cells.resize(static_cast<size_t>(cols * rowCount));
    for (ImagePtr& cell : cells)
        if (!ReadSpritePiece(in, name, cell)) return -1;
    return 1;
}

// Zeroing the handles makes a second call harmless. Without a display they are dropped and nothing
// is released.
void SmallMap::Free(IDisplay* display) {
    if (display) {
        if (mapSurface_) display->ReleaseSurface(mapSurface_);
        if (backSurface_) display->ReleaseSurface(backSurface_);
    }
    mapSurface_ = backSurface_ = 0;
    work_.reset();
    thumbnail_.reset();
    ellipse_.clear();
    cells.clear();
}

// Half-size copy of the picture for Draw at low zoom, made by taking every second pixel. It has
// the format of the first cell; cells in another format are left out, and whatever lies beyond its
// 256 x 256 pixels is cut off.
void SmallMap::MakeThumbnail() {
    const Image* first = cells.empty() ? nullptr : cells[0].get();
    if (!first) return;
    thumbnail_ = MakeImage(256, 256, first->format);
    if (!thumbnail_) return;
    const int bpp = ImageBytesPerPixel(first->format);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const Image* pic = cells[static_cast<size_t>(r) * columns + c].get();
            if (!pic || pic->format != first->format) continue;
            // In 64 bits and cut to the thumbnail: large cells overflow int.
            const int k0 = static_cast<int>(std::min<int64_t>(int64_t{r} * cellHeight / 2, 255));
            const int k1 = static_cast<int>(std::min<int64_t>((int64_t{r} + 1) * cellHeight / 2, 255));
            const int l0 = static_cast<int>(std::min<int64_t>(int64_t{c} * cellWidth / 2, 255));
            const int l1 = static_cast<int>(std::min<int64_t>((int64_t{c} + 1) * cellWidth / 2, 255));
            for (int k = k0; k < k1 && k < 255; ++k) {
                // A piece smaller than its cell repeats its last line and column instead of
                // reading past its end.
                const int sy = std::min(2 * (k - k0), pic->height - 1);
                for (int l = l0; l < l1 && l < 255; ++l) {
                    const int sx = std::min(2 * (l - l0), pic->width - 1);
                    std::memcpy(ImagePixels(thumbnail_.get()) + static_cast<size_t>(k) * thumbnail_->pitch + l * bpp,
                                ImagePixels(pic) + static_cast<size_t>(sy) * pic->pitch + sx * bpp, bpp);
                }
            }
        }
    }
}

void SmallMap::Draw(int screenX, int screenY, int sourceX, int sourceY, int width, int height, unsigned tint,
                    float zoom, IDisplay& display, unsigned backdrop) {
    // The first cell must exist because its format decides that of the work image.
    if (cells.empty() || !cells[0] || width <= 0 || height <= 0) return;
    // Kept for the destructor, which has no display of its own to release the surfaces through.
    display_ = &display;
    const int izoom = static_cast<int>(zoom);
    // The tint is not compared: it is applied when the surfaces are drawn, so changing it needs no
    // rebuild.
    const bool same = sourceX == lastX && sourceY == lastY && width == lastWidth && height == lastHeight &&
                      zoom == static_cast<float>(lastZoom);
    if (!same) {
        ++rebuilds;
        lastX = sourceX;
        lastY = sourceY;
        lastWidth = width;
        lastHeight = height;
        lastZoom = izoom;
        const int format = cells[0]->format;
        if (!work_ || work_->width != width || work_->height != height || work_->format != format)
            work_ = MakeImage(width, height, format);
        if (!thumbnail_) MakeThumbnail();
        if (!work_) return;
        // The work image is reused while size and format match, and cells need not cover all of
        // it, so old pixels must go.
        ClearBitmapBuffer(work_.get());
        // Above 0.5 the cells are laid out at full size: with 128 wide cells and sourceX 100,
        // column 2 starts at 156. Otherwise the thumbnail is used, and the source position counts
        // in thumbnail pixels.
        if (zoom > 0.5f) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    BlitImageClipped(work_.get(), c * cellWidth - sourceX, r * cellHeight - sourceY,
                                     cells[static_cast<size_t>(r) * columns + c].get());
        } else if (thumbnail_) {
            BlitImageClipped(work_.get(), -sourceX, -sourceY, thumbnail_.get());
        }
        if (ellipseWidth_ != width || ellipseHeight_ != height) {
            ellipse_ = BuildEllipseTable(width, height);
            ellipseWidth_ = width;
            ellipseHeight_ = height;
        }
        MaskWithEllipse(work_.get(), ellipse_);
        // A surface is updated in place only when its size fits; otherwise it is released here and
        // made anew below.
        if (mapSurface_ && (display.GetSurfaceWidth(mapSurface_) != width ||
                            display.GetSurfaceHeight(mapSurface_) != height)) {
            display.ReleaseSurface(mapSurface_);
            mapSurface_ = 0;
        }
        if (!mapSurface_)
            mapSurface_ = display.CreateSurfaceFromImage(work_.get());
        else
            display.UpdateSurface(mapSurface_, 0, 0, work_.get());
        if (!backSurface_ || backWidth_ != width || backHeight_ != height) {
            ImagePtr back = MakeImage(width, height, kImage8888);
            // The old backdrop is released only once the new image exists, so a failed allocation
            // leaves the previous one in use.
            if (back) {
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) Pixel32(back.get(), x, y) = backdrop;
                MaskWithEllipse(back.get(), ellipse_);
                if (backSurface_) display.ReleaseSurface(backSurface_);
                backSurface_ = display.CreateSurfaceFromImage(back.get());
                backWidth_ = width;
                backHeight_ = height;
            }
        }
    }
    if (!mapSurface_) return;
    // Must be matched by PopClipState below; a return added in between would leave the clip in
    // force for later drawing.
    display.PushClipRect(screenX, screenY, width, height);
    display.SetPivot(0, 0);
    display.SetScale(1.0f, 1.0f);
    // Drawn first, so the backdrop colour shows where the map picture is transparent inside the
    // ellipse.
    if (backSurface_) display.DrawSurface(screenX, screenY, backSurface_, kDrawScaled, tint);
    display.DrawSurface(screenX, screenY, mapSurface_, kDrawScaled, tint);
    display.SetScale(1.0f, 1.0f);
    display.PopClipState();
}
