// The 2D display's blitters, text and present conversion, each beside
// pixman doing the same operation and memcpy of the same bytes.
//
// Arguments of the Kestrix cases: 0 scalar reference kernels, 1 fast kernels.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "display/kestrix/blend.h"
#include "display/kestrix/display_ddraw.h"

namespace {

using kestrix::CDisplayDDraw;

struct Scene {
    // The integers below are surface handles given out by this display and mean nothing to another
    // one.
    std::unique_ptr<CDisplayDDraw> display;
    int sprite[3] = {};   // 64 x 64 in formats 0, 1, 2 with alpha
    int opaque = 0;       // 64 x 64 fully opaque
    int screen[3] = {};   // 1024 x 768 in formats 0, 1, 2 with alpha
    // 1024 x 768 fully opaque, made in format 2 like the small opaque sprite.
    int screenOpaque = 0;
};

// Fills a new picture with colour ramps and, unless opaque, an alpha that runs through the range
// from clear to solid. The caller must destroy it.
Image* MakeImage(int w, int h, int format, bool opaque) {
    Image* img = CreateImage(w, h, format);
    uint8_t* p = ImagePixels(img);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The pixel at x 10, y 5 gets alpha 70 + 15 = 85, red 40, green 20 and blue 15.
            unsigned a = opaque ? 255 : static_cast<unsigned>((x * 7 + y * 3) % 256);
            unsigned r = x * 4 & 255, g = y * 4 & 255, b = (x + y) & 255;
            uint8_t* px = p + static_cast<size_t>(y) * img->pitch + x * ImageBytesPerPixel(format);
            if (format == 2) {
                // Format 2 is four bytes a pixel in the order blue, green, red, alpha.
                px[0] = static_cast<uint8_t>(b), px[1] = static_cast<uint8_t>(g), px[2] = static_cast<uint8_t>(r),
                px[3] = static_cast<uint8_t>(a);
            } else if (format == 1) {
                // Format 1 keeps the top four bits of each channel, alpha highest: the example
                // pixel becomes 0x5210, stored low byte first as 0x10, 0x52.
                unsigned v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
                px[0] = static_cast<uint8_t>(v), px[1] = static_cast<uint8_t>(v >> 8);
            } else {
                // Format 0 has one alpha bit, set from 128 up, and five bits a colour: the example
                // pixel, with alpha 85, becomes 0x1441 and its alpha bit is clear.
                unsigned v = (a >= 128 ? 0x8000 : 0) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                px[0] = static_cast<uint8_t>(v), px[1] = static_cast<uint8_t>(v >> 8);
            }
        }
    return img;
}

// Builds the display and its surfaces on the first call and hands the same scene to each later
// one. The cases call it before their timed loop, so the setup isn't measured, and what one case
// leaves on the display the next one finds.
Scene& TheScene() {
    static Scene s = [] {
        Scene scene;
        kestrix::ResetPixelGlyphs(YX_BENCH_GAME_DIR);
        scene.display = std::make_unique<CDisplayDDraw>("/nonexistent");
        scene.display->InitWindowed(nullptr, 1);
        for (int f = 0; f < 3; ++f) {
            Image* a = MakeImage(64, 64, f, false);
            // Only the handle is kept; the source picture is destroyed as soon as its surface is
            // made.
            scene.sprite[f] = scene.display->CreateSurfaceFromImage(a);
            DestroyImage(&a);
            Image* b = MakeImage(1024, 768, f, false);
            scene.screen[f] = scene.display->CreateSurfaceFromImage(b);
            DestroyImage(&b);
        }
        Image* o = MakeImage(64, 64, 2, true);
        scene.opaque = scene.display->CreateSurfaceFromImage(o);
        DestroyImage(&o);
        Image* so = MakeImage(1024, 768, 2, true);
        scene.screenOpaque = scene.display->CreateSurfaceFromImage(so);
        DestroyImage(&so);
        return scene;
    }();
    return s;
}

void UseKernels(const benchmark::State& state) {
    // Any argument other than 0 picks the fast kernels. The choice outlives the call, so the cases
    // using it pass null to kestrix::UseKernels when their loop ends.
    kestrix::UseKernels(state.range(0) ? &kestrix::FastKernels() : &kestrix::kScalarKernels);
}

// ---- Kestrix ----

