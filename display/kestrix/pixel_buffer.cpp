/*
 * Holds the pixel memory of render targets and surface planes and draws planes, lines and
 * rectangles into 565 targets. RenderTarget::Blit asks the source drawable for a routine matching
 * the mode, then runs it on the target's PixelBuffer, whose x and y give the drawing position.
 * Each routine clips against the target itself before touching pixels, and the plane and rectangle
 * routines leave most blending to the kernels from ActiveKernels. Sub-views and attached memory
 * borrow their pixels, so whoever owns those must outlive them.
 */
#include "display/kestrix/pixel_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "display/kestrix/blend.h"

namespace kestrix {

// Coordinates are relative to the anchor: with an anchor at 10 and a width of 30, x may run from
// -10 to 19.
bool Drawable::Contains(int x, int y) const {
    int x0 = AnchorX(), y0 = AnchorY();
    return -x0 <= x && x < GetWidth() - x0 && -y0 <= y && y < GetHeight() - y0;
}

// ---- RenderTarget ----

RenderTarget::RenderTarget() : record_(std::make_unique<PixelBuffer>()) {}

// A plain target offers no routine, so using one as the source of a Blit gives kErrNoRoutine.
BlitRoutine RenderTarget::GetBlitRoutine(BlitMode) const { return nullptr; }

bool RenderTarget::Contains(int x, int y) const {
    if (!Drawable::Contains(x, y) || !record_ || !record_->pixels) return false;
    // A pixel of 0xF81F, full red and blue without green, counts as a hole in the picture.
    return record_->Row(y + record_->y)[x + record_->x] != 0xF81F;
}

// The memory is borrowed: the caller must keep it alive while this target uses it. Any buffer
// owned before is freed here. The pitch is in bytes, and zero or less selects the one PitchFor
// gives.
void RenderTarget::AttachMemory(int width, int height, uint16_t* pixels, int pitch) {
    if (!record_) record_ = std::make_unique<PixelBuffer>();
    record_->owner.reset();
    record_->width = width;
    record_->height = height;
    record_->pitch = pitch > 0 ? pitch : PitchFor(width);
    record_->pixels = pixels;
}

// The new pixels are not cleared, so the caller must fill them before reading. On failure the old
// buffer and sizes stay as they were, because the record is changed only once the memory is there.
int RenderTarget::Allocate(int width, int height) {
    if (!record_) record_ = std::make_unique<PixelBuffer>();
    if (width < 0 || height < 0) return kErrMemory;
    int32_t pitch = PitchFor(width);
    size_t bytes = static_cast<size_t>(pitch) * height + 7;
    auto mem = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
    if (!mem) return kErrMemory;
    record_->owner = std::move(mem);
    record_->pixels = reinterpret_cast<uint16_t*>(record_->owner.get());
    record_->width = width;
    record_->height = height;
    record_->pitch = pitch;
    return 0;
}

std::unique_ptr<RenderTarget> RenderTarget::CreateSubView(int x, int y, int width, int height) const {
    auto view = std::make_unique<RenderTarget>();
    MakeSubView(*view, x, y, width, height);
    return view;
}

// The view shares the parent's pixels and pitch without owning them, so it must not be used after
// the parent's buffer is replaced or freed.
void RenderTarget::MakeSubView(RenderTarget& view, int x, int y, int width, int height) const {
    // Reset first, so that a rectangle outside the parent leaves an empty view and not the
    // previous one.
    if (view.record_)
        *view.record_ = PixelBuffer{};
    else
        view.record_ = std::make_unique<PixelBuffer>();
    PixelBuffer& v = *view.record_;
    const PixelBuffer* p = record_.get();
    if (!p) return;
    v.pitch = p->pitch;
    v.value = p->value;
    if (x >= p->width || y >= p->height || !p->pixels) return;
    // A negative start shortens the view, and the cut-off part is kept as a negative v.x or v.y.
    // For x = -5 and width 20, at most 15 columns remain, starting at parent column 0, with v.x =
    // -5.
    int w = width + std::min(x, 0), h = height + std::min(y, 0);
    if (w <= 0 || h <= 0) return;
    v.width = std::min(w, p->width - std::max(x, 0));
    v.height = std::min(h, p->height - std::max(y, 0));
    v.pixels = const_cast<uint16_t*>(p->Row(std::max(y, 0))) + std::max(x, 0);
    v.x = std::min(x, 0);
    v.y = std::min(y, 0);
}

// Drops the record as well as the pixels. Allocate and AttachMemory make a new one when needed,
// and Blit treats a target without a record as nothing to draw on.
void RenderTarget::Release() { record_.reset(); }

int RenderTarget::Blit(const Drawable& drawable, BlitMode mode) {
    // Looked up before the validity checks, so an unsupported mode is reported even when there is
    // nothing to draw.
    BlitRoutine routine = drawable.GetBlitRoutine(mode);
    if (!routine) return kErrNoRoutine;
    if (!record_ || !drawable.IsValid() || !record_->pixels) return 0;
    return routine(*record_, drawable);
}

// ---- SurfacePlane ----

int SurfacePlane::Allocate(int width, int height) {
    if (!record_) record_ = std::make_unique<PixelBuffer>();
    if (width < 0 || height < 0) return kErrMemory;
    int32_t pitch = PitchFor(width);
    size_t bytes = static_cast<size_t>(pitch) * height + 7;
    // Alpha takes one byte per pixel against two for colour, so its rows are half the pitch: a
    // pitch of 64 gives 32 alpha bytes a row.
    size_t alphaBytes = static_cast<size_t>(pitch) * height / 2 + 3;
    auto mem = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
    // The trailing parentheses zero the alpha, so a new plane starts fully transparent; its
    // colours stay undefined.
    auto alpha = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[alphaBytes]());
    // Both blocks must exist before either is handed over, so colour and alpha always match in
    // size.
    if (!mem || !alpha) return kErrMemory;
    record_->owner = std::move(mem);
    record_->alphaOwner = std::move(alpha);
    record_->pixels = reinterpret_cast<uint16_t*>(record_->owner.get());
    record_->alpha = record_->alphaOwner.get();
    record_->width = width;
    record_->height = height;
    record_->pitch = pitch;
    return 0;
}

