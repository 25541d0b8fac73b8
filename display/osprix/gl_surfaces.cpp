// Textures, tiled and deferred surfaces, the sprite draw with its flags and
// the screen grabs of the OpenGL display.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/fonts/display_log.h"
#include "display/include/oval_cut.h"
#include "display/osprix/display_gl.h"
#include "display/osprix/gl_api.h"
#include "display/osprix/image_keep.h"
#include "display/osprix/tint_4444.h"

namespace osprix {

namespace {

constexpr int kMaxTextureEdge = 1024;

struct TextureFormat {
    GLint internal;
    GLenum type;
};

TextureFormat FormatOf(int format) {
    switch (format) {
        case kImage4444: return {GL_RGBA4, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case kImage8888: return {GL_RGBA8, GL_UNSIGNED_INT_8_8_8_8_REV};
        default: return {GL_RGB5_A1, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    }
}

// A texel of an image as 8-8-8-8 (bytes blue, green, red, alpha), each
// channel widened by repeating its top bits, as GL widens a 16-bit texture.
void WidenTexel(int format, const uint8_t* p, uint8_t* out) {
    if (format == kImage8888) {
        std::memcpy(out, p, 4);
        return;
    }
    const unsigned v = p[0] | p[1] << 8;
    if (format == kImage4444) {
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>((v >> (4 * i) & 15) * 17);
        return;
    }
    auto five = [](unsigned c) { return static_cast<uint8_t>(c << 3 | c >> 2); };
    out[0] = five(v & 31);
    out[1] = five(v >> 5 & 31);
    out[2] = five(v >> 10 & 31);
    out[3] = (v & 0x8000) ? 255 : 0;
}

int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p <= kMaxTextureEdge) p <<= 1;
    return p;
}

}  // namespace

// ---- textures ----

int CDisplayGL::CreateTexture(int width, int height, int format, AtlasUse use) {
    if (!context_) return 0;
    if (format < 0 || format > 2 || width < 0 || height < 0) return 0;
    const int largest = use == AtlasUse::kPicture                                       ? kAtlasLargestEntry
                        : use == AtlasUse::kCells && AtlasTakesGlyphCaches(atlasEdge_) ? kGlyphCacheEdge
                                                                                        : 0;
    if (width > 0 && height > 0 && width <= largest && height <= largest) {
        int page = -1, x = 0, y = 0;
        // Every picture is widened to 8-8-8-8 in the pages, so a run of
        // pictures of any formats shares them.
        auto openPage = [&](int) {
            AtlasPage p;
            Gl().GenTextures(1, &p.name);
            if (p.name == 0) return false;
            BindTexture(p.name);
            const TextureFormat f = FormatOf(kImage8888);
            Gl().TexImage2D(GL_TEXTURE_2D, 0, f.internal, atlasEdge_, atlasEdge_, 0, GL_BGRA, f.type, nullptr);
            p.filter = GL_NEAREST;
            Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, p.filter);
            Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, p.filter);
            Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            pages_.push_back(p);
            return true;
        };
        // A picture with a border of one pixel all round.
        const int border = use == AtlasUse::kPicture ? 1 : 0;
        if (shelves_.Place(width + 2 * border, height + 2 * border, openPage, &page, &x, &y)) {
            auto record = std::make_unique<GLTexture>();
            record->name = pages_[page].name;
            record->page = page;
            record->pageEdge = atlasEdge_;
            record->originX = x + border;
            record->originY = y + border;
            record->format = format;
            record->contentWidth = record->textureWidth = width;
            record->contentHeight = record->textureHeight = height;
            record->smooth = linear_;
            record->live = true;
            return textures_.Add(std::move(record));
        }
    }
    const int tw = NextPowerOfTwo(width), th = NextPowerOfTwo(height);
    if (tw > kMaxTextureEdge || th > kMaxTextureEdge) return 0;
    auto record = std::make_unique<GLTexture>();
    record->format = format;
    record->contentWidth = width;
    record->contentHeight = height;
    record->textureWidth = tw;
    record->textureHeight = th;
    GLuint name = 0;
    Gl().GenTextures(1, &name);
    if (name == 0) return 0;
    record->name = name;
    BindTexture(name);
    const TextureFormat f = FormatOf(format);
    Gl().TexImage2D(GL_TEXTURE_2D, 0, f.internal, tw, th, 0, GL_BGRA, f.type, nullptr);
    record->smooth = linear_;
    record->filter = linear_ ? GL_LINEAR : GL_NEAREST;
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, record->filter);
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, record->filter);
    // Edge texels repeat outward, so a filtered edge never fades.
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SetTextureEnv(0);
    record->live = true;
    return textures_.Add(std::move(record));
}

