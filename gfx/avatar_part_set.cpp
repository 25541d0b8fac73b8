// Avatar part sets: shared caches, gradual loading within the frame budget,
// facing rules, geometry and frame drawing.
#include "gfx/avatar_part_set.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/avatar_id.h"
#include "core/log.h"
#include "display/include/display.h"
#include "gfx/avatar_loader.h"
#include "gfx/bitmap.h"
#include "gfx/frame_clock.h"
#include "gfx/resource_id.h"

namespace {

// Neither pointer is owned here, and both may be null. Without a loader, avatar sets stay empty
// and Load keeps returning false.
AvatarLoader* g_loader = nullptr;
// Install this before sets load. Without a display the frames are still copied and the set still
// becomes ready, but its records keep surface 0 and nothing fills them in later.
IDisplay* g_display = nullptr;

bool MissingResList(int32_t) {
    static bool noted = false;
    if (!noted) {
        noted = true;
        LogMessage("avatar resource list not available: body companions are not used");
    }
    return false;
}
// Never null, because the setter puts the fallback back when given null, so callers use it without
// a test.
AvatarResListedFn g_resListed = &MissingResList;

// Two maps keep an avatar id and a map object id with the same number apart. The pointers do not
// own the sets: Release takes a set out before deleting it.
std::map<int, AvatarPartSet*>& Cache(bool mapObject) {
    static std::map<int, AvatarPartSet*> avatars, objects;
    return mapObject ? objects : avatars;
}

int Category(int id) { return ResourceKind(uint32_t(id)); }

// Rounds to the nearest 45 degrees, then shifts by 5 so that index 0 is the facing at 135 degrees.
// Angle 0 gives 0.5 + 5, so 5; angle 135 gives 3.5 + 5 = 8.5, which wraps to 0. A negative
// remainder is lifted by 8 to stay a valid index into the eight facing boxes.
int OctantIndex(float angle) {
    int o = static_cast<int>((angle + 22.5) * 0.022222222222222223 + 5) % 8;
    return o < 0 ? o + 8 : o;
}

// Bounds of what a map object's record may ask for.
constexpr int kMaxObjectFrames = 4096;
// Limits the area, not each side: 16384 x 4096 is exactly at the bound and still passes. The
// 64-bit type keeps the comparison with a large width times height from overflowing.
constexpr int64_t kMaxObjectPixels = int64_t(8192) * 8192;

// Maps blend 0 to no flags, 1 to 0x10 and every other value to 0x30.
unsigned BlendFlags(int blend) { return blend == 0 ? 0u : blend == 1 ? 0x10u : 0x30u; }

}  // namespace

void SetAvatarPartContext(AvatarLoader* loader, IDisplay* display) {
    g_loader = loader;
    g_display = display;
}

void SetAvatarResListedCheck(AvatarResListedFn fn) { g_resListed = fn ? fn : &MissingResList; }

bool IsAvatarPartListed(int32_t id) { return g_resListed(id); }

AvatarLoader* GetAvatarPartLoader() { return g_loader; }

// Serves eight facings from five stored rows: rows 0, 1 and 2 are each used twice, once mirrored,
// while rows 3 and 4 are used once. The table is indexed by the angle rounded to 45 degrees, so 90
// gives index 2 and row 4.
AvatarFacing AvatarDirectionRowOf5(float angle) {
    static const AvatarFacing kRows[8] = {{1, true}, {0, true}, {4, false}, {0, false},
                                          {1, false}, {2, false}, {3, false}, {2, true}};
    int a = static_cast<int>((angle + 22.5) * 0.022222222222222223);
    // Angles from 337.5 upwards round to index 8, which is the same facing as 0. For example, 350
    // gives 372.5 / 45 = 8.27, so 8, and wraps to the first entry.
    if (a < 0 || a >= 8) a = 0;
    return kRows[a];
}

// Each of the two rows covers two quadrants, one of them mirrored. A boundary angle belongs to the
// lower quadrant, so exactly 90 is still mirrored row 0. Angles outside 0 to 270 all take the last
// case.
AvatarFacing AvatarDirectionRowOf2(float angle) {
    if (angle >= 0.0f && angle <= 90.0f) return {0, true};
    if (angle > 90.0f && angle <= 180.0f) return {0, false};
    if (angle > 180.0f && angle <= 270.0f) return {1, false};
    return {1, true};
}

