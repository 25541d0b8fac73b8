// Loading map files of every version, their sections and their failures.
#include <cstring>

#include "core/byte_reader.h"
#include "gfx/avatar_loader.h"
#include "gfx/image_surface.h"
#include "tests/gfx/map/map_fixture.h"

namespace {

using maptest::MapTest;
using maptest::OpenMask;
using maptest::SolidPicture;

// Owns the two pictures that FullMap puts into its sources as raw pointers, so an instance has to
// outlive the WriteMapFile call. The sizes differ so a loaded width tells which picture arrived: 8
// for a, 4 for b.
struct Pictures {
    ImagePtr a = SolidPicture(8, 6, 0x801F);
    ImagePtr b = SolidPicture(4, 4, 0xFC00);
};

// Sets left and top apart from the anchor, so a test can tell a placement read from the file from
// one that is missing: anchor 100, 200 gives left 90, top 180.
MapAnimRecord Anim(int id, int x, int y) {
    MapAnimRecord r;
    r.resourceId = id;
    r.anchorX = x;
    r.anchorY = y;
    r.elevation = 3;
    r.order = 9;
    r.frameTime = -2;  // 65534 as unsigned
    r.left = x - 10;
    r.top = y - 20;
    r.width = 30;
    r.height = 40;
    r.frameCount = 4;
    return r;
}

MapArea Area(int x, const char* name) {
    MapArea a;
    a.x = x;
    a.y = 2;
    a.width = 30;
    a.height = 40;
    // Copies at most one byte less than the field holds, so a long name is cut and the last byte
    // keeps the value MapArea gave it.
    std::strncpy(a.name, name, sizeof a.name - 1);
    return a;
}

// A map of the given version with every section that version can carry.
MapSource FullMap(uint32_t version, const Pictures& pics, ColourFieldLayer* field = nullptr) {
    MapSource m;
    m.version = version;
    m.width = 640;
    m.height = 480;
    // Distinct values, 100 to 104, so that reading index 4 back as 104 shows both that the block
    // was read and that its order held.
    for (int i = 0; i < 5; ++i) m.kept[i] = 100 + i;
    m.tileDataSet = 0;
    m.flags = kMapHasMask | kMapHasBackground | kMapHasReserved;
    m.inlineMask = OpenMask(64, 48);
    // This one blocked cell marks the inline mask. Companion masks leave cell 5 open, so its value
    // after a load tells which of the two was used.
    m.inlineMask.cells[5] = 0x80;
    // A 20 x 10 area in cells of 16 x 8 needs 2 columns and 2 rows, since partial cells count. The
    // third entry is null and becomes row 1, column 0, the empty cell that
    // EveryVersionLoadsItsSections looks for.
    m.background = {20, 10, 16, 8, 7, 8, {pics.a.get(), pics.b.get(), nullptr, pics.a.get()}};
    MapPictureSource p;
    p.x = 1;
    p.y = 2;
    p.width = 8;
    p.height = 6;
    p.sequenceValue = 5;
    // The sequence is longer than the frame list on purpose: 3 steps over 2 frames, so a length
    // mixed up with the frame count shows.
    p.sequence = {0, 1, 0};
    for (int i = 0; i < 5; ++i) p.extra[i] = 50 + i;
    p.frames = {{3, 4, pics.a.get()}, {5, 6, pics.b.get()}};
    // Three equal picture objects. They come first in the loaded object list, at indexes 0 to 2,
    // and the animated objects follow from index 3.
    m.pictures = {p, p, p};
    // These limits overlap with the ones below: version 0x20000 still gets the inline regions and
    // already gets sounds.
    if (version < 0x20001) {
        m.flags |= kMapHasInlineRegions;
        m.inlineRegionCount = 2;
    }
    // Resource 7 appears twice, yet three records are expected back: the list is not reduced to
    // distinct resources.
    if (version >= 0x10009) m.pieceAnims = {Anim(7, 1, 1), Anim(8, 2, 2), Anim(7, 3, 3)};
    // The split has to lie between 0 and the number of piece animations. With three records, 4 and
    // -1 are refused in InflatedCountsAndOffsetsFailAndClear.
    if (version >= 0x20004) m.pieceSplit = 1;
    if (version >= 0x10002) {
        m.flags |= kMapHasAnimObjects;
        m.anims = {Anim(0x2E0001, 100, 200), Anim(0x2E0002, 300, 250)};
    }
    // Without a field the flag stays off too, so the section is left out as a whole. The source
    // keeps just the pointer; the caller's field has to live until the map is written.
    if (version >= 0x20006 && field) {
        m.flags |= kMapHasColourField;
        m.colourField = field;
    }
    m.flags |= kMapHasGround;
    if (version < 0x20006) {
        m.legacyTiles.columns = 3;
        m.legacyTiles.rows = 2;
        // Twelve bytes for each cell: 3 x 2 x 12 = 72 bytes, which load as 6 cells.
        m.legacyTiles.cells.assign(3 * 2 * 12, 1);
    } else {
        // Tiles and variants belong to vertices, 6 x 5 = 30, while attributes belong to the cells
        // between them, 5 x 4 = 20. Change the vertex counts and all three sizes have to follow.
        m.tileGrid.vertexColumns = 6;
        m.tileGrid.vertexRows = 5;
        m.tileGrid.tiles.assign(30, 1);
        m.tileGrid.variants.assign(30, 0);
        m.tileGrid.attributes.assign(20, 2);
        // The set has to exist on disk under this name; MapTest::SetUp writes it before each test.
        m.tileGrid.setName = "grass";
    }
    if (version >= 0x10004) {
        m.flags |= kMapHasClouds | kMapHasAreas;
        m.cloud.backdrop = 0xFF102030;
        m.cloud.pictureSet = 1;
        m.cloud.spacing = 400;
        m.areas = {Area(1, "东门"), Area(2, "west")};
    }
    if (version >= 0x20000) {
        m.flags |= kMapHasSounds;
        m.sounds = {{1, 2, 300, 100, 0, 77}};
    }
    if (version >= 0x20005) {
        m.flags |= kMapHasGradients;
        GradientRecord g;
        g.x = 10;
        g.width = 1000;
        g.height = 300;
        g.first = 0xFF000000;
        g.second = 0xFFFFFFFF;
        m.gradients.push_back(g);
    }
    return m;
}

// Loads written maps through one GameMapMgr per test, so repeated loads within a test also show
// that nothing of the previous map stays behind. loader_ is declared before map_ because map_
// takes its address and has to be destroyed first.
class MapFileTest : public MapTest {
protected:
    // The mask has 64 x 48 cells of 10 pixels, which covers the 640 x 480 map of FullMap. With
    // mask false nothing is written and nothing is removed, so a companion from an earlier call
    // stays.
    void PutCompanions(const std::string& name, bool mask = true) {
        if (mask) Put(name + ".msk", WriteMaskFile(OpenMask(64, 48)));
    }
    // The state expected after a failed load. GetInfo still has to return a block here, with its
    // counts at zero, as it is read without a null check.
    void ExpectCleared() {
        EXPECT_EQ(map_.GetMask(), nullptr);
        EXPECT_EQ(map_.GetWalkPyramid(), nullptr);
        const MapInfo* info = map_.GetInfo();
        EXPECT_EQ(info->objectCount, 0);
        EXPECT_EQ(info->areaCount, 0);
        EXPECT_EQ(info->soundCount, 0);
        EXPECT_EQ(info->areas, nullptr);
        EXPECT_EQ(map_.PieceAnims().size(), 0u);
        EXPECT_EQ(map_.Gradients().Count(), 0u);
    }
    AvatarLoader loader_{false};
    GameMapMgr map_{&loader_, 1};
    Pictures pics_;
};

TEST_F(MapFileTest, EveryVersionLoadsItsSections) {
    // Keep the versions ascending. Every round writes to the same name, and m.msk first appears at
    // 0x20000; an older version placed after that would pick up the companion and lose the blocked
    // cell 5 of its inline mask.
    const uint32_t versions[] = {0x10001, 0x10005, 0x10008, 0x10009, 0x20000, 0x20001,
                                 0x20002, 0x20004, 0x20005, 0x20006, 0x20007};
    for (uint32_t v : versions) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        ColourFieldLayer field;
        ASSERT_EQ(field.Create(0, 0, 640, 480, 64, 64), 0);
        MapSource source = FullMap(v, pics_, &field);
        // The usual header is 108 bytes, so 12 more give 120. The sections are found only if the
        // loader does not rely on a fixed header size.
        if (v == 0x10008) source.headerPadding = 12;  // a 120-byte header
        Put("m.gsm", WriteMapFile(source));
        PutCompanions("m", v >= 0x20000);
        ASSERT_EQ(map_.Load("m"), 1);
        const MapInfo* info = map_.GetInfo();
        EXPECT_EQ(info->width, 640);
        EXPECT_EQ(info->height, 480);
        EXPECT_EQ(map_.Version(), v);
        const int anims = v >= 0x10002 ? 2 : 0;
        // The three pictures are in every version; the two animated objects join them from
        // 0x10002.
        EXPECT_EQ(info->objectCount, 3 + anims);
        ASSERT_NE(map_.GetMask(), nullptr);
        EXPECT_EQ(map_.GetMask()->columns, 64);
        // Before 0x20000 the inline mask is used (cell 5 blocked there only).
        EXPECT_EQ(map_.GetMask()->cells[5], v < 0x20000 ? 0x80 : 0);
        EXPECT_EQ(map_.KeptValues()[4], v >= 0x10003 ? 104 : 0);
        EXPECT_EQ(map_.PieceAnims().size(), v >= 0x10009 ? 3u : 0u);
        EXPECT_EQ(map_.PieceSplit(), v >= 0x20004 ? 1 : 0);
        EXPECT_EQ(info->areaCount, v >= 0x10004 ? 2 : 0);
        if (v >= 0x10004) {
            EXPECT_STREQ(info->areas[0].name, "东门");
            EXPECT_EQ(info->areas[1].x, 2);
            EXPECT_EQ(map_.CloudBlock().spacing, 400);
            EXPECT_TRUE(info->stateFlags & kMapInfoClouds);
        }
        EXPECT_EQ(info->soundCount, v >= 0x20000 ? 1 : 0);
        EXPECT_EQ(map_.Gradients().Count(), v >= 0x20005 ? 1u : 0u);
        if (v >= 0x20006) {
            ASSERT_NE(map_.TileGrid(), nullptr);
            EXPECT_EQ(map_.TileGrid()->setName, "grass");
            EXPECT_EQ(map_.TileGrid()->attributes.size(), 20u);
            ASSERT_NE(map_.ColourField(), nullptr);
        } else {
            ASSERT_NE(map_.LegacyTiles(), nullptr);
            EXPECT_EQ(map_.LegacyTiles()->cells.size(), 6u);
        }
        EXPECT_EQ(map_.Background()->columns, 2);
        EXPECT_EQ(map_.Background()->rows, 2);
        EXPECT_EQ(map_.Background()->cells[1][0].image, nullptr);
    }
}

