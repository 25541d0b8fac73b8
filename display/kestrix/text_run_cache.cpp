#include "display/kestrix/text_run_cache.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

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

// A line's key, inside the entry when short (names, labels), so the key
// compare of a hit reads the entry's own lines.
struct TextRunCache::Entry {
    uint32_t hash = 0;
    uint32_t size = 0;
    char inlineKey[48] = {};
    std::string longKey;
    TextRun run;
    size_t bytes = 0;

    std::string_view Key() const {
        return size <= sizeof inlineKey ? std::string_view(inlineKey, size) : std::string_view(longKey);
    }
    void SetKey(std::string_view key) {
        size = uint32_t(key.size());
        if (key.size() <= sizeof inlineKey) std::memcpy(inlineKey, key.data(), key.size());
        else longKey.assign(key);
    }
};

TextRunCache::TextRunCache() : slots_(kSlots) {}
TextRunCache::~TextRunCache() = default;

uint32_t TextRunCache::Hash(std::string_view key) { return uint32_t(std::hash<std::string_view>{}(key)); }

// The slot holding key, or the empty slot where it would go.
size_t TextRunCache::SlotOf(std::string_view key, uint32_t hash) const {
    for (size_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
        const Slot& s = slots_[i];
        if (s.entry < 0) return i;
        if (s.hash == hash && entries_[size_t(s.entry)]->Key() == key) return i;
    }
}

const TextRun* TextRunCache::Find(std::string_view key) {
    // A line is often drawn twice running (its shadow, then itself): the
    // entry used last is checked before hashing.
    if (last_ >= 0 && entries_[size_t(last_)]->Key() == key) {
        used_[size_t(last_)] = ++clock_;
        return &entries_[size_t(last_)]->run;
    }
    // Frames draw their lines in much the same order: the line found after
    // the last one the time before is tried before hashing.
    const int32_t previous = last_;
    if (previous >= 0) {
        const int32_t guess = next_[size_t(previous)];
        if (guess >= 0 && entries_[size_t(guess)] && entries_[size_t(guess)]->Key() == key) {
            last_ = guess;
            used_[size_t(guess)] = ++clock_;
            return &entries_[size_t(guess)]->run;
        }
    }
    if (count_ == 0) return nullptr;
    const uint32_t hash = Hash(key);
    const Slot& s = slots_[SlotOf(key, hash)];
    if (s.entry < 0) return nullptr;
    if (previous >= 0) next_[size_t(previous)] = s.entry;
    last_ = s.entry;
    used_[size_t(s.entry)] = ++clock_;
    return &entries_[size_t(s.entry)]->run;
}

// Empties a slot, moving later slots of the same probe chain back so that no
// chain is cut (no tombstones).
void TextRunCache::Remove(size_t slot) {
    const int32_t n = slots_[slot].entry;
    bytes_ -= entries_[size_t(n)]->bytes;
    entries_[size_t(n)].reset();
    used_[size_t(n)] = 0;
    free_.push_back(n);
    if (last_ == n) last_ = -1;
    --count_;
    size_t hole = slot;
    for (size_t i = (hole + 1) & (kSlots - 1); slots_[i].entry >= 0; i = (i + 1) & (kSlots - 1)) {
        const size_t home = slots_[i].hash & (kSlots - 1);
        // The slot at i may fill the hole when its home is not between the
        // hole and i (cyclically).
        if (((i - home) & (kSlots - 1)) >= ((i - hole) & (kSlots - 1))) {
            slots_[hole] = slots_[i];
            hole = i;
        }
    }
    slots_[hole] = Slot{};
}

void TextRunCache::RemoveOldest() {
    size_t oldest = 0;
    uint64_t stamp = UINT64_MAX;
    for (size_t n = 0; n < used_.size(); ++n)
        if (used_[n] != 0 && used_[n] < stamp) stamp = used_[n], oldest = n;
    const Entry& e = *entries_[oldest];
    Remove(SlotOf(e.Key(), e.hash));
}

