// Avatar part sets: loading within the frame budget, companions, caches,
// facing rules, geometry and frame drawing.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "core/avatar_id.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/frame_clock.h"
#include "tests/gfx/avatar_fixture.h"
#include "tests/gfx/fake_display.h"
#include "tests/support/logged_test.h"

namespace {

// A loader over pictures made in memory; ids in `pending` are not loaded yet.
class FakeLoader : public AvatarLoader {
public:
    FakeLoader() : AvatarLoader(false) {}
    void Add(std::unique_ptr<AvatarImage> image) {
        uint32_t id = image->id;
        images[id] = std::move(image);
    }
    int Request(uint32_t id) override {
        if (pending.count(id) || !images.count(id)) return 0;
        return ++refs[id];
    }
    int RequestNow(uint32_t id) override { return images.count(id) ? ++refs[id] : 0; }
    int Release(uint32_t id) override { return --refs[id]; }
    int GetDirectionCount(uint32_t id) override { return images.count(id) ? images[id]->directionCount : 0; }
    int GetFramesPerDirection(uint32_t id, int) override {
        return images.count(id) ? images[id]->framesPerDirection : 0;
    }
    const AvatarImage* GetImage(uint32_t id) override {
        auto it = images.find(id);
        return it == images.end() ? nullptr : it->second.get();
    }
    const FrameInfo* GetFrame(uint32_t id, int d, int f) override {
        auto* im = GetImage(id);
        if (!im) return nullptr;
        size_t k = size_t(d) * size_t(im->framesPerDirection) + size_t(f);
        return k < im->m_FrameInfo.size() ? &im->m_FrameInfo[k] : nullptr;
    }
    std::map<uint32_t, std::unique_ptr<AvatarImage>> images;
    std::map<uint32_t, int> refs;
    std::set<uint32_t> pending;
};

bool ListAll(int32_t) { return true; }

class PartSetTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        SetAvatarPartContext(&loader, &display);
        SetAvatarResListedCheck(&ListAll);
        GetLoadBudget().Reset(10);
    }
    void TearDown() override {
        for (AvatarPartSet* s : held) s->Release();
        SetAvatarPartContext(nullptr, nullptr);
        SetAvatarResListedCheck(nullptr);
        LoggedTest::TearDown();
    }
    AvatarPartSet* Acquire(int id) {
        AvatarPartSet* s = AcquirePartSet(id, false);
        held.push_back(s);
        return s;
    }
    int LoadCalls(AvatarPartSet* s, int fps, int limit = 10000) {
        for (int call = 1; call <= limit; ++call) {
            GetLoadBudget().Reset(fps);
            if (s->Load()) return call;
        }
        return -1;
    }
    FakeLoader loader;
    gfxtest::FakeDisplay display;
    std::vector<AvatarPartSet*> held;
};

TEST_F(PartSetTest, BudgetAt30FpsFinishesInTheFourthCall) {
    int id = MakeAvatarId(210, 101);
    loader.Add(gfxtest::MakeAvatar(uint32_t(id), 4, 8, 100, 120));
    AvatarPartSet* s = Acquire(id);
    GetLoadBudget().Reset(30);
    EXPECT_EQ(GetLoadBudget().Budget(), 131072u);
    EXPECT_EQ(LoadCalls(s, 30), 4);
    EXPECT_TRUE(s->ready());
    EXPECT_EQ(loader.refs[uint32_t(id)], 0);  // the load's reference went back
    EXPECT_EQ(display.surfaces.size(), 32u);
}

TEST_F(PartSetTest, CompanionFramesAreCountedApartFromManyMainFrames) {
    int body = MakeAvatarId(200, 1500);
    int comp = MakeAvatarId(205, 1500);
    loader.Add(gfxtest::MakeAvatar(uint32_t(body), 2, 600, 1, 1));
    loader.Add(gfxtest::MakeAvatar(uint32_t(comp), 2, 3, 2, 2));
    AvatarPartSet* s = Acquire(body);
    EXPECT_EQ(s->companionId(), comp);
    EXPECT_GT(LoadCalls(s, 60), 0);
    EXPECT_EQ(s->framesPerDirection(), 600);
    EXPECT_EQ(s->companionFramesPerDirection(), 3);
    EXPECT_EQ(display.surfaces.size(), 1206u);
    EXPECT_EQ(loader.refs[uint32_t(body)], 0);
    EXPECT_EQ(loader.refs[uint32_t(comp)], 0);
    // Every frame became a surface: the last main frame of row 1 draws.
    s->DrawPart(100, 100, 1, false, 599, 0, 0, 0, -1, false);
    ASSERT_EQ(display.draws.size(), 2u);  // frame and its companion
    EXPECT_NE(display.draws[0].surface, 0);
    EXPECT_EQ(display.draws[1].flags, 0x10u);
}

