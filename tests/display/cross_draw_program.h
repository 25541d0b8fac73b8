#pragma once
// The cross-library draw program: one table of display calls drawn by the
// 2D display and by an accelerated display, compared pixel by pixel. The 2D
// back buffer is 5-6-5; the GL picture is read at 8 bits and cut down to the
// precision the case names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "display/kestrix/display_ddraw.h"
#include "tests/display/osprix/osprix_test_util.h"

namespace crossdraw {

using osprix::test::ImageHolder;

constexpr int kW = 160, kH = 96;

// The pictures every case may draw, made alike on both displays.
struct Pictures {
    int sprite8888 = 0, sprite1555 = 0, sprite4444 = 0, wide = 0;
};

void FillPictures(IDisplay& d, Pictures& p) {
    ImageHolder a(16, 12, kImage8888), b(16, 12, kImage1555), c(16, 12, kImage4444), w(64, 8, kImage8888);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t r = x * 16, g = y * 20, bl = 255 - x * 12;
            const uint32_t alpha = (x + y) % 5 == 0 ? 0 : 255;
            a.Set32(x, y, (alpha << 24) | (r << 16) | (g << 8) | bl);
            b.Set16(x, y, static_cast<uint16_t>(((x + y) % 5 == 0 ? 0 : 0x8000) | ((r >> 3) << 10) | ((g >> 3) << 5) |
                                                (bl >> 3)));
            c.Set16(x, y, static_cast<uint16_t>(((x + y) % 5 == 0 ? 0 : 0xF000) | ((r >> 4) << 8) | ((g >> 4) << 4) |
                                                (bl >> 4)));
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) w.Set32(x, y, 0xFF000000u | (x * 4) << 16 | (y * 30) << 8 | 0x40);
    p.sprite8888 = d.CreateSurfaceFromImage(a.image);
    p.sprite1555 = d.CreateSurfaceFromImage(b.image);
    p.sprite4444 = d.CreateSurfaceFromImage(c.image);
    p.wide = d.CreateSurfaceFromImage(w.image);
}

// Bits kept of red, green and blue, and the difference allowed after that.
struct Precision {
    int red, green, blue;
    int tolerance;       // red and blue
    int greenTolerance;
};
constexpr Precision k565Exact{5, 6, 5, 0, 0};
constexpr Precision k565Near{5, 6, 5, 1, 2};
constexpr Precision k555Exact{5, 5, 5, 0, 0};

struct Case {
    const char* name;
    Precision precision;
    std::function<void(IDisplay&, const Pictures&)> draw;
    bool sameCoverage = true;  // which pixels changed agrees exactly
    bool merlix = true;        // drawn alike by the Direct3D-shaped display too
    bool fixedFunction = true; // drawn alike by GL's own blending too (without the blend program)
    bool osprix = true;        // drawn alike by the OpenGL display
};

// Pixel-font text of one size and style, opaque and half covering.
inline Case PixelText(int size, int style, bool gl = true) {
    static std::string names[2][3];
    std::string& name = names[size == 16][style];
    name = "pixel text " + std::to_string(size) + " style " + std::to_string(style);
    return {name.c_str(), k565Near,
            [size, style](IDisplay& d, const Pictures&) {
                d.SetFont(style);
                d.DrawText(2, 2, "Ab\xB0\xA1\xC4\xE3 7x", 0xFFFFE080, size, 0);
                d.DrawText(2, 40, "\xC4\xE3\xBA\xC3", 0x80FFFFFF, size, 0);
                d.SetFont(0);
            },
            true, gl, true, gl};
}