void CDisplayGL::Upload(int texture, int x, int y, const Image* image) {
    GLTexture* t = textures_.Get(texture);
    if (!t || !t->live || !image || !context_) return;
    if (x < 0 || y < 0 || image->width < 0 || image->height < 0 || x + image->width > t->textureWidth ||
        y + image->height > t->textureHeight)
        return;
    t->contentWidth = image->width;
    t->contentHeight = image->height;
    t->contentX = x;
    t->contentY = y;
    if (image->width == 0 || image->height == 0) return;
    // Quads waiting may show what is about to be replaced.
    Flush();
    BindTexture(t->name);
    if (t->page >= 0) {
        UploadToAtlas(*t, x, y, image);
        return;
    }
    Gl().TexSubImage2D(GL_TEXTURE_2D, 0, t->originX + x, t->originY + y, image->width, image->height, GL_BGRA,
                       FormatOf(t->format).type, ImagePixels(image));
}

void CDisplayGL::UploadToAtlas(GLTexture& t, int x, int y, const Image* image) {
    // Widened to the page's 8-8-8-8. A whole picture gets a border that
    // repeats its edges, so a filtered draw reads its own edge, never the
    // neighbour's.
    const bool whole = x == 0 && y == 0 && image->width == t.textureWidth && image->height == t.textureHeight;
    Image* bordered = whole ? EdgeRepeatedCopy(image, 1) : nullptr;
    if (whole && !bordered) return;
    const Image* src = bordered ? bordered : image;
    const int b = whole ? 1 : 0;
    const int bpp = ImageBytesPerPixel(src->format);
    const int W = src->width, H = src->height;
    std::vector<uint8_t> wide(static_cast<size_t>(W) * H * 4);
    for (int row = 0; row < H; ++row) {
        const uint8_t* line = ImagePixels(src) + static_cast<size_t>(row) * src->pitch;
        uint8_t* out = wide.data() + static_cast<size_t>(row) * W * 4;
        for (int col = 0; col < W; ++col) WidenTexel(src->format, line + static_cast<size_t>(col) * bpp, out + col * 4);
    }
    DestroyImage(&bordered);
    Gl().TexSubImage2D(GL_TEXTURE_2D, 0, t.originX + x - b, t.originY + y - b, W, H, GL_BGRA,
                       FormatOf(kImage8888).type, wide.data());
}

void CDisplayGL::DeleteTexture(int texture) {
    std::unique_ptr<GLTexture> t = textures_.Take(texture);
    if (!t || !t->live) return;
    if (t->page >= 0) {
        // The page's place is taken again only once the page is empty; an
        // upload draws the waiting quads before it writes.
        shelves_.Release(t->page);
        return;
    }
    if (context_) {
        Flush();
        Gl().DeleteTextures(1, &t->name);
    }
    if (boundTexture_ == static_cast<int64_t>(t->name)) boundTexture_ = -1;
}

