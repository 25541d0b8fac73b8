// The client's frame in the demo town (the world-frame scene: town, 200
// actors, UI, weather) drawn by the 2D library and by the OpenGL library in
// one run, each in the game folder's own build (Kestrix.so, Osprix.so on a
// GL window of SDL's offscreen driver, llvmpipe where Mesa has no GPU). At
// the end the ratio of the two frame times is printed (target: OpenGL at
// most 3 times the 2D frame) and the last frame of each is compared at the
// golden tolerance (5-5-5, one step); a difference fails the run. Run it by
// hand on an idle machine; CI checks pictures, never timings:
//   ./bench_display_frame
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/kestrix_open.h"
#include "bench/town_scene.h"
#include "platform/dynlib.h"
#include "world/effect/effect_mgr.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct Result {
    double msPerFrame = 0;
    Image* last = nullptr;  // the last frame, format 0
};
Result g_kestrix, g_osprix;

SDL_Window* GlWindow() {
    static SDL_Window* window = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return static_cast<SDL_Window*>(nullptr);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        return SDL_CreateWindow("display_frame", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }();
    return window;
}

IDisplay* OpenOsprix(platform::DynamicLibrary& library) {
    const auto game = bench::GameFolder();
    std::filesystem::current_path(game);
    if (!GlWindow() || !library.Open((game / "Osprix.so").string())) return nullptr;
    auto create = library.Function<IDisplay* (*)()>("CreateOsprix");
    IDisplay* raw = create ? create() : nullptr;
    if (!raw) return nullptr;
    if (raw->InitWindowed(GlWindow(), 1) != 0) {
        if (auto destroy = library.Function<void (*)(IDisplay*)>("DestroyOsprix")) destroy(raw);
        return nullptr;
    }
    raw->SetTextureTileSize(1024);
    return raw;
}

void RunTown(benchmark::State& state, bool gl, Result& result) {
    platform::DynamicLibrary library;
    IDisplay* display = gl ? OpenOsprix(library) : bench::OpenKestrix(library, bench::GameFolder());
    auto town = display ? std::make_unique<bench::Town>(display) : nullptr;
    if (!town || !town->error.empty()) {
        state.SkipWithError(town ? town->error.c_str() : "the display library does not start");
    } else {
        town->data->effectMgr()->SetWeatherSeed(11);
        town->data->effectMgr()->SetWeather("rawrain");
        int frames = 0;
        // The program clock is the town's manual one: time with SDL's counter.
        const uint64_t start = SDL_GetPerformanceCounter();
        for (auto _ : state) {
            town->Frame();
            ++frames;
        }
        const double ms = 1000.0 * static_cast<double>(SDL_GetPerformanceCounter() - start) /
                          static_cast<double>(SDL_GetPerformanceFrequency());
        result.msPerFrame = frames ? ms / frames : 0;
        // The picture of the frame just drawn, before it is shown.
        town->data->Draw();
        DestroyImage(&result.last);
        result.last = display->GrabScreenImage(0, 0, kWidth, kHeight);
        state.counters["in_view"] = double(town->InView());
    }
    town.reset();
    if (display)
        if (auto destroy = library.Function<void (*)(IDisplay*)>(gl ? "DestroyOsprix" : "DestroyKestrix"))
            destroy(display);
}

void BM_TownFrameKestrix(benchmark::State& state) { RunTown(state, false, g_kestrix); }
void BM_TownFrameOsprix(benchmark::State& state) { RunTown(state, true, g_osprix); }
BENCHMARK(BM_TownFrameKestrix)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_TownFrameOsprix)->Unit(benchmark::kMillisecond)->Iterations(300);

// Pixels whose 5-bit channels differ by more than one step.
long Differences(const Image* a, const Image* b) {
    if (!a || !b || a->width != b->width || a->height != b->height) return -1;
    long n = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x) {
            auto px = [&](const Image* i) {
                const uint8_t* p = ImagePixels(i) + y * i->pitch + x * 2;
                return p[0] | (p[1] << 8);
            };
            const int u = px(a), v = px(b);
            for (int shift : {0, 5, 10})
                if (std::abs(((u >> shift) & 31) - ((v >> shift) & 31)) > 1) {
                    ++n;
                    break;
                }
        }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_kestrix.msPerFrame <= 0 || g_osprix.msPerFrame <= 0) return 0;  // a filtered run
    std::printf("frame: 2D %.2f ms, OpenGL %.2f ms, ratio %.2f (target at most 3)\n", g_kestrix.msPerFrame,
                g_osprix.msPerFrame, g_osprix.msPerFrame / g_kestrix.msPerFrame);
    const long diff = Differences(g_kestrix.last, g_osprix.last);
    std::printf("last frames: %ld pixels differ by more than one 5-bit step\n", diff);
    DestroyImage(&g_kestrix.last);
    DestroyImage(&g_osprix.last);
    return diff == 0 ? 0 : 1;
}
