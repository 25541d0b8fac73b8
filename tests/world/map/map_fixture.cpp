/*
 * Gives each case its own copy of the demo maps, a hand-moved clock and sound calls that are
 * recorded, not played. A case calls Make, enters a map, then steps time through Frame. Sounds end
 * only when stopped, since the clock does not touch the playing list.
 */
#include "tests/world/map/map_fixture.h"

#include <algorithm>
#include <cstring>

namespace maptest {

int MapServices::GetConfigValue(const char* name) {
    if (std::strcmp(name, "fog") == 0) return fog;
    if (std::strcmp(name, "driver") == 0) return driver;
    return std::strcmp(name, "weather") == 0 ? weather : 0;
}

// Records the handle even if it was not playing, so a case that ends a sound itself must clear the
// stopped list.
void MapServices::StopSound(int handle) {
    stopped.push_back(handle);
    playing.erase(std::remove(playing.begin(), playing.end(), handle), playing.end());
}

bool MapServices::IsSoundPlaying(int handle) {
    return std::find(playing.begin(), playing.end(), handle) != playing.end();
}

void MapTest::SetUp() {
    WorldTest::SetUp();
    // The maps, their companions and what they draw with; a missing one fails.
    for (const char* folder : {"map", "tile", "tileset", "object"}) {
        const std::filesystem::path from = yxtest::GameDir() / folder;
        ASSERT_TRUE(std::filesystem::exists(from)) << "demo content missing: " << from;
        std::filesystem::copy(from, dir_.path() / folder, std::filesystem::copy_options::recursive);
    }
    UseGameFiles({"resbin/ov_action.bin"});
    platform::SetClock(&clock);
    clock.AdvanceMs(5000);
}

void MapTest::TearDown() {
    // The game data goes while the manual clock is still installed.
    data.reset();
    platform::SetClock(nullptr);
    WorldTest::TearDown();
}

void MapTest::Make() {
    data = std::make_unique<GameData>(services);
    // Reads px and py at each call, so a case can move the player after Make.
    data->SetMapPlayerPosition([this](int32_t& x, int32_t& y) {
        x = px;
        y = py;
        return true;
    });
}

void MapTest::Frame(uint32_t ms) {
    clock.AdvanceMs(ms);
    data->UpdateMapFrame(ms);
}

}  // namespace maptest