TEST_F(PartSetTest, CompanionNotLoadedGivesTheMainReferenceBack) {
    int body = MakeAvatarId(200, 1600);
    int comp = MakeAvatarId(205, 1600);
    loader.Add(gfxtest::MakeAvatar(uint32_t(body), 1, 2, 4, 4));
    loader.Add(gfxtest::MakeAvatar(uint32_t(comp), 1, 2, 4, 4));
    loader.pending.insert(uint32_t(comp));
    AvatarPartSet* s = Acquire(body);
    EXPECT_FALSE(s->Load());
    EXPECT_EQ(loader.refs[uint32_t(body)], 0);
    EXPECT_EQ(s->stage(), AvatarPartSet::LoadStage::NotStarted);
    loader.pending.clear();
    EXPECT_TRUE(s->Load());
}

TEST_F(PartSetTest, CompanionWithOtherDirectionCountIsDropped) {
    int weapon = MakeAvatarId(215, 301);
    int comp = MakeAvatarId(216, 301);
    loader.Add(gfxtest::MakeAvatar(uint32_t(weapon), 5, 2, 4, 4));
    loader.Add(gfxtest::MakeAvatar(uint32_t(comp), 4, 2, 4, 4));
    AvatarPartSet* s = Acquire(weapon);
    EXPECT_EQ(s->companionId(), comp);
    EXPECT_TRUE(s->Load());
    EXPECT_EQ(s->companionId(), -1);
    EXPECT_EQ(loader.refs[uint32_t(comp)], 0);
}

TEST_F(PartSetTest, NoFramesPerDirectionIsNeverReady) {
    int id = MakeAvatarId(211, 77);
    loader.Add(gfxtest::MakeAvatar(uint32_t(id), 5, 0, 4, 4));
    AvatarPartSet* s = Acquire(id);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(s->Load());
    EXPECT_EQ(s->stage(), AvatarPartSet::LoadStage::Failed);
    EXPECT_EQ(loader.refs[uint32_t(id)], 0);
    s->DrawPart(0, 0, 0, false, 0, 0, 0, 0, -1, false);
    EXPECT_TRUE(display.draws.empty());
    EXPECT_NE(Log().find("has no frames"), std::string::npos);
}

TEST_F(PartSetTest, OutOfViewSetsNeverStart) {
    int id = MakeAvatarId(211, 78);
    loader.Add(gfxtest::MakeAvatar(uint32_t(id), 1, 1, 4, 4));
    AvatarPartSet* s = Acquire(id);
    s->MarkLoad(false);
    EXPECT_FALSE(s->Load());
    s->MarkLoad(true);
    EXPECT_EQ(s->viewMark(), 2);
    EXPECT_TRUE(s->Load());
}

