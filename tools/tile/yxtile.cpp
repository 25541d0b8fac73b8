// yxtile: the tile data files of the diamond and square ground.
//   yxtile tileimg <out.dat> <tile.png>...          128x64 diamond pictures
//   yxtile terrashp <out.dat> <tilelink.ini> <shapes.tsv>
//       rows "shape <tab> ordinary|special <tab> i0,i1,i2,i3"; shape is a
//       number, "bN" (base N) or "lL/M" (link L, corner mask M)
//   yxtile til <out.til> <interval ms> <picture.png>...
//       pictures named <name>_<group>_<mask 01..15>_<variant 1..4>[_<frame>].png;
//       repeated mask and variant make an animation
//   yxtile tls <game dir> <set name> <number>[e]...  "e" embeds the tile
//   yxtile names <out tile.ini> <number> <name>...  UTF-16LE with a BOM
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image.h>

#include "core/file_mgr.h"
#include "gfx/terrain.h"
#include "gfx/tile_image.h"
#include "gfx/tile_set.h"

namespace fs = std::filesystem;

namespace {

// Bad arguments end with 2, so a caller can tell them from a command that ran and failed, which
// ends with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: yxtile tileimg <out.dat> <tile.png>...\n"
                 "       yxtile terrashp <out.dat> <tilelink.ini> <shapes.tsv>\n"
                 "       yxtile til <out.til> <interval ms> <picture.png>...\n"
                 "       yxtile tls <game dir> <set name> <number>[e]...\n"
                 "       yxtile names <out tile.ini> <number> <name>...\n");
    return 2;
}

// Splits a picture into 3 bytes of colour and 1 byte of alpha per pixel, row by row. It returns 0
// on success and -1 on failure because it also serves as the picture loader that Til hands to
// ImportFromPictures.
int ReadPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb, std::vector<uint8_t>& alpha) {
    int n = 0;
    // The final 4 makes stb_image deliver RGBA whatever the file holds, so the loop can step 4
    // bytes per pixel; n only receives the file's own channel count.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) {
        std::fprintf(stderr, "yxtile: cannot read %s: %s\n", path.c_str(), stbi_failure_reason());
        return -1;
    }
    const size_t count = size_t(w) * h;
    rgb.resize(count * 3);
    alpha.resize(count);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&rgb[i * 3], px + i * 4, 3);
        alpha[i] = px[i * 4 + 3];
    }
    stbi_image_free(px);
    return 0;
}

bool ReadText(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Adds each picture in command line order and writes the output once at the end, so an unreadable
// or wrongly sized picture stops the run before the output is written.
int TileImg(int argc, char** argv) {
    if (argc < 4) return Usage();
    TileImagesInit();
    const DiamondPoint* points = TileDiamondPoints();
    for (int i = 3; i < argc; ++i) {
        int w, h;
        std::vector<uint8_t> rgb, alpha;
        if (ReadPng(argv[i], w, h, rgb, alpha) != 0) return 1;
        // The diamond's points are fixed positions in a 128x64 picture; a smaller one would be
        // read past its end.
        if (w != kTileImageWidth || h != kTileImageHeight) {
            std::fprintf(stderr, "yxtile: %s is %dx%d, not 128x64\n", argv[i], w, h);
            return 1;
        }
        TileBlock block = AllocTileBlock();
        for (int k = 0; k < kTilePixels; ++k) {
            // Only pixels on the diamond are kept, in the order of the point list. Row 2, column 5
            // gives 2 * 128 + 5 = 261, so its colour starts at rgb[783].
            const size_t at = size_t(points[k].row) * w + points[k].column;
            // Packed as ARGB: alpha 0x80 with red 0x10, green 0x20 and blue 0x30 becomes
            // 0x80102030.
            block[k] = (uint32_t(alpha[at]) << 24) | (uint32_t(rgb[at * 3]) << 16) | (uint32_t(rgb[at * 3 + 1]) << 8) |
                       rgb[at * 3 + 2];
        }
        std::printf("%s: image %d\n", argv[i], AddTileImage(block.get()));
    }
    const int r = SaveTileImageFile(argv[2]);
    TileImagesShutdown();
    return r == 0 ? 0 : 1;
}

// "b7" and "7" both give 7, while "l2/5" asks LinkShapeNumber for link 2 with mask 5.
int ParseShape(const std::string& text) {
    int a = 0, b = 0;
    if (std::sscanf(text.c_str(), "b%d", &a) == 1) return a;
    if (std::sscanf(text.c_str(), "l%d/%d", &a, &b) == 2) return LinkShapeNumber(a, b);
    return std::atoi(text.c_str());
}

// Saves only after every row is accepted; the first bad row ends the command with nothing written.
int TerraShp(int argc, char** argv) {
    if (argc != 5) return Usage();
    std::string links, table;
    if (!ReadText(argv[3], links) || !ReadText(argv[4], table)) {
        std::fprintf(stderr, "yxtile: cannot read %s or %s\n", argv[3], argv[4]);
        return 1;
    }
    // The links go in before the rows, whose "lL/M" shapes are resolved through LinkShapeNumber.
    ParseTerrainLinks(links.data(), static_cast<int>(links.size()));
    std::istringstream rows(table);
    std::string line;
    int lineNumber = 0;
    while (std::getline(rows, line)) {
        // Skipped rows count too, so the number in an error message matches the line in the table.
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream cols(line);
        std::string shape, kind, images;
        std::getline(cols, shape, '\t');
        std::getline(cols, kind, '\t');
        std::getline(cols, images, '\t');
        int32_t v[4] = {};
        // A missing column leaves images empty and fails here too. Text after the fourth number is
        // ignored, such as the carriage return that the binary read keeps.
        if (std::sscanf(images.c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]) != 4) {
            std::fprintf(stderr, "yxtile: %s:%d: images are not four numbers\n", argv[4], lineNumber);
            return 1;
        }
        const int s = ParseShape(shape);
        // Any kind other than exactly "special" is added as ordinary.
        const int r = kind == "special" ? AddSpecialVariant(s, v) : AddOrdinaryVariant(s, v);
        if (r != 0 || s < 0 || s >= kTerrainShapeCount) {
            std::fprintf(stderr, "yxtile: %s:%d: shape %s refused\n", argv[4], lineNumber, shape.c_str());
            return 1;
        }
    }
    return SaveTerrainShapes(argv[2]) == 0 ? 0 : 1;
}

