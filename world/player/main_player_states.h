#pragma once
// States of the main player that the UI asks about and feature modules set:
// the wedding procession's state (the marriage messages) and the avatar's
// active flag (the UI's pose calls). Each main player starts them anew.
#include <cstdint>

struct MainPlayerStates {
    // The wedding procession: from the wedding music to the wedding's end;
    // the UI refuses actions meanwhile.
    static constexpr int32_t kWeddingEscort = 16;
    int32_t weddingState = 0;
    bool avatarActive = true;  // off after pose 3
};

// The states of the main player in the world (reset when one is made).
MainPlayerStates& PlayerStates();
