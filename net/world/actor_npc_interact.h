#pragma once
// The NPC interaction of the network module: the dialogue the server sent
// last (message 22), the trade and service notices (message 26), and the one
// way an interaction ends with its UI event.
#include <cstdint>
#include <string>
#include <vector>

struct NpcDialogOption {
    std::string text;
    bool flag = false;  // the text began with '#' (dropped)
};
struct NpcDialogRow {
    int32_t value = 0;
    std::string name, text;
    int32_t values[2] = {0, 0};
};
struct NpcDialog {
    int32_t npcId = 0;
    int32_t kind = 0;  // 0 and 3 text only, 1 options, 2 list rows
    std::string text;
    std::vector<NpcDialogOption> options;
    std::vector<NpcDialogRow> rows;
};

inline constexpr int kMaxDialogOptions = 8;
inline constexpr int kMaxDialogRows = 48;

const NpcDialog& GetNpcDialog();
int32_t GetPendingCalledNpcId();
// Ends the interaction with its state's UI event; state and NPC become 0.
void CloseNpcInteract();
// Message 22 with the NPC a script called (0 for the server's own dialogues).
void OnNpcDialogFrom(const uint8_t* body, int length, int32_t calledNpcId);
// Storage kind of an open storage (state 2), else 0.
int32_t GetOpenStorageKind();
