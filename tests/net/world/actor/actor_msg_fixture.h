#pragma once
// A game data in the built demo folder with the demo-world character entered
// through the real map-entry handler, recording sinks for what the handlers
// raise, and builders of decoded bodies at the handlers' offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "platform/clock.h"
#include "tests/support/test_support.h"
#include "tests/world/support/world_fixture.h"
#include "tools/scenario/demo_world.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/world_requests.h"

namespace actortest {

// A decoded body: zeros of its description's size, filled at offsets.
struct Rec {
    std::vector<uint8_t> b;
    explicit Rec(int size) : b(static_cast<size_t>(size), 0) {}
    Rec& U8(int at, int v) {
        b[at] = static_cast<uint8_t>(v);
        return *this;
    }
    Rec& I16(int at, int v) {
        bytes::StoreLe16(&b[at], static_cast<uint16_t>(v));
        return *this;
    }
    Rec& I32(int at, int32_t v) {
        bytes::StoreLe32(&b[at], static_cast<uint32_t>(v));
        return *this;
    }
    Rec& Text(int at, const std::string& t) {
        std::memcpy(&b[at], t.data(), t.size());
        return *this;
    }
    const uint8_t* data() const { return b.data(); }
    int size() const { return static_cast<int>(b.size()); }
};

class Services : public GameServices {
public:
    uint32_t GetTick() override { return platform::NowMs(); }
    uint32_t GetFrameTime() override { return 29; }
    bool NetClientInit() override { return true; }
};

class Requests : public WorldRequests {
public:
    void CmdDialog(int32_t npc, const char* text) override { dialogs.push_back(std::to_string(npc) + " " + text); }
    std::vector<std::string> dialogs;
};

class Events : public worldtest::RecordingEvents {
public:
    void AddChatLine(int, int, const char* text, const char*, const char*) override { lines.push_back(text ? text : ""); }
    std::vector<std::string> lines;
    int CountUi(int index, const std::string& text) const;
    int CountDispatched(uint32_t id, intptr_t a) const;
};

class ActorMsgTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The map-entry body of the demo world (first entry unless changeOnly).
    Rec MapEntry(bool changeOnly = false) const;
    void Enter(const Rec& body);
    void EnterDemo() { Enter(MapEntry()); }
    std::string Log() const;
    int CountInLog(const std::string& text) const;

    scenario::DemoWorld world_;
    platform::ManualClock clock_;
    Services services_;
    Requests requests_;
    Events events_;
    worldtest::RecordingNotices notices_;
    std::unique_ptr<GameData> data_;
    yxtest::TempDir log_;  // the case's mirror of the game folder and its log

private:
    std::filesystem::path saved_;
};

// Makes dir a mirror of the built demo folder (a link per entry) without
// what the client writes (account data, logs, client files), so a case never
// writes into the shared folder; false when the demo maps are not built.
bool MirrorGameFolder(const std::filesystem::path& dir);

// Bodies of the actor messages.
Rec Appear(int32_t id, int kind, int32_t x, int32_t y);
Rec StateChange(int32_t id, int code);

}  // namespace actortest
