// Text: one line through the font manager or the pixel-font glyphs, wrapped
// boxes and boxes with colour and font codes.
#include <algorithm>
#include <cstring>

#include "display/fonts/display_log.h"
#include "display/fonts/glyph_cache.h"
#include "display/kestrix/display_ddraw.h"
#include "display/kestrix/text_layout.h"

namespace kestrix {

class GlyphSurfaceCache {
public:
    explicit GlyphSurfaceCache(const std::string& folder) : bitmaps_(folder) {}
    RenderTarget* Get(unsigned code, int size, int style) {
        int kind = GlyphKindFor(size, style, true);
        if (kind < 0) return nullptr;
        auto& table = surfaces_[kind];
        if (table.empty()) table.resize(65536);
        unsigned key = code & 0xFFFF;
        if (!table[key]) {
            const GlyphBitmap* g = bitmaps_.GetKindImage(key, kind);
            if (!g) return nullptr;
            table[key] = MakeGlyphSurface(*g);
        }
        return table[key].get();
    }

private:
    CGlyphCache bitmaps_;
    std::array<std::vector<std::unique_ptr<SurfacePlane>>, kGlyphKinds> surfaces_;
};

namespace {
std::unique_ptr<GlyphSurfaceCache>& GlyphSlot() {
    static std::unique_ptr<GlyphSurfaceCache> cache;
    return cache;
}
std::string& GlyphFolder() {
    static std::string folder = ".";
    return folder;
}
// Counts resets of the shared pixel-font glyphs: runs made before a reset
// may hold glyphs of other sheets.
uint32_t& PixelGlyphGeneration() {
    static uint32_t generation = 0;
    return generation;
}
// The largest glyph the font path uploads (the upload image's bytes).
constexpr int kUploadBytes = 128 * 128 * 2;
}  // namespace

GlyphSurfaceCache& PixelGlyphs() {
    auto& slot = GlyphSlot();
    if (!slot) slot = std::make_unique<GlyphSurfaceCache>(GlyphFolder());
    return *slot;
}

void ResetPixelGlyphs(const std::string& folder) {
    GlyphSlot().reset();
    GlyphFolder() = folder;
    ++PixelGlyphGeneration();
}

RenderTarget* GetPixelGlyphSurface(unsigned code, int size, int style) { return PixelGlyphs().Get(code, size, style); }

void CDisplayDDraw::DrawGlyphSurface(RenderTarget& plane, int x, int y, unsigned colour) {
    if (!plane.Record() || !plane.Record()->pixels || !current_) return;
    plane.SetValue(colour);
    current_->SetDrawPosition(x, y);
    current_->Blit(plane, BlitMode::kTint);
}

// The pixel-font sheet's code of the character at p: a GBK pair, or a
// single byte where controls and high bytes show the sheet's blank glyph.
static unsigned PixelGlyphCode(const char* p, int len) {
    if (len == 2) return (static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]);
    const unsigned b = static_cast<unsigned char>(p[0]);
    return b < 32 || b > 128 ? 1 : b;
}


bool CDisplayDDraw::PlaceLine(int& x, int& y, int& size) const {
    if (size < 16) size = 12;
    if (current_ == clipView_.get() && clipView_) {
        x -= ClipOriginX();
        y -= ClipOriginY();
    }
    return y + size > 0;
}

int CDisplayDDraw::FontKindFor(int size, unsigned flags) const {
    return size >= 16 ? 4 : (flags & kTextShadow) ? 1 : currentFont_ == 1 ? 2 : 0;
}

