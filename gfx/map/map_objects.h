#pragma once
// Frames of animated map objects from the image library, and the large
// piece animations that the map draws itself, their pieces shared between
// records of one resource and made into surfaces a few per frame.
#include <cstdint>
#include <map>
#include <vector>

#include "display/include/image.h"

class AvatarLoader;
class IDisplay;

struct ObjectSequence {
    int32_t value = 0, length = 0;
    const int32_t* table = nullptr;
};

struct ObjectFrameEntry {
    int32_t x = 0, y = 0;
    Image* picture = nullptr;
    const void* data = nullptr;  // sequence info of a picture object, line data of an animation
    int32_t value = 0;
    int32_t frameTime = 0;
};

// The 56-byte animated object record of the map file.
struct MapAnimRecord {
    int32_t kept0 = 0, kept1 = 0;
    int32_t resourceId = 0;
    int32_t anchorX = 0, anchorY = 0;
    int32_t elevation = 0;
    int32_t order = 0;
    int32_t kept2 = 0;
    int16_t frameIndex = 0, frameTime = 0;
    int32_t left = 0, top = 0, width = 0, height = 0, frameCount = 0;
};

struct MapAnimObject {
    MapAnimRecord record;
    bool loaded = false;
    std::vector<ObjectFrameEntry> entries;
};

struct MapPieceAnim {
    MapAnimRecord record;
    struct PieceCacheEntry* cache = nullptr;
    IDisplay* display = nullptr;
    uint32_t lastSeen = 0;
};

// One shared set of piece surfaces per resource.
struct PieceCacheEntry {
    static constexpr int kMaxPieces = 25;
    int referenceCount = 0;
    int offsetX[kMaxPieces] = {}, offsetY[kMaxPieces] = {};
    int surfaces[kMaxPieces] = {};
    int pieceCount = 0, loadedCount = 0;
};


// Fills the object's placement and frame table from its resource: 1, or 0
// (nothing kept) when the resource or a frame is not there yet. With `now`
// the picture is loaded before the call returns, even by a loader whose
// worker would only queue it.
int LoadObjectFrames(MapAnimObject& object, AvatarLoader* loader, bool now = false);
void FreeObjectFrames(MapAnimObject& object, AvatarLoader* loader);
// The frame time of a kind-48 animation from its folder's DHConfig.ini: 100
// without a section, the section's TimeSpan (0 when missing) otherwise.
int AnimationFrameTime(uint32_t id);

class PieceAnimCache {
public:
    static constexpr uint32_t kKeepMs = 5000;

    void Load(std::vector<MapPieceAnim>& list, int first, int end, int viewX, int viewY, int viewWidth,
              int viewHeight, IDisplay& display, AvatarLoader* loader);
    void Draw(std::vector<MapPieceAnim>& list, int first, int end, int viewX, int viewY, int viewWidth,
              int viewHeight, IDisplay& display);
    // Releases every surface (through the display given, may be null) and
    // every resource reference still held.
    void Clear(IDisplay* display, AvatarLoader* loader);
    size_t Size() const { return entries_.size(); }
    const PieceCacheEntry* Find(int32_t id) const;

private:
    // Turns the next piece of the entry into a surface; false when its frame
    // is missing.
    bool LoadPiece(int32_t id, PieceCacheEntry& entry, IDisplay& display, AvatarLoader* loader);
    void Drop(int32_t id, IDisplay* display, AvatarLoader* loader);

    std::map<int32_t, PieceCacheEntry> entries_;
};