AvatarFacing AvatarDirectionRow(float angle, int mode) {
    if (mode == 5) return AvatarDirectionRowOf5(angle);
    if (mode == 2) return AvatarDirectionRowOf2(angle);
    return {0, false};
}

int AvatarNumber(uint32_t id) {
    int c = ResourceKind(id);
    // For these kinds the low 16 bits are the number and the top byte the variant: low bits 12
    // with top byte 3 give 1203.
    if (c == 200 || c == 203 || c == 205 || c == 206 || (c >= 210 && c <= 217))
        return int(id & 0xFFFF) * 100 + int(id >> 24);
    return int(id & 0xFFFF);
}

// ---- cache ----

AvatarPartSet* FindPartSet(int id, bool mapObject) {
    auto& c = Cache(mapObject);
    auto it = c.find(id);
    return it == c.end() ? nullptr : it->second;
}

// The caller gets one reference either way and must pair it with Release. A new set already starts
// with a count of 1, so only a cached one is counted up. A new map object set still needs
// StartMapObject to learn its provider and index.
AvatarPartSet* AcquirePartSet(int id, bool mapObject) {
    if (AvatarPartSet* s = FindPartSet(id, mapObject)) {
        s->AddRef();
        return s;
    }
    auto* s = new AvatarPartSet(id, mapObject);  // owned by its reference count
    Cache(mapObject)[id] = s;
    if (!mapObject) s->SetLoadId(id);
    return s;
}

int CountPartSets(bool mapObject) { return int(Cache(mapObject).size()); }

// ---- the set ----

AvatarPartSet::AvatarPartSet(int id, bool mapObject) : id_(id), mapObject_(mapObject) {
    // Avatar sets keep the default 50 x 100 box anchored at (25, 100), so their bounds are usable
    // before loading. Map objects are placed by their top left corner instead.
    if (mapObject) anchorX_ = anchorY_ = 0;
}

AvatarPartSet::~AvatarPartSet() { Destroy(); }

// The set may be gone when this returns, so the caller must not use its pointer again.
void AvatarPartSet::Release() {
    if (--refCount_ > 0) return;
    auto& c = Cache(mapObject_);
    auto it = c.find(id_);
    // Erases only an entry that points to this very set; a set constructed outside the cache with
    // the same id must not push out the cached one.
    if (it != c.end() && it->second == this) c.erase(it);
    delete this;
}

// Gives back what the set holds at its current stage. Surfaces can only be returned while a
// display is set. Loader and provider references are held only in the two copying stages, since
// finishing or failing has already returned them; releasing them in other stages would give them
// back twice.
void AvatarPartSet::Destroy() {
    if (g_display) {
        for (auto* arr : {&frames_, &companionFrames_})
            for (AvatarFrameRecord& r : *arr) {
                if (r.surface) g_display->ReleaseSurface(r.surface);
                if (r.secondSurface) g_display->ReleaseSurface(r.secondSurface);
                r.surface = r.secondSurface = 0;
            }
    }
    bool midLoad = stage_ == LoadStage::MainFrames || stage_ == LoadStage::CompanionFrames;
    // A map object half copied still holds the map's object picture.
    if (midLoad && mapObject_ && provider_) provider_->ReleaseObject(loadId_);
    hitMask_.reset();
    // A load that started but did not finish still holds loader references.
    if (midLoad && g_loader && !mapObject_) {
        g_loader->Release(uint32_t(loadId_));
        if (companionId_ != -1) g_loader->Release(uint32_t(companionId_));
    }
    stage_ = LoadStage::NotStarted;
}

// Chooses the companion by kind: 200 pairs with 205 if the resource list has it, while 215 pairs
// with 216 and 214 with 217 if the loader can supply it. The number carries over unchanged. For
// the latter two the loader must be installed before this call, or the set stays without a
// companion.
void AvatarPartSet::SetLoadId(int id) {
    loadId_ = id;
    companionId_ = -1;
    int c = Category(id);
    int n = AvatarNumber(uint32_t(id));
    if (c == 200) {
        int comp = MakeAvatarId(205, unsigned(n));
        if (g_resListed(comp)) companionId_ = comp;
    } else if ((c == 215 || c == 214) && g_loader) {
        int comp = MakeAvatarId(c == 215 ? 216 : 217, unsigned(n));
        if (g_loader->RequestNow(uint32_t(comp))) {
            companionId_ = comp;
            // Only asked whether it exists; the load takes its own reference.
            g_loader->Release(uint32_t(comp));
        }
    }
}

