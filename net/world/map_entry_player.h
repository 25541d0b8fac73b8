#pragma once
// The main player's worn look: the current equipment set's items on their
// avatar layers, with the wardrobe's overrides and the suit looks on top.
void RefreshPlayerLook();

#include <cstdint>

class CMainPlayer;
class MsgBody;

// A shortcut-bar list: a count byte at countAt, then entries of 4 bytes
// {u8 slot, i8 container code, u16 item id}. A code of -1 or an id of 0
// clears the slot; otherwise the code names the container as the pack types
// do, and an unknown code leaves the slot alone (logged).
void LoadShortcutList(const MsgBody& b, int countAt, int capacity);

// The character record's names, title kind, marriage and player values on
// the main player of a first entry (the shop name starts empty).
void SetEntryNames(CMainPlayer& player, const uint8_t* body);
// Attribute change 96 of the record {type, dye look, body template}: the
// dyed body. Unless the player rides (mount part shown), the body takes
// the template and the layers of equipment slots 1, 3, 4, 9 and 0 go.
void ApplyEntryDyeLook(CMainPlayer& player, const uint8_t* body);
// The skills still cooling down when the character left, {skill, 100 ms units}.
void LoadEntryCoolDowns(const uint8_t* body);
// The title shown over the player: the record's, or for title kind 6 the
// name of the item that gives it.
void SetEntryTitle(CMainPlayer& player, const uint8_t* body);
// The wardrobe, the timed items, container 56 and the per-character
// modules, in the order a first entry loads them.
void LoadEntryModules(CMainPlayer& player, const uint8_t* body);
