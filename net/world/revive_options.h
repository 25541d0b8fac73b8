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

// The jade an on-the-spot revive costs.
inline constexpr int kJadeForRevive = 90;

// The revive of the place a dead main player is in, outside an arena and the
// camp battles: in an instance its own panel (UI event 250); in a land war
// here the jade box 124; else the revive choices below 90 jade, or box 124
// sub-kind 31. His death (atDeath) first drops a running quiz and the offers
// of others; his click on himself keeps them.
void OfferReviveChoices(bool atDeath);