// Mark 1 holds back a load that has not started, and mark 2 lets it go. An in-view mark lifts 1 to
// 2, and a later out-of-view mark cannot lower it again. A set never marked stays at 0 and loads
// freely.
void AvatarPartSet::MarkLoad(bool inView) {
    if (inView) viewMark_ = 2;
    else if (viewMark_ == 0) viewMark_ = 1;
}

// Call only while both references are held, as it returns them. The Failed stage is final: later
// Load calls return false at once instead of requesting again.
void AvatarPartSet::FailLoad(const char* why) {
    LogMessage("avatar part %08X: %s", unsigned(loadId_), why);
    g_loader->Release(uint32_t(loadId_));
    if (companionId_ != -1) g_loader->Release(uint32_t(companionId_));
    stage_ = LoadStage::Failed;
}

// Meant to be called repeatedly until it returns true. The first successful pass takes the loader
// references and reads the layout; this and later passes copy frames until the budget runs out,
// resuming at nextFrame_.
bool AvatarPartSet::Load() {
    if (ready_) return true;
    if (mapObject_) return LoadMapObject();
    if (stage_ == LoadStage::Failed) return false;
    if (!g_loader) {
        static bool noted = false;
        if (!noted) {
            noted = true;
            LogMessage("avatar loader not available: avatar parts stay empty");
        }
        return false;
    }
    LoadBudget& budget = GetLoadBudget();
    if (stage_ == LoadStage::NotStarted) {
        // Checked only before the start, so a load under way continues whatever the mark says.
        if (viewMark_ == 1) return false;
        if (!g_loader->Request(uint32_t(loadId_))) return false;
        // The main reference goes back when the companion is refused. The stage stays NotStarted,
        // so the next call tries both again, and a kept reference would pile up with each attempt.
        if (companionId_ != -1 && !g_loader->Request(uint32_t(companionId_))) {
            g_loader->Release(uint32_t(loadId_));
            return false;
        }
        const AvatarImage* image = g_loader->GetImage(uint32_t(loadId_));
        if (!image) {
            g_loader->Release(uint32_t(loadId_));
            if (companionId_ != -1) g_loader->Release(uint32_t(companionId_));
            return false;
        }
        int c = Category(loadId_);
        // Decides whether CopyFrame takes each frame's own anchor or derives it from the set's
        // anchor.
        placedByFrame_ = image->playerPart && c != 202 && c != 204;
        width_ = image->info.width;
        height_ = image->info.height;
        anchorX_ = image->info.anchorX;
        anchorY_ = image->info.anchorY;
        secondImage_ = image->secondImageFlag != 0;
        optionFlag_ = image->optionFlag != 0;
        pointCount_ = image->pointCount;
        lineStep_ = image->info.lineStep;
        // The count comes from the picture's data, so it is held between 0 and the number of line
        // heights actually present.
        int lines = std::clamp(image->info.linePointCount, 0, int(image->info.lineY.size()));
        lineX_.assign(size_t(lines), 0);
        lineY_.assign(size_t(lines), 0);
        for (int i = 0; i < lines; ++i) {
            // With a fixed step the columns are evenly spaced: a step of 30 gives 0, 30, 60.
            // Without one they come from the table, and a missing entry reads as 0.
            lineX_[size_t(i)] = lineStep_ ? lineStep_ * i
                                          : (size_t(i) < image->info.lineX.size() ? image->info.lineX[size_t(i)] : 0);
            lineY_[size_t(i)] = size_t(i) < image->info.lineY.size() ? image->info.lineY[size_t(i)] : 0;
        }
        rows_ = g_loader->GetDirectionCount(uint32_t(loadId_));
        framesPerDir_ = g_loader->GetFramesPerDirection(uint32_t(loadId_), 0);
        stage_ = LoadStage::MainFrames;
        // A picture without frames would divide by zero when drawn; it never
        // becomes ready.
        if (rows_ <= 0 || framesPerDir_ <= 0) {
            FailLoad("has no frames, never drawn");
            return false;
        }
        frames_.assign(size_t(rows_) * size_t(framesPerDir_), AvatarFrameRecord{});
        if (companionId_ != -1) {
            int fpd = g_loader->GetFramesPerDirection(uint32_t(companionId_), 0);
            // The row counts must match because DrawPart indexes the companion's frames with the
            // main row. The frames per row may differ.
            if (g_loader->GetDirectionCount(uint32_t(companionId_)) == rows_ && fpd > 0) {
                companionFramesPerDir_ = fpd;
                companionFrames_.assign(size_t(rows_) * size_t(fpd), AvatarFrameRecord{});
            } else {
                g_loader->Release(uint32_t(companionId_));
                // Clearing the id also stops the later release and the companion drawing, both of
                // which test for -1.
                companionId_ = -1;
            }
        }
        nextFrame_ = 0;
    }
    // Main and companion frames are counted apart, so any number of main
    // frames is copied in full before the companion's.
    while (stage_ != LoadStage::Complete && !budget.Exhausted()) {
        if (stage_ == LoadStage::MainFrames) {
            CopyFrame(frames_, nextFrame_, framesPerDir_, loadId_);
            if (++nextFrame_ >= int(frames_.size())) {
                nextFrame_ = 0;
                stage_ = companionId_ != -1 ? LoadStage::CompanionFrames : LoadStage::Complete;
            }
        } else {
            CopyFrame(companionFrames_, nextFrame_, companionFramesPerDir_, companionId_);
            if (++nextFrame_ >= int(companionFrames_.size())) stage_ = LoadStage::Complete;
        }
    }
    if (stage_ != LoadStage::Complete) return false;
    // The surfaces hold their own copies by now. companionId_ is kept after its release because
    // DrawPart uses it to know that there is a companion.
    g_loader->Release(uint32_t(loadId_));
    if (companionId_ != -1) g_loader->Release(uint32_t(companionId_));
    ready_ = true;
    return true;
}