void CDisplayGL::DeleteAllTextures() {
    if (context_) {
        Flush();
        textures_.ForEach([&](int, GLTexture& t) {
            if (t.live && t.page < 0) Gl().DeleteTextures(1, &t.name);
        });
        for (const AtlasPage& p : pages_) Gl().DeleteTextures(1, &p.name);
    }
    batch_.Drop();
    pages_.clear();
    shelves_.Clear();
    textures_ = HandleTable<GLTexture>();
    boundTexture_ = -1;
    // Surfaces keep size and format; their tiles are made again when next
    // filled.
    surfaces_.ForEach([](int, GLSurface& s) {
        s.tiles.clear();
        s.columns = s.rows = 0;
    });
    atlases_.clear();
    // The glyph cells lived in textures just deleted.
    for (auto& cache : cellCaches_) *cache = GlyphCellCache(cache->CellEdge());
}

void CDisplayGL::DrawQuads(int texture, const TextQuad* quads, int count, DrawKind kind) {
    GLTexture* t = textures_.Get(texture);
    if (!t || !t->live || count <= 0) return;
    kind_ = kind;
    SetTexturing(true);
    BindTexture(t->name);
    UseFilter(*t, true);  // glyph cells are placed on whole pixels
    const float iw = 1.0f / static_cast<float>(t->uvWidth()), ih = 1.0f / static_cast<float>(t->uvHeight());
    for (int i = 0; i < count; ++i) {
        const TextQuad& q = quads[i];
        const float x0 = static_cast<float>(q.x), y0 = static_cast<float>(q.y);
        const float x1 = x0 + static_cast<float>(q.w), y1 = y0 + static_cast<float>(q.h);
        const float u0 = (t->originX + q.u) * iw, v0 = (t->originY + q.v) * ih;
        const float u1 = (t->originX + q.u + q.w) * iw, v1 = (t->originY + q.v + q.h) * ih;
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
        AddQuad(xs, ys, us, vs, colour_);
    }
}

// ---- surfaces ----

void CDisplayGL::BuildTiles(GLSurface& s, int width, int height, int format) {
    ReleaseTiles(s);
    const int T = tileSize_;
    s.width = width;
    s.height = height;
    s.format = format;
    s.tileSize = T;
    s.columns = width > 0 ? (width + T - 1) / T : 0;
    s.rows = height > 0 ? (height + T - 1) / T : 0;
    s.tiles.assign(static_cast<size_t>(s.columns) * s.rows, 0);
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.columns; ++j)
            s.tiles[i * s.columns + j] =
                CreateTexture(std::min(T, width - j * T), std::min(T, height - i * T), format,
                              s.fromImage && s.columns * s.rows == 1 ? AtlasUse::kPicture : AtlasUse::kOwn);
}

void CDisplayGL::ReleaseTiles(GLSurface& s) {
    for (int tile : s.tiles) DeleteTexture(tile);
    s.tiles.clear();
    s.columns = s.rows = 0;
}

void CDisplayGL::DropPending(GLSurface& s) {
    if (!s.pending) return;
    LetGoImage(s.pending);
    s.pending = nullptr;
}

void CDisplayGL::UploadToSurface(GLSurface& s, int x, int y, const Image* image) {
    if (s.tiles.size() == 1) {
        Upload(s.tiles[0], x, y, image);
        return;
    }
    const int T = s.tileSize;
    const int bpp = ImageBytesPerPixel(image->format);
    for (int i = 0; i < s.rows; ++i) {
        for (int j = 0; j < s.columns; ++j) {
            const int tile = s.tiles[i * s.columns + j];
            GLTexture* t = textures_.Get(tile);
            if (!t || !t->live) continue;
            const int l = std::max(x, j * T), r = std::min(x + image->width, (j + 1) * T);
            const int u = std::max(y, i * T), b = std::min(y + image->height, (i + 1) * T);
            if (r <= l || b <= u) {
                // Untouched: the tile shows nothing until filled.
                t->contentWidth = t->contentHeight = 0;
                continue;
            }
            t->contentWidth = r - l;
            t->contentHeight = b - u;
            t->contentX = l - j * T;
            t->contentY = u - i * T;
            // The part is read straight out of the image by row length and skips.
            Flush();
            BindTexture(t->name);
            Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, image->pitch / bpp);
            Gl().PixelStorei(GL_UNPACK_SKIP_PIXELS, l - x);
            Gl().PixelStorei(GL_UNPACK_SKIP_ROWS, u - y);
            Gl().TexSubImage2D(GL_TEXTURE_2D, 0, t->contentX, t->contentY, r - l, b - u, GL_BGRA,
                               FormatOf(t->format).type, ImagePixels(image));
            Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            Gl().PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            Gl().PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        }
    }
}

