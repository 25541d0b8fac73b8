#pragma once
// The current role's block list of player names, as the script's
// FilterAddPlayer and a clicked "filter" link fill it.

// Adds the name (refused at 300 names or when listed already, each with its
// system line); nothing without a role or with an empty name.
void FilterAddPlayerName(const char* name);
