// Eight pixels at a time with 16-bit lanes; every operation is the exact
// 16-bit counterpart of the scalar arithmetic (wrapping multiplies where the
// reference takes bits modulo 65,536, saturating adds where it clamps).
#include "display/kestrix/blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace kestrix {
namespace {

inline __m128i Load8(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store8(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Reads exactly eight bytes, so a group never looks past its own alphas, and widens them to 16-bit
// lanes by interleaving with zero.
inline __m128i LoadAlpha8(const uint8_t* a) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), _mm_setzero_si128());
}
// Nothing is masked here: r and b must already be within 0 to 31 and g within 0 to 63, or their
// bits spill into the neighbouring channel.
inline __m128i Pack565(__m128i r, __m128i g, __m128i b) {
    return _mm_or_si128(_mm_slli_epi16(r, 11), _mm_or_si128(_mm_slli_epi16(g, 5), b));
}

// Runs block(i, target, out) over the groups of eight pixels of a row,
// storing out where block answers true; block reads the target's pixels at
// target. A ragged end is the group of the last eight pixels, blended from
// the target as it was before any group was written: where it overlaps the
// group before, both give the same pixels, so nothing is blended twice and no
// pixel goes one at a time. Rows shorter than eight go to the reference.
template <class Block>
inline void Groups(uint16_t* d, int n, Block block) {
    // Whole groups need no saved copy, and n = 0 ends here without touching the row.
    if ((n & 7) == 0) {
        for (int i = 0; i < n; i += 8) {
            __m128i out;
            if (block(i, d + i, out)) Store8(d + i, out);
        }
        return;
    }
    alignas(16) uint16_t before[8];
    // Saved before the loop, which may overwrite some of these pixels. With n = 13 the loop writes
    // pixels 0 to 7 and the last group covers 5 to 12, so 5 to 7 must be read as they were. A
    // ragged row needs n of at least 8, or d + n - 8 would lie before its start.
    Store8(before, Load8(d + n - 8));
    for (int i = 0; i + 8 <= n; i += 8) {
        __m128i out;
        if (block(i, d + i, out)) Store8(d + i, out);
    }
    __m128i out;
    // The index n - 8 picks the alphas and sources that belong to the saved pixels, so the block
    // must depend on nothing but its index and target.
    if (block(n - 8, before, out)) Store8(d + n - 8, out);
}

// The values that stay the same for a whole blend, set up once so that CoverRows can reuse them
// for each of its rows.
struct CoverConstants {
    __m128i k32, k63, k31, vv, redMask;
    // Only the low 16 bits of v are kept, which is enough because the lane multiply keeps only the
    // low 16 bits of its product. The red mask clears the source's blue bits for scaledRed and
    // otherwise leaves the source whole, as sterm does in the reference.
    CoverConstants(uint32_t v, bool scaledRed)
        : k32(_mm_set1_epi16(32)), k63(_mm_set1_epi16(63)), k31(_mm_set1_epi16(31)),
          vv(_mm_set1_epi16(static_cast<short>(v & 0xFFFF))),
          redMask(_mm_set1_epi16(static_cast<short>(scaledRed ? 0xFFE0 : 0xFFFF))) {}
};

