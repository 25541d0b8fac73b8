#pragma once
// The client's display: loads one display library at run time and answers
// every IDisplay operation by passing it to the library's object. It also
// keeps the clip-state stack, which the libraries leave empty.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/include/display.h"
#include "display/include/shadowed_text.h"

namespace platform {
class DynamicLibrary;
}

struct ClipState {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool enabled = false;
    bool operator==(const ClipState&) const = default;
};

// Half-open rectangles. No overlap: all 0 and off. One inside the other:
// the inner one with its own flag. Otherwise the overlap, off.
ClipState IntersectClipState(const ClipState& a, const ClipState& b);

// Open to derivation so tools and benchmarks can tap the calls; the virtual
// destructor sits after the interface's slots, whose layout stays as it is.
class DisplayLoader : public IDisplay, public IShadowedTextBoxes {
public:
    DisplayLoader();
    virtual ~DisplayLoader();
    DisplayLoader(const DisplayLoader&) = delete;
    DisplayLoader& operator=(const DisplayLoader&) = delete;

    // Loads the library of the driver type from the folder (empty: the
    // program folder) and creates its display. False when the library, its
    // create function or its display is missing; the reason is in Error().
    bool Load(int type, const std::string& folder = std::string());
    int GetType() const { return type_; }
    const std::string& Error() const { return error_; }
    bool IsLoaded() const { return display_ != nullptr; }

    // Uses a display made elsewhere (not destroyed by the loader). For tests
    // and benchmarks; given the library that made it, its own operations
    // beyond IDisplay's (the one-call shadowed line) are used as Load would.
    void Attach(IDisplay* display, platform::DynamicLibrary* library = nullptr);

    // Whether the library draws a shadowed line in one call of its own.
    bool HasOneCallShadowedText() const { return shadowedTextBox_ != nullptr; }

    ClipState GetClipState();
    void SetClipState(const ClipState& state);
    size_t ClipDepth() const { return clipStack_.size(); }

    // ---- IDisplay ----
    int IsWindowed() override;
    int16_t GetWidth() override;
    int16_t GetHeight() override;
    int InitFullscreen(NativeWindow window, int resolution) override;
    int InitWindowed(NativeWindow window, int resolution) override;
    int UpdateBounds() override;
    int ReleaseResources() override;
    int RestoreResources() override;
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
    void SetPivot(float x, float y) override;
    void SetScale(float sx, float sy) override;
    void SetRotation(float degrees) override;
    int GrabScreenSurface(int x, int y, int width, int height) override;
    Image* GrabScreenImage(int x, int y, int width, int height) override;
    void ReservedOp(int, int, int) override;
    bool SetTextureFilter(bool linear) override;
    void SetClipRect(int x, int y, int width, int height) override;
    void GetClipRect(int* x, int* y, int* width, int* height) override;
    void EnableClip(bool on) override;
    bool IsClipEnabled() override;
    void PushClipState() override;
    void PopClipState() override;
    void PushClipRect(int x, int y, int width, int height) override;
    void SetTextureTileSize(int size) override;
    void DrawPixel(int x, int y, unsigned colour) override;
    void DrawLine(int x1, int y1, int x2, int y2, unsigned colour) override;
    void DrawPolygonShaded(int count, const float* points, const unsigned* colours) override;
    void DrawPolygon(int count, const float* points, unsigned colour) override;
    void FillRect(int x, int y, int width, int height, unsigned colour) override;
    void FillRectGradient(int x, int y, int width, int height, unsigned c1, unsigned c2, unsigned c3,
                          unsigned c4) override;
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
    int CreateRotatedSurface(const Image* image, int degrees, int a, int b) override;
    int CreateScaledSurface(const Image* image, float sx, float sy) override;
    bool SaveSurface(int surface, const char* path) override;
    void DrawTextFormat(int x, int y, int size, unsigned colour, const char* format, ...) override
        __attribute__((format(printf, 6, 7)));

    // ---- IShadowedTextBoxes ----
    // The library's one-call form when it exports one, else the two boxes.
    int DrawShadowedTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                            unsigned colour, unsigned shadowColour, unsigned flags) override;

private:
    void FindExtensions(platform::DynamicLibrary* library);

    int type_ = 0;
    IDisplay* display_ = nullptr;
    std::unique_ptr<platform::DynamicLibrary> module_;
    std::vector<ClipState> clipStack_;
    std::string error_;
    DrawShadowedTextBoxFunc shadowedTextBox_ = nullptr;
};

// Loader factories by driver type; null when loading fails. The three
// destroy functions are the same; null is ignored.
DisplayLoader* CreateKestrixDisplay(const std::string& folder = std::string());
DisplayLoader* CreateOsprixDisplay(const std::string& folder = std::string());
DisplayLoader* CreateMerlixDisplay(const std::string& folder = std::string());
void DestroyKestrixDisplay(DisplayLoader* loader);
void DestroyOsprixDisplay(DisplayLoader* loader);
void DestroyMerlixDisplay(DisplayLoader* loader);

// The client's one display, set by the game device while it has one.
extern DisplayLoader* g_pDisplay;
