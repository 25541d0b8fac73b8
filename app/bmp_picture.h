#pragma once
// Uncompressed Windows bitmap files (1, 4 and 8-bit palette, 24 and 32-bit), read
// into 32-bit pixels 0xAARRGGBB, top row first. Used before any display
// exists (the loading screen), so it needs nothing but the bytes.
#include <cstdint>
#include <string>
#include <vector>

struct BmpPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width x height, alpha 0xFF
    bool empty() const { return pixels.empty(); }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Largest edge accepted; a bigger header is treated as damage.
constexpr int kMaxBmpEdge = 8192;

// False (picture left empty) for anything but a well-formed uncompressed file.
bool DecodeBmp(const void* data, size_t size, BmpPicture* out);
bool LoadBmpFile(const std::string& path, BmpPicture* out);
