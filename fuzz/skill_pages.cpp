// Arbitrary text as res/skillconfig.lua, read through the script host.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/world_fuzz.h"
#include "world/skill/skill_mgr.h"

// Writes each input out as the page script, has one long-lived skill manager load it, then looks
// up page ids -1 to 7 and adds up the sizes of those found.
static std::unique_ptr<CSkillMgr> g_skills;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("skill_pages");
    worldfuzz::InWork in;
    g_skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");  // no table: pages only
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork in;
    worldfuzz::WriteBytes("res/skillconfig.lua", data, size);
    // Must follow the write above; the two path spellings have to reach the same file.
    g_skills->LoadSkillPages("res\\skillconfig.lua");
    size_t sum = 0;
    for (int id = -1; id < 8; ++id)
        if (const SkillPage* p = g_skills->FindSkillPage(id)) sum += p->skills.size() + p->name.size();
    return sum > (1u << 30);
}
