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
        GetLoadBudget() = LoadBudget{};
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

#include "gfx/avatar_desc.h"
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
    AvatarTemplateView Body(std::initializer_list<std::pair<int, int>> codeFrames, int base = 5000) {
        AvatarTemplateView t;
        t.kind = 0;
        for (auto [code, frames] : codeFrames) {
            int number = base + code;
            loader.Add(gfxtest::MakeAvatar(uint32_t(MakeAvatarId(200, unsigned(number))), 5, frames, 4, 4));
            t.actions.push_back({number, code, 100, 1});
        }
        return t;
    }
    // A template mount (id) riding with action 12 on picture number, whose
    // frames carry five seats 5 pixels apart, and its top layer.
    void SeatedMount(int number, int id) {
        auto mountPic = gfxtest::MakeAvatar(uint32_t(MakeAvatarId(200, unsigned(number))), 5, 1, 40, 40);
        for (FrameInfo& f : mountPic->m_FrameInfo)
            for (int k = 0; k < 5; ++k) f.hotspots[k] = {10 + 5 * k, 3 * k};
        loader.Add(std::move(mountPic));
        loader.Add(gfxtest::MakeAvatar(uint32_t(MakeAvatarId(206, unsigned(number))), 5, 1, 40, 40));  // the top layer
        g_mount = AvatarTemplateView{};
        g_mount.id = id;
        g_mount.rideAction = 12;
        g_mount.actions.push_back({number, 0, 100, 1});
        SetAvatarTemplateLookup(&MountLookup);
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

// A sprite remembers that its action's parts are all in and skips walking
// them; a new action, or new part sets in its grid, must load again.
TEST_F(SpriteTest, LoadingStartsAgainForANewActionOrNewParts) {
    AvatarTemplateView t = Body({{0, 4}, {1, 3}});
    AvatarSprite s;
    s.ApplyAppearance(&t, true);
    Ready(s);
    ASSERT_FALSE(s.GetPartSet(1, 0)->ready());
    s.SetAction(1);
    EXPECT_FALSE(s.IsReady());
    Ready(s);
    EXPECT_TRUE(s.GetPartSet(1, 0)->ready());
    // Another body on the same action: its sets are new cells of the grid.
    AvatarTemplateView other;
    other.kind = 0;
    for (int code : {0, 1}) {
        const int number = 6000 + code;
        loader.Add(gfxtest::MakeAvatar(uint32_t(MakeAvatarId(200, unsigned(number))), 5, 2, 4, 4));
        other.actions.push_back({number, code, 100, 1});
    }
    s.ApplyAppearance(&other, false);
    ASSERT_FALSE(s.GetPartSet(1, 0)->ready());
    EXPECT_FALSE(s.IsReady());
    Ready(s);
    EXPECT_TRUE(s.GetPartSet(1, 0)->ready());
    EXPECT_TRUE(s.LoadParts());
}

TEST_F(SpriteTest, HoldingTheLastFrameWaitsForThePictures) {
    AvatarTemplateView t = Body({{0, 4}, {3, 3}});
    // Held before anything is decoded (a corpse that shows up): the last
    // frame once the pictures are there, and it stays.
    AvatarSprite s;
    s.ApplyAppearance(&t, true);
    s.HoldFrame(3, -1);
    Ready(s);
    EXPECT_EQ(s.GetCurrentAction(), 3);
    EXPECT_EQ(s.frame, 2);
    for (int i = 0; i < 5; ++i) s.Tick(100);
    EXPECT_EQ(s.frame, 2);
    // Held once decoded: the last frame at once.
    AvatarSprite r;
    r.ApplyAppearance(&t, true);
    r.SetAction(3);
    Ready(r);
    r.HoldFrame(3, -1);
    EXPECT_EQ(r.frame, 2);
}

// Time runs for an animation whether or not its pictures are in: a sprite
// whose pictures come late shows, from then on, the frame, action and stop
// of one whose pictures were there from the start (a replay loads cold what
// its recording had warm, and must draw the same).
TEST_F(SpriteTest, PicturesThatComeLateShowWhatWarmOnesShowAtTheSameTick) {
    struct Case {
        const char* what;
        int action;  // base action, or a temporary one when temporary
        bool temporary;
        int lateTicks, ms;
    } cases[] = {
        {"standing loops", 0, false, 7, 70},
        {"standing, one tick late", 0, false, 1, 50},
        {"an attack ends on standing", 4, true, 3, 60},
        {"dying stops on its last frame", 3, false, 9, 40},
        {"running, longer than its loop", 1, false, 23, 50},
    };
    int base = 7000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::initializer_list<std::pair<int, int>> frames = {{0, 4}, {1, 5}, {3, 3}, {4, 2}};
        AvatarTemplateView warmLooks = Body(frames, base), lateLooks = Body(frames, base + 100);
        base += 200;
        AvatarSprite warm, late;
        for (AvatarSprite* s : {&warm, &late}) {
            s->ApplyAppearance(s == &warm ? &warmLooks : &lateLooks, true);
            s->weaponKind = 1;
        }
        Ready(warm);
        for (const auto& e : lateLooks.actions) loader.pending.insert(uint32_t(MakeAvatarId(200, unsigned(e.avatar))));
        for (AvatarSprite* s : {&warm, &late}) {
            if (c.temporary) s->SetTempAction(c.action);
            else s->SetAction(c.action);
        }
        Ready(warm);
        // The late pictures load within the frames' budget over a few ticks.
        for (int tick = 0; tick < c.lateTicks + 30; ++tick) {
            if (tick == c.lateTicks) loader.pending.clear();
            GetLoadBudget().Reset(60);
            warm.Tick(c.ms);
            late.Tick(c.ms);
            if (!late.IsReady()) {
                ASSERT_LE(tick, c.lateTicks + 10) << "the late pictures never came";
                continue;
            }
            ASSERT_TRUE(warm.IsReady());
            EXPECT_EQ(late.GetCurrentAction(), warm.GetCurrentAction()) << "tick " << tick;
            EXPECT_EQ(late.frame, warm.frame) << "tick " << tick;
            EXPECT_EQ(late.accumulator, warm.accumulator) << "tick " << tick;
            EXPECT_EQ(late.holdTimer, warm.holdTimer) << "tick " << tick;
        }
        EXPECT_TRUE(late.IsReady());
        EXPECT_EQ(late.PendingTicks(), 0);
    }
}

