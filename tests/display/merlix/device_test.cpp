// The D3D8-like device alone: how pre-transformed drawing lands on pixels,
// the stage and factor rules, device loss, and the format answers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "display/osprix/gl_api.h"
#include "tests/display/merlix/merlix_test_util.h"

namespace d3d8 {
namespace {

using merlix::test::ReadBack;
using merlix::test::TestWindow;

// Back buffer size shared by Make and the ReadBack calls. It is small enough to compare pixel by
// pixel. Expected boxes must already be cut to 64 x 48, since Box does no clipping.
constexpr int kW = 64, kH = 48;

// Field order must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE, because the array goes to DrawPrimitiveUP
// as raw memory with sizeof(Plain), 20 bytes, as the stride. c is packed as 0xAARRGGBB.
struct Plain {
    float x, y, z, rhw;
    uint32_t c;
};
// The layout for D3DFVF_XYZRHW | D3DFVF_TEX1: it carries no colour, so what is drawn must come
// from the texture stage.
struct Textured {
    float x, y, z, rhw, u, v;
};

// Fixture that holds one device and its parent object. Tests call Make themselves, not through
// SetUp, so that settings such as AllowClipControl or BlendProgramAllowed are in place before the
// device is created. A test that needs a second device must release both pointers and null them
// first, because Make overwrites them and TearDown releases whatever is not null.
class Device : public merlix::test::DeviceSettings {
protected:
    void Make() {
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = kW;
        p.BackBufferHeight = kH;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
                  D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        // The scene stays open for the whole test: DrawPrimitiveUP outside a scene returns
        // D3DERR_INVALIDCALL, as DrawingOutsideAScene checks.
        device->BeginScene();
    }
    // Releases the device before the object that created it, and the base settings last. The null
    // checks cover tests that have already released their devices in a loop.
    void TearDown() override {
        if (device) device->Release();
        if (d3d) d3d->Release();
        DeviceSettings::TearDown();
    }
    // Draws a one-colour rectangle whose right and bottom edges are exclusive: Fill(10, 10, 14,
    // 13, c) lights 4 x 3 pixels. It leaves the vertex format set to the untextured one, so a
    // textured draw after it has to set its own format again.
    void Fill(float l, float t, float r, float b, uint32_t c) {
        // Strip order is bottom left, top left, bottom right, top right, so the two triangles
        // share the diagonal from top left to bottom right.
        const Plain v[4] = {{l, b, 1, 1, c}, {l, t, 1, 1, c}, {r, b, 1, 1, c}, {r, t, 1, 1, c}};
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Plain)), D3D_OK);
    }
    // The pixels that are not black.
    std::set<std::pair<int, int>> Lit() {
        std::set<std::pair<int, int>> lit;
        // Rows run from the top, and the values hold no alpha. That is why a plain non-zero test
        // is enough here and why other tests mask their texels with 0xFFFFFF before comparing.
        const auto px = ReadBack(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (px[y * kW + x]) lit.insert({x, y});
        return lit;
    }
    static std::set<std::pair<int, int>> Box(int x, int y, int w, int h) {
        std::set<std::pair<int, int>> s;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) s.insert({i, j});
        return s;
    }
    // Every texel of a texture one colour.
    static void Load(Direct3DTexture8* t, uint32_t argb) {
        D3DSURFACE_DESC desc{};
        t->GetLevelDesc(0, &desc);
        // The size comes from the texture's own description, so the helper fits any size. The row
        // pitch passed below is Width * 4 because the texels are 32 bits each.
        const std::vector<uint32_t> texels(static_cast<size_t>(desc.Width) * desc.Height, argb);
        Direct3DSurface8* level = nullptr;
        ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
        const RECT r{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &r, texels.data(), D3DFMT_A8R8G8B8, desc.Width * 4, nullptr,
                                            &r, D3DX_FILTER_NONE, 0),
                  D3D_OK);
        // GetSurfaceLevel handed out a reference of its own; the texture would stay alive after
        // its Release if this one were kept.
        level->Release();
    }
    Direct3D8* d3d = nullptr;
    Direct3DDevice8* device = nullptr;
};

