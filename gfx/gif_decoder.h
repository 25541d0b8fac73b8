#pragma once
// GIF parsing and LZW decompression ("87a" and "89a"): the file's frames as
// palette indices, before they are composed into whole pictures.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The memory one decoded GIF may hold: its frames' palette indices (one byte
// a pixel) and its composed whole-screen frames (one byte a pixel, three once
// a second colour table appears). 256 MiB holds a 640 x 480 animation of over
// 400 frames; a hostile file is refused before anything that size is made.
constexpr int64_t kGifMemoryBudget = int64_t{256} << 20;
// One logical screen or frame may take at most a quarter of it (8192 x 8192).
constexpr int64_t kGifMaxPixels = kGifMemoryBudget / 4;

struct GifScreenDescriptor {
    int32_t frameCount = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool globalTable = false;
    int colourResolution = 0;
    bool sort = false;
    int globalTableSize = 0;
    uint8_t background = 0;
    uint8_t aspect = 0;
    std::vector<uint8_t> globalTableRgb;  // globalTableSize x 3 bytes when present
};

// One image descriptor with its graphic control extension and its indices.
struct GifFrameRecord {
    uint16_t left = 0, top = 0, width = 0, height = 0;
    bool localTable = false, interlace = false, sort = false;
    int localTableSize = 0;
    std::vector<uint8_t> localTableRgb;
    std::vector<uint8_t> pixels;  // width x height, rows top first (de-interlaced)
    bool hasExtension = false;
    uint8_t disposal = 0;
    bool userInput = false;
    bool transparent = false;
    uint16_t delay = 0;
    uint8_t transparentIndex = 0;
};

class GifDecoder {
public:
    // Parses the header and counts the frames; with decodeAll every frame is
    // decoded at once. False (with Error() telling why) on any fault.
    bool Open(std::span<const uint8_t> bytes, bool decodeAll);
    // decodeAll: cycles through the stored frames. Otherwise parses the next
    // frame from the data, starting over after the trailer; null on a fault.
    const GifFrameRecord* NextFrame();
    void Close();

    bool IsOpen() const { return opened_; }
    const GifScreenDescriptor& Screen() const { return screen_; }
    const std::vector<GifFrameRecord>& Frames() const { return frames_; }
    const char* Version() const { return version_; }
    const std::string& Error() const { return error_; }

private:
    enum class Step { kFrame, kEnd, kFail };
    Step ParseUntilFrame(size_t& pos, GifFrameRecord& record, bool decode);
    bool Fail(const std::string& why);
    int CountFrames();

    std::span<const uint8_t> bytes_;
    size_t dataStart_ = 0;
    size_t streamPos_ = 0;
    bool opened_ = false;
    bool decodedAll_ = false;
    size_t nextIndex_ = 0;
    char version_[4] = {};
    GifScreenDescriptor screen_;
    GifFrameRecord pending_;  // the graphic control extension waiting for its frame
    bool pendingSet_ = false;
    int64_t budget_ = 0;
    std::vector<GifFrameRecord> frames_;
    GifFrameRecord current_;
    std::string error_;
};

// Decompresses one frame's LZW data (minimum code size byte, then the data
// sub-blocks) from bytes at pos into width x height indices. Indices a short
// stream does not reach keep the fill value. False with a reason on a fault.
bool DecodeGifLzw(std::span<const uint8_t> bytes, size_t& pos, int width, int height, uint8_t fill,
                  std::vector<uint8_t>& out, std::string& error);
