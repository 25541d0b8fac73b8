/*
 * Parses multi-direction picture files into frames and writes them back. AddRef calls Load on the
 * first reference; Load fetches the bytes and LoadBytes reads them in file order: header, picture
 * measures, line points, frames, direction records. Encode emits that same order, with fields
 * chosen by the version word, so a layout change has to be made in both; Save puts its result on
 * disk. The line methods and ComputeBounds work on info, while Free and TryFree drop loaded data.
 */
#include "gfx/avatar_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/byte_reader.h"
#include "core/text_util.h"
#include "core/disk_path.h"
#include "core/file_mgr.h"
#include "gfx/resource_id.h"
#include "gfx/sprite_set.h"

namespace {

// A split picture never makes more tiles than this.
constexpr int64_t kMaxSplitTiles = 1024;
// Bytes every frame record holds at least: position, mode word, piece header.
int64_t MinFrameBytes(int32_t version) { return 8 + (version >= 0x10001 ? 4 : 0) + 16; }

bool ReadPiece(ByteReader& in, ImagePtr& piece) {
    PieceRecordHeader header;
    return ReadPieceRecord(in, piece, header) == PieceRecordResult::kOk;
}

void WritePiece(ByteWriter& out, const Image* piece) {
    std::vector<uint8_t> record;
    WriteSpritePiece(record, piece);
    out.Bytes(record.data(), record.size());
}

bool IsInUse(const Image* image) { return image && image->reserved >= 1; }

}  // namespace

// Offsets follow the order LoadBytes reads; the counts and flag words from byte 16 on stay zero.
void InitAvatarHeader(uint8_t header[kAvatarHeaderSize]) {
    std::memset(header, 0, kAvatarHeaderSize);
    bytes::StoreLe32(header, kAvatarMagic);
    bytes::StoreLe32(header + 4, kAvatarTag);
    bytes::StoreLe32(header + 8, kAvatarVersionLast);
    bytes::StoreLe32(header + 12, kAvatarHeaderSize);
}

// Clearing the id on failure means the object must be given its id again before another Load can
// find the same picture.
int AvatarImage::Load() {
    ResourcePath(id, path, sizeof path);
    std::vector<uint8_t> file;
    if (!ReadGameFileBytes(path, file)) {
        id = 0;
        return 0;
    }
    return LoadBytes(file);
}

