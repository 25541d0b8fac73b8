/*
 * Turns UTF-16 units into 16-bit glyph pixels and caches them in a fixed grid of cells per font.
 * Init starts FreeType and runs the Lua font list; LoadFontList sizes each font's cells, has
 * BuildEntry lay out its grid and opens its face. GetGlyph then looks a code up in codeMap, and on
 * a miss takes over the least recently used cell and renders into it. All fonts share one glyph
 * buffer, one edge buffer and one result record, so a caller has to use a result before asking for
 * the next glyph.
 */
#include "display/fonts/font_manager.h"


#include <algorithm>
#include <cerrno>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

extern "C" {
#include <lua.h>
}

#include "display/fonts/display_log.h"
#include "display/fonts/lua_config.h"
#include "platform/gbk.h"

namespace {

// One buffer holds one cell. Sizes are clamped to 100 and padded by at most 2 + 8, so the largest
// cell is 110 * 110 = 12100 units and fits in 16384.
constexpr size_t kBufferUnits = 32768 / 2;
constexpr int kMaxBitmapPixels = 16384;
constexpr uint16_t kNotCached = 0xFFFF;
// Where "$winsystem" points on this platform: the system font folder.
constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/";

// The unsigned cast turns a negative size into a huge one, so -1 becomes 100 just like 101 does; 0
// stays 0 and is caught by the loader.
int ClampSize(int v) { return static_cast<unsigned>(v) > 100u ? 100 : v; }

}  // namespace

CFontManager::CFontManager() : glyphBuffer_(kBufferUnits), edgeBuffer_(kBufferUnits) { ucs2_.reserve(256); }

CFontManager::~CFontManager() { ReleaseAll(); }

bool CFontManager::Init(const char* path, int gridWidth, int gridHeight) {
    loaded_ = false;
    if (!path) return false;
    if (gridWidth <= 12 || gridHeight <= 12) return false;
    gridWidth_ = gridWidth;
    gridHeight_ = gridHeight;
    if (glyphBuffer_.size() != kBufferUnits) glyphBuffer_.assign(kBufferUnits, 0);
    if (edgeBuffer_.size() != kBufferUnits) edgeBuffer_.assign(kBufferUnits, 0);
    if (FT_Init_FreeType(&library_) != 0 || !library_) {
        library_ = nullptr;
        displaylog::Error("FreeType could not be started; text uses the pixel fonts");
        return false;
    }
    if (!LoadFontList(path)) {
        ReleaseAll();
        return false;
    }
    loaded_ = true;
    return true;
}

// Faces are closed before the library, since FT_Done_FreeType also destroys the faces still open
// in it. The pointers are cleared, so the destructor's call after an earlier release finds nothing
// left to free.
void CFontManager::ReleaseAll() {
    for (auto& e : entries_) {
        if (e->faceOpen && e->face) FT_Done_Face(e->face);
        e->faceOpen = 0;
        e->face = nullptr;
    }
    entries_.clear();
    if (library_) FT_Done_FreeType(library_);
    library_ = nullptr;
    loaded_ = false;
}

