// yxgsa: makes and unpacks the client's sprite set files.
//   yxgsa pack <out.gsa> <format 0|1|2> [WxH cell] <frame.png>...
//   yxgsa gif <in.gif> <out.gsa>       through the client's own GIF loading
//   yxgsa png <in.gsa|in.gif> <prefix>  writes <prefix>NNN.png per frame
//   yxgsa info <in.gsa|in.gif>
//   yxgsa packs <list>                 many packs, one a line (tab-separated)
// PNG frames are read with stb_image; every frame must have the same size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "core/log.h"
#include "tools/common/arg_lines.h"
#include "gfx/pixel.h"
#include "gfx/sprite_set.h"

namespace {

// Returns 2 so that callers can pass it on as the exit code for bad arguments; failures during the
// work give 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: yxgsa pack <out.gsa> <format 0|1|2> [WxH] <frame.png>...\n"
                 "       yxgsa packs <list>   (a pack's arguments a line, tab-separated)\n"
                 "       yxgsa gif <in.gif> <out.gsa>\n"
                 "       yxgsa png <in.gsa|in.gif> <prefix>\n"
                 "       yxgsa info <in.gsa|in.gif>\n");
    return 2;
}

// The last %c is there to catch extra text: "64x32" converts three items and passes, while
// "64x32.png" converts a fourth and is refused. Zero and negative sizes are refused too.
bool ParseCell(const char* text, int& w, int& h) {
    char x = 0;
    char tail = 0;
    return std::sscanf(text, "%d%c%d%c", &w, &x, &h, &tail) == 3 && (x == 'x' || x == 'X') && w > 0 && h > 0;
}

// Colour and alpha are kept apart, 3 bytes and 1 byte a pixel, because ConvertRgbToImage takes
// them as separate arrays.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb, alpha;
};

bool LoadPng(const char* path, Rgba& out) {
    int n = 0;
    // The 4 makes stb_image deliver four channels whatever the file holds, so the copy below can
    // step by 4; n only receives the file's own channel count.
    unsigned char* px = stbi_load(path, &out.width, &out.height, &n, 4);
    if (!px) {
        std::fprintf(stderr, "yxgsa: cannot read %s: %s\n", path, stbi_failure_reason());
        return false;
    }
    const size_t count = static_cast<size_t>(out.width) * out.height;
    out.rgb.resize(count * 3);
    out.alpha.resize(count);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&out.rgb[i * 3], px + i * 4, 3);
        out.alpha[i] = px[i * 4 + 3];
    }
    stbi_image_free(px);
    return true;
}

