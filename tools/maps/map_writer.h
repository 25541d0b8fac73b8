#pragma once
// Writers of the map file and its companions, for the map tool and for tests
// that build their fixtures. Every writer produces exactly the layout the
// client's readers take.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/map/game_map.h"
#include "gfx/path/region_map.h"

struct MapPictureSource {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t sequenceValue = 0;
    std::vector<int32_t> sequence;
    int32_t extra[5] = {};
    struct Frame {
        int32_t x = 0, y = 0;
        const Image* picture = nullptr;  // null writes an empty piece
    };
    std::vector<Frame> frames;
};

struct MapBackgroundSource {
    int32_t totalWidth = 0, totalHeight = 0, cellWidth = 0, cellHeight = 0, a = 0, b = 0;
    std::vector<const Image*> cells;  // rows x columns
};

struct MapSource {
    uint32_t version = 0x20006;
    // Section flags; sections present only when their flag (and version) say so.
    uint32_t flags = 0;
    int32_t width = 0, height = 0;
    int32_t kept[5] = {};
    int32_t tileDataSet = 0;
    uint32_t headerPadding = 0;  // extra bytes after the header (the body offset skips them)
    MapMask inlineMask;          // written for flag 0x1 before version 0x20000
    MapBackgroundSource background;
    std::vector<MapPictureSource> pictures;
    int32_t inlineRegionCount = 0;
    std::vector<MapAnimRecord> pieceAnims;
    int32_t pieceSplit = 0;
    std::vector<MapAnimRecord> anims;
    const ColourFieldLayer* colourField = nullptr;
    LegacyTileField legacyTiles;
    TileGridData tileGrid;  // a named tile set
    MapCloudBlock cloud;
    std::vector<MapArea> areas;
    std::vector<MapSound> sounds;
    std::vector<GradientRecord> gradients;
};

std::vector<uint8_t> WriteMapFile(const MapSource& map);
std::vector<uint8_t> WriteMaskFile(const MapMask& mask, uint32_t version = 0x10008);
std::vector<uint8_t> WriteMaskBlock(const MapMask& mask);
std::vector<uint8_t> WriteRegionFile(const std::vector<MapRegion>& regions);

struct SmallMapSource {
    uint32_t version = 0x20003;
    int32_t mapWidth = 0, mapHeight = 0;
    int32_t pictureWidth = 0, pictureHeight = 0, cellWidth = 0, cellHeight = 0;
    std::vector<const Image*> cells;  // rows x columns
};
std::vector<uint8_t> WriteSmallMapFile(const SmallMapSource& small);
// Cuts a picture into cells of the given size (the last ones narrower).
std::vector<ImagePtr> CutPicture(const Image* picture, int cellWidth, int cellHeight);

std::vector<uint8_t> WriteRegionGrid(const RegionMap& regions);
std::vector<uint8_t> WriteRouteLines(const std::vector<RouteLine>& lines, uint32_t version = 1);
// The tile grid block with vertex tiles and variants for a named set.
void WriteTileGridBlock(ByteWriter& out, const TileGridData& grid);

// Writes bytes to a disk file; false when it cannot be written.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
