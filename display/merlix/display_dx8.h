#pragma once
// The Direct3D-8-shaped display: every picture is drawn through the small
// D3D8-like device of d3d8/ as pre-transformed triangle strips. Surfaces are
// grids of tile textures kept in handle tables; pixel-font glyphs sit in
// glyph cell caches. Blend and colour state, the bound texture and the
// vertex format go through caches that skip unchanged values.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/fonts/glyph_cache.h"
#include "display/fonts/glyph_cell_cache.h"
#include "display/fonts/handle_table.h"
#include "display/include/display.h"
#include "display/merlix/d3d8/d3d8.h"
#include "display/osprix/atlas_shelves.h"

namespace merlix {

using d3d8::HRESULT;

struct DX8Texture {
    int format = 0;  // image format 0, 1 or 2 asked for
    d3d8::Direct3DTexture8* texture = nullptr;  // an atlas entry's: its page's
    int textureWidth = 0, textureHeight = 0;  // powers of two; an atlas entry's own size
    int contentWidth = 0, contentHeight = 0;  // of the last upload
    float x = 0, y = 0;                       // the tile's place in its surface
    float u[4] = {}, v[4] = {};               // bottom-left, top-left, bottom-right, top-right
    bool live = false;
    // An entry of an atlas page: the page and its place in it (inside a
    // one-pixel border that repeats its edges); -1 for a texture of its own.
    int page = -1;
    int originX = 0, originY = 0;
    int pageEdge = 0;
};

struct DX8Surface {
    std::vector<int> tiles;  // texture handles, row by row; 0 where none could be made
    int width = 0, height = 0;
    int columns = 0, rows = 0;
    float x = 0, y = 0;        // the surface's own offset
    Image* pending = nullptr;  // a deferred surface's image, kept until its first draw
};

// One of the six bitmap fonts.
struct PixelFont {
    int kind = -1;  // 0 plain, 1 second face, 2 outlined; -1 not loaded
    int cell = 0;   // sheet cell edge
    CPixelFont* source = nullptr;  // own or shared glyph sheet
    std::unique_ptr<CPixelFont> owned;
    GlyphCellCache* cache = nullptr;
    bool Loaded() const { return kind >= 0 && source && cache; }
};

// The device wrapper: the window, the windowed flag, the device and the
// state the library keeps beside it.
class DX8Device {
public:
    virtual ~DX8Device();

    void* window = nullptr;
    int windowed = 0;
    d3d8::Direct3D8* d3d = nullptr;
    d3d8::Direct3DDevice8* device = nullptr;
    d3d8::D3DPRESENT_PARAMETERS params{};
    uint32_t behaviour = 0;
    bool support4444 = false, support1555 = false, support8888 = false;
    int tileWidth = 512, tileHeight = 512;
    int minTileWidth = 0, minTileHeight = 0;
    bool sceneNeeded = true;
    int backWidth = 0, backHeight = 0;

    // Releases the device and the Direct3D object.
    void Release();
};

class CDisplayDX8 final : public IDisplay {
public:
    // folder: where resbin is ("." in the game).
    explicit CDisplayDX8(const std::string& folder = ".");
    virtual ~CDisplayDX8();
    CDisplayDX8(const CDisplayDX8&) = delete;
    CDisplayDX8& operator=(const CDisplayDX8&) = delete;

    int IsWindowed() override { return dev_.windowed; }
    int16_t GetWidth() override { return static_cast<int16_t>(width_); }
    int16_t GetHeight() override { return static_cast<int16_t>(height_); }
    int InitFullscreen(NativeWindow window, int resolution) override;
    int InitWindowed(NativeWindow window, int resolution) override;
    int UpdateBounds() override;
    int ReleaseResources() override;
    int RestoreResources() override;
    int Clear(unsigned rgb) override;
    int Present() override;

