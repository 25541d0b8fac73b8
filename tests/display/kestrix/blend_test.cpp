// Blend arithmetic: the reference cases, and the vector kernels against the
// scalar reference on random pixels.
#include "display/kestrix/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kestrix {
namespace {

uint16_t Rgb(int r, int g, int b) { return static_cast<uint16_t>((r << 11) | (g << 5) | b); }

// Every vector set this build has and this processor runs.
std::vector<const BlendKernels*> VectorSets() {
    std::vector<const BlendKernels*> sets;
    for (const BlendKernels* k : {Sse2Kernels(), Avx2Kernels()})
        if (k) sets.push_back(k);
    return sets;
}

uint16_t CoverOne(uint16_t d, uint16_t s, uint8_t a, bool fade = false, uint32_t v = 255, bool scaledRed = false) {
    kScalarKernels.cover(&d, &s, &a, 1, fade, v, scaledRed);
    return d;
}

TEST(BlendTest, Cover) {
    EXPECT_EQ(CoverOne(0x1234, 0xABCD, 32), 0xABCD);
    EXPECT_EQ(CoverOne(0x1234, 0xABCD, 0), 0x1234);
    EXPECT_EQ(CoverOne(0x1234, 0xABCD, 0, false, 255, true), 0x1234);
    // Half alpha: green = Sg + floor((Dg - Sg) / 2).
    uint16_t out = CoverOne(Rgb(0, 10, 0), Rgb(0, 21, 0), 16);
    EXPECT_EQ((out >> 5) & 63, 21 + (-11 * 16 >> 5));
}

TEST(BlendTest, FadeOf255KeepsOneThirtySecond) {
    // v = 255: an opaque pixel gets alpha 31. Red comes from the 11-bit
    // red-green term: ((0 - 2047) * 1 + 0xFFFF) >> 11 = 31.
    uint16_t out = CoverOne(0, 0xFFFF, 32, true, 255);
    EXPECT_EQ(out >> 11, 31);
    EXPECT_EQ((out >> 5) & 63, 63 + ((0 - 63) * 1 >> 5));
    EXPECT_EQ(out & 31, 30);
    uint16_t half = CoverOne(Rgb(0, 0, 0), Rgb(0, 40, 0), 32, true, 0x80);
    EXPECT_EQ((half >> 5) & 63, 40 + ((0 - 40) * 16 >> 5));
}

TEST(BlendTest, Tint) {
    uint16_t d = 0, s = 0xFFFF;
    uint8_t a = 32;
    kScalarKernels.tint(&d, &s, &a, 1, 0xFF0000FF);
    EXPECT_EQ(d >> 11, 0);
    EXPECT_EQ((d >> 5) & 63, 0);
    EXPECT_EQ(d & 31, 29);
}

TEST(BlendTest, LightSaturates) {
    uint16_t d = 0, s = 0xFFFF;
    uint8_t a = 32;
    kScalarKernels.light(&d, &s, &a, 1, 255);
    EXPECT_EQ(d, Rgb(30, 61, 30));
    kScalarKernels.light(&d, &s, &a, 1, 255);
    EXPECT_EQ(d, 0xFFFF);
}

TEST(BlendTest, TintedLightAddsTheTintedSource) {
    uint16_t d = 0, s = 0xFFFF;
    uint8_t a = 32;
    kScalarKernels.tintLight(&d, &s, &a, 1, 0xFFFF0000);  // red only
    EXPECT_EQ((d >> 5) & 63, 0);
    EXPECT_EQ(d & 31, 0);
    EXPECT_EQ(d >> 11, (63 * 31 * 31) >> 11);
}

TEST(BlendTest, FillKeepsWhatTheAlphaLeaves) {
    uint16_t d = Rgb(31, 63, 31);
    kScalarKernels.fill(&d, 1, 0, 16);
    EXPECT_EQ(d, Rgb(15, 31, 15));
}

TEST(BlendTest, Converters) {
    uint16_t p = 0xFFFF, out16;
    uint32_t out32;
    kScalarKernels.to8888(&out32, &p, 1);
    EXPECT_EQ(out32, 0x00F8FCF8u);
    kScalarKernels.to555(&out16, &p, 1);
    EXPECT_EQ(out16, 0x7FFF);
    p = Rgb(1, 2, 3);
    kScalarKernels.to555(&out16, &p, 1);
    EXPECT_EQ(out16, (1 << 10) | (1 << 5) | 3);
}

// The vector kernels must give exactly the reference pixels for every mode,
// every alpha and every length (including the tails shorter than a group).
TEST(BlendTest, VectorKernelsMatchTheReference) {
    if (!HaveVectorKernels()) GTEST_SKIP() << "no vector kernels in this build";
    for (const BlendKernels* set : VectorSets()) {
    SCOPED_TRACE(set == Avx2Kernels() ? "AVX2" : "SSE2");
    const BlendKernels& fast = *set;
    std::mt19937 rng(1234);
    auto rnd = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (int round = 0; round < 3000; ++round) {
        int n = 1 + rnd(70);
        std::vector<uint16_t> s(n), d(n);
        std::vector<uint8_t> a(n + 8);
        int alphaKind = rnd(4);  // mixed, all 0, all 32, mixed with extremes
        for (int i = 0; i < n; ++i) {
            s[i] = static_cast<uint16_t>(rng());
            d[i] = static_cast<uint16_t>(rng());
            a[i] = alphaKind == 1 ? 0 : alphaKind == 2 ? 32 : alphaKind == 3 ? (rnd(2) ? 0 : 32) : rnd(33);
        }
        uint32_t colour = rng();
        uint32_t v = rnd(256);
        if (round % 7 == 0) colour |= 0xFF000000;
        auto d1 = d, d2 = d;
        int mode = round % 7;
        switch (mode) {
            case 0: kScalarKernels.cover(d1.data(), s.data(), a.data(), n, false, v, false);
                    fast.cover(d2.data(), s.data(), a.data(), n, false, v, false); break;
            case 1: kScalarKernels.cover(d1.data(), s.data(), a.data(), n, true, v, round & 8);
                    fast.cover(d2.data(), s.data(), a.data(), n, true, v, round & 8); break;
            case 2: kScalarKernels.tint(d1.data(), s.data(), a.data(), n, colour);
                    fast.tint(d2.data(), s.data(), a.data(), n, colour); break;
            case 3: kScalarKernels.tintLight(d1.data(), s.data(), a.data(), n, colour);
                    fast.tintLight(d2.data(), s.data(), a.data(), n, colour); break;
            case 4: kScalarKernels.light(d1.data(), s.data(), a.data(), n, v);
                    fast.light(d2.data(), s.data(), a.data(), n, v); break;
            case 5: {
                int a5 = static_cast<int>(rnd(32));
                kScalarKernels.fill(d1.data(), n, s[0], a5);
                fast.fill(d2.data(), n, s[0], a5);
                break;
            }
            case 6: {
                std::vector<uint16_t> o1(n), o2(n);
                std::vector<uint32_t> w1(n), w2(n);
                kScalarKernels.to555(o1.data(), s.data(), n);
                fast.to555(o2.data(), s.data(), n);
                kScalarKernels.to8888(w1.data(), s.data(), n);
                fast.to8888(w2.data(), s.data(), n);
                ASSERT_EQ(o1, o2);
                ASSERT_EQ(w1, w2);
                break;
            }
        }
        ASSERT_EQ(d1, d2) << "mode " << mode << " round " << round << " n " << n;
    }
    }
}

// The tint of one source colour is the tint of a source of that colour, in
// both kernel sets: lengths around the group of eight, every alpha pattern.
TEST(BlendTest, TintOfOneColourMatchesTheTintOfAConstantSource) {
    const int kLengths[] = {1, 3, 7, 8, 9, 15, 16, 24, 33, 64};
    const uint16_t kSources[] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x1234, 0x8410};
    const uint32_t kColours[] = {0xFFFFFFFF, 0xFF000000, 0xFFFD5B14, 0xFF4DC50B, 0x80FF00FF, 0x01FFFFFF, 0x00123456};
    std::mt19937 rng(99);
    std::vector<const BlendKernels*> sets{&kScalarKernels};
    for (const BlendKernels* k : VectorSets()) sets.push_back(k);
    for (int n : kLengths)
        for (int pattern = 0; pattern < 5; ++pattern)  // 0, 32, 0 or 32, any, the last pixel only
            for (uint16_t s : kSources)
                for (uint32_t colour : kColours) {
                    std::vector<uint16_t> d(n), src(n, s);
                    std::vector<uint8_t> a(n);
                    for (int i = 0; i < n; ++i) {
                        d[i] = static_cast<uint16_t>(rng());
                        a[i] = static_cast<uint8_t>(pattern == 0   ? 0
                                                    : pattern == 1 ? 32
                                                    : pattern == 2 ? (rng() % 2) * 32
                                                    : pattern == 3 ? rng() % 33
                                                                   : (i == n - 1 ? 32 : 0));
                    }
                    auto want = d;
                    kScalarKernels.tint(want.data(), src.data(), a.data(), n, colour);
                    for (const BlendKernels* k : sets) {
                        auto got = d;
                        k->tintOne(got.data(), s, a.data(), n, colour);
                        ASSERT_EQ(got, want) << "n " << n << " pattern " << pattern << " source " << s << " colour "
                                             << std::hex << colour << (k == &kScalarKernels ? " scalar" : " vector");
                    }
                }
}

