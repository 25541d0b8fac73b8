/*
 * Turns sprite set bytes into a grid of image pieces and back. A load goes from path to bytes to
 * header checks, then CreateSpriteSet sizes the piece table and one piece record is read for each
 * slot in index order. Saving walks the same table in the same order, so reader and writer must
 * change together. Failures come back as null, false or 0, and a set under construction is freed
 * when one of its records fails.
 */
#include "gfx/sprite_set.h"

#include <cstring>

#include "core/log.h"
#include "core/file_mgr.h"
#include "core/byte_reader.h"

namespace {

constexpr uint32_t kMagic = 0x1A467859;  // "YxF\x1a"
constexpr uint32_t kTag = 0x494E4149;    // "IANI"
constexpr int32_t kVersion = 0x10000;
// Upper limit on slots in one set, 16777216, applied both to one frame's grid and to the whole
// table.
constexpr int64_t kMaxPieces = 1 << 24;

// Rounds up, for a >= 0 and b > 0: 100 over 32 gives 131 / 32 = 4, and 0 gives 0. The 64-bit type
// keeps a + b - 1 from overflowing when both come from 32-bit fields.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }


bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The length test must come first: without it s.size() - n would wrap round for a string
    // shorter than the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

PieceRecordResult ReadPieceRecord(ByteReader& in, ImagePtr& piece, PieceRecordHeader& header) {
    // Cleared first, so each failing return leaves a null piece and no pixels from an earlier
    // call.
    piece.reset();
    header = {};
    if (!in.I32(header.width) || !in.I32(header.height) || !in.I32(header.pitch) || !in.I32(header.format))
        return PieceRecordResult::kCutShort;
    const int32_t w = header.width, h = header.height;
    if (w < 0 || w > kSpritePieceMaxEdge || h < 0 || h > kSpritePieceMaxEdge) return PieceRecordResult::kBadSize;
    // Any other format would be drawn as one it is not.
    if (header.format < kImage1555 || header.format > kImage8888) return PieceRecordResult::kBadFormat;
    // Rows must be packed without padding: at 4 bytes per pixel a piece 100 wide has to state
    // pitch 400. The comparison is done in 64 bits.
    if (int64_t{header.pitch} != int64_t{w} * ImageBytesPerPixel(header.format)) return PieceRecordResult::kBadPitch;
    // Comes after the format and pitch checks, so an empty record must pass those too. Only its 16
    // header bytes are consumed.
    if (w == 0 || h == 0) return PieceRecordResult::kOk;  // an empty piece
    const size_t bytes = static_cast<size_t>(header.pitch) * static_cast<size_t>(h);
    const uint8_t* rows;
    // The row bytes are claimed before the image is created, so a cut-short file costs no
    // allocation, and the reader stands at the next record even when the image cannot be created.
    if (!in.View(bytes, rows)) return PieceRecordResult::kCutShort;
    piece.reset(CreateBitmapBuffer(w, h, header.format));
    if (piece) std::memcpy(ImagePixels(piece.get()), rows, bytes);  // no memory: the piece stays empty
    return PieceRecordResult::kOk;
}

// True does not promise an image: an empty record also succeeds, with piece left null.
bool ReadSpritePiece(ByteReader& in, const std::string& name, ImagePtr& piece) {
    PieceRecordHeader h;
    switch (ReadPieceRecord(in, piece, h)) {
    case PieceRecordResult::kOk:
        return true;
    case PieceRecordResult::kCutShort:
        LogError("sprite set %s: file ends inside a piece", name.c_str());
        return false;
    case PieceRecordResult::kBadSize:
        LogMessage("*error:读取文件:%s 发生错误 w=%d  h=%d pitch=%d attrib=%d", name.c_str(), h.width, h.height,
                   h.pitch, h.format);
        return false;
    case PieceRecordResult::kBadFormat:
        LogError("sprite set %s: piece format %d is unknown", name.c_str(), h.format);
        return false;
    case PieceRecordResult::kBadPitch:
        LogError("sprite set %s: piece pitch %d does not fit width %d in format %d", name.c_str(), h.pitch, h.width,
                 h.format);
        return false;
    }
    return false;
}

// Null means either a position outside the grid or an empty piece. The set keeps ownership of the
// image returned.
Image* SpriteSet::GetPiece(int frame, int row, int column) const {
    if (frame < 0 || frame >= frameCount || row < 0 || row >= rows || column < 0 || column >= columns)
        return nullptr;
    // With 4 columns and 3 rows, frame 1, row 2, column 1 gives 1 + 4 * (2 + 3 * 1) = 21.
    const size_t i = static_cast<size_t>(PieceIndex(frame, row, column));
    // The members are public, so the table may be shorter than the counts suggest; the size test
    // covers that.
    return i < pieces.size() ? pieces[i].get() : nullptr;
}

SpriteSetPtr CreateSpriteSet(int cellWidth, int cellHeight, int totalWidth, int totalHeight, int frameCount) {
    if (cellWidth <= 0 || cellHeight <= 0 || totalWidth < 0 || totalHeight < 0 || frameCount < 0) return nullptr;
    // A partly filled last cell still counts: a 100x70 total with 32x32 cells makes 4 columns and
    // 3 rows, so 5 frames need 60 slots.
    const int64_t columns = CeilDiv(totalWidth, cellWidth), rows = CeilDiv(totalHeight, cellHeight);
    // The grid is tested alone first. Once it is at most 2^24, multiplying by a 31-bit frame count
    // stays far inside 64 bits.
    if (columns * rows > kMaxPieces || columns * rows * frameCount > kMaxPieces) return nullptr;
    auto set = std::make_unique<SpriteSet>();
    set->cellWidth = cellWidth;
    set->cellHeight = cellHeight;
    set->totalWidth = totalWidth;
    set->totalHeight = totalHeight;
    set->columns = static_cast<int32_t>(columns);
    set->rows = static_cast<int32_t>(rows);
    set->frameCount = frameCount;
    set->pieces.resize(static_cast<size_t>(columns * rows * frameCount));
    return set;
}

void FreeSpriteSet(SpriteSetPtr& set) { set.reset(); }

SpriteSetPtr ReadSpriteSetBytes(std::span<const uint8_t> bytes, const std::string& name) {
    ByteReader in(bytes);
    uint32_t magic, tag, version, headerSize;
    int32_t cellW, cellH, totalW, totalH, frames;
    if (!in.U32(magic) || !in.U32(tag) || !in.U32(version) || !in.U32(headerSize) || !in.I32(cellW) ||
        !in.I32(cellH) || !in.I32(totalW) || !in.I32(totalH) || !in.I32(frames)) {
        LogError("sprite set %s: file ends inside the header", name.c_str());
        return nullptr;
    }
    if (magic != kMagic || tag != kTag) {
        LogError("sprite set %s: not a sprite set file", name.c_str());
        return nullptr;
    }
    // Must stand before the CeilDiv calls below, which would divide by zero for a cell size of 0.
    if (cellW <= 0 || cellH <= 0 || totalW < 0 || totalH < 0 || frames < 0) {
        LogError("sprite set %s: bad sizes cell %dx%d total %dx%d frames %d", name.c_str(), cellW, cellH, totalW,
                 totalH, frames);
        return nullptr;
    }
    // Every piece record takes at least 16 bytes: the file's length bounds
    // the piece table before anything is allocated.
    const int64_t grid = CeilDiv(totalW, cellW) * CeilDiv(totalH, cellH);
    const int64_t fits = static_cast<int64_t>(in.Remaining() / 16);
    // Divides instead of multiplying, since grid * frames could overflow. With 960 bytes left,
    // fits is 60; a grid of 12 then allows 60 / 12 = 5 frames and refuses 6.
    if (frames > 0 && grid > 0 && (grid > fits || frames > fits / grid)) {
        LogError("sprite set %s: %lldx%d pieces do not fit the file", name.c_str(), static_cast<long long>(grid),
                 frames);
        return nullptr;
    }
    SpriteSetPtr set = CreateSpriteSet(cellW, cellH, totalW, totalH, frames);
    if (!set) {
        LogError("sprite set %s: cannot hold the piece table", name.c_str());
        return nullptr;
    }
    // File order is table order: column runs fastest, then row, then frame. One bad record
    // discards the whole set.
    for (ImagePtr& piece : set->pieces)
        if (!ReadSpritePiece(in, name, piece)) return nullptr;
    return set;
}

SpriteSetPtr ReadSpriteSetFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(path, bytes)) {
        LogError("sprite set %s: cannot open the file", path.c_str());
        return nullptr;
    }
    return ReadSpriteSetBytes(bytes, path);
}

