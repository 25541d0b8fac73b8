// The Direct3D-8-shaped object, device and textures over OpenGL 1.x.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/merlix/d3d8/d3d8.h"
#include "display/osprix/gl_api.h"
#include "display/osprix/line_pixels.h"

namespace d3d8 {

using osprix::Gl;

namespace {

// Switches read by format checks, size limits and device creation. The initial values here are
// also the defaults that ResetAll restores, because it assigns a fresh Settings over the shared
// one.
struct Settings {
    bool argb8888 = true, argb1555 = true, argb4444 = true;
    UINT maxTexture = 0;
    bool clipControl = true;
};
Settings& Config() {
    static Settings s;
    return s;
}

// Both CheckDeviceFormat and CreateTexture ask here, so a format switched off is neither reported
// nor made. A format outside these three, X8R8G8B8 included, is refused whatever the settings say.
bool Supported(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_A8R8G8B8: return Config().argb8888;
        case D3DFMT_A1R5G5B5: return Config().argb1555;
        case D3DFMT_A4R4G4B4: return Config().argb4444;
        default: return false;
    }
}

// How GL stores a texture and how it reads the caller's pixels. The type goes with GL_BGRA: the
// reversed packings put blue in the lowest bits, so a pixel held as 0xAARRGGBB is read without
// swapping.
struct GlFormat {
    GLint internal;
    GLenum type;
};
GlFormat GlFormatOf(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        default: return {GL_RGBA8, GL_UNSIGNED_INT_8_8_8_8_REV};
    }
}

// The largest texture edge of the context in use; what devices made later
// report until then.
UINT& ContextMaxTexture() {
    // Create overwrites this with the driver's limit. Until a device has been made,
    // Direct3D8::GetDeviceCaps answers 2048 unless a test has set its own maximum.
    static UINT size = 2048;
    return size;
}

// A value outside the list, zero included, becomes GL_ONE. The result is only sent to GL while
// blending is on and the blend program is not active.
GLenum BlendFactor(DWORD b) {
    switch (b) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        default: return GL_ONE;
    }
}

// Only the low four bits choose the source, so an argument of 0x12 reads as the texture just as
// 0x02 does.
GLint CombineSource(DWORD arg) {
    switch (arg & 0x0F) {
        case D3DTA_TEXTURE: return GL_TEXTURE;
        case D3DTA_TFACTOR: return GL_CONSTANT;
        default: return GL_PRIMARY_COLOR;  // diffuse, or the current colour of stage 0
    }
}

// Everything but linear is nearest. No mipmap variant is needed because a texture has a single
// level; the mip filter state is stored but never sent to GL.
GLint Filter(DWORD f) { return f == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; }
GLint Address(DWORD a) {
    switch (a) {
        case D3DTADDRESS_WRAP: return GL_REPEAT;
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        default: return GL_CLAMP_TO_EDGE;
    }
}

// Where ties of fills fall without clip control: just before the pixel
// centre, as the top-left rule has it.
constexpr float kTieBias = 1.0f / 256.0f;

// Splits a 0xAARRGGBB colour into GL's red, green, blue, alpha order; the casts keep the low eight
// bits. 0x80FF4020 becomes 255, 64, 32 with alpha 128.
void Colour(DWORD c) {
    Gl().Color4ub(static_cast<GLubyte>(c >> 16), static_cast<GLubyte>(c >> 8), static_cast<GLubyte>(c),
                  static_cast<GLubyte>(c >> 24));
}

// Turns a count of primitives into a count of vertices: a strip of 2 triangles reads 4, a list of
// 2 reads 6. The 0 for an unknown type makes DrawPrimitiveUP refuse the call.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT count) {
    switch (type) {
        case D3DPT_POINTLIST: return count;
        case D3DPT_LINELIST: return count * 2;
        case D3DPT_LINESTRIP: return count + 1;
        case D3DPT_TRIANGLELIST: return count * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return count + 2;
    }
    return 0;
}

// Reads the i-th float from p. The copy through memcpy allows any stride or alignment of the
// caller's vertices. Here i counts floats, while D below counts its offset in bytes.
float F(const uint8_t* p, int i) {
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}
DWORD D(const uint8_t* p, int offset) {
    DWORD v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

}  // namespace

// ---- the object devices are made from ----

Direct3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new Direct3D8();
}

// The count starts at 1 for the creator. It is copied to a local first because the object may be
// gone by the time it is returned.
unsigned long Direct3D8::Release() {
    const unsigned long n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT Direct3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const {
    if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
    SDL_DisplayMode m;
    // Only SDL's display 0 is asked, and the format reported below is X8R8G8B8 whatever the
    // desktop really uses.
    if (SDL_GetCurrentDisplayMode(0, &m) != 0) return D3DERR_NOTAVAILABLE;
    mode->Width = static_cast<UINT>(m.w);
    mode->Height = static_cast<UINT>(m.h);
    mode->RefreshRate = static_cast<UINT>(m.refresh_rate);
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT Direct3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) const {
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !caps) return D3DERR_INVALIDCALL;
    *caps = D3DCAPS8{};
    caps->DeviceType = type;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // A maximum set by a test wins over the driver's. CreateTexture applies the same choice
    // through the device's own GetDeviceCaps, so the reported limit and the enforced one agree.
    const UINT max = Config().maxTexture ? Config().maxTexture : ContextMaxTexture();
    caps->MaxTextureWidth = caps->MaxTextureHeight = max;
    return D3D_OK;
}