// A new action starts its clock over: the ticks kept for the old one while
// its pictures were out count no more.
TEST_F(SpriteTest, ANewActionForgetsTheTicksKeptForTheOldOne) {
    AvatarTemplateView t = Body({{0, 4}, {1, 5}}, 7900);
    for (const auto& e : t.actions) loader.pending.insert(uint32_t(MakeAvatarId(200, unsigned(e.avatar))));
    AvatarSprite s;
    s.ApplyAppearance(&t, true);
    for (int i = 0; i < 6; ++i) s.Tick(100);
    EXPECT_EQ(s.PendingTicks(), 6);
    s.SetAction(1);
    EXPECT_EQ(s.PendingTicks(), 0);
    s.Tick(100);
    loader.pending.clear();
    Ready(s);
    s.Tick(100);
    EXPECT_EQ(s.frame, 2);  // the tick before the pictures came and this one
    EXPECT_EQ(s.PendingTicks(), 0);
    // Waiting very long keeps a bounded number of ticks.
    AvatarTemplateView farLooks = Body({{0, 4}, {1, 5}}, 7950);
    AvatarSprite far;
    far.ApplyAppearance(&farLooks, true);
    far.x = 100000;  // outside the view: its pictures are never asked for
    far.SetAction(1);
    for (int i = 0; i < 70000; ++i) far.Tick(16);
    EXPECT_EQ(far.PendingTicks(), 1 << 16);
    for (int i = 0; i < 1000; ++i) far.Tick(16 + i % 2);  // ticks of changing lengths: runs of one
    EXPECT_LE(far.PendingTicks(), 256);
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
    SeatedMount(88, 11862);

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

// ---- map objects ----

namespace {

// A map's object images made in memory; counts what is held.
class FakeObjects : public IMapObjectImages {
public:
    virtual ~FakeObjects() = default;
    struct Object {
        MapObjectView info;
        std::vector<MapObjectFrame> frames;
        std::vector<ImagePtr> pictures;
        AvatarImageInfo line;
        bool hasLine = false;
    };
    bool PrepareObject(int index) override {
        if (!objects.count(index) || unavailable.count(index)) return false;
        ++held[index];
        return true;
    }
    void ReleaseObject(int index) override { --held[index]; }
    bool GetObjectInfo(int index, MapObjectView& out) override {
        if (!objects.count(index)) return false;
        out = objects[index].info;
        return true;
    }
    bool GetObjectFrame(int index, int frame, MapObjectFrame& out) override {
        if (!objects.count(index)) return false;
        Object& o = objects[index];
        if (frame < 0 || frame >= int(o.frames.size())) return false;
        out = o.frames[size_t(frame)];
        out.line = o.hasLine ? &o.line : nullptr;
        return true;
    }
    // An object of frames w x h, opaque where inside(x, y) says so.
    Object& Add(int index, int w, int h, int frames, int mode, bool (*inside)(int, int)) {
        Object& o = objects[index];
        o.info = {};
        o.info.left = 200;
        o.info.top = 100;
        o.info.elevation = 10;
        o.info.width = w;
        o.info.height = h;
        o.info.frameCount = frames;
        for (int f = 0; f < frames; ++f) {
            ImagePtr p = MakeImage(w, h, kImage4444);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) Pixel16(p.get(), x, y) = inside(x, y) ? 0xF0F0 : 0x0000;
            MapObjectFrame fr;
            fr.picture = p.get();
            fr.mode = mode;
            o.frames.push_back(fr);
            o.pictures.push_back(std::move(p));
        }
        return o;
    }
    std::map<int, Object> objects;
    std::map<int, int> held;
    std::set<int> unavailable;
};

bool Trunk(int x, int y) { return x >= 10 && x < 20 && y >= 5; }
bool Everywhere(int, int) { return true; }

class MapObjectTest : public SpriteTest {
protected:
    FakeObjects objects;
};

TEST_F(MapObjectTest, SetLoadsFromTheMapWithinTheBudgetAndGivesTheObjectBack) {
    objects.Add(3, 100, 120, 40, 0, &Everywhere);
    GetLoadBudget().Reset(30);  // 131,072 bytes: 10 pictures of 12,000 after the first count
    AvatarSprite s;
    MapObjectView rec = objects.objects[3].info;
    s.InitMapObject(&objects, 3, rec);
    AvatarPartSet* set = s.GetActionInfo();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->isMapObject());
    EXPECT_EQ(FindPartSet(4, true), set);  // no resource: keyed by index + 1
    EXPECT_FALSE(set->ready());
    EXPECT_EQ(objects.held[3], 1);
    EXPECT_EQ(set->frameTime, 70);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.x, 200);
    EXPECT_EQ(s.y, 100);
    EXPECT_EQ(s.elevation, 10);
    int calls = 1;
    while (!set->ready() && calls < 20) {
        GetLoadBudget().Reset(30);
        s.Tick(0);  // scenery loads wherever it stands
        ++calls;
    }
    EXPECT_TRUE(set->ready());
    EXPECT_EQ(calls, 4);  // 10 + 11 + 11 + 8 frames
    EXPECT_EQ(objects.held[3], 0);
    EXPECT_EQ(set->loadId(), 0);
    EXPECT_EQ(set->framesPerDirection(), 40);
    EXPECT_EQ(set->directionRows(), 1);
    // Frame 0 at the object's top-left, lifted by the elevation.
    display.draws.clear();
    s.Draw(0, 0, 0, 0);
    ASSERT_EQ(display.draws.size(), 1u);
    EXPECT_EQ(display.draws[0].x, 200);
    EXPECT_EQ(display.draws[0].y, 90);
}

