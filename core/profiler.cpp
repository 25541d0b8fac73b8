/*
 * Measures frame rate, memory, CPU use and object counts while the game runs. Each Tick records
 * the frame's rate and, while sampling is on, adds to running sums, which are averaged into a row
 * once the interval has passed; stopping writes the rows to a file. CPU figures are differences
 * between two readings of a source that can be replaced. The effect budget uses the last frame
 * rate, whether or not sampling is on.
 */
#include "core/profiler.h"

#include <cstdio>

#include "core/log.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/system_info.h"

namespace {

class ProcCpuSource final : public ICpuSource {
public:
    bool SystemTimes(uint64_t* idle, uint64_t* total) override {
        platform::SystemCpuTimes t;
        if (!platform::GetSystemCpuTimes(&t)) return false;
        *idle = t.idle;
        *total = t.total;
        return true;
    }
    bool ProcessTimes(uint64_t* cpuUs, uint64_t* wallUs) override {
        platform::CpuTime t = platform::GetProcessCpuTime();
        *cpuUs = t.userUs + t.systemUs;
        *wallUs = platform::NowUs();
        return true;
    }
};

// Shifting by 20 turns bytes into whole megabytes, 157286400 into 150; a failed reading gives 0.
int ReadWorkingSetMb() {
    platform::ProcessMemory m;
    if (!platform::GetProcessMemory(&m)) return 0;
    return static_cast<int>(m.residentBytes >> 20);
}

}  // namespace

// ---- CpuMeter ----

CpuMeter::CpuMeter(std::unique_ptr<ICpuSource> source)
    : source_(source ? std::move(source) : std::make_unique<ProcCpuSource>()) {}
CpuMeter::~CpuMeter() = default;

bool CpuMeter::EnableCounters(bool) { return true; }

// Both counters run upwards, so only their change since the last call means anything, and the
// first call just stores them. If idle grew by 1 and total by 3, the result is 66.7 + 0.5 cut to
// 67. A failed reading leaves the stored values as they were.
int CpuMeter::GetSystemUsage() {
    uint64_t idle = 0, total = 0;
    if (!source_->SystemTimes(&idle, &total)) return -1;
    if (systemFirst_) {
        EnableCounters(true);
        systemFirst_ = false;
        systemIdle_ = idle;
        systemTotal_ = total;
        return 0;
    }
    const double dIdle = static_cast<double>(idle - systemIdle_);
    const double dTotal = static_cast<double>(total - systemTotal_);
    systemIdle_ = idle;
    systemTotal_ = total;
    if (dTotal <= 0) return 0;
    const double v = (1.0 - dIdle / dTotal) * 100.0 + 0.5;
    return v < 0 ? 0 : static_cast<int>(v);
}

// Keeps its own baseline, apart from GetSystemUsage. 25000 us of CPU time over 100000 us of wall
// time gives 25; several busy threads can take it above 100.
int CpuMeter::GetProcessUsage(int processId) {
    if (processId != platform::ProcessId()) return -1;
    uint64_t cpu = 0, wall = 0;
    if (!source_->ProcessTimes(&cpu, &wall)) return -1;
    if (processFirst_) {
        processFirst_ = false;
        processCpu_ = cpu;
        processWall_ = wall;
        return 0;
    }
    // Converting before subtracting makes a counter that went back give a negative difference,
    // which ends as 0, where unsigned arithmetic would wrap.
    const double dCpu = static_cast<double>(cpu) - static_cast<double>(processCpu_);
    const double dWall = static_cast<double>(wall) - static_cast<double>(processWall_);
    processCpu_ = cpu;
    processWall_ = wall;
    if (dWall <= 0) return 0;
    const double v = dCpu / dWall * 100.0;
    return v < 0 ? 0 : static_cast<int>(v);
}

// ---- Profiler ----

Profiler::Profiler() : workingSet_(ReadWorkingSetMb), meter_(std::make_unique<CpuMeter>()) {}

// Has to run before sampling: processId_ is set here, and GetProcessUsage answers -1 for any id
// but the own process.
void Profiler::Init() {
    samples_.reserve(kReservedSamples);
    current_ = ProfileSample{};
    processId_ = platform::ProcessId();
}

void Profiler::ResetCurrent() {
    current_ = ProfileSample{};
    // 1000 is the highest rate Tick computes, so the first counted frame sets the minimum.
    current_.minFps = 1000;
    current_.maxFps = 0;
    fpsSum_ = 0;
    for (int64_t& s : countSums_) s = 0;
    frames_ = 0;
    countSamples_ = 0;
}

// Starting again while active drops the rows gathered so far without writing them. The CPU meter
// is not reset, so the first row's CPU figure reaches back to the meter's previous reading, if it
// had one.
void Profiler::Control(int seconds) {
    if (seconds > 0) {
        active_ = true;
        samples_.clear();
        ResetCurrent();
        sinceCount_ = sinceSample_ = sinceStart_ = 0;
        skip_ = false;
        interval_ = seconds * 1000;
        return;
    }
    Shutdown();
}