void Blit(benchmark::State& state, bool full, int which, unsigned flags, unsigned colour) {
    Scene& s = TheScene();
    UseKernels(state);
    // which 0 to 2 is the format of the picture with alpha, and 3 is the opaque one; full chooses
    // between the screen-sized and the 64 x 64 surface.
    int handle = which == 3 ? (full ? s.screenOpaque : s.opaque) : (full ? s.screen[which] : s.sprite[which]);
    const int w = full ? 1024 : 64, h = full ? 768 : 64;
    for (auto _ : state) {
        // Nothing clears the back buffer between passes, so a blend works on what earlier passes
        // left there. The small sprite at 300, 200 lies wholly on the screen and isn't clipped.
        s.display->DrawSurface(full ? 0 : 300, full ? 0 : 200, handle, flags, colour);
        benchmark::ClobberMemory();
    }
    // Bytes are counted at two per destination pixel whatever the source format, 8192 for a 64 x
    // 64 draw. The pixman and memcpy cases count the same way, so the rates can be compared.
    state.SetBytesProcessed(state.iterations() * w * h * 2);
    state.SetItemsProcessed(state.iterations() * w * h);
    kestrix::UseKernels(nullptr);
}

void BM_Kestrix_Opaque64(benchmark::State& st) { Blit(st, false, 3, 0, 0xFFFFFFFF); }
void BM_Kestrix_Alpha0_64(benchmark::State& st) { Blit(st, false, 0, 0, 0xFFFFFFFF); }
void BM_Kestrix_Alpha1_64(benchmark::State& st) { Blit(st, false, 1, 0, 0xFFFFFFFF); }
void BM_Kestrix_Alpha2_64(benchmark::State& st) { Blit(st, false, 2, 0, 0xFFFFFFFF); }
// Fade and tint differ from the plain format 2 case only in the colour: 0x80 in the top byte
// halves the alpha, while 0xFF80C040 keeps it and scales red, green and blue by 128, 192 and 64
// out of 255.
void BM_Kestrix_Fade64(benchmark::State& st) { Blit(st, false, 2, 0, 0x80FFFFFF); }
void BM_Kestrix_Tint64(benchmark::State& st) { Blit(st, false, 2, 0, 0xFF80C040); }
void BM_Kestrix_Additive64(benchmark::State& st) { Blit(st, false, 2, 0x10, 0xFFFFFFFF); }
void BM_Kestrix_OpaqueFull(benchmark::State& st) { Blit(st, true, 3, 0, 0xFFFFFFFF); }
void BM_Kestrix_Alpha0_Full(benchmark::State& st) { Blit(st, true, 0, 0, 0xFFFFFFFF); }
void BM_Kestrix_Alpha1_Full(benchmark::State& st) { Blit(st, true, 1, 0, 0xFFFFFFFF); }
void BM_Kestrix_Alpha2_Full(benchmark::State& st) { Blit(st, true, 2, 0, 0xFFFFFFFF); }
void BM_Kestrix_TintFull(benchmark::State& st) { Blit(st, true, 2, 0, 0xFF80C040); }
void BM_Kestrix_AdditiveFull(benchmark::State& st) { Blit(st, true, 2, 0x10, 0xFFFFFFFF); }

void BM_Kestrix_Scaled64x2(benchmark::State& state) {
    Scene& s = TheScene();
    UseKernels(state);
    // The scale belongs to the shared display, so it is set back to 1 after the loop for the cases
    // that follow. At 2 the 64 x 64 sprite covers 128 x 128 pixels, which is what the counters
    // use.
    s.display->SetScale(2.0f, 2.0f);
    for (auto _ : state) {
        s.display->DrawSurface(300, 200, s.sprite[2], 0x400, 0xFFFFFFFF);
        benchmark::ClobberMemory();
    }
    s.display->SetScale(1.0f, 1.0f);
    state.SetBytesProcessed(state.iterations() * 128 * 128 * 2);
    state.SetItemsProcessed(state.iterations() * 128 * 128);
    kestrix::UseKernels(nullptr);
}

