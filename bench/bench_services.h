#pragma once
// The game services a benchmark runs the game data on: no network client, an
// optional display at 1024 x 768, and an optional fixed frame time (frames
// paced as the main loop paces them).
#include <cstdint>

#include "world/game_services.h"

class IDisplay;

namespace bench {

class Services : public GameServices {
public:
    explicit Services(IDisplay* display = nullptr, uint32_t frameMs = 0) : display_(display), frameMs_(frameMs) {}
    IDisplay* Display() override { return display_; }
    uint32_t GetFrameTime() override { return frameMs_; }
    bool NetClientInit() override { return true; }
    void NetClientRelease() override {}

private:
    IDisplay* display_;
    uint32_t frameMs_;
};

}  // namespace bench
