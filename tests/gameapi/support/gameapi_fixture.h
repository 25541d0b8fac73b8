#pragma once
// A game-API case: a folder of its own as the working folder, a fresh client
// log, the game-API layer's event sink and a game data built over a small UI
// written by the case (screens "titleui", "treaty" and "entry" whose custom
// events 45..260 append "index(args)" to the global `fired`).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "tests/support/logged_test.h"
#include "world/game_services.h"

class GameData;
class ScriptHost;

namespace apitest {

class FakeServices : public GameServices {
public:
    uint32_t GetTick() override { return platform::NowMs(); }
    uint32_t GetFrameTime() override { return frameMs; }
    int GetConfigValue(const char* name) override {
        auto it = config.find(name);
        return it == config.end() ? 0 : it->second;
    }
    void SetConfigValue(const char* name, int value) override { config[name] = value; }
    void Quit(int code) override { quits.push_back(code); }
    int RecorderMode() override { return recorderMode; }
    uint32_t ClientVersion() override { return version; }
    void RegisterGameApi(ScriptHost& host) override;
    void RegisterUiHooks() override;
    bool NetClientInit() override { return true; }
    void PlaySound(int number) override { sounds.push_back(number); }
    bool GetDesktopSize(int& width, int& height) override {
        width = desktopWidth;
        height = desktopHeight;
        return desktopWidth > 0;
    }
    float GetFrameRate() override { return fps; }
    int PetsInView() override { return pets; }

    uint32_t frameMs = 100;
    int recorderMode = 0;
    uint32_t version = 100;
    int desktopWidth = 1920, desktopHeight = 1080;
    float fps = 0;
    int pets = 10;
    std::map<std::string, int> config;
    std::vector<int> quits;
    std::vector<int> sounds;
};

class GameApiTest : public yxtest::LoggedTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file of the game folder (the case's working folder).
    void Put(const std::string& relPath, const std::string& bytes);
    // Copies the demo maps and their tiles and objects into the case's
    // folder (before SetUp, for a case that enters a map).
    void CopyDemoMaps();
    // Writes the UI scripts and builds the game data over them.
    void Make();
    // Runs a chunk in the game data's host; its error fails the case.
    void Run(const std::string& chunk);
    // A global of the host as text ("nil" when unset).
    std::string Global(const char* name);
    std::string CurrentScreen();

    platform::ManualClock clock;
    FakeServices services;
    std::unique_ptr<GameData> data;

private:
    std::filesystem::path old_;
};

// A case whose script functions send requests: the demo's message
// descriptions are loaded, the "entry" screen shows, and each request sent
// is kept as (request id, first record byte).
class GameApiRequestTest : public GameApiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<std::pair<int, int>> sent;
};

}  // namespace apitest
