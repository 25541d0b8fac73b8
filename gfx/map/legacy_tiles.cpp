/*
 * Turns tile pixels into display surfaces on first use and paints the cells of a map's tile field
 * that fall inside the view. Load brings in the tile data set and then the field; Draw and HasSky
 * both walk the visible cells through ForVisible, one to paint them, the other to look for a
 * hollow tile. The set in use and the animation frame are shared by all layers, so a Load that
 * needs another set frees the tile images for every layer.
 */
#include "gfx/map/legacy_tiles.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/log.h"
#include "display/include/display.h"
#include "gfx/terrain.h"
#include "gfx/tile_image.h"

namespace {

// Module-wide, as the tile images themselves are.
bool g_imagesOpen = false;
int g_setInUse = -1;
int g_frame = 0;

}  // namespace

void EnsureTileImagesOpen() {
    if (g_imagesOpen) return;
    TileImagesInit();
    g_imagesOpen = true;
    // Forgetting the set makes the next Load read its tiles again, even for the same set number.
    g_setInUse = -1;
}

void CloseTileImages() {
    if (!g_imagesOpen) return;
    TileImagesShutdown();
    g_imagesOpen = false;
    g_setInUse = -1;
}

int LoadedTileDataSet() { return g_setInUse; }

int LegacyTileLayer::Frame() { return g_frame; }
// The mask keeps the frame in 0 to 3 for any input: 5 becomes 1 and -1 becomes 3.
void LegacyTileLayer::SetFrame(int frame) { g_frame = frame & 3; }

// The first successful call converts the slot's pixels and frees them; later calls find the
// surface and return at once.
bool EnsureTileSurface(int index, IDisplay& display) {
    if (index < 0 || index >= g_TileImages.count || index >= kTileImageSlots) return false;
    TileImageSlot& slot = g_TileImages.slots[index];
    if (slot.surface) return true;
    if (!slot.pixels) return false;
    if (!g_TileImages.bitmap) g_TileImages.bitmap = MakeImage(kTileImageWidth, kTileImageHeight, kImage1555);
    Image* bitmap = g_TileImages.bitmap.get();
    if (!bitmap) return false;
    // One bitmap serves all tiles, so the previous tile must be wiped; the loop below writes only
    // the listed points.
    ClearBitmapBuffer(bitmap);
    const auto& points = TileDiamondPoints();
    for (int i = 0; i < kTilePixels; ++i) {
        const uint32_t p = slot.pixels[size_t(i)];
        // 8888 to 1555: the top alpha bit and the top five bits of each colour, so 0xFF804020
        // becomes 0xC104.
        const uint16_t v = static_cast<uint16_t>(((p >> 31) << 15) | (((p >> 19) & 0x1F) << 10) |
                                                 (((p >> 11) & 0x1F) << 5) | ((p >> 3) & 0x1F));
        Pixel16(bitmap, points[i].column, points[i].row) = v;
    }
    slot.pixels.reset();
    slot.surface = display.CreateSurfaceFromImage(bitmap);
    g_TileImages.display = &display;
    // The bitmap still holds this tile; a clear alpha bit at its centre marks it hollow.
    slot.hollow = (Pixel16(bitmap, 64, 32) & 0x8000) ? 0 : 1;
    return slot.surface != 0;
}

void DrawTileImage(IDisplay& display, int x, int y, int index) {
    if (EnsureTileSurface(index, display)) display.DrawSurface(x, y, g_TileImages.slots[index].surface, 0, kNoTint);
}

void DrawTileImageScaled(IDisplay& display, int x, int y, int width, int height, int index) {
    if (!EnsureTileSurface(index, display)) return;
    display.SetPivot(0, 0);
    display.SetScale(width / 128.0f, height / 64.0f);
    display.DrawSurface(x, y, g_TileImages.slots[index].surface, kDrawScaled, kNoTint);
}

int IsTileImageHollow(int index) {
    if (index < 0 || index >= kTileImageSlots) return 0;
    return g_TileImages.slots[index].hollow & 0xFF;
}

LegacyTileLayer::~LegacyTileLayer() { FreeTileField(field_); }

int LegacyTileLayer::Load(ByteReader& in, int tileDataSet, const char* name) {
    // Freed first, so a failed load leaves no field: Draw then paints nothing and HasSky answers
    // true.
    FreeTileField(field_);
    if (tileDataSet != g_setInUse) {
        FreeTileImages();
        if (LoadTileData(tileDataSet) < 0) {
            LogError("map %s: tile data set %d does not load", name, tileDataSet);
            g_setInUse = -1;
            return 0;
        }
        g_setInUse = tileDataSet;
    }
    if (ReadTileField(in, field_) != 0) {
        LogError("map %s: the tile field does not load", name);
        FreeTileField(field_);
        return 0;
    }
    return 1;
}

