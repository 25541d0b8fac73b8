#pragma once
// A case of the world suites: a folder of its own holding copies of the
// demo game files it names (a missing one fails the case), the working
// folder and the client log for the case, and recording sinks for the
// calls the world model makes upward.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/res_table.h"
#include "tests/support/test_support.h"
#include "world/game_event.h"

namespace worldtest {

struct Dispatched {
    uint32_t id;
    intptr_t a, b;
    // The typed form's texts and actor ("" and 0 for the integer form).
    std::string text1 = {}, text2 = {};
    uint32_t actor = 0;
    bool typed = false;
};
struct UiEvent {
    int index;
    std::string text;
};
struct Slot {
    int container, slot, code;
};

// Records every upward call; queries answer from a map.
class RecordingEvents : public GameEventSink {
public:
    intptr_t DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b) override {
        dispatched.push_back({id, a, b});
        return 0;
    }
    intptr_t DispatchGameEvent(uint32_t id, const GameEventArgs& g) override {
        dispatched.push_back({id, g.a, g.b, g.text1 ? g.text1 : "", g.text2 ? g.text2 : "", g.actorId, true});
        return 0;
    }
    void RaiseUiEvent(int index, const char* text) override { uiEvents.push_back({index, text ? text : ""}); }
    void UiMessageBox(int kind, const char* title, const char* text) override {
        boxes.push_back(std::to_string(kind) + "|" + title + "|" + text);
    }
    void RefreshItemSlot(int container, int slot, int code) override { refreshed.push_back({container, slot, code}); }
    int GetGlobalQuery(int index) override { return queries.count(index) ? queries[index] : 0; }
    void ClearCoolDown(int skillId) override { clearedCooldowns.push_back(skillId); }
    void PetButlerStep() override { ++butlerSteps; }
    void StopGatheringUi() override { ++stoppedGathering; }
    void ShowSuitChangeButton(bool shown) override { suitButton.push_back(shown); }

    std::vector<Dispatched> dispatched;
    std::vector<UiEvent> uiEvents;
    std::vector<std::string> boxes;
    std::vector<Slot> refreshed;
    std::map<int, int> queries;
    std::vector<int> clearedCooldowns;
    int butlerSteps = 0;
    int stoppedGathering = 0;
    std::vector<bool> suitButton;
};

class RecordingNotices : public WorldNoticeSink {
public:
    void PostChatMsg(int kind, const char* text) override { notices.push_back({kind, text ? text : ""}); }
    void ShowActionHint(int hint) override { hints.push_back(hint); }
    int32_t GetServerSeconds() override { return now; }

    std::vector<std::pair<int, std::string>> notices;
    std::vector<int> hints;
    int32_t now = 1000000;
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::create_directories(dir_.path() / "resbin");
        std::filesystem::current_path(dir_.path());
        ClientLog::ResetErrorTexts();
        ASSERT_TRUE(ClientLog::Open((dir_.path() / "client.log").string()));
        SetGameEventSink(&events);
        SetWorldNoticeSink(&notices);
    }
    void TearDown() override {
        SetGameEventSink(nullptr);
        SetWorldNoticeSink(nullptr);
        CResTableCache::Instance().Clear();
        ClientLog::Close();
        std::filesystem::current_path(old_);
    }
    // Copies game files (paths relative to the game folder) into the case's folder.
    void UseGameFiles(std::initializer_list<const char*> files) {
        for (const char* f : files) {
            const std::filesystem::path from = yxtest::GameDir() / f;
            ASSERT_TRUE(std::filesystem::exists(from)) << "demo content missing: " << from;
            std::filesystem::create_directories((dir_.path() / f).parent_path());
            std::filesystem::copy_file(from, dir_.path() / f, std::filesystem::copy_options::overwrite_existing);
        }
    }
    void Put(const std::string& relPath, const std::string& bytes) { yxtest::WriteFile(dir_.path() / relPath, bytes); }
    std::string Log() { return yxtest::ReadFile(dir_.path() / "client.log"); }
    int CountInLog(const std::string& text) {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    yxtest::TempDir dir_;
    RecordingEvents events;
    RecordingNotices notices;

private:
    std::filesystem::path old_;
};

// A record table file: header and records of `size` bytes, each made by `fill`.
std::string MakeTable(int size, int count, const std::function<void(int, uint8_t*)>& fill);

}  // namespace worldtest
