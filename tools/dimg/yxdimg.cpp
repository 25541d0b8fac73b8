// yxdimg: makes and unpacks the client's avatar image files (.gsn/.gso).
//   yxdimg pack <game dir> <sidecar.txt> <frame.png>...
//       frames direction by direction; written to ResourcePath(id) under the
//       game dir through the client's own writer
//   yxdimg png <game dir> <id> <prefix>     writes <prefix>NNN.png per frame
//   yxdimg list <game dir> <sidecar.txt>...  writes resbin/ov_avatarres.bin
//   yxdimg packs <list>      many packs, a pack's arguments a line (tab-separated)
// The sidecar holds "key = value" lines ("#" at a line's start: a comment):
//   id = 0x00C90001            or   kind = 201  and  number = 1
//   anchor = 32 60             the foot point (default: bottom centre)
//   directions = 1             frames are split evenly between them
//   line = 16                  ground line step (default 16, one point per step)
//   format = 1                 piece format 0 (1-5-5-5), 1 (4-4-4-4) or 2 (8-8-8-8)
//   version = 0x10005
//   hotspots = 10,20 30,40     the same hotspots for every frame (up to 7)
//   second = shadow.png 4 4    a second piece for every frame with its anchor
//   points = 1,2 3,4           picture points (up to 5)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "gfx/avatar_image.h"
#include "gfx/pixel.h"
#include "gfx/resource_id.h"
#include "tools/common/arg_lines.h"

namespace fs = std::filesystem;

namespace {

// Converts between PNG frames and the client's avatar images, and writes the list of avatar ids.
// main picks the command; Pack, Png and List get the whole argument vector, so their own arguments
// start at argv[2]. Pack reads a sidecar and its pictures, fills an AvatarImage and saves it; Png
// loads one and writes its frames back out. Both do the client file work inside InGameDir, which
// changes the current folder, so outside paths are resolved before that. The packs command calls
// Pack once per list line in the same process.
int Usage() {
    std::fprintf(stderr,
                 "usage: yxdimg pack <game dir> <sidecar.txt> <frame.png>...\n"
                 "       yxdimg png <game dir> <id> <prefix>\n"
                 "       yxdimg list <game dir> <sidecar.txt>...\n"
                 "       yxdimg packs <list>\n");
    return 2;
}

using Sidecar = std::map<std::string, std::string>;

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    // Text of nothing but blanks gives an empty string; b is used only once a is known to be
    // valid.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool ReadSidecar(const std::string& path, Sidecar& out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "yxdimg: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (Trim(line).rfind('#', 0) == 0) continue;  // a comment line
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The first "=" splits the line, so a value may hold more of them. A repeated key keeps
        // its last value.
        out[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return true;
}

long Number(const Sidecar& s, const char* key, long fallback) {
    auto it = s.find(key);
    // Base 0 lets the prefix choose the notation: 0x10005 is read as hexadecimal, and a leading 0
    // means octal.
    return it == s.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 0);
}

uint32_t IdOf(const Sidecar& s) {
    // An explicit id wins; kind and number are looked at only without one.
    if (s.count("id")) return static_cast<uint32_t>(std::strtoul(s.at("id").c_str(), nullptr, 0));
    return static_cast<uint32_t>(MakeAvatarId(static_cast<int>(Number(s, "kind", 0)), static_cast<unsigned>(Number(s, "number", 0))));
}

std::vector<AvatarPoint> Points(const Sidecar& s, const char* key) {
    std::vector<AvatarPoint> out;
    auto it = s.find(key);
    if (it == s.end()) return out;
    std::istringstream in(it->second);
    std::string pair;
    while (in >> pair) {
        AvatarPoint p;
        // "10,20 30,40" gives two points. A pair may hold no space after its comma, as blanks
        // separate the pairs, and pieces that do not parse are dropped.
        if (std::sscanf(pair.c_str(), "%d,%d", &p.x, &p.y) == 2) out.push_back(p);
    }
    return out;
}

