// Construction, set-up, frames, surfaces, clipping, primitives and the image
// surface cache of the 2D display.
#include "display/kestrix/display_ddraw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/fonts/display_log.h"
#include "display/include/screen_sizes.h"

namespace kestrix {

namespace {
// Init refuses a font list with more entries than this.
constexpr int kMaxFonts = 7;
// An image cache entry idle for longer than this is dropped at the next cache lookup; one idle for
// exactly 60000 ms stays.
constexpr uint32_t kCacheLifetimeMs = 60000;
// Length of both scaling maps. DrawSurface stops at 4092 columns, four fewer, so that rounding the
// width up to a multiple of four still fits.
constexpr int kMapEntries = 4096;

uint32_t TickCount() { return SDL_GetTicks(); }
}  // namespace

CDisplayDDraw::CDisplayDDraw(const std::string& folder)
    : columnMap_(kMapEntries), rowMap_(kMapEntries), clock_(TickCount) {
    // Text colours start as opaque white until SetPaletteColor changes them.
    std::fill(std::begin(palette_), std::end(palette_), 0xFFFFFFFFu);
    std::string devconfig = folder + "/devconfig.txt", fontlist = folder + "/resbin/fontlist.cfg";
    // The upload image exists only when the font list has loaded; in old pixel font mode it stays
    // null and the list is not read.
    if (!IsOldPixelFontMode(devconfig.c_str()) && fonts_.Init(fontlist.c_str(), 512, 512))
        uploadImage_ = CreateImage(128, 128, kImage4444);
}

// The order matters: the presenter was attached to the back buffer and the clip view is cut from
// it, so both go before the buffer itself.
CDisplayDDraw::~CDisplayDDraw() {
    imageCache_.clear();
    if (presenter_) presenter_->Release();
    presenter_.reset();
    current_ = nullptr;
    clipView_.reset();
    backBuffer_.reset();
    glyphTables_.clear();
    DestroyImage(&uploadImage_);
}

// Returns 0 or -1. A failure leaves the steps done so far in place, so the display must not be
// taken as ready unless the result is 0.
int CDisplayDDraw::Init(NativeWindow window, int resolution, bool fullscreen) {
    window_ = window;
    if (!IsScreenType(resolution)) {
        displaylog::Error("screen type %d is not one of 0 to 3; using 800x600", resolution);
        resolution = 0;
    }
    width_ = kScreenSizes[resolution].width;
    height_ = kScreenSizes[resolution].height;
    // The clip view belongs to the old back buffer and current_ may point to either, so both are
    // dropped before the buffer is replaced.
    clipView_.reset();
    current_ = nullptr;
    backBuffer_ = std::make_unique<RenderTarget>();
    if (backBuffer_->Allocate(width_, height_) != 0) return -1;
    // Clears pitch bytes per row, which includes any padding behind the visible pixels.
    for (int y = 0; y < height_; ++y) std::memset(backBuffer_->Record()->Row(y), 0, backBuffer_->Record()->pitch);
    current_ = backBuffer_.get();
    presenter_ = std::make_unique<Presenter>();
    if (presenter_->Attach(window, backBuffer_.get()) != 0) return -1;
    if (fullscreen && presenter_->EnterFullscreen(width_, height_) != 0) return -1;
    clipX_ = 0, clipY_ = 0, clipW_ = width_, clipH_ = height_;
    // Without TrueType fonts there are no glyph tables to prepare, and set-up is already complete.
    if (!fonts_.IsLoaded()) return 0;
    int n = fonts_.GetFontCount();
    if (n < 0 || n > kMaxFonts) {
        displaylog::Error("the font list names %d fonts; at most %d can be used", n, kMaxFonts);
        return -1;
    }
    glyphTables_.clear();
    runs_.Clear();
    // One table per font, with one empty slot per cell; no glyph picture is made here.
    glyphTables_.resize(n);
    for (int i = 0; i < n; ++i) glyphTables_[i].resize(fonts_.GetCellCount(i));
    return 0;
}

int CDisplayDDraw::InitFullscreen(NativeWindow window, int resolution) {
    if (Init(window, resolution, true) != 0) return -1;
    // Set only after Init succeeds, so a failed call keeps the earlier mode flag.
    windowed_ = 0;
    return 0;
}

int CDisplayDDraw::InitWindowed(NativeWindow window, int resolution) {
    if (Init(window, resolution, false) != 0) return -1;
    windowed_ = 1;
    return 0;
}

// Stores left, top, right and bottom, the last two being one past the edge: an 800x600 window at
// (100, 50) gives 100, 50, 900, 650. Full screen takes the desktop size of display 0, or the
// buffer size if SDL cannot tell it.
int CDisplayDDraw::UpdateBounds() {
    if (windowed_) {
        if (!window_) return 0;
        int x = 0, y = 0;
        SDL_GetWindowPosition(static_cast<SDL_Window*>(window_), &x, &y);
        screenRect_[0] = x, screenRect_[1] = y, screenRect_[2] = x + width_, screenRect_[3] = y + height_;
        return 0;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) mode.w = width_, mode.h = height_;
    screenRect_[0] = 0, screenRect_[1] = 0, screenRect_[2] = mode.w, screenRect_[3] = mode.h;
    return 0;
}

int CDisplayDDraw::ReleaseResources() {
    if (!fonts_.IsLoaded()) return 0;
    DestroyImage(&uploadImage_);
    runs_.Clear();  // the glyph pictures go; lines drawn from now on lack them
    // The outer vector keeps its length, one table per font, but each table is left with no slots
    // until Init sizes them again.
    for (auto& table : glyphTables_) {
        table.clear();
        table.shrink_to_fit();
    }
    return 0;
}

// Fills the current target, so while the clip view is current the rest of the back buffer keeps
// its pixels.
int CDisplayDDraw::Clear(unsigned rgb) {
    if (!current_ || !current_->Record() || !current_->Record()->pixels) return 0;
    PixelBuffer& t = *current_->Record();
    const uint16_t c = To565(rgb);
    for (int y = 0; y < t.height; ++y) std::fill_n(t.Row(y), t.width, c);
    return 0;
}

int CDisplayDDraw::Present() {
    if (presenter_) presenter_->Present(0, 0);
    return 0;
}

// ---- surfaces ----

int CDisplayDDraw::CreateSurfaceFromImage(const Image* image) { return surfaces_.Create(image, 0, 1.0f, 1.0f); }
// Nothing is put off here: the surface is created at once, just as in CreateSurfaceFromImage.
int CDisplayDDraw::CreateDeferredSurface(Image* image) { return surfaces_.Create(image, 0, 1.0f, 1.0f); }

// Goes through a temporary image that is destroyed before returning; the caller owns only the
// handle, which is 0 when the image cannot be made.
int CDisplayDDraw::CreateSurface(int width, int height, int format) {
    Image* image = CreateImage(width, height, format);
    if (!image) return 0;
    int handle = surfaces_.Create(image, 0, 1.0f, 1.0f);
    DestroyImage(&image);
    return handle;
}

// The rotation is worked into the surface when it is created; the last two arguments are ignored.
int CDisplayDDraw::CreateRotatedSurface(const Image* image, int degrees, int, int) {
    return surfaces_.Create(image, degrees, 1.0f, 1.0f);
}

int CDisplayDDraw::CreateScaledSurface(const Image* image, float sx, float sy) {
    return surfaces_.Create(image, 0, sx, sy);
}

int CDisplayDDraw::ReleaseSurface(int surface) {
    surfaces_.Release(surface);
    return 0;
}

int CDisplayDDraw::GetSurfaceWidth(int surface) {
    SurfaceRecord* r = surfaces_.Get(surface);
    return r ? r->width : 0;
}

int CDisplayDDraw::GetSurfaceHeight(int surface) {
    SurfaceRecord* r = surfaces_.Get(surface);
    return r ? r->height : 0;
}

void CDisplayDDraw::UpdateSurface(int surface, int x, int y, const Image* image) {
    SurfaceRecord* target = surfaces_.Get(surface);
    // Checked before the cache is touched, so a bad handle does not cause a conversion.
    if (!target || !target->HasPicture()) return;
    int cached = CachedImageSurface(image);
    // The cache may have grown the table; look the target up again.
    target = surfaces_.Get(surface);
    SurfaceRecord* source = surfaces_.Get(cached);
    if (!target || !target->HasPicture()) return;
    PixelBuffer& t = *target->base->Record();
    // The alpha plane is about to be zeroed, so the surface can no longer count as opaque.
    // Whatever the new image does not cover ends up transparent.
    t.opaque = false;
    // The pitch counts bytes of 16-bit pixels while alpha takes one byte per pixel, hence the
    // half: a pitch of 256 means 128 alpha bytes.
    for (int r = 0; r < t.height; ++r) std::memset(t.AlphaRow(r), 0, t.pitch / 2);
    // Refilled surfaces lose their derived copies; they are made again on use.
    target->mirrored.reset();
    target->oval.reset();
    if (!source || !source->HasPicture()) return;
    const PixelBuffer& s = *source->base->Record();
    // Clips the copy to both pictures. With x = -10, a 64 wide image and a 100 wide target, u0 is
    // 10, x0 is 0 and cols is min(54, 100) = 54.
    const int u0 = std::max(0, -x), v0 = std::max(0, -y);
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int cols = std::min(s.width - u0, t.width - x0), rows = std::min(s.height - v0, t.height - y0);
    // Without overlap cols or rows is zero or negative. The test on cols must come before the cast
    // to size_t, which would turn a negative count into a huge one.
    for (int r = 0; r < rows && cols > 0; ++r) {
        std::memcpy(t.Row(y0 + r) + x0, s.Row(v0 + r) + u0, static_cast<size_t>(cols) * 2);
        std::memcpy(t.AlphaRow(y0 + r) + x0, s.AlphaRow(v0 + r) + u0, cols);
    }
}

// ---- drawing surfaces ----

int CDisplayDDraw::DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) {
    if (!current_) return 0;
    x -= ClipDx();
    y -= ClipDy();
    SurfaceRecord* rec = surfaces_.Get(surface);
    if (!rec || !rec->HasPicture()) return 0;
    // Scales within 0.001 of 1 on both axes take the plain path, and kDrawNoScale overrides
    // kDrawScaled.
    const bool scaled = (flags & kDrawScaled) && !(flags & kDrawNoScale) &&
                        (std::fabs(scaleX_ - 1.0f) > 0.001f || std::fabs(scaleY_ - 1.0f) > 0.001f);
    SurfacePlane* plane = rec->base.get();
    // Oval wins when both flags are set; the two are not combined.
    if (flags & kDrawOval) plane = rec->MakeOval();
    else if (flags & kDrawMirror) plane = rec->MakeMirrored();
    if (!plane || !plane->Record()) return 0;
    // The draw settings are written into the plane's own record, which later draws share, so each
    // draw must set all the fields its mode reads.
    PixelBuffer& p = *plane->Record();
    int drawX = x, drawY = y;
    if (!scaled) {
        p.x = static_cast<int>(pivotX_);
        p.y = static_cast<int>(pivotY_);
        p.scaled = 0;
    } else {
        const int W = rec->width, H = rec->height;
        const int TW = current_->GetWidth(), TH = current_->GetHeight();
        // The pivot grows with the picture: x = 100, scale 2 and pivot 16 put the left edge at 68.
        // The sums are 64-bit so that far-off positions do not overflow.
        const int64_t xs = static_cast<int64_t>(x) - static_cast<int64_t>(scaleX_ * pivotX_);
        const int64_t ys = static_cast<int64_t>(y) - static_cast<int64_t>(scaleY_ * pivotY_);
        const float fsw = scaleX_ * W, fsh = scaleY_ * H;
        // Written as a negated test so that NaN also returns here, before the conversion to
        // integers.
        if (!(std::fabs(fsw) < 1e9f && std::fabs(fsh) < 1e9f)) return 0;
        const int64_t SW = static_cast<int64_t>(fsw), SH = static_cast<int64_t>(fsh);
        if (xs >= TW || ys >= TH || xs + SW <= 0 || ys + SH <= 0) return 0;
        // L and U count the scaled columns and rows cut off at the left and top. With xs = -20, a
        // scaled width of 128 and an 800 wide target, L is 20 and n is min(108, 800) = 108.
        const int64_t L = std::max<int64_t>(0, -xs), U = std::max<int64_t>(0, -ys);
        int64_t n = std::min<int64_t>(SW - L, TW - std::max<int64_t>(xs, 0));
        int64_t m = std::min<int64_t>(SH - U, TH - std::max<int64_t>(ys, 0));
        if (n <= 1 || m <= 1) return 0;
        // Screens are at most 1600 wide; the maps hold 4,096 entries.
        n = std::min<int64_t>(n, kMapEntries - 4);
        m = std::min<int64_t>(m, kMapEntries);
        // Scale as fixed point in units of 1/10000. A scale that is negative or truncates to zero
        // ends the draw, since the maps divide by it.
        const int64_t dx = static_cast<int64_t>(scaleX_ * 10000.0f), dy = static_cast<int64_t>(scaleY_ * 10000.0f);
        if (dx <= 0 || dy <= 0) return 0;
        const int rounded = static_cast<int>((n + 3) & ~3);
        // Maps each visible column to its source column, and the minimum keeps rounding from
        // passing the last one. At scale 2 with L = 20, columns 0 and 1 both read source column
        // (20 or 21) * 10000 / 20000 = 10.
        for (int k = 0; k < n; ++k) columnMap_[k] = static_cast<int32_t>(std::min<int64_t>((L + k) * 10000 / dx, W - 1));
        // Fills the map up to the rounded width: n = 109 gives 112, so three entries. They name
        // the last column within the pitch, which keeps them inside the row, and visibleWidth
        // holds the true count.
        for (int k = static_cast<int>(n); k < rounded; ++k) columnMap_[k] = p.pitch / 2 - 1;
        for (int k = 0; k < m; ++k) rowMap_[k] = static_cast<int32_t>(std::min<int64_t>((U + k) * 10000 / dy, H - 1));
        // The pivot is already part of xs and ys; setting it here too would apply it twice.
        p.x = 0;
        p.y = 0;
        p.scaled = 1;
        // The maps belong to the display and the next scaled draw overwrites them, so these
        // pointers are good only for the blit below.
        p.columnMap = columnMap_.data();
        p.rowMap = rowMap_.data();
        p.mapWidth = rounded;
        p.visibleWidth = static_cast<int>(n);
        p.mapRows = static_cast<int>(m);
        drawX = static_cast<int>(std::max<int64_t>(xs, 0));
        drawY = static_cast<int>(std::max<int64_t>(ys, 0));
    }
    const bool add = flags & kDrawAdditive;
    BlitMode mode;
    // Opaque white changes nothing, so the picture is drawn plainly.
    if (colour == 0xFFFFFFFFu) {
        p.value = 255;
        mode = add ? (scaled ? BlitMode::kLightScaled : BlitMode::kLight)
                   : (scaled ? BlitMode::kCoverScaled : BlitMode::kCover);
    } else if ((colour & 0x00FFFFFFu) != 0x00FFFFFFu) {
        // A real tint passes the whole colour, alpha included.
        p.value = colour;
        mode = add ? (scaled ? BlitMode::kTintLightScaled : BlitMode::kTintLight)
                   : (scaled ? BlitMode::kTintScaled : BlitMode::kTint);
    } else {
        // White with lower alpha only fades, so just the alpha is passed: 0x80FFFFFF gives 128.
        p.value = colour >> 24;
        mode = add ? (scaled ? BlitMode::kLightScaled : BlitMode::kLight)
                   : (scaled ? BlitMode::kFadeScaled : BlitMode::kFade);
    }
    current_->SetDrawPosition(drawX, drawY);
    current_->Blit(*plane, mode);
    return 0;
}

