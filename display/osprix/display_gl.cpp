// Construction, the context, frames, the state caches, clipping, the
// untextured primitives and direct image drawing of the OpenGL display.
#include "display/osprix/display_gl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "display/fonts/display_log.h"
#include "display/fonts/text_layout.h"
#include "display/include/screen_sizes.h"
#include "display/osprix/gl_api.h"
#include "display/osprix/line_pixels.h"
#include "display/osprix/outline_font.h"
#include "display/osprix/tint_4444.h"

#ifndef GL_FUNC_ADD
#define GL_FUNC_ADD 0x8006
#endif
#ifndef GL_MAX
#define GL_MAX 0x8008
#endif
#ifndef GL_FUNC_REVERSE_SUBTRACT
#define GL_FUNC_REVERSE_SUBTRACT 0x800B
#endif

namespace osprix {

namespace {
constexpr int kMaxFontListFonts = 7;
// The screen type used when the program asks for one that does not exist.
constexpr int kDefaultScreenType = 1;
}  // namespace

CDisplayGL::CDisplayGL(const std::string& folder) : folder_(folder) {
    // The current colour is undefined after a draw from a colour array.
    batch_.afterDraw = [this] { SetColour(colour_); };
    std::fill(std::begin(palette_), std::end(palette_), 0xFFFFFFFFu);
    cellCaches_[0] = std::make_unique<GlyphCellCache>(12);
    cellCaches_[1] = std::make_unique<GlyphCellCache>(14);
    cellCaches_[2] = std::make_unique<GlyphCellCache>(16);
    cellCaches_[3] = std::make_unique<GlyphCellCache>(24);
    const std::string devconfig = folder + "/devconfig.txt", fontlist = folder + "/resbin/fontlist.cfg";
    if (!IsOldPixelFontMode(devconfig.c_str()) && fonts_.Init(fontlist.c_str(), 512, 512))
        glyphImage_ = CreateImage(128, 128, kImage4444);
}

CDisplayGL::~CDisplayGL() {
    // The program may destroy a display whose set-up failed, or one it never
    // released: everything made on the context goes with the object, so a
    // later display (the 2D fall-back) finds the window free.
    Shutdown();
    // Kept images go back to their owners.
    surfaces_.ForEach([&](int, GLSurface& s) { DropPending(s); });
    ReleasePixelFonts();
    DestroyImage(&glyphImage_);
}

// ---- set-up ----

int CDisplayGL::InitFullscreen(NativeWindow window, int resolution) { return Init(window, resolution, false); }
int CDisplayGL::InitWindowed(NativeWindow window, int resolution) { return Init(window, resolution, true); }

int CDisplayGL::Init(NativeWindow window, int resolution, bool windowed) {
    windowed_ = windowed ? 1 : 0;
    if (!IsScreenType(resolution)) {
        displaylog::Error("screen type %d is not one of 0 to 3; using 1024x768", resolution);
        resolution = kDefaultScreenType;
    }
    width_ = kScreenSizes[resolution].width;
    height_ = kScreenSizes[resolution].height;
    colourBits_ = 16;
    Shutdown();  // a second init starts from a fresh context
    window_ = static_cast<SDL_Window*>(window);
    if (!CreateContext()) {
        Shutdown();
        return -1;
    }
    SetViewport();
    GLint largest = 0;
    Gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    atlasEdge_ = AtlasEdgeFor(largest);
    shelves_ = AtlasShelves(atlasEdge_, AtlasMaxPages(atlasEdge_));
    clipX_ = 0, clipY_ = 0, clipW_ = width_, clipH_ = height_;
    SetFixedState();
    StartScreenProgram();
    InitPixelFonts();
    outline_ = std::make_unique<OutlineFont>(folder_ + "/resbin/wqy-microhei-mono.ttf");
    if (fonts_.IsLoaded()) {
        const int n = fonts_.GetFontCount();
        if (n < 0 || n > kMaxFontListFonts) {
            displaylog::Error("the font list names %d fonts; at most %d can be used", n, kMaxFontListFonts);
            Shutdown();
            return -1;
        }
        atlases_.clear();
        for (int i = 0; i < n; ++i) atlases_.push_back(CreateTexture(512, 512, kImage4444));
        // New atlases are empty: glyphs cached before (a display set up
        // again after ReleaseResources) go up again when next drawn.
        fonts_.ForgetCells();
    }
    return 0;
}

bool CDisplayGL::CreateContext() {
    if (!window_) {
        displaylog::Error("Can't Create A GL Device Context.");
        return false;
    }
    // Fixed-function drawing (display lists, clip planes, pixel drawing)
    // needs a compatibility context, never a core one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL)) {
        displaylog::Error("Can't Find A Suitable PixelFormat. (the window cannot take OpenGL)");
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        displaylog::Error("Can't Create A GL Rendering Context. (%s)", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        displaylog::Error("Can't Activate The GL Rendering Context. (%s)", SDL_GetError());
        return false;
    }
    // The game paces its own frames.
    SDL_GL_SetSwapInterval(0);
    const char* missing = "";
    if (!LoadGlApi(&missing)) {
        displaylog::Error("Can't Activate The GL Rendering Context. (%s is missing)", missing);
        return false;
    }
    auto text = [](GLenum name) {
        const GLubyte* s = Gl().GetString(name);
        return s ? reinterpret_cast<const char*>(s) : "";
    };
    const char* vendor = text(GL_VENDOR);
    const char* renderer = text(GL_RENDERER);
    const char* version = text(GL_VERSION);
    extensions_ = text(GL_EXTENSIONS);
    const std::string& extensions = extensions_;
    glVersion_ = ParseGlVersion(version);
    if (glVersion_ < kLowestGlVersion) {
        displaylog::Error("OpenGL %s of %s is older than 1.2", version, renderer);
        return false;
    }
    if (std::strcmp(vendor, "Microsoft Corporation") == 0 && std::strcmp(renderer, "GDI Generic") == 0) {
        displaylog::Error("OpenGL of %s %s draws without acceleration", vendor, renderer);
        return false;
    }
    // Imaging stages some drivers leave on would run on every pixel drawn.
    auto has = [&](const char* name) { return extensions.find(name) != std::string::npos; };
    if (has("GL_EXT_convolution")) {
        Gl().Disable(0x8010);
        Gl().Disable(0x8011);
        Gl().Disable(0x8012);
    }
    if (has("GL_EXT_histogram")) {
        Gl().Disable(0x8024);
        Gl().Disable(0x802E);
    }
    if (has("GL_EXT_texture3D")) Gl().Disable(0x806F);
    Gl().GetError();  // the disables above may name stages this driver lacks
    return true;
}

void CDisplayGL::SetViewport() {
    if (!context_) return;
    Flush();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    drawableW_ = w, drawableH_ = h;
    // The 5-6-5 buffer stands for the window: the same size, so every
    // read of the screen finds the picture where the window shows it.
    if (screen_.Active() && !screen_.Resize(w, h)) {
        screen_.Stop();
        batch_.kindAttribute = -1;
        SetFixedState();
    }
    if (h == 0) h = 1;
    Gl().Viewport(0, h - height_, width_, height_);
    Gl().MatrixMode(GL_PROJECTION);
    Gl().LoadIdentity();
    Gl().Ortho(0, width_, height_, 0, 0, 1);
    Gl().MatrixMode(GL_MODELVIEW);
    Gl().LoadIdentity();
}

int CDisplayGL::UpdateBounds() {
    SetViewport();
    return 0;
}

void CDisplayGL::SetFixedState() {
    Gl().ShadeModel(GL_SMOOTH);
    Gl().ClearColor(0, 0, 0, 0.5f);
    Gl().ClearDepth(1);
    Gl().Disable(GL_DEPTH_TEST);
    Gl().Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    Gl().Enable(GL_BLEND);
    Gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Gl().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Quads go in batches from client arrays (position, texture coordinate,
    // colour); everything else is drawn vertex by vertex.
    Gl().EnableClientState(GL_VERTEX_ARRAY);
    Gl().EnableClientState(GL_TEXTURE_COORD_ARRAY);
    Gl().EnableClientState(GL_COLOR_ARRAY);
    texturing_ = blendMode_ = textureEnv_ = -1;
    boundTexture_ = -1;
    ForgetClipPlanes();
}

void CDisplayGL::StartScreenProgram() {
    batch_.kindAttribute = -1;
    if (!screen_.Start(extensions_, drawableW_, drawableH_)) {
        SetFixedState();
        return;
    }
    batch_.kindAttribute = static_cast<GLint>(screen_.KindAttribute());
    // Tex-env and blend are the program's: the caches have nothing to set.
    texturing_ = blendMode_ = textureEnv_ = -1;
}

void CDisplayGL::Shutdown() {
    if (!context_) {
        batch_.Drop();
        outline_.reset();  // its lists went with the context
        window_ = nullptr;
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    Flush();
    screen_.Stop();
    batch_.kindAttribute = -1;
    if (outline_) outline_->DeleteLists();
    outline_.reset();
    DeleteAllTextures();
    ReleasePixelFonts();
    if (SDL_GL_MakeCurrent(window_, nullptr) != 0) displaylog::Error("Release Of DC And RC Failed.");
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    window_ = nullptr;
    texturing_ = blendMode_ = textureEnv_ = -1;
    boundTexture_ = -1;
    ForgetClipPlanes();
}

int CDisplayGL::ReleaseResources() {
    Shutdown();
    return 0;
}

// ---- frames ----

int CDisplayGL::Clear(unsigned rgb) {
    if (!context_) return 0;
    // A window resized since the last frame keeps the picture at its
    // top-left, as the 2D display's presenter does.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w != drawableW_ || h != drawableH_) SetViewport();
    Flush();
    if (screen_.Active()) {
        // Cut to 5-6-5 as the 2D display's clear.
        Gl().ClearColor(static_cast<float>(rgb >> 19 & 31) / 31.0f, static_cast<float>(rgb >> 10 & 63) / 63.0f,
                        static_cast<float>(rgb >> 3 & 31) / 31.0f, 0);
    } else {
        Gl().ClearColor(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 0);
    }
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    Gl().LoadIdentity();
    return 0;
}

int CDisplayGL::Present() {
    if (context_) {
        Flush();
        screen_.CopyToWindow();
        SDL_GL_SwapWindow(window_);
    }
    ++frame_;
    return 0;
}

// ---- state caches ----

void CDisplayGL::SetTexturing(bool on) {
    if (texturing_ == static_cast<int>(on)) return;
    // With the blend program each vertex says what it does.
    if (screen_.Active()) return;
    Flush();
    texturing_ = on;
    if (on) Gl().Enable(GL_TEXTURE_2D);
    else Gl().Disable(GL_TEXTURE_2D);
}

void CDisplayGL::SetBlendMode(int mode) {
    if (blendMode_ == mode || screen_.Active()) return;
    Flush();
    blendMode_ = mode;
    switch (mode) {
        case 0x00:
            Gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            Gl().BlendEquation(GL_FUNC_ADD);
            break;
        case 0x10:
            Gl().BlendFunc(GL_SRC_ALPHA, GL_ONE);
            Gl().BlendEquation(GL_FUNC_ADD);
            break;
        case 0x20:
            Gl().BlendFunc(GL_SRC_ALPHA, GL_ZERO);
            Gl().BlendEquation(GL_FUNC_ADD);
            break;
        case 0x30:
            Gl().BlendFunc(GL_ONE, GL_ONE);
            Gl().BlendEquation(GL_MAX);
            break;
        case kBlendPremultiplied:
            Gl().BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            Gl().BlendEquation(GL_FUNC_ADD);
            break;
        case kBlendScreenLess:
            Gl().BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            Gl().BlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            break;
        case kBlendAddAll:
            Gl().BlendFunc(GL_ONE, GL_ONE);
            Gl().BlendEquation(GL_FUNC_ADD);
            break;
        default:
            break;
    }
}

void CDisplayGL::SetTextureEnv(int mode) {
    if (textureEnv_ == mode || screen_.Active()) return;
    Flush();
    textureEnv_ = mode;
    const GLint value = mode == 0 ? GL_MODULATE : mode == 1 ? GL_REPLACE : mode;
    Gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, value);
}

void CDisplayGL::BindTexture(GLuint name) {
    if (boundTexture_ == static_cast<int64_t>(name)) return;
    Flush();
    boundTexture_ = name;
    Gl().BindTexture(GL_TEXTURE_2D, name);
}

void CDisplayGL::SetColour(unsigned c) {
    colour_ = c;
    Gl().Color4ub(static_cast<GLubyte>(c >> 16), static_cast<GLubyte>(c >> 8), static_cast<GLubyte>(c),
                  static_cast<GLubyte>(c >> 24));
}

void CDisplayGL::AddQuad(const float* x, const float* y, const float* u, const float* v, unsigned c) {
    BatchVertex corners[4];
    for (int k = 0; k < 4; ++k) {
        corners[k].x = x[k], corners[k].y = y[k], corners[k].u = u[k], corners[k].v = v[k];
        SetVertexColour(corners[k], c);
        corners[k].kind[0] = kind_.blend, corners[k].kind[1] = kind_.texel, corners[k].kind[2] = kind_.generic;
        corners[k].kind[3] = kind_.flags;
    }
    bool exact = true;  // needs GL's clip: a quad that is not upright
    if (clipOn_) {
        const ClipBox box{static_cast<float>(clipX_), static_cast<float>(clipY_),
                          static_cast<float>(clipX_) + static_cast<float>(clipW_),
                          static_cast<float>(clipY_) + static_cast<float>(clipH_)};
        const QuadClip cut = ClipQuad(corners, box);
        if (cut == QuadClip::kGone) return;
        exact = cut == QuadClip::kNotRectangle;
    }
    ClipPlanesFor(exact);
    // A batch is drawn by one program.
    if (screen_.Active() && !screen_.Draws(kind_.blend)) {
        Flush();
        screen_.Use(kind_.blend);
    }
    std::copy(corners, corners + 4, batch_.Append(4));
}

void CDisplayGL::AddRect(float left, float top, float right, float bottom, unsigned colour) {
    const float x[4] = {left, right, right, left}, y[4] = {top, top, bottom, bottom};
    const float zero[4] = {0, 0, 0, 0};
    AddQuad(x, y, zero, zero, colour);
}

void CDisplayGL::Flush() {
    if (!context_) {
        batch_.Drop();
        return;
    }
    batch_.Flush();
}

void FlushCurrentDraws() {
    if (QuadBatch* batch = QuadBatch::Current()) batch->Flush();
}

bool CDisplayGL::SetTextureFilter(bool linear) {
    const bool old = linear_;
    linear_ = linear;
    return old;
}

void CDisplayGL::SetTextureTileSize(int size) {
    // Textures are at most 1024 on an edge; a tile of 0 would never end a row.
    if (size < 1 || size > 1024) {
        displaylog::Error("texture tile size %d is not 1 to 1024", size);
        return;
    }
    tileSize_ = size;
}

// ---- clipping ----

void CDisplayGL::SetClipRect(int x, int y, int width, int height) {
    // Applied by the draws: quads are cut as they are queued, the planes
    // are loaded by the first draw that needs them.
    clipX_ = x, clipY_ = y, clipW_ = width, clipH_ = height;
}

void CDisplayGL::ClipPlanesFor(bool exact) {
    if (!context_) return;
    const bool loaded = planesLoaded_ && planesX_ == clipX_ && planesY_ == clipY_ && planesW_ == clipW_ && planesH_ == clipH_;
    // A quad cut already is right under no planes or under the same clip.
    if (!exact && (!planesOn_ || (clipOn_ && loaded))) return;
    if (exact && planesOn_ == clipOn_ && (!clipOn_ || loaded)) return;
    Flush();
    const bool on = exact && clipOn_;
    if (on && !loaded) {
        planesX_ = clipX_, planesY_ = clipY_, planesW_ = clipW_, planesH_ = clipH_;
        planesLoaded_ = true;
        const double x = clipX_, y = clipY_;
        const GLdouble planes[4][4] = {
            {1, 0, 0, -x}, {-1, 0, 0, x + clipW_}, {0, 1, 0, -y}, {0, -1, 0, y + clipH_}};
        // Planes are taken through the model-view matrix in force: load them
        // in screen pixels.
        Gl().PushMatrix();
        Gl().LoadIdentity();
        for (int i = 0; i < 4; ++i) Gl().ClipPlane(GL_CLIP_PLANE0 + i, planes[i]);
        Gl().PopMatrix();
    }
    if (on == planesOn_) return;
    planesOn_ = on;
    for (int i = 0; i < 4; ++i) {
        if (on) Gl().Enable(GL_CLIP_PLANE0 + i);
        else Gl().Disable(GL_CLIP_PLANE0 + i);
    }
}

void CDisplayGL::GetClipRect(int* x, int* y, int* width, int* height) {
    if (x) *x = clipX_;
    if (y) *y = clipY_;
    if (width) *width = clipW_;
    if (height) *height = clipH_;
}

void CDisplayGL::EnableClip(bool on) { clipOn_ = on; }

// ---- primitives ----
// Pixel (x, y) is the square from (x, y) to (x + 1, y + 1): filled shapes
// have integer corners, single pixels are points at the centre.

void CDisplayGL::Fade(unsigned colour, bool line, const std::function<void(unsigned)>& draw) {
    if (colour >> 27 == 0) return;  // below one of 32 levels: nothing shows
    if (screen_.Active()) {
        kind_ = MakeKind(line ? ScreenBlend::kLine : ScreenBlend::kFill);
        draw(colour);
        return;
    }
    const FadePasses p = SplitFade(colour, line);
    SetTexturing(false);
    if (p.less == 0) {
        SetBlendMode(kBlendPremultiplied);
        draw(p.alpha | p.more);
        return;
    }
    SetBlendMode(kBlendScreenLess);
    draw(p.alpha | p.less);
    if (p.more == 0) return;
    SetBlendMode(kBlendAddAll);
    draw(0xFF000000u | p.more);
}

void CDisplayGL::BeginPlain(unsigned colour) {
    kind_ = DrawKind{};
    SetTexturing(false);
    SetBlendMode(0);
    SetColour(colour);
}

void CDisplayGL::DrawPixel(int x, int y, unsigned colour) {
    if (!context_) return;
    BeginPlain(colour);
    kind_ = MakeKind(ScreenBlend::kPixel);
    AddRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x) + 1, static_cast<float>(y) + 1,
            colour);
}

