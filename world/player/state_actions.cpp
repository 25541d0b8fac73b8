/*
 * Answers from fixed byte offsets in the state-action records which action kinds a state permits,
 * which state a kind leads to and which skills revive. The constructor checks the record size
 * once, and the lookups rely on it.
 */
#include "world/player/state_actions.h"

#include "core/byte_reader.h"
#include "core/res_table.h"

StateActionTable::StateActionTable(const CResTable* table) {
    if (!table || !table->IsLoaded() || !table->RequireRecordSize(kKindBytes)) return;
    hasReviveList_ = table->recordSize >= kReviveBytes;
    table_ = table;
}

const uint8_t* StateActionTable::Record(int32_t state) const {
    return table_ ? static_cast<const uint8_t*>(table_->Find(state)) : nullptr;
}

// Closes the gaps between the kind ranges: 11 becomes 7 and 26 becomes 21.
int32_t StateActionTable::StateOfKind(int32_t kind) {
    if (kind >= 0 && kind <= 6) return kind;
    if (kind >= 11 && kind <= 17) return kind - 4;
    if (kind >= 26 && kind <= 30) return kind - 5;
    return -1;
}

bool StateActionTable::Allows(int32_t state, int32_t kind) const {
    // Kinds without a byte return before the record lookup, so they are allowed even for a state
    // that has no record.
    int offset;
    if (kind >= 0 && kind <= 17) offset = 4 + kind;
    else if (kind == 22) offset = 26;
    else if (kind >= 26 && kind <= 30) offset = 4 + kind;
    else if (kind >= 18) return true;
    else return false;  // negative kinds name nothing
    const uint8_t* r = Record(state);
    return r && r[offset] != 0;
}

bool StateActionTable::IsReviveSkill(int32_t skill) const {
    if (!hasReviveList_) return false;
    const uint8_t* r = Record(kReviveState);
    if (!r) return false;
    if (skill == 0) return r[9] != 0;
    ByteReader in(r + kReviveOffset, kReviveCount * 4);
    int32_t id = 0;
    for (int i = 0; i < kReviveCount && in.I32(id); ++i)
        if (id == skill) return true;
    return false;
}
