// The reference arithmetic of every blend mode, one pixel at a time.
#include "display/kestrix/blend.h"

namespace kestrix {
namespace {

inline int G(uint32_t p) { return (p >> 5) & 63; }
inline int B(uint32_t p) { return p & 31; }

// Alpha runs from 0 (target kept) to 32 (source taken); a fade scales it by v / 256, so 32 with v
// = 128 counts as 16. Green and blue start from the source and move w / 32 of the way to the
// target, a negative step being rounded down.
void Cover(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, bool fade, uint32_t v, bool scaledRed) {
    for (int i = 0; i < n; ++i) {
        int ap = fade ? (a[i] * static_cast<int>(v)) >> 8 : a[i];
        int w = 32 - ap;
        uint32_t S = s[i], D = d[i];
        int g = G(S) + (((G(D) - G(S)) * w) >> 5);
        int b = B(S) + (((B(D) - B(S)) * w) >> 5);
        int sterm = scaledRed ? static_cast<int>(S & ~0x1Fu) : static_cast<int>(S);
        // Red is blended with green's bits still below it, and the top five bits of the 16-bit sum
        // are kept. D = 0xF800 with S = 0 at w = 16 gives 1984 * 16 = 31744, and 31744 >> 11 is
        // red 15.
        int r = static_cast<int>(((((static_cast<int>(D >> 5) - static_cast<int>(S >> 5)) * w + sterm) & 0xFFFF) >> 11));
        d[i] = static_cast<uint16_t>((r << 11) | (g << 5) | b);
    }
}

struct Tint {
    int A, tR, tG, tB;
    explicit Tint(uint32_t c)
        : A(c >> 24), tR(((c >> 16) & 255) >> 3), tG(((c >> 8) & 255) >> 2), tB((c & 255) >> 3) {}
};

// The source is multiplied by the colour first, then blended as in Cover. The products are rounded
// down, so white tinted white is 30, 62, 30; alpha 0 still returns D exactly, since w is then 32.
inline uint16_t TintPixel(const Tint& t, uint32_t D, uint32_t S, int a) {
    int ap = (a * t.A) >> 8;
    int w = 32 - ap;
    int Tr = (static_cast<int>(S >> 10) * t.tR) >> 6;
    int Tg = (G(S) * t.tG) >> 6;
    int Tb = (B(S) * t.tB) >> 5;
    int g = Tg + (((G(D) - Tg) * w) >> 5);
    int b = Tb + (((B(D) - Tb) * w) >> 5);
    int r = (((static_cast<int>(D >> 5) - 64 * Tr) * w + 2048 * Tr) & 0xFFFF) >> 11;
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

void TintBlend(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t colour) {
    Tint t(colour);
    for (int i = 0; i < n; ++i) d[i] = TintPixel(t, d[i], s[i], a[i]);
}

void TintOne(uint16_t* d, uint16_t s, const uint8_t* a, int n, uint32_t colour) {
    Tint t(colour);
    for (int i = 0; i < n; ++i) d[i] = TintPixel(t, d[i], s, a[i]);
}

inline int Sat(int v) { return v > 65535 ? 65535 : v; }

// Adds light to the target: each channel is lined up at the top of 16 bits, so that Sat clamps it
// at full and the last shift drops the fraction.
void TintLight(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t colour) {
    Tint t(colour);
    for (int i = 0; i < n; ++i) {
        int ap = (a[i] * t.A) >> 8;
        int S = s[i], D = d[i];
        int r = Sat(D + (S >> 10) * t.tR * ap) >> 11;
        int g = Sat(((D * 32) & 0xFFFF) + ((G(S) * t.tG) >> 1) * ap) >> 10;
        int b = Sat(B(D) * 2048 + 2 * B(S) * t.tB * ap) >> 11;
        d[i] = static_cast<uint16_t>((r << 11) | (g << 5) | b);
    }
}

// Blue 20 on blue 20 at alpha 32 sums to 81920, is clamped to 65535 and comes out as 31.
void Light(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t v) {
    for (int i = 0; i < n; ++i) {
        int ap = (a[i] * static_cast<int>(v)) >> 8;
        int S = s[i], D = d[i];
        int r = Sat(D + (S >> 5) * ap) >> 11;
        int g = Sat(((D * 32) & 0xFFFF) + 32 * G(S) * ap) >> 10;
        int b = Sat(B(D) * 2048 + 64 * B(S) * ap) >> 11;
        d[i] = static_cast<uint16_t>((r << 11) | (g << 5) | b);
    }
}

// The two terms are rounded down apart, so red 31 on red 31 at a5 = 16 gives 15 + 15 = 30; 32
// gives the colour itself and 0 leaves the target.
void Fill(uint16_t* d, int n, uint16_t colour, int a5) {
    int Sr = colour >> 11, Sg = G(colour), Sb = B(colour);
    int w = 32 - a5;
    for (int i = 0; i < n; ++i) {
        int D = d[i];
        int r = ((Sr * a5) >> 5) + (((D >> 11) * w) >> 5);
        int g = ((Sg * a5) >> 5) + ((G(D) * w) >> 5);
        int b = ((Sb * a5) >> 5) + ((B(D) * w) >> 5);
        d[i] = static_cast<uint16_t>((r << 11) | (g << 5) | b);
    }
}

void To555(uint16_t* out, const uint16_t* in, int n) {
    // The shift drops green's lowest bit into bit 4, where the mask clears it to make room for
    // blue: 0xFFFF becomes 0x7FFF.
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint16_t>(((in[i] >> 1) & ~0x1Fu) | (in[i] & 0x1F));
}

void To8888(uint32_t* out, const uint16_t* in, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t p = in[i];
        out[i] = ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p & 0x001F) << 3);
    }
}

