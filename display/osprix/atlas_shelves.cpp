/*
 * Hands out positions by moving a cursor along one open shelf per page; closed shelves are not
 * revisited. Place offers the entry to the pages in order through PlaceIn and adds a page only
 * when they all refuse. Release counts a page's entries down and rewinds its cursor at zero.
 * EdgeRepeatedCopy is independent of this and only builds a bordered image.
 */
#include "display/osprix/atlas_shelves.h"

#include <algorithm>
#include <cstring>

namespace osprix {

bool AtlasShelves::PlaceIn(Page& p, int width, int height, int* x, int* y) const {
    if (width > edge_ || height > edge_) return false;
    if (p.shelfX + width > edge_ || height > p.shelfHeight) {
        if (p.shelfX == 0) {
            // The open shelf is still empty: it takes this height.
            if (p.shelfY + height > edge_) return false;
            p.shelfHeight = height;
        } else {
            // With edge 1024, shelfX 1000 and shelfHeight 32, a 40x20 entry ends at 1040, so it
            // opens a shelf 32 lower. A refusal changes nothing, so smaller entries may still fit.
            const int top = p.shelfY + p.shelfHeight;
            if (top + height > edge_) return false;
            p.shelfY = top;
            p.shelfX = 0;
            p.shelfHeight = height;
        }
    }
    *x = p.shelfX;
    *y = p.shelfY;
    p.shelfX += width;
    ++p.live;
    return true;
}

bool AtlasShelves::Place(int width, int height, const std::function<bool(int)>& openPage, int* page, int* x,
                         int* y) {
    if (width <= 0 || height <= 0) return false;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (PlaceIn(pages_[i], width, height, x, y)) {
            *page = static_cast<int>(i);
            return true;
        }
    }
    // Checked before openPage, so no texture is made for an entry that an empty page would refuse.
    if (pages_.size() >= maxPages_ || width > edge_ || height > edge_) return false;
    const int index = static_cast<int>(pages_.size());
    if (!openPage || !openPage(index)) return false;
    // Added only after openPage succeeds, so a failure leaves this index free for the next try.
    pages_.emplace_back();
    *page = index;
    return PlaceIn(pages_.back(), width, height, x, y);
}

void AtlasShelves::Release(int page) {
    if (page < 0 || static_cast<size_t>(page) >= pages_.size()) return;
    Page& p = pages_[page];
    if (p.live > 0 && --p.live == 0) p.shelfX = p.shelfY = p.shelfHeight = 0;
}

Image* EdgeRepeatedCopy(const Image* image, int border) {
    if (!image || image->width <= 0 || image->height <= 0 || border < 0) return nullptr;
    const int w = image->width, h = image->height;
    Image* out = CreateImage(w + 2 * border, h + 2 * border, image->format);
    if (!out) return nullptr;
    const int bpp = ImageBytesPerPixel(image->format);
    const uint8_t* src = ImagePixels(image);
    uint8_t* dst = ImagePixels(out);
    for (int row = 0; row < out->height; ++row) {
        // With border 2 and h 10, output rows 0 to 13 read source rows 0, 0, 0 to 9, 9, 9.
        const uint8_t* line = src + static_cast<size_t>(std::clamp(row - border, 0, h - 1)) * image->pitch;
        uint8_t* o = dst + static_cast<size_t>(row) * out->pitch;
        // The left border, the row itself, the right border.
        for (int i = 0; i < border; ++i) std::memcpy(o + static_cast<size_t>(i) * bpp, line, bpp);
        std::memcpy(o + static_cast<size_t>(border) * bpp, line, static_cast<size_t>(w) * bpp);
        for (int i = 0; i < border; ++i)
            std::memcpy(o + static_cast<size_t>(border + w + i) * bpp, line + static_cast<size_t>(w - 1) * bpp, bpp);
    }
    return out;
}

}  // namespace osprix