inline void CoverRow(const CoverConstants& c, uint16_t* d, const uint16_t* s, const uint8_t* a, int n, bool fade) {
    // Copied to locals so that the block captures the registers' values and not a reference to c.
    const __m128i k32 = c.k32, k63 = c.k63, k31 = c.k31, vv = c.vv, redMask = c.redMask;
    const __m128i zero = _mm_setzero_si128();
    Groups(d, n, [=](int i, const uint16_t* target, __m128i& out) {
        __m128i A = LoadAlpha8(a + i);
        // Matches the reference as long as alpha times v stays below 65,536; 32 * 256 = 8192 is
        // well inside that.
        if (fade) A = _mm_srli_epi16(_mm_mullo_epi16(A, vv), 8);
        // With all eight weights at 32 the blend would give the target back, so the store is
        // skipped.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(A, zero)) == 0xFFFF) return false;
        const __m128i S = Load8(s + i);
        // Alpha 32 makes w zero and the formulas below return the source unchanged, so it is
        // copied without reading the target. One differing lane sends the whole group through the
        // arithmetic.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(A, k32)) == 0xFFFF) {
            out = S;
            return true;
        }
        const __m128i D = Load8(target);
        const __m128i w = _mm_sub_epi16(k32, A);
        const __m128i Sg = _mm_and_si128(_mm_srli_epi16(S, 5), k63), Dg = _mm_and_si128(_mm_srli_epi16(D, 5), k63);
        const __m128i Sb = _mm_and_si128(S, k31), Db = _mm_and_si128(D, k31);
        // The differences may be negative, so this shift has to be the arithmetic one, which
        // rounds down like the reference's >> on int. With Sg = 1, Dg = 0 and w = 16 it gives 1 +
        // (-16 >> 5) = 0.
        const __m128i g = _mm_add_epi16(Sg, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(Dg, Sg), w), 5));
        const __m128i b = _mm_add_epi16(Sb, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(Db, Sb), w), 5));
        // The product can pass the signed 16-bit range (2047 * 32 = 65504), but only its low 16
        // bits matter: they are what the reference keeps with & 0xFFFF.
        const __m128i rt = _mm_mullo_epi16(_mm_sub_epi16(_mm_srli_epi16(D, 5), _mm_srli_epi16(S, 5)), w);
        // A logical shift, since the sum is an unsigned 16-bit value and a sign-filled red would
        // spoil the range Pack565 relies on.
        const __m128i r = _mm_srli_epi16(_mm_add_epi16(rt, _mm_and_si128(S, redMask)), 11);
        out = Pack565(r, g, b);
        return true;
    });
}

void Cover(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, bool fade, uint32_t v, bool scaledRed) {
    // Groups cannot take a ragged row this short, so the reference does it with the same result.
    if (n < 8) return kScalarKernels.cover(d, s, a, n, fade, v, scaledRed);
    CoverRow(CoverConstants(v, scaledRed), d, s, a, n, fade);
}

void CoverRows(uint16_t* d, ptrdiff_t dStride, const uint16_t* s, ptrdiff_t sStride, const uint8_t* a, ptrdiff_t aStride,
               int n, int rows, bool fade, uint32_t v) {
    if (n < 8) return kScalarKernels.coverRows(d, dStride, s, sStride, a, aStride, n, rows, fade, v);
    // Rows always use the unscaled red term, as the reference's CoverRows does.
    const CoverConstants c(v, false);
    for (int r = 0; r < rows; ++r, d += dStride, s += sStride, a += aStride) CoverRow(c, d, s, a, n, fade);
}

// The colour split as in the reference's Tint: eight bits of alpha, then red, green and blue cut
// to five, six and five bits, each repeated in every lane.
struct TintVec {
    __m128i A, tR, tG, tB;
    explicit TintVec(uint32_t c)
        : A(_mm_set1_epi16(static_cast<short>(c >> 24))),
          tR(_mm_set1_epi16(static_cast<short>(((c >> 16) & 255) >> 3))),
          tG(_mm_set1_epi16(static_cast<short>(((c >> 8) & 255) >> 2))),
          tB(_mm_set1_epi16(static_cast<short>((c & 255) >> 3))) {}
};

void TintBlend(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t colour) {
    if (n < 8) return kScalarKernels.tint(d, s, a, n, colour);
    const TintVec t(colour);
    const __m128i k32 = _mm_set1_epi16(32), k63 = _mm_set1_epi16(63), k31 = _mm_set1_epi16(31);
    const __m128i zero = _mm_setzero_si128();
    Groups(d, n, [=](int i, const uint16_t* target, __m128i& out) {
        // A full colour alpha of 255 on a plane alpha of 32 gives 8160 >> 8 = 31, so even the
        // strongest tint keeps a weight of 1 for the target. That is why there is no shortcut for
        // full cover here, unlike CoverRow.
        const __m128i A = _mm_srli_epi16(_mm_mullo_epi16(LoadAlpha8(a + i), t.A), 8);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(A, zero)) == 0xFFFF) return false;
        const __m128i S = Load8(s + i), D = Load8(target);
        const __m128i w = _mm_sub_epi16(k32, A);
        // Red is taken with green's top bit below it, six bits in all; the largest product, 63 *
        // 31 = 1953, fits a lane easily.
        const __m128i Tr = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(S, 10), t.tR), 6);
        const __m128i Tg = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(S, 5), k63), t.tG), 6);
        const __m128i Tb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(S, k31), t.tB), 5);
        const __m128i Dg = _mm_and_si128(_mm_srli_epi16(D, 5), k63), Db = _mm_and_si128(D, k31);
        const __m128i g = _mm_add_epi16(Tg, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(Dg, Tg), w), 5));
        const __m128i b = _mm_add_epi16(Tb, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(Db, Tb), w), 5));
        // The shift by 6 brings Tr to where red sits in D >> 5; the shift by 11 below puts it
        // where red sits in a whole pixel. Both terms must use the same Tr, or alpha 0 would no
        // longer return the target.
        const __m128i rt = _mm_mullo_epi16(_mm_sub_epi16(_mm_srli_epi16(D, 5), _mm_slli_epi16(Tr, 6)), w);
        const __m128i r = _mm_srli_epi16(_mm_add_epi16(rt, _mm_slli_epi16(Tr, 11)), 11);
        out = Pack565(r, g, b);
        return true;
    });
}

