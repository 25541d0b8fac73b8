// Targets: a loader hit under 200 ns; a 64-frame 96x128 avatar image file
// read under 1 ms (beside a plain copy of its bytes); 400 effect layers of 8
// keyframes with curved paths evaluated under 0.1 ms; 2,000 avatar files
// shown 40 at a time over 30 fake-clock minutes keep no more pictures than
// were used in the last 12 s, flat after the first cycle; a sweep over 2,000
// entries that frees none under 100 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <vector>

#include "gfx/avatar_image.h"
#include "gfx/avatar_loader.h"
#include "gfx/effect.h"
#include "platform/clock.h"

namespace {

std::unique_ptr<AvatarImage> Picture(uint32_t id, int frames, int w, int h) {
    auto a = std::make_unique<AvatarImage>(id);
    a->directionCount = 8;
    a->frameCount = frames;
    a->framesPerDirection = frames / 8;
    a->info.width = w;
    a->info.height = h;
    a->info.lineStep = 16;
    a->info.lineY.assign(6, h);
    a->m_FrameInfo.resize(size_t(frames));
    for (FrameInfo& f : a->m_FrameInfo) {
        f.piece = MakeImage(w, h, kImage4444);
        std::memset(ImagePixels(f.piece.get()), 0x5A, size_t(f.piece->pitch) * h);
    }
    a->directions.assign(8, AvatarDirectionInfo{frames / 8, 0, 0});
    return a;
}

void LoaderHit(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "yx_bench_loader";
    std::filesystem::create_directories(dir);
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Picture(0x00C90001, 8, 16, 16)->Save(0x10005);
    AvatarLoader loader(false);
    loader.RequestNow(0x00C90001);
    for (auto _ : state) {
        benchmark::DoNotOptimize(loader.Request(0x00C90001));
        loader.Release(0x00C90001);
    }
    std::filesystem::current_path(old);
}
BENCHMARK(LoaderHit);

// 2,000 small avatar files in a folder of their own (made once).
constexpr int kShownFiles = 2000;
uint32_t ShownId(int i) { return 0x00C91000u + uint32_t(i); }
std::filesystem::path ShownFolder() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "yx_bench_loader_sweep";
    if (!std::filesystem::exists(dir / "done")) {
        std::filesystem::create_directories(dir);
        const auto old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        for (int i = 0; i < kShownFiles; ++i) Picture(ShownId(i), 8, 16, 16)->Save(0x10005);
        std::filesystem::current_path(old);
        std::ofstream(dir / "done") << "1";
    }
    return dir;
}

// The frame's sweep over 30 minutes: each second the 40 pictures shown move
// on to the next 40 (a cycle of 2,000 every 50 s), the frame sweeps every
// 100 ms. Counters: the most pictures resident, the most used in the last
// 12 s, and the resident count at the end of the first and the last cycle.
void SweepWhileShowing(benchmark::State& state) {
    const auto dir = ShownFolder();
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    platform::ManualClock clock;
    platform::SetClock(&clock);
    size_t peak = 0, firstCycle = 0, lastCycle = 0;
    int usedPeak = 0;
    for (auto _ : state) {
        clock.AdvanceMs(100000);
        AvatarLoader loader(false);
        std::vector<uint32_t> lastUsed(kShownFiles, 0);
        int at = 0;
        for (int second = 0; second < 30 * 60; ++second) {
            for (int k = 0; k < 40; ++k) loader.RequestNow(ShownId((at + k) % kShownFiles));
            for (int frame = 0; frame < 10; ++frame) {
                const uint32_t now = platform::NowMs();
                for (int k = 0; k < 40; ++k) lastUsed[size_t((at + k) % kShownFiles)] = now;
                loader.Sweep();
                clock.AdvanceMs(100);
            }
            for (int k = 0; k < 40; ++k) loader.Release(ShownId((at + k) % kShownFiles));
            at = (at + 40) % kShownFiles;
            const uint32_t now = platform::NowMs();
            int used = 0;
            for (uint32_t t : lastUsed) used += t != 0 && now - t <= 12000 ? 1 : 0;
            usedPeak = std::max(usedPeak, used);
            peak = std::max(peak, loader.EntryCount());
            if (second == 49) firstCycle = loader.EntryCount();
            if (second % 50 == 49) lastCycle = loader.EntryCount();
        }
    }
    platform::SetClock(nullptr);
    std::filesystem::current_path(old);
    state.counters["resident_peak"] = double(peak);
    state.counters["used_last_12s_peak"] = double(usedPeak);
    state.counters["resident_first_cycle"] = double(firstCycle);
    state.counters["resident_last_cycle"] = double(lastCycle);
}
BENCHMARK(SweepWhileShowing)->Unit(benchmark::kMillisecond)->Iterations(1);

