// The actor questions of a busy map: 500 actors (players, NPCs, monsters)
// spread over 2000 x 1500 map pixels; picking the actor under the mouse and
// collecting the targets of a circle, sector and line skill cast into the
// crowd. The features answer "not active" without logging, as the feature
// layer does in the running client.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/rec_table.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/player_actor.h"
#include "world/game_event.h"
#include "world/item/item_desc.h"
#include "world/skill/skill_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace fs = std::filesystem;

namespace {

// Times two questions put to the actor manager, which actor lies at a point and which actors an
// area skill hits, against one fixed crowd. Both benchmarks share a single Crowd, built on first
// use from a small actor list and skill table in a temporary folder. Positions and query points
// come from one generator with a fixed seed, so repeated runs of a build ask the same questions.
// The crowd sets the global event sink, features and context before it creates the managers, and
// clears them after the managers are gone.
constexpr int kActors = 500;

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::FILE* f = std::fopen(p.string().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Skills 20001 circle (radius 150), 20002 sector (radius 300, 90 degrees) and
// 20003 line (width 80, length 400), all hitting monsters and other players.
std::string SkillTable() {
    // Each record gets only its first two fields, the rest staying zero; Crowd fills in shape,
    // sizes and target flags on the loaded skills.
    RecTableHeader h;
    RecTableMakeHeader(&h, kSkillDescSize, 3);
    std::string out(kRecTableHeaderSize, '\0');
    h.Write(out.data());
    for (int i = 0; i < 3; ++i) {
        std::string rec(kSkillDescSize, '\0');
        uint8_t* r = reinterpret_cast<uint8_t*>(rec.data());
        bytes::StoreLe16(r, 1);
        bytes::StoreLe16(r + 2, static_cast<uint16_t>(20001 + i));
        out += rec;
    }
    return out;
}

class QuietFeatures : public WorldFeatures {
public:
    bool IsLandWarActiveHere() override { return false; }
    int GetBattleCamp() override { return 0; }
    bool IsInBattleFight() override { return false; }
    bool CanAttackPlayer(int) override { return false; }
    int GetPkZoneType() override { return 0; }
    bool IsPkZoneActive() override { return false; }
};

struct Crowd {
    Crowd() {
        // The random suffix keeps two runs at the same time out of each other's folder, which the
        // destructor deletes whole.
        dir = fs::temp_directory_path() / ("bench_actor_query_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "resbin");
        fs::create_directories(dir / "avatar/npc");
        WriteFile(dir / "avatar/npc/_npc_.txt",
                  "npc = {\n"
                  " { id = \"A141\", actions = { {141, \"stand\", 120}, {141, \"walk\", 80} } },\n"
                  " { id = \"N12\", actions = { {1200, \"stand\", 150} } },\n"
                  " { id = \"M7\", actions = { {700, \"stand\", 100}, {700, \"walk\", 80} } },\n"
                  "}\n");
        WriteFile(dir / "resbin/ov_skilldesc.bin", SkillTable());
        const fs::path old = fs::current_path();
        // The tables are found by relative paths, so the loaders have to run inside the temporary
        // folder; the old directory comes back once they are done.
        fs::current_path(dir);
        SetGameEventSink(&events);
        SetWorldFeatures(&features);
        SetWorldContext(&context);
        templates = std::make_unique<CActorTemplateTable>();
        mgr = std::make_unique<ActorMgr>(templates.get());
        skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
        fs::current_path(old);
        // Rows follow the skill ids from 20001 up: shape, first size, second size. For the sector
        // that is radius 300 and 90 degrees, for the line width 80 and length 400.
        const int shapes[3][3] = {{2, 150, 0}, {3, 300, 90}, {1, 80, 400}};
        for (int i = 0; i < 3; ++i) {
            CSkill* s = skills->FindSkill(20001 + i);
            s->s.kind = 2;
            s->s.areaShape = shapes[i][0];
            s->s.areaSize1 = shapes[i][1];
            s->s.areaSize2 = shapes[i][2];
            s->s.targetLimit = -1;
            s->s.targetFlags = 0x4 | 0x20;
        }
        std::mt19937 rng(11);
        auto* me = new PlayerActor(1, templates->GetActorTemplate(141));
        me->SetPosition(1000, 750);
        mgr->AddActor(me);
        // Gives up the creator's reference once the manager has the actor; the pointer stays in
        // use as the main player while the manager lives.
        me->Release();
        context.mainPlayer = me;
        // Starts at 1 because the main player is the first of the 500. The other 499 come to 299
        // monsters, 150 players and 50 NPCs.
        for (int i = 1; i < kActors; ++i) {
            Actor* a = MakeActor(100 + i, i % 10);
            a->SetPosition(static_cast<int>(rng() % 2000), static_cast<int>(rng() % 1500));
            mgr->AddActor(a);
            a->Release();
        }
        for (int i = 0; i < 256; ++i)
            points.push_back({static_cast<int32_t>(rng() % 2000), static_cast<int32_t>(rng() % 1500)});
    }
    // Six monsters, three players and an NPC in every ten.
    Actor* MakeActor(int32_t id, int slot) {
        // The numbers 7, 141 and 12 belong to the entries M7, A141 and N12 of the actor list
        // written above.
        if (slot < 6) return new MonsterActor(id, templates->GetActorTemplate(7));
        if (slot < 9) return new PlayerActor(id, templates->GetActorTemplate(141));
        return new NpcActor(id, templates->GetActorTemplate(12));
    }
    // Order matters: the main player pointer goes before the manager that holds the actor, and the
    // manager before the templates it was given. The globals are cleared last, as they point at
    // members of this object.
    ~Crowd() {
        context.mainPlayer = nullptr;
        skills.reset();
        mgr.reset();
        templates.reset();
        SetWorldContext(nullptr);
        SetWorldFeatures(nullptr);
        SetGameEventSink(nullptr);
        std::error_code ec;
        // The error code overload reports a failed removal without throwing, which a destructor
        // must not do.
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    GameEventSink events;
    QuietFeatures features;
    WorldContext context;
    std::unique_ptr<CActorTemplateTable> templates;
    std::unique_ptr<ActorMgr> mgr;
    std::unique_ptr<CSkillMgr> skills;
    std::vector<PointXY> points;
};

// The setup runs in the first call, ahead of the caller's timed loop, and later calls get the same
// crowd.
Crowd& TheCrowd() {
    static Crowd crowd;
    return crowd;
}

void BM_PickActorAt(benchmark::State& state) {
    Crowd& c = TheCrowd();
    size_t i = 0, picked = 0, tries = 0;
    for (auto _ : state) {
        // The mask walks the 256 points in a ring: after index 255 comes 0 again. It needs a power
        // of two.
        Actor* a = c.mgr->PickActorAt(c.points[i++ & 255]);
        benchmark::DoNotOptimize(a);
        picked += a != nullptr;
        ++tries;
    }
    // Whole-number percentage, rounded down: 3 picks in 8 tries show as 37. The divisor falls back
    // to 1 when no pass ran.
    state.SetLabel("500 actors, " + std::to_string(100 * picked / (tries ? tries : 1)) + " % of points pick one");
}
BENCHMARK(BM_PickActorAt);

// The request's room of 16 ids bounds every cast.
void BM_CollectSkillTargets(benchmark::State& state) {
    Crowd& c = TheCrowd();
    const int skill = static_cast<int>(state.range(0));
    std::vector<int32_t> out;
    size_t i = 0, hits = 0, casts = 0;
    for (auto _ : state) {
        hits += static_cast<size_t>(c.mgr->CollectSkillTargets(out, c.points[i++ & 255], skill, 16));
        ++casts;
    }
    // The average is rounded down too, so 37 hits over 10 casts show as 3.
    state.SetLabel(std::string(skill == 20001 ? "circle" : skill == 20002 ? "sector" : "line") + ", " +
                   std::to_string(hits / (casts ? casts : 1)) + " targets on average");
}
BENCHMARK(BM_CollectSkillTargets)->Arg(20001)->Arg(20002)->Arg(20003);

}  // namespace

BENCHMARK_MAIN();
