/*
 * Fills the global terrain tables from text and binary files, then answers questions from them:
 * which shape a tile code names, which image it shows, which link joins two bases. Links must be
 * loaded before sets, because a set's bases are collected from its links, and before the shape
 * file, because parsing links resets the shape table. Shapes 0..31 stand for the bases, and higher
 * numbers stand for a link combined with a corner mask. The variant functions keep ordinary
 * variants ahead of special ones inside each shape, an order the tile code makers rely on.
 */
#include "gfx/terrain.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/error_log.h"
#include "core/log.h"
#include "core/random.h"
#include "core/text_util.h"
#include "core/tokens.h"
#include "core/disk_path.h"
#include "core/file_mgr.h"
#include "gfx/ini_text.h"
#include "gfx/resource_file.h"
#include "gfx/tile_image.h"

TerrainBase g_TerrainBases[kTerrainBaseCount];
TerrainLink g_TerrainLinks[kTerrainLinkCount];
TerrainSet g_TerrainSets[kTerrainSetCount];
TerrainShape g_TerrainShapes[kTerrainShapeCount];

namespace {

constexpr int kLineSize = 1024;

bool ValidShape(int shape) { return shape >= 0 && shape < kTerrainShapeCount; }
bool ValidSet(int set) { return set >= 0 && set < kTerrainSetCount; }
bool ValidLink(int link) { return link >= 0 && link < kTerrainLinkCount; }

void Refuse(const char* path, const char* message) { RefuseResourceFile("terrain", path, message); }

// For n = 0 the plain name is used, as in tile\tilebase.ini; n = 3 gives tile\tilebase03.ini. The
// format must take the folder first and the number second.
std::string NumberedPath(const char* zeroName, const char* numberedFormat, int n) {
    char path[260];
    if (n == 0) SafeSprintf(path, sizeof path, "%s\\%s", "tile", zeroName);
    else SafeSprintf(path, sizeof path, numberedFormat, "tile", n);
    return path;
}

// Calls fn for every line that is not empty and does not begin with ';'.
template <class Fn>
void ForEachLine(const char* text, int length, Fn fn) {
    char line[kLineSize + 1];
    int position = 0;
    while (ReadTextLine(text, &position, length, line, kLineSize) == 0) {
        // Only the first character decides, so a ';' further along does not start a comment here.
        if (line[0] == 0 || line[0] == ';') continue;
        fn(line);
    }
}

// Base shape 5 with variant 3 becomes 0x503. Shape 71 is 39 past the bases, so link 2 and corners
// 7, and becomes 0x370003 with variant 3. The + 1 on the link keeps link 0 from looking like a
// base code. TileCodeShape undoes this, so the two must change together.
int32_t CodeOf(int shape, int variant) {
    if (shape < 32) return (shape << 8) | (variant & 0xFF);
    return ((((shape - 32) / 16) + 1) << 20) | (((shape - 32) % 16) << 16) | (variant & 0xFF);
}

// Puts a variant at slot at and moves later ones up, unless the same four images already stand in
// searchFrom..searchTo - 1. A duplicate also returns 0, so a caller that must know whether
// something was added has to compare variantCount.
int InsertVariant(int shape, int at, int searchFrom, int searchTo, const int32_t images[4]) {
    if (!ValidShape(shape) || !images) return -2;
    TerrainShape& s = g_TerrainShapes[shape];
    // Tested before the duplicate search: a full shape answers -2 even for images it already
    // holds.
    if (s.variantCount >= kTerrainMaxVariants) return -2;
    for (int i = searchFrom; i < searchTo; ++i)
        if (std::memcmp(s.variants[i], images, sizeof s.variants[i]) == 0) return 0;
    // Runs from the end down so that no variant is overwritten before it is copied. With 5
    // variants and at = 3, slot 4 goes to 5, slot 3 goes to 4, and slot 3 is free.
    for (int i = s.variantCount; i > at; --i) std::memcpy(s.variants[i], s.variants[i - 1], sizeof s.variants[i]);
    std::memcpy(s.variants[at], images, sizeof s.variants[at]);
    ++s.variantCount;
    return 0;
}

}  // namespace