// What TintBlend works out for each pixel's source, done once in plain integers for a single
// source. For s = 0xFFFF and colour 0xFFFFFFFF, Tr, Tg and Tb are 30, 62 and 30.
struct TintOneConstants {
    __m128i A, tg, tb, tr64, tr2048;
    TintOneConstants(uint16_t s, uint32_t colour) {
        const int tR = ((colour >> 16) & 255) >> 3, tG = ((colour >> 8) & 255) >> 2, tB = (colour & 255) >> 3;
        const int Tr = ((s >> 10) * tR) >> 6, Tg = (((s >> 5) & 63) * tG) >> 6, Tb = ((s & 31) * tB) >> 5;
        A = _mm_set1_epi16(static_cast<short>(colour >> 24));
        tg = _mm_set1_epi16(static_cast<short>(Tg));
        tb = _mm_set1_epi16(static_cast<short>(Tb));
        tr64 = _mm_set1_epi16(static_cast<short>(Tr << 6));
        // 30 << 11 = 61440 turns negative as a short, but the lane's bits are the same and the
        // sums use it modulo 65,536.
        tr2048 = _mm_set1_epi16(static_cast<short>(Tr << 11));
    }
};

// The tint of one group of eight by one source colour, every constant passed
// by value so the rows below keep them all in registers.
__attribute__((always_inline)) inline __m128i TintGroup(__m128i D, __m128i a8, __m128i A, __m128i tg, __m128i tb,
                                                        __m128i tr64, __m128i tr2048, __m128i k32, __m128i k63,
                                                        __m128i k31, __m128i zero) {
    // Only the low eight bytes of a8 are used.
    const __m128i ap = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a8, zero), A), 8);
    const __m128i w = _mm_sub_epi16(k32, ap);
    const __m128i Dg = _mm_and_si128(_mm_srli_epi16(D, 5), k63), Db = _mm_and_si128(D, k31);
    const __m128i g = _mm_add_epi16(tg, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(Dg, tg), w), 5));
    const __m128i b = _mm_add_epi16(tb, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(Db, tb), w), 5));
    const __m128i rt = _mm_mullo_epi16(_mm_sub_epi16(_mm_srli_epi16(D, 5), tr64), w);
    const __m128i r = _mm_srli_epi16(_mm_add_epi16(rt, tr2048), 11);
    return Pack565(r, g, b);
}

inline void TintOneRow(const TintOneConstants& c, uint16_t* d, const uint8_t* a, int n) {
    const __m128i A = c.A, tg = c.tg, tb = c.tb, tr64 = c.tr64, tr2048 = c.tr2048;
    const __m128i k32 = _mm_set1_epi16(32), k63 = _mm_set1_epi16(63), k31 = _mm_set1_epi16(31);
    const __m128i zero = _mm_setzero_si128();
    Groups(d, n, [=](int i, const uint16_t* target, __m128i& out) {
        const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
        // The load clears the upper half of the register, so a full mask means that these eight
        // alphas are zero.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(a8, zero)) == 0xFFFF) return false;
        out = TintGroup(Load8(target), a8, A, tg, tb, tr64, tr2048, k32, k63, k31, zero);
        return true;
    });
}