// Does nothing when sampling is off, so a second stop does not write the file again.
void Profiler::Shutdown() {
    if (!active_) return;
    WriteFile();
    active_ = false;
}

ProfileCounts Profiler::Counts() {
    if (world_) return world_->GetCounts();
    if (!worldMissingLogged_) {
        worldMissingLogged_ = true;
        LogMessage("Profiler: object counts not available");
    }
    return {};
}

void Profiler::Tick(int ms) {
    // Set even when sampling is off, because GetEffectBudget depends on it. Integer division makes
    // a 16 ms frame 62 fps.
    lastFps_ = ms == 0 ? 1000u : 1000u / static_cast<unsigned>(ms);
    if (!active_) return;
    // The frame after a count or a sample is left out of the rates, so time spent on that work
    // does not show up as a dip.
    if (skip_) {
        skip_ = false;
    } else {
        const int fps = static_cast<int>(lastFps_);
        if (fps > current_.maxFps) current_.maxFps = fps;
        if (fps < current_.minFps) current_.minFps = fps;
        fpsSum_ += fps;
        ++frames_;
    }
    // The elapsed time is tested before this frame is added, and the frame that triggers a count
    // is not added. At a steady 100 ms the sum reaches 1100 on the 11th tick and the count happens
    // on the 12th.
    if (sinceCount_ > 1000) {
        ProfileCounts c = Counts();
        countSums_[0] += c.players;
        countSums_[1] += c.pets;
        countSums_[2] += c.monstersNpcs;
        countSums_[3] += c.effects;
        sinceCount_ = 0;
        skip_ = true;
        ++countSamples_;
    } else {
        sinceCount_ += ms;
    }
    // Comes after the object count, so when both fall due in the same tick the fresh counts are
    // part of the row.
    if (sinceSample_ > interval_) {
        ProfileSample s = current_;
        s.time = sinceStart_ / 1000;
        if (frames_ > 0) {
            s.avgFps = static_cast<int32_t>(fpsSum_ / frames_);
        } else {
            // No frame counted since the last sample: no rate to report.
            s.minFps = s.maxFps = s.avgFps = 0;
        }
        s.workingSetMb = workingSet_ ? workingSet_() : 0;
        s.cpu = meter_->GetProcessUsage(processId_);
        int32_t* counts[] = {&s.players, &s.pets, &s.monstersNpcs, &s.effects};
        // Averages over the counts taken in the interval; with none, the sums are still 0 and are
        // used without dividing.
        for (int i = 0; i < 4; ++i)
            *counts[i] = static_cast<int32_t>(countSamples_ > 0 ? countSums_[i] / countSamples_ : countSums_[i]);
        samples_.push_back(s);
        ResetCurrent();
        sinceSample_ = 0;
        skip_ = true;
    } else {
        sinceSample_ += ms;
    }
    sinceStart_ += ms;
}

// With no samples an earlier file stays untouched; otherwise its contents are replaced.
bool Profiler::WriteFile(const char* path) {
    if (samples_.empty()) return true;
    FILE* f = std::fopen(path, "w");
    if (!f) {
        LogError("Cannot write %s", path);
        return false;
    }
    // The column titles have to stay in the order of the values printed below.
    std::fputs("时间\t最小FPS\t最大FPS\t平均FPS\t内存\tCPU\t玩家\t宠物\t怪物/NPC\t特效个数\n", f);
    for (const ProfileSample& s : samples_) {
        std::fprintf(f, "%u\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", static_cast<unsigned>(s.time), s.minFps, s.maxFps,
                     s.avgFps, s.workingSetMb, s.cpu, s.players, s.pets, s.monstersNpcs, s.effects);
    }
    // Buffered text may reach the disk only on closing, so a write error can first show here.
    return std::fclose(f) == 0;
}

// Built on first use and shared by the free functions below.
Profiler& GetProfiler() {
    static Profiler profiler;
    return profiler;
}

void ProfilerInit() { GetProfiler().Init(); }
void ProfilerControl(int seconds) { GetProfiler().Control(seconds); }
void ProfilerTick(int elapsedMs) { GetProfiler().Tick(elapsedMs); }
void ProfilerShutdown() { GetProfiler().Shutdown(); }
bool ProfilerWriteFile() { return GetProfiler().WriteFile(); }

// The tests run upwards and the first match decides: a 40 ms frame is 25 fps and allows 40
// effects, a 250 ms frame is 4 fps and allows none.
int EffectBudgetForFps(unsigned fps) {
    if (fps < 5) return 0;
    if (fps <= 10) return 2;
    if (fps <= 15) return 4;
    if (fps <= 20) return 10;
    if (fps <= 25) return 40;
    if (fps <= 30) return 60;
    return 120;
}

// Before the first tick the rate is taken as 1000, which gives the full 120.
int GetEffectBudget() { return EffectBudgetForFps(GetProfiler().LastInstantFps()); }
int GetSystemCpuUsage() { return GetProfiler().Meter().GetSystemUsage(); }
int GetTotalPhysicalMemoryMB() { return static_cast<int>(platform::TotalPhysicalMemory() >> 20); }
int GetOsKind() { return 3; }
