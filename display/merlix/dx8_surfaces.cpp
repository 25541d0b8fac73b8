// Textures, tiled and deferred surfaces and the sprite draw of the
// Direct3D-8-shaped display.
#include <algorithm>
#include <cmath>

#include "display/merlix/display_dx8.h"
#include "display/osprix/image_keep.h"
#include "display/osprix/tint_4444.h"

namespace merlix {

using namespace d3d8;

namespace {

// The textured vertex: pre-transformed position and one coordinate set.
struct SpriteVertex {
    // The field order is fixed by the vertex format: four position floats, then u and v. Both
    // draws here set z and rhw to 1, and the colour is not in the vertex but goes through
    // BlendState.
    float x, y, z, rhw;
    float u, v;
};
// DrawPrimitiveUP gets this size as its stride, so the six floats must stay unpadded; a new field
// needs a matching change in kSpriteFormat.
static_assert(sizeof(SpriteVertex) == 24);
constexpr uint32_t kSpriteFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;  // 0x104

// 300 gives 512, 256 stays 256, and zero or less gives 1. The second test ends the loop at 2^30,
// before the shift could overflow an int.
int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// Describes the pixels in memory, not the texture they go to; the two may differ, as for an atlas
// page, and the load converts. Values other than the two tested are read as 1-5-5-5.
D3DFORMAT SourceFormat(int format) {
    return format == kImage4444 ? D3DFMT_A4R4G4B4 : format == kImage8888 ? D3DFMT_A8R8G8B8 : D3DFMT_A1R5G5B5;
}

// Derives the corners from the origin, the content size and the page, so it must run again
// whenever one of them changes. Content of 300x200 in its own 512x256 texture ends at u = 300/512
// = 0.586 and v = 200/256 = 0.781, which keeps the unused rest out of the draw.
void SetCorners(DX8Texture& t) {
    // Texture coordinates over the GL texture: an atlas entry's page, or the
    // texture of its own.
    const float uvW = static_cast<float>(t.page < 0 ? t.textureWidth : t.pageEdge);
    const float uvH = static_cast<float>(t.page < 0 ? t.textureHeight : t.pageEdge);
    const float u0 = static_cast<float>(t.originX) / uvW, v0 = static_cast<float>(t.originY) / uvH;
    const float u1 = static_cast<float>(t.originX + t.contentWidth) / uvW;
    const float v1 = static_cast<float>(t.originY + t.contentHeight) / uvH;
    // Bottom-left, top-left, bottom-right, top-right.
    t.u[0] = u0, t.v[0] = v1;
    t.u[1] = u0, t.v[1] = v0;
    t.u[2] = u1, t.v[2] = v1;
    t.u[3] = u1, t.v[3] = v0;
}

}  // namespace

// ---- textures ----

bool CDisplayDX8::PlaceInAtlas(int width, int height, int* page, int* x, int* y) {
    // Every picture is widened to 8-8-8-8 in the pages, so a run of pictures
    // of any formats shares them.
    if (!dev_.support8888) return false;
    // The page number that Place hands back is used as an index into pages_, so a new page is
    // appended at the end, and a failed creation appends nothing.
    auto openPage = [&](int) {
        Direct3DTexture8* texture = nullptr;
        if (FAILED(dev_.device->CreateTexture(static_cast<UINT>(atlasEdge_), static_cast<UINT>(atlasEdge_), 1, 0, D3DFMT_A8R8G8B8,
                                              D3DPOOL_MANAGED, &texture)))
            return false;
        pages_.push_back(texture);
        return true;
    };
    return shelves_.Place(width, height, openPage, page, x, y);
}

// Returns a handle, or 0 when no texture can be made. The atlas is tried first; if it has no
// place, the code falls through to a texture of its own.
int CDisplayDX8::CreateTexture(int width, int height, int format, osprix::AtlasUse use) {
    if (!dev_.device || width <= 0 || height <= 0) return 0;
    // For kOwn the limit is 0, and since width and height are positive here, the atlas branch is
    // never entered.
    const int largest = use == osprix::AtlasUse::kPicture ? osprix::kAtlasLargestEntry
                        : use == osprix::AtlasUse::kCells && osprix::AtlasTakesGlyphCaches(atlasEdge_)
                            ? osprix::kGlyphCacheEdge
                            : 0;
    if (format >= 0 && format <= 2 && width <= largest && height <= largest) {
        int page = -1, x = 0, y = 0;
        // A picture with a border of one pixel all round.
        const int border = use == osprix::AtlasUse::kPicture ? 1 : 0;
        // A 30x20 picture asks for 32x22, and its origin is then one pixel inside that place.
        // Upload fills the border.
        if (PlaceInAtlas(width + 2 * border, height + 2 * border, &page, &x, &y)) {
            auto record = std::make_unique<DX8Texture>();
            record->format = format;
            record->texture = pages_[static_cast<size_t>(page)];
            record->page = page;
            record->pageEdge = atlasEdge_;
            record->originX = x + border;
            record->originY = y + border;
            // The entry's own size stands in for the texture size, so the bounds check in Upload
            // confines the picture to its entry and not merely to the page.
            record->contentWidth = record->textureWidth = width;
            record->contentHeight = record->textureHeight = height;
            SetCorners(*record);
            record->live = true;
            return textures_.Add(std::move(record));
        }
    }
    D3DFORMAT made;
    switch (format) {
        case kImage1555:
            // 1-5-5-5 keeps the picture's colour; 8-8-8-8 takes it where
            // the device has no 1-5-5-5.
            if (!dev_.support1555 && !dev_.support8888) return 0;
            made = dev_.support1555 ? D3DFMT_A1R5G5B5 : D3DFMT_A8R8G8B8;
            break;
        case kImage4444:
            if (!dev_.support4444 && !dev_.support8888) return 0;
            made = D3DFMT_A4R4G4B4;
            break;
        case kImage8888:
            if (!dev_.support8888) return 0;
            made = D3DFMT_A8R8G8B8;
            break;
        default: return 0;
    }
    const int tw = NextPowerOfTwo(width), th = NextPowerOfTwo(height);
    // The rounded size is what counts: with 512 tiles a width of 300 becomes 512 and fits, while
    // 600 would become 1024 and is refused. BuildTiles therefore cuts larger pictures up first.
    if (tw > dev_.tileWidth || th > dev_.tileHeight) return 0;
    Direct3DTexture8* texture = nullptr;
    if (FAILED(dev_.device->CreateTexture(static_cast<UINT>(tw), static_cast<UINT>(th), 1, 0, made, D3DPOOL_MANAGED,
                                          &texture)))
        return 0;
    auto record = std::make_unique<DX8Texture>();
    record->format = format;
    record->texture = texture;
    record->textureWidth = tw;
    record->textureHeight = th;
    record->contentWidth = width;
    record->contentHeight = height;
    SetCorners(*record);
    record->live = true;
    return textures_.Add(std::move(record));
}

// Copies the w by h rectangle at (sx, sy) of the image to (x, y) of the texture. A rectangle that
// sticks out is refused, not clipped, so callers clip beforehand; on false the record's content
// size and corners stay as they were.
bool CDisplayDX8::Upload(int texture, int x, int y, int w, int h, const Image* image, int sx, int sy) {
    DX8Texture* t = textures_.Get(texture);
    if (!t || !t->live || !image || w <= 0 || h <= 0) return false;
    // The rectangle must lie inside both the texture and the image.
    if (x < 0 || y < 0 || x + w > t->textureWidth || y + h > t->textureHeight || sx < 0 || sy < 0 ||
        sx + w > image->width || sy + h > image->height)
        return false;
    Direct3DSurface8* level = nullptr;
    if (FAILED(t->texture->GetSurfaceLevel(0, &level))) return false;
    // An atlas entry's whole picture goes up with a border that repeats its
    // edges, so a filtered draw reads its own edge, never the neighbour's.
    Image* bordered = nullptr;
    if (t->page >= 0 && x == 0 && y == 0 && sx == 0 && sy == 0 && w == t->textureWidth && h == t->textureHeight &&
        image->width == w && image->height == h)
        bordered = osprix::EdgeRepeatedCopy(image, 1);
    const Image* from = bordered ? bordered : image;
    const int b = bordered ? 1 : 0;
    // For a 30x20 entry with origin (1, 1) and a border, dest is 0,0 to 32,22 and source is 0,0 to
    // 32,22. The two sizes agree with or without the border, so nothing is stretched.
    const RECT dest{t->originX + x - b, t->originY + y - b, t->originX + x + w + b, t->originY + y + h + b};
    const RECT source{sx, sy, sx + w + 2 * b, sy + h + 2 * b};
    const HRESULT hr = D3DXLoadSurfaceFromMemory(level, nullptr, &dest, ImagePixels(from), SourceFormat(from->format),
                                                 static_cast<UINT>(from->pitch), nullptr, &source,
                                                 D3DX_FILTER_LINEAR | D3DX_FILTER_DITHER, 0);
    // The load reads its pixels through from, which may point at this copy, so the copy goes only
    // after the load.
    DestroyImage(&bordered);
    // GetSurfaceLevel added a reference, so it is given back before the result is tested;
    // otherwise a failed load would leak it.
    level->Release();
    if (FAILED(hr)) return false;
    t->texture->AddDirtyRect(nullptr);
    // The content reaches to the far corner of what was loaded.
    t->contentWidth = x + w;
    t->contentHeight = y + h;
    // The corners depend on the content size just changed. A 100x50 upload at the origin of a
    // 512x512 tile makes later sprite draws show 100x50 of it.
    SetCorners(*t);
    return true;
}

// Taking the record out of the table ends the handle. Tiles that could not be made arrive here as
// 0 and are left at the first test.
void CDisplayDX8::ReleaseTexture(int texture) {
    std::unique_ptr<DX8Texture> t = textures_.Take(texture);
    if (!t || !t->texture) return;
    if (t->page >= 0) {
        // The page's place is taken again once the page is empty; the device
        // draws waiting quads before a page is written.
        shelves_.Release(t->page);
        // The page texture itself is not released, because other entries may still draw from it.
        return;
    }
    // A later texture could be created at the same address; with the old pointer still cached, its
    // binding would be skipped as unchanged.
    if (boundTexture_ == t->texture) boundTexture_ = nullptr;
    t->texture->Release();
}

void CDisplayDX8::DrawTexturedRect(int x, int y, int w, int h, int sx, int sy, int sw, int sh, int texture,
                                   unsigned colour) {
    const DX8Texture* t = textures_.Get(texture);
    if (!t || !t->live || !dev_.device) return;
    BlendState(0, colour);
    // Direct3D 8 puts pixel centres at whole coordinates, so the half-pixel shift lines texels up
    // with pixels. With x = 10 and w = 8 the quad runs from 9.5 to 17.5 and covers pixels 10 to
    // 17.
    const float l = static_cast<float>(x) - 0.5f, top = static_cast<float>(y) - 0.5f;
    const float r = l + static_cast<float>(w), b = top + static_cast<float>(h);
    // Over the page for an atlas entry.
    const int uvW = t->page < 0 ? t->textureWidth : t->pageEdge, uvH = t->page < 0 ? t->textureHeight : t->pageEdge;
    const float iw = 1.0f / static_cast<float>(uvW), ih = 1.0f / static_cast<float>(uvH);
    // Callers count source pixels from the texture's own corner; an atlas entry's place in its
    // page is added here. For a texture of its own the origin is 0.
    sx += t->originX, sy += t->originY;
    const float u0 = static_cast<float>(sx) * iw, v0 = static_cast<float>(sy) * ih;
    const float u1 = static_cast<float>(sx + sw) * iw, v1 = static_cast<float>(sy + sh) * ih;
    // Bottom-left, top-left, bottom-right, top-right is strip order: the two triangles share the
    // diagonal from top-left to bottom-right. Another order would leave a gap or an overlap.
    const SpriteVertex v[4] = {{l, b, 1, 1, u0, v1}, {l, top, 1, 1, u0, v0}, {r, b, 1, 1, u1, v1}, {r, top, 1, 1, u1, v0}};
    BindTexture(t->texture);
    StageFilter(false);
    SetVertexFormat(kSpriteFormat);
    dev_.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SpriteVertex));
}

