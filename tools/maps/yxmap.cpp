// yxmap: builds a map and its companions from a readable source folder and
// reads every file back through the client's own readers.
//
//   yxmap build <source folder> <game folder> <map name>
//
// The folder holds map.txt (one statement a line, '#' starts a comment) and
// the pictures and tables it names:
//   version 0x20006                   size <width> <height>
//   kept <five ints>                  tiledata <set number>
//   mask <mask.png> <cell size> [inline]   one pixel per cell; white free,
//        black 0x80 blocked, red 0x20, green 0x04 mine, blue 0x02 fish,
//        magenta 0x81 a wall that also stops attacks
//   smallmap <png> <version> <cell size> <map width on it> <map height on it>
//   background <png> <cell width> <cell height>
//   picture <x> <y> <order> <frame.png> [frame.png ...]
//   anim <resource id> <anchor x> <anchor y> <elevation> <order> <frame time>
//                                     (placed by its picture in the game folder)
//   piece back|front <resource id> <left> <top> <width> <height> <elevation>
//   colourfield <origin x> <origin y> <width> <height>;  colour <c> <r> <0xAARRGGBB>
//   ground grid <text file>           the tile grid's text form
//   ground diamond <tsv file>         tile codes, one row of cells a line
//   clouds <backdrop> <set> <spacing> <direction> <spread> <size class>
//   area <x> <y> <w> <h> <name>       sound <x> <y> <outer> <inner> <interval> <id>
//   gradient <x> <y> <w> <h> <first> <second> <direction>
//   polygon <id> <x> <y> <vx,vy,vh> ...        (the ".prc" regions)
//   seed <column> <row>               walk regions of the ".glg" file
//   route <x,y> <x,y> ...             route lines of the ".krd" file
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "gfx/avatar_loader.h"
#include "gfx/map/game_map.h"
#include "gfx/path/region_map.h"
#include "gfx/pixel.h"
#include "platform/gbk.h"
#include "tools/maps/map_writer.h"

namespace fs = std::filesystem;

namespace {

// Ends the program with exit code 1. Files written so far stay on disk, and callers need no return
// after it, which [[noreturn]] tells the compiler.
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "yxmap: %s\n", why.c_str());
    std::exit(1);
}

// px holds red, green, blue and alpha, one byte each, row by row. At makes no range check, so x
// and y must lie inside the picture.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * width + x) * 4]; }
};

Rgba ReadPng(const fs::path& path) {
    Rgba out;
    int n = 0;
    unsigned char* px = stbi_load(path.string().c_str(), &out.width, &out.height, &n, 4);
    if (!px) Fail("cannot read " + path.string() + ": " + stbi_failure_reason());
    out.px.assign(px, px + size_t(out.width) * out.height * 4);
    stbi_image_free(px);
    return out;
}

// Any format other than 8888 and 4444 is packed as 1555. The packers take alpha first, while the
// source has it last, hence c[3] in front.
ImagePtr ToImage(const Rgba& p, int format) {
    ImagePtr image = MakeImage(p.width, p.height, format);
    if (!image) Fail("picture too large");
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            if (format == kImage8888)
                Pixel32(image.get(), x, y) = PackPixel8888(c[3], c[0], c[1], c[2]);
            else if (format == kImage4444)
                Pixel16(image.get(), x, y) = PackPixel4444(c[3], c[0], c[1], c[2]);
            else
                Pixel16(image.get(), x, y) = PackPixel1555(c[3], c[0], c[1], c[2]);
        }
    return image;
}

// Base 0 lets strtol choose by prefix: "0x20" is 32, but "010" is octal and gives 8. Text left
// after the number, as in "12px", is refused. The empty string needs its own test, because there
// end already points at the closing zero.
long Num(const std::string& s) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end) Fail("not a number: " + s);
    return v;
}

// Needed beside Num for values above 0x7FFFFFFF such as 0xFF102030, which strtol would clamp where
// long has 32 bits. A minus sign is accepted and wraps, so "-1" gives 0xFFFFFFFF.
uint32_t UNum(const std::string& s) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (s.empty() || *end) Fail("not a number: " + s);
    return static_cast<uint32_t>(v);
}

