// The OpenGL display on a real context (SDL's offscreen driver or Xvfb):
// driver checks, the state caches, handles, tiles, the upload budget, text
// paths and the fault cases of the interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "display/fonts/text_layout.h"
#include "platform/dynlib.h"
#include "tests/display/osprix/osprix_test_util.h"


namespace osprix {
namespace {

using test::ImageHolder;
using test::TestDisplay;

TEST(GlVersion, ReadsMajorAndMinorAsNumbers) {
    const struct {
        const char* text;
        int version;
    } cases[] = {
        {"1.1 Mesa", 11},
        {"1.2", 12},
        {"1.2.1", 12},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 45},
        {"2.1 Mesa 9.0", 21},
        {"", 0},
        {"Mesa", 0},
        {"3.", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseGlVersion(c.text), c.version) << c.text;
    EXPECT_EQ(ParseGlVersion(nullptr), 0);
    EXPECT_LT(ParseGlVersion("1.1 Mesa"), kLowestGlVersion);
    EXPECT_GE(ParseGlVersion("1.2"), kLowestGlVersion);
}

TEST(OsprixSetUp, InitOnTheWindowAndDriverChecks) {
    TestDisplay d;
    EXPECT_TRUE(d->HasContext());
    EXPECT_GE(d->GlVersion(), kLowestGlVersion);
    EXPECT_EQ(d->IsWindowed(), 1);
    EXPECT_EQ(d->GetWidth(), 1024);
    EXPECT_EQ(d->GetHeight(), 768);
    int x, y, w, h;
    d->GetClipRect(&x, &y, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    // An unknown screen type draws at 1024 x 768, as the program assumes.
    CDisplayGL other(d.folder.str());
    d.display.reset();
    EXPECT_EQ(other.InitFullscreen(test::TestWindow(), 7), 0);
    EXPECT_EQ(other.GetWidth(), 1024);
    EXPECT_EQ(other.IsWindowed(), 0);
    // No window: -1, nothing left behind.
    CDisplayGL none(d.folder.str());
    EXPECT_EQ(none.InitWindowed(nullptr, 0), -1);
    EXPECT_FALSE(none.HasContext());
}

TEST(OsprixSetUp, ExportsAndImageEdges) {
    EXPECT_EQ(CreateImage(0, 5, 0), nullptr);
    EXPECT_EQ(CreateImage(-1, 5, 0), nullptr);
    // The library as the program loads it.
    platform::DynamicLibrary library;
    ASSERT_TRUE(library.Open((displaytest::GameDir() / "Osprix.so").string())) << library.Error();
    auto create = library.Function<IDisplay* (*)()>("CreateOsprix");
    auto destroy = library.Function<void (*)(IDisplay*)>("DestroyOsprix");
    auto image = library.Function<Image* (*)(int, int, int)>("CreateImage");
    ASSERT_TRUE(create && destroy && image);
    EXPECT_EQ(image(0, 5, 0), nullptr);
    EXPECT_EQ(image(-1, 5, 0), nullptr);
    destroy(nullptr);
    IDisplay* d = create();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->InitWindowed(test::TestWindow(), 0), 0);
    EXPECT_EQ(d->GetWidth(), 800);
    destroy(d);
}

TEST(OsprixSetUp, EightFontsRefuseAndLeaveNoContext) {
    const std::string one =
        "{ font_path = \"./resbin/\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 12, font_size_h = 12 },\n";
    std::string list = "fontlist = {\n";
    for (int i = 0; i < 8; ++i) list += one;
    list += "}\n";
    test::DisplayFolder folder(true, list);
    // The font list names its files relative to the program folder.
    const std::string old = std::filesystem::current_path().string();
    std::filesystem::current_path(folder.dir.path());
    {
        CDisplayGL d(folder.str());
        ASSERT_TRUE(d.UsesTrueType());
        EXPECT_EQ(d.InitWindowed(test::TestWindow(), 1), -1);
        EXPECT_FALSE(d.HasContext());
        EXPECT_TRUE(d.AtlasTextures().empty());
    }
    std::filesystem::current_path(old);
    // The window is free again: a display takes it.
    TestDisplay next;
    EXPECT_TRUE(next->HasContext());
}

// ---- state caches through a recording entry table ----

std::map<std::string, int>& Calls() {
    static std::map<std::string, int> calls;
    return calls;
}
GlApi g_real;
void APIENTRY CountEnable(GLenum cap) {
    ++Calls()["Enable" + std::to_string(cap)];
    g_real.Enable(cap);
}
void APIENTRY CountDisable(GLenum cap) {
    ++Calls()["Disable" + std::to_string(cap)];
    g_real.Disable(cap);
}
void APIENTRY CountBlendFunc(GLenum s, GLenum d) {
    ++Calls()["BlendFunc"];
    g_real.BlendFunc(s, d);
}
void APIENTRY CountBindTexture(GLenum t, GLuint n) {
    ++Calls()["BindTexture"];
    g_real.BindTexture(t, n);
}
void APIENTRY CountTexEnvi(GLenum t, GLenum p, GLint v) {
    ++Calls()["TexEnvi"];
    g_real.TexEnvi(t, p, v);
}

struct Recording {
    Recording() {
        g_real = Gl();
        GlApi api = g_real;
        api.Enable = CountEnable;
        api.Disable = CountDisable;
        api.BlendFunc = CountBlendFunc;
        api.BindTexture = CountBindTexture;
        api.TexEnvi = CountTexEnvi;
        SetGlApi(api);
        Calls().clear();
    }
    ~Recording() { SetGlApi(g_real); }
    int operator[](const std::string& name) { return Calls()[name]; }
};

// GL's own blend and tex-env state (drivers without the blend program).
TEST(OsprixCaches, UnchangedStateMakesNoCall) {
    test::BlendProgramAllowed fixedFunction(false);
    TestDisplay d;
    ASSERT_FALSE(d->DrawsExactly());
    ImageHolder img(8, 8, 2);
    const int s = d->CreateSurfaceFromImage(img.image);
    Recording calls;
    d->FillRect(0, 0, 4, 4, 0xFFFFFFFF);
    d->FillRect(4, 0, 4, 4, 0xFF00FF00);
    d->DrawPixel(3, 3, 0xFFFFFFFF);
    // Texturing off and the normal blend: set by the first primitive only.
    EXPECT_EQ(calls["Disable" + std::to_string(GL_TEXTURE_2D)], 1);
    EXPECT_EQ(calls["BlendFunc"], 1);
    d->DrawSurface(0, 0, s, 0x10, kNoTint);
    d->DrawSurface(8, 0, s, 0x10, kNoTint);
    EXPECT_EQ(calls["Enable" + std::to_string(GL_TEXTURE_2D)], 1);
    EXPECT_EQ(calls["BlendFunc"], 2);
    EXPECT_EQ(calls["BindTexture"], 0);  // still bound since it was made
    EXPECT_EQ(calls["TexEnvi"], 1);      // modulate, set by the first textured draw
    d->DrawSurface(0, 0, s, 0x01, kNoTint);
    d->DrawSurface(0, 0, s, 0x01, kNoTint);
    EXPECT_EQ(calls["TexEnvi"], 2);
    EXPECT_EQ(calls["BlendFunc"], 3);  // back to normal
    // Values without a blend function are remembered, and make no call.
    d->DrawSurface(0, 0, s, 0x50, kNoTint);
    EXPECT_EQ(calls["BlendFunc"], 3);
    const int other = d->CreateSurface(4, 4, 0);
    const int bindsAfterMaking = calls["BindTexture"];
    d->DrawSurface(0, 0, s, 0, kNoTint);
    d->DrawSurface(0, 0, s, 0, kNoTint);
    EXPECT_EQ(calls["BindTexture"], bindsAfterMaking + 1);
    d->ReleaseSurface(other);
    // Clip planes: upright quads are cut without them; a polygon turns them
    // on once, however often the clip is asked for.
    d->EnableClip(true);
    d->EnableClip(true);
    d->DrawSurface(0, 0, s, 0, kNoTint);
    EXPECT_EQ(calls["Enable" + std::to_string(GL_CLIP_PLANE0)], 0);
    const float triangle[6] = {0, 0, 4, 0, 0, 4};
    d->DrawPolygon(3, triangle, 0xFFFFFFFF);
    d->DrawPolygon(3, triangle, 0xFFFFFFFF);
    EXPECT_EQ(calls["Enable" + std::to_string(GL_CLIP_PLANE0)], 1);
    EXPECT_EQ(calls["Enable" + std::to_string(GL_CLIP_PLANE3)], 1);
    d->EnableClip(false);
    d->DrawPolygon(3, triangle, 0xFFFFFFFF);
    EXPECT_EQ(calls["Disable" + std::to_string(GL_CLIP_PLANE0)], 1);
}

// With the blend program every vertex carries its blend, draw colour and
// picture format: a run of pictures is one draw whatever their blends, tints
// and formats, plain colours one more (they have a program of their own),
// and no GL blend, tex-env or texturing state is set.
TEST(OsprixProgram, TintsAndFormatsOfOneBlendAreOneDrawAndSetNoState) {
    TestDisplay d;
    ASSERT_TRUE(d->DrawsExactly());
    ImageHolder img(8, 8, kImage8888), other(8, 8, kImage4444);
    const int s = d->CreateSurfaceFromImage(img.image), t = d->CreateSurfaceFromImage(other.image);
    d->Clear(0);
    FlushCurrentDraws();
    Recording calls;
    const uint32_t before = d->BatchDraws();
    d->DrawSurface(0, 0, s, 0, kNoTint);
    d->DrawSurface(8, 0, t, 0, kNoTint);
    d->DrawSurface(16, 0, s, kDrawMirror, kNoTint);
    d->DrawSurface(24, 0, t, kDrawAdditive, 0x80FFFFFF);
    d->DrawSurface(32, 0, s, kDrawAdditive, kNoTint);
    d->DrawSurface(0, 8, s, 0, 0xFF20C040);
    d->DrawSurface(8, 8, t, 0, 0x80FF4080);
    FlushCurrentDraws();
    EXPECT_EQ(d->BatchDraws() - before, 1u);
    d->FillRect(0, 20, 4, 4, 0x80FFFFFF);
    d->DrawLine(0, 30, 20, 34, 0xFFFF0000);
    FlushCurrentDraws();
    EXPECT_EQ(d->BatchDraws() - before, 2u);
    EXPECT_EQ(calls["BlendFunc"], 0);
    EXPECT_EQ(calls["TexEnvi"], 0);
    EXPECT_EQ(calls["Enable" + std::to_string(GL_TEXTURE_2D)], 0);
    EXPECT_EQ(calls["Disable" + std::to_string(GL_TEXTURE_2D)], 0);
    EXPECT_EQ(calls["BindTexture"], 0);
    d->Present();
}

// A driver that cannot read the screen in a shader keeps GL's blending.
TEST(OsprixProgram, ADriverWithoutScreenReadsKeepsGlBlending) {
    TestDisplay d;  // a current context
    ScreenProgram program;
    EXPECT_FALSE(program.Start("GL_ARB_texture_barrier", 64, 64));
    EXPECT_FALSE(program.Active());
    program.Stop();  // nothing to delete
    test::BlendProgramAllowed fixedFunction(false);
    TestDisplay plain;
    EXPECT_FALSE(plain->DrawsExactly());
    plain->Clear(0);
    plain->FillRect(0, 0, 4, 4, 0xFF808080);
    EXPECT_EQ(test::ReadBack(1, 1)[0], 0x808080u);  // 8 bits a channel kept
    plain->Present();
}

// ---- surfaces ----

TEST(OsprixSurfaces, HandlesAreReusedAndUnknownHandlesDoNothing) {
    TestDisplay d;
    const int a = d->CreateSurface(10, 10, 0), b = d->CreateSurface(10, 10, 0), c = d->CreateSurface(10, 10, 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d->ReleaseSurface(b), 0);
    EXPECT_EQ(d->GetSurfaceWidth(b), 0);
    d->ReleaseSurface(b);  // freed: nothing
    d->ReleaseSurface(0);
    d->ReleaseSurface(-4);
    d->ReleaseSurface(99);
    EXPECT_EQ(d->CreateSurface(20, 30, 1), b);
    EXPECT_EQ(d->GetSurfaceWidth(b), 20);
    EXPECT_EQ(d->GetSurfaceHeight(b), 30);
    d->DrawSurface(0, 0, 0, 0, kNoTint);
    d->DrawSurface(0, 0, 77, 0, kNoTint);
    d->UpdateSurface(77, 0, 0, nullptr);
    EXPECT_EQ(d->GetSurfaceWidth(0), 0);
}

TEST(OsprixSurfaces, BigSurfacesAreCutIntoTiles) {
    TestDisplay d;
    struct Case {
        int w, h;
        std::vector<std::array<int, 4>> tiles;  // content w, h, texture w, h
    } cases[] = {
        {1500, 700, {{1024, 700, 1024, 1024}, {476, 700, 512, 1024}}},
        {1280, 800, {{1024, 800, 1024, 1024}, {256, 800, 256, 1024}}},
        {300, 1100, {{300, 1024, 512, 1024}, {300, 76, 512, 128}}},
    };
    for (const Case& c : cases) {
        const int s = d->CreateSurface(c.w, c.h, 0);
        GLSurface* rec = d->Surface(s);
        ASSERT_NE(rec, nullptr);
        ASSERT_EQ(rec->tiles.size(), c.tiles.size()) << c.w;
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            const GLTexture* t = d->Texture(rec->tiles[i]);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ((std::array<int, 4>{t->contentWidth, t->contentHeight, t->textureWidth, t->textureHeight}),
                      c.tiles[i])
                << c.w << "x" << c.h << " tile " << i;
        }
    }
    // A surface keeps the tile size it was cut with.
    const int s = d->CreateSurface(1500, 700, 0);
    d->SetTextureTileSize(512);
    EXPECT_EQ(d->Surface(s)->tileSize, 1024);
    EXPECT_EQ(d->Surface(d->CreateSurface(1500, 700, 0))->tiles.size(), 6u);
}

// Small pictures share atlas pages, so a run of them is one draw; big
// pictures, blank surfaces and grabs keep textures of their own.
TEST(OsprixAtlas, SmallPicturesShareAPageAndARunOfThemIsOneDraw) {
    TestDisplay d;
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};  // 8888 as BGRA words
    std::vector<std::unique_ptr<ImageHolder>> images;
    std::vector<int> surfaces;
    for (uint32_t c : colours) {
        images.push_back(std::make_unique<ImageHolder>(8, 8, kImage8888));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) images.back()->Set32(x, y, c);
        surfaces.push_back(d->CreateSurfaceFromImage(images.back()->image));
    }
    for (int s : surfaces) {
        const GLTexture* t = d->Texture(d->Surface(s)->tiles.at(0));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->page, 0);
    }
    ImageHolder big(300, 40, kImage8888);
    const int sBig = d->CreateSurfaceFromImage(big.image);
    EXPECT_EQ(d->Texture(d->Surface(sBig)->tiles.at(0))->page, -1);
    EXPECT_EQ(d->Texture(d->Surface(d->CreateSurface(8, 8, kImage8888))->tiles.at(0))->page, -1);
    EXPECT_EQ(d->AtlasPages(), 1u);

    d->Clear(0);
    FlushCurrentDraws();
    const uint32_t before = d->BatchDraws();
    for (int i = 0; i < 3; ++i) d->DrawSurface(10 * i, 0, surfaces[i], 0, kNoTint);
    // Untextured: a draw of its own (GL's state, or another blend's program).
    d->FillRect(0, 20, 4, 4, 0xFFFFFFFF);
    const auto px = test::ReadBack(32, 24);
    EXPECT_EQ(d->BatchDraws() - before, 2u);
    for (int i = 0; i < 3; ++i) {
        const uint32_t want = colours[i] & 0xFFFFFF;
        EXPECT_EQ(px[10 * i], want) << i;
        EXPECT_EQ(px[7 * 32 + 10 * i + 7], want) << i;
        EXPECT_EQ(px[10 * i + 8], 0u) << i;  // nothing beside the picture
    }
    EXPECT_EQ(px[20 * 32], 0xFFFFFFu);
    d->Present();
}