// ---- surfaces ----

void CDisplayDX8::BuildTiles(DX8Surface& s, int width, int height, int format, bool shared) {
    // The old tiles go first, since assign below would overwrite their handles and leak the
    // textures. The size is stored before the early return, so a surface can have a size but no
    // tiles.
    ReleaseTiles(s);
    const int TW = dev_.tileWidth, TH = dev_.tileHeight;
    s.width = width;
    s.height = height;
    if (width <= 0 || height <= 0 || TW <= 0 || TH <= 0) return;
    // Rounds up: 1100 pixels over 512 tiles gives (1100 + 511) / 512 = 3 columns, of 512, 512 and
    // 76 pixels.
    s.columns = (width + TW - 1) / TW;
    s.rows = (height + TH - 1) / TH;
    s.tiles.assign(static_cast<size_t>(s.columns) * s.rows, 0);
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.columns; ++j) {
            const int handle =
                CreateTexture(std::min(TW, width - j * TW), std::min(TH, height - i * TH), format,
                              shared && s.columns * s.rows == 1 ? osprix::AtlasUse::kPicture : osprix::AtlasUse::kOwn);
            // A failed tile is stored as 0 and the loop goes on, so the others keep their
            // row-and-column index and can still be drawn.
            s.tiles[static_cast<size_t>(i) * s.columns + j] = handle;
            if (DX8Texture* t = textures_.Get(handle)) {
                // The surface's offset is part of the tile's position; UploadToSurface and
                // DrawSurface subtract it again to get the place within the surface.
                t->x = static_cast<float>(j * TW) + s.x;
                t->y = static_cast<float>(i * TH) + s.y;
            }
        }
}

