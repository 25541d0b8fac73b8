#pragma once
// The 2D display: everything is drawn in software into a 565 back buffer in
// main memory; the presenter puts the finished frame into the window once
// per frame.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/fonts/font_manager.h"
#include "display/include/display.h"
#include "display/kestrix/pixel_buffer.h"
#include "display/kestrix/presenter.h"
#include "display/kestrix/surface.h"
#include "display/kestrix/text_run_cache.h"

namespace kestrix {

struct ImageCacheEntry {
    int handle;
    uint32_t lastUse;
    int32_t width, height, format;
};

class CDisplayDDraw final : public IDisplay {
public:
    // Reads devconfig.txt and resbin/fontlist.cfg under folder (the program
    // folder: "." in the game).
    explicit CDisplayDDraw(const std::string& folder = ".");
    ~CDisplayDDraw();
    CDisplayDDraw(const CDisplayDDraw&) = delete;
    CDisplayDDraw& operator=(const CDisplayDDraw&) = delete;

    int IsWindowed() override { return windowed_; }
    int16_t GetWidth() override { return static_cast<int16_t>(width_); }
    int16_t GetHeight() override { return static_cast<int16_t>(height_); }
    int InitFullscreen(NativeWindow window, int resolution) override;
    int InitWindowed(NativeWindow window, int resolution) override;
    int UpdateBounds() override;
    int ReleaseResources() override;
    int RestoreResources() override { return 0; }
    int Clear(unsigned rgb) override;
    int Present() override;

    int CreateSurfaceFromImage(const Image* image) override;
    int CreateDeferredSurface(Image* image) override;
    int CreateSurface(int width, int height, int format) override;
    void UpdateSurface(int surface, int x, int y, const Image* image) override;
    int ReleaseSurface(int surface) override;
    int GetSurfaceWidth(int surface) override;
    int GetSurfaceHeight(int surface) override;

    int DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) override;
    void SetPivot(float x, float y) override { pivotX_ = x, pivotY_ = y; }
    void SetScale(float sx, float sy) override { scaleX_ = sx, scaleY_ = sy; }
    void SetRotation(float degrees) override { rotation_ = degrees; }

    int GrabScreenSurface(int x, int y, int width, int height) override;
    Image* GrabScreenImage(int x, int y, int width, int height) override;
    void ReservedOp(int, int, int) override {}
    bool SetTextureFilter(bool) override { return false; }

    void SetClipRect(int x, int y, int width, int height) override;
    void GetClipRect(int* x, int* y, int* width, int* height) override;
    void EnableClip(bool on) override;
    bool IsClipEnabled() override { return clipOn_; }
    void SetTextureTileSize(int) override {}

    void DrawPixel(int x, int y, unsigned colour) override;
    void DrawLine(int x1, int y1, int x2, int y2, unsigned colour) override;
    void DrawPolygonShaded(int count, const float* points, const unsigned* colours) override;
    void DrawPolygon(int count, const float* points, unsigned colour) override;
    void FillRect(int x, int y, int width, int height, unsigned colour) override;
    void FillRectGradient(int, int, int, int, unsigned, unsigned, unsigned, unsigned) override {}
    void DrawRect(int x, int y, int width, int height, unsigned colour) override;

    int DrawText(int x, int y, const char* text, unsigned colour, int size, unsigned flags) override;
    int DrawTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                    unsigned colour, unsigned flags) override;
    void DrawCodedTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                          unsigned flags) override;
    unsigned SetPaletteColor(int index, unsigned colour) override;
    int SetFont(int font) override;
    void ParseTextCodes(const char* source, char* target) override;
    int GetTextExtent(const char* text, int size, int lineSpacing, int* width, int* height) override;
    int WrapText(const char* text, int width, int size, int lineSpacing) override;
    unsigned GetPaletteColor(int index) override;

    int DrawImage(int x, int y, const Image* image) override;
    int CreateRotatedSurface(const Image* image, int degrees, int, int) override;
    int CreateScaledSurface(const Image* image, float sx, float sy) override;
    bool SaveSurface(int surface, const char* path) override;
    void DrawTextFormat(int, int, int, unsigned, const char*, ...) override {}

    // The library's own operation: TrueType text of one font-list entry.
    virtual int DrawFontText(int kind, int x, int y, const char* text, unsigned colour, unsigned flags);
    // A line and its shadow (the library's export): the pixels of
    // DrawTextBox(x + 1, y + 1, ..., shadowColour, ...) and then
    // DrawTextBox(x, y, ..., colour, ...), a one-line box in one pass.
    int DrawShadowedTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                            unsigned colour, unsigned shadowColour, unsigned flags);

    // --- for the library's tests and benchmarks ---
    RenderTarget* BackBuffer() { return backBuffer_.get(); }
    SurfaceRecord* Surface(int handle) { return surfaces_.Get(handle); }
    bool UsesTrueType() const { return fonts_.IsLoaded(); }
    const std::vector<ImageCacheEntry>& ImageCache() const { return imageCache_; }
    size_t TextRunCount() const { return runs_.Count(); }
    // Replaces the millisecond clock of the image surface cache.
    void SetClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }

private:
    int Init(NativeWindow window, int resolution, bool fullscreen);
    int CachedImageSurface(const Image* image);
    void DrawGlyphSurface(RenderTarget& plane, int x, int y, unsigned colour);
    void DrawTextLine(int x, int y, const char* text, size_t length, unsigned colour, int size);
    // One line of pixel-font glyphs from its kept run; false when the line
    // has to be drawn glyph by glyph.
    bool DrawPixelRun(int x, int y, const char* text, unsigned colour, int size, int style);
    // The kept run of a pixel-font line, made when missing.
    const TextRun* PixelRun(const char* text, int size, int style);
    // DrawText of the line at (x + 1, y + 1) in shadowColour and at (x, y)
    // in colour, from one kept run; false (nothing drawn) when the line is
    // not drawn from a run.
    bool DrawShadowedLine(int x, int y, const char* text, unsigned colour, unsigned shadowColour, int size);
    // DrawText's first steps, shared by the shadowed line so both draw alike:
    // the size used (12 below 16), the place moved onto the clip view, and
    // false when the line lies wholly above the target.
    bool PlaceLine(int& x, int& y, int& size) const;
    // The TrueType glyph table a line of this size and these flags uses.
    int FontKindFor(int size, unsigned flags) const;
    // The cache key of a line: how it is drawn, then its bytes.
    std::string_view RunKey(char path, int a, int b, const char* text);
    // Screen position of the clip view's first pixel: a clip rectangle that
    // reaches past the left or top edge starts its view at the screen edge,
    // so drawing keeps its own screen coordinates.
    int32_t ClipOriginX() const { return std::max(clipX_, 0); }
    int32_t ClipOriginY() const { return std::max(clipY_, 0); }
    int32_t ClipDx() const { return clipOn_ ? ClipOriginX() : 0; }
    int32_t ClipDy() const { return clipOn_ ? ClipOriginY() : 0; }

    int32_t screenRect_[4] = {};
    int32_t windowed_ = 0;
    NativeWindow window_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    RenderTarget* current_ = nullptr;
    std::unique_ptr<RenderTarget> backBuffer_;
    std::unique_ptr<RenderTarget> clipView_;
    SurfaceTable surfaces_;
    int32_t width_ = 0, height_ = 0;
    int32_t clipX_ = 0, clipY_ = 0, clipW_ = 0, clipH_ = 0;
    float pivotX_ = 0, pivotY_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool clipOn_ = false;
    uint32_t palette_[100];
    int32_t currentFont_ = 0;
    std::vector<ImageCacheEntry> imageCache_;
    std::vector<int32_t> columnMap_, rowMap_;
    CFontManager fonts_;
    std::vector<std::vector<std::unique_ptr<SurfaceRecord>>> glyphTables_;
    Image* uploadImage_ = nullptr;
    std::function<uint32_t()> clock_;
    TextRunCache runs_;
    std::string runKey_;
    std::vector<GlyphPiece> pieces_;
    std::vector<int> runCells_;
    uint32_t pixelGlyphsSeen_ = 0;  // the pixel-font generation the runs were made from
};

// The pixel-font glyph surfaces, shared by every display object of the
// library and built on first use from the sheets under folder/resbin.
class GlyphSurfaceCache;
GlyphSurfaceCache& PixelGlyphs();
// Drops the shared pixel-font cache; the next use reads the sheets again
// from the folder given (tests).
void ResetPixelGlyphs(const std::string& folder);
RenderTarget* GetPixelGlyphSurface(unsigned code, int size, int style);

}  // namespace kestrix