TEST_F(MapObjectTest, HitMaskDecidesContainsPoint) {
    objects.Add(0, 30, 40, 1, 0, &Trunk);
    AvatarSprite s;
    s.InitMapObject(&objects, 0, objects.objects[0].info);
    Ready(s);
    const HitMask* m = s.GetActionInfo()->hitMask();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width, 30);
    // The picture's top-left is (200, 90) on the map.
    struct { int x, y; bool in; } cases[] = {
        {210, 95, true}, {219, 129, true}, {209, 100, false}, {220, 100, false},
        {215, 94, false}, {215, 130, false}, {199, 95, false}, {-5000, 95, false},
    };
    for (auto c : cases) EXPECT_EQ(s.ContainsPoint(c.x, c.y), c.in) << c.x << "," << c.y;
    // Character sprites have no mask.
    AvatarTemplateView t = Body({{0, 1}});
    AvatarSprite body;
    body.ApplyAppearance(&t, true);
    Ready(body);
    EXPECT_FALSE(body.ContainsPoint(body.x, body.y - 1));
}

TEST_F(MapObjectTest, SplitPictureDrawsEveryTileAndMasksTheWhole) {
    FakeObjects::Object& o = objects.Add(1, 300, 100, 2, kAvatarFrameModeTile, &Everywhere);
    // Two tiles of 256 and 44 columns; the second opaque in its first 4.
    o.pictures[0] = MakeImage(256, 100, kImage4444);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 256; ++x) Pixel16(o.pictures[0].get(), x, y) = 0xF000;
    o.frames[0].picture = o.pictures[0].get();
    o.pictures[1] = MakeImage(44, 100, kImage4444);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 44; ++x) Pixel16(o.pictures[1].get(), x, y) = x < 4 ? 0xF000 : 0;
    o.frames[1].picture = o.pictures[1].get();
    o.frames[1].x = 256;
    AvatarSprite s;
    s.InitMapObject(&objects, 1, o.info);
    Ready(s);
    EXPECT_TRUE(s.GetActionInfo()->splitPicture());
    display.draws.clear();
    s.Draw(0, 0, 0, 0);
    ASSERT_EQ(display.draws.size(), 2u);
    EXPECT_EQ(display.draws[1].x - display.draws[0].x, 256);
    EXPECT_TRUE(s.ContainsPoint(200 + 259, 90));
    EXPECT_FALSE(s.ContainsPoint(200 + 260, 90));
}

