#pragma once
// Pictures kept by the display: a record per surface with its 565 + alpha
// plane (plus mirrored and oval copies made on first use), the table that
// names them by handle, and the conversion from Image pixels.
#include <cstdint>
#include <memory>
#include <vector>

#include "display/include/image.h"
#include "display/kestrix/pixel_buffer.h"

struct GlyphBitmap;

namespace kestrix {

// Largest edge a surface may have; bigger requests keep no picture.
constexpr int kMaxSurfaceEdge = 16384;

// One Image pixel as 565 colour and 0..32 alpha.
void ConvertPixel(const uint8_t* src, int format, uint16_t* colour, uint8_t* alpha);

struct SurfaceRecord {
    int32_t width = 0, height = 0;
    int32_t sourcePitch = 0;
    int32_t format = 0;
    std::unique_ptr<SurfacePlane> base;
    std::unique_ptr<SurfacePlane> mirrored;
    std::unique_ptr<SurfacePlane> oval;

    // Builds the picture: rotated (degrees != 0), scaled or plain.
    void Build(const Image* image, int degrees, float sx, float sy);
    // Converts an image of the record's size into the base plane.
    void Refill(const Image* image);
    SurfacePlane* MakeMirrored();
    SurfacePlane* MakeOval();
    bool HasPicture() const { return base && base->Record() && base->Record()->pixels; }

private:
    bool ConvertInto(const Image* image, int w, int h, int pitch, int fmt);
};

class SurfaceTable {
public:
    SurfaceTable();
    // Handle of a new surface built from the image; 0 for a null image.
    int Create(const Image* image, int degrees, float sx, float sy);
    SurfaceRecord* Get(int handle) const;
    void Release(int handle);
    int EntryCount() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        std::unique_ptr<SurfaceRecord> record;
        bool inUse = false;
    };
    std::vector<Entry> entries_;
};

// A drawable plane of a pixel-font glyph bitmap (value 255).
std::unique_ptr<SurfacePlane> MakeGlyphSurface(const GlyphBitmap& glyph);

}  // namespace kestrix
