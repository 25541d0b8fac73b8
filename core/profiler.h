#pragma once
// Run-time measurements: the profiler a GM command starts, which samples
// frame rate, memory, CPU use and object counts into profile.txt; the CPU
// meter; and the effect budget by frame rate.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One row of profile.txt.
struct ProfileSample {
    int32_t time = 0;  // seconds since the start
    int32_t minFps = 0;
    int32_t maxFps = 0;
    int32_t avgFps = 0;
    int32_t workingSetMb = 0;
    int32_t cpu = 0;  // process CPU use, percent
    int32_t players = 0;
    int32_t pets = 0;
    int32_t monstersNpcs = 0;
    int32_t effects = 0;
};

struct ProfileCounts {
    int players = 0;
    int pets = 0;
    int monstersNpcs = 0;
    int effects = 0;  // live effects plus effects attached to actors
};

// The world's object counts; installed by the game data. Without it the
// counts are 0 (logged once).
class IProfilerWorld {
public:
    virtual ~IProfilerWorld() = default;
    virtual ProfileCounts GetCounts() = 0;
};

// Where the CPU figures come from (the machine's /proc by default).
class ICpuSource {
public:
    virtual ~ICpuSource() = default;
    virtual bool SystemTimes(uint64_t* idle, uint64_t* total) = 0;
    // Own process: CPU time used and a wall clock, both in microseconds.
    virtual bool ProcessTimes(uint64_t* cpuUs, uint64_t* wallUs) = 0;
};

class CpuMeter {
public:
    explicit CpuMeter(std::unique_ptr<ICpuSource> source = nullptr);
    virtual ~CpuMeter();
    // Nothing to switch on here: succeeds doing nothing.
    bool EnableCounters(bool on);
    // Percent of the machine busy since the last reading; 0 at the first, -1
    // without a source.
    int GetSystemUsage();
    // Percent of one processor this process used since the last reading; 0
    // at the first. Only the own process can be measured (-1 for another).
    int GetProcessUsage(int processId);

private:
    std::unique_ptr<ICpuSource> source_;
    bool systemFirst_ = true;
    uint64_t systemIdle_ = 0, systemTotal_ = 0;
    bool processFirst_ = true;
    uint64_t processCpu_ = 0, processWall_ = 0;
};

class Profiler {
public:
    static constexpr int kReservedSamples = 10240;
    Profiler();
    void Init();
    // seconds > 0 starts sampling at that interval; <= 0 stops (writing the file).
    void Control(int seconds);
    void Tick(int elapsedMs);
    void Shutdown();
    // Writes profile.txt whole; with no samples does nothing and succeeds.
    bool WriteFile(const char* path = "profile.txt");

    bool Active() const { return active_; }
    const std::vector<ProfileSample>& Samples() const { return samples_; }
    void SetWorld(IProfilerWorld* world) { world_ = world; }
    void SetWorkingSetReader(std::function<int()> reader) { workingSet_ = std::move(reader); }
    CpuMeter& Meter() { return *meter_; }
    void SetMeter(std::unique_ptr<CpuMeter> meter) { meter_ = std::move(meter); }
    // The frame rate of the last frame ticked (1000 / ms, 1000 for 0 ms).
    unsigned LastInstantFps() const { return lastFps_; }

private:
    void ResetCurrent();
    ProfileCounts Counts();

    bool active_ = false;
    std::vector<ProfileSample> samples_;
    ProfileSample current_;
    int64_t fpsSum_ = 0;
    int64_t countSums_[4] = {};
    int frames_ = 0;
    int countSamples_ = 0;
    int sinceCount_ = 0;
    int sinceSample_ = 0;
    int sinceStart_ = 0;
    int interval_ = 10000;
    bool skip_ = false;
    int processId_ = 0;
    unsigned lastFps_ = 1000;
    IProfilerWorld* world_ = nullptr;
    bool worldMissingLogged_ = false;
    std::function<int()> workingSet_;
    std::unique_ptr<CpuMeter> meter_;
};

Profiler& GetProfiler();
void ProfilerInit();
void ProfilerControl(int seconds);
void ProfilerTick(int elapsedMs);
void ProfilerShutdown();
bool ProfilerWriteFile();

// Effects allowed at a frame rate: 0 below 5 fps (every owned effect is
// refused then), then 2, 4, 10, 40, 60 up to 10, 15, 20, 25, 30 fps, 120 above.
int EffectBudgetForFps(unsigned fps);
int GetEffectBudget();  // at the last ticked frame's rate
int GetSystemCpuUsage();
int GetTotalPhysicalMemoryMB();
// The original's system kinds (0, 1 the NT families, 2 the 9x family): none
// of them here, so 3.
int GetOsKind();
