#pragma once
// Helpers of the actor's effect slots, attached effects and status effects
// that the drawing, the tests and the update share.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/effect/timed_objects.h"
#include "world/skill/rpg_state.h"

class Actor;

// What a status slot holds while it runs: its effect (null when the state
// shows none), made once when the slot first runs.
struct ActorStateEffect : StateEffectObject {
    std::unique_ptr<EffectObject> effect;
};
// The effect object of a status slot; null when it has none.
EffectObject* StateSlotEffect(const RPGStateSlot& slot);

// The facing octant the soul effects use: 0 is the back view, direction d + 1
// goes to the effect.
int SoulDirection(float angle);
// Whether the front effect of weapon effect A shows for octant d (the back
// one shows otherwise).
bool WeaponAFrontShown(int d);

// The effects of what a player wears (the main player's equipment, a viewed
// player's appearance record): each worn item switches on the
// soul, look-soul, suit, pair-A and suit-glow effects its ids call for; each
// kind no worn item shows is switched off, keeping its soul id when a worn
// item matched it (a hidden kind keeps what it would show).
struct WornItemIds {
    int32_t item = 0;  // the item id: soul, suit, pair-A and glow kinds
    int32_t look = 0;  // the look it shows (attribute 92): the look soul
};

void ShowWornSoulEffects(Actor& actor, const std::vector<WornItemIds>& worn);
