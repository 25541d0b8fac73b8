#pragma once
// The pixel fonts: BMP sheets in resbin holding every GBK character as a
// square cell of 12, 16 or 24 pixels, and the cache of glyph bitmaps built
// from them (plain, smooth and outline). Display libraries turn the bitmaps
// into their own drawable surfaces.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A glyph picture: 565 colour plane and an alpha plane of 0..32 per pixel.
struct GlyphBitmap {
    bool hasColour = true, hasAlpha = true;
    int32_t width = 0, height = 0;
    int32_t pitch = 0;  // bytes per colour row: (2 * width + 7) rounded down to 8
    std::vector<uint16_t> colour;  // pitch / 2 units per row
    std::vector<uint8_t> alpha;    // pitch / 2 bytes per row

    GlyphBitmap(int w, int h);
    uint16_t& Colour(int x, int y) { return colour[y * (pitch / 2) + x]; }
    uint8_t& Alpha(int x, int y) { return alpha[y * (pitch / 2) + x]; }
    uint8_t AlphaAt(int x, int y) const { return alpha[y * (pitch / 2) + x]; }
    uint16_t ColourAt(int x, int y) const { return colour[y * (pitch / 2) + x]; }
};

struct CodeRange {
    uint8_t firstLead, lastLead, firstTrail, lastTrail;
};
constexpr CodeRange kGbkRange{0x81, 0xFE, 0x40, 0xFE};

// One open BMP sheet. Only the header is checked up front; every cell read
// stays inside the file's pixel data.
struct PixelFontReader {
    FILE* file = nullptr;
    int32_t width = 0, height = 0;
    int32_t stride = 0;     // width * bits per pixel / 8, no rounding
    int64_t dataOffset = 0;
    int64_t fileSize = 0;
    int32_t colours = 0;    // 2 for 1-bit, otherwise read as 4-bit
    ~PixelFontReader();
    // Opens and checks the header; false (with the reason in error) when the
    // file is missing or its header does not describe a readable sheet.
    bool Open(const std::string& path, std::string* error);
    // Reads the sheet from a memory block instead of a file (tests, fuzzing).
    bool OpenMemory(const std::vector<uint8_t>& bytes, std::string* error);
    // One cell value at image pixel (x, y), top-down; 0 outside the picture.
    int Pixel(int x, int y);
    // A whole row of cell values from image x for count pixels (top-down y).
    void Row(int x, int y, int count, uint8_t* out);

private:
    std::vector<uint8_t> memory_;
    bool ReadHeader(const uint8_t* h, size_t size, std::string* error);
    bool ReadBytes(int64_t offset, uint8_t* out, size_t n);
};

class CPixelFont {
public:
    // 0 on success, E_FAIL (0x80004005) when the file cannot be used.
    int Load(const std::string& file, int size, CodeRange range, PixelFontReader* borrow);
    int LoadMemory(const std::vector<uint8_t>& bytes, int size, CodeRange range);
    // size * size values, row by row from the top; valid until the next read.
    // Codes whose cell lies outside the sheet read as an empty cell.
    const uint8_t* ReadCell(unsigned code);
    int Size() const { return size_; }
    PixelFontReader* Reader() { return reader_; }
    bool IsOneBit() const { return reader_ && reader_->colours == 2; }

private:
    std::string file_;
    int size_ = 12;
    CodeRange range_ = kGbkRange;
    std::unique_ptr<PixelFontReader> owned_;
    PixelFontReader* reader_ = nullptr;
    bool shared_ = false;
    uint8_t cell_[1024] = {};
    // Cells read so far, by code: 256 pages of 256 entries made on demand.
    using MemoPage = std::array<std::unique_ptr<uint8_t[]>, 256>;
    std::array<std::unique_ptr<MemoPage>, 256> memo_;
    std::unique_ptr<uint8_t[]>& Memo(unsigned key);
};

// The six fonts: 0 GBK12, 1 GBK16, 2 GBK12Y, 3 GBK12 (outline source, shares
// font 0's file), 4 GBK16Y, 5 GBK24.
class CPixelFontSet {
public:
    explicit CPixelFontSet(std::string folder = ".");
    CPixelFont& Font(int i) { return fonts_[i]; }
    bool Loaded(int i) const { return loaded_[i]; }
    // First loaded font of a chain; the chain's last font when none is loaded.
    CPixelFont& FirstLoaded(std::initializer_list<int> chain);

private:
    std::array<CPixelFont, 6> fonts_;
    std::array<bool, 6> loaded_{};
};

enum GlyphKind { kGlyph12Plain, kGlyph12Smooth, kGlyph12Outline, kGlyph16Plain, kGlyph16Smooth, kGlyph24, kGlyphKinds };

// Kind of bitmap for a size and style; -1 for size 12 with a style other than
// 0, 1, 2 when asked for a surface (surface = true).
int GlyphKindFor(int size, int style, bool surface);

class CGlyphCache {
public:
    explicit CGlyphCache(std::string folder = ".");
    ~CGlyphCache();
    // The bitmap of the kind for size and style, built on first request.
    const GlyphBitmap* GetGlyphImage(unsigned code, int size, int style);
    const GlyphBitmap* GetKindImage(unsigned code, int kind);
    CPixelFontSet& Fonts();

    std::unique_ptr<GlyphBitmap> MakePlainGlyph(unsigned code, int size);
    std::unique_ptr<GlyphBitmap> MakeSmoothGlyph(unsigned code, int size);
    std::unique_ptr<GlyphBitmap> MakeOutlineGlyph(unsigned code, int size);

private:
    std::string folder_;
    std::unique_ptr<CPixelFontSet> fonts_;
    std::array<std::vector<std::unique_ptr<GlyphBitmap>>, kGlyphKinds> bitmaps_;
};

// The file names of the sheets, in font order.
extern const char* const kPixelFontFiles[6];
