#pragma once
// Lines of text drawn frame after frame (names over heads, labels, buttons)
// are laid out once: their glyphs are copied side by side into one plane,
// and every later draw of the same line is a single tinted blit instead of a
// glyph lookup and a blit per character. A run holds glyph pixels only, so
// one run serves every colour of its line; the colour is the blit's tint.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
struct RunRow {
    int32_t row = 0, begin = 0, end = 0;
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
};

class TextRunCache {
public:
    static constexpr size_t kMaxRuns = 4096;
    static constexpr size_t kMaxBytes = size_t(8) << 20;

    // The run kept under key (made most recently used); null when none.
    const TextRun* Find(std::string_view key);
    // Composes the pieces into one run, keeps it under key and returns it;
    // the least recently used runs go when the cache is full.
    const TextRun* Add(std::string_view key, const std::vector<GlyphPiece>& pieces);
    // Forgets every run: the glyphs they were made of may have changed.
    void Clear();
    size_t Count() const { return runs_.size(); }

private:
    struct Entry {
        std::string key;
        TextRun run;
        size_t bytes = 0;
    };
    std::list<Entry> runs_;  // most recently used first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
    size_t bytes_ = 0;
};

// Draws a kept run at (x, y) of target in colour; false when the run cannot
// stand for its glyphs and the caller must draw them one by one.
bool DrawTextRun(RenderTarget& target, const TextRun& run, int x, int y, unsigned colour);

}  // namespace kestrix
