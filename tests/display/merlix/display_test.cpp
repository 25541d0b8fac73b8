// The Direct3D-shaped display: set-up, clipping, filters, tiles, sprites,
// blend and colour state, device loss, text and the library's exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/fonts/display_log.h"
#include "display/fonts/text_layout.h"
#include "display/include/exports.h"
#include "display/osprix/glyph_image.h"
#include "platform/dynlib.h"
#include "tests/display/merlix/merlix_test_util.h"

namespace merlix {
namespace {

using test::ImageHolder;
using test::ReadBack;
using test::TestDisplay;
using test::TestWindow;

constexpr int kW = 160, kH = 96;

// A picture of one colour, or of a colour per column run when split > 0.
ImageHolder Solid(int w, int h, uint32_t argb, int split = 0, uint32_t second = 0) {
    ImageHolder im(w, h, kImage8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.Set32(x, y, split > 0 && x >= split ? second : argb);
    return im;
}

// A picture whose every pixel differs: red by column, green by row.
ImageHolder Ramp(int w, int h) {
    ImageHolder im(w, h, kImage8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.Set32(x, y, 0xFF000000u | (x * 16 + 8) << 16 | (y * 16 + 8) << 8 | 0x30);
    return im;
}

uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[static_cast<size_t>(y) * kW + x]; }

bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int s : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) > tolerance) return false;
    return true;
}

class MerlixDisplay : public test::DeviceSettings {};

TEST_F(MerlixDisplay, FullScreenSetUpIsAWindowedDevice) {
    test::DisplayFolder folder;
    CDisplayDX8 d(folder.str());
    ASSERT_EQ(d.InitFullscreen(TestWindow(), 1), 0);
    EXPECT_EQ(d.IsWindowed(), 0);
    EXPECT_EQ(d.GetWidth(), 1024);
    EXPECT_EQ(d.GetHeight(), 768);
    EXPECT_EQ(d.Wrapper().params.Windowed, 1);
    EXPECT_EQ(d.Wrapper().params.BackBufferWidth, 1024u);
    EXPECT_EQ(d.Wrapper().backWidth, 1024);
    EXPECT_EQ(d.Wrapper().backHeight, 768);
    ASSERT_EQ(d.InitWindowed(TestWindow(), 0), 0);
    EXPECT_EQ(d.IsWindowed(), 1);
    EXPECT_EQ(d.GetWidth(), 800);
}

TEST_F(MerlixDisplay, ResolutionsAndRefusedSetUps) {
    test::DisplayFolder folder;
    CDisplayDX8 d(folder.str());
    struct Case {
        int index, width, height;
    } sizes[] = {{0, 800, 600}, {2, 1280, 800}, {3, 1600, 900}, {5, 5, 5}, {64, 64, 64}};
    for (const Case& c : sizes) {
        EXPECT_EQ(d.InitWindowed(TestWindow(), c.index), 0) << c.index;
        EXPECT_EQ(d.GetWidth(), c.width) << c.index;
        EXPECT_EQ(d.GetHeight(), c.height) << c.index;
    }
    EXPECT_EQ(d.InitWindowed(nullptr, 1), d3d8::E_INVALIDARG);
    EXPECT_EQ(d.InitWindowed(TestWindow(), -4), d3d8::E_INVALIDARG);
    // Fonts are loaded whatever the set-up gave: text draws nothing but
    // reports a loaded font.
    EXPECT_EQ(d.DrawText(0, 0, "A", 0xFFFFFFFF, 12, 0), 0);
    CDisplayDX8 noFonts("/nonexistent");
    EXPECT_EQ(noFonts.InitWindowed(nullptr, 1), d3d8::E_INVALIDARG);
    EXPECT_EQ(noFonts.DrawText(0, 0, "A", 0xFFFFFFFF, 12, 0), 1);
    EXPECT_EQ(noFonts.Clear(0), d3d8::E_FAIL);
    EXPECT_EQ(noFonts.Present(), d3d8::E_FAIL);
}

TEST_F(MerlixDisplay, ClipRectanglesAreCutToTheScreen) {
    TestDisplay d(0);
    struct Case {
        int x, y, w, h;
        int ex, ey, ew, eh;
    } cases[] = {{-10, -10, 50, 50, 0, 0, 40, 40},
                 {900, 0, 50, 50, 0, 0, 1, 1},
                 {700, 500, 200, 200, 700, 500, 100, 100},
                 {10, 20, 0, 0, 0, 0, 1, 1},
                 {10, 20, 30, 40, 10, 20, 30, 40}};
    for (const Case& c : cases) {
        d->SetClipRect(c.x, c.y, c.w, c.h);
        d->EnableClip(true);
        int x, y, w, h;
        d->GetClipRect(&x, &y, &w, &h);
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{c.ex, c.ey, c.ew, c.eh})) << c.x << "," << c.y;
        d3d8::D3DVIEWPORT8 vp;
        d->Device()->GetViewport(&vp);
        EXPECT_EQ(vp.X, static_cast<unsigned>(c.ex));
        EXPECT_EQ(vp.Width, static_cast<unsigned>(c.ew));
        d->EnableClip(false);
        d->GetClipRect(&x, &y, &w, &h);
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 800, 600}));
        d->Device()->GetViewport(&vp);
        EXPECT_EQ(vp.Width, 800u);
        EXPECT_FALSE(d->IsClipEnabled());
    }
}