// Splits at any run of white space, so a file name with a space in it becomes two words; a
// carriage return at the line end drops out as well.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// Splits at commas into as many numbers as there are; callers check for the 3 of a polygon vertex
// or the 2 of a route point. An empty part, as in "1,,2", ends in Num's error.
std::vector<long> Triple(const std::string& s) {
    std::vector<long> v;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, ',');) v.push_back(Num(part));
    return v;
}

// Colours must match exactly, and alpha is ignored. A blended edge pixel such as 0xFEFEFE ends the
// build, so masks have to be drawn without smoothing.
uint8_t MaskFlag(const uint8_t* c) {
    const uint32_t rgb = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
    switch (rgb) {
        case 0xFFFFFF: return 0;
        case 0x000000: return kCellBlocked;
        case 0xFF0000: return kCellBlockedRuntime;
        case 0x00FF00: return kCellMine;
        case 0x0000FF: return kCellFish;
        case 0xFF00FF: return kCellBlocked | kCellAttackBlock;  // a wall nothing passes
        default: break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "mask colour %06X has no meaning", rgb);
    Fail(text);
}

// Carries what Parse reads through PlaceAnims, the writers and Verify. It must not be copied or
// moved after Parse, because map.colourField may point at its own field member. The cell and frame
// pointers in map and small refer to images owned by keep, so keep has to live as long as they are
// used.
struct Build {
    fs::path source, game;
    std::string name;
    MapSource map;
    bool haveMask = false, inlineMask = false;
    MapMask mask;
    std::vector<ImagePtr> keep;  // pictures the writer points at
    bool haveSmall = false;
    SmallMapSource small;
    std::vector<MapRegion> polygons;
    std::vector<WalkRegion> seeds;
    std::vector<RouteLine> routes;
    ColourFieldLayer field;
    bool haveField = false;
    uint32_t version = 0x20006;

    fs::path Out(const char* ext) const { return game / "map" / (name + ext); }
};

// Reads "columns,rows" in cells, the set's name as one word and then a tile number for each
// vertex. A first line of "4,3" needs 5 * 4 = 20 numbers; further ones are ignored. They are plain
// decimal, without the 0x prefix that Num allows.
void ReadGridText(Build& b, const fs::path& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path.string());
    std::string first, set;
    std::getline(in, first);
    in >> set;
    const size_t comma = first.find(',');
    if (comma == std::string::npos) Fail(path.string() + ": the first line is \"columns,rows\"");
    const int columns = int(Num(first.substr(0, comma))), rows = int(Num(first.substr(comma + 1)));
    if (columns <= 0 || rows <= 0) Fail("tile grid of no cells");
    TileGridData& g = b.map.tileGrid;
    g.vertexColumns = columns + 1;
    g.vertexRows = rows + 1;
    g.setName = set;
    g.tiles.resize(size_t(g.vertexColumns) * g.vertexRows);
    for (int32_t& t : g.tiles)
        if (!(in >> t)) Fail(path.string() + ": fewer tile numbers than vertices");
    g.variants.assign(g.tiles.size(), 0);
}

// Reads the whole table first, because the first row sets the column count that the other rows
// must match. Only a '#' at the very start of a line marks a comment here.
void ReadDiamondTsv(Build& b, const fs::path& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path.string());
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream s(line);
        for (std::string c; std::getline(s, c, '\t');) cells.push_back(c);
        rows.push_back(cells);
    }
    if (rows.empty()) Fail(path.string() + ": no rows");
    LegacyTileField& f = b.map.legacyTiles;
    f.columns = int(rows[0].size());
    f.rows = int(rows.size());
    for (const auto& r : rows) {
        if (int(r.size()) != f.columns) Fail(path.string() + ": rows of different lengths");
        for (const std::string& cell : r) {
            // "code" or "code/flags"
            const size_t slash = cell.find('/');
            const uint32_t code = UNum(cell.substr(0, slash));
            const uint32_t flags = slash == std::string::npos ? 0 : UNum(cell.substr(slash + 1));
            // A cell takes 12 bytes: flags at 0, code at 4, then 4 zero bytes. "12/3" is stored as
            // 3, then 12. Verify looks for the code at the same offset 4.
            uint8_t bytes[12] = {};
            bytes::StoreLe32(bytes, flags);
            bytes::StoreLe32(bytes + 4, code);
            f.cells.insert(f.cells.end(), bytes, bytes + 12);
        }
    }
}

