#pragma once
// A display that draws nothing: it keeps the clip state and screen size a
// real one keeps and records the name of every operation called, so tests can
// check what reaches a library. Built into the test display libraries too.
// It also keeps a clip stack as the program's display loader does (so code
// that draws straight to it can be checked for balanced pushes), records the
// arguments of the drawing, clipping and surface operations in log, and hands
// out a distinct handle for every surface made from an image.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "display/include/display.h"

class RecordingDisplay final : public IDisplay {
public:
    // initResult: what InitWindowed and InitFullscreen answer (-1: a back end
    // that loads but cannot start, like OpenGL without a driver).
    explicit RecordingDisplay(int initResult = 0) : initResult_(initResult) {}
    ~RecordingDisplay() = default;

    // One operation with its arguments: numbers in call order, text when the
    // operation takes one.
    struct Call {
        std::string op;
        std::vector<int64_t> args;
        std::string text;
    };
    struct Clip {
        int x, y, w, h;
        bool on;
    };

    std::vector<std::string> calls;
    std::vector<Call> log;
    std::vector<Clip> clipStack;
    size_t maxClipDepth = 0;
    // Surfaces made from images: handle -> {width, height}.
    std::map<int, std::pair<int, int>> surfaces;
    int nextSurface = 1000;

    Clip CurrentClip() const { return {clipX_, clipY_, clipW_, clipH_, clipOn_}; }
    // The log entries of one operation.
    std::vector<Call> Calls(const std::string& op) const;
    void ClearLog() {
        calls.clear();
        log.clear();
    }
    std::string lastText;
    NativeWindow window = nullptr;
    int resolution = -1;
    int tileSize = 0;
    unsigned palette[100] = {};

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
    int CreateRotatedSurface(const Image* image, int degrees, int, int) override;
    int CreateScaledSurface(const Image* image, float sx, float sy) override;
    bool SaveSurface(int surface, const char* path) override;
    void DrawTextFormat(int x, int y, int size, unsigned colour, const char* format, ...) override
        __attribute__((format(printf, 6, 7)));

    // A failed window set-up reports this line through sink, as a library does.
    void SetInitFailureLog(void (*sink)(const char*), const char* line) {
        failureLog_ = sink;
        failureLine_ = line;
    }

private:
    int initResult_;
    void (*failureLog_)(const char*) = nullptr;
    const char* failureLine_ = "";
    int clipX_ = 0, clipY_ = 0, clipW_ = 800, clipH_ = 600;
    bool clipOn_ = false;
    int16_t width_ = 800, height_ = 600;
};
