#include "display/kestrix/text_run_cache.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "display/kestrix/blend.h"
#include "display/kestrix/surface.h"

namespace kestrix {

namespace {

bool HasPixels(const GlyphPiece& p) { return p.glyph && p.glyph->pixels && p.glyph->alpha && p.glyph->width > 0 && p.glyph->height > 0; }

// Copies the pieces' covered pixels into one plane. A pixel of alpha 0
// leaves the target as it is under a tinted blit, so only covered pixels
// count, and two covering one pixel make the run unusable.
TextRun Compose(const std::vector<GlyphPiece>& pieces) {
    TextRun run;
    int64_t left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const GlyphPiece& p : pieces) {
        if (!HasPixels(p)) continue;
        left = std::min<int64_t>(left, p.x);
        top = std::min<int64_t>(top, p.y);
        right = std::max<int64_t>(right, int64_t(p.x) + p.glyph->width);
        bottom = std::max<int64_t>(bottom, int64_t(p.y) + p.glyph->height);
    }
    if (left >= right || top >= bottom) return run;  // nothing to draw
    if (right - left > kMaxSurfaceEdge || bottom - top > kMaxSurfaceEdge) {
        run.usable = false;
        return run;
    }
    auto plane = std::make_unique<SurfacePlane>();
    // Rounded up to whole groups of eight: uncovered pixels leave the target
    // as it is, so the extra columns draw nothing.
    if (plane->Allocate((int(right - left) + 7) & ~7, int(bottom - top)) != 0) {
        run.usable = false;
        return run;
    }
    PixelBuffer& r = *plane->Record();
    for (int y = 0; y < r.height; ++y) {
        std::memset(r.Row(y), 0, size_t(r.width) * 2);
        std::memset(r.AlphaRow(y), 0, size_t(r.pitch / 2));
    }
    for (const GlyphPiece& p : pieces) {
        if (!HasPixels(p)) continue;
        const PixelBuffer& g = *p.glyph;
        const int ox = int(p.x - left), oy = int(p.y - top);
        for (int v = 0; v < g.height; ++v) {
            const uint16_t* colour = g.Row(v);
            const uint8_t* alpha = g.AlphaRow(v);
            uint16_t* toColour = r.Row(oy + v) + ox;
            uint8_t* toAlpha = r.AlphaRow(oy + v) + ox;
            for (int u = 0; u < g.width; ++u) {
                if (alpha[u] == 0) continue;
                if (toAlpha[u] != 0) {
                    run.usable = false;
                    return run;
                }
                toAlpha[u] = alpha[u];
                toColour[u] = colour[u];
            }
        }
    }
    bool first = true;
    run.oneColour = true;
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* alpha = r.AlphaRow(y);
        const uint16_t* colour = r.Row(y);
        int begin = -1, end = 0;
        for (int u = 0; u < r.width; ++u) {
            if (alpha[u] == 0) continue;
            if (begin < 0) begin = u;
            end = u + 1;
            if (first) run.colour = colour[u];
            run.oneColour = run.oneColour && colour[u] == run.colour;
            first = false;
        }
        if (begin >= 0) run.rows.push_back({y, begin & ~7, std::min(r.width, (end + 7) & ~7)});
    }
    plane->SetValue(0);
    run.plane = std::move(plane);
    run.x = int(left);
    run.y = int(top);
    return run;
}

size_t RunBytes(const TextRun& run) {
    const PixelBuffer* r = run.plane ? run.plane->Record() : nullptr;
    return r ? size_t(r->pitch) * size_t(r->height) * 3 / 2 : 0;
}

}  // namespace

const TextRun* TextRunCache::Find(std::string_view key) {
    // A line is often drawn twice running (its shadow, then itself): the
    // most recent run is checked before hashing.
    if (!runs_.empty() && runs_.front().key == key) return &runs_.front().run;
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    if (it->second != runs_.begin()) runs_.splice(runs_.begin(), runs_, it->second);
    return &it->second->run;
}

const TextRun* TextRunCache::Add(std::string_view key, const std::vector<GlyphPiece>& pieces) {
    if (auto it = index_.find(key); it != index_.end()) {
        bytes_ -= it->second->bytes;
        runs_.erase(it->second);
        index_.erase(it);
    }
    runs_.emplace_front();
    Entry& e = runs_.front();
    e.key.assign(key);
    e.run = Compose(pieces);
    e.bytes = RunBytes(e.run) + e.key.size();
    bytes_ += e.bytes;
    index_.emplace(std::string_view(e.key), runs_.begin());
    while (runs_.size() > 1 && (runs_.size() > kMaxRuns || bytes_ > kMaxBytes)) {
        Entry& old = runs_.back();
        bytes_ -= old.bytes;
        index_.erase(std::string_view(old.key));
        runs_.pop_back();
    }
    return &e.run;
}

void TextRunCache::Clear() {
    index_.clear();
    runs_.clear();
    bytes_ = 0;
}

bool DrawTextRun(RenderTarget& target, const TextRun& run, int x, int y, unsigned colour) {
    if (!run.usable) return false;
    if (!run.plane) return true;
    run.plane->SetValue(colour);
    const int64_t left = int64_t(x) + run.x, top = int64_t(y) + run.y;
    target.SetDrawPosition(int(left), int(top));
    PixelBuffer* t = target.Record();
    if (!t || !t->pixels) return true;
    // The tinted blit of the plane, over the covered spans only, cut to the
    // target: uncovered pixels would leave it as it is.
    const PixelBuffer& p = *run.plane->Record();
    const BlendKernels& k = ActiveKernels();
    for (const RunRow& r : run.rows) {
        const int64_t row = top + r.row;
        if (row < 0) continue;
        if (row >= t->height) break;
        const int64_t from = std::max<int64_t>(r.begin, -left), to = std::min<int64_t>(r.end, int64_t(t->width) - left);
        if (from >= to) continue;
        uint16_t* d = t->Row(int(row)) + (left + from);
        const uint8_t* a = p.AlphaRow(r.row) + from;
        const int n = int(to - from);
        if (run.oneColour)
            k.tintOne(d, run.colour, a, n, colour);
        else
            k.tint(d, p.Row(r.row) + from, a, n, colour);
    }
    return true;
}

}  // namespace kestrix