TEST_F(MapObjectTest, GroundLineMakesSortingColumnsToTheWidth) {
    FakeObjects::Object& o = objects.Add(2, 60, 50, 1, 0, &Everywhere);
    o.hasLine = true;
    o.line.lineStep = 0;
    o.line.linePointCount = 3;
    o.line.lineX = {0, 10, 35};
    o.line.lineY = {50, 40, 45};
    AvatarSprite s;
    s.InitMapObject(&objects, 2, o.info);
    Ready(s);
    EXPECT_EQ(s.GetPartCount(), 3);
    Rect r;
    s.GetPartBounds(r, 2);
    EXPECT_EQ(r, (Rect{235, 90, 25, 60}));
    EXPECT_EQ(s.GetSortOffset(0, 1), 10);
    // Each column is drawn under its own clip.
    display.draws.clear();
    s.Draw(1, 0, 0, 0);
    EXPECT_EQ(display.draws.size(), 1u);
}

TEST_F(MapObjectTest, UnavailableAndEmptyObjects) {
    objects.Add(5, 10, 10, 1, 0, &Everywhere);
    objects.unavailable.insert(5);
    AvatarSprite s;
    s.InitMapObject(&objects, 5, objects.objects[5].info);
    EXPECT_FALSE(s.LoadParts());
    objects.unavailable.clear();
    EXPECT_TRUE(s.LoadParts());  // tried again later
    // No frames: never ready, nothing held, logged.
    objects.Add(6, 10, 10, 0, 0, &Everywhere);
    objects.objects[6].frames.push_back({});
    AvatarSprite e;
    e.InitMapObject(&objects, 6, objects.objects[6].info);
    EXPECT_FALSE(e.LoadParts());
    EXPECT_FALSE(e.IsReady());
    EXPECT_EQ(objects.held[6], 0);
    EXPECT_NE(Log().find("map object 6"), std::string::npos);
    // A record claiming a picture larger than any map holds is refused.
    objects.Add(9, 10, 10, 1, 0, &Everywhere);
    objects.objects[9].info.width = 100000;
    objects.objects[9].info.height = 100000;
    AvatarSprite huge;
    huge.InitMapObject(&objects, 9, objects.objects[9].info);
    EXPECT_FALSE(huge.LoadParts());
    EXPECT_EQ(objects.held[9], 0);
    EXPECT_NE(Log().find("map object 9: picture 100000x100000"), std::string::npos);
    // A set released half way gives the object back.
    objects.Add(7, 200, 200, 30, 0, &Everywhere);
    GetLoadBudget().Reset(60);
    {
        AvatarSprite h;
        h.InitMapObject(&objects, 7, objects.objects[7].info);
        EXPECT_EQ(objects.held[7], 1);
    }
    EXPECT_EQ(objects.held[7], 0);
    EXPECT_EQ(FindPartSet(8, true), nullptr);
}

