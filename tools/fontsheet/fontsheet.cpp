// yxfontsheet <font.ttc> <out folder>
//
// Renders the GBK pixel-font sheets GBK12.bmp, GBK12Y.bmp, GBK16.bmp,
// GBK16Y.bmp and GBK24.bmp from a CJK TrueType collection, and writes the
// collection's monospaced face as a standalone font file for the TrueType
// font list (which opens face 0 of the file it names).

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gbk.h"
#include "tools/fontsheet/sheet_writer.h"

namespace {

using fontsheet::Cell;
using fontsheet::Sheet;

// Index of the face that is tried first. main cuts it out of the collection with ExtractFace,
// writes it as a font file and opens the same bytes in FreeType, so the sheets and the font file
// share one face. For each entry of kSheets it then walks the ASCII and double-byte GBK codes,
// asks CellOf for a place in the sheet and has DrawGlyph render there. The extracted bytes must
// outlive the FreeType face, which reads from them without copying.
constexpr long kMonoFace = 1;  // "WenQuanYi Micro Hei Mono" in the Debian collection

// Reads four bytes without a bounds check; callers test the size first.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return (static_cast<uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Copies one face of a TrueType collection into a plain sfnt file.
bool ExtractFace(const std::vector<uint8_t>& ttc, long face, std::vector<uint8_t>* out) {
    if (ttc.size() < 12 || std::memcmp(ttc.data(), "ttcf", 4) != 0) {
        *out = ttc;  // already a single font
        return true;
    }
    uint32_t count = Be32(ttc, 8);
    // The list of face offsets starts at byte 12 with 4 bytes a face, so face 1 needs at least 20
    // bytes in the file.
    if (face < 0 || static_cast<uint32_t>(face) >= count || 12 + 4 * (face + 1) > static_cast<long>(ttc.size()))
        return false;
    size_t dir = Be32(ttc, 12 + 4 * face);
    if (dir + 12 > ttc.size()) return false;
    uint16_t tables = static_cast<uint16_t>((ttc[dir + 4] << 8) | ttc[dir + 5]);
    // A 12-byte header plus 16 bytes per table record: ten tables take 172 bytes.
    size_t header = 12 + 16 * static_cast<size_t>(tables);
    if (dir + header > ttc.size()) return false;
    out->assign(ttc.begin() + dir, ttc.begin() + dir + header);
    for (uint16_t t = 0; t < tables; ++t) {
        size_t rec = 12 + 16 * t;
        uint32_t offset = Be32(*out, rec + 8), length = Be32(*out, rec + 12);
        // The offset is tested first so that the subtraction cannot wrap; adding offset and length
        // is avoided for the same reason.
        if (offset > ttc.size() || length > ttc.size() - offset) return false;
        while (out->size() % 4) out->push_back(0);
        // Offsets in a collection count from its start, so each record is pointed at the table's
        // new place. After a 172-byte header the first table starts at 172; if it is 54 bytes long
        // it ends at 226 and the next starts at 228.
        PutBe32(*out, rec + 8, static_cast<uint32_t>(out->size()));
        out->insert(out->end(), ttc.begin() + offset, ttc.begin() + offset + length);
    }
    while (out->size() % 4) out->push_back(0);
    return true;
}

// One sheet to draw: size is the side of a square cell in pixels, bits the depth of a pixel.
struct SheetDef {
    const char* file;
    int size;
    int bits;
};
constexpr SheetDef kSheets[] = {
    {"GBK12.bmp", 12, 1}, {"GBK12Y.bmp", 12, 4}, {"GBK16.bmp", 16, 1}, {"GBK16Y.bmp", 16, 4}, {"GBK24.bmp", 24, 4},
};

// One code point drawn into its cell: grey coverage, thresholded for 1-bit.
void DrawGlyph(FT_Face face, Sheet& sheet, const SheetDef& sheetDef, const Cell& cell, char32_t cp) {
    FT_UInt index = FT_Get_Char_Index(face, cp);
    // Glyph 0 stands for a missing character, so the cell is left undrawn instead of showing a
    // placeholder box.
    if (!index) return;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_FORCE_AUTOHINT) != 0) return;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    const int size = sheetDef.size;
    // About a seventh of the cell is kept below the baseline: it lies at 10 for size 12, 14 for
    // size 16 and 21 for size 24.
    const int baseline = size - static_cast<int>(std::lround(size * 0.14));
    const int left = face->glyph->bitmap_left, top = baseline - face->glyph->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c) {
            int x = left + static_cast<int>(c), y = top + static_cast<int>(r);
            // Clipping to the cell keeps an oversized glyph from painting into its neighbours.
            if (x < 0 || y < 0 || x >= size || y >= size) continue;
            int g = bm.buffer[static_cast<long>(r) * bm.pitch + c];
            // Coverage of 112 or more sets a 1-bit pixel. For 4 bits, 0..255 shrinks to 0..15, so
            // 112 becomes 7 and anything under 16 vanishes.
            int v = sheetDef.bits == 1 ? (g >= 112 ? 1 : 0) : g >> 4;
            if (v) sheet.Set(cell.column * size + x, cell.row * size + y, v);
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: yxfontsheet FONT.ttc OUT_FOLDER\n");
        return 2;
    }
    const std::string fontPath = argv[1], outDir = argv[2];
    std::ifstream in(fontPath, std::ios::binary);
    std::vector<uint8_t> ttc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ttc.empty()) {
        std::fprintf(stderr, "fontsheet: cannot read %s\n", fontPath.c_str());
        return 1;
    }
    std::vector<uint8_t> mono;
    // Falls back to face 0 when the collection lacks the preferred one. Whatever a failed first
    // try left in mono is overwritten by the second.
    if (!ExtractFace(ttc, kMonoFace, &mono) && !ExtractFace(ttc, 0, &mono)) {
        std::fprintf(stderr, "fontsheet: %s holds no usable face\n", fontPath.c_str());
        return 1;
    }
    std::string monoPath = outDir + "/wqy-microhei-mono.ttf";
    std::string mkdir = outDir;
    {
        FILE* f = std::fopen(monoPath.c_str(), "wb");
        if (!f) {
            std::fprintf(stderr, "fontsheet: cannot write %s\n", monoPath.c_str());
            return 1;
        }
        std::fwrite(mono.data(), 1, mono.size(), f);
        std::fclose(f);
    }

    FT_Library library;
    FT_Face face;
    // Face 0 is right here, as the extracted data holds a single font.
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, mono.data(), static_cast<FT_Long>(mono.size()), 0, &face) != 0) {
        std::fprintf(stderr, "fontsheet: FreeType cannot open %s\n", fontPath.c_str());
        return 1;
    }
    for (const SheetDef& sheetDef : kSheets) {
        Sheet sheet(sheetDef.size, sheetDef.bits);
        // A width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(face, 0, sheetDef.size);
        Cell cell;
        // Printable ASCII codes equal their Unicode values, so the code serves as the code point
        // too.
        for (unsigned code = 0x20; code < 0x7F; ++code)
            if (fontsheet::CellOf(code, &cell)) DrawGlyph(face, sheet, sheetDef, cell, code);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                char32_t cp = platform::GbkCharToUnicode(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
                // Pairs without a Unicode value are skipped. The lead byte goes in the upper half
                // of the code: 0xB0 and 0xA1 make 0xB0A1.
                if (cp && fontsheet::CellOf((lead << 8) | trail, &cell)) DrawGlyph(face, sheet, sheetDef, cell, cp);
            }
        std::string path = outDir + "/" + sheetDef.file;
        if (!sheet.Write(path)) {
            std::fprintf(stderr, "fontsheet: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