// Goes through map.txt once and sorts each statement into b. Only colour depends on an earlier
// statement, colourfield. Section flags are set along with the data, since WriteMapFile leaves out
// a flagged section whose bit is missing.
void Parse(Build& b) {
    const fs::path path = b.source / "map.txt";
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path.string());
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // A '#' cuts the line wherever it stands, so no file name or area name can contain one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const std::string& k = w[0];
        // n counts the keyword as well: need(3) asks for two values.
        auto need = [&](size_t n) {
            if (w.size() < n) Fail(path.string() + ":" + std::to_string(lineNo) + ": " + k + " needs more values");
        };
        MapSource& m = b.map;
        if (k == "version") {
            need(2);
            b.version = m.version = UNum(w[1]);
        } else if (k == "size") {
            need(3);
            m.width = int(Num(w[1]));
            m.height = int(Num(w[2]));
        } else if (k == "kept") {
            need(6);
            for (int i = 0; i < 5; ++i) m.kept[i] = int(Num(w[size_t(i) + 1]));
        } else if (k == "tiledata") {
            need(2);
            m.tileDataSet = int(Num(w[1]));
        } else if (k == "mask") {
            need(3);
            const Rgba p = ReadPng(b.source / w[1]);
            b.mask.columns = p.width;
            b.mask.rows = p.height;
            b.mask.cellWidth = b.mask.cellHeight = int(Num(w[2]));
            b.mask.pixelWidth = p.width * b.mask.cellWidth;
            b.mask.pixelHeight = p.height * b.mask.cellHeight;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) b.mask.cells.push_back(MaskFlag(p.At(x, y)));
            b.haveMask = true;
            // inline needs a version below 0x20000: WriteMapFile leaves the block out from there
            // on, and main writes no .msk file for an inline mask.
            b.inlineMask = w.size() > 3 && w[3] == "inline";
        } else if (k == "smallmap") {
            need(6);
            const Rgba p = ReadPng(b.source / w[1]);
            ImagePtr whole = ToImage(p, kImage1555);
            const int cell = int(Num(w[3]));
            // The values follow the member order of SmallMapSource: version, map size, picture
            // size, cell size. The version is the statement's own, not that of the map.
            b.small = {UNum(w[2]), int(Num(w[4])), int(Num(w[5])), p.width, p.height, cell, cell, {}};
            for (ImagePtr& c : CutPicture(whole.get(), cell, cell)) {
                // The raw pointer is taken before the move empties c. The image itself stays where
                // it is when keep grows.
                b.small.cells.push_back(c.get());
                b.keep.push_back(std::move(c));
            }
            b.haveSmall = true;
        } else if (k == "background") {
            need(4);
            const Rgba p = ReadPng(b.source / w[1]);
            ImagePtr whole = ToImage(p, kImage1555);
            m.background = {p.width, p.height, int(Num(w[2])), int(Num(w[3])), 0, 0, {}};
            for (ImagePtr& c : CutPicture(whole.get(), m.background.cellWidth, m.background.cellHeight)) {
                m.background.cells.push_back(c.get());
                b.keep.push_back(std::move(c));
            }
            m.flags |= kMapHasBackground;
        } else if (k == "picture") {
            need(5);
            MapPictureSource pic;
            pic.x = int(Num(w[1]));
            pic.y = int(Num(w[2]));
            // extra goes into the file from version 0x10001 on, so the order value has no effect
            // in an older map.
            pic.extra[1] = int(Num(w[3]));
            for (size_t i = 4; i < w.size(); ++i) {
                const Rgba p = ReadPng(b.source / w[i]);
                b.keep.push_back(ToImage(p, kImage4444));
                pic.frames.push_back({0, 0, b.keep.back().get()});
                // The picture takes the largest width and the largest height of its frames: 40x60
                // and 50x30 give 50x60.
                pic.width = std::max(pic.width, p.width);
                pic.height = std::max(pic.height, p.height);
            }
            for (size_t i = 0; i < pic.frames.size(); ++i) pic.sequence.push_back(int32_t(i));
            pic.sequenceValue = 1;
            m.pictures.push_back(pic);
        } else if (k == "anim") {
            need(7);
            MapAnimRecord r;
            // Read unsigned so that ids above 0x7FFFFFFF pass; the cast keeps the bits, and
            // PlaceAnims casts them back.
            r.resourceId = int32_t(UNum(w[1]));
            r.anchorX = int(Num(w[2]));
            r.anchorY = int(Num(w[3]));
            r.elevation = int(Num(w[4]));
            r.order = int(Num(w[5]));
            r.frameTime = int16_t(Num(w[6]));
            m.anims.push_back(r);
            m.flags |= kMapHasAnimObjects;
        } else if (k == "piece") {
            need(8);
            MapAnimRecord r;
            r.resourceId = int32_t(UNum(w[2]));
            // A piece takes its placement and size from the statement itself, so PlaceAnims does
            // not deal with pieces.
            r.left = r.anchorX = int(Num(w[3]));
            r.top = r.anchorY = int(Num(w[4]));
            r.width = int(Num(w[5]));
            r.height = int(Num(w[6]));
            r.elevation = int(Num(w[7]));
            if (w[1] == "back") {
                // Back pieces go in just before the first front one, so the indexes below
                // pieceSplit are all back pieces. The lines back A, front X, back B give A, B, X
                // with a split of 2.
                m.pieceAnims.insert(m.pieceAnims.begin() + m.pieceSplit, r);
                ++m.pieceSplit;
            } else if (w[1] == "front") {
                m.pieceAnims.push_back(r);
            } else {
                Fail("piece is back or front");
            }
        } else if (k == "colourfield") {
            need(5);
            if (b.field.Create(int(Num(w[1])), int(Num(w[2])), int(Num(w[3])), int(Num(w[4])), 64, 64) != 0)
                Fail("bad colour field size");
            b.haveField = true;
            m.flags |= kMapHasColourField;
        } else if (k == "colour") {
            need(4);
            if (!b.haveField) Fail("colour before colourfield");
            b.field.SetVertexColour(int(Num(w[1])), int(Num(w[2])), UNum(w[3]));
        } else if (k == "ground") {
            need(3);
            if (w[1] == "grid")
                ReadGridText(b, b.source / w[2]);
            else if (w[1] == "diamond")
                ReadDiamondTsv(b, b.source / w[2]);
            else
                Fail("ground is grid or diamond");
            m.flags |= kMapHasGround;
        } else if (k == "clouds") {
            need(7);
            m.cloud.backdrop = UNum(w[1]);
            m.cloud.pictureSet = int(Num(w[2]));
            m.cloud.spacing = int(Num(w[3]));
            m.cloud.direction = int(Num(w[4]));
            m.cloud.spread = int(Num(w[5]));
            m.cloud.sizeClass = int(Num(w[6]));
            m.flags |= kMapHasClouds;
        } else if (k == "area") {
            need(6);
            MapArea a;
            a.x = int(Num(w[1]));
            a.y = int(Num(w[2]));
            a.width = int(Num(w[3]));
            a.height = int(Num(w[4]));
            // Words has split the name at its blanks, so it is joined again with single spaces. It
            // is converted to GBK before it is cut to the array, so the limit counts GBK bytes,
            // not characters.
            std::string nameText = w[5];
            for (size_t i = 6; i < w.size(); ++i) nameText += " " + w[i];
            const std::string gbk = platform::Utf8ToGbk(nameText);
            std::strncpy(a.name, gbk.c_str(), sizeof a.name - 1);
            m.areas.push_back(a);
            m.flags |= kMapHasAreas;
        } else if (k == "sound") {
            need(7);
            m.sounds.push_back({int(Num(w[1])), int(Num(w[2])), int(Num(w[3])), int(Num(w[4])), int(Num(w[5])),
                                int(Num(w[6]))});
            m.flags |= kMapHasSounds;
        } else if (k == "gradient") {
            need(8);
            m.gradients.push_back({int(Num(w[1])), int(Num(w[2])), int(Num(w[3])), int(Num(w[4])), UNum(w[5]),
                                   UNum(w[6]), uint8_t(Num(w[7]))});
            m.flags |= kMapHasGradients;
        } else if (k == "polygon") {
            need(7);
            MapRegion r;
            r.id = int(Num(w[1]));
            r.x = int(Num(w[2]));
            r.y = int(Num(w[3]));
            // The keyword, id, x and y take 4 words, so a line of 7 words holds a triangle. The
            // arrays also have to take a copy of the first vertex, one slot more than vertexCount.
            r.vertexCount = int(w.size()) - 4;
            if (r.vertexCount < 3 || r.vertexCount > 15) Fail("a polygon has 3 to 15 vertices");
            for (int i = 0; i < r.vertexCount; ++i) {
                const std::vector<long> v = Triple(w[size_t(i) + 4]);
                if (v.size() != 3) Fail("polygon vertices are x,y,height");
                r.vx[i] = int(v[0]);
                r.vy[i] = int(v[1]);
                r.vh[i] = int(v[2]);
            }
            // Closes the outline: a triangle has its first vertex again in slot 3, while
            // vertexCount stays 3.
            r.vx[r.vertexCount] = r.vx[0];
            r.vy[r.vertexCount] = r.vy[0];
            r.vh[r.vertexCount] = r.vh[0];
            b.polygons.push_back(r);
        } else if (k == "seed") {
            need(3);
            WalkRegion r;
            // Ids count from 1 in the order of the lines, because MakeRegions takes 0 as a cell
            // without a region.
            r.id = uint16_t(b.seeds.size() + 1);
            r.seedColumn = int(Num(w[1]));
            r.seedRow = int(Num(w[2]));
            b.seeds.push_back(r);
        } else if (k == "route") {
            need(2);
            RouteLine route;
            for (size_t i = 1; i < w.size(); ++i) {
                const std::vector<long> v = Triple(w[i]);
                if (v.size() != 2) Fail("route points are x,y");
                route.push_back({int(v[0]), int(v[1])});
            }
            b.routes.push_back(route);
        } else {
            Fail(path.string() + ":" + std::to_string(lineNo) + ": unknown statement " + k);
        }
    }
    if (b.haveMask) b.map.flags |= kMapHasMask;
    if (b.haveMask && b.inlineMask) b.map.inlineMask = b.mask;
    if (b.haveField) b.map.colourField = &b.field;
}