TEST(OsprixAtlas, AFilteredDrawReadsItsOwnEdgeNotTheNeighbours) {
    TestDisplay d;
    ImageHolder red(4, 4, kImage8888), blue(4, 4, kImage8888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) red.Set32(x, y, 0xFFFF0000u), blue.Set32(x, y, 0xFF0000FFu);
    d->SetTextureFilter(true);
    const int sRed = d->CreateSurfaceFromImage(red.image), sBlue = d->CreateSurfaceFromImage(blue.image);
    ASSERT_EQ(d->Texture(d->Surface(sBlue)->tiles[0])->page, d->Texture(d->Surface(sRed)->tiles[0])->page);
    d->Clear(0);
    // Scaled eight times and mirrored and upside down: every sample near an
    // edge is filtered.
    d->SetScale(8, 8);
    const unsigned flagSets[] = {kDrawScaled, kDrawScaled | kDrawMirror | kDrawUpsideDown};
    for (unsigned flags : flagSets) {
        d->DrawSurface(0, 0, sRed, flags, kNoTint);
        const auto px = test::ReadBack(32, 32);
        for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(px[i], 0xFF0000u) << flags << " pixel " << i;
    }
    d->SetScale(1, 1);
    d->Present();
}

// The bordered copy both GL libraries put in their atlas pages: each border
// pixel repeats the nearest edge pixel, in any format.
TEST(OsprixAtlas, EdgeRepeatedCopyRepeatsTheNearestEdgePixel) {
    for (int format : {kImage1555, kImage4444, kImage8888}) {
        ImageHolder im(3, 2, format);
        const int bpp = ImageBytesPerPixel(format);
        for (int i = 0; i < 3 * 2 * bpp; ++i) ImagePixels(im.image)[i] = static_cast<uint8_t>(i + 1);
        Image* copy = EdgeRepeatedCopy(im.image, 2);
        ASSERT_NE(copy, nullptr) << format;
        EXPECT_EQ(copy->width, 7);
        EXPECT_EQ(copy->height, 6);
        EXPECT_EQ(copy->format, format);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x) {
                const int sx = std::clamp(x - 2, 0, 2), sy = std::clamp(y - 2, 0, 1);
                EXPECT_EQ(std::memcmp(ImagePixels(copy) + y * copy->pitch + x * bpp,
                                      ImagePixels(im.image) + sy * im.image->pitch + sx * bpp, bpp),
                          0)
                    << format << " at " << x << "," << y;
            }
        DestroyImage(&copy);
    }
    ImageHolder empty(1, 1, kImage8888);
    empty.image->width = 0;
    EXPECT_EQ(EdgeRepeatedCopy(empty.image, 1), nullptr);
    EXPECT_EQ(EdgeRepeatedCopy(nullptr, 1), nullptr);
}