TEST_F(MerlixDisplay, FilterTrueMeansSmoothAndChangesOnce) {
    TestDisplay d;
    EXPECT_FALSE(d->Smooth());
    EXPECT_FALSE(d->SetTextureFilter(true));
    EXPECT_TRUE(d->SetTextureFilter(true));
    EXPECT_EQ(d->FilterChanges(), 1);
    d3d8::DWORD filter = 0;
    d->Device()->GetTextureStageState(0, d3d8::D3DTSS_MINFILTER, &filter);
    EXPECT_EQ(filter, static_cast<d3d8::DWORD>(d3d8::D3DTEXF_LINEAR));
    EXPECT_TRUE(d->SetTextureFilter(false));
    d->Device()->GetTextureStageState(0, d3d8::D3DTSS_MAGFILTER, &filter);
    EXPECT_EQ(filter, static_cast<d3d8::DWORD>(d3d8::D3DTEXF_POINT));
    EXPECT_EQ(d->FilterChanges(), 2);
}

TEST_F(MerlixDisplay, TilesOf512UntilTheProgramAsksForLarger) {
    d3d8::testing::SetMaxTextureSize(2048);
    TestDisplay d(0);
    EXPECT_EQ(d->Wrapper().tileWidth, 512);
    EXPECT_EQ(d->Wrapper().tileHeight, 512);
    // 1280 x 800: red up to 1024, green after.
    ImageHolder big = Solid(1280, 800, 0xFFFF0000, 1024, 0xFF00FF00);
    const int small = d->CreateSurfaceFromImage(big.image);
    EXPECT_EQ(d->Surface(small)->tiles.size(), 6u);
    d->SetTextureTileSize(1024);
    const int s = d->CreateSurfaceFromImage(big.image);
    ASSERT_EQ(d->Surface(s)->tiles.size(), 2u);
    EXPECT_EQ(d->Texture(d->Surface(s)->tiles[1])->x, 1024.0f);
    for (int handle : {small, s}) {
        d->Clear(0);
        d->DrawSurface(-1000, -700, handle, 0, kNoTint);
        const auto px = ReadBack(kW, kH);
        EXPECT_EQ(At(px, 23, 50), 0xFF0000u) << handle;
        EXPECT_EQ(At(px, 24, 50), 0x00FF00u) << handle;
        EXPECT_EQ(At(px, 159, 95), 0x00FF00u) << handle;
    }
    d->SetTextureTileSize(0);  // refused: a tile of 0 never ends a row
    EXPECT_EQ(d->Wrapper().tileWidth, 1024);
}

TEST_F(MerlixDisplay, PivotMovesThePictureExactlyAndMirrorKeepsItsPlace) {
    // Colours at 8 bits: GL's own blending (the blend program's are checked
    // against the 2D display in the cross-library table).
    osprix::test::BlendProgramAllowed fixedFunction(false);
    TestDisplay d(0);
    ImageHolder ramp = Ramp(8, 8);
    const int s = d->CreateSurfaceFromImage(ramp.image);
    d->SetTextureFilter(true);  // exact even when smoothed
    d->Clear(0);
    d->SetPivot(16, 16);
    d->DrawSurface(40, 40, s, 0, kNoTint);
    d->DrawSurface(80, 40, s, kDrawMirror, kNoTint);
    d->SetPivot(0, 0);
    const auto px = ReadBack(kW, kH);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t want;
            std::memcpy(&want, ImagePixels(ramp.image) + y * ramp.image->pitch + x * 4, 4);
            EXPECT_EQ(At(px, 24 + x, 24 + y), want & 0xFFFFFF) << x << "," << y;
            EXPECT_EQ(At(px, 64 + 7 - x, 24 + y), want & 0xFFFFFF) << "mirrored " << x << "," << y;
        }
    EXPECT_EQ(At(px, 23, 24), 0u);
    EXPECT_EQ(At(px, 32, 24), 0u);
}

TEST_F(MerlixDisplay, UpsideDownAndOvalFlagsDrawThePlainPicture) {
    TestDisplay d(0);
    ImageHolder ramp = Ramp(8, 8);
    const int s = d->CreateSurfaceFromImage(ramp.image);
    std::vector<std::vector<uint32_t>> pictures;
    for (unsigned flags : {0u, unsigned(kDrawUpsideDown), unsigned(kDrawOval), unsigned(kDrawUpsideDown | kDrawOval)}) {
        d->Clear(0);
        d->DrawSurface(10, 10, s, flags, kNoTint);
        pictures.push_back(ReadBack(kW, kH));
    }
    for (size_t i = 1; i < pictures.size(); ++i) EXPECT_EQ(pictures[i], pictures[0]) << i;
}