// A sweep over 2,000 loaded entries, all in use: it frees nothing.
void SweepFreeingNone(benchmark::State& state) {
    const auto dir = ShownFolder();
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    platform::ManualClock clock;
    platform::SetClock(&clock);
    clock.AdvanceMs(100000);
    {
        AvatarLoader loader(false);
        for (int i = 0; i < kShownFiles; ++i) loader.RequestNow(ShownId(i));
        for (auto _ : state) {
            state.PauseTiming();
            clock.AdvanceMs(AvatarLoader::kSweepIntervalMs + AvatarLoader::kUnusedMs);
            state.ResumeTiming();
            loader.Sweep();
        }
        state.counters["entries"] = double(loader.EntryCount());
    }
    platform::SetClock(nullptr);
    std::filesystem::current_path(old);
}
BENCHMARK(SweepFreeingNone)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> FileBytes() {
    std::vector<uint8_t> bytes;
    Picture(0x00C90002, 64, 96, 128)->Encode(0x10005, 0, bytes);
    return bytes;
}

void LoadAvatarFile64Frames(benchmark::State& state) {
    const std::vector<uint8_t> bytes = FileBytes();
    for (auto _ : state) {
        AvatarImage a(0x00C90002);
        benchmark::DoNotOptimize(a.LoadBytes(bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(LoadAvatarFile64Frames)->Unit(benchmark::kMicrosecond);

void CopySameBytes(benchmark::State& state) {
    const std::vector<uint8_t> bytes = FileBytes();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(CopySameBytes)->Unit(benchmark::kMicrosecond);

PyLiteral Num(double v) {
    PyLiteral p;
    p.kind = PyLiteral::kFloat;
    p.f = v;
    return p;
}
PyLiteral Int(int v) {
    PyLiteral p;
    p.kind = PyLiteral::kInt;
    p.i = v;
    return p;
}
PyLiteral Tup(std::vector<PyLiteral> items) {
    PyLiteral p;
    p.kind = PyLiteral::kTuple;
    p.items = std::move(items);
    return p;
}

void EvaluateEffectLayers(benchmark::State& state) {
    // 400 layers of 8 keyframes with the path flag, in one version-9 list.
    PyLiteral layers;
    layers.kind = PyLiteral::kList;
    for (int l = 0; l < 400; ++l) {
        PyLiteral frames;
        frames.kind = PyLiteral::kList;
        for (int k = 0; k < 8; ++k)
            frames.items.push_back(Tup({Num(k * 125.0), Tup({Tup({Num(k * 7 % 13), Num(k * 5 % 11), Num(k)}),
                                                               Tup({Num(1), Num(1)}), Num(k * 10), Tup({Num(255), Num(255), Num(255)}),
                                                               Num(1)})}));
        PyLiteral name;
        name.kind = PyLiteral::kStr;
        name.s = "b";
        layers.items.push_back(Tup({Tup({Int(1), Tup({name, Int(0), Int(50), Int(0)}), Tup({Int(0)}), Tup({Int(1)}), Int(1),
                                         Tup({Int(0), Int(0)})}),
                                    frames}));
    }
    Effect effect("bench", layers);
    effect.loopOverride = 1;  // keep every layer on screen
    for (auto _ : state) {
        effect.Advance(7);
        benchmark::DoNotOptimize(effect.states.data());
    }
    state.counters["layers"] = effect.GetLayerCount();
}
BENCHMARK(EvaluateEffectLayers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
