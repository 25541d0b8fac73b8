// The draw list: pair rules, the topological order, see-through scenery and
// the sweep that finds overlapping entries.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gfx/scene.h"

namespace {

std::vector<std::string>* g_drawLog = nullptr;

class Box : public SceneObject {
public:
    Box(std::string name, Rect r, int k = 0, int lay = 0) : name_(std::move(name)) {
        rects_.push_back(r);
        kind = k;
        layer = lay;
        x = r.x + r.w / 2;
        y = r.y + r.h;
    }
    void AddPart(Rect r, int offset = 0) {
        rects_.push_back(r);
        offsets_.push_back(offset);
    }
    void GetBounds(Rect& out, int) override { out = rects_[0]; }
    void GetPartBounds(Rect& out, int part) override { out = rects_[size_t(part)]; }
    int GetPartCount() override { return int(rects_.size()); }
    int GetSortOffset(int, int part) override { return part == 0 ? offset0 : offsets_[size_t(part - 1)]; }
    int HasShadow() override { return shadow; }
    void Draw(int part, int, int, int) override {
        if (g_drawLog) g_drawLog->push_back(part ? name_ + ":" + std::to_string(part) : name_);
    }
    void Tick(int) override {}
    bool ContainsPoint(int px, int py) override { return px >= cover.x && px < cover.x + cover.w && py >= cover.y && py < cover.y + cover.h; }
    void SetDrawMode(int mode) override { drawMode = mode; }

    int offset0 = 0;
    int shadow = 0;
    int drawMode = 0;
    Rect cover{0, 0, 0, 0};

private:
    std::string name_;
    std::vector<Rect> rects_;
    std::vector<int> offsets_;
};

class RecordingMarkers : public ISceneMarkers {
public:
    void DrawShadow(SceneObject&) override { calls.push_back("shadow"); }
    void DrawTargetMarker(SceneObject&, int k) override { calls.push_back("marker" + std::to_string(k)); }
    std::vector<std::string> calls;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetScene() = SceneState{};
        GetScene().view = {0, 0, 1024, 768};
        g_drawLog = &log;
    }
    void TearDown() override {
        g_drawLog = nullptr;
        SetSceneMarkers(nullptr);
        GetScene() = SceneState{};
    }
    std::vector<std::string> Draw(std::initializer_list<SceneObject*> objs) {
        log.clear();
        for (SceneObject* o : objs) o->AddToDrawList();
        DrawSceneList();
        return log;
    }
    std::vector<std::string> log;
};

using Names = std::vector<std::string>;

TEST_F(SceneTest, DisjointEntriesDrawFromLastToFirst) {
    Box a("a", {0, 0, 10, 10}), b("b", {100, 0, 10, 10}), c("c", {200, 0, 10, 10});
    EXPECT_EQ(Draw({&a, &b, &c}), (Names{"c", "b", "a"}));
    EXPECT_TRUE(GetScene().drawList.empty());
}

TEST_F(SceneTest, PairRules) {
    // Lower on the screen is painted later.
    Box low("low", {0, 20, 40, 60}), high("high", {10, 0, 40, 60});
    EXPECT_EQ(Draw({&low, &high}), (Names{"high", "low"}));

    // Scenery stands on its rectangle's bottom, not its position.
    Box tree("tree", {0, 0, 100, 100}, 1), man("man", {20, 40, 20, 50});
    tree.y = 0;  // position ignored for kind 1
    EXPECT_EQ(Draw({&tree, &man}), (Names{"man", "tree"}));

    // A layer -1 object counts as standing its height further back.
    Box shadowy("under", {0, 0, 40, 40}, 0, -1), stand("stand", {0, 10, 40, 20});
    shadowy.y = 40;  // foot 40 - 40 = 0 against 30
    EXPECT_EQ(Draw({&stand, &shadowy}), (Names{"under", "stand"}));

    // Equal foot lines: character, then scenery, then timed objects.
    Box t("timed", {0, 0, 10, 10}, 2), s("scenery", {0, 0, 10, 10}, 1), ch("char", {0, 0, 10, 10}, 0);
    t.y = s.y = ch.y = 10;
    EXPECT_EQ(Draw({&t, &s, &ch}), (Names{"char", "scenery", "timed"}));

    // Touching rectangles need no order: the stack rule draws the last first.
    Box l("l", {0, 0, 10, 10}), r("r", {10, 0, 10, 10});
    l.y = 100;
    EXPECT_EQ(Draw({&l, &r}), (Names{"r", "l"}));
}

