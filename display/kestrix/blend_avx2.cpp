// Sixteen pixels at a time: the SSE2 arithmetic of blend_sse2.cpp on 256-bit
// registers, operation for operation, so every result is the reference's.
// This unit alone is built for AVX2; its kernels are reached only through
// Avx2Kernels(), which hands them out once the processor is known to run
// AVX2. It includes nothing with inline functions of its own, so no AVX2
// copy of a shared function can stand in for the baseline one.
#include "display/kestrix/blend.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace kestrix {
namespace {

inline __m256i Load16(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store16(uint16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline __m128i LoadBytes16(const uint8_t* a) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a)); }
inline __m256i Pack565(__m256i r, __m256i g, __m256i b) {
    return _mm256_or_si256(_mm256_slli_epi16(r, 11), _mm256_or_si256(_mm256_slli_epi16(g, 5), b));
}
inline __m256i Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }

// The groups of sixteen pixels of a row, as Groups() in blend_sse2.cpp does
// with eight: a ragged end is the group of the last sixteen, blended from
// the target as it was before any group was written, so the pixels it shares
// with the group before come out the same and nothing is blended twice.
// Rows shorter than sixteen go to the narrower set.
template <class Block>
inline void Groups16(uint16_t* d, int n, Block block) {
    if ((n & 15) == 0) {
        for (int i = 0; i < n; i += 16) {
            __m256i out;
            if (block(i, d + i, out)) Store16(d + i, out);
        }
        return;
    }
    alignas(32) uint16_t before[16];
    Store16(before, Load16(d + n - 16));
    for (int i = 0; i + 16 <= n; i += 16) {
        __m256i out;
        if (block(i, d + i, out)) Store16(d + i, out);
    }
    __m256i out;
    if (block(n - 16, before, out)) Store16(d + n - 16, out);
}

}  // namespace

namespace {

struct CoverConstants {
    __m256i k32, k63, k31, vv, redMask;
    CoverConstants(uint32_t v, bool scaledRed)
        : k32(Set16(32)), k63(Set16(63)), k31(Set16(31)), vv(Set16(static_cast<int>(v & 0xFFFF))),
          redMask(Set16(scaledRed ? 0xFFE0 : 0xFFFF)) {}
};

inline void CoverRow(const CoverConstants& c, uint16_t* d, const uint16_t* s, const uint8_t* a, int n, bool fade) {
    const __m256i k32 = c.k32, k63 = c.k63, k31 = c.k31, vv = c.vv, redMask = c.redMask;
    const __m128i zero8 = _mm_setzero_si128(), full8 = _mm_set1_epi8(32);
    const __m256i zero = _mm256_setzero_si256();
    Groups16(d, n, [=](int i, const uint16_t* target, __m256i& out) {
        const __m128i a8 = LoadBytes16(a + i);
        __m256i A = _mm256_cvtepu8_epi16(a8);
        if (fade) {
            A = _mm256_srli_epi16(_mm256_mullo_epi16(A, vv), 8);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(A, zero)) == -1) return false;
        } else {
            // Without a fade the alpha bytes decide alone: none or all covered.
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(a8, zero8)) == 0xFFFF) return false;
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(a8, full8)) == 0xFFFF) {
                out = Load16(s + i);
                return true;
            }
        }
        const __m256i S = Load16(s + i);
        if (fade && _mm256_movemask_epi8(_mm256_cmpeq_epi16(A, k32)) == -1) {
            out = S;
            return true;
        }
        const __m256i D = Load16(target);
        const __m256i w = _mm256_sub_epi16(k32, A);
        const __m256i Sg = _mm256_and_si256(_mm256_srli_epi16(S, 5), k63);
        const __m256i Dg = _mm256_and_si256(_mm256_srli_epi16(D, 5), k63);
        const __m256i Sb = _mm256_and_si256(S, k31), Db = _mm256_and_si256(D, k31);
        const __m256i g = _mm256_add_epi16(Sg, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(Dg, Sg), w), 5));
        const __m256i b = _mm256_add_epi16(Sb, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(Db, Sb), w), 5));
        const __m256i rt =
            _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(D, 5), _mm256_srli_epi16(S, 5)), w);
        const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(rt, _mm256_and_si256(S, redMask)), 11);
        out = Pack565(r, g, b);
        return true;
    });
}

}  // namespace

