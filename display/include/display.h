#pragma once
// The one interface every picture goes through. Programs never link a display
// library: they load one at run time, ask its factory for an IDisplay and call
// only the operations below. The order of the virtual operations is the binary
// contract with separately built libraries: never reorder, insert or remove.
//
// Coordinates are screen pixels (or pixels of the current clip view), origin
// top-left, y downward. Colours are 0xAARRGGBB (alpha 255 = opaque).
// Surfaces are positive integer handles; 0 means none. Handles are reused.
// All operations run on the one drawing thread; nothing is locked.
#include <cstdint>

#include "display/include/image.h"

// The native window handed to a library: the SDL_Window* of the program.
using NativeWindow = void*;

// Flags of IDisplay::DrawSurface.
enum : unsigned {
    kDrawTexEnvMask = 0x0F,    // how the colour meets the picture: 0 multiply, 1 picture only
    kDrawAdditive = 0x10,      // add the picture's light instead of covering
    kDrawBlendMask = 0xF0,     // blend mode: 0 cover by alpha, 0x10 add, 0x20 replace, 0x30 lighter of both
    kDrawMirror = 0x100,       // left-right mirror image
    kDrawUpsideDown = 0x200,   // top-bottom mirror image (grabbed surfaces are stored bottom row first)
    kDrawScaled = 0x400,       // apply SetScale
    kDrawRotated = 0x800,      // apply SetRotation
    kDrawOval = 0x1000,        // the oval-cut copy
    kDrawNoScale = 0x10000,    // ignore the scale even with kDrawScaled (the 3D libraries scale anyway)
};
// DrawText: the shadowed style.
constexpr unsigned kTextShadow = 0x200000;
// DrawTextBox alignment flags.
enum : unsigned {
    kTextCenter = 1,
    kTextRight = 2,
    kTextMiddle = 4,
    kTextBottom = 8,
};
// DrawSurface colour meaning "no tint, no extra transparency".
constexpr unsigned kNoTint = 0xFFFFFFFFu;

class IDisplay {
public:
    IDisplay() = default;
    IDisplay(const IDisplay&) {}
    IDisplay& operator=(const IDisplay&) { return *this; }

    // --- set-up ---
    virtual int IsWindowed() = 0;                                   // 1 in a window, 0 full screen
    virtual int16_t GetWidth() = 0;                                 // screen width chosen by the resolution index
    virtual int16_t GetHeight() = 0;                                // screen height
    virtual int InitFullscreen(NativeWindow window, int resolution) = 0;  // 0 success, -1 failure
    virtual int InitWindowed(NativeWindow window, int resolution) = 0;    // 0 success, -1 failure
    virtual int UpdateBounds() = 0;                                 // recompute the presented rectangle; may be ignored
    virtual int ReleaseResources() = 0;                             // free device-held font and glyph resources
    virtual int RestoreResources() = 0;                             // no effect

    // --- frame ---
    virtual int Clear(unsigned rgb) = 0;                            // fill the drawing area with 0x00RRGGBB
    virtual int Present() = 0;                                      // show the finished frame in the window

    // --- surfaces ---
    virtual int CreateSurfaceFromImage(const Image* image) = 0;     // copy of the image; handle, 0 on failure
    virtual int CreateDeferredSurface(Image* image) = 0;            // as above; may keep the image until first draw
    virtual int CreateSurface(int width, int height, int format) = 0;  // new fully transparent surface
    virtual void UpdateSurface(int surface, int x, int y, const Image* image) = 0;  // copy in at (x, y), rest transparent
    virtual int ReleaseSurface(int surface) = 0;                    // free; the handle may be given out again
    virtual int GetSurfaceWidth(int surface) = 0;                   // width, 0 for an unknown handle
    virtual int GetSurfaceHeight(int surface) = 0;                  // height, 0 for an unknown handle

