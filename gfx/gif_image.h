#pragma once
// Decoded GIF pictures: every frame composed to the size of the logical
// screen with its disposal and transparency applied.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Byte 0 holds 3 (bytes per colour), then 256 RGB triples (unused ones 0).
using GifPalette = std::array<uint8_t, 769>;

struct GifFrame {
    int16_t left = 0, top = 0;      // 0 after composition
    uint16_t width = 0, height = 0; // the logical screen size after composition
    bool hasTransparency = true;
    uint8_t transparentIndex = 0;
    uint16_t delay = 0;             // hundredths of a second
    std::vector<uint8_t> pixels;    // width x height indices, rows top first
    // Per pixel, the entry of GifImage::palettes its index belongs to: a
    // pixel left from an earlier frame keeps that frame's colours even when
    // this frame brings a colour table of its own. Empty while the picture
    // so far uses one table only: then every pixel is in the frame's colours.
    std::vector<uint16_t> sources;
    std::shared_ptr<const GifPalette> palette;  // own local table, or the global one
};

struct GifImage {
    uint16_t width = 0, height = 0;
    uint8_t background = 0;
    int32_t frameCount = 0;
    std::shared_ptr<const GifPalette> globalPalette;  // null when the file has none
    // Entry 0 colours the background (the global table, else the first
    // frame's); then one entry per local table.
    std::vector<std::shared_ptr<const GifPalette>> palettes;
    std::vector<std::unique_ptr<GifFrame>> frames;
};

using GifImagePtr = std::unique_ptr<GifImage>;

// Decodes and composes a GIF held in memory; null (and one logged error
// naming the file) on any fault. name is used in the log only.
GifImagePtr DecodeGifBytes(std::span<const uint8_t> bytes, const std::string& name);
// The same for a game file (package archives first, then the disk).
GifImagePtr DecodeGif(const std::string& name);
void FreeGif(GifImagePtr& image);

// One composed frame as RGB bytes (3 per pixel, R first, each pixel in the
// colours of the frame that drew it) and an alpha mask (0 where the pixel has
// the frame's transparent index, else 255). 0 on
// success, -1 for a null image, a bad index or a missing frame.
int GifFrameToRgb(const GifImage* image, int frame, int& width, int& height, std::vector<uint8_t>& rgb,
                  std::vector<uint8_t>& alpha);
