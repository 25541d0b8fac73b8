// The mount skill bar message against a small skill table.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/world_fuzz.h"
#include "world/skill/skill_mgr.h"

// Builds one skill manager at startup from a written table, loads each input into it as a skill
// bar message and looks up the slots from -1 to kSkillBarSlots, one index beyond each end. The
// manager is kept between inputs.
static std::unique_ptr<CSkillMgr> g_skills;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("skill_bar");
    worldfuzz::InWork in;
    worldfuzz::WriteSkillTable();
    g_skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_skills->LoadActiveSkillBar(data, size);
    int sum = 0;
    for (int i = -1; i <= kSkillBarSlots; ++i)
        if (const CSkill* s = g_skills->GetSkillAt(99, i)) sum += s->id;
    return sum < 0;
}
