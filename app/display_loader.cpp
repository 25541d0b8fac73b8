/*
 * Loads one of the display libraries at run time and passes drawing calls on to the display object
 * it creates. The factories build a DisplayLoader and call Load, which opens the library, sets its
 * log sink, creates the display and looks up the optional shadowed text function; the destructor
 * undoes this in reverse. Attach instead puts the loader in front of a display made elsewhere.
 * Most methods only forward and give a fixed answer while there is no display. The clip stack is
 * kept here, on top of the display's single clip rectangle, so each push needs its own pop.
 */
#include "app/display_loader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "display/include/exports.h"
#include "platform/dynlib.h"
#include "core/log.h"
#include "core/text_util.h"

// The factories and the destructor do not touch this pointer, so destroying a loader does not
// reset it.
DisplayLoader* g_pDisplay = nullptr;

// Gives the area two clips share. For 0,0 100x100 and 50,20 100x50 the right edges are 100 and 150
// and the bottoms 100 and 70, so the result is 50,20 50x50. The enabled flag depends on the branch
// taken, so a caller that needs a certain value sets it afterwards.
ClipState IntersectClipState(const ClipState& a, const ClipState& b) {
    // Edges are summed in 64 bits, because x + width can exceed the 32-bit range for very large
    // rectangles.
    const int64_t ar = int64_t(a.x) + a.width, ab = int64_t(a.y) + a.height;
    const int64_t br = int64_t(b.x) + b.width, bb = int64_t(b.y) + b.height;
    // Rectangles that merely touch share no pixel and count as apart; the result is then a default
    // ClipState.
    if (br <= a.x || bb <= a.y || ar <= b.x || ab <= b.y) return ClipState{};
    // When one rectangle lies inside the other, the inner one is returned whole, including its own
    // enabled flag.
    if (a.x >= b.x && a.y >= b.y && ar <= br && ab <= bb) return a;
    if (b.x >= a.x && b.y >= a.y && br <= ar && bb <= ab) return b;
    ClipState r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    r.width = int32_t(std::min(ar, br) - r.x);
    r.height = int32_t(std::min(ab, bb) - r.y);
    r.enabled = false;
    return r;
}

namespace {

// Where a display library's own lines go: the client log, marked as the
// library's.
void DisplayLibraryLog(const char* line) { LogError("display: %s", line ? line : ""); }

}  // namespace

DisplayLoader::DisplayLoader() = default;

// The display is destroyed while its library's code is still mapped, then the sink is cleared, and
// only then is the library closed; closing earlier would leave these calls pointing into unmapped
// code. A display that came through Attach, with no library opened here, belongs to its maker and
// is not destroyed.
DisplayLoader::~DisplayLoader() {
    if (module_ && module_->IsOpen()) {
        const auto& names = DisplayLibraryForType(type_);
        if (auto destroy = module_->Function<DestroyDisplayFunc>(names.destroy)) destroy(display_);
        if (auto setSink = module_->Function<SetDisplayLogSinkFunc>(kSetDisplayLogSinkName)) setSink(nullptr);
        module_->Close();
    }
    display_ = nullptr;
}

// Loads the library of the given type from folder, or from the program's own folder when that is
// empty. On false, Error() holds the reason.
bool DisplayLoader::Load(int type, const std::string& folder) {
    // Kept for the destructor, which needs the same type to find the matching destroy function.
    type_ = type;
    const auto& names = DisplayLibraryForType(type);
    std::string dir = folder;
    if (dir.empty()) {
        char exeDir[256];
        GetModuleDir(exeDir, sizeof exeDir);
        dir = exeDir;
    }
    if (!dir.empty() && dir.back() != '/') dir += '/';
    module_ = std::make_unique<platform::DynamicLibrary>();
    if (!module_->Open(dir + names.file)) {
        error_ = module_->Error();
        return false;
    }
    // The library's own failures (font sheets, font list, window set-up) must
    // reach the client log, so its sink is set before anything else runs.
    if (auto setSink = module_->Function<SetDisplayLogSinkFunc>(kSetDisplayLogSinkName))
        setSink(DisplayLibraryLog);
    else
        LogMessage("display: %s has no log sink; its own reports go to stderr", names.file);
    auto create = module_->Function<CreateDisplayFunc>(names.create);
    if (!create) {
        error_ = module_->Error();
        return false;  // the module stays loaded; the destructor frees it
    }
    display_ = create();
    if (!display_) error_ = std::string(names.create) + " returned none";
    // Must follow the assignment of display_, since the lookup is skipped while there is no
    // display.
    FindExtensions(module_.get());
    return display_ != nullptr;
}

