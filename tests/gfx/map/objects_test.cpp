// Animated map objects, piece animations, clouds and the drawn layers of the
// map object, over pictures written with the client's own avatar writer.
#include <cstdio>

#include "core/disk_path.h"
#include "core/file_mgr.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_sprite.h"
#include "gfx/frame_clock.h"
#include "gfx/map/map_object_images.h"
#include "gfx/map/cloud_layer.h"
#include "gfx/resource_id.h"
#include "platform/clock.h"
#include "tests/gfx/avatar_fixture.h"
#include "tests/gfx/map/map_fixture.h"

namespace {

using gfxtest::MakeAvatar;
using maptest::MapTest;
using maptest::OpenMask;
using maptest::RecordingDisplay;

constexpr uint32_t kAnim = 0x300001;       // kind 48: an animation
constexpr uint32_t kObject = 0x010002;     // kind 1: a plain object
constexpr uint32_t kPieces = 0x300005;     // a picture cut into three pieces
constexpr uint32_t kOnePiece = 0x300006;   // mode 1: one piece only
constexpr uint32_t kCloudSet = 3;

class ObjectsTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        platform::SetClock(&clock_);
        clock_.AdvanceMs(100000);
    }
    void TearDown() override {
        platform::SetClock(nullptr);
        MapTest::TearDown();
    }
    // A map whose one animated object shows kObject anchored at (x, y).
    static MapSource OneObjectMap(int32_t x, int32_t y) {
        MapSource m;
        m.version = 0x20006;
        m.flags = kMapHasAnimObjects;
        MapAnimRecord r;
        r.resourceId = int32_t(kObject);
        r.anchorX = x;
        r.anchorY = y;
        m.anims = {r};
        return m;
    }
    static void SavePieces(uint32_t id, int pieces, int mode) {
        auto a = MakeAvatar(id, 1, pieces, 16, 8);
        for (int i = 0; i < pieces; ++i) {
            a->m_FrameInfo[size_t(i)].mode = mode;
            a->m_FrameInfo[size_t(i)].nLeft = 16 * i;
            a->m_FrameInfo[size_t(i)].nTop = 0;
        }
        ASSERT_EQ(a->Save(0x10005), 1);
    }
    static void WriteText(const std::string& path, const std::string& text) {
        ASSERT_TRUE(WriteDiskFile(path, text.data(), text.size(), true));
    }
    platform::ManualClock clock_;
    AvatarLoader loader_{false};
};

TEST_F(ObjectsTest, AnimatedObjectFramesAndTimes) {
    ASSERT_EQ(MakeAvatar(kAnim, 1, 4, 20, 10)->Save(0x10005), 1);
    ASSERT_EQ(MakeAvatar(kObject, 1, 2, 8, 8)->Save(0x10005), 1);
    char path[260];
    ResourcePath(kAnim, path, sizeof path);
    std::string folder(path);
    folder = folder.substr(0, folder.find_last_of('\\') + 1);
    std::string file = std::string(path).substr(folder.size());
    WriteText(ResolveDiskPath(folder + "DHConfig.ini"), "[" + file + "]\r\nTimeSpan = 80\r\n");
    EXPECT_EQ(AnimationFrameTime(kAnim), 80);
    EXPECT_EQ(AnimationFrameTime(0x300002), 100);  // no section

    MapAnimObject a;
    a.record.resourceId = int32_t(kAnim);
    a.record.anchorX = 100;
    a.record.anchorY = 50;
    ASSERT_EQ(LoadObjectFrames(a, &loader_), 1);
    EXPECT_TRUE(a.loaded);
    EXPECT_EQ(a.record.left, 100 - 10);
    EXPECT_EQ(a.record.top, 50 - 9);
    EXPECT_EQ(a.record.frameCount, 4);
    ASSERT_EQ(a.entries.size(), 4u);
    EXPECT_EQ(a.entries[2].x, 2);
    EXPECT_EQ(a.entries[3].frameTime, 80);
    EXPECT_EQ(loader_.GetUseCount(kAnim), 2);
    FreeObjectFrames(a, &loader_);
    EXPECT_FALSE(a.loaded);
    EXPECT_EQ(loader_.GetUseCount(kAnim), 1);

    MapAnimObject plain;
    plain.record.resourceId = int32_t(kObject);
    plain.record.frameTime = 33;
    ASSERT_EQ(LoadObjectFrames(plain, &loader_), 1);
    EXPECT_EQ(plain.entries[0].frameTime, 33);  // other kinds keep their time
    MapAnimObject missing;
    missing.record.resourceId = 0x300009;
    EXPECT_EQ(LoadObjectFrames(missing, &loader_), 0);
    missing.record.resourceId = int32_t(kObject);
    missing.record.frameIndex = 7;  // not a frame of the resource
    EXPECT_EQ(LoadObjectFrames(missing, &loader_), 0);
    EXPECT_FALSE(missing.loaded);
    FreeObjectFrames(plain, &loader_);
}