void CDisplayGL::PointRun(int x1, int y1, int x2, int y2, unsigned colour) {
    // Neighbouring pixels of a row or a column become one rectangle: the same
    // pixels, far fewer quads.
    int left = 0, top = 0, right = -1, bottom = -1;  // the open run, inclusive
    auto close = [&] {
        if (right >= left && bottom >= top)
            AddRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right) + 1,
                    static_cast<float>(bottom) + 1, colour);
    };
    ForEachLinePixel(x1, y1, x2, y2, width_, height_, [&](int x, int y) {
        const bool open = right >= left;
        if (open && top == bottom && y == top && x == right + 1) {
            right = x;
        } else if (open && left == right && x == left && y == bottom + 1) {
            bottom = y;
        } else {
            close();
            left = right = x;
            top = bottom = y;
        }
    });
    close();
}

void CDisplayGL::DrawLine(int x1, int y1, int x2, int y2, unsigned colour) {
    if (!context_) return;
    Fade(colour, true, [&](unsigned c) { PointRun(x1, y1, x2, y2, c); });
}

void CDisplayGL::DrawRect(int x, int y, int width, int height, unsigned colour) {
    if (!context_ || width <= 0 || height <= 0) return;
    // Each outline pixel once, so a translucent outline blends evenly.
    Fade(colour, true, [&](unsigned c) {
        if (height == 1) {
            PointRun(x, y, x + width, y, c);
        } else if (width == 1) {
            PointRun(x, y, x, y + height, c);
        } else {
            PointRun(x, y, x + width - 1, y, c);
            PointRun(x + width - 1, y, x + width - 1, y + height - 1, c);
            PointRun(x, y + height - 1, x + width, y + height - 1, c);
            PointRun(x, y + 1, x, y + height - 1, c);
        }
    });
}