bool CFontManager::LoadFontList(const char* path) {
    LuaConfig lua;
    if (!lua.RunFile(path)) {
        displaylog::Error("font list %s not loaded: %s", path, lua.Error().c_str());
        return false;
    }
    lua_State* L = lua.State();
    lua_getglobal(L, "read_oldpixelfont");
    // The list itself can ask for the pixel fonts. That is a choice and not an error, so it fails
    // the load without a report.
    if (lua_isnumber(L, -1) && lua_tonumber(L, -1) >= 1.0) return false;
    lua_pop(L, 1);

    entries_.clear();
    entries_.reserve(16);
    lua_getglobal(L, "fontlist");
    // A list without fontlist still loads, with no fonts; GetGlyph then returns null for every
    // code.
    if (lua_isnil(L, -1)) return true;
    if (!lua_istable(L, -1)) {
        displaylog::Error("font list %s: fontlist is not a table", path);
        return false;
    }
    // Runs from 1 to the first nil. Items that are not tables are skipped and take no font index,
    // so {table, 5, table} gives fonts 0 and 1. A font that cannot be set up fails the whole list.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) return true;
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        auto entry = std::make_unique<FontEntry>();
        FontEntry& e = *entry;
        // Stored before its face is opened, so that ReleaseAll can close the face if a later step
        // fails. The entry lives on the heap, which keeps e valid when the vector grows.
        entries_.push_back(std::move(entry));
        e.fontPath = LuaFieldString(L, "font_path");
        e.fontName = LuaFieldString(L, "font_name");
        int w = LuaFieldInt(L, "font_size_w");
        int h = LuaFieldInt(L, "font_size_h");
        if (h == 0) h = w;
        w = ClampSize(w);
        h = ClampSize(h);
        e.isBold = LuaFieldInt(L, "is_bord") == 1;
        e.isEdge = LuaFieldInt(L, "is_edge") == 1;
        e.isItalic = LuaFieldInt(L, "is_italic") == 1;
        e.isUnderline = LuaFieldInt(L, "is_underline") == 1;
        e.renderType = std::clamp(LuaFieldInt(L, "render_type"), 0, 4);
        if (w == 0) {
            displaylog::Error("font list %s: font %d has no font_size_w", path, i);
            return false;
        }
        e.cellWidth = w;
        e.cellHeight = h;
        e.sizeH = h;
        // Padding leaves room for the one-pixel outline on each side and for emboldened strokes. A
        // 24x24 font with both gets 24 + 2 + 5 = 31 pixel cells, while sizeH stays 24 for
        // FreeType.
        if (e.isEdge) {
            e.cellWidth += 2;
            e.cellHeight += 2;
        }
        if (e.isBold) {
            int grow = h >= 36 ? 8 : 5;
            e.cellWidth += grow;
            e.cellHeight += grow;
        }
        if (!BuildEntry(e)) {
            displaylog::Error("font list %s: font %d gives a grid of %dx%d pixel cells the cache cannot hold",
                              path, i, e.cellWidth, e.cellHeight);
            return false;
        }
        // Path and name are joined without a separator, so font_path has to end in its own slash.
        std::string file = e.fontPath == "$winsystem" ? std::string(kSystemFontFolder) + e.fontName
                                                      : e.fontPath + e.fontName;
        if (FT_New_Face(library_, file.c_str(), 0, &e.face) != 0) {
            e.face = nullptr;
            displaylog::Error("font list %s: cannot open font file %s", path, file.c_str());
            return false;
        }
        e.faceOpen = 1;
        // FreeType takes the size in 1/64 points: 24 becomes 1536. Width 0 means the same as the
        // height, and resolution 0 means 72 dpi, where a point is one pixel.
        if (FT_Set_Char_Size(e.face, 0, static_cast<FT_F26Dot6>(e.sizeH) * 64, 0, 0) != 0) {
            displaylog::Error("font list %s: font file %s cannot be sized to %d", path, file.c_str(), e.sizeH);
            return false;
        }
        FT_Set_Transform(e.face, nullptr, nullptr);
        lua_pop(L, 1);
    }
}

// Divides the grid into whole cells and numbers them row by row. A 512x512 grid with 26x26 cells
// has 19 columns and 19 rows, so 361 cells, and cell 20 lies at column 1, row 1.
bool CFontManager::BuildEntry(FontEntry& e) {
    e.cellsPerRow = gridWidth_ / e.cellWidth;
    int rows = gridHeight_ / e.cellHeight;
    long cells = static_cast<long>(e.cellsPerRow) * rows;
    // Columns and rows are kept in bytes and slots in 16 bits with 0xFFFF
    // meaning "not cached": grids beyond that are refused.
    if (cells < 2 || e.cellsPerRow > 256 || rows > 256 || cells >= kNotCached) return false;
    e.codeMap.assign(65536, kNotCached);
    e.slots.assign(cells, CellSlot{});
    e.cells = std::make_unique<GlyphCell[]>(cells);
    for (long i = 0; i < cells; ++i) {
        GlyphCell& c = e.cells[i];
        c.slot = static_cast<uint16_t>(i);
        c.column = static_cast<uint8_t>(i % e.cellsPerRow);
        c.row = static_cast<uint8_t>(i / e.cellsPerRow);
        c.advance = 0;
        // The cells start as one chain in index order, cell 0 most recent and the last cell least
        // recent, so the first misses fill the grid from its end.
        c.towardMru = i > 0 ? &e.cells[i - 1] : nullptr;
        c.towardLru = i + 1 < cells ? &e.cells[i + 1] : nullptr;
        e.slots[i].code = -1;
        e.slots[i].cell = &c;
    }
    e.mru = &e.cells[0];
    e.lru = &e.cells[cells - 1];
    return true;
}

int CFontManager::GetCellCount(int font) const {
    if (font < 0 || font >= GetFontCount()) return 0;
    return static_cast<int>(entries_[font]->slots.size());
}

void CFontManager::GetCellSize(int font, int* width, int* height) const {
    int w = 0, h = 0;
    if (font >= 0 && font < GetFontCount()) {
        w = entries_[font]->cellWidth;
        h = entries_[font]->cellHeight;
    }
    if (width) *width = w;
    if (height) *height = h;
}

const FontEntry* CFontManager::Entry(int font) const {
    if (font < 0 || font >= GetFontCount()) return nullptr;
    return entries_[font].get();
}