// Tests only the length and the first two words, so true does not mean the set will load. The file
// is still read whole.
bool IsSpriteSetFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(path, bytes) || bytes.size() < kSpriteSetHeaderSize) return false;
    ByteReader in(bytes);
    uint32_t magic = 0, tag = 0;
    // The size test above guarantees these eight bytes, so the results need no check.
    in.U32(magic);
    in.U32(tag);
    return magic == kMagic && tag == kTag;
}

SpriteSetPtr LoadSpriteSet(const std::string& path) {
    // Rejects a path that is nothing but an extension.
    if (path.size() <= 4) return nullptr;
    if (EndsWith(path, ".gsa")) return ReadSpriteSetFile(path);
    if (EndsWith(path, ".gif")) return LoadGifSpriteSet(path);
    return nullptr;
}

void WriteSpritePiece(std::vector<uint8_t>& out, const Image* piece) {
    if (!piece) {
        for (int i = 0; i < 4; ++i) bytes::AppendLe32(out, 0);
        return;
    }
    // The stored pitch is computed from the width, not taken from the image, because
    // ReadPieceRecord accepts only packed rows.
    const int32_t pitch = piece->width * ImageBytesPerPixel(piece->format);
    bytes::AppendLe32(out, piece->width);
    bytes::AppendLe32(out, piece->height);
    bytes::AppendLe32(out, pitch);
    bytes::AppendLe32(out, piece->format);
    const uint8_t* px = ImagePixels(piece);
    for (int32_t y = 0; y < piece->height; ++y) {
        // Steps by the image's own pitch but copies only the packed part, dropping padding at the
        // row ends.
        const uint8_t* row = px + static_cast<size_t>(y) * piece->pitch;
        out.insert(out.end(), row, row + pitch);
    }
}

