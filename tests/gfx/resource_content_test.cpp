// The demo game folder's resource pictures, tiles and effects, as the build
// made them with yxdimg and yxtile, read by the client's readers; and the
// tools themselves on fixtures drawn here.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "gfx/avatar_desc.h"
#include "gfx/avatar_loader.h"
#include "gfx/effect.h"
#include "gfx/grey_image.h"
#include "gfx/ini_text.h"
#include "gfx/resource_id.h"
#include "gfx/terrain.h"
#include "gfx/tile_image.h"
#include "gfx/tile_set.h"
#include "platform/gbk.h"
#include "tests/gfx/magick.h"
#include "tests/gfx/tile_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the test inside the built game folder.
class InBuiltGame : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        ASSERT_TRUE(fs::exists(yxtest::GameDir() / "tile/tileimg.dat")) << "the content build did not run";
        ASSERT_TRUE(fs::exists(yxtest::GameDir() / "resbin/ov_avatarres.bin")) << "the content build did not run";
        fs::current_path(yxtest::GameDir());
    }
    void TearDown() override { fs::current_path(old_); }
    fs::path old_;
};

std::string Tool(const char* name) { return (yxtest::BuildDir() / "tools" / name).string(); }

TEST_F(InBuiltGame, AvatarPictures) {
    AvatarLoader loader(false);
    const uint32_t npc = uint32_t(MakeAvatarId(kResKindNpc, 705));
    ASSERT_EQ(loader.RequestNow(npc), 2);
    EXPECT_EQ(loader.GetDirectionCount(npc), 5);
    EXPECT_EQ(loader.GetFramesPerDirection(npc, 0), 2);
    ASSERT_NE(loader.GetFrame(npc, 4, 1), nullptr);
    EXPECT_EQ(loader.GetFrame(npc, 4, 1)->hotspots[1].y, 40);
    const uint32_t building = 0x012D0001;
    ASSERT_EQ(loader.RequestNow(building), 2);
    EXPECT_EQ(loader.GetFrameCount(building), 6);  // 600 x 300 in tiles of 256
    EXPECT_TRUE(loader.Exists(uint32_t(MakeAvatarId(kResKindItem, kGreyFallbackIcon))));
    for (int n = 9000; n <= 9005; ++n) EXPECT_TRUE(loader.Exists(uint32_t(MakeAvatarId(kResKindMagic, n)))) << n;
    for (int row = 1; row <= 5; ++row)
        EXPECT_TRUE(loader.Exists(uint32_t(MakeAvatarId(kResKindMagic, unsigned(9006 | (row << 16)))))) << row;
    // The animation's frame time sits beside it.
    char path[256];
    ResourcePath(0x01300001, path, sizeof path);
    EXPECT_STREQ(path, "object\\DH\\DH_FY_0001.gso");
    IniText times("object\\DH\\DHConfig.ini");
    auto section = times.GetSection("DH_FY_0001.gso", '[', ']', true);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->GetInt("TimeSpan", true), 120);
    // The resource list holds every id built.
    std::vector<uint8_t> list;
    ASSERT_TRUE(ReadGameFileBytes("resbin/ov_avatarres.bin", list));
    ByteReader in(list);
    int32_t count = 0;
    ASSERT_TRUE(in.I32(count));
    // One id per sidecar under content/pictures.
    int sidecars = 0;
    for (const auto& e : fs::recursive_directory_iterator(yxtest::SourceDir() / "content/pictures"))
        if (e.is_regular_file() && e.path().extension() == ".txt" && e.path().filename() != "README.txt") ++sidecars;
    EXPECT_EQ(count, sidecars);
    EXPECT_EQ(in.Remaining(), size_t(count) * 4);
}

