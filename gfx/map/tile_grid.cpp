/*
 * Reads, writes, edits and draws a grid of ground tiles whose numbers sit on the vertices, one
 * more each way than there are cells. A cell is drawn from its four corners, stacked by the slots
 * the tile set gives their numbers, with the variant word stored at its bottom-left vertex.
 * ReadTileGridBlock parses the block's own chunks, and TileGridLayer::Read then adds the tile set,
 * embedded or loaded by name. Offsets in the header are absolute positions in the data, and Write
 * fills them in last.
 */
#include "gfx/map/tile_grid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/disk_path.h"
#include "core/file_mgr.h"
#include "core/log.h"
#include "display/include/display.h"
#include "gfx/tile_set.h"

namespace {

constexpr uint32_t kTileGridTag = 0x54464844;   // "DHFT"
constexpr uint32_t kTileChunkTag = 0x54494D50;  // "PMIT"
constexpr uint32_t kAttribTag = 0x54494154;     // "TAIT"
constexpr int kHeaderBytes = 208;

// Rounds towards minus infinity where plain division rounds towards 0: with b = 128, -1 gives -((1
// + 127) / 128) = -1. b must be positive. The clamp to half the int range lets callers step a
// result by one without overflow.
int FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a >= 0 ? a / b : -((-a + b - 1) / b);
    return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN / 2, INT32_MAX / 2));
}

}  // namespace

// Parses the block at the reader's place and leaves the reader after the last chunk read. Of the
// tile set only the name and offset are kept. A false return can leave header values in grid; Read
// resets the layer then.
bool ReadTileGridBlock(ByteReader& in, TileGridData& grid, const char* name) {
    grid = TileGridData();
    uint32_t tag, headerSize;
    if (!in.U32(tag) || tag != kTileGridTag || !in.U32(headerSize)) {
        LogError("map %s: tile grid block has no DHFT tag", name);
        return false;
    }
    for (int32_t& v : grid.header)
        if (!in.I32(v)) {
            LogError("map %s: file ends inside the tile grid header", name);
            return false;
        }
    const int32_t columns = grid.header[7], rows = grid.header[8], tilesAt = grid.header[9];
    const int32_t attribsAt = grid.header[10], setAt = grid.header[11];
    if (columns <= 0 || rows <= 0 || tilesAt <= 0) {
        LogError("map %s: tile grid of %dx%d cells at %d refused", name, columns, rows, tilesAt);
        return false;
    }
    // A 3 x 2 grid has 4 x 3 = 12 vertices. Its chunk must then count at least 4 * 12 = 48 bytes,
    // which covers the tile numbers alone, and 96 bytes must be left, as the variant words follow
    // uncounted.
    const uint64_t vertices = (uint64_t(uint32_t(columns)) + 1) * (uint64_t(uint32_t(rows)) + 1);
    uint32_t chunkTag;
    int32_t count;
    // Numbers and variant words follow each other: both must be in the file.
    if (!in.Seek(size_t(tilesAt)) || !in.U32(chunkTag) || chunkTag != kTileChunkTag || !in.I32(count) ||
        count <= 0 || uint64_t(count) < 4 * vertices || 8 * vertices > in.Remaining()) {
        LogError("map %s: tile chunk of the tile grid is missing or short", name);
        return false;
    }
    grid.vertexColumns = columns + 1;
    grid.vertexRows = rows + 1;
    grid.tiles.resize(size_t(vertices));
    grid.variants.resize(size_t(vertices));
    for (int32_t& t : grid.tiles) in.I32(t);
    for (int32_t& v : grid.variants) in.I32(v);
    size_t end = in.Pos();
    // Attributes belong to cells, not vertices: a 3 x 2 grid has 6. An offset of 0 or less means
    // there are none.
    if (attribsAt > 0) {
        const uint64_t cells = uint64_t(uint32_t(columns)) * uint32_t(rows);
        if (!in.Seek(size_t(attribsAt)) || !in.U32(chunkTag) || chunkTag != kAttribTag || !in.I32(count) ||
            count < 0 || uint64_t(count) < 4 * cells || 4 * cells > in.Remaining()) {
            LogError("map %s: attribute chunk of the tile grid is missing or short", name);
            grid = TileGridData();
            return false;
        }
        grid.attributes.resize(size_t(cells));
        for (int32_t& a : grid.attributes) in.I32(a);
        end = in.Pos();
    }
    // The name fills header ints 12 to 19, 32 bytes that may lack a terminating zero, hence
    // strnlen.
    const char* setName = reinterpret_cast<const char*>(&grid.header[12]);
    grid.setName.assign(setName, strnlen(setName, 32));
    if (setAt >= 0) {
        // The embedded tile set is read by the tile set reader at its place.
        if (uint32_t(setAt) > in.Size()) {
            LogError("map %s: embedded tile set at %d lies outside the file", name, setAt);
            grid = TileGridData();
            return false;
        }
    }
    in.Seek(end);
    return true;
}