TEST(OsprixAtlas, AnEmptiedPageIsFilledAgainAndAFullOneGetsANeighbour) {
    TestDisplay d;
    // llvmpipe takes 2048-square pages; the glyph caches fill the first
    // shelf of page 0.
    ASSERT_EQ(d->AtlasEdge(), kAtlasEdge);
    ImageHolder tall(250, 250, kImage1555);
    // Eight 252 x 252 places in a row, six rows below the caches: 48 in page 0.
    std::vector<int> surfaces;
    for (int i = 0; i < 48; ++i) surfaces.push_back(d->CreateSurfaceFromImage(tall.image));
    EXPECT_EQ(d->AtlasPages(), 1u);
    std::vector<int> second;  // in page 1
    for (int i = 0; i < 3; ++i) second.push_back(d->CreateSurfaceFromImage(tall.image));
    EXPECT_EQ(d->AtlasPages(), 2u);
    EXPECT_EQ(d->Texture(d->Surface(second[0])->tiles[0])->page, 1);
    for (int s : second) d->ReleaseSurface(s);
    // Page 1 is empty again: the next picture starts at its top-left.
    const GLTexture* t = d->Texture(d->Surface(d->CreateSurfaceFromImage(tall.image))->tiles[0]);
    EXPECT_EQ(t->page, 1);
    EXPECT_EQ(t->originX, 1);
    EXPECT_EQ(t->originY, 1);
    // Every format shares the pages (widened to 8-8-8-8).
    ImageHolder other(8, 8, kImage4444);
    EXPECT_GE(d->Texture(d->Surface(d->CreateSurfaceFromImage(other.image))->tiles[0])->page, 0);
}

