/*
 * Turns character codes into small alpha bitmaps cut from BMP font sheets. CGlyphCache picks a
 * kind from size and style; on a miss it takes the first loaded font of a chain, reads the
 * character's cell and scales it to alpha 0..32. CPixelFont maps the code to a column and row of
 * the sheet and remembers the cells it has read, while PixelFontReader fetches the pixels from
 * disk or memory. Sheets are opened on first use, and unreadable pixels come out blank instead of
 * raising an error.
 */
#include "display/fonts/glyph_cache.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "display/fonts/display_log.h"

namespace {
constexpr int kFail = static_cast<int>(0x80004005u);
constexpr int kMaxSheetEdge = 1 << 16;
}  // namespace

// Indexed like fonts_ and the sizes in the CPixelFontSet constructor, so the three must stay in
// step. Entry 3 repeats entry 0, which lets font 3 borrow font 0's open reader.
const char* const kPixelFontFiles[6] = {"resbin/GBK12.bmp",  "resbin/GBK16.bmp",  "resbin/GBK12Y.bmp",
                                        "resbin/GBK12.bmp",  "resbin/GBK16Y.bmp", "resbin/GBK24.bmp"};

// Rounding a row to 8 bytes can leave spare units at its end: width 12 gives a pitch of 24 and 12
// units, width 14 gives 32 and 16 units. Both planes therefore step by pitch / 2, not by width.
// Everything starts at 0: transparent and black.
GlyphBitmap::GlyphBitmap(int w, int h) : width(w), height(h), pitch((2 * w + 7) & ~7) {
    colour.assign(static_cast<size_t>(pitch / 2) * h, 0);
    alpha.assign(static_cast<size_t>(pitch / 2) * h, 0);
}

// ---- PixelFontReader ----

PixelFontReader::~PixelFontReader() {
    if (file) std::fclose(file);
}

bool PixelFontReader::ReadHeader(const uint8_t* h, size_t size, std::string* error) {
    if (size < 30) {
        if (error) *error = "header too short";
        return false;
    }
    ByteReader in(h, size);
    uint32_t offset = 0;
    int32_t w = 0, ht = 0;
    uint16_t bpp = 0;
    in.Skip(10);
    in.U32(offset);
    in.Skip(4);
    in.I32(w);
    in.I32(ht);
    in.Skip(2);
    in.U16(bpp);
    if (w <= 0 || ht <= 0 || w > kMaxSheetEdge || ht > kMaxSheetEdge || bpp < 1 || bpp > 32) {
        if (error) *error = "unsupported picture size or depth";
        return false;
    }
    width = w;
    height = ht;
    stride = static_cast<int32_t>(static_cast<int64_t>(w) * bpp / 8);
    dataOffset = offset;
    // Shifting 1 by 31 or more does not fit an int, so those depths get 0; later code tests only
    // for the value 2.
    colours = bpp >= 31 ? 0 : 1 << bpp;
    if (dataOffset > fileSize) {
        if (error) *error = "pixel data lies past the end of the file";
        return false;
    }
    return true;
}

bool PixelFontReader::Open(const std::string& path, std::string* error) {
    file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (error) *error = "cannot open the file";
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    fileSize = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    uint8_t header[62] = {};
    size_t got = std::fread(header, 1, sizeof header, file);
    return ReadHeader(header, got, error);
}

bool PixelFontReader::OpenMemory(const std::vector<uint8_t>& bytes, std::string* error) {
    memory_ = bytes;
    fileSize = static_cast<int64_t>(memory_.size());
    return ReadHeader(memory_.data(), std::min<size_t>(memory_.size(), 62), error);
}

bool PixelFontReader::ReadBytes(int64_t offset, uint8_t* out, size_t n) {
    // Checking both ends keeps the copy below inside memory_ and makes a truncated sheet fail here
    // rather than return part of a row.
    if (offset < 0 || offset + static_cast<int64_t>(n) > fileSize) return false;
    if (!file) {
        std::memcpy(out, memory_.data() + offset, n);
        return true;
    }
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, file) == n;
}