// Strips with integer corners cover the top-left rule's pixels, with clip
// control and through the bias without it.
TEST_F(Device, StripsAtIntegerCornersCoverTheTopLeftRule) {
    // l, t, r, b are the corners drawn; x, y, w, h are the pixels expected after the cut to the
    // buffer. {60, 40, 70, 50} keeps only 4 x 8 of its 10 x 10, and {-3, -3, 2, 2} keeps 2 x 2.
    struct Case {
        float l, t, r, b;
        int x, y, w, h;
    } cases[] = {{10, 10, 14, 13, 10, 10, 4, 3}, {0, 0, 1, 1, 0, 0, 1, 1}, {5, 20, 6, 30, 5, 20, 1, 10},
                 {60, 40, 70, 50, 60, 40, 4, 8}, {-3, -3, 2, 2, 0, 0, 2, 2}};
    for (bool clipControl : {true, false}) {
        // Has to come before Make; the check after Make confirms that the new device took the
        // setting.
        testing::AllowClipControl(clipControl);
        Make();
        EXPECT_EQ(device->UsesClipControl(), clipControl);
        for (const Case& c : cases) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
            Fill(c.l, c.t, c.r, c.b, 0xFFFFFFFF);
            EXPECT_EQ(Lit(), Box(c.x, c.y, c.w, c.h)) << c.l << "," << c.t << " clip control " << clipControl;
        }
        // Both objects go before the next pass makes new ones, and the nulls keep TearDown from
        // releasing them a second time after the last pass.
        device->Release();
        device = nullptr;
        d3d->Release();
        d3d = nullptr;
    }
}

// A 4 x 4 picture with corners half a pixel before its pixels shows every
// texel in its place under linear filtering; through the bias (no clip
// control) a few texels are sampled a little off.
TEST_F(Device, SpriteAtHalfPixelCornersIsTexelExact) {
    osprix::test::BlendProgramAllowed fixedFunction(false);  // GL's own blending and stages
    for (bool clipControl : {true, false}) {
        testing::AllowClipControl(clipControl);
        Make();
        Direct3DTexture8* t = nullptr;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        uint32_t texels[16];
        // Each texel gets its own red and green, so a shifted or swapped one shows up. Texel 5 has
        // red 5 * 16 + 8 = 88 and green 255 - 80 = 175, which gives 0xFF58AF40.
        for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16 + 8) << 16 | (255 - i * 16) << 8 | 0x40;
        Direct3DSurface8* level = nullptr;
        ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
        const RECT r{0, 0, 4, 4};
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &r, texels, D3DFMT_A8R8G8B8, 16, nullptr, &r, D3DX_FILTER_NONE, 0),
                  D3D_OK);
        level->Release();
        device->SetTexture(0, t);
        // Linear filtering is what makes the test strict: a sample that misses a texel's centre
        // mixes in the neighbours, where nearest filtering would hide the error.
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
        // Direct3D 8 puts pixel centres at whole coordinates. With the left edge at 19.5, pixel 20
        // lies 0.5 into a quad 4 wide, so u = 0.125, the centre of the first of four texels.
        const float l = 20 - 0.5f, tp = 8 - 0.5f;
        const Textured v[4] = {{l, tp + 4, 1, 1, 0, 1}, {l, tp, 1, 1, 0, 0}, {l + 4, tp + 4, 1, 1, 1, 1}, {l + 4, tp, 1, 1, 1, 0}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Textured)), D3D_OK);
        const auto px = ReadBack(kW, kH);
        int off = 0;
        // Texel i belongs at column 20 + i % 4 and row 8 + i / 4: texel 6 is looked for at (22,
        // 9).
        for (int i = 0; i < 16; ++i) off += px[(8 + i / 4) * kW + 20 + i % 4] != (texels[i] & 0xFFFFFF);
        EXPECT_LE(off, clipControl ? 0 : 4) << "clip control " << clipControl;
        device->SetTexture(0, nullptr);
        t->Release();
        device->Release();
        device = nullptr;
        d3d->Release();
        d3d = nullptr;
    }
}