// ---- clipping ----

void CDisplayDDraw::SetClipRect(int x, int y, int width, int height) {
    if (!backBuffer_) return;
    // The view object is made once and then re-cut in place; an unchanged rectangle skips that
    // work.
    if (!clipView_)
        clipView_ = backBuffer_->CreateSubView(x, y, width, height);
    else if (!(x == clipX_ && y == clipY_ && width == clipW_ && height == clipH_))
        backBuffer_->MakeSubView(*clipView_, x, y, width, height);
    current_ = clipView_.get();
    // Stored as given, even when it reaches off screen; ClipOriginX and ClipOriginY do the
    // clamping for drawing.
    clipX_ = x, clipY_ = y, clipW_ = width, clipH_ = height;
}

void CDisplayDDraw::GetClipRect(int* x, int* y, int* width, int* height) {
    if (x) *x = clipX_;
    if (y) *y = clipY_;
    if (width) *width = clipW_;
    if (height) *height = clipH_;
}

void CDisplayDDraw::EnableClip(bool on) {
    clipOn_ = on;
    // Before SetClipRect has made a view, drawing stays on the back buffer even with clipping on.
    current_ = on && clipView_ ? clipView_.get() : backBuffer_.get();
}

// ---- primitives ----

void CDisplayDDraw::DrawPixel(int x, int y, unsigned colour) {
    if (!current_ || !current_->Record() || !current_->Record()->pixels) return;
    x -= ClipDx();
    y -= ClipDy();
    PixelBuffer& t = *current_->Record();
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
    uint16_t& d = t.Row(y)[x];
    const uint32_t a = colour >> 24;
    // Blends in 8-bit range: alpha 0 keeps the old value and 255 replaces it. A full red of 31
    // widens to 248; black at alpha 128 gives 248 * 127 / 255 = 123, stored as 15.
    auto mix = [&](uint32_t old8, uint32_t c) { return old8 * (255 - a) / 255 + c * a / 255; };
    uint32_t r = mix((d >> 11) << 3, (colour >> 16) & 255);
    uint32_t g = mix(((d >> 5) & 63) << 2, (colour >> 8) & 255);
    uint32_t b = mix((d & 31) << 3, colour & 255);
    d = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void CDisplayDDraw::DrawLine(int x1, int y1, int x2, int y2, unsigned colour) {
    if (!current_) return;
    x1 -= ClipDx();
    x2 -= ClipDx();
    y1 -= ClipDy();
    y2 -= ClipDy();
    // The shape holds only the offset from start to end; the start goes in as the draw position.
    LineShape line(x2 - x1, y2 - y1, colour);
    current_->SetDrawPosition(x1, y1);
    current_->Blit(line, BlitMode::kFade);
}

void CDisplayDDraw::DrawRect(int x, int y, int width, int height, unsigned colour) {
    // Lines leave out their end point; the four sides below cover every
    // outline pixel exactly once, so a translucent outline blends evenly.
    // One row or one column is a single line, or its pixels would be blended
    // twice or three times.
    if (width <= 0 || height <= 0) return;
    if (height == 1) {
        DrawLine(x, y, x + width, y, colour);
        return;
    }
    if (width == 1) {
        DrawLine(x, y, x, y + height, colour);
        return;
    }
    // A 4x3 outline at (0, 0) takes 3 pixels on top, 2 at the right, 4 at the bottom and 1 at the
    // left: 10 in all, none twice.
    DrawLine(x, y, x + width - 1, y, colour);
    DrawLine(x + width - 1, y, x + width - 1, y + height - 1, colour);
    DrawLine(x, y + height - 1, x + width, y + height - 1, colour);
    // The top line already holds the corner pixel: start one row lower.
    DrawLine(x, y + 1, x, y + height - 1, colour);
}

// Draws the closed outline only, without filling. The points are x, y pairs, and the modulo joins
// the last to the first. Every edge uses colours[0], which is why DrawPolygon can pass an array of
// one.
void CDisplayDDraw::DrawPolygonShaded(int count, const float* points, const unsigned* colours) {
    if (count <= 0 || !points || !colours) return;
    for (int i = 0; i < count; ++i) {
        int j = (i + 1) % count;
        auto coord = [](float f) {
            // NaN and huge values become 0, because converting them to int is undefined.
            if (!(f > -1e9f && f < 1e9f)) return 0;
            return static_cast<int>(f);
        };
        DrawLine(coord(points[2 * i]), coord(points[2 * i + 1]), coord(points[2 * j]), coord(points[2 * j + 1]),
                 colours[0]);
    }
}

void CDisplayDDraw::DrawPolygon(int count, const float* points, unsigned colour) {
    unsigned colours[1] = {colour};
    DrawPolygonShaded(count, points, colours);
}

void CDisplayDDraw::FillRect(int x, int y, int width, int height, unsigned colour) {
    if (!current_) return;
    x -= ClipDx();
    y -= ClipDy();
    RectShape rect(width, height, colour);
    current_->SetDrawPosition(x, y);
    // Full alpha overwrites the target; any lower alpha blends.
    current_->Blit(rect, colour >= 0xFF000000u ? BlitMode::kCover : BlitMode::kFade);
}

// ---- images ----

int CDisplayDDraw::CachedImageSurface(const Image* image) {
    if (!image) return 0;
    const uint32_t now = clock_();
    ImageCacheEntry* hit = nullptr;
    // Entries match by size and format, not by image, so images of the same shape share one
    // surface.
    for (auto& e : imageCache_)
        if (e.width == image->width && e.height == image->height && e.format == image->format) {
            hit = &e;
            e.lastUse = now;
            break;
        }
    // Copied now because the erase below moves entries; afterwards hit may point to another entry
    // and is only tested for null.
    int hitHandle = hit ? hit->handle : 0;
    auto stale = [&](const ImageCacheEntry& e) {
        // Unsigned subtraction gives the right age even after the millisecond counter wraps. The
        // entry just hit has age 0 and cannot be dropped.
        if (now - e.lastUse <= kCacheLifetimeMs) return false;
        if (e.handle) surfaces_.Release(e.handle);
        return true;
    };
    imageCache_.erase(std::remove_if(imageCache_.begin(), imageCache_.end(), stale), imageCache_.end());
    if (hit) {
        // The surface may hold another image of the same shape, so its pixels are replaced on each
        // hit. A returned handle therefore shows this image only until the next such lookup.
        if (SurfaceRecord* r = surfaces_.Get(hitHandle)) r->Refill(image);
        return hitHandle;
    }
    int handle = surfaces_.Create(image, 0, 1.0f, 1.0f);
    imageCache_.push_back({handle, now, image->width, image->height, image->format});
    return handle;
}

// The pivot applies here, but scale, flags and colour do not.
int CDisplayDDraw::DrawImage(int x, int y, const Image* image) {
    if (!current_ || !image) return 0;
    x -= ClipDx();
    y -= ClipDy();
    SurfaceRecord* rec = surfaces_.Get(CachedImageSurface(image));
    if (!rec || !rec->HasPicture()) return 0;
    PixelBuffer& p = *rec->base->Record();
    p.x = static_cast<int>(pivotX_);
    p.y = static_cast<int>(pivotY_);
    p.scaled = 0;
    p.value = 255;
    current_->SetDrawPosition(x, y);
    current_->Blit(*rec->base, BlitMode::kCover);
    return 0;
}

// Returns the previous colour so that callers can restore it. A bad index changes nothing and
// returns 0, which could also be a stored colour.
unsigned CDisplayDDraw::SetPaletteColor(int index, unsigned colour) {
    if (index < 0 || index >= 100) {
        displaylog::Error("text palette index %d is not 0 to 99", index);
        return 0;
    }
    unsigned old = palette_[index];
    palette_[index] = colour;
    return old;
}

unsigned CDisplayDDraw::GetPaletteColor(int index) {
    if (index < 0 || index >= 100) {
        displaylog::Error("text palette index %d is not 0 to 99", index);
        return 0;
    }
    return palette_[index];
}

// Accepts any number unchecked and returns the previous font for restoring.
int CDisplayDDraw::SetFont(int font) {
    int old = currentFont_;
    currentFont_ = font;
    return old;
}

}  // namespace kestrix