// Borrows a display and takes no ownership of it or of the library. The library must stay loaded
// while the loader is used, because the optional function pointer leads into it.
void DisplayLoader::Attach(IDisplay* display, platform::DynamicLibrary* library) {
    display_ = display;
    FindExtensions(display ? library : nullptr);
}

void DisplayLoader::FindExtensions(platform::DynamicLibrary* library) {
    // Cleared first, so a pointer from a previously used library cannot survive a change of
    // display.
    shadowedTextBox_ = nullptr;
    if (library && library->IsOpen() && display_)
        shadowedTextBox_ = library->Function<DrawShadowedTextBoxFunc>(kDrawShadowedTextBoxName);
}

// ---- clip stack ----

ClipState DisplayLoader::GetClipState() {
    ClipState s;
    GetClipRect(&s.x, &s.y, &s.width, &s.height);
    s.enabled = IsClipEnabled();
    return s;
}

void DisplayLoader::SetClipState(const ClipState& state) {
    SetClipRect(state.x, state.y, state.width, state.height);
    EnableClip(state.enabled);
}

void DisplayLoader::PushClipState() { clipStack_.push_back(GetClipState()); }

void DisplayLoader::PopClipState() {
    // An unpaired pop leaves the clip as it is.
    if (clipStack_.empty()) return;
    // Copied before pop_back, which would invalidate a reference to the top entry.
    const ClipState top = clipStack_.back();
    clipStack_.pop_back();
    SetClipState(top);
}

// Narrows the clip for nested drawing. The state before the change goes on the stack, so the
// matching PopClipState brings back both the rectangle and the flag. Inside a clip of 0,0 100x100,
// pushing 80,80 50x50 leaves 80,80 20x20.
void DisplayLoader::PushClipRect(int x, int y, int width, int height) {
    const ClipState current = GetClipState();
    clipStack_.push_back(current);
    // The current rectangle limits the new one whether or not clipping is switched on at the
    // moment.
    ClipState r = IntersectClipState(ClipState{x, y, width, height, false}, current);
    // Set by hand because the intersection may return the flag as false. With no overlap the clip
    // is therefore an enabled rectangle of zero size.
    r.enabled = true;
    SetClipState(r);
}

// ---- forwarding ----
// Without a display every operation answers like a display that has nothing.

#define FORWARD(def, call) return display_ ? display_->call : def
// Ends without a semicolon so that the one at the point of use completes the statement. The commas
// of a forwarded call sit inside its own parentheses, so the whole call counts as a single macro
// argument.
#define FORWARD_VOID(call) \
    if (display_) display_->call

