#pragma once
// The dispatcher's rows: which UI event a game event becomes and how its
// values are made (see game_event_tables.cpp).
#include <cstdint>

// How a row turns (a, b) into the UI event's values. open is a != -1;
// aOr0 is a when a != -1, else 0.
enum class EventValues : uint8_t {
    kNone,         // no values
    kA,            // a
    kAB,           // a, b
    kOpen,         // open
    kOpenAOr0,     // open, aOr0
    kOpenAOr0B,    // open, aOr0, b
    kOpenAB,       // open, a, b
    kOpenText,     // open, text1
    kText,         // text1
    kLoHiText,     // lo(a), hi(a), text1
    kTradeBits,    // a&1, a&2, a&4, a&8
    kTeam,         // 5 when b != 0, else 0
    kQuest,        // a, hi(b), lo(b) as signed 16-bit
    kStall,        // (open, view) by the stall rule
    kCompose,      // compose kind, a, b
    kSpecial,      // the row's own code: message box, shop, chat, mail, target, repair
};

struct GameEventRow {
    uint32_t id;
    int uiEvent;  // -1: the row fires nothing of its own
    EventValues values;
};

// Null for an id without a row.
const GameEventRow* FindGameEventRow(uint32_t id);
// Every row, in id order (tests walk them).
const GameEventRow* GameEventRows(int* count);