TEST(BlendTest, VectorCoverOverEveryAlphaAndPixelPair) {
    if (!HaveVectorKernels()) GTEST_SKIP();
    // Every alpha against extreme and mid channel values, in groups of eight.
    const uint16_t values[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x7BEF, 0x1234};
    for (int alpha = 0; alpha <= 32; ++alpha)
        for (uint16_t sv : values) {
            uint16_t s[8], d1[8], d2[8];
            uint8_t a[8];
            for (int i = 0; i < 8; ++i) s[i] = sv, d1[i] = d2[i] = values[i], a[i] = static_cast<uint8_t>(alpha);
            for (bool scaledRed : {false, true}) {
                std::copy(std::begin(d1), std::end(d1), d2);
                uint16_t r1[8], r2[8];
                std::copy(std::begin(d1), std::end(d1), r1);
                std::copy(std::begin(d1), std::end(d1), r2);
                kScalarKernels.cover(r1, s, a, 8, false, 0, scaledRed);
                for (const BlendKernels* k : VectorSets()) {
                    std::copy(std::begin(d1), std::end(d1), r2);
                    k->cover(r2, s, a, 8, false, 0, scaledRed);
                    for (int i = 0; i < 8; ++i) ASSERT_EQ(r1[i], r2[i]) << alpha << " " << i;
                }
            }
        }
}