ImagePtr LoadPng(const std::string& path, int format) {
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes stb_image deliver RGBA whatever the file holds, which the fixed
    // step of 4 below relies on.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) {
        std::fprintf(stderr, "yxdimg: cannot read %s: %s\n", path.c_str(), stbi_failure_reason());
        return nullptr;
    }
    ImagePtr image = MakeImage(w, h, format);
    // A null image skips the loop but still reaches the free, and the caller gets the null.
    for (int y = 0; image && y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (size_t(y) * w + x) * 4;
            if (format == kImage8888) Pixel32(image.get(), x, y) = PackPixel8888(p[3], p[0], p[1], p[2]);
            else if (format == kImage4444) Pixel16(image.get(), x, y) = PackPixel4444(p[3], p[0], p[1], p[2]);
            else Pixel16(image.get(), x, y) = PackPixel1555(p[3], p[0], p[1], p[2]);
        }
    stbi_image_free(px);
    return image;
}

// Runs fn inside the game folder, so the client's relative paths land there.
template <class Fn>
int InGameDir(const char* dir, Fn fn) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path old = fs::current_path();
    // If entering fails, the current folder has not changed, so the early return has nothing to
    // restore.
    fs::current_path(dir, ec);
    if (ec) {
        std::fprintf(stderr, "yxdimg: cannot enter %s\n", dir);
        return 1;
    }
    const int r = fn();
    // The old folder comes back so that the next line of a packs run resolves its relative paths
    // from the same place.
    fs::current_path(old);
    return r;
}

// Loads and checks everything first and enters the game folder only for the save, because the
// sidecar and frame paths are relative to the caller's folder.
int Pack(int argc, char** argv) {
    if (argc < 5) return Usage();
    Sidecar s;
    if (!ReadSidecar(argv[3], s)) return 1;
    const int format = static_cast<int>(Number(s, "format", kImage4444));
    std::vector<ImagePtr> pieces;
    for (int i = 4; i < argc; ++i) {
        pieces.push_back(LoadPng(fs::absolute(argv[i]).string(), format));
        if (!pieces.back()) return 1;
    }
    ImagePtr second;
    int secondX = 0, secondY = 0;
    if (s.count("second")) {
        char name[512];
        if (std::sscanf(s["second"].c_str(), "%511s %d %d", name, &secondX, &secondY) < 1) return Usage();
        // The second picture is looked up beside the sidecar, unlike the frames, which are
        // relative to the current folder. Its anchor stays 0,0 when the sidecar gives only a name.
        second = LoadPng(fs::absolute(fs::path(argv[3]).parent_path() / name).string(), format);
        if (!second) return 1;
    }
    const uint32_t id = IdOf(s);
    AvatarImage a(id);
    const int frames = static_cast<int>(pieces.size());
    a.directionCount = static_cast<int32_t>(Number(s, "directions", 1));
    // Testing for less than 1 first keeps the remainder from dividing by zero. Twelve frames in 3
    // directions make 4 each; 10 frames are refused.
    if (a.directionCount < 1 || frames % a.directionCount != 0) {
        std::fprintf(stderr, "yxdimg: %d frames do not split into %d directions\n", frames, a.directionCount);
        return 1;
    }
    a.frameCount = frames;
    a.framesPerDirection = frames / a.directionCount;
    int w = 0, h = 0;
    // The picture takes the largest width and height among the frames. This must run before the
    // pieces are moved into the frame list below, which leaves these pointers empty.
    for (const ImagePtr& p : pieces) {
        w = std::max(w, p->width);
        h = std::max(h, p->height);
    }
    a.info.width = w;
    a.info.height = h;
    std::istringstream anchor(s.count("anchor") ? s["anchor"] : "");
    // Both numbers must parse, or both are replaced: a 64x80 picture without an anchor, or with
    // just "32", gets 32,79.
    if (!(anchor >> a.info.anchorX >> a.info.anchorY)) {
        a.info.anchorX = w / 2;
        a.info.anchorY = h - 1;
    }
    a.MakeLine(static_cast<int>(Number(s, "line", 16)));
    const std::vector<AvatarPoint> hotspots = Points(s, "hotspots"), points = Points(s, "points");
    // Extra points are dropped at the limit, which also bounds the copies into each frame's
    // hotspots; the picture points are capped the same way.
    a.pointCount = static_cast<int32_t>(std::min<size_t>(hotspots.size(), kAvatarMaxHotspots));
    a.secondImageFlag = second ? 1 : 0;
    a.pictPointCount = static_cast<int32_t>(std::min<size_t>(points.size(), kAvatarMaxPicturePoints));
    for (int i = 0; i < a.pictPointCount; ++i) a.pictPoints[i] = points[size_t(i)];
    a.m_FrameInfo.resize(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        FrameInfo& f = a.m_FrameInfo[size_t(i)];
        f.piece = std::move(pieces[size_t(i)]);
        f.anchorX = a.info.anchorX;
        f.anchorY = a.info.anchorY;
        for (int k = 0; k < a.pointCount; ++k) f.hotspots[k] = hotspots[size_t(k)];
        if (second) {
            // Each frame owns its second piece, so each gets its own copy of the one loaded
            // picture.
            f.second.reset(CloneBitmapBuffer(second.get()));
            f.secondAnchorX = secondX;
            f.secondAnchorY = secondY;
        }
    }
    a.directions.assign(size_t(a.directionCount), AvatarDirectionInfo{a.framesPerDirection, 0, 0});
    const int32_t version = static_cast<int32_t>(Number(s, "version", kAvatarVersionLast));
    return InGameDir(argv[2], [&] {
        if (!a.Save(version)) {
            std::fprintf(stderr, "yxdimg: cannot write %s\n", a.path);
            return 1;
        }
        return 0;
    });
}