// The demo outfit: six body actions and every part in five facings of eight
// frames, weapons with their glows, two mounts with top layers, all listed;
// the part descriptions reorder the sword during the attack.
TEST_F(InBuiltGame, OutfitMountsAndDescriptions) {
    AvatarLoader loader(false);
    std::vector<uint8_t> list;
    ASSERT_TRUE(ReadGameFileBytes("resbin/ov_avatarres.bin", list));
    std::set<uint32_t> listed;
    ByteReader in(list);
    int32_t count = 0;
    ASSERT_TRUE(in.I32(count));
    for (uint32_t id = 0; in.U32(id);) listed.insert(id);
    struct { int kind, number, hotspots; } pictures[] = {
        {200, 14101, 4}, {200, 14102, 4}, {200, 14103, 4}, {200, 14104, 4}, {200, 14105, 4}, {200, 14108, 4},
        {200, 141, 4},   {200, 142, 4},   {210, 301, 0},   {211, 301, 0},   {212, 301, 0},   {212, 351, 0},
        {213, 301, 0},   {214, 501, 0},   {215, 501, 0},   {216, 501, 0},   {217, 501, 0},   {200, 11861, 5},
        {206, 11861, 1}, {200, 11862, 5}, {206, 11862, 1},
    };
    for (auto p : pictures) {
        const uint32_t id = uint32_t(MakeAvatarId(p.kind, unsigned(p.number)));
        ASSERT_EQ(loader.RequestNow(id), 2) << p.kind << "/" << p.number;
        EXPECT_EQ(loader.GetDirectionCount(id), 5) << p.number;
        EXPECT_EQ(loader.GetFramesPerDirection(id, 0), 8) << p.number;
        EXPECT_EQ(loader.GetImage(id)->pointCount, p.hotspots) << p.number;
        EXPECT_TRUE(listed.count(id)) << p.kind << "/" << p.number << " is not listed";
        loader.Release(id);
    }
    // The cart's five seats differ.
    const FrameInfo* cart = loader.GetFrame(uint32_t(MakeAvatarId(200, 11862)), 0, 0);
    ASSERT_NE(cart, nullptr);
    std::set<std::pair<int, int>> seats;
    for (int k = 0; k < 5; ++k) seats.insert({cart->hotspots[k].x, cart->hotspots[k].y});
    EXPECT_EQ(seats.size(), 5u);

    LoadAvatarDescriptions();
    EXPECT_EQ(AvatarFrameEvent(4, 4, 1), 0);  // attack1: the spell at frame 5 (1-based)
    EXPECT_EQ(AvatarFrameEvent(4, 2, 0), 1);  // its sound at frame 3, both genders
    EXPECT_EQ(AvatarFrameEvent(7, 5, 1), 0);
    EXPECT_EQ(AvatarPartDepth(6, 4, 0, 1, 1), 4);  // the sword behind the body, then in front
    EXPECT_EQ(AvatarPartDepth(6, 4, 0, 5, 1), 9);
    EXPECT_EQ(AvatarPartDepth(0, 4, 0, 5, 1), 5);
    EXPECT_EQ(AvatarPartDepth(4, 0, 3, 0, 0), 9);  // the backpack in front, seen from behind
    EXPECT_EQ(AvatarPartDepth(8, 12, 7, 0, 1), 20);
    // The tables are the process's: later cases start from none.
    GetAvatarDescription(0) = AvatarDescription{};
    GetAvatarDescription(1) = AvatarDescription{};
}