// Splits the running index into row and frame: with 3 frames per row, k = 7 is row 2, frame 1.
void AvatarPartSet::CopyFrame(std::vector<AvatarFrameRecord>& array, int k, int framesPerDir, int id) {
    int direction = k / framesPerDir;
    int frame = k % framesPerDir;
    AvatarFrameRecord& r = array[size_t(direction) * size_t(framesPerDir) + size_t(frame)];
    r = AvatarFrameRecord{};
    const FrameInfo* f = g_loader->GetFrame(uint32_t(id), direction, frame);
    // A missing frame leaves an empty record with surface 0, which drawing skips, so one gap does
    // not fail the set.
    if (!f) return;
    LoadBudget& budget = GetLoadBudget();
    r.left = f->nLeft;
    r.top = f->nTop;
    // Surfaces copy the picture now: the loader may unload its picture once
    // the set gives its reference back.
    if (f->piece) {
        r.width = f->piece->width;
        r.height = f->piece->height;
        if (g_display) r.surface = g_display->CreateSurfaceFromImage(f->piece.get());
        // The fixed 4096 makes small frames count too: a 64 x 64 piece costs 4096 + 4096 = 8192.
        budget.Add(uint32_t(r.width) * uint32_t(r.height) + 4096u);
    }
    if (f->second) {
        r.secondWidth = f->second->width;
        r.secondHeight = f->second->height;
        if (g_display) r.secondSurface = g_display->CreateSurfaceFromImage(f->second.get());
        budget.Add(uint32_t(r.secondWidth) * uint32_t(r.secondHeight) + 4096u);
    }
    for (int i = 0; i < 7; ++i) r.points[i] = f->hotspots[i];
    r.extra = f->extra;
    r.secondAnchorX = f->secondAnchorX;
    r.secondAnchorY = f->secondAnchorY;
    if (placedByFrame_) {
        r.anchorX = f->anchorX;
        r.anchorY = f->anchorY;
    } else {
        // Converts the set's anchor to the frame's own pixels: anchor 25 with the frame starting
        // at 10 gives 15, so the frame's left edge is drawn 15 left of the foot.
        r.anchorX = anchorX_ - f->nLeft;
        r.anchorY = anchorY_ - f->nTop;
    }
}

// ---- map objects ----

std::unique_ptr<HitMask> BuildHitMask(const Image* picture) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return nullptr;
    auto m = std::make_unique<HitMask>();
    m->width = picture->width;
    m->height = picture->height;
    // Rounds up to whole words, so 33 pixels take two.
    m->words.assign((size_t(m->width) * size_t(m->height) + 31) / 32, 0u);
    bool wide = picture->format == kImage8888;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            // Half transparency is the border: in a 32-bit picture alpha 128 counts as opaque and
            // 127 does not.
            bool opaque = wide ? (Pixel32(picture, x, y) & 0x80000000u) != 0 : (Pixel16(picture, x, y) & 0x8000u) != 0;
            if (opaque) m->Set(x, y);
        }
    return m;
}