TEST_F(MerlixDisplay, FormatRefusals) {
    struct Case {
        const char* name;
        bool s4444, s1555, s8888;
        int format;
        bool made;
        d3d8::D3DFORMAT as;
    } cases[] = {
        {"1555 from 1555", true, true, true, kImage1555, true, d3d8::D3DFMT_A1R5G5B5},
        {"1555 through 8888", false, false, true, kImage1555, true, d3d8::D3DFMT_A8R8G8B8},
        {"1555 without either", true, false, false, kImage1555, false, d3d8::D3DFMT_UNKNOWN},
        {"4444 is still made in 4444", false, false, true, kImage4444, false, d3d8::D3DFMT_UNKNOWN},
        {"4444", true, false, false, kImage4444, true, d3d8::D3DFMT_A4R4G4B4},
        {"8888 without 8888", true, true, false, kImage8888, false, d3d8::D3DFMT_UNKNOWN},
        {"no such format", true, true, true, 3, false, d3d8::D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        d3d8::testing::SetFormatSupported(d3d8::D3DFMT_A4R4G4B4, c.s4444);
        d3d8::testing::SetFormatSupported(d3d8::D3DFMT_A1R5G5B5, c.s1555);
        d3d8::testing::SetFormatSupported(d3d8::D3DFMT_A8R8G8B8, c.s8888);
        TestDisplay d(0);
        const int s = d->CreateSurface(20, 10, c.format);
        ASSERT_NE(s, 0) << c.name;
        const int tile = d->Surface(s)->tiles.at(0);
        EXPECT_EQ(tile != 0, c.made) << c.name;
        if (c.made) {
            EXPECT_EQ(d->Texture(tile)->texture->Format(), c.as) << c.name;
        }
        // A surface without its tile draws nothing and does not fail.
        d->DrawSurface(0, 0, s, 0, kNoTint);
    }
    // Larger than a tile: refused.
    TestDisplay d(0);
    EXPECT_EQ(d->CreateTexture(600, 8, kImage8888), 0);
    EXPECT_NE(d->CreateTexture(512, 8, kImage8888), 0);
}

TEST_F(MerlixDisplay, UpdateSurfaceDrawsAtTheOriginAndDropsAKeptImage) {
    TestDisplay d(0);
    ImageHolder red = Solid(8, 8, 0xFFFF0000), green = Solid(4, 4, 0xFF00FF00);
    const int s = d->CreateDeferredSurface(red.image);
    EXPECT_EQ(red.image->reserved, 1);
    d->UpdateSurface(s, 10, 10, green.image);
    EXPECT_EQ(red.image->reserved, 0);
    d->Clear(0);
    d->DrawSurface(20, 20, s, 0, kNoTint);
    const auto px = ReadBack(kW, kH);
    EXPECT_EQ(At(px, 20, 20), 0x00FF00u);
    EXPECT_EQ(At(px, 23, 23), 0x00FF00u);
    EXPECT_EQ(At(px, 24, 24), 0u);  // the rest shows nothing
    EXPECT_EQ(At(px, 30, 30), 0u);
    // A kept image goes up on the first draw, however large.
    const int k = d->CreateDeferredSurface(red.image);
    d->DrawSurface(40, 20, k, 0, kNoTint);
    EXPECT_EQ(red.image->reserved, 0);
    EXPECT_EQ(At(ReadBack(kW, kH), 47, 27), 0xFF0000u);
    EXPECT_EQ(d->CreateDeferredSurface(nullptr), 0);
}

TEST_F(MerlixDisplay, SpriteColourAndBlendState) {
    // Colours at 8 bits: GL's own blending (the blend program's are checked
    // against the 2D display in the cross-library table).
    osprix::test::BlendProgramAllowed fixedFunction(false);
    TestDisplay d(0);
    ImageHolder white = Solid(4, 4, 0xFFFFFFFF), half = Solid(4, 4, 0x80FFFFFF);
    const int w = d->CreateSurfaceFromImage(white.image), h = d->CreateSurfaceFromImage(half.image);
    d->Clear(0);
    d->DrawSurface(0, 0, w, 0, 0x80FFFFFF);   // halves alpha
    d->DrawSurface(10, 0, h, 0, 0xFFFF0000);  // tints red, keeps alpha
    d->DrawSurface(20, 0, w, 0, 0xFFFF0000);
    d->DrawSurface(30, 0, w, 0x01, 0xFFFF0000);  // the picture's own colour
    d->FillRect(40, 0, 4, 4, 0xFF404040);
    d->DrawSurface(40, 0, w, 0x10, 0x80FFFFFF);  // additive
    d->DrawSurface(50, 0, h, 0x20, kNoTint);     // copy, alpha and all
    const auto px = ReadBack(kW, kH);
    EXPECT_TRUE(Near(At(px, 1, 1), 0x808080)) << std::hex << At(px, 1, 1);
    // Tinted as the 2D display tints: a full channel and a full alpha are
    // each 31 of 32 (247 of 255).
    EXPECT_TRUE(Near(At(px, 11, 1), 0x780000)) << std::hex << At(px, 11, 1);
    EXPECT_TRUE(Near(At(px, 21, 1), 0xEF0000)) << std::hex << At(px, 21, 1);
    EXPECT_TRUE(Near(At(px, 31, 1), 0xFFFFFF)) << std::hex << At(px, 31, 1);
    // Light adds as on the 2D display: half of white is 15 of 31 steps.
    EXPECT_TRUE(Near(At(px, 41, 1), 0xBDBDBD)) << std::hex << At(px, 41, 1);
    EXPECT_TRUE(Near(At(px, 51, 1), 0xFFFFFF)) << std::hex << At(px, 51, 1);
    // Remembered across frames.
    d3d8::DWORD dst = 0;
    d->Present();
    d->Device()->GetRenderState(d3d8::D3DRS_DESTBLEND, &dst);
    EXPECT_EQ(dst, static_cast<d3d8::DWORD>(d3d8::D3DBLEND_ZERO));
}

// Fills and outlines blend by alpha whatever sprite came before, and before
// any sprite at all.
TEST_F(MerlixDisplay, PrimitivesBlendByAlphaWhateverCameBefore) {
    TestDisplay d(0);
    d->Clear(0);
    d->FillRect(0, 0, 4, 4, 0x80FF0000);
    ImageHolder white = Solid(4, 4, 0xFFFFFFFF);
    const int w = d->CreateSurfaceFromImage(white.image);
    d->DrawSurface(10, 0, w, 0x10, kNoTint);
    d->FillRect(10, 0, 4, 4, 0xFF000000);  // a black bar over the additive sprite
    d->DrawSurface(20, 0, w, 0x20, kNoTint);
    d->FillRect(20, 0, 4, 4, 0x80000000);
    d->DrawRect(30, 0, 4, 4, 0x80FF0000);
    const auto px = ReadBack(kW, kH);
    // Half alpha as the 2D display blends it (32 levels, rounded down),
    // within a step of 5-bit colour.
    EXPECT_TRUE(Near(At(px, 1, 1), 0x780000, 8)) << std::hex << At(px, 1, 1);
    EXPECT_EQ(At(px, 11, 1), 0u);
    EXPECT_TRUE(Near(At(px, 21, 1), 0x787C78, 8)) << std::hex << At(px, 21, 1);
    EXPECT_TRUE(Near(At(px, 30, 0), 0x780000, 8)) << std::hex << At(px, 30, 0);
    EXPECT_TRUE(Near(At(px, 33, 3), 0x780000, 8)) << std::hex << At(px, 33, 3);
    EXPECT_EQ(At(px, 31, 1), 0u);
}

TEST_F(MerlixDisplay, AFrameOfOnlyTextAndFillsIsPresented) {
    TestDisplay d(0);
    d->Clear(0);
    ASSERT_EQ(d->Present(), 0);
    d->Clear(0);
    d->DrawText(2, 2, "AB", 0xFFFFFFFF, 12, 0);
    d->FillRect(40, 2, 4, 4, 0xFFFFFFFF);
    EXPECT_TRUE(d->Device()->InScene());
    int lit = 0;
    for (uint32_t p : ReadBack(kW, 20)) lit += p != 0;
    EXPECT_GT(lit, 16);
    EXPECT_EQ(d->Present(), 0);
    EXPECT_FALSE(d->Device()->InScene());
}

TEST_F(MerlixDisplay, AResizedWindowKeepsThePictureAtItsTopLeft) {
    TestDisplay d(0);
    osprix::test::ExpectTopLeftAfterResize(*d.display);
    // UpdateBounds stays what the library has always answered.
    EXPECT_EQ(d->UpdateBounds(), d3d8::E_NOTIMPL);
}

TEST_F(MerlixDisplay, LostDeviceSkipsScenesAndAResetStartsAfresh) {
    TestDisplay d(0);
    ImageHolder ramp = Ramp(8, 8);
    const int s = d->CreateSurfaceFromImage(ramp.image);
    d->Clear(0);
    d->DrawSurface(0, 0, s, 0x10, kNoTint);
    d->Present();
    d->Device()->SetCooperativeLevelForTest(d3d8::D3DERR_DEVICELOST);
    d->DrawSurface(0, 0, s, 0x10, kNoTint);
    EXPECT_FALSE(d->Device()->InScene());
    EXPECT_EQ(d->Present(), d3d8::E_FAIL);
    d->Device()->SetCooperativeLevelForTest(d3d8::D3DERR_DEVICENOTRESET);
    d->SetClipRect(0, 0, 50, 50);
    d->EnableClip(true);
    d->DrawSurface(20, 20, s, 0x10, kNoTint);
    EXPECT_EQ(d->Device()->ResetCount(), 1);
    EXPECT_TRUE(d->Device()->InScene());
    // States again, and the forgotten caches set again by the draw.
    d3d8::DWORD value = 0;
    d->Device()->GetRenderState(d3d8::D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 1u);
    d->Device()->GetRenderState(d3d8::D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, static_cast<d3d8::DWORD>(d3d8::D3DBLEND_ONE));
    d->Device()->GetTextureStageState(0, d3d8::D3DTSS_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<d3d8::DWORD>(d3d8::D3DTADDRESS_CLAMP));
    EXPECT_EQ(d->Device()->BoundTexture(), d->Texture(d->Surface(s)->tiles[0])->texture);
    EXPECT_EQ(d->Device()->VertexFormat(), 0x104u);
    d3d8::D3DVIEWPORT8 vp;
    d->Device()->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 50u);
    // The texture survived: the picture is there (added to black as the 2D
    // display adds light, within a 5-bit step).
    uint32_t want;
    std::memcpy(&want, ImagePixels(ramp.image), 4);
    EXPECT_TRUE(Near(At(ReadBack(kW, kH), 20, 20), want & 0xFFFFFF, 8)) << std::hex << At(ReadBack(kW, kH), 20, 20);
}

