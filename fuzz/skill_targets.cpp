// Server skill entries (any limit byte, shape, sizes and target flags) cast
// into a crowd the input lays out: the collected targets are at most the
// request's room, each a living, listed actor inside the skill's area that
// the target rules accept, listed once, nearest to the caster first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/actor_fuzz.h"
#include "fuzz/fuzz_check.h"
#include "world/actor/actor_query.h"
#include "world/actor/skill_area.h"
#include "world/item/item_desc.h"
#include "world/skill/skill_mgr.h"

namespace {

actorfuzz::World* g_world = nullptr;
std::unique_ptr<CSkillMgr> g_skills;

struct Source {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int16_t Short() { return static_cast<int16_t>(Byte() | Byte() << 8); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static actorfuzz::World world("skill_targets");
    g_world = &world;
    worldfuzz::InWork in;
    worldfuzz::WriteSkillTable();
    g_skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork in;
    ActorMgr& mgr = *g_world->mgr;
    mgr.RemoveAll(true);
    Source src{data, size};
    auto* me = new PlayerActor(1, g_world->templates->GetActorTemplate(141));
    me->SetPosition(500, 500);
    mgr.AddActor(me);
    me->Release();
    g_world->ctx.mainPlayer = me;

    // The skill entry exactly as the server's 32 bytes give it.
    uint8_t entry[kSkillEntrySize] = {};
    for (uint8_t& b : entry) b = src.Byte();
    bytes::StoreLe16(entry, 10001);
    entry[3] = 1;
    g_skills->ApplySkillList(entry, sizeof entry, 1);
    const CSkill* skill = g_skills->FindSkill(10001);

    // Up to 40 actors of any kind and life state around the caster.
    const int count = src.Byte() % 41;
    for (int i = 0; i < count; ++i) {
        const uint8_t kind = src.Byte() % 7;
        const int32_t id = 100 + i;
        Actor* a = nullptr;
        if (kind == kActorDrop || kind == kActorFootmark) {
            a = kind == kActorDrop ? static_cast<Actor*>(new DropActor(id, 0)) : new FootmarkActor(id, 0);
        } else if (kind == kActorPlayer) {
            a = new PlayerActor(id, g_world->templates->GetActorTemplate(141));
        } else if (kind == kActorNpc) {
            a = new NpcActor(id, g_world->templates->GetActorTemplate(7));
        } else if (kind == kActorMonster) {
            a = new MonsterActor(id, g_world->templates->GetActorTemplate(7));
        } else {
            a = new PetActor(id, g_world->templates->GetActorTemplate(7));
        }
        a->SetPosition(500 + src.Short() % 1000, 500 + src.Short() % 1000);
        a->SetLifeState(src.Byte() % 3);
        mgr.AddActor(a);
        a->Release();
    }
    const PointXY target{500 + src.Short(), 500 + src.Short()};
    const int max = src.Byte() % 20;
    std::vector<int32_t> out;
    const int n = mgr.CollectSkillTargets(out, target, 10001, max);
    FUZZ_CHECK(n == static_cast<int>(out.size()));
    FUZZ_CHECK(n <= max);
    if (skill->s.targetLimit >= 0) FUZZ_CHECK(n <= skill->s.targetLimit);
    SkillArea area;
    if (n) FUZZ_CHECK(BuildSkillArea(area, target.x, target.y, me->X(), me->Y(), skill));
    int64_t last = -1;
    for (size_t i = 0; i < out.size(); ++i) {
        Actor* a = mgr.FindActor(out[i]);
        FUZZ_CHECK(a != nullptr);
        FUZZ_CHECK(a->GetLifeState() == kLifeAlive);
        FUZZ_CHECK(area.Contains(a->X(), a->Y()));
        FUZZ_CHECK(CheckSkillTarget(me, a, skill, false));
        FUZZ_CHECK(std::count(out.begin(), out.end(), out[i]) == 1);
        const int64_t d = ActorDistance(me->X(), me->Y(), a->X(), a->Y());
        FUZZ_CHECK(d >= last);
        last = d;
    }
    g_world->ctx.mainPlayer = nullptr;
    mgr.RemoveAll(true);
    return 0;
}
