// The game data over a recording Kestrix loader in the bench game folder: the
// start of every bench that times a drawing hook against its recorded calls.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>

#include "bench/game_folder.h"
#include "bench/recording_loader.h"
#include "world/game_data.h"

namespace bench {

struct RecordedGame {
    RecordingLoader loader;
    std::unique_ptr<Services> services;
    std::unique_ptr<GameData> data;

    // Enters the game folder (false when a required file is missing), opens
    // the 2D display windowed and makes the game data over it.
    bool Open(std::initializer_list<const char*> required) {
        if (!EnterBenchGameFolder(required)) return false;
        if (!loader.Load(0, std::filesystem::current_path().string()) || loader.InitWindowed(nullptr, 1) != 0)
            return false;
        services = std::make_unique<Services>(&loader);
        data = std::make_unique<GameData>(*services);
        data->SetDisplay(&loader);
        return true;
    }
};

}  // namespace bench