// The result points into ucs2_, so the next call overwrites it. Null text gives count 0 and a
// pointer to the terminating zero.
int CFontManager::ToUcs2(const char* text, const char16_t** out) {
    ucs2_.clear();
    if (text) {
        const std::u16string units = platform::GbkToUtf16(text);
        ucs2_.assign(units.begin(), units.end());
    }
    int n = static_cast<int>(ucs2_.size());
    ucs2_.push_back(0);
    if (out) *out = ucs2_.data();
    return n;
}

// Unlinks the cell and puts it at the recent end. The neighbours and e.lru are patched while the
// cell's own links are still intact; clearing those first would lose the rest of the chain.
void CFontManager::MoveToMru(FontEntry& e, GlyphCell* c) {
    if (e.mru == c) return;
    // unlink
    if (c->towardMru) c->towardMru->towardLru = c->towardLru;
    if (c->towardLru) c->towardLru->towardMru = c->towardMru;
    if (e.lru == c) e.lru = c->towardMru;
    c->towardMru = nullptr;
    c->towardLru = e.mru;
    if (e.mru) e.mru->towardMru = c;
    e.mru = c;
    if (!e.lru) e.lru = c;
}

// Mirror of MoveToMru, used when rendering fails so that the unused cell is the next one taken.
void CFontManager::MoveToLru(FontEntry& e, GlyphCell* c) {
    if (e.lru == c) return;
    if (c->towardMru) c->towardMru->towardLru = c->towardLru;
    if (c->towardLru) c->towardLru->towardMru = c->towardMru;
    if (e.mru == c) e.mru = c->towardLru;
    c->towardLru = nullptr;
    c->towardMru = e.lru;
    if (e.lru) e.lru->towardLru = c;
    e.lru = c;
    if (!e.mru) e.mru = c;
}

// The pixels always point at the shared buffer. They belong to this glyph only when needsUpload is
// 1; after a cache hit the buffer still holds whatever was rendered last.
void CFontManager::FillResult(const FontEntry& e, const GlyphCell& c, int needsUpload) {
    glyph_.x = c.column * e.cellWidth;
    glyph_.y = c.row * e.cellHeight;
    glyph_.cellWidth = e.cellWidth;
    glyph_.cellHeight = e.cellHeight;
    glyph_.advance = c.advance;
    glyph_.needsUpload = needsUpload;
    glyph_.cellIndex = c.row * e.cellsPerRow + c.column;
    glyph_.bufferWidth = e.cellWidth;
    glyph_.bufferHeight = e.cellHeight;
    glyph_.pitch = e.cellWidth * 2;
    glyph_.pixels = glyphBuffer_.data();
}

// Clears only the map entries that the slots name, not all 65536, and leaves the chain and the
// cells in place for reuse.
void CFontManager::ForgetCells() {
    for (auto& entry : entries_) {
        FontEntry& e = *entry;
        for (CellSlot& s : e.slots) {
            if (s.code >= 0) e.codeMap[s.code & 0xFFFF] = kNotCached;
            s.code = -1;
        }
    }
}

// Clamps the font index, unlike GetCellCount and Entry, which reject one out of range. A hit only
// refreshes the cell's place in the chain; a miss evicts, renders and asks for an upload.
const FontGlyph* CFontManager::GetGlyph(int font, unsigned code) {
    if (entries_.empty()) return nullptr;
    font = std::clamp(font, 0, GetFontCount() - 1);
    FontEntry& e = *entries_[font];
    if (e.slots.empty() || !e.face) return nullptr;
    uint16_t key = static_cast<uint16_t>(code & 0xFFFF);
    // 0xFFFF is the map's "not cached" mark and no character: no glyph.
    if (key == 0xFFFF) return nullptr;
    uint16_t slot = e.codeMap[key];
    if (slot != kNotCached) {
        if (slot >= e.slots.size()) return nullptr;
        GlyphCell* c = e.slots[slot].cell;
        FillResult(e, *c, 0);
        MoveToMru(e, c);
        return &glyph_;
    }
    GlyphCell* c = e.lru;
    CellSlot& s = e.slots[c->slot];
    // The evicted code must leave the map, or a later lookup of it would hit a cell that now shows
    // another character.
    if (s.code >= 0) e.codeMap[s.code & 0xFFFF] = kNotCached;
    MoveToMru(e, c);
    e.codeMap[key] = c->slot;
    s.code = key;
    if (!RenderGlyph(e, *c, key)) {
        // The cell would still show its earlier glyph: forget the code so a
        // later lookup tries again, and give the cell back first.
        e.codeMap[key] = kNotCached;
        s.code = -1;
        MoveToLru(e, c);
        return nullptr;
    }
    FillResult(e, *c, 1);
    return &glyph_;
}