// Members are filled as the reader moves forward. A failure clears the id but leaves what was
// already filled, so the picture must not be used after a 0.
int AvatarImage::LoadBytes(std::span<const uint8_t> file) {
    const uint32_t ownId = id;
    auto fail = [this] {
        id = 0;
        return 0;
    };
    ByteReader in(file);
    uint32_t magic = 0, tag = 0;
    if (!in.U32(magic) || magic != kAvatarMagic || !in.U32(tag) || tag != kAvatarTag) return fail();
    int32_t headerSize, fc, dc;
    if (!in.I32(version) || !in.I32(headerSize) || !in.I32(fc) || !in.I32(dc)) return fail();
    // Versions above 0x10005 and up to 0x1FFFF are read with the 0x10005 layout, since the tests
    // below only ask for a minimum version.
    if (version < kAvatarVersionFirst || version > 0x1FFFF) return fail();
    if (fc < 0 || dc < 0 || dc > fc) return fail();
    frameCount = fc;
    directionCount = dc;
    framesPerDirection = fc / std::max(dc, 1);
    optionFlag = pointCount = secondImageFlag = 0;
    if (version >= 0x10002 && (!in.I32(optionFlag) || !in.I32(pointCount) || !in.I32(secondImageFlag)))
        return fail();
    // The stored header size must cover what was read, 24 bytes or 36 with the three extra words;
    // the seek passes over whatever else the header holds.
    if (headerSize < static_cast<int32_t>(in.Pos()) || !in.Seek(static_cast<size_t>(headerSize))) return fail();

    AvatarImageInfo& pi = info;
    if (!in.I32(pi.width) || !in.I32(pi.height) || !in.I32(pi.anchorX) || !in.I32(pi.anchorY) ||
        !in.I32(pi.lineStep) || !in.I32(pi.linePointCount))
        return fail();
    pi.lineY.clear();
    pi.lineX.clear();
    pi.lineMid.clear();
    if (pi.linePointCount > 0) {
        // Checked against the bytes left before the vector grows, so a wild count fails here
        // instead of asking for memory, and the reads below cannot run short.
        if (int64_t{pi.linePointCount} * 4 > static_cast<int64_t>(in.Remaining())) return fail();
        pi.lineY.resize(static_cast<size_t>(pi.linePointCount));
        for (int32_t& v : pi.lineY) in.I32(v);
    }
    pictPointCount = 0;
    if (version >= 0x10004) {
        int32_t k;
        if (!in.I32(k)) return fail();
        pictPointCount = std::clamp(k, 0, kAvatarMaxPicturePoints);
        for (int i = 0; i < pictPointCount; ++i)
            if (!in.I32(pictPoints[i].x) || !in.I32(pictPoints[i].y)) return fail();
    }
    if (version >= 0x10003) {
        int32_t m;
        if (!in.I32(m)) return fail();
        // These points replace the plain y list read above. Each takes 12 bytes, and the step
        // becomes 0 because spacing no longer gives the x values, which makes HitLine return -1.
        if (m > 0) {
            if (int64_t{m} * 12 > static_cast<int64_t>(in.Remaining())) return fail();
            pi.lineStep = 0;
            pi.linePointCount = m;
            pi.lineX.resize(static_cast<size_t>(m));
            pi.lineMid.resize(static_cast<size_t>(m));
            pi.lineY.resize(static_cast<size_t>(m));
            for (int32_t i = 0; i < m; ++i) {
                in.I32(pi.lineX[static_cast<size_t>(i)]);
                in.I32(pi.lineMid[static_cast<size_t>(i)]);
                in.I32(pi.lineY[static_cast<size_t>(i)]);
            }
        }
    }
    // Every promised frame must at least have room for its smallest record.
    if (int64_t{frameCount} * MinFrameBytes(version) > static_cast<int64_t>(in.Remaining())) return fail();

    const int kind = ResourceKind(ownId);
    playerPart = version >= 0x10002 &&
                 ((kind >= 210 && kind <= 217) || (kind == kResKindNpc && IsPlayerBodyNumber(ResourceFileNumber(ownId) / 100)));

    // The test subtracts one, so a picture of 257 by 257 stays whole while a side of 258 splits
    // it.
    const bool split = frameCount == 1 && kind >= kResKindObjectFirst && kind <= kResKindObjectLast &&
                       kind != kResKindCloud &&
                       (int64_t{pi.width} - 1 > kAvatarSplitEdge || int64_t{pi.height} - 1 > kAvatarSplitEdge);
    int64_t columns = 1, rows = 1;
    if (split) {
        // Every pixel column and row is kept: a 513-wide picture makes 3 columns.
        columns = (int64_t{pi.width} + kAvatarSplitEdge - 1) / kAvatarSplitEdge;
        rows = (int64_t{pi.height} + kAvatarSplitEdge - 1) / kAvatarSplitEdge;
        // A side of zero or less gives no column or row and fails here. The tile limit allows 32
        // by 32 tiles, or 8192 pixels each way.
        if (columns < 1 || rows < 1 || columns * rows > kMaxSplitTiles) return fail();
    }

    m_FrameInfo.clear();
    m_FrameInfo.resize(static_cast<size_t>(frameCount));
    // Hotspots lie in two places in a frame: up to four with the anchors, the fifth to seventh
    // after the second piece. A pointCount of 6 gives 4 and 2, filling indices 0 to 5; a
    // pointCount of 8 gives 4 and 0.
    const int storedHotspots = std::clamp(pointCount, 0, 4);
    const int laterHotspots = (version >= 0x10005 && pointCount >= 5 && pointCount <= 7) ? pointCount - 4 : 0;
    for (FrameInfo& f : m_FrameInfo) {
        if (!in.I32(f.nLeft) || !in.I32(f.nTop)) return fail();
        if (version >= 0x10001 && !in.I32(f.mode)) return fail();
        if (!ReadPiece(in, f.piece)) return fail();
        if (version >= 0x10002) {
            if (!in.I32(f.anchorX) || !in.I32(f.anchorY) || !in.I32(f.extra)) return fail();
            for (int i = 0; i < storedHotspots; ++i)
                if (!in.I32(f.hotspots[i].x) || !in.I32(f.hotspots[i].y)) return fail();
            if (secondImageFlag) {
                if (!in.I32(f.secondAnchorX) || !in.I32(f.secondAnchorY)) return fail();
                // The second piece's own result does not fail the picture.
                if (!ReadPiece(in, f.second)) f.second.reset();
                if (!in.Ok()) return fail();
            }
        }
        for (int i = 0; i < laterHotspots; ++i)
            if (!in.I32(f.hotspots[4 + i].x) || !in.I32(f.hotspots[4 + i].y)) return fail();
        if (split) f.mode = kAvatarFrameModeTile;
    }

    if (split) {
        // Moved out first, because the vector holding the frame is cleared and regrown for the
        // tiles.
        FrameInfo read = std::move(m_FrameInfo[0]);
        if (!read.piece) return fail();
        frameCount = static_cast<int32_t>(columns * rows);
        framesPerDirection = frameCount / std::max(directionCount, 1);
        m_FrameInfo.clear();
        m_FrameInfo.resize(static_cast<size_t>(frameCount));
        for (int64_t r = 0; r < rows; ++r) {
            for (int64_t c = 0; c < columns; ++c) {
                // Tiles run row by row. A 513 by 300 picture has 3 columns and 2 rows: tile 5 is
                // row 1, column 2, shifted by (512, 256) and 1 by 44 pixels in size.
                FrameInfo& t = m_FrameInfo[static_cast<size_t>(r * columns + c)];
                const int cx = static_cast<int>(c) * kAvatarSplitEdge, ry = static_cast<int>(r) * kAvatarSplitEdge;
                // Positions from the file may lie anywhere: wrap rather than overflow.
                t.nLeft = static_cast<int32_t>(static_cast<uint32_t>(read.nLeft) + static_cast<uint32_t>(cx));
                t.nTop = static_cast<int32_t>(static_cast<uint32_t>(read.nTop) + static_cast<uint32_t>(ry));
                t.mode = read.mode;
                t.anchorX = read.anchorX;
                t.anchorY = read.anchorY;
                t.secondAnchorX = read.secondAnchorX;
                t.secondAnchorY = read.secondAnchorY;
                t.extra = read.extra;
                std::copy(std::begin(read.hotspots), std::end(read.hotspots), std::begin(t.hotspots));
                const int w = std::min(kAvatarSplitEdge, pi.width - cx), h = std::min(kAvatarSplitEdge, pi.height - ry);
                t.piece.reset(CreateBitmapBuffer(std::max(w, 1), std::max(h, 1), read.piece->format));
                if (!t.piece) return fail();
                // Drawing the whole piece at minus the tile's offset puts the tile's own region at
                // its origin; the rest is clipped.
                BlitImageClipped(t.piece.get(), -cx, -ry, read.piece.get());
            }
        }
        // The second piece cannot be shared between tiles; the first keeps it.
        m_FrameInfo[0].second = std::move(read.second);
    }

    // Defaults for files before 0x10001. Later versions store these records after the last frame,
    // so the read below has to follow the frame loop.
    directions.assign(static_cast<size_t>(directionCount), AvatarDirectionInfo{framesPerDirection, 0, 0});
    if (version >= 0x10001) {
        for (AvatarDirectionInfo& d : directions)
            if (!in.I32(d.frames) || !in.I32(d.a) || !in.I32(d.b)) return fail();
    }
    return 1;
}

