// The demo outfit at eight facings, a shared ride, the seats of the
// multi-seat cart and a tree turned see-through before the player, drawn by
// the 2D display behind the client's display loader from the built game
// folder. YX_UPDATE_GOLDEN=1 writes the pictures instead of comparing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/display_loader.h"
#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "display/kestrix/display_ddraw.h"
#include "gfx/avatar_desc.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_sprite.h"
#include "gfx/frame_clock.h"
#include "gfx/map/game_map.h"
#include "gfx/map/map_object_images.h"
#include "platform/clock.h"
#include "tests/display/kestrix/pixel_golden.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The ids the content build listed in resbin/ov_avatarres.bin.
std::set<int32_t> g_listed;
bool Listed(int32_t id) { return g_listed.count(id) != 0; }

// The templates the game's character data gives (through the seam): the
// outfit's body with one picture per action, a horse and the five-seat cart.
AvatarTemplateView g_body, g_horse, g_cart;
const AvatarTemplateView* Templates(int id) {
    if (id == 11861) return &g_horse;
    if (id == 11862) return &g_cart;
    if (id == 141) return &g_body;
    return nullptr;
}

AvatarTemplateView Mount(int id) {
    AvatarTemplateView t;
    t.id = id;
    t.kind = 2;
    t.rideAction = 12;
    t.actions = {{id, 0, 120, 1}, {id, 1, 60, 1}, {id, 12, 100, 0}};
    return t;
}

class SpriteGolden : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        const fs::path game = yxtest::GameDir();
        for (const char* f : {"avatar/npc/npc14101.gsn", "avatar/weaponr/weaponr0501e.gsn", "avatar/npc/npc11862t.gsn",
                              "avatar/npc/npc.ini", "resbin/ov_avatarres.bin", "map/qw0001.gsm"})
            ASSERT_TRUE(fs::exists(game / f)) << f << " was not built in " << game;
        fs::current_path(game);
        std::vector<uint8_t> list;
        ASSERT_TRUE(ReadGameFileBytes("resbin/ov_avatarres.bin", list));
        ByteReader in(list);
        int32_t count = 0;
        ASSERT_TRUE(in.I32(count));
        g_listed.clear();
        for (int32_t i = 0, id = 0; i < count && in.I32(id); ++i) g_listed.insert(id);
        ASSERT_EQ(int(g_listed.size()), count);

        g_body = AvatarTemplateView{};
        g_body.kind = 0;
        g_body.id = 141;
        g_body.rideAction = 12;
        g_body.actions = {{14101, 0, 120, 1}, {14102, 1, 60, 1},  {14103, 2, 150, 1}, {14104, 3, 120, 1},
                          {14105, 4, 90, 1},  {14108, 7, 100, 1}, {14103, 12, 120, 0}};
        g_horse = Mount(11861);
        g_cart = Mount(11862);
        SetAvatarTemplateLookup(&Templates);
        SetAvatarResListedCheck(&Listed);
        LoadAvatarDescriptions();

        ASSERT_EQ(display_.InitWindowed(nullptr, 0), 0);
        screen_.Attach(&display_);
        screen_.Clear(0x305030);
        SetAvatarPartContext(&loader_, &screen_);
        GetScene() = SceneState{};
        GetScene().view = {0, 0, kWidth, kHeight};
    }
    void TearDown() override {
        sprites_.clear();  // releases the part sets' surfaces through this display
        GetScene() = SceneState{};
        SetAvatarPartContext(nullptr, nullptr);
        SetAvatarResListedCheck(nullptr);
        SetAvatarTemplateLookup(nullptr);
        screen_.Attach(nullptr);
        fs::current_path(old_);
    }

    AvatarSprite& New() {
        sprites_.push_back(std::make_unique<AvatarSprite>());
        return *sprites_.back();
    }
    // The outfit: body, cap, face, hair, backpack and two weapons with glows.
    AvatarSprite& Dressed(int gender) {
        AvatarSprite& s = New();
        s.ApplyAppearance(&g_body, true);
        s.gender = gender;
        for (int k : {1, 2, 3, 4}) EXPECT_EQ(s.SetPart(k, 3), 1);
        EXPECT_EQ(s.SetPart(5, 5), 1);
        EXPECT_EQ(s.SetPart(6, 5), 1);
        return s;
    }
    void Place(AvatarSprite& s, int x, int y, float angle) {
        s.x = x;
        s.y = y;
        s.SetAngle(angle);
    }
    void Ready(AvatarSprite& s) {
        for (int i = 0; i < 50; ++i) {
            GetLoadBudget().Reset(10);
            if (s.LoadParts() && s.IsReady()) return;
        }
        ADD_FAILURE() << "sprite parts never became ready";
    }
    void Scene(std::initializer_list<AvatarSprite*> list) {
        for (AvatarSprite* s : list) s->AddToDrawList();
        DrawSceneList();
    }

    void ExpectGolden(const std::string& name) {
        kestrix::test::ExpectPixelGolden(yxtest::SourceDir() / "tests/gfx/spritegolden/golden", name,
                                         *display_.BackBuffer()->Record(), kWidth, kHeight, yxtest::BuildDir());
    }

    fs::path old_;
    yxtest::TempDir dir_;
    kestrix::CDisplayDDraw display_{dir_.str()};
    DisplayLoader screen_;
    AvatarLoader loader_{false};
    std::vector<std::unique_ptr<AvatarSprite>> sprites_;
};