void CDisplayDX8::ReleaseTiles(DX8Surface& s) {
    for (int tile : s.tiles) ReleaseTexture(tile);
    s.tiles.clear();
    s.columns = s.rows = 0;
}

void CDisplayDX8::DropPending(DX8Surface& s) {
    if (!s.pending) return;
    osprix::LetGoImage(s.pending);
    s.pending = nullptr;
}

void CDisplayDX8::UploadToSurface(DX8Surface& s, const Image* image) {
    if (!image || image->width <= 0 || image->height <= 0) return;
    // One tile starts at the surface's origin, so clipping to the surface and the image is enough.
    if (s.tiles.size() == 1) {
        Upload(s.tiles[0], 0, 0, std::min(image->width, s.width), std::min(image->height, s.height), image, 0, 0);
        return;
    }
    const int TW = dev_.tileWidth, TH = dev_.tileHeight;
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.columns; ++j) {
            const int tile = s.tiles[static_cast<size_t>(i) * s.columns + j];
            const DX8Texture* t = textures_.Get(tile);
            if (!t) continue;
            // The tile's rectangle in the surface, from its own position.
            const int tx = static_cast<int>(t->x - s.x), ty = static_cast<int>(t->y - s.y);
            // Clips the tile to both image and surface. In an 1100 wide surface with 512 tiles,
            // the third column has tx = 1024, l = 1024 and r = 1100, so 76 pixels go to the tile's
            // left edge. Tiles the image does not reach keep their content.
            const int l = std::max(0, tx), r = std::min(image->width, std::min(tx + TW, s.width));
            const int u = std::max(0, ty), b = std::min(image->height, std::min(ty + TH, s.height));
            if (r <= l || b <= u) continue;
            Upload(tile, l - tx, u - ty, r - l, b - u, image, l, u);
        }
}