void BM_Kestrix_Text40(benchmark::State& state) {
    Scene& s = TheScene();
    UseKernels(state);
    // 20 double-byte characters: a 40-byte GBK line.
    std::string line;
    // Lead bytes cycle through 0xB0 to 0xB7 and trail bytes climb from 0xA1 to 0xB4, so all 20
    // characters are different.
    for (int i = 0; i < 20; ++i) line += static_cast<char>(0xB0 + i % 8), line += static_cast<char>(0xA1 + i);
    s.display->DrawText(10, 10, line.c_str(), 0xFFFFFFFF, 12, 0);  // builds the glyphs once
    for (auto _ : state) {
        s.display->DrawText(10, 10, line.c_str(), 0xFFFFE080, 12, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);
    kestrix::UseKernels(nullptr);
}

// 300 names over heads as the HUD draws them (12 px, a 300 x 12 box,
// centred at the bottom, a black shadow a pixel right and down) at places
// over the screen. First argument 0: each as two boxes; 1: in one call.
// Second argument: megabytes of other memory walked before each pass, as a
// frame's pictures leave the caches (0: names alone).
void BM_Kestrix_ShadowedNames(benchmark::State& state) {
    Scene& s = TheScene();
    // The first argument selects the way of drawing here, not the kernels, so the helper that
    // reads it as a kernel choice must not be used.
    kestrix::UseKernels(nullptr);
    struct Name {
        std::string text;
        int x, y;
        unsigned colour;
    };
    std::vector<Name> names;
    for (int i = 0; i < 300; ++i) {
        char text[32];
        // 玩家<n> and 山贼<n>
        std::snprintf(text, sizeof text, i % 2 ? "\xC9\xBD\xD4\xF4%d" : "\xCD\xE6\xBC\xD2%d", i * 2);
        // x runs from -120 to 779 and y from 0 to 739, so some boxes cross the left or right edge,
        // but the middle of each, at x + 150, stays on the screen. Name 3 lands at 171, 633. The
        // doubled index makes each text different.
        names.push_back({text, (i * 397) % 900 - 120, (i * 211) % 740, i % 2 ? 0xFFFD5B14u : 0xFFFFFFFFu});
    }
    const bool oneCall = state.range(0) == 1;
    // The argument is in units of 2^20 bytes: 2 gives 2097152 bytes, and 0 gives an empty buffer
    // that is never walked.
    std::vector<uint8_t> other(size_t(state.range(1)) << 20, 1);
    for (auto _ : state) {
        if (state.range(1)) {
            // The walk is kept out of the measured time; only its effect on the caches should
            // show. With 0 the timer is not paused at all.
            state.PauseTiming();
            // One write every 64 bytes touches each cache line of that size once, 32768 writes for
            // 2 megabytes.
            for (size_t i = 0; i < other.size(); i += 64) other[i] = uint8_t(other[i] + 1);
            benchmark::DoNotOptimize(other.data());
            state.ResumeTiming();
        }
        for (const Name& n : names) {
            if (oneCall) {
                s.display->DrawShadowedTextBox(n.x, n.y, 300, 12, n.text.c_str(), 12, 0, n.colour, 0xFF000000u, 9);
            } else {
                // The shadow must be drawn first, or it would cover the name.
                s.display->DrawTextBox(n.x + 1, n.y + 1, 300, 12, n.text.c_str(), 12, 0, 0xFF000000u, 9);
                s.display->DrawTextBox(n.x, n.y, 300, 12, n.text.c_str(), 12, 0, n.colour, 9);
            }
        }
        benchmark::ClobberMemory();
    }
    // An item is one name with its shadow, in both ways of drawing.
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

void BM_Kestrix_Present8888(benchmark::State& state) {
    Scene& s = TheScene();
    UseKernels(state);
    // The source is the back buffer as the earlier cases left it, so the pixels converted depend
    // on which cases ran.
    const kestrix::PixelBuffer& b = *s.display->BackBuffer()->Record();
    std::vector<uint32_t> out(1024 * 768);
    for (auto _ : state) {
        // Converts row by row, since rows are reached through Row(y), while the output is packed
        // at 1024 pixels a row.
        for (int y = 0; y < 768; ++y) kestrix::ActiveKernels().to8888(out.data() + y * 1024, b.Row(y), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the 16-bit source, not the 32-bit output; the pixman conversion does the same.
    state.SetBytesProcessed(state.iterations() * 1024 * 768 * 2);
    kestrix::UseKernels(nullptr);
}

// ---- pixman, the same operations on r5g6b5 ----

struct PixmanScene {
    // These vectors own the pixels. The pixman images below only point into them, so none may be
    // resized while its image is in use.
    std::vector<uint16_t> dst = std::vector<uint16_t>(1024 * 768);
    std::vector<uint32_t> sprite = std::vector<uint32_t>(64 * 64), screen = std::vector<uint32_t>(1024 * 768);
    std::vector<uint16_t> sprite4444 = std::vector<uint16_t>(64 * 64), screen4444 = std::vector<uint16_t>(1024 * 768);
    std::vector<uint16_t> sprite1555 = std::vector<uint16_t>(64 * 64), screen1555 = std::vector<uint16_t>(1024 * 768);
    pixman_image_t *d, *s64, *sFull, *s64_4444, *sFull_4444, *s64_1555, *sFull_1555;
    PixmanScene() {
        // The multiplier scatters the bits, and the forced top bit keeps alpha at 128 or more: i =
        // 1 gives 0x809E3779.
        for (size_t i = 0; i < sprite.size(); ++i) sprite[i] = 0x80000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        // Without the forced bit the alpha of the full-screen picture takes low values too.
        for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint32_t>(i * 2654435761u);
        // Both 16-bit pictures take the same low half of the 32-bit pixel and differ only in how
        // pixman reads it: 0x3779 has alpha 3 of 15 as 4444, but is fully clear as 1555.
        for (size_t i = 0; i < sprite4444.size(); ++i) sprite4444[i] = static_cast<uint16_t>(sprite[i]), sprite1555[i] = static_cast<uint16_t>(sprite[i]);
        for (size_t i = 0; i < screen4444.size(); ++i) screen4444[i] = static_cast<uint16_t>(screen[i]), screen1555[i] = static_cast<uint16_t>(screen[i]);
        // The last argument is the row length in bytes, not pixels: 1024 x 2 = 2048 here, 64 x 4 =
        // 256 for the 32-bit sprite.
        d = pixman_image_create_bits(PIXMAN_r5g6b5, 1024, 768, reinterpret_cast<uint32_t*>(dst.data()), 2048);
        s64 = pixman_image_create_bits(PIXMAN_a8r8g8b8, 64, 64, sprite.data(), 256);
        sFull = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 768, screen.data(), 4096);
        s64_4444 = pixman_image_create_bits(PIXMAN_a4r4g4b4, 64, 64, reinterpret_cast<uint32_t*>(sprite4444.data()), 128);
        sFull_4444 = pixman_image_create_bits(PIXMAN_a4r4g4b4, 1024, 768, reinterpret_cast<uint32_t*>(screen4444.data()), 2048);
        s64_1555 = pixman_image_create_bits(PIXMAN_a1r5g5b5, 64, 64, reinterpret_cast<uint32_t*>(sprite1555.data()), 128);
        sFull_1555 = pixman_image_create_bits(PIXMAN_a1r5g5b5, 1024, 768, reinterpret_cast<uint32_t*>(screen1555.data()), 2048);
    }
};

// Built on the first call and shared by the pixman cases, so a property set on one of its images
// stays until it is set back.
PixmanScene& Pix() {
    static PixmanScene p;
    return p;
}

void PixBlit(benchmark::State& state, pixman_op_t op, pixman_image_t* src, pixman_image_t* mask, int w, int h) {
    PixmanScene& p = Pix();
    for (auto _ : state) {
        // Places the small sprite at 300, 200 and the full picture at 0, 0, as the Kestrix cases
        // do. A null mask means the source is used as it is.
        pixman_image_composite32(op, src, mask, p.d, 0, 0, 0, 0, w == 64 ? 300 : 0, h == 64 ? 200 : 0, w, h);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * w * h * 2);
    state.SetItemsProcessed(state.iterations() * w * h);
}

pixman_image_t* Solid(uint32_t argb) {
    // pixman takes 16 bits a channel in the order red, green, blue, alpha. Multiplying by 257
    // repeats the byte, so 255 becomes 65535 and 0x80 becomes 0x8080.
    pixman_color_t c{static_cast<uint16_t>(((argb >> 16) & 255) * 257), static_cast<uint16_t>(((argb >> 8) & 255) * 257),
                     static_cast<uint16_t>((argb & 255) * 257), static_cast<uint16_t>((argb >> 24) * 257)};
    return pixman_image_create_solid_fill(&c);
}

// SRC replaces the destination without blending, so the alpha in this picture plays no part.
void BM_Pixman_Opaque64(benchmark::State& st) { PixBlit(st, PIXMAN_OP_SRC, Pix().s64, nullptr, 64, 64); }
void BM_Pixman_Alpha0_64(benchmark::State& st) { PixBlit(st, PIXMAN_OP_OVER, Pix().s64_1555, nullptr, 64, 64); }
void BM_Pixman_Alpha1_64(benchmark::State& st) { PixBlit(st, PIXMAN_OP_OVER, Pix().s64_4444, nullptr, 64, 64); }
void BM_Pixman_Alpha2_64(benchmark::State& st) { PixBlit(st, PIXMAN_OP_OVER, Pix().s64, nullptr, 64, 64); }
void BM_Pixman_Fade64(benchmark::State& st) {
    // Without component alpha a mask contributes only its own alpha, here 0x80, and its colour
    // bytes are not used.
    static pixman_image_t* m = Solid(0x80FFFFFF);
    PixBlit(st, PIXMAN_OP_OVER, Pix().s64, m, 64, 64);
}
void BM_Pixman_Tint64(benchmark::State& st) {
    // Component-alpha mask: the source multiplied per channel by the colour.
    static pixman_image_t* m = [] {
        pixman_image_t* i = Solid(0xFF80C040);
        pixman_image_set_component_alpha(i, 1);
        return i;
    }();
    PixBlit(st, PIXMAN_OP_OVER, Pix().s64, m, 64, 64);
}
// ADD sums each channel and stops at its maximum instead of wrapping.
void BM_Pixman_Additive64(benchmark::State& st) { PixBlit(st, PIXMAN_OP_ADD, Pix().s64, nullptr, 64, 64); }
void BM_Pixman_OpaqueFull(benchmark::State& st) { PixBlit(st, PIXMAN_OP_SRC, Pix().sFull, nullptr, 1024, 768); }
void BM_Pixman_Alpha0_Full(benchmark::State& st) { PixBlit(st, PIXMAN_OP_OVER, Pix().sFull_1555, nullptr, 1024, 768); }
void BM_Pixman_Alpha1_Full(benchmark::State& st) { PixBlit(st, PIXMAN_OP_OVER, Pix().sFull_4444, nullptr, 1024, 768); }
void BM_Pixman_Alpha2_Full(benchmark::State& st) { PixBlit(st, PIXMAN_OP_OVER, Pix().sFull, nullptr, 1024, 768); }
void BM_Pixman_TintFull(benchmark::State& st) {
    // The mask is made once, before the timed loop, and kept for later runs of this case.
    static pixman_image_t* m = [] {
        pixman_image_t* i = Solid(0xFF80C040);
        pixman_image_set_component_alpha(i, 1);
        return i;
    }();
    PixBlit(st, PIXMAN_OP_OVER, Pix().sFull, m, 1024, 768);
}
void BM_Pixman_AdditiveFull(benchmark::State& st) { PixBlit(st, PIXMAN_OP_ADD, Pix().sFull, nullptr, 1024, 768); }

void BM_Pixman_Scaled64x2(benchmark::State& state) {
    PixmanScene& p = Pix();
    pixman_transform_t t;
    // A pixman transform maps destination to source, so doubling needs 0.5: destination pixel 127
    // reads source pixel 63.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(p.s64, &t);
    pixman_image_set_filter(p.s64, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, p.s64, nullptr, p.d, 0, 0, 0, 0, 300, 200, 128, 128);
        benchmark::ClobberMemory();
    }
    // The sprite is shared, so the transform has to go before another case draws it. The nearest
    // filter may stay, as it picks the same pixels at 1:1.
    pixman_image_set_transform(p.s64, nullptr);
    state.SetBytesProcessed(state.iterations() * 128 * 128 * 2);
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}

void BM_Pixman_Text40(benchmark::State& state) {
    // 20 glyphs of 12 x 12 a8 masks through a solid colour: the same work.
    PixmanScene& p = Pix();
    // Rows are 16 bytes long with 12 used. Each pixel has coverage 0xC0, so all of them are
    // blended and none is skipped as empty or copied as full.
    static std::vector<uint8_t> glyph(16 * 12, 0xC0);
    static pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, 12, 12, reinterpret_cast<uint32_t*>(glyph.data()), 16);
    static pixman_image_t* colour = Solid(0xFFFFE080);
    for (auto _ : state) {
        // The glyphs stand 12 pixels apart from x = 10, so the last one ends at 250. An item is
        // one glyph, as in the Kestrix text case.
        for (int i = 0; i < 20; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, colour, mask, p.d, 0, 0, 0, 0, 10 + 12 * i, 10, 12, 12);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

void BM_Pixman_Present8888(benchmark::State& state) {
    PixmanScene& p = Pix();
    static std::vector<uint32_t> out(1024 * 768);
    // The image points into the static buffer above, so both must live equally long; x8 means that
    // the top byte carries no alpha.
    static pixman_image_t* o = pixman_image_create_bits(PIXMAN_x8r8g8b8, 1024, 768, out.data(), 4096);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, p.d, nullptr, o, 0, 0, 0, 0, 0, 0, 1024, 768);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 768 * 2);
}

// ---- memcpy of the same bytes ----

void Memcpy(benchmark::State& state, int w, int h) {
    static std::vector<uint16_t> a(1024 * 768), b(1024 * 768);
    for (auto _ : state) {
        // Copies w pixels of two bytes and then steps a whole 1024-pixel row, so the 64-pixel case
        // touches 128 bytes in every 2048, as a sprite drawn to the screen does.
        for (int y = 0; y < h; ++y) std::memcpy(b.data() + y * 1024, a.data() + y * 1024, static_cast<size_t>(w) * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * w * h * 2);
}
void BM_Memcpy_64(benchmark::State& st) { Memcpy(st, 64, 64); }
// Matches the area that the doubled 64 x 64 sprite covers.
void BM_Memcpy_Scaled128(benchmark::State& st) { Memcpy(st, 128, 128); }
void BM_Memcpy_Full(benchmark::State& st) { Memcpy(st, 1024, 768); }

}  // namespace

// Registers a case twice, so its results appear as name/0 for the scalar kernels and name/1 for
// the fast ones. A case registered this way must read range(0) as the kernel choice.
#define KESTRIX(name) BENCHMARK(name)->Arg(0)->Arg(1)
KESTRIX(BM_Kestrix_Opaque64);
KESTRIX(BM_Kestrix_Alpha0_64);
KESTRIX(BM_Kestrix_Alpha1_64);
KESTRIX(BM_Kestrix_Alpha2_64);
KESTRIX(BM_Kestrix_Fade64);
KESTRIX(BM_Kestrix_Tint64);
KESTRIX(BM_Kestrix_Additive64);
KESTRIX(BM_Kestrix_OpaqueFull);
KESTRIX(BM_Kestrix_Alpha0_Full);
KESTRIX(BM_Kestrix_Alpha1_Full);
KESTRIX(BM_Kestrix_Alpha2_Full);
KESTRIX(BM_Kestrix_TintFull);
KESTRIX(BM_Kestrix_AdditiveFull);
KESTRIX(BM_Kestrix_Scaled64x2);
KESTRIX(BM_Kestrix_Text40);
KESTRIX(BM_Kestrix_Present8888);
// Runs all six pairs of drawing way and megabytes. It stays outside the macro because its first
// argument has another meaning.
BENCHMARK(BM_Kestrix_ShadowedNames)->ArgsProduct({{0, 1}, {0, 2, 8}});
// The pixman and memcpy cases take no argument and run once each, as the kernel choice doesn't
// touch them.
BENCHMARK(BM_Pixman_Opaque64);
BENCHMARK(BM_Pixman_Alpha0_64);
BENCHMARK(BM_Pixman_Alpha1_64);
BENCHMARK(BM_Pixman_Alpha2_64);
BENCHMARK(BM_Pixman_Fade64);
BENCHMARK(BM_Pixman_Tint64);
BENCHMARK(BM_Pixman_Additive64);
BENCHMARK(BM_Pixman_OpaqueFull);
BENCHMARK(BM_Pixman_Alpha0_Full);
BENCHMARK(BM_Pixman_Alpha1_Full);
BENCHMARK(BM_Pixman_Alpha2_Full);
BENCHMARK(BM_Pixman_TintFull);
BENCHMARK(BM_Pixman_AdditiveFull);
BENCHMARK(BM_Pixman_Scaled64x2);
BENCHMARK(BM_Pixman_Text40);
BENCHMARK(BM_Pixman_Present8888);
BENCHMARK(BM_Memcpy_64);
BENCHMARK(BM_Memcpy_Scaled128);
BENCHMARK(BM_Memcpy_Full);
BENCHMARK_MAIN();