// outBytes is assigned at the very end, so a false return leaves it unchanged.
bool AvatarImage::Encode(int32_t ver, int direction, std::vector<uint8_t>& outBytes) const {
    int first = 0, count = frameCount, dirCount = directionCount;
    if (direction >= 1) {
        // A picture with one direction has no separate part to write. With three directions of 8
        // frames, direction 2 gives first 8 and count 8.
        if (directionCount <= 1 || direction > directionCount) return false;
        first = (direction - 1) * framesPerDirection;
        count = framesPerDirection;
        dirCount = 1;
    }
    // Free and TryFree empty the vector without resetting frameCount, so its real size guards the
    // loop below.
    if (first + count > static_cast<int>(m_FrameInfo.size())) return false;
    // The layout has picture points from 0x10004 on, so a picture that has them is written as
    // 0x10005 whatever version was asked for.
    if (pictPointCount >= 1 && pictPointCount <= kAvatarMaxPicturePoints) ver = kAvatarVersionLast;

    ByteWriter out;
    out.U32(kAvatarMagic);
    out.U32(kAvatarTag);
    out.I32(ver);
    out.I32(kAvatarHeaderSize);
    out.I32(count);
    out.I32(dirCount);
    if (ver >= 0x10002) {
        out.I32(optionFlag);
        out.I32(pointCount);
        out.I32(secondImageFlag);
    } else {
        // Zeros keep the header at its stated 36 bytes, the position LoadBytes seeks to.
        out.Zeros(12);
    }
    // Counted from the vector rather than linePointCount, so the number written matches the values
    // that follow.
    const int32_t lineCount = static_cast<int32_t>(info.lineY.size());
    out.I32(info.width);
    out.I32(info.height);
    out.I32(info.anchorX);
    out.I32(info.anchorY);
    out.I32(info.lineStep);
    out.I32(lineCount);
    for (int32_t y : info.lineY) out.I32(y);
    if (ver >= 0x10004) {
        const int n = std::clamp(pictPointCount, 0, kAvatarMaxPicturePoints);
        out.I32(n);
        for (int i = 0; i < n; ++i) {
            out.I32(pictPoints[i].x);
            out.I32(pictPoints[i].y);
        }
    }
    // A zero count here makes LoadBytes keep the plain y list written above.
    if (ver >= 0x10003) out.I32(0);
    const int storedHotspots = std::clamp(pointCount, 0, 4);
    const int laterHotspots = (ver >= 0x10005 && pointCount >= 5 && pointCount <= 7) ? pointCount - 4 : 0;
    for (int i = first; i < first + count; ++i) {
        const FrameInfo& f = m_FrameInfo[static_cast<size_t>(i)];
        out.I32(f.nLeft);
        out.I32(f.nTop);
        if (ver >= 0x10001) out.I32(f.mode);
        WritePiece(out, f.piece.get());
        if (ver >= 0x10002) {
            out.I32(f.anchorX);
            out.I32(f.anchorY);
            out.I32(f.extra);
            for (int k = 0; k < storedHotspots; ++k) {
                out.I32(f.hotspots[k].x);
                out.I32(f.hotspots[k].y);
            }
            if (secondImageFlag) {
                out.I32(f.secondAnchorX);
                out.I32(f.secondAnchorY);
                WritePiece(out, f.second.get());
            }
        }
        for (int k = 0; k < laterHotspots; ++k) {
            out.I32(f.hotspots[4 + k].x);
            out.I32(f.hotspots[4 + k].y);
        }
    }
    if (ver >= 0x10001) {
        auto record = [&](int d) {
            AvatarDirectionInfo r{framesPerDirection, 0, 0};
            if (d < static_cast<int>(directions.size())) r = directions[static_cast<size_t>(d)];
            out.I32(r.frames);
            out.I32(r.a);
            out.I32(r.b);
        };
        if (direction >= 1) {
            record(direction - 1);
        } else {
            for (int d = 0; d < directionCount; ++d) record(d);
        }
    }
    outBytes = out.Take();
    return true;
}

