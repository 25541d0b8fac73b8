#include "core/profiler.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/core/core_test_util.h"

namespace {

class FixedWorld final : public IProfilerWorld {
public:
    ProfileCounts GetCounts() override { return {3, 2, 7, 11}; }
};

class ScriptedCpu final : public ICpuSource {
public:
    bool SystemTimes(uint64_t* idle, uint64_t* total) override {
        *idle = idle_;
        *total = total_;
        return true;
    }
    bool ProcessTimes(uint64_t* cpu, uint64_t* wall) override {
        *cpu = cpu_;
        *wall = wall_;
        return true;
    }
    uint64_t idle_ = 0, total_ = 0, cpu_ = 0, wall_ = 0;
};

}  // namespace

TEST(Profiler, EffectBudgetTable) {
    const struct {
        unsigned fps;
        int budget;
    } cases[] = {{0, 0}, {4, 0}, {5, 2}, {10, 2}, {11, 4}, {15, 4}, {16, 10}, {20, 10},
                 {21, 40}, {25, 40}, {26, 60}, {30, 60}, {31, 120}, {1000, 120}};
    for (const auto& c : cases) EXPECT_EQ(EffectBudgetForFps(c.fps), c.budget) << c.fps;
    Profiler p;
    p.Tick(100);  // inactive, but the frame rate is known: 10 fps
    EXPECT_EQ(p.LastInstantFps(), 10u);
    EXPECT_TRUE(p.Samples().empty());
}

TEST(Profiler, SamplesAtTheInterval) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    Profiler p;
    FixedWorld world;
    p.Init();
    p.SetWorld(&world);
    p.SetWorkingSetReader([] { return 64; });
    p.Control(2);
    ASSERT_TRUE(p.Active());
    // A steady 40 fps: the first sample closes on the first tick after 2,000 ms.
    int ticks = 0;
    while (p.Samples().empty() && ticks < 1000) {
        p.Tick(25);
        ++ticks;
    }
    EXPECT_EQ(ticks, 82);
    ASSERT_EQ(p.Samples().size(), 1u);
    const ProfileSample& s = p.Samples()[0];
    EXPECT_EQ(s.time, 2);
    EXPECT_EQ(s.minFps, 40);
    EXPECT_EQ(s.maxFps, 40);
    EXPECT_EQ(s.avgFps, 40);
    EXPECT_EQ(s.workingSetMb, 64);
    EXPECT_EQ(s.players, 3);
    EXPECT_EQ(s.pets, 2);
    EXPECT_EQ(s.monstersNpcs, 7);
    EXPECT_EQ(s.effects, 11);
    // A frame right after a count sample does not enter the rate figures: a
    // slow frame there leaves the minimum alone.
    Profiler q;
    q.Init();
    q.SetWorld(&world);
    q.Control(2);
    for (int i = 0; i < 41; ++i) q.Tick(25);  // 1,025 ms: the 42nd tick takes a count sample
    q.Tick(25);
    q.Tick(500);  // right after the count sample: not counted
    while (q.Samples().empty()) q.Tick(25);
    EXPECT_EQ(q.Samples()[0].minFps, 40);

    // Stopping twice writes the file once.
    p.Control(0);
    EXPECT_FALSE(p.Active());
    std::string text = yxtest::ReadFile(dir / "profile.txt");
    EXPECT_EQ(text.rfind("时间\t最小FPS\t最大FPS\t平均FPS\t内存\tCPU\t玩家\t宠物\t怪物/NPC\t特效个数\n", 0), 0u);
    EXPECT_NE(text.find("\n2\t40\t40\t40\t64\t"), std::string::npos) << text;
    yxtest::WriteFile(dir / "profile.txt", "kept");
    p.Control(0);
    EXPECT_EQ(yxtest::ReadFile(dir / "profile.txt"), "kept");
    // A stop without samples leaves an earlier file alone.
    Profiler empty;
    empty.Control(5);
    empty.Control(0);
    EXPECT_EQ(yxtest::ReadFile(dir / "profile.txt"), "kept");
}

TEST(Profiler, SampleWithoutCountedFrameRecordsZeroRates) {
    Profiler p;
    FixedWorld world;
    p.SetWorld(&world);
    p.Control(2);
    // A sample closes while a count sample is due; the tick after it is
    // skipped, takes the count sample and is longer than the interval, so the
    // next tick closes a sample in which no frame was counted.
    for (int ms : {1500, 10, 600, 2500}) p.Tick(ms);
    ASSERT_EQ(p.Samples().size(), 1u);
    p.Tick(2500);
    p.Tick(10);
    ASSERT_EQ(p.Samples().size(), 2u);
    const ProfileSample& s = p.Samples()[1];
    EXPECT_EQ(s.minFps, 0);
    EXPECT_EQ(s.maxFps, 0);
    EXPECT_EQ(s.avgFps, 0);
}

TEST(Profiler, CpuMeterReadings) {
    auto src = std::make_unique<ScriptedCpu>();
    ScriptedCpu* cpu = src.get();
    CpuMeter m(std::move(src));
    EXPECT_TRUE(m.EnableCounters(true));
    cpu->idle_ = 100;
    cpu->total_ = 200;
    EXPECT_EQ(m.GetSystemUsage(), 0);  // the first reading
    cpu->idle_ = 175;
    cpu->total_ = 300;  // 75 of 100 idle: 25% busy
    EXPECT_EQ(m.GetSystemUsage(), 25);
    cpu->idle_ = 175;
    cpu->total_ = 300;
    EXPECT_EQ(m.GetSystemUsage(), 0);  // no time passed
    const int pid = platform::ProcessId();
    cpu->cpu_ = 1000;
    cpu->wall_ = 5000;
    EXPECT_EQ(m.GetProcessUsage(pid), 0);
    cpu->cpu_ = 1500;
    cpu->wall_ = 6000;  // half a processor; system readings in between do not disturb it
    EXPECT_EQ(m.GetSystemUsage(), 0);
    EXPECT_EQ(m.GetProcessUsage(pid), 50);
    EXPECT_EQ(m.GetProcessUsage(pid + 1), -1);
    // The real machine: first reading 0, then a percentage.
    CpuMeter real;
    EXPECT_EQ(real.GetSystemUsage(), 0);
    int v = real.GetSystemUsage();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
    EXPECT_GT(GetTotalPhysicalMemoryMB(), 0);
    EXPECT_EQ(GetOsKind(), 3);
}
