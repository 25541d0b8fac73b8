#pragma once
// The avatar image file a surface is saved as (one frame, 4-4-4-4 pixels),
// and a reader of such files for checking what was written.
#include <cstdint>
#include <string>
#include <vector>

#include "display/kestrix/surface.h"

namespace kestrix {

std::vector<uint8_t> EncodeSurfaceFile(const SurfaceRecord& record);

struct SurfaceFile {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;  // 4-4-4-4, top row first
};
// Reads a file written by EncodeSurfaceFile; false with the reason in error
// for anything short, inconsistent or not of this kind.
bool DecodeSurfaceFile(const uint8_t* data, size_t size, SurfaceFile* out, std::string* error);

}  // namespace kestrix