TEST_F(SceneTest, TiesGoByCreationOrderNotAddress) {
    for (int round = 0; round < 8; ++round) {
        auto first = std::make_unique<Box>("first", Rect{0, 0, 10, 10});
        auto second = std::make_unique<Box>("second", Rect{0, 0, 10, 10});
        EXPECT_EQ(Draw({second.get(), first.get()}), (Names{"first", "second"}));
        EXPECT_EQ(Draw({first.get(), second.get()}), (Names{"first", "second"}));
    }
}

TEST_F(SceneTest, CycleIsDrawnLastInListOrder) {
    // Layer adjustments are made pair by pair, so a -> b -> c -> a can occur.
    Box a("a", {0, 0, 50, 50}, 0, -1), b("b", {0, 0, 50, 30}, 0, 0), c("c", {0, 0, 50, 50}, 0, 1), d("d", {500, 0, 5, 5});
    a.y = 100;
    b.y = 60;
    c.y = 40;
    ASSERT_EQ(CompareDrawOrder(a, 0, b, 0), -1);
    ASSERT_EQ(CompareDrawOrder(b, 0, c, 0), -1);
    ASSERT_EQ(CompareDrawOrder(c, 0, a, 0), -1);
    EXPECT_EQ(Draw({&a, &b, &c, &d}), (Names{"d", "a", "b", "c"}));
}

TEST_F(SceneTest, SortDrawOrderStackRuleAndCycles) {
    int pairs[] = {1, 2, 1, 3, 4, 5, 5, 4};
    int out[5];
    ASSERT_EQ(SortDrawOrder(5, pairs, 4, out), 5);
    // 1 then its successors in reverse pair order; 4 and 5 form a cycle.
    EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{1, 2, 3, -4, -5}));
    // Entry numbers outside the list are ignored, never indexed.
    int bad[] = {0, 1, 7, 2, 2, 1};
    ASSERT_EQ(SortDrawOrder(2, bad, 3, out), 2);
    EXPECT_EQ(std::vector<int>(out, out + 2), (std::vector<int>{2, 1}));
}

TEST_F(SceneTest, Angles) {
    Box o("o", {0, 0, 1, 1});
    struct { float in; float want; } set[] = {{359.0f, 358}, {-1.0f, 0}, {360.0f, 0}, {3.9f, 2}, {90.0f, 90}, {1e30f, 0}};
    for (auto c : set) {
        o.SetAngle(c.in);
        EXPECT_EQ(o.angle, c.want) << c.in;
    }
    o.SetAngle(42.0f);
    o.SetAngleFromVector(0, 0);
    EXPECT_EQ(o.angle, 42.0f);
    struct { float dx, dy, want; } vec[] = {{0, 5, 90}, {0, -5, 270}, {-5, 0, 180}, {5, 0, 0}, {3, 3, 44}};
    for (auto c : vec) {
        o.SetAngleFromVector(c.dx, c.dy);
        EXPECT_EQ(o.angle, c.want) << c.dx << "," << c.dy;
    }
}

TEST_F(SceneTest, ViewTestKeepsEdgeTouchers) {
    GetScene().view = {100, 100, 200, 200};
    Box edge("edge", {80, 150, 20, 10}), out("out", {79, 150, 20, 10}), below("below", {150, 301, 5, 5});
    Box twoParts("two", {150, 150, 10, 10});
    twoParts.AddPart({150, 150, 10, 10});
    edge.AddToDrawList();
    out.AddToDrawList();
    below.AddToDrawList();
    twoParts.AddToDrawList();
    ASSERT_EQ(GetScene().drawList.size(), 3u);
    EXPECT_EQ(GetScene().drawList[0].object, &edge);
    EXPECT_EQ(GetScene().drawList[2].part, 1);
}

TEST_F(SceneTest, SceneryBeforeThePlayerTurnsSeeThrough) {
    RecordingMarkers markers;
    SetSceneMarkers(&markers);
    Box player("player", {90, 120, 20, 80});
    player.x = 100;
    player.y = 200;
    Box tree("tree", {50, 50, 100, 200}, 1);
    tree.cover = {95, 145, 10, 10};  // covers (100, 150)
    tree.shadow = 1;
    GetScene().playerSprite = &player;
    EXPECT_EQ(Draw({&tree, &player}), (Names{"player", "tree"}));
    EXPECT_EQ(tree.drawMode, 2);
    EXPECT_TRUE(markers.calls.empty());  // see-through scenery goes straight to drawing

    // The player in front of the tree: drawn normally, shadow drawn under it.
    player.y = 400;
    Box player2("player", {90, 120, 20, 300});
    player2.x = 100;
    player2.y = 400;
    GetScene().playerSprite = &player2;
    EXPECT_EQ(Draw({&tree, &player2}), (Names{"tree", "player"}));
    EXPECT_EQ(tree.drawMode, 1);
    EXPECT_EQ(markers.calls, (Names{"shadow"}));

    // No player sprite: every scenery sprite is normal.
    GetScene().playerSprite = nullptr;
    tree.drawMode = 0;
    Draw({&tree});
    EXPECT_EQ(tree.drawMode, 1);
}