void CDisplayGL::FillRect(int x, int y, int width, int height, unsigned colour) {
    if (!context_ || width <= 0 || height <= 0) return;
    const float l = static_cast<float>(x), t = static_cast<float>(y);
    const float r = l + static_cast<float>(width), b = t + static_cast<float>(height);
    if (colour >= 0xFF000000u) {
        BeginPlain(colour);
        kind_ = MakeKind(ScreenBlend::kSolid);
        AddRect(l, t, r, b, colour);
        return;
    }
    Fade(colour, false, [&](unsigned c) { AddRect(l, t, r, b, c); });
}

void CDisplayGL::FillRectGradient(int x, int y, int w, int h, unsigned c1, unsigned c2, unsigned c3, unsigned c4) {
    if (!context_ || w <= 0 || h <= 0) return;
    SetTexturing(false);
    SetBlendMode(0);
    Flush();
    ClipPlanesFor(true);
    screen_.SetCurrentKind(DrawKind{});
    auto channel = [&](int shift) {
        return (((c1 >> shift) & 255) + ((c2 >> shift) & 255) + ((c3 >> shift) & 255) + ((c4 >> shift) & 255)) /
               1020.0f;
    };
    const float l = static_cast<float>(x), t = static_cast<float>(y);
    const float r = l + static_cast<float>(w), b = t + static_cast<float>(h);
    Gl().Begin(GL_TRIANGLE_FAN);
    Gl().Color4f(channel(16), channel(8), channel(0), channel(24));
    Gl().Vertex2f(l + w / 2.0f, t + h / 2.0f);
    SetColour(c1);
    Gl().Vertex2f(l, b);
    SetColour(c2);
    Gl().Vertex2f(l, t);
    SetColour(c3);
    Gl().Vertex2f(r, t);
    SetColour(c4);
    Gl().Vertex2f(r, b);
    SetColour(c1);
    Gl().Vertex2f(l, b);
    Gl().End();
}