TEST_F(MapFileTest, OldAnimatedObjectsHaveNoPlacementInTheFile) {
    MapSource source = FullMap(0x10005, pics_);
    source.anims[0].left = 999;  // not written before 0x10006
    Put("m.gsm", WriteMapFile(source));
    ASSERT_EQ(map_.Load("m"), 1);
    ASSERT_EQ(map_.AnimObjects().size(), 2u);
    // No avatar is written for this resource, so there is no picture to derive a placement from:
    // left stays 0 and the load still succeeds. The 999 would appear here if the field had been
    // written and read.
    EXPECT_EQ(map_.AnimObjects()[0].record.left, 0);
    EXPECT_EQ(map_.AnimObjects()[1].record.anchorX, 300);
}

TEST_F(MapFileTest, MaskFileRules) {
    // From 0x20000 the companion must load.
    Put("a.gsm", WriteMapFile(FullMap(0x20000, pics_)));
    EXPECT_EQ(map_.Load("a"), 0);
    ExpectCleared();
    // Before, a companion replaces the inline block, which is skipped.
    Put("b.gsm", WriteMapFile(FullMap(0x10008, pics_)));
    // Blocks cell 7 in place of cell 5, so the two checks below show that the companion was taken
    // whole and not merged with the inline mask.
    MapMask companion = OpenMask(64, 48);
    companion.cells[7] = 0x20;
    Put("b.msk", WriteMaskFile(companion));
    ASSERT_EQ(map_.Load("b"), 1);
    EXPECT_EQ(map_.GetMask()->cells[5], 0);
    EXPECT_EQ(map_.GetMask()->cells[7], 0x20);
    // A mask file of an old version or with cell size 0 does not load.
    Put("a.msk", WriteMaskFile(OpenMask(4, 4), 0x10007));
    EXPECT_EQ(map_.Load("a"), 0);
    Put("a.msk", WriteMaskFile(OpenMask(4, 4, 0)));
    EXPECT_EQ(map_.Load("a"), 0);
    EXPECT_NE(Log().find("walk mask"), std::string::npos);
    // The counterpart to the two failures: same 4 x 4 size, but a current version and a real cell
    // size. It also shows that a mask need not cover the whole map.
    Put("a.msk", WriteMaskFile(OpenMask(4, 4)));
    EXPECT_EQ(map_.Load("a"), 1);
}

