#pragma once
// What a dead main player is offered: the next revive offer of another
// player as its yes/no box, or else the choice event that tells the world
// page which revive items and places the player may use.

// The choice bits: 1 a substitute doll (item 3329 or 10251) in the
// consumables bag, 2 item 3398 there; both only above level 10.
int ReviveChoiceBits();

// False without a dead main player, and when an offer box went up instead
// of the choices.
bool ShowReviveOptions();
