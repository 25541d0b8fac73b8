#pragma once
// The picture of one pixel-font glyph as both accelerated libraries put it
// into a glyph cell: format 2 (8-8-8-8), white with the 2D display's cover
// as alpha; the outlined kind is two pixels larger, the glyph one pixel in
// with black around every set pixel. Drawn with the colour GlyphColour
// gives, a glyph covers what the 2D display's does within a step of 5-bit
// colour, over any ground.
#include "display/fonts/glyph_cache.h"
#include "display/include/image.h"

namespace osprix {

// The image of code's glyph of a sheet with cells of edge cell; kind 2 gives
// the outlined picture (cell + 2 on each edge). Null when no image could be
// made; the caller destroys it.
Image* MakeGlyphImage(CPixelFont& source, int cell, int kind, unsigned code);

// The 2D display tints a glyph in 5-6-5 steps short of full (white comes out
// 30 of 31 red) and covers with (a x A) / 256 of 32 for a glyph cover a of
// 32: a full glyph pixel under an opaque colour covers 31 of 32, so one step
// of the ground shows through. The cells keep (a - 1) / 32 as alpha; the
// draw colour (0xAARRGGBB) keeps its alpha and takes the 2D display's tint.
constexpr unsigned GlyphColour(unsigned colour) {
    const unsigned r5 = (63 * ((colour >> 16 & 255) >> 3)) >> 6;
    const unsigned g6 = (63 * ((colour >> 8 & 255) >> 2)) >> 6;
    const unsigned b5 = (31 * ((colour & 255) >> 3)) >> 5;
    return (colour & 0xFF000000u) | (r5 * 255 / 31) << 16 | (g6 * 255 / 63) << 8 | (b5 * 255 / 31);
}

// The outline of the outlined kind is opaque black whatever the text's
// alpha, as the 2D display draws it under the glyph. A translucent text
// draws its outlined cells twice: once in kOutlineColour (outline and glyph
// black), then in its colour (black over black stays black, the glyph
// shows over its outline). Near-opaque texts need only the second draw.
constexpr unsigned kOutlineColour = 0xFF000000u;
constexpr bool NeedsOpaqueOutline(unsigned colour) { return (colour >> 24) < 248; }

}  // namespace osprix
