#pragma once
// The OpenGL display: every picture lives in textures of a compatibility
// context made on the program's window (fixed function: display lists, clip
// planes, pixel drawing). Surfaces are grids of tile textures; pixel-font
// glyphs sit in four cell caches, TrueType glyphs in one atlas per font.
// Every GL state change goes through the caches below, which skip a call
// when the value is unchanged.
#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/fonts/font_manager.h"
#include "display/fonts/glyph_cache.h"
#include "display/fonts/glyph_cell_cache.h"
#include "display/fonts/handle_table.h"
#include "display/include/display.h"
#include "display/osprix/atlas_shelves.h"
#include "display/osprix/gl_api.h"
#include "display/osprix/quad_batch.h"
#include "display/osprix/screen_program.h"

struct SDL_Window;

namespace osprix {


struct GLTexture {
    GLuint name = 0;
    bool live = false;
    int format = 0;
    int textureWidth = 0, textureHeight = 0;  // powers of two, at most 1024; an atlas entry's own size
    int contentWidth = 0, contentHeight = 0;  // of the last upload or copy
    int contentX = 0, contentY = 0;
    bool smooth = true;  // linear filtering chosen at creation, for transformed draws
    GLint filter = 0;    // the filter the texture has now
    // An entry of an atlas page: its place in the page (inside a one-pixel
    // border that repeats its edges); -1 for a texture of its own.
    int page = -1;
    int originX = 0, originY = 0;
    // The GL texture's edges, for texture coordinates.
    int pageEdge = 0;
    int uvWidth() const { return page < 0 ? textureWidth : pageEdge; }
    int uvHeight() const { return page < 0 ? textureHeight : pageEdge; }
};

// A page of the sprite atlas: small pictures of every format share one
// 8-8-8-8 texture, so a run of them is drawn in one call. The places in the
// pages are kept by AtlasShelves.
struct AtlasPage {
    GLuint name = 0;
    GLint filter = 0;
};

struct GLSurface {
    std::vector<int> tiles;  // texture handles, row by row; 0 where none could be made
    int width = 0, height = 0;
    int columns = 0, rows = 0;
    int tileSize = 0;  // the tile edge the grid was cut with
    int format = 0;
    Image* pending = nullptr;  // a deferred surface's image, kept until its first use
    // Made from a picture: a small one goes into the atlas. (Blank surfaces
    // and grabs keep textures of their own.)
    bool fromImage = false;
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

// One quad of text: screen position, cell position in a 512 x 512 texture, size.
struct TextQuad {
    int x, y, u, v, w, h;
};

class OutlineFont;

class CDisplayGL final : public IDisplay {
public:
    // folder: where devconfig.txt and resbin are ("." in the game).
    explicit CDisplayGL(const std::string& folder = ".");
    ~CDisplayGL();
    CDisplayGL(const CDisplayGL&) = delete;
    CDisplayGL& operator=(const CDisplayGL&) = delete;

    int IsWindowed() override { return windowed_; }
    int16_t GetWidth() override { return static_cast<int16_t>(width_); }
    int16_t GetHeight() override { return static_cast<int16_t>(height_); }
    int InitFullscreen(NativeWindow window, int resolution) override;
    int InitWindowed(NativeWindow window, int resolution) override;
    int UpdateBounds() override;
    int ReleaseResources() override;
    int RestoreResources() override { return 0; }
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

    int GrabScreenSurface(int x, int y, int width, int height) override;
    Image* GrabScreenImage(int x, int y, int width, int height) override;
    void ReservedOp(int, int, int) override {}
    bool SetTextureFilter(bool linear) override;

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

    int DrawImage(int x, int y, const Image* image) override;
    int CreateRotatedSurface(const Image*, int, int, int) override { return 0; }
    int CreateScaledSurface(const Image*, float, float) override { return 0; }
    bool SaveSurface(int, const char*) override { return false; }
    void DrawTextFormat(int x, int y, int size, unsigned colour, const char* format, ...) override
        __attribute__((format(printf, 6, 7)));

    // The library's own operation: TrueType text of one font-list entry.
    virtual int DrawFontText(int kind, int x, int y, const char* text, unsigned colour, unsigned flags);

    // --- textures (surfaces and text) ---
    // use: whether it may go into an atlas page.
    int CreateTexture(int width, int height, int format, AtlasUse use = AtlasUse::kOwn);
    void Upload(int texture, int x, int y, const Image* image);
    void DeleteTexture(int texture);
    // kind: how the quads blend with the blend program (GL's cover blend by
    // default).
    void DrawQuads(int texture, const TextQuad* quads, int count,
                   DrawKind kind = DrawKind{0, 0, kGenericTextured, 0});

    // Draws the quads waiting in the frame's batch. Every draw that is not a
    // quad, every state change and every read of the screen calls it first.
    void Flush();

    // --- for the library's tests and benchmarks ---
    size_t AtlasPages() const { return pages_.size(); }
    int AtlasEdge() const { return atlasEdge_; }
    uint32_t BatchDraws() const { return batch_.Draws(); }
    int GlVersion() const { return glVersion_; }
    uint32_t FrameCount() const { return frame_; }
    GLTexture* Texture(int handle) { return textures_.Get(handle); }
    GLSurface* Surface(int handle) { return surfaces_.Get(handle); }
    int CurrentFont() const { return currentFont_; }
    bool HasContext() const { return context_ != nullptr; }
    // Drawing into the 5-6-5 buffer with the 2D display's arithmetic.
    bool DrawsExactly() const { return screen_.Active(); }
    bool UsesTrueType() const { return fonts_.IsLoaded(); }
    const std::vector<int>& AtlasTextures() const { return atlases_; }
    GlyphCellCache& CellCache(int i) { return *cellCaches_[i]; }
    size_t OutlineGlyphCount() const;
    // The advance of a pixel-font glyph pair of a font's cell at this size
    // (half for a byte).
    static int PixelAdvance(int cell, int size);

private:
    int Init(NativeWindow window, int resolution, bool windowed);
    bool CreateContext();
    void SetViewport();
    void SetFixedState();
    void Shutdown();
    void InitPixelFonts();
    void ReleasePixelFonts();
    void DeleteAllTextures();