TEST_F(MerlixDisplay, UpdateBoundsSaysSoThroughTheSink) {
    static std::string said;
    said.clear();
    displaylog::Reset();
    auto old = displaylog::SetSink([](const char* text) { said += text; });
    TestDisplay d(0);
    EXPECT_EQ(d->UpdateBounds(), d3d8::E_NOTIMPL);
    EXPECT_EQ(d->RestoreResources(), d3d8::E_NOTIMPL);
    displaylog::SetSink(old);
    EXPECT_NE(said.find("UpdateBounds!!!"), std::string::npos) << said;
    EXPECT_EQ(d->GrabScreenSurface(0, 0, 4, 4), 0);
    EXPECT_EQ(d->GrabScreenImage(0, 0, 4, 4), nullptr);
    EXPECT_EQ(d->GetPaletteColor(10), 0xFFFFFFFFu);
    EXPECT_EQ(d->GetPaletteColor(99), 0xFFFFFFFFu);
}

// The pixels a text draws alone on a cleared screen.
std::vector<uint32_t> TextPicture(CDisplayDX8& d, const char* text, int size, unsigned flags, int x = 2) {
    d.Clear(0);
    d.DrawText(x, 2, text, 0xFFFFFFFF, size, flags);
    return ReadBack(kW, kH);
}

