/*
 * Shares picture files between users and keeps their cells as display surfaces only while they are
 * in use. A handle takes its reference through GetPicture; its size, pixel and draw calls pass
 * through Load, which reads the file, makes missing surfaces and stamps the current frame number.
 * PictureFrameTick advances that number and lets idle pictures give surfaces back within one
 * budget for the whole list. The list, counters, mouse position and display are plain globals with
 * no locking, and a display must be set before Load can make surfaces.
 */
#include "ui/widget/ui_picture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "display/include/display.h"
#include "platform/fs.h"
#include "platform/winmsg.h"
#include "ui/widget/ui_hooks.h"

namespace {

// More idle frames than this and a picture starts giving surfaces back.
constexpr int32_t kIdleFrames = 100;
// Surfaces the whole cache gives back per frame.
constexpr int32_t kReleasesPerFrame = 1;

// Removal leaves a null slot that GetPicture fills again, so the other pictures keep their index
// and loops over the list must test for null.
std::vector<UiPicture*> g_pictures;
int32_t g_frameCounter = 0;
int32_t g_releasedThisFrame = 0;
int g_mouseX = 0, g_mouseY = 0;
IDisplay* g_display = nullptr;

uint32_t PixelToArgb(const Image* image, int x, int y) {
    switch (image->format) {
        case kImage1555: {
            uint16_t p = Pixel16(image, x, y);
            uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
            uint32_t a = (p & 0x8000) ? 255 : 0;
            // The top bits are repeated at the bottom so that 5 bits cover the full range: 31
            // gives 248 | 7 = 255, 16 gives 128 | 4 = 132.
            return a << 24 | (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
        }
        case kImage4444: {
            uint16_t p = Pixel16(image, x, y);
            uint32_t a = p >> 12, r = (p >> 8) & 15, g = (p >> 4) & 15, b = p & 15;
            return (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | b * 17;
        }
        case kImage8888:
            return Pixel32(image, x, y);
        default:
            return 0;
    }
}

}  // namespace

// ---- UiPicture ------------------------------------------------------------------

UiPicture::~UiPicture() { ReleaseSurfaces(); }

void UiPicture::ReleaseSurfaces() {
    complete_ = false;
    for (int32_t& s : surfaces_) {
        if (s > 0 && g_display) g_display->ReleaseSurface(s);
        s = -1;
    }
    surfaces_.clear();
    FreeSpriteSet(spriteSet_);
}

// Even a size query comes through here, and the stamp is what holds off IdleCheck. Only entries
// still at -1 are filled, so a picture that is half given back is completed without reading its
// file again.
int UiPicture::Load() {
    lastUsedFrame_ = g_frameCounter;
    if (complete_ && spriteSet_) return 1;
    if (!spriteSet_) {
        spriteSet_ = LoadSpriteSet(name_);
        if (!spriteSet_) return -1;
    }
    const SpriteSet& s = *spriteSet_;
    cellWidth_ = s.cellWidth;
    cellHeight_ = s.cellHeight;
    width_ = s.totalWidth;
    height_ = s.totalHeight;
    columns_ = s.columns;
    rows_ = s.rows;
    frameCount_ = s.frameCount;
    // Sized only when empty, because surfaces that survived a partial idle release must keep their
    // entries. 2 columns, 3 rows and 4 frames need 24.
    if (surfaces_.empty()) surfaces_.assign(static_cast<size_t>(columns_) * rows_ * frameCount_, -1);
    if (g_display) {
        complete_ = true;
        for (int f = 0; f < frameCount_; ++f)
            for (int r = 0; r < rows_; ++r)
                for (int c = 0; c < columns_; ++c) {
                    int32_t& surface = surfaces_[s.PieceIndex(f, r, c)];
                    if (surface != -1) continue;
                    const Image* piece = s.GetPiece(f, r, c);
                    if (piece) surface = g_display->CreateSurfaceFromImage(piece);
                    if (surface <= 0) complete_ = false;
                }
    }
    // Refilled cells may lie before the cursor, so the next idle release has to start from the
    // first entry.
    releaseCursor_ = 0;
    return 1;
}

// An idle picture goes on giving back on later ticks until it is empty or used again. Last used at
// frame 50, it starts at frame 151, since 150 - 50 is not above 100. An entry without a surface
// uses up budget too.
bool UiPicture::IdleCheck() {
    if (!spriteSet_ || g_releasedThisFrame >= kReleasesPerFrame) return false;
    if (g_frameCounter - lastUsedFrame_ <= kIdleFrames) return false;
    bool released = false;
    // Without this, Load would return early and leave the released cells undrawn.
    complete_ = false;
    while (g_releasedThisFrame < kReleasesPerFrame && releaseCursor_ < static_cast<int32_t>(surfaces_.size())) {
        int32_t& s = surfaces_[releaseCursor_++];
        if (s > 0 && g_display) g_display->ReleaseSurface(s);
        s = -1;
        ++g_releasedThisFrame;
        released = true;
    }
    if (releaseCursor_ >= static_cast<int32_t>(surfaces_.size())) {
        surfaces_.clear();
        FreeSpriteSet(spriteSet_);
        releaseCursor_ = 0;
    }
    return released;
}

// Names are compared exactly, so two spellings of one file give two pictures. The file is not read
// here; a bad name shows up only in Load.
UiPicture* GetPicture(const std::string& name) {
    size_t freeIndex = g_pictures.size();
    for (size_t i = 0; i < g_pictures.size(); ++i) {
        UiPicture* p = g_pictures[i];
        if (p && p->GetName() == name) {
            p->AddRef();
            return p;
        }
        if (!p && freeIndex == g_pictures.size()) freeIndex = i;
    }
    auto* picture = new UiPicture(name);  // the list's slot holds the first reference
    if (freeIndex < g_pictures.size())
        g_pictures[freeIndex] = picture;
    else
        g_pictures.push_back(picture);
    return picture;
}

void RemovePicture(UiPicture* picture) {
    if (!picture) return;
    if (picture->GetRefCount() >= 2) {
        picture->Release();
        return;
    }
    // The caller holds the last reference here. The slot must be cleared before Release, or the
    // next tick would follow a dangling pointer.
    for (auto& slot : g_pictures)
        if (slot == picture) slot = nullptr;
    picture->Release();
}

// ---- handles --------------------------------------------------------------------

PictureHandle::PictureHandle(const std::string& name, int32_t flags) : picture_(GetPicture(name)), flags_(flags) {
    if (flags_ & kLoadNow) picture_->Load();
}

PictureHandle::~PictureHandle() { RemovePicture(picture_); }

// Asking for a size counts as a use and restarts the idle time. A failed load gives 0, which makes
// Contains false for every point.
int PictureHandle::GetWidth() const { return picture_->Load() < 0 ? 0 : picture_->GetWidth(); }
int PictureHandle::GetHeight() const { return picture_->Load() < 0 ? 0 : picture_->GetHeight(); }
int PictureHandle::GetFrameCount() const { return picture_->Load() < 0 ? 0 : picture_->GetFrameCount(); }

bool PictureHandle::Contains(int x, int y) const {
    return x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
}

uint32_t PictureHandle::GetPixel(int x, int y, int frame) const {
    if (picture_->Load() < 0 || !Contains(x, y)) return 0;
    const SpriteSet* s = picture_->GetSpriteSet();
    if (!s || s->cellWidth <= 0 || s->cellHeight <= 0 || frame < 0) return 0;
    if (frame >= s->frameCount) frame = s->frameCount - 1;
    if (frame < 0) return 0;
    // Division finds the cell and the remainder the pixel inside it: with 64 x 64 cells, (70, 10)
    // is pixel (6, 10) of row 0, column 1.
    const Image* piece = s->GetPiece(frame, y / s->cellHeight, x / s->cellWidth);
    if (!piece) return 0;
    int px = x % s->cellWidth, py = y % s->cellHeight;
    if (px >= piece->width || py >= piece->height) return 0;
    return PixelToArgb(piece, px, py);
}

void PictureHandle::DrawPicture(int x, int y, int frame, unsigned flags, unsigned colour) const {
    if (frame < 0 || picture_->Load() < 0 || !g_display) return;
    const UiPicture& p = *picture_;
    if (p.GetFrameCount() <= 0) return;
    if (frame > p.GetFrameCount() - 1) frame = p.GetFrameCount() - 1;
    const auto& surfaces = p.GetSurfaces();
    for (int i = 0; i < p.GetRows(); ++i)
        for (int j = 0; j < p.GetColumns(); ++j) {
            // Has to give the same place as PieceIndex in Load. With 2 columns and 3 rows, column
            // 1 of row 2 in frame 1 is 1 + 2 * (2 + 3) = 11.
            size_t index = static_cast<size_t>(j) + p.GetColumns() * (i + static_cast<size_t>(p.GetRows()) * frame);
            if (index >= surfaces.size() || surfaces[index] <= 0) continue;
            g_display->DrawSurface(x + j * p.GetCellWidth(), y + i * p.GetCellHeight(), surfaces[index], flags,
                                   colour);
        }
}

void AnimatedPicture::Advance(float seconds) {
    elapsed_ += seconds;
    if (step_ > 0 && elapsed_ >= step_) elapsed_ = std::fmod(elapsed_, step_);
}

// Splits the frames into idle, left-button and right-button runs; left wins when both are held.
// With 10 frames, holdFrame_ 4 and rightFrame_ 7 the runs are 0-3, 4-6 and 7-9. With both at 0,
// every state plays all frames.
int AnimatedPicture::CurrentFrame(bool leftHeld, bool rightHeld) const {
    int n = GetFrameCount();
    if (n <= 0) return -1;
    int hold = holdFrame_;
    int right = rightFrame_ < hold ? hold : rightFrame_;
    int first = 0, last = n - 1;
    if (leftHeld) {
        first = hold;
        last = right > hold ? right - 1 : n - 1;
    } else if (rightHeld) {
        first = right;
        last = n - 1;
    } else {
        last = hold > 0 ? hold - 1 : (right > hold ? right - 1 : n - 1);
    }
    int count = last - first + 1;
    if (count < 1) count = 1;
    int step = 0;
    if (step_ > 0) {
        // In a run of 3 frames, 0.5 of a 0.8 second cycle gives 1.875, so the second frame. The
        // range test keeps the cast to int defined, and the modulo keeps the step inside the run.
        double t = count * static_cast<double>(elapsed_) / step_;
        if (t > 0 && t < 2147483647.0) step = static_cast<int>(t) % count;
    }
    int frame = first + step;
    if (frame < 0) frame = 0;
    if (frame > n - 1) frame = n - 1;
    return frame;
}

void AnimatedPicture::DrawAtMouse() const {
    int frame = CurrentFrame(UiKeyHeld(static_cast<int>(VK_LBUTTON)), UiKeyHeld(static_cast<int>(VK_RBUTTON)));
    if (frame < 0) return;
    DrawPicture(g_mouseX - hotspotX_, g_mouseY - hotspotY_, frame, 0, kNoTint);
}

// ---- cache-wide ------------------------------------------------------------------

void SetPictureDisplay(IDisplay* display) { g_display = display; }
IDisplay* GetPictureDisplay() { return g_display; }

void PictureFrameTick() {
    ++g_frameCounter;
    g_releasedThisFrame = 0;
    // Pictures early in the list are served first; later ones wait until the budget is left over
    // for them.
    for (UiPicture* p : g_pictures)
        if (p) p->IdleCheck();
}

const std::vector<UiPicture*>& GetPictureList() { return g_pictures; }

void SetUiMousePosition(int x, int y) {
    g_mouseX = x;
    g_mouseY = y;
}
void GetUiMousePosition(int& x, int& y) {
    x = g_mouseX;
    y = g_mouseY;
}

namespace {
// Content pictures are named with their folders ("res\\uires\\a.gsa"), found
// under the dump folder with either separator; only an absolute name or a
// parent step could leave it, and those are listed but never deleted.
bool StaysInsideFolder(const std::string& name) {
    const std::string path = platform::NormalizeSeparators(name);
    if (path.empty() || path[0] == '/' || (path.size() > 1 && path[1] == ':')) return false;
    // Each part between slashes is compared whole, so "a/../b" is refused while "a..b" passes.
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (path.compare(at, end - at, "..") == 0 && end - at == 2) return false;
        at = end + 1;
    }
    return true;
}
}  // namespace

void DumpPictures(const char* directory) {
    if (!directory || !*directory) return;
    std::string dir = directory;
    if (!platform::IsDirectory(dir)) {
        LogError("DumpPictures: cannot open folder %s", directory);
        return;
    }
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    std::string listPath = dir + "dump.txt";
    FILE* list = std::fopen(listPath.c_str(), "w+");
    if (!list) {
        LogError("DumpPictures: cannot write %s", listPath.c_str());
        return;
    }
    for (size_t i = 0; i < g_pictures.size(); ++i) {
        const UiPicture* p = g_pictures[i];
        if (!p) continue;
        const std::string& name = p->GetName();
        std::string path;
        const bool found = StaysInsideFolder(name) && platform::ResolvePath(dir + name, &path) &&
                           platform::IsRegularFile(path);
        if (found)
            std::fprintf(list, "%d:%s\n", static_cast<int>(i), name.c_str());
        else
            std::fprintf(list, "%d:%s-------------not found!\n", static_cast<int>(i), name.c_str());
        // The line is written out before its file is deleted, so the list still names the file if
        // the program stops in between.
        std::fflush(list);
        if (found) platform::DeleteFile(path);
    }
    std::fclose(list);
}
