#pragma once
// A game data in a case folder holding the demo maps (qw0001, qw0002 with
// their companions, tiles and objects), a manual clock, a recording sound
// manager, and a player that stands where the case puts it.
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "tests/world/support/world_fixture.h"
#include "world/game_data.h"
#include "world/game_services.h"

namespace maptest {

struct SoundCall {
    int number, count;
    float volume;
    int handle;
};

class MapServices : public GameServices {
public:
    uint32_t GetTick() override { return platform::NowMs(); }
    uint32_t GetFrameTime() override { return frameMs; }
    int GetConfigValue(const char* name) override;
    bool NetClientInit() override { return true; }
    void PlayMusic(int id, int count, int delay) override { music.push_back({id, count, delay}); }
    int PlaySound(int number, int count, float volume) override {
        const int handle = nextHandle++;
        played.push_back({number, count, volume, handle});
        playing.push_back(handle);
        return handle;
    }
    void SetSoundVolume(int handle, float volume) override { volumes.push_back({handle, volume}); }
    void StopSound(int handle) override;
    void StopAllSounds() override {
        ++stoppedAll;
        playing.clear();
    }
    bool IsSoundPlaying(int handle) override;
    void RestartSignOn() override { ++signOnRestarts; }

    uint32_t frameMs = 29;
    bool weather = true;
    bool fog = false, driver = false;
    std::vector<std::vector<int>> music;
    std::vector<SoundCall> played;
    std::vector<std::pair<int, float>> volumes;
    std::vector<int> stopped;
    int stoppedAll = 0;
    int signOnRestarts = 0;
    std::vector<int> playing;
    int nextHandle = 100;
};

class MapTest : public worldtest::WorldTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void Make();
    // Advances the clock by ms and runs the map's share of one frame.
    void Frame(uint32_t ms);

    platform::ManualClock clock;
    MapServices services;
    std::unique_ptr<GameData> data;
    int32_t px = 1280, py = 960;
};

}  // namespace maptest