TEST_F(MerlixDisplay, TextCodesAndStyles) {
    TestDisplay d(0);
    // A lone lead byte at the end shows '#'.
    EXPECT_EQ(TextPicture(*d.display, "A\xB0", 12, 0), TextPicture(*d.display, "A#", 12, 0));
    EXPECT_NE(TextPicture(*d.display, "A#", 12, 0), TextPicture(*d.display, "A", 12, 0));
    // The outlined style for one call at 12; the current font stays.
    d->SetFont(2);
    const auto outlined = TextPicture(*d.display, "Ab", 12, 0);
    d->SetFont(0);
    EXPECT_EQ(TextPicture(*d.display, "Ab", 12, kTextShadow), outlined);
    EXPECT_EQ(d->CurrentFont(), 0);
    EXPECT_NE(outlined, TextPicture(*d.display, "Ab", 12, 0));
    // Fonts outside 0-2 draw as font 0 and are kept.
    EXPECT_EQ(d->SetFont(7), 0);
    EXPECT_EQ(TextPicture(*d.display, "Ab", 12, 0), TextPicture(*d.display, "Ab", 12, 0));
    const auto seven = TextPicture(*d.display, "Ab", 16, 0);
    EXPECT_EQ(d->SetFont(0), 7);
    EXPECT_EQ(seven, TextPicture(*d.display, "Ab", 16, 0));
}

