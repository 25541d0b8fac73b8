#pragma once
// Rectangles filled with a two-colour linear gradient. Accelerated displays
// shade them as polygons; for the 2D display a worker thread renders each
// (cut into pieces of at most 512 x 512) into an image that the main thread
// turns into a surface when the piece comes into view.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "gfx/bitmap.h"

class ByteReader;
class ByteWriter;
class IDisplay;

// One rectangle as the map file stores it (25 bytes).
struct GradientRecord {
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t first = 0, second = 0;
    uint8_t direction = 0;
};

struct GradientRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t first = 0, second = 0;
    uint8_t direction = 0;  // 0 left to right, 1 right to left, 2 top to bottom, 3 bottom to top
    uint8_t enabled = 1;
    ImagePtr image;    // finished by the worker, not yet a surface (under the lock)
    int surface = 0;   // main thread only
    uint32_t lastUse = 0;
};

// Each of red, green and blue as first + (second - first) x t, truncated,
// low 8 bits; the first colour's alpha.
uint32_t BlendGradient(uint32_t first, uint32_t second, double t);
// A gradient rendered into a 32-bit image (before dithering).
ImagePtr RenderGradient(int width, int height, uint32_t first, uint32_t second, int direction);

class GradientLayer {
public:
    static constexpr int kPieceSize = 512;
    static constexpr uint32_t kKeepSurfaceMs = 5000;
    // At most this many entries (pieces included): a hostile record may not
    // take all memory. About 4 MiB of entries.
    static constexpr size_t kMaxEntries = size_t{1} << 16;

    // displayType 0 is the 2D display: only then the render worker runs.
    explicit GradientLayer(int displayType);
    virtual ~GradientLayer();
    GradientLayer(const GradientLayer&) = delete;
    GradientLayer& operator=(const GradientLayer&) = delete;

    // The map's size in pixels (0: not known): on the 2D path only the
    // pieces of a cut rectangle that reach into the map are kept.
    void SetMapSize(int32_t width, int32_t height) {
        mapWidth_ = width;
        mapHeight_ = height;
    }
    // The count and 25-byte records; false when they do not fit the bytes
    // left. Entries past kMaxEntries are dropped with a logged error.
    bool Read(ByteReader& in, const char* name);
    void Write(ByteWriter& out) const;
    void Draw(IDisplay& display, int offsetX, int offsetY);
    // Frees every entry (surfaces through the display given, may be null).
    // A rendering in progress is dropped when it finishes.
    void Clear(IDisplay* display);

    size_t Count() const { return entries_.size(); }
    const GradientRect& Entry(size_t i) const { return entries_[i]; }
    bool HasWorker() const { return worker_.joinable(); }
    // True when the worker has nothing queued and is idle (tests wait on it).
    bool Idle();

private:
    // False once the layer is full.
    bool Append(const GradientRect& r);
    void Work();

    const int displayType_;
    int32_t mapWidth_ = 0, mapHeight_ = 0;
    std::vector<GradientRect> entries_;
    std::vector<int> visible_;

    std::mutex lock_;
    std::condition_variable signal_;
    std::deque<int> queue_;
    uint64_t generation_ = 0;
    bool stop_ = false;
    bool busy_ = false;
    std::thread worker_;
};