void Avx2Cover(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, bool fade, uint32_t v, bool scaledRed) {
    if (n < 16) return Sse2Kernels()->cover(d, s, a, n, fade, v, scaledRed);
    CoverRow(CoverConstants(v, scaledRed), d, s, a, n, fade);
}

void Avx2CoverRows(uint16_t* d, ptrdiff_t dStride, const uint16_t* s, ptrdiff_t sStride, const uint8_t* a,
                   ptrdiff_t aStride, int n, int rows, bool fade, uint32_t v) {
    if (n < 16) return Sse2Kernels()->coverRows(d, dStride, s, sStride, a, aStride, n, rows, fade, v);
    const CoverConstants c(v, false);
    for (int r = 0; r < rows; ++r, d += dStride, s += sStride, a += aStride) CoverRow(c, d, s, a, n, fade);
}

void Avx2Tint(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t colour) {
    if (n < 16) return Sse2Kernels()->tint(d, s, a, n, colour);
    const __m256i tA = Set16(static_cast<int>(colour >> 24));
    const __m256i tR = Set16(static_cast<int>(((colour >> 16) & 255) >> 3));
    const __m256i tG = Set16(static_cast<int>(((colour >> 8) & 255) >> 2));
    const __m256i tB = Set16(static_cast<int>((colour & 255) >> 3));
    const __m256i k32 = Set16(32), k63 = Set16(63), k31 = Set16(31);
    const __m256i zero = _mm256_setzero_si256();
    Groups16(d, n, [=](int i, const uint16_t* target, __m256i& out) {
        const __m256i A = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(LoadBytes16(a + i)), tA), 8);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(A, zero)) == -1) return false;
        const __m256i S = Load16(s + i), D = Load16(target);
        const __m256i w = _mm256_sub_epi16(k32, A);
        const __m256i Tr = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(S, 10), tR), 6);
        const __m256i Tg = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(S, 5), k63), tG), 6);
        const __m256i Tb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(S, k31), tB), 5);
        const __m256i Dg = _mm256_and_si256(_mm256_srli_epi16(D, 5), k63), Db = _mm256_and_si256(D, k31);
        const __m256i g = _mm256_add_epi16(Tg, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(Dg, Tg), w), 5));
        const __m256i b = _mm256_add_epi16(Tb, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(Db, Tb), w), 5));
        const __m256i rt =
            _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(D, 5), _mm256_slli_epi16(Tr, 6)), w);
        const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(rt, _mm256_slli_epi16(Tr, 11)), 11);
        out = Pack565(r, g, b);
        return true;
    });
}

namespace {

struct TintOneConstants {
    __m256i A, tg, tb, tr64, tr2048;
    TintOneConstants(uint16_t s, uint32_t colour) {
        const int tR = ((colour >> 16) & 255) >> 3, tG = ((colour >> 8) & 255) >> 2, tB = (colour & 255) >> 3;
        const int Tr = ((s >> 10) * tR) >> 6, Tg = (((s >> 5) & 63) * tG) >> 6, Tb = ((s & 31) * tB) >> 5;
        A = Set16(static_cast<int>(colour >> 24));
        tg = Set16(Tg);
        tb = Set16(Tb);
        tr64 = Set16(Tr << 6);
        tr2048 = Set16(Tr << 11);
    }
};

// The tint of one group of sixteen by one source colour, every constant
// passed by value so the rows below keep them all in registers (through a
// reference GCC reads them again for every group).
__attribute__((always_inline)) inline __m256i TintGroup(__m256i D, __m128i a8, __m256i A, __m256i tg, __m256i tb,
                                                        __m256i tr64, __m256i tr2048, __m256i k32, __m256i k63,
                                                        __m256i k31) {
    const __m256i ap = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(a8), A), 8);
    const __m256i w = _mm256_sub_epi16(k32, ap);
    const __m256i Dg = _mm256_and_si256(_mm256_srli_epi16(D, 5), k63), Db = _mm256_and_si256(D, k31);
    const __m256i g = _mm256_add_epi16(tg, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(Dg, tg), w), 5));
    const __m256i b = _mm256_add_epi16(tb, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(Db, tb), w), 5));
    const __m256i rt = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(D, 5), tr64), w);
    const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(rt, tr2048), 11);
    return Pack565(r, g, b);
}

