#pragma once
// A small device of our own in the shape of Direct3D 8, drawn with OpenGL
// 1.x on the program's window: the object that makes devices, managed
// textures, render and texture-stage states, pre-transformed vertices drawn
// from memory, the viewport, clear and present, and the three D3DX helpers
// the display library calls. Only what that library uses is here; the
// numbers are the ones its calls pass.
//
// How the picture maps to GL:
// - pixel centres are at integer positions (a sprite's corners sit half a
//   pixel before its first pixel); with clip control the upper-left origin
//   makes GL's fill rule match the top-left one exactly, without it a bias
//   of 1/256 decides the ties the same way for fills;
// - line lists and strips are runs of points by the 2D display's line rule,
//   each segment without its last pixel;
// - the viewport is a scissor: pre-transformed positions never move;
// - a stage with no texture bound reads as disabled (the diffuse colour);
// - quads (strips of two triangles) wait in a batch and go to GL in one
//   call a run, until a state, a texture's pixels or the target change.
#include <cstdint>

#include "display/osprix/quad_batch.h"
#include "display/osprix/screen_program.h"

namespace d3d8 {

using HRESULT = int32_t;
using DWORD = uint32_t;
using UINT = unsigned;
using D3DCOLOR = uint32_t;

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
inline bool FAILED(HRESULT hr) { return hr < 0; }

constexpr UINT D3D_SDK_VERSION = 220;

enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
};

enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1 };
constexpr UINT D3DADAPTER_DEFAULT = 0;
enum : DWORD {
    D3DCREATE_PUREDEVICE = 0x10,
    D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
};
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1 };
enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1 };
enum D3DRESOURCETYPE : DWORD { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };
enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };

enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Vertex formats.
enum : DWORD { D3DFVF_XYZRHW = 0x004, D3DFVF_DIFFUSE = 0x040, D3DFVF_TEX1 = 0x100 };

enum D3DTRANSFORMSTATETYPE : DWORD { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

enum D3DRENDERSTATETYPE : DWORD {
    D3DRS_ZENABLE = 7,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_LIGHTING = 137,
    D3DRS_BLENDOP = 171,
};

enum D3DBLENDOP : DWORD { D3DBLENDOP_ADD = 1, D3DBLENDOP_REVSUBTRACT = 3 };
constexpr int kRenderStateCount = 256;

enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};
enum D3DCULL : DWORD { D3DCULL_NONE = 1 };

enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
};
constexpr int kStageStateCount = 32;

enum D3DTEXTUREOP : DWORD { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4 };
enum : DWORD { D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3 };
enum D3DTEXTUREFILTERTYPE : DWORD { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
enum D3DTEXTUREADDRESS : DWORD { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };

enum : DWORD { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };

// D3DX filters.
enum : DWORD { D3DX_FILTER_NONE = 1, D3DX_FILTER_POINT = 2, D3DX_FILTER_LINEAR = 3, D3DX_FILTER_DITHER = 0x80000 };

struct RECT {
    int32_t left, top, right, bottom;
};
struct D3DRECT {
    int32_t x1, y1, x2, y2;
};

struct D3DDISPLAYMODE {
    UINT Width, Height, RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth, BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    DWORD MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    void* hDeviceWindow;  // the SDL_Window*
    int Windowed;
    int EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};

struct D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD DevCaps;
    DWORD MaxTextureWidth, MaxTextureHeight;
};

struct D3DVIEWPORT8 {
    DWORD X, Y, Width, Height;
    float MinZ, MaxZ;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD MultiSampleType;
    UINT Width, Height;
};

struct D3DMATRIX {
    float m[4][4];
};
using D3DXMATRIX = D3DMATRIX;

class Direct3DDevice8;
class Direct3DTexture8;

// A surface: a texture's level 0 or the back buffer. Released by its owner's
// reference; Release only drops this handle.
class Direct3DSurface8 {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    unsigned long Release();
    Direct3DTexture8* Texture() const { return texture_; }

private:
    friend class Direct3DTexture8;
    friend class Direct3DDevice8;
    Direct3DSurface8() = default;
    Direct3DTexture8* texture_ = nullptr;  // null: the back buffer
    UINT width_ = 0, height_ = 0;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    unsigned long refs_ = 1;
};