int CDisplayDX8::CreateSurface(int width, int height, int format) { return MakeSurface(width, height, format, false); }

// A valid size gets a surface even if its tiles could not be made; a nonzero handle does not prove
// there is something to draw.
int CDisplayDX8::MakeSurface(int width, int height, int format, bool fromImage) {
    if (!dev_.device || width <= 0 || height <= 0) return 0;
    auto record = std::make_unique<DX8Surface>();
    BuildTiles(*record, width, height, format, fromImage);
    return surfaces_.Add(std::move(record));
}

int CDisplayDX8::CreateSurfaceFromImage(const Image* image) {
    if (!image) return 0;
    const int handle = MakeSurface(image->width, image->height, image->format, true);
    if (DX8Surface* s = surfaces_.Get(handle)) UploadToSurface(*s, image);
    return handle;
}

int CDisplayDX8::CreateDeferredSurface(Image* image) {
    if (!image) return 0;
    const int handle = MakeSurface(image->width, image->height, image->format, true);
    if (DX8Surface* s = surfaces_.Get(handle)) {
        // Tiles are made at once and just the upload waits. The keep taken here is paired with the
        // one LetGoImage in DropPending, reached by the first draw, an update or the release.
        s->pending = image;
        osprix::KeepImage(image);
    }
    return handle;
}