std::unique_ptr<HitMask> BuildHitMaskFromFrames(int width, int height, const std::vector<MapObjectFrame>& frames) {
    if (width <= 0 || height <= 0) return nullptr;
    auto m = std::make_unique<HitMask>();
    m->width = width;
    m->height = height;
    m->words.assign((size_t(width) * size_t(height) + 31) / 32, 0u);
    for (const MapObjectFrame& f : frames) {
        std::unique_ptr<HitMask> piece = BuildHitMask(f.picture);
        if (!piece) continue;
        for (int y = 0; y < piece->height; ++y)
            for (int x = 0; x < piece->width; ++x) {
                int mx = f.x + x, my = f.y + y;
                // HitMask::Set does no range check, so this test keeps parts of a tile outside the
                // object from writing past the words.
                if (mx < 0 || my < 0 || mx >= width || my >= height) continue;
                // Only opaque pixels are written, so where tiles overlap a transparent pixel never
                // clears one set by another tile.
                if (piece->Test(x, y)) m->Set(mx, my);
            }
    }
    return m;
}

// The provider is kept but not owned. It must stay valid until the load ends or the set is
// destroyed, because both call ReleaseObject on it.
bool AvatarPartSet::StartMapObject(IMapObjectImages* provider, int objectIndex, const MapObjectView&) {
    provider_ = provider;
    loadId_ = objectIndex;
    frameTime = 70;
    return Load();
}

// Works like the avatar load, but the provider holds the object between calls: prepared once at
// the start, released once when the last frame is copied, when the load is refused, or by Destroy
// if the set dies in between.
bool AvatarPartSet::LoadMapObject() {
    if (ready_) return true;
    if (stage_ == LoadStage::Failed) return false;
    if (!provider_) {
        static bool noted = false;
        if (!noted) {
            noted = true;
            LogMessage("map object images not available: map objects stay empty");
        }
        return false;
    }
    LoadBudget& budget = GetLoadBudget();
    if (stage_ == LoadStage::NotStarted) {
        if (!provider_->PrepareObject(loadId_)) return false;
        MapObjectView info;
        MapObjectFrame first;
        if (!provider_->GetObjectInfo(loadId_, info) || !provider_->GetObjectFrame(loadId_, 0, first)) {
            provider_->ReleaseObject(loadId_);
            return false;
        }
        // No frames would divide by zero when drawn: such an object is never
        // ready.
        // A map file's record may claim more than any picture holds; such an
        // object (or one without frames) is never drawn.
        if (info.frameCount <= 0 || info.width <= 0 || info.height <= 0 || info.frameCount > kMaxObjectFrames ||
            int64_t(info.width) * info.height > kMaxObjectPixels) {
            LogMessage("map object %d: picture %dx%d with %d frames, never drawn", loadId_, info.width, info.height,
                       info.frameCount);
            provider_->ReleaseObject(loadId_);
            stage_ = LoadStage::Failed;
            return false;
        }
        width_ = info.width;
        height_ = info.height;
        anchorX_ = anchorY_ = 0;
        rows_ = 1;
        framesPerDir_ = info.frameCount;
        frames_.assign(size_t(framesPerDir_), AvatarFrameRecord{});
        // The first frame's mode decides for the whole object: its frames are either all tiles of
        // one picture or all steps of an animation.
        splitPicture_ = first.mode == kAvatarFrameModeTile;
        lineX_.clear();
        lineY_.clear();
        lineStep_ = 0;
        if (const AvatarImageInfo* line = first.line) {
            lineStep_ = line->lineStep;
            int lines = std::clamp(line->linePointCount, 0, int(line->lineY.size()));
            lineX_.assign(size_t(lines), 0);
            lineY_.assign(size_t(lines), 0);
            for (int i = 0; i < lines; ++i) {
                lineX_[size_t(i)] =
                    lineStep_ ? lineStep_ * i : (size_t(i) < line->lineX.size() ? line->lineX[size_t(i)] : 0);
                lineY_[size_t(i)] = size_t(i) < line->lineY.size() ? line->lineY[size_t(i)] : 0;
            }
        }
        if (splitPicture_) {
            std::vector<MapObjectFrame> all(static_cast<size_t>(framesPerDir_));
            for (int i = 0; i < framesPerDir_; ++i) provider_->GetObjectFrame(loadId_, i, all[size_t(i)]);
            hitMask_ = BuildHitMaskFromFrames(width_, height_, all);
        } else {
            // For an animated object the mask comes from frame 0 alone, so it does not follow the
            // animation.
            hitMask_ = BuildHitMask(first.picture);
        }
        // Building the mask reads the pixels, so it is charged too. That may end this call before
        // any frame is copied; the object stays prepared and the next call goes straight to the
        // copying.
        budget.Add(uint32_t(width_) * uint32_t(height_));
        stage_ = LoadStage::MainFrames;
        nextFrame_ = 0;
        if (budget.Exhausted()) return false;
    }
    while (nextFrame_ < framesPerDir_) {
        AvatarFrameRecord& r = frames_[size_t(nextFrame_)];
        r = AvatarFrameRecord{};
        MapObjectFrame f;
        if (provider_->GetObjectFrame(loadId_, nextFrame_, f)) {
            r.left = f.x;
            r.top = f.y;
            // The object's anchor is (0, 0), so a tile at x = 64 gets anchor -64 and is drawn 64
            // right of the origin.
            r.anchorX = -f.x;
            r.anchorY = -f.y;
            if (f.picture) {
                r.width = f.picture->width;
                r.height = f.picture->height;
                if (g_display) {
                    // Scenery is drawn pixel for pixel: no smoothing.
                    g_display->SetTextureFilter(false);
                    r.surface = g_display->CreateSurfaceFromImage(f.picture);
                    // Smoothing goes back on at once, so surfaces created afterwards by other code
                    // are not affected.
                    g_display->SetTextureFilter(true);
                }
                budget.Add(uint32_t(r.width) * uint32_t(r.height));
            }
        }
        ++nextFrame_;
        // The budget is tested after the copy, so each call that reaches this loop copies at least
        // one frame. After the last frame the test is skipped and the set completes in the same
        // call.
        if (nextFrame_ < framesPerDir_ && budget.Exhausted()) return false;
    }
    provider_->ReleaseObject(loadId_);
    loadId_ = 0;
    stage_ = LoadStage::Complete;
    ready_ = true;
    return true;
}

