/*
 * Builds avatar pictures in memory, encodes them to bytes and loads those bytes into a second
 * AvatarImage, which must match the source. One layout is written field by field instead, which
 * pins the byte order apart from the encoder. Loading also cuts large object pictures into tiles
 * and refuses broken headers; it returns 1 for success and 0 for failure. Tests that touch the
 * disk first enter a temporary game folder, since the file path follows from the picture's id and
 * is relative. The last tests free pieces and edit the ground line in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/byte_reader.h"
#include "gfx/avatar_image.h"
#include "gfx/resource_id.h"
#include "tests/gfx/avatar_fixture.h"

namespace {

using gfxtest::MakeAvatar;
using gfxtest::SameImage;

// The top byte, 5, is the variant and the low half, 7, the number; the file name joins them as 07
// and 05.
constexpr uint32_t kNpc = 0x05C80007;     // avatar\npc\npc0705.gsn
constexpr uint32_t kObject = 0x01030020;  // a bush of region 1

// Compares a, the source, with b, the picture read back, and checks version-dependent fields only
// from the version that stores them. The counts are asserted first because the loop indexes b's
// frames by a's count. A failed assert leaves just this helper; the calling test goes on.
void ExpectSameFrames(const AvatarImage& a, const AvatarImage& b, int32_t version) {
    ASSERT_EQ(a.frameCount, b.frameCount);
    ASSERT_EQ(a.directionCount, b.directionCount);
    EXPECT_EQ(a.framesPerDirection, b.framesPerDirection);
    EXPECT_EQ(a.info.width, b.info.width);
    EXPECT_EQ(a.info.height, b.info.height);
    EXPECT_EQ(a.info.anchorX, b.info.anchorX);
    EXPECT_EQ(a.info.anchorY, b.info.anchorY);
    EXPECT_EQ(a.info.lineStep, b.info.lineStep);
    EXPECT_EQ(a.info.lineY, b.info.lineY);
    for (int i = 0; i < a.frameCount; ++i) {
        const FrameInfo& x = a.m_FrameInfo[size_t(i)];
        const FrameInfo& y = b.m_FrameInfo[size_t(i)];
        EXPECT_EQ(x.nLeft, y.nLeft);
        EXPECT_EQ(x.nTop, y.nTop);
        EXPECT_TRUE(SameImage(x.piece.get(), y.piece.get())) << i;
        if (version >= 0x10001) {
            EXPECT_EQ(x.mode, y.mode);
        }
        if (version >= 0x10002) {
            EXPECT_EQ(x.anchorX, y.anchorX);
            EXPECT_EQ(x.anchorY, y.anchorY);
            EXPECT_EQ(x.extra, y.extra);
            EXPECT_EQ(x.secondAnchorX, y.secondAnchorX);
            EXPECT_TRUE(SameImage(x.second.get(), y.second.get()));
            // Before 0x10005 a frame stores at most four hotspots. With pointCount 6, version
            // 0x10004 compares hotspots 0 to 3 and version 0x10005 compares 0 to 5.
            const int stored = version >= 0x10005 ? a.pointCount : std::min(a.pointCount, 4);
            for (int k = 0; k < stored; ++k) {
                EXPECT_EQ(x.hotspots[k].x, y.hotspots[k].x) << "frame " << i << " hotspot " << k;
                EXPECT_EQ(x.hotspots[k].y, y.hotspots[k].y);
            }
        }
    }
}

// Every version the writer knows reads back field for field.
TEST(AvatarImageFile, EveryVersionRoundTrips) {
    for (int32_t version = 0x10000; version <= 0x10005; ++version) {
        SCOPED_TRACE(version);
        auto a = MakeAvatar(kNpc, 2, 3, 5, 4);
        a->optionFlag = 1;
        a->pointCount = 6;
        a->secondImageFlag = 1;
        for (int i = 0; i < a->frameCount; ++i) {
            FrameInfo& f = a->m_FrameInfo[size_t(i)];
            f.mode = i % 2;
            f.extra = 40 + i;
            f.secondAnchorX = 2;
            f.secondAnchorY = 1;
            f.second = MakeImage(2, 2, kImage4444);
            Pixel16(f.second.get(), 1, 1) = uint16_t(0xF00F + i);
            for (int k = 0; k < 6; ++k) f.hotspots[k] = {k + i, -k};
        }
        // The 3 has to agree with framesPerDirection; 7 and 8 are nonzero so that a value which
        // was not stored shows up as 0 after loading.
        a->directions[1] = {3, 7, 8};
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(a->Encode(version, 0, bytes));
        AvatarImage b(kNpc);
        ASSERT_EQ(b.LoadBytes(bytes), 1);
        EXPECT_EQ(b.version, version);
        EXPECT_EQ(b.id, kNpc);
        ExpectSameFrames(*a, b, version);
        if (version >= 0x10002) {
            EXPECT_EQ(b.pointCount, 6);
            EXPECT_EQ(b.secondImageFlag, 1);
            EXPECT_TRUE(b.playerPart);  // npc number 705 / 100 = 7 is a body number
        } else {
            // These fields are not stored before 0x10002, so they read back as zero, even anchorX,
            // which MakeAvatar set to 3.
            EXPECT_EQ(b.pointCount, 0);
            EXPECT_FALSE(b.playerPart);
            EXPECT_EQ(b.m_FrameInfo[1].anchorX, 0);
        }
        // The member a is stored from 0x10001 on, while the frame count of a direction must come
        // out right in the oldest version too.
        EXPECT_EQ(b.directions[1].a, version >= 0x10001 ? 7 : 0);
        EXPECT_EQ(b.directions[1].frames, 3);
    }
}

// Encode is asked for 0x10002 but writes 0x10005 as soon as the picture has picture points, so the
// points survive whatever version the caller names.
TEST(AvatarImageFile, PicturePointsForceTheLastVersion) {
    auto a = MakeAvatar(kNpc, 1, 1, 2, 2);
    a->pictPointCount = 2;
    a->pictPoints[1] = {9, 10};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(a->Encode(0x10002, 0, bytes));
    AvatarImage b(kNpc);
    ASSERT_EQ(b.LoadBytes(bytes), 1);
    EXPECT_EQ(b.version, 0x10005);
    EXPECT_EQ(b.pictPointCount, 2);
    EXPECT_EQ(b.pictPoints[1].x, 9);
}

// The 2D display's surface saver writes a 24-byte header and one 4-4-4-4 frame.
TEST(AvatarImageFile, ReadsTheSurfaceSaverLayout) {
    ByteWriter w;
    w.U32(kAvatarMagic);
    w.U32(kAvatarTag);
    w.I32(0x10001);
    // The header size counts from the magic: six 32-bit fields up to the direction count make 6 *
    // 4 = 24 bytes.
    w.I32(24);
    w.I32(1);
    w.I32(1);
    // In order: width 3, height 2, anchor 1 and 1, line step 16, one ground-line point, and that
    // point's value 0. The number of values after the count has to equal the count, or all later
    // fields shift.
    for (int v : {3, 2, 1, 1, 16, 1, 0}) w.I32(v);
    w.I32(0);  // nLeft
    w.I32(0);  // nTop
    w.I32(0);  // mode
    for (int v : {3, 2, 6, 1}) w.I32(v);
    // The rows follow each other without padding, so pixel (2, 1) is entry 1 * 3 + 2 = 5 and reads
    // 0xF005.
    for (int i = 0; i < 6; ++i) w.U16(uint16_t(0xF000 + i));
    for (int v : {1, 0, 0}) w.I32(v);
    AvatarImage a(0x00C90001);
    ASSERT_EQ(a.LoadBytes(w.Buffer()), 1);
    EXPECT_EQ(a.frameCount, 1);
    EXPECT_EQ(a.info.width, 3);
    EXPECT_EQ(a.info.anchorX, 1);
    ASSERT_TRUE(a.m_FrameInfo[0].piece);
    EXPECT_EQ(Pixel16(a.m_FrameInfo[0].piece.get(), 2, 1), 0xF005);
    EXPECT_EQ(a.directions[0].frames, 1);
}

// The columns and rows are the tile grid expected after loading; 1 by 1 means the picture stays
// whole.
struct SplitCase {
    int width, height, columns, rows;
    uint32_t id;
};

TEST(AvatarImageFile, LargeObjectPicturesAreCutIntoTiles) {
    const SplitCase cases[] = {
        {600, 300, 3, 2, kObject},
        {257, 257, 1, 1, kObject},   // not split
        {258, 10, 2, 1, kObject},
        {513, 20, 3, 1, kObject},    // the last pixel column keeps a tile of its own
        {600, 300, 1, 1, 0x012F0001},  // clouds stay whole
        {600, 300, 1, 1, 0x00C90001},  // magic stays whole
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " id " << std::hex << c.id);
        auto a = MakeAvatar(c.id, 1, 1, c.width, c.height, kImage8888);
        // A position other than zero shows that tile offsets are added to the frame's own position
        // and do not replace it.
        a->m_FrameInfo[0].nLeft = -10;
        a->m_FrameInfo[0].nTop = -20;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(a->Encode(0x10005, 0, bytes));
        AvatarImage b(c.id);
        ASSERT_EQ(b.LoadBytes(bytes), 1);
        ASSERT_EQ(b.frameCount, c.columns * c.rows);
        EXPECT_EQ(b.framesPerDirection, b.frameCount);
        if (c.columns * c.rows == 1) {
            EXPECT_TRUE(SameImage(b.m_FrameInfo[0].piece.get(), a->m_FrameInfo[0].piece.get()));
            continue;
        }
        const Image* src = a->m_FrameInfo[0].piece.get();
        int64_t pixels = 0;
        // Tiles are stored row by row. For 600x300, tile 5 is row 1, column 2: it sits at -10 +
        // 512 = 502 and -20 + 256 = 236, and holds the remaining 88x44 pixels.
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col) {
                const FrameInfo& t = b.m_FrameInfo[size_t(r * c.columns + col)];
                EXPECT_EQ(t.mode, kAvatarFrameModeTile);
                EXPECT_EQ(t.nLeft, -10 + 256 * col);
                EXPECT_EQ(t.nTop, -20 + 256 * r);
                ASSERT_TRUE(t.piece);
                EXPECT_EQ(t.piece->width, std::min(256, c.width - 256 * col));
                EXPECT_EQ(t.piece->height, std::min(256, c.height - 256 * r));
                for (int y = 0; y < t.piece->height; ++y)
                    for (int x = 0; x < t.piece->width; ++x)
                        ASSERT_EQ(Pixel32(t.piece.get(), x, y), Pixel32(src, 256 * col + x, 256 * r + y));
                pixels += int64_t(t.piece->width) * t.piece->height;
            }
        EXPECT_EQ(pixels, int64_t(c.width) * c.height);  // exact tiles, nothing lost
    }
}

TEST(AvatarImageFile, HostileHeadersAreRefused) {
    auto a = MakeAvatar(kNpc, 2, 2, 3, 3);
    std::vector<uint8_t> good;
    ASSERT_TRUE(a->Encode(0x10005, 0, good));
    // Each call changes one field in a fresh copy of the good bytes, so a refusal can come only
    // from that field.
    auto patched = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        bytes::StoreLe32(b.data() + at, uint32_t(v));
        return b;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        patched(0, 0x12345678),   // magic
        patched(4, 0x45534954),   // tag
        patched(12, 1 << 30),     // header size beyond the file
        patched(12, 8),           // header size inside the known fields
        patched(16, 1 << 28),     // frame count beyond the bytes left
        patched(16, -1),
        patched(20, 5),           // more directions than frames
        patched(56, 1 << 29),     // ground-line count beyond the bytes left
        std::vector<uint8_t>(good.begin(), good.end() - 13),  // cut short
        std::vector<uint8_t>(good.begin(), good.begin() + 20),
    };
    // Extreme sizes and positions on an object picture load without overflow.
    {
        auto o = MakeAvatar(kObject, 1, 1, 3, 3);
        o->info.width = INT32_MIN;
        o->info.height = 600;
        o->m_FrameInfo[0].nLeft = INT32_MAX;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(o->Encode(0x10005, 0, bytes));
        AvatarImage b(kObject);
        EXPECT_EQ(b.LoadBytes(bytes), 0);  // no columns to cut into
        // The tile grid comes from the size in the info, not from the 3x3 piece: 300x600 gives 2
        // columns and 3 rows, hence 6 frames.
        o->info.width = 300;
        ASSERT_TRUE(o->Encode(0x10005, 0, bytes));
        AvatarImage c(kObject);
        ASSERT_EQ(c.LoadBytes(bytes), 1);
        EXPECT_EQ(c.frameCount, 6);
        // The second tile lies 256 to the right of INT32_MAX, and the sum wraps round to INT32_MIN
        // + 255.
        EXPECT_EQ(c.m_FrameInfo[1].nLeft, INT32_MIN + 255);  // wrapped, not overflowed
    }
    for (size_t i = 0; i < bad.size(); ++i) {
        AvatarImage b(kNpc);
        EXPECT_EQ(b.LoadBytes(bad[i]), 0) << i;
        EXPECT_EQ(b.id, 0u) << i;
    }
}

TEST(AvatarImageFile, SaveReplacesThroughATemporaryFileAndKeepsEqualFiles) {
    gfxtest::InGameDir game;
    auto a = MakeAvatar(kNpc, 1, 2, 4, 4);
    ASSERT_EQ(a->Save(0x10005), 1);
    const std::filesystem::path file = game.dir() / "avatar/npc/npc0705.gsn";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(game.dir() / "avatar/npc/npc0705.gsn.tmp"));
    // The same bytes again: the file is not touched (its old time stays).
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // An hour-old time makes a rewrite visible even where the file system keeps coarse times.
    std::filesystem::last_write_time(file, old);
    ASSERT_EQ(a->Save(0x10005), 1);
    EXPECT_EQ(std::filesystem::last_write_time(file), old);
    // Different bytes replace it.
    a->info.anchorX = 77;
    ASSERT_EQ(a->Save(0x10005), 1);
    EXPECT_NE(std::filesystem::last_write_time(file), old);
    AvatarImage b(kNpc);
    ASSERT_EQ(b.Load(), 1);
    EXPECT_EQ(b.info.anchorX, 77);
    EXPECT_EQ(std::string(b.path), "avatar\\npc\\npc0705.gsn");
    // One direction alone goes to the id whose variant is the direction.
    auto d = MakeAvatar(0x00C90003, 3, 2, 2, 2);
    // The direction argument counts from 1, and leaving it out saves the whole picture. Direction
    // 2 of three with 2 frames each is therefore frames 2 and 3, and it goes to variant 2 of the
    // id. Direction 4 does not exist, so that save fails.
    ASSERT_EQ(d->Save(0x10005, 2), 1);
    AvatarImage two(0x02C90003);
    ASSERT_EQ(two.Load(), 1);
    EXPECT_EQ(two.frameCount, 2);
    EXPECT_EQ(two.directionCount, 1);
    EXPECT_EQ(two.m_FrameInfo[0].nLeft, 2);  // frame 2 of the picture
    EXPECT_EQ(d->Save(0x10005, 4), 0);
}

TEST(AvatarImageFile, MissingFileClearsTheId) {
    gfxtest::InGameDir game;
    AvatarImage a(kNpc);
    EXPECT_EQ(a.Load(), 0);
    EXPECT_EQ(a.id, 0u);
    // A failed load clears the id, and a picture without an id takes no references.
    EXPECT_EQ(a.AddRef(), 0);
    EXPECT_EQ(a.useCount, 0);
}

TEST(AvatarImage, TryFreeKeepsPiecesInUse) {
    auto a = MakeAvatar(kNpc, 1, 3, 2, 2);
    // A nonzero reserved marks a piece as in use. TryFree drops the other pieces but keeps all
    // three frame slots, so the kept piece stays at index 1; it returns 1 only once nothing is
    // left. The ground line goes at the first try already.
    a->m_FrameInfo[1].piece->reserved = 1;
    EXPECT_EQ(a->TryFree(), 0);
    ASSERT_EQ(a->m_FrameInfo.size(), 3u);
    EXPECT_FALSE(a->m_FrameInfo[0].piece);
    EXPECT_TRUE(a->m_FrameInfo[1].piece);
    EXPECT_TRUE(a->info.lineY.empty());
    a->m_FrameInfo[1].piece->reserved = 0;
    EXPECT_EQ(a->TryFree(), 1);
    EXPECT_TRUE(a->m_FrameInfo.empty());
}

TEST(AvatarImage, GroundLineEditing) {
    auto a = MakeAvatar(kNpc, 1, 1, 50, 30);
    // A width of 50 with a step of 16 needs four points, at x 0, 16, 32 and 48, each starting at
    // the picture's height, 30.
    a->MakeLine(16);
    EXPECT_EQ(a->info.linePointCount, 4);
    EXPECT_EQ(a->info.lineY, (std::vector<int32_t>{30, 30, 30, 30}));
    a->SetLinePoint(2, 10);
    // Index 9 is past the four points, and the call has to cope with that.
    a->SetLinePoint(9, 10);
    // x 33 belongs to point 2, now at y 10. y 12 is 2 away and within the reach of 3, y 14 is 4
    // away and misses, and x 60 lies outside the picture.
    EXPECT_EQ(a->HitLine(33, 12, 3, false), 2);
    EXPECT_EQ(a->HitLine(33, 14, 3, false), -1);
    EXPECT_EQ(a->HitLine(60, 30, 3, false), -1);
    int l, t, r, b;
    a->ComputeBounds(&l, &t, &r, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 50);
    EXPECT_EQ(b, 30);
    // A fresh header carries the newest version at offset 8, its own size of 36 at offset 12 and
    // no frames at offset 16.
    uint8_t h[kAvatarHeaderSize];
    InitAvatarHeader(h);
    EXPECT_EQ(bytes::LoadLe32(h + 8), 0x10005u);
    EXPECT_EQ(bytes::LoadLe32(h + 12), 36u);
    EXPECT_EQ(bytes::LoadLe32(h + 16), 0u);
}

}  // namespace