bool EncodeSpriteSet(const SpriteSet& set, std::vector<uint8_t>& out) {
    out.clear();
    // Runs before the first byte is appended, so a refused set leaves out empty. A set with no
    // slots passes and encodes as a bare header.
    for (const ImagePtr& piece : set.pieces)
        if (!piece) return false;
    // Nine 32-bit fields make up the 36 header bytes, in the order ReadSpriteSetBytes takes them.
    // Columns and rows are left out, as the reader derives them again.
    bytes::AppendLe32(out, kMagic);
    bytes::AppendLe32(out, kTag);
    bytes::AppendLe32(out, kVersion);
    bytes::AppendLe32(out, static_cast<int32_t>(kSpriteSetHeaderSize));
    bytes::AppendLe32(out, set.cellWidth);
    bytes::AppendLe32(out, set.cellHeight);
    bytes::AppendLe32(out, set.totalWidth);
    bytes::AppendLe32(out, set.totalHeight);
    bytes::AppendLe32(out, set.frameCount);
    for (const ImagePtr& piece : set.pieces) WriteSpritePiece(out, piece.get());
    return true;
}

int SaveSpriteSetFile(const std::string& path, const SpriteSet* set) {
    if (path.empty() || !set) return 0;
    std::vector<uint8_t> bytes;
    // Checked before the file is created, so a refused set never leaves a
    // cut-short file behind.
    if (!EncodeSpriteSet(*set, bytes)) {
        LogError("sprite set %s: not saved, it has empty pieces", path.c_str());
        return 0;
    }
    return WriteDiskFile(path, bytes.data(), bytes.size()) ? 1 : 0;
}