// Clears the output and clips the span to the picture, so pixels outside it or in a failed read
// stay 0. The bytes covering the span come in one read: for a 24-pixel cell at x = 24 in a 4-bit
// sheet they are bytes 12 to 23 of the row. BMP rows are stored bottom-up, hence the flipped y.
void PixelFontReader::Row(int x, int y, int count, uint8_t* out) {
    std::memset(out, 0, count);
    if (y < 0 || y >= height || count <= 0) return;
    int x0 = std::max(x, 0), x1 = std::min(x + count, width);
    if (x0 >= x1) return;
    bool one = colours == 2;
    int64_t b0 = one ? x0 / 8 : x0 / 2;
    int64_t b1 = one ? (x1 - 1) / 8 : (x1 - 1) / 2;
    int64_t rowStart = dataOffset + static_cast<int64_t>(height - 1 - y) * stride;
    uint8_t bytes[64];
    size_t n = static_cast<size_t>(b1 - b0 + 1);
    if (n > sizeof bytes) return;
    // A row shorter than its stride claims (odd widths) reads as empty.
    if (b1 >= stride) {
        // At 4 bits a width of 13 gives a stride of 6, yet pixel 12 lies in byte 6. Pixel returns
        // 0 for that one and still reads the others.
        for (int px = x0; px < x1; ++px) out[px - x] = static_cast<uint8_t>(Pixel(px, y));
        return;
    }
    if (!ReadBytes(rowStart + b0, bytes, n)) return;
    for (int px = x0; px < x1; ++px) {
        uint8_t byte = one ? bytes[px / 8 - b0] : bytes[px / 2 - b0];
        out[px - x] = one ? (byte >> (7 - (px & 7))) & 1 : (px & 1) ? byte & 0x0F : byte >> 4;
    }
}

int PixelFontReader::Pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    bool one = colours == 2;
    int64_t b = one ? x / 8 : x / 2;
    if (b >= stride) return 0;
    uint8_t byte = 0;
    if (!ReadBytes(dataOffset + static_cast<int64_t>(height - 1 - y) * stride + b, &byte, 1)) return 0;
    return one ? (byte >> (7 - (x & 7))) & 1 : (x & 1) ? byte & 0x0F : byte >> 4;
}

// ---- CPixelFont ----

int CPixelFont::Load(const std::string& file, int size, CodeRange range, PixelFontReader* borrow) {
    file_ = file;
    // cell_ holds 32 * 32 = 1024 values, so the clamp keeps a cell within it.
    size_ = std::clamp(size, 1, 32);
    range_ = range;
    memo_ = {};
    owned_.reset();
    reader_ = nullptr;
    shared_ = false;
    // A borrowed reader is not owned: it must stay alive as long as this font reads cells.
    if (borrow) {
        reader_ = borrow;
        shared_ = true;
        return 0;
    }
    auto r = std::make_unique<PixelFontReader>();
    std::string error;
    if (!r->Open(file, &error)) {
        displaylog::Error("pixel font %s not loaded: %s", file.c_str(), error.c_str());
        return kFail;
    }
    owned_ = std::move(r);
    reader_ = owned_.get();
    return 0;
}

int CPixelFont::LoadMemory(const std::vector<uint8_t>& bytes, int size, CodeRange range) {
    file_ = "(memory)";
    size_ = std::clamp(size, 1, 32);
    range_ = range;
    memo_ = {};
    reader_ = nullptr;
    auto r = std::make_unique<PixelFontReader>();
    std::string error;
    if (!r->OpenMemory(bytes, &error)) {
        owned_.reset();
        return kFail;
    }
    owned_ = std::move(r);
    reader_ = owned_.get();
    return 0;
}

