/*
 * Holds the ground tile pictures in one process-wide table and moves them between memory, the tile
 * image file and a 16-bit bitmap. A picture stores just the pixels inside the diamond, and a
 * layout built once tells where each belongs in the 128 x 64 rectangle. The table is filled from
 * index 0 and count marks its end; an index in it is also the picture's position in a saved file.
 * Loading replaces the table's contents, adding reuses an equal picture, and appending works on a
 * file without touching the table.
 */
#include "gfx/tile_image.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "core/error_log.h"
#include "core/log.h"
#include "core/random.h"
#include "core/text_util.h"
#include "display/include/display.h"
#include "core/disk_path.h"
#include "core/file_mgr.h"
#include "gfx/resource_file.h"

TileImageTable g_TileImages;

namespace {

struct DiamondLayout {
    uint8_t mask[kTileImageHeight][kTileImageWidth] = {};
    DiamondPoint points[kTilePixels] = {};
    DiamondSpan spans[kTileImageHeight] = {};

    DiamondLayout() {
        // The quadrants depend on this order: upper left by formula, lower left as its mirror
        // image, then each right quadrant as the inverse of the diagonally opposite left one. The
        // inversion makes tiles shifted by (64, 32) or (64, -32) meet without gap or overlap. Row
        // r of the upper half gets 4r + 2 pixels, so row 0 has 2, row 31 has 126, and both halves
        // together have 4,096.
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 64; ++c) mask[r][c] = c + 2 * r >= 64;
        for (int r = 32; r < 64; ++r)
            for (int c = 0; c < 64; ++c) mask[r][c] = mask[63 - r][c];
        for (int r = 32; r < 64; ++r)
            for (int c = 64; c < 128; ++c) mask[r][c] = !mask[r - 32][c - 64];
        for (int r = 0; r < 32; ++r)
            for (int c = 64; c < 128; ++c) mask[r][c] = !mask[r + 32][c - 64];
        int total = 0;
        for (int r = 0; r < kTileImageHeight; ++r) {
            DiamondSpan& s = spans[r];
            s = {0, 0, total};
            int c = 0;
            while (c < kTileImageWidth && !mask[r][c]) ++c;
            // Row 0 gives first 64, length 8 and index 0; row 1 gives first 62, length 24 and
            // index 2. One span is enough because the inside pixels of a row form a single
            // unbroken run.
            s.first = c;
            s.index = total;
            while (c < kTileImageWidth && mask[r][c]) ++c;
            s.length = (c - s.first) * 4;
            for (int x = s.first; x < c; ++x) points[total++] = {static_cast<int16_t>(x), static_cast<int16_t>(r)};
        }
    }
};

const DiamondLayout& Layout() {
    // A local static is built once, on the first call, so the accessors work even before
    // TileImagesInit has run.
    static const DiamondLayout layout;
    return layout;
}

// A refusal goes to the error trace as the tools expect and, once, to the client log.
void Refuse(const char* path, const char* message) { RefuseResourceFile("tile image", path, message); }

// Eight words and eight filler words make the 64 header bytes. The count sits at byte 28, where
// AppendTileImageToFile rewrites it.
void WriteHeader(ByteWriter& out, int count) {
    out.U32(kTileImageMark);
    out.U32(kTileImageTag);
    out.I32(kTileImageVersion);
    out.I32(kTileImageHeaderSize);
    out.I32(kTileImageWidth);
    out.I32(kTileImageHeight);
    out.I32(1);
    out.I32(count);
    for (int i = 0; i < 8; ++i) out.U32(ResourceFillerWord());
}

void WriteBlock(ByteWriter& out, const uint32_t* block) {
    for (int i = 0; i < kTilePixels; ++i) out.U32(block[i]);
}

void ReadBlock(const uint8_t* at, uint32_t* block) {
    for (int i = 0; i < kTilePixels; ++i) block[i] = bytes::LoadLe32(at + 4 * i);
}

}  // namespace

const uint8_t (&TileDiamondMask())[kTileImageHeight][kTileImageWidth] { return Layout().mask; }
const DiamondPoint (&TileDiamondPoints())[kTilePixels] { return Layout().points; }
const DiamondSpan (&TileDiamondSpans())[kTileImageHeight] { return Layout().spans; }