void CoverRows(uint16_t* d, ptrdiff_t dStride, const uint16_t* s, ptrdiff_t sStride, const uint8_t* a, ptrdiff_t aStride,
               int n, int rows, bool fade, uint32_t v) {
    for (int r = 0; r < rows; ++r, d += dStride, s += sStride, a += aStride) Cover(d, s, a, n, fade, v, false);
}

void TintOneSpans(uint16_t* d, ptrdiff_t dStride, const uint8_t* a, ptrdiff_t aStride, const RowSpan* spans, int count,
                  uint16_t s, uint32_t colour) {
    for (int k = 0; k < count; ++k) {
        const RowSpan& r = spans[k];
        TintOne(d + r.row * dStride + r.begin, s, a + r.row * aStride + r.begin, r.end - r.begin, colour);
    }
}

void TintOneShadowSpans(uint16_t* d, ptrdiff_t dStride, const uint8_t* shadow, const uint8_t* a, ptrdiff_t aStride,
                        const RowSpan* spans, int count, uint16_t s, uint32_t shadowColour, uint32_t colour) {
    const Tint under(shadowColour), over(colour);
    for (int k = 0; k < count; ++k) {
        const RowSpan& r = spans[k];
        uint16_t* row = d + r.row * dStride;
        const uint8_t* sa = shadow + r.row * aStride;
        const uint8_t* la = a + r.row * aStride;
        // The line is tinted over the shadow's result, so the two calls cannot change places.
        for (int i = r.begin; i < r.end; ++i) row[i] = TintPixel(over, TintPixel(under, row[i], s, sa[i]), s, la[i]);
    }
}

}  // namespace

// Filled by position, so the order must follow BlendKernels; the last two slots share one
// function.
const BlendKernels kScalarKernels{Cover, TintBlend, TintLight, Light, Fill, To555, To8888, TintOne, CoverRows,
                                  TintOneSpans, TintOneShadowSpans, TintOneShadowSpans};

}  // namespace kestrix