void CDisplayDX8::UpdateSurface(int surface, int, int, const Image* image) {
    DX8Surface* s = surfaces_.Get(surface);
    if (!s) return;
    // The picture always goes to the surface's origin; a kept image is
    // superseded without being uploaded.
    DropPending(*s);
    UploadToSurface(*s, image);
}

int CDisplayDX8::ReleaseSurface(int surface) {
    std::unique_ptr<DX8Surface> s = surfaces_.Take(surface);
    if (!s) return 0;
    DropPending(*s);
    // The record holds plain texture handles, so destroying it would not free them; they must be
    // released while it still exists.
    ReleaseTiles(*s);
    return 0;
}

int CDisplayDX8::GetSurfaceWidth(int surface) {
    const DX8Surface* s = surfaces_.Get(surface);
    return s ? s->width : 0;
}

int CDisplayDX8::GetSurfaceHeight(int surface) {
    const DX8Surface* s = surfaces_.Get(surface);
    return s ? s->height : 0;
}

int CDisplayDX8::DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) {
    DX8Surface* s = surfaces_.Get(surface);
    if (!s || !dev_.device) return 0;
    BeginDraw();
    if (s->pending) {
        // No per-frame budget: the picture is there the first time it is drawn.
        UploadToSurface(*s, s->pending);
        DropPending(*s);
    }
    const bool mirrored = flags & kDrawMirror;
    for (int tile : s->tiles) {
        const DX8Texture* t = textures_.Get(tile);
        if (!t || !t->live) continue;  // a tile that could not be made
        // Mirrored, the tiles change places too, so a surface of several
        // tiles mirrors as one picture.
        const float mx = static_cast<float>(s->width) - (t->x - s->x) - static_cast<float>(t->contentWidth) + s->x;
        // In an 1100 wide surface with 512 tiles, the first tile moves to 1100 - 0 - 512 = 588 and
        // the 76 pixel last one from 1024 to 0.
        DrawTile(*t, x, y, flags, colour, mirrored, mx);
    }
    return 0;
}