// The kernels of names and pictures (cover, fade, tint, one-colour tint) in
// every vector set against the reference: every length from 1 to 80 (short
// rows, whole groups and ragged ends of eight and of sixteen), rows starting
// at every place of a 32-byte line for target, source and alpha, the alpha
// patterns that take each shortcut (none covered, all covered, one pixel,
// either end) and random ones, and the fade values and colours at their ends.
TEST(BlendTest, EveryVectorSetMatchesTheReferenceOverLengthsPlacesAndAlphas) {
    const std::vector<const BlendKernels*> sets = VectorSets();
    ASSERT_FALSE(sets.empty()) << "x86-64 builds have the SSE2 set";
    const uint32_t kFades[] = {0, 1, 127, 128, 254, 255};
    const uint32_t kColours[] = {0xFFFFFFFF, 0xFF000000, 0x00FFFFFF, 0x80FD5B14, 0x01123456, 0xFF4DC50B};
    constexpr int kMax = 80, kSlack = 16;
    std::mt19937 rng(2024);
    alignas(32) uint16_t src[kMax + kSlack], base[kMax + kSlack], want[kMax + kSlack], got[kMax + kSlack];
    alignas(32) uint8_t alpha[kMax + kSlack + 16];
    auto fillAlpha = [&](uint8_t* a, int n, int pattern) {
        const int one = int(rng() % uint32_t(n));
        for (int i = 0; i < n; ++i)
            a[i] = static_cast<uint8_t>(pattern == 0   ? 0
                                        : pattern == 1 ? 32
                                        : pattern == 2 ? (i == one ? 1 + rng() % 32 : 0)
                                        : pattern == 3 ? (i == 0 || i == n - 1 ? 32 : 0)
                                        : pattern == 4 ? (rng() % 2) * 32
                                        : pattern == 5 ? (i < n / 2 ? 32 : 0)
                                                       : rng() % 33);
    };
    for (int n = 1; n <= kMax; ++n)
        for (int place = 0; place < kSlack; ++place)
            for (int pattern = 0; pattern < 7; ++pattern) {
                // Target, source and alpha rows start at different places.
                const int pd = place, ps = (place * 5 + pattern) % kSlack, pa = (place * 3 + n) % kSlack;
                for (int i = 0; i < kMax + kSlack; ++i) {
                    src[i] = static_cast<uint16_t>(rng());
                    base[i] = static_cast<uint16_t>(rng());
                }
                fillAlpha(alpha + pa, n, pattern);
                const uint32_t v = kFades[(n + place) % 6];
                const uint32_t colour = kColours[(n + pattern + place) % 6];
                const bool scaledRed = (n + place) % 2 == 0;
                for (int kernel = 0; kernel < 4; ++kernel) {
                    auto run = [&](const BlendKernels& k, uint16_t* d) {
                        switch (kernel) {
                            case 0: k.cover(d + pd, src + ps, alpha + pa, n, false, v, scaledRed); break;
                            case 1: k.cover(d + pd, src + ps, alpha + pa, n, true, v, scaledRed); break;
                            case 2: k.tint(d + pd, src + ps, alpha + pa, n, colour); break;
                            case 3: k.tintOne(d + pd, src[ps], alpha + pa, n, colour); break;
                        }
                    };
                    std::copy(std::begin(base), std::end(base), want);
                    run(kScalarKernels, want);
                    for (const BlendKernels* k : sets) {
                        std::copy(std::begin(base), std::end(base), got);
                        run(*k, got);
                        ASSERT_TRUE(std::equal(std::begin(want), std::end(want), got))
                            << (k == Avx2Kernels() ? "AVX2" : "SSE2") << " kernel " << kernel << " n " << n
                            << " place " << place << " pattern " << pattern << " v " << v << " colour " << std::hex
                            << colour;
                    }
                }
            }
}

