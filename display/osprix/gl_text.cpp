// Text of the OpenGL display: pixel fonts through the glyph cell caches,
// TrueType text through one atlas per font of the font list, outline text,
// and the shared layout with this library's rules.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "display/fonts/display_log.h"
#include "display/fonts/text_layout.h"
#include "display/osprix/display_gl.h"
#include "display/osprix/gl_api.h"
#include "display/osprix/glyph_image.h"
#include "display/osprix/outline_font.h"

namespace osprix {

namespace {

// A lead byte 0x81-0xFE with a trail 0x40-0x7E or 0x80-0xFE is one character.
constexpr displaytext::LayoutRules kLayoutRules{displaytext::DoubleByte::kLeadTrail, true};

// Codes one pixel-font text draws at most; the rest is left out.
constexpr int kMaxPixelCodes = 254;
// Glyphs one TrueType text draws at most.
constexpr int kMaxFontGlyphs = 256;
// The glyph image TrueType cells are copied through (128 x 128, 2 bytes).
constexpr int kGlyphImageBytes = 128 * 128 * 2;

struct FontDescriptor {
    const char* sheet;  // null: shares small style 0's sheet
    int kind;
    int cell;
};
constexpr FontDescriptor kSmallFonts[3] = {
    {"resbin/GBK12.bmp", 0, 12}, {"resbin/GBK12Y.bmp", 1, 12}, {nullptr, 2, 12}};
constexpr FontDescriptor kLargeFonts[3] = {
    {"resbin/GBK16.bmp", 0, 16}, {"resbin/GBK16Y.bmp", 1, 16}, {"resbin/GBK24.bmp", 0, 24}};

// The cell cache of a font: 0 for 12, 1 for outlined 12 (14), 2 for 16, 3 for 24.
int CacheIndex(int cell, int kind) {
    switch (cell) {
        case 12: return kind == 2 ? 1 : 0;
        case 16: return 2;
        case 24: return 3;
        default: return -1;
    }
}

// The style a font number selects: numbers outside 0-2 draw with style 0.
int StyleOf(int font) { return font >= 0 && font <= 2 ? font : 0; }

}  // namespace

// ---- pixel fonts ----

void CDisplayGL::InitPixelFonts() {
    ReleasePixelFonts();
    auto init = [&](PixelFont& font, const FontDescriptor& d, CPixelFont* shared) {
        font.cell = d.cell;
        if (shared) {
            font.source = shared;
        } else {
            font.owned = std::make_unique<CPixelFont>();
            if (font.owned->Load(folder_ + "/" + d.sheet, d.cell, kGbkRange, nullptr) != 0) {
                font.owned.reset();
                font.kind = -1;
                return;
            }
            font.source = font.owned.get();
        }
        const int c = CacheIndex(d.cell, d.kind);
        if (c < 0) return;
        GlyphCellCache& cache = *cellCaches_[c];
        if (!cache.texture) {
            cache.texture = CreateTexture(kGlyphCacheEdge, kGlyphCacheEdge, kImage8888, AtlasUse::kCells);
            // The size-12 glyphs are drawn most: keep them resident.
            if (GLTexture* t = textures_.Get(cache.texture); t && c <= 1) {
                const GLclampf priority = 1.0f;
                Gl().PrioritizeTextures(1, &t->name, &priority);
            }
        }
        font.cache = &cache;
        font.kind = d.kind;
    };
    for (int i = 0; i < 2; ++i) init(smallFonts_[i], kSmallFonts[i], nullptr);
    // The outlined style reads the plain sheet; nothing to share when it failed.
    if (smallFonts_[0].source) init(smallFonts_[2], kSmallFonts[2], smallFonts_[0].source);
    for (int i = 0; i < 3; ++i) init(largeFonts_[i], kLargeFonts[i], nullptr);
}

void CDisplayGL::ReleasePixelFonts() {
    for (auto* set : {&smallFonts_, &largeFonts_})
        for (PixelFont& f : *set) f = PixelFont();
}

int CDisplayGL::PixelAdvance(int cell, int size) {
    if (size < 16) return cell * std::max(1, size / 12);
    if (size == 16) return cell;
    return static_cast<int>(static_cast<float>(cell) * (static_cast<float>(size) * 0.041666668f));
}

void CDisplayGL::RenderCell(PixelFont& font, const GlyphCellCache::Cell& cell, unsigned code) {
    Image* image = MakeGlyphImage(*font.source, font.cell, font.kind, code);
    if (!image) return;
    Upload(font.cache->texture, cell.x, cell.y, image);
    DestroyImage(&image);
}

int CDisplayGL::DrawPixelFontText(PixelFont& font, int x, int y, const char* text, unsigned colour, int size) {
    if (!font.Loaded()) return 1;
    unsigned codes[kMaxPixelCodes];
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n < kMaxPixelCodes;) {
        const unsigned b = p[0], t = p[1];
        if (b >= 0x81 && b <= 0xFE && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE))) {
            codes[n++] = b * 256 + t;
            p += 2;
        } else {
            // Controls and bytes above 128 show the sheet's blank glyph.
            codes[n++] = b < 32 || b > 128 ? 1 : b;
            ++p;
        }
    }
    const int edge = font.kind == 2 ? font.cell + 2 : font.cell;
    const int advance = PixelAdvance(font.cell, size);
    quads_.clear();
    int pen = x;
    for (int i = 0; i < n; ++i) {
        const GlyphCellCache::Cell& cell = font.cache->Get(
            codes[i], font.kind, edge, [&](const GlyphCellCache::Cell& fresh) { RenderCell(font, fresh, codes[i]); });
        quads_.push_back({pen, y, cell.x, cell.y, edge, edge});
        pen += codes[i] > 255 ? advance : std::max(1, advance / 2);
    }
    if (screen_.Active()) {
        // The 2D display tints each glyph pixel by the colour as it is.
        const DrawKind tint = MakeKind(ScreenBlend::kTint, kTexelGlyph);
        if (font.kind == 2) {
            // Glyph by glyph, as on the 2D display: the outline under the
            // whole glyph (even an opaque glyph lets 1/32 of what is under
            // it through), then the glyph; the next glyph's outline covers
            // the edge of this one where their cells overlap.
            for (const TextQuad& q : quads_) {
                SetColour(kOutlineColour);
                DrawQuads(font.cache->texture, &q, 1, tint);
                SetColour(colour);
                DrawQuads(font.cache->texture, &q, 1, MakeKind(ScreenBlend::kTint, kTexelGlyphInner));
            }
            return 0;
        }
        SetColour(colour);
        DrawQuads(font.cache->texture, quads_.data(), static_cast<int>(quads_.size()), tint);
        return 0;
    }
    if (font.kind == 2 && NeedsOpaqueOutline(colour)) {
        SetColour(kOutlineColour);
        DrawQuads(font.cache->texture, quads_.data(), static_cast<int>(quads_.size()));
    }
    SetColour(GlyphColour(colour));
    DrawQuads(font.cache->texture, quads_.data(), static_cast<int>(quads_.size()));
    return 0;
}