// Regions from seeds: cells by the client's own assignment, neighbours the
// regions whose cells touch (any of the eight directions).
RegionMap MakeRegions(const Build& b) {
    RegionMap regions;
    // The cells have to come from the mask and the seeds have to be in place before AssignCells
    // can spread the regions.
    regions.ResetFromMask(b.mask);
    regions.MutableRegions() = b.seeds;
    regions.AssignCells();
    const int cols = regions.Columns(), rows = regions.Rows();
    // Indexed by region id, with slot 0 unused. The sets drop repeats and keep the neighbours
    // sorted, so the same source gives the same lists.
    std::vector<std::set<uint16_t>> touching(b.seeds.size() + 1);
    const auto& cells = regions.Cells();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const uint16_t a = cells[size_t(r) * cols + c].region;
            if (!a) continue;
            // The cell itself is covered too and ruled out by o != a. As each cell of the grid is
            // visited, touching regions are entered from both sides: if 1 lists 2, then 2 lists 1.
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int x = c + dc, y = r + dr;
                    if (x < 0 || y < 0 || x >= cols || y >= rows) continue;
                    const uint16_t o = cells[size_t(y) * cols + x].region;
                    if (o && o != a) touching[a].insert(o);
                }
        }
    for (WalkRegion& w : regions.MutableRegions()) w.neighbours.assign(touching[w.id].begin(), touching[w.id].end());
    return regions;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    if (!WriteBytes(path.string(), bytes)) Fail("cannot write " + path.string());
}