// The glyph cells live in the sprites' page: text between sprites goes in
// the same draw, and shows what the cells hold.
TEST(OsprixAtlas, TextBetweenSpritesIsInTheSameDraw) {
    TestDisplay d;
    ASSERT_EQ(d->AtlasEdge(), kAtlasEdge);
    for (int i = 0; i < 4; ++i) {
        const GLTexture* cache = d->Texture(d->CellCache(i).texture);
        ASSERT_NE(cache, nullptr) << i;
        EXPECT_EQ(cache->page, 0) << i;
        EXPECT_EQ(cache->originY, 0) << i;  // the first shelf, without a border
    }
    ImageHolder im(8, 8, kImage8888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) im.Set32(x, y, 0xFF00FF00u);
    const int s = d->CreateSurfaceFromImage(im.image);
    d->Clear(0);
    d->DrawText(10, 0, "AB", 0xFFFFFFFF, 12, 0);  // the cells go up
    const auto alone = test::ReadBack(40, 12);
    d->Clear(0);
    FlushCurrentDraws();
    const uint32_t before = d->BatchDraws();
    d->DrawSurface(0, 0, s, 0, kNoTint);
    d->DrawText(10, 0, "AB", 0xFFFFFFFF, 12, 0);
    d->DrawSurface(30, 0, s, 0, kNoTint);
    const auto px = test::ReadBack(40, 12);
    EXPECT_EQ(d->BatchDraws() - before, 1u);
    int lit = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t got = px[static_cast<size_t>(y) * 40 + x];
            if ((x < 8 || (x >= 30 && x < 38)) && y < 8) EXPECT_EQ(got, 0x00FF00u) << x << "," << y;
            else EXPECT_EQ(got, alone[static_cast<size_t>(y) * 40 + x]) << x << "," << y;
            lit += x >= 10 && x < 30 && got != 0;
        }
    EXPECT_GT(lit, 10);
    d->Present();
}

// ---- clipping ----

