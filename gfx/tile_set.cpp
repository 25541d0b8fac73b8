/*
 * Manages ground tiles on two levels: a tile definition holds square pictures with a table that
 * picks one by row and variant, and a tile set is an ordered list of definitions. Both are parsed
 * from bytes, edited in memory and written back. A set can carry a definition inside its own file
 * or load it by name from a separate one, which needs the number-to-name list to be read first. In
 * a set, entries and tiles run in parallel and slots maps a tile number back to its index, so
 * adding, removing and moving must update all three.
 */
#include "gfx/tile_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/frame_clock.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "core/random.h"
#include "core/text_util.h"
#include "gfx/bitmap.h"
#include "core/disk_path.h"
#include "core/file_mgr.h"
#include "gfx/tga_file.h"
#include "platform/clock.h"
#include "platform/gbk.h"

namespace {

constexpr size_t kMaxPathLength = 259;

// UTF-16LE to UTF-8, unpaired surrogates becoming '?'.
std::string Utf16LeToUtf8(const uint8_t* p, size_t units) {
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = bytes::LoadLe16(p + 2 * i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const uint32_t low = bytes::LoadLe16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
                // below as F0 9F 98 80.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                c = '?';
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = '?';
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool WriteWhole(const char* path, const ByteWriter& out) { return WriteDiskFile(path, out.Data(), out.Size(), true); }

}  // namespace

std::string TileBaseName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot, not the last: grass.old.til gives grass.
    const size_t dot = base.find('.');
    if (dot != std::string::npos) base.resize(dot);
    return base;
}

// ---- TileDef ----

TileDef::~TileDef() { ClearImages(display_); }

// Gives surfaces back through the display passed in, or else through the one Draw remembered. That
// display therefore has to live until the last ClearImages, which the destructor also calls.
void TileDef::ClearImages(IDisplay* display) {
    if (!display) display = display_;
    for (ImageSurface& p : pictures) {
        if (p.surface && display) display->ReleaseSurface(p.surface);
        p.surface = 0;
        p.FreeImage();
    }
    pictures.clear();
}

int TileDef::LoadByName(const char* tileName) {
    char path[kMaxPathLength + 1];
    if (!tileName || SafeSprintf(path, sizeof path, "tile\\%s.til", tileName) < 0) return -1;
    if (LoadByPath(path) != 0) return -1;
    // LoadByPath has already set a name cut at its first dot; this puts back the caller's text, up
    // to 32 bytes.
    name = std::string(tileName).substr(0, 32);
    return 0;
}

int TileDef::LoadByPath(const char* path) {
    std::vector<uint8_t> file;
    if (!path || std::strlen(path) > kMaxPathLength || !ReadGameFileBytes(path, file)) {
        LogError("tile definition %s cannot be opened", path ? path : "");
        return -1;
    }
    ByteReader in(file);
    if (Read(in) != 0) return -1;
    name = TileBaseName(path).substr(0, 32);
    return 0;
}

// Replaces the pictures with those at the reader's position; on failure pictures is left empty.
// The name is not touched, since the record holds none.
int TileDef::Read(ByteReader& in) {
    ClearImages();
    auto fail = [&](const char* why) {
        ClearImages();
        LogError("tile definition %s: %s", name.empty() ? "(embedded)" : name.c_str(), why);
        return -1;
    };
    uint32_t tag = 0;
    int32_t headerSize = 0, version = 0, count = 0;
    if (!in.U32(tag) || tag != kTileDefTag || !in.I32(headerSize) || headerSize < 12) return fail("not a tile definition");
    if (!in.I32(version) || version > kTileDefVersion || !in.I32(count) || count < kTileDefMinPictures)
        return fail("unknown version or fewer than 15 pictures");
    // Picture numbers are taken as they come; Draw tests them against the picture count.
    for (auto& row : variants)
        for (int32_t& v : row)
            if (!in.I32(v)) return fail("cut short in its variant table");
    for (int32_t& n : variantCounts) {
        if (!in.I32(n)) return fail("cut short in its variant counts");
        if (n < 0 || n > kTileDefColumns) return fail("variant count outside 0..4");
    }
    // Cleared first because an older version has no animation words and must end up without
    // frames.
    frameCount = 0;
    if (version == kTileDefVersion && (!in.I32(interval) || !in.I32(frameCount)))
        return fail("cut short in its animation words");
    if (frameCount < 0) return fail("negative animation frame count");
    // Compared in 64 bits and before the resize, so a false count fails without a large
    // allocation.
    if (uint64_t(count) * kTileDefPictureBytes > in.Remaining()) return fail("fewer pictures than its count");
    if (frameCount > count) return fail("more animation frames than pictures");
    pictures.resize(static_cast<size_t>(count));
    for (ImageSurface& p : pictures) {
        const uint8_t* pixels = nullptr;
        if (!in.View(kTileDefPictureBytes, pixels)) return fail("fewer pictures than its count");
        if (!p.CreateImage(kTileDefEdge, kTileDefEdge, kImage8888)) return fail("no memory for its pictures");
        std::memcpy(ImagePixels(p.image), pixels, kTileDefPictureBytes);
    }
    currentFrame = 0;
    reportedBadIndex_ = false;
    return 0;
}

int TileDef::SaveByName(const char* tileName) {
    char path[kMaxPathLength + 1];
    if (!tileName || SafeSprintf(path, sizeof path, "tile\\%s.til", tileName) < 0) return -1;
    return SaveByPath(path);
}

int TileDef::SaveByPath(const char* path) {
    ByteWriter out;
    if (Write(out) != 0) return -1;
    return WriteWhole(path, out) ? 0 : -1;
}

// Puts out the current version with its animation words even if the data came from an older file.
// On -1 the writer already holds part of the record, so the caller must drop it, as SaveByPath
// does.
int TileDef::Write(ByteWriter& out) const {
    out.U32(kTileDefTag);
    out.I32(12);
    out.I32(kTileDefVersion);
    out.I32(static_cast<int32_t>(pictures.size()));
    for (const auto& row : variants)
        for (int32_t v : row) out.I32(v);
    for (int32_t n : variantCounts) out.I32(n);
    out.I32(interval);
    out.I32(frameCount);
    for (const ImageSurface& p : pictures) {
        if (!p.image || p.image->width != kTileDefEdge || p.image->height != kTileDefEdge || p.image->format != kImage8888)
            return -1;
        out.Bytes(ImagePixels(p.image), kTileDefPictureBytes);
    }
    return 0;
}

int TileDef::RandomVariant(int row) const {
    if (row < 0 || row >= kTileDefRows) return 0;
    // A row without variants uses its first column.
    const int n = variantCounts[row];
    return variants[row][n > 0 ? YxRand() % n : 0];
}

// Packs one column choice per row into two bits, row i at bit 2i; Read and ImportFromPictures keep
// the counts to 4, so a choice of 0..3 fits. Column 3 for row 2 adds 3 << 4 = 48. Rows with one
// variant or none stay 0 and use up no random number. RandomVariant, in contrast, returns a
// picture number.
int TileDef::RandomVariantBits() const {
    int bits = 0;
    for (int i = 0; i < kTileDefRows; ++i)
        if (variantCounts[i] > 1) bits |= (YxRand() % variantCounts[i]) << (2 * i);
    return bits;
}

int TileDef::Draw(IDisplay* display, int x, int y, float sx, float sy, int row, int variant, int, int phase) {
    if (!display) return -1;
    const bool rowOk = row >= 0 && row < kTileDefRows;
    int index;
    if (IsAnimated()) {
        const uint32_t now = GetTick();
        // One call moves on by at most one frame, however much time has passed, and all draws of
        // this tile share the counter.
        if (now - lastAdvance > static_cast<uint32_t>(interval)) {
            ++currentFrame;
            lastAdvance = now;
        }
        if (currentFrame >= frameCount) currentFrame = 0;
        // The double modulo keeps a negative phase in range: with 8 frames, phase -1 and
        // currentFrame 3 give 7 + 3 = 10, then 2. It divides by frameCount, so IsAnimated must be
        // false when that is 0.
        index = ((phase % frameCount) + frameCount) % frameCount + currentFrame;
        if (index >= frameCount) index -= frameCount;
    } else {
        index = rowOk && variant >= 0 && variant < kTileDefColumns ? variants[row][variant] : -1;
    }
    const int count = static_cast<int>(pictures.size());
    // A bad index is logged once per load, then the last picture is drawn in its place.
    if (index < 0 || index >= count) {
        if (!reportedBadIndex_) {
            reportedBadIndex_ = true;
            LogError("tile %s: picture %d asked for at (%d,%d), it has %d", name.c_str(), index, x, y, count);
        }
        if (count == 0) return -1;
        index = count - 1;
    }
    // A row other than 0 that arrives at picture 0 takes its first variant instead. That value
    // comes straight from the table, hence the second range test.
    if (index == 0 && row != 0 && rowOk) index = variants[row][0];
    if (index < 0 || index >= count) return -1;
    ImageSurface& p = pictures[static_cast<size_t>(index)];
    // The surface is made on the first draw and kept. display_ records its owner for ClearImages,
    // so stay with one display until the pictures are cleared.
    if (!p.surface) {
        if (!p.image) return -1;
        p.surface = display->CreateSurfaceFromImage(p.image);
        display_ = display;
    }
    if (!p.surface) return -1;
    if (std::fabs(sx - 1.0f) < 1e-6f && std::fabs(sy - 1.0f) < 1e-6f) {
        display->DrawSurface(x, y, p.surface, 0, 0xFFFFFFFFu);
    } else {
        display->SetScale(sx, sy);
        display->DrawSurface(static_cast<int>(x * sx), static_cast<int>(y * sy), p.surface, kDrawScaled, 0xFFFFFFFFu);
    }
    return 0;
}

int TileDef::DrawOutline(IDisplay* display, int x, int y, float sx, float sy, unsigned colour) const {
    if (!display) return -1;
    // x and y are the centre of a 128-pixel square: x = 100 at scale 0.5 gives the edges 18 and
    // 82.
    const int l = static_cast<int>((x - 64) * sx), t = static_cast<int>((y - 64) * sy);
    const int r = static_cast<int>((x + 64) * sx), b = static_cast<int>((y + 64) * sy);
    display->DrawLine(l, t, r, t, colour);
    display->DrawLine(r, t, r, b, colour);
    display->DrawLine(r, b, l, b, colour);
    display->DrawLine(l, b, l, t, colour);
    return 0;
}

int TileDef::DrawBlockOutline(IDisplay* display, int x, int y, float sx, float sy, int n, unsigned colour) const {
    if (!display) return -1;
    // Here x and y are the block's upper left corner, with a margin of 32 on each side: n = 2
    // spans 2 x 128 + 64 = 320 pixels before scaling.
    const int l = static_cast<int>((x - 32) * sx), t = static_cast<int>((y - 32) * sy);
    const int r = static_cast<int>((x + 128 * n + 32) * sx), b = static_cast<int>((y + 128 * n + 32) * sy);
    display->DrawLine(l, t, r, t, colour);
    display->DrawLine(r, t, r, b, colour);
    display->DrawLine(r, b, l, b, colour);
    display->DrawLine(l, b, l, t, colour);
    return 0;
}

// Builds the tile from names shaped like grass_01_03_2.tga, where the third field is the mask
// (1..15) and the fourth the variant (1..4). After a -1 the pictures read so far may still be in
// place.
int TileDef::ImportFromPictures(const TilePictureReader& reader) {
    ClearImages();
    std::memset(variants, 0, sizeof variants);
    std::memset(variantCounts, 0, sizeof variantCounts);
    frameCount = 0;
    // Sorting brings equal mask and variant pairs together, which the loop relies on. It also lets
    // the check of the first and last name cover those between them in the same folder.
    std::sort(sourceNames.begin(), sourceNames.end());
    if (sourceNames.size() < size_t(kTileDefMinPictures)) return -1;
    auto filePart = [](const std::string& s) {
        const size_t slash = s.rfind('/');
        return slash == std::string::npos ? s : s.substr(slash + 1);
    };
    const std::string first = filePart(sourceNames.front()), last = filePart(sourceNames.back());
    const size_t u1 = first.find('_');
    if (u1 == std::string::npos || last.find('_') != u1 || first.compare(0, u1, last, 0, u1) != 0) return -1;
    const size_t u2 = first.find('_', u1 + 1), u2l = last.find('_', u1 + 1);
    if (u2 == std::string::npos || u2 != u2l || first.compare(u1, u2 - u1, last, u1, u2 - u1) != 0) return -1;
    const size_t u3 = first.find('_', u2 + 1);
    // Field positions come from the first name and are applied to all: grass_01_03_2.tga gives v =
    // 5, c = 2 and e = 2, so the mask is read at 9 and the variant at 12. Masks therefore need the
    // same number of digits in every name. Without a third underscore the variant position falls
    // past the end, and numberAt returns -1.
    const size_t v = u1, c = u2 - u1 - 1, e = (u3 == std::string::npos ? first.size() : u3) - u2 - 1;
    name = first.substr(0, u1).substr(0, 32);
    auto numberAt = [](const std::string& s, size_t at) {
        if (at >= s.size() || s[at] < '0' || s[at] > '9') return -1;
        return static_cast<int>(std::strtol(s.c_str() + at, nullptr, 10));
    };
    int prevMask = -1, prevVariant = -1, distinct = 0;
    for (const std::string& source : sourceNames) {
        const std::string f = filePart(source);
        const int mask = numberAt(f, v + c + 2), variant = numberAt(f, v + c + e + 3);
        if (mask < 1 || mask > 15 || variant < 1 || variant > 4) return -1;
        if (mask == prevMask && variant == prevVariant) {
            ++frameCount;
        } else {
            int& n = variantCounts[mask - 1];
            if (n >= kTileDefColumns) return -1;
            // A new pair takes the next free column of its mask's row: mask 3 fills
            // variants[2][0], then variants[2][1].
            variants[mask - 1][n++] = distinct++;
            prevMask = mask;
            prevVariant = variant;
        }
        int w = 0, h = 0;
        std::vector<uint8_t> rgb, alpha;
        const int read = reader ? reader(source, w, h, rgb, alpha) : ReadTgaFile(source, w, h, rgb, alpha);
        if (read != 0 || w != kTileDefEdge || h != kTileDefEdge || rgb.size() < size_t(w) * h * 3) {
            LogError("tile picture %s cannot be read as 128 x 128", source.c_str());
            return -1;
        }
        ImageSurface p;
        if (!p.CreateImage(kTileDefEdge, kTileDefEdge, kImage8888)) return -1;
        for (int i = 0; i < w * h; ++i) {
            // An alpha array that is too short counts as fully opaque; RGB 10, 20, 30 then packs
            // to 0xFF0A141E.
            const uint8_t a = alpha.size() >= size_t(w) * h ? alpha[size_t(i)] : 0xFF;
            Pixel32(p.image, i % w, i / w) = (uint32_t(a) << 24) | (uint32_t(rgb[size_t(i) * 3]) << 16) |
                                              (uint32_t(rgb[size_t(i) * 3 + 1]) << 8) | rgb[size_t(i) * 3 + 2];
        }
        pictures.push_back(p);
    }
    return pictures.size() >= size_t(kTileDefMinPictures) ? 0 : -1;
}

// ---- TileSet ----

void TileSet::Clear() {
    // name and tileNames are kept: the name list serves later loads, and Read still uses name in
    // its log line.
    tiles.clear();
    entries.clear();
    slots.clear();
    version = 0;
    std::memset(reserved, 0, sizeof reserved);
    tileCount = 0;
}

int TileSet::ParseNameList(const std::vector<uint8_t>& file) {
    if (file.size() < 4) return -1;
    // The first two bytes are stepped over as the UTF-16 byte order mark, and an odd last byte is
    // dropped.
    const size_t units = (file.size() - 2) / 2;
    const std::string text = platform::Utf8ToGbk(Utf16LeToUtf8(file.data() + 2, units));
    size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && (text[p] == '\r' || text[p] == '\n' || text[p] == ' ')) ++p;
        if (p >= text.size()) break;
        size_t end = p;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n' && end - p < 255) ++end;
        const std::string line = text.substr(p, end - p);
        p = end;
        int number = 0;
        char tileName[256] = {};
        if (std::sscanf(line.c_str(), "%d %255s", &number, tileName) != 2 || number <= 0 || std::strlen(tileName) > 32)
            break;  // the first line that does not parse ends the list
        // A number listed twice keeps its later name. Names are single words, since %s stops at
        // white space.
        tileNames[number] = tileName;
    }
    return 0;
}