namespace {

// Cover and Fade share one kernel and differ by a flag; the other three have a kernel each.
enum class Blend { Cover, Fade, Tint, TintLight, Light };

void RunKernel(Blend blend, bool scaledRed, uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t v) {
    const BlendKernels& k = ActiveKernels();
    switch (blend) {
        case Blend::Cover: k.cover(d, s, a, n, false, v, scaledRed); break;
        case Blend::Fade: k.cover(d, s, a, n, true, v, scaledRed); break;
        case Blend::Tint: k.tint(d, s, a, n, v); break;
        case Blend::TintLight: k.tintLight(d, s, a, n, v); break;
        case Blend::Light: k.light(d, s, a, n, v); break;
    }
}

constexpr int kLowPictureRows = 8;

// Asks for every cache line of cols pixels on each of rows target rows.
void PrefetchRows(const PixelBuffer& T, int x0, int y0, int cols, int rows) {
    for (int r = 0; r < rows; ++r) {
        const auto from = reinterpret_cast<uintptr_t>(T.Row(y0 + r) + x0);
        const uintptr_t last = from + 2 * uintptr_t(cols) - 1;
        // Starts at the cache line holding the first byte, since stepping from the byte itself
        // could miss a line. Twenty pixels at address 100 end at 139 and touch the lines at 64 and
        // 128.
        for (uintptr_t line = from & ~uintptr_t(63); line <= last; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}

int BlitPlaneUnscaled(PixelBuffer& T, const PixelBuffer& S, Blend blend) {
    if (!S.pixels || !S.alpha) return 0;
    // ox and oy place the picture's top left corner on the target. A negative one is skipped in
    // the source: T.x = 3 and S.x = 10 give ox = -7, so drawing starts at source column 7 and
    // target column 0.
    const int ox = T.x - S.x, oy = T.y - S.y;
    const int u0 = std::max(0, -ox), v0 = std::max(0, -oy);
    const int x0 = std::max(ox, 0), y0 = std::max(oy, 0);
    const int cols = std::min(S.width - u0, T.width - x0);
    const int rows = std::min(S.height - v0, T.height - y0);
    if (cols <= 0 || rows <= 0) return 0;
    // The kernel is chosen once per picture, not per row: bodies are drawn
    // in many short rows (the plain and faded ones in one call).
    const BlendKernels& k = ActiveKernels();
    const uint32_t v = S.value;
    // Calls the given kernel once per clipped row with target, colour and alpha pointers already
    // moved to the first visible pixel.
    auto each = [&](auto kernel) {
        for (int r = 0; r < rows; ++r) kernel(T.Row(y0 + r) + x0, S.Row(v0 + r) + u0, S.AlphaRow(v0 + r) + u0);
    };
    using Tinted = void (*)(uint16_t*, const uint16_t*, const uint8_t*, int, uint32_t);
    auto withValue = [&](Tinted f) {
        each([=](uint16_t* d, const uint16_t* s, const uint8_t* a) { f(d, s, a, cols, v); });
    };
    // Relies on S.opaque being set only while every alpha is 32. Code that lowers an alpha value
    // must clear the flag, or transparent pixels would be copied as solid ones.
    if (blend == Blend::Cover && S.opaque) {
        // Alpha 32 everywhere: covering keeps every source pixel as it is.
        for (int r = 0; r < rows; ++r)
            std::memcpy(T.Row(y0 + r) + x0, S.Row(v0 + r) + u0, static_cast<size_t>(cols) * sizeof(uint16_t));
        return 0;
    }
    switch (blend) {
        case Blend::Cover:
        case Blend::Fade:
            // A low picture (a bar over a head) lies on a few target rows long
            // out of the caches: their lines are asked for at once rather than
            // one row after another as the blend reaches them.
            if (rows <= kLowPictureRows) PrefetchRows(T, x0, y0, cols, rows);
            // Pitches are in bytes but the kernel steps in elements, hence the halving. The alpha
            // stride is the same number because alpha has one byte per pixel.
            k.coverRows(T.Row(y0) + x0, T.pitch / 2, S.Row(v0) + u0, S.pitch / 2, S.AlphaRow(v0) + u0, S.pitch / 2,
                        cols, rows, blend == Blend::Fade, v);
            break;
        case Blend::Tint: withValue(k.tint); break;
        case Blend::TintLight: withValue(k.tintLight); break;
        case Blend::Light: withValue(k.light); break;
    }
    return 0;
}

// Draws through columnMap and rowMap, which name the source column and row for each target pixel,
// so no scaling is computed here. A plane without these maps draws nothing.
int BlitPlaneScaled(PixelBuffer& T, const PixelBuffer& S, Blend blend) {
    if (!S.pixels || !S.alpha || !S.scaled || !S.columnMap || !S.rowMap) return 0;
    const int x0 = T.x, y0 = T.y;
    // No clipping at the left or top: a negative position draws nothing at all.
    if (x0 < 0 || y0 < 0) return 0;
    const int cols = std::min(S.visibleWidth, T.width - x0);
    const int rows = std::min(S.mapRows, T.height - y0);
    if (cols <= 0 || rows <= 0) return 0;
    uint16_t colour[4096 + 8];
    uint8_t alpha[4096 + 8];
    // Bounded by the stack buffers, so at most 4096 columns are drawn per row.
    const int n = std::min(cols, 4096);
    const bool scaledRed = blend == Blend::Cover || blend == Blend::Fade;
    for (int r = 0; r < rows; ++r) {
        int sr = S.rowMap[r];
        // A target row mapped outside the source is left untouched.
        if (sr < 0 || sr >= S.height) continue;
        const uint16_t* srow = S.Row(sr);
        const uint8_t* arow = S.AlphaRow(sr);
        for (int j = 0; j < n; ++j) {
            int sc = S.columnMap[j];
            // A column mapped outside the source gets alpha 0, so it counts as transparent and the
            // rest of the row can still go through in one kernel call.
            bool inside = sc >= 0 && sc < S.width;
            colour[j] = inside ? srow[sc] : 0;
            alpha[j] = inside ? arow[sc] : 0;
        }
        RunKernel(blend, scaledRed, T.Row(y0 + r) + x0, colour, alpha, n, S.value);
    }
    return 0;
}

// Each blend gets its own plain function, as BlitRoutine has no parameter for it. The cast holds
// because only SurfacePlane::GetBlitRoutine hands these out.
template <Blend B>
int PlaneRoutine(PixelBuffer& target, const Drawable& source) {
    const PixelBuffer* s = static_cast<const SurfacePlane&>(source).Record();
    return s ? BlitPlaneUnscaled(target, *s, B) : 0;
}
template <Blend B>
int PlaneScaledRoutine(PixelBuffer& target, const Drawable& source) {
    const PixelBuffer* s = static_cast<const SurfacePlane&>(source).Record();
    return s ? BlitPlaneScaled(target, *s, B) : 0;
}

}  // namespace

BlitRoutine SurfacePlane::GetBlitRoutine(BlitMode mode) const {
    switch (mode) {
        case BlitMode::kCover: return PlaneRoutine<Blend::Cover>;
        case BlitMode::kFade: return PlaneRoutine<Blend::Fade>;
        case BlitMode::kTint: return PlaneRoutine<Blend::Tint>;
        case BlitMode::kTintLight: return PlaneRoutine<Blend::TintLight>;
        case BlitMode::kLight: return PlaneRoutine<Blend::Light>;
        case BlitMode::kLightScaled: return PlaneScaledRoutine<Blend::Light>;
        case BlitMode::kFadeScaled: return PlaneScaledRoutine<Blend::Fade>;
        case BlitMode::kTintLightScaled: return PlaneScaledRoutine<Blend::TintLight>;
        case BlitMode::kTintScaled: return PlaneScaledRoutine<Blend::Tint>;
        case BlitMode::kCoverScaled: return PlaneScaledRoutine<Blend::Cover>;
    }
    return nullptr;
}

// ---- LineShape ----

LineShape::LineShape(int dx, int dy, uint32_t c)
    : x0(std::max(0, -dx)),
      y0(std::max(0, -dy)),
      adx(dx < 0 ? -dx : dx),
      ady(dy < 0 ? -dy : dy),
      direction((dx >= 0) == (dy >= 0) ? 1 : 0),
      colour(To565(c)),
      alpha(static_cast<int32_t>(c >> 24)) {}

namespace {

// Moves each 565 channel a5/32 of the way to the line's colour. With a5 at most 31, red 31 over 0
// gives (31 * 31) >> 5 = 30. The channels are signed ints, since the difference may be negative.
inline void BlendLinePixel(uint16_t& d, uint16_t s, int a5) {
    int D = d;
    int r = (D >> 11) + ((((s >> 11) - (D >> 11)) * a5) >> 5);
    int g = ((D >> 5) & 63) + (((((s >> 5) & 63) - ((D >> 5) & 63)) * a5) >> 5);
    int b = (D & 31) + ((((s & 31) - (D & 31)) * a5) >> 5);
    d = static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

int LineRoutine(PixelBuffer& T, const Drawable& source) {
    const auto& L = static_cast<const LineShape&>(source);
    const int a5 = L.alpha >> 3;
    // i and j are the top left corner of the line's bounding box; x0 and y0 shift it back when the
    // line runs left or up from the drawing position.
    const int64_t i = static_cast<int64_t>(T.x) - L.x0, j = static_cast<int64_t>(T.y) - L.y0;
    const int a = L.adx, b = L.ady;
    auto plot = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < T.width && y < T.height) BlendLinePixel(T.Row(static_cast<int>(y))[x], L.colour, a5);
    };
    // Flat and upright lines are clipped up front, so a very long one costs only its visible part.
    // The end pixel is left out, and a line of length zero draws nothing.
    if (b == 0) {
        int64_t from = std::max<int64_t>(i, 0), to = std::min<int64_t>(i + a, T.width);
        if (j < 0 || j >= T.height) return 0;
        for (int64_t x = from; x < to; ++x) plot(x, j);
        return 0;
    }
    if (a == 0) {
        int64_t from = std::max<int64_t>(j, 0), to = std::min<int64_t>(j + b, T.height);
        if (i < 0 || i >= T.width) return 0;
        for (int64_t y = from; y < to; ++y) plot(i, y);
        return 0;
    }
    // Direction 1 falls from the top left to the bottom right; 0 climbs from the bottom left to
    // the top right.
    if (L.direction) {
        if (a >= b) {
            // Integer error stepping: e tells when the short axis must move. For a = 4 and b = 2
            // the pixels are (0,0), (1,1), (2,1) and (3,2).
            int64_t y = j, e = 2LL * b - a;
            for (int64_t x = i; x < i + a; ++x) {
                // Past the right or bottom edge the line cannot come back, so the loop ends.
                // Points still left of or above the target are skipped by plot, as the line may
                // yet enter.
                if (x >= T.width || y >= T.height) break;
                plot(x, y);
                if (e < 0) e += 2LL * b;
                else { ++y; e += 2LL * b - 2LL * a; }
            }
        } else {
            // Steeper than 45 degrees, so y takes the steady steps and x follows the error;
            // otherwise the line would have gaps.
            int64_t x = i, e = 2LL * a - b;
            for (int64_t y = j; y < j + b; ++y) {
                if (x >= T.width || y >= T.height) break;
                plot(x, y);
                if (e >= 0) { ++x; e += 2LL * a - 2LL * b; }
                else e += 2LL * a;
            }
        }
    } else {
        if (a >= b) {
            // Starts at the bottom of the box and climbs, so leaving through the top ends the
            // loop, while points below the target are merely skipped.
            int64_t y = j + b, e = 2LL * b - a;
            for (int64_t x = i; x < i + a; ++x) {
                if (x >= T.width || y < 0) break;
                plot(x, y);
                if (e < 0) e += 2LL * b;
                else { --y; e += 2LL * b - 2LL * a; }
            }
        } else {
            int64_t x = i, e = 2LL * a - b;
            for (int64_t y = j + b; y > j; --y) {
                if (x >= T.width || y < 0) break;
                plot(x, y);
                if (e >= 0) { ++x; e += 2LL * a - 2LL * b; }
                else e += 2LL * a;
            }
        }
    }
    return 0;
}

}  // namespace

// Lines exist only as a blend; any other mode makes Blit return kErrNoRoutine.
BlitRoutine LineShape::GetBlitRoutine(BlitMode mode) const { return mode == BlitMode::kFade ? LineRoutine : nullptr; }

// ---- RectShape ----

RectShape::RectShape(int w, int h, uint32_t c)
    : width(w), height(h), alpha(static_cast<int32_t>(c >> 24)), colour(To565(c)) {}

namespace {

struct RectSpan {
    int x0, y0, cols, rows;
};
// Sums are 64-bit so that a large position plus size cannot overflow. At x = -4 with width 10 the
// span is columns 0 to 5. False means nothing is visible, which includes empty and negative sizes;
// the span is then not written.
bool ClipRect(const PixelBuffer& T, const RectShape& R, RectSpan* s) {
    int64_t x = T.x, y = T.y;
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    int64_t x1 = std::min<int64_t>(x + R.width, T.width), y1 = std::min<int64_t>(y + R.height, T.height);
    if (x1 <= x0 || y1 <= y0) return false;
    *s = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    return true;
}

// Writes the colour as it is and ignores the alpha.
int RectCoverRoutine(PixelBuffer& T, const Drawable& source) {
    const auto& R = static_cast<const RectShape&>(source);
    RectSpan s;
    if (!ClipRect(T, R, &s)) return 0;
    for (int r = 0; r < s.rows; ++r) std::fill_n(T.Row(s.y0 + r) + s.x0, s.cols, R.colour);
    return 0;
}

int RectBlendRoutine(PixelBuffer& T, const Drawable& source) {
    const auto& R = static_cast<const RectShape&>(source);
    if (R.alpha == 0) return 0;
    RectSpan s;
    if (!ClipRect(T, R, &s)) return 0;
    const BlendKernels& k = ActiveKernels();
    // The 8-bit alpha is cut to 5 bits for the kernel: 128 becomes 16 and 255 becomes 31.
    for (int r = 0; r < s.rows; ++r) k.fill(T.Row(s.y0 + r) + s.x0, s.cols, R.colour, R.alpha >> 3);
    return 0;
}

}  // namespace

// Rectangles know only cover and fade; every other mode has no routine.
BlitRoutine RectShape::GetBlitRoutine(BlitMode mode) const {
    return mode == BlitMode::kCover ? RectCoverRoutine : mode == BlitMode::kFade ? RectBlendRoutine : nullptr;
}

}  // namespace kestrix