std::unique_ptr<uint8_t[]>& CPixelFont::Memo(unsigned key) {
    auto& page = memo_[(key >> 8) & 0xFF];
    if (!page) page = std::make_unique<MemoPage>();
    return (*page)[key & 0xFF];
}

const uint8_t* CPixelFont::ReadCell(unsigned code) {
    const int n = size_ * size_;
    unsigned key = code & 0xFFFF;
    auto& memo = Memo(key);
    if (memo) {
        std::memcpy(cell_, memo.get(), n);
        return cell_;
    }
    std::memset(cell_, 0, sizeof cell_);
    int c = range_.lastTrail - range_.firstTrail + 1;
    int column, row;
    // Single-byte codes fill the top rows, c to a row. With the GBK range c is 191, so code 65 is
    // column 65 of row 0 and code 200 is column 9 of row 1. Double-byte rows begin at 256 / 191 +
    // 2 = 3: 0x8140 is column 0 of row 3, and 0xB0A1 is column 97 of row 50.
    if (key < 256) {
        column = static_cast<int>(key) % c;
        row = static_cast<int>(key) / c;
    } else {
        column = static_cast<int>(key & 0xFF) - range_.firstTrail;
        row = static_cast<int>(key >> 8) - range_.firstLead + 256 / c + 2;
    }
    // A trail or lead byte outside the sheet's range names no cell: empty.
    bool inside = c > 0 && column >= 0 && column < c && row >= 0;
    if (reader_ && inside) {
        for (int y = 0; y < size_; ++y)
            reader_->Row(column * size_, row * size_ + y, size_, cell_ + y * size_);
    }
    // Blank results are remembered too, so a cell that could not be read is not tried again until
    // the next load.
    auto copy = std::make_unique<uint8_t[]>(n);
    std::memcpy(copy.get(), cell_, n);
    memo = std::move(copy);
    return cell_;
}

// ---- CPixelFontSet ----

CPixelFontSet::CPixelFontSet(std::string folder) {
    const int sizes[6] = {12, 16, 12, 12, 16, 24};
    auto path = [&](int i) { return folder + "/" + kPixelFontFiles[i]; };
    for (int i : {0, 1, 2, 4, 5}) loaded_[i] = fonts_[i].Load(path(i), sizes[i], kGbkRange, nullptr) == 0;
    // The outline source shares font 0's open file; without it there is nothing to share.
    loaded_[3] = loaded_[0] && fonts_[3].Load(path(3), 12, kGbkRange, fonts_[0].Reader()) == 0;
    if (!loaded_[3]) fonts_[3].Load(path(3), 12, kGbkRange, nullptr);
}

// The chain must not be empty. A font that failed to load has no reader and gives blank cells, so
// callers get an empty glyph rather than a null.
CPixelFont& CPixelFontSet::FirstLoaded(std::initializer_list<int> chain) {
    for (int i : chain)
        if (loaded_[i]) return fonts_[i];
    return fonts_[*(chain.end() - 1)];
}

// ---- CGlyphCache ----

int GlyphKindFor(int size, int style, bool surface) {
    if (size == 12) {
        if (style == 1) return kGlyph12Smooth;
        if (style == 2) return kGlyph12Outline;
        if (style == 0 || !surface) return kGlyph12Plain;
        return -1;
    }
    if (size == 16) return style == 1 ? kGlyph16Smooth : kGlyph16Plain;
    return kGlyph24;
}

CGlyphCache::CGlyphCache(std::string folder) : folder_(std::move(folder)) {}
CGlyphCache::~CGlyphCache() = default;

CPixelFontSet& CGlyphCache::Fonts() {
    if (!fonts_) fonts_ = std::make_unique<CPixelFontSet>(folder_);
    return *fonts_;
}