int TileSet::ReadNameList() {
    // A list that has entries is not read again; an empty one is tried anew on the next call.
    if (!tileNames.empty()) return 0;
    std::vector<uint8_t> file;
    if (!ReadGameFileBytes("tile\\tile.ini", file)) {
        LogError("tile name list tile\\tile.ini cannot be opened");
        return -1;
    }
    return ParseNameList(file);
}

int TileSet::LoadByName(const char* setName) {
    char path[kMaxPathLength + 1];
    // 12 is the length of the folder part plus .tls, so the name may have up to 247 bytes.
    if (!setName || SafeSprintf(path, sizeof path, "tileset\\%s.tls", setName) < 0 ||
        std::strlen(setName) + 12 > kMaxPathLength)
        return -1;
    if (LoadByPath(path) != 0) return -1;
    name = std::string(setName).substr(0, 32);
    return 0;
}

int TileSet::LoadByPath(const char* path) {
    std::vector<uint8_t> file;
    if (!path || !ReadGameFileBytes(path, file)) {
        LogError("tile set %s cannot be opened", path ? path : "");
        return -1;
    }
    ByteReader in(file);
    if (Read(in) != 0) return -1;
    name = TileBaseName(path).substr(0, 32);
    return 0;
}

int TileSet::Read(ByteReader& in) {
    Clear();
    if (ReadNameList() != 0) return -1;
    auto fail = [&](const char* why) {
        Clear();
        LogError("tile set %s: %s", name.empty() ? "(embedded)" : name.c_str(), why);
        return -1;
    };
    uint32_t tag = 0;
    int32_t headerSize = 0;
    if (!in.U32(tag) || tag != kTileSetTag || !in.I32(headerSize) || headerSize < 40) return fail("not a tile set");
    if (!in.I32(version)) return fail("header cut short");
    for (int32_t& r : reserved)
        if (!in.I32(r)) return fail("header cut short");
    if (!in.I32(tileCount)) return fail("header cut short");
    if (tileCount <= 0) {
        tileCount = 0;
        return 0;
    }
    if (uint64_t(tileCount) * 8 > in.Remaining()) return fail("more entries than the file holds");
    entries.resize(static_cast<size_t>(tileCount));
    for (Entry& e : entries) {
        in.I32(e.offset);
        in.I32(e.number);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        auto tile = std::make_unique<TileDef>();
        if (e.offset > 0) {
            if (static_cast<size_t>(e.offset) >= in.Size()) return fail("an embedded tile lies beyond the file");
            // Offsets count from the start of the reader's whole buffer. Using a second reader
            // leaves the first one just behind the entry table.
            ByteReader at(in.Data(), in.Size());
            at.Seek(static_cast<size_t>(e.offset));
            if (tile->Read(at) != 0) return fail("an embedded tile cannot be read");
            auto named = tileNames.find(e.number);
            // An embedded tile can do without a listed name; an external one cannot, as the name
            // leads to its file.
            if (named != tileNames.end()) tile->name = named->second;
        } else {
            auto named = tileNames.find(e.number);
            if (named == tileNames.end()) return fail("an external tile is missing from the name list");
            if (tile->LoadByName(named->second.c_str()) != 0) return fail("an external tile cannot be loaded");
        }
        tiles.push_back(std::move(tile));
        slots[e.number] = static_cast<int>(i);
    }
    return 0;
}

