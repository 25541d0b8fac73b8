/*
 * Takes map object pictures from the image loader on demand and gives them back, in two ways.
 * LoadObjectFrames builds a whole frame table and holds one loader request until FreeObjectFrames.
 * PieceAnimCache keeps one entry per resource id, counted by the records that point at it: Load
 * finds or creates entries near the view, makes more pieces into surfaces and drops entries long
 * out of sight, while Draw shows what is ready. An entry holds its loader request only until its
 * last piece is a surface.
 */
#include "gfx/map/map_objects.h"

#include <cstring>
#include <string>

#include "gfx/frame_clock.h"
#include "core/log.h"
#include "display/include/display.h"
#include "gfx/avatar_loader.h"
#include "gfx/ini_text.h"
#include "gfx/resource_id.h"
#include "platform/clock.h"

// The section is named after the picture's file name and is looked up in the same folder: for a
// path a/b.ext that is section [b.ext] of a/DHConfig.ini.
int AnimationFrameTime(uint32_t id) {
    char path[260];
    ResourcePath(id, path, sizeof path);
    const std::string full(path);
    const size_t slash = full.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? full : full.substr(slash + 1);
    IniText ini;
    if (!ini.Load((folder + "DHConfig.ini").c_str())) return 100;
    std::unique_ptr<IniText> section = ini.GetSection(file.c_str(), '[', ']', true);
    if (!section) return 100;
    return section->GetInt("TimeSpan", true);
}

// A success keeps the loader request taken here, because the entries hold bare pointers to the
// loader's pictures and info. Each failure after the request releases it and leaves the object
// unchanged, since record and entries are written only once the last frame is found.
int LoadObjectFrames(MapAnimObject& object, AvatarLoader* loader, bool now) {
    MapAnimRecord& r = object.record;
    const uint32_t id = static_cast<uint32_t>(r.resourceId);
    if (id == 0 || !loader || (now ? loader->RequestNow(id) : loader->Request(id)) <= 0) return 0;
    const AvatarImageInfo* info = loader->GetInfo(id);
    const FrameInfo* first = loader->GetFrame(id, 0, r.frameIndex);
    if (!info || !first) {
        loader->Release(id);
        return 0;
    }
    // The record's 16 bits are read as unsigned, so a stored -1 counts as 65535.
    int time = static_cast<uint16_t>(r.frameTime);
    if (ResourceKind(id) == kResKindAnimation) time = AnimationFrameTime(id);
    const int count = loader->GetFrameCount(id);
    std::vector<ObjectFrameEntry> entries(count > 0 ? size_t(count) : 0);
    for (int i = 0; i < count; ++i) {
        const FrameInfo* f = loader->GetFrame(id, 0, i);
        if (!f) {
            loader->Release(id);
            return 0;
        }
        entries[size_t(i)] = {f->nLeft, f->nTop, f->piece.get(), info, f->mode, time};
    }
    r.left = r.anchorX - info->anchorX;
    r.top = r.anchorY - info->anchorY;
    r.width = info->width;
    r.height = info->height;
    r.frameCount = count;
    if (ResourceKind(id) == kResKindAnimation) r.frameTime = static_cast<int16_t>(time);
    object.entries = std::move(entries);
    object.loaded = true;
    return 1;
}

void FreeObjectFrames(MapAnimObject& object, AvatarLoader* loader) {
    if (!object.loaded) return;
    if (loader) loader->Release(static_cast<uint32_t>(object.record.resourceId));
    object.loaded = false;
    object.entries.clear();
}

const PieceCacheEntry* PieceAnimCache::Find(int32_t id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

// Makes piece number loadedCount, so pieces arrive in order. A missing frame leaves the count
// alone, and a later Load tries the same piece again.
bool PieceAnimCache::LoadPiece(int32_t id, PieceCacheEntry& e, IDisplay& display, AvatarLoader* loader) {
    const FrameInfo* f = loader ? loader->GetFrame(uint32_t(id), 0, e.loadedCount) : nullptr;
    if (!f) return false;
    const bool old = display.SetTextureFilter(false);
    (void)old;
    // A frame without a picture gets surface 0 and still counts as loaded, so the entry can
    // finish; Draw and Drop skip the 0.
    const int surface = f->piece ? display.CreateSurfaceFromImage(f->piece.get()) : 0;
    display.SetTextureFilter(true);
    e.surfaces[e.loadedCount] = surface;
    e.offsetX[e.loadedCount] = f->nLeft;
    e.offsetY[e.loadedCount] = f->nTop;
    ++e.loadedCount;
    // With all pieces made into surfaces the loader's pictures are no longer needed. Drop relies
    // on this and releases the request only while loadedCount is below pieceCount.
    if (e.loadedCount == e.pieceCount) loader->Release(uint32_t(id));
    return true;
}

void PieceAnimCache::Drop(int32_t id, IDisplay* display, AvatarLoader* loader) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    PieceCacheEntry& e = it->second;
    for (int i = 0; i < e.loadedCount; ++i)
        if (e.surfaces[i] && display) display->ReleaseSurface(e.surfaces[i]);
    if (e.loadedCount < e.pieceCount && loader) loader->Release(uint32_t(id));
    entries_.erase(it);
}

