// Stand-ins for the actor drawing, names and effect operations until those
// land in actor_effects*, actor_draw*, actor_overlay* and player_overlay*;
// that change deletes this file.
#include <cstring>

#include "world/actor/actor.h"
#include "world/actor/actor_overlay.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_overlay.h"
#include "world/effect/timed_objects.h"

namespace {
// Copies at most size - 1 bytes and then adds the terminator, so size 4 with "abcdef" gives "abc".
// A null buffer or a size of 0 or less writes nothing. The cut is made by bytes, and text must not
// be null because strnlen reads it.
void CopyOut(char* buffer, int size, const char* text) {
    if (!buffer || size <= 0) return;
    size_t n = strnlen(text, size_t(size) - 1);
    memcpy(buffer, text, n);
    buffer[n] = 0;
}
}  // namespace

// At most one of player_ and monster_ is set, and both stay null for other kinds; actor_ is set
// for every kind.
ActorOverlay::ActorOverlay(Actor& actor)
    : player_(actor.GetKind() == kActorPlayer ? &actor : nullptr),
      monster_(actor.GetKind() == kActorMonster ? &actor : nullptr),
      actor_(&actor) {}
void ActorOverlay::BeforeDraw(HudTextBox&) {}
void PlayerOverlay::BeforeDraw(HudTextBox&) {}

uint32_t Actor::GetNameColor() { return 0xFFFFFFFFu; }
void Actor::GetDisplayName(char* buffer, int size) { CopyOut(buffer, size, name_); }
void Actor::GetSubTitle(char* buffer, int size) { CopyOut(buffer, size, ""); }
uint32_t PlayerActor::GetNameColor() { return 0xFFFFFFFFu; }
void PlayerActor::GetDisplayName(char* buffer, int size) { CopyOut(buffer, size, name_); }
void PlayerActor::GetSubTitle(char* buffer, int size) { CopyOut(buffer, size, ""); }

// Each filled slot gets the actor's position before its Tick, so the tick already works with this
// frame's place.
void Actor::UpdateEffectSlots(int ms) {
    for (auto& slot : effectSlots_)
        if (slot) {
            slot->x = pos_.x;
            slot->y = pos_.y;
            slot->Tick(ms);
        }
}
void Actor::UpdateAttachedEffects(int) {}
void Actor::UpdateStateEffects(int) {}
void Actor::UpdateTitleEffects(int) {}
void Actor::DrawBody() {}
void Actor::DrawHeadTexts() {}
// RemoveActor calls this before it parks the actor in the deferred list. effectSlots_ is left as
// it is.
void Actor::ClearEffects() {
    attached_.clear();
    sounds_.clear();
}
void Actor::SetTitleEffect(int, bool, int) {}
void Actor::SetAttachedEffect(bool, const char*, int) {}
bool Actor::ShowSuitEffect(bool, int) { return false; }
bool Actor::ShowNpcSuitEffect(bool, int) { return false; }