// Lines are runs of the 2D display's line, each segment without its last
// pixel: an outline strip covers each of its pixels once.
TEST_F(Device, LineRunsLeaveTheLastPixelOut) {
    osprix::test::BlendProgramAllowed fixedFunction(false);  // GL's own blending and stages
    Make();
    struct Case {
        std::vector<std::pair<float, float>> points;
        D3DPRIMITIVETYPE type;
        std::set<std::pair<int, int>> want;
    } cases[] = {
        {{{2, 2}, {6, 2}}, D3DPT_LINELIST, {{2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {{{6, 2}, {2, 2}}, D3DPT_LINELIST, {{6, 2}, {5, 2}, {4, 2}, {3, 2}}},
        {{{3, 9}, {3, 5}}, D3DPT_LINELIST, {{3, 9}, {3, 8}, {3, 7}, {3, 6}}},
        {{{10, 10}, {13, 13}}, D3DPT_LINELIST, {{10, 10}, {11, 11}, {12, 12}}},
        {{{13, 13}, {10, 10}}, D3DPT_LINELIST, {{13, 13}, {12, 12}, {11, 11}}},
        {{{20, 20}, {20, 20}}, D3DPT_LINELIST, {}},
        // A 5 x 4 outline: 14 pixels.
        {{{30, 33}, {30, 30}, {34, 30}, {34, 33}, {30, 33}}, D3DPT_LINESTRIP, {}},
    };
    // The outline's pixels are built here because a braced list of 14 would be hard to read: the 5
    // x 4 box has 20 pixels and its 3 x 2 inside takes away 6. The index 6 is tied to the case's
    // place in the table, so a case added before it moves it.
    cases[6].want = Box(30, 30, 5, 4);
    for (const auto& p : Box(31, 31, 3, 2)) cases[6].want.erase(p);
    ASSERT_EQ(cases[6].want.size(), 14u);
    for (const Case& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        std::vector<Plain> v;
        for (auto [x, y] : c.points) v.push_back({x, y, 1, 1, 0xFFFFFFFF});
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        // A list uses two points for each line, a strip one point more than it has lines: the five
        // outline points make four segments of 3, 4, 3 and 4 pixels, 14 in all.
        const UINT count = c.type == D3DPT_LINELIST ? static_cast<UINT>(v.size() / 2) : static_cast<UINT>(v.size() - 1);
        device->DrawPrimitiveUP(c.type, count, v.data(), sizeof(Plain));
        EXPECT_EQ(Lit(), c.want) << c.points[0].first << "," << c.points[0].second;
    }
    // Drawn once each: a translucent outline is even.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // Adding to the ground makes repeats visible: white at alpha 0x40 over black gives 0x40 once,
    // while a corner drawn twice would read about 0x80.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    std::vector<Plain> v;
    for (auto [x, y] : cases[6].points) v.push_back({x, y, 1, 1, 0x40FFFFFF});
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, v.data(), sizeof(Plain));
    const auto px = ReadBack(kW, kH);
    for (const auto& [x, y] : cases[6].want) EXPECT_EQ(px[y * kW + x] & 0xFF, 0x40u) << x << "," << y;
}

// The viewport cuts drawing like a scissor; positions stay where they are.
TEST_F(Device, ViewportClipsWithoutMovingPretransformedPositions) {
    Make();
    // A projection that would move ordinary vertices by 10 pixels or more. XYZRHW vertices skip
    // the transforms, so the boxes expected below take no account of it.
    D3DXMATRIX shifted;
    D3DXMatrixTranslation(&shifted, -10, -10, 0);
    device->SetTransform(D3DTS_PROJECTION, &shifted);
    // The fields are X, Y, Width, Height, MinZ, MaxZ, so this one lets through columns 10 to 29
    // and rows 5 to 19.
    const D3DVIEWPORT8 vp{10, 5, 20, 15, 0, 1};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    Fill(0, 0, 64, 48, 0xFFFFFFFF);
    EXPECT_EQ(Lit(), Box(10, 5, 20, 15));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    Fill(12, 6, 14, 8, 0xFFFFFFFF);
    EXPECT_EQ(Lit(), Box(12, 6, 2, 2));
    // Clear keeps to the viewport too.
    const D3DVIEWPORT8 full{0, 0, kW, kH, 0, 1};
    // The whole buffer is blackened under the full viewport first; otherwise pixels left from the
    // earlier fills could pass for the grey clear's own.
    device->SetViewport(&full);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    device->SetViewport(&vp);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1, 0);
    EXPECT_EQ(Lit(), Box(10, 5, 20, 15));
    // 60 + 10 passes the right edge at 64, and a viewport that does not fit the target is refused,
    // not cut down.
    const D3DVIEWPORT8 outside{60, 0, 10, 10, 0, 1};
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
}

// Quads are cut to the viewport as they wait: viewport changes between them
// cost no draw, and each shows exactly the texels inside its viewport. A
// primitive that is not a quad is still cut by the viewport.
TEST_F(Device, ViewportChangesBetweenQuadsKeepTheBatchAndCutExactly) {
    osprix::test::BlendProgramAllowed fixedFunction(false);  // GL's own blending and stages
    Make();
    Direct3DTexture8* t = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    // Red tells the column and green the row, in steps of 30, so a wrong pixel shows which texel
    // it came from: texel (3, 1) is red 100, green 40.
    auto texel = [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 30 + 10) << 16 | (y * 30 + 10) << 8; };
    std::vector<uint32_t> texels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) texels.push_back(texel(x, y));
    Direct3DSurface8* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
    const RECT r{0, 0, 8, 8};
    D3DXLoadSurfaceFromMemory(level, nullptr, &r, texels.data(), D3DFMT_A8R8G8B8, 32, nullptr, &r, D3DX_FILTER_NONE, 0);
    level->Release();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTexture(0, t);
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    auto sprite = [&](float x, float y, bool mirror) {
        // Mirroring swaps the u of the left and right edges. A cut then has to move u in the
        // opposite direction, a case that plain sprites would not test.
        const float u0 = mirror ? 1.0f : 0.0f, u1 = 1.0f - u0;
        const Textured v[4] = {{x - 0.5f, y + 7.5f, 1, 1, u0, 1}, {x - 0.5f, y - 0.5f, 1, 1, u0, 0},
                               {x + 7.5f, y + 7.5f, 1, 1, u1, 1}, {x + 7.5f, y - 0.5f, 1, 1, u1, 0}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Textured)), D3D_OK);
    };
    sprite(0, 40, false);  // sets the stage up
    // Reading back draws whatever waits, so the set-up quad is out of the way before the count is
    // taken.
    ReadBack(kW, kH);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    const uint32_t before = device->BatchDraws();
    // Each viewport cuts its sprite differently: the first on all four sides (columns 2 to 5, rows
    // 3 to 5), the second at left and right (columns 21 to 23) on the mirrored sprite, the third
    // at the top (rows 5 to 7).
    const D3DVIEWPORT8 views[3] = {{2, 3, 4, 3, 0, 1}, {21, 0, 3, 8, 0, 1}, {40, 5, 20, 20, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        device->SetViewport(&views[i]);
        sprite(20.0f * i, 0, i == 1);
    }
    const D3DVIEWPORT8 full{0, 0, kW, kH, 0, 1};
    device->SetViewport(&full);
    sprite(50, 20, false);
    const auto px = ReadBack(kW, kH);
    // Four quads under four viewports, one draw. Both the read-back before the count and the one
    // just above matter: the first clears the queue, the second draws it.
    EXPECT_EQ(device->BatchDraws() - before, 1u);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t want = 0;
            // Sprites start every 20 columns, so i is the sprite and sx the column inside it. x
            // reaches 63, where i is 3, so the i < 3 test must come before views[i] is read. For
            // the mirrored sprite, column 21 has sx = 1 and shows texel 6.
            const int i = x / 20, sx = x % 20;
            if (i < 3 && sx < 8 && y < 8 && x >= static_cast<int>(views[i].X) &&
                x < static_cast<int>(views[i].X + views[i].Width) && y >= static_cast<int>(views[i].Y) &&
                y < static_cast<int>(views[i].Y + views[i].Height))
                want = texel(i == 1 ? 7 - sx : sx, y) & 0xFFFFFF;
            if (x >= 50 && x < 58 && y >= 20 && y < 28) want = texel(x - 50, y - 20) & 0xFFFFFF;
            EXPECT_EQ(px[y * kW + x], want) << x << "," << y;
        }
    device->SetTexture(0, nullptr);
    t->Release();
    // A triangle list under a small viewport, then a quad under the whole one.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    // The triangles reach from -0.5 to 20 and must be cut to columns and rows 4 to 7. The quad
    // after them checks that the small viewport does not linger, and that the full one does not
    // reach back to the list.
    const D3DVIEWPORT8 small{4, 4, 4, 4, 0, 1};
    device->SetViewport(&small);
    const Plain tri[6] = {{-0.5f, -0.5f, 1, 1, 0xFFFFFFFF}, {20, -0.5f, 1, 1, 0xFFFFFFFF}, {-0.5f, 20, 1, 1, 0xFFFFFFFF},
                          {20, -0.5f, 1, 1, 0xFFFFFFFF}, {20, 20, 1, 1, 0xFFFFFFFF}, {-0.5f, 20, 1, 1, 0xFFFFFFFF}};
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tri, sizeof(Plain)), D3D_OK);
    device->SetViewport(&full);
    Fill(29.5f, 29.5f, 31.5f, 31.5f, 0xFFFFFFFF);
    auto want = Box(4, 4, 4, 4);
    want.merge(Box(30, 30, 2, 2));
    EXPECT_EQ(Lit(), want);
}

