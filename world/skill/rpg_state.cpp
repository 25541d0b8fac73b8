/*
 * Keeps timed states and timed services as plain countdowns in milliseconds, where a time above 0
 * is what counts as running. Attribute modifiers are not stored: they are summed on request from
 * the detail entries of the active states, so SetExceptDetailLookup has to run before GetModifiers
 * can find anything. Service times arrive in seconds through Set or SetFromMessage, and Tick
 * counts them down and reports the end of a service.
 */
#include "world/skill/rpg_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/byte_reader.h"
#include "core/log.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/game_event.h"

namespace {

// Multiplies in 64 bits and clamps, so a huge time cannot wrap to a negative one: 2147483 s fits
// as 2147483000 ms, 2147484 s becomes INT32_MAX.
int32_t SecondsToMs(int64_t seconds) {
    const int64_t ms = seconds * 1000;
    return static_cast<int32_t>(ms > INT32_MAX ? INT32_MAX : ms < INT32_MIN ? INT32_MIN : ms);
}

ExceptDetailLookup g_detailLookup = nullptr;

const uint8_t* FindDetail(int index, int level) {
    if (!g_detailLookup) {
        LogError("ExceptDetail lookup not available");
        return nullptr;
    }
    return g_detailLookup(index, level);
}

}  // namespace

void SetExceptDetailLookup(ExceptDetailLookup lookup) { g_detailLookup = lookup; }

RPGStateSlot* CRPGStateTable::GetSlot(int index) {
    if (static_cast<unsigned>(index) >= kStateCount) return nullptr;
    mayRun_ = true;
    return &slots_[index];
}

const RPGStateSlot* CRPGStateTable::GetSlot(int index) const {
    return static_cast<unsigned>(index) < kStateCount ? &slots_[index] : nullptr;
}

bool CRPGStateTable::HasState(int index) const {
    const RPGStateSlot* s = GetSlot(index);
    return s && s->duration > 0;
}

bool CRPGStateTable::IsIncapacitated() const { return HasState(2) || HasState(4) || HasState(5); }

// Only the duration and the effect go; level and the other fields keep their old values, so they
// mean something only while the duration is above 0.
void CRPGStateTable::Reset() {
    for (RPGStateSlot& s : slots_) {
        s.duration = 0;
        s.effect.reset();
    }
}

void CRPGStateTable::Release() { Reset(); }

void CRPGStateTable::ReleaseLower() {
    for (int i = 0; i < 200; ++i) {
        slots_[i].duration = 0;
        slots_[i].effect.reset();
    }
}

CRPGStateTable::Modifiers CRPGStateTable::GetModifiers(int attribType) const {
    Modifiers m;
    if (static_cast<unsigned>(attribType) >= kAttribCount) return m;
    for (int i = 0; i < kStateCount; ++i) {
        if (slots_[i].duration <= 0) continue;
        const uint8_t* entry = FindDetail(i, slots_[i].level);
        if (!entry) continue;
        for (int k = 0; k < 4; ++k) {
            // Modifiers start at 200, 242, 284 and 326. The type is at +0, the percent switch at
            // +2 and the signed amount at +4, so a negative amount lowers the sum.
            const uint8_t* mod = entry + 200 + 42 * k;
            if (static_cast<int16_t>(bytes::LoadLe16(mod)) != attribType) continue;
            const int16_t amount = static_cast<int16_t>(bytes::LoadLe16(mod + 4));
            (mod[2] == 1 ? m.percent : m.flat) += amount;
        }
    }
    return m;
}

void CServiceTimers::Reset() {
    for (ServiceTimer& e : entries_) e.remaining = 0;
}

const ServiceTimer* CServiceTimers::GetEntry(int index) const {
    return static_cast<unsigned>(index) < kCount ? &entries_[index] : nullptr;
}

bool CServiceTimers::IsRunning(int index) const {
    const ServiceTimer* e = GetEntry(index);
    return e && e->remaining > 0;
}

void CServiceTimers::Notify(int index, bool running) {
    const int event = index == kPetButler ? kUiOnPetButlerTimer : index == kOutfitChange ? kUiOnOutfitTimer : 0;
    if (!event) return;
    FireUiEvent(event, UiEventArgs::Of(running ? 1 : 0));
}

void CServiceTimers::Set(int index, int seconds) {
    if (static_cast<unsigned>(index) >= kCount) return;
    entries_[index].id = static_cast<uint16_t>(index);
    entries_[index].remaining = SecondsToMs(seconds);
    Notify(index, seconds > 0);
}

void CServiceTimers::SetFromMessage(const void* body, size_t length) {
    Reset();
    ByteReader r(body, length);
    int16_t count = 0;
    if (!r.I16(count)) {
        LogError("service timers: message of %d bytes has no count", static_cast<int>(length));
        return;
    }
    const int present = static_cast<int>(r.Remaining() / 6);
    if (count > present) {
        LogError("service timers: %d entries announced, %d present", count, present);
        count = static_cast<int16_t>(present);
    }
    for (int i = 0; i < count; ++i) {
        uint16_t index = 0;
        int32_t seconds = 0;
        r.U16(index);
        r.I32(seconds);
        // Skipped only after both fields were read, so the reader stands at the next 6-byte entry.
        if (index >= kCount) continue;
        entries_[index].id = index;
        entries_[index].remaining = SecondsToMs(seconds);
    }
}

void CServiceTimers::Tick(int ms) {
    for (int i = 0; i < kCount; ++i) {
        ServiceTimer& e = entries_[i];
        if (e.remaining <= 0) continue;
        // With 500 ms left, a tick of 700 gives -200, held at 0. The end is reported once, as
        // later ticks skip the entry.
        e.remaining = static_cast<int32_t>(std::clamp<int64_t>(int64_t{e.remaining} - ms, 0, INT32_MAX));
        if (e.remaining <= 0) {
            e.remaining = 0;
            Notify(i, false);
        }
    }
    // Asked after the countdown, so the tick that ends the service makes no step.
    if (IsRunning(kPetButler)) GameEvents().PetButlerStep();
}
