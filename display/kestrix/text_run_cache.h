#pragma once
// Lines of text drawn frame after frame (names over heads, labels, buttons)
// are laid out once: their glyphs are copied side by side into one plane,
// and every later draw of the same line is a single tinted blit instead of a
// glyph lookup and a blit per character. A run holds glyph pixels only, so
// one run serves every colour of its line; the colour is the blit's tint.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/kestrix/blend.h"
#include "display/kestrix/pixel_buffer.h"

namespace kestrix {

// One glyph of a line: its plane and where its first pixel lands, relative
// to the line's draw position.
struct GlyphPiece {
    const PixelBuffer* glyph = nullptr;
    int x = 0, y = 0;
};

// The covered columns [begin, end) of one plane row, in whole groups of
// eight pixels.
using RunRow = RowSpan;

// A one-colour run with its shadow one pixel right and down, for drawing
// both in one pass over an area of width x height (the run's plane grown by
// a column, to whole groups of eight, and by a row). Its spans and one alpha
// plane share one block, read front to back: the plane holds the run's alpha
// a row down and a column right, zeros around it, so a pixel's shadow alpha
// lies at its own place and its line alpha a row and a column further.
struct ShadowedRun {
    int width = 0, height = 0;
    int stride = 0;  // of the alpha plane
    int rowCount = 0;
    // Every alpha 0 or 32 (pixel-font glyphs): drawn by the solid kernel
    // when the colours allow it.
    bool solid = false;
    std::unique_ptr<RunRow[]> block;  // rowCount spans, then the plane's bytes
    const RunRow* Rows() const { return block.get(); }
    const uint8_t* Shadow() const { return reinterpret_cast<const uint8_t*>(block.get() + rowCount); }
    const uint8_t* Line() const { return Shadow() + stride + 1; }
    size_t Bytes() const { return size_t(rowCount) * sizeof(RunRow) + size_t(stride) * size_t(height + 1); }
};

struct TextRun {
    // Null for a line that draws nothing. Its width is a multiple of eight;
    // the columns past the glyphs are uncovered.
    std::unique_ptr<SurfacePlane> plane;
    int x = 0, y = 0;  // the plane's first pixel relative to the draw position
    // False when two glyphs cover one pixel: drawn glyph by glyph, their
    // order would count, so such a line is never drawn from its run.
    bool usable = true;
    // The rows holding covered pixels, top to bottom: only these spans are
    // blended, in whole groups of eight unless an edge cuts them.
    std::vector<RunRow> rows;
    // Every covered pixel has this one colour (pixel fonts): the tint is then
    // worked out once per draw, not per pixel.
    bool oneColour = false;
    uint16_t colour = 0;
    // Made with a one-colour run kept in the cache (else on its first
    // shadowed draw).
    mutable ShadowedRun shadowed;
};

class TextRunCache {
public:
    static constexpr size_t kMaxRuns = 4096;
    static constexpr size_t kMaxBytes = size_t(8) << 20;

    TextRunCache();
    ~TextRunCache();
    // The run kept under key (made most recently used); null when none.
    const TextRun* Find(std::string_view key);
    // Composes the pieces into one run, keeps it under key and returns it;
    // the least recently used runs go when the cache is full.
    const TextRun* Add(std::string_view key, const std::vector<GlyphPiece>& pieces);
    // Forgets every run: the glyphs they were made of may have changed.
    void Clear();
    size_t Count() const { return count_; }

private:
    struct Entry;
    // Hundreds of lines are looked up a frame: an open table of hashes beside
    // entry numbers (one cache line per probe), keys kept inside the entries,
    // and recency as a stamp per entry number, so a hit moves nothing. Only
    // making room looks for the oldest stamp.
    struct Slot {
        uint32_t hash = 0;
        int32_t entry = -1;  // -1: empty
    };
    static constexpr size_t kSlots = 2 * kMaxRuns;  // a power of two
    static uint32_t Hash(std::string_view key);
    size_t SlotOf(std::string_view key, uint32_t hash) const;
    void Remove(size_t slot);
    void RemoveOldest();

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<Entry>> entries_;  // by entry number; null when free
    std::vector<uint64_t> used_;                  // last use by entry number; 0 when free
    // By entry number: the entry found by hashing right after it was used,
    // -1 when none (a guess: its key is always compared).
    std::vector<int32_t> next_;
    std::vector<int32_t> free_;                    // entry numbers to reuse
    uint64_t clock_ = 0;
    int32_t last_ = -1;  // the entry used last
    size_t count_ = 0;
    size_t bytes_ = 0;
};

// Draws a kept run at (x, y) of target in colour; false when the run cannot
// stand for its glyphs and the caller must draw them one by one.
bool DrawTextRun(RenderTarget& target, const TextRun& run, int x, int y, unsigned colour);
// Draws a usable run at (x + 1, y + 1) in shadowColour and then at (x, y) in
// colour: the pixels of the two DrawTextRun calls, in one pass where the
// whole of both lies on the target.
void DrawShadowedTextRun(RenderTarget& target, const TextRun& run, int x, int y, unsigned colour,
                         unsigned shadowColour);
// The shadowed form of a one-colour run with a plane (null otherwise).
const ShadowedRun* ShadowedFormOf(const TextRun& run);

}  // namespace kestrix