// Draw sets each blend, factor and stage state it depends on, so the cases do not rely on their
// order in the table.
class StageColour : public Device {
protected:
    // A 2 x 2 texture of one texel colour, drawn at (0, 0) over black.
    uint32_t Draw(uint32_t texel, uint32_t factor, DWORD colourOp, DWORD alphaOp, bool bind = true) {
        Direct3DTexture8* t = nullptr;
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function
        // has a result.
        EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        const uint32_t texels[4] = {texel, texel, texel, texel};
        Direct3DSurface8* level = nullptr;
        t->GetSurfaceLevel(0, &level);
        const RECT r{0, 0, 2, 2};
        D3DXLoadSurfaceFromMemory(level, nullptr, &r, texels, D3DFMT_A8R8G8B8, 8, nullptr, &r, D3DX_FILTER_NONE, 0);
        level->Release();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        // Over a black ground the blend leaves colour times alpha, so the one pixel read back
        // shows the result of the alpha stage as well as the colour stage.
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        device->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        device->SetTexture(0, bind ? t : nullptr);
        // The diffuse colour shows only when the stage reads as disabled.
        struct V {
            float x, y, z, rhw;
            uint32_t c;
            float u, v;
        } v[4] = {{-0.5f, 1.5f, 1, 1, 0xFF00FF00, 0, 1}, {-0.5f, -0.5f, 1, 1, 0xFF00FF00, 0, 0},
                  {1.5f, 1.5f, 1, 1, 0xFF00FF00, 1, 1}, {1.5f, -0.5f, 1, 1, 0xFF00FF00, 1, 0}};
        // The format fixes the order position, diffuse, texture coordinates, which V follows; its
        // stride is 28 bytes.
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
        const uint32_t out = ReadBack(kW, kH)[0];
        device->SetTexture(0, nullptr);
        t->Release();
        return out;
    }
};

