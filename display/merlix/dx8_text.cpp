// Text of the Direct3D-8-shaped display: the six pixel fonts through the
// glyph cell caches, and the shared layout with this library's rules.
#include <cmath>
#include <cstring>
#include <string>

#include "display/fonts/text_layout.h"
#include "display/merlix/display_dx8.h"
#include "display/osprix/glyph_image.h"

namespace merlix {

namespace {

// Every byte from 0x80 leads a two-byte character; boxes draw with flags 0.
constexpr displaytext::LayoutRules kLayoutRules{displaytext::DoubleByte::kHighByte, false};

struct FontDescriptor {
    const char* sheet;  // null: shares small style 0's sheet
    int kind;
    int cell;
};
constexpr FontDescriptor kSmallFonts[3] = {
    {"resbin/GBK12.bmp", 0, 12}, {"resbin/GBK12Y.bmp", 1, 12}, {nullptr, 2, 12}};
constexpr FontDescriptor kLargeFonts[3] = {
    {"resbin/GBK16.bmp", 0, 16}, {"resbin/GBK16Y.bmp", 1, 16}, {"resbin/GBK24.bmp", 2, 24}};

// The cell cache of a font: 12 (plain and second face), 14 (outlined 12),
// 16, 26 (outlined 24).
int CacheIndex(int cell, int kind) {
    switch (cell) {
        case 12: return kind == 2 ? 1 : 0;
        case 16: return 2;
        case 24: return kind == 2 ? 3 : -1;
        default: return -1;
    }
}

// Numbers outside 0-2 draw with style 0 (the value itself is kept).
int StyleOf(int font) { return font >= 0 && font <= 2 ? font : 0; }

}  // namespace

void CDisplayDX8::LoadFonts() {
    ReleaseFonts();
    auto init = [&](PixelFont& font, const FontDescriptor& d, CPixelFont* shared) {
        font.cell = d.cell;
        if (shared) {
            font.source = shared;
        } else {
            font.owned = std::make_unique<CPixelFont>();
            if (font.owned->Load(folder_ + "/" + d.sheet, d.cell, kGbkRange, nullptr) != 0) {
                font.owned.reset();
                return;
            }
            font.source = font.owned.get();
        }
        const int c = CacheIndex(d.cell, d.kind);
        if (c < 0) return;
        GlyphCellCache& cache = *cellCaches_[c];
        // The first font of a cache makes its picture.
        if (!cache.texture)
            cache.texture = CreateTexture(osprix::kGlyphCacheEdge, osprix::kGlyphCacheEdge, kImage8888, osprix::AtlasUse::kCells);
        font.cache = &cache;
        font.kind = d.kind;
    };
    for (int i = 0; i < 2; ++i) init(smallFonts_[i], kSmallFonts[i], nullptr);
    if (smallFonts_[0].source) init(smallFonts_[2], kSmallFonts[2], smallFonts_[0].source);
    for (int i = 0; i < 3; ++i) init(largeFonts_[i], kLargeFonts[i], nullptr);
}

void CDisplayDX8::ReleaseFonts() {
    for (auto* set : {&smallFonts_, &largeFonts_})
        for (PixelFont& f : *set) f = PixelFont();
}

int CDisplayDX8::DrawText(int x, int y, const char* text, unsigned colour, int size, unsigned flags) {
    if (!text) return 0;
    PixelFont* font;
    float factor;
    if (size >= 16) {
        font = &largeFonts_[StyleOf(currentFont_)];
        factor = static_cast<float>(size) * 0.0625f;
    } else {
        // The outlined style for this call only.
        const int style = (flags & kTextShadow) ? 2 : StyleOf(currentFont_);
        font = &smallFonts_[style];
        factor = static_cast<float>(size) * 0.083333336f;
    }
    return DrawPixelFontText(*font, x, y, text, colour, factor);
}

int CDisplayDX8::DrawPixelFontText(PixelFont& font, int x, int y, const char* text, unsigned colour, float factor) {
    if (!font.Loaded()) return 1;
    if (!dev_.device) return 0;
    BeginDraw();
    unsigned codes[kMaxTextCodes];
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n < kMaxTextCodes;) {
        const unsigned b = p[0];
        if (b > 0x80 && p[1]) {
            codes[n++] = b * 256 + p[1];
            p += 2;
        } else if (b > 0x80) {
            // A lead byte with nothing after it shows as '#'.
            codes[n++] = 35;
            break;
        } else {
            codes[n++] = b;
            ++p;
        }
    }
    // The blend program tints each glyph pixel by the colour as it is, over
    // the outline drawn first under the whole glyph (even an opaque glyph
    // lets 1/32 of what is under it through, as on the 2D display).
    const bool exact = dev_.device->DrawsExactly();
    const bool outlineFirst = font.kind == 2 && (exact || osprix::NeedsOpaqueOutline(colour));
    const osprix::DrawKind tint = osprix::MakeKind(osprix::ScreenBlend::kTint, osprix::kTexelGlyph);
    if (!exact) colour = osprix::GlyphColour(colour);
    const int edge = font.kind == 2 ? font.cell + 2 : font.cell;
    const float advance = std::floor(static_cast<float>(font.cell) * factor);
    const int texture = font.cache->texture;
    float pen = static_cast<float>(x);
    const int top = static_cast<int>(std::ceil(static_cast<float>(y)));
    for (int i = 0; i < n; ++i) {
        const GlyphCellCache::Cell& cell =
            font.cache->Get(codes[i], font.kind, edge, [&](const GlyphCellCache::Cell& fresh) {
                Image* image = osprix::MakeGlyphImage(*font.source, font.cell, font.kind, codes[i]);
                if (!image) return;
                Upload(texture, fresh.x, fresh.y, edge, edge, image, 0, 0);
                DestroyImage(&image);
            });
        const int left = static_cast<int>(std::ceil(pen));
        if (outlineFirst) {
            if (exact) dev_.device->SetDrawKind(tint, osprix::kOutlineColour);
            DrawTexturedRect(left, top, edge, edge, cell.x, cell.y, edge, edge, texture, osprix::kOutlineColour);
        }
        if (exact)
            dev_.device->SetDrawKind(
                font.kind == 2 ? osprix::MakeKind(osprix::ScreenBlend::kTint, osprix::kTexelGlyphInner) : tint, colour);
        DrawTexturedRect(left, top, edge, edge, cell.x, cell.y, edge, edge, texture, colour);
        pen += codes[i] >= 256 ? advance : advance * 0.5f;
    }
    return 0;
}

// ---- layout ----

int CDisplayDX8::WrapText(const char* text, int width, int size, int lineSpacing) {
    return displaytext::WrapTextLines(text, width, size, lineSpacing, kLayoutRules.doubleByte);
}

int CDisplayDX8::GetTextExtent(const char* text, int size, int lineSpacing, int* width, int* height) {
    return displaytext::TextExtent(text, size, lineSpacing, width, height, kLayoutRules.doubleByte);
}

void CDisplayDX8::ParseTextCodes(const char* source, char* target) { displaytext::ParseCodesInto(source, target); }

int CDisplayDX8::DrawTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                             unsigned colour, unsigned flags) {
    return displaytext::DrawTextBox(*this, x, y, width, height, text, size, lineSpacing, colour, flags, kLayoutRules);
}

void CDisplayDX8::DrawCodedTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                                   unsigned flags) {
    displaytext::DrawCodedTextBox(*this, x, y, width, height, text, size, lineSpacing, flags, palette_, kLayoutRules);
}

}  // namespace merlix