// One source colour (glyph runs): the tinted channels are constants.
inline void TintOneRow(const TintOneConstants& c, uint16_t* d, const uint8_t* a, int n) {
    const __m256i A = c.A, tg = c.tg, tb = c.tb, tr64 = c.tr64, tr2048 = c.tr2048;
    const __m256i k32 = Set16(32), k63 = Set16(63), k31 = Set16(31);
    const __m128i zero8 = _mm_setzero_si128();
    Groups16(d, n, [=](int i, const uint16_t* target, __m256i& out) {
        const __m128i a8 = LoadBytes16(a + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(a8, zero8)) == 0xFFFF) return false;
        out = TintGroup(Load16(target), a8, A, tg, tb, tr64, tr2048, k32, k63, k31);
        return true;
    });
}

// The shadow's tint, then the line's, on each group of sixteen: TintOneRow's
// arithmetic twice over, its constants held in registers alike.
inline void TintOneShadowRow(const TintOneConstants& under, const TintOneConstants& over, uint16_t* d,
                             const uint8_t* shadow, const uint8_t* a, int n) {
    const __m256i sA = under.A, sg = under.tg, sb = under.tb, sr64 = under.tr64, sr2048 = under.tr2048;
    const __m256i lA = over.A, lg = over.tg, lb = over.tb, lr64 = over.tr64, lr2048 = over.tr2048;
    const __m256i k32 = Set16(32), k63 = Set16(63), k31 = Set16(31);
    const __m128i zero8 = _mm_setzero_si128();
    auto tint = [=](__m256i D, __m128i a8, __m256i A, __m256i tg, __m256i tb, __m256i tr64, __m256i tr2048)
                    __attribute__((always_inline)) { return TintGroup(D, a8, A, tg, tb, tr64, tr2048, k32, k63, k31); };
    Groups16(d, n, [=](int i, const uint16_t* target, __m256i& out) __attribute__((always_inline)) {
        const __m128i s8 = LoadBytes16(shadow + i), a8 = LoadBytes16(a + i);
        // A group one of them leaves uncovered takes only the other's tint.
        const bool noShadow = _mm_movemask_epi8(_mm_cmpeq_epi8(s8, zero8)) == 0xFFFF;
        const bool noLine = _mm_movemask_epi8(_mm_cmpeq_epi8(a8, zero8)) == 0xFFFF;
        if (noShadow && noLine) return false;
        out = Load16(target);
        if (!noShadow) out = tint(out, s8, sA, sg, sb, sr64, sr2048);
        if (!noLine) out = tint(out, a8, lA, lg, lb, lr64, lr2048);
        return true;
    });
}

// TintOneShadowRow for a row of whole groups of eight (a run's spans, not
// cut by an edge): sixteen at a time, and a last eight on 128-bit registers
// with the same operations, instead of an overlapping sixteen. Its own loop,
// so that GCC keeps everything in one body with the constants in registers.
inline void TintOneShadowEights(const TintOneConstants& under, const TintOneConstants& over, uint16_t* d,
                                const uint8_t* shadow, const uint8_t* a, int n) {
    const __m256i sA = under.A, sg = under.tg, sb = under.tb, sr64 = under.tr64, sr2048 = under.tr2048;
    const __m256i lA = over.A, lg = over.tg, lb = over.tb, lr64 = over.tr64, lr2048 = over.tr2048;
    const __m256i k32 = Set16(32), k63 = Set16(63), k31 = Set16(31);
    const __m128i zero8 = _mm_setzero_si128();
    auto tint = [=](__m256i D, __m128i a8, __m256i A, __m256i tg, __m256i tb, __m256i tr64, __m256i tr2048)
                    __attribute__((always_inline)) { return TintGroup(D, a8, A, tg, tb, tr64, tr2048, k32, k63, k31); };
    const int wide = n & ~15;
    for (int i = 0; i < wide; i += 16) {
        const __m128i s8 = LoadBytes16(shadow + i), a8 = LoadBytes16(a + i);
        // A group one of them leaves uncovered takes only the other's tint.
        const bool noShadow = _mm_movemask_epi8(_mm_cmpeq_epi8(s8, zero8)) == 0xFFFF;
        const bool noLine = _mm_movemask_epi8(_mm_cmpeq_epi8(a8, zero8)) == 0xFFFF;
        if (noShadow && noLine) continue;
        __m256i out = Load16(d + i);
        if (!noShadow) out = tint(out, s8, sA, sg, sb, sr64, sr2048);
        if (!noLine) out = tint(out, a8, lA, lg, lb, lr64, lr2048);
        Store16(d + i, out);
    }
    if (wide == n) return;
    // The last eight: the lower halves of the same registers.
    const __m128i s8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shadow + wide));
    const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + wide));
    const bool noShadow = _mm_cvtsi128_si64(s8) == 0, noLine = _mm_cvtsi128_si64(a8) == 0;
    if (noShadow && noLine) return;
    __m256i out = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + wide)));
    if (!noShadow) out = tint(out, s8, sA, sg, sb, sr64, sr2048);
    if (!noLine) out = tint(out, a8, lA, lg, lb, lr64, lr2048);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + wide), _mm256_castsi256_si128(out));
}