bool CFontManager::RenderGlyph(FontEntry& e, GlyphCell& cell, unsigned code) {
    // A code the face lacks gives index 0, the font's missing-glyph shape, which is drawn and
    // cached like any other glyph.
    FT_UInt index = FT_Get_Char_Index(e.face, code);
    if (FT_Load_Glyph(e.face, index, FT_LOAD_DEFAULT) != 0) return false;
    FT_GlyphSlot slot = e.face->glyph;
    // Done before rendering so that the outline is thickened; it also widens the advance read
    // below.
    if (e.isBold) FT_GlyphSlot_Embolden(slot);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>(e.renderType)) != 0)
        return false;
    // The advance is in 1/64 pixels and is rounded down. Codes below 256 get half a cell instead,
    // without the outline's padding: a 26 pixel edged cell gives (26 - 2) / 2 = 12.
    long advance = slot->advance.x >> 6;
    if (code < 256) advance = e.isEdge ? (e.cellWidth - 2) / 2 : e.cellWidth / 2;
    cell.advance = static_cast<uint8_t>(std::clamp(advance, 0L, 255L));

    const FT_Bitmap& bm = slot->bitmap;
    if (static_cast<long>(bm.rows) * bm.width > kMaxBitmapPixels) return false;
    const int W = e.cellWidth, H = e.cellHeight;
    // The buffer still holds the glyph rendered before, perhaps from another font, so the whole
    // cell is cleared first.
    std::fill(glyphBuffer_.begin(), glyphBuffer_.begin() + W * H, 0);
    int left = slot->bitmap_left + (e.isEdge ? 1 : 0);
    // bitmap_top counts up from the baseline, which this puts 2 rows above the cell's bottom, or 3
    // with an outline. With H = 24 and bitmap_top = 18 the bitmap starts at row 4. Parts falling
    // outside the cell are cut off below.
    int top = H - slot->bitmap_top - (e.isEdge ? 3 : 2);
    const int pitch = bm.pitch;
    for (unsigned r = 0; r < bm.rows; ++r) {
        int ty = top + static_cast<int>(r);
        if (ty < 0 || ty >= H) continue;
        // A negative pitch means the buffer starts with the bottom row, so row r is read from rows
        // - 1 - r to keep the cell top-down.
        const unsigned char* row = pitch >= 0 ? bm.buffer + static_cast<long>(r) * pitch
                                              : bm.buffer + static_cast<long>(bm.rows - 1 - r) * -pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
            int tx = left + static_cast<int>(col);
            if (tx < 0 || tx >= W) continue;
            uint16_t px = 0;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One bit per pixel, highest bit first: column 10 is bit 5 of byte 1.
                px = (row[col >> 3] >> (7 - (col & 7))) & 1 ? 0xFFFF : 0;
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                unsigned g = row[col];
                // Keeps the upper 4 bits of the coverage as alpha over white: 200 is 0xC8 and
                // becomes 0xCFFF.
                px = g ? static_cast<uint16_t>(((g >> 4) << 12) | 0x0FFF) : 0;
            }
            glyphBuffer_[ty * W + tx] = px;
        }
    }
    // Builds the outline by raising the alpha of each pixel's eight neighbours to at least its
    // own, then writes the glyph's own coverage into the three colour channels. Two adjacent full
    // pixels both end as 0xFFFF, and the empty ones around them as 0xF000, opaque black.
    if (e.isEdge) {
        std::fill(edgeBuffer_.begin(), edgeBuffer_.begin() + W * H, 0);
        // The border pixels spread nothing, which keeps every neighbour index inside the cell.
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x) {
                unsigned a = glyphBuffer_[y * W + x] >> 12;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!dx && !dy) continue;
                        uint16_t& n = edgeBuffer_[(y + dy) * W + x + dx];
                        if ((n >> 12) < a) n = static_cast<uint16_t>(a << 12);
                    }
            }
        for (int i = 0; i < W * H; ++i) {
            unsigned a = glyphBuffer_[i] >> 12;
            edgeBuffer_[i] |= static_cast<uint16_t>((a << 8) | (a << 4) | a);
        }
        // Copied back because FillResult hands out glyphBuffer_, never edgeBuffer_.
        std::copy(edgeBuffer_.begin(), edgeBuffer_.begin() + W * H, glyphBuffer_.begin());
    }
    return true;
}

// A file that does not run, or one where device is not a table, counts as not asking for the pixel
// fonts.
bool IsOldPixelFontMode(const char* path) {
    LuaConfig lua;
    if (!lua.RunFile(path)) return false;
    lua_State* L = lua.State();
    lua_getglobal(L, "device");
    int value = lua_istable(L, -1) ? LuaFieldInt(L, "fonttype") : 0;
    lua_pop(L, 1);
    return value == 1;
}