const Case kCases[] = {
    {"fills", k565Near,
     [](IDisplay& d, const Pictures&) {
         d.FillRect(4, 4, 30, 20, 0xFFC08020);
         d.FillRect(40, 4, 1, 1, 0xFFFFFFFF);
         d.FillRect(44, 4, 7, 1, 0xFF20FF20);
         d.FillRect(150, 90, 40, 40, 0xFF2040FF);  // over the edge
     }},
    {"outlines and pixels", k565Near,
     [](IDisplay& d, const Pictures&) {
         d.DrawRect(4, 4, 40, 14, 0xFFFFFF00);
         d.DrawRect(50, 4, 1, 9, 0xFFFFFFFF);
         d.DrawRect(54, 4, 9, 1, 0xFFFFFFFF);
         d.DrawRect(70, 4, 3, 3, 0xFF00FFFF);
         for (int i = 0; i < 8; ++i) d.DrawPixel(4 + i * 3, 30, 0xFFFF80FF);
         d.DrawPixel(5, 5 + 40, 0xFFFFFFFF);
     }},
    {"lines", k565Near,
     [](IDisplay& d, const Pictures&) {
         d.DrawLine(10, 10, 70, 30, 0xFFFF0000);
         d.DrawLine(70, 40, 10, 60, 0xFF00FF00);
         d.DrawLine(80, 10, 82, 70, 0xFF00FFFF);
         d.DrawLine(100, 70, 96, 10, 0xFFFFFF00);
         d.DrawLine(110, 20, 150, 20, 0xFFFFFFFF);
         d.DrawLine(120, 80, 120, 30, 0xFFFF00FF);
         d.DrawLine(130, 30, 150, 50, 0xFF8080FF);
         d.DrawLine(-20, 90, 200, 85, 0xFFFFFFFF);
     }},
    {"blended", k565Near,
     [](IDisplay& d, const Pictures&) {
         d.FillRect(0, 0, 160, 96, 0xFF305070);
         d.FillRect(4, 4, 60, 40, 0x80FF8020);
         d.FillRect(30, 20, 60, 40, 0x4020A0FF);
         d.DrawLine(10, 60, 150, 80, 0xC0FFFFFF);
         d.DrawRect(100, 4, 50, 30, 0x90FFFF00);
         d.DrawPixel(150, 50, 0x80FFFFFF);
     }},
    {"sprites 8888", k565Exact,
     [](IDisplay& d, const Pictures& p) {
         d.DrawSurface(4, 4, p.sprite8888, 0, kNoTint);
         d.DrawSurface(30, 4, p.sprite8888, kDrawMirror, kNoTint);
         d.DrawSurface(60, 4, p.wide, 0, kNoTint);
         d.DrawSurface(60, 20, p.wide, kDrawMirror, kNoTint);
         d.DrawSurface(-6, 60, p.sprite8888, 0, kNoTint);
         d.DrawSurface(150, 88, p.sprite8888, 0, kNoTint);
         d.SetPivot(8, 6);
         d.DrawSurface(40, 40, p.sprite8888, 0, kNoTint);
         d.DrawSurface(70, 40, p.sprite8888, kDrawMirror, kNoTint);
         d.SetPivot(0, 0);
     }},
    {"sprites 1555", k555Exact,
     [](IDisplay& d, const Pictures& p) {
         d.DrawSurface(4, 4, p.sprite1555, 0, kNoTint);
         d.DrawSurface(30, 4, p.sprite1555, kDrawMirror, kNoTint);
     }},
    // The 2D display widens 4-bit channels by shifting and keeps alpha 15 a
    // shade short of opaque: the GL displays tint 4-4-4-4 pictures to match.
    {"sprites 4444", k565Near,
     [](IDisplay& d, const Pictures& p) {
         d.DrawSurface(4, 4, p.sprite4444, 0, kNoTint);
         d.DrawSurface(30, 4, p.sprite4444, kDrawMirror, kNoTint);
         d.FillRect(0, 40, 160, 56, 0xFF6090C0);
         d.DrawSurface(4, 44, p.sprite4444, 0, kNoTint);
         d.DrawSurface(30, 44, p.sprite4444, 0, 0x80FFFFFF);
         d.DrawSurface(56, 44, p.sprite4444, kDrawMirror, 0xC0FFFFFF);
     }},
    // A tint other than white: the 2D display multiplies by the tint cut to
    // 5 bits (green 6) over 32 (64), so even a full channel takes 1/32 off.
    {"tinted sprites", k565Near,
     [](IDisplay& d, const Pictures& p) {
         d.FillRect(0, 0, 160, 96, 0xFF6090C0);
         d.DrawSurface(4, 4, p.sprite8888, 0, 0xFFFFFFFE);
         d.DrawSurface(30, 4, p.sprite1555, 0, 0xFFC08040);
         d.DrawSurface(56, 4, p.sprite8888, 0, 0x80FF40FF);
         d.DrawSurface(82, 4, p.wide, 0, 0xFFFFFF00);
         d.DrawSurface(4, 44, p.sprite4444, 0, 0xFFFF8080);
         d.DrawSurface(30, 44, p.sprite4444, kDrawMirror, 0xC0FFFFFE);
     }},
    // Light adds as the 2D display adds it: the tint cut to 5 bits (green
    // 6), alpha to 32 levels, a full source channel 31 of 32 (4-4-4-4: 15 of
    // 16); plain GL adds two or three steps more. (Where green saturates,
    // the 2D display's sum carries into red, which GL does not copy: the
    // ground is dark enough that nothing saturates here.)
    {"light", k565Near,
     [](IDisplay& d, const Pictures& p) {
         d.FillRect(0, 0, 160, 96, 0xFF101820);
         d.DrawSurface(4, 4, p.sprite1555, kDrawAdditive, kNoTint);
         d.DrawSurface(30, 4, p.sprite1555, kDrawAdditive, 0x80FFFFFF);
         d.DrawSurface(56, 4, p.sprite1555, kDrawAdditive, 0xC040A0FF);
         d.DrawSurface(4, 44, p.sprite4444, kDrawAdditive, kNoTint);
         d.DrawSurface(30, 44, p.sprite4444, kDrawAdditive, 0x80FFFFFF);
         d.DrawSurface(56, 44, p.sprite4444, kDrawAdditive, 0xC040A0FF);
     }},
    // Light over a light ground: the 2D display's sums saturate at 16 bits
    // with green carrying into red, and a 4-4-4-4 picture's alpha counts
    // (2 x a4 + 1) of 32; only the blend program draws this alike.
    {"light over a light ground", k565Near,
     [](IDisplay& d, const Pictures& p) {
         for (int x = 0; x < 160; x += 4) d.FillRect(x, 0, 4, 96, 0xFF000000u | (x * 0x010203u + 0x80B060u));
         d.DrawSurface(4, 4, p.sprite1555, kDrawAdditive, kNoTint);
         d.DrawSurface(30, 4, p.sprite8888, kDrawAdditive, 0x80FFFFFF);
         d.DrawSurface(56, 4, p.sprite1555, kDrawAdditive, 0xC040A0FF);
         d.DrawSurface(82, 4, p.wide, kDrawAdditive, 0xFFFFFFFF);
         d.DrawSurface(4, 44, p.sprite4444, kDrawAdditive, kNoTint);
         d.DrawSurface(30, 44, p.sprite4444, kDrawAdditive, 0x80FFFFFF);
         d.DrawSurface(56, 44, p.sprite4444, kDrawAdditive, 0xC040A0FF);
         d.DrawSurface(82, 44, p.sprite8888, kDrawAdditive, 0xFFE0FF10);
     },
     true, true, false},
    // Every blend over grounds of many values: each product is cut, never
    // rounded, and the 5-6-5 screen keeps what each blend leaves.
    {"blends over many grounds", k565Near,
     [](IDisplay& d, const Pictures& p) {
         for (int x = 0; x < 160; ++x) d.FillRect(x, 0, 1, 96, 0xFF000000u | (x * 0x030507u + 0x102030u));
         d.DrawSurface(4, 4, p.sprite8888, 0, 0x90FFFFFF);
         d.DrawSurface(24, 4, p.sprite1555, 0, 0xFF80C0FF);
         d.DrawSurface(44, 4, p.sprite4444, 0, 0x60FFFFFF);
         d.DrawSurface(64, 4, p.sprite4444, 0, 0xFF30FF90);
         d.FillRect(84, 4, 30, 20, 0x70FF4010);
         d.FillRect(96, 14, 30, 20, 0x2808F0C0);
         d.DrawLine(4, 30, 150, 40, 0x90FFFF40);
         d.DrawRect(4, 50, 60, 20, 0xFF40FFFF);
         d.DrawPixel(70, 50, 0x80FF00FF);
         d.DrawPixel(71, 50, 0x30FFFFFF);
         d.DrawText(70, 60, "\xC4\xE3 Ab", 0xC0FFE080, 12, 0);
     },
     true, true, false},
    // The oval cut keeps, row by row, the columns inside the inscribed
    // ellipse; it wins over the mirror. (The Direct3D-shaped display draws
    // no oval.)
    {"oval cut", k565Near,
     [](IDisplay& d, const Pictures& p) {
         d.FillRect(0, 0, 160, 96, 0xFF406080);
         d.DrawSurface(4, 4, p.sprite8888, kDrawOval, kNoTint);
         d.DrawSurface(30, 4, p.sprite1555, kDrawOval | kDrawMirror, kNoTint);
         d.DrawSurface(56, 4, p.wide, kDrawOval, kNoTint);
         d.SetPivot(8, 6);
         d.DrawSurface(20, 40, p.sprite4444, kDrawOval, kNoTint);
         d.SetPivot(0, 0);
         d.DrawSurface(-6, 60, p.sprite8888, kDrawOval, kNoTint);
     },
     true, false},
    {"clip", k565Near,
     [](IDisplay& d, const Pictures& p) {
         d.SetClipRect(20, 10, 50, 30);
         d.EnableClip(true);
         d.FillRect(0, 0, 160, 96, 0xFF8040C0);
         d.DrawLine(0, 0, 150, 60, 0xFFFFFFFF);
         d.DrawSurface(60, 30, p.sprite8888, 0, kNoTint);
         d.EnableClip(false);
         d.DrawRect(20, 10, 50, 30, 0xFF00FF00);
     }},
    PixelText(12, 0),
    PixelText(12, 1),
    PixelText(12, 2),
    PixelText(16, 0),
    PixelText(16, 1),
    // Over a light ground a glyph's cover shows: the outline and the glyph
    // must hide the ground as the 2D display's do.
    {"pixel text on a light ground", k565Near,
     [](IDisplay& d, const Pictures&) {
         d.FillRect(0, 0, 160, 96, 0xFFF0E8D0);
         for (int font = 0; font < 3; ++font) {
             d.SetFont(font);
             d.DrawText(2, 2 + font * 16, "Ab\xB0\xA1\xC4\xE3 7x", 0xFF2060C0, 12, 0);
             d.DrawText(80, 2 + font * 16, "\xC4\xE3\xBA\xC3", 0xFFFFFFFF, 12, 0);
         }
         d.SetFont(0);
         d.DrawText(2, 50, "\xC4\xE3\xBA\xC3 Ab", 0xFF000000, 16, 0);
         d.DrawText(2, 70, "\xC4\xE3\xBA\xC3", 0x80000000, 12, kTextShadow);
     },
     false},
    // Style 2 at 16 is the 24 sheet on both GL displays (outlined on the
    // Direct3D-shaped one); the 2D display keeps the 16 sheet.
    PixelText(16, 2, false),
};