TEST_F(StageColour, FactorSelectsAndModulatesAndAnUnboundStageDrawsDiffuse) {
    osprix::test::BlendProgramAllowed fixedFunction(false);  // GL's own blending and stages
    Make();
    auto near = [](uint32_t a, uint32_t b) {
        // Compares blue, green and red one at a time and lets each differ by 2, room for rounding
        // in the stage and the blend.
        for (int s : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) > 2) return false;
        return true;
    };
    // In the halving case white times white stays white and the alpha becomes 0xFF * 0x80 / 0xFF =
    // 0x80, so over black each channel reads 0x80. In the tint case the factor removes green and
    // blue while SELECTARG1 keeps the texture's own alpha 0x80, hence 0x800000.
    struct Case {
        const char* name;
        uint32_t texel, factor;
        DWORD colourOp, alphaOp;
        bool bind;
        uint32_t want;
    } cases[] = {
        {"texture only", 0xFF4080C0, 0xFFFF0000, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, true, 0x4080C0},
        {"0x80FFFFFF halves alpha", 0xFFFFFFFF, 0x80FFFFFF, D3DTOP_MODULATE, D3DTOP_MODULATE, true, 0x808080},
        {"0xFFFF0000 tints red, keeps alpha", 0x80FFFFFF, 0xFFFF0000, D3DTOP_MODULATE, D3DTOP_SELECTARG1, true, 0x800000},
        {"no texture: the diffuse colour", 0xFFFFFFFF, 0xFFFF0000, D3DTOP_MODULATE, D3DTOP_SELECTARG1, false, 0x00FF00},
        {"stage off: the diffuse colour", 0xFFFFFFFF, 0xFFFF0000, D3DTOP_DISABLE, D3DTOP_DISABLE, true, 0x00FF00},
    };
    for (const Case& c : cases) {
        const uint32_t got = Draw(c.texel, c.factor, c.colourOp, c.alphaOp, c.bind);
        EXPECT_TRUE(near(got, c.want)) << c.name << ": " << std::hex << got;
    }
}