void TileImagesInit() {
    Layout();
    g_TileImages.bitmap = MakeImage(kTileImageWidth, kTileImageHeight, kImage1555);
    // Surface ids are zeroed without a release, so FreeTileImages must come first if the table
    // still holds surfaces.
    for (TileImageSlot& s : g_TileImages.slots) {
        s.pixels.reset();
        s.hollow = 0;
        s.surface = 0;
    }
    g_TileImages.count = 0;
}

void TileImagesShutdown() {
    // Needs the display pointer to be still valid, as surfaces are given back through it.
    FreeTileImages();
    g_TileImages.bitmap.reset();
}

void FreeTileImages() {
    for (TileImageSlot& s : g_TileImages.slots) {
        s.pixels.reset();
        if (s.surface && g_TileImages.display) g_TileImages.display->ReleaseSurface(s.surface);
        s.surface = 0;
        s.hollow = 0;
    }
    g_TileImages.count = 0;
}

int LoadTileImageFile(const char* path) {
    std::vector<uint8_t> file;
    if (!ReadResourceFile("tile image", path, file)) return -2;
    return LoadTileImageBytes(file, path);
}

int LoadTileImageBytes(std::span<const uint8_t> file, const char* name) {
    ByteReader in(file);
    uint32_t mark = 0, tag = 0;
    int32_t version = 0, headerSize = 0, width = 0, height = 0, reserved = 0, count = 0;
    if (!in.U32(mark) || !in.U32(tag) || !in.I32(version) || !in.I32(headerSize) || !in.I32(width) ||
        !in.I32(height) || !in.I32(reserved) || !in.I32(count) || !in.Skip(32)) {
        Refuse(name, "read tile image head error");
        return -2;
    }
    if (mark != kTileImageMark) return Refuse(name, "tile image file copyright error"), -2;
    if (tag != kTileImageTag) return Refuse(name, "tile image file format error"), -2;
    if (version != kTileImageVersion) return Refuse(name, "tile image file version invalid"), -2;
    if (width != kTileImageWidth || height != kTileImageHeight) return Refuse(name, "tile image size mismatched"), -2;
    // The old pictures go only after the last header check has passed. With count back at 0,
    // picture i of the file lands in slot i; equal pictures are not merged, as that would shift
    // the indices.
    FreeTileImages();
    if (count > kTileImageSlots) {
        LogError("tile image file %s: %d images, only the first %d are read", name, count, kTileImageSlots);
        count = kTileImageSlots;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t* at;
        if (!in.View(kTileBlockBytes, at)) break;  // a short image is dropped, and so is all after it
        TileBlock block = AllocTileBlock();
        ReadBlock(at, block.get());
        g_TileImages.slots[g_TileImages.count++].pixels = std::move(block);
    }
    ErrorLogPrintf(1, "Load tile image data (%d tile images) ok.", g_TileImages.count);
    return 0;
}

int SaveTileImageFile(const char* path) {
    ByteWriter out(static_cast<size_t>(kTileImageHeaderSize) + size_t(g_TileImages.count) * kTileBlockBytes);
    WriteHeader(out, g_TileImages.count);
    for (int i = 0; i < g_TileImages.count; ++i) {
        const uint32_t* block = g_TileImages.slots[i].pixels.get();
        if (!block) {
            // Its pixels went into a display surface: the file would lose it.
            LogError("tile image file %s: image %d has no pixels left, not saved", path, i);
            // The file on disk is untouched at this point, since writing starts once every block
            // is in memory.
            return -2;
        }
        WriteBlock(out, block);
    }
    return WriteResourceFile("tile image", path, out.Data(), out.Size()) ? 0 : -2;
}

int AddTileImage(const uint32_t* block) {
    if (!block) return -1;
    for (int i = 0; i < g_TileImages.count; ++i) {
        const uint32_t* have = g_TileImages.slots[i].pixels.get();
        // A slot whose pixels were freed cannot be compared, so an equal picture may be stored a
        // second time.
        if (have && CompareTileBlocks(have, block)) return i;
    }
    if (g_TileImages.count >= kTileImageSlots) {
        ErrorLogPrintf(1, "tile image data full");
        LogError("tile image table full (%d images)", kTileImageSlots);
        return -1;
    }
    TileBlock copy = AllocTileBlock();
    std::memcpy(copy.get(), block, kTileBlockBytes);
    TileImageSlot& slot = g_TileImages.slots[g_TileImages.count];
    slot.pixels = std::move(copy);
    slot.hollow = 0;
    slot.surface = 0;
    return g_TileImages.count++;
}

