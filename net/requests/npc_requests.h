#pragma once
// NPC dialogue (request 22) and the called NPC's close (108 sub 4).
#include <cstdint>
#include <string>
#include <vector>

// The options of the dialogue on screen, as the NPC dialogue handler keeps
// them: the dialogue's kind, each option's text and whether it began with
// '#', and the called NPC whose client-made dialogue is shown (0 none).
struct NpcDialogOptions {
    int32_t kind = 0;
    int32_t pendingNpcId = 0;
    struct Option {
        std::string text;
        bool flagged = false;
    };
    std::vector<Option> options;
};
NpcDialogOptions& StoredNpcDialog();

inline constexpr int kDialogTextField = 4096;
inline constexpr int kDialogEndAt = 4100;

void CmdDialog(int32_t npcId, const char* text);
void CmdCalledNpcClose(int32_t npcId);
