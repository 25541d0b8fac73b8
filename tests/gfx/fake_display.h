/*
 * Stands in for the real display by keeping its state in public members that tests read directly.
 * Creating a surface stores an image under a new handle, and releasing it removes the entry, so
 * whatever remains in the map was not given back. Pivot, scale and rotation persist between calls
 * and are copied into the record of each surface draw, so they must be set before the draw they
 * should affect. Calls that picture tests do not need do nothing or return a fixed value.
 */
#pragma once
// A display that keeps surfaces as Image copies and records what is drawn,
// so picture code can be tested without a window. Its screen is an image the
// test paints; grabs copy from it.
#include <map>
#include <vector>

#include "display/include/display.h"
#include "gfx/bitmap.h"

namespace gfxtest {

class FakeDisplay : public IDisplay {
public:
    // DrawSurface fills this by position, so the member order must match its list: scale comes
    // before pivot, and rotation is last. Swapping two floats would still compile and give wrong
    // records.
    struct DrawCall {
        int x, y, surface;
        unsigned flags, colour;
        float scaleX, scaleY;
        float pivotX = 0, pivotY = 0, rotation = 0;
    };
    struct Line {
        int x1, y1, x2, y2;
        unsigned colour;
    };
    std::vector<Line> lines;
    std::map<int, ImagePtr> surfaces;
    std::vector<DrawCall> draws;
    // Lists each handle passed to ReleaseSurface, including unknown or repeated ones, in call
    // order.
    std::vector<int> released;
    // Starts at 1 because 0 is what a failed creation returns. Handles are not reused, so a stale
    // one cannot match a newer surface.
    int nextHandle = 1;
    float scaleX = 1, scaleY = 1, rotation = 0, pivotX = 0, pivotY = 0;
    ImagePtr screen;  // what GrabScreenImage copies from (any format)

    // Tests derive their own recorders from this one.
    virtual ~FakeDisplay() = default;

    int IsWindowed() override { return 1; }
    // Without a screen image the size is 800 by 600. The cast keeps 16 bits, so a painted screen
    // should be at most 32767 pixels wide or high.
    int16_t GetWidth() override { return static_cast<int16_t>(screen ? screen->width : 800); }
    int16_t GetHeight() override { return static_cast<int16_t>(screen ? screen->height : 600); }
    int InitFullscreen(NativeWindow, int) override { return 0; }
    int InitWindowed(NativeWindow, int) override { return 0; }
    int UpdateBounds() override { return 0; }
    int ReleaseResources() override { return 0; }
    int RestoreResources() override { return 0; }
    int Clear(unsigned) override { return 0; }
    int Present() override { return 0; }
    int CreateSurfaceFromImage(const Image* image) override {
        if (!image) return 0;
        // A clone is stored, so later changes to the caller's image do not alter the surface and
        // the caller still owns its own.
        surfaces[nextHandle] = ImagePtr(CloneBitmapBuffer(image));
        return nextHandle++;
    }
    // Nothing is deferred: the picture is copied at once, and the pointer is neither kept nor
    // freed.
    int CreateDeferredSurface(Image* image) override { return CreateSurfaceFromImage(image); }
    int CreateSurface(int w, int h, int format) override {
        surfaces[nextHandle] = MakeImage(w, h, format);
        return nextHandle++;
    }
    void UpdateSurface(int surface, int x, int y, const Image* image) override {
        auto it = surfaces.find(surface);
        if (it != surfaces.end()) {
            // The whole surface is cleared first, so an image placed at (2, 0) leaves columns 0
            // and 1 zero instead of showing old pixels. The blit copies nothing between different
            // formats, so a mismatch leaves the surface blank.
            ClearBitmapBuffer(it->second.get());
            BlitImageClipped(it->second.get(), x, y, image);
        }
    }
    int ReleaseSurface(int surface) override {
        released.push_back(surface);
        // Erasing frees the image and returns 1, or 0 if the handle was not in the map.
        return static_cast<int>(surfaces.erase(surface));
    }
    // The count check comes first because the index operator would insert an empty entry for an
    // unknown handle, which would then look like a surface still in use.
    int GetSurfaceWidth(int s) override { return surfaces.count(s) ? surfaces[s]->width : 0; }
    int GetSurfaceHeight(int s) override { return surfaces.count(s) ? surfaces[s]->height : 0; }
    int DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) override {
        // The current state is copied, so resetting scale or pivot afterwards does not change the
        // record. The handle is not checked against the map.
        draws.push_back({x, y, surface, flags, colour, scaleX, scaleY, pivotX, pivotY, rotation});
        return 0;
    }
    void SetPivot(float x, float y) override {
        pivotX = x;
        pivotY = y;
    }
    void SetScale(float sx, float sy) override {
        scaleX = sx;
        scaleY = sy;
    }
    void SetRotation(float d) override { rotation = d; }
    int GrabScreenSurface(int, int, int, int) override { return 0; }
    Image* GrabScreenImage(int x, int y, int w, int h) override {
        if (!screen) return nullptr;
        // The copy takes the screen's format because the blit requires both formats to match. The
        // caller owns the result.
        Image* out = CreateBitmapBuffer(w, h, screen->format);
        // Negative offsets move screen pixel (x, y) to (0, 0) of the copy. With x = 3 and y = 2,
        // the first pixel is screen (3, 2), and parts beyond the screen stay zero.
        BlitImageClipped(out, -x, -y, screen.get());
        return out;
    }
    void ReservedOp(int, int, int) override {}
    bool SetTextureFilter(bool) override { return false; }
    void SetClipRect(int, int, int, int) override {}
    // The four outputs are left unwritten, so a caller sees whatever it put there before.
    void GetClipRect(int*, int*, int*, int*) override {}
    void EnableClip(bool) override {}
    bool IsClipEnabled() override { return false; }
    void SetTextureTileSize(int) override {}
    void DrawPixel(int, int, unsigned) override {}
    void DrawLine(int x1, int y1, int x2, int y2, unsigned c) override { lines.push_back({x1, y1, x2, y2, c}); }
    void DrawPolygonShaded(int, const float*, const unsigned*) override {}
    void DrawPolygon(int, const float*, unsigned) override {}
    void FillRect(int, int, int, int, unsigned) override {}
    void FillRectGradient(int, int, int, int, unsigned, unsigned, unsigned, unsigned) override {}
    void DrawRect(int, int, int, int, unsigned) override {}
    int DrawText(int, int, const char*, unsigned, int, unsigned) override { return 0; }
    int DrawTextBox(int, int, int, int, const char*, int, int, unsigned, unsigned) override { return 0; }
    void DrawCodedTextBox(int, int, int, int, const char*, int, int, unsigned) override {}
    unsigned SetPaletteColor(int, unsigned) override { return 0; }
    int SetFont(int) override { return 0; }
    void ParseTextCodes(const char*, char* target) override {
        // Ends the target at once, so the caller reads an empty string rather than an unset
        // buffer.
        if (target) *target = 0;
    }
    // Returns 0 without writing the two size outputs, so code that uses them has to initialise
    // them itself.
    int GetTextExtent(const char*, int, int, int*, int*) override { return 0; }
    int WrapText(const char*, int, int, int) override { return 0; }
    unsigned GetPaletteColor(int) override { return 0; }
    int DrawImage(int, int, const Image*) override { return 0; }
    int CreateRotatedSurface(const Image*, int, int, int) override { return 0; }
    int CreateScaledSurface(const Image*, float, float) override { return 0; }
    bool SaveSurface(int, const char*) override { return false; }
    void DrawTextFormat(int, int, int, unsigned, const char*, ...) override {}
};

}  // namespace gfxtest