TEST_F(MapFileTest, MaskBlockSizesAreCheckedIn64Bits) {
    MapMask huge;
    huge.columns = 0x10000;
    huge.rows = 0x10001;  // 2^32 + 2^16 cells: wraps to 65536 in 32 bits
    huge.cellWidth = huge.cellHeight = 1;
    std::vector<uint8_t> bytes = WriteMaskFile(huge);
    // Supplies just the 65536 bytes that a wrapped 32-bit product would ask for. Without them the
    // read would fail for lack of data and prove nothing about the size check.
    bytes.resize(bytes.size() + 65536, 0);
    ByteReader in(bytes.data(), bytes.size());
    MapMask out;
    EXPECT_FALSE(ReadMaskFile(in, out, "huge"));
    EXPECT_TRUE(out.cells.empty());
}

TEST_F(MapFileTest, SmallMapHidesAreasAndSetsScales) {
    Put("m.gsm", WriteMapFile(FullMap(0x20006, pics_)));
    PutCompanions("m");
    ImagePtr pic = SolidPicture(100, 60, 0x83E0);
    // A 100 x 60 picture cut at 64 x 64 gives two cells, 64 and 36 pixels wide, in one row. The
    // source below borrows their pointers, so cells has to stay alive while it is written.
    std::vector<ImagePtr> cells = CutPicture(pic.get(), 64, 64);
    SmallMapSource s{0x20003, 320, 240, 100, 60, 64, 64, {cells[0].get(), cells[1].get()}};
    Put("m.smp", WriteSmallMapFile(s));
    ASSERT_EQ(map_.Load("m"), 1);
    const MapInfo* info = map_.GetInfo();
    EXPECT_TRUE(map_.HasDetailedSmallMap());
    EXPECT_TRUE(info->stateFlags & kMapInfoSmallMap);
    // Map width over small map width: 640 / 320 = 2.
    EXPECT_FLOAT_EQ(info->smallMapScaleX, 2.0f);
    EXPECT_EQ(info->areaCount, 0);
    // The areas are still loaded; a detailed small map just takes them out of the count that
    // GetInfo reports.
    EXPECT_EQ(map_.Areas().size(), 2u);
    // A plain small map keeps the areas; one of width 0 clears the flag.
    s.version = 0x20002;
    Put("m.smp", WriteSmallMapFile(s));
    ASSERT_EQ(map_.Load("m"), 1);
    EXPECT_FALSE(map_.HasDetailedSmallMap());
    EXPECT_EQ(map_.GetInfo()->areaCount, 2);
    s.mapWidth = 0;
    Put("m.smp", WriteSmallMapFile(s));
    ASSERT_EQ(map_.Load("m"), 1);
    EXPECT_FALSE(map_.GetInfo()->stateFlags & kMapInfoSmallMap);
    // Wrong texts or a cell size of 0: no small map, the map still loads.
    s.cellWidth = 0;
    // Restores the width so that the cell size is the one thing wrong with this file.
    s.mapWidth = 320;
    Put("m.smp", WriteSmallMapFile(s));
    ASSERT_EQ(map_.Load("m"), 1);
    EXPECT_EQ(map_.GetSmallMap(), nullptr);
    std::vector<uint8_t> bad = WriteSmallMapFile(s);
    bad[0] = 'X';
    Put("m.smp", bad);
    ASSERT_EQ(map_.Load("m"), 1);
    EXPECT_EQ(map_.GetSmallMap(), nullptr);
    EXPECT_FALSE(map_.GetInfo()->stateFlags & kMapInfoSmallMap);
}

