#pragma once
// The network client's start mode: 0 normal, 1 check the zone's version first
// and offer the upgrade (test switch), 2 reserved.

// Stores the mode when it is 0, 1 or 2; other values are ignored.
void SetLaunchMode(unsigned mode);
unsigned GetLaunchMode();