// Settles the colour first, then builds the quad relative to the pivot, scales it, turns it and
// moves it to (x, y). Tile positions are part of the quad, so the tiles of a surface turn about
// one common pivot.
void CDisplayDX8::DrawTile(const DX8Texture& t, int x, int y, unsigned flags, unsigned colour, bool mirrored,
                           float mirroredX) {
    if (t.contentWidth <= 0 || t.contentHeight <= 0) return;
    if (dev_.device->DrawsExactly()) {
        // The blend program draws as the 2D display from the colour as it is.
        const bool scaled2d = (flags & kDrawScaled) && !(flags & kDrawNoScale) &&
                              (std::fabs(scaleX_ - 1.0f) > 0.001f || std::fabs(scaleY_ - 1.0f) > 0.001f);
        // The colour is passed on untinted here, as the branches below would otherwise apply the
        // tint a second time. A scale within 0.001 of 1 counts as unscaled for the kind.
        dev_.device->SetDrawKind(osprix::PictureKind(flags, colour, t.format, scaled2d), colour);
    } else if ((flags & kDrawBlendMask) == kDrawAdditive && !(flags & 0x01)) {
        colour = osprix::LightColour(t.format, colour);
    } else {
        if (!(flags & 0x01)) colour = osprix::TintColour(colour);
        if (t.format == kImage4444) {
            // The picture's own colour is the picture times white.
            if (flags & 0x01) colour |= 0x00FFFFFFu, flags &= ~0x01u;
            // With flag 0x01 set, 0x80123456 has become 0x80FFFFFF: the top byte is kept and the
            // rest is white. The flag is cleared so that BlendState takes this colour into
            // account.
            colour = osprix::Tint4444(colour);
        }
    }
    // Bits 8 to 11 are masked just for this call; flags keeps them for the scale and rotation
    // tests below.
    BlendState(flags & ~0xF00u, colour);
    const float px = mirrored ? mirroredX : t.x;
    // Puts the pivot at the coordinate origin, which is what scaling and turning work around; the
    // pivot then lands at (x, y).
    const float x0 = px - pivotX_ - 0.5f, y0 = t.y - pivotY_ - 0.5f;
    const float cw = static_cast<float>(t.contentWidth), ch = static_cast<float>(t.contentHeight);
    SpriteVertex v[4] = {{x0, y0 + ch, 1, 1, t.u[0], t.v[0]},
                         {x0, y0, 1, 1, t.u[1], t.v[1]},
                         {x0 + cw, y0 + ch, 1, 1, t.u[2], t.v[2]},
                         {x0 + cw, y0, 1, 1, t.u[3], t.v[3]}};
    if (mirrored) {
        // Exchanging u between left and right corners flips the picture within its quad, while px
        // has already moved the quad itself.
        std::swap(v[0].u, v[2].u);
        std::swap(v[1].u, v[3].u);
    }
    const bool scaled = flags & kDrawScaled, rotated = flags & kDrawRotated;
    // Scale and rotation count only with their flags set, as they linger from earlier calls. A
    // fractional pivot such as 16.5 also takes the quad off the texel grid.
    StageFilter(smooth_ && ((scaled && (scaleX_ != 1.0f || scaleY_ != 1.0f)) || (rotated && rotation_ != 0.0f) ||
                            std::floor(pivotX_) != pivotX_ || std::floor(pivotY_) != pivotY_));
    const float angle = rotation_ * 0.017453292f;
    const float cosA = rotated ? std::cos(angle) : 1.0f, sinA = rotated ? std::sin(angle) : 0.0f;
    for (SpriteVertex& p : v) {
        // Scaling comes before turning; the other way round, unequal scales would skew a turned
        // picture.
        if (scaled) p.x *= scaleX_, p.y *= scaleY_;
        if (rotated) {
            // Both results are computed before either is stored, since each needs the old x and y.
            // With y pointing down, 90 degrees takes (10, 0) to (0, 10), a clockwise turn.
            const float rx = p.x * cosA - p.y * sinA, ry = p.y * cosA + p.x * sinA;
            p.x = rx, p.y = ry;
        }
        p.x += static_cast<float>(x);
        p.y += static_cast<float>(y);
    }
    BindTexture(t.texture);
    SetVertexFormat(kSpriteFormat);
    dev_.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SpriteVertex));
}

}  // namespace merlix