// Quads of one state wait and go in one draw; a state change, a write to a
// texture and a texture's release draw what waits first, so every quad shows
// what its texture held when it was drawn.
TEST_F(Device, QuadsOfOneStateAreOneDrawAndSeeTheirTextureAsItWas) {
    osprix::test::BlendProgramAllowed fixedFunction(false);  // GL's own blending and stages
    Make();
    auto texture = [&](uint32_t argb) {
        Direct3DTexture8* t = nullptr;
        EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        Load(t, argb);
        return t;
    };
    auto sprite = [&](float x, float y) {
        const Textured v[4] = {{x - 0.5f, y + 1.5f, 1, 1, 0, 1}, {x - 0.5f, y - 0.5f, 1, 1, 0, 0},
                               {x + 1.5f, y + 1.5f, 1, 1, 1, 1}, {x + 1.5f, y - 0.5f, 1, 1, 1, 0}};
        // Set again for each sprite because Fill, used between sprites below, switches to the
        // untextured format.
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Textured)), D3D_OK);
    };
    Direct3DTexture8* red = texture(0xFFFF0000u);
    Direct3DTexture8* green = texture(0xFF00FF00u);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTexture(0, red);
    sprite(0, 0);  // sets the stage up
    ReadBack(kW, kH);
    // Counts are taken relative to this point, after the read-back has drawn the first quad. That
    // quad is not cleared away and is checked as want[0].
    const uint32_t before = device->BatchDraws();
    for (int i = 1; i < 4; ++i) sprite(4.0f * i, 0);
    EXPECT_EQ(device->BatchDraws(), before) << "waiting";
    Load(red, 0xFF0000FFu);  // red turns blue: the three drawn so far stay red
    EXPECT_EQ(device->BatchDraws(), before + 1);
    sprite(16, 0);
    device->SetTexture(0, green);
    sprite(20, 0);  // another texture: the blue quad went first
    EXPECT_EQ(device->BatchDraws(), before + 2);
    // The green texture is still bound here; the vertices have no texture coordinates, and the
    // expected pixel is their own white.
    Fill(24, 0, 26, 2, 0xFFFFFFFF);  // untextured: the green quad went first
    EXPECT_EQ(device->BatchDraws(), before + 3);
    device->SetTexture(0, nullptr);
    green->Release();  // a texture going draws what waits first
    EXPECT_EQ(device->BatchDraws(), before + 4);
    const auto px = ReadBack(kW, kH);
    // Entry i belongs to the quad at x = 4 * i: four reds, of which three were waiting when the
    // texture was rewritten, then blue at 16, green at 20 and the white fill at 24.
    const uint32_t want[7] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF};
    for (int i = 0; i < 7; ++i) {
        // Looks at two opposite corners of the 2 x 2 quad and at the column right after it, which
        // must stay black.
        EXPECT_EQ(px[4 * i], want[i]) << i;
        EXPECT_EQ(px[kW + 4 * i + 1], want[i]) << i;
        EXPECT_EQ(px[4 * i + 2], 0u) << i;
    }
    red->Release();
}

// Our own draw kind: the blend program computes the 2D display's fill
// (each product cut to 5-6-5) from the colour as it is, whatever the blend
// and stage states say; cleared, the states hold again.
TEST_F(Device, ADrawKindBlendsAsTheTwoDimensionalDisplay) {
    Make();
    // The draw kind needs the blend program, so unlike most tests here this one does not switch it
    // off.
    ASSERT_TRUE(device->DrawsExactly());
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF406080u, 1, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    // One and one is chosen to disagree with the kind: if these states leaked into the first fill,
    // its sum would differ from the expected blend.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const uint32_t colour = 0x80FF8000u;
    device->SetDrawKind(osprix::MakeKind(osprix::ScreenBlend::kFill), colour);
    Fill(0, 0, 8, 8, 0xFF00FF00u);  // the vertices' colour is not the kind's
    device->ClearDrawKind();
    Fill(8, 0, 16, 8, 0xFF00FF00u);  // one and one: adds green
    const auto px = ReadBack(kW, kH);
    // The ground cut to 5-6-5 by the clear; the fill's alpha to 32 levels.
    const int a5 = 0x80 >> 3, dr = 0x40 >> 3, dg = 0x60 >> 2, db = 0x80 >> 3;
    // With a5 = 16 and the ground at (8, 24, 16), red is 15 + 4 = 19 and green 16 + 12 = 28. Each
    // product is shifted down before the sum, as rounding once at the end could give another
    // value.
    const int r = ((31 * a5) >> 5) + ((dr * (32 - a5)) >> 5), g = ((32 * a5) >> 5) + ((dg * (32 - a5)) >> 5);
    // The fill has no blue, so only the ground's half is left: (16 * 16) >> 5 = 8. Widened to 8
    // bits, the three make 0x9C7142.
    const int b = (db * (32 - a5)) >> 5;
    // Read at 8 bits: 5-6-5 widened by repeating the top bits.
    const uint32_t want = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    EXPECT_EQ(px[kW + 1], want);
    // Here the states count again and the vertex colour is used: green 0x60 + 0xFF stops at 0xFF,
    // while red and blue keep the ground's 0x42 and 0x84.
    EXPECT_EQ(px[kW + 9], (dr << 3 | dr >> 2) << 16 | 0xFF00 | (db << 3 | db >> 2));
}

