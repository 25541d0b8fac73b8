#pragma once
// What actors wear and ride, changed by message 17: equipment and wardrobe
// looks, transformation, mounts, shared mounts, ride poses and two-person
// actions. Each takes the change data (body + 6).
#include <cstdint>

class Actor;
class CMainPlayer;
class PlayerActor;

// Entries of an attribute list that fit in the change data.
inline constexpr int kAttribListCapacity = (10476 - 2) / 26;

void CheckSuitPairLook(int mode, Actor& actor);
// Keeps the look id and the item id of a look slot from a worn item and the
// look sent with it (fallback: the item shown for a negative item id).
void KeepEquipIds(PlayerActor& player, int slot, int32_t item, int32_t look, int32_t fallback);
void EquipmentChange(Actor& actor, const uint8_t* data, bool isMain);  // 1015
void WardrobeChange(Actor& actor, const int32_t ids[5]);               // 1046
void TransformFlag(Actor& actor, bool on, bool isMain);                // 1051
void WardrobeLookMode(Actor& actor, bool on, bool isMain);             // 1053
void WardrobeItem(Actor& actor, int32_t item, bool isMain);            // 1052
void MountChange(Actor& actor, const uint8_t* data, bool isMain);      // 1020
void RideForm(Actor& actor, int form, int32_t id, bool isMain);        // 1040
void SharedMount(Actor& actor, const uint8_t* data, CMainPlayer* main);  // 1042
void RidePose(Actor& actor, int pose, CMainPlayer* main);              // 1043
void PairAction(const uint8_t* data, CMainPlayer* main);               // 1045
void SetSpriteAction(class AvatarSprite& sprite, int action);

// Mounts: whether a mount carries several riders (its pet-growth record is
// of kind 5), the seat its own rider takes (0 without a record) and the
// action its riders show (0 for three mounts, else 2: sitting).
bool IsMultiRiderMount(int32_t mountId);
int MountSeatValue(int32_t mountId);
int MountRideAction(int32_t mountId);