    // State caches.
    void SetTexturing(bool on);
    void SetBlendMode(int mode);
    void SetTextureEnv(int mode);
    void BindTexture(GLuint name);
    void SetColour(unsigned colour);
    // Clipping: an upright quad is cut on the CPU (a clip change then costs
    // no draw call); anything else is cut by GL's clip planes, loaded only
    // when such a draw needs them. ClipPlanesFor(true) sets the planes to the
    // clip in force; ClipPlanesFor(false) makes sure no other clip cuts a
    // quad already cut.
    void ClipPlanesFor(bool exact);
    // A new context has no planes on.
    void ForgetClipPlanes() { planesOn_ = planesLoaded_ = false; }
    // The blend program and its buffer, when the driver has them.
    void StartScreenProgram();
    // A quad of the batch: corners in drawing order, in the current state.
    void AddQuad(const float* x, const float* y, const float* u, const float* v, unsigned colour);
    void AddRect(float left, float top, float right, float bottom, unsigned colour);
    void UploadToAtlas(GLTexture& texture, int x, int y, const Image* image);
    // Texel-aligned draws sample the nearest texel (the same picture as
    // linear filtering, at a fraction of the cost in a software renderer);
    // transformed draws take the texture's own filter.
    void UseFilter(GLTexture& texture, bool aligned);
    // Untextured drawing with the normal blend and the colour.
    void BeginPlain(unsigned colour);
    // A fill (line false) or line of a colour with the 2D display's
    // arithmetic (tint_4444.h): draw is called once a pass with its colour.
    void Fade(unsigned colour, bool line, const std::function<void(unsigned)>& draw);
    void PointRun(int x1, int y1, int x2, int y2, unsigned colour);

    void BuildTiles(GLSurface& surface, int width, int height, int format);
    void BuildTiles(GLSurface& surface) { BuildTiles(surface, surface.width, surface.height, surface.format); }
    void UploadToSurface(GLSurface& surface, int x, int y, const Image* image);
    void ReleaseTiles(GLSurface& surface);
    void DropPending(GLSurface& surface);
    // A tile at (tx, ty) of a surface of the given size (the oval cut is of
    // the whole surface).
    void DrawTile(GLTexture& texture, float ox, float oy, float tx, float ty, unsigned flags, unsigned colour,
                  int surfaceWidth, int surfaceHeight);

    int DrawPixelFontText(PixelFont& font, int x, int y, const char* text, unsigned colour, int size);
    void RenderCell(PixelFont& font, const GlyphCellCache::Cell& cell, unsigned code);

    std::string folder_;
    int windowed_ = 0;
    int colourBits_ = 16;
    int width_ = 0, height_ = 0;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::array<PixelFont, 3> smallFonts_;
    std::array<PixelFont, 3> largeFonts_;
    float pivotX_ = 0, pivotY_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    uint32_t palette_[100];
    int currentFont_ = 0;
    int clipX_ = 0, clipY_ = 0, clipW_ = 0, clipH_ = 0;
    bool clipOn_ = false;
    // The clip planes as GL has them: on, and the rectangle loaded.
    bool planesOn_ = false, planesLoaded_ = false;
    int planesX_ = 0, planesY_ = 0, planesW_ = 0, planesH_ = 0;
    int glVersion_ = 0;
    std::string extensions_;
    ScreenProgram screen_;
    DrawKind kind_;  // what the next quads do with the blend program
    CFontManager fonts_;
    std::vector<int> atlases_;
    std::vector<TextQuad> quads_;
    Image* glyphImage_ = nullptr;  // 128 x 128, format 1; only with the font list
    std::unique_ptr<OutlineFont> outline_;

    uint32_t frame_ = 0;
    int drawableW_ = 0, drawableH_ = 0;  // what the viewport was set for
    uint32_t uploadFrame_ = 0;
    int64_t uploadedPixels_ = 0;
    int tileSize_ = 512;
    bool linear_ = true;
    int texturing_ = -1, blendMode_ = -1, textureEnv_ = -1;
    int64_t boundTexture_ = -1;
    HandleTable<GLTexture> textures_;
    HandleTable<GLSurface> surfaces_;
    std::array<std::unique_ptr<GlyphCellCache>, 4> cellCaches_;
    unsigned colour_ = 0xFFFFFFFFu;  // the current draw colour
    QuadBatch batch_{GL_QUADS};  // the frame's quads not yet drawn
    std::vector<AtlasPage> pages_;
    int atlasEdge_ = kAtlasSmallEdge;  // chosen for the context's largest texture
    AtlasShelves shelves_{kAtlasSmallEdge, AtlasMaxPages(kAtlasSmallEdge)};
};

// Draws what the display whose context is current still holds in its batch
// (tests reading the screen with their own glReadPixels).
void FlushCurrentDraws();

// The blends of translucent fills, beside the interface's modes 0x00-0x30:
// a colour already multiplied by its alpha is added to the screen times one
// minus the alpha; or subtracted from it; or added to the screen as it is.
constexpr int kBlendPremultiplied = 0x100;
constexpr int kBlendScreenLess = 0x200;
constexpr int kBlendAddAll = 0x300;

// The upload budget of deferred surfaces: pixels per frame beyond the first
// image of the frame.
constexpr int64_t kUploadBudget = 65536;

}  // namespace osprix
