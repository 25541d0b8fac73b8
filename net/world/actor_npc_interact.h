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
// The one record of the dialogue on screen: the handler of message 22 fills
// it and the dialogue request reads the options and the called NPC from it.
struct NpcDialog {
    int32_t npcId = 0;
    int32_t kind = 0;  // 0 and 3 text only, 1 options, 2 list rows
    std::string text;
    std::vector<NpcDialogOption> options;
    std::vector<NpcDialogRow> rows;
    // The NPC whose client-made choice dialogue is shown (0: the server's).
    int32_t pendingCalledNpcId = 0;
};

inline constexpr int kMaxDialogOptions = 8;
inline constexpr int kMaxDialogRows = 48;

// The trade partner as the trade page draws it: its body template and hair
// (attributes 57 and 41), kept when a trade opens (message 26 sub 1).
struct TradePartnerLook {
    int32_t bodyTemplate = 0, hairStyle = 0, hairColor = 0;
};
const TradePartnerLook& GetTradePartnerLook();

const NpcDialog& GetNpcDialog();
NpcDialog& StoredNpcDialog();
int32_t GetPendingCalledNpcId();
// Ends the interaction with its state's UI event; state and NPC become 0.
void CloseNpcInteract();
// Message 22 with the NPC a script called (0 for the server's own dialogues).
void OnNpcDialogFrom(const uint8_t* body, int length, int32_t calledNpcId);
// The client's own choice dialogue for a called NPC, shown through the
// handler of message 22 as if the server had sent it (at most 8 options).
void ShowCalledNpcDialog(int32_t npcId, const char* text, const char* const* options, int count);
// Storage kind of an open storage (state 2), else 0.
int32_t GetOpenStorageKind();