// A vertex number of 0 is sky. The range runs from the vertex nearest the left and top edges to
// one past the nearest at the right and bottom: with origin 0, left 300 gives (300 + 64) / 128 =
// column 2 and right 1000 gives 8 + 1 = 9.
bool TileGridData::HasSkyInView(int left, int top, int right, int bottom) const {
    if (tiles.empty()) return true;
    // Origins come from the file: 64-bit arithmetic.
    const int64_t c0 = (int64_t{left} - OriginX() + 64) / 128, r0 = (int64_t{top} - OriginY() + 64) / 128;
    const int64_t c1 = (int64_t{right} - OriginX() + 64) / 128 + 1;
    const int64_t r1 = (int64_t{bottom} - OriginY() + 64) / 128 + 1;
    // Near the grid's edge the answer is sky without looking; columns 2 to 9 need at least 12
    // vertex columns to pass. The test also keeps negative indices out of the loops.
    if (r0 < 2 || c0 < 2 || r1 >= vertexRows - 2 || c1 >= vertexColumns - 2) return true;
    for (int64_t r = r0; r <= r1 && r < vertexRows; ++r)
        for (int64_t c = c0; c <= c1 && c < vertexColumns; ++c)
            if (tiles[size_t(r) * vertexColumns + c] == 0) return true;
    return false;
}


TileGridLayer::TileGridLayer() = default;
TileGridLayer::~TileGridLayer() = default;

void TileGridLayer::Reset() {
    static_cast<TileGridData&>(*this) = TileGridData();
    set_.reset();
    embedded_ = true;
}

// Any failure resets the layer, so it ends up either complete or empty. On success the reader
// stands after the whole block, an embedded tile set included.
int TileGridLayer::Read(ByteReader& in, const char* name) {
    Reset();
    if (!ReadTileGridBlock(in, *this, name)) {
        Reset();
        return -1;
    }
    size_t end = in.Pos();
    const int32_t setAt = header[11];
    set_ = std::make_unique<TileSet>();
    if (setAt < 0) {
        embedded_ = false;
        if (set_->LoadByName(setName.c_str()) != 0) {
            LogError("map %s: tile set %s does not load", name, setName.c_str());
            Reset();
            return -1;
        }
    } else {
        embedded_ = true;
        ByteReader at(in.Data(), in.Size());
        if (!at.Seek(size_t(setAt)) || set_->Read(at) != 0) {
            LogError("map %s: the embedded tile set does not load", name);
            Reset();
            return -1;
        }
        set_->name = setName;
        // The block ends after its last chunk: the set's entries or the
        // furthest of its embedded tiles.
        end = std::max(end, at.Pos());
        // Entry offsets count from the start of the same data. A tile is read into scratch only to
        // learn where it ends; one that fails to read leaves end as it is.
        for (const TileSet::Entry& e : set_->entries) {
            if (e.offset <= 0) continue;
            ByteReader tile(in.Data(), in.Size());
            TileDef scratch;
            if (tile.Seek(size_t(e.offset)) && scratch.Read(tile) == 0) end = std::max(end, tile.Pos());
        }
    }
    in.Seek(end);
    return 0;
}

int TileGridLayer::ReadFile(const char* path) {
    std::vector<uint8_t> bytes;
    if (!path || !ReadGameFileBytes(path, bytes)) return -1;
    ByteReader in(bytes.data(), bytes.size());
    return Read(in, path);
}