// A texture of one level in the managed pool: it lives in a GL texture
// object of the device's context and survives resets.
class Direct3DTexture8 {
public:
    unsigned long AddRef() { return ++refs_; }
    unsigned long Release();
    HRESULT GetSurfaceLevel(UINT level, Direct3DSurface8** surface);
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    HRESULT AddDirtyRect(const RECT*) { return D3D_OK; }

    // The GL side, for the device and D3DX.
    unsigned Name() const { return name_; }
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    D3DFORMAT Format() const { return format_; }
    Direct3DDevice8* Device() const { return device_; }

private:
    friend class Direct3DDevice8;
    Direct3DTexture8() = default;
    ~Direct3DTexture8();
    Direct3DDevice8* device_ = nullptr;
    unsigned name_ = 0;
    UINT width_ = 0, height_ = 0;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    unsigned long refs_ = 1;
    // Sampler values last set on the GL object (filters and addressing are
    // stage state in this shape, applied to the bound texture at draw time).
    int minFilter_ = -1, magFilter_ = -1, wrapS_ = -1, wrapT_ = -1;
};

class Direct3D8;

// The device: a GL context on the window, made current while it lives.
class Direct3DDevice8 {
public:
    unsigned long Release();

    HRESULT TestCooperativeLevel();
    HRESULT Reset(D3DPRESENT_PARAMETERS* params);
    HRESULT GetDeviceCaps(D3DCAPS8* caps) const;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, Direct3DSurface8** surface);

    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Present(const RECT* source, const RECT* dest, void* window, const void* dirty);
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil);

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
    HRESULT SetTexture(DWORD stage, Direct3DTexture8* texture);
    HRESULT SetVertexShader(DWORD fvf);
    HRESULT SetViewport(const D3DVIEWPORT8* viewport);
    HRESULT GetViewport(D3DVIEWPORT8* viewport) const;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          Direct3DTexture8** texture);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride);

    // Pixels into a texture's level 0 (D3DX's copy): type is the GL pixel
    // type of BGRA rows rowLength pixels apart.
    void UploadBound(Direct3DTexture8& texture, int x, int y, int w, int h, unsigned type, const void* pixels,
                     int rowLength);

    // --- for the library's tests ---
    // What TestCooperativeLevel answers until the next successful Reset
    // (GL never loses a device): D3D_OK, D3DERR_DEVICELOST or
    // D3DERR_DEVICENOTRESET.
    // Our own state beside Direct3D's, for the blend program (the 2D
    // display's arithmetic, osprix/screen_program.h): what the next draws do
    // and the colour they do it with (the caller's draw colour as it is).
    // Cleared, draws blend as the render and texture-stage states say.
    void SetDrawKind(const osprix::DrawKind& kind, D3DCOLOR colour);
    void ClearDrawKind() { kindSet_ = false; }
    bool DrawsExactly() const { return screen_.Active(); }

    void SetCooperativeLevelForTest(HRESULT level) { level_ = level; }
    bool InScene() const { return inScene_; }
    // Draw calls made for batched quads so far.
    uint32_t BatchDraws() const { return batch_.Draws(); }
    bool UsesClipControl() const { return clipControl_; }
    Direct3DTexture8* BoundTexture() const { return texture_; }
    DWORD VertexFormat() const { return fvf_; }
    int ResetCount() const { return resets_; }

