/*
 * A display that draws nothing and remembers what it was asked to do, so tests can check drawing
 * without a GPU. Two records grow side by side: calls takes the names of the methods called, and
 * log also takes arguments for those where they matter. Clip rectangle, surface sizes and palette
 * are really kept, so code that reads them back gets consistent answers, while most other methods
 * return fixed values. InitWindowed sets the screen size that later clipping starts from and
 * returns the result chosen for this object.
 */
#include "tests/app/display/testdisplay/recording_display.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "display/include/screen_sizes.h"

#define REC(name) calls.push_back(name)
// The last field of a Call is its text. It starts empty, and the text methods fill it in
// afterwards through log.back().
#define LOG(name, ...) log.push_back(Call{name, {__VA_ARGS__}, {}})

// Returns copies in the order the calls were made; an operation that was never logged gives an
// empty list.
std::vector<RecordingDisplay::Call> RecordingDisplay::Calls(const std::string& op) const {
    std::vector<Call> out;
    for (const auto& c : log)
        if (c.op == op) out.push_back(c);
    return out;
}

void RecordingDisplay::PushClipState() {
    REC("PushClipState");
    LOG("PushClipState");
    // The saved entry holds the on/off flag as well as the rectangle, so a later pop can also
    // switch clipping off again.
    clipStack.push_back(CurrentClip());
    // The deepest nesting is kept and popping does not lower it, so it can be checked after
    // drawing has finished.
    if (clipStack.size() > maxClipDepth) maxClipDepth = clipStack.size();
}

void RecordingDisplay::PopClipState() {
    REC("PopClipState");
    LOG("PopClipState");
    // A pop without a matching push is still recorded but leaves the clip as it is.
    if (clipStack.empty()) return;
    Clip c = clipStack.back();
    clipStack.pop_back();
    clipX_ = c.x;
    clipY_ = c.y;
    clipW_ = c.w;
    clipH_ = c.h;
    clipOn_ = c.on;
}

void RecordingDisplay::PushClipRect(int x, int y, int w, int h) {
    REC("PushClipRect");
    LOG("PushClipRect", x, y, w, h);
    // The old clip is saved before it is narrowed, so one PopClipState undoes this call.
    clipStack.push_back(CurrentClip());
    if (clipStack.size() > maxClipDepth) maxClipDepth = clipStack.size();
    // Intersect with the current clip (the whole screen while clipping is off).
    int cx = clipOn_ ? clipX_ : 0, cy = clipOn_ ? clipY_ : 0;
    int cw = clipOn_ ? clipW_ : width_, ch = clipOn_ ? clipH_ : height_;
    // The new clip is the overlap of both rectangles. With clipping off on an 800x600 screen,
    // pushing 700, 500, 200, 200 gives left 700, top 500, right min(900, 800) = 800 and bottom
    // min(700, 600) = 600, so a clip of 100x100 remains.
    int64_t l = x > cx ? x : cx, t = y > cy ? y : cy;
    // The sums are made in 64 bits, since x + w can exceed the range of int when a caller passes a
    // huge rectangle.
    int64_t r = int64_t{x} + w < int64_t{cx} + cw ? int64_t{x} + w : int64_t{cx} + cw;
    int64_t b = int64_t{y} + h < int64_t{cy} + ch ? int64_t{y} + h : int64_t{cy} + ch;
    // Rectangles that merely touch count as no overlap. The clip becomes empty but stays on, which
    // means nothing is visible; switching it off would mean the whole screen.
    if (r <= l || b <= t) {
        clipX_ = clipY_ = clipW_ = clipH_ = 0;
    } else {
        clipX_ = static_cast<int>(l);
        clipY_ = static_cast<int>(t);
        clipW_ = static_cast<int>(r - l);
        clipH_ = static_cast<int>(b - t);
    }
    clipOn_ = true;
}