int DisplayLoader::IsWindowed() { FORWARD(0, IsWindowed()); }
int16_t DisplayLoader::GetWidth() { FORWARD(0, GetWidth()); }
int16_t DisplayLoader::GetHeight() { FORWARD(0, GetHeight()); }
// The two window set-up calls answer -1 without a display, where the other integer calls answer 0.
int DisplayLoader::InitFullscreen(NativeWindow w, int r) { FORWARD(-1, InitFullscreen(w, r)); }
int DisplayLoader::InitWindowed(NativeWindow w, int r) { FORWARD(-1, InitWindowed(w, r)); }
int DisplayLoader::UpdateBounds() { FORWARD(0, UpdateBounds()); }
int DisplayLoader::ReleaseResources() { FORWARD(0, ReleaseResources()); }
int DisplayLoader::RestoreResources() { FORWARD(0, RestoreResources()); }
int DisplayLoader::Clear(unsigned rgb) { FORWARD(0, Clear(rgb)); }
int DisplayLoader::Present() { FORWARD(0, Present()); }
int DisplayLoader::CreateSurfaceFromImage(const Image* image) { FORWARD(0, CreateSurfaceFromImage(image)); }
int DisplayLoader::CreateDeferredSurface(Image* image) { FORWARD(0, CreateDeferredSurface(image)); }
int DisplayLoader::CreateSurface(int w, int h, int f) { FORWARD(0, CreateSurface(w, h, f)); }
void DisplayLoader::UpdateSurface(int s, int x, int y, const Image* image) { FORWARD_VOID(UpdateSurface(s, x, y, image)); }
int DisplayLoader::ReleaseSurface(int s) { FORWARD(0, ReleaseSurface(s)); }
int DisplayLoader::GetSurfaceWidth(int s) { FORWARD(0, GetSurfaceWidth(s)); }
int DisplayLoader::GetSurfaceHeight(int s) { FORWARD(0, GetSurfaceHeight(s)); }
int DisplayLoader::DrawSurface(int x, int y, int s, unsigned f, unsigned c) { FORWARD(0, DrawSurface(x, y, s, f, c)); }
void DisplayLoader::SetPivot(float x, float y) { FORWARD_VOID(SetPivot(x, y)); }
void DisplayLoader::SetScale(float sx, float sy) { FORWARD_VOID(SetScale(sx, sy)); }
void DisplayLoader::SetRotation(float d) { FORWARD_VOID(SetRotation(d)); }
int DisplayLoader::GrabScreenSurface(int x, int y, int w, int h) { FORWARD(0, GrabScreenSurface(x, y, w, h)); }
Image* DisplayLoader::GrabScreenImage(int x, int y, int w, int h) { FORWARD(nullptr, GrabScreenImage(x, y, w, h)); }
// Does nothing even when a display is present; the call is not forwarded.
void DisplayLoader::ReservedOp(int, int, int) {}
bool DisplayLoader::SetTextureFilter(bool linear) { FORWARD(false, SetTextureFilter(linear)); }
void DisplayLoader::SetClipRect(int x, int y, int w, int h) { FORWARD_VOID(SetClipRect(x, y, w, h)); }
// Written out instead of using the macro because the outputs must be filled either way:
// GetClipState reads them right after the call. All four pointers must be valid.
void DisplayLoader::GetClipRect(int* x, int* y, int* w, int* h) {
    if (display_) {
        display_->GetClipRect(x, y, w, h);
        return;
    }
    *x = *y = *w = *h = 0;
}
void DisplayLoader::EnableClip(bool on) { FORWARD_VOID(EnableClip(on)); }
bool DisplayLoader::IsClipEnabled() { FORWARD(false, IsClipEnabled()); }
void DisplayLoader::SetTextureTileSize(int size) { FORWARD_VOID(SetTextureTileSize(size)); }
void DisplayLoader::DrawPixel(int x, int y, unsigned c) { FORWARD_VOID(DrawPixel(x, y, c)); }
void DisplayLoader::DrawLine(int x1, int y1, int x2, int y2, unsigned c) { FORWARD_VOID(DrawLine(x1, y1, x2, y2, c)); }
void DisplayLoader::DrawPolygonShaded(int n, const float* p, const unsigned* c) { FORWARD_VOID(DrawPolygonShaded(n, p, c)); }
void DisplayLoader::DrawPolygon(int n, const float* p, unsigned c) { FORWARD_VOID(DrawPolygon(n, p, c)); }
void DisplayLoader::FillRect(int x, int y, int w, int h, unsigned c) { FORWARD_VOID(FillRect(x, y, w, h, c)); }
void DisplayLoader::FillRectGradient(int x, int y, int w, int h, unsigned c1, unsigned c2, unsigned c3, unsigned c4) {
    FORWARD_VOID(FillRectGradient(x, y, w, h, c1, c2, c3, c4));
}
void DisplayLoader::DrawRect(int x, int y, int w, int h, unsigned c) { FORWARD_VOID(DrawRect(x, y, w, h, c)); }
int DisplayLoader::DrawText(int x, int y, const char* t, unsigned c, int size, unsigned f) {
    FORWARD(0, DrawText(x, y, t, c, size, f));
}
// Only an empty string is stopped here; a null pointer is still passed on to the display.
int DisplayLoader::DrawTextBox(int x, int y, int w, int h, const char* t, int size, int ls, unsigned c, unsigned f) {
    // An empty box draws nothing: the HP bars ride on hundreds a frame.
    if (t && !*t) return 0;
    FORWARD(0, DrawTextBox(x, y, w, h, t, size, ls, c, f));
}
void DisplayLoader::DrawCodedTextBox(int x, int y, int w, int h, const char* t, int size, int ls, unsigned f) {
    FORWARD_VOID(DrawCodedTextBox(x, y, w, h, t, size, ls, f));
}
unsigned DisplayLoader::SetPaletteColor(int i, unsigned c) { FORWARD(0u, SetPaletteColor(i, c)); }
int DisplayLoader::SetFont(int font) { FORWARD(0, SetFont(font)); }
void DisplayLoader::ParseTextCodes(const char* s, char* t) { FORWARD_VOID(ParseTextCodes(s, t)); }
// Without a display the result is 0 and *w and *h are not written, unlike in GetClipRect, so
// callers should set them beforehand.
int DisplayLoader::GetTextExtent(const char* t, int size, int ls, int* w, int* h) {
    FORWARD(0, GetTextExtent(t, size, ls, w, h));
}
int DisplayLoader::WrapText(const char* t, int w, int size, int ls) { FORWARD(0, WrapText(t, w, size, ls)); }
unsigned DisplayLoader::GetPaletteColor(int i) { FORWARD(0u, GetPaletteColor(i)); }
int DisplayLoader::DrawImage(int x, int y, const Image* image) { FORWARD(0, DrawImage(x, y, image)); }
int DisplayLoader::CreateRotatedSurface(const Image* image, int d, int a, int b) {
    FORWARD(0, CreateRotatedSurface(image, d, a, b));
}
int DisplayLoader::CreateScaledSurface(const Image* image, float sx, float sy) {
    FORWARD(0, CreateScaledSurface(image, sx, sy));
}
bool DisplayLoader::SaveSurface(int s, const char* path) { FORWARD(false, SaveSurface(s, path)); }