// The shadow's tint, then the line's, on each group: TintOneRow's arithmetic
// twice over; a group one of them leaves uncovered takes only the other's
// (alpha 0 leaves a pixel as it is).
inline void TintOneShadowRow(const TintOneConstants& under, const TintOneConstants& over, uint16_t* d,
                             const uint8_t* shadow, const uint8_t* a, int n) {
    const __m128i sA = under.A, sg = under.tg, sb = under.tb, sr64 = under.tr64, sr2048 = under.tr2048;
    const __m128i lA = over.A, lg = over.tg, lb = over.tb, lr64 = over.tr64, lr2048 = over.tr2048;
    const __m128i k32 = _mm_set1_epi16(32), k63 = _mm_set1_epi16(63), k31 = _mm_set1_epi16(31);
    const __m128i zero = _mm_setzero_si128();
    auto tint = [=](__m128i D, __m128i a8, __m128i A, __m128i tg, __m128i tb, __m128i tr64, __m128i tr2048)
                    __attribute__((always_inline)) {
        return TintGroup(D, a8, A, tg, tb, tr64, tr2048, k32, k63, k31, zero);
    };
    // The overlap rule of Groups holds for the pair as well: both tints are worked out from the
    // saved target before anything is stored.
    Groups(d, n, [=](int i, const uint16_t* target, __m128i& out) __attribute__((always_inline)) {
        const __m128i s8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shadow + i));
        const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
        const bool noShadow = _mm_movemask_epi8(_mm_cmpeq_epi8(s8, zero)) == 0xFFFF;
        const bool noLine = _mm_movemask_epi8(_mm_cmpeq_epi8(a8, zero)) == 0xFFFF;
        if (noShadow && noLine) return false;
        out = Load8(target);
        if (!noShadow) out = tint(out, s8, sA, sg, sb, sr64, sr2048);
        // Works on the shadow's result, not on the target again, so the line lies on top.
        if (!noLine) out = tint(out, a8, lA, lg, lb, lr64, lr2048);
        return true;
    });
}

// The tint of one source colour: the tinted channels are the same for every
// pixel, so only the alpha and the target vary.
void TintOne(uint16_t* d, uint16_t s, const uint8_t* a, int n, uint32_t colour) {
    if (n < 8) return kScalarKernels.tintOne(d, s, a, n, colour);
    TintOneRow(TintOneConstants(s, colour), d, a, n);
}

void TintOneSpans(uint16_t* d, ptrdiff_t dStride, const uint8_t* a, ptrdiff_t aStride, const RowSpan* spans, int count,
                  uint16_t s, uint32_t colour) {
    // Built once for all the spans; only their position and alphas differ.
    const TintOneConstants c(s, colour);
    for (int k = 0; k < count; ++k) {
        const RowSpan& r = spans[k];
        uint16_t* row = d + r.row * dStride + r.begin;
        const uint8_t* alpha = a + r.row * aStride + r.begin;
        const int n = r.end - r.begin;
        // The row and alpha pointers are already moved to the span's start. An empty span also
        // goes this way and the reference's loop does nothing.
        if (n < 8)
            kScalarKernels.tintOne(row, s, alpha, n, colour);
        else
            TintOneRow(c, row, alpha, n);
    }
}

void TintOneShadowSpans(uint16_t* d, ptrdiff_t dStride, const uint8_t* shadow, const uint8_t* a, ptrdiff_t aStride,
                        const RowSpan* spans, int count, uint16_t s, uint32_t shadowColour, uint32_t colour) {
    const TintOneConstants under(s, shadowColour), over(s, colour);
    for (int k = 0; k < count; ++k) {
        const RowSpan& r = spans[k];
        const int n = r.end - r.begin;
        if (n < 8)
            kScalarKernels.tintOneShadowSpans(d, dStride, shadow, a, aStride, &r, 1, s, shadowColour, colour);
        else
            TintOneShadowRow(under, over, d + r.row * dStride + r.begin, shadow + r.row * aStride + r.begin,
                             a + r.row * aStride + r.begin, n);
    }
}