int Png(int argc, char** argv) {
    if (argc != 5) return Usage();
    const uint32_t id = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    // Made absolute before the folder changes; otherwise the PNGs would land relative to the game
    // folder.
    const std::string prefix = fs::absolute(argv[4]).string();
    return InGameDir(argv[2], [&] {
        AvatarImage a(id);
        if (!a.Load()) {
            std::fprintf(stderr, "yxdimg: cannot read the picture of id 0x%08X\n", id);
            return 1;
        }
        for (int i = 0; i < a.frameCount; ++i) {
            const Image* p = a.m_FrameInfo[size_t(i)].piece.get();
            // An empty frame is passed over but keeps its number, so file names still match frame
            // indexes.
            if (!p) continue;
            std::vector<uint8_t> rgba(size_t(p->width) * p->height * 4);
            for (int y = 0; y < p->height; ++y)
                for (int x = 0; x < p->width; ++x) {
                    uint8_t* o = &rgba[(size_t(y) * p->width + x) * 4];
                    // The reader hands out alpha first, while PNG rows want it last, hence o[3]
                    // before o[0].
                    ReadImagePixel(p, x, y, &o[3], &o[0], &o[1], &o[2]);
                }
            char name[32];
            std::snprintf(name, sizeof name, "%03d.png", i);
            if (!stbi_write_png((prefix + name).c_str(), p->width, p->height, 4, rgba.data(), p->width * 4)) return 1;
        }
        std::printf("%d frames, %d directions, %dx%d, anchor %d,%d, version 0x%X\n", a.frameCount, a.directionCount,
                    a.info.width, a.info.height, a.info.anchorX, a.info.anchorY, a.version);
        return 0;
    });
}

int List(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::vector<uint32_t> ids;
    for (int i = 3; i < argc; ++i) {
        Sidecar s;
        if (!ReadSidecar(argv[i], s)) return 1;
        ids.push_back(IdOf(s));
    }
    std::sort(ids.begin(), ids.end());
    // unique removes only neighbouring duplicates, so the sort has to come first. The file then
    // holds the count followed by the ids in rising order.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ByteWriter out;
    out.I32(static_cast<int32_t>(ids.size()));
    for (uint32_t id : ids) out.U32(id);
    const std::string path = (fs::path(argv[2]) / "resbin" / "ov_avatarres.bin").string();
    return WriteDiskFile(path, out.Data(), out.Size(), true) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "pack") return Pack(argc, argv);
    if (cmd == "png") return Png(argc, argv);
    if (cmd == "list") return List(argc, argv);
    if (cmd == "packs") {
        if (argc != 3) return Usage();
        // RunArgLines rebuilds argv as tool, "pack" and the line's fields, so Pack finds its
        // arguments where a direct call puts them.
        return toolargs::RunArgLines("yxdimg", "pack", argv[2], Pack);
    }
    return Usage();
}