namespace {
// Copies a font's cell into the bitmap; a fallback font of another cell size
// fills the top-left part it has.
template <typename AlphaOf>
void FillFromCell(GlyphBitmap& g, CPixelFont& font, unsigned code, int size, AlphaOf alphaOf) {
    // The cell is stepped by the font's size, not the glyph's, since they can differ: a 16-pixel
    // font in a 24-pixel glyph fills 16 by 16 and leaves the rest at alpha 0.
    const uint8_t* cell = font.ReadCell(code);
    int fs = font.Size();
    int n = std::min(size, fs);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            g.Alpha(x, y) = static_cast<uint8_t>(std::min(alphaOf(cell[y * fs + x]), 32));
        }
}
}  // namespace

// A set pixel of a 1-bit sheet becomes 1 * 32, fully opaque. The colour plane is solid white, so
// only alpha carries the shape.
std::unique_ptr<GlyphBitmap> CGlyphCache::MakePlainGlyph(unsigned code, int size) {
    CPixelFont& font = size == 12 ? Fonts().FirstLoaded({0}) : Fonts().FirstLoaded({1, 0});
    auto g = std::make_unique<GlyphBitmap>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) g->Colour(x, y) = 0xFFFF;
    FillFromCell(*g, font, code, size, [](int v) { return v * 32; });
    return g;
}

// Doubles the 16 levels of a 4-bit sheet to get alpha: 8 gives 16 and 15 gives 30.
std::unique_ptr<GlyphBitmap> CGlyphCache::MakeSmoothGlyph(unsigned code, int size) {
    CPixelFont& font = size == 12   ? Fonts().FirstLoaded({2, 0})
                       : size == 16 ? Fonts().FirstLoaded({4, 1, 2, 0})
                                    : Fonts().FirstLoaded({5, 4, 1, 2, 0});
    auto g = std::make_unique<GlyphBitmap>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) g->Colour(x, y) = 0xFFFF;
    FillFromCell(*g, font, code, size, [](int v) { return v * 32 / 16; });
    return g;
}

// Each set pixel at (j, i) stamps a 3 by 3 block reaching (j + 2, i + 2), so a 12-pixel cell needs
// 14 by 14 and the character's own shape sits one pixel in from the top left. The colour plane
// keeps its initial 0, black.
std::unique_ptr<GlyphBitmap> CGlyphCache::MakeOutlineGlyph(unsigned code, int size) {
    (void)size;
    CPixelFont& font = Fonts().FirstLoaded({3, 0});
    auto g = std::make_unique<GlyphBitmap>(14, 14);
    const uint8_t* cell = font.ReadCell(code);
    int fs = std::min(font.Size(), 12);
    for (int i = 0; i < fs; ++i)
        for (int j = 0; j < fs; ++j) {
            if (!cell[i * font.Size() + j]) continue;
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) g->Alpha(j + dx, i + dy) = 32;
        }
    return g;
}

const GlyphBitmap* CGlyphCache::GetKindImage(unsigned code, int kind) {
    if (kind < 0 || kind >= kGlyphKinds) return nullptr;
    auto& table = bitmaps_[kind];
    // One entry per 16-bit code, allocated only for kinds in use. The table is not resized again
    // and its glyphs are not replaced, so returned pointers stay valid while the cache lives.
    if (table.empty()) table.resize(65536);
    unsigned key = code & 0xFFFF;
    if (!table[key]) {
        switch (kind) {
            case kGlyph12Plain: table[key] = MakePlainGlyph(key, 12); break;
            case kGlyph16Plain: table[key] = MakePlainGlyph(key, 16); break;
            case kGlyph12Smooth: table[key] = MakeSmoothGlyph(key, 12); break;
            case kGlyph16Smooth: table[key] = MakeSmoothGlyph(key, 16); break;
            case kGlyph24: table[key] = MakeSmoothGlyph(key, 24); break;
            default: table[key] = MakeOutlineGlyph(key, 12); break;
        }
    }
    return table[key].get();
}

const GlyphBitmap* CGlyphCache::GetGlyphImage(unsigned code, int size, int style) {
    return GetKindImage(code, GlyphKindFor(size, style, false));
}
