/*
 * Drives the avatar loader through its life cycle: a request queues an id for the worker, later
 * requests count references, releases give them back, and a sweep unloads what has stayed unused.
 * Request returns 0 until the picture is there and then the reference count, in which the loader's
 * own reference is included. Tests of the queue hold the worker at a gate, and tests of the sweep
 * use a loader without a worker and a hand-moved clock, so their timing is fixed. The stress test
 * at the end runs against the real worker in real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "gfx/avatar_loader.h"
#include "gfx/resource_id.h"
#include "platform/clock.h"
#include "tests/gfx/avatar_fixture.h"

namespace {

using gfxtest::MakeAvatar;

constexpr uint32_t kA = 0x00C90001, kB = 0x00C90002, kMissing = 0x00C90999;

// A loader whose loads wait at a gate the test opens, and which counts them.
class GatedLoader : public AvatarLoader {
public:
    using AvatarLoader::AvatarLoader;
    // The gate opens first, since a worker still waiting in LoadEntry could not finish. Shutdown
    // is called here and not left to the base destructor, because the mutex, the condition
    // variable and this LoadEntry are gone by the time that one runs.
    ~GatedLoader() override {
        Open();
        Shutdown();
    }
    void Open() {
        std::lock_guard<std::mutex> g(m_);
        open_ = true;
        cv_.notify_all();
    }
    std::atomic<int> loads{0};

protected:
    // Runs on the worker, or on the caller when there is no worker. The inner scope gives the
    // mutex back before the load, so Open and other loads are not held up by file reading.
    std::unique_ptr<AvatarImage> LoadEntry(uint32_t id) override {
        {
            std::unique_lock<std::mutex> g(m_);
            cv_.wait(g, [&] { return open_; });
        }
        ++loads;
        return AvatarLoader::LoadEntry(id);
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class AvatarLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's members exist before SetUp runs, so the current folder is already the
        // temporary one and both pictures are saved there.
        clock_.AdvanceMs(100000);
        platform::SetClock(&clock_);
        MakeAvatar(kA, 2, 3, 4, 4)->Save(0x10005);
        MakeAvatar(kB, 1, 1, 4, 4)->Save(0x10005);
    }
    // The global clock pointer must not outlive clock_, which dies with the fixture.
    void TearDown() override { platform::SetClock(nullptr); }
    // Asks until the worker has the picture (real time, bounded).
    static int RequestUntilLoaded(AvatarLoader& loader, uint32_t id) {
        for (int i = 0; i < 2000; ++i) {
            if (int n = loader.Request(id)) return n;
            if (loader.HasEntry(id)) return 0;  // failed load
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A timeout gets a value of its own, so it cannot pass for a failed load or a reference
        // count.
        return -1;
    }
    gfxtest::InGameDir game_;
    platform::ManualClock clock_;
};

TEST_F(AvatarLoaderTest, RequestQueuesOnceAndCountsReferences) {
    GatedLoader loader;
    // With the gate shut no load can finish, so all five requests fall on a pending id and must
    // share one queue entry.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loader.Request(kA), 0);
    EXPECT_EQ(loader.QueuedCount(), 1u);
    loader.Open();
    // The five early requests added no references of their own; otherwise the count would be 7
    // here.
    EXPECT_EQ(RequestUntilLoaded(loader, kA), 2);  // the loader's own reference and ours
    EXPECT_EQ(loader.loads.load(), 1);
    EXPECT_EQ(loader.GetUseCount(kA), 2);
    EXPECT_EQ(loader.Request(kA), 3);
    EXPECT_EQ(loader.Release(kA), 2);
    EXPECT_EQ(loader.GetDirectionCount(kA), 2);
    EXPECT_EQ(loader.GetFrameCount(kA), 6);
    EXPECT_EQ(loader.GetFramesPerDirection(kA, 0), 3);
    ASSERT_NE(loader.GetInfo(kA), nullptr);
    EXPECT_EQ(loader.GetInfo(kA)->width, 4);
    // A frame index past its direction reaches the next direction's frames.
    ASSERT_NE(loader.GetFrame(kA, 0, 4), nullptr);
    // Both address frame 4 of the picture: 0 * 3 + 4 and 1 * 3 + 1. Direction 1, frame 3 would be
    // 6, past the last frame, and gives null.
    EXPECT_EQ(loader.GetFrame(kA, 0, 4), loader.GetFrame(kA, 1, 1));
    EXPECT_EQ(loader.GetFrame(kA, 1, 3), nullptr);
    EXPECT_EQ(loader.GetFrame(kA, -1, 0), nullptr);
    ASSERT_NE(loader.GetDirectionInfo(kA, 1), nullptr);
    EXPECT_EQ(loader.GetDirectionInfo(kA, 1)->frames, 3);
    EXPECT_EQ(loader.GetDirectionInfo(kA, 2), nullptr);
    EXPECT_TRUE(loader.Exists(kA));
    EXPECT_FALSE(loader.Exists(kMissing));
}

TEST_F(AvatarLoaderTest, ReleaseBeforeTheLoadCancelsIt) {
    GatedLoader loader;
    EXPECT_EQ(loader.Request(kA), 0);
    EXPECT_EQ(loader.Request(kB), 0);
    // kB is still pending because the gate is shut, so the release takes it off the queue instead
    // of lowering a count.
    EXPECT_EQ(loader.Release(kB), 0);
    EXPECT_EQ(loader.QueuedCount(), 1u);
    loader.Open();
    EXPECT_EQ(RequestUntilLoaded(loader, kA), 2);
    EXPECT_FALSE(loader.HasEntry(kB));
}

TEST_F(AvatarLoaderTest, FailedLoadsAreRememberedAndNeverRetried) {
    GatedLoader loader;
    loader.Open();
    EXPECT_EQ(RequestUntilLoaded(loader, kMissing), 0);
    // The failed load leaves an entry behind. That entry makes later requests return 0 without
    // queueing, which keeps the load count at 1.
    EXPECT_TRUE(loader.HasEntry(kMissing));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loader.Request(kMissing), 0);
        EXPECT_EQ(loader.RequestNow(kMissing), 0);
    }
    EXPECT_EQ(loader.loads.load(), 1);
    EXPECT_EQ(loader.QueuedCount(), 0u);
    EXPECT_EQ(loader.GetFrame(kMissing, 0, 0), nullptr);
    EXPECT_EQ(loader.Release(kMissing), 0);
}

TEST_F(AvatarLoaderTest, RequestNowWaitsForTheWorkerOrLoadsOnTheCaller) {
    {
        AvatarLoader loader;
        EXPECT_EQ(loader.RequestNow(kA), 2);
        EXPECT_EQ(loader.RequestNow(kA), 3);
    }
    {
        // Without a worker the caller does the loading, so even a plain Request returns the full
        // count at once.
        AvatarLoader loader(false);
        EXPECT_EQ(loader.RequestNow(kB), 2);
        EXPECT_EQ(loader.Request(kA), 2);
        loader.Shutdown();
    }
    AvatarLoader loader;
    // After Shutdown no worker is left to wait for, so RequestNow has to load on this thread.
    loader.Shutdown();
    EXPECT_EQ(loader.RequestNow(kA), 2);
}

TEST_F(AvatarLoaderTest, SweepUnloadsPicturesUnusedForTenSeconds) {
    AvatarLoader loader(false);
    EXPECT_EQ(loader.Request(kA), 2);
    EXPECT_EQ(loader.Release(kA), 1);
    EXPECT_EQ(loader.Request(kB), 2);  // kept: a reference is outstanding
    clock_.AdvanceMs(1999);
    loader.Sweep();  // too early to act at all
    // The release was 1999 + 8001 = 10,000 ms ago, and a picture goes only after more than that.
    // This sweep does run, so the next one has to wait two seconds from here.
    clock_.AdvanceMs(8001);
    loader.Sweep();  // 10,000 ms exactly: stays
    EXPECT_TRUE(loader.HasEntry(kA));
    clock_.AdvanceMs(1);
    loader.Sweep();  // only 1 ms after the last sweep: does nothing
    EXPECT_TRUE(loader.HasEntry(kA));
    // Now 12,001 ms after the release and 2001 ms after the last sweep, so both limits are passed.
    clock_.AdvanceMs(2000);
    loader.Sweep();
    EXPECT_FALSE(loader.HasEntry(kA));
    EXPECT_TRUE(loader.HasEntry(kB));
    EXPECT_EQ(loader.RetiredCount(), 0u);
    // Asked again, it loads again.
    EXPECT_EQ(loader.Request(kA), 2);
}

TEST_F(AvatarLoaderTest, PiecesInUseGoToTheRetiredList) {
    AvatarLoader loader(false);
    ASSERT_EQ(loader.Request(kA), 2);
    const FrameInfo* f = loader.GetFrame(kA, 0, 1);
    ASSERT_TRUE(f && f->piece);
    Image* held = f->piece.get();
    held->reserved = 1;  // a display still uploads it
    loader.Release(kA);
    // Long enough for the picture to count as unused. The later steps of 2500 ms only have to
    // exceed the spacing between sweeps, which look at the retired list again each time.
    clock_.AdvanceMs(12000);
    loader.Sweep();
    EXPECT_FALSE(loader.HasEntry(kA));
    EXPECT_EQ(loader.RetiredCount(), 1u);
    EXPECT_EQ(held->width, 4);  // still valid
    clock_.AdvanceMs(2500);
    loader.Sweep();
    EXPECT_EQ(loader.RetiredCount(), 1u);
    held->reserved = 0;
    clock_.AdvanceMs(2500);
    loader.Sweep();
    EXPECT_EQ(loader.RetiredCount(), 0u);
}

// Ten seconds of random requests, releases and sweeps while the worker loads.
TEST(AvatarLoaderStress, RandomRequestsAgainstTheWorkerStayConsistent) {
    gfxtest::InGameDir game;
    std::vector<uint32_t> ids;
    for (int i = 1; i <= 24; ++i) {
        // The resource kind fills the upper 16 bits of the id and the picture number the lower 16.
        ids.push_back(uint32_t(kResKindMagic) << 16 | uint32_t(i));
        if (i % 5) MakeAvatar(ids.back(), 1, 2, 8, 8)->Save(0x10005);  // every fifth is missing
    }
    AvatarLoader loader;
    std::mt19937 rng(7);
    // References this test owns for each id, raised only when a request returned a positive count.
    std::map<uint32_t, int> held;
    // This test installs no manual clock, so time passes by itself and the loop ends.
    const uint64_t end = platform::NowUs() + 10'000'000;
    int loadsSeen = 0;
    while (platform::NowUs() < end) {
        const uint32_t id = ids[rng() % ids.size()];
        switch (rng() % 6) {
        case 0:
        case 1:
            if (loader.Request(id) > 0) ++held[id], ++loadsSeen;
            break;
        case 2:
            if (loader.RequestNow(id) > 0) ++held[id];
            break;
        case 3:
            // A reference held here keeps the picture from being swept, so its frame must be
            // readable until the release below.
            if (held[id] > 0) {
                const FrameInfo* f = loader.GetFrame(id, 0, 1);
                ASSERT_TRUE(f && f->piece);
                ASSERT_EQ(f->piece->width, 8);
                loader.Release(id);
                --held[id];
            } else if (!loader.HasEntry(id)) {
                loader.Release(id);  // cancels a pending request
            }
            break;
        case 4:
            loader.Sweep();
            break;
        default:
            // The loader's own reference comes on top of those held, so 2 held means a count of at
            // least 3. With none held the picture may be missing or unloaded, and 0 is enough.
            for (auto& [k, n] : held) ASSERT_GE(loader.GetUseCount(k), n > 0 ? n + 1 : 0);
        }
    }
    EXPECT_GT(loadsSeen, 0);
}

}  // namespace