TEST_F(PartSetTest, CacheSharesSetsAndReleaseFreesSurfacesAndLoads) {
    int id = MakeAvatarId(212, 55);
    loader.Add(gfxtest::MakeAvatar(uint32_t(id), 1, 30, 100, 100));
    int before = CountPartSets(false);
    AvatarPartSet* a = AcquirePartSet(id, false);
    AvatarPartSet* b = AcquirePartSet(id, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(CountPartSets(false), before + 1);
    GetLoadBudget().Reset(60);
    EXPECT_FALSE(a->Load());  // budget spent part way
    EXPECT_EQ(loader.refs[uint32_t(id)], 1);
    size_t made = display.surfaces.size();
    a->Release();
    EXPECT_EQ(FindPartSet(id, false), a);
    b->Release();
    EXPECT_EQ(FindPartSet(id, false), nullptr);
    EXPECT_EQ(loader.refs[uint32_t(id)], 0);
    EXPECT_EQ(display.released.size(), made);
}

TEST_F(PartSetTest, FacingRows) {
    struct { float angle; int mode, row; bool mirror; } cases[] = {
        {0, 5, 1, true},    {45, 5, 0, true},   {90, 5, 4, false},  {135, 5, 0, false}, {180, 5, 1, false},
        {225, 5, 2, false}, {270, 5, 3, false}, {315, 5, 2, true},  {337.5f, 5, 1, true},
        {90, 2, 0, true},   {90.5f, 2, 0, false}, {180, 2, 0, false}, {270, 2, 1, false}, {300, 2, 1, true},
        {0, 2, 0, true},    {123, 1, 0, false},
    };
    for (auto c : cases) {
        AvatarFacing f = AvatarDirectionRow(c.angle, c.mode);
        EXPECT_EQ(f.row, c.row) << c.angle << " mode " << c.mode;
        EXPECT_EQ(f.mirror, c.mirror) << c.angle << " mode " << c.mode;
    }
}

TEST_F(PartSetTest, AvatarNumbers) {
    EXPECT_EQ(AvatarNumber(uint32_t(MakeAvatarId(212, 1251))), 1251);
    EXPECT_EQ(AvatarNumber(uint32_t(MakeAvatarId(200, 4201))), 4201);
    EXPECT_EQ(AvatarNumber(0x07CA0010u), 16);  // category 202 keeps the low word
}

TEST_F(PartSetTest, GeometryAndDrawing) {
    int id = MakeAvatarId(213, 9);
    auto image = gfxtest::MakeAvatar(uint32_t(id), 5, 2, 10, 20);
    image->m_FrameInfo[0].hotspots[1] = {7, 2};
    image->info.linePointCount = 3;
    image->info.lineStep = 4;
    image->info.lineY = {20, 18, 15};
    loader.Add(std::move(image));
    AvatarPartSet* s = Acquire(id);
    ASSERT_TRUE(s->Load());
    // Set anchor (5, 19); frame 0 at (0, 0), frame 1 at (1, -1).
    EXPECT_EQ(s->GetFrameBounds(100, 200, 10, 0), (Rect{95, 171, 10, 30}));
    EXPECT_EQ(s->GetFrameBounds(100, 200, 10, 1), (Rect{95, 171, 10, 20}));
    EXPECT_EQ(s->GetHotspot(0, false, 0, 1).x, 2);
    EXPECT_EQ(s->GetHotspot(0, true, 0, 1).x, -2);
    EXPECT_EQ(s->GetHotspot(0, false, 2, 1).y, -17);  // frame wraps to 0
    EXPECT_EQ(s->ColumnCount(), 3);
    EXPECT_EQ(s->GetColumnRect(100, 200, 0, 2), (Rect{103, 181, 2, 20}));
    EXPECT_EQ(s->GetColumnSortOffset(2), 5);
    // Facing south-west (row 0) over frames at (0,0) and (1,-1): 11 x 21.
    EXPECT_EQ(s->GetFacingBounds(135, 100, 200, 0, 1), (Rect{95, 180, 11, 21}));

    struct { int style; std::vector<unsigned> flags; } styles[] = {
        {0, {0x100}}, {1, {0x100}}, {2, {0x100, 0x110}}, {3, {0x110}}, {4, {0x110}}, {9, {}},
    };
    for (auto& c : styles) {
        display.draws.clear();
        s->DrawPart(50, 60, 0, true, 0, c.style, 0x80FF0000u, 0, -1, false);
        ASSERT_EQ(display.draws.size(), c.flags.size()) << c.style;
        for (size_t i = 0; i < c.flags.size(); ++i) EXPECT_EQ(display.draws[i].flags, c.flags[i]) << c.style;
    }
    display.draws.clear();
    s->DrawPart(50, 60, 0, false, 0, 0, 0, 0, -1, false);
    ASSERT_EQ(display.draws.size(), 1u);
    EXPECT_EQ(display.draws[0].x, 45);  // foot minus anchor
    EXPECT_EQ(display.draws[0].y, 41);
    EXPECT_EQ(display.draws[0].colour, 0xFFFFFFFFu);
}

}  // namespace

// ---- avatar sprites ----

#include "gfx/avatar_sprite.h"