TEST_F(InBuiltGame, TileDataAndTileSet) {
    const fs::path tiles = gfxtest::DemoTileFolder();
    ASSERT_FALSE(tiles.empty()) << "the tile builder failed";
    fs::current_path(tiles);
    ASSERT_EQ(LoadDefaultTileData(), 0);
    EXPECT_GT(g_TileImages.count, 30);
    EXPECT_STREQ(g_TerrainBases[2].name, "水面");
    EXPECT_TRUE(g_TerrainLinks[1].defined);
    EXPECT_EQ(g_TerrainSets[0].baseCount, 3);
    // The water base animates through four different pictures.
    const int32_t water = MakeTileCode(2);
    std::set<int> frames;
    for (int f = 0; f < 4; ++f) frames.insert(TileImageForCode(water, f));
    EXPECT_EQ(frames.size(), 4u);
    // Every corner mask of both links has its own picture.
    for (int link = 0; link < 2; ++link) {
        std::set<int> masks;
        for (int m = 0; m < 16; ++m) masks.insert(TileImageForCode(MakeTileCode(LinkShapeNumber(link, m)), 0));
        EXPECT_EQ(masks.size(), 16u) << link;
    }
    TileImagesShutdown();
    TileSet set;
    ASSERT_EQ(set.LoadByName("demo"), 0);
    ASSERT_EQ(set.tileCount, 2);
    EXPECT_GT(set.entries[0].offset, 0);  // grass embedded
    EXPECT_EQ(set.entries[1].offset, 0);  // water from tile\water.til
    EXPECT_FALSE(set.GetTile(0)->IsAnimated());
    EXPECT_EQ(set.GetTile(1)->frameCount, 3);
    EXPECT_EQ(set.GetTile(1)->interval, 150);
}

TEST_F(InBuiltGame, EveryEffectDefinitionHasLayers) {
    int files = 0;
    for (const auto& e : fs::directory_iterator("effect")) {
        const std::string name = e.path().filename().string();  // GBK bytes, as the client asks
        Effect effect(name, false);
        EXPECT_GE(effect.GetLayerCount(), 1) << platform::GbkToUtf8(name);
        EXPECT_GE(effect.definition->version, 5);
        EXPECT_LE(effect.definition->version, 9);
        ++files;
    }
    // Every definition of the content sources reaches the game folder.
    int sources = 0;
    for (const auto& e : fs::directory_iterator(yxtest::SourceDir() / "content/effect")) sources += e.is_regular_file();
    EXPECT_EQ(files, sources);
    EXPECT_GE(files, 35);
    Effect heal("补血.eff", false);
    EXPECT_EQ(heal.GetLayerCount(), 1);
    Effect blade("刀光1.eff", false);
    EXPECT_TRUE(blade.HasDirectionalLayer());
}

// yxdimg writes every version; the client reads each back, and "png" gives
// the pixels again.
TEST(YxdimgTool, EveryVersionThroughTheClient) {
    yxtest::TempDir dir;
    const std::string frame = (dir / "f.png").string(), game = (dir / "game").string();
    ASSERT_TRUE(gfxtest::Convert("-size 20x10 xc:none -fill 'rgb(255,0,0)' -draw \"rectangle 2,2 9,7\" PNG32:" + frame));
    for (int version = 0x10000; version <= 0x10005; ++version) {
        const std::string sidecar = (dir / "s.txt").string();
        std::ofstream(sidecar) << "kind = 201\nnumber = " << version - 0x10000 + 1 << "\nversion = " << version
                               << "\nhotspots = 1,2 3,4 5,6 7,8 9,10\nanchor = 4 9\n";
        ASSERT_TRUE(gfxtest::Run(Tool("yxdimg") + " pack " + game + " " + sidecar + " " + frame + " " + frame)) << version;
        const fs::path old = fs::current_path();
        fs::current_path(game);
        AvatarImage a(uint32_t(MakeAvatarId(kResKindMagic, unsigned(version - 0x10000 + 1))));
        const int loaded = a.Load();
        fs::current_path(old);
        ASSERT_EQ(loaded, 1) << version;
        EXPECT_EQ(a.version, version);
        EXPECT_EQ(a.frameCount, 2);
        EXPECT_EQ(a.info.anchorX, 4);
        EXPECT_EQ(a.pointCount, version >= 0x10002 ? 5 : 0);
        EXPECT_EQ(a.m_FrameInfo[1].hotspots[4].x, version >= 0x10005 ? 9 : 0);
        EXPECT_EQ(a.m_FrameInfo[1].hotspots[3].y, version >= 0x10002 ? 8 : 0);
        ASSERT_TRUE(a.m_FrameInfo[1].piece);
        EXPECT_EQ(Pixel16(a.m_FrameInfo[1].piece.get(), 5, 5), 0xFF00);
        EXPECT_EQ(Pixel16(a.m_FrameInfo[1].piece.get(), 0, 0) >> 12, 0);
    }
    const std::string prefix = (dir / "back").string();
    ASSERT_TRUE(gfxtest::Run(Tool("yxdimg") + " png " + game + " 0x00C90006 " + prefix));
    // 4-4-4-4 red widened as the client widens it: 0xF becomes 240.
    EXPECT_EQ(gfxtest::Capture("convert " + prefix + "001.png -format '%[fx:int(255*p{5,5}.r)],%[fx:int(255*p{5,5}.g)]' info:"), "240,0");
    EXPECT_EQ(gfxtest::Capture("convert " + prefix + "001.png -format '%[fx:p{0,0}.a]' info:"), "0");
}