    int CreateSurfaceFromImage(const Image* image) override;
    int CreateDeferredSurface(Image* image) override;
    int CreateSurface(int width, int height, int format) override;
    void UpdateSurface(int surface, int x, int y, const Image* image) override;
    int ReleaseSurface(int surface) override;
    int GetSurfaceWidth(int surface) override;
    int GetSurfaceHeight(int surface) override;

    int DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) override;
    void SetPivot(float x, float y) override { pivotX_ = x, pivotY_ = y; }
    void SetScale(float sx, float sy) override { scaleX_ = sx, scaleY_ = sy; }
    void SetRotation(float degrees) override { rotation_ = degrees; }

    int GrabScreenSurface(int, int, int, int) override { return 0; }
    Image* GrabScreenImage(int, int, int, int) override { return nullptr; }
    void ReservedOp(int, int, int) override {}
    bool SetTextureFilter(bool smooth) override;

    void SetClipRect(int x, int y, int width, int height) override;
    void GetClipRect(int* x, int* y, int* width, int* height) override;
    void EnableClip(bool on) override;
    bool IsClipEnabled() override { return clipOn_; }
    void SetTextureTileSize(int size) override;

    void DrawPixel(int x, int y, unsigned colour) override;
    void DrawLine(int x1, int y1, int x2, int y2, unsigned colour) override;
    void DrawPolygonShaded(int count, const float* points, const unsigned* colours) override;
    void DrawPolygon(int count, const float* points, unsigned colour) override;
    void FillRect(int x, int y, int width, int height, unsigned colour) override;
    void FillRectGradient(int x, int y, int width, int height, unsigned c1, unsigned c2, unsigned c3,
                          unsigned c4) override;
    void DrawRect(int x, int y, int width, int height, unsigned colour) override;

    int DrawText(int x, int y, const char* text, unsigned colour, int size, unsigned flags) override;
    int DrawTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                    unsigned colour, unsigned flags) override;
    void DrawCodedTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                          unsigned flags) override;
    unsigned SetPaletteColor(int index, unsigned colour) override;
    int SetFont(int font) override;
    void ParseTextCodes(const char* source, char* target) override;
    int GetTextExtent(const char* text, int size, int lineSpacing, int* width, int* height) override;
    int WrapText(const char* text, int width, int size, int lineSpacing) override;
    unsigned GetPaletteColor(int index) override;

    int DrawImage(int, int, const Image*) override { return 0; }
    int CreateRotatedSurface(const Image*, int, int, int) override { return 0; }
    int CreateScaledSurface(const Image*, float, float) override { return 0; }
    bool SaveSurface(int, const char*) override { return false; }
    void DrawTextFormat(int, int, int, unsigned, const char*, ...) override {}

    // --- textures (surfaces and glyphs) ---
    // use: whether it may go into an atlas page.
    int CreateTexture(int width, int height, int format, osprix::AtlasUse use = osprix::AtlasUse::kOwn);
    bool Upload(int texture, int x, int y, int w, int h, const Image* image, int sx, int sy);
    void ReleaseTexture(int texture);
    void DrawTexturedRect(int x, int y, int w, int h, int sx, int sy, int sw, int sh, int texture, unsigned colour);

    // --- for the library's tests and benchmarks ---
    d3d8::Direct3DDevice8* Device() const { return dev_.device; }
    const DX8Device& Wrapper() const { return dev_; }
    DX8Texture* Texture(int handle) { return textures_.Get(handle); }
    DX8Surface* Surface(int handle) { return surfaces_.Get(handle); }
    int CurrentFont() const { return currentFont_; }
    GlyphCellCache& CellCache(int i) { return *cellCaches_[i]; }
    bool Smooth() const { return smooth_; }
    size_t AtlasPages() const { return pages_.size(); }
    int AtlasEdge() const { return atlasEdge_; }
    int FilterChanges() const { return filterChanges_; }

    // Codes one text draws at most.
    static constexpr int kMaxTextCodes = 256;