int AvatarImage::Save(int32_t ver, int direction) {
    std::vector<uint8_t> file;
    if (!Encode(ver, direction, file)) return 0;
    char target[256];
    if (direction >= 1) {
        // The direction replaces the top byte of the id: 0x00001234 with direction 3 becomes
        // 0x03001234.
        ResourcePath((id & 0x00FFFFFFu) | (static_cast<uint32_t>(direction) << 24), target, sizeof target);
        return WriteDiskFile(target, file.data(), file.size(), true) ? 1 : 0;
    }
    ResourcePath(id, target, sizeof target);
    std::memcpy(path, target, sizeof path);
    // A file that already holds these bytes stays untouched; otherwise the
    // new one is written aside and renamed over it, so a failed write never
    // leaves a half-written picture behind.
    std::vector<uint8_t> old;
    if (ReadGameFileBytes(target, old) && old == file && GameFileExists(target)) return 1;
    char temp[256];
    if (SafeSprintf(temp, sizeof temp, "%s.tmp", target) < 0) return 0;
    if (!WriteDiskFile(temp, file.data(), file.size(), true)) return 0;
    // With an error_code, rename reports failure by value instead of throwing, so the temporary
    // file can be removed below.
    std::error_code ec;
    std::filesystem::rename(ResolveDiskPath(temp), ResolveDiskPath(target), ec);
    if (ec) {
        std::filesystem::remove(ResolveDiskPath(temp), ec);
        return 0;
    }
    return 1;
}

