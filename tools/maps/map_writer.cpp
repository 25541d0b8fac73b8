/*
 * Turns map, mask, region, small map, region grid and route data into the byte layouts of their
 * files. The file writers append fields to a ByteWriter in strict file order and hand back its
 * buffer with Take; only WriteBytes touches the disk. WriteMapFile is the largest: it calls
 * WriteMaskBlock, Piece, AnimRecord and WriteTileGridBlock for its sections, and the version and
 * flags decide which sections appear. Little of the input is checked, so array sizes have to agree
 * with the columns and rows given beside them.
 */
#include "tools/maps/map_writer.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "gfx/sprite_set.h"

namespace {

void Piece(ByteWriter& out, const Image* image) {
    std::vector<uint8_t> bytes;
    WriteSpritePiece(bytes, image);
    out.Bytes(bytes.data(), bytes.size());
}

// A short record takes 8 * 4 + 2 * 2 = 36 bytes, a full one 5 * 4 more, 56 in all. Nothing in the
// record tells which it is, so full has to follow from the section and the map version.
void AnimRecord(ByteWriter& out, const MapAnimRecord& r, bool full) {
    out.I32(r.kept0);
    out.I32(r.kept1);
    out.I32(r.resourceId);
    out.I32(r.anchorX);
    out.I32(r.anchorY);
    out.I32(r.elevation);
    out.I32(r.order);
    out.I32(r.kept2);
    out.I16(r.frameIndex);
    out.I16(r.frameTime);
    if (!full) return;
    out.I32(r.left);
    out.I32(r.top);
    out.I32(r.width);
    out.I32(r.height);
    out.I32(r.frameCount);
}

}  // namespace

// No cell count is stored, so cells has to hold columns * rows entries; otherwise whatever follows
// an inline mask would be read from the wrong place.
std::vector<uint8_t> WriteMaskBlock(const MapMask& mask) {
    ByteWriter out;
    out.I32(mask.columns);
    out.I32(mask.rows);
    out.I32(mask.cellWidth);
    out.I32(mask.cellHeight);
    out.Bytes(mask.cells.data(), mask.cells.size());
    return out.Take();
}

std::vector<uint8_t> WriteMaskFile(const MapMask& mask, uint32_t version) {
    ByteWriter out;
    out.U32(kYxFileMagic);
    out.U32(kMaskTag);
    out.U32(version);
    out.U32(0);
    const std::vector<uint8_t> block = WriteMaskBlock(mask);
    out.Bytes(block.data(), block.size());
    return out.Take();
}

// The vertex arrays are written in full, whatever vertexCount says, so that all records are
// equally long: 204 bytes besides the arrays.
std::vector<uint8_t> WriteRegionFile(const std::vector<MapRegion>& regions) {
    ByteWriter out;
    out.U32(kYxFileMagic);
    out.U32(kRegionTag);
    out.U32(0);
    out.U32(0);
    out.I32(static_cast<int32_t>(regions.size()));
    for (const MapRegion& r : regions) {
        out.I32(r.id);
        out.I32(r.kept);
        out.I32(r.vertexCount);
        out.Zeros(16);
        out.I32(r.x);
        out.I32(r.y);
        out.Zeros(8);
        for (int v : r.vx) out.I32(v);
        for (int v : r.vy) out.I32(v);
        out.Zeros(64);
        for (int v : r.vh) out.I32(v);
        out.Zeros(96);
    }
    return out.Take();
}

std::vector<ImagePtr> CutPicture(const Image* picture, int cellWidth, int cellHeight) {
    std::vector<ImagePtr> cells;
    if (!picture || cellWidth <= 0 || cellHeight <= 0) return cells;
    // Rounds up so that a remainder gets a cell of its own: 100 pixels in cells of 64 give 2
    // columns, the second min(64, 100 - 64) = 36 wide.
    const int columns = (picture->width + cellWidth - 1) / cellWidth;
    const int rows = (picture->height + cellHeight - 1) / cellHeight;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int w = std::min(cellWidth, picture->width - c * cellWidth);
            const int h = std::min(cellHeight, picture->height - r * cellHeight);
            ImagePtr cell = MakeImage(w, h, picture->format);
            // The negative position shifts the picture left and up, which brings the cell's own
            // corner to (0, 0); clipping drops the rest.
            BlitImageClipped(cell.get(), -c * cellWidth, -r * cellHeight, picture);
            cells.push_back(std::move(cell));
        }
    return cells;
}

// No cell count goes into the file, so s.cells has to be the full grid, row by row, as CutPicture
// makes it from the same picture and cell sizes.
std::vector<uint8_t> WriteSmallMapFile(const SmallMapSource& s) {
    ByteWriter out;
    out.FixedText("Halvane Brindlecot SMapFile", 32);
    out.FixedText("By Dov(Torrenvale)", 20);
    out.U32(s.version);
    out.U32(0);
    out.U32(0);
    out.I32(s.mapWidth);
    out.I32(s.mapHeight);
    out.I32(s.pictureWidth);
    out.I32(s.pictureHeight);
    out.I32(s.cellWidth);
    out.I32(s.cellHeight);
    out.I32(0);
    out.I32(0);
    for (const Image* cell : s.cells) Piece(out, cell);
    return out.Take();
}