int CDisplayGL::CreateSurface(int width, int height, int format) {
    if (!context_ || width <= 0 || height <= 0) return 0;
    auto record = std::make_unique<GLSurface>();
    GLSurface& s = *record;
    BuildTiles(s, width, height, format);
    return surfaces_.Add(std::move(record));
}

int CDisplayGL::CreateSurfaceFromImage(const Image* image) {
    if (!image || !context_ || image->width <= 0 || image->height <= 0) return 0;
    auto record = std::make_unique<GLSurface>();
    record->fromImage = true;
    BuildTiles(*record, image->width, image->height, image->format);
    const int handle = surfaces_.Add(std::move(record));
    if (handle) UpdateSurface(handle, 0, 0, image);
    return handle;
}

int CDisplayGL::CreateDeferredSurface(Image* image) {
    if (!image || image->width <= 0 || image->height <= 0) return 0;
    auto record = std::make_unique<GLSurface>();
    record->width = image->width;
    record->height = image->height;
    record->format = image->format;
    record->pending = image;
    record->fromImage = true;
    KeepImage(image);
    return surfaces_.Add(std::move(record));
}

void CDisplayGL::UpdateSurface(int surface, int x, int y, const Image* image) {
    GLSurface* s = surfaces_.Get(surface);
    if (!s || !context_) return;
    if (s->pending) {
        BuildTiles(*s, s->pending->width, s->pending->height, s->pending->format);
        DropPending(*s);
    } else if (s->tiles.empty()) {
        BuildTiles(*s, s->width, s->height, s->format);
    }
    if (image) UploadToSurface(*s, x, y, image);
}

int CDisplayGL::ReleaseSurface(int surface) {
    std::unique_ptr<GLSurface> s = surfaces_.Take(surface);
    if (!s) return 0;
    DropPending(*s);
    ReleaseTiles(*s);
    return 0;
}

int CDisplayGL::GetSurfaceWidth(int surface) {
    GLSurface* s = surfaces_.Get(surface);
    return s ? s->width : 0;
}

int CDisplayGL::GetSurfaceHeight(int surface) {
    GLSurface* s = surfaces_.Get(surface);
    return s ? s->height : 0;
}

int CDisplayGL::DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) {
    GLSurface* s = surfaces_.Get(surface);
    if (!s || !context_) return 0;
    if (s->pending) {
        const int64_t pixels = static_cast<int64_t>(s->pending->width) * s->pending->height;
        if (frame_ == uploadFrame_ && uploadedPixels_ > 0) {
            uploadedPixels_ += pixels;
            // Over the budget: drawn on a later frame; the sum stays, so the
            // rest of this frame's new surfaces wait too.
            if (uploadedPixels_ > kUploadBudget) return 0;
        } else {
            // The first new surface of a frame always goes up.
            uploadFrame_ = frame_;
            uploadedPixels_ = pixels;
        }
        Image* image = s->pending;
        BuildTiles(*s, image->width, image->height, image->format);
        UploadToSurface(*s, 0, 0, image);
        DropPending(*s);
    }
    // The oval cut is of the picture as it is: not mirrored, as on the 2D
    // display.
    if (flags & kDrawOval) flags &= ~kDrawMirror;
    const int T = s->tileSize;
    for (int i = 0; i < s->rows; ++i) {
        for (int j = 0; j < s->columns; ++j) {
            GLTexture* t = textures_.Get(s->tiles[i * s->columns + j]);
            if (!t || !t->live) continue;  // a tile that could not be made
            // The tile's place in the surface, mirrored with the surface.
            const int tileW = std::min(T, s->width - j * T), tileH = std::min(T, s->height - i * T);
            const float tx = (flags & kDrawMirror) ? static_cast<float>(s->width - j * T - tileW)
                                                   : static_cast<float>(j * T);
            const float ty = (flags & kDrawUpsideDown) ? static_cast<float>(s->height - i * T - tileH)
                                                       : static_cast<float>(i * T);
            DrawTile(*t, static_cast<float>(x), static_cast<float>(y), tx, ty, flags, colour, s->width, s->height);
        }
    }
    return 0;
}