TEST_F(MapObjectTest, SeeThroughFadeDrawsWithAlpha) {
    objects.Add(0, 30, 40, 1, 0, &Trunk);
    AvatarSprite s;
    s.InitMapObject(&objects, 0, objects.objects[0].info);
    Ready(s);
    struct { int mode; float fade; unsigned colour; } cases[] = {
        {2, 0.85f, 0xD8FFFFFFu}, {1, 0.7f, 0xB2FFFFFFu}, {1, 1.0f, 0xFFFFFFFFu}, {0, 0.5f, 0xFFFFFFFFu},
    };
    for (auto c : cases) {
        s.drawMode = c.mode;
        s.fade = c.fade;
        display.draws.clear();
        s.Draw(0, 0, 0, 0);
        ASSERT_EQ(display.draws.size(), 1u);
        EXPECT_EQ(display.draws[0].colour, c.colour) << c.mode << " " << c.fade;
    }
    // The fade moves by a thousandth per millisecond within 0.7 .. 1.0.
    s.drawMode = 2;
    s.fade = 1.0f;
    s.Tick(100);
    EXPECT_NEAR(s.fade, 0.9f, 1e-5);
    s.Tick(1000);
    EXPECT_NEAR(s.fade, 0.7f, 1e-5);
    s.drawMode = 1;
    s.Tick(2000);
    EXPECT_NEAR(s.fade, 1.0f, 1e-5);
}

TEST_F(MapObjectTest, TreeBeforeThePlayerTurnsSeeThroughInTheDrawList) {
    objects.Add(0, 30, 120, 1, 0, &Trunk);  // a trunk at x 210..219, y 95..209 on the map; bottom line 220
    AvatarSprite tree;
    tree.InitMapObject(&objects, 0, objects.objects[0].info);
    Ready(tree);
    loader.Add(gfxtest::MakeAvatar(uint32_t(MakeAvatarId(200, 6000)), 5, 1, 20, 60));
    AvatarTemplateView t;
    t.kind = 0;
    t.actions.push_back({6000, 0, 100, 1});
    AvatarSprite player;
    player.ApplyAppearance(&t, true);
    Ready(player);
    player.x = 215;
    player.y = 200;  // behind the tree's bottom line; 50 above the feet lies on the trunk
    GetScene().playerSprite = &player;
    tree.AddToDrawList();
    player.AddToDrawList();
    DrawSceneList();
    EXPECT_EQ(tree.drawMode, 2);
    player.y = 400;  // in front of the tree
    tree.AddToDrawList();
    player.AddToDrawList();
    DrawSceneList();
    EXPECT_EQ(tree.drawMode, 1);
    GetScene().playerSprite = nullptr;
}

class OverlayRecorder : public SceneObject {
public:
    OverlayRecorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void GetBounds(Rect& out, int) override { out = {0, 0, 1, 1}; }
    int GetSortOffset(int, int) override { return 0; }
    int HasShadow() override { return 0; }
    void Draw(int, int, int, int) override { log_.push_back(name_); }
    void Tick(int) override {}

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(SpriteTest, OverlaysChildrenAndAnchors) {
    AvatarTemplateView t = Body({{0, 2}});
    AvatarSprite s;
    EXPECT_EQ(s.GetAnchor(2).y, -80);  // parts not loaded
    EXPECT_EQ(s.GetAnchor(2).x, 0);
    s.ApplyAppearance(&t, true);
    s.x = 100;
    s.y = 100;
    Ready(s);
    std::vector<std::string> log;
    OverlayRecorder back(log, "back"), front(log, "front"), back2(log, "back2");
    s.AddOverlay(&front, 1);
    s.AddOverlay(&back, 0);
    s.AddOverlay(&back2, 0);
    display.draws.clear();
    s.Draw(0, 0, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"back", "back2", "front"}));
    EXPECT_EQ(display.draws.size(), 1u);
    s.overlaysShown = false;
    log.clear();
    s.Draw(0, 0, 0, 0);
    EXPECT_TRUE(log.empty());
    s.overlaysShown = true;
    s.ClearOverlays();
    s.Draw(0, 0, 0, 0);
    EXPECT_TRUE(log.empty());

    // Anchors: the 4 x 4 body stands on (2, 3) of its picture.
    EXPECT_EQ(s.GetAnchor(1).y, -3);
    EXPECT_EQ(s.GetAnchor(3).y, -1);
    EXPECT_EQ(s.GetAnchor(7).x, 0);

    AvatarSprite a, b;
    s.AttachChild(&a, 0);
    s.AttachChild(&b, 3);
    s.TurnChildrenToward(0, -5);
    EXPECT_EQ(a.angle, 270.0f);
    EXPECT_EQ(b.angle, 270.0f);
    s.linked = &a;
    s.TurnLinkedToward(-5, 0);
    EXPECT_EQ(a.angle, 180.0f);
    EXPECT_EQ(b.angle, 270.0f);
    s.DetachChild(3);
    EXPECT_EQ(s.GetChildren().size(), 1u);
}

