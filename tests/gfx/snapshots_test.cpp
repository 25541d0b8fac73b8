// The figure snapshots: one grab per key, kept while used, the longest
// unused one given back when the store is full, and none kept across a
// change of display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/snapshots.h"
#include "tests/gfx/fake_display.h"

namespace {

// Grabs make a new surface of the rectangle's size (0 for a failed grab).
class GrabbingDisplay : public gfxtest::FakeDisplay {
public:
    int GrabScreenSurface(int, int, int w, int h) override {
        ++grabs;
        return failGrabs ? 0 : CreateSurface(w, h, 0);
    }
    int grabs = 0;
    bool failGrabs = false;
};

class Snapshots : public ::testing::Test {
protected:
    void TearDown() override { ClearSnapshots(); }
    GrabbingDisplay display_;
};

TEST_F(Snapshots, AKeyIsGrabbedOnceAndThenFound) {
    EXPECT_EQ(GetSnapshot(display_, "阿青", 10), 0);
    const int shot = TakeSnapshot(display_, "阿青", 5, 6, 120, 230, 10);
    ASSERT_GT(shot, 0);
    EXPECT_EQ(display_.GetSurfaceWidth(shot), 120);
    EXPECT_EQ(display_.GetSurfaceHeight(shot), 230);
    EXPECT_EQ(TakeSnapshot(display_, "阿青", 0, 0, 1, 1, 20), shot);
    EXPECT_EQ(GetSnapshot(display_, "阿青", 30), shot);
    EXPECT_EQ(display_.grabs, 1);
    EXPECT_EQ(GetSnapshot(display_, nullptr, 30), 0);
}

TEST_F(Snapshots, AFailedOrEmptyGrabKeepsNothing) {
    display_.failGrabs = true;
    EXPECT_EQ(TakeSnapshot(display_, "a", 0, 0, 10, 10, 1), 0);
    display_.failGrabs = false;
    EXPECT_EQ(TakeSnapshot(display_, "a", 0, 0, 0, 10, 1), 0);
    EXPECT_EQ(SnapshotCount(), 0);
    EXPECT_GT(TakeSnapshot(display_, "a", 0, 0, 10, 10, 2), 0);
}

TEST_F(Snapshots, AFullStoreGivesBackTheLongestUnused) {
    int first = 0;
    for (int i = 0; i < kMaxSnapshots; ++i) {
        const int s = TakeSnapshot(display_, std::to_string(i).c_str(), 0, 0, 4, 4, static_cast<uint32_t>(100 + i));
        if (i == 0) first = s;
    }
    GetSnapshot(display_, "0", 1000);  // key 0 used again: key 1 is now the longest unused
    EXPECT_GT(TakeSnapshot(display_, "new", 0, 0, 4, 4, 2000), 0);
    EXPECT_EQ(SnapshotCount(), kMaxSnapshots);
    EXPECT_EQ(GetSnapshot(display_, "0", 2001), first);
    EXPECT_EQ(GetSnapshot(display_, "1", 2001), 0);
    EXPECT_GT(GetSnapshot(display_, "2", 2001), 0);
    EXPECT_EQ(display_.released, (std::vector<int>{first + 1}));
}

TEST_F(Snapshots, AnotherDisplayDropsThemAll) {
    const int shot = TakeSnapshot(display_, "a", 0, 0, 4, 4, 1);
    GrabbingDisplay other;
    EXPECT_EQ(GetSnapshot(other, "a", 2), 0);
    EXPECT_EQ(display_.released, (std::vector<int>{shot}));
    EXPECT_EQ(SnapshotCount(), 0);
}

}  // namespace