TEST_F(MerlixDisplay, LongTextsAndManyPointsStayInBounds) {
    TestDisplay d(0);
    // 300 characters: the first 256 are drawn.
    const std::string text(300, 'i');
    d->Clear(0);
    d->DrawText(-250 * 6, 2, text.c_str(), 0xFFFFFFFF, 12, 0);
    const auto px = ReadBack(kW, kH);
    int lastLit = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < kW; ++x)
            if (At(px, x, y)) lastLit = std::max(lastLit, x);
    EXPECT_GE(lastLit, 30);
    EXPECT_LT(lastLit, 36);
    std::string pairs;
    for (int i = 0; i < 300; ++i) pairs += "\xB0\xA1";
    EXPECT_EQ(d->DrawText(0, 30, pairs.c_str(), 0xFFFFFFFF, 16, 0), 0);
    // Twenty points.
    std::vector<float> points;
    std::vector<unsigned> colours;
    for (int i = 0; i < 20; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 20;
        points.push_back(120 + 20 * std::cos(a));
        points.push_back(50 + 20 * std::sin(a));
        colours.push_back(0xFF00FF00);
    }
    d->Clear(0);
    d->DrawPolygon(20, points.data(), 0xFFFF0000);
    EXPECT_EQ(At(ReadBack(kW, kH), 120, 50), 0xFF0000u);
    d->Clear(0);
    d->DrawPolygonShaded(20, points.data(), colours.data());
    const auto outline = ReadBack(kW, kH);
    EXPECT_EQ(At(outline, 140, 50), 0x00FF00u);
    EXPECT_EQ(At(outline, 120, 50), 0u);  // an outline, not filled
}

TEST_F(MerlixDisplay, WrapTakesEveryHighByteAsALead) {
    TestDisplay d(0);
    // 0x80 leads a pair here (the other libraries' rules take it alone).
    EXPECT_EQ(d->WrapText("\x80" "ABC", 12, 12, 0), 24);
    const auto& lines = displaytext::TextLayout().lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "\x80" "A");
    EXPECT_EQ(lines[1], "BC");
    // A lead byte before the end is one character.
    EXPECT_EQ(d->WrapText("AB\xC4", 12, 12, 0), 24);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "\xC4");
}

// Pictures the 2D display does not draw, against what they must be, at
// +-2 of 8 bits.
TEST_F(MerlixDisplay, RotationScaleAndGradient) {
    // Colours at 8 bits: GL's own blending (the blend program's are checked
    // against the 2D display in the cross-library table).
    osprix::test::BlendProgramAllowed fixedFunction(false);
    TestDisplay d(0);
    ImageHolder ramp = Ramp(8, 4);
    const int s = d->CreateSurfaceFromImage(ramp.image);
    auto texel = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, ImagePixels(ramp.image) + y * ramp.image->pitch + x * 4, 4);
        return v & 0xFFFFFF;
    };
    d->Clear(0);
    d->SetRotation(90);
    d->DrawSurface(40, 10, s, kDrawRotated, kNoTint);
    d->SetScale(2, 3);
    d->DrawSurface(60, 10, s, kDrawScaled, kNoTint);
    d->FillRectGradient(100, 10, 40, 40, 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
    const auto px = ReadBack(kW, kH);
    // A quarter turn clockwise on screen: texel (x, y) lands at (-y, x).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_TRUE(Near(At(px, 40 - y, 10 + x), texel(x, y))) << "rotated " << x << "," << y;
            // Scaled with its half-pixel corner offset: texel (x, y) covers
            // [2x - 1, 2x + 1) by [3y - 1.5, 3y + 1.5); the column at 2x - 1
            // samples on a texel edge.
            for (int k = -1; k <= 1; ++k)
                EXPECT_TRUE(Near(At(px, 60 + 2 * x, 10 + 3 * y + k), texel(x, y))) << "scaled " << x << "," << y;
        }
    // The fan from the centre (the corners' average) to the four corners,
    // interpolated at every pixel centre.
    struct P {
        float x, y;
        uint32_t c;
    };
    const P centre{120, 30, 0xFF3F3F3F};
    const P corners[4] = {{100, 50, 0xFF000000}, {100, 10, 0xFFFF0000}, {140, 10, 0xFF00FF00}, {140, 50, 0xFF0000FF}};
    int bad = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 100; x < 140; ++x) {
            for (int t = 0; t < 4; ++t) {
                const P& a = centre;
                const P& b = corners[t];
                const P& c = corners[(t + 1) % 4];
                const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
                const float wb = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
                const float wc = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
                const float wa = 1 - wb - wc;
                if (wa < -1e-4f || wb < -1e-4f || wc < -1e-4f) continue;
                uint32_t want = 0;
                for (int sh : {0, 8, 16})
                    want |= static_cast<uint32_t>(std::lround(wa * ((a.c >> sh) & 255) + wb * ((b.c >> sh) & 255) +
                                                              wc * ((c.c >> sh) & 255)))
                            << sh;
                if (!Near(At(px, x, y), want) && bad++ < 3)
                    ADD_FAILURE() << "gradient " << x << "," << y << std::hex << " " << At(px, x, y) << " want " << want;
                break;
            }
        }
    EXPECT_EQ(bad, 0);
}

