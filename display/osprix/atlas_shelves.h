#pragma once
// Places of small pictures in square atlas pages, packed on shelves: a row
// of entries as tall as its first, the next shelf below it. An entry is
// never moved; a page starts again empty once all its entries are given
// back. Only the places: each library keeps the page textures itself.
#include <cstddef>
#include <functional>
#include <vector>

#include "display/include/image.h"

namespace osprix {

// The sprite atlases of the GL libraries: pictures up to kAtlasLargestEntry
// on an edge share square pages at 8-8-8-8, kAtlasEdge on an edge where the
// driver takes textures that big (else kAtlasSmallEdge), at most
// kAtlasBytes of them; bigger pictures, and any beyond the pages, get
// textures of their own. Every page a frame's pictures are spread over
// costs a draw call each time the frame passes from one to another.
constexpr int kAtlasEdge = 2048;
constexpr int kAtlasSmallEdge = 1024;
constexpr int kAtlasLargestEntry = 256;
constexpr size_t kAtlasBytes = 96u << 20;
// The page edge for a driver's largest texture.
inline int AtlasEdgeFor(int maxTextureEdge) { return maxTextureEdge >= kAtlasEdge ? kAtlasEdge : kAtlasSmallEdge; }
inline size_t AtlasMaxPages(int edge) { return kAtlasBytes / (static_cast<size_t>(edge) * edge * 4); }
// The glyph cell caches (kGlyphCacheEdge square, cells drawn texel for
// texel, so without a border) share the first page where four fit in a row:
// text then goes in the same draws as the sprites around it.
constexpr int kGlyphCacheEdge = 512;
inline bool AtlasTakesGlyphCaches(int edge) { return edge >= 4 * kGlyphCacheEdge; }

// What a texture may share a page with.
enum class AtlasUse {
    kOwn,      // a texture of its own
    kPicture,  // a picture up to kAtlasLargestEntry, with a border repeating its edges
    kCells,    // a glyph cell cache, where the pages take them
};

class AtlasShelves {
public:
    // edge: a page's width and height; at most maxPages pages.
    AtlasShelves(int edge, size_t maxPages) : edge_(edge), maxPages_(maxPages) {}

    // A place for a width x height entry, in the first page with room. When
    // none has room a page is added, if openPage (called with the new page's
    // index) makes its texture. False when no page takes the entry.
    bool Place(int width, int height, const std::function<bool(int)>& openPage, int* page, int* x, int* y);
    // An entry of the page is given back.
    void Release(int page);
    size_t Pages() const { return pages_.size(); }
    void Clear() { pages_.clear(); }

private:
    struct Page {
        int live = 0;  // entries in use
        int shelfX = 0, shelfY = 0, shelfHeight = 0;  // the open shelf
    };
    bool PlaceIn(Page& p, int width, int height, int* x, int* y) const;

    int edge_;
    size_t maxPages_;
    std::vector<Page> pages_;
};

// A copy of the image with a border of `border` pixels all round that
// repeats its edge pixels (a filtered draw near an atlas entry's edge then
// reads the entry's own edge, never its neighbour); same format. Null for a
// null or empty image, or when memory runs out; the caller frees it with
// DestroyImage.
Image* EdgeRepeatedCopy(const Image* image, int border);

}  // namespace osprix