int CDisplayDDraw::DrawText(int x, int y, const char* text, unsigned colour, int size, unsigned flags) {
    if (!text || !current_) return 0;
    if (!PlaceLine(x, y, size)) return 0;
    const int saved = currentFont_;
    if (flags & kTextShadow) currentFont_ = 2;
    if (fonts_.IsLoaded()) {
        DrawFontText(FontKindFor(size, flags), x, y, text, colour, flags);
    } else {
        const int style = currentFont_;
        // The outlined small style puts two colours per glyph: glyph by glyph.
        const bool outlined = style == 2 && size == 12;
        if (!outlined && DrawPixelRun(x, y, text, colour, size, style)) {
            currentFont_ = saved;
            return 0;
        }
        for (const char* p = text; *p;) {
            int len = GbkCharLength(p);
            const unsigned code = PixelGlyphCode(p, len);
            if (style == 2 && size == 12) {
                if (RenderTarget* outline = GetPixelGlyphSurface(code, 12, 2)) DrawGlyphSurface(*outline, x, y, 0xFF000000u);
                if (RenderTarget* plain = GetPixelGlyphSurface(code, 12, 0)) DrawGlyphSurface(*plain, x + 1, y + 1, colour);
            } else if (RenderTarget* glyph = GetPixelGlyphSurface(code, size, style)) {
                DrawGlyphSurface(*glyph, x, y, colour);
            }
            x += len == 2 ? size : size / 2;
            p += len;
        }
    }
    currentFont_ = saved;
    return 0;
}

std::string_view CDisplayDDraw::RunKey(char path, int a, int b, const char* text) {
    runKey_.assign(1, path);
    runKey_.append(reinterpret_cast<const char*>(&a), sizeof a);
    runKey_.append(reinterpret_cast<const char*>(&b), sizeof b);
    runKey_.append(text);
    return runKey_;
}

bool CDisplayDDraw::DrawPixelRun(int x, int y, const char* text, unsigned colour, int size, int style) {
    return DrawTextRun(*current_, *PixelRun(text, size, style), x, y, colour);
}

const TextRun* CDisplayDDraw::PixelRun(const char* text, int size, int style) {
    if (pixelGlyphsSeen_ != PixelGlyphGeneration()) {
        runs_.Clear();
        pixelGlyphsSeen_ = PixelGlyphGeneration();
    }
    const std::string_view key = RunKey('P', size, style, text);
    const TextRun* run = runs_.Find(key);
    if (!run) {
        // The same walk as the glyph-by-glyph drawing, pen position from 0.
        pieces_.clear();
        int pen = 0;
        for (const char* p = text; *p;) {
            int len = GbkCharLength(p);
            const unsigned code = PixelGlyphCode(p, len);
            if (RenderTarget* glyph = GetPixelGlyphSurface(code, size, style))
                if (const PixelBuffer* g = glyph->Record()) pieces_.push_back({g, pen - g->x, -g->y});
            pen += len == 2 ? size : size / 2;
            p += len;
        }
        run = runs_.Add(key, pieces_);
    }
    return run;
}

bool CDisplayDDraw::DrawShadowedLine(int x, int y, const char* text, unsigned colour, unsigned shadowColour,
                                     int size) {
    // DrawText's steps for both lines at once (flags 0).
    if (!text || !current_) return false;
    if (!PlaceLine(x, y, size)) return false;  // the line is not drawn; its shadow may be
    const TextRun* run = nullptr;
    if (fonts_.IsLoaded()) {
        if (glyphTables_.empty()) return false;
        const int kind = std::clamp(FontKindFor(size, 0), 0, static_cast<int>(glyphTables_.size()) - 1);
        run = runs_.Find(RunKey('F', kind, 0, text));  // a line not yet kept is drawn glyph by glyph
    } else if (!(currentFont_ == 2 && size == 12)) {  // the outlined style goes glyph by glyph
        run = PixelRun(text, size, currentFont_);
    }
    if (!run || !run->usable) return false;
    DrawShadowedTextRun(*current_, *run, x, y, colour, shadowColour);
    return true;
}