TEST_F(Device, FormatAndSizeAnswers) {
    Make();
    for (D3DFORMAT f : {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8})
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f), D3D_OK) << f;
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5),
              D3DERR_NOTAVAILABLE);
    GLint max = 0;
    // The caps must report the GL limit itself, so the expected value is asked from GL and not
    // written down as a number.
    osprix::Gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    D3DCAPS8 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, static_cast<DWORD>(max));
    EXPECT_EQ(caps.MaxTextureHeight, static_cast<DWORD>(max));
    Direct3DTexture8* t = nullptr;
    EXPECT_EQ(device->CreateTexture(static_cast<UINT>(max) * 2, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
              D3DERR_INVALIDCALL);
    // Turns off a format the device accepted above. CreateTexture must then refuse it although 4 x
    // 4 is a fine size, and leave t null.
    testing::SetFormatSupported(D3DFMT_A4R4G4B4, false);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(Direct3DCreate8(120), nullptr);
}

TEST_F(Device, DrawingOutsideAScene) {
    Make();
    // Closes the scene Make opened. The draw after it is refused and lights nothing, and a second
    // EndScene has no scene left to close.
    device->EndScene();
    const Plain v[1] = {{1, 1, 1, 1, 0xFFFFFFFF}};
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, v, sizeof(Plain)), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_TRUE(Lit().empty());
    // Lost until it can be reset; then reset to the default states.
    device->SetCooperativeLevelForTest(D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kW;
    p.BackBufferHeight = kH;
    // A lost device refuses Reset until its state moves to D3DERR_DEVICENOTRESET; only then does
    // the same call succeed and TestCooperativeLevel return D3D_OK.
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    device->SetCooperativeLevelForTest(D3DERR_DEVICENOTRESET);
    // Moves the state away from its default, so that reading D3DBLEND_ONE afterwards proves Reset
    // put it back.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    DWORD value = 0;
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_ONE));
}

TEST(D3dx, OrthoAndMultiply) {
    D3DXMATRIX o, t, m;
    // Near 0 and far 1 leave depth as it is: the scale is 1 / (1 - 0) = 1 and the offset 0. Width
    // and height scale to the range -1 to 1, hence 2 / 800 and 2 / 600.
    D3DXMatrixOrthoLH(&o, 800, 600, 0, 1);
    EXPECT_FLOAT_EQ(o.m[0][0], 2.0f / 800);
    EXPECT_FLOAT_EQ(o.m[1][1], 2.0f / 600);
    EXPECT_FLOAT_EQ(o.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(o.m[3][2], 0.0f);
    EXPECT_FLOAT_EQ(o.m[3][3], 1.0f);
    D3DXMatrixTranslation(&t, -10, -20, 0);
    // Vectors are rows here, so the left matrix applies first: translate, then scale. The offset
    // is scaled too, -10 * 2 / 800 = -0.025; with the operands swapped m[3][0] would be -10.
    D3DXMatrixMultiply(&m, &t, &o);
    // A row vector (10, 20, 0, 1) lands on the origin.
    const float x = 10 * m.m[0][0] + 20 * m.m[1][0] + m.m[3][0];
    const float y = 10 * m.m[0][1] + 20 * m.m[1][1] + m.m[3][1];
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
    EXPECT_FLOAT_EQ(m.m[3][0], -10 * 2.0f / 800);
}

}  // namespace
}  // namespace d3d8