// Facing south the table paints the body before the right-hand weapon; with
// a gender the descriptions' depths decide instead.
TEST_F(SpriteTest, DescriptionDepthsReorderPartsOnlyWithAGender) {
    AvatarTemplateView t = Body({{0, 2}});
    for (int g : {0, 50})
        for (int i = 0; i < 15; ++i)
            loader.Add(gfxtest::MakeAvatar(uint32_t(MakeAvatarId(215, unsigned(400 + i + 1 + g))), 5, 2, 4, 4));
    const std::string body = "[stand]\n(dir5)\n2 5 5\n", weapon = "[stand]\n(dir5)\n2 1 1\n";
    // Only these two descriptions: whatever tables an earlier case loaded go.
    GetAvatarDescription(0) = AvatarDescription{};
    GetAvatarDescription(1) = AvatarDescription{};
    ParseAvatarDescriptionText(0, body.data(), body.size());
    ParseAvatarDescriptionText(6, weapon.data(), weapon.size());
    for (int gender : {-1, 1, 0}) {
        AvatarSprite s;
        s.ApplyAppearance(&t, true);
        s.SetGender(gender);
        s.SetPart(6, 4);
        s.x = s.y = 100;
        s.SetAngle(90);
        Ready(s);
        display.draws.clear();
        s.Draw(0, 0, 0, 0);
        ASSERT_EQ(display.draws.size(), 2u) << gender;  // the weapon and the body
        int bodySurface = s.GetPartSet(0, 0)->GetFrameRecord(4, 0)->surface;
        // Gender 0 reads the "g" sections, which these descriptions leave empty.
        bool weaponFirst = gender == 1;
        EXPECT_EQ(display.draws[weaponFirst ? 1 : 0].surface, bodySurface) << gender;
    }
    GetAvatarDescription(0) = AvatarDescription{};
    GetAvatarDescription(1) = AvatarDescription{};
}

TEST_F(SpriteTest, SharedRideDriverFacingEastDrawsThePassengerAfterTheMount) {
    SeatedMount(91, 11861);
    AvatarTemplateView t = Body({{0, 1}, {12, 1}});
    AvatarSprite driver;
    driver.ApplyAppearance(&t, true);
    driver.SetPart(7, 11861);
    driver.sharedRide = true;
    driver.frontSeat = true;
    driver.x = 300;
    driver.y = 300;
    driver.SetAngle(0);  // east
    struct Passenger : SeatRecorder {
        gfxtest::FakeDisplay* d = nullptr;
        size_t drawsBefore = 0;
        void Draw(int p, int sx, int sy, int n) override {
            drawsBefore = d->draws.size();
            SeatRecorder::Draw(p, sx, sy, n);
        }
    } passenger;
    passenger.d = &display;
    driver.linked = &passenger;
    driver.SetAction(0);
    Ready(driver);
    display.draws.clear();
    driver.Draw(0, 0, 0, 0);
    // Mount first, then the passenger, then the driver's body.
    ASSERT_EQ(passenger.at.size(), 1u);
    ASSERT_GE(display.draws.size(), 2u);
    EXPECT_EQ(passenger.drawsBefore, 1u);
    AvatarPartSet* mountSet = driver.GetMountSet();
    EXPECT_EQ(display.draws[0].surface, mountSet->GetFrameRecord(AvatarDirectionRow(0, 5).row, 0)->surface);
    AvatarPartSet* m = driver.GetMountSet();
    AvatarFacing f = AvatarDirectionRow(0, m->directionRows());
    AvatarPoint p0 = m->GetHotspot(f.row, f.mirror, 0, 0), p1 = m->GetHotspot(f.row, f.mirror, 0, 1);
    EXPECT_EQ(passenger.at[0].x, 300 + p0.x + p1.x - p0.x);
    EXPECT_EQ(passenger.at[0].y, 300 + p0.y + p1.y - p0.y);
    // Explicit screen points with x 0 are ignored: the map position is used.
    display.draws.clear();
    passenger.at.clear();
    driver.Draw(0, 0, 50, 0);
    EXPECT_EQ(passenger.at[0].x, 300 + p1.x);
}

}  // namespace
