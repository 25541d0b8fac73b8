#pragma once
// The picture of one pixel-font glyph as both accelerated libraries put it
// into a glyph cell: format 1 (4-4-4-4), white with the sheet's coverage as
// alpha; the outlined kind is two pixels larger, the glyph one pixel in with
// opaque black around every set pixel.
#include "display/fonts/glyph_cache.h"
#include "display/include/image.h"

namespace osprix {

// The image of code's glyph of a sheet with cells of edge cell; kind 2 gives
// the outlined picture (cell + 2 on each edge). Null when no image could be
// made; the caller destroys it.
Image* MakeGlyphImage(CPixelFont& source, int cell, int kind, unsigned code);

}  // namespace osprix
