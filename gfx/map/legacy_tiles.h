#pragma once
// The diamond ground of maps older than 0x20006: the map's tile field over a
// numbered tile data set, drawn as 128 x 64 diamonds, and the sky test that
// decides whether clouds show for such maps.
#include <cstdint>

#include "gfx/tile_field.h"

class ByteReader;
class IDisplay;

// Tile images are set up once while maps with diamond ground are loaded,
// and shut down for other maps and when the map object goes.
void EnsureTileImagesOpen();
void CloseTileImages();
// The tile data set now loaded (-1 none); forgotten when the images close.
int LoadedTileDataSet();

bool EnsureTileSurface(int index, IDisplay& display);
void DrawTileImage(IDisplay& display, int x, int y, int index);
void DrawTileImageScaled(IDisplay& display, int x, int y, int width, int height, int index);
int IsTileImageHollow(int index);

class LegacyTileLayer {
public:
    static constexpr uint32_t kFrameMs = 250;

    LegacyTileLayer() = default;
    virtual ~LegacyTileLayer();

    // Loads the tile data set when another is in use, then the field. 1 or 0.
    int Load(ByteReader& in, int tileDataSet, const char* name);
    // Advances the animation by the elapsed total (reset when it steps).
    void Draw(IDisplay& display, int viewX, int viewY, uint32_t& elapsedTotal);
    bool HasSky(IDisplay& display, int mapWidth, int mapHeight, int viewX, int viewY) const;

    const TileField* Field() const { return field_.get(); }
    static int Frame();
    static void SetFrame(int frame);

private:
    template <class Fn>
    void ForVisible(IDisplay& display, int viewX, int viewY, Fn fn) const;

    TileFieldPtr field_;
};