namespace {

std::vector<int32_t> g_asked;
bool ListAndRecord(int32_t id) {
    g_asked.push_back(id);
    return true;
}

// Everything is listed but the body companions, which these tests do not make.
bool ListButCompanions(int32_t id) { return ((uint32_t(id) >> 16) & 0xFF) != 205; }

AvatarTemplateView g_mount;
const AvatarTemplateView* MountLookup(int id) { return id == g_mount.id ? &g_mount : nullptr; }

class SpriteTest : public PartSetTest {
protected:
    void SetUp() override {
        PartSetTest::SetUp();
        SetAvatarResListedCheck(&ListButCompanions);
        GetScene().view = {0, 0, 1024, 768};
    }
    void TearDown() override {
        SetAvatarTemplateLookup(nullptr);
        PartSetTest::TearDown();
    }
    // A body template whose actions are pictures of the given frame counts.
    AvatarTemplateView Body(std::initializer_list<std::pair<int, int>> codeFrames) {
        AvatarTemplateView t;
        t.kind = 0;
        for (auto [code, frames] : codeFrames) {
            int number = 5000 + code;
            loader.Add(gfxtest::MakeAvatar(uint32_t(MakeAvatarId(200, unsigned(number))), 5, frames, 4, 4));
            t.actions.push_back({number, code, 100, 1});
        }
        return t;
    }
    void Ready(AvatarSprite& s) {
        for (int i = 0; i < 100; ++i) {
            GetLoadBudget().Reset(60);
            if (s.LoadParts() && s.IsReady()) break;
        }
        ASSERT_TRUE(s.IsReady());
    }
};

TEST_F(SpriteTest, WeaponVariantsPickTheAction) {
    AvatarSprite s;
    s.weaponKind = 1;
    s.SetTempAction(5);
    EXPECT_EQ(s.GetCurrentAction(), 4);
    s.weaponKind = 3;
    EXPECT_EQ(s.SetAction(9), 10);
    s.weaponKind = 7;
    s.SetTempAction(6);
    EXPECT_EQ(s.GetCurrentAction(), 4);
    int want[] = {2, 0, 1, 2, 1, 0};
    for (int k = 0; k < 6; ++k) {
        s.weaponKind = k;
        EXPECT_EQ(s.GetWeaponVariant(), want[k]) << k;
    }
}

TEST_F(SpriteTest, PartNumbersByGenderAndRefusedKinds) {
    SetAvatarResListedCheck(&ListAndRecord);
    for (int gender : {0, 1}) {
        g_asked.clear();
        AvatarSprite s;
        s.gender = gender;
        EXPECT_EQ(s.SetPart(3, 12), 1);
        ASSERT_EQ(g_asked.size(), 15u);
        int first = gender == 0 ? 1251 : 1201;
        for (int i = 0; i < 15; ++i) EXPECT_EQ(g_asked[size_t(i)], MakeAvatarId(212, unsigned(first + i)));
    }
    AvatarSprite s;
    s.weaponKind = 3;
    EXPECT_EQ(s.SetPart(5, 7), 0);
    EXPECT_EQ(s.SetPart(6, 7), 1);
    EXPECT_TRUE(s.HasPart(5));
    EXPECT_TRUE(s.HasPart(6));
    EXPECT_EQ(s.SetPart(8, 7), 0);
    EXPECT_EQ(s.SetPart(7, 9), 1);
    EXPECT_TRUE(s.HasPart(8));
    EXPECT_TRUE(s.mounted);
    EXPECT_EQ(s.ClearPart(7), 1);
    EXPECT_FALSE(s.HasPart(8));
    EXPECT_FALSE(s.mounted);
    EXPECT_EQ(s.SetPart(1, 0), 0);
}

TEST_F(SpriteTest, FrameCounterKeepsAtMostOneFrameOfBacklog) {
    struct { int add, frames, acc; } cases[] = {{100, 1, 30}, {300, 1, 70}, {50, 0, 50}, {70, 1, 0}};
    for (auto c : cases) {
        int frame = 0, acc = 0;
        EXPECT_EQ(AdvanceFrameCounter(frame, acc, c.add, 70), c.frames == 1);
        EXPECT_EQ(frame, c.frames);
        EXPECT_EQ(acc, c.acc) << c.add;
    }
}

TEST_F(SpriteTest, TemporaryActionsReturnAndDeathHolds) {
    AvatarTemplateView t = Body({{0, 4}, {3, 3}, {4, 2}});
    AvatarSprite s;
    s.ApplyAppearance(&t, true);
    Ready(s);
    s.weaponKind = 1;
    s.SetTempAction(4);
    Ready(s);
    s.Tick(100);
    EXPECT_EQ(s.frame, 1);
    s.Tick(100);  // past the last frame: back to standing at frame 0
    EXPECT_EQ(s.GetCurrentAction(), 0);
    EXPECT_EQ(s.frame, 0);
    s.SetAction(3);
    Ready(s);
    for (int i = 0; i < 5; ++i) s.Tick(100);
    EXPECT_EQ(s.frame, 2);
    EXPECT_EQ(s.holdTimer, 0);
    EXPECT_EQ(s.GetCurrentAction(), 3);
}

TEST_F(SpriteTest, RidingATemplateMountShowsItsRideAction) {
    g_mount = AvatarTemplateView{};
    g_mount.id = 11001;
    g_mount.rideAction = 12;
    g_mount.actions.push_back({77, 0, 100, 1});
    SetAvatarTemplateLookup(&MountLookup);
    AvatarSprite driver, passenger;
    driver.SetPart(7, 11001);
    EXPECT_EQ(driver.templateAction, 12);
    driver.linked = &passenger;
    EXPECT_EQ(driver.SetAction(1), 12);
    EXPECT_EQ(driver.GetCurrentAction(), 12);
    EXPECT_EQ(driver.mountRow, 1);
    EXPECT_EQ(passenger.GetCurrentAction(), 12);
    driver.SetAction(0);
    EXPECT_EQ(driver.GetCurrentAction(), 12);
    EXPECT_EQ(driver.mountRow, 0);
}

TEST_F(SpriteTest, SouthFacingDrawsThePartsInTableOrder) {
    AvatarTemplateView t = Body({{0, 2}});
    AvatarSprite s;
    s.ApplyAppearance(&t, true);
    for (int k : {1, 2, 3, 4, 5, 6}) {
        for (int i = 0; i < 15; ++i)
            loader.Add(gfxtest::MakeAvatar(uint32_t(MakeAvatarId(210 + k - 1, unsigned(300 + i + 1))), 5, 2, 4, 4));
        s.SetPart(k, 3);
    }
    s.x = 100;
    s.y = 100;
    s.SetAngle(90);
    Ready(s);
    display.draws.clear();
    s.Draw(0, 0, 0, 0);
    // Body, head, face, cap, right weapon, left weapon after the backpack.
    std::vector<int> surfaces;
    for (auto& d : display.draws) surfaces.push_back(d.surface);
    ASSERT_EQ(surfaces.size(), 7u);
    auto surfaceOf = [&](int k) {
        const AvatarFrameRecord* r = s.GetPartSet(0, k)->GetFrameRecord(4, 0);
        return r ? r->surface : -1;
    };
    std::vector<int> want;
    for (int k : {4, 0, 3, 2, 1, 6, 5}) want.push_back(surfaceOf(k));
    EXPECT_EQ(surfaces, want);
    // A marker draw at a screen point with its own style leaves the sprite as it was.
    display.draws.clear();
    s.DrawAt(4, 0x80FF0000u, -1, 1);
    ASSERT_EQ(display.draws.size(), 7u);
    EXPECT_EQ(display.draws[0].flags, 0x10u);
    EXPECT_EQ(s.drawStyle, 0);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(GetScene().view.x, 0);
    // Show equipment off: the body alone.
    s.showEquipment = false;
    display.draws.clear();
    s.Draw(0, 0, 0, 0);
    EXPECT_EQ(display.draws.size(), 1u);
}

}  // namespace