// A whole picture in one call gives the rows of the row kernel: rows of
// every length to 80, strides of their own for target, source and alpha
// (rows packed tight and rows with gaps), plain and faded, in the reference
// set and every vector set, against the reference's cover row by row.
TEST(BlendTest, CoverOfManyRowsMatchesTheRowsOneByOne) {
    std::vector<const BlendKernels*> sets{&kScalarKernels};
    for (const BlendKernels* k : VectorSets()) sets.push_back(k);
    const uint32_t kFades[] = {0, 1, 128, 255};
    std::mt19937 rng(31337);
    for (int n = 1; n <= 80; ++n)
        for (int rows : {1, 2, 5})
            for (int gap = 0; gap < 3; ++gap) {
                const ptrdiff_t ds = n + gap * 7, ss = n + gap * 3 + 1, as = n + gap * 5;
                std::vector<uint16_t> base(size_t(ds * rows + 32)), src(size_t(ss * rows + 32));
                std::vector<uint8_t> alpha(size_t(as * rows + 32));
                for (auto& p : base) p = static_cast<uint16_t>(rng());
                for (auto& p : src) p = static_cast<uint16_t>(rng());
                const int pattern = (n + rows + gap) % 4;  // any, 0 or 32, all 32, all 0
                for (auto& p : alpha)
                    p = static_cast<uint8_t>(pattern == 0   ? rng() % 33
                                             : pattern == 1 ? (rng() % 2) * 32
                                             : pattern == 2 ? 32
                                                            : 0);
                for (bool fade : {false, true}) {
                    const uint32_t v = kFades[(n + gap) % 4];
                    auto want = base;
                    for (int r = 0; r < rows; ++r)
                        kScalarKernels.cover(want.data() + r * ds, src.data() + r * ss, alpha.data() + r * as, n, fade,
                                             v, false);
                    for (const BlendKernels* k : sets) {
                        auto got = base;
                        k->coverRows(got.data(), ds, src.data(), ss, alpha.data(), as, n, rows, fade, v);
                        ASSERT_EQ(got, want) << (k == &kScalarKernels ? "scalar" : k == Avx2Kernels() ? "AVX2" : "SSE2")
                                             << " n " << n << " rows " << rows << " gap " << gap << " fade " << fade
                                             << " v " << v;
                    }
                }
            }
}