TEST_F(MapFileTest, EveryTruncationFailsAndClears) {
    ColourFieldLayer field;
    ASSERT_EQ(field.Create(0, 0, 640, 480, 64, 64), 0);
    const std::vector<uint8_t> full = WriteMapFile(FullMap(0x20006, pics_, &field));
    PutCompanions("t");
    Put("t.gsm", full);
    // The complete file has to load first, or the failures below would say nothing about the cuts.
    ASSERT_EQ(map_.Load("t"), 1);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        // The name still matters when loading from memory: it leads to the companion t.msk, which
        // this version needs. Under a name without one, each cut would fail for the wrong reason.
        ASSERT_EQ(map_.LoadBytes(std::vector<uint8_t>(full.begin(), full.begin() + long(cut)), "map\\t"), 0)
            << "cut at " << cut;
        // Samples the cleared state at cuts 0, 97, 194 and so on. Cut 0 comes right after a
        // successful load, so it checks that a full map is dropped.
        if (cut % 97 == 0) ExpectCleared();
    }
    ExpectCleared();
}

TEST_F(MapFileTest, InflatedCountsAndOffsetsFailAndClear) {
    ColourFieldLayer field;
    ASSERT_EQ(field.Create(0, 0, 640, 480, 64, 64), 0);
    // A map with one section at a time, so each count sits at a known place
    // (the header of 0x20006 is 108 bytes; the piece count and split follow).
    struct Case {
        const char* what;
        uint32_t flags;
        // Byte offset of a little-endian int in the written file. Example: past the header, the
        // count and split (8 bytes) and three piece records of 56 bytes, the sounds count is at
        // 108 + 8 + 168 = 284.
        size_t at;
        int32_t value;
    };
    const size_t body = 108;
    const Case cases[] = {
        {"body offset", 0, 60, 0x7FFFFFF0},
        {"picture count", 0, 76, 0x00FFFFFF},
        {"animated count", kMapHasAnimObjects, 80, 0x00FFFFFF},
        {"piece animations", 0, body, 0x00FFFFFF},
        {"split above count", 0, body + 4, 4},
        {"negative split", 0, body + 4, -1},
        {"areas", kMapHasAreas, body + 8 + 3 * 56 + 8, 0x00FFFFFF},
        {"sounds", kMapHasSounds, body + 8 + 3 * 56, 0x00FFFFFF},
        {"gradients", kMapHasGradients, body + 8 + 3 * 56, 0x00FFFFFF},
        {"background cells", kMapHasBackground, body + 8, 1},
        {"colour chunk", kMapHasColourField, body + 8 + 3 * 56 + 8 + 44, 0x7FFFFFF0},
        {"colour columns", kMapHasColourField, body + 8 + 3 * 56 + 8 + 28, 0x7FFFFFF0},
        {"tile chunk", kMapHasGround, body + 8 + 3 * 56 + 8 + 36, 0x7FFFFFF0},
        {"tile columns", kMapHasGround, body + 8 + 3 * 56 + 8 + 28, 0x3FFFFFFF},
        {"attribute chunk", kMapHasGround, body + 8 + 3 * 56 + 8 + 40, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapSource m = FullMap(0x20006, pics_, &field);
        // Replaces the whole flag set, which also drops kMapHasMask; that is why this version
        // loads here without a companion file.
        m.flags = c.flags;
        m.pictures.clear();
        if (!(c.flags & kMapHasAnimObjects)) m.anims.clear();
        // The background block comes straight after the count and split once there are no piece
        // records, at 108 + 8 = 116. The split has to go to 0 as well, since 1 would exceed an
        // empty list.
        if (c.flags == kMapHasBackground) {
            m.pieceAnims.clear();
            m.pieceSplit = 0;
        }
        std::vector<uint8_t> bytes = WriteMapFile(m);
        Put("c.gsm", bytes);
        // Proves the unchanged file loads, so the later failure comes from the four bytes replaced
        // below. It also leaves a loaded map for the failing load to clear.
        ASSERT_EQ(map_.Load("c"), 1);
        // Stops the test before the store could write past the end of the buffer if an offset no
        // longer fits the file layout.
        ASSERT_LE(c.at + 4, bytes.size());
        bytes::StoreLe32(bytes.data() + c.at, static_cast<uint32_t>(c.value));
        Put("c.gsm", bytes);
        EXPECT_EQ(map_.Load("c"), 0);
        ExpectCleared();
    }
}

TEST_F(MapFileTest, BadPieceRecordFailsTheLoad) {
    MapSource m = FullMap(0x10008, pics_);
    std::vector<uint8_t> bytes = WriteMapFile(m);
    Put("p.gsm", bytes);
    ASSERT_EQ(map_.Load("p"), 1);
    // The background grid's first piece follows the inline mask and six ints.
    const size_t piece = 108 + 16 + 64 * 48 + 24;
    // Confirms that the offset hits the width of picture a before it is overwritten; a layout
    // change then fails here and not in some unrelated field.
    ASSERT_EQ(bytes::LoadLeI32(bytes.data() + piece), 8);
    bytes::StoreLe32(bytes.data() + piece, 3000);
    Put("p.gsm", bytes);
    EXPECT_EQ(map_.Load("p"), 0);
    ExpectCleared();
    EXPECT_NE(Log().find("w=3000"), std::string::npos);
}

TEST_F(MapFileTest, ObjectsAndFrames) {
    Put("qw0007.gsm", WriteMapFile(FullMap(0x20006, pics_)));
    PutCompanions("qw0007");
    // The number is padded to four digits behind the prefix, so 7 opens qw0007.
    ASSERT_EQ(map_.LoadNumbered(7), 1);
    const MapInfo* first = map_.GetInfo();
    EXPECT_EQ(map_.GetInfo(), first);
    ASSERT_EQ(first->objectCount, 5);
    const MapObjectInfo& pic = first->objects[0];
    EXPECT_EQ(pic.left, 1);
    EXPECT_EQ(pic.frameCount, 2);
    EXPECT_EQ(pic.order, 51);  // E1
    const MapObjectInfo& anim = first->objects[3];
    EXPECT_EQ(anim.resourceId, 0x2E0001);
    // Read from the file, where Anim stored 100 - 10; no avatar exists here that could have
    // supplied it.
    EXPECT_EQ(anim.left, 90);
    EXPECT_EQ(anim.elevation, 3);
    EXPECT_EQ(anim.frameTime, 65534);
    EXPECT_EQ(anim.order, 9);
    // Object 1 is a picture, so its frames are there without PrepareObject. Frame 1 is the second
    // entry, at 5, 6 with picture b.
    const ObjectFrameEntry* f = map_.GetObjectFrame(1, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->x, 5);
    EXPECT_EQ(f->value, 50);
    ASSERT_NE(f->picture, nullptr);
    EXPECT_EQ(f->picture->width, 4);
    // For a picture object, data points to the play sequence shared by the object, not to anything
    // of this single frame.
    const auto* seq = static_cast<const ObjectSequence*>(f->data);
    EXPECT_EQ(seq->value, 5);
    EXPECT_EQ(seq->length, 3);
    // Both indexes are one past the end: the object has 2 frames and the map has 5 objects.
    EXPECT_EQ(map_.GetObjectFrame(1, 2), nullptr);
    EXPECT_EQ(map_.GetObjectFrame(5, 0), nullptr);
    MapObjectInfo out;
    EXPECT_FALSE(map_.GetObjectInfo(5, out));
    EXPECT_EQ(map_.PrepareObject(0), 1);
    EXPECT_EQ(map_.PrepareObject(9), 0);
    // After this the object array is gone from the info block, so pic, anim and f must not be used
    // any more.
    map_.Clear();
    EXPECT_EQ(map_.GetInfo()->objectCount, 0);
    EXPECT_EQ(map_.GetInfo()->objects, nullptr);
}

TEST_F(MapFileTest, MissingFileAndWrongTexts) {
    EXPECT_EQ(map_.Load("none"), 0);
    ExpectCleared();
    std::vector<uint8_t> bytes = WriteMapFile(FullMap(0x10008, pics_));
    bytes[40] = 'x';  // author text
    Put("w.gsm", bytes);
    EXPECT_EQ(map_.Load("w"), 0);
    // Compares the whole value, not one bit: after a load refused at the header texts, the loading
    // flag is set and no other flag is.
    EXPECT_EQ(map_.GetInfo()->stateFlags, kMapInfoLoading);
}

}  // namespace