int TileSet::SaveByName(const char* setName) {
    char path[kMaxPathLength + 1];
    if (!setName || SafeSprintf(path, sizeof path, "tileset\\%s.tls", setName) < 0) return -1;
    return SaveByPath(path);
}

int TileSet::SaveByPath(const char* path) {
    ByteWriter out;
    if (Write(out) != 0) return -1;
    return WriteWhole(path, out) ? 0 : -1;
}

// Not const, as it sets version and gives embedded entries new offsets. The entry table goes out
// first with the old offsets, the embedded tiles follow, and the table is patched at the end, when
// their positions are known. Entry 2, for instance, is patched at table + 16.
int TileSet::Write(ByteWriter& out) {
    version = kTileSetVersion;
    out.U32(kTileSetTag);
    out.I32(40);
    out.I32(version);
    for (int32_t r : reserved) out.I32(r);
    out.I32(tileCount);
    if (tileCount > 0 && entries.empty()) return -1;
    if (entries.size() != tiles.size()) return -1;
    if (entries.empty()) return 0;
    const size_t table = out.Size();
    for (const Entry& e : entries) {
        out.I32(e.offset);
        out.I32(e.number);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        if (e.offset <= 0) continue;
        e.offset = static_cast<int32_t>(out.Size());
        if (tiles[i]->Write(out) != 0) return -1;
    }
    for (size_t i = 0; i < entries.size(); ++i) out.PutU32At(table + 8 * i, static_cast<uint32_t>(entries[i].offset));
    return 0;
}

