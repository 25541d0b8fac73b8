// Construction, the device and its fixed states, scenes and presenting,
// device loss, clipping through the viewport and the untextured primitives
// of the Direct3D-8-shaped display.
#include "display/merlix/display_dx8.h"
#include "display/osprix/tint_4444.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "display/fonts/display_log.h"
#include "display/fonts/text_layout.h"
#include "display/include/screen_sizes.h"

namespace merlix {

using namespace d3d8;

namespace {

// The untextured vertex: pre-transformed position and diffuse colour.
struct PlainVertex {
    // Pre-transformed vertices skip the world, view and projection matrices, so x and y are screen
    // pixels measured from the top left.
    float x, y, z, rhw;
    uint32_t colour;
};
// Sixteen bytes of position and four of colour. DrawPlain passes this size as the stride, so
// padding or a reordered field would make the device read colours from the wrong place.
static_assert(sizeof(PlainVertex) == 20);
constexpr uint32_t kPlainFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;  // 0x44

// With rhw 1 there is no perspective, so colours blend evenly across the screen.
PlainVertex V(float x, float y, unsigned colour) { return PlainVertex{x, y, 1.0f, 1.0f, colour}; }

}  // namespace

// Release clears both pointers, so it does no harm if ReleaseAll has already run it.
DX8Device::~DX8Device() { Release(); }

// The device goes before the Direct3D object that made it. Either pointer may be null, as after a
// set-up that stopped halfway.
void DX8Device::Release() {
    if (device) device->Release();
    device = nullptr;
    if (d3d) d3d->Release();
    d3d = nullptr;
}

// The four glyph caches are made once here and never become null. ReleaseAll empties them in place
// and reads each one's cell size back from the cache itself.
CDisplayDX8::CDisplayDX8(const std::string& folder) : folder_(folder) {
    // Text codes select entries 0-9; the rest start white as well.
    std::fill(std::begin(palette_), std::end(palette_), 0xFFFFFFFFu);
    cellCaches_[0] = std::make_unique<GlyphCellCache>(12);
    cellCaches_[1] = std::make_unique<GlyphCellCache>(14);
    cellCaches_[2] = std::make_unique<GlyphCellCache>(16);
    cellCaches_[3] = std::make_unique<GlyphCellCache>(26);
}

CDisplayDX8::~CDisplayDX8() {
    // Kept images go back to their owners; every texture goes before the
    // device it lives on.
    ReleaseAll();
}

// Returns the display to its state before set-up, and runs at the start of each valid Init, in
// ReleaseResources and in the destructor. The order matters: surfaces drop their pending work
// while textures still exist, and the device goes last.
void CDisplayDX8::ReleaseAll() {
    surfaces_.ForEach([&](int, DX8Surface& s) { DropPending(s); });
    surfaces_ = HandleTable<DX8Surface>();
    ReleaseFonts();
    textures_.ForEach([](int, DX8Texture& t) {
        // A texture with a page number of 0 or more only borrows an atlas page. The page is
        // released once, further down, so releasing it here too would drop one reference too many.
        if (t.texture && t.page < 0) t.texture->Release();
        t.texture = nullptr;
    });
    textures_ = HandleTable<DX8Texture>();
    for (Direct3DTexture8* page : pages_) page->Release();
    pages_.clear();
    shelves_.Clear();
    for (auto& cache : cellCaches_) *cache = GlyphCellCache(cache->CellEdge());
    // The caches describe what the old device had bound. Kept over to a new device, they would
    // make BindTexture and SetVertexFormat skip calls it still needs.
    ForgetCaches();
    dev_.Release();
}

// ---- set-up ----

int CDisplayDX8::InitFullscreen(NativeWindow window, int resolution) { return Init(window, resolution, false); }
int CDisplayDX8::InitWindowed(NativeWindow window, int resolution) { return Init(window, resolution, true); }

// A resolution of 640 is no screen type, so it gives 640 by 640. Zero or a negative number fails
// the size check and returns E_INVALIDARG without touching the device.
int CDisplayDX8::Init(NativeWindow window, int resolution, bool windowed) {
    // Indices outside 0-3 are a size of their own: width and height both.
    if (IsScreenType(resolution)) {
        width_ = kScreenSizes[resolution].width;
        height_ = kScreenSizes[resolution].height;
    } else {
        width_ = height_ = resolution;
    }
    HRESULT result = D3D_OK;
    if (!window || width_ <= 0 || height_ <= 0) {
        result = E_INVALIDARG;
    } else {
        // A second set-up starts from a fresh device.
        ReleaseAll();
        dev_.window = window;
        dev_.windowed = windowed ? 1 : 0;
        result = CreateDevice();
    }
    // Fonts whatever the device did.
    LoadFonts();
    return result;
}

// Expects ReleaseAll to have run, since it overwrites the device pointers without releasing them.
// When a step fails, whatever was already made stays in dev_ for the next ReleaseAll to free.
HRESULT CDisplayDX8::CreateDevice() {
    dev_.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!dev_.d3d) return E_FAIL;
    clipOn_ = false;
    D3DDISPLAYMODE mode;
    if (FAILED(dev_.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return E_FAIL;
    dev_.params = D3DPRESENT_PARAMETERS{};
    dev_.params.BackBufferWidth = static_cast<UINT>(width_);
    dev_.params.BackBufferHeight = static_cast<UINT>(height_);
    // A windowed back buffer takes the desktop's format, which is why CheckDevice reads the mode
    // again before a reset.
    dev_.params.BackBufferFormat = mode.Format;
    dev_.params.BackBufferCount = 1;
    dev_.params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    dev_.params.hDeviceWindow = dev_.window;
    // Windowed even for the full-screen set-up: the window is the program's.
    dev_.params.Windowed = 1;
    // Zeroed first, so a failed query leaves no capability bits set and software vertex processing
    // is chosen.
    D3DCAPS8 caps{};
    dev_.d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    dev_.behaviour = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                         ? D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE
                         : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (FAILED(dev_.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, dev_.window, dev_.behaviour, &dev_.params,
                                      &dev_.device))) {
        displaylog::Error("the Direct3D device could not be made on the window (no OpenGL context)");
        return E_FAIL;
    }
    SetStates();
    // Asks whether textures of a format can be used alongside the current desktop format.
    auto probe = [&](D3DFORMAT f) {
        return !FAILED(dev_.d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, 0,
                                                   D3DRTYPE_TEXTURE, f));
    };
    dev_.support4444 = probe(D3DFMT_A4R4G4B4);
    dev_.support1555 = probe(D3DFMT_A1R5G5B5);
    dev_.support8888 = probe(D3DFMT_A8R8G8B8);
    // A successful query replaces the tile size, including one given earlier to
    // SetTextureTileSize. The atlas edge comes from the smaller limit because it has to suit both
    // directions.
    if (!FAILED(dev_.device->GetDeviceCaps(&caps))) {
        dev_.tileWidth = static_cast<int>(caps.MaxTextureWidth);
        dev_.tileHeight = static_cast<int>(caps.MaxTextureHeight);
        dev_.minTileWidth = dev_.minTileHeight = 0;
        atlasEdge_ = osprix::AtlasEdgeFor(static_cast<int>(std::min(caps.MaxTextureWidth, caps.MaxTextureHeight)));
        shelves_ = osprix::AtlasShelves(atlasEdge_, osprix::AtlasMaxPages(atlasEdge_));
    }
    // Larger cards are held to 512: a limit of 4096 by 4096 gives tiles of 512 by 512, while 256
    // stays 256. Zero means no usable size is known, and set-up fails.
    dev_.tileWidth = std::min(dev_.tileWidth, 512);
    dev_.tileHeight = std::min(dev_.tileHeight, 512);
    if (dev_.tileWidth == 0 || dev_.tileHeight == 0) return E_FAIL;
    // The scene is not opened here. The first drawing call finds this flag and opens it through
    // BeginDraw.
    dev_.sceneNeeded = true;
    return D3D_OK;
}