int RecordingDisplay::IsWindowed() { REC("IsWindowed"); return 1; }
int16_t RecordingDisplay::GetWidth() { REC("GetWidth"); return width_; }
int16_t RecordingDisplay::GetHeight() { REC("GetHeight"); return height_; }
// This goes through InitWindowed, so calls receives both names.
int RecordingDisplay::InitFullscreen(NativeWindow w, int r) { REC("InitFullscreen"); return InitWindowed(w, r); }
int RecordingDisplay::InitWindowed(NativeWindow w, int r) {
    REC("InitWindowed");
    window = w;
    resolution = r;
    // An index outside the size table leaves the old size in place instead of reading past the
    // table.
    if (IsScreenType(r)) {
        width_ = int16_t(kScreenSizes[r].width);
        height_ = int16_t(kScreenSizes[r].height);
        // The clip takes the size of the new screen; its position and its on/off flag are not
        // touched.
        clipW_ = width_;
        clipH_ = height_;
    }
    // A result other than 0 means failure, and the reason is passed on only if a log function was
    // set. Window and size have been stored by then, even for a failing start.
    if (initResult_ != 0 && failureLog_) failureLog_(failureLine_);
    return initResult_;
}
int RecordingDisplay::UpdateBounds() { REC("UpdateBounds"); return 0; }
int RecordingDisplay::ReleaseResources() { REC("ReleaseResources"); return 0; }
int RecordingDisplay::RestoreResources() { REC("RestoreResources"); return 0; }
int RecordingDisplay::Clear(unsigned) { REC("Clear"); return 0; }
int RecordingDisplay::Present() { REC("Present"); return 0; }
int RecordingDisplay::CreateSurfaceFromImage(const Image* image) {
    REC("CreateSurfaceFromImage");
    // A null image gives handle 0 and no log entry, though the call still appears in calls.
    if (!image) return 0;
    int handle = nextSurface++;
    // Only the size is kept, not the image, so the surface does not depend on the image living on.
    surfaces[handle] = {image->width, image->height};
    LOG("CreateSurfaceFromImage", handle, image->width, image->height);
    return handle;
}
int RecordingDisplay::CreateDeferredSurface(Image*) { REC("CreateDeferredSurface"); return 2; }
int RecordingDisplay::CreateSurface(int, int, int) { REC("CreateSurface"); return 3; }
void RecordingDisplay::UpdateSurface(int, int, int, const Image*) { REC("UpdateSurface"); }
int RecordingDisplay::ReleaseSurface(int s) {
    REC("ReleaseSurface");
    LOG("ReleaseSurface", s);
    // Releasing an unknown handle does nothing here; a released one falls back to the made-up
    // sizes below.
    surfaces.erase(s);
    return 0;
}
int RecordingDisplay::GetSurfaceWidth(int s) {
    REC("GetSurfaceWidth");
    auto it = surfaces.find(s);
    // A handle that was not made from an image gets a size derived from its number: surface 3 is
    // 30 wide and 60 high. Tests can thus use a bare number and still tell surfaces apart.
    return it != surfaces.end() ? it->second.first : s * 10;
}
int RecordingDisplay::GetSurfaceHeight(int s) {
    REC("GetSurfaceHeight");
    auto it = surfaces.find(s);
    return it != surfaces.end() ? it->second.second : s * 20;
}
int RecordingDisplay::DrawSurface(int x, int y, int s, unsigned flags, unsigned colour) {
    REC("DrawSurface");
    LOG("DrawSurface", x, y, s, flags, colour);
    return 0;
}
void RecordingDisplay::SetPivot(float, float) { REC("SetPivot"); }
void RecordingDisplay::SetScale(float, float) { REC("SetScale"); }
void RecordingDisplay::SetRotation(float) { REC("SetRotation"); }
int RecordingDisplay::GrabScreenSurface(int, int, int, int) { REC("GrabScreenSurface"); return 0; }
Image* RecordingDisplay::GrabScreenImage(int, int, int w, int h) { REC("GrabScreenImage"); return CreateImage(w, h, 0); }
void RecordingDisplay::ReservedOp(int, int, int) { REC("ReservedOp"); }
bool RecordingDisplay::SetTextureFilter(bool) { REC("SetTextureFilter"); return false; }
// Unlike PushClipRect, this replaces the rectangle as given, without intersecting it, and does not
// switch clipping on.
void RecordingDisplay::SetClipRect(int x, int y, int w, int h) {
    REC("SetClipRect");
    clipX_ = x;
    clipY_ = y;
    clipW_ = w;
    clipH_ = h;
}
void RecordingDisplay::GetClipRect(int* x, int* y, int* w, int* h) {
    REC("GetClipRect");
    *x = clipX_;
    *y = clipY_;
    *w = clipW_;
    *h = clipH_;
}
void RecordingDisplay::EnableClip(bool on) { REC("EnableClip"); clipOn_ = on; }
bool RecordingDisplay::IsClipEnabled() { REC("IsClipEnabled"); return clipOn_; }
void RecordingDisplay::SetTextureTileSize(int size) { REC("SetTextureTileSize"); tileSize = size; }
void RecordingDisplay::DrawPixel(int, int, unsigned) { REC("DrawPixel"); }
void RecordingDisplay::DrawLine(int x1, int y1, int x2, int y2, unsigned c) {
    REC("DrawLine");
    LOG("DrawLine", x1, y1, x2, y2, c);
}
void RecordingDisplay::DrawPolygonShaded(int, const float*, const unsigned*) { REC("DrawPolygonShaded"); }
void RecordingDisplay::DrawPolygon(int, const float*, unsigned) { REC("DrawPolygon"); }
void RecordingDisplay::FillRect(int x, int y, int w, int h, unsigned c) {
    REC("FillRect");
    LOG("FillRect", x, y, w, h, c);
}
void RecordingDisplay::FillRectGradient(int, int, int, int, unsigned, unsigned, unsigned, unsigned) {
    REC("FillRectGradient");
}
void RecordingDisplay::DrawRect(int x, int y, int w, int h, unsigned c) {
    REC("DrawRect");
    LOG("DrawRect", x, y, w, h, c);
}
int RecordingDisplay::DrawText(int x, int y, const char* t, unsigned c, int size, unsigned flags) {
    REC("DrawText");
    LOG("DrawText", x, y, c, size, flags);
    // The entry that LOG has just added gets the text; a null pointer is kept as an empty string,
    // because std::string cannot be built from null.
    log.back().text = t ? t : "";
    lastText = t ? t : "";
    return 0;
}
int RecordingDisplay::DrawTextBox(int x, int y, int w, int h, const char* t, int size, int spacing, unsigned c,
                                  unsigned flags) {
    REC("DrawTextBox");
    LOG("DrawTextBox", x, y, w, h, size, spacing, c, flags);
    log.back().text = t ? t : "";
    lastText = t ? t : "";
    return 0;
}
void RecordingDisplay::DrawCodedTextBox(int, int, int, int, const char*, int, int, unsigned) { REC("DrawCodedTextBox"); }
unsigned RecordingDisplay::SetPaletteColor(int i, unsigned c) {
    REC("SetPaletteColor");
    // The palette has entries 0 to 99; any other index stores nothing and returns 0, which cannot
    // be told from an old colour of 0.
    if (i < 0 || i >= 100) return 0;
    const unsigned old = palette[i];
    palette[i] = c;
    return old;
}
int RecordingDisplay::SetFont(int font) {
    REC("SetFont");
    LOG("SetFont", font);
    return 0;
}
// Codes are not interpreted: the output is the input, character for character.
void RecordingDisplay::ParseTextCodes(const char* s, char* t) { REC("ParseTextCodes"); std::strcpy(t, s); }
// Every text measures 7 by 12 whatever its length or size, so layouts in tests do not depend on
// fonts.
int RecordingDisplay::GetTextExtent(const char*, int, int, int* w, int* h) {
    REC("GetTextExtent");
    *w = 7;
    *h = 12;
    return 7;
}
int RecordingDisplay::WrapText(const char*, int, int, int) { REC("WrapText"); return 24; }
unsigned RecordingDisplay::GetPaletteColor(int i) { REC("GetPaletteColor"); return i >= 0 && i < 100 ? palette[i] : 0; }
int RecordingDisplay::DrawImage(int, int, const Image*) { REC("DrawImage"); return 0; }
int RecordingDisplay::CreateRotatedSurface(const Image*, int, int, int) { REC("CreateRotatedSurface"); return 0; }
int RecordingDisplay::CreateScaledSurface(const Image*, float, float) { REC("CreateScaledSurface"); return 0; }
bool RecordingDisplay::SaveSurface(int, const char*) { REC("SaveSurface"); return false; }
void RecordingDisplay::DrawTextFormat(int, int, int, unsigned, const char* format, ...) {
    REC("DrawTextFormat");
    // Longer results are cut to 1023 characters plus the terminator. The text goes to lastText
    // only and leaves no entry in log.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lastText = text;
}