// Ends the program at the first difference, so later checks in Verify can rely on earlier ones,
// such as equal counts before a loop over indexes.
void Expect(bool ok, const std::string& what) {
    if (!ok) Fail("read back differs: " + what);
}

// Full animation records carry their placement, as the map editor writes it
// from the picture: its top-left (the anchor point less the picture's
// anchor), its size and its frame count. The client's view test reads them
// before any frame is loaded, so a record without them never comes into
// view. The pictures are built into the game folder before the maps.
void PlaceAnims(Build& b) {
    // Older versions get the short record, which has no placement fields, so their pictures are
    // not looked up.
    if (b.map.version < 0x10006 || b.map.anims.empty()) return;
    const fs::path old = fs::current_path();
    // The loader is given only an id, so the game folder has to be the current one while it looks
    // for files.
    fs::current_path(b.game);
    AvatarLoader loader(false);
    for (MapAnimRecord& r : b.map.anims) {
        const uint32_t id = static_cast<uint32_t>(r.resourceId);
        const AvatarImageInfo* info = loader.RequestNow(id) > 0 ? loader.GetInfo(id) : nullptr;
        if (!info) Fail("the picture of animated object " + std::to_string(id) + " is not in the game folder");
        // An anchor at x 300 and a picture anchor of 20 put left at 280.
        r.left = r.anchorX - info->anchorX;
        r.top = r.anchorY - info->anchorY;
        r.width = info->width;
        r.height = info->height;
        r.frameCount = loader.GetFrameCount(id);
        // Stands after the last use of info, which the loader may drop once the picture is
        // released.
        loader.Release(id);
    }
    fs::current_path(old);
}