// The tint of one source colour at weight one (a covered pixel of alpha
// 32 in a colour of alpha 248 or more): TintGroup with w = 1, whose products
// are their first factors, and the red term's two constants summed once.
struct SolidTint {
    __m256i tg, tb, red;  // red: Tr << 11 less Tr << 6, modulo 2^16
    explicit SolidTint(const TintOneConstants& c)
        : tg(c.tg), tb(c.tb), red(_mm256_sub_epi16(c.tr2048, c.tr64)) {}
};

__attribute__((always_inline)) inline __m256i SolidTintGroup(__m256i D, __m256i tg, __m256i tb, __m256i red,
                                                             __m256i k63, __m256i k31, __m256i kRed) {
    const __m256i D5 = _mm256_srli_epi16(D, 5);
    const __m256i Dg = _mm256_and_si256(D5, k63), Db = _mm256_and_si256(D, k31);
    const __m256i g = _mm256_add_epi16(tg, _mm256_srai_epi16(_mm256_sub_epi16(Dg, tg), 5));
    const __m256i b = _mm256_add_epi16(tb, _mm256_srai_epi16(_mm256_sub_epi16(Db, tb), 5));
    // (x >> 11) << 11 of Pack565 is x with its low eleven bits cleared.
    const __m256i r = _mm256_and_si256(_mm256_add_epi16(D5, red), kRed);
    return _mm256_or_si256(r, _mm256_or_si256(_mm256_slli_epi16(g, 5), b));
}

// A row of whole groups of eight of a solid run: where a plane's alpha is
// 0 the pixel keeps its value (the reference's weight of 32), elsewhere it
// takes the tint at weight one.
inline void SolidShadowEights(const SolidTint& under, const SolidTint& over, uint16_t* d, const uint8_t* shadow,
                              const uint8_t* a, int n) {
    const __m256i sg = under.tg, sb = under.tb, sr = under.red;
    const __m256i lg = over.tg, lb = over.tb, lr = over.red;
    const __m256i k63 = Set16(63), k31 = Set16(31), kRed = Set16(0xF800);
    const __m128i zero8 = _mm_setzero_si128();
    auto group = [=](__m256i D, __m128i s8, __m128i a8) __attribute__((always_inline)) {
        const __m128i noShadow = _mm_cmpeq_epi8(s8, zero8), noLine = _mm_cmpeq_epi8(a8, zero8);
        D = _mm256_blendv_epi8(SolidTintGroup(D, sg, sb, sr, k63, k31, kRed), D, _mm256_cvtepi8_epi16(noShadow));
        return _mm256_blendv_epi8(SolidTintGroup(D, lg, lb, lr, k63, k31, kRed), D, _mm256_cvtepi8_epi16(noLine));
    };
    const int wide = n & ~15;
    // A group with nothing covered comes out as it was: tested for, it cost
    // more in branches than it saved (a name's groups are seldom empty).
    for (int i = 0; i < wide; i += 16) {
        const __m128i s8 = LoadBytes16(shadow + i), a8 = LoadBytes16(a + i);
        Store16(d + i, group(Load16(d + i), s8, a8));
    }
    if (wide == n) return;
    // The last eight: the lower halves of the same registers.
    const __m128i s8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shadow + wide));
    const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + wide));
    if (_mm_testz_si128(_mm_or_si128(s8, a8), _mm_or_si128(s8, a8))) return;
    const __m256i D = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + wide)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + wide), _mm256_castsi256_si128(group(D, s8, a8)));
}

}  // namespace