// ---- geometry ----

Rect AvatarPartSet::GetFrameBounds(int px, int py, int e, int f) const {
    return {px - anchorX_, py - anchorY_ - e, width_, height_ + (f == 0 ? e : 0)};
}

// Joins the boxes of all frames in the facing's row, so the result does not jump as the animation
// plays.
void AvatarPartSet::ComputeFacingBounds(int octant) {
    FacingBox& b = facing_[octant];
    // Set even if no usable box results, so an empty facing is not measured again. This relies on
    // GetFacingBounds calling only once the set is ready, when the frames no longer change.
    b.computed = true;
    // The facing index's angle is the octant's centre, 45 degrees apart from south-west.
    float angle = float(((octant + 3) % 8) * 45);
    AvatarFacing fc = AvatarDirectionRow(angle, rows_);
    // Starting values turned inside out, so the first frame replaces them. If no frame is visited,
    // the width comes out negative and the box is not valid.
    int left = 65535, top = 65535, right = -65535, bottom = -65535;
    if (ready_ && fc.row < rows_) {
        for (int i = 0; i < framesPerDir_; ++i) {
            const AvatarFrameRecord& r = frames_[size_t(fc.row) * size_t(framesPerDir_) + size_t(i)];
            left = std::min(left, r.left);
            top = std::min(top, r.top);
            right = std::max(right, r.left + r.width);
            bottom = std::max(bottom, r.top + r.height);
        }
    }
    b.width = right - left;
    b.height = bottom - top;
    b.valid = b.width > 0 && b.height > 0;
    // Mirroring swaps the sides around the anchor. With left 10, right 70 and anchor 30, the plain
    // box starts 20 left of the foot and the mirrored one 40 left of it.
    b.anchorX = fc.mirror ? right - anchorX_ : anchorX_ - left;
    b.anchorY = anchorY_ - top;
}

