#pragma once
// The files that share a map's base path: the walk mask (".msk"), the region
// polygons (".prc") and the round small map (".smp"), plus the mask block
// that older map files carry inline.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/bitmap.h"

class ByteReader;
class IDisplay;

constexpr uint32_t kYxFileMagic = 0x1A467859;  // "YxF\x1a"
constexpr uint32_t kMaskTag = 0x4B53414D;      // "MASK"
constexpr uint32_t kRegionTag = 0x434F5250;    // "PROC"
constexpr uint32_t kMaskMinVersion = 0x10008;
constexpr uint32_t kDetailedSmallMapVersion = 0x20003;
constexpr int kRegionRecordSize = 396;
constexpr int kSmallMapHeaderSize = 96;

// Walk-mask cell bits.
constexpr uint8_t kCellBlocked = 0x80;
constexpr uint8_t kCellBlockedRuntime = 0x20;
constexpr uint8_t kCellMine = 0x04;
constexpr uint8_t kCellFish = 0x02;
constexpr uint8_t kCellAttackBlock = 0x01;  // attacks and spells do not pass
constexpr uint8_t kCellNoWalk = 0xA0;

struct MapMask {
    int32_t columns = 0, rows = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t pixelWidth = 0, pixelHeight = 0;
    std::vector<uint8_t> cells;  // rows x columns, row by row
};

// The mask block: four ints then columns x rows bytes. Refuses (false, logged)
// negative sizes, a cell size of 0 or less, a pixel size beyond int range and
// more cells than the bytes left. The mask is replaced only on success.
bool ReadMaskBlock(ByteReader& in, MapMask& mask, const char* name);
// Skips an inline block without keeping it; false when it does not fit.
bool SkipMaskBlock(ByteReader& in);
// The ".msk" file in memory: magic, "MASK", version >= 0x10008, then a block.
bool ReadMaskFile(ByteReader& in, MapMask& mask, const char* name);
bool LoadMaskFile(const std::string& path, MapMask& mask);

struct MapRegion {
    int32_t id = 0;
    int32_t kept = 0;
    int32_t vertexCount = 0;
    int32_t x = 0, y = 0;
    int32_t vx[16] = {}, vy[16] = {}, vh[16] = {};
};

// The ".prc" file. False for a short header, a wrong magic or tag; true with
// an empty list for a count outside 1..1023 or records that do not fit.
bool ReadRegionFile(ByteReader& in, std::vector<MapRegion>& regions, const char* name);
bool LoadRegionFile(const std::string& path, std::vector<MapRegion>& regions);
// The first region in order that holds the point, or -1.
int FindRegionAt(const std::vector<MapRegion>& regions, int x, int y);
bool RegionContains(const MapRegion& region, int x, int y);

// Half widths of an ellipse filling a width x height box, one per row.
std::vector<int> BuildEllipseTable(int width, int height);
// Clears the pixels of each row outside the ellipse.
void MaskWithEllipse(Image* image, const std::vector<int>& table);

class SmallMap {
public:
    static constexpr int kUnset = 0xFFFFFF;

    SmallMap() = default;
    SmallMap(const SmallMap&) = delete;
    SmallMap& operator=(const SmallMap&) = delete;
    ~SmallMap();

    // 1 read, 0 when the header texts differ (the small map is then unusable),
    // -1 for a cut-short file, a cell size of 0 or less or more cells than the
    // file holds.
    int Read(ByteReader& in, const char* name);
    // Releases surfaces (through the display given, which may be null) and
    // every picture.
    void Free(IDisplay* display);

    void Draw(int screenX, int screenY, int sourceX, int sourceY, int width, int height, unsigned tint, float zoom,
              IDisplay& display, unsigned backdrop);

    uint32_t version = 0;
    float scaleX = 0, scaleY = 0;
    int32_t mapWidth = 0, mapHeight = 0;  // the whole map on the small map
    int32_t pictureWidth = 0, pictureHeight = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t columns = 0, rows = 0;
    std::vector<ImagePtr> cells;  // rows x columns

    int lastX = kUnset, lastY = kUnset, lastWidth = 0, lastHeight = 0, lastZoom = 0;
    int rebuilds = 0;  // how often the pictures were rebuilt (observable in tests)

private:
    void MakeThumbnail();

    ImagePtr work_, thumbnail_;
    std::vector<int> ellipse_;
    int ellipseWidth_ = -1, ellipseHeight_ = -1;
    int mapSurface_ = 0, backSurface_ = 0;
    int backWidth_ = 0, backHeight_ = 0;
    IDisplay* display_ = nullptr;
};