void Avx2TintOne(uint16_t* d, uint16_t s, const uint8_t* a, int n, uint32_t colour) {
    if (n < 16) return Sse2Kernels()->tintOne(d, s, a, n, colour);
    TintOneRow(TintOneConstants(s, colour), d, a, n);
}

void Avx2TintOneSpans(uint16_t* d, ptrdiff_t dStride, const uint8_t* a, ptrdiff_t aStride, const RowSpan* spans,
                      int count, uint16_t s, uint32_t colour) {
    const TintOneConstants c(s, colour);
    for (int k = 0; k < count; ++k) {
        const RowSpan& r = spans[k];
        uint16_t* row = d + r.row * dStride + r.begin;
        const uint8_t* alpha = a + r.row * aStride + r.begin;
        const int n = r.end - r.begin;
        if (n < 16)
            Sse2Kernels()->tintOne(row, s, alpha, n, colour);
        else
            TintOneRow(c, row, alpha, n);
    }
}

void Avx2TintOneShadowSpans(uint16_t* d, ptrdiff_t dStride, const uint8_t* shadow, const uint8_t* a, ptrdiff_t aStride,
                            const RowSpan* spans, int count, uint16_t s, uint32_t shadowColour, uint32_t colour) {
    const TintOneConstants under(s, shadowColour), over(s, colour);
    for (int k = 0; k < count; ++k) {
        const RowSpan& r = spans[k];
        const int n = r.end - r.begin;
        if (n > 0 && (n & 7) == 0)
            TintOneShadowEights(under, over, d + r.row * dStride + r.begin, shadow + r.row * aStride + r.begin,
                                a + r.row * aStride + r.begin, n);
        else if (n < 16)
            Sse2Kernels()->tintOneShadowSpans(d, dStride, shadow, a, aStride, &r, 1, s, shadowColour, colour);
        else
            TintOneShadowRow(under, over, d + r.row * dStride + r.begin, shadow + r.row * aStride + r.begin,
                             a + r.row * aStride + r.begin, n);
    }
}

void Avx2TintOneShadowSpansSolid(uint16_t* d, ptrdiff_t dStride, const uint8_t* shadow, const uint8_t* a,
                                 ptrdiff_t aStride, const RowSpan* spans, int count, uint16_t s, uint32_t shadowColour,
                                 uint32_t colour) {
    if ((shadowColour >> 24) < kSolidTintAlpha || (colour >> 24) < kSolidTintAlpha)
        return Avx2TintOneShadowSpans(d, dStride, shadow, a, aStride, spans, count, s, shadowColour, colour);
    const SolidTint under{TintOneConstants(s, shadowColour)}, over{TintOneConstants(s, colour)};
    for (int k = 0; k < count; ++k) {
        const RowSpan& r = spans[k];
        uint16_t* row = d + r.row * dStride + r.begin;
        const uint8_t* sa = shadow + r.row * aStride + r.begin;
        const uint8_t* la = a + r.row * aStride + r.begin;
        // Each pixel's result is its own: a span cut by an edge takes its
        // whole eights, then its last few pixels as a group of eight copied
        // aside, the missing ones uncovered (so nothing past the span is
        // read or written).
        const int eights = (r.end - r.begin) & ~7, rest = r.end - r.begin - eights;
        if (eights > 0) SolidShadowEights(under, over, row, sa, la, eights);
        if (rest > 0) {
            uint16_t pixels[8] = {};
            uint8_t shadowAlpha[8] = {}, lineAlpha[8] = {};
            for (int i = 0; i < rest; ++i) {
                pixels[i] = row[eights + i];
                shadowAlpha[i] = sa[eights + i];
                lineAlpha[i] = la[eights + i];
            }
            SolidShadowEights(under, over, pixels, shadowAlpha, lineAlpha, 8);
            for (int i = 0; i < rest; ++i) row[eights + i] = pixels[i];
        }
    }
}

}  // namespace kestrix

#else
#error "blend_avx2.cpp is built with AVX2 enabled"
#endif
