// Server skill lists (32-byte entries) against a small skill table, in and
// out of a simulation, with the player's states set.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/world_fuzz.h"
#include "world/skill/rpg_state.h"
#include "world/skill/skill_mgr.h"

// Applies each input to one long-lived skill manager as a server skill list, with the first byte
// choosing the optional steps. The order is reset, simulation start, list, upgrade and learn,
// refreshes, simulation end.
static std::unique_ptr<CSkillMgr> g_skills;
static CRPGStateTable g_states;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("skill_entries");
    worldfuzz::InWork in;
    worldfuzz::WriteSkillTable();
    g_skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
    g_skills->SetPlayerStates(&g_states);
    g_states.GetSlot(2)->duration = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork in;
    // Bits 0-1 go to the reset and the top two to RefreshLifeSkills. 0x4C gives reset 0, a
    // simulation, a claimed count of 1000 and refresh 1.
    const int mode = size ? data[0] : 0;
    g_skills->ResetSkills(mode & 3);
    if (mode & 4) g_skills->StartSimulation();
    const uint8_t* body = size ? data + 1 : data;
    const size_t length = size ? size - 1 : 0;
    // 1000 claims more entries than a short body holds; otherwise the count rounds down, so 70
    // bytes give 2 entries and 6 bytes over.
    g_skills->ApplySkillList(body, length, mode & 8 ? 1000 : static_cast<int>(length / kSkillEntrySize));
    if (mode & 16) g_skills->UpgradeSkill(10002);
    if (mode & 32) g_skills->LearnSkill(10009);
    g_skills->UpdateAllDisabled();
    g_skills->RefreshLifeSkills(mode >> 6);
    g_skills->EndSimulation();
    return 0;
}