HRESULT Direct3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                                     D3DFORMAT format) const {
    // The adapter format, usage and resource type play no part in the answer; only the texture
    // format does.
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    return Supported(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, void* window, DWORD, D3DPRESENT_PARAMETERS* params,
                                Direct3DDevice8** device) {
    // The result pointer is cleared before the other checks, so a caller who passes a valid
    // pointer finds null there after any failure.
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !params || !window ||
        params->BackBufferWidth == 0 || params->BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    auto* d = new Direct3DDevice8();
    if (!d->Create(window, *params)) {
        // The count is 1, so this runs the destructor, which also removes the GL context if Create
        // got as far as making one.
        d->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *device = d;
    return D3D_OK;
}

// ---- device ----

bool Direct3DDevice8::Create(void* window, const D3DPRESENT_PARAMETERS& params) {
    auto* w = static_cast<SDL_Window*>(window);
    // SDL can only attach a GL context to a window made with the OpenGL flag, so any other window
    // is turned down before anything is created.
    if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL)) return false;
    // Fixed-function drawing: a compatibility context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context_ = SDL_GL_CreateContext(w);
    if (!context_) return false;
    // Set only once a context exists. The destructor uses the window under its check for a
    // context, so an earlier failure leaves it nothing to undo.
    window_ = window;
    if (SDL_GL_MakeCurrent(w, context_) != 0) return false;
    // The game paces its own frames.
    SDL_GL_SetSwapInterval(0);
    // The context has to be current by now: the GL entry points are looked up for it, and every GL
    // call below goes through them.
    if (!osprix::LoadGlApi(nullptr)) return false;
    const GLubyte* version = Gl().GetString(GL_VERSION);
    const GLubyte* extensions = Gl().GetString(GL_EXTENSIONS);
    const int v = osprix::ParseGlVersion(reinterpret_cast<const char*>(version));
    if (v < osprix::kLowestGlVersion) return false;
    // Any name has an address under GLX: the version or the extension says
    // whether clip control is really there.
    const bool hasClipControl =
        v >= 45 || (extensions && std::strstr(reinterpret_cast<const char*>(extensions), "GL_ARB_clip_control"));
    clipControl_ = hasClipControl && Gl().ClipControl && Config().clipControl;
    // Starting from zero lets a query that writes nothing be noticed; the limit then falls back to
    // 2048.
    GLint max = 0;
    Gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    ContextMaxTexture() = max > 0 ? static_cast<UINT>(max) : 2048;
    caps_.DeviceType = D3DDEVTYPE_HAL;
    caps_.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // SetDefaults below takes the viewport and the projection from these, so they must be stored
    // first.
    params_ = params;
    // Rows are taken as tightly packed. With GL's default alignment of 4, a row of three 16-bit
    // pixels (6 bytes) would be read as if it took 8, and each following row would shift.
    Gl().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    Gl().Disable(GL_DEPTH_TEST);
    Gl().Disable(GL_LIGHTING);
    Gl().ShadeModel(GL_SMOOTH);
    // Enabled once and left on. The viewport is enforced only through the scissor rectangle, so
    // turning the test off would let lines, points and uncut shapes draw outside it.
    Gl().Enable(GL_SCISSOR_TEST);
    // Batched quads are drawn from client arrays; the other primitives go
    // vertex by vertex, which the arrays do not touch.
    Gl().EnableClientState(GL_VERTEX_ARRAY);
    Gl().EnableClientState(GL_TEXTURE_COORD_ARRAY);
    Gl().EnableClientState(GL_COLOR_ARRAY);
    Gl().GetError();
    // Must come before the blend program starts: by way of ApplyMapping it measures the drawable,
    // and Start is given that size. If Start fails, the device goes on with fixed-function
    // drawing.
    SetDefaults();
    if (screen_.Start(extensions ? reinterpret_cast<const char*>(extensions) : "", drawableW_, drawableH_))
        batch_.kindAttribute = static_cast<GLint>(screen_.KindAttribute());
    return true;
}

Direct3DDevice8::~Direct3DDevice8() {
    // Quads still waiting are thrown away rather than drawn, since no present can follow.
    batch_.Drop();
    // Textures still held by their owners outlive the context: their GL
    // objects go with it.
    if (context_) {
        // Stopping the program releases GL objects, which needs this context current. It is then
        // detached from the window before being deleted.
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
        screen_.Stop();
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
        SDL_GL_DeleteContext(context_);
    }
}

// Each texture holds one count on the device, so the last Release may come from a texture's
// destructor rather than from the device's owner.
unsigned long Direct3DDevice8::Release() {
    const unsigned long n = --refs_;
    if (n == 0) delete this;
    return n;
}