const TextRun* TextRunCache::Add(std::string_view key, const std::vector<GlyphPiece>& pieces) {
    const uint32_t hash = Hash(key);
    if (size_t slot = SlotOf(key, hash); slots_[slot].entry >= 0) Remove(slot);
    int32_t n;
    if (!free_.empty()) {
        n = free_.back();
        free_.pop_back();
    } else {
        n = int32_t(entries_.size());
        entries_.emplace_back();
        used_.push_back(0);
        next_.push_back(-1);
    }
    auto e = std::make_unique<Entry>();
    e->hash = hash;
    e->SetKey(key);
    e->run = Compose(pieces);
    // A one-colour run is ready to be drawn with its shadow, and its bytes
    // count against the cache's limit.
    const ShadowedRun* shadowed = ShadowedFormOf(e->run);
    e->bytes = RunBytes(e->run) + (shadowed ? shadowed->Bytes() : 0) + key.size();
    bytes_ += e->bytes;
    entries_[size_t(n)] = std::move(e);
    used_[size_t(n)] = ++clock_;
    slots_[SlotOf(key, hash)] = Slot{hash, n};
    last_ = n;
    ++count_;
    while (count_ > 1 && (count_ > kMaxRuns || bytes_ > kMaxBytes)) RemoveOldest();
    return &entries_[size_t(n)]->run;
}

void TextRunCache::Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    entries_.clear();
    used_.clear();
    next_.clear();
    free_.clear();
    last_ = -1;
    count_ = 0;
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
    // A line wholly on the target (most names): its spans in one call.
    if (run.oneColour && left >= 0 && top >= 0 && left + p.width <= t->width && top + p.height <= t->height) {
        k.tintOneSpans(t->Row(int(top)) + left, t->pitch / 2, p.AlphaRow(0), p.pitch / 2, run.rows.data(),
                       int(run.rows.size()), run.colour, colour);
        return true;
    }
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

const ShadowedRun* ShadowedFormOf(const TextRun& run) {
    if (run.shadowed.block) return &run.shadowed;
    const PixelBuffer* p = run.plane && run.oneColour ? run.plane->Record() : nullptr;
    if (!p || !p->alpha || p->width <= 0 || p->height <= 0) return nullptr;
    ShadowedRun& f = run.shadowed;
    f.width = (p->width + 1 + 7) & ~7;
    f.height = p->height + 1;
    // Room past the last column for the line's alpha, a column further on.
    f.stride = f.width + 8;
    const size_t planeBytes = size_t(f.stride) * size_t(f.height + 1);
    // Spans where either covers a pixel, found on the plane before it moves
    // into the block.
    std::vector<uint8_t> plane(planeBytes, 0);
    f.solid = true;
    for (int v = 0; v < p->height; ++v) {
        const uint8_t* alpha = p->AlphaRow(v);
        for (int u = 0; u < p->width; ++u) f.solid = f.solid && (alpha[u] == 0 || alpha[u] == 32);
        std::memcpy(&plane[size_t(v + 1) * size_t(f.stride) + 1], alpha, size_t(p->width));
    }
    std::vector<RunRow> rows;
    const uint8_t* shadow = plane.data();
    const uint8_t* line = shadow + f.stride + 1;
    for (int v = 0; v < f.height; ++v) {
        const uint8_t* sa = shadow + size_t(v) * size_t(f.stride);
        const uint8_t* la = line + size_t(v) * size_t(f.stride);
        int begin = -1, end = 0;
        for (int u = 0; u < f.width; ++u) {
            if (sa[u] == 0 && la[u] == 0) continue;
            if (begin < 0) begin = u;
            end = u + 1;
        }
        if (begin >= 0) rows.push_back({v, begin & ~7, std::min(f.width, (end + 7) & ~7)});
    }
    f.rowCount = int(rows.size());
    const size_t cells = rows.size() + (planeBytes + sizeof(RunRow) - 1) / sizeof(RunRow);
    f.block = std::make_unique<RunRow[]>(cells);
    std::copy(rows.begin(), rows.end(), f.block.get());
    std::memcpy(f.block.get() + rows.size(), plane.data(), planeBytes);
    return &f;
}