int CDisplayDDraw::DrawFontText(int kind, int x, int y, const char* text, unsigned colour, unsigned) {
    if (glyphTables_.empty() || !text || !current_) return 0;
    kind = std::clamp(kind, 0, static_cast<int>(glyphTables_.size()) - 1);
    const std::string_view key = RunKey('F', kind, 0, text);
    const TextRun* found = runs_.Find(key);
    if (found && DrawTextRun(*current_, *found, x, y, colour)) return 0;
    auto& table = glyphTables_[kind];
    const char16_t* units = nullptr;
    int n = fonts_.ToUcs2(text, &units);
    // A line is kept as a run only when each of its glyphs is drawn from a
    // picture of that very glyph: one whose upload was refused, or whose
    // picture went with the display's resources, shows something else.
    bool keep = !found;
    const int start = x;
    pieces_.clear();
    runCells_.clear();
    for (int i = 0; i < n; ++i) {
        const FontGlyph* g = fonts_.GetGlyph(kind, units[i]);
        if (!g) continue;
        const bool inside = g->cellIndex >= 0 && g->cellIndex < static_cast<int>(table.size());
        const int bytes = g->pitch * g->bufferHeight;
        const bool uploadable = bytes <= kUploadBytes && g->bufferWidth > 0 && g->bufferHeight > 0;
        if (g->needsUpload && inside) {
            if (uploadImage_ && uploadable) {
                *uploadImage_ = Image{g->bufferWidth, g->bufferHeight, g->pitch, kImage4444, 0};
                std::memcpy(ImagePixels(uploadImage_), g->pixels, bytes);
                auto& record = table[g->cellIndex];
                if (!record) record = std::make_unique<SurfaceRecord>();
                record->Build(uploadImage_, 0, 1.0f, 1.0f);
            } else {
                keep = false;  // the cell keeps the picture of an earlier glyph
            }
        }
        if (!inside || !table[g->cellIndex] || !table[g->cellIndex]->HasPicture()) {
            keep = keep && !inside;
            continue;
        }
        // A cell given to a later glyph of the same line would change an
        // earlier piece under our feet.
        keep = keep && uploadable && std::find(runCells_.begin(), runCells_.end(), g->cellIndex) == runCells_.end();
        runCells_.push_back(g->cellIndex);
        RenderTarget& plane = *table[g->cellIndex]->base;
        DrawGlyphSurface(plane, x, y, colour);
        if (const PixelBuffer* r = plane.Record()) pieces_.push_back({r, x - start - r->x, -r->y});
        x += g->advance;
    }
    if (keep) runs_.Add(key, pieces_);
    return 0;
}

int CDisplayDDraw::WrapText(const char* text, int width, int size, int lineSpacing) {
    return WrapTextLines(text, width, size, lineSpacing);
}

int CDisplayDDraw::GetTextExtent(const char* text, int size, int lineSpacing, int* width, int* height) {
    return displaytext::TextExtent(text, size, lineSpacing, width, height, kLayoutRules.doubleByte);
}

int CDisplayDDraw::DrawTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                               unsigned colour, unsigned flags) {
    return displaytext::DrawTextBox(*this, x, y, width, height, text, size, lineSpacing, colour, flags, kLayoutRules);
}

int CDisplayDDraw::DrawShadowedTextBox(int x, int y, int width, int height, const char* text, int size,
                                       int lineSpacing, unsigned colour, unsigned shadowColour, unsigned flags) {
    // DrawTextBox's short path, whose choices do not depend on the place:
    // one line, drawn at the same offset in both boxes. Boxes of several
    // lines draw every shadow before any line, so they stay two calls.
    bool shown = false;
    int dx = 0, dy = 0;
    if (displaytext::OneLineBox(width, height, text, size, lineSpacing, flags, shown, dx, dy)) {
        if (!shown) return 0;
        const int lx = x + dx, ly = y + dy;
        if (!DrawShadowedLine(lx, ly, text, colour, shadowColour, size)) {
            DrawText(lx + 1, ly + 1, text, shadowColour, size, 0);
            DrawText(lx, ly, text, colour, size, 0);
        }
        return 0;
    }
    DrawTextBox(x + 1, y + 1, width, height, text, size, lineSpacing, shadowColour, flags);
    return DrawTextBox(x, y, width, height, text, size, lineSpacing, colour, flags);
}

void CDisplayDDraw::ParseTextCodes(const char* source, char* target) {
    std::string stripped;
    ParseCodes(source, &stripped);
    if (target) std::memcpy(target, stripped.c_str(), stripped.size() + 1);
}

void CDisplayDDraw::DrawCodedTextBox(int x, int y, int width, int height, const char* text, int size,
                                     int lineSpacing, unsigned flags) {
    displaytext::DrawCodedTextBox(*this, x, y, width, height, text, size, lineSpacing, flags, palette_, kLayoutRules);
}

}  // namespace kestrix
