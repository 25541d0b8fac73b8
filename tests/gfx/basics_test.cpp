// Rectangles, the byte ring and reference counting.
#include <gtest/gtest.h>

#include "gfx/byte_ring.h"
#include "gfx/rect.h"
#include "gfx/ref_object.h"

// The class is named from the first rectangle's side: inside means a lies within b, and contains
// is the reverse. Equal rectangles satisfy both and must report inside.
TEST(Rect, OverlapTable) {
    struct Case {
        Rect a, b;
        int overlap;
        Rect intersect;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, kRectDisjoint, {}},           // touching edge
        {{0, 0, 10, 10}, {0, 10, 5, 5}, kRectDisjoint, {}},           // touching bottom
        {{0, 0, 10, 10}, {0, 0, 10, 10}, kRectInside, {0, 0, 10, 10}}, // equal
        {{2, 2, 3, 3}, {0, 0, 10, 10}, kRectInside, {2, 2, 3, 3}},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, kRectContains, {2, 2, 3, 3}},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, kRectPartial, {5, 5, 5, 5}},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, kRectPartial, {0, 0, 5, 5}},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, kRectDisjoint, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyRectOverlap(c.a, c.b), c.overlap);
        EXPECT_EQ(RectIntersect(c.a, c.b), c.intersect);
    }
    // This overload takes x, y, w, h of each rectangle in turn, so (0,0,4,4) contains (1,1,2,2).
    EXPECT_EQ(ClassifyRectOverlap(0, 0, 4, 4, 1, 1, 2, 2), kRectContains);
}

TEST(Rect, UnionIsWidenedByEmptyRectangles) {
    EXPECT_EQ(RectUnion({0, 0, 2, 2}, {5, 5, 0, 0}), (Rect{0, 0, 5, 5}));
    // Left is min(-1, 3) and right is max(1, 4), giving width 5; top 0 and bottom 4 give height 4.
    EXPECT_EQ(RectUnion({-1, 2, 2, 2}, {3, 0, 1, 1}), (Rect{-1, 0, 5, 4}));
}

TEST(Rect, HugeValuesDoNotOverflow) {
    // x + w here is 4294967293, past the 32-bit signed range, so edges have to be computed in a
    // wider type.
    Rect big{INT32_MAX - 1, 0, INT32_MAX, 10};
    EXPECT_EQ(ClassifyRectOverlap(big, {0, 0, 10, 10}), kRectDisjoint);
    EXPECT_EQ(RectUnion({INT32_MIN, 0, 1, 1}, big).w, INT32_MAX);
}

TEST(ByteRing, CapacityEightHoldsSevenBytes) {
    ByteRing ring(8);
    EXPECT_EQ(ring.Free(), 7);
    const char abc[] = "abc";
    // A record costs its text plus 4 bytes, so 3 bytes of text use all 7.
    EXPECT_TRUE(ring.PushRecord(abc, 3));
    EXPECT_EQ(ring.Used(), 7);
    EXPECT_FALSE(ring.PushRecord(abc, 0));  // 4 bytes needed, 0 free
    char out[8] = {};
    EXPECT_EQ(ring.PopRecord(out, sizeof out), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(ring.PopRecord(out, sizeof out), -1);
}

TEST(ByteRing, RecordsWrapAroundTheEnd) {
    ByteRing ring(16);
    char out[16];
    // Each record takes 10 bytes, so twenty rounds pass 200 bytes through a ring of 16.
    for (int round = 0; round < 20; ++round) {
        const char text[] = {'x', static_cast<char>('a' + round % 26), 'y', 'z', 'w', 'v'};
        ASSERT_TRUE(ring.PushRecord(text, 6));
        ASSERT_EQ(ring.PopRecord(out, sizeof out), 6);
        EXPECT_EQ(std::string(out, 6), std::string(text, 6));
    }
}

TEST(ByteRing, OversizedRecordIsDroppedNotOverrun) {
    ByteRing ring(32);
    const char text[10] = "123456789";
    ASSERT_TRUE(ring.PushRecord(text, 10));
    ASSERT_TRUE(ring.PushRecord(text, 2));
    char small[4];
    // A record too long for the buffer yields -2 and is still consumed, which is why the next pop
    // returns the 2-byte one.
    EXPECT_EQ(ring.PopRecord(small, sizeof small), -2);
    EXPECT_EQ(ring.PopRecord(small, sizeof small), 2);
    EXPECT_FALSE(ring.Write(text, 40));  // more than is free
    EXPECT_FALSE(ring.Read(small, 1));   // nothing stored
}

namespace {
// The count lives outside the object, so it can still be read after the destructor has run.
struct Counted : RefObject {
    explicit Counted(int* d) : deaths(d) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};
}  // namespace

TEST(RefObject, LastReleaseDestroysOnce) {
    int deaths = 0;
    auto* o = new Counted(&deaths);
    o->AddRef();
    EXPECT_EQ(o->GetRefCount(), 2);
    o->Release();
    EXPECT_EQ(deaths, 0);
    o->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(RefObject, RefPtrSetsTheSameObjectSafely) {
    int deaths = 0;
    RefPtr<Counted> p = RefPtr<Counted>::Adopt(new Counted(&deaths));
    // With a count of 1, releasing the old pointer before taking the new one would destroy the
    // object being set.
    p.Reset(p.get());
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->GetRefCount(), 1);
    RefPtr<Counted> q = p;
    EXPECT_EQ(p->GetRefCount(), 2);
    p.Reset();
    q.Reset();
    EXPECT_EQ(deaths, 1);
}
