#pragma once
// An actor's 240 timed states, and the main player's 32 timed services.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "world/skill/rpg_attrib.h"

// The effect an active state shows on its actor; the actor code derives from
// it. A slot owns its effect object.
class StateEffectObject {
public:
    virtual ~StateEffectObject() = default;
};

struct RPGStateSlot {
    int32_t kind = 0;
    int32_t level = 0;
    int32_t duration = 0;  // ms; active while above 0
    int32_t elapsed = 0;   // ms
    int32_t effectKind = 0;
    int32_t front = 0;
    std::unique_ptr<StateEffectObject> effect;
};

// ov_exceptdetail.bin entries: 364 bytes per state and level, four attribute
// modifiers of 42 bytes from offset 200.
constexpr int kExceptDetailEntrySize = 364;
// The lookup of a detail entry by state index (0..239) and level, installed
// by the actor manager; null when it has none.
using ExceptDetailLookup = const uint8_t* (*)(int stateIndex, int level);
void SetExceptDetailLookup(ExceptDetailLookup lookup);

class CRPGStateTable {
public:
    // Null outside 0..239. A writable slot is written at once, never kept:
    // handing one out marks the table as possibly running.
    RPGStateSlot* GetSlot(int index);
    const RPGStateSlot* GetSlot(int index) const;
    // False only when no slot was handed out for writing since a scan found
    // none running (MarkNoneRunning), so a frame may skip the 240 slots.
    bool MayRun() const { return mayRun_; }
    void MarkNoneRunning() { mayRun_ = false; }
    bool HasState(int index) const;
    // Stun, freeze or petrification (states 2, 4, 5).
    bool IsIncapacitated() const;
    // Every slot ends. The slot owns its effect, so both free it.
    void Reset();
    void Release();
    // Only states 0..199 end: transformations and looks (200..239) survive.
    void ReleaseLower();

    struct Modifiers {
        int32_t flat = 0;
        int32_t percent = 0;
    };
    // What the active states add to an attribute (types outside 0..511: none).
    Modifiers GetModifiers(int attribType) const;

private:
    // First, so a frame that asks MayRun reads the table's first line only.
    bool mayRun_ = true;
    RPGStateSlot slots_[kStateCount];
};

struct ServiceTimer {
    uint16_t id = 0;
    int32_t remaining = 0;  // ms
};

class CServiceTimers {
public:
    static constexpr int kCount = 32;
    static constexpr int kPetButler = 2;
    static constexpr int kOutfitChange = 3;

    void Reset();
    // Null outside 0..31.
    const ServiceTimer* GetEntry(int index) const;
    bool IsRunning(int index) const;
    // Starts or stops a service; the UI hears of the pet butler (event 200)
    // and of the outfit change (event 214). Indexes outside 0..31 are ignored.
    void Set(int index, int seconds);
    // The server's whole table {int16 count; count x {uint16 index, int32
    // seconds}}: reset, then store each entry. The count is clamped to the
    // bytes present; entries outside the table are ignored; no UI events.
    void SetFromMessage(const void* body, size_t length);
    void Tick(int ms);

private:
    void Notify(int index, bool running);
    ServiceTimer entries_[kCount];
};