    // --- drawing surfaces ---
    virtual int DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) = 0;  // pivot, scale, flags; result ignored
    virtual void SetPivot(float x, float y) = 0;                    // surface point placed at (x, y); default (0, 0)
    virtual void SetScale(float sx, float sy) = 0;                  // scale used with kDrawScaled; default (1, 1)
    virtual void SetRotation(float degrees) = 0;                    // rotation used with kDrawRotated; default 0

    // --- grabs ---
    virtual int GrabScreenSurface(int x, int y, int width, int height) = 0;     // new surface of a screen rectangle; 0 if unsupported
    virtual Image* GrabScreenImage(int x, int y, int width, int height) = 0;    // format-0 image, caller frees with DestroyImage; null if unsupported

    virtual void ReservedOp(int, int, int) = 0;                     // no effect
    virtual bool SetTextureFilter(bool linear) = 0;                 // smooth or nearest for later surfaces; previous choice

    // --- clipping ---
    virtual void SetClipRect(int x, int y, int width, int height) = 0;      // set the clip rectangle
    virtual void GetClipRect(int* x, int* y, int* width, int* height) = 0;  // read the clip rectangle
    virtual void EnableClip(bool on) = 0;                           // clip to the rectangle or not
    virtual bool IsClipEnabled() = 0;                               // whether clipping is on
    virtual void PushClipState() {}                                 // empty in libraries; the loader keeps the stack
    virtual void PopClipState() {}                                  // empty in libraries
    virtual void PushClipRect(int, int, int, int) {}                // empty in libraries
    virtual void SetTextureTileSize(int size) = 0;                  // largest texture edge for tiling back ends

    // --- primitives ---
    virtual void DrawPixel(int x, int y, unsigned colour) = 0;      // one pixel blended by alpha
    virtual void DrawLine(int x1, int y1, int x2, int y2, unsigned colour) = 0;  // a line
    virtual void DrawPolygonShaded(int count, const float* points, const unsigned* colours) = 0;  // count (x, y) pairs, a colour per corner
    virtual void DrawPolygon(int count, const float* points, unsigned colour) = 0;  // polygon in one colour
    virtual void FillRect(int x, int y, int width, int height, unsigned colour) = 0;  // filled, blended by alpha
    virtual void FillRectGradient(int x, int y, int width, int height,
                                  unsigned c1, unsigned c2, unsigned c3, unsigned c4) = 0;  // corners bottom-left, top-left, top-right, bottom-right
    virtual void DrawRect(int x, int y, int width, int height, unsigned colour) = 0;  // outline

    // --- text (GBK) ---
    virtual int DrawText(int x, int y, const char* text, unsigned colour, int size, unsigned flags) = 0;  // one line; kTextShadow
    virtual int DrawTextBox(int x, int y, int width, int height, const char* text, int size,
                            int lineSpacing, unsigned colour, unsigned flags) = 0;  // wrapped in a box; kTextCenter...
    virtual void DrawCodedTextBox(int x, int y, int width, int height, const char* text, int size,
                                  int lineSpacing, unsigned flags) = 0;  // as DrawTextBox with colour and font codes
    virtual unsigned SetPaletteColor(int index, unsigned colour) = 0;  // one of the 100 text colours; the old one
    virtual int SetFont(int font) = 0;                              // select the current font; the previous one
    virtual void ParseTextCodes(const char* source, char* target) = 0;  // copy text without its codes
    virtual int GetTextExtent(const char* text, int size, int lineSpacing, int* width, int* height) = 0;  // measure; returns the width
    virtual int WrapText(const char* text, int width, int size, int lineSpacing) = 0;  // break into lines; total height
    virtual unsigned GetPaletteColor(int index) = 0;                // one palette colour

    // --- images and derived surfaces ---
    virtual int DrawImage(int x, int y, const Image* image) = 0;    // draw an image directly; may be ignored
    virtual int CreateRotatedSurface(const Image* image, int degrees, int, int) = 0;  // turned copy; 0 if unsupported
    virtual int CreateScaledSurface(const Image* image, float sx, float sy) = 0;      // scaled copy; 0 if unsupported
    virtual bool SaveSurface(int surface, const char* path) = 0;    // write as an avatar image file; false if unsupported

    // printf-style text; may be ignored. The program's loader hands libraries
    // finished text as ("%s", text), so libraries never see caller formats.
    virtual void DrawTextFormat(int x, int y, int size, unsigned colour, const char* format, ...)
        __attribute__((format(printf, 6, 7))) = 0;

protected:
    // Not virtual: a library's object is destroyed only by its own Destroy export.
    ~IDisplay() = default;
};

// Number of operations the program may call: anything a library appends
// after DrawTextFormat is its own.
constexpr int kDisplayOperationCount = 54;