// Writes the header twice: first to take up its room, then with the offsets that are known only
// after the chunks are out. Offsets come from out.Size(), so out must begin where the file begins.
// The layer's own header is updated along the way.
int TileGridLayer::Write(ByteWriter& out) {
    if (tiles.empty() || vertexColumns < 2 || vertexRows < 2) return -1;
    out.U32(kTileGridTag);
    out.U32(kHeaderBytes);
    const size_t headerAt = out.Size();
    header[0] = 0x10000;
    header[7] = Columns();
    header[8] = Rows();
    for (int32_t v : header) out.I32(v);
    header[9] = static_cast<int32_t>(out.Size());
    out.U32(kTileChunkTag);
    out.I32(static_cast<int32_t>(4 * tiles.size()));
    for (int32_t t : tiles) out.I32(t);
    for (size_t i = 0; i < tiles.size(); ++i) out.I32(i < variants.size() ? variants[i] : 0);
    header[10] = 0;
    if (!attributes.empty()) {
        header[10] = static_cast<int32_t>(out.Size());
        out.U32(kAttribTag);
        out.I32(static_cast<int32_t>(4 * attributes.size()));
        for (int32_t a : attributes) out.I32(a);
    }
    std::memset(&header[12], 0, 32);
    std::memcpy(&header[12], setName.data(), std::min<size_t>(setName.size(), 31));
    if (set_ && embedded_) {
        header[11] = static_cast<int32_t>(out.Size());
        if (set_->Write(out) != 0) return -1;
    } else {
        // A negative offset makes Read load the set by name, so a set that is not embedded is
        // saved under that name here.
        header[11] = -1;
        if (set_ && set_->SaveByName(setName.c_str()) != 0) return -1;
    }
    for (int i = 0; i < 52; ++i)
        if (!out.PutU32At(headerAt + 4 * size_t(i), static_cast<uint32_t>(header[i]))) return -1;
    return 0;
}

int TileGridLayer::WriteFile(const char* path) {
    ByteWriter out;
    if (!path || Write(out) != 0) return -1;
    return WriteDiskFile(path, out.Data(), out.Size(), true) ? 0 : -1;
}

// The text holds "columns,rows", a set name of at most 63 characters without spaces, then one
// number per vertex, row by row: "3,2" needs 12 numbers. A short list or a set that does not load
// resets the layer.
int TileGridLayer::ReadText(const char* path) {
    Reset();
    if (!path) return -1;
    std::FILE* f = std::fopen(ResolveDiskPath(path).c_str(), "rt");
    if (!f) return -1;
    int columns = 0, rows = 0;
    char name[64] = {};
    int result = -1;
    if (std::fscanf(f, "%d,%d", &columns, &rows) == 2 && columns > 0 && rows > 0 && columns < 4096 && rows < 4096 &&
        std::fscanf(f, "%63s", name) == 1) {
        vertexColumns = columns + 1;
        vertexRows = rows + 1;
        header[7] = columns;
        header[8] = rows;
        setName = name;
        tiles.assign(size_t(vertexColumns) * vertexRows, 0);
        result = 0;
        for (int32_t& t : tiles)
            if (std::fscanf(f, "%d", &t) != 1) {
                result = -1;
                break;
            }
        variants.assign(tiles.size(), 0);
        set_ = std::make_unique<TileSet>();
        embedded_ = false;
        if (result == 0 && set_->LoadByName(setName.c_str()) != 0) result = -1;
    }
    std::fclose(f);
    if (result != 0) Reset();
    return result;
}

// With a set name the tile is looked up in that set; without one an empty embedded set is made and
// the tile added to it. Without a tile name number stays 0 and the call fails.
int TileGridLayer::Create(const char* setNameIn, const char* tileName, int originX, int originY, int width,
                          int height, bool border) {
    Reset();
    if (width <= 0 || height <= 0) return -1;
    set_ = std::make_unique<TileSet>();
    int number = 0;
    if (setNameIn) {
        if (set_->LoadByName(setNameIn) != 0) return Reset(), -1;
        embedded_ = false;
        setName = setNameIn;
        if (tileName) number = set_->FindTileNumber(tileName);
    } else {
        if (set_->NewEmpty("New Tileset") != 0) return Reset(), -1;
        setName = "New Tileset";
        if (tileName) number = set_->AddTileByName(tileName, true);
    }
    const int slot = set_->GetSlot(number);
    if (number <= 0 || !set_->GetTile(slot)) return Reset(), -1;
    const int columns = (width + kCell - 1) / kCell, rows = (height + kCell - 1) / kCell;
    header[1] = originX;
    header[2] = originY;
    header[7] = columns;
    header[8] = rows;
    vertexColumns = columns + 1;
    vertexRows = rows + 1;
    tiles.assign(size_t(vertexColumns) * vertexRows, 0);
    variants.assign(tiles.size(), 0);
    const TileDef* def = set_->GetTile(slot);
    for (int r = 0; r < vertexRows; ++r)
        for (int c = 0; c < vertexColumns; ++c) {
            // The border is two empty vertices on each side; with 4 or fewer vertices across, none
            // is left inside.
            const bool inside = !border || (c >= 2 && r >= 2 && c < vertexColumns - 2 && r < vertexRows - 2);
            tiles[size_t(r) * vertexColumns + c] = inside ? number : 0;
            // Empty vertices get variants too, because a cell takes its word from its bottom-left
            // vertex even when only another corner holds a tile.
            variants[size_t(r) * vertexColumns + c] = def->RandomVariantBits();
        }
    return 0;
}

