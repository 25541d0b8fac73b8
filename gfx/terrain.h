#pragma once
// Terrain tables of the diamond ground: bases (kinds of ground), links (the
// transition between two bases), sets (links grouped for an editor) and the
// 544 shapes whose variants name tile images (gfx/tile_image.h), read from
// tilebase.ini, tilelink.ini, tileset.ini and terrashp.dat; and the 32-bit
// tile code that names a shape and a variant.
#include <cstdint>
#include <span>

constexpr int kTerrainBaseCount = 32;
constexpr int kTerrainLinkCount = 32;
constexpr int kTerrainSetCount = 16;
constexpr int kTerrainShapeCount = 544;  // 32 bases + 16 corner masks per link
constexpr int kTerrainMaxVariants = 63;  // room for 64
constexpr int kTerrainSetMaxLinks = 12;
constexpr int kTerrainSetMaxBases = 16;
constexpr int kTerrainShapeRecordBytes = 1044;
constexpr int kTerrainShapeHeaderSize = 48;
constexpr uint32_t kTerrainShapeMark = 0x4156524F;  // "ORVA"
constexpr uint32_t kTerrainShapeTag = 0x50535254;   // "TRSP"
constexpr int32_t kTerrainShapeVersion = 0x10001;

struct TerrainBase {
    bool defined = false;
    char name[32] = {};
    uint8_t red = 0, green = 0, blue = 0;
};
struct TerrainLink {
    bool defined = false;
    int32_t first = -1, second = -1;
};
struct TerrainSet {
    bool defined = false;
    char name[32] = {};
    int32_t links[kTerrainSetMaxLinks] = {};
    int32_t linkCount = 0;
    int32_t bases[kTerrainSetMaxBases] = {};
    int32_t baseCount = 0;
};
struct TerrainShape {
    int32_t first = 0, second = 0, corners = 0;  // the key
    int32_t variantCount = 0, specialCount = 0;
    int32_t variants[64][4] = {};                // an image index per animation frame
};

extern TerrainBase g_TerrainBases[kTerrainBaseCount];
extern TerrainLink g_TerrainLinks[kTerrainLinkCount];
extern TerrainSet g_TerrainSets[kTerrainSetCount];
extern TerrainShape g_TerrainShapes[kTerrainShapeCount];

// Loading: tile\tilebase.ini, tilelink.ini, tileset.ini, tileimg.dat and
// terrashp.dat (data set n > 0: the "%.2d" numbered files). 1 when all five
// loaded, -1 at the first failure.
int LoadTileData(int n);
// TileImagesInit, then data set 0.
int LoadDefaultTileData();
int LoadTerrainBases(int n);
int LoadTerrainLinks(int n);
int LoadTerrainSets(int n);
// 0, or -2 (missing, refused header or short file; the table stays as it was).
int LoadTerrainShapes(const char* path);
int LoadTerrainShapeBytes(std::span<const uint8_t> bytes, const char* name);
int SaveTerrainShapes(const char* path);
int RebuildTerrainShapeFile(const char* path);
// The text parts of the loaders, over text already in memory.
void ParseTerrainBases(const char* text, int length);
void ParseTerrainLinks(const char* text, int length);
int ParseTerrainSets(const char* text, int length, int n);

// Tile codes.
int32_t MakeTileCode(int shape);
int32_t MakeOrdinaryTileCode(int shape);
int32_t MakeSpecialTileCode(int shape);
// The shape number of a code; it may lie beyond the table (the lookups below
// then answer as for an unknown shape).
int TileCodeShape(int32_t code);
// The image index of the code's variant (variant 0 when the number is beyond
// the shape's variants) for frame 0..3; -1 for a code of no shape.
int TileImageForCode(int32_t code, int frame);
int IsTileCodeHollow(int32_t code, int frame);
int FindTerrainShape(int first, int second, int corners);
int LinkShapeNumber(int link, int corners);
int ShapeLink(int shape);
int ShapeCorners(int shape);
bool IsBaseShape(int shape);
int ShapeBaseAtCorners(int shape, int cornerBits);
int FindSetLink(int set, int p, int q);
int LinkTouchesBase(int link, int base);
int CountSetLinksTouching(int set, int base);
int BestSetLinkForBase(int set, int p);
int SetHasBase(int set, int base);
void GetBaseColour(int base, uint8_t* red, uint8_t* green, uint8_t* blue);

// Variant editing (an editor's): 0, or -2 when the shape is full or unknown.
int AddOrdinaryVariant(int shape, const int32_t images[4]);
int AddSpecialVariant(int shape, const int32_t images[4]);
int AppendVariant(int shape, const int32_t images[4]);
