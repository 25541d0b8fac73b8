// A whole scene frame on the 2D display library (the game folder's
// Kestrix.so) behind the client's display loader:
// qw0001's ground at 1024 x 768, 200 dressed actor sprites (20 of them on
// horses) and 30 effects, ticked, listed, ordered and drawn. Beside it, a
// memcpy of the frame's bytes as the floor. Run it pinned to one core:
//   taskset -c 2 ./bench_scene_frame
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/display_loader.h"
#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "bench/game_folder.h"
#include "bench/kestrix_open.h"
#include "gfx/avatar_desc.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_sprite.h"
#include "gfx/effect.h"
#include "gfx/frame_clock.h"
#include "gfx/map/game_map.h"
#include "gfx/scene.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024, kHeight = 768;
// The view's top-left corner on the map. Actors and effects are scattered relative to it, so
// moving it moves them along with the ground.
constexpr int kViewX = 700, kViewY = 500;

// Filled by the Frame constructor. It sits at file level because the check is installed as a plain
// function pointer, which can carry no state of its own.
std::set<int32_t> g_listed;
bool Listed(int32_t id) { return g_listed.count(id) != 0; }

// Static storage, because Templates hands out their addresses. The Frame constructor fills them
// before it installs the lookup; any id but the two below gives null.
AvatarTemplateView g_body, g_horse;
const AvatarTemplateView* Templates(int id) {
    if (id == 141) return &g_body;
    if (id == 11861) return &g_horse;
    return nullptr;
}

// An effect of the effect player standing in the scene.
class EffectSprite : public SceneObject {
public:
    explicit EffectSprite(const std::string& name) : effect_(name, false) { kind = 2; }
    // The effect keeps its own position, copied from the sprite here. Draw passes only the view
    // corner, so an effect is drawn where the last GetBounds call put it.
    void GetBounds(Rect& out, int) override {
        effect_.x = x;
        effect_.y = y;
        effect_.GetLayerRect(out, 0);
    }
    int GetSortOffset(int, int) override { return 0; }
    int HasShadow() override { return 0; }
    void Draw(int, int, int, int) override {
        const Rect& v = GetScene().view;
        for (int i = 0; i < effect_.GetLayerCount(); ++i) effect_.DrawLayer(v.x, v.y, i, false);
    }
    void Tick(int ms) override {
        // Restarts the effect when it can't advance or has finished, so all 30 keep playing
        // however many iterations run.
        if (!effect_.Advance(ms) || effect_.IsFinished()) effect_.clock = 0;
    }
    int Layers() const { return effect_.GetLayerCount(); }

private:
    Effect effect_;
};

// Counts the pictures a frame draws, so the figure shows the work was done.
class CountingScreen : public DisplayLoader {
public:
    int DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) override {
        ++blits;
        return DisplayLoader::DrawSurface(x, y, surface, flags, colour);
    }
    size_t blits = 0;
};

// The constructor stops at the first failure and leaves the reason in error, so a caller must
// check that it is empty before calling Draw. The library is declared first and is therefore
// destroyed last, after the members that may still hold things made through it.
struct Frame {
    platform::DynamicLibrary library;
    IDisplay* display = nullptr;
    CountingScreen screen;
    AvatarLoader images{false};
    std::unique_ptr<GameMapMgr> map;
    std::vector<std::unique_ptr<AvatarSprite>> actors;
    std::vector<std::unique_ptr<EffectSprite>> effects;
    std::string error;