int AppendTileImageToFile(const char* path, const uint32_t* block) {
    std::vector<uint8_t> file;
    std::FILE* f = std::fopen(ResolveDiskPath(path).c_str(), "r+b");
    if (!f || !block) {
        if (f) std::fclose(f);
        char text[300];
        SafeSprintf(text, sizeof text, "open file %s error", path);
        Refuse(path, text);
        return -1;
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    file.resize(size > 0 ? static_cast<size_t>(size) : 0);
    if (!file.empty() && std::fread(file.data(), 1, file.size(), f) != file.size()) file.clear();
    ByteReader in(file);
    int32_t headerSize = 0, count = 0;
    // Skips mark, tag and version, then width, height and the reserved word, which puts count at
    // byte 28. A header size below 32 would let the pictures overlap these fields.
    if (!in.Skip(12) || !in.I32(headerSize) || !in.Skip(12) || !in.I32(count) || headerSize < 32 ||
        !in.Seek(static_cast<size_t>(headerSize))) {
        std::fclose(f);
        Refuse(path, "read tile image head error");
        return -1;
    }
    std::vector<uint32_t> have(kTilePixels);
    for (int i = 0; i < count; ++i) {
        const uint8_t* at;
        if (!in.View(kTileBlockBytes, at)) break;
        ReadBlock(at, have.data());
        if (CompareTileBlocks(have.data(), block)) {
            std::fclose(f);
            return i;
        }
    }
    uint8_t word[4];
    bytes::StoreLe32(word, static_cast<uint32_t>(count + 1));
    ByteWriter image;
    WriteBlock(image, block);
    // The new count goes into the header and the block to the end of the file. The first seek is
    // also what C requires between reading and writing on one stream.
    bool ok = std::fseek(f, 28, SEEK_SET) == 0 && std::fwrite(word, 1, 4, f) == 4 && std::fseek(f, 0, SEEK_END) == 0 &&
              std::fwrite(image.Data(), 1, image.Size(), f) == image.Size();
    // fclose stands first in the expression so that the file is closed even after a failed write.
    // Its own result counts because buffered bytes may be written only then.
    ok = std::fclose(f) == 0 && ok;
    return ok ? count : -1;
}

int MakeDefaultTileImageFile(const char* path) {
    static const uint32_t kColours[8] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00,
                                         0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    // The file is made by way of the shared table: its first eight slots are overwritten with one
    // solid colour each and count becomes 8.
    for (int i = 0; i < 8; ++i) {
        TileBlock block = AllocTileBlock();
        FillTileBlock(block.get(), kColours[i]);
        g_TileImages.slots[i].pixels = std::move(block);
    }
    g_TileImages.count = 8;
    return SaveTileImageFile(path);
}

// The pixels are uninitialised; the caller must fill all 4,096.
TileBlock AllocTileBlock() { return TileBlock(new uint32_t[kTilePixels]); }

void FillTileBlock(uint32_t* block, uint32_t value) {
    for (int i = 0; i < kTilePixels; ++i) block[i] = value;
}

// 1 means equal, the reverse of memcmp.
int CompareTileBlocks(const uint32_t* a, const uint32_t* b) {
    for (int i = kTilePixels - 1; i >= 0; --i)
        if (a[i] != b[i]) return 0;
    return 1;
}

void UnpackRgb555(uint16_t p, uint8_t* red, uint8_t* green, uint8_t* blue) {
    *red = static_cast<uint8_t>((p >> 7) & 0xF8);
    *green = static_cast<uint8_t>((p >> 2) & 0xF8);
    *blue = static_cast<uint8_t>((p << 3) & 0xFF);
}

// Drops the low three bits of each channel: 248 and 255 both become 31. Packing what UnpackRgb555
// produced restores the lower 15 bits.
uint16_t PackRgb555(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
}

void TileBlockToBitmap(const uint32_t* block, Image* bitmap) {
    if (!block || !bitmap || bitmap->format != kImage1555 || bitmap->width < kTileImageWidth ||
        bitmap->height < kTileImageHeight)
        return;
    ClearBitmapBuffer(bitmap);
    const DiamondPoint* points = TileDiamondPoints();
    for (int i = 0; i < kTilePixels; ++i) {
        const uint32_t p = block[i];
        if ((p >> 24) == 0) continue;
        // Any alpha above 0 becomes the single opaque bit: 0x80FF0000 is stored as 0xFC00.
        Pixel16(bitmap, points[i].column, points[i].row) =
            static_cast<uint16_t>(0x8000 | PackRgb555(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)));
    }
}