int CDisplayGL::DrawText(int x, int y, const char* text, unsigned colour, int size, unsigned flags) {
    if (!text || !context_) return 0;
    if (fonts_.IsLoaded()) {
        const int kind = size >= 15 ? 4 : size >= 13 ? 3 : currentFont_ == 1 ? 2 : (flags & kTextShadow) ? 1 : 0;
        DrawFontText(kind, x, y, text, colour, flags);
        return 0;
    }
    SetTextureEnv(0);
    SetBlendMode(0);
    const int style = StyleOf(currentFont_);
    PixelFont* font;
    if (size < 16) font = &smallFonts_[(flags & kTextShadow) ? 2 : style];
    // At 16 each style has its large font (style 2's is the 24 sheet).
    else if (size == 16) font = &largeFonts_[style];
    else font = &largeFonts_[2];
    return DrawPixelFontText(*font, x, y, text, colour, size);
}

// ---- TrueType text ----

int CDisplayGL::DrawFontText(int kind, int x, int y, const char* text, unsigned colour, unsigned) {
    if (!text || !context_ || atlases_.empty()) return 0;
    SetTextureEnv(0);
    SetBlendMode(0);
    kind = std::clamp(kind, 0, static_cast<int>(atlases_.size()) - 1);
    const int atlas = atlases_[kind];
    const char16_t* units = nullptr;
    const int n = fonts_.ToUcs2(text, &units);
    if (n <= 0) return 0;
    SetColour(colour);
    quads_.clear();
    std::vector<int32_t> cells;  // atlas cells the pending quads show
    int pen = x;
    for (int i = 0; i < n && quads_.size() < kMaxFontGlyphs; ++i) {
        const FontGlyph* g = fonts_.GetGlyph(kind, units[i]);
        if (!g) continue;
        if (g->needsUpload) {
            // A full cache gives a cell of this very text to a new glyph:
            // draw what the cell showed before it is overwritten.
            if (std::find(cells.begin(), cells.end(), g->cellIndex) != cells.end()) {
                DrawQuads(atlas, quads_.data(), static_cast<int>(quads_.size()));
                quads_.clear();
                cells.clear();
            }
            const int bytes = g->pitch * g->bufferHeight;
            if (glyphImage_ && bytes > 0 && bytes <= kGlyphImageBytes) {
                *glyphImage_ = Image{g->bufferWidth, g->bufferHeight, g->pitch, kImage4444, 0};
                std::memcpy(ImagePixels(glyphImage_), g->pixels, bytes);
                Upload(atlas, g->x, g->y, glyphImage_);
            }
        }
        quads_.push_back({pen, y, g->x, g->y, g->cellWidth, g->cellHeight});
        cells.push_back(g->cellIndex);
        pen += g->advance;
    }
    DrawQuads(atlas, quads_.data(), static_cast<int>(quads_.size()));
    return 0;
}