private:
    int Init(NativeWindow window, int resolution, bool windowed);
    HRESULT CreateDevice();
    void SetStates();
    HRESULT CheckDevice();
    // Begins the frame's scene when none is begun yet (every draw does).
    void BeginDraw();
    void ReleaseAll();
    void LoadFonts();
    void ReleaseFonts();

    // State caches.
    void BlendState(unsigned flags, unsigned colour);
    void ApplyColour(unsigned colour);
    void ApplyFlags(unsigned flags);
    void BindTexture(d3d8::Direct3DTexture8* texture);
    void SetVertexFormat(uint32_t fvf);
    // The stage's filter: smooth only for scaled or turned pictures when
    // smoothing is on; a texel-aligned draw samples the nearest texel (the
    // same picture, far cheaper in a software renderer).
    void StageFilter(bool smooth);
    void ForgetCaches();
    // Untextured drawing: the normal blend, the diffuse colour.
    // The blend program's kind of the plain draw that follows (nothing
    // without the program).
    void PlainKind(osprix::ScreenBlend blend, unsigned colour);
    void BeginPlain();
    // A fill (line false) or line with the 2D display's arithmetic
    // (display/osprix/tint_4444.h): draw is called once a pass with its colour.
    void Fade(unsigned colour, bool line, const std::function<void(unsigned)>& draw);
    void DrawPlain(d3d8::D3DPRIMITIVETYPE type, unsigned count, const void* vertices);

    // shared: the surface is made from a picture (a small one goes into the
    // atlas; blank surfaces keep textures of their own).
    void BuildTiles(DX8Surface& surface, int width, int height, int format, bool shared = false);
    bool PlaceInAtlas(int width, int height, int* page, int* x, int* y);
    int MakeSurface(int width, int height, int format, bool fromImage);
    void UploadToSurface(DX8Surface& surface, const Image* image);
    void ReleaseTiles(DX8Surface& surface);
    void DropPending(DX8Surface& surface);
    void DrawTile(const DX8Texture& texture, int x, int y, unsigned flags, unsigned colour, bool mirrored,
                  float mirroredX);

    int DrawPixelFontText(PixelFont& font, int x, int y, const char* text, unsigned colour, float factor);

    std::string folder_;
    DX8Device dev_;
    int width_ = 0, height_ = 0;
    std::array<PixelFont, 3> smallFonts_;
    std::array<PixelFont, 3> largeFonts_;
    uint32_t palette_[100];
    int currentFont_ = 0;
    float pivotX_ = 0, pivotY_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool clipOn_ = false;
    int clipX_ = 0, clipY_ = 0, clipW_ = 0, clipH_ = 0;
    bool smooth_ = false;
    int filterChanges_ = 0;
    bool stageSmooth_ = false;  // the filter the stage has now

    // Caches; forgotten at a device reset.
    d3d8::Direct3DTexture8* boundTexture_ = nullptr;
    uint32_t vertexFormat_ = 0;
    bool blendKnown_ = false;
    unsigned blendFlags_ = 0, blendColour_ = 0;

    HandleTable<DX8Texture> textures_;
    // The atlas: 8-8-8-8 page textures and the places in them.
    std::vector<d3d8::Direct3DTexture8*> pages_;
    int atlasEdge_ = osprix::kAtlasSmallEdge;  // chosen for the device's largest texture
    osprix::AtlasShelves shelves_{osprix::kAtlasSmallEdge, osprix::AtlasMaxPages(osprix::kAtlasSmallEdge)};
    HandleTable<DX8Surface> surfaces_;
    // Cells of 12 (plain and second face), 14 (outlined 12), 16 and 26
    // (outlined 24): each outlined glyph keeps to a cell of its own size.
    std::array<std::unique_ptr<GlyphCellCache>, 4> cellCaches_;
};

}  // namespace merlix