// Loads the written files with the client's classes and compares them with b. The counts expected
// for anims and pieceAnims depend on the version, as WriteMapFile leaves those records out of
// older files. Areas and sounds have no such condition, so a source that lists sounds for a
// version below 0x20000 fails here.
void Verify(const Build& b, const RegionMap& regions) {
    const fs::path old = fs::current_path();
    fs::current_path(b.game);
    AvatarLoader loader(false);
    GameMapMgr map(&loader, 1);
    Expect(map.Load(b.name.c_str()) == 1, "the map does not load");
    const MapInfo* info = map.GetInfo();
    Expect(map.Version() == b.map.version, "version");
    Expect(info->width == b.map.width && info->height == b.map.height, "size");
    Expect(map.PictureObjects().size() == b.map.pictures.size(), "picture objects");
    Expect(map.AnimObjects().size() == (b.map.version >= 0x10002 ? b.map.anims.size() : 0), "animated objects");
    for (size_t i = 0; b.map.version >= 0x10006 && i < map.AnimObjects().size(); ++i) {
        MapObjectInfo o;
        // Object numbers run through the picture objects first and then the animated ones: with 3
        // pictures, the first animated object is number 3.
        Expect(map.GetObjectInfo(int(map.PictureObjects().size() + i), o), "animated object info");
        Expect(o.left == b.map.anims[i].left && o.top == b.map.anims[i].top && o.width == b.map.anims[i].width &&
                   o.height == b.map.anims[i].height && o.width > 0,
               "animated object placement");
    }
    Expect(map.PieceAnims().size() == (b.map.version >= 0x10009 ? b.map.pieceAnims.size() : 0), "piece animations");
    Expect(map.Areas().size() == b.map.areas.size(), "areas");
    Expect(map.Sounds().size() == b.map.sounds.size(), "sounds");
    for (size_t i = 0; i < map.Areas().size(); ++i)
        Expect(std::strcmp(map.Areas()[i].name, b.map.areas[i].name) == 0, "area name");
    if (b.haveMask) {
        Expect(map.GetMask() && map.GetMask()->cells == b.mask.cells, "walk mask");
        Expect(map.GetMask()->cellWidth == b.mask.cellWidth, "mask cell size");
    }
    Expect(map.Regions().size() == b.polygons.size(), "region polygons");
    Expect((map.GetSmallMap() != nullptr) == b.haveSmall, "small map");
    if (b.haveSmall) Expect(map.GetSmallMap()->cells.size() == b.small.cells.size(), "small map cells");
    if (b.map.flags & kMapHasGround) {
        // Follows the same version split as WriteMapFile: the tile grid from 0x20006 on, the
        // 12-byte cells before. The kind of ground in map.txt has to suit the version.
        if (b.map.version >= 0x20006)
            Expect(map.TileGrid() && map.TileGrid()->tiles == b.map.tileGrid.tiles, "tile grid");
        else
        {
            const TileField* f = map.LegacyTiles();
            Expect(f && size_t(f->columns) * f->rows * 12 == b.map.legacyTiles.cells.size(), "tile field size");
            for (size_t i = 0; f && i < f->cells.size(); ++i)
                Expect(uint32_t(f->cells[i].code) == bytes::LoadLe32(&b.map.legacyTiles.cells[i * 12 + 4]),
                       "tile field codes");
        }
    }
    if (b.haveField) Expect(map.ColourField() && map.ColourField()->VertexColumns() == b.field.VertexColumns(), "colour field");
    if (b.map.version >= 0x20005) Expect(map.Gradients().Count() >= b.map.gradients.size(), "gradients");
    if (!b.seeds.empty()) {
        RegionMap back;
        // The grid is loaded with the mask that the map itself found, since the .glg file holds no
        // columns or rows.
        back.Load(b.name.c_str(), map.GetMask());
        Expect(back.Loaded(), "region grid");
        Expect(back.Regions().size() == regions.Regions().size(), "region count");
        for (size_t i = 0; i < back.Regions().size(); ++i)
            Expect(back.Regions()[i].neighbours == regions.Regions()[i].neighbours, "region neighbours");
        for (size_t i = 0; i < back.Cells().size(); ++i)
            Expect(back.Cells()[i].region == regions.Cells()[i].region, "region cells");
        Expect(back.Lines().size() == b.routes.size(), "route lines");
    }
    fs::current_path(old);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "build") {
        std::fprintf(stderr, "usage: yxmap build <source folder> <game folder> <map name>\n");
        return 2;
    }
    Build b;
    b.source = argv[2];
    // Made absolute while the starting folder is still current, because PlaceAnims and Verify
    // change the current folder.
    b.game = fs::absolute(argv[3]);
    b.name = argv[4];
    Parse(b);
    // Has to run before WriteMapFile, since it fills in fields of the records written there.
    PlaceAnims(b);
    fs::create_directories(b.game / "map");
    // The mask file carries WriteMaskFile's default version 0x10008, whatever the map's version
    // is.
    if (b.haveMask && !b.inlineMask) Write(b.Out(".msk"), WriteMaskFile(b.mask));
    Write(b.Out(".gsm"), WriteMapFile(b.map));
    if (b.haveSmall) Write(b.Out(".smp"), WriteSmallMapFile(b.small));
    if (!b.polygons.empty()) Write(b.Out(".prc"), WriteRegionFile(b.polygons));
    RegionMap regions;
    // Route lines are written only along with seeds. Without seeds, regions stays empty, and
    // Verify skips it by the same test.
    if (!b.seeds.empty()) {
        if (!b.haveMask) Fail("walk regions need a mask");
        regions = MakeRegions(b);
        // The client reads these as "map/<name>.glg" and ".krd".
        Write(b.Out(".glg"), WriteRegionGrid(regions));
        Write(b.Out(".krd"), WriteRouteLines(b.routes));
    }
    Verify(b, regions);
    std::printf("yxmap: %s built and read back\n", b.name.c_str());
    return 0;
}