// The reference's additive tint, with the saturating unsigned add in place of Sat. For plane
// alphas up to 32, A is at most 31 and the products fit: 63 * 31 * 31 = 60543 for red, so only the
// add needs to clamp.
void TintLight(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t colour) {
    if (n < 8) return kScalarKernels.tintLight(d, s, a, n, colour);
    const TintVec t(colour);
    const __m128i k63 = _mm_set1_epi16(63), k31 = _mm_set1_epi16(31);
    const __m128i zero = _mm_setzero_si128();
    Groups(d, n, [=](int i, const uint16_t* target, __m128i& out) {
        const __m128i A = _mm_srli_epi16(_mm_mullo_epi16(LoadAlpha8(a + i), t.A), 8);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(A, zero)) == 0xFFFF) return false;
        const __m128i S = Load8(s + i), D = Load8(target);
        const __m128i r = _mm_srli_epi16(
            _mm_adds_epu16(D, _mm_mullo_epi16(_mm_mullo_epi16(_mm_srli_epi16(S, 10), t.tR), A)), 11);
        const __m128i sg = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(S, 5), k63), t.tG), 1);
        // Shifting D left by 5 pushes red out of the lane and leaves green on top, which is the
        // reference's (D * 32) & 0xFFFF.
        const __m128i g = _mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(D, 5), _mm_mullo_epi16(sg, A)), 10);
        const __m128i sb = _mm_slli_epi16(_mm_mullo_epi16(_mm_and_si128(S, k31), t.tB), 1);
        const __m128i b = _mm_srli_epi16(
            _mm_adds_epu16(_mm_slli_epi16(_mm_and_si128(D, k31), 11), _mm_mullo_epi16(sb, A)), 11);
        out = Pack565(r, g, b);
        return true;
    });
}

void Light(uint16_t* d, const uint16_t* s, const uint8_t* a, int n, uint32_t v) {
    if (n < 8) return kScalarKernels.light(d, s, a, n, v);
    const __m128i vv = _mm_set1_epi16(static_cast<short>(v & 0xFFFF));
    const __m128i k63 = _mm_set1_epi16(63), k31 = _mm_set1_epi16(31);
    const __m128i zero = _mm_setzero_si128();
    Groups(d, n, [=](int i, const uint16_t* target, __m128i& out) {
        const __m128i A = _mm_srli_epi16(_mm_mullo_epi16(LoadAlpha8(a + i), vv), 8);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(A, zero)) == 0xFFFF) return false;
        const __m128i S = Load8(s + i), D = Load8(target);
        // All of D is added to, so green and blue act as the fraction below red. The largest
        // product at alpha 32 is 2047 * 32 = 65504, still inside the lane.
        const __m128i r = _mm_srli_epi16(_mm_adds_epu16(D, _mm_mullo_epi16(_mm_srli_epi16(S, 5), A)), 11);
        const __m128i sg = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(S, 5), k63), 5);
        const __m128i g = _mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(D, 5), _mm_mullo_epi16(sg, A)), 10);
        const __m128i sb = _mm_slli_epi16(_mm_and_si128(S, k31), 6);
        // Blue is moved to the top five bits so that the add clamps at full blue; without the
        // mask, green would be shifted in with it.
        const __m128i b = _mm_srli_epi16(
            _mm_adds_epu16(_mm_slli_epi16(_mm_and_si128(D, k31), 11), _mm_mullo_epi16(sb, A)), 11);
        out = Pack565(r, g, b);
        return true;
    });
}

void Fill(uint16_t* d, int n, uint16_t colour, int a5) {
    if (n < 8) return kScalarKernels.fill(d, n, colour, a5);
    const __m128i k63 = _mm_set1_epi16(63), k31 = _mm_set1_epi16(31);
    const __m128i w = _mm_set1_epi16(static_cast<short>(32 - a5));
    const int Sr = colour >> 11, Sg = (colour >> 5) & 63, Sb = colour & 31;
    // The source's share is the same for every pixel and is rounded down on its own, before the
    // target's is added, to match the reference's two separate shifts.
    const __m128i sr = _mm_set1_epi16(static_cast<short>((Sr * a5) >> 5));
    const __m128i sg = _mm_set1_epi16(static_cast<short>((Sg * a5) >> 5));
    const __m128i sb = _mm_set1_epi16(static_cast<short>((Sb * a5) >> 5));
    // No alpha plane here, so the index is unused and each group is stored. For a5 from 0 to 32
    // nothing is negative, and logical shifts will do.
    Groups(d, n, [=](int, const uint16_t* target, __m128i& out) {
        const __m128i D = Load8(target);
        const __m128i r = _mm_add_epi16(sr, _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(D, 11), w), 5));
        const __m128i g =
            _mm_add_epi16(sg, _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(D, 5), k63), w), 5));
        const __m128i b = _mm_add_epi16(sb, _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(D, k31), w), 5));
        out = Pack565(r, g, b);
        return true;
    });
}