// ---- outline text ----

size_t CDisplayGL::OutlineGlyphCount() const { return outline_ ? outline_->Count() : 0; }

void CDisplayGL::DrawTextFormat(int x, int y, int size, unsigned colour, const char* format, ...) {
    if (!format || !context_ || !outline_) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[sizeof text - 1] = 0;
    std::vector<GLuint> lists;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        unsigned code = p[0];
        if (p[0] >= 0x81 && p[0] <= 0xFE && p[1]) {
            code = p[0] * 256u + p[1];
            p += 2;
        } else {
            ++p;
        }
        if (const GLuint list = outline_->List(code)) lists.push_back(list);
    }
    if (lists.empty()) return;
    SetTexturing(false);
    Flush();
    ClipPlanesFor(true);
    Gl().PushMatrix();
    SetColour(colour);
    Gl().Translatef(static_cast<float>(x), static_cast<float>(y), 0);
    Gl().Scalef(static_cast<float>(size), static_cast<float>(size), 0);
    // Glyphs are made with y up; the screen's y grows downward.
    Gl().Rotatef(180, 1, 0, 0);
    screen_.SetCurrentKind(DrawKind{});
    for (GLuint list : lists) Gl().CallList(list);
    Gl().PopMatrix();
    SetTexturing(true);
}

// ---- layout ----

int CDisplayGL::WrapText(const char* text, int width, int size, int lineSpacing) {
    return displaytext::WrapTextLines(text, width, size, lineSpacing, kLayoutRules.doubleByte);
}

int CDisplayGL::GetTextExtent(const char* text, int size, int lineSpacing, int* width, int* height) {
    return displaytext::TextExtent(text, size, lineSpacing, width, height, kLayoutRules.doubleByte);
}

void CDisplayGL::ParseTextCodes(const char* source, char* target) { displaytext::ParseCodesInto(source, target); }

int CDisplayGL::DrawTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                            unsigned colour, unsigned flags) {
    return displaytext::DrawTextBox(*this, x, y, width, height, text, size, lineSpacing, colour, flags, kLayoutRules);
}

void CDisplayGL::DrawCodedTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                                  unsigned flags) {
    displaytext::DrawCodedTextBox(*this, x, y, width, height, text, size, lineSpacing, flags, palette_, kLayoutRules);
}

}  // namespace osprix