private:
    friend class Direct3D8;
    Direct3DDevice8() = default;
    ~Direct3DDevice8();
    bool Create(void* window, const D3DPRESENT_PARAMETERS& params);
    void SetDefaults();
    void ApplyMapping();
    // The window may have changed size since the mapping was made: the back
    // buffer stays at the drawable's top-left, one pixel a pixel.
    void FollowDrawable();
    // Sets GL's scissor to a rectangle of the back buffer (drawing waiting
    // first, when it changes).
    void ApplyScissor(const D3DVIEWPORT8& rect);
    // Before a draw: exact, the scissor is the viewport (a primitive the
    // viewport cuts); otherwise a quad already cut to the viewport, which the
    // whole back buffer or the viewport leave as it is.
    void ScissorFor(bool exact);
    void ApplyBlend();
    // Before a draw: texturing, the stage-0 combiner and the bound texture's
    // sampler; false when the stage draws untextured.
    bool ApplyStage(bool vertexHasTexture);
    // Draws the quads waiting in the batch: before every GL state change,
    // every draw that is not a batched quad, every texture write or delete,
    // clear and present.
    void Flush();
    // A strip of two triangles as a batched quad (the strip's diagonal kept).
    void AddStrip(const uint8_t* vertices, UINT stride, bool diffuse, bool textured, int uvAt);
    void Pixel(float x, float y, DWORD colour);
    void LineRun(const uint8_t* a, const uint8_t* b, bool colours);
    friend class Direct3DTexture8;
    void Forget(Direct3DTexture8* texture);

    void* window_ = nullptr;
    void* context_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
    D3DCAPS8 caps_{};
    HRESULT level_ = D3D_OK;
    bool inScene_ = false;
    bool clipControl_ = false;
    int drawableW_ = 0, drawableH_ = 0;  // what the mapping was made for
    bool drawableFollowed_ = false;      // the drawable's size was looked at since the last present
    int resets_ = 0;
    unsigned long refs_ = 1;
    DWORD renderStates_[kRenderStateCount] = {};
    DWORD stageStates_[kStageStateCount] = {};
    D3DMATRIX world_{}, view_{}, projection_{};
    D3DVIEWPORT8 viewport_{};
    // GL's scissor as last set; width 0 when unknown.
    D3DVIEWPORT8 scissor_{};
    Direct3DTexture8* texture_ = nullptr;
    DWORD fvf_ = 0;
    // GL state as last set (-1: unknown).
    int glTexturing_ = -1;
    int64_t glBound_ = -1;
    int glCombine_[6] = {-1, -1, -1, -1, -1, -1};
    int64_t glFactor_ = -1;
    int glBlendOn_ = -1, glSrc_ = -1, glDst_ = -1, glOp_ = -1;
    // Quads of one state not drawn yet, as triangles.
    osprix::QuadBatch batch_{GL_TRIANGLES};
    // The 5-6-5 buffer and blend program, when the driver has them.
    osprix::ScreenProgram screen_;
    bool kindSet_ = false;
    osprix::DrawKind kind_;
    D3DCOLOR kindColour_ = 0;
    // The kind of the next vertices; colour: their colour, replaced by the
    // one the kind goes with.
    osprix::DrawKind VertexKind(bool textured, DWORD* colour) const;
};

// The object devices are made from.
class Direct3D8 {
public:
    unsigned long Release();
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) const;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resource, D3DFORMAT format) const;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, void* window, DWORD behaviour, D3DPRESENT_PARAMETERS* params,
                         Direct3DDevice8** device);

private:
    friend Direct3D8* Direct3DCreate8(UINT);
    Direct3D8() = default;
    unsigned long refs_ = 1;
};

// The object for SDK version 220; null for any other version.
Direct3D8* Direct3DCreate8(UINT sdkVersion);

// --- D3DX ---
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
// Copies a rectangle of pixels in one of the three formats into a rectangle
// of a texture's level 0 of the same size, converting the format.
HRESULT D3DXLoadSurfaceFromMemory(Direct3DSurface8* dest, const void* destPalette, const RECT* destRect,
                                  const void* source, D3DFORMAT sourceFormat, UINT sourcePitch,
                                  const void* sourcePalette, const RECT* sourceRect, DWORD filter, D3DCOLOR colourKey);

// --- for the library's tests ---
namespace testing {
// Which texture formats devices report and make (all three by default).
void SetFormatSupported(D3DFORMAT format, bool supported);
// The largest texture edge reported (0: the driver's GL_MAX_TEXTURE_SIZE).
void SetMaxTextureSize(UINT size);
// Whether clip control may be used when the driver has it (true by default).
void AllowClipControl(bool allow);
// Back to the defaults above.
void ResetAll();
}  // namespace testing

}  // namespace d3d8
