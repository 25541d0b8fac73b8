#pragma once
// 16-bit 565 pixel buffers and the drawables built on them: render targets
// (back buffer, clip views), surface planes with an alpha plane of 0..32 per
// pixel, and the line and rectangle shapes. Everything reaches a render
// target through RenderTarget::Blit with a blend mode.
#include <cstdint>
#include <memory>

namespace kestrix {

// Internal result codes.
constexpr int kErrDirectDraw = 0x64445257;
constexpr int kErrSurface = 0x64435254;
constexpr int kErrMemory = 0x62435254;
constexpr int kErrNoRoutine = 0x62554254;

// Bytes per row: every row ends in at least 8 spare bytes.
inline int32_t PitchFor(int32_t width) { return ((2 * width + 7) & ~7) + 8; }

struct PixelBuffer {
    int32_t x = 0, y = 0;  // draw position (targets) or anchor (sources)
    int32_t width = 0, height = 0;
    int32_t pitch = 0;
    uint16_t* pixels = nullptr;
    std::unique_ptr<uint8_t[]> owner;  // present when the buffer owns its memory
    uint32_t value = 0;                // alpha 0..255 or colour 0xAARRGGBB per draw
    int32_t scaled = 0;
    const int32_t* columnMap = nullptr;
    const int32_t* rowMap = nullptr;
    int32_t mapWidth = 0;      // visible width rounded up to 4
    int32_t mapRows = 0;
    int32_t visibleWidth = 0;  // columns a scaled draw writes
    uint8_t* alpha = nullptr;  // surface planes: pitch / 2 bytes per row
    std::unique_ptr<uint8_t[]> alphaOwner;
    // Every pixel's alpha is 32 (a whole screen grab): covering with it is a
    // plain copy of its rows. Whatever rewrites the alpha plane clears it.
    bool opaque = false;

    uint16_t* Row(int r) { return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<intptr_t>(r) * pitch); }
    const uint16_t* Row(int r) const {
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) + static_cast<intptr_t>(r) * pitch);
    }
    uint8_t* AlphaRow(int r) { return alpha + static_cast<intptr_t>(r) * (pitch / 2); }
    const uint8_t* AlphaRow(int r) const { return alpha + static_cast<intptr_t>(r) * (pitch / 2); }
};

// The blend modes of RenderTarget::Blit. Surface planes have all ten (the
// scaled ones draw through the per-draw column and row maps); rectangles
// have cover and fade, lines fade only. The numbers are the modes' own.
enum class BlitMode : int32_t {
    kCover = 0,
    kFade = 3,
    kTint = 4,
    kTintLight = 5,
    kLight = 6,
    kLightScaled = 7,
    kFadeScaled = 8,
    kTintLightScaled = 9,
    kTintScaled = 10,
    kCoverScaled = 11,
};

class Drawable;
using BlitRoutine = int (*)(PixelBuffer& target, const Drawable& source);

class Drawable {
public:
    virtual ~Drawable() = default;
    virtual bool IsValid() const { return false; }
    virtual int GetWidth() const { return 0; }
    virtual int GetHeight() const { return 0; }
    virtual BlitRoutine GetBlitRoutine(BlitMode mode) const = 0;
    virtual void SetValue(uint32_t) {}
    virtual bool Contains(int x, int y) const;
    virtual int AnchorX() const { return 0; }
    virtual int AnchorY() const { return 0; }
};

class RenderTarget : public Drawable {
public:
    RenderTarget();
    bool IsValid() const override { return record_ != nullptr; }
    int GetWidth() const override { return record_ ? record_->width : 0; }
    int GetHeight() const override { return record_ ? record_->height : 0; }
    BlitRoutine GetBlitRoutine(BlitMode mode) const override;
    void SetValue(uint32_t v) override {
        if (record_) record_->value = v;
    }
    bool Contains(int x, int y) const override;
    int AnchorX() const override { return record_ ? record_->x : 0; }
    int AnchorY() const override { return record_ ? record_->y : 0; }

    void AttachMemory(int width, int height, uint16_t* pixels, int pitch = 0);
    virtual int Allocate(int width, int height);
    std::unique_ptr<RenderTarget> CreateSubView(int x, int y, int width, int height) const;
    // Makes view the same as CreateSubView would, reusing its buffer record:
    // clip rectangles change many times a frame.
    void MakeSubView(RenderTarget& view, int x, int y, int width, int height) const;
    virtual void Release();
    int Blit(const Drawable& drawable, BlitMode mode);

    PixelBuffer* Record() { return record_.get(); }
    const PixelBuffer* Record() const { return record_.get(); }
    void SetDrawPosition(int x, int y) {
        if (record_) {
            record_->x = x;
            record_->y = y;
        }
    }

protected:
    std::unique_ptr<PixelBuffer> record_;
};

class SurfacePlane : public RenderTarget {
public:
    int Allocate(int width, int height) override;
    BlitRoutine GetBlitRoutine(BlitMode mode) const override;
};

// A line from the draw position, blended with BlitMode::kFade.
class LineShape : public Drawable {
public:
    LineShape(int dx, int dy, uint32_t colour);
    BlitRoutine GetBlitRoutine(BlitMode mode) const override;
    bool IsValid() const override { return true; }
    int GetWidth() const override { return adx + 1; }
    int GetHeight() const override { return ady + 1; }
    int AnchorX() const override { return x0; }
    int AnchorY() const override { return y0; }

    int32_t x0, y0, adx, ady;
    uint8_t direction;  // 1 down-right or up-left, 0 up-right or down-left
    uint16_t colour;
    int32_t alpha;
};

// A filled rectangle: BlitMode::kCover writes the colour, kFade blends it.
class RectShape : public Drawable {
public:
    RectShape(int width, int height, uint32_t colour);
    BlitRoutine GetBlitRoutine(BlitMode mode) const override;
    bool IsValid() const override { return true; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }

    int32_t width, height, alpha;
    uint16_t colour;
};

// 0xAARRGGBB to 565 keeping the top 5, 6, 5 bits.
inline uint16_t To565(uint32_t c) {
    return static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

}  // namespace kestrix
