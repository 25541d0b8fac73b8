// The client's frame in the demo town (the world-frame scene: town, 200
// actors, UI, weather) drawn by the 2D library, the OpenGL library and the
// Direct3D-shaped library in one run, each in the game folder's own build
// (Kestrix.so; Osprix.so and Merlix.so on a GL window of SDL's offscreen
// driver, llvmpipe where Mesa has no GPU). At the end the ratios of the frame
// times are printed (target: each accelerated library at most 3 times the 2D
// frame) and the last frame of each is compared with the 2D one at the golden
// tolerance (5-5-5, one step); a difference fails the run. Run it by
// hand on an idle machine; CI checks pictures, never timings:
//   ./bench_display_frame
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/kestrix_open.h"
#include "bench/town_scene.h"
#include "platform/dynlib.h"
#include "world/effect/effect_mgr.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct Result {
    double msPerFrame = 0;
    double cpuMsPerFrame = 0;  // the whole process: the renderer's threads too
    Image* last = nullptr;  // the last frame, format 0
};
Result g_kestrix, g_osprix, g_merlix;

SDL_Window* GlWindow() {
    static SDL_Window* window = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return static_cast<SDL_Window*>(nullptr);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        return SDL_CreateWindow("display_frame", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }();
    return window;
}

// An accelerated library of the game folder on the GL window.
IDisplay* OpenGlLibrary(platform::DynamicLibrary& library, const char* file, const char* create,
                        const char* destroy) {
    const auto game = bench::GameFolder();
    std::filesystem::current_path(game);
    if (!GlWindow() || !library.Open((game / file).string())) return nullptr;
    auto make = library.Function<IDisplay* (*)()>(create);
    IDisplay* raw = make ? make() : nullptr;
    if (!raw) return nullptr;
    if (raw->InitWindowed(GlWindow(), 1) != 0) {
        if (auto end = library.Function<void (*)(IDisplay*)>(destroy)) end(raw);
        return nullptr;
    }
    raw->SetTextureTileSize(1024);
    return raw;
}

// The back buffer as a format-0 image, for a library that grabs nothing.
Image* ReadBackBuffer() {
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    auto read = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(GlWindow(), &w, &h);
    Image* image = read ? CreateImage(kWidth, kHeight, kImage1555) : nullptr;
    if (!image) return nullptr;
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    read(0, h - kHeight, kWidth, kHeight, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, rgba.data());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
            const unsigned v = 0x8000u | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
            uint8_t* q = ImagePixels(image) + y * image->pitch + x * 2;
            q[0] = static_cast<uint8_t>(v);
            q[1] = static_cast<uint8_t>(v >> 8);
        }
    return image;
}

struct Library {
    const char* file;
    const char* create;
    const char* destroy;
};
constexpr Library kKestrix{"Kestrix.so", "CreateKestrix", "DestroyKestrix"};
constexpr Library kOsprix{"Osprix.so", "CreateOsprix", "DestroyOsprix"};
constexpr Library kMerlix{"Merlix.so", "CreateMerlix", "DestroyMerlix"};

void RunTown(benchmark::State& state, const Library& lib, Result& result) {
    platform::DynamicLibrary library;
    const bool gl = &lib != &kKestrix;
    IDisplay* display = gl ? OpenGlLibrary(library, lib.file, lib.create, lib.destroy)
                           : bench::OpenKestrix(library, bench::GameFolder());
    auto town = display ? std::make_unique<bench::Town>(display) : nullptr;
    if (!town || !town->error.empty()) {
        state.SkipWithError(town ? town->error.c_str() : "the display library does not start");
    } else {
        town->data->effectMgr()->SetWeatherSeed(11);
        town->data->effectMgr()->SetWeather("rawrain");
        int frames = 0;
        // The program clock is the town's manual one: time with SDL's counter.
        const uint64_t start = SDL_GetPerformanceCounter();
        const std::clock_t cpuStart = std::clock();
        for (auto _ : state) {
            town->Frame();
            ++frames;
        }
        const double ms = 1000.0 * static_cast<double>(SDL_GetPerformanceCounter() - start) /
                          static_cast<double>(SDL_GetPerformanceFrequency());
        result.msPerFrame = frames ? ms / frames : 0;
        const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        result.cpuMsPerFrame = frames ? cpuMs / frames : 0;
        state.counters["cpu_ms_per_frame"] = result.cpuMsPerFrame;
        // The picture of the frame just drawn, before it is shown.
        town->data->Draw();
        DestroyImage(&result.last);
        result.last = &lib == &kMerlix ? ReadBackBuffer() : display->GrabScreenImage(0, 0, kWidth, kHeight);
        state.counters["in_view"] = double(town->InView());
    }
    town.reset();
    if (display)
        if (auto destroy = library.Function<void (*)(IDisplay*)>(lib.destroy))
            destroy(display);
}

void BM_TownFrameKestrix(benchmark::State& state) { RunTown(state, kKestrix, g_kestrix); }
void BM_TownFrameOsprix(benchmark::State& state) { RunTown(state, kOsprix, g_osprix); }
void BM_TownFrameMerlix(benchmark::State& state) { RunTown(state, kMerlix, g_merlix); }
BENCHMARK(BM_TownFrameKestrix)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_TownFrameOsprix)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_TownFrameMerlix)->Unit(benchmark::kMillisecond)->Iterations(300);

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

// With YX_BENCH_DUMP=<folder>, each last frame as <name>.ppm, for a look at
// what differs.
void Dump(const char* name, const Image* image) {
    const char* folder = std::getenv("YX_BENCH_DUMP");
    if (!folder || !image) return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", image->width, image->height);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const uint8_t* p = ImagePixels(image) + y * image->pitch + x * 2;
            const unsigned v = p[0] | p[1] << 8;
            const uint8_t rgb[3] = {static_cast<uint8_t>((v >> 10 & 31) << 3), static_cast<uint8_t>((v >> 5 & 31) << 3),
                                    static_cast<uint8_t>((v & 31) << 3)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_kestrix.msPerFrame <= 0) return 0;  // a filtered run
    int failed = 0;
    Dump("kestrix", g_kestrix.last);
    Dump("osprix", g_osprix.last);
    Dump("merlix", g_merlix.last);
    if (g_osprix.last && g_merlix.last)
        std::printf("last frames: %ld pixels differ between OpenGL and Direct3D-shaped\n",
                    Differences(g_osprix.last, g_merlix.last));
    for (auto [name, r] : {std::pair{"OpenGL", &g_osprix}, std::pair{"Direct3D-shaped", &g_merlix}}) {
        if (r->msPerFrame <= 0) continue;
        std::printf("frame: 2D %.2f ms, %s %.2f ms, ratio %.2f (target at most 3); processor time %.2f and %.2f ms\n",
                    g_kestrix.msPerFrame, name, r->msPerFrame, r->msPerFrame / g_kestrix.msPerFrame,
                    g_kestrix.cpuMsPerFrame, r->cpuMsPerFrame);
        const long diff = Differences(g_kestrix.last, r->last);
        std::printf("last frames: %ld pixels of %s differ by more than one 5-bit step\n", diff, name);
        failed |= diff != 0;
        DestroyImage(&r->last);
    }
    DestroyImage(&g_kestrix.last);
    return failed;
}