Rect AvatarPartSet::GetFacingBounds(float angle, int px, int py, int e, int f) {
    int o = OctantIndex(angle);
    if (rows_ > 0 && ready_) {
        if (!facing_[o].computed) ComputeFacingBounds(o);
        const FacingBox& b = facing_[o];
        if (b.valid) return {px - b.anchorX, py - b.anchorY - e, b.width, b.height + (f == 0 ? e : 0)};
    }
    return GetFrameBounds(px, py, e, f);
}

Rect AvatarPartSet::GetColumnRect(int px, int py, int e, int i) const {
    int n = int(lineX_.size());
    if (i < 0 || i >= n) return GetFrameBounds(px, py, e, 0);
    int x0 = lineX_[size_t(i)];
    // A column ends where the next begins, and the last one at the picture's edge: starts 0 and 30
    // in a width of 50 give widths 30 and 20.
    int x1 = i + 1 < n ? lineX_[size_t(i + 1)] : width_;
    return {px - anchorX_ + x0, py - anchorY_ - e, x1 - x0, height_ + e};
}

// Returns how far the ground line at this column lies above the picture's bottom: height 100 with
// line height 80 gives 20.
int AvatarPartSet::GetColumnSortOffset(int i) const {
    if (lineY_.empty() || i < 0 || i >= int(lineY_.size())) return 0;
    return height_ - lineY_[size_t(i)];
}

const AvatarFrameRecord* AvatarPartSet::GetFrameRecord(int row, int frame) const {
    if (!ready_ || row < 0 || row >= rows_ || framesPerDir_ <= 0) return nullptr;
    // The second remainder brings negative frames into range: -1 of 4 frames becomes 3.
    int f = ((frame % framesPerDir_) + framesPerDir_) % framesPerDir_;
    return &frames_[size_t(row) * size_t(framesPerDir_) + size_t(f)];
}

// Turns a point in frame pixels into an offset from the foot; mirroring flips it around the
// anchor. All part drawing and the hotspots go through here, so they stay aligned.
AvatarPoint AvatarPartSet::GetFramePoint(const AvatarFrameRecord& r, AvatarPoint p, bool mirror, bool second) const {
    int ax = second ? r.secondAnchorX : r.anchorX;
    int ay = second ? r.secondAnchorY : r.anchorY;
    return {mirror ? ax - p.x : p.x - ax, p.y - ay};
}

AvatarPoint AvatarPartSet::GetHotspot(int row, bool mirror, int frame, int k) const {
    const AvatarFrameRecord* r = GetFrameRecord(row, frame);
    if (!r) return {0, 0};
    // An index outside 0 to 4 falls back to point 0.
    AvatarPoint p = (k >= 0 && k <= 4) ? r->points[k] : r->points[0];
    return GetFramePoint(*r, p, mirror, false);
}

// ---- drawing ----

void AvatarPartSet::DrawPart(int sx, int sy, int row, bool mirror, int frame, int style, uint32_t colour,
                             uint32_t secondColour, int column, bool forceBlend) const {
    if (!ready_ || !g_display || row < 0 || row >= rows_) return;
    bool clipped = column >= 0;
    if (clipped) {
        // One push (the clip rectangle saves the state it narrows), one pop.
        Rect c = GetColumnRect(sx, sy, 0, column);
        g_display->PushClipRect(c.x, c.y, c.w, c.h);
    }
    // Tiles together make one picture, so all are drawn and the frame argument has no effect.
    if (splitPicture_) {
        for (int i = 0; i < framesPerDir_; ++i)
            DrawFrame(frames_[size_t(row) * size_t(framesPerDir_) + size_t(i)], sx, sy, 0, 0, mirror, style, colour,
                      secondColour);
        if (clipped) g_display->PopClipState();
        return;
    }
    const AvatarFrameRecord* r = GetFrameRecord(row, frame);
    if (r) {
        DrawFrame(*r, sx, sy, 0, 0, mirror, style, colour, secondColour);
        if (companionId_ != -1 && companionFramesPerDir_ > 0) {
            // The companion wraps on its own frame count: frame 5 of a 4-frame companion is 1.
            int cf = ((frame % companionFramesPerDir_) + companionFramesPerDir_) % companionFramesPerDir_;
            DrawCompanion(companionFrames_[size_t(row) * size_t(companionFramesPerDir_) + size_t(cf)], *r, sx, sy,
                          mirror, forceBlend);
        }
    }
    if (clipped) g_display->PopClipState();
}