    Frame() {
        display = bench::OpenKestrix(library, bench::GameFolder());  // enters the game folder
        if (!display || display->GetWidth() != kWidth) {
            error = "no 1024 x 768 display from Kestrix.so";
            return;
        }
        // Relative paths, here and below, work only because OpenKestrix has already entered the
        // game folder.
        if (!fs::exists("map/qw0001.gsm") || !fs::exists("avatar/npc/npc14102.gsn")) {
            error = "the demo maps and outfit are not built";
            return;
        }
        screen.Attach(display);
        map = std::make_unique<GameMapMgr>(&images, 0);
        if (map->LoadNumbered(1) != 1) {
            error = "qw0001 does not load";
            return;
        }
        std::vector<uint8_t> list;
        if (!ReadGameFileBytes("resbin/ov_avatarres.bin", list)) {
            error = "no avatar resource list";
            return;
        }
        ByteReader in(list);
        int32_t count = 0, id = 0;
        in.I32(count);
        // The list is a 32-bit count followed by that many ids. A short file ends the loop at the
        // first failed read, and repeated ids collapse in the set.
        for (int32_t i = 0; i < count && in.I32(id); ++i) g_listed.insert(id);
        g_body.kind = 0;
        g_body.id = 141;
        g_body.rideAction = 12;
        g_body.actions = {{14101, 0, 120, 1}, {14102, 1, 60, 1}, {14103, 12, 120, 0}};
        g_horse.id = 11861;
        g_horse.rideAction = 12;
        g_horse.actions = {{11861, 0, 120, 1}, {11861, 1, 60, 1}, {11861, 12, 100, 0}};
        SetAvatarTemplateLookup(&Templates);
        SetAvatarResListedCheck(&Listed);
        LoadAvatarDescriptions();
        SetAvatarPartContext(&images, &screen);
        SetEffectContext(&images, &screen);
        // Scene state is global, so it starts afresh here. The view set next is what
        // EffectSprite::Draw subtracts from, and it must match the corner given to the map in
        // Draw.
        GetScene() = SceneState{};
        GetScene().view = {kViewX, kViewY, kWidth, kHeight};

        // A fixed seed gives the same layout on each run with the same standard library. Positions
        // fall in x 730 to 1694 and y 590 to 1268, inside the view's 700 to 1724 and 500 to 1268.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> px(kViewX + 30, kViewX + kWidth - 30), py(kViewY + 90, kViewY + kHeight);
        std::uniform_int_distribution<int> facing(0, 7);
        for (int i = 0; i < 200; ++i) {
            auto s = std::make_unique<AvatarSprite>();
            s->ApplyAppearance(&g_body, true);
            s->gender = i % 2;
            for (int k : {1, 2, 3, 4}) s->SetPart(k, 3);
            s->SetPart(5, 5);
            s->SetPart(6, 5);
            // The first 20 actors also get a part with the id of g_horse, which Templates
            // resolves.
            if (i < 20) s->SetPart(7, 11861);
            s->x = px(rng);
            s->y = py(rng);
            s->SetAngle(float(facing(rng) * 45));
            s->SetAction(1);  // running: every part animates
            // Loading is rationed by a budget, so each failed try refills it and tries again, up
            // to 50 times. IsReady is asked only once LoadParts succeeds.
            for (int tries = 0; tries < 50 && !(s->LoadParts() && s->IsReady()); ++tries) GetLoadBudget().Reset(10);
            if (!s->IsReady()) {
                error = "an actor's parts do not load";
                return;
            }
            actors.push_back(std::move(s));
        }
        static const char* const kEffects[] = {"01.eff", "02.eff", "03.eff", "04.eff", "05.eff", "06.eff"};
        for (int i = 0; i < 30; ++i) {
            auto e = std::make_unique<EffectSprite>(kEffects[i % 6]);
            if (e->Layers() == 0) {
                error = std::string("effect ") + kEffects[i % 6] + " does not load";
                return;
            }
            e->x = px(rng);
            e->y = py(rng);
            effects.push_back(std::move(e));
        }
        for (int i = 0; i < 3; ++i) Draw(0);  // surfaces made before timing
    }
    // Also runs after a constructor that returned early, hence the null check on display. Sprites
    // go before the contexts they were given, and the screen is detached and the map freed before
    // the display is destroyed, while the library is still loaded.
    ~Frame() {
        actors.clear();
        effects.clear();
        SetAvatarPartContext(nullptr, nullptr);
        SetEffectContext(nullptr, nullptr);
        SetAvatarResListedCheck(nullptr);
        SetAvatarTemplateLookup(nullptr);
        GetScene() = SceneState{};
        screen.Attach(nullptr);
        map.reset();
        if (display)
            if (auto destroy = library.Function<void (*)(IDisplay*)>("DestroyKestrix")) destroy(display);
    }

    // One frame: the ground, then everything in depth order.
    size_t Draw(int ms) {
        GetLoadBudget().Reset(30);
        map->Draw(kViewX, kViewY, kWidth, kHeight, kMapLayerGround, screen);
        for (auto& a : actors) a->Tick(ms);
        for (auto& e : effects) e->Tick(ms);
        for (auto& a : actors) a->AddToDrawList();
        for (auto& e : effects) e->AddToDrawList();
        // Taken after all sprites have been added and before drawing, so it counts what was queued
        // for this frame.
        size_t listed = GetScene().drawList.size();
        DrawSceneList();
        return listed;
    }
};

void BM_SceneFrameOnKestrix(benchmark::State& state) {
    Frame frame;
    if (!frame.error.empty()) {
        state.SkipWithError(frame.error.c_str());
        return;
    }
    size_t listed = 0;
    // Drops the pictures counted during the constructor's three warm-up frames, which would
    // inflate the average below.
    frame.screen.blits = 0;
    for (auto _ : state) {
        listed = frame.Draw(33);
        benchmark::ClobberMemory();
    }
    state.counters["entries"] = double(listed);
    // An average over the timed frames, whereas entries is the count from the last frame alone.
    state.counters["pictures"] = double(frame.screen.blits) / double(state.iterations());
}
BENCHMARK(BM_SceneFrameOnKestrix)->Unit(benchmark::kMillisecond);

// The floor: copying the frame's bytes (1024 x 768 at 16 bits) once.
void BM_FrameMemcpy(benchmark::State& state) {
    // Both buffers are written when constructed, so their pages are already in memory before
    // timing. Each copy moves 1024 * 768 * 2 = 1,572,864 bytes.
    std::vector<uint16_t> from(size_t(kWidth) * kHeight, 0x1234), to(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.size() * sizeof(uint16_t)));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