// Clears two rows at top and bottom and column 0; at the right, odd rows lose one vertex and even
// rows two. With 10 vertex columns, row 3 loses 0 and 9, row 4 loses 0, 8 and 9.
void TileGridLayer::ClearBorder() {
    for (int r = 0; r < vertexRows; ++r)
        for (int c = 0; c < vertexColumns; ++c) {
            bool clear = r < 2 || r >= vertexRows - 2 || c == 0;
            if (!clear) clear = (r % 2) ? c >= vertexColumns - 1 : c >= vertexColumns - 2;
            if (clear) tiles[size_t(r) * vertexColumns + c] = 0;
        }
}

int TileGridLayer::ReplaceTileSet(const char* name) {
    if (!set_) set_ = std::make_unique<TileSet>();
    if (!name || set_->LoadByName(name) != 0) return -1;
    setName = name;
    embedded_ = false;
    // The old numbers belong to the previous set, so the vertices are emptied, but only once the
    // new set has loaded.
    std::fill(tiles.begin(), tiles.end(), 0);
    std::fill(attributes.begin(), attributes.end(), 0);
    return 0;
}

int TileGridLayer::RemoveTile(int slot) {
    if (!set_) return -1;
    const int number = set_->GetTileNumberAt(slot);
    if (number < 0) return -1;
    for (int32_t& t : tiles)
        if (t == number) t = 0;
    return set_->RemoveTileAt(slot);
}

// Draw stacks tiles by slot, so moving one changes which tile covers which; the numbers on the
// vertices are not touched here.
int TileGridLayer::SetTileOrder(int first, int second) {
    if (!set_ || first < 0 || second < 0 || first >= set_->tileCount || second >= set_->tileCount) return -1;
    return set_->MoveTile(first, second);
}

int TileGridLayer::GetVertex(int column, int row) const {
    if (!set_ || column < 0 || row < 0 || column >= vertexColumns || row >= vertexRows) return -1;
    return tiles[size_t(row) * vertexColumns + column];
}

int TileGridLayer::SetVertex(int column, int row, int value) {
    if (!set_ || column < 0 || row < 0 || column >= vertexColumns || row >= vertexRows) return -1;
    tiles[size_t(row) * vertexColumns + column] = value;
    return 0;
}

// Outside the grid counts as empty, so corner lookups at the edge need no tests of their own.
// GetVertex gives -1 there instead.
int TileGridLayer::TileAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= vertexColumns || row >= vertexRows) return 0;
    return tiles[size_t(row) * vertexColumns + column];
}

int TileGridLayer::PaintVertex(int column, int row, int slot) {
    if (!set_) return -1;
    const int number = set_->GetTileNumberAt(slot);
    if (number < 0) return -1;
    return PaintNumber(column, row, number);
}

