#pragma once
// Blend kernels of the surface blit modes. Each row kernel blends n source
// pixels (565 colour s, alpha a of 0..32) onto n target pixels d; the rows
// and spans kernels do the rows of one picture or glyph run in one call.
// The scalar set is the reference; the vector sets must match it bit for bit.
#include <cstddef>
#include <cstdint>

namespace kestrix {

// Columns [begin, end) of one row of a picture.
struct RowSpan {
    int32_t row = 0, begin = 0, end = 0;
};

struct BlendKernels {
    // Cover (mode 0/11) and fade (3/8): alpha' = a, or a * v / 256 when fade.
    // scaledRed: the red term of the scaled modes (source blue bits cleared).
    void (*cover)(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, bool fade, uint32_t v, bool scaledRed);
    // Tint (4/10): source multiplied by the colour, alpha' = a * A / 256.
    void (*tint)(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t colour);
    // Tinted light (5/9): the tinted source added with saturation.
    void (*tintLight)(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t colour);
    // Light (6/7): the source added with saturation, alpha' = a * v / 256.
    void (*light)(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t v);
    // Rectangle fill blend (mode 3 of RectShape): S * a5 / 32 + D * (32 - a5) / 32.
    void (*fill)(uint16_t* d, int n, uint16_t colour, int a5);
    // Back buffer rows to the screen: 555 and 32-bit (0x00RRGGBB) converters.
    void (*to555)(uint16_t* out, const uint16_t* in, int n);
    void (*to8888)(uint32_t* out, const uint16_t* in, int n);
    // Tint of one source colour s over n pixels: the result of tint with
    // every source pixel s (glyph runs of one colour: text lines).
    void (*tintOne)(uint16_t* d, uint16_t s, const uint8_t* a, int n, uint32_t colour);
    // Cover or fade (scaledRed off) over a whole picture: rows rows of n
    // pixels, each row of d, s and a the given stride (in elements) past the
    // last. A picture's rows are many and short; one call spares each row
    // the call and the kernel's set-up.
    void (*coverRows)(uint16_t* d, ptrdiff_t dStride, const uint16_t* s, ptrdiff_t sStride, const uint8_t* a,
                      ptrdiff_t aStride, int n, int rows, bool fade, uint32_t v);
    // tintOne over the spans of a glyph run in one call: span k blends
    // columns [begin, end) of its row, d and a pointing at the run's first
    // pixel and rows apart by the strides (in elements).
    void (*tintOneSpans)(uint16_t* d, ptrdiff_t dStride, const uint8_t* a, ptrdiff_t aStride, const RowSpan* spans,
                         int count, uint16_t s, uint32_t colour);
    // A line and its shadow in one pass: each pixel takes tintOne with the
    // shadow's alpha in shadowColour, then tintOne with the line's alpha in
    // colour, which is what tintOneSpans of the shadow and then of the line
    // give. Both alpha planes have the stride aStride; spans as above.
    void (*tintOneShadowSpans)(uint16_t* d, ptrdiff_t dStride, const uint8_t* shadow, const uint8_t* a,
                               ptrdiff_t aStride, const RowSpan* spans, int count, uint16_t s, uint32_t shadowColour,
                               uint32_t colour);
    // tintOneShadowSpans for solid glyphs: every alpha of both planes 0 or
    // 32 (pixel fonts) and both colours of alpha 248 or more, so a covered
    // pixel blends with a weight of one and an uncovered one keeps its
    // value, and a set may draw it without multiplying. The same pixels as
    // tintOneShadowSpans for such input; other colours take that kernel.
    void (*tintOneShadowSpansSolid)(uint16_t* d, ptrdiff_t dStride, const uint8_t* shadow, const uint8_t* a,
                                    ptrdiff_t aStride, const RowSpan* spans, int count, uint16_t s,
                                    uint32_t shadowColour, uint32_t colour);
};
// The least colour alpha tintOneShadowSpansSolid takes: from it on, a
// covered pixel of alpha 32 blends with a weight of one.
constexpr uint32_t kSolidTintAlpha = 248;

extern const BlendKernels kScalarKernels;
// The fastest set this processor runs: AVX2 where it runs it, else SSE2 on
// x86-64, else the reference.
const BlendKernels& FastKernels();
// Each vector set, or null when this build or processor lacks it (tests hold
// every one against the reference). The AVX2 set widens the kernels of text
// runs and plain pictures; its other modes are the SSE2 ones.
const BlendKernels* Sse2Kernels();
const BlendKernels* Avx2Kernels();
// The set the blitters use: FastKernels() unless a test switches it.
const BlendKernels& ActiveKernels();
void UseKernels(const BlendKernels* kernels);
// Whether a vector set exists in this build.
bool HaveVectorKernels();

// The AVX2 kernels (blend_avx2.cpp), to be called only through Avx2Kernels().
void Avx2Cover(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, bool fade, uint32_t v, bool scaledRed);
void Avx2CoverRows(uint16_t* d, ptrdiff_t dStride, const uint16_t* s, ptrdiff_t sStride, const uint8_t* a,
                   ptrdiff_t aStride, int n, int rows, bool fade, uint32_t v);
void Avx2Tint(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t colour);
void Avx2TintOne(uint16_t* d, uint16_t s, const uint8_t* a, int n, uint32_t colour);
void Avx2TintOneSpans(uint16_t* d, ptrdiff_t dStride, const uint8_t* a, ptrdiff_t aStride, const RowSpan* spans,
                      int count, uint16_t s, uint32_t colour);
void Avx2TintOneShadowSpans(uint16_t* d, ptrdiff_t dStride, const uint8_t* shadow, const uint8_t* a, ptrdiff_t aStride,
                            const RowSpan* spans, int count, uint16_t s, uint32_t shadowColour, uint32_t colour);
void Avx2TintOneShadowSpansSolid(uint16_t* d, ptrdiff_t dStride, const uint8_t* shadow, const uint8_t* a,
                                 ptrdiff_t aStride, const RowSpan* spans, int count, uint16_t s, uint32_t shadowColour,
                                 uint32_t colour);

}  // namespace kestrix