// An upright quad is cut on the processor: its cut edges get the texture
// coordinates the rasteriser would have found there, the corners keep their
// order; anything else is left to GL's clipping.
TEST(QuadClipping, UprightQuadsAreCutAndOthersLeftAlone) {
    auto rect = [](float l, float t, float r, float b, float u0, float v0, float u1, float v1) {
        std::array<BatchVertex, 4> q{};
        const float xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b}, us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
        for (int k = 0; k < 4; ++k) {
            q[k] = BatchVertex{xs[k], ys[k], us[k], vs[k], {1, 2, 3, 4}};
        }
        return q;
    };
    const ClipBox box{10, 20, 30, 40};
    struct Case {
        const char* name;
        std::array<BatchVertex, 4> in;
        QuadClip want;
        std::array<BatchVertex, 4> out;  // when kept
    } cases[] = {
        {"inside: untouched", rect(12, 22, 28, 38, 0.25f, 0.5f, 0.75f, 1), QuadClip::kKept,
         rect(12, 22, 28, 38, 0.25f, 0.5f, 0.75f, 1)},
        {"cut on all sides", rect(0, 0, 40, 80, 0, 0, 40, 80), QuadClip::kKept, rect(10, 20, 30, 40, 10, 20, 30, 40)},
        {"mirrored: u runs backward", rect(0, 30, 20, 50, 20, 0, 0, 20), QuadClip::kKept,
         rect(10, 30, 20, 40, 10, 0, 0, 10)},
        {"corners right to left", rect(20, 30, 0, 50, 0, 0, 20, 20), QuadClip::kKept, rect(20, 30, 10, 40, 0, 0, 10, 10)},
        {"left of the box", rect(0, 20, 10, 40, 0, 0, 1, 1), QuadClip::kGone, {}},
        {"below the box", rect(10, 40, 30, 50, 0, 0, 1, 1), QuadClip::kGone, {}},
    };
    for (Case& c : cases) {
        std::array<BatchVertex, 4> q = c.in;
        EXPECT_EQ(ClipQuad(q.data(), box), c.want) << c.name;
        if (c.want != QuadClip::kKept) continue;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(q[k].x, c.out[k].x) << c.name << " corner " << k;
            EXPECT_EQ(q[k].y, c.out[k].y) << c.name << " corner " << k;
            EXPECT_FLOAT_EQ(q[k].u, c.out[k].u) << c.name << " corner " << k;
            EXPECT_FLOAT_EQ(q[k].v, c.out[k].v) << c.name << " corner " << k;
        }
    }
    // Left to GL: turned texture, turned quad, two colours, a degenerate quad.
    auto turned = rect(0, 0, 40, 80, 0, 0, 1, 1);
    std::swap(turned[1].u, turned[3].u);  // u follows y
    auto tilted = rect(0, 0, 40, 80, 0, 0, 1, 1);
    tilted[0].x += 0.5f;
    auto shaded = rect(0, 0, 40, 80, 0, 0, 1, 1);
    shaded[2].colour[0] = 9;
    auto flat = rect(0, 0, 0, 80, 0, 0, 1, 1);
    for (auto* q : {&turned, &tilted, &shaded, &flat}) {
        const auto before = *q;
        EXPECT_EQ(ClipQuad(q->data(), box), QuadClip::kNotRectangle);
        EXPECT_EQ(std::memcmp(q->data(), before.data(), sizeof before), 0);
    }
    // A strip's order (top-left, top-right, bottom-left, bottom-right) stays.
    std::array<BatchVertex, 4> strip{BatchVertex{0, 0, 0, 0, {}}, BatchVertex{40, 0, 1, 0, {}},
                                     BatchVertex{0, 80, 0, 1, {}}, BatchVertex{40, 80, 1, 1, {}}};
    ASSERT_EQ(ClipQuad(strip.data(), box), QuadClip::kKept);
    EXPECT_EQ(strip[1].x, 30);
    EXPECT_EQ(strip[1].y, 20);
    EXPECT_EQ(strip[2].x, 10);
    EXPECT_EQ(strip[2].y, 40);
}

// Clip changes between sprites cost no draw call, and the pixels are the
// clip's exactly, mirrored or not; a turned sprite is cut by GL's planes.
TEST(OsprixClip, ClipChangesKeepTheBatchAndCutExactly) {
    TestDisplay d;
    ImageHolder im(8, 8, kImage8888);
    auto texel = [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 30 + 10) << 16 | (y * 30 + 10) << 8; };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) im.Set32(x, y, texel(x, y));
    const int s = d->CreateSurfaceFromImage(im.image);
    d->Clear(0);
    FlushCurrentDraws();
    const uint32_t before = d->BatchDraws();
    struct Clip {
        int x, y, w, h;
        unsigned flags;
    } clips[] = {{2, 3, 4, 3, 0}, {21, 0, 3, 8, kDrawMirror}, {40, 5, 20, 20, 0}, {0, 0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        d->SetClipRect(clips[i].x, clips[i].y, clips[i].w, clips[i].h);
        d->EnableClip(true);
        d->DrawSurface(20 * i, 0, s, clips[i].flags, kNoTint);
    }
    d->EnableClip(false);
    d->DrawSurface(60, 10, s, 0, kNoTint);
    const auto px = test::ReadBack(80, 20);
    EXPECT_EQ(d->BatchDraws() - before, 1u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            uint32_t want = 0;
            const int i = x / 20, sx = x % 20, sy = y;
            if (i < 3 && sx < 8 && sy < 8 && x >= clips[i].x && x < clips[i].x + clips[i].w && y >= clips[i].y &&
                y < clips[i].y + clips[i].h)
                want = texel(clips[i].flags & kDrawMirror ? 7 - sx : sx, sy) & 0xFFFFFF;
            if (x >= 60 && x < 68 && y >= 10 && y < 18) want = texel(x - 60, y - 10) & 0xFFFFFF;
            EXPECT_EQ(px[static_cast<size_t>(y) * 80 + x], test::Shown(want, d->DrawsExactly())) << x << "," << y;
        }
    // Turned a quarter about its centre: GL's planes cut it to the clip.
    d->Clear(0);
    d->SetClipRect(2, 2, 3, 3);
    d->EnableClip(true);
    d->SetPivot(4, 4);
    d->SetRotation(90);
    d->DrawSurface(4, 4, s, kDrawRotated, kNoTint);
    d->SetRotation(0);
    d->SetPivot(0, 0);
    d->EnableClip(false);
    const auto turned = test::ReadBack(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 2 && y < 5;
            EXPECT_EQ(turned[static_cast<size_t>(y) * 10 + x] != 0, inside) << x << "," << y;
        }
    d->Present();
}