int TileSet::NewEmpty(const char* setName) {
    Clear();
    if (ReadNameList() != 0) return -1;
    name = setName ? std::string(setName).substr(0, 32) : std::string();
    tileCount = 0;
    version = kTileSetVersion;
    return 0;
}

int TileSet::GetSlot(int number) const {
    auto it = slots.find(number);
    return it == slots.end() ? -1 : it->second;
}

int TileSet::GetTileNumberAt(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(entries.size())) return -1;
    return entries[static_cast<size_t>(slot)].number;
}

const char* TileSet::GetNameAt(int slot) const {
    const int number = GetTileNumberAt(slot);
    return number < 0 ? nullptr : GetName(number);
}

// The pointer belongs to tileNames and lasts until that entry changes.
const char* TileSet::GetName(int number) const {
    auto it = tileNames.find(number);
    return it == tileNames.end() ? nullptr : it->second.c_str();
}

int TileSet::FindTileNumber(const char* text) const {
    if (!text) return -1;
    for (const auto& [number, tileName] : tileNames)
        if (tileName == text) return number;
    return -1;
}

int TileSet::AddTileByNumber(int number, bool embed) {
    const char* tileName = GetName(number);
    if (!tileName) return -1;
    auto tile = std::make_unique<TileDef>();
    // Loaded before anything is added, so a failure leaves the set unchanged.
    if (tile->LoadByName(tileName) != 0) return -1;
    // Offset 1 just marks the tile as embedded until Write puts in the real position; 0 makes it
    // external.
    entries.push_back({embed ? 1 : 0, number});
    tiles.push_back(std::move(tile));
    slots[number] = static_cast<int>(tiles.size()) - 1;
    ++tileCount;
    return number;
}