// Sets one vertex and picks new variants for cells around it. A number other than 0 needs a tile
// set, which PaintVertex checks first; 0 clears the vertex and leaves the variants alone.
int TileGridLayer::PaintNumber(int column, int row, int number) {
    if (column < 0 || row < 0 || column >= vertexColumns || row >= vertexRows) return -1;
    int32_t& at = tiles[size_t(row) * vertexColumns + column];
    if (number == 0) {
        at = 0;
        return 0;
    }
    const int slotNew = set_->GetSlot(number), slotOld = set_->GetSlot(at);
    // The lowest slot among a value and a cell's other corners (empty ones
    // ignored); the cell is given by its bottom-left vertex.
    auto lowest = [&](int cellColumn, int cellRow, int own) {
        int low = own;
        const int corners[4][2] = {{cellColumn, cellRow}, {cellColumn, cellRow - 1}, {cellColumn + 1, cellRow - 1},
                                   {cellColumn + 1, cellRow}};
        for (const auto& k : corners) {
            // The painted vertex still holds its old number, so it is skipped and own stands in
            // for it.
            if (k[0] == column && k[1] == row) continue;
            const int t = TileAt(k[0], k[1]);
            if (t == 0) continue;
            const int s = set_->GetSlot(t);
            if (s >= 0 && (low < 0 || s < low)) low = s;
        }
        return low;
    };
    auto inGrid = [&](int c, int r) { return c >= 0 && r >= 1 && c < vertexColumns - 1 && r < vertexRows; };
    auto fresh = [&](int c, int r, int slot) {
        if (const TileDef* def = set_->GetTile(slot)) variants[size_t(r) * vertexColumns + c] = def->RandomVariantBits();
    };
    // The cell up and to the right has this vertex as its bottom-left corner.
    if (inGrid(column, row)) fresh(column, row, lowest(column, row, slotNew));
    // The bottom-left vertices of the cells up-left, down-left and down-right of the painted
    // vertex.
    const int others[3][2] = {{column - 1, row}, {column - 1, row + 1}, {column, row + 1}};
    for (const auto& o : others) {
        if (!inGrid(o[0], o[1])) continue;
        // These cells get a new variant only where the painted tile becomes the lowest. With the
        // other corners in slot 3, painting slot 1 over slot 3 gives lowNew 1 and lowOld 3, so one
        // is picked; a corner in slot 0 makes lowNew 0 and the old word stays.
        const int lowNew = lowest(o[0], o[1], slotNew), lowOld = lowest(o[0], o[1], slotOld);
        if (lowNew == slotNew && lowNew != lowOld) fresh(o[0], o[1], slotNew);
    }
    at = number;
    return 0;
}

// Cell 0 starts at the origin. Points left of or above it give negative cells, which callers must
// allow for.
void TileGridLayer::PointToCell(int x, int y, int* column, int* row) const {
    *column = FloorDiv(int64_t{x} - OriginX(), kCell);
    *row = FloorDiv(int64_t{y} - OriginY(), kCell);
}

int TileGridLayer::Draw(IDisplay& display, int viewX, int viewY, float scaleX, float scaleY, unsigned flags) {
    if (!set_ || !(scaleX > 0) || !(scaleY > 0)) return -1;
    if (tiles.empty()) return 0;
    int c0, r0, c1, r1;
    PointToCell(viewX, viewY, &c0, &r0);
    // A small scale can push the far corner past int range, so it is clamped before the cast.
    PointToCell(static_cast<int>(std::clamp<double>(viewX + display.GetWidth() / scaleX, INT32_MIN, INT32_MAX)),
                static_cast<int>(std::clamp<double>(viewY + display.GetHeight() / scaleY, INT32_MIN, INT32_MAX)),
                &c1, &r1);
    --c0;
    --r0;
    ++c1;
    ++r1;
    static const int kBits[4] = {1, 2, 4, 8};
    for (int r = std::max(r0, 0); r <= r1 && r < Rows(); ++r) {
        for (int c = std::max(c0, 0); c <= c1 && c < Columns(); ++c) {
            // Corners run bottom-left, top-left, top-right, bottom-right, with bits 1, 2, 4 and 8.
            int number[4] = {TileAt(c, r + 1), TileAt(c, r), TileAt(c + 1, r), TileAt(c + 1, r + 1)};
            int bit[4] = {kBits[0], kBits[1], kBits[2], kBits[3]};
            int slot[4];
            for (int i = 0; i < 4; ++i) slot[i] = set_->GetSlot(number[i]);
            // Sorts number and bit along with slot, lowest slot first, so that higher slots are
            // drawn over lower ones and corners with the same number stand side by side.
            for (int i = 0; i < 4; ++i)
                for (int j = i + 1; j < 4; ++j)
                    if (slot[i] > slot[j]) {
                        std::swap(slot[i], slot[j]);
                        std::swap(number[i], number[j]);
                        std::swap(bit[i], bit[j]);
                    }
            const int64_t cx = int64_t{OriginX()} + int64_t{kCell} * c + kCell / 2;
            const int64_t cy = int64_t{OriginY()} + int64_t{kCell} * r + kCell / 2;
            const int sx = static_cast<int>(cx - viewX - kCell / 2), sy = static_cast<int>(cy - viewY - kCell / 2);
            const int variant = variants[size_t(r + 1) * vertexColumns + c];
            for (int i = 0; i < 4;) {
                if (number[i] == 0) {
                    ++i;
                    continue;
                }
                int shape;
                int j = i + 1;
                // A tile that comes first in the order fills the whole cell with shape 14, the
                // value all four bits would give (15 - 1), and so lies beneath the rest.
                if (i == 0) {
                    shape = 14;
                    while (j < 4 && number[j] == number[i]) ++j;
                } else {
                    // Later tiles cover only their own corners: the bits summed, less 1. A tile at
                    // both top corners gives 2 + 4 - 1 = 5, and its variant is then bits 10 and 11
                    // of the word.
                    shape = bit[i] - 1;
                    while (j < 4 && number[j] == number[i]) shape += bit[j++];
                }
                if (TileDef* def = set_->GetTile(slot[i]))
                    def->Draw(&display, sx, sy, scaleX, scaleY, shape, (variant >> (2 * shape)) & 3, int(flags),
                              (c + 2 * r) * 5);
                i = j;
            }
        }
    }
    return 0;
}