// Styles: 0 plain, 1 tinted, 2 plain with a tinted additive pass on top, 3 additive, 4 additive
// and tinted. Only 0 to 2 draw the second picture, and other values draw nothing.
void AvatarPartSet::DrawFrame(const AvatarFrameRecord& r, int sx, int sy, int ox, int oy, bool mirror, int style,
                              uint32_t c1, uint32_t c2) const {
    if (!r.surface || !g_display) return;
    // A mirrored picture's left edge on screen is its right edge in the source, so the width is
    // passed. With width 40 and anchor 15, the plain frame starts at -15 and the mirrored one at
    // 15 - 40 = -25.
    AvatarPoint p = GetFramePoint(r, {mirror ? r.width - ox : ox, oy}, mirror, false);
    AvatarPoint q = GetFramePoint(r, {mirror ? r.secondWidth - ox : ox, oy}, mirror, true);
    int px = sx + p.x, py = sy + p.y, qx = sx + q.x, qy = sy + q.y;
    unsigned m = mirror ? kDrawMirror : 0u;
    unsigned b = m | kDrawAdditive;
    auto second = [&](unsigned flags, uint32_t colour) {
        if (r.secondSurface) g_display->DrawSurface(qx, qy, r.secondSurface, flags, colour);
    };
    switch (style) {
    case 0:
        g_display->DrawSurface(px, py, r.surface, m, kNoTint);
        second(m, c2);
        break;
    case 1:
        g_display->DrawSurface(px, py, r.surface, m, c1);
        second(m, c2);
        break;
    case 2:
        g_display->DrawSurface(px, py, r.surface, m, kNoTint);
        g_display->DrawSurface(px, py, r.surface, b, c1);
        second(m, c2);
        // The additive pass takes its strength from the first colour's alpha and its hue from the
        // second: 0x80FF0000 and 0xFF00FF00 give 0x8000FF00.
        second(b, (c1 & 0xFF000000u) | (c2 & 0x00FFFFFFu));
        break;
    case 3:
        g_display->DrawSurface(px, py, r.surface, b, kNoTint);
        break;
    case 4:
        g_display->DrawSurface(px, py, r.surface, b, c1);
        break;
    default:
        break;
    }
}

void AvatarPartSet::DrawCompanion(const AvatarFrameRecord& r, const AvatarFrameRecord& main, int sx, int sy,
                                  bool mirror, bool forceBlend) const {
    if (!r.surface || !g_display) return;
    // Uses the main frame's anchor, as the companion's left and top are measured in the main
    // frame's pixels; the companion record's own anchor is not used.
    AvatarPoint p = GetFramePoint(main, {mirror ? r.left + r.width : r.left, r.top}, mirror, false);
    unsigned flags = BlendFlags(forceBlend ? 1 : companionBlend) | (mirror ? kDrawMirror : 0u);
    g_display->DrawSurface(sx + p.x, sy + p.y, r.surface, flags, kNoTint);
}

// Places a record supplied by the caller over this set's frame, using this set's anchor as
// DrawCompanion does. The styles match DrawFrame's, without a second picture. Nothing is drawn
// until this set is ready, even if the top record has a surface.
void AvatarPartSet::DrawTopLayer(int sx, int sy, const AvatarFrameRecord& top, int row, int frame, bool mirror,
                                 int style, uint32_t colour) const {
    if (!top.surface || !g_display) return;
    const AvatarFrameRecord* r = GetFrameRecord(row, frame);
    if (!r) return;
    AvatarPoint p = GetFramePoint(*r, {mirror ? top.left + top.width : top.left, top.top}, mirror, false);
    int x = sx + p.x, y = sy + p.y;
    unsigned m = mirror ? kDrawMirror : 0u;
    unsigned b = m | kDrawAdditive;
    switch (style) {
    case 0: g_display->DrawSurface(x, y, top.surface, m, kNoTint); break;
    case 1: g_display->DrawSurface(x, y, top.surface, m, colour); break;
    case 2:
        g_display->DrawSurface(x, y, top.surface, m, kNoTint);
        g_display->DrawSurface(x, y, top.surface, b, colour);
        break;
    case 3: g_display->DrawSurface(x, y, top.surface, b, kNoTint); break;
    case 4: g_display->DrawSurface(x, y, top.surface, b, colour); break;
    default: break;
    }
}