TEST_F(ObjectsTest, MapPreparesAndReleasesAnimatedObjects) {
    ASSERT_EQ(MakeAvatar(kObject, 1, 2, 8, 8)->Save(0x10005), 1);
    GameMapMgr map(&loader_, 1);
    MapSource m = OneObjectMap(40, 40);
    Put("o.gsm", WriteMapFile(m));
    ASSERT_EQ(map.Load("o"), 1);
    EXPECT_EQ(map.GetObjectFrame(0, 0), nullptr);
    ASSERT_EQ(map.PrepareObject(0), 1);
    ASSERT_NE(map.GetObjectFrame(0, 1), nullptr);
    EXPECT_EQ(map.GetObjectFrame(0, 1)->picture->width, 8);
    map.ReleaseObject(0);
    EXPECT_EQ(map.GetObjectFrame(0, 1), nullptr);
    // An old map derives the placement while loading.
    m.version = 0x10005;
    Put("o.gsm", WriteMapFile(m));
    ASSERT_EQ(map.Load("o"), 1);
    MapObjectInfo info;
    ASSERT_TRUE(map.GetObjectInfo(0, info));
    EXPECT_EQ(info.left, 40 - 4);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.frameCount, 2);
    map.Clear();
    EXPECT_EQ(loader_.GetUseCount(kObject), 1);
}

// An old map's animated object is placed from its picture while loading,
// even by the client's loader, whose worker would only queue the picture.
TEST_F(ObjectsTest, AnOldMapLoadsItsObjectsThroughALoaderWithAWorker) {
    ASSERT_EQ(MakeAvatar(kObject, 1, 2, 8, 8)->Save(0x10005), 1);
    AvatarLoader threaded(true);
    GameMapMgr map(&threaded, 1);
    MapSource m = OneObjectMap(40, 40);
    m.version = 0x10005;
    Put("o.gsm", WriteMapFile(m));
    ASSERT_EQ(map.Load("o"), 1);
    MapObjectInfo info;
    ASSERT_TRUE(map.GetObjectInfo(0, info));
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.frameCount, 2);
    ASSERT_EQ(map.PrepareObject(0), 1);
    ASSERT_NE(map.GetObjectFrame(0, 1), nullptr);
    EXPECT_EQ(map.GetObjectFrame(0, 1)->picture->width, 8);
    map.Clear();
}

// The scene's sprite of an animated object takes its frames and ground line
// from the map through the object adapter and gives the object back.
TEST_F(ObjectsTest, SceneSpriteOfAnAnimatedObjectUsesItsGroundLine) {
    auto a = MakeAvatar(kObject, 1, 2, 40, 20);
    a->info.lineStep = 0;
    a->info.linePointCount = 3;
    a->info.lineX = {0, 10, 25};
    a->info.lineMid = {0, 0, 0};
    a->info.lineY = {20, 18, 15};
    ASSERT_EQ(a->Save(0x10005), 1);
    GameMapMgr map(&loader_, 1);
    MapSource m = OneObjectMap(100, 100);
    Put("o.gsm", WriteMapFile(m));
    ASSERT_EQ(map.Load("o"), 1);
    MapObjectImages objects(map);
    ASSERT_TRUE(objects.PrepareObject(0));
    MapObjectFrame frame;
    ASSERT_TRUE(objects.GetObjectFrame(0, 1, frame));
    ASSERT_NE(frame.line, nullptr);
    EXPECT_EQ(frame.line->linePointCount, 3);
    MapObjectView view;
    ASSERT_TRUE(objects.GetObjectInfo(0, view));
    objects.ReleaseObject(0);
    const int uses = loader_.GetUseCount(kObject);
    GetLoadBudget().Reset(10);
    {
        AvatarSprite sprite;
        sprite.InitMapObject(&objects, 0, view);
        EXPECT_TRUE(sprite.IsReady());
        EXPECT_EQ(sprite.GetPartCount(), 3);
        EXPECT_EQ(sprite.GetSortOffset(0, 2), 5);
        EXPECT_EQ(sprite.x, view.left);
        EXPECT_EQ(loader_.GetUseCount(kObject), uses);  // given back once copied
    }
    EXPECT_EQ(FindPartSet(int(kObject), true), nullptr);
}