// Shared by Create and Reset. It sets the starting states from params_, marks what GL currently
// has as unknown so the next draw sends its settings again, and finally remakes the mapping. A
// draw kind set with SetDrawKind is not touched.
void Direct3DDevice8::SetDefaults() {
    std::fill(std::begin(renderStates_), std::end(renderStates_), 0u);
    // The depth, culling and lighting states are kept only so that GetRenderState can return them;
    // no draw here reads them. Drawing uses the blend states and the texture factor.
    renderStates_[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? 1 : 0;
    renderStates_[D3DRS_ZWRITEENABLE] = 1;
    renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRS_CULLMODE] = 3;
    renderStates_[D3DRS_ALPHABLENDENABLE] = 0;
    renderStates_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    renderStates_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    renderStates_[D3DRS_LIGHTING] = 1;
    std::fill(std::begin(stageStates_), std::end(stageStates_), 0u);
    stageStates_[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stageStates_[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stageStates_[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stageStates_[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    stageStates_[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    stageStates_[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    stageStates_[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    stageStates_[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    stageStates_[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    stageStates_[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    stageStates_[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    D3DXMatrixIdentity(&world_);
    D3DXMatrixIdentity(&view_);
    D3DXMatrixIdentity(&projection_);
    texture_ = nullptr;
    fvf_ = 0;
    viewport_ = D3DVIEWPORT8{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
    // A zero width means the scissor is unknown, and -1 means the same for the GL values below.
    // Without these marks the caches could match the new defaults by chance and skip a call that
    // GL needs.
    scissor_ = D3DVIEWPORT8{};
    glTexturing_ = -1;
    glBound_ = -1;
    std::fill(std::begin(glCombine_), std::end(glCombine_), -1);
    glFactor_ = -1;
    glBlendOn_ = glSrc_ = glDst_ = glOp_ = -1;
    // Comes last because it ends by applying viewport_ as the scissor, which must already hold the
    // new back buffer's size.
    ApplyMapping();
}

// Pixel centres at integer positions, y downward, over the top-left back
// buffer of the window's drawable.
void Direct3DDevice8::ApplyMapping() {
    if (!context_) return;
    // Waiting quads were queued for the old projection, so they are drawn before it is replaced.
    Flush();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    drawableW_ = w, drawableH_ = h;
    // The 5-6-5 buffer stands for the window's drawable, at its size.
    if (screen_.Active() && !screen_.Resize(w, h)) {
        // When the buffer cannot take the new size the device falls back to fixed-function
        // drawing. The batch stops sending kinds, and blending is marked unknown because
        // ApplyBlend left it alone while the program was active.
        screen_.Stop();
        batch_.kindAttribute = -1;
        glBlendOn_ = -1;
    }
    const double W = params_.BackBufferWidth, H = params_.BackBufferHeight;
    // GL counts from the bottom, so the back buffer is pushed up to the drawable's top. A drawable
    // 800 high with a back buffer of 600 starts at 200; one of 480 starts at -120 and the lowest
    // rows fall outside.
    Gl().Viewport(0, h - static_cast<GLint>(H), static_cast<GLsizei>(W), static_cast<GLsizei>(H));
    Gl().MatrixMode(GL_PROJECTION);
    Gl().LoadIdentity();
    if (clipControl_) {
        // The upper-left origin turns the picture over, and GL's tie rule
        // with it: fills take the top-left rule's pixels.
        Gl().ClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        Gl().Ortho(-0.5, W - 0.5, -0.5, H - 0.5, -1, 1);
    } else {
        // The half pixel puts whole coordinates on pixel centres: x = 0 lands at 0.5 in the
        // window, the middle of the first column. Bottom and top are exchanged here so that y
        // grows downwards.
        Gl().Ortho(-0.5, W - 0.5, H - 0.5, -0.5, -1, 1);
    }
    Gl().MatrixMode(GL_MODELVIEW);
    Gl().LoadIdentity();
    scissor_ = D3DVIEWPORT8{};  // its place follows the drawable's height
    ApplyScissor(viewport_);
}

// Called by each target clear and by BeginScene when the frame has had no such clear. Present
// resets the flag. The mapping is remade only when the size differs, so an unchanged window keeps
// its batch.
void Direct3DDevice8::FollowDrawable() {
    if (!context_) return;
    drawableFollowed_ = true;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    if (w != drawableW_ || h != drawableH_) ApplyMapping();
}

namespace {
// Compares position and size only; the depth range has no effect on a scissor. A zeroed rectangle
// never equals a viewport, since SetViewport refuses an empty one.
bool SameRect(const D3DVIEWPORT8& a, const D3DVIEWPORT8& b) {
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}
}  // namespace

void Direct3DDevice8::ApplyScissor(const D3DVIEWPORT8& rect) {
    if (!context_ || SameRect(rect, scissor_)) return;
    // The waiting quads were meant for the old rectangle. An unchanged rectangle has already
    // returned above, so it does not break the batch.
    Flush();
    scissor_ = rect;
    // The drawable's height as the mapping last saw it.
    const GLint top = drawableH_ - static_cast<GLint>(params_.BackBufferHeight);
    // Turns a rectangle counted from the top into GL's, counted from the bottom. With a drawable
    // 600 high and a back buffer of 480, Y = 10 and Height = 100 give 120 + 480 - 110 = 490, which
    // leaves 10 rows above it.
    Gl().Scissor(static_cast<GLint>(rect.X),
                 top + static_cast<GLint>(params_.BackBufferHeight) - static_cast<GLint>(rect.Y + rect.Height),
                 static_cast<GLsizei>(rect.Width), static_cast<GLsizei>(rect.Height));
}

void Direct3DDevice8::ScissorFor(bool exact) {
    if (exact || scissor_.Width == 0) {
        ApplyScissor(viewport_);
        return;
    }
    const D3DVIEWPORT8 whole{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
    // Widening to the whole back buffer spares later flushes. After the viewport moves from A to
    // B, the first cut quad sets the whole buffer; when it moves on to C the scissor already
    // matches, so those quads join the same batch.
    if (!SameRect(scissor_, viewport_) && !SameRect(scissor_, whole)) ApplyScissor(whole);
}

HRESULT Direct3DDevice8::TestCooperativeLevel() { return level_; }

HRESULT Direct3DDevice8::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params || params->BackBufferWidth == 0 || params->BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    // A lost device cannot be reset. The level must first be D3D_OK or D3DERR_DEVICENOTRESET, and
    // a successful reset returns it to D3D_OK.
    if (level_ == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
    // Draws the waiting quads while params_ still describes the back buffer they were queued for.
    Flush();
    params_ = *params;
    level_ = D3D_OK;
    inScene_ = false;
    ++resets_;
    // A reset device starts from the default states; textures stay.
    SetDefaults();
    return D3D_OK;
}

HRESULT Direct3DDevice8::GetDeviceCaps(D3DCAPS8* caps) const {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = caps_;
    // Filled in on each call instead of being kept in caps_, so a test's maximum also applies to a
    // device that already exists.
    const UINT max = Config().maxTexture ? Config().maxTexture : ContextMaxTexture();
    caps->MaxTextureWidth = caps->MaxTextureHeight = max;
    return D3D_OK;
}

HRESULT Direct3DDevice8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, Direct3DSurface8** surface) {
    if (!surface || index != 0) return D3DERR_INVALIDCALL;
    // The handle copies the size and format as they are now and does not follow a later Reset. Its
    // texture pointer stays null, which is how GetDesc and the D3DX copy recognise the back
    // buffer.
    auto* s = new Direct3DSurface8();
    s->width_ = params_.BackBufferWidth;
    s->height_ = params_.BackBufferHeight;
    s->format_ = params_.BackBufferFormat;
    *surface = s;
    return D3D_OK;
}

HRESULT Direct3DDevice8::BeginScene() {
    // Scenes do not nest: a second begin fails, as does an end without a begin.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    // Once a frame: a frame that began with a clear has looked already.
    if (!drawableFollowed_) FollowDrawable();
    return D3D_OK;
}

HRESULT Direct3DDevice8::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT Direct3DDevice8::Present(const RECT*, const RECT*, void*, const void*) {
    // Both levels other than D3D_OK are answered as lost; TestCooperativeLevel tells them apart.
    if (level_ != D3D_OK) return D3DERR_DEVICELOST;
    // The order matters: the last quads must be in the picture before the 5-6-5 buffer is copied
    // to the window, and the copy must be done before the swap shows it.
    Flush();
    screen_.CopyToWindow();
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    drawableFollowed_ = false;
    return D3D_OK;
}

HRESULT Direct3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float, DWORD) {
    // A clear of depth or stencil alone succeeds and does nothing. A target clear works outside a
    // scene too.
    if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
    // Goes before the colour is chosen, because remaking the mapping can shut the blend program
    // down and so change which branch below applies.
    FollowDrawable();
    Flush();
    // Takes the top five bits of red, six of green and five of blue. A red of 135 gives 135 >> 3 =
    // 16, sent as 16/31, which is a level the buffer can hold exactly.
    if (screen_.Active())  // cut to 5-6-5 as the 2D display's clear
        Gl().ClearColor(static_cast<float>(colour >> 19 & 31) / 31.0f, static_cast<float>(colour >> 10 & 63) / 63.0f,
                        static_cast<float>(colour >> 3 & 31) / 31.0f, 1.0f);
    else
        Gl().ClearColor(((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f, (colour & 255) / 255.0f,
                        (colour >> 24) / 255.0f);
    if (count == 0 || !rects) {
        // The viewport, through the scissor.
        ScissorFor(true);
        Gl().Clear(GL_COLOR_BUFFER_BIT);
        return D3D_OK;
    }
    for (DWORD i = 0; i < count; ++i) {
        // Each rectangle is cut to the viewport, and one with nothing left is skipped. With the
        // viewport starting at X = 20, a rectangle from 10 to 50 clears 20 to 49.
        const int32_t l = std::max<int32_t>(rects[i].x1, static_cast<int32_t>(viewport_.X));
        const int32_t t = std::max<int32_t>(rects[i].y1, static_cast<int32_t>(viewport_.Y));
        const int32_t r = std::min<int32_t>(rects[i].x2, static_cast<int32_t>(viewport_.X + viewport_.Width));
        const int32_t b = std::min<int32_t>(rects[i].y2, static_cast<int32_t>(viewport_.Y + viewport_.Height));
        if (r <= l || b <= t) continue;
        // The scissor stays at the last rectangle cleared. ApplyScissor remembers it, so
        // ScissorFor notices the difference before the next draw.
        ApplyScissor(D3DVIEWPORT8{static_cast<DWORD>(l), static_cast<DWORD>(t), static_cast<DWORD>(r - l),
                                  static_cast<DWORD>(b - t), 0.0f, 1.0f});
        Gl().Clear(GL_COLOR_BUFFER_BIT);
    }
    return D3D_OK;
}

HRESULT Direct3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    // Pre-transformed vertices are the only ones drawn: the matrices are
    // kept for the asking and move nothing.
    switch (state) {
        case D3DTS_WORLD: world_ = *matrix; return D3D_OK;
        case D3DTS_VIEW: view_ = *matrix; return D3D_OK;
        case D3DTS_PROJECTION: projection_ = *matrix; return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT Direct3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    // Only stored. GL hears of it at the next draw, where ApplyBlend and ApplyStage compare it
    // with what was last sent, so a state changed and changed back between draws costs no flush.
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT Direct3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    if (state >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Direct3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // One stage: the library never blends two textures.
    if (stage != 0 || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    stageStates_[type] = value;
    return D3D_OK;
}

HRESULT Direct3DDevice8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const {
    if (stage != 0 || type >= kStageStateCount || !value) return D3DERR_INVALIDCALL;
    *value = stageStates_[type];
    return D3D_OK;
}

HRESULT Direct3DDevice8::SetTexture(DWORD stage, Direct3DTexture8* texture) {
    if (stage != 0) return D3DERR_INVALIDCALL;
    // The pointer is kept without taking a reference. The texture's destructor calls Forget, which
    // clears it, so it does not dangle after the last Release. Null makes the following draws
    // untextured.
    texture_ = texture;
    return D3D_OK;
}

HRESULT Direct3DDevice8::SetVertexShader(DWORD fvf) {
    fvf_ = fvf;
    return D3D_OK;
}

HRESULT Direct3DDevice8::SetViewport(const D3DVIEWPORT8* v) {
    // The viewport must lie inside the back buffer. Refusing an empty one also keeps width 0 free
    // to mean an unknown scissor.
    if (!v || v->Width == 0 || v->Height == 0 || v->X + v->Width > params_.BackBufferWidth ||
        v->Y + v->Height > params_.BackBufferHeight)
        return D3DERR_INVALIDCALL;
    // Applied by the draws: quads are cut as they are queued, the scissor
    // is set for the first other primitive.
    viewport_ = *v;
    return D3D_OK;
}

HRESULT Direct3DDevice8::GetViewport(D3DVIEWPORT8* v) const {
    if (!v) return D3DERR_INVALIDCALL;
    *v = viewport_;
    return D3D_OK;
}

// ---- textures ----

HRESULT Direct3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format, D3DPOOL,
                                       Direct3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    D3DCAPS8 caps;
    GetDeviceCaps(&caps);
    // Zero levels is accepted as well as one, and both give a single level.
    if (width == 0 || height == 0 || levels > 1 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    if (!Supported(format)) return D3DERR_INVALIDCALL;
    // The new texture is bound to be made: waiting quads draw first.
    Flush();
    GLuint name = 0;
    Gl().GenTextures(1, &name);
    if (name == 0) return E_OUTOFMEMORY;
    Gl().BindTexture(GL_TEXTURE_2D, name);
    // Kept in step with the bind above; otherwise ApplyStage could believe another texture is
    // still bound and draw with this one.
    glBound_ = name;
    const GlFormat f = GlFormatOf(format);
    Gl().TexImage2D(GL_TEXTURE_2D, 0, f.internal, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_BGRA,
                    f.type, nullptr);
    // GL's default minifying filter expects a chain of mipmaps. Ending the chain at level 0 makes
    // the single level count as complete.
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    auto* t = new Direct3DTexture8();
    t->device_ = this;
    t->name_ = name;
    t->width_ = width;
    t->height_ = height;
    t->format_ = format;
    ++refs_;  // a texture keeps its device
    *texture = t;
    return D3D_OK;
}

void Direct3DDevice8::Forget(Direct3DTexture8* texture) {
    // Quads waiting may still read the texture about to be deleted.
    Flush();
    if (texture_ == texture) texture_ = nullptr;
    // Deleting a bound texture makes GL fall back to texture 0, and its name may be handed out
    // again. A remembered name would then make a needed bind look already done.
    if (glBound_ == static_cast<int64_t>(texture->name_)) glBound_ = -1;
}

// The order is fixed: Forget draws the quads that may use this texture, the GL object is deleted
// while the context still exists, and only then is the device released, as that may destroy the
// device and its context.
Direct3DTexture8::~Direct3DTexture8() {
    if (!device_) return;
    device_->Forget(this);
    if (name_) Gl().DeleteTextures(1, &name_);
    device_->Release();
}

unsigned long Direct3DTexture8::Release() {
    const unsigned long n = --refs_;
    if (n == 0) delete this;
    return n;
}

// Each call makes a new handle that holds a reference on the texture, so the texture stays until
// the surface is released as well.
HRESULT Direct3DTexture8::GetSurfaceLevel(UINT level, Direct3DSurface8** surface) {
    if (level != 0 || !surface) return D3DERR_INVALIDCALL;
    auto* s = new Direct3DSurface8();
    s->texture_ = this;
    s->width_ = width_;
    s->height_ = height_;
    s->format_ = format_;
    AddRef();
    *surface = s;
    return D3D_OK;
}

HRESULT Direct3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
    if (level != 0 || !desc) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, 0, D3DPOOL_MANAGED, 0, 0, width_, height_};
    return D3D_OK;
}

HRESULT Direct3DSurface8::GetDesc(D3DSURFACE_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, 0, texture_ ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, 0, 0, width_,
                            height_};
    return D3D_OK;
}

unsigned long Direct3DSurface8::Release() {
    const unsigned long n = --refs_;
    // Letting go of the texture may destroy it and, through it, the device, if these were the last
    // references. A back buffer handle has nothing to let go.
    if (n == 0) {
        if (texture_) texture_->Release();
        delete this;
    }
    return n;
}

// ---- drawing ----

void Direct3DDevice8::SetDrawKind(const osprix::DrawKind& kind, D3DCOLOR colour) {
    // No flush is needed here: every batched vertex carries its own kind and colour, and AddStrip
    // flushes by itself when the blend calls for a different program. The kind stays in force
    // until ClearDrawKind.
    kindSet_ = true;
    kind_ = kind;
    kindColour_ = colour;
}

// Works out what the blend program does with the next vertices. A kind set by the caller wins and
// replaces the colour; otherwise both are derived from the blend and stage states. The colour is
// read as input before it is written.
osprix::DrawKind Direct3DDevice8::VertexKind(bool textured, DWORD* colour) const {
    if (kindSet_) {
        *colour = kindColour_;
        return kind_;
    }
    // GL's blending of the states, in the program.
    osprix::DrawKind k;
    // Blending switched off and one/zero are the same thing, a plain copy of the source. Factor
    // pairs not named below leave generic at the value DrawKind starts with.
    const DWORD src = renderStates_[D3DRS_SRCBLEND], dst = renderStates_[D3DRS_DESTBLEND];
    if (!renderStates_[D3DRS_ALPHABLENDENABLE] || (src == D3DBLEND_ONE && dst == D3DBLEND_ZERO))
        k.generic = osprix::kGenericSourceOnly;
    else if (src == D3DBLEND_SRCALPHA && dst == D3DBLEND_ONE)
        k.generic = osprix::kGenericAdd;
    else if (src == D3DBLEND_ONE && dst == D3DBLEND_ONE)
        k.generic = osprix::kGenericAddWhole;
    if (!textured) return k;
    k.generic |= osprix::kGenericTextured;
    // The stage's colour and alpha: the texture times the factor (or the
    // diffuse colour), or the texture alone.
    auto part = [&](DWORD op, DWORD a1, DWORD a2, DWORD mask) {
        // Multiplying takes two arguments, of which one is normally the texture, in either place.
        // The other one, factor or vertex colour, is what the vertex must carry, since the program
        // brings the texture itself.
        if (op == D3DTOP_MODULATE) {
            const DWORD other = a1 == D3DTA_TEXTURE ? a2 : a1;
            return (other == D3DTA_TFACTOR ? renderStates_[D3DRS_TEXTUREFACTOR] : *colour) & mask;
        }
        if (op == D3DTOP_SELECTARG2 && a2 != D3DTA_TEXTURE) k.generic &= ~osprix::kGenericTextured;
        // White stands for the texture alone, as multiplying by it changes nothing.
        return (op == D3DTOP_SELECTARG2 ? (a2 == D3DTA_TFACTOR ? renderStates_[D3DRS_TEXTUREFACTOR] : *colour)
                                        : 0xFFFFFFFFu) & mask;
    };
    // Both parts are worked out before the colour is overwritten, as each may read it. With colour
    // texture times diffuse, alpha from the texture and a diffuse of 0x80FF8040, the parts are
    // 0x00FF8040 and 0xFF000000, so the vertex carries 0xFFFF8040.
    const DWORD rgb = part(stageStates_[D3DTSS_COLOROP], stageStates_[D3DTSS_COLORARG1],
                           stageStates_[D3DTSS_COLORARG2], 0x00FFFFFFu);
    const DWORD alpha = part(stageStates_[D3DTSS_ALPHAOP], stageStates_[D3DTSS_ALPHAARG1],
                             stageStates_[D3DTSS_ALPHAARG2], 0xFF000000u);
    *colour = rgb | alpha;
    return k;
}

void Direct3DDevice8::ApplyBlend() {
    // The program blends: GL's blending stays off.
    if (screen_.Active()) return;
    const int on = renderStates_[D3DRS_ALPHABLENDENABLE] ? 1 : 0;
    // Each setting is compared with the one last sent to GL. When it differs, the waiting quads
    // are drawn first, because they were queued under the old one; when it is equal, the batch
    // goes on growing.
    if (on != glBlendOn_) {
        Flush();
        glBlendOn_ = on;
        if (on) Gl().Enable(GL_BLEND);
        else Gl().Disable(GL_BLEND);
    }
    // Factors and equation do not matter while blending is off. Changes to them are picked up when
    // it is next on, because the remembered values still say what GL has.
    if (!on) return;
    const int src = static_cast<int>(BlendFactor(renderStates_[D3DRS_SRCBLEND]));
    const int dst = static_cast<int>(BlendFactor(renderStates_[D3DRS_DESTBLEND]));
    if (src != glSrc_ || dst != glDst_) {
        Flush();
        glSrc_ = src, glDst_ = dst;
        Gl().BlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
    }
    // Adding, or taking the source from the destination; other operations
    // are not used.
    const int op = renderStates_[D3DRS_BLENDOP] == D3DBLENDOP_REVSUBTRACT ? 0x800B /* GL_FUNC_REVERSE_SUBTRACT */
                                                                         : 0x8006 /* GL_FUNC_ADD */;
    // The reversed form computes destination times its factor minus source times its factor: with
    // both factors one, 50 drawn over 200 leaves 150.
    if (op != glOp_) {
        Flush();
        glOp_ = op;
        Gl().BlendEquation(static_cast<GLenum>(op));
    }
}

// Brings GL's texturing into line with the stored stage states and reports whether the draw is
// textured. Like ApplyBlend it flushes before each real change, so it must run before the new quad
// joins the batch.
bool Direct3DDevice8::ApplyStage(bool vertexHasTexture) {
    // A stage without a texture reads as disabled: the diffuse colour.
    const bool textured = vertexHasTexture && texture_ && texture_->name_ && stageStates_[D3DTSS_COLOROP] != D3DTOP_DISABLE;
    if (glTexturing_ != static_cast<int>(textured) && !screen_.Active()) {
        Flush();
        glTexturing_ = textured;
        if (textured) Gl().Enable(GL_TEXTURE_2D);
        else Gl().Disable(GL_TEXTURE_2D);
    }
    // An untextured draw leaves binding, sampler and combiner as they are, and the remembered
    // values stay true for the next textured one.
    if (!textured) return false;
    Direct3DTexture8& t = *texture_;
    if (glBound_ != static_cast<int64_t>(t.name_)) {
        Flush();
        glBound_ = t.name_;
        Gl().BindTexture(GL_TEXTURE_2D, t.name_);
    }
    // Filters and addressing are stage state: they go to whichever texture
    // the stage draws.
    const int minF = Filter(stageStates_[D3DTSS_MINFILTER]), magF = Filter(stageStates_[D3DTSS_MAGFILTER]);
    const int s = Address(stageStates_[D3DTSS_ADDRESSU]), tt = Address(stageStates_[D3DTSS_ADDRESSV]);
    // Sampler values belong to the GL texture object, so they are remembered per texture. One
    // flush covers all four changes, since the waiting quads may sample this very texture.
    if (t.minFilter_ != minF || t.magFilter_ != magF || t.wrapS_ != s || t.wrapT_ != tt) Flush();
    if (t.minFilter_ != minF) Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.minFilter_ = minF);
    if (t.magFilter_ != magF) Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.magFilter_ = magF);
    if (t.wrapS_ != s) Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrapS_ = s);
    if (t.wrapT_ != tt) Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrapT_ = tt);
    // The program combines: the stage's colour goes with each vertex.
    if (screen_.Active()) return true;

    // Translates an operation into GL's combine mode and two sources. GL_REPLACE reads only the
    // first source; the second still gets a fixed value so that equal settings compare equal. An
    // operation not listed acts as the first argument alone.
    auto op = [](DWORD o, DWORD a1, DWORD a2, int out[3]) {
        switch (o) {
            case D3DTOP_SELECTARG2: out[0] = GL_REPLACE, out[1] = CombineSource(a2), out[2] = GL_PRIMARY_COLOR; break;
            case D3DTOP_MODULATE: out[0] = GL_MODULATE, out[1] = CombineSource(a1), out[2] = CombineSource(a2); break;
            case D3DTOP_DISABLE: out[0] = GL_REPLACE, out[1] = GL_PRIMARY_COLOR, out[2] = GL_PRIMARY_COLOR; break;
            default: out[0] = GL_REPLACE, out[1] = CombineSource(a1), out[2] = GL_PRIMARY_COLOR; break;
        }
    };
    int want[6];
    // The first three entries describe colour and the last three alpha, in the same order as
    // kNames below.
    op(stageStates_[D3DTSS_COLOROP], stageStates_[D3DTSS_COLORARG1], stageStates_[D3DTSS_COLORARG2], want);
    op(stageStates_[D3DTSS_ALPHAOP], stageStates_[D3DTSS_ALPHAARG1], stageStates_[D3DTSS_ALPHAARG2], want + 3);
    if (!std::equal(want, want + 6, glCombine_)) Flush();
    // A negative entry means the combiner has not been set since the defaults, so the environment
    // is switched to combine mode along with the first settings.
    if (glCombine_[0] < 0) Gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    static constexpr GLenum kNames[6] = {GL_COMBINE_RGB, GL_SOURCE0_RGB, GL_SOURCE1_RGB,
                                         GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA};
    for (int i = 0; i < 6; ++i)
        if (glCombine_[i] != want[i]) Gl().TexEnvi(GL_TEXTURE_ENV, kNames[i], glCombine_[i] = want[i]);
    const DWORD factor = renderStates_[D3DRS_TEXTUREFACTOR];
    // The remembered factor is 64 bits wide so that the mark for unknown, -1, cannot be mistaken
    // for the real factor 0xFFFFFFFF.
    if (glFactor_ != static_cast<int64_t>(factor)) {
        Flush();
        glFactor_ = factor;
        const GLfloat c[4] = {((factor >> 16) & 255) / 255.0f, ((factor >> 8) & 255) / 255.0f, (factor & 255) / 255.0f,
                              (factor >> 24) / 255.0f};
        Gl().TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    }
    return true;
}

void Direct3DDevice8::Pixel(float x, float y, DWORD colour) {
    // A caller's draw kind brings its own colour, which overrides the one interpolated along the
    // line.
    if (kindSet_) colour = kindColour_;
    Colour(colour);
    const float bias = clipControl_ ? 0.0f : kTieBias;
    Gl().Vertex2f(x - bias, y - bias);
}

// One segment as points of the 2D display's line, without its last pixel;
// the colour runs from one end to the other.
void Direct3DDevice8::LineRun(const uint8_t* a, const uint8_t* b, bool colours) {
    // Ends are rounded to the nearest pixel, halves away from zero, so 10.5 becomes 11. The
    // diffuse colour sits at byte 16, behind the four floats of position; without one the line is
    // white.
    const int x1 = static_cast<int>(std::lround(F(a, 0))), y1 = static_cast<int>(std::lround(F(a, 1)));
    const int x2 = static_cast<int>(std::lround(F(b, 0))), y2 = static_cast<int>(std::lround(F(b, 1)));
    const DWORD c1 = colours ? D(a, 16) : 0xFFFFFFFFu, c2 = colours ? D(b, 16) : 0xFFFFFFFFu;
    const int length = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    const int W = static_cast<int>(params_.BackBufferWidth), H = static_cast<int>(params_.BackBufferHeight);
    // The 2D display's run leaves out the end to the right (below, for an
    // upright line); a segment drawn the other way leaves out its second
    // end instead and keeps its first.
    const bool secondLeftOut = x1 != x2 ? x2 > x1 : y2 > y1;
    auto plot = [&](int x, int y) {
        DWORD c = c1;
        // Skips the blending of colours when both ends agree, and keeps a length of zero out of
        // the division.
        if (c1 != c2 && length > 0) {
            // k is the number of steps from the first end along the longer axis. Each channel
            // moves in proportion: from 0 to 200 over length 10, step 5 gives 0 + 200 * 5 / 10 =
            // 100.
            const int k = std::max(std::abs(x - x1), std::abs(y - y1));
            c = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int u = (c1 >> shift) & 255, v = (c2 >> shift) & 255;
                c |= static_cast<DWORD>(u + (v - u) * k / length) << shift;
            }
        }
        Pixel(static_cast<float>(x), static_cast<float>(y), c);
    };
    if (secondLeftOut) {
        osprix::ForEachLinePixel(x1, y1, x2, y2, W, H, plot);
        return;
    }
    // A segment without length draws nothing, as its only pixel is also the last one.
    if (x1 == x2 && y1 == y2) return;
    // Drawn separately, because the run leaves out its right end, which is the first one here.
    // From (10,0) to (4,0) the run yields 4 to 9; 10 is added and 4 is dropped below.
    plot(x1, y1);
    osprix::ForEachLinePixel(x1, y1, x2, y2, W, H, [&](int x, int y) {
        if (x != x2 || y != y2) plot(x, y);
    });
}

HRESULT Direct3DDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) {
    if (!vertices || count == 0) return D3DERR_INVALIDCALL;
    if (!inScene_) return D3DERR_INVALIDCALL;
    // Checks the vertex format and stride before any memory is read. Position takes 16 bytes,
    // diffuse 4 and texture coordinates 8, so a vertex with all of them needs a stride of at least
    // 28 and has its coordinates at byte 20.
    if (!(fvf_ & D3DFVF_XYZRHW)) return D3DERR_INVALIDCALL;  // only pre-transformed vertices are drawn
    const bool diffuse = fvf_ & D3DFVF_DIFFUSE;
    const bool hasTexture = (fvf_ & 0xF00) != 0;
    const UINT need = 16 + (diffuse ? 4 : 0) + (hasTexture ? 8 : 0);
    if (stride < need) return D3DERR_INVALIDCALL;
    const UINT n = VertexCount(type, count);
    if (n == 0) return D3DERR_INVALIDCALL;
    const auto* p = static_cast<const uint8_t*>(vertices);
    const int uvAt = diffuse ? 20 : 16;
    // These come before the quad is queued: if a state changed, they draw the waiting quads with
    // the old one, and the new quad starts a batch of its own.
    ApplyBlend();
    const bool textured = ApplyStage(hasTexture);
    // Only a strip of exactly two triangles is batched. Anything else is drawn at once below.
    if (type == D3DPT_TRIANGLESTRIP && count == 2) {
        AddStrip(p, stride, diffuse, textured, uvAt);
        return D3D_OK;
    }
    // What was queued earlier has to be painted first, or this primitive would end up underneath
    // it.
    Flush();
    ScissorFor(true);
    const float bias = clipControl_ ? 0.0f : kTieBias;
    {
        DWORD ignored = 0xFFFFFFFFu;
        // One kind serves the whole primitive, so it is set once ahead of the vertices. The colour
        // is passed only because VertexKind needs one to work on.
        screen_.SetCurrentKind(VertexKind(textured, &ignored));
    }
    if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) {
        Gl().Begin(GL_POINTS);
        // A list takes its vertices in pairs, a strip uses each inner vertex twice. As each
        // segment omits its second end, the joint is drawn by the following segment alone and is
        // not blended twice.
        if (type == D3DPT_LINELIST)
            for (UINT i = 0; i + 1 < n; i += 2) LineRun(p + i * stride, p + (i + 1) * stride, diffuse);
        else
            for (UINT i = 0; i + 1 < n; ++i) LineRun(p + i * stride, p + (i + 1) * stride, diffuse);
        Gl().End();
        return D3D_OK;
    }
    GLenum mode = GL_POINTS;
    switch (type) {
        case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; break;
        case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; break;
        case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; break;
        default: break;
    }
    auto colourOf = [&](DWORD c) {
        VertexKind(textured, &c);
        return c;
    };
    if (!diffuse) Colour(colourOf(0xFFFFFFFFu));
    Gl().Begin(mode);
    for (UINT i = 0; i < n; ++i) {
        const uint8_t* v = p + i * stride;
        if (diffuse) Colour(colourOf(D(v, 16)));
        // GL attaches the current colour and coordinates to a vertex at the moment of the Vertex2f
        // call, so both have to be set before it.
        if (textured) Gl().TexCoord2f(F(v + uvAt, 0), F(v + uvAt, 1));
        Gl().Vertex2f(F(v, 0) - bias, F(v, 1) - bias);
    }
    Gl().End();
    return D3D_OK;
}

void Direct3DDevice8::Flush() {
    // Without a context there is nothing to draw with, so the waiting quads are discarded instead.
    if (context_) batch_.Flush();
    else batch_.Drop();
}

// Reads the four corners, gives each its colour and kind, cuts the quad to the viewport and queues
// it as two triangles. Cutting the geometry here is what lets quads from different viewports share
// a batch.
void Direct3DDevice8::AddStrip(const uint8_t* p, UINT stride, bool diffuse, bool textured, int uvAt) {
    osprix::BatchVertex corners[4];
    for (int i = 0; i < 4; ++i) {
        const uint8_t* v = p + static_cast<size_t>(i) * stride;
        osprix::BatchVertex& c = corners[i];
        c.x = F(v, 0);
        c.y = F(v, 1);
        c.u = textured ? F(v + uvAt, 0) : 0.0f;
        c.v = textured ? F(v + uvAt, 1) : 0.0f;
        // Without a diffuse colour D3D reads white.
        DWORD colour = diffuse ? D(v, 16) : 0xFFFFFFFFu;
        if (screen_.Active()) {
            const osprix::DrawKind k = VertexKind(textured, &colour);
            // A batch is drawn by one program.
            if (!screen_.Draws(k.blend)) {
                // Quads already waiting belong to the program in use, so they are drawn before it
                // is exchanged.
                Flush();
                screen_.Use(k.blend);
            }
            c.kind[0] = k.blend, c.kind[1] = k.texel, c.kind[2] = k.generic, c.kind[3] = k.flags;
        }
        osprix::SetVertexColour(c, colour);
    }
    // The viewport's pixels, whose centres are whole positions.
    const float left = static_cast<float>(viewport_.X) - 0.5f, top = static_cast<float>(viewport_.Y) - 0.5f;
    // Edges lie half a pixel outside the first and last centres: a viewport at X = 0 with width
    // 640 gives a box from -0.5 to 639.5.
    const osprix::ClipBox box{left, top, left + static_cast<float>(viewport_.Width),
                              top + static_cast<float>(viewport_.Height)};
    const osprix::QuadClip cut = osprix::ClipQuad(corners, box);
    if (cut == osprix::QuadClip::kGone) return;
    // A quad that could not be cut as a rectangle needs the scissor to be the viewport itself.
    // This may flush, so it has to happen before Append; otherwise the new quad would be drawn
    // under the old scissor.
    ScissorFor(cut == osprix::QuadClip::kNotRectangle);
    const float bias = clipControl_ ? 0.0f : kTieBias;
    // Applied after the cut, so that the corners were compared with the box in true coordinates.
    for (osprix::BatchVertex& c : corners) c.x -= bias, c.y -= bias;
    // The strip's two triangles: corners 0, 1, 2 and 1, 2, 3.
    osprix::BatchVertex* out = batch_.Append(6);
    static constexpr int kOrder[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) out[i] = corners[kOrder[i]];
}

// ---- D3DX ----

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX{};
    for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
    return out;
}

// Maps depth zn to 0 and zf to 1: with 1 and 101 the scale is 0.01 and the offset -0.01. Width,
// height and zf - zn must not be zero, as each is divided by.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    D3DXMatrixIdentity(out);
    out->m[0][0] = 2.0f / w;
    out->m[1][1] = 2.0f / h;
    out->m[2][2] = 1.0f / (zf - zn);
    out->m[3][2] = zn / (zn - zf);
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    // The offset goes in the last row because points are row vectors multiplied from the left, as
    // in Direct3D.
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // Collected in a local matrix, so out may be the same object as a or b. With row vectors, a
    // takes effect first and b second.
    D3DXMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a->m[i][k] * b->m[k][j];
            r.m[i][j] = s;
        }
    *out = r;
    return out;
}

HRESULT D3DXLoadSurfaceFromMemory(Direct3DSurface8* dest, const void*, const RECT* destRect, const void* source,
                                  D3DFORMAT sourceFormat, UINT sourcePitch, const void*, const RECT* sourceRect, DWORD,
                                  D3DCOLOR) {
    // A back buffer surface has no texture and is refused here. The palettes, filter and colour
    // key are ignored.
    if (!dest || !source || !sourceRect || !dest->Texture() || !dest->Texture()->Device()) return D3DERR_INVALIDCALL;
    Direct3DTexture8& t = *dest->Texture();
    const RECT whole{0, 0, static_cast<int32_t>(t.Width()), static_cast<int32_t>(t.Height())};
    const RECT d = destRect ? *destRect : whole;
    const RECT& s = *sourceRect;
    const int w = s.right - s.left, h = s.bottom - s.top;
    // Copies only: both rectangles of one size, inside the texture.
    if (w <= 0 || h <= 0 || d.right - d.left != w || d.bottom - d.top != h || d.left < 0 || d.top < 0 ||
        d.right > whole.right || d.bottom > whole.bottom || s.left < 0 || s.top < 0)
        return D3DERR_INVALIDCALL;
    int bpp;
    switch (sourceFormat) {
        case D3DFMT_A8R8G8B8: bpp = 4; break;
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4: bpp = 2; break;
        default: return D3DERR_INVALIDCALL;
    }
    // The rightmost pixel must fit in a source row; the product is taken in 64 bits so that it
    // cannot overflow. The number of source rows is not known here, so the caller must make sure
    // that s.bottom rows exist.
    if (static_cast<int64_t>(s.right) * bpp > static_cast<int64_t>(sourcePitch)) return D3DERR_INVALIDCALL;
    // Address of the rectangle's first pixel. For a 16-bit format with pitch 64, top 2 and left 3,
    // this is 2 * 64 + 3 * 2 = 134 bytes in.
    const auto* base = static_cast<const uint8_t*>(source) + static_cast<size_t>(s.top) * sourcePitch +
                       static_cast<size_t>(s.left) * bpp;
    std::vector<uint8_t> converted;
    GLenum type = GlFormatOf(sourceFormat).type;
    const uint8_t* pixels = base;
    GLint rowLength = static_cast<GLint>(sourcePitch / bpp);
    // Pixels go to GL directly only when the formats match and the pitch is a whole number of
    // pixels, because GL takes the row length in pixels. A pitch of 1030 with 4-byte pixels would
    // be 257.5.
    if (sourceFormat != t.Format() || sourcePitch % bpp != 0) {
        // Through 8-8-8-8, which GL stores in the texture's own format.
        converted.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* q = base + static_cast<size_t>(y) * sourcePitch + static_cast<size_t>(x) * bpp;
                uint32_t argb;
                if (bpp == 4) {
                    std::memcpy(&argb, q, 4);
                } else {
                    const unsigned v = q[0] | (q[1] << 8);
                    if (sourceFormat == D3DFMT_A1R5G5B5) {
                        // Widens five bits to eight by repeating the top bits at the bottom, so
                        // the ends stay exact: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 =
                        // 132. The single alpha bit turns into 0 or 255.
                        auto five = [](unsigned c) { return (c << 3) | (c >> 2); };
                        argb = ((v & 0x8000) ? 0xFF000000u : 0) | five((v >> 10) & 31) << 16 | five((v >> 5) & 31) << 8 |
                               five(v & 31);
                    } else {
                        // Multiplying by 17 repeats the four bits in both halves of the byte: 15
                        // becomes 255 and 8 becomes 136.
                        auto four = [](unsigned c) { return c * 17; };
                        argb = four(v >> 12) << 24 | four((v >> 8) & 15) << 16 | four((v >> 4) & 15) << 8 | four(v & 15);
                    }
                }
                std::memcpy(&converted[(static_cast<size_t>(y) * w + x) * 4], &argb, 4);
            }
        pixels = converted.data();
        type = GL_UNSIGNED_INT_8_8_8_8_REV;
        // The converted rows lie one after another, so the row length is the rectangle's width and
        // no longer the source pitch.
        rowLength = w;
    }
    t.Device()->UploadBound(t, d.left, d.top, w, h, type, pixels, rowLength);
    return D3D_OK;
}

void Direct3DDevice8::UploadBound(Direct3DTexture8& t, int x, int y, int w, int h, unsigned type, const void* pixels,
                                  int rowLength) {
    // Quads waiting may show what is about to be replaced.
    Flush();
    if (glBound_ != static_cast<int64_t>(t.name_)) {
        glBound_ = t.name_;
        Gl().BindTexture(GL_TEXTURE_2D, t.name_);
    }
    // Lets GL step over the source pixels outside the rectangle. It is put back to 0 afterwards,
    // which means rows as wide as the upload, so this pitch does not leak into another one.
    Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    Gl().TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, type, pixels);
    Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// ---- test settings ----

namespace testing {
// Takes effect for later checks and new textures; those already made keep their format. Formats
// other than these three are ignored.
void SetFormatSupported(D3DFORMAT format, bool supported) {
    switch (format) {
        case D3DFMT_A8R8G8B8: Config().argb8888 = supported; break;
        case D3DFMT_A1R5G5B5: Config().argb1555 = supported; break;
        case D3DFMT_A4R4G4B4: Config().argb4444 = supported; break;
        default: break;
    }
}
void SetMaxTextureSize(UINT size) { Config().maxTexture = size; }
// Read only while a device is being created, so it has to be called before CreateDevice; a device
// that exists keeps the mapping it chose.
void AllowClipControl(bool allow) { Config().clipControl = allow; }
void ResetAll() { Config() = Settings(); }
}  // namespace testing

}  // namespace d3d8
