#pragma once
// What the team functions keep for the team lists' drawing: the covenant
// mode the team window set (SetTeamCovMode).
#include <cstdint>

int32_t GetTeamCovenantMode();
