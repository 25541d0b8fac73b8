#pragma once
// The diamond ground tiles: 128 x 64 isometric pictures of 4,096 pixels, the
// process-wide TileImageTable they live in, and the tile image file
// ("Yx  " "TILE") they are read from.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gfx/bitmap.h"

class IDisplay;

constexpr int kTileImageWidth = 128;
constexpr int kTileImageHeight = 64;
constexpr int kTilePixels = 4096;
constexpr int kTileBlockBytes = kTilePixels * 4;
constexpr int kTileImageSlots = 10240;
constexpr int kTileImageHeaderSize = 64;
constexpr uint32_t kTileImageMark = 0x20207859;  // "Yx  "
constexpr uint32_t kTileImageTag = 0x454C4954;   // "TILE"
constexpr int32_t kTileImageVersion = 0x10000;

// A tile picture: 4,096 pixels 0xAARRGGBB in point-list order.
using TileBlock = std::unique_ptr<uint32_t[]>;

struct TileImageSlot {
    TileBlock pixels;    // freed once the map engine made the surface
    uint8_t hollow = 0;  // the diamond's centre is transparent
    int surface = 0;     // display surface, 0 = none yet
};

struct TileImageTable {
    TileImageSlot slots[kTileImageSlots];
    int count = 0;
    ImagePtr bitmap;             // shared 128 x 64 format-0 bitmap for conversions
    IDisplay* display = nullptr; // the display that holds the slots' surfaces
};
extern TileImageTable g_TileImages;

struct DiamondPoint {
    int16_t column, row;
};
struct DiamondSpan {
    int first;   // first inside column
    int length;  // bytes of 32-bit pixels
    int index;   // the row's first pixel in the point list
};
// The layout tables (built on first use; TileImagesInit builds them too).
const uint8_t (&TileDiamondMask())[kTileImageHeight][kTileImageWidth];
const DiamondPoint (&TileDiamondPoints())[kTilePixels];
const DiamondSpan (&TileDiamondSpans())[kTileImageHeight];

void TileImagesInit();
void TileImagesShutdown();
void FreeTileImages();
// 0, or -2 with the reason logged; a refused header leaves the table as it was.
int LoadTileImageFile(const char* path);
// The same over a file's bytes; name is used in log lines.
int LoadTileImageBytes(std::span<const uint8_t> bytes, const char* name);
// 0, or -2 (cannot create, or a slot's pixels already became a surface).
int SaveTileImageFile(const char* path);
// Index of an equal picture, or of the stored copy; -1 when the table is full.
int AddTileImage(const uint32_t* block);
// Index of an equal picture in the file, or of the appended one; -1 on error.
int AppendTileImageToFile(const char* path, const uint32_t* block);
int MakeDefaultTileImageFile(const char* path);

// Block helpers.
TileBlock AllocTileBlock();
void FillTileBlock(uint32_t* block, uint32_t value);
int CompareTileBlocks(const uint32_t* a, const uint32_t* b);
void UnpackRgb555(uint16_t pixel, uint8_t* red, uint8_t* green, uint8_t* blue);
uint16_t PackRgb555(uint8_t red, uint8_t green, uint8_t blue);
// The block as a 128 x 64 format-0 bitmap (outside the diamond stays 0);
// pixels with alpha 0 stay transparent.
void TileBlockToBitmap(const uint32_t* block, Image* bitmap);