void CDisplayGL::UseFilter(GLTexture& t, bool aligned) {
    const GLint want = t.smooth && !aligned ? GL_LINEAR : GL_NEAREST;
    // An atlas entry's filter is its page's.
    GLint& filter = t.page >= 0 ? pages_[t.page].filter : t.filter;
    if (filter == want) return;
    Flush();
    filter = want;
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, want);
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, want);
}

void CDisplayGL::DrawTile(GLTexture& t, float ox, float oy, float tx, float ty, unsigned flags, unsigned colour,
                          int surfaceWidth, int surfaceHeight) {
    if (t.contentWidth <= 0 || t.contentHeight <= 0) return;
    int env = static_cast<int>(flags & kDrawTexEnvMask);
    if (screen_.Active()) {
        // The program blends as the 2D display from the colour as it is.
        const bool scaled2d = (flags & kDrawScaled) && !(flags & kDrawNoScale) &&
                              (std::fabs(scaleX_ - 1.0f) > 0.001f || std::fabs(scaleY_ - 1.0f) > 0.001f);
        kind_ = PictureKind(flags, colour, t.format, scaled2d);
    } else if ((flags & kDrawBlendMask) == kDrawAdditive && env == 0) {
        colour = LightColour(t.format, colour);
    } else {
        if (env == 0) colour = TintColour(colour);
        if (t.format == kImage4444 && env <= 1) {
            // The picture alone is the picture times white.
            if (env == 1) colour = 0xFFFFFFFFu, env = 0;
            colour = Tint4444(colour);
        }
    }
    SetTextureEnv(env);
    SetBlendMode(static_cast<int>(flags & kDrawBlendMask));
    SetTexturing(true);
    BindTexture(t.name);
    const bool scaled = (flags & kDrawScaled) && (std::fabs(scaleX_ - 1.0f) > 0.001f || std::fabs(scaleY_ - 1.0f) > 0.001f);
    const bool rotated = (flags & kDrawRotated) && rotation_ != 0.0f;
    UseFilter(t, !scaled && !rotated && std::floor(pivotX_) == pivotX_ && std::floor(pivotY_) == pivotY_);
    const float cx = static_cast<float>(t.contentX), cy = static_cast<float>(t.contentY);
    const float cw = static_cast<float>(t.contentWidth), ch = static_cast<float>(t.contentHeight);
    // Texture coordinates in texels of the GL texture (an atlas entry sits
    // at its origin in the page).
    const float ucx = cx + static_cast<float>(t.originX), vcy = cy + static_cast<float>(t.originY);
    float us = ucx, uw = cw, vs = vcy, vh = ch;
    if (flags & kDrawMirror) us = ucx + cw, uw = -cw;
    if (flags & kDrawUpsideDown) vs = vcy + ch, vh = -ch;
    const float angle = rotation_ * 0.017453292f;
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    const float iw = 1.0f / static_cast<float>(t.uvWidth()), ih = 1.0f / static_cast<float>(t.uvHeight());
    // A rectangle of the tile's content (pixels from its top-left corner)
    // as a quad of the batch.
    auto quad = [&](float l, float top, float r, float b) {
        // Corners in surface pixels, relative to the surface origin.
        float px[4] = {tx + cx + l, tx + cx + r, tx + cx + r, tx + cx + l};
        float py[4] = {ty + cy + top, ty + cy + top, ty + cy + b, ty + cy + b};
        for (int k = 0; k < 4; ++k) {
            // The pivot is the surface point placed at the draw position.
            float x = px[k] - pivotX_, y = py[k] - pivotY_;
            if (scaled) x *= scaleX_, y *= scaleY_;
            if (rotated) {
                const float rx = x * cosA - y * sinA, ry = y * cosA + x * sinA;
                x = rx, y = ry;
            }
            px[k] = x + ox;
            py[k] = y + oy;
        }
        const float u0 = (us + uw * l / cw) * iw, u1 = (us + uw * r / cw) * iw;
        const float v0 = (vs + vh * top / ch) * ih, v1 = (vs + vh * b / ch) * ih;
        const float u[4] = {u0, u1, u1, u0};
        const float v[4] = {v0, v0, v1, v1};
        AddQuad(px, py, u, v, colour);
    };
    if (!(flags & kDrawOval)) {
        quad(0, 0, cw, ch);
        return;
    }
    // The oval cut: row by row, the columns inside the ellipse inscribed in
    // the whole surface, cut as the 2D display cuts them.
    const int left = static_cast<int>(tx + cx), top = static_cast<int>(ty + cy);
    for (int row = 0; row < t.contentHeight; ++row) {
        int first = 0, last = 0;
        OvalRowSpan(surfaceWidth, surfaceHeight, top + row, &first, &last);
        first = std::max(first - left, 0);
        last = std::min(last - left, t.contentWidth);
        if (first < last)
            quad(static_cast<float>(first), static_cast<float>(row), static_cast<float>(last), static_cast<float>(row + 1));
    }
}