// The tile tools' files read by the client: edge cases on fixtures made here.
TEST(YxtileTool, TileFilesThroughTheClient) {
    yxtest::TempDir dir;
    const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string(), dat = (dir / "t.dat").string();
    ASSERT_TRUE(gfxtest::Convert("-size 128x64 xc:none -fill 'rgb(0,255,0)' -draw \"polygon 64,0 127,32 64,63 0,32\" PNG32:" + a));
    ASSERT_TRUE(gfxtest::Convert("-size 128x64 'xc:rgb(0,0,255)' PNG32:" + b));
    ASSERT_TRUE(gfxtest::Run(Tool("yxtile") + " tileimg " + dat + " " + a + " " + b + " " + a));
    TileImagesInit();
    ASSERT_EQ(LoadTileImageFile(dat.c_str()), 0);
    EXPECT_EQ(g_TileImages.count, 2);  // the repeated picture was found, not added
    EXPECT_EQ(g_TileImages.slots[0].pixels[0], 0xFF00FF00u);
    EXPECT_EQ(g_TileImages.slots[1].pixels[4095], 0xFF0000FFu);
    TileImagesShutdown();
    // A square tile needs 15 pictures; 14 are refused.
    std::vector<std::string> pictures;
    for (int m = 1; m <= 15; ++m) {
        char name[64];
        std::snprintf(name, sizeof name, "rock_x_%02d_1.png", m);
        pictures.push_back((dir / name).string());
        ASSERT_TRUE(gfxtest::Convert("-size 128x128 'xc:rgb(" + std::to_string(m * 10) + ",0,0)' PNG32:" + pictures.back()));
    }
    std::string args;
    for (size_t i = 0; i + 1 < pictures.size(); ++i) args += " " + pictures[i];
    EXPECT_FALSE(gfxtest::Run(Tool("yxtile") + " til " + (dir / "bad.til").string() + " 100" + args));
    args += " " + pictures.back();
    ASSERT_TRUE(gfxtest::Run(Tool("yxtile") + " til " + (dir / "rock.til").string() + " 100" + args));
    TileDef t;
    ASSERT_EQ(t.LoadByPath((dir / "rock.til").string().c_str()), 0);
    EXPECT_EQ(t.name, "rock");
    EXPECT_EQ(t.pictures.size(), 15u);
    EXPECT_EQ(Pixel32(t.pictures[14].image, 3, 3), 0xFF960000u);
    // The name list is UTF-16 with a byte-order mark.
    ASSERT_TRUE(gfxtest::Run(Tool("yxtile") + " names " + (dir / "tile.ini").string() + " 3 rock 9 " + platform::GbkToUtf8("石头")));
    const std::string list = yxtest::ReadFile(dir / "tile.ini");
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(uint8_t(list[0]), 0xFF);
    EXPECT_EQ(uint8_t(list[1]), 0xFE);
    TileSet set;
    ASSERT_EQ(set.ParseNameList(std::vector<uint8_t>(list.begin(), list.end())), 0);
    EXPECT_STREQ(set.GetName(3), "rock");
    EXPECT_STREQ(set.GetName(9), "石头");
}

}  // namespace
