#pragma once
// Truevision TGA pictures (uncompressed and run-length true colour) as RGB
// bytes (R first, rows top first) and an alpha mask.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Results: 0 success; -1 the file cannot be opened; -2 no memory; -3 an image
// type other than 2 and 10, or an unsupported depth; -4 the file is cut short
// or its sizes are out of range.
constexpr int64_t kPictureMaxPixels = 4096 * 4096;

int DecodeTga(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgb,
              std::vector<uint8_t>& alpha);
int ReadTgaFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb,
                std::vector<uint8_t>& alpha);