// A glyph run's spans in one call give the one-colour tint of each span:
// spans of every length to 48 at any column, rows skipped and rows with two
// spans, in the reference set and every vector set.
TEST(BlendTest, TintOfOneColourOverSpansMatchesEachSpanAlone) {
    std::vector<const BlendKernels*> sets{&kScalarKernels};
    for (const BlendKernels* k : VectorSets()) sets.push_back(k);
    const uint32_t kColours[] = {0xFFFFFFFF, 0xFF000000, 0xFFFD5B14, 0x80FF00FF, 0x01FFFFFF, 0x00123456};
    std::mt19937 rng(8080);
    constexpr int kWidth = 120, kRows = 14;
    constexpr ptrdiff_t kStride = kWidth + 5, kAlphaStride = kWidth + 3;
    for (int round = 0; round < 400; ++round) {
        std::vector<RowSpan> spans;
        for (int row = 0; row < kRows; ++row) {
            if (rng() % 4 == 0) continue;  // a row with nothing covered
            const int n = 1 + int(rng() % 48), begin = int(rng() % uint32_t(kWidth / 2 - n + 48));
            spans.push_back({row, begin, begin + n});
            if (rng() % 5 == 0 && begin + n + 60 <= kWidth) spans.push_back({row, begin + n + 10, begin + n + 60});
        }
        std::vector<uint16_t> base(size_t(kStride * kRows));
        std::vector<uint8_t> alpha(size_t(kAlphaStride * kRows));
        for (auto& p : base) p = static_cast<uint16_t>(rng());
        for (auto& p : alpha) p = static_cast<uint8_t>(round % 3 == 0 ? (rng() % 2) * 32 : rng() % 33);
        const uint16_t source = static_cast<uint16_t>(rng());
        const uint32_t colour = kColours[round % 6];
        auto want = base;
        for (const RowSpan& r : spans)
            kScalarKernels.tintOne(want.data() + r.row * kStride + r.begin, source,
                                   alpha.data() + r.row * kAlphaStride + r.begin, r.end - r.begin, colour);
        for (const BlendKernels* k : sets) {
            auto got = base;
            k->tintOneSpans(got.data(), kStride, alpha.data(), kAlphaStride, spans.data(), int(spans.size()), source,
                            colour);
            ASSERT_EQ(got, want) << (k == &kScalarKernels ? "scalar" : k == Avx2Kernels() ? "AVX2" : "SSE2")
                                 << " round " << round;
        }
    }
}