// An animated object of the map (a picture of the image library placed by
// its anchor), served the way the map serves its animated objects.
class AnimObjects final : public IMapObjectImages {
public:
    AnimObjects(AvatarLoader& loader, uint32_t id, int anchorX, int anchorY) : loader_(loader) {
        object.record.resourceId = int32_t(id);
        object.record.anchorX = anchorX;
        object.record.anchorY = anchorY;
    }
    ~AnimObjects() { FreeObjectFrames(object, &loader_); }
    bool PrepareObject(int) override { return object.loaded || LoadObjectFrames(object, &loader_) == 1; }
    void ReleaseObject(int) override { FreeObjectFrames(object, &loader_); }
    bool GetObjectInfo(int, MapObjectView& out) override {
        const MapAnimRecord& r = object.record;
        out = {r.left, r.top, r.elevation, r.width, r.height, r.frameCount, uint16_t(r.frameTime), r.resourceId};
        return true;
    }
    bool GetObjectFrame(int, int frame, MapObjectFrame& out) override {
        if (frame < 0 || size_t(frame) >= object.entries.size()) return false;
        const ObjectFrameEntry& e = object.entries[size_t(frame)];
        out = {e.x, e.y, e.picture, e.value, static_cast<const AvatarImageInfo*>(e.data)};
        return true;
    }
    MapAnimObject object;

private:
    AvatarLoader& loader_;
};

const float kFacings[8] = {0, 45, 90, 135, 180, 225, 270, 315};

// Rows: standing man, standing woman (long hair, no weapons of her own),
// the man's attack with the sword behind him (frame 1) and in front (frame 5).
TEST_F(SpriteGolden, OutfitAtEightFacings) {
    std::vector<AvatarSprite*> all;
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 8; ++i) {
            AvatarSprite& s = Dressed(row == 1 ? 0 : 1);
            Place(s, 55 + 98 * i, 120 + 140 * row, kFacings[i]);
            if (row >= 2) s.HoldFrame(4, row == 2 ? 1 : 5);
            Ready(s);
            all.push_back(&s);
        }
    // The man facing east at his attack's frames: the sword changes depth.
    EXPECT_TRUE(all[16]->GetPartSet(4, 6) != nullptr);
    for (AvatarSprite* s : all) s->AddToDrawList();
    DrawSceneList();
    ExpectGolden("outfit_facings");
}

// A driver and a passenger on one horse at eight facings.
TEST_F(SpriteGolden, SharedRide) {
    std::vector<AvatarSprite*> drivers;
    for (int i = 0; i < 8; ++i) {
        AvatarSprite& driver = Dressed(1);
        AvatarSprite& passenger = Dressed(0);
        ASSERT_EQ(driver.SetPart(7, 11861), 1);
        EXPECT_TRUE(driver.mounted);
        driver.sharedRide = passenger.sharedRide = true;
        passenger.frontSeat = false;
        driver.linked = &passenger;
        Place(driver, 110 + 195 * (i % 4), 250 + 280 * (i / 4), kFacings[i]);
        passenger.SetAngle(kFacings[i]);
        EXPECT_EQ(driver.SetAction(0), 12);
        EXPECT_EQ(passenger.GetCurrentAction(), 12);
        Ready(driver);
        Ready(passenger);
        drivers.push_back(&driver);
    }
    for (AvatarSprite* d : drivers) d->AddToDrawList();
    DrawSceneList();
    ExpectGolden("shared_ride");
}