void WriteTileGridBlock(ByteWriter& out, const TileGridData& grid) {
    out.U32(0x54464844);  // "DHFT"
    out.U32(208);
    // Positions in the header are counted from the start of the writer, so out must be the writer
    // of the whole map file, not one whose bytes are appended later.
    const size_t headerAt = out.Size();
    int32_t header[52];
    std::memcpy(header, grid.header, sizeof header);
    header[0] = 0x10000;
    // The header counts cells, not vertices: 5 vertices in a row enclose 4 cells.
    header[7] = grid.vertexColumns - 1;
    header[8] = grid.vertexRows - 1;
    header[9] = static_cast<int32_t>(headerAt + 208);
    header[11] = -1;
    std::memset(&header[12], 0, 32);
    // At most 31 bytes go into the 32 just cleared, which keeps a closing zero.
    std::memcpy(&header[12], grid.setName.data(), std::min<size_t>(grid.setName.size(), 31));
    // The attribute tag follows the header, 8 bytes of tag and length, and 4 + 4 bytes for each
    // vertex. For 3 x 2 vertices that is headerAt + 208 + 8 + 48. The sum holds only if tiles has
    // one entry per vertex.
    const size_t attribAt =
        headerAt + 208 + 8 + 8 * size_t(grid.vertexColumns) * size_t(grid.vertexRows);
    header[10] = grid.attributes.empty() ? 0 : static_cast<int32_t>(attribAt);
    for (int32_t v : header) out.I32(v);
    out.U32(0x54494D50);  // "PMIT"
    // The length counts the tiles alone, although as many variants follow them.
    out.I32(static_cast<int32_t>(4 * grid.tiles.size()));
    for (int32_t t : grid.tiles) out.I32(t);
    // Missing variants go out as 0, because the position worked out above counts one for each
    // tile.
    for (size_t i = 0; i < grid.tiles.size(); ++i) out.I32(i < grid.variants.size() ? grid.variants[i] : 0);
    if (!grid.attributes.empty()) {
        out.U32(0x54494154);  // "TAIT"
        out.I32(static_cast<int32_t>(4 * grid.attributes.size()));
        for (int32_t a : grid.attributes) out.I32(a);
    }
}