// Outlined 24-pixel glyphs (26 x 26) next to each other: each shows whole,
// none carries pieces of its cache neighbour.
TEST_F(MerlixDisplay, OutlinedLargeTextBesideItsNeighbours) {
    // Colours at 8 bits: GL's own blending (the blend program's are checked
    // against the 2D display in the cross-library table).
    osprix::test::BlendProgramAllowed fixedFunction(false);
    TestDisplay d(0);
    const char* text = "\xB0\xA1\xC4\xE3\xBA\xC3";  // three glyphs
    const unsigned codes[3] = {0xB0A1, 0xC4E3, 0xBAC3};
    d->SetFont(2);
    d->Clear(0);
    d->DrawText(4, 4, text, 0xFFFFFFFF, 16, 0);
    d->SetFont(0);
    const auto px = ReadBack(kW, kH);
    CPixelFont sheet;
    ASSERT_EQ(sheet.Load(d.folder.str() + "/resbin/GBK24.bmp", 24, kGbkRange, nullptr), 0);
    // The expected picture: each glyph image over black in turn, tinted by
    // the glyph colour of white.
    const uint32_t tint = osprix::GlyphColour(0xFFFFFFFF);
    std::vector<float> want(static_cast<size_t>(kW) * kH * 3, 0.0f);
    for (int g = 0; g < 3; ++g) {
        Image* im = osprix::MakeGlyphImage(sheet, 24, 2, codes[g]);
        ASSERT_NE(im, nullptr);
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 26; ++x) {
                const uint32_t v = reinterpret_cast<const uint32_t*>(ImagePixels(im))[y * 26 + x];
                const float a = static_cast<float>(v >> 24) / 255.0f;
                float c[3];
                for (int k = 0; k < 3; ++k) {
                    const int shift = 16 - 8 * k;
                    c[k] = static_cast<float>((v >> shift) & 255) * static_cast<float>((tint >> shift) & 255) / 255.0f;
                }
                float* o = &want[(static_cast<size_t>(4 + y) * kW + 4 + g * 24 + x) * 3];
                for (int k = 0; k < 3; ++k) o[k] = o[k] * (1 - a) + c[k] * a;
            }
        DestroyImage(&im);
    }
    int bad = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const float* w = &want[(static_cast<size_t>(y) * kW + x) * 3];
            const uint32_t expect = static_cast<uint32_t>(std::lround(w[0])) << 16 |
                                    static_cast<uint32_t>(std::lround(w[1])) << 8 | static_cast<uint32_t>(std::lround(w[2]));
            if (!Near(At(px, x, y), expect) && bad++ < 3) ADD_FAILURE() << x << "," << y << std::hex << " " << At(px, x, y) << " want " << expect;
        }
    EXPECT_EQ(bad, 0);
}

// Small pictures share atlas pages, so a run of them is one draw; big
// pictures and blank surfaces keep textures of their own.
TEST_F(MerlixDisplay, SmallPicturesShareAnAtlasPageAndARunOfThemIsOneDraw) {
    TestDisplay d(0);
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    std::vector<int> surfaces;
    for (uint32_t c : colours) {
        ImageHolder image = Solid(8, 8, c);
        surfaces.push_back(d->CreateSurfaceFromImage(image.image));
    }
    // A picture of another format shares the page too (widened to 8-8-8-8).
    ImageHolder other(6, 6, kImage1555);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) other.Set16(x, y, 0xFC00);  // opaque red
    surfaces.push_back(d->CreateDeferredSurface(other.image));
    const DX8Texture* first = d->Texture(d->Surface(surfaces[0])->tiles.at(0));
    ASSERT_NE(first, nullptr);
    for (int s : surfaces) {
        const DX8Texture* t = d->Texture(d->Surface(s)->tiles.at(0));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->page, 0);
        EXPECT_EQ(t->texture, first->texture);
    }
    ImageHolder big = Solid(300, 40, 0xFFFFFFFF);
    EXPECT_EQ(d->Texture(d->Surface(d->CreateSurfaceFromImage(big.image))->tiles.at(0))->page, -1);
    EXPECT_EQ(d->Texture(d->Surface(d->CreateSurface(8, 8, kImage8888))->tiles.at(0))->page, -1);
    EXPECT_EQ(d->AtlasPages(), 1u);

    // The kept picture goes up at its first draw (a write to the page draws
    // what waits first), so it is drawn once before the counted run.
    d->DrawSurface(0, 0, surfaces[3], 0, kNoTint);
    d->Clear(0);
    ReadBack(kW, kH);
    const uint32_t before = d->Device()->BatchDraws();
    for (int i = 0; i < 4; ++i) d->DrawSurface(10 * i, 0, surfaces[static_cast<size_t>(i)], 0, kNoTint);
    // Untextured: a draw of its own (GL's state, or another blend's program).
    d->FillRect(0, 20, 4, 4, 0xFFFFFFFF);
    const auto px = ReadBack(kW, kH);
    EXPECT_EQ(d->Device()->BatchDraws() - before, 2u);
    for (int i = 0; i < 4; ++i) {
        const int w = i < 3 ? 8 : 6;
        const uint32_t want = i < 3 ? colours[i] & 0xFFFFFF : 0xFF0000u;
        EXPECT_EQ(At(px, 10 * i, 0), want) << i;
        EXPECT_EQ(At(px, 10 * i + w - 1, w - 1), want) << i;
        EXPECT_EQ(At(px, 10 * i + w, 0), 0u) << i;  // nothing beside the picture
        EXPECT_EQ(At(px, 10 * i, w), 0u) << i;      // nor below it
    }
    EXPECT_EQ(At(px, 0, 20), 0xFFFFFFu);
    d->Present();
}

