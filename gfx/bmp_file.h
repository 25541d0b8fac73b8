#pragma once
// Windows BMP pictures: 8-bit palette and 24-bit files read as RGB bytes
// (R first, rows top first), 24-bit files written.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reading: 0 success; -1 the file cannot be opened; -2 not "BM", a bit count
// other than 8 and 24, compressed, top-down or more than 256 colours; -3 no
// memory; -4 the file is cut short or its sizes are out of range.
int DecodeBmp(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgb);
int ReadBmpFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

// The 24-bit file of an RGB picture: 54 bytes of headers, rows bottom first
// in BGR order padded to 4 bytes. False for a null picture or bad sizes.
bool EncodeBmp24(int width, int height, const uint8_t* rgb, std::vector<uint8_t>& out);
// Writing to the disk: 0 success; -1 no picture; -2 the file cannot be
// created; -3 no memory.
int WriteBmp24(const std::string& path, int width, int height, const uint8_t* rgb);
inline int WriteBmpFile(const std::string& path, int width, int height, const uint8_t* rgb) {
    return WriteBmp24(path, width, height, rgb);
}