void CDisplayGL::DrawPolygonShaded(int count, const float* points, const unsigned* colours) {
    if (!context_ || count < 3 || !points || !colours) return;
    SetTexturing(false);
    SetBlendMode(0);
    Flush();
    ClipPlanesFor(true);
    screen_.SetCurrentKind(DrawKind{});
    Gl().Begin(GL_POLYGON);
    for (int i = 0; i < count; ++i) {
        SetColour(colours[i]);
        Gl().Vertex2f(points[2 * i], points[2 * i + 1]);
    }
    Gl().End();
}

void CDisplayGL::DrawPolygon(int count, const float* points, unsigned colour) {
    if (!context_ || count < 3 || !points) return;
    BeginPlain(colour);
    Flush();
    ClipPlanesFor(true);
    screen_.SetCurrentKind(DrawKind{});
    Gl().Begin(GL_POLYGON);
    for (int i = 0; i < count; ++i) Gl().Vertex2f(points[2 * i], points[2 * i + 1]);
    Gl().End();
}

// ---- direct image drawing ----

int CDisplayGL::DrawImage(int x, int y, const Image* image) {
    if (!context_ || !image || image->width <= 0 || image->height <= 0) return 0;
    // A raster position outside the viewport draws nothing: start at the
    // first row and column that show.
    const int skipX = std::max(0, -x), skipY = std::max(0, -y);
    const int w = image->width - skipX, h = image->height - skipY;
    if (w <= 0 || h <= 0 || x + skipX >= width_ || y + skipY >= height_) return 0;
    Flush();
    ClipPlanesFor(true);  // the raster position is clipped by them
    // Pixels are written as they are: no blend program on them.
    if (screen_.Active()) Gl().UseProgram(0);
    Gl().PushAttrib(GL_ENABLE_BIT);
    for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING, GL_COLOR_LOGIC_OP,
                       GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D})
        Gl().Disable(cap);
    Gl().PixelTransferi(GL_MAP_COLOR, GL_FALSE);
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE}) Gl().PixelTransferf(scale, 1);
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS}) Gl().PixelTransferf(bias, 0);
    Gl().RasterPos2i(x + skipX, y + skipY);
    Gl().PixelZoom(1, -1);
    Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, image->width);
    Gl().PixelStorei(GL_UNPACK_SKIP_PIXELS, skipX);
    Gl().PixelStorei(GL_UNPACK_SKIP_ROWS, skipY);
    const GLenum type = image->format == kImage4444   ? GL_UNSIGNED_SHORT_4_4_4_4_REV
                        : image->format == kImage8888 ? GL_UNSIGNED_INT_8_8_8_8_REV
                                                      : GL_UNSIGNED_SHORT_1_5_5_5_REV;
    Gl().DrawPixels(w, h, GL_BGRA, type, ImagePixels(image));
    Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    Gl().PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    Gl().PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    Gl().PixelZoom(1, 1);
    Gl().PopAttrib();
    screen_.Bind();
    return 0;
}

// ---- palette and fonts ----

unsigned CDisplayGL::SetPaletteColor(int index, unsigned colour) {
    return displaytext::SetPaletteEntry(palette_, index, colour);
}

unsigned CDisplayGL::GetPaletteColor(int index) { return displaytext::PaletteEntry(palette_, index); }

int CDisplayGL::SetFont(int font) {
    const int old = currentFont_;
    currentFont_ = font;
    return old;
}

}  // namespace osprix
