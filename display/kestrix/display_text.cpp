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
    int h = WrapTextLines(text, 9999, size, lineSpacing);
    size_t longest = 0;
    if (h != 0)
        for (const auto& line : TextLayout().lines) longest = std::max(longest, line.size());
    int w = h != 0 ? static_cast<int>(size * static_cast<int64_t>(longest) / 2) : 0;
    if (width) *width = w;
    if (height) *height = h;
    return w;
}

// Where a box's line goes across: centred, right-aligned or from the left,
// by the nominal half-size width of its bytes.
static int LineShift(int width, int length, int size, unsigned flags) {
    const int free = width - (size / 2) * length;
    return (flags & kTextCenter) ? (free >= 0 ? free / 2 : -((1 - free) / 2)) : (flags & kTextRight) ? free : 0;
}

// Most boxes hold one short line (names, labels): a text without a break
// that fits the box's width wraps to itself, so it is drawn as it is.
// Answers whether the box is one of them; then shown says whether its line
// shows, at (dx, dy) from the box's corner.
static bool OneLineBox(int width, int height, const char* text, int size, int lineSpacing, unsigned flags,
                       bool& shown, int& dx, int& dy) {
    const int step = size + lineSpacing;
    const int unit = size / 2;
    const size_t length = text ? std::strlen(text) : 0;
    if (!(unit > 0 && width / unit >= 2 && length > 0 && length <= static_cast<size_t>(width / unit) &&
          !std::memchr(text, '\n', length)))
        return false;
    shown = false;
    if (step <= 0 || (height + lineSpacing) / step < 1) return true;
    const int spare = height + lineSpacing - step;
    const int offset = (flags & kTextMiddle) ? spare / 2 : (flags & kTextBottom) ? spare : 0;
    if (offset < 0 || offset + size > height) return true;
    shown = true;
    dx = LineShift(width, static_cast<int>(length), size, flags);
    dy = offset;
    return true;
}

int CDisplayDDraw::DrawTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                               unsigned colour, unsigned flags) {
    bool shown = false;
    int dx = 0, dy = 0;
    if (OneLineBox(width, height, text, size, lineSpacing, flags, shown, dx, dy)) {
        if (shown) DrawText(x + dx, y + dy, text, colour, size, 0);
        return 0;
    }
    const int step = size + lineSpacing;
    if (WrapTextLines(text, width, size, lineSpacing) == 0) return 0;
    // Drawing a line lays nothing out, so the list stays as wrapped.
    const auto& lines = TextLayout().lines;
    if (step <= 0) return 0;
    const int k = std::min<int>((height + lineSpacing) / step, static_cast<int>(lines.size()));
    if (k <= 0) return 0;
    const int spare = height + lineSpacing - k * step;
    int offset = (flags & kTextMiddle) ? spare / 2 : (flags & kTextBottom) ? spare : 0;
    for (int i = 0; i < k; ++i) {
        if (offset >= 0 && offset + size <= height)
            DrawText(x + LineShift(width, static_cast<int>(lines[i].size()), size, flags), y + offset,
                     lines[i].c_str(), colour, size, 0);
        offset += step;
    }
    return 0;
}

int CDisplayDDraw::DrawShadowedTextBox(int x, int y, int width, int height, const char* text, int size,
                                       int lineSpacing, unsigned colour, unsigned shadowColour, unsigned flags) {
    // DrawTextBox's short path, whose choices do not depend on the place:
    // one line, drawn at the same offset in both boxes. Boxes of several
    // lines draw every shadow before any line, so they stay two calls.
    bool shown = false;
    int dx = 0, dy = 0;
    if (OneLineBox(width, height, text, size, lineSpacing, flags, shown, dx, dy)) {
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
    std::string stripped;
    ParseCodes(text, &stripped);
    if (WrapTextLines(stripped.c_str(), width, size, lineSpacing) == 0) return;
    const auto lines = TextLayout().lines;
    const auto codes = TextLayout().codes;
    const int saved = currentFont_;
    const int step = size + lineSpacing;
    if (step <= 0) return;
    const int k = std::min<int>((height + lineSpacing) / step, static_cast<int>(lines.size()));
    if (k <= 0) return;
    const int spare = height + lineSpacing - k * step;
    int offset = (flags & kTextMiddle) ? spare / 2 : (flags & kTextBottom) ? spare : 0;
    size_t s = 0, c = 0;
    const size_t end = stripped.size();
    for (int i = 0; i < k; ++i) {
        const bool visible = offset >= 0 && offset + size <= height;
        const int L = static_cast<int>(lines[i].size());
        int free = width - (size / 2) * L;
        int h = (flags & kTextCenter) ? (free >= 0 ? free / 2 : -((1 - free) / 2)) : (flags & kTextRight) ? free : 0;
        std::string drawn, segment;
        auto flush = [&] {
            if (visible && !segment.empty()) {
                int index = std::clamp(TextLayout().colourIndex, 0, 99);
                DrawText(x + h + (size / 2) * static_cast<int>(drawn.size()), y + offset, segment.c_str(),
                         palette_[index], size, 0);
            }
            drawn += segment;
            segment.clear();
        };
        while (static_cast<int>(drawn.size() + segment.size()) < L) {
            if (c < codes.size() && static_cast<size_t>(codes[c].position) <= s) {
                flush();
                if (codes[c].kind == 0) TextLayout().colourIndex = codes[c].digit;
                else SetFont(codes[c].digit);
                ++c;
                continue;
            }
            if (s >= end) break;
            if (stripped[s] == '\n') {
                ++s;
                continue;
            }
            int len = GbkCharLength(stripped.c_str() + s);
            segment.append(stripped, s, len);
            s += len;
        }
        flush();
        offset += step;
    }
    currentFont_ = saved;
}

}  // namespace kestrix
