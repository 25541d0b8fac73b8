// Targets: a loader hit under 200 ns; a 64-frame 96x128 avatar image file
// read under 1 ms (beside a plain copy of its bytes); 400 effect layers of 8
// keyframes with curved paths evaluated under 0.1 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "gfx/avatar_image.h"
#include "gfx/avatar_loader.h"
#include "gfx/effect.h"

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
