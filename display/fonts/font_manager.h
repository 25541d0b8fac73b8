#pragma once
// TrueType text for the display libraries: the font list fontlist.cfg, one
// FreeType face per listed font and a fixed grid of glyph cells per font,
// reused least recently used first. Placing and tinting the cells is the
// text drawer's work; this class produces and caches the glyph pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

// The result of a lookup; rewritten by every GetGlyph call.
struct FontGlyph {
    int32_t cellIndex = 0;      // row * cells per row + column
    int32_t x = 0, y = 0;       // cell position in the grid
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t advance = 0;        // pixels
    int32_t needsUpload = 0;    // 1 when this call rendered the glyph
    int32_t bufferWidth = 0, bufferHeight = 0;
    int32_t pitch = 0;          // bytes: cell width * 2
    const uint16_t* pixels = nullptr;  // 4-4-4-4 pixels (Image format 1), rows top-down
};

struct GlyphCell {
    uint16_t slot = 0;
    uint8_t column = 0, row = 0;
    uint8_t advance = 0;
    GlyphCell* towardMru = nullptr;
    GlyphCell* towardLru = nullptr;
};

struct CellSlot {
    int32_t code = -1;  // -1 empty
    GlyphCell* cell = nullptr;
};

struct FontEntry {
    int32_t cellWidth = 0, cellHeight = 0;
    uint8_t isBold = 0, isUnderline = 0, isItalic = 0, isEdge = 0;
    std::string fontPath, fontName;
    int32_t renderType = 0;
    int32_t cellsPerRow = 0;
    int32_t sizeH = 0;  // the character height given to FreeType
    uint8_t faceOpen = 0;
    std::vector<uint16_t> codeMap;  // code -> slot, 0xFFFF not cached
    std::vector<CellSlot> slots;
    GlyphCell* mru = nullptr;
    GlyphCell* lru = nullptr;
    std::unique_ptr<GlyphCell[]> cells;
    FT_FaceRec_* face = nullptr;
};

class CFontManager {
public:
    CFontManager();
    virtual ~CFontManager();
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    // Starts FreeType and loads the font list; false (everything released)
    // when the list cannot be used. Called once after construction.
    bool Init(const char* path, int gridWidth, int gridHeight);
    bool IsLoaded() const { return loaded_; }
    int GetFontCount() const { return static_cast<int>(entries_.size()); }
    int GetCellCount(int font) const;
    void GetCellSize(int font, int* width, int* height) const;
    // GBK text to UTF-16 code units in the manager's buffer; returns the count
    // without the terminating zero. Invalid bytes become '?'.
    int ToUcs2(const char* text, const char16_t** out);
    // The cell of one UTF-16 unit in one font (index clamped); null when there
    // is no glyph. Valid until the next call.
    const FontGlyph* GetGlyph(int font, unsigned code);
    const FontEntry* Entry(int font) const;

    void ReleaseAll();
    // Forgets which codes the cells hold: every glyph is rendered and marked
    // for upload again (the display's glyph textures were made anew).
    void ForgetCells();

private:
    bool LoadFontList(const char* path);
    bool BuildEntry(FontEntry& entry);
    bool RenderGlyph(FontEntry& entry, GlyphCell& cell, unsigned code);
    static void MoveToMru(FontEntry& entry, GlyphCell* cell);
    static void MoveToLru(FontEntry& entry, GlyphCell* cell);
    void FillResult(const FontEntry& entry, const GlyphCell& cell, int needsUpload);

    std::vector<std::unique_ptr<FontEntry>> entries_;
    FT_LibraryRec_* library_ = nullptr;
    int32_t gridWidth_ = 512, gridHeight_ = 512;
    FontGlyph glyph_;
    std::vector<uint16_t> glyphBuffer_;  // 32,768 bytes
    std::vector<uint16_t> edgeBuffer_;   // 32,768 bytes
    std::vector<char16_t> ucs2_;
    bool loaded_ = false;
};

// Whether the settings file sets device.fonttype to 1 (the pixel fonts).
bool IsOldPixelFontMode(const char* path);