// Each cell draws only its top and right edges; its neighbours supply the other two. The loops do
// not stop at the grid's edge, so the lines cover the whole view.
int TileGridLayer::DrawGridLines(IDisplay& display, int viewX, int viewY, float scaleX, float scaleY,
                                 unsigned colour) {
    if (tiles.empty() || !(scaleX > 0) || !(scaleY > 0)) return -1;
    int c0, r0, c1, r1;
    PointToCell(viewX, viewY, &c0, &r0);
    PointToCell(static_cast<int>(viewX + display.GetWidth() / scaleX),
                static_cast<int>(viewY + display.GetHeight() / scaleY), &c1, &r1);
    TileDef outline;
    for (int r = r0 - 1; r <= r1; ++r)
        for (int c = c0; c <= c1 + 1; ++c) {
            const int cx = OriginX() + kCell * c + kCell / 2 - viewX, cy = OriginY() + kCell * r + kCell / 2 - viewY;
            const int l = static_cast<int>((cx - 64) * scaleX), t = static_cast<int>((cy - 64) * scaleY);
            const int rr = static_cast<int>((cx + 64) * scaleX), b = static_cast<int>((cy + 64) * scaleY);
            display.DrawLine(l, t, rr, t, colour);
            display.DrawLine(rr, t, rr, b, colour);
        }
    return 0;
}

// Attributes are stored per cell, so the row stride is Columns() and not vertexColumns. out may be
// null, and on -1 it is left as it was.
int TileGridLayer::CellAttributeAt(int x, int y, int* out) const {
    int c, r;
    PointToCell(x, y, &c, &r);
    if (attributes.empty() || c < 0 || r < 0 || c >= Columns() || r >= Rows()) return -1;
    if (out) *out = attributes[size_t(r) * Columns() + c];
    return 0;
}

// The corner order is the one Draw uses, bottom-left first and then clockwise.
int TileGridLayer::CornerTilesOfCell(int column, int row, int out[4]) const {
    if (tiles.empty() || column < 0 || row < 0 || column >= Columns() || row >= Rows()) return -1;
    out[0] = TileAt(column, row + 1);
    out[1] = TileAt(column, row);
    out[2] = TileAt(column + 1, row);
    out[3] = TileAt(column + 1, row + 1);
    return 0;
}

int TileGridLayer::CornerTilesAt(int x, int y, int out[4]) const {
    int c, r;
    PointToCell(x, y, &c, &r);
    return CornerTilesOfCell(c, r, out);
}

// Gives the top, left, right and bottom vertex of a diamond in a staggered layout, where an odd a
// starts one row lower. With 10 vertex columns, a = 2 and b = 1 give 21, 30, 31 and 41; a = 3
// gives 32, 42, 43 and 52. The indices are not checked, so the caller must pass a diamond that
// lies inside the grid.
void TileGridLayer::DiamondVertexIndices(int a, int b, int out[4]) const {
    const int top = (2 * b + (a & 1)) * vertexColumns + a / 2 + (a & 1);
    out[0] = top;
    out[1] = top + vertexColumns - ((a & 1) ? 0 : 1);
    out[2] = out[1] + 1;
    out[3] = top + 2 * vertexColumns;
}
