/*
 * Turns Image blocks and glyph bitmaps into surface planes of 565 colour with a separate alpha of
 * 0..32. SurfaceTable::Create has a record Build its base plane, turned, scaled or plain, and
 * files it under an integer handle. Each Build route that yields a picture ends in ConvertInto.
 * Mirrored and oval planes are derived from the base plane on first request and kept until the
 * next Build. A picture that cannot be built still gets a handle, but its record has no base
 * plane.
 */
#include "display/kestrix/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/fonts/display_log.h"
#include "display/fonts/glyph_cache.h"
#include "display/include/oval_cut.h"

namespace kestrix {

void ConvertPixel(const uint8_t* p, int format, uint16_t* colour, uint8_t* alpha) {
    if (format == kImage8888) {
        // Multiplying by 33 and dividing by 256 maps 0..255 onto 0..32: 255 gives 32, 128 gives
        // 16, and anything below 8 gives 0.
        uint32_t b = p[0], g = p[1], r = p[2], a = p[3];
        *colour = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        *alpha = static_cast<uint8_t>(a * 33 / 256);
        return;
    }
    uint32_t v = p[0] | (p[1] << 8);
    if (format == kImage4444) {
        // Each 4-bit channel lands in the top bits of its 565 field and the low bits stay zero, so
        // white becomes 0xF79E. Alpha 15 gives 15 * 33 / 16 = 30.
        uint32_t a4 = v >> 12, r4 = (v >> 8) & 15, g4 = (v >> 4) & 15, b4 = v & 15;
        *colour = static_cast<uint16_t>((r4 << 12) | (g4 << 7) | (b4 << 1));
        *alpha = static_cast<uint8_t>(a4 * 33 / 16);
        return;
    }
    // 1-5-5-5 and every other format value
    *colour = static_cast<uint16_t>(((v & 0x7C00) << 1) | ((v & 0x03E0) << 1) | (v & 0x1F));
    *alpha = (v & 0x8000) ? 32 : 0;
}

namespace {

bool ImageUsable(const Image* image) {
    if (!image || image->width <= 0 || image->height <= 0) return false;
    // Computed in 64 bits because the width has not been checked against its upper limit yet. The
    // pitch may be larger than a packed row, so readers must step by pitch.
    int64_t need = static_cast<int64_t>(image->width) * ImageBytesPerPixel(image->format);
    return image->pitch >= need && image->width <= kMaxSurfaceEdge && image->height <= kMaxSurfaceEdge;
}

// Any alpha above zero counts, tested on the source pixel before it is reduced to 0..32.
bool IsOpaque(const uint8_t* p, int format) {
    if (format == kImage8888) return p[3] != 0;
    uint32_t v = p[0] | (p[1] << 8);
    if (format == kImage4444) return (v >> 12) != 0;
    return (v & 0x8000) != 0;
}

// A zeroed picture of the same format as a free-standing Image block.
struct ImageBlock {
    Image* image = nullptr;
    ImageBlock(int w, int h, int format) {
        int b = ImageBytesPerPixel(format);
        size_t bytes = kImageHeaderSize + static_cast<size_t>(w) * h * b;
        // Zeroed memory means alpha 0 in each format, so target pixels that nothing is copied to
        // stay transparent. image is null when the allocation fails, and users must check it.
        image = static_cast<Image*>(std::calloc(1, bytes));
        if (image) *image = Image{w, h, w * b, format, 0};
    }
    ~ImageBlock() { std::free(image); }
    ImageBlock(const ImageBlock&) = delete;
    ImageBlock& operator=(const ImageBlock&) = delete;
};

std::unique_ptr<SurfacePlane> NewPlane(int w, int h) {
    auto plane = std::make_unique<SurfacePlane>();
    if (plane->Allocate(w, h) != 0) return nullptr;
    plane->SetValue(255);
    return plane;
}

}  // namespace

// The size and format are stored before the checks, so a refused picture still leaves its
// dimensions in the record. pitch is only recorded; rows are read using the image's own pitch.
bool SurfaceRecord::ConvertInto(const Image* image, int w, int h, int pitch, int fmt) {
    width = w;
    height = h;
    sourcePitch = pitch;
    format = fmt;
    if (width <= 0 || height <= 0 || width > kMaxSurfaceEdge || height > kMaxSurfaceEdge) return false;
    base = NewPlane(width, height);
    if (!base) {
        displaylog::Error("no memory for a %dx%d surface", width, height);
        return false;
    }
    PixelBuffer& r = *base->Record();
    const int b = ImageBytesPerPixel(image->format);
    const uint8_t* px = ImagePixels(image);
    for (int y = 0; y < height; ++y) {
        uint8_t* arow = r.AlphaRow(y);
        // An alpha row is pitch / 2 bytes, more than the width. For width 5 PitchFor gives 24, so
        // 12 bytes are cleared and 5 then filled, leaving the spare columns transparent.
        std::memset(arow, 0, r.pitch / 2);
        uint16_t* crow = r.Row(y);
        const uint8_t* src = px + static_cast<size_t>(y) * image->pitch;
        for (int x = 0; x < width; ++x) ConvertPixel(src + x * b, image->format, &crow[x], &arow[x]);
    }
    return true;
}

// The old planes go first, so a failed Build leaves no picture. A non-zero angle takes precedence,
// and sx and sy are then ignored.
void SurfaceRecord::Build(const Image* image, int degrees, float sx, float sy) {
    base.reset();
    mirrored.reset();
    oval.reset();
    if (!ImageUsable(image)) return;
    const int W = image->width, H = image->height, b = ImageBytesPerPixel(image->format);
    if (degrees != 0) {
        const double angle = degrees * 0.017453292519444445;
        const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
        // Corners about the centre, turned; the box spans opposite corners.
        auto tx = [&](float x, float y) { return c * x - s * y; };
        auto ty = [&](float x, float y) { return s * x + c * y; };
        const float hw = W * 0.5f, hh = H * 0.5f;
        // Both diagonals are measured because which one spans the box depends on the angle. A
        // 100x50 picture turned by 90 degrees gives 50x100.
        float wA = std::fabs(tx(-hw, -hh) - tx(hw, hh)), wB = std::fabs(tx(hw, -hh) - tx(-hw, hh));
        float hA = std::fabs(ty(-hw, -hh) - ty(hw, hh)), hB = std::fabs(ty(hw, -hh) - ty(-hw, hh));
        const int W2 = static_cast<int>(std::max(wA, wB) + 0.5f);
        const int H2 = static_cast<int>(std::max(hA, hB) + 0.5f);
        if (W2 <= 0 || H2 <= 0 || W2 > kMaxSurfaceEdge || H2 > kMaxSurfaceEdge) return;
        ImageBlock turned(W2, H2, image->format);
        if (!turned.image) return;
        uint8_t* out = ImagePixels(turned.image);
        const uint8_t* in = ImagePixels(image);
        // Each target pixel samples the source at its centre: sampling corners
        // would drop an edge row or column and shift the picture a pixel.
        for (int i = 0; i < H2; ++i)
            for (int j = 0; j < W2; ++j) {
                // Walks the target and applies the inverse turn, so no holes appear. In the 100x50
                // example at 90 degrees, target (0, 0) has cx = -24.5 and cy = -49.5, giving fx =
                // 0.5 and fy = 49.5: source pixel (0, 49), a clockwise turn.
                const float cx = j + 0.5f - W2 / 2.0f, cy = i + 0.5f - H2 / 2.0f;
                const float fx = W / 2.0f + c * cx + s * cy;
                const float fy = H / 2.0f - s * cx + c * cy;
                // Has to come before the casts: they truncate towards zero, so -0.3 would become
                // column 0 and smear the edge outwards.
                if (!(fx >= 0.0f && fy >= 0.0f && fx < W && fy < H)) continue;
                const int sx2 = static_cast<int>(fx), sy2 = static_cast<int>(fy);
                if (sx2 >= W || sy2 >= H) continue;
                std::memcpy(out + (static_cast<size_t>(i) * W2 + j) * b, in + static_cast<size_t>(sy2) * image->pitch + sx2 * b, b);
            }
        auto opaque = [&](int x, int y) { return IsOpaque(out + (static_cast<size_t>(y) * W2 + x) * b, image->format); };
        // The four scans only find out whether anything is visible; the picture is not trimmed to
        // them, and ConvertInto below receives the full W2 by H2 box.
        int left = -1, right = -1, top = -1, bottom = -1;
        for (int x = 0; x < W2 && left < 0; ++x)
            for (int y = 0; y < H2; ++y)
                if (opaque(x, y)) { left = x; break; }
        for (int x = W2 - 1; x >= 0 && right < 0; --x)
            for (int y = 0; y < H2; ++y)
                if (opaque(x, y)) { right = x; break; }
        for (int y = 0; y < H2 && top < 0; ++y)
            for (int x = 0; x < W2; ++x)
                if (opaque(x, y)) { top = y; break; }
        for (int y = H2 - 1; y >= 0 && bottom < 0; --y)
            for (int x = 0; x < W2; ++x)
                if (opaque(x, y)) { bottom = y; break; }
        // Empty only when nothing is opaque: a picture one pixel wide or high
        // has its first opaque column (row) on both sides.
        if (left < 0 || right < left || bottom < top) {
            // A fully transparent result keeps its size in the record but gets no plane.
            width = W2;
            height = H2;
            format = image->format;
            sourcePitch = turned.image->pitch;
            return;
        }
        ConvertInto(turned.image, W2, H2, turned.image->pitch, image->format);
        return;
    }
    if (std::fabs(sx - 1.0f) >= 0.0001f || std::fabs(sy - 1.0f) >= 0.0001f) {
        const float fw = sx * W, fh = sy * H;
        // Written as a negated test so that NaN is refused too, before the casts to int.
        if (!(fw < kMaxSurfaceEdge + 1.0f && fh < kMaxSurfaceEdge + 1.0f)) {
            displaylog::Error("scaled surface of %gx%g pixels refused", fw, fh);
            return;
        }
        // Sizes are truncated: 3 pixels at 0.5 become 1, and 1 pixel at 0.5 becomes 0, which ends
        // below with no plane.
        const int w = static_cast<int>(fw), h = static_cast<int>(fh);
        width = w;
        height = h;
        format = image->format;
        sourcePitch = (image->pitch / W) * w;
        if (w <= 0 || h <= 0) return;
        ImageBlock scaled(w, h, image->format);
        if (!scaled.image) return;
        uint8_t* out = ImagePixels(scaled.image);
        const uint8_t* in = ImagePixels(image);
        for (int d = 0; d < h; ++d) {
            // Nearest-pixel sampling: with H = 3 and sy = 2, target row 5 reads source row 2. The
            // clamp keeps float rounding from reaching row H.
            int row = std::min(static_cast<int>(d / sy), H - 1);
            for (int i = 0; i < w; ++i) {
                int col = std::min(static_cast<int>(i / sx), W - 1);
                std::memcpy(out + (static_cast<size_t>(d) * w + i) * b, in + static_cast<size_t>(row) * image->pitch + col * b, b);
            }
        }
        ConvertInto(scaled.image, w, h, sourcePitch, image->format);
        return;
    }
    ConvertInto(image, W, H, image->pitch, image->format);
}

// Rewrites the base plane in place, so pointers to it stay good. The picture is taken as it is,
// without turning or scaling, so it must match the record's size, which after a scaled Build is
// the scaled one.
void SurfaceRecord::Refill(const Image* image) {
    if (!ImageUsable(image) || image->width != width || image->height != height || !HasPicture()) return;
    PixelBuffer& r = *base->Record();
    r.value = 255;
    r.opaque = false;
    const int b = ImageBytesPerPixel(image->format);
    for (int y = 0; y < height; ++y) {
        uint8_t* arow = r.AlphaRow(y);
        std::memset(arow, 0, r.pitch / 2);
        uint16_t* crow = r.Row(y);
        const uint8_t* src = ImagePixels(image) + static_cast<size_t>(y) * image->pitch;
        for (int x = 0; x < width; ++x) ConvertPixel(src + x * b, format, &crow[x], &arow[x]);
    }
}

// The record keeps ownership; the returned pointer lasts until the next Build or the end of the
// record.
SurfacePlane* SurfaceRecord::MakeMirrored() {
    if (mirrored) return mirrored.get();
    if (!HasPicture()) return nullptr;
    const PixelBuffer& s = *base->Record();
    mirrored = NewPlane(s.width, s.height);
    if (!mirrored) return nullptr;
    PixelBuffer& m = *mirrored->Record();
    for (int y = 0; y < s.height; ++y) {
        std::memset(m.AlphaRow(y), 0, m.pitch / 2);
        for (int j = 0; j < s.width; ++j) {
            // Colour and alpha use the same reversed index, so they stay paired: in a row of 4,
            // column 0 reads column 3.
            m.Row(y)[j] = s.Row(y)[s.width - 1 - j];
            m.AlphaRow(y)[j] = s.AlphaRow(y)[s.width - 1 - j];
        }
    }
    return mirrored.get();
}

SurfacePlane* SurfaceRecord::MakeOval() {
    if (oval) return oval.get();
    if (!HasPicture()) return nullptr;
    const PixelBuffer& s = *base->Record();
    oval = NewPlane(s.width, s.height);
    if (!oval) return nullptr;
    PixelBuffer& o = *oval->Record();
    for (int y = 0; y < s.height; ++y) {
        std::memcpy(o.Row(y), s.Row(y), static_cast<size_t>(s.width) * 2);
        std::memcpy(o.AlphaRow(y), s.AlphaRow(y), s.pitch / 2);
    }
    for (int row = 0; row < s.height; ++row) {
        int first = 0, last = 0;
        // The span kept is first up to but not including last: in a row of 10 with 3 and 7,
        // columns 3..6 survive. Only alpha is cleared; the colours beneath remain.
        OvalRowSpan(s.width, s.height, row, &first, &last);
        uint8_t* ar = o.AlphaRow(row);
        for (int x = 0; x < first; ++x) ar[x] = 0;
        for (int x = last; x < s.width; ++x) ar[x] = 0;
    }
    return oval.get();
}

// ---- SurfaceTable ----

SurfaceTable::SurfaceTable() {
    // Entry 0 stays in use for good, so no picture ever gets handle 0 and Create can return it for
    // a null image.
    entries_.push_back(Entry{nullptr, true});
}

int SurfaceTable::Create(const Image* image, int degrees, float sx, float sy) {
    if (!image) return 0;
    auto record = std::make_unique<SurfaceRecord>();
    record->Build(image, degrees, sx, sy);
    // The lowest freed slot is reused: after releasing 2 of handles 1..3, the next picture gets 2.
    // A handle must therefore not be used after its Release.
    for (size_t i = 1; i < entries_.size(); ++i) {
        if (!entries_[i].inUse) {
            entries_[i].inUse = true;
            entries_[i].record = std::move(record);
            return static_cast<int>(i);
        }
    }
    entries_.push_back(Entry{std::move(record), true});
    return static_cast<int>(entries_.size() - 1);
}

// The table still owns the record, and the pointer dies with Release. Growing the table does not
// move records, as each has its own allocation.
SurfaceRecord* SurfaceTable::Get(int handle) const {
    if (handle <= 0 || handle >= static_cast<int>(entries_.size()) || !entries_[handle].inUse) return nullptr;
    return entries_[handle].record.get();
}

// The slot stays in the vector so that the other handles keep their numbers. Releasing a handle
// twice has no further effect unless it was handed out again in between.
void SurfaceTable::Release(int handle) {
    if (handle <= 0 || handle >= static_cast<int>(entries_.size())) return;
    entries_[handle].inUse = false;
    entries_[handle].record.reset();
}

std::unique_ptr<SurfacePlane> MakeGlyphSurface(const GlyphBitmap& glyph) {
    auto plane = NewPlane(glyph.width, glyph.height);
    if (!plane) return nullptr;
    PixelBuffer& r = *plane->Record();
    for (int y = 0; y < glyph.height; ++y) {
        std::memset(r.AlphaRow(y), 0, r.pitch / 2);
        for (int x = 0; x < glyph.width; ++x) {
            r.Row(y)[x] = glyph.ColourAt(x, y);
            // Copied without conversion, so the glyph's alpha must already be in the plane's 0..32
            // range.
            r.AlphaRow(y)[x] = glyph.AlphaAt(x, y);
        }
    }
    return plane;
}

}  // namespace kestrix