int Til(int argc, char** argv) {
    if (argc < 5) return Usage();
    TileDef t;
    for (int i = 4; i < argc; ++i) t.sourceNames.push_back(argv[i]);
    if (t.ImportFromPictures(ReadPng) != 0) {
        std::fprintf(stderr, "yxtile: the pictures do not make a tile (15 or more, named <name>_<group>_<mask>_<variant>)\n");
        return 1;
    }
    // Set after the import, so the interval from the command line is the one saved.
    t.interval = std::atoi(argv[3]);
    return t.SaveByPath(argv[2]) == 0 ? 0 : 1;
}

// Works from inside the game directory, since the set and its tiles are given by name and number
// without a path. The first failure ends the loop and skips the save.
int Tls(int argc, char** argv) {
    if (argc < 5) return Usage();
    const fs::path old = fs::current_path();
    std::error_code ec;
    fs::current_path(argv[2], ec);
    if (ec) return 1;
    TileSet set;
    int r = set.NewEmpty(argv[3]);
    for (int i = 4; r == 0 && i < argc; ++i) {
        const bool embed = std::strchr(argv[i], 'e') != nullptr;
        // atoi stops at the letter, so "12e" is tile 12, embedded.
        if (set.AddTileByNumber(std::atoi(argv[i]), embed) < 0) {
            std::fprintf(stderr, "yxtile: tile %s cannot be added\n", argv[i]);
            r = -1;
        }
    }
    if (r == 0) r = set.SaveByName(argv[3]);
    fs::current_path(old);
    return r == 0 ? 0 : 1;
}

// UTF-8 to UTF-16LE (the repository's text is UTF-8).
void AppendUtf16(std::string& out, const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        int n;
        // The lead byte gives the length and the top bits: C3 A9 starts with cp = 3 and n = 2, and
        // the next byte makes it (3 << 6) | 0x29 = 0xE9.
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
        else cp = c & 0x07, n = 4;
        // The size check keeps a sequence cut off at the end of the text from reading past it.
        for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        auto unit = [&](uint32_t u) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        };
        // Code points above 0xFFFF need a surrogate pair: 0x1F600 leaves 0xF600, which gives
        // 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
}

// Takes number and name pairs, hence the even count after the output path; "7 grass" becomes one
// line ending in CR LF.
int Names(int argc, char** argv) {
    if (argc < 5 || (argc - 3) % 2 != 0) return Usage();
    std::string out = "\xFF\xFE";
    for (int i = 3; i + 1 < argc; i += 2) AppendUtf16(out, std::string(argv[i]) + " " + argv[i + 1] + "\r\n");
    // The length is passed explicitly because UTF-16 text is full of zero bytes.
    return WriteDiskFile(argv[2], out.data(), out.size(), true) ? 0 : 1;
}

}  // namespace

// Each command gets the whole argv, so its own arguments start at index 2.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "tileimg") return TileImg(argc, argv);
    if (cmd == "terrashp") return TerraShp(argc, argv);
    if (cmd == "til") return Til(argc, argv);
    if (cmd == "tls") return Tls(argc, argv);
    if (cmd == "names") return Names(argc, argv);
    return Usage();
}