// Translucent fills and lines come out as on the 2D display within one step
// of 5-bit colour at 8 bits: there the colour is cut to 5-6-5, the alpha to
// 32 levels, and the products are rounded down (the chat panel over grass was
// two steps of red lighter than the 2D picture, its edge more than one).
TEST(OsprixFills, FillsAndLinesFollowTheTwoDimensionalArithmetic) {
    TestDisplay d;
    const struct {
        unsigned ground, fill;
        bool line;
    } cases[] = {
        {0xFF488838u, 0xC808'0C18u, false},  // the chat panel over grass
        {0xFFD8C080u, 0xC808'0C18u, false},  // and over sand
        {0xFF305070u, 0x80FF'8020u, false},
        {0xFF000000u, 0x40FF'FFFFu, false},
        {0xFFFFFFFFu, 0x08000000u, false},  // the lowest level that shows
        {0xFF808080u, 0x07FFFFFFu, false},  // below it: nothing
        {0xFF080C18u, 0xFF52'6E96u, true},  // the panel's edge: even opaque, 1/32 of the screen shows
        {0xFFFFFFFFu, 0xFF00'0000u, true},
        {0xFF305070u, 0x80FF'8020u, true},
    };
    for (const auto& c : cases) {
        d->Clear(0);
        d->FillRect(0, 0, 8, 8, c.ground);
        if (c.line) d->DrawLine(0, 1, 8, 1, c.fill);
        else d->FillRect(0, 0, 8, 8, c.fill);
        const uint32_t got = test::ReadBack(8, 8)[9];
        // The 2D display's screen pixel, widened by shifting as its presenter
        // does: a fill rounds each product down, a line their sum.
        const unsigned a5 = c.fill >> 27, w = 32 - a5;
        const unsigned G = (c.ground >> 19 & 31) << 11 | (c.ground >> 10 & 63) << 5 | (c.ground >> 3 & 31);
        const unsigned F = (c.fill >> 19 & 31) << 11 | (c.fill >> 10 & 63) << 5 | (c.fill >> 3 & 31);
        auto mix = [&](unsigned f, unsigned g) { return c.line ? (f * a5 + g * w) >> 5 : (f * a5 >> 5) + (g * w >> 5); };
        const unsigned r = mix(F >> 11, G >> 11), g = mix(F >> 5 & 63, G >> 5 & 63), b = mix(F & 31, G & 31);
        const int want[3] = {static_cast<int>(r << 3), static_cast<int>(g << 2), static_cast<int>(b << 3)};
        for (int ch = 0; ch < 3; ++ch) {
            const int v = static_cast<int>(got >> (16 - 8 * ch) & 255);
            EXPECT_LE(std::abs(v - want[ch]), 8) << std::hex << c.fill << " over " << c.ground << " channel " << ch
                                                 << ": " << std::dec << v << " against " << want[ch];
        }
    }
    d->Present();
}

TEST(OsprixSurfaces, DeferredUploadsKeepToTheFrameBudget) {
    TestDisplay d;
    ImageHolder a(200, 200, 0), b(200, 200, 0), big(300, 300, 0);
    const int sa = d->CreateDeferredSurface(a.image), sb = d->CreateDeferredSurface(b.image);
    EXPECT_EQ(a.image->reserved, 1);
    EXPECT_EQ(d->GetSurfaceWidth(sa), 200);
    d->Present();
    d->DrawSurface(0, 0, sa, 0, kNoTint);
    d->DrawSurface(0, 0, sb, 0, kNoTint);
    EXPECT_EQ(d->Surface(sa)->pending, nullptr);
    EXPECT_EQ(a.image->reserved, 0);
    EXPECT_EQ(d->Surface(sb)->pending, b.image);  // 80,000 > 65,536: next frame
    EXPECT_EQ(b.image->reserved, 1);
    d->Present();
    d->DrawSurface(0, 0, sb, 0, kNoTint);
    EXPECT_EQ(d->Surface(sb)->pending, nullptr);
    EXPECT_EQ(b.image->reserved, 0);
    // The first of a frame goes up whatever its size.
    const int sbig = d->CreateDeferredSurface(big.image);
    d->Present();
    d->DrawSurface(0, 0, sbig, 0, kNoTint);
    EXPECT_EQ(d->Surface(sbig)->pending, nullptr);
    // Released or destroyed while kept: the count goes back.
    ImageHolder kept(10, 10, 0);
    const int sk = d->CreateDeferredSurface(kept.image);
    d->ReleaseSurface(sk);
    EXPECT_EQ(kept.image->reserved, 0);
    d->CreateDeferredSurface(kept.image);
    d.display.reset();
    EXPECT_EQ(kept.image->reserved, 0);
}

TEST(OsprixSurfaces, ReleaseResourcesDropsTilesAndTheContext) {
    TestDisplay d;
    const int s = d->CreateSurface(100, 100, 0);
    EXPECT_EQ(d->ReleaseResources(), 0);
    EXPECT_FALSE(d->HasContext());
    EXPECT_TRUE(d->Surface(s)->tiles.empty());
    EXPECT_EQ(d->GetSurfaceWidth(s), 100);
    d->DrawSurface(0, 0, s, 0, kNoTint);  // nothing, no crash
    EXPECT_EQ(d->InitWindowed(test::TestWindow(), 1), 0);
    ImageHolder img(100, 100, 0);
    d->UpdateSurface(s, 0, 0, img.image);  // tiles made again
    EXPECT_EQ(d->Surface(s)->tiles.size(), 1u);
}

TEST(OsprixSurfaces, AResizedWindowKeepsThePictureAtItsTopLeft) {
    TestDisplay d;
    test::ExpectTopLeftAfterResize(*d.display);
}

TEST(OsprixSurfaces, GrabScreenImageIsOpaqueAndTopDown) {
    TestDisplay d;
    d->Clear(0);
    d->FillRect(0, 0, 4, 1, 0xFFFF0000);
    d->FillRect(0, 1, 4, 1, 0xFF0000FF);
    Image* img = d->GrabScreenImage(0, 0, 4, 3);
    ASSERT_NE(img, nullptr);
    auto px = [&](int x, int y) {
        const uint8_t* p = ImagePixels(img) + y * img->pitch + x * 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    };
    EXPECT_EQ(px(0, 0), 0xFC00);
    EXPECT_EQ(px(3, 1), 0x801F);
    EXPECT_EQ(px(2, 2), 0x8000);  // black, still opaque
    DestroyImage(&img);
}

// ---- text ----

TEST(OsprixText, PixelFontCodesAndLimits) {
    TestDisplay d;
    GlyphCellCache& small = d->CellCache(0);
    d->DrawText(0, 0, "a\n\xA0", 0xFFFFFFFF, 12, 0);
    EXPECT_NE(small.Peek('a', 0), nullptr);
    EXPECT_NE(small.Peek(1, 0), nullptr);  // the line feed and the lone lead byte
    EXPECT_EQ(small.Peek('\n', 0), nullptr);
    EXPECT_EQ(small.Used(), 2);
    // 300 double-byte characters: 254 drawn.
    std::string many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(static_cast<char>(0xB0 + i / 94));
        many.push_back(static_cast<char>(0xA1 + i % 94));
    }
    d->DrawText(0, 20, many.c_str(), 0xFFFFFFFF, 12, 0);
    EXPECT_EQ(small.Used(), 2 + 254);
    // Sizes 13 to 15 use the 12 font with advance 12; smaller sizes still move.
    EXPECT_EQ(CDisplayGL::PixelAdvance(12, 14), 12);
    EXPECT_EQ(CDisplayGL::PixelAdvance(12, 12), 12);
    EXPECT_GE(CDisplayGL::PixelAdvance(12, 8), 1);
    EXPECT_EQ(CDisplayGL::PixelAdvance(24, 24), 24);
    // At 16 the advance is the font's own cell (16, or 24 for style 2).
    EXPECT_EQ(CDisplayGL::PixelAdvance(16, 16), 16);
    EXPECT_EQ(CDisplayGL::PixelAdvance(24, 16), 24);
}

// Size 16 takes the large font of the current style: styles 0 and 1 their
// 16-pixel sheets, style 2 the 24-pixel sheet.
TEST(OsprixText, SizeSixteenTakesTheLargeFontOfTheStyle) {
    struct Case {
        int style, cache;
    } const cases[] = {{0, 2}, {1, 2}, {2, 3}};
    for (const Case& c : cases) {
        TestDisplay d;
        d->SetFont(c.style);
        d->DrawText(0, 0, "\xB0\xA1", 0xFFFFFFFF, 16, 0);
        d->SetFont(0);
        EXPECT_EQ(d->CellCache(c.cache).Used(), 1) << c.style;
        EXPECT_EQ(d->CellCache(c.cache == 2 ? 3 : 2).Used(), 0) << c.style;
    }
}

TEST(OsprixText, ShadowFlagDrawsOutlinedCellsForTheCallOnly) {
    TestDisplay d;
    d->SetFont(0);
    d->DrawText(0, 0, "\xB0\xA1", 0xFFFFFFFF, 12, kTextShadow);
    EXPECT_EQ(d->CellCache(1).Used(), 1);
    EXPECT_EQ(d->CellCache(1).CellEdge(), 14);
    EXPECT_EQ(d->CellCache(0).Used(), 0);
    EXPECT_EQ(d->CurrentFont(), 0);
    // A font number outside 0-2 draws font 0 and is kept.
    EXPECT_EQ(d->SetFont(9), 0);
    d->DrawText(0, 0, "\xB0\xA1", 0xFFFFFFFF, 12, 0);
    EXPECT_EQ(d->CellCache(0).Used(), 1);
    EXPECT_EQ(d->CurrentFont(), 9);
    EXPECT_EQ(d->SetFont(0), 9);
}

TEST(OsprixText, FullCacheGivesTheLeastRecentCellToTheNewGlyph) {
    TestDisplay d;
    GlyphCellCache& big = d->CellCache(3);
    ASSERT_EQ(big.Capacity(), 441);
    auto code = [](int i) { return std::string{static_cast<char>(0xB0 + i / 94), static_cast<char>(0xA1 + i % 94)}; };
    for (int i = 0; i < 441; ++i) d->DrawText(0, 0, code(i).c_str(), 0xFFFFFFFF, 24, 0);
    EXPECT_EQ(big.Used(), 441);
    // Character 0 drawn again: character 1 is now the least recent.
    d->DrawText(0, 0, code(0).c_str(), 0xFFFFFFFF, 24, 0);
    const auto* one = big.Peek((0xB0 << 8) | (0xA1 + 1), 0);
    ASSERT_NE(one, nullptr);
    const int x = one->x, y = one->y;
    d->DrawText(0, 0, code(441).c_str(), 0xFFFFFFFF, 24, 0);
    EXPECT_EQ(big.Peek((0xB0 << 8) | (0xA1 + 1), 0), nullptr);
    EXPECT_NE(big.Peek((0xB0 << 8) | (0xA1 + 0), 0), nullptr);
    const unsigned last = ((0xB0 + 441 / 94) << 8) | (0xA1 + 441 % 94);
    ASSERT_NE(big.Peek(last, 0), nullptr);
    EXPECT_EQ(big.Peek(last, 0)->x, x);
    EXPECT_EQ(big.Peek(last, 0)->y, y);
}

TEST(OsprixText, WrapLinesGrowPastAHundredBytes) {
    TestDisplay d;
    const std::string line(300, 'x');
    EXPECT_EQ(d->WrapText(line.c_str(), 9999, 12, 2), 12);
    ASSERT_EQ(displaytext::TextLayout().lines.size(), 1u);
    EXPECT_EQ(displaytext::TextLayout().lines[0].size(), 300u);
    d->DrawTextBox(0, 0, 2000, 40, line.c_str(), 12, 2, 0xFFFFFFFF, 0);
    // The lead-trail rule: 0x81 0x7F is two characters.
    EXPECT_EQ(d->WrapText("\x81\x7F\x81\x80", 12, 12, 0), 24);
    EXPECT_EQ(displaytext::TextLayout().lines[0], "\x81\x7F");
}

TEST(OsprixText, OutlineTextMakesOneListPerCharacter) {
    TestDisplay d;
    d->DrawTextFormat(10, 40, 20, 0xFFFFFFFF, "%d", 7);
    EXPECT_EQ(d->OutlineGlyphCount(), 1u);
    d->DrawTextFormat(10, 40, 20, 0xFFFFFFFF, "%d", 7);
    EXPECT_EQ(d->OutlineGlyphCount(), 1u);
    d->DrawTextFormat(10, 40, 20, 0xFFFFFFFF, "%d%s", 77, "\xB0\xA1");
    EXPECT_EQ(d->OutlineGlyphCount(), 2u);
    d->DrawTextFormat(10, 40, 20, 0xFFFFFFFF, nullptr);
}

TEST(OsprixText, TrueTypeTextUsesOneAtlasPerFont) {
    test::DisplayFolder folder(true);
    const std::string old = std::filesystem::current_path().string();
    std::filesystem::current_path(folder.dir.path());
    {
        CDisplayGL d(folder.str());
        ASSERT_TRUE(d.UsesTrueType());
        ASSERT_EQ(d.InitWindowed(test::TestWindow(), 1), 0);
        EXPECT_EQ(d.AtlasTextures().size(), 5u);
        d.Clear(0);
        d.DrawText(0, 0, "\xB0\xA1" "Ab", 0xFFFFFFFF, 12, 0);
        const auto px = test::ReadBack(40, 16);
        int lit = 0;
        for (uint32_t p : px) lit += p != 0;
        EXPECT_GT(lit, 20);
        // Set up again after its resources went: the glyphs cached before
        // are put into the new atlases, so the same text shows the same.
        EXPECT_EQ(d.ReleaseResources(), 0);
        ASSERT_EQ(d.InitWindowed(test::TestWindow(), 1), 0);
        d.Clear(0);
        d.DrawText(0, 0, "\xB0\xA1" "Ab", 0xFFFFFFFF, 12, 0);
        EXPECT_EQ(test::ReadBack(40, 16), px);
    }
    std::filesystem::current_path(old);
}

}  // namespace
}  // namespace osprix

namespace osprix {
namespace {

// What only this display draws: turned, scaled and oval sprites, gradients,
// filled polygons and grabs, read back at 8 bits.
struct Drawn {
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * 64 + x]; }
};

Drawn Draw(const std::function<void(CDisplayGL&, int)>& draw) {
    TestDisplay d;
    // 8 x 4: left half red, right half green, all opaque.
    ImageHolder img(8, 4, kImage8888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) img.Set32(x, y, x < 4 ? 0xFFFF0000 : 0xFF00FF00);
    d->SetTextureFilter(false);
    const int s = d->CreateSurfaceFromImage(img.image);
    d->Clear(0);
    draw(*d.display, s);
    return {test::ReadBack(64, 64)};
}

TEST(OsprixOnly, TurnedScaledAndOvalSprites) {
    // A quarter turn about the pivot (0, 0): x goes down, y goes left.
    Drawn turned = Draw([](CDisplayGL& d, int s) {
        d.SetRotation(90);
        d.DrawSurface(20, 10, s, kDrawRotated, kNoTint);
    });
    EXPECT_EQ(turned.At(18, 11), 0xFF0000u);  // the red half first
    EXPECT_EQ(turned.At(18, 16), 0x00FF00u);
    EXPECT_EQ(turned.At(21, 11), 0u);
    // Twice the size; a scale of 1.0005 counts as none.
    Drawn scaled = Draw([](CDisplayGL& d, int s) {
        d.SetScale(2, 2);
        d.DrawSurface(0, 0, s, kDrawScaled, kNoTint);
        d.SetScale(1.0005f, 1.0005f);
        d.DrawSurface(0, 20, s, kDrawScaled, kNoTint);
    });
    EXPECT_EQ(scaled.At(7, 7), 0xFF0000u);
    EXPECT_EQ(scaled.At(8, 0), 0x00FF00u);
    EXPECT_EQ(scaled.At(15, 7), 0x00FF00u);
    EXPECT_EQ(scaled.At(16, 0), 0u);
    EXPECT_EQ(scaled.At(7, 23), 0x00FF00u);
    EXPECT_EQ(scaled.At(8, 23), 0u);
    // The oval leaves the corners out.
    Drawn oval = Draw([](CDisplayGL& d, int s) { d.DrawSurface(0, 0, s, kDrawOval, kNoTint); });
    EXPECT_EQ(oval.At(0, 0), 0u);
    EXPECT_EQ(oval.At(2, 2), 0xFF0000u);
}

TEST(OsprixOnly, GradientPolygonAndGrabs) {
    Drawn shapes = Draw([](CDisplayGL& d, int) {
        d.FillRectGradient(0, 0, 40, 40, 0xFF000000, 0xFF000000, 0xFFFF0000, 0xFFFF0000);
        const float tri[] = {44, 0, 60, 0, 44, 16};
        d.DrawPolygon(3, tri, 0xFF0000FF);
    });
    // Dark on the left, red on the right, the middle in between.
    EXPECT_LT((shapes.At(1, 20) >> 16) & 255, 20u);
    EXPECT_GT((shapes.At(38, 20) >> 16) & 255, 235u);
    EXPECT_NEAR(static_cast<int>((shapes.At(20, 20) >> 16) & 255), 128, 12);
    EXPECT_EQ(shapes.At(46, 2), 0x0000FFu);
    EXPECT_EQ(shapes.At(58, 14), 0u);
    // A grabbed surface draws upright with no flags, upside down with 0x200.
    Drawn grabs = Draw([](CDisplayGL& d, int) {
        d.FillRect(0, 0, 8, 2, 0xFFFF0000);
        d.FillRect(0, 2, 8, 2, 0xFF0000FF);
        const int g = d.GrabScreenSurface(0, 0, 8, 4);
        d.DrawSurface(20, 0, g, 0, kNoTint);
        d.DrawSurface(40, 0, g, kDrawUpsideDown, kNoTint);
    });
    EXPECT_EQ(grabs.At(20, 0), 0xFF0000u);
    EXPECT_EQ(grabs.At(20, 3), 0x0000FFu);
    EXPECT_EQ(grabs.At(40, 0), 0x0000FFu);
    EXPECT_EQ(grabs.At(40, 3), 0xFF0000u);
}

TEST(OsprixOnly, DrawnImageAndOutlineText) {
    Drawn image = Draw([](CDisplayGL& d, int) {
        ImageHolder img(4, 2, kImage1555);
        for (int x = 0; x < 4; ++x) {
            img.Set16(x, 0, 0xFC00);
            img.Set16(x, 1, 0x801F);
        }
        d.DrawImage(2, 3, img.image);
        d.DrawImage(-2, 10, img.image);  // starts left of the screen
        d.DrawTextFormat(10, 40, 20, 0xFFFFFFFF, "%d", 7);
    });
    EXPECT_EQ(image.At(2, 3), 0xFF0000u);
    EXPECT_EQ(image.At(5, 4), 0x0000FFu);
    EXPECT_EQ(image.At(6, 3), 0u);
    EXPECT_EQ(image.At(0, 10), 0xFF0000u);
    EXPECT_EQ(image.At(2, 10), 0u);
    int lit = 0;
    for (int y = 20; y < 42; ++y)
        for (int x = 10; x < 24; ++x) lit += image.At(x, y) != 0;
    EXPECT_GT(lit, 10);  // the 7 above its base line
}

}  // namespace
}  // namespace osprix