// Sets everything a new or freshly reset device has lost, so a fixed state added elsewhere must be
// set here too or it vanishes after a device loss. It leaves the viewport at full size, and the
// caller puts any clip back.
void CDisplayDX8::SetStates() {
    Direct3DDevice8* d = dev_.device;
    D3DXMATRIX projection, identity;
    D3DXMatrixOrthoLH(&projection, static_cast<float>(width_), static_cast<float>(height_), 0.0f, 1.0f);
    D3DXMatrixIdentity(&identity);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // This pair lasts only until the first BlendState, which finds blendKnown_ false and sets both
    // factors through ApplyFlags.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_WRAP0, 0);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0);
    // The real size of the back buffer is read back, because viewports have to fit it rather than
    // the size asked for. GetBackBuffer hands over a reference, hence the Release.
    Direct3DSurface8* back = nullptr;
    if (!FAILED(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        dev_.backWidth = static_cast<int>(desc.Width);
        dev_.backHeight = static_cast<int>(desc.Height);
        back->Release();
    }
    const D3DVIEWPORT8 full{0, 0, static_cast<DWORD>(dev_.backWidth), static_cast<DWORD>(dev_.backHeight), 0, 1};
    d->SetViewport(&full);
    // Without rectangles Clear covers the current viewport, so the full viewport has to be set
    // first.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // The filter choice survives a reset.
    stageSmooth_ = !smooth_;
    StageFilter(smooth_);
}

// stageSmooth_ is what the device has and smooth_ is what the program wants. Without a device
// nothing is recorded, and SetStates applies the wish once there is one.
void CDisplayDX8::StageFilter(bool smooth) {
    if (smooth == stageSmooth_ || !dev_.device) return;
    stageSmooth_ = smooth;
    const DWORD filter = smooth ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    dev_.device->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    dev_.device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
}

int CDisplayDX8::UpdateBounds() {
    displaylog::Error("UpdateBounds!!!");
    return E_NOTIMPL;
}

// Handles, atlas pages, fonts and the device all go. The primitives then return at their device
// check until Init succeeds again.
int CDisplayDX8::ReleaseResources() {
    ReleaseAll();
    return 0;
}

// Nothing is rebuilt here. A lost device is brought back by CheckDevice at the start of a frame.
int CDisplayDX8::RestoreResources() { return E_NOTIMPL; }

// ---- frames ----

int CDisplayDX8::Clear(unsigned rgb) {
    if (!dev_.device) return E_FAIL;
    // Opening the frame comes first because it may reset the device, and a reset would throw away
    // a clear made before it. While a clip viewport is set, only that area is cleared.
    BeginDraw();
    return dev_.device->Clear(0, nullptr, D3DCLEAR_TARGET, rgb, 1.0f, 0);
}

int CDisplayDX8::Present() {
    // Set before anything can fail, so the next drawing call checks the device and opens a new
    // scene even after a failed frame.
    dev_.sceneNeeded = true;
    if (!dev_.device) return E_FAIL;
    if (FAILED(dev_.device->EndScene())) return E_FAIL;
    return dev_.device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Needs a device, which BeginDraw has checked. A lost device cannot be reset yet, so that case
// just fails and is tried again in a later frame. Once a reset is possible, it is done and all
// states are set again.
HRESULT CDisplayDX8::CheckDevice() {
    Direct3DDevice8* d = dev_.device;
    const HRESULT level = d->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) return E_FAIL;
    if (level == D3DERR_DEVICENOTRESET) {
        D3DDISPLAYMODE mode;
        if (FAILED(dev_.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return E_FAIL;
        dev_.params.BackBufferFormat = mode.Format;
        if (FAILED(d->Reset(&dev_.params))) return E_FAIL;
        SetStates();
        // These two calls make the device match what ForgetCaches records, no texture and format
        // 0. Otherwise BindTexture(nullptr) would be skipped while an old texture was still bound.
        d->SetTexture(0, nullptr);
        d->SetVertexShader(0);
        ForgetCaches();
        // The clip survives in the library: the device starts without it.
        if (clipOn_) SetClipRect(clipX_, clipY_, clipW_, clipH_);
    }
    return D3D_OK;
}

// The first drawing call of a frame does the work and later ones return at once. The flag is
// cleared before the check, so a device that fails is not tested again until Present sets the
// flag.
void CDisplayDX8::BeginDraw() {
    if (!dev_.sceneNeeded || !dev_.device) return;
    dev_.sceneNeeded = false;
    if (FAILED(CheckDevice())) return;
    dev_.device->BeginScene();
}

// ---- state caches ----

void CDisplayDX8::ForgetCaches() {
    // Null and 0 are the values of a device with nothing set. The blend has no such neutral value,
    // so a separate flag forces the next BlendState to send everything.
    boundTexture_ = nullptr;
    vertexFormat_ = 0;
    blendKnown_ = false;
}

// Needs a device. A texture set on stage 0 without going through here leaves boundTexture_ stale,
// and a later bind may then be skipped.
void CDisplayDX8::BindTexture(Direct3DTexture8* texture) {
    if (boundTexture_ == texture) return;
    boundTexture_ = texture;
    dev_.device->SetTexture(0, texture);
}

void CDisplayDX8::SetVertexFormat(uint32_t fvf) {
    if (vertexFormat_ == fvf) return;
    vertexFormat_ = fvf;
    dev_.device->SetVertexShader(fvf);
}

// Sends only what changed. When the flags change, the colour goes first, because bit 0x01 in
// ApplyFlags overrides the colour operation that ApplyColour has just chosen.
void CDisplayDX8::BlendState(unsigned flags, unsigned colour) {
    if (!blendKnown_ || flags != blendFlags_) {
        blendKnown_ = true;
        blendFlags_ = flags;
        ApplyColour(colour);
        ApplyFlags(flags);
    } else if (colour != blendColour_) {
        ApplyColour(colour);
    }
}

// Colour and alpha are decided separately, and a part that would multiply by one takes the texture
// alone. 0xFFFFFFFF uses the texture for both, 0xFF00FF00 tints the colour but keeps the texture's
// alpha, and 0x80FFFFFF scales alpha by 128/255.
void CDisplayDX8::ApplyColour(unsigned c) {
    Direct3DDevice8* d = dev_.device;
    d->SetRenderState(D3DRS_TEXTUREFACTOR, c);
    if (c == 0xFFFFFFFFu) {
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    } else {
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    }
    if ((c >> 24) == 0xFF) {
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    } else {
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    }
    blendColour_ = c;
}

void CDisplayDX8::ApplyFlags(unsigned flags) {
    Direct3DDevice8* d = dev_.device;
    // The picture's own colour: the factor's tint waits for the next colour.
    if (flags & 0x01) {
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }
    // Bit 0x10 adds to the screen and wins if 0x20 is set as well. Bit 0x20 overwrites the screen,
    // and with neither the picture is blended by its alpha.
    if (flags & 0x10) {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    } else if (flags & 0x20) {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    } else {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
}

// Returns the previous choice so a caller can put it back. filterChanges_ counts real changes
// only, so asking for the same filter twice adds one at most.
bool CDisplayDX8::SetTextureFilter(bool smooth) {
    const bool old = smooth_;
    if (smooth != smooth_) {
        smooth_ = smooth;
        ++filterChanges_;
        StageFilter(smooth);
    }
    return old;
}

void CDisplayDX8::SetTextureTileSize(int size) {
    // A tile of 0 would never end a row.
    if (size < 1) {
        displaylog::Error("texture tile size %d is not positive", size);
        return;
    }
    dev_.tileWidth = dev_.tileHeight = size;
}

// ---- clipping ----

void CDisplayDX8::SetClipRect(int x, int y, int width, int height) {
    // Sums are made in 64 bits because x + width can pass the int range. On a 640-wide display, x
    // -10 and width 50 give l = 0 and r = 40, so the clip is 40 wide.
    const int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
    const int64_t r = std::min<int64_t>(static_cast<int64_t>(x) + width, width_);
    const int64_t b = std::min<int64_t>(static_cast<int64_t>(y) + height, height_);
    // Nothing left, or a negative size, becomes one pixel at the top left. Width and height thus
    // stay at least 1, as the orthographic matrix divides by both.
    if (r <= l || b <= t) {
        clipX_ = clipY_ = 0;
        clipW_ = clipH_ = 1;
    } else {
        clipX_ = static_cast<int>(l), clipY_ = static_cast<int>(t);
        clipW_ = static_cast<int>(r - l), clipH_ = static_cast<int>(b - t);
    }
    if (!dev_.device) return;
    // The projection of the clip view (pre-transformed vertices keep their
    // screen positions) and the viewport that cuts the drawing.
    D3DXMATRIX shift, ortho, projection;
    D3DXMatrixTranslation(&shift, static_cast<float>(-clipX_), static_cast<float>(-clipY_), 0.0f);
    D3DXMatrixOrthoLH(&ortho, static_cast<float>(clipW_), static_cast<float>(clipH_), 0.0f, 1.0f);
    D3DXMatrixMultiply(&projection, &shift, &ortho);
    dev_.device->SetTransform(D3DTS_PROJECTION, &projection);
    // The back buffer may be smaller than the display size. With clipX_ 700 and a back buffer 640
    // wide, w is -60 and is raised to 1, since a negative number cast to DWORD would become
    // enormous.
    const int w = std::min(clipW_, dev_.backWidth - clipX_), h = std::min(clipH_, dev_.backHeight - clipY_);
    const D3DVIEWPORT8 viewport{static_cast<DWORD>(clipX_), static_cast<DWORD>(clipY_),
                                static_cast<DWORD>(std::max(w, 1)), static_cast<DWORD>(std::max(h, 1)), 0, 1};
    dev_.device->SetViewport(&viewport);
}

// Null pointers are skipped, so a caller can ask for some of the values. With clipping off the
// answer is the whole display, although the stored rectangle is kept.
void CDisplayDX8::GetClipRect(int* x, int* y, int* width, int* height) {
    const bool on = clipOn_;
    if (x) *x = on ? clipX_ : 0;
    if (y) *y = on ? clipY_ : 0;
    if (width) *width = on ? clipW_ : width_;
    if (height) *height = on ? clipH_ : height_;
}

void CDisplayDX8::EnableClip(bool on) {
    if (on == clipOn_) return;
    clipOn_ = on;
    if (on || !dev_.device) return;
    // Switching off widens the viewport to the whole back buffer at once, so later drawing is no
    // longer cut.
    const D3DVIEWPORT8 full{0, 0, static_cast<DWORD>(dev_.backWidth), static_cast<DWORD>(dev_.backHeight), 0, 1};
    dev_.device->SetViewport(&full);
}

// ---- primitives ----

void CDisplayDX8::BeginPlain() {
    // Must come before the state calls: a reset inside BeginDraw empties the caches, and the calls
    // below then set everything anew.
    BeginDraw();
    // Blending by alpha whatever the last sprite used; the colour of the
    // factor stays for the next sprite.
    if (!blendKnown_ || blendFlags_ != 0) BlendState(0, blendKnown_ ? blendColour_ : 0xFFFFFFFFu);
    BindTexture(nullptr);
    SetVertexFormat(kPlainFormat);
    // Drops the kind left by an earlier draw. A primitive that needs one calls PlainKind after
    // BeginPlain, never before.
    dev_.device->ClearDrawKind();
}

void CDisplayDX8::PlainKind(osprix::ScreenBlend blend, unsigned colour) {
    if (dev_.device->DrawsExactly()) dev_.device->SetDrawKind(osprix::MakeKind(blend), colour);
}

// The count is of primitives, not vertices: two for a four-vertex strip. The device reads the
// vertices during the call, so arrays on the stack are enough.
void CDisplayDX8::DrawPlain(D3DPRIMITIVETYPE type, unsigned count, const void* vertices) {
    dev_.device->DrawPrimitiveUP(type, count, vertices, sizeof(PlainVertex));
}

void CDisplayDX8::DrawPixel(int x, int y, unsigned colour) {
    if (!dev_.device) return;
    BeginPlain();
    PlainKind(osprix::ScreenBlend::kPixel, colour);
    const PlainVertex v = V(static_cast<float>(x), static_cast<float>(y), colour);
    DrawPlain(D3DPT_POINTLIST, 1, &v);
}

void CDisplayDX8::DrawLine(int x1, int y1, int x2, int y2, unsigned colour) {
    if (!dev_.device) return;
    // The pixel left out is the 2D display's: the end to the right (below
    // for an upright line).
    if (x1 != x2 ? x2 < x1 : y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
    // A line from (10,5) to (3,5) is drawn from (3,5) to (10,5), leaving out pixel 10. The
    // vertices are built inside the lambda because Fade may draw twice, with different colours.
    Fade(colour, true, [&](unsigned c) {
        const PlainVertex v[2] = {V(static_cast<float>(x1), static_cast<float>(y1), c),
                                  V(static_cast<float>(x2), static_cast<float>(y2), c)};
        DrawPlain(D3DPT_LINELIST, 1, v);
    });
}

// Draws a closed outline, not a filled shape. points holds count pairs of x and y, and colours
// holds one entry per point, blended along each edge.
void CDisplayDX8::DrawPolygonShaded(int count, const float* points, const unsigned* colours) {
    if (!dev_.device || count < 2 || !points || !colours) return;
    BeginPlain();
    std::vector<PlainVertex> v;
    v.reserve(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; ++i) v.push_back(V(points[2 * i], points[2 * i + 1], colours[i]));
    // Repeating the first point closes the outline: four points make five vertices and four
    // segments.
    v.push_back(V(points[0], points[1], colours[0]));
    DrawPlain(D3DPT_LINESTRIP, static_cast<unsigned>(count), v.data());
}

// Fills a fan round the first point, so five points give three triangles. The shape should be
// convex, or at least wholly visible from that point, or the triangles spill outside it.
void CDisplayDX8::DrawPolygon(int count, const float* points, unsigned colour) {
    if (!dev_.device || count < 3 || !points) return;
    BeginPlain();
    std::vector<PlainVertex> v;
    v.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) v.push_back(V(points[2 * i], points[2 * i + 1], colour));
    DrawPlain(D3DPT_TRIANGLEFAN, static_cast<unsigned>(count - 2), v.data());
}

void CDisplayDX8::FillRect(int x, int y, int w, int h, unsigned colour) {
    if (!dev_.device || w <= 0 || h <= 0) return;
    const float l = static_cast<float>(x), t = static_cast<float>(y);
    // Right and bottom lie one past the last pixel: x 10 and w 5 give edges 10 and 15. Adding as
    // floats also avoids int overflow.
    const float r = l + static_cast<float>(w), b = t + static_cast<float>(h);
    auto draw = [&](unsigned c) {
        const PlainVertex v[4] = {V(l, b, c), V(l, t, c), V(r, b, c), V(r, t, c)};
        DrawPlain(D3DPT_TRIANGLESTRIP, 2, v);
    };
    // Full alpha needs no mixing with the screen, so it takes one plain draw instead of the passes
    // in Fade.
    if (colour >= 0xFF000000u) {
        BeginPlain();
        PlainKind(osprix::ScreenBlend::kSolid, colour);
        draw(colour);
        return;
    }
    Fade(colour, false, draw);
}

// Calls draw not at all, once or twice, so the callback must only draw and must use the colour it
// is given. Alpha 7 shifts down to 0 and is dropped, while alpha 8 gives 1 and is drawn.
void CDisplayDX8::Fade(unsigned colour, bool line, const std::function<void(unsigned)>& draw) {
    if (colour >> 27 == 0) return;  // below one of 32 levels: nothing shows
    BeginPlain();
    Direct3DDevice8* d = dev_.device;
    // Such a device does the mixing itself from the kind and the unsplit colour, so one draw is
    // enough.
    if (d->DrawsExactly()) {
        PlainKind(line ? osprix::ScreenBlend::kLine : osprix::ScreenBlend::kFill, colour);
        draw(colour);
        return;
    }
    const osprix::FadePasses p = osprix::SplitFade(colour, line);
    // The split colours are added as they are, so the source factor is one. The destination factor
    // is still the inverse alpha that BeginPlain made sure of.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    if (p.less == 0) {
        draw(p.alpha | p.more);
    } else {
        // One pass can either add or subtract. This one scales the screen by the inverse alpha and
        // takes p.less away, and anything in p.more is then added in a second pass that leaves the
        // screen unscaled.
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
        draw(p.alpha | p.less);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        if (p.more) {
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            draw(0xFF000000u | p.more);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
    }
    // Back to blending by alpha, the state the plain draws keep.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
}

void CDisplayDX8::FillRectGradient(int x, int y, int w, int h, unsigned c1, unsigned c2, unsigned c3, unsigned c4) {
    if (!dev_.device || w <= 0 || h <= 0) return;
    BeginPlain();
    unsigned centre = 0;
    // Averages each of the four bytes on its own. A sum is at most 1020, so after the shift it
    // fits its byte: 255, 255, 0 and 0 give 510, then 127.
    for (int shift = 0; shift < 32; shift += 8)
        centre |= ((((c1 >> shift) & 255) + ((c2 >> shift) & 255) + ((c3 >> shift) & 255) + ((c4 >> shift) & 255)) >>
                   2)
                  << shift;
    const float l = static_cast<float>(x), t = static_cast<float>(y);
    const float r = l + static_cast<float>(w), b = t + static_cast<float>(h);
    // Four triangles round the centre let all corners count equally, where two would favour one
    // diagonal. Colours run from bottom left through top left and top right to bottom right, and
    // the first corner is repeated to close the fan.
    const PlainVertex v[6] = {V(l + static_cast<float>(w) / 2, t + static_cast<float>(h) / 2, centre),
                              V(l, b, c1), V(l, t, c2), V(r, t, c3), V(r, b, c4), V(l, b, c1)};
    DrawPlain(D3DPT_TRIANGLEFAN, 4, v);
}

void CDisplayDX8::DrawRect(int x, int y, int w, int h, unsigned colour) {
    if (!dev_.device || w <= 0 || h <= 0) return;
    const float l = static_cast<float>(x), t = static_cast<float>(y);
    // The outline's own pixels, each once: a strip round the corner
    // pixels, every segment without its last pixel.
    const float r = l + static_cast<float>(w - 1), b = t + static_cast<float>(h - 1);
    // Drawing a pixel twice would blend it twice and make the corners stand out.
    Fade(colour, true, [&](unsigned c) {
        // A single row or column is one line, ending one past its last pixel because the end is
        // not drawn. With x 10, w 5 and h 1 it runs to 15 and covers 10 to 14.
        if (w == 1 || h == 1) {
            const PlainVertex v[2] = {V(l, t, c), w == 1 ? V(l, t + static_cast<float>(h), c)
                                                         : V(l + static_cast<float>(w), t, c)};
            DrawPlain(D3DPT_LINELIST, 1, v);
            return;
        }
        const PlainVertex v[5] = {V(l, b, c), V(l, t, c), V(r, t, c), V(r, b, c), V(l, b, c)};
        DrawPlain(D3DPT_LINESTRIP, 4, v);
    });
}

// ---- palette and fonts ----

unsigned CDisplayDX8::SetPaletteColor(int index, unsigned colour) {
    return displaytext::SetPaletteEntry(palette_, index, colour);
}

unsigned CDisplayDX8::GetPaletteColor(int index) { return displaytext::PaletteEntry(palette_, index); }

// Returns the previous font so a caller can restore it. The number is stored without a check, so
// code that uses currentFont_ cannot assume it is in range.
int CDisplayDX8::SetFont(int font) {
    const int old = currentFont_;
    currentFont_ = font;
    return old;
}

}  // namespace merlix