int TileSet::AddTileByName(const char* text, bool embed) {
    const int number = FindTileNumber(text);
    if (number <= 0) return -1;
    return AddTileByNumber(number, embed);
}

int TileSet::RemoveTileAt(int slot) {
    if (slot < 0 || slot >= static_cast<int>(entries.size()) || entries.size() != tiles.size()) return -1;
    // Indices behind the gap move down while entries still has its old order: removing slot 1 of 4
    // turns 2 and 3 into 1 and 2. This counts on a number occurring once in the set.
    for (size_t i = static_cast<size_t>(slot) + 1; i < entries.size(); ++i) --slots[entries[i].number];
    slots.erase(entries[static_cast<size_t>(slot)].number);
    entries.erase(entries.begin() + slot);
    tiles.erase(tiles.begin() + slot);
    --tileCount;
    return 0;
}

int TileSet::MoveTile(int from, int to) {
    const int n = static_cast<int>(tiles.size());
    // Moving from or to one past the last slot is refused.
    if (from < 0 || to < 0 || from >= n || entries.size() != tiles.size()) return -1;
    // A target past the end becomes the last slot, 9 turning into 3 with four tiles. The result 1
    // below means nothing moved.
    if (to >= n) to = n - 1;
    if (from == to) return 1;
    auto rotate = [&](auto& list) {
        // In A B C D, moving 1 to 3 gives A C D B, and moving 3 to 1 gives A D B C.
        if (from < to) std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
        else std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    };
    rotate(entries);
    rotate(tiles);
    // Slots outside the range between from and to keep their index, so only this stretch is
    // renumbered.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) slots[entries[static_cast<size_t>(i)].number] = i;
    return 0;
}