namespace {

// The kernel of a shadowed run: the solid one for a solid run (it hands
// colours it cannot draw alike to the general one itself).
auto ShadowKernel(const ShadowedRun& f) {
    const BlendKernels& k = ActiveKernels();
    return f.solid ? k.tintOneShadowSpansSolid : k.tintOneShadowSpans;
}

// The parts of a shadowed run's spans on the target, for a run cut by an
// edge: pixel for pixel the blends of the whole one.
void DrawShadowedCut(PixelBuffer& t, const ShadowedRun& f, int64_t left, int64_t top, uint16_t source,
                     unsigned colour, unsigned shadowColour) {
    constexpr int kMaxRows = 64;  // lines are short
    struct Span {
        int32_t row, begin, end;
    } cut[kMaxRows];
    static_assert(sizeof(Span) == sizeof(RunRow));
    int n = 0;
    const int64_t firstColumn = -left, endColumn = int64_t(t.width) - left;
    for (int i = 0; i < f.rowCount && n < kMaxRows; ++i) {
        const RunRow& r = f.Rows()[i];
        const int64_t row = top + r.row;
        if (row < 0) continue;
        if (row >= t.height) break;
        const int64_t from = std::max<int64_t>(r.begin, firstColumn), to = std::min<int64_t>(r.end, endColumn);
        if (from < to) cut[n++] = {r.row, int32_t(from), int32_t(to)};
    }
    if (n == 0) return;
    // The target's pixel under the plane's first one may lie off the target:
    // rows and columns are reached from a pointer moved to the first pixel
    // drawn, never through one outside.
    const Span first = cut[0];
    RunRow spans[kMaxRows];
    for (int i = 0; i < n; ++i) spans[i] = {cut[i].row - first.row, cut[i].begin - first.begin, cut[i].end - first.begin};
    uint16_t* origin = t.Row(int(top + first.row)) + (left + first.begin);
    const ptrdiff_t skip = ptrdiff_t(first.row) * f.stride + first.begin;
    ShadowKernel(f)(origin, t.pitch / 2, f.Shadow() + skip, f.Line() + skip, f.stride, spans, n, source,
                    shadowColour, colour);
}

}  // namespace

void DrawShadowedTextRun(RenderTarget& target, const TextRun& run, int x, int y, unsigned colour,
                         unsigned shadowColour) {
    const ShadowedRun* f = ShadowedFormOf(run);
    PixelBuffer* t = target.Record();
    if (!f || !t || !t->pixels || f->rowCount > 64) {
        DrawTextRun(target, run, x + 1, y + 1, shadowColour);
        DrawTextRun(target, run, x, y, colour);
        return;
    }
    // Where the line's own draw leaves the target. (The run's plane keeps
    // no colour between draws: each sets its own.)
    const int64_t left = int64_t(x) + run.x, top = int64_t(y) + run.y;
    target.SetDrawPosition(int(left), int(top));
    if (left >= 0 && top >= 0 && left + f->width <= t->width && top + f->height <= t->height) {
        // A frame's names are far apart in memory and seldom still cached:
        // every line of the block is asked for at once, rather than each
        // when its row reaches it, and so are the target's rows.
        const char* block = reinterpret_cast<const char*>(f->block.get());
        for (size_t at = 0, bytes = f->Bytes(); at < bytes; at += 64) __builtin_prefetch(block + at);
        for (int v = 0; v < f->height; ++v) {
            const char* row = reinterpret_cast<const char*>(t->Row(int(top) + v) + left);
            __builtin_prefetch(row, 1);
            __builtin_prefetch(row + 2 * f->width - 1, 1);
        }
        ShadowKernel(*f)(t->Row(int(top)) + left, t->pitch / 2, f->Shadow(), f->Line(), f->stride, f->Rows(),
                         f->rowCount, run.colour, shadowColour, colour);
        return;
    }
    if (left >= t->width || top >= t->height || left + f->width <= 0 || top + f->height <= 0) return;
    DrawShadowedCut(*t, *f, left, top, run.colour, colour, shadowColour);
}

}  // namespace kestrix