TEST_F(ObjectsTest, PieceAnimationsShareOneCacheEntry) {
    SavePieces(kPieces, 3, 2);
    SavePieces(kOnePiece, 3, 1);
    std::vector<MapPieceAnim> list(3);
    for (MapPieceAnim& p : list) {
        p.record.resourceId = int32_t(kPieces);
        p.record.width = 48;
        p.record.height = 8;
    }
    list[1].record.left = 60;
    list[2].record.resourceId = int32_t(kOnePiece);
    list[2].record.left = 700;  // outside the view, inside the widened rectangle
    PieceAnimCache cache;
    RecordingDisplay d;
    cache.Load(list, 0, 3, 0, 0, 600, 400, d, &loader_);
    ASSERT_EQ(cache.Size(), 2u);
    const PieceCacheEntry* e = cache.Find(int32_t(kPieces));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->referenceCount, 2);
    EXPECT_EQ(e->pieceCount, 3);
    EXPECT_EQ(e->loadedCount, 3);  // two in the first step, one more for the second record
    EXPECT_EQ(cache.Find(int32_t(kOnePiece))->pieceCount, 1);
    EXPECT_EQ(loader_.GetUseCount(kPieces), 1);  // complete: the reference went back
    cache.Draw(list, 0, 3, 0, 0, 600, 400, d);
    EXPECT_EQ(d.draws.size(), 6u);  // three pieces for each of the two records in view
    EXPECT_EQ(d.draws[1].x, 16);
    // The second record leaves; after five seconds its reference goes.
    list[1].record.left = 5000;
    clock_.AdvanceMs(5000);
    cache.Load(list, 0, 2, 0, 0, 600, 400, d, &loader_);
    EXPECT_EQ(cache.Find(int32_t(kPieces))->referenceCount, 2);
    clock_.AdvanceMs(1);
    cache.Load(list, 1, 2, 0, 0, 600, 400, d, &loader_);
    EXPECT_EQ(cache.Find(int32_t(kPieces))->referenceCount, 1);
    EXPECT_TRUE(d.released.empty());
    cache.Clear(&d, &loader_);
    EXPECT_EQ(d.released.size(), 4u);
}

TEST_F(ObjectsTest, PiecesBeyondTwentyFiveAreCut) {
    SavePieces(kPieces, 30, 2);
    std::vector<MapPieceAnim> list(1);
    list[0].record.resourceId = int32_t(kPieces);
    list[0].record.width = 480;
    list[0].record.height = 8;
    PieceAnimCache cache;
    RecordingDisplay d;
    for (int i = 0; i < 40; ++i) cache.Load(list, 0, 1, 0, 0, 600, 400, d, &loader_);
    EXPECT_EQ(cache.Find(int32_t(kPieces))->loadedCount, 25);
    EXPECT_EQ(loader_.GetUseCount(kPieces), 1);
    EXPECT_NE(Log().find("the first 25 are drawn"), std::string::npos);
    cache.Clear(&d, &loader_);
}

uint32_t CloudId(int n) { return (kCloudSet << 24) | 0x2F0000u | uint32_t(n); }