// Success is 1 here, though the loaders it calls use 0. Loading stops at the first failure, and
// tables replaced before that point are not restored.
int LoadTileData(int n) {
    if (LoadTerrainBases(n) != 0 || LoadTerrainLinks(n) != 0 || LoadTerrainSets(n) != 0) return -1;
    if (LoadTileImageFile(NumberedPath("tileimg.dat", "%s\\tileimg%.2d.dat", n).c_str()) != 0) return -1;
    // Must follow LoadTerrainLinks, which sets each shape's variant count to 0; loaded earlier,
    // the counts from this file would be lost.
    if (LoadTerrainShapes(NumberedPath("terrashp.dat", "%s\\terrashp%.2d.dat", n).c_str()) != 0) return -1;
    return 1;
}

int LoadDefaultTileData() {
    TileImagesInit();
    // Translates LoadTileData's 1 into the 0 for success that the single loaders use.
    return LoadTileData(0) == 1 ? 0 : -1;
}

void ParseTerrainBases(const char* text, int length) {
    // Defaults go in first, so bases the text does not mention end up undefined but named, such as
    // BASE05.
    for (int i = 0; i < kTerrainBaseCount; ++i) {
        g_TerrainBases[i] = TerrainBase{};
        SafeSprintf(g_TerrainBases[i].name, sizeof g_TerrainBases[i].name, "BASE%02d", i);
    }
    ForEachLine(text, length, [](const char* line) {
        int p = 0;
        const int number = ReadNumberToken(line, &p);
        // A number outside the table drops the whole line. When two lines give the same number,
        // the later one wins.
        if (number < 0 || number >= kTerrainBaseCount) return;
        TerrainBase& b = g_TerrainBases[number];
        b.defined = true;
        if (SafeStrCopy(b.name, ReadTextToken(line, &p)) != 0) b.name[0] = 0;
        // The tokens are read in sequence through p, so these calls must keep the order red,
        // green, blue. The cast keeps the low 8 bits: 300 becomes 44.
        b.red = static_cast<uint8_t>(ReadNumberToken(line, &p));
        b.green = static_cast<uint8_t>(ReadNumberToken(line, &p));
        b.blue = static_cast<uint8_t>(ReadNumberToken(line, &p));
    });
}