namespace {

class SeatRecorder : public AvatarSprite {
public:
    void Draw(int, int sx, int sy, int) override { at.push_back({sx, sy}); }
    std::vector<AvatarPoint> at;
};

TEST_F(SpriteTest, SeatChildrenOfASeatlessSpriteArePlacedFromTheFirstSeat) {
    auto mountPic = gfxtest::MakeAvatar(uint32_t(MakeAvatarId(200, 88)), 5, 1, 40, 40);
    for (FrameInfo& f : mountPic->m_FrameInfo)
        for (int k = 0; k < 5; ++k) f.hotspots[k] = {10 + 5 * k, 3 * k};
    loader.Add(std::move(mountPic));
    loader.Add(gfxtest::MakeAvatar(uint32_t(MakeAvatarId(206, 88)), 5, 1, 40, 40));  // the top layer
    g_mount = AvatarTemplateView{};
    g_mount.id = 11862;
    g_mount.rideAction = 12;
    g_mount.actions.push_back({88, 0, 100, 1});
    SetAvatarTemplateLookup(&MountLookup);

    AvatarTemplateView t = Body({{0, 1}, {12, 1}});
    AvatarSprite s;
    s.ApplyAppearance(&t, true);
    s.SetPart(7, 11862);
    s.multiSeat = true;
    s.seat = -1;
    s.x = 300;
    s.y = 200;
    s.SetAngle(90);
    SeatRecorder child;
    s.AttachChild(&child, 2);
    Ready(s);
    s.Draw(0, 0, 0, 0);
    AvatarPartSet* m = s.GetMountSet();
    AvatarFacing f = AvatarDirectionRow(90, m->directionRows());
    AvatarPoint p0 = m->GetHotspot(f.row, f.mirror, 0, 0), p2 = m->GetHotspot(f.row, f.mirror, 0, 2);
    ASSERT_EQ(child.at.size(), 1u);
    EXPECT_EQ(child.at[0].x, 300 + p2.x - p0.x);
    EXPECT_EQ(child.at[0].y, 200 + p2.y - p0.y);
    // No extras: the children are left out.
    s.Draw(0, 0, 0, 1);
    EXPECT_EQ(child.at.size(), 1u);
}

}  // namespace