TEST_F(ObjectsTest, CloudPicturesAndPlacement) {
    for (int n = 1; n <= 7; ++n) ASSERT_EQ(MakeAvatar(CloudId(n), 1, 1, 64, 32)->Save(0x10005), 1);
    ASSERT_EQ(MakeAvatar(CloudId(101), 1, 1, 64, 32)->Save(0x10005), 1);
    CloudLayer layer({int(kCloudSet), 400, 0, 40, 7}, 1000, 1000, &loader_, 42);
    ASSERT_EQ(layer.Setup(), 1);
    EXPECT_EQ(layer.Pictures().size(), 8u);
    EXPECT_EQ(layer.Pictures()[7], CloudId(101));
    EXPECT_EQ(layer.Clouds().size(), 12u);  // 4 x 3
    for (const Cloud& c : layer.Clouds()) {
        EXPECT_GE(c.speed, 250 / 4);  // size class 7 is taken as 2
        EXPECT_LT(c.speed, 250 / 4 + 250);
        EXPECT_GE(c.direction, -20);
        EXPECT_LT(c.direction, 20);
        EXPECT_GE(c.sizeFactor, 0.5f);
        EXPECT_LT(c.sizeFactor, 1.0f);
    }
    CloudLayer same({int(kCloudSet), 500, 0, 0, 0}, 1000, 1000, &loader_, 42);
    ASSERT_EQ(same.Setup(), 1);
    EXPECT_EQ(same.Clouds().size(), 12u);  // ceil(1600 / 500) x ceil(1200 / 500)
    for (const Cloud& c : same.Clouds()) EXPECT_EQ(c.direction, 0);  // no spread, no deviation
    CloudLayer none({int(kCloudSet), 0, 0, 0, 0}, 1000, 1000, &loader_, 42);
    EXPECT_EQ(none.Setup(), 1);
    EXPECT_TRUE(none.Clouds().empty());
    CloudLayer empty({9, 400, 0, 0, 0}, 1000, 1000, &loader_, 42);
    EXPECT_EQ(empty.Setup(), 0);
    // Same seed, same sky.
    CloudLayer again({int(kCloudSet), 400, 0, 40, 7}, 1000, 1000, &loader_, 42);
    ASSERT_EQ(again.Setup(), 1);
    EXPECT_EQ(again.Clouds()[5].homeX, layer.Clouds()[5].homeX);
}

// Spacing and direction near INT_MAX: one cloud, no overflow (UBSan).
TEST_F(ObjectsTest, CloudSpacingAndDirectionNearTheirLimits) {
    ASSERT_EQ(MakeAvatar(CloudId(1), 1, 1, 64, 32)->Save(0x10005), 1);
    for (int32_t spacing : {INT32_MAX, INT32_MAX - 1, 1 << 30}) {
        CloudLayer layer({int(kCloudSet), spacing, INT32_MAX, 40, 0}, 1000, 1000, &loader_, 3);
        ASSERT_EQ(layer.Setup(), 1);
        ASSERT_EQ(layer.Clouds().size(), 1u) << spacing;
        EXPECT_GE(layer.Clouds()[0].homeX, CloudLayer::kWindowLeft);
        layer.SetStep(40);
    }
}

TEST_F(ObjectsTest, CloudDriftWrapAndPulse) {
    ASSERT_EQ(MakeAvatar(CloudId(1), 1, 1, 64, 32)->Save(0x10005), 1);
    CloudLayer layer({int(kCloudSet), 1600, 0, 0, 0}, 1000, 1000, &loader_, 1);
    ASSERT_EQ(layer.Setup(), 1);
    Cloud c = layer.Clouds()[0];
    c.homeX = 1600;
    c.homeY = 0;
    c.travelTime = 0;
    c.speed = 4000;
    c.direction = 0;
    layer.Advance(c, 1, 0, 0);  // 1 x 4000 x 0.00025 = 1 pixel to the right
    EXPECT_EQ(c.x, -399);
    EXPECT_EQ(c.homeX, -399);
    EXPECT_EQ(c.travelTime, 0);
    // Opacity bounds: scale value 4000 + opacity x 1000 / 255.
    c.secondPhase = c.phase = 0;
    c.pulseRate = 0;
    layer.Advance(c, 0, 0, 0);
    EXPECT_EQ(c.colour >> 24, 254u);
    EXPECT_EQ(c.scaleValue, 4996);
    // Drawn with its colour and a scale of about 0.4 to 1.0.
    RecordingDisplay d;
    auto& clouds = layer.MutableClouds();
    clouds.resize(1);
    clouds[0] = c;
    clouds[0].x = clouds[0].homeX = 100;
    clouds[0].y = clouds[0].homeY = 100;
    layer.Draw(0, 0, 800, 600, d);
    ASSERT_EQ(d.draws.size(), 1u);
    EXPECT_EQ(d.draws[0].flags, 0x10400u);
    EXPECT_NEAR(d.draws[0].scaleX, 4996 * c.sizeFactor * 0.0002, 1e-4);
    layer.Release(&d);
    EXPECT_EQ(d.released.size(), 1u);
}

