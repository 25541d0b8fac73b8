#pragma once
// What the actor handlers share: reading a padded body at fixed offsets,
// counts clamped to what the body and the target hold, the attribute-change
// entries of the server, the life-dependent monster looks, the transformation
// look, server-named file checks and the handlers' seeded random numbers.
#include <cstdint>
#include <string>

#include "core/byte_reader.h"
#include "core/random.h"
#include "net/world/msg_body.h"

class Actor;
class PlayerActor;

// A server count: negative as 0, never above the target's capacity nor the
// entries the body holds.
int ClampCount(int32_t count, int capacity, int entriesPresent);

// The attribute-change entry of the server: {i16 type, i32 value 1, i32 value 2,
// i32 value 3, u8 flag, ...}, 26 bytes.
inline constexpr int kAttribChangeSize = 26;
void ApplyAttribChange(Actor& actor, const uint8_t* entry, bool fromStateChanges);
// A counted list of entries at `at` of the body (count clamped as above).
void ApplyAttribChangeList(Actor& actor, const MsgBody& body, int at, int32_t count, int capacity);

// The look a monster of the life-ratio templates (3083, 10744, 5200, 32407)
// shows at hp of maxHp; 0 for other templates.
bool IsLifeRatioTemplate(int templateId);
int MonsterLookForLife(int templateId, int64_t hp, int64_t maxHp);

// The transformation look of state 1039 by its level and whether the actor rides.
int TransformLook(int level, bool mounted);

// A map coordinate the server sent, kept within the largest map (as the
// walk's waypoints are).
int32_t ServerCoord(int32_t v);

// A server's seconds as ms: negative as 0, and never past the largest int.
int32_t SecondsToMs(int64_t seconds);

// A file name the server may name: a bare name (no folder separator, no
// "..", no drive) within its field.
bool IsBareFileName(const std::string& name);

// The trailing position of the last message 17, for attribute 56.
extern int32_t LastStateChangeX, LastStateChangeY;

// The handlers' random numbers; tests seed them.
RandomGenerator& ActorMsgRandom();
void SeedActorMsgRandom(uint32_t seed);

// A big monster's body blocks the ground it covers in the path finder (the
// size the monster table gives, centred on it) while it is in view; released
// when it leaves.
void MarkMonsterGround(const Actor& monster, int templateId, bool blocked);

// The footprint trail a player leaves: the footmark record of that kind
// (nothing, and false, when the kind is 0 or unknown), a print every record
// interval, the trail's owner and the record's label with its shown flag.
// Map entry, a player coming into view and the footmark state change all
// set it here.
bool SetPlayerFootmark(PlayerActor& player, int kind, int32_t owner);

// A viewed player's caption: "title  name", or the name alone without a
// title, within the caption's 64 bytes.
std::string PlayerCaption(const char* title, const char* name);

// Action hint 102 (a summoned pet above level 84) shows once per run.
bool TakeHint102Once();
void ResetHint102();
