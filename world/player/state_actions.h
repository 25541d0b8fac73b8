#pragma once
// The state-action table (ov_action.bin): for each action state of the main
// player, which requested action kinds it allows. Record: int32 state id,
// one byte per kind (0..17 at 4..21, 22 at 26, 26..30 at 30..34); record 3
// also lists the revive skills (byte 9, and 16 int32 from offset 40).
#include <cstdint>

class CResTable;

enum ActionKind : int32_t {
    kActStand = 0,
    kActWalk = 1,
    kActSit = 2,
    kActDie = 3,
    kActAttack = 4,
    kActSearchEnemy = 5,
    kActPick = 8,
    kActTalk = 14,
};

enum ActionState : int32_t {
    kActionNormal = 0,
    kActionSitting = 2,
    kActionDead = 3,
    kActionHit = 4,
    kActionSearchEnemy = 5,
    kActionCasting = 6,
    kActionKeptA = 22,
    kActionLocked = 24,
};

class StateActionTable {
public:
    static constexpr int kKindBytes = 35;       // the kind bytes end at offset 34
    static constexpr int kReviveBytes = 104;    // the revive list ends at offset 103
    static constexpr int kReviveState = 3;
    static constexpr int kReviveCount = 16;
    static constexpr int kReviveOffset = 40;

    // Over the game data's ov_action.bin (not owned); a table whose records
    // are too small for the kind bytes is logged and treated as missing
    // (every state then refuses).
    explicit StateActionTable(const CResTable* table);

    bool IsLoaded() const { return table_ != nullptr; }
    // Whether the state allows the kind: false for a state without a record;
    // kinds 18..21, 23..25 and above 30 are always allowed.
    bool Allows(int32_t state, int32_t kind) const;
    // The state a kind enters: 0..6 -> 0..6, 11..17 -> 7..13, 26..30 -> 21..25,
    // -1 for every other kind.
    static int32_t StateOfKind(int32_t kind);
    // Whether a skill revives the dead (record 3; skill 0 by its byte 9). A
    // record shorter than the revive list revives nothing.
    bool IsReviveSkill(int32_t skill) const;

private:
    const uint8_t* Record(int32_t state) const;

    const CResTable* table_ = nullptr;
    bool hasReviveList_ = false;
};
