#pragma once
// Windows BMP pictures: the one reader of the client, and the 24-bit writer.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A decoded picture: 32-bit pixels 0xAARRGGBB (alpha 0xFF), top row first.
struct BmpPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width x height
    bool empty() const { return pixels.empty(); }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// What a caller accepts beyond the plain bottom-up 8-bit palette and 24-bit
// files the game's own pictures use. The loading screen takes any
// uncompressed file a paint program writes.
struct BmpOptions {
    bool anyDepth = false;  // also 1 and 4-bit palettes and 32-bit (plain or bit fields)
    bool topDown = false;   // also negative heights (rows stored top first)
};
inline constexpr BmpOptions kGameBmp{};
inline constexpr BmpOptions kAnyBmp{true, true};

// Reading: 0 success; -1 the file cannot be opened; -2 not "BM", a bit count
// or layout the options refuse, compressed, or more than 256 colours; -3 no
// memory; -4 the file is cut short or its sizes are out of range. On failure
// the picture is left empty.
int DecodeBmpPicture(std::span<const uint8_t> bytes, const BmpOptions& options, BmpPicture& out);
// The game's pictures as RGB bytes (R first, rows top first).
int DecodeBmp(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgb);
int ReadBmpFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);
// A disk file read with kAnyBmp, before any file manager or display exists.
bool LoadBmpFile(const std::string& path, BmpPicture* out);

// The 24-bit file of an RGB picture: 54 bytes of headers, rows bottom first
// in BGR order padded to 4 bytes. False for a null picture or bad sizes.
bool EncodeBmp24(int width, int height, const uint8_t* rgb, std::vector<uint8_t>& out);
// Writing to the disk: 0 success; -1 no picture; -2 the file cannot be
// created; -3 no memory.
int WriteBmp24(const std::string& path, int width, int height, const uint8_t* rgb);
inline int WriteBmpFile(const std::string& path, int width, int height, const uint8_t* rgb) {
    return WriteBmp24(path, width, height, rgb);
}