// Pixels of the GL back buffer's top-left kW x kH that differ from the 2D
// display's back buffer beyond the case's precision; first names the first.
// exact: the GL display draws with the blend program (the 2D display's
// arithmetic on a 5-6-5 buffer), so every case must match at 5-6-5 exactly.
inline int CountDifferences(const Case& c, kestrix::CDisplayDDraw& k, std::string& first, bool exact = false) {
    const auto gl = osprix::test::ReadBack(kW, kH);
    const kestrix::PixelBuffer& back = *k.BackBuffer()->Record();
    const Precision& p = exact ? k565Exact : c.precision;
    int bad = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint16_t v = back.Row(y)[x];
            // Both to 8 bits by the 2D display's expansion, then cut to the case's bits.
            const int kr = ((v >> 11) & 31) << 3, kg = ((v >> 5) & 63) << 2, kb = (v & 31) << 3;
            const uint32_t o = gl[static_cast<size_t>(y) * kW + x];
            const int gr = (o >> 16) & 255, gg = (o >> 8) & 255, gb = o & 255;
            auto cut = [](int value, int bits) { return value >> (8 - bits); };
            const int dr = std::abs(cut(kr, p.red) - cut(gr, p.red));
            const int dg = std::abs(cut(kg, p.green) - cut(gg, p.green));
            const int db = std::abs(cut(kb, p.blue) - cut(gb, p.blue));
            const bool coverage = (v != 0) == (o != 0) || !c.sameCoverage;
            if (dr > p.tolerance || db > p.tolerance || dg > p.greenTolerance || !coverage) {
                if (bad++ == 0) {
                    char text[160];
                    std::snprintf(text, sizeof text, "(%d, %d): 2D %02X%02X%02X, GL %06X", x, y, kr, kg, kb, o);
                    first = text;
                }
            }
        }
    return bad;
}

inline std::string CaseName(const Case& c) {
    std::string n = c.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

}  // namespace crossdraw
