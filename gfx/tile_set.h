#pragma once
// Square ground tiles: TileDef (".til"), a 128 x 128 tile with up to four
// picture variants for each of 15 corner masks and an optional animation, and
// TileSet (".tls"), a numbered collection of them, embedded or named through
// the list "tile\tile.ini".
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/image_surface.h"

class ByteReader;
class ByteWriter;

constexpr uint32_t kTileDefTag = 0x54494C45;  // "ELIT"
constexpr uint32_t kTileSetTag = 0x54495345;  // "ESIT"
constexpr int32_t kTileDefVersion = 0x1003;
constexpr int32_t kTileSetVersion = 0x10000;
constexpr int kTileDefRows = 15;     // corner masks 1..15
constexpr int kTileDefColumns = 4;   // variants per mask
constexpr int kTileDefEdge = 128;
constexpr int kTileDefPictureBytes = kTileDefEdge * kTileDefEdge * 4;
constexpr int kTileDefMinPictures = 15;

// Reads a picture file as RGB bytes and an alpha mask (the TGA reader's shape).
using TilePictureReader =
    std::function<int(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::vector<uint8_t>& alpha)>;

class TileDef {
public:
    TileDef() = default;
    ~TileDef();
    TileDef(const TileDef&) = delete;
    TileDef& operator=(const TileDef&) = delete;

    // "tile\<name>.til"; the name becomes the tile's name. 0 or -1.
    int LoadByName(const char* name);
    // On success the name becomes the path's base name. 0 or -1.
    int LoadByPath(const char* path);
    // From the reader's position; 0, or -1 (logged) with the pictures emptied.
    int Read(ByteReader& in);
    int SaveByName(const char* name);
    int SaveByPath(const char* path);
    int Write(ByteWriter& out) const;
    // Releases the surfaces (through the display that made them) and frees the images.
    void ClearImages(IDisplay* display = nullptr);

    int RandomVariant(int row) const;
    int RandomVariantBits() const;
    bool IsAnimated() const { return frameCount > 0; }
    // Draws the picture of (row, variant), or the animation frame shifted by
    // phase, at (x, y) scaled by (sx, sy). 0, or -1 when nothing is drawn.
    int Draw(IDisplay* display, int x, int y, float sx, float sy, int row, int variant, int ignored, int phase);
    int DrawOutline(IDisplay* display, int x, int y, float sx, float sy, unsigned colour) const;
    int DrawBlockOutline(IDisplay* display, int x, int y, float sx, float sy, int n, unsigned colour) const;
    // Builds the tile from sourceNames (see tile_set.cpp); reader defaults to TGA files.
    int ImportFromPictures(const TilePictureReader& reader = nullptr);

    std::string name;
    std::vector<ImageSurface> pictures;
    std::vector<std::string> sourceNames;
    int32_t variants[kTileDefRows][kTileDefColumns] = {};
    int32_t variantCounts[kTileDefRows] = {};
    int32_t frameCount = 0;
    int32_t interval = 100;
    int currentFrame = 0;
    uint32_t lastAdvance = 0;

private:
    IDisplay* display_ = nullptr;  // the display holding the pictures' surfaces
    bool reportedBadIndex_ = false;
};

class TileSet {
public:
    struct Entry {
        int32_t offset = 0;  // > 0: embedded at this offset of the stream; else external
        int32_t number = 0;
    };

    TileSet() = default;
    ~TileSet() { Clear(); }
    TileSet(const TileSet&) = delete;
    TileSet& operator=(const TileSet&) = delete;

    int LoadByName(const char* name);
    int LoadByPath(const char* path);
    // Reads a set at the reader's position; embedded offsets count from the
    // start of the reader's bytes (a map file's start for a set inside one).
    int Read(ByteReader& in);
    int SaveByName(const char* name);
    int SaveByPath(const char* path);
    // Writes at the writer's end; offsets count from the writer's start.
    int Write(ByteWriter& out);
    int NewEmpty(const char* name);
    int GetSlot(int number) const;
    int GetTileNumberAt(int slot) const;
    const char* GetNameAt(int slot) const;
    const char* GetName(int number) const;
    int FindTileNumber(const char* name) const;
    int AddTileByNumber(int number, bool embed);
    int AddTileByName(const char* name, bool embed);
    int RemoveTileAt(int slot);
    int MoveTile(int from, int to);
    void Clear();
    // Reads "tile\tile.ini" once per set. 0 or -1.
    int ReadNameList();
    // The list's text (UTF-16LE with a byte-order mark) into the names.
    int ParseNameList(const std::vector<uint8_t>& file);

    TileDef* GetTile(int slot) const {
        return slot >= 0 && slot < static_cast<int>(tiles.size()) ? tiles[static_cast<size_t>(slot)].get() : nullptr;
    }

    std::string name;
    int32_t version = 0;
    int32_t reserved[8] = {};
    int32_t tileCount = 0;
    std::map<int, std::string> tileNames;
    std::map<int, int> slots;
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<TileDef>> tiles;
};

// The path's text after its last '\' or '/', cut at its first '.'.
std::string TileBaseName(const std::string& path);