int LoadTerrainBases(int n) {
    const std::string path = NumberedPath("tilebase.ini", "%s\\tilebase%.2d.ini", n);
    std::vector<uint8_t> file;
    if (!ReadGameFileBytes(path, file)) {
        // Parsing empty text resets the table, so a missing file leaves defaults and not the bases
        // of an earlier data set.
        ParseTerrainBases("", 0);
        return -1;
    }
    ParseTerrainBases(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
    return 0;
}

// Rebuilds the link table and also the key of each shape, dropping the variant counts to 0. The
// shape file or the variant functions have to supply variants afterwards.
void ParseTerrainLinks(const char* text, int length) {
    for (int k = 0; k < kTerrainBaseCount; ++k) {
        TerrainShape& s = g_TerrainShapes[k];
        s.first = s.second = k;
        // 255 lies outside the corner masks 0..15, so a base shape's key cannot be mistaken for a
        // link shape's. FindTerrainShape(k, k, 255) finds base k.
        s.corners = 255;
        s.variantCount = s.specialCount = 0;
    }
    for (TerrainLink& l : g_TerrainLinks) l = TerrainLink{};
    // Next free shape row, shared with the lambda by reference because the closing loop continues
    // from where the lines stopped.
    int record = 32;
    ForEachLine(text, length, [&record](const char* line) {
        int p = 0;
        const int d = ReadNumberToken(line, &p);
        const int a = ReadNumberToken(line, &p);
        const int b = ReadNumberToken(line, &p);
        if (!ValidLink(d)) return;
        if (record >= kTerrainShapeCount) {
            // 32 links fill the shape table; a further line has nowhere to go.
            LogError("tilelink.ini: link %d beyond the 32 the shape table holds, ignored", d);
            return;
        }
        // Each accepted line takes the next 16 rows, one per corner mask: the first fills 32..47,
        // the second 48..63. ShapeBaseAtCorners reads a set bit as a corner of the second base.
        for (int i = 0; i < 16; ++i, ++record) {
            TerrainShape& s = g_TerrainShapes[record];
            s.first = a;
            s.second = b;
            s.corners = i;
            s.variantCount = s.specialCount = 0;
        }
        g_TerrainLinks[d] = {true, a, b};
    });
    // Leftover rows get a key of -1, -1, 255, so a lookup with real base numbers does not match
    // them.
    for (; record < kTerrainShapeCount; ++record) {
        TerrainShape& s = g_TerrainShapes[record];
        s.first = s.second = -1;
        s.corners = 255;
        s.variantCount = s.specialCount = 0;
    }
}

int LoadTerrainLinks(int n) {
    const std::string path = NumberedPath("tilelink.ini", "%s\\tilelink%.2d.ini", n);
    std::vector<uint8_t> file;
    if (!ReadGameFileBytes(path, file)) {
        ParseTerrainLinks("", 0);
        return -1;
    }
    ParseTerrainLinks(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
    return 0;
}

// Reads the sets of data set n, from the section named file00, file01 and so on. g_TerrainLinks
// must already be filled, since each set's base list is worked out from it. Without the section
// the result is -1 and the sets stay at their defaults.
int ParseTerrainSets(const char* text, int length, int n) {
    for (int i = 0; i < kTerrainSetCount; ++i) {
        g_TerrainSets[i] = TerrainSet{};
        SafeSprintf(g_TerrainSets[i].name, sizeof g_TerrainSets[i].name, "SET%02d", i);
    }
    TileIniText ini;
    ini.LoadText(std::string_view(text, static_cast<size_t>(length)));
    char name[32];
    SafeSprintf(name, sizeof name, "file%02d", n);
    std::unique_ptr<IniText> file = ini.GetSection(name, '[', ']', true);
    if (!file) return -1;
    for (int i = 0; i < kTerrainSetCount; ++i) {
        SafeSprintf(name, sizeof name, "set%02d", i);
        std::unique_ptr<IniText> section = file->GetSection(name, '(', ')', i == 0);
        // Sets must be numbered without gaps: with set00, set01 and set03 present, only the first
        // two are taken.
        if (!section) break;
        TerrainSet& set = g_TerrainSets[i];
        set.defined = true;
        if (std::optional<std::string> value = section->GetString("name", true))
            if (SafeStrCopy(set.name, value->c_str()) != 0) set.name[0] = 0;
        // A set without a "link" key has no links.
        std::optional<std::string> first = section->GetString("link", true);
        if (!first) continue;
        // The first number comes from the string already fetched; the following ones are asked of
        // the section in turn.
        int number = IniTokenNumber(first->c_str());
        // Counts numbers looked at, not links accepted, so an ignored number uses up a turn too.
        // That also keeps linkCount within links.
        for (int k = 0; k < kTerrainSetMaxLinks; ++k) {
            if (k > 0) number = section->GetNumber(false);
            if (number < 0 || number == IniText::kNoNumber) break;  // the list ends
            if (!ValidLink(number)) {
                LogError("tileset.ini: set %d names link %d, beyond the 32 links; ignored", i, number);
                continue;
            }
            set.links[set.linkCount++] = number;
            // Gathers each base once, in order of first appearance: links joining 1-4 and 4-7 give
            // the bases 1, 4, 7.
            for (int base : {g_TerrainLinks[number].first, g_TerrainLinks[number].second}) {
                bool have = false;
                for (int b = 0; b < set.baseCount; ++b) have = have || set.bases[b] == base;
                if (have) continue;
                // Twelve links could name up to 24 different bases but there is room for 16. Extra
                // bases are left out of the list while the link itself stays in the set.
                if (set.baseCount >= kTerrainSetMaxBases) {
                    LogError("tileset.ini: set %d joins more than %d bases", i, kTerrainSetMaxBases);
                    continue;
                }
                set.bases[set.baseCount++] = base;
            }
        }
    }
    return 0;
}

// One file serves all data sets; n selects a section inside it and not another file name.
int LoadTerrainSets(int n) {
    std::vector<uint8_t> file;
    if (!ReadGameFileBytes("tile\\tileset.ini", file)) {
        ParseTerrainSets("", 0, n);
        return -1;
    }
    return ParseTerrainSets(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()), n);
}

int LoadTerrainShapes(const char* path) {
    std::vector<uint8_t> file;
    if (!ReadResourceFile("terrain", path, file)) return -2;
    return LoadTerrainShapeBytes(file, path);
}

int LoadTerrainShapeBytes(std::span<const uint8_t> file, const char* name) {
    ByteReader in(file);
    uint32_t mark = 0, tag = 0;
    int32_t version = 0, headerSize = 0, count = 0;
    // Five 32-bit fields and 28 skipped bytes make the 48-byte header. In the returns below, the
    // comma reports the reason first and then yields -2.
    if (!in.U32(mark) || !in.U32(tag) || !in.I32(version) || !in.I32(headerSize) || !in.I32(count) || !in.Skip(28))
        return Refuse(name, "read terra shape file head error"), -2;
    if (mark != kTerrainShapeMark) return Refuse(name, "terra shape file copyright error"), -2;
    if (tag != kTerrainShapeTag) return Refuse(name, "terra shape file format error"), -2;
    if (version != kTerrainShapeVersion) return Refuse(name, "terra shape file version error"), -2;
    if (count != kTerrainShapeCount) return Refuse(name, "terra shapes in file mismatch"), -2;
    // A record is 5 * 4 + 64 * 4 * 4 = 1044 bytes. Checking the full length before the first write
    // keeps the old table intact on refusal, and lets the reads below go unchecked.
    if (in.Remaining() < size_t(kTerrainShapeCount) * kTerrainShapeRecordBytes)
        return Refuse(name, "read terra shape records error"), -2;
    int clamped = 0;
    for (TerrainShape& s : g_TerrainShapes) {
        in.I32(s.first);
        in.I32(s.second);
        in.I32(s.corners);
        in.I32(s.variantCount);
        in.I32(s.specialCount);
        for (auto& v : s.variants)
            for (int32_t& index : v) in.I32(index);
        // Counts are trusted by every lookup: keep them inside the record.
        if (s.variantCount < 0 || s.variantCount > 64 || s.specialCount < 0 || s.specialCount > s.variantCount) {
            ++clamped;
            // The variant count is settled first because it is the upper bound for the special
            // count: 70 and 66 become 64 and 64.
            s.variantCount = s.variantCount < 0 ? 0 : (s.variantCount > 64 ? 64 : s.variantCount);
            s.specialCount = s.specialCount < 0 ? 0 : (s.specialCount > s.variantCount ? s.variantCount : s.specialCount);
        }
    }
    if (clamped) LogError("terra shape file %s: %d shapes with variant counts outside 0..64, clamped", name, clamped);
    ErrorLogPrintf(1, "Load terra shapes( %d shapes ) ok.", kTerrainShapeCount);
    return 0;
}

int SaveTerrainShapes(const char* path) {
    ByteWriter out(size_t(kTerrainShapeHeaderSize) + size_t(kTerrainShapeCount) * kTerrainShapeRecordBytes);
    out.U32(kTerrainShapeMark);
    out.U32(kTerrainShapeTag);
    out.I32(kTerrainShapeVersion);
    out.I32(kTerrainShapeHeaderSize);
    out.I32(kTerrainShapeCount);
    // Seven filler words are the 28 bytes the loader skips, bringing the header to 48.
    for (int i = 0; i < 7; ++i) out.U32(ResourceFillerWord());
    for (const TerrainShape& s : g_TerrainShapes) {
        out.I32(s.first);
        out.I32(s.second);
        out.I32(s.corners);
        out.I32(s.variantCount);
        out.I32(s.specialCount);
        for (const auto& v : s.variants)
            for (int32_t index : v) out.I32(index);
    }
    return WriteResourceFile("terrain", path, out.Data(), out.Size()) ? 0 : -2;
}

// Works through the live tables: reloading the links zeroes the variant counts in memory as well,
// and the file then holds the shape keys with no counted variants.
int RebuildTerrainShapeFile(const char* path) {
    LoadTerrainLinks(0);
    return SaveTerrainShapes(path);
}

// Picks at random among ordinary and special variants alike; a shape without variants gets variant
// 0. An invalid shape gives 0, which is also the code of shape 0, variant 0, so callers cannot
// tell them apart.
int32_t MakeTileCode(int shape) {
    if (!ValidShape(shape)) return 0;
    const int n = g_TerrainShapes[shape].variantCount;
    return CodeOf(shape, n < 1 ? 0 : YxRand() % n);
}

int32_t MakeOrdinaryTileCode(int shape) {
    if (!ValidShape(shape)) return 0;
    // Ordinary variants come first in the table: with 10 variants of which 3 are special, this
    // draws from 0..6.
    const int n = g_TerrainShapes[shape].variantCount - g_TerrainShapes[shape].specialCount;
    return CodeOf(shape, n < 1 ? 0 : YxRand() % n);
}

int32_t MakeSpecialTileCode(int shape) {
    if (!ValidShape(shape)) return 0;
    const TerrainShape& s = g_TerrainShapes[shape];
    // Special variants fill the tail: with 10 variants and 3 special, 7 plus 0..2 gives 7..9. A
    // shape with none falls back to variant 0.
    return CodeOf(shape, s.specialCount < 1 ? 0 : (s.variantCount - s.specialCount) + YxRand() % s.specialCount);
}

int TileCodeShape(int32_t code) {
    // Unsigned, so shifting a negative code brings in no sign bits.
    const uint32_t c = static_cast<uint32_t>(code);
    // A nonzero link field marks a link shape: 0x370003 holds 3 and 7, giving (3 + 1) * 16 + 7 =
    // 71. The stored link is already one too high, so adding 1 more and multiplying by 16 supplies
    // the offset of 32.
    if (c & 0x0FF00000u) return static_cast<int>((((c >> 20) & 0xFF) + 1) * 16 + ((c >> 16) & 0xF));
    return static_cast<int>((c >> 8) & 0xFF);
}

int TileImageForCode(int32_t code, int frame) {
    const int shape = TileCodeShape(code);
    if (!ValidShape(shape)) return -1;
    const TerrainShape& s = g_TerrainShapes[shape];
    int variant = code & 0xFF;
    // A shape with no variants also reads slot 0, which holds zeros until a file or an insertion
    // fills it.
    if (variant >= s.variantCount) variant = 0;
    // The mask wraps the frame into 0..3, so a running counter can be passed: frame 5 shows frame
    // 1.
    return s.variants[variant][frame & 3];
}

int IsTileCodeHollow(int32_t code, int frame) {
    const int shape = TileCodeShape(code);
    // Link shapes are reported as not hollow without looking at their image.
    if (!IsBaseShape(shape)) return 0;
    const int image = TileImageForCode(code, frame);
    // Image indices come from the shape file unchecked, so they are bounded here before indexing
    // the slots; this also catches -1.
    if (image < 0 || image >= kTileImageSlots) return 0;
    return g_TileImages.slots[image].hollow;
}

// Linear search that returns the first row with this exact key. The base order matters: first and
// second swapped is a different shape.
int FindTerrainShape(int first, int second, int corners) {
    for (int i = 0; i < kTerrainShapeCount; ++i) {
        const TerrainShape& s = g_TerrainShapes[i];
        if (s.first == first && s.second == second && s.corners == corners) return i;
    }
    return -1;
}

// Link 2 with corners 7 is shape 32 + 32 + 7 = 71; the next two functions take that apart again.
int LinkShapeNumber(int link, int corners) { return 32 + 16 * link + corners; }
// Meaningful only for shapes from 32 up. Division truncates toward zero, so base shape 20 would
// give link 0; test IsBaseShape first.
int ShapeLink(int shape) { return (shape - 32) / 16; }
int ShapeCorners(int shape) { return (shape - 32) % 16; }
bool IsBaseShape(int shape) { return shape < 32; }

// Tells which base lies under the chosen corners, or returns the shape number itself when they are
// mixed. With corner mask 3, bits 1 give the second base, bits 4 the first, and bits 6 the shape.
// No bits at all give the first base.
int ShapeBaseAtCorners(int shape, int cornerBits) {
    if (IsBaseShape(shape)) return shape;
    const int link = ShapeLink(shape);
    if (!ValidLink(link)) return shape;
    const int m = ShapeCorners(shape);
    if ((cornerBits & m) == 0) return g_TerrainLinks[link].first;
    if ((cornerBits & m) == cornerBits) return g_TerrainLinks[link].second;
    return shape;
}

int FindSetLink(int set, int p, int q) {
    if (!ValidSet(set)) return -1;
    const TerrainSet& s = g_TerrainSets[set];
    int found = -1;
    for (int i = 0; i < s.linkCount; ++i) {
        const TerrainLink& l = g_TerrainLinks[s.links[i]];
        // Matches the pair in either order. The loop runs on after a hit, so the last matching
        // link in the set is returned.
        if ((l.first == p && l.second == q) || (l.first == q && l.second == p)) found = s.links[i];
    }
    return found;
}

int LinkTouchesBase(int link, int base) {
    if (!ValidLink(link)) return 0;
    // A link with the same base at both ends still counts as 1, which keeps the sum in
    // CountSetLinksTouching a number of links.
    return g_TerrainLinks[link].first == base || g_TerrainLinks[link].second == base;
}

int CountSetLinksTouching(int set, int base) {
    if (!ValidSet(set)) return 0;
    int n = 0;
    for (int i = 0; i < g_TerrainSets[set].linkCount; ++i) n += LinkTouchesBase(g_TerrainSets[set].links[i], base);
    return n;
}

// Among the set's links that touch p, picks the one whose other base is touched by the most links
// of the set. With links 1-2, 1-3 and 3-4 and p = 1, base 2 scores 1 and base 3 scores 2, so 1-3
// is chosen. The result is -1 when no link touches p.
int BestSetLinkForBase(int set, int p) {
    if (!ValidSet(set)) return -1;
    const TerrainSet& s = g_TerrainSets[set];
    int best = -1, bestCount = -1;
    for (int i = 0; i < s.linkCount; ++i) {
        const TerrainLink& l = g_TerrainLinks[s.links[i]];
        int other;
        if (l.first == p) other = l.second;
        else if (l.second == p) other = l.first;
        else continue;
        const int count = CountSetLinksTouching(set, other);
        // Strictly greater, so on a tie the link listed first in the set stays.
        if (count > bestCount) {
            best = s.links[i];
            bestCount = count;
        }
    }
    return best;
}

int SetHasBase(int set, int base) {
    if (!ValidSet(set)) return 0;
    for (int i = 0; i < g_TerrainSets[set].baseCount; ++i)
        if (g_TerrainSets[set].bases[i] == base) return 1;
    return 0;
}

void GetBaseColour(int base, uint8_t* red, uint8_t* green, uint8_t* blue) {
    // The outputs are left untouched for a bad base, so the caller should give them values
    // beforehand.
    if (base < 0 || base >= kTerrainBaseCount) return;
    *red = g_TerrainBases[base].red;
    *green = g_TerrainBases[base].green;
    *blue = g_TerrainBases[base].blue;
}

int AddOrdinaryVariant(int shape, const int32_t images[4]) {
    if (!ValidShape(shape)) return -2;
    const TerrainShape& s = g_TerrainShapes[shape];
    const int ordinary = s.variantCount - s.specialCount;
    // Goes in after the last ordinary variant and moves the special ones up by one. Tile codes
    // made earlier that name a special variant by number then point one place off. Only ordinary
    // variants are searched for a duplicate.
    return InsertVariant(shape, ordinary, 0, ordinary, images);
}

int AddSpecialVariant(int shape, const int32_t images[4]) {
    if (!ValidShape(shape)) return -2;
    TerrainShape& s = g_TerrainShapes[shape];
    const int before = s.variantCount;
    const int r = InsertVariant(shape, s.variantCount, s.variantCount - s.specialCount, s.variantCount, images);
    // InsertVariant also returns 0 for a duplicate, so only a grown count proves that a special
    // variant was added.
    if (r == 0 && s.variantCount > before) ++s.specialCount;
    return r;
}

int AppendVariant(int shape, const int32_t images[4]) {
    if (!ValidShape(shape)) return -2;
    const TerrainShape& s = g_TerrainShapes[shape];
    // Looks for a duplicate among ordinary and special variants together, and leaves specialCount
    // as it is.
    return InsertVariant(shape, s.variantCount, 0, s.variantCount, images);
}