TEST_F(SceneTest, SelectionGetsItsMarker) {
    RecordingMarkers markers;
    SetSceneMarkers(&markers);
    Box a("a", {0, 0, 10, 10}), b("b", {100, 0, 10, 10});
    GetScene().selection = &b;
    GetScene().selectionMarker = 2;
    Draw({&a, &b});
    EXPECT_EQ(markers.calls, (Names{"marker2"}));
}

// An object that goes leaves nothing of itself in the scene: neither as the
// selection (with its marker) nor as the player's sprite.
TEST_F(SceneTest, AnObjectThatGoesIsNoLongerTheSelectionOrThePlayer) {
    auto selected = std::make_unique<Box>("a", Rect{0, 0, 10, 10});
    auto player = std::make_unique<Box>("p", Rect{0, 0, 10, 10});
    auto other = std::make_unique<Box>("o", Rect{0, 0, 10, 10});
    GetScene().selection = selected.get();
    GetScene().selectionMarker = 2;
    GetScene().playerSprite = player.get();
    other.reset();
    EXPECT_EQ(GetScene().selection, selected.get());
    EXPECT_EQ(GetScene().playerSprite, player.get());
    selected.reset();
    EXPECT_EQ(GetScene().selection, nullptr);
    EXPECT_EQ(GetScene().selectionMarker, 0);
    EXPECT_EQ(GetScene().playerSprite, player.get());
    player.reset();
    EXPECT_EQ(GetScene().playerSprite, nullptr);
}

TEST_F(SceneTest, MoreThan65535EntriesAreCut) {
    std::vector<std::unique_ptr<Box>> boxes;
    for (int i = 0; i < 70000; ++i) {
        boxes.push_back(std::make_unique<Box>("b", Rect{(i % 500) * 2, (i / 500) * 2, 1, 1}));
        GetScene().drawList.push_back({boxes.back().get(), 0});
    }
    DrawSceneList();
    EXPECT_EQ(log.size(), size_t(kMaxDrawEntries));
}

TEST_F(SceneTest, SweepAndAllPairsAgreeOnRandomScenes) {
    std::mt19937 rng(1234);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<int> swept, all;
    size_t total = 0;
    for (int scene = 0; scene < 1000; ++scene) {
        std::vector<std::unique_ptr<Box>> boxes;
        std::vector<SceneDrawEntry> entries;
        int n = uni(0, 120);
        int span = uni(50, 1500);
        for (int i = 0; i < n; ++i) {
            Rect r{uni(0, span), uni(0, span), uni(-5, 200), uni(-5, 200)};
            auto b = std::make_unique<Box>("b", r, uni(0, 2), uni(-1, 1));
            b->y = uni(0, span);
            b->offset0 = uni(0, 3) == 0 ? uni(0, 50) : 0;
            int parts = uni(0, 4) == 0 ? uni(1, 3) : 0;
            for (int p = 0; p < parts; ++p)
                b->AddPart({r.x + uni(0, 50), r.y, uni(1, 60), r.h}, uni(0, 30));
            for (int p = 0; p < b->GetPartCount(); ++p) entries.push_back({b.get(), p});
            boxes.push_back(std::move(b));
        }
        std::shuffle(entries.begin(), entries.end(), rng);
        CollectDrawPairs(entries.data(), int(entries.size()), swept);
        CollectDrawPairsAllPairs(entries.data(), int(entries.size()), all);
        ASSERT_EQ(swept, all) << "scene " << scene;
        total += swept.size() / 2;
    }
    EXPECT_GT(total, 100000u);  // the scenes really overlap
}

TEST_F(SceneTest, PairCapKeepsTheFirstPairs) {
    // 400 boxes all overlapping make 79,800 pairs; both forms keep the same first 65,535.
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<SceneDrawEntry> entries;
    for (int i = 0; i < 400; ++i) {
        boxes.push_back(std::make_unique<Box>("b", Rect{i, i, 1000, 1000}));
        entries.push_back({boxes.back().get(), 0});
    }
    std::vector<int> swept, all;
    CollectDrawPairs(entries.data(), 400, swept);
    CollectDrawPairsAllPairs(entries.data(), 400, all);
    EXPECT_EQ(swept.size(), size_t(2 * kMaxDrawPairs));
    EXPECT_EQ(swept, all);
}

}  // namespace