// A line and its shadow in one pass against the shadow's spans and then the
// line's, each with the reference: every set, groups neither plane covers,
// one plane only, both, spans of 8 to 120 pixels and ragged lengths.
TEST(BlendTest, ShadowAndLineInOnePassMatchTheTwoPasses) {
    std::vector<const BlendKernels*> sets{&kScalarKernels};
    for (const BlendKernels* k : VectorSets()) sets.push_back(k);
    const uint32_t kColours[] = {0xFFFFFFFF, 0xFF000000, 0xFFFD5B14, 0x80FF00FF, 0x01FFFFFF, 0x00123456};
    std::mt19937 rng(4242);
    constexpr int kWidth = 128, kRows = 13;
    constexpr ptrdiff_t kStride = kWidth + 7, kAlphaStride = kWidth + 8;
    for (int round = 0; round < 600; ++round) {
        std::vector<RowSpan> spans;
        for (int row = 0; row < kRows; ++row) {
            if (rng() % 4 == 0) continue;
            const int n = round % 2 ? 8 * (1 + int(rng() % 15)) : 1 + int(rng() % 120);
            const int begin = int(rng() % uint32_t(kWidth - n + 1));
            spans.push_back({row, begin, begin + n});
        }
        std::vector<uint16_t> base(size_t(kStride * kRows));
        std::vector<uint8_t> shadow(size_t(kAlphaStride * kRows)), line(shadow.size());
        for (auto& p : base) p = static_cast<uint16_t>(rng());
        for (size_t i = 0; i < shadow.size(); ++i) {
            // Runs of empty groups, one plane alone, both.
            const bool quiet = (i / 8) % 3 == 0;
            shadow[i] = quiet || rng() % 3 == 0 ? 0 : static_cast<uint8_t>(round % 3 ? rng() % 33 : 32);
            line[i] = quiet || rng() % 2 == 0 ? 0 : static_cast<uint8_t>(round % 3 ? rng() % 33 : 32);
        }
        const uint16_t source = static_cast<uint16_t>(rng());
        const uint32_t under = kColours[round % 6], over = kColours[(round / 6) % 6];
        auto want = base;
        kScalarKernels.tintOneSpans(want.data(), kStride, shadow.data(), kAlphaStride, spans.data(), int(spans.size()),
                                    source, under);
        kScalarKernels.tintOneSpans(want.data(), kStride, line.data(), kAlphaStride, spans.data(), int(spans.size()),
                                    source, over);
        for (const BlendKernels* k : sets) {
            auto got = base;
            k->tintOneShadowSpans(got.data(), kStride, shadow.data(), line.data(), kAlphaStride, spans.data(),
                                  int(spans.size()), source, under, over);
            ASSERT_EQ(got, want) << (k == &kScalarKernels ? "scalar" : k == Avx2Kernels() ? "AVX2" : "SSE2")
                                 << " round " << round;
        }
    }
}

// A shadowed-span kernel of every set against two passes of the
// reference over every 16-bit target value: rows of each width, alphas
// from alphaAt(row, column, pass) for (shadow, line), a source per pass and
// each (shadow, line) colour pair.
using ShadowSpansKernel = void (*)(uint16_t*, ptrdiff_t, const uint8_t*, const uint8_t*, ptrdiff_t, const RowSpan*,
                                   int, uint16_t, uint32_t, uint32_t);
template <typename AlphaAt>
void ExpectShadowKernelIsTwoPasses(ShadowSpansKernel BlendKernels::*kernel, std::initializer_list<int> widths,
                                   const std::vector<uint16_t>& sources,
                                   const std::vector<std::pair<uint32_t, uint32_t>>& colours, AlphaAt alphaAt) {
    std::vector<const BlendKernels*> sets{&kScalarKernels};
    for (const BlendKernels* k : VectorSets()) sets.push_back(k);
    for (const int width : widths) {
        const int rows = (65536 + width - 1) / width;
        const ptrdiff_t stride = width, alphaStride = width + 8;
        std::vector<RowSpan> spans;
        for (int row = 0; row < rows; ++row) spans.push_back({row, 0, width});
        std::vector<uint16_t> base(size_t(stride) * size_t(rows));
        for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<uint16_t>(i);
        for (int pass = 0; pass < int(sources.size()); ++pass) {
            std::vector<uint8_t> shadow(size_t(alphaStride) * size_t(rows)), line(shadow.size());
            for (int row = 0; row < rows; ++row)
                for (int u = 0; u < width; ++u) {
                    const size_t at = size_t(row * alphaStride + u);
                    std::tie(shadow[at], line[at]) = alphaAt(row, row * width + u, pass);
                }
            const uint16_t source = sources[size_t(pass)];
            for (const auto& [under, over] : colours) {
                auto want = base;
                kScalarKernels.tintOneSpans(want.data(), stride, shadow.data(), alphaStride, spans.data(),
                                            int(spans.size()), source, under);
                kScalarKernels.tintOneSpans(want.data(), stride, line.data(), alphaStride, spans.data(),
                                            int(spans.size()), source, over);
                for (const BlendKernels* k : sets) {
                    auto got = base;
                    (k->*kernel)(got.data(), stride, shadow.data(), line.data(), alphaStride, spans.data(),
                                 int(spans.size()), source, under, over);
                    ASSERT_EQ(got, want) << (k == &kScalarKernels ? "scalar" : k == Avx2Kernels() ? "AVX2" : "SSE2")
                                         << " width " << width << " pass " << pass << " colours " << std::hex
                                         << under << " " << over;
                }
            }
        }
    }
}