template <class Fn>
void LegacyTileLayer::ForVisible(IDisplay& display, int viewX, int viewY, Fn fn) const {
    const TileField* f = field_.get();
    if (!f || f->columns <= 0 || f->rows <= 0) return;
    const int w = display.GetWidth(), h = display.GetHeight();
    // Rows run down to the left and columns down to the right, so the view's top right corner
    // gives the first row, its bottom left the last, its top left the first column and its bottom
    // right the last.
    const int r0 = std::max(PixelToRow(f, viewX + w, viewY), 0);
    const int r1 = std::min(PixelToRow(f, viewX, viewY + h), f->rows - 1);
    const int c0 = std::max(PixelToColumn(f, viewX, viewY), 0);
    const int c1 = std::min(PixelToColumn(f, viewX + w, viewY + h), f->columns - 1);
    // The column count as the field's header keeps it: its low 25 bits.
    const int columns = (f->columns << 7) >> 7;
    for (int i = r0; i <= r1; ++i)
        for (int j = c0; j <= c1; ++j) {
            // With 10 columns and the view at 0,0, cell (0,0) lands at 576,0, row 1 at 512,32 and
            // column 1 at 640,32.
            const int x = 64 * columns + 64 * j - viewX - 64 * i - 64;
            const int y = 32 * (i + j) - viewY;
            if (!(x + 128 >= 0 && x < w && y + 64 >= 0 && y < h)) continue;
            const TileCell& cell = f->cells[size_t(i) * f->columns + j];
            const uint32_t kind = cell.flags & 0xF0;
            if (kind == 0x10 || kind == 0x20) continue;
            if (fn(x, y, cell)) return;
        }
}

void LegacyTileLayer::Draw(IDisplay& display, int viewX, int viewY, uint32_t& elapsedTotal) {
    // One step per call at most, and the time left over is dropped: with 250 nothing moves, with
    // 251 or 900 the frame advances by one.
    if (elapsedTotal > kFrameMs) {
        g_frame = (g_frame + 1) & 3;
        elapsedTotal = 0;
    }
    display.SetTextureFilter(false);
    ForVisible(display, viewX, viewY, [&](int x, int y, const TileCell& cell) {
        int32_t code = cell.code;
        if (g_setInUse == 0 && code == 0x110005) code = 0x110004;
        const int index = TileImageForCode(code, g_frame);
        if (index >= 0) DrawTileImage(display, x, y, index);
        return false;
    });
    display.SetTextureFilter(true);
}

bool LegacyTileLayer::HasSky(IDisplay& display, int mapWidth, int mapHeight, int viewX, int viewY) const {
    if (!field_) return true;
    const int W = display.GetWidth(), H = display.GetHeight();
    const int topX = mapWidth / 2, topY = W / 3 + H / 2;
    const int rightX = mapWidth - W / 2 - 3 * H / 4, rightY = mapHeight / 2;
    const int bottomX = mapWidth / 2, bottomY = mapHeight - W / 3 - H / 2;
    const int leftX = 3 * H / 4 + W / 2, leftY = mapHeight / 2;
    const int cx = viewX + W / 2, cy = viewY + H / 2;
    // This box test must come first: beyond a corner the extended edge lines cross over and could
    // again count two above and two below.
    if (cx < leftX || cx > rightX || cy < topY || cy > bottomY) return true;
    auto lineY = [&](int ax, int ay, int bx, int by) {
        if (bx == ax) return ay;
        const double slope = double(by - ay) / double(bx - ax);
        return static_cast<int>(ay + slope * (cx - ax));
    };
    const int ys[4] = {lineY(topX, topY, rightX, rightY), lineY(rightX, rightY, bottomX, bottomY),
                       lineY(bottomX, bottomY, leftX, leftY), lineY(leftX, leftY, topX, topY)};
    int below = 0, above = 0;
    // Inside the diamond two edges lie above the view's centre and two below. A centre exactly on
    // an edge counts for neither side, which gives sky.
    for (int y : ys) {
        if (y > cy) ++below;
        if (y < cy) ++above;
    }
    if (below != 2 || above != 2) return true;
    bool hollow = false;
    ForVisible(display, viewX, viewY, [&](int, int, const TileCell& cell) {
        if (IsTileCodeHollow(cell.code, 0)) hollow = true;
        return hollow;
    });
    return hollow;
}