void DisplayLoader::DrawTextFormat(int x, int y, int size, unsigned colour, const char* format, ...) {
    if (!display_ || !format) return;
    // The library gets finished text: a caller's format and arguments never
    // cross the library boundary, so a '%' in the text cannot read stray memory.
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 bytes is cut, and vsnprintf still ends it with a zero. Passing the result
    // through "%s" makes a finished text such as "50%" appear literally instead of being read as a
    // format again.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    display_->DrawTextFormat(x, y, size, colour, "%s", text);
}

int DisplayLoader::DrawShadowedTextBox(int x, int y, int w, int h, const char* t, int size, int ls, unsigned c,
                                       unsigned shadow, unsigned f) {
    if (!display_) return 0;
    // The library function receives the real display, not this loader, and does shadow and text in
    // one call.
    if (shadowedTextBox_) return shadowedTextBox_(display_, x, y, w, h, t, size, ls, c, shadow, f);
    // Without that function the shadow is drawn first, one pixel right and down, so that the text
    // covers it. The result is that of the text, not of the shadow.
    DrawTextBox(x + 1, y + 1, w, h, t, size, ls, shadow, f);
    return DrawTextBox(x, y, w, h, t, size, ls, c, f);
}

#undef FORWARD
#undef FORWARD_VOID

// ---- factories ----

namespace {

// Returns a loader that the caller owns and must give back to a destroy function, or null on
// failure.
DisplayLoader* CreateLoader(int type, const std::string& folder) {
    auto loader = std::make_unique<DisplayLoader>();
    if (!loader->Load(type, folder)) {
        // The caller ends the program with a box that cannot say why.
        LogError("display: %s could not be loaded: %s", DisplayLibraryForType(type).file, loader->Error().c_str());
        // The unique_ptr deletes the failed loader here, and its destructor closes a library that
        // was already opened. The error text is logged first because it goes with the loader.
        return nullptr;
    }
    return loader.release();
}

// The local unique_ptr takes ownership and deletes the loader on return; null is allowed and does
// nothing.
void DestroyLoader(DisplayLoader* loader) { std::unique_ptr<DisplayLoader> owned(loader); }

}  // namespace

// The three factories differ only in the type number, which selects the library file and its
// create and destroy names in DisplayLibraryForType.
DisplayLoader* CreateKestrixDisplay(const std::string& folder) { return CreateLoader(0, folder); }
DisplayLoader* CreateOsprixDisplay(const std::string& folder) { return CreateLoader(1, folder); }
DisplayLoader* CreateMerlixDisplay(const std::string& folder) { return CreateLoader(2, folder); }
// The destroy functions are alike because the loader remembers its own type, so the right library
// function is called through whichever of them is used.
void DestroyKestrixDisplay(DisplayLoader* loader) { DestroyLoader(loader); }
void DestroyOsprixDisplay(DisplayLoader* loader) { DestroyLoader(loader); }
void DestroyMerlixDisplay(DisplayLoader* loader) { DestroyLoader(loader); }