// Drops the pieces without asking IsInUse. The id, frameCount and useCount keep their values.
void AvatarImage::Free() {
    m_FrameInfo.clear();
    info.lineY.clear();
    info.lineX.clear();
    info.lineMid.clear();
    directions.clear();
}

// May be called again until it returns 1: pieces already dropped are null and no longer hold the
// picture back. Line points and direction records go on the first call, even when pieces remain.
int AvatarImage::TryFree() {
    info.lineY.clear();
    info.lineX.clear();
    info.lineMid.clear();
    directions.clear();
    bool kept = false;
    for (FrameInfo& f : m_FrameInfo) {
        if (IsInUse(f.piece.get())) kept = true;
        else f.piece.reset();
        if (IsInUse(f.second.get())) kept = true;
        else f.second.reset();
    }
    if (kept) return 0;
    m_FrameInfo.clear();
    return 1;
}

// Makes one point for each step begun within the width, all at y equal to info.height. Width 100
// with step 30 gives (100 + 29) / 30 = 4 points, for x 0, 30, 60 and 90.
void AvatarImage::MakeLine(int step) {
    if (step <= 0) return;
    info.lineStep = step;
    info.linePointCount = static_cast<int32_t>(std::clamp<int64_t>((int64_t{info.width} + step - 1) / step, 0, INT32_MAX));
    info.lineY.assign(static_cast<size_t>(info.linePointCount), info.height);
    info.lineX.clear();
    info.lineMid.clear();
}

void AvatarImage::SetLinePoint(int index, int y) {
    if (index >= 0 && index < static_cast<int>(info.lineY.size())) info.lineY[static_cast<size_t>(index)] = y;
}

// Joins the rectangles of frames that have a piece and stores the size in info, where MakeLine and
// HitLine use it. With no pieces, left and top come out as 999999 and the size as 0.
void AvatarImage::ComputeBounds(int* left, int* top, int* right, int* bottom) {
    int64_t l = 999999, t = 999999, r = -999999, b = -999999;
    for (const FrameInfo& f : m_FrameInfo) {
        if (!f.piece) continue;
        l = std::min<int64_t>(l, f.nLeft);
        t = std::min<int64_t>(t, f.nTop);
        r = std::max<int64_t>(r, int64_t{f.nLeft} + f.piece->width);
        b = std::max<int64_t>(b, int64_t{f.nTop} + f.piece->height);
    }
    r = std::min<int64_t>(r, INT32_MAX);
    b = std::min<int64_t>(b, INT32_MAX);
    // The part left of or above zero is cut off: a single 50-wide piece at nLeft -10 gives left 0,
    // right 40 and width 40.
    l = std::max<int64_t>(l, 0);
    t = std::max<int64_t>(t, 0);
    if (r < l) r = l;
    if (b < t) b = t;
    if (left) *left = static_cast<int>(l);
    if (top) *top = static_cast<int>(t);
    if (right) *right = static_cast<int>(r);
    if (bottom) *bottom = static_cast<int>(b);
    info.width = static_cast<int32_t>(r - l);
    info.height = static_cast<int32_t>(b - t);
}

// Finds the line point whose step holds x. The distance must be below the tolerance, so 5 accepts
// 0 to 4 pixels and 0 accepts nothing.
int AvatarImage::HitLine(int x, int y, int tolerance, bool force) const {
    if (info.lineStep <= 0) return -1;
    // force skips the width test, not the index test below. Division rounds toward zero, so with
    // step 30 an x of -10 gives index 0.
    if (!force && (x < 0 || x > info.width - 1)) return -1;
    const int index = x / info.lineStep;
    if (index < 0 || index >= static_cast<int>(info.lineY.size())) return -1;
    return std::llabs(int64_t{y} - info.lineY[static_cast<size_t>(index)]) < tolerance ? index : -1;
}

int AvatarImage::AddRef() {
    if (useCount == 0 && !Load()) return 0;
    return ++useCount;
}

// Stops at 0 and frees nothing itself. Once the count is 0, the next AddRef reads the file again.
int AvatarImage::Release() {
    if (useCount > 0) --useCount;
    return useCount;
}