// Converts without blending, so the pixels left after the last whole group go straight to the
// reference, with no overlapping group.
void To555(uint16_t* out, const uint16_t* in, int n) {
    const __m128i hi = _mm_set1_epi16(static_cast<short>(0xFFE0)), lo = _mm_set1_epi16(31);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i p = Load8(in + i);
        // The mask also clears green's lowest bit, which the shift has moved into blue's top
        // place.
        Store8(out + i, _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 1), hi), _mm_and_si128(p, lo)));
    }
    if (i < n) kScalarKernels.to555(out + i, in + i, n - i);
}

void To8888(uint32_t* out, const uint16_t* in, int n) {
    const __m128i mr = _mm_set1_epi16(static_cast<short>(0xF800)), mg = _mm_set1_epi16(0x07E0),
                  mb = _mm_set1_epi16(0x001F);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i p = Load8(in + i);
        // low word of each result: green << 5 | blue << 3; high word: red >> 8
        __m128i low = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(p, mg), 5), _mm_slli_epi16(_mm_and_si128(p, mb), 3));
        __m128i high = _mm_srli_epi16(_mm_and_si128(p, mr), 8);
        // Interleaving puts low before high in memory, which on this little-endian platform makes
        // red bits 16 to 23 of each pixel. The low half gives the first four pixels and the high
        // half the next four; the top byte stays zero.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(low, high));
    }
    if (i < n) kScalarKernels.to8888(out + i, in + i, n - i);
}

// Filled by position like the scalar table, with one function again in both shadow slots.
const BlendKernels kSse2Kernels{Cover,  TintBlend, TintLight, Light,     Fill,
                                To555,  To8888,    TintOne,   CoverRows, TintOneSpans, TintOneShadowSpans,
                                TintOneShadowSpans};

}  // namespace

const BlendKernels* Sse2Kernels() { return &kSse2Kernels; }
bool HaveVectorKernels() { return true; }

}  // namespace kestrix

#else
namespace kestrix {
// Null tells FastKernels to fall back to the reference.
const BlendKernels* Sse2Kernels() { return nullptr; }
bool HaveVectorKernels() { return false; }
}  // namespace kestrix
#endif

namespace kestrix {

// Returns null if the AVX2 unit is not built in or the processor lacks AVX2. The answer is found
// on the first call and kept.
const BlendKernels* Avx2Kernels() {
#if defined(YX_KESTRIX_AVX2) && defined(__SSE2__)
    // Asked here, in a unit built for the baseline: nothing of the AVX2 unit
    // runs before the answer is known.
    static const BlendKernels* const set = []() -> const BlendKernels* {
        // Has to come before the query, which reads what this fills in; it matters when the first
        // call happens during static initialisation.
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2")) return nullptr;
        // Static, so the returned pointer stays valid. The modes without a wider version keep
        // their SSE2 functions, and the last slot has its own function for solid colours.
        static const BlendKernels widened{Avx2Cover,          Avx2Tint,           kSse2Kernels.tintLight,
                                          kSse2Kernels.light, kSse2Kernels.fill,  kSse2Kernels.to555,
                                          kSse2Kernels.to8888, Avx2TintOne,       Avx2CoverRows,
                                          Avx2TintOneSpans,   Avx2TintOneShadowSpans,
                                          Avx2TintOneShadowSpansSolid};
        return &widened;
    }();
    return set;
#else
    return nullptr;
#endif
}

// Tries the widest set first and ends at the scalar table, so there is always a set to return.
const BlendKernels& FastKernels() {
    if (const BlendKernels* k = Avx2Kernels()) return *k;
    if (const BlendKernels* k = Sse2Kernels()) return *k;
    return kScalarKernels;
}

}  // namespace kestrix

namespace kestrix {
namespace {
// Returns the pointer by reference so that UseKernels can replace it. Being a local static, it is
// set on first use and does not depend on the order in which other units are initialised.
const BlendKernels*& Active() {
    static const BlendKernels* active = &FastKernels();
    return active;
}
}  // namespace
const BlendKernels& ActiveKernels() { return *Active(); }
// Null goes back to the fastest set. Only the pointer is kept, so the table passed in must outlive
// its use.
void UseKernels(const BlendKernels* kernels) { Active() = kernels ? kernels : &FastKernels(); }
}  // namespace kestrix