// m.flags goes out unchanged, even where the version rules out a section it names. Pictures have
// no flag; the count in the header governs them.
std::vector<uint8_t> WriteMapFile(const MapSource& m) {
    const uint32_t v = m.version;
    ByteWriter out;
    out.FixedText("Halvane Brindlecot Map File", 32);
    out.FixedText("By Tob(Parvelund).", 20);
    out.U32(kMapMagic);
    out.U32(v);
    // A placeholder at byte 60, filled in below once the header's length is known. For version
    // 0x20006 without padding the body starts at 108.
    const size_t bodyAt = out.Size();
    out.U32(0);
    out.U32(m.flags);
    out.I32(m.width);
    out.I32(m.height);
    out.I32(static_cast<int32_t>(m.pictures.size()));
    if (v >= 0x10002) out.I32(static_cast<int32_t>(m.anims.size()));
    if (v >= 0x10003)
        for (int32_t k : m.kept) out.I32(k);
    if (v >= 0x10007) out.I32(m.tileDataSet);
    out.Zeros(m.headerPadding);
    out.PutU32At(bodyAt, static_cast<uint32_t>(out.Size()));

    if ((m.flags & kMapHasMask) && v < 0x20000) {
        const std::vector<uint8_t> block = WriteMaskBlock(m.inlineMask);
        out.Bytes(block.data(), block.size());
    }
    if (m.flags & kMapHasBackground) {
        const MapBackgroundSource& b = m.background;
        out.I32(b.totalWidth);
        out.I32(b.totalHeight);
        out.I32(b.cellWidth);
        out.I32(b.cellHeight);
        out.I32(b.a);
        out.I32(b.b);
        for (const Image* cell : b.cells) Piece(out, cell);
    }
    for (const MapPictureSource& p : m.pictures) {
        out.I32(p.x);
        out.I32(p.y);
        out.I32(p.width);
        out.I32(p.height);
        out.I32(static_cast<int32_t>(p.frames.size()));
        out.I32(p.sequenceValue);
        out.I32(static_cast<int32_t>(p.sequence.size()));
        if (v >= 0x10001)
            for (int32_t e : p.extra) out.I32(e);
        for (int32_t s : p.sequence) out.I32(s);
        for (const MapPictureSource::Frame& f : p.frames) {
            out.I32(f.x);
            out.I32(f.y);
            Piece(out, f.picture);
        }
    }
    if (m.flags & kMapHasReserved) out.U32(0);
    if ((m.flags & kMapHasInlineRegions) && v < 0x20001) {
        out.I32(m.inlineRegionCount);
        // std::max keeps a negative count from turning into a huge size.
        out.Zeros(size_t(std::max(m.inlineRegionCount, 0)) * 396);
    }
    // The version tests are split up so that the order stays count, split, records.
    if (v >= 0x10009) out.I32(static_cast<int32_t>(m.pieceAnims.size()));
    if (v >= 0x20004) out.I32(m.pieceSplit);
    if (v >= 0x10009)
        for (const MapAnimRecord& r : m.pieceAnims) AnimRecord(out, r, true);
    // The header holds the size of anims from 0x10002 on, with or without the flag, so a caller
    // that fills anims must set kMapHasAnimObjects too.
    if ((m.flags & kMapHasAnimObjects) && v >= 0x10002)
        for (const MapAnimRecord& r : m.anims) AnimRecord(out, r, v >= 0x10006);
    if ((m.flags & kMapHasColourField) && v >= 0x20006 && m.colourField) m.colourField->Write(out);
    if (m.flags & kMapHasGround) {
        if (v < 0x20006) {
            const LegacyTileField& t = m.legacyTiles;
            out.I32(t.columns);
            out.I32(t.rows);
            out.I32(t.set);
            out.I32(t.baseSlot);
            out.Bytes(t.cells.data(), t.cells.size());
        } else {
            WriteTileGridBlock(out, m.tileGrid);
        }
    }
    if ((m.flags & kMapHasClouds) && v >= 0x10004) {
        const MapCloudBlock& c = m.cloud;
        out.U32(c.backdrop);
        out.I32(c.pictureSet);
        out.I32(c.spacing);
        out.I32(c.direction);
        out.I32(c.spread);
        out.I32(c.sizeClass);
        for (int32_t u : c.unused) out.I32(u);
    }
    if ((m.flags & kMapHasAreas) && v >= 0x10004) {
        out.I32(0);
        out.I32(0);
        out.I32(static_cast<int32_t>(m.areas.size()));
        for (const MapArea& a : m.areas) {
            if (v <= 0x20001) out.Zeros(16);
            out.I32(a.x);
            out.I32(a.y);
            out.I32(a.width);
            out.I32(a.height);
            out.Bytes(a.name, sizeof a.name);
        }
    }
    if ((m.flags & kMapHasSounds) && v >= 0x20000) {
        out.I32(static_cast<int32_t>(m.sounds.size()));
        for (const MapSound& s : m.sounds) {
            out.I32(s.x);
            out.I32(s.y);
            out.I32(s.outerRadius);
            out.I32(s.innerRadius);
            out.I32(s.intervalMs);
            out.I32(s.soundId);
        }
    }
    if ((m.flags & kMapHasGradients) && v >= 0x20005) {
        out.I32(static_cast<int32_t>(m.gradients.size()));
        for (const GradientRecord& g : m.gradients) {
            out.I32(g.x);
            out.I32(g.y);
            out.I32(g.width);
            out.I32(g.height);
            out.U32(g.first);
            out.U32(g.second);
            out.U8(g.direction);
        }
    }
    return out.Take();
}

// The grid's columns and rows are not in the file; a reader needs the mask for them. Regions take
// two passes: first all ids and seeds, then the neighbour lists in the same order.
std::vector<uint8_t> WriteRegionGrid(const RegionMap& map) {
    ByteWriter out;
    for (const RegionCell& c : map.Cells()) {
        out.I16(c.flags);
        out.U16(c.region);
        out.U32(c.distance);
    }
    out.U32(static_cast<uint32_t>(map.Regions().size()));
    for (const WalkRegion& r : map.Regions()) {
        out.U16(r.id);
        out.I32(r.seedColumn);
        out.I32(r.seedRow);
    }
    for (const WalkRegion& r : map.Regions()) {
        out.U32(static_cast<uint32_t>(r.neighbours.size()));
        for (uint16_t n : r.neighbours) out.U16(n);
    }
    return out.Take();
}

std::vector<uint8_t> WriteRouteLines(const std::vector<RouteLine>& lines, uint32_t version) {
    ByteWriter out;
    out.U32(version);
    out.U32(static_cast<uint32_t>(lines.size()));
    for (const RouteLine& l : lines) {
        out.U32(static_cast<uint32_t>(l.size()));
        for (const PathPoint& p : l) {
            out.I32(p.x);
            out.I32(p.y);
        }
    }
    // The closing zero is written after an empty list too, which makes a file of 12 bytes.
    out.U32(0);
    return out.Take();
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteDiskFile(path, bytes.data(), bytes.size(), true);
}