namespace {

// Crowds past the cap: only what the cap keeps is collected, yet the pairs
// are those of the loop over all pairs, in its order, and the tables stay small.
TEST_F(SceneTest, CrowdsKeepTheFirstPairsWithSmallTables) {
    std::mt19937 rng(99);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    struct Case {
        const char* name;
        int n;
        int spread;     // positions within this many pixels
        int twins;      // 1: every other box the same as the one before (no order between them); 2: all alike
        int lead = 0;   // boxes apart from one another listed before the crowd
        bool emptyLead = false;  // every other lead box without a rectangle (its picture not loaded)
    };
    const Case cases[] = {{"stacked", 5000, 0, 0}, {"crowd", 3000, 40, 0}, {"twins", 3000, 20, 1},
                          {"wide crowd", 4000, 600, 0}, {"all alike", 1000, 0, 2},
                          {"crowd listed last", 1500, 10, 0, 2000},
                          {"crowd after boxes without pictures", 1500, 10, 0, 3000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Box>> boxes;
        std::vector<SceneDrawEntry> entries;
        for (int i = 0; i < c.lead; ++i) {
            const bool empty = c.emptyLead && i % 2 == 0;
            boxes.push_back(std::make_unique<Box>("b", Rect{(i % 50) * 100, 2000 + (i / 50) * 100, empty ? 0 : 64, 96}));
            entries.push_back({boxes.back().get(), 0});
        }
        for (int i = 0; i < c.n; ++i) {
            Rect r{uni(0, c.spread), uni(0, c.spread), 64, 96};
            const bool alike = i > 0 && (c.twins == 2 || (c.twins == 1 && i % 2 == 1));
            if (alike) boxes.back()->GetBounds(r, 0);
            auto b = std::make_unique<Box>("b", r);
            b->y = alike ? boxes.back()->y : r.y + uni(0, 96);
            entries.push_back({b.get(), 0});
            boxes.push_back(std::move(b));
        }
        std::vector<int> swept, all;
        const int total = int(entries.size());
        CollectDrawPairs(entries.data(), total, swept);
        EXPECT_LE(DrawTablesBytes(), size_t(4) << 20);
        CollectDrawPairsAllPairs(entries.data(), total, all);
        EXPECT_EQ(swept.size(), all.size());
        EXPECT_TRUE(swept == all);
    }
}

// Sprites show empty rectangles until their pictures load: 60,000 of them
// listed before 400 stacked boxes (past the cap) take no part in the
// ordering. They overlap nothing, so the loop over all pairs would give the
// 400 boxes' own pairs with every entry number 60,000 higher; the collection
// gives exactly those, for the same work as the 400 alone.
TEST_F(SceneTest, EntriesWithoutRectanglesCostNothingPastTheCap) {
    constexpr int kLead = 60000, kStacked = 400;
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<SceneDrawEntry> lead, stacked;
    for (int i = 0; i < kLead; ++i) {
        boxes.push_back(std::make_unique<Box>("e", Rect{(i % 300) * 8, (i / 300) * 8, i % 3 == 0 ? 64 : 0, i % 3 == 1 ? 96 : 0}));
        lead.push_back({boxes.back().get(), 0});
    }
    for (int i = 0; i < kStacked; ++i) {
        boxes.push_back(std::make_unique<Box>("s", Rect{i, i, 1000, 1000}));
        boxes.back()->y = 1000 + (i * 37) % 400;
        stacked.push_back({boxes.back().get(), 0});
    }
    std::vector<int> alone, reference;
    CollectDrawPairs(stacked.data(), kStacked, alone);
    const size_t aloneWork = DrawPairsWork();
    CollectDrawPairsAllPairs(stacked.data(), kStacked, reference);
    ASSERT_EQ(alone.size(), size_t(2 * kMaxDrawPairs));
    ASSERT_TRUE(alone == reference);

    std::vector<SceneDrawEntry> layout = lead;
    layout.insert(layout.end(), stacked.begin(), stacked.end());
    std::vector<int> pairs;
    CollectDrawPairs(layout.data(), int(layout.size()), pairs);
    std::vector<int> shifted = alone;
    for (int& e : shifted) e += kLead;
    EXPECT_TRUE(pairs == shifted);
    EXPECT_LE(DrawPairsWork(), aloneWork + 1000) << "the lead is not walked";

    // And the painting order: the stack is painted as it is alone.
    std::vector<int> order(layout.size()), stackOrder(kStacked);
    SortDrawOrder(int(layout.size()), pairs.data(), int(pairs.size() / 2), order.data());
    SortDrawOrder(kStacked, alone.data(), int(alone.size() / 2), stackOrder.data());
    std::vector<int> leadSeen, stackSeen;
    for (int e : order) (e > kLead ? stackSeen.push_back(e - kLead) : leadSeen.push_back(e));
    EXPECT_EQ(stackSeen, stackOrder);
    EXPECT_EQ(leadSeen.size(), size_t(kLead));
}

}  // namespace