// The cart with its owner in seat 0..4 (columns) and riders in the other
// seats, facing west (top row) and south (bottom row).
TEST_F(SpriteGolden, MultiSeatCartSeats) {
    std::vector<AvatarSprite*> owners;
    for (int row = 0; row < 2; ++row)
        for (int seat = 0; seat < 5; ++seat) {
            float angle = row == 0 ? 180.0f : 90.0f;
            AvatarSprite& owner = Dressed(1);
            ASSERT_EQ(owner.SetPart(7, 11862), 1);
            owner.multiSeat = true;
            owner.seat = seat;
            Place(owner, 80 + 160 * seat, 240 + 300 * row, angle);
            owner.SetAction(0);
            Ready(owner);
            for (int other = 0; other < 5; ++other) {
                if (other == seat) continue;
                AvatarSprite& rider = Dressed(other % 2);
                rider.multiSeat = true;
                rider.seat = other;
                rider.SetAngle(angle);
                rider.SetAction(12);
                Ready(rider);
                owner.AttachChild(&rider, other);
            }
            owners.push_back(&owner);
        }
    for (AvatarSprite* o : owners) o->AddToDrawList();
    DrawSceneList();
    ExpectGolden("multiseat_seats");
}

// The demo map's first tree (a picture object): the player stands behind it
// and the tree is drawn at fade 0.85; beside it the same tree untouched.
TEST_F(SpriteGolden, SeeThroughTreeAtFadeEightyFive) {
    GameMapMgr map(&loader_, 0);
    ASSERT_EQ(map.Load("qw0001"), 1);
    MapObjectImages objects(map);
    MapObjectInfo info{};
    ASSERT_TRUE(map.GetObjectInfo(0, info));
    ASSERT_EQ(info.resourceId, 0);  // a picture object of the map file
    GetScene().view = {info.left - 150, info.top - 100, kWidth, kHeight};
    screen_.FillRect(0, 140, kWidth, 24, 0xFFC0C0C0u);  // a light band through both trees

    AvatarSprite& tree = New();
    tree.InitMapObject(&objects, 0, ToMapObjectView(info));
    Ready(tree);
    ASSERT_NE(tree.GetActionInfo()->hitMask(), nullptr);
    AvatarSprite& other = New();
    MapObjectView moved = ToMapObjectView(info);
    other.InitMapObject(&objects, 0, moved);
    other.x += 300;
    Ready(other);

    // The demo tree of the image library as an animated map object: eight
    // ground-line columns, each drawn under its own clip.
    AnimObjects anim(loader_, 0x01090001u, info.left + 450, info.top + 160);
    ASSERT_TRUE(anim.PrepareObject(0));
    MapObjectView animView;
    ASSERT_TRUE(anim.GetObjectInfo(0, animView));
    anim.ReleaseObject(0);
    AvatarSprite& big = New();
    big.InitMapObject(&anim, 0, animView);
    Ready(big);
    EXPECT_EQ(big.GetPartCount(), 8);
    big.fade = 0.85f;

    AvatarSprite& player = Dressed(1);
    Rect r;
    tree.GetBounds(r, 0);
    // Behind the tree's bottom line, with the point 50 above the feet on it.
    int px = r.x + r.w / 2, py = r.y + r.h - 10;
    ASSERT_TRUE(tree.ContainsPoint(px, py - 50)) << "the tree's picture does not cover the test point";
    Place(player, px, py, 90);
    Ready(player);
    GetScene().playerSprite = &player;
    tree.fade = 0.85f;
    size_t clips = screen_.ClipDepth();
    for (AvatarSprite* s : {&tree, &other, &big, &player}) s->AddToDrawList();
    DrawSceneList();
    EXPECT_EQ(screen_.ClipDepth(), clips);
    EXPECT_EQ(tree.drawMode, 2);
    EXPECT_EQ(other.drawMode, 1);
    EXPECT_EQ(big.drawMode, 1);
    ExpectGolden("see_through_tree");
    sprites_.clear();
    GetScene().playerSprite = nullptr;
}

}  // namespace