// Scaled and smoothed, a picture's edge is its own: the page holds a border
// that repeats it, not the neighbour's first column.
TEST_F(MerlixDisplay, AFilteredAtlasDrawReadsItsOwnEdgeNotTheNeighbours) {
    TestDisplay d(0);
    ImageHolder red = Solid(4, 4, 0xFFFF0000u), blue = Solid(4, 4, 0xFF0000FFu);
    const int sRed = d->CreateSurfaceFromImage(red.image), sBlue = d->CreateSurfaceFromImage(blue.image);
    ASSERT_EQ(d->Texture(d->Surface(sRed)->tiles[0])->page, 0);
    ASSERT_EQ(d->Texture(d->Surface(sBlue)->tiles[0])->page, 0);
    d->SetTextureFilter(true);
    d->SetScale(8, 8);
    for (unsigned flags : {unsigned(kDrawScaled), unsigned(kDrawScaled | kDrawMirror)}) {
        d->Clear(0);
        d->DrawSurface(8, 8, sRed, flags, kNoTint);
        // The corners half a pixel before the picture, scaled: 4..35.
        const auto px = ReadBack(kW, kH);
        for (int y = 4; y < 36; ++y)
            for (int x = 4; x < 36; ++x) ASSERT_EQ(At(px, x, y), 0xFF0000u) << flags << " at " << x << "," << y;
    }
    d->SetScale(1, 1);
    d->Present();
}

// A page whose pictures are all released is filled again from its corner; a
// full one gets a neighbour.
TEST_F(MerlixDisplay, AnEmptiedAtlasPageIsFilledAgain) {
    TestDisplay d(0);
    // llvmpipe takes 2048-square pages; the glyph caches fill the first
    // shelf of page 0, without a border.
    ASSERT_EQ(d->AtlasEdge(), osprix::kAtlasEdge);
    for (int i = 0; i < 4; ++i) {
        const DX8Texture* cache = d->Texture(d->CellCache(i).texture);
        ASSERT_NE(cache, nullptr) << i;
        EXPECT_EQ(cache->page, 0) << i;
        EXPECT_EQ(cache->originY, 0) << i;
    }
    ImageHolder tall(250, 250, kImage1555);
    std::vector<int> surfaces;
    // Eight 252 x 252 places in a row, six rows below the caches: 48 in page 0.
    for (int i = 0; i < 48; ++i) surfaces.push_back(d->CreateSurfaceFromImage(tall.image));
    EXPECT_EQ(d->AtlasPages(), 1u);
    std::vector<int> second;
    for (int i = 0; i < 3; ++i) second.push_back(d->CreateSurfaceFromImage(tall.image));
    EXPECT_EQ(d->AtlasPages(), 2u);
    EXPECT_EQ(d->Texture(d->Surface(second[0])->tiles[0])->page, 1);
    for (int s : second) d->ReleaseSurface(s);
    const DX8Texture* t = d->Texture(d->Surface(d->CreateSurfaceFromImage(tall.image))->tiles[0]);
    EXPECT_EQ(t->page, 1);
    EXPECT_EQ(t->originX, 1);
    EXPECT_EQ(t->originY, 1);
}

TEST(MerlixLibrary, ExportsTheFactoriesAndImageFunctionsOnly) {
    platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.Open((displaytest::GameDir() / "Merlix.so").string())) << lib.Error();
    for (const char* name : {"CreateMerlix", "DestroyMerlix", "SetDisplayLogSink", "CreateImage", "DestroyImage",
                             "DuplicateImage", "ClearImage", "BltImage"})
        EXPECT_NE(lib.Symbol(name), nullptr) << name;
    for (const char* name : {"fnIMerlix8", "nIMerlix8", "CreateOsprix"}) EXPECT_EQ(lib.Symbol(name), nullptr) << name;
    auto create = lib.Function<CreateDisplayFunc>("CreateMerlix");
    auto destroy = lib.Function<DestroyDisplayFunc>("DestroyMerlix");
    ASSERT_TRUE(create && destroy);
    destroy(nullptr);
    IDisplay* display = create();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->InitWindowed(nullptr, 1), d3d8::E_INVALIDARG);
    destroy(display);
}

}  // namespace
}  // namespace merlix