// Rows of whole groups of eight (a run's spans away from the edges), every
// target value under every pairing of a set of alphas with the colours names
// and their shadows use: the vector sets against the reference's two passes.
TEST(BlendTest, ShadowedEightsMatchTheTwoPassesForEveryTarget) {
    const uint8_t kAlphas[] = {0, 1, 8, 16, 31, 32};
    constexpr int kPairs = 36;
    const uint16_t kSources[] = {0xFFFF, 0x0000, 0x7BEF};
    std::vector<uint16_t> sources;
    for (int pass = 0; pass < kPairs; ++pass) sources.push_back(kSources[pass % 3]);
    // Over the passes each target meets each pair; groups mix them.
    ExpectShadowKernelIsTwoPasses(&BlendKernels::tintOneShadowSpans, {8, 24, 40}, sources,
                                  {{0xFF000000, 0xFFFFFFFF}, {0xFF000000, 0xFFFF0000}, {0xFF000000, 0xFF00FF00},
                                   {0xFF000000, 0xFFF9CB2B}, {0xFFFFFFFF, 0xFF000080}, {0x80FF00FF, 0xFFAA0000}},
                                  [&](int, int pixel, int pass) {
                                      const int pair = (pixel + pass) % kPairs;
                                      return std::pair{kAlphas[pair / 6], kAlphas[pair % 6]};
                                  });
}

// The solid kernel (alphas 0 and 32, colours of alpha 248 or more) against
// the reference's two passes: every target value under every pairing of
// the two alphas, rows of whole groups of eight and rows cut by an edge
// (eights and a ragged end, or under eight), every colour alpha from 248
// up, and colours below it, which the kernel must hand to the general one.
TEST(BlendTest, SolidShadowedRowsMatchTheTwoPassesForEveryTarget) {
    const uint8_t kAlphas[] = {0, 32};
    constexpr int kPairs = 4;
    std::vector<std::pair<uint32_t, uint32_t>> colours{{0xFF000000, 0xFFFFFFFF}, {0xFF000000, 0xFFFD5B14},
                                                       {0xFFFFFFFF, 0xFF000080}, {0xFF000000, 0x80FFFFFF},
                                                       {0xF7000000, 0xFFFFFFFF}, {0x00000000, 0x00FFFFFF}};
    for (uint32_t alpha = kSolidTintAlpha; alpha <= 255; ++alpha)
        colours.push_back({alpha << 24 | 0x102030, (255 + kSolidTintAlpha - alpha) << 24 | 0xF9CB2B});
    // Over the passes each target meets each pair; groups mix them, and rows
    // leave one plane or both empty.
    ExpectShadowKernelIsTwoPasses(&BlendKernels::tintOneShadowSpansSolid, {8, 24, 40, 13, 31, 5},
                                  {0xFFFF, 0x0000, 0x7BEF, 0xF81F}, colours, [&](int row, int pixel, int pass) {
                                      const int pair = (pixel + pass) % kPairs;
                                      const uint8_t shadow = row % 8 == 3 || row % 8 == 6 ? 0 : kAlphas[pair / 2];
                                      const uint8_t line = row % 8 == 5 || row % 8 == 6 ? 0 : kAlphas[pair % 2];
                                      return std::pair{shadow, line};
                                  });
}

}  // namespace
}  // namespace kestrix