// ---- grabs ----

int CDisplayGL::GrabScreenSurface(int x, int y, int width, int height) {
    const int handle = CreateSurface(width, height, kImage1555);
    GLSurface* s = surfaces_.Get(handle);
    if (!s || s->tiles.size() != 1) return handle;
    GLTexture* t = textures_.Get(s->tiles[0]);
    if (!t || !t->live) return handle;
    int winW = 0, winH = 0;
    SDL_GL_GetDrawableSize(window_, &winW, &winH);
    Flush();
    BindTexture(t->name);
    t->contentWidth = width;
    t->contentHeight = height;
    t->contentX = t->contentY = 0;
    // The framebuffer's rows run bottom up: copied a row at a time, the
    // texture's row 0 is the rectangle's top row and the grab draws upright
    // with no flags, as the 2D display's does.
    for (int row = 0; row < height; ++row)
        Gl().CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, x, winH - y - 1 - row, width, 1);
    return handle;
}

Image* CDisplayGL::GrabScreenImage(int x, int y, int width, int height) {
    if (!context_) return nullptr;
    Image* image = CreateImage(width, height, kImage1555);
    if (!image) return nullptr;
    Flush();
    int winW = 0, winH = 0;
    SDL_GL_GetDrawableSize(window_, &winW, &winH);
    if (screen_.Active()) {
        // The 5-6-5 picture read as it is and cut to 1-5-5-5 as the 2D
        // display's grab cuts it (green loses its lowest bit).
        Gl().ReadPixels(x, winH - y - height, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, ImagePixels(image));
        auto* p = reinterpret_cast<uint16_t*>(ImagePixels(image));
        for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
            p[i] = static_cast<uint16_t>(((p[i] >> 1) & ~0x1Fu) | (p[i] & 0x1F));
    } else {
        Gl().ReadPixels(x, winH - y - height, width, height, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                        ImagePixels(image));
    }
    uint8_t* pixels = ImagePixels(image);
    const size_t pitch = static_cast<size_t>(image->pitch);
    std::vector<uint8_t> row(pitch);
    for (int i = 0; i < height / 2; ++i) {
        uint8_t* a = pixels + i * pitch;
        uint8_t* b = pixels + (height - 1 - i) * pitch;
        std::memcpy(row.data(), a, pitch);
        std::memcpy(a, b, pitch);
        std::memcpy(b, row.data(), pitch);
    }
    // Every pixel opaque, as the 2D display's grabs: screenshots rely on it.
    auto* p16 = reinterpret_cast<uint16_t*>(pixels);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) p16[i] |= 0x8000;
    return image;
}

}  // namespace osprix