void PieceAnimCache::Clear(IDisplay* display, AvatarLoader* loader) {
    while (!entries_.empty()) Drop(entries_.begin()->first, display, loader);
}

namespace {

// Records come from the file: 64-bit sums.
bool Overlaps(const MapAnimRecord& r, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // Elevation lifts the picture up the screen. Edges that only touch do not count as overlap.
    const int64_t y = int64_t{r.top} - r.elevation;
    return r.left < right && int64_t{r.left} + r.width > left && y < bottom && y + r.height > top;
}

}  // namespace

void PieceAnimCache::Load(std::vector<MapPieceAnim>& list, int first, int end, int viewX, int viewY,
                          int viewWidth, int viewHeight, IDisplay& display, AvatarLoader* loader) {
    if (first >= end) return;
    // Widens the view by a third on each side: a width of 900 at x 0 gives -300 to 1200.
    const int64_t left = int64_t{viewX} - viewWidth / 3, right = left + viewWidth + (2 * int64_t{viewWidth}) / 3;
    const int64_t top = int64_t{viewY} - viewHeight / 3, bottom = top + viewHeight + (2 * int64_t{viewHeight}) / 3;
    const uint32_t now = GetTick();
    for (int i = first; i < end && size_t(i) < list.size(); ++i) {
        MapPieceAnim& p = list[size_t(i)];
        const int32_t id = p.record.resourceId;
        if (Overlaps(p.record, left, top, right, bottom)) {
            if (!p.cache) {
                auto it = entries_.find(id);
                if (it != entries_.end()) {
                    ++it->second.referenceCount;
                    p.cache = &it->second;
                } else {
                    if (!loader || loader->Request(uint32_t(id)) <= 0) continue;
                    const FrameInfo* f0 = loader->GetFrame(uint32_t(id), 0, 0);
                    if (!f0) {
                        loader->Release(uint32_t(id));
                        continue;
                    }
                    PieceCacheEntry entry;
                    int pieces = f0->mode == 2 ? loader->GetFramesPerDirection(uint32_t(id), 0) : 1;
                    if (pieces > PieceCacheEntry::kMaxPieces) {
                        LogError("map piece animation %08x has %d pieces; the first %d are drawn", uint32_t(id),
                                 pieces, PieceCacheEntry::kMaxPieces);
                        pieces = PieceCacheEntry::kMaxPieces;
                    }
                    entry.pieceCount = pieces < 1 ? 1 : pieces;
                    entry.referenceCount = 1;
                    // Map nodes do not move when others are added or erased, so records can keep a
                    // pointer to the stored entry.
                    PieceCacheEntry& stored = entries_[id] = entry;
                    LoadPiece(id, stored, display, loader);
                    p.cache = &stored;
                }
            }
            p.display = &display;
            p.lastSeen = now;
            PieceCacheEntry& e = *p.cache;
            // A new entry may gain two pieces in its first call, the one made above and this one.
            // After that each visible record sharing it adds at most one per call.
            if (e.loadedCount < e.pieceCount) LoadPiece(id, e, display, loader);
        } else if (p.cache) {
            // The unsigned difference stays right when the tick count wraps. Draw renews lastSeen
            // as well.
            if (now - p.lastSeen <= kKeepMs) continue;
            if (--p.cache->referenceCount <= 0) Drop(id, &display, loader);
            p.cache = nullptr;
        }
    }
}

void PieceAnimCache::Draw(std::vector<MapPieceAnim>& list, int first, int end, int viewX, int viewY,
                          int viewWidth, int viewHeight, IDisplay& display) {
    const uint32_t now = GetTick();
    for (int i = first; i < end && size_t(i) < list.size(); ++i) {
        MapPieceAnim& p = list[size_t(i)];
        if (!p.cache || !Overlaps(p.record, viewX, viewY, int64_t{viewX} + viewWidth, int64_t{viewY} + viewHeight))
            continue;
        display.SetPivot(0, 0);
        display.SetScale(1.0f, 1.0f);
        const PieceCacheEntry& e = *p.cache;
        // Only the pieces made so far are drawn, so a large picture fills in over several frames.
        for (int k = 0; k < e.loadedCount; ++k)
            if (e.surfaces[k])
                display.DrawSurface(static_cast<int>(int64_t{p.record.left} + e.offsetX[k] - viewX),
                                    static_cast<int>(int64_t{p.record.top} - p.record.elevation + e.offsetY[k] - viewY),
                                    e.surfaces[k], 0, kNoTint);
        p.lastSeen = now;
    }
}