TEST_F(ObjectsTest, TooManyCloudPicturesKeepTheFirst256) {
    for (int block = 0; block < 3; ++block)
        for (int n = 1; n <= 100; ++n)
            ASSERT_EQ(MakeAvatar(CloudId(block * 100 + n), 1, 1, 4, 4)->Save(0x10005), 1);
    CloudLayer layer({int(kCloudSet), 400, 0, 0, 0}, 1000, 1000, &loader_, 1);
    ASSERT_EQ(layer.Setup(), 1);
    EXPECT_EQ(layer.Pictures().size(), 256u);
    EXPECT_EQ(loader_.GetUseCount(CloudId(257)), 1);  // loaded, no reference kept
    layer.Release(nullptr);
    EXPECT_EQ(loader_.GetUseCount(CloudId(1)), 1);
}

TEST_F(ObjectsTest, LayersOfTheMapObject) {
    ASSERT_EQ(MakeAvatar(CloudId(1), 1, 1, 64, 32)->Save(0x10005), 1);
    SavePieces(kPieces, 2, 2);
    GameMapMgr map(&loader_, 1);
    MapSource m;
    m.version = 0x20006;
    m.width = 2560;
    m.height = 1920;
    m.flags = kMapHasClouds | kMapHasGround;
    m.cloud = {0xFF336699, int32_t(kCloudSet), 400, 0, 0, 0, {}};
    MapAnimRecord back, front;
    back.resourceId = front.resourceId = int32_t(kPieces);
    back.width = front.width = 32;
    back.height = front.height = 8;
    front.left = 50;
    m.pieceAnims = {back, front};
    m.pieceSplit = 1;
    m.tileGrid.vertexColumns = 21;
    m.tileGrid.vertexRows = 16;
    m.tileGrid.tiles.assign(21 * 16, 1);
    m.tileGrid.tiles[8 * 21 + 10] = 0;  // a hole in the middle
    m.tileGrid.setName = "grass";
    Put("l.gsm", WriteMapFile(m));
    ASSERT_EQ(map.Load("l"), 1);
    RecordingDisplay d;
    map.Draw(0, 0, 800, 600, kMapLayerBack, d);
    ASSERT_EQ(d.clears.size(), 1u);
    EXPECT_EQ(d.clears[0], 0x336699u);
    EXPECT_EQ(d.draws.size(), 2u);  // the back record's two pieces
    d.draws.clear();
    map.Draw(0, 0, 800, 600, kMapLayerGround, d);
    // 8 x 6 cells of one tile (the view widened by a cell), then the front pieces.
    ASSERT_EQ(d.draws.size(), 48u + 2u);
    EXPECT_EQ(d.draws[0].x, 0);
    EXPECT_EQ(d.draws[48].x, 50);
    // Sky: near the edge of the grid, or over the hole; not over full ground.
    d.draws.clear();
    map.Advance(16);
    map.Draw(0, 0, 800, 600, kMapLayerSky, d);
    EXPECT_FALSE(d.draws.empty());
    d.draws.clear();
    map.Draw(640, 512, 256, 256, kMapLayerSky, d);
    EXPECT_TRUE(d.draws.empty());
    map.Draw(1000, 800, 256, 256, kMapLayerSky, d);
    EXPECT_FALSE(d.draws.empty());
    // A view whose nearest vertex column is 1 shows sky even over ground.
    EXPECT_TRUE(map.TileGrid()->HasSkyInView(128, 640, 256, 768));
    EXPECT_FALSE(map.TileGrid()->HasSkyInView(512, 640, 640, 768));
    // Another layer value draws nothing; a cleared map has no clouds.
    d.draws.clear();
    map.Draw(0, 0, 800, 600, 5, d);
    EXPECT_TRUE(d.draws.empty());
    map.Clear();
    EXPECT_EQ(map.Clouds(), nullptr);
    EXPECT_EQ(loader_.GetUseCount(CloudId(1)), 1);
}

}  // namespace