// Loads all frames before it creates the set and saves only once the pieces are filled in, so an
// unreadable or odd-sized PNG stops the pack with nothing written.
int Pack(int argc, char** argv) {
    if (argc < 5) return Usage();
    const std::string out = argv[2];
    const int format = std::atoi(argv[3]);
    if (format < 0 || format > 2 || std::strlen(argv[3]) != 1) {
        std::fprintf(stderr, "yxgsa: format must be 0, 1 or 2\n");
        return 2;
    }
    int first = 4, cellW = 0, cellH = 0;
    // With a cell size present the frames start at argument 5 instead of 4; a cell size with no
    // frame after it is a usage error.
    if (ParseCell(argv[4], cellW, cellH)) ++first;
    if (first >= argc) return Usage();

    std::vector<Rgba> frames(static_cast<size_t>(argc - first));
    for (int i = first; i < argc; ++i) {
        Rgba& f = frames[static_cast<size_t>(i - first)];
        if (!LoadPng(argv[i], f)) return 1;
        if (f.width != frames[0].width || f.height != frames[0].height) {
            std::fprintf(stderr, "yxgsa: %s is %dx%d, the first frame %dx%d\n", argv[i], f.width, f.height,
                         frames[0].width, frames[0].height);
            return 1;
        }
    }
    const int w = frames[0].width, h = frames[0].height;
    if (cellW == 0) {
        cellW = w;
        cellH = h;
    }
    SpriteSetPtr set = CreateSpriteSet(cellW, cellH, w, h, static_cast<int>(frames.size()));
    if (!set) {
        std::fprintf(stderr, "yxgsa: cannot cut %dx%d into %dx%d cells\n", w, h, cellW, cellH);
        return 1;
    }
    for (int f = 0; f < set->frameCount; ++f) {
        for (int r = 0; r < set->rows; ++r) {
            for (int c = 0; c < set->columns; ++c) {
                // Each piece has the full cell size, also at the right and bottom edges. With
                // 64x64 cells, the piece at row 1, column 2 is given the offset (128, 64) in the
                // frame.
                ImagePtr piece = MakeImage(cellW, cellH, format);
                if (!piece) return 1;
                const Rgba& src = frames[static_cast<size_t>(f)];
                ConvertRgbToImage(piece.get(), w, h, src.rgb.data(), c * cellW, r * cellH, src.alpha.data());
                set->pieces[static_cast<size_t>(set->PieceIndex(f, r, c))] = std::move(piece);
            }
        }
    }
    if (!SaveSpriteSetFile(out, set.get())) {
        std::fprintf(stderr, "yxgsa: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// Shared by Png and Info, which need only test for null, since the message is already printed.
SpriteSetPtr Load(const char* path) {
    SpriteSetPtr set = LoadSpriteSet(path);
    // The reader's reason is on the line before (see main).
    if (!set) std::fprintf(stderr, "yxgsa: cannot load %s\n", path);
    return set;
}

// Takes no format or cell size: the set is saved just as LoadGifSpriteSet returns it.
int Gif(int argc, char** argv) {
    if (argc != 4) return Usage();
    SpriteSetPtr set = LoadGifSpriteSet(argv[2]);
    if (!set) {
        std::fprintf(stderr, "yxgsa: cannot load %s\n", argv[2]);
        return 1;
    }
    if (!SaveSpriteSetFile(argv[3], set.get())) {
        std::fprintf(stderr, "yxgsa: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

// Puts the pieces of each frame back together on one canvas of the set's total size and writes it
// as a PNG. Files written before a failure stay on disk.
int Png(int argc, char** argv) {
    if (argc != 4) return Usage();
    SpriteSetPtr set = Load(argv[2]);
    if (!set) return 1;
    const int w = set->totalWidth, h = set->totalHeight;
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "yxgsa: %s has no pixels\n", argv[2]);
        return 1;
    }
    for (int f = 0; f < set->frameCount; ++f) {
        // The canvas starts fully transparent, so a null piece leaves a clear hole.
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
        for (int r = 0; r < set->rows; ++r) {
            for (int c = 0; c < set->columns; ++c) {
                const Image* piece = set->GetPiece(f, r, c);
                if (!piece) continue;
                // The bounds cut off what a piece holds beyond the picture: at a total width of
                // 100 with 64-pixel cells, column 1 adds only 36 pixels a row. Without them the
                // index would run into the next row or past the buffer.
                for (int y = 0; y < piece->height && r * set->cellHeight + y < h; ++y) {
                    for (int x = 0; x < piece->width && c * set->cellWidth + x < w; ++x) {
                        uint8_t* p = &rgba[(static_cast<size_t>(r * set->cellHeight + y) * w + c * set->cellWidth + x) * 4];
                        // The reader delivers alpha first, while the PNG wants it last, hence p[3]
                        // before p[0].
                        ReadImagePixel(piece, x, y, &p[3], &p[0], &p[1], &p[2]);
                    }
                }
            }
        }
        char name[32];
        std::snprintf(name, sizeof name, "%03d.png", f);
        // The number is joined straight to the prefix: "out/a" gives out/a000.png, and a folder
        // needs its own slash.
        const std::string out = std::string(argv[3]) + name;
        if (!stbi_write_png(out.c_str(), w, h, 4, rgba.data(), w * 4)) {
            std::fprintf(stderr, "yxgsa: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}

// The format shown is that of the first piece present, or -1 when every slot is empty. Empty slots
// are counted over all frames.
int Info(int argc, char** argv) {
    if (argc != 3) return Usage();
    SpriteSetPtr set = Load(argv[2]);
    if (!set) return 1;
    int empty = 0, format = -1;
    for (const auto& p : set->pieces) {
        if (!p)
            ++empty;
        else if (format < 0)
            format = p->format;
    }
    std::printf("size %dx%d cell %dx%d grid %dx%d frames %d format %d empty %d\n", set->totalWidth, set->totalHeight,
                set->cellWidth, set->cellHeight, set->columns, set->rows, set->frameCount, format, empty);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    // The client's readers give their reasons to the client log; here they
    // go to the error output, so a refused file says why.
    ClientLog::SetEcho([](const char* line) { std::fprintf(stderr, "yxgsa: %s\n", line); });
    const std::string cmd = argv[1];
    if (cmd == "pack") return Pack(argc, argv);
    if (cmd == "packs") {
        if (argc != 3) return Usage();
        // Pack is handed over as a callback, so it has to take its input from the argc and argv it
        // is given and report by its return value.
        return toolargs::RunArgLines("yxgsa", "pack", argv[2], Pack);
    }
    if (cmd == "gif") return Gif(argc, argv);
    if (cmd == "png") return Png(argc, argv);
    if (cmd == "info") return Info(argc, argv);
    return Usage();
}
