#pragma once
// A world-message case: a game data made in a folder that sees the built
// demo game (its entries linked in; the account folder and logs are the
// case's own), a main player "Hero" of the demo template, recording sinks,
// and bodies built at the offsets of the message descriptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/res_table.h"
#include "net/net_client.h"
#include "net/world/world_handlers.h"
#include "tests/core/core_test_util.h"
#include "tests/support/test_support.h"
#include "tests/world/support/world_fixture.h"
#include "ui/script/script_host.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

extern "C" {
#include <lua.h>
}

namespace worldmsg {

namespace fs = std::filesystem;

struct ChatLineRec {
    int channel, flags;
    std::string text, sender, receiver;
};

class Events : public worldtest::RecordingEvents {
public:
    void AddChatLine(int channel, int flags, const char* text, const char* sender, const char* receiver) override {
        lines.push_back({channel, flags, text ? text : "", sender ? sender : "", receiver ? receiver : ""});
    }
    bool HasEvent(uint32_t id, intptr_t a, intptr_t b) const {
        for (const auto& d : dispatched)
            if (d.id == id && d.a == a && d.b == b) return true;
        return false;
    }
    int CountEvent(uint32_t id) const {
        int n = 0;
        for (const auto& d : dispatched) n += d.id == id;
        return n;
    }
    bool HasLine(const std::string& text) const {
        for (const auto& l : lines)
            if (l.text == text) return true;
        return false;
    }
    std::vector<ChatLineRec> lines;
};

// A body of `size` zero bytes written at fixed offsets.
class Body {
public:
    explicit Body(int size) : b_(static_cast<size_t>(size), 0) {}
    Body& U8(int at, int v) {
        b_.at(static_cast<size_t>(at)) = static_cast<uint8_t>(v);
        return *this;
    }
    Body& U16(int at, int v) {
        (void)b_.at(static_cast<size_t>(at) + 1);
        bytes::StoreLe16(b_.data() + at, static_cast<uint16_t>(v));
        return *this;
    }
    Body& I32(int at, int32_t v) {
        (void)b_.at(static_cast<size_t>(at) + 3);
        bytes::StoreLe32(b_.data() + at, static_cast<uint32_t>(v));
        return *this;
    }
    Body& Text(int at, const std::string& s) {
        (void)b_.at(static_cast<size_t>(at) + s.size());
        std::memcpy(b_.data() + at, s.data(), s.size());
        return *this;
    }
    Body& Resize(int size) {
        b_.resize(static_cast<size_t>(size));
        return *this;
    }
    const uint8_t* data() const { return b_.data(); }
    int size() const { return static_cast<int>(b_.size()); }
    std::vector<uint8_t>& bytes() { return b_; }

private:
    std::vector<uint8_t> b_;
};

class WorldMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path game = yxtest::GameDir();
        ASSERT_TRUE(fs::exists(game / "resbin/ov_cs.bin")) << "the demo game is not built into " << game;
        for (const auto& e : fs::directory_iterator(game)) {
            const std::string name = e.path().filename().string();
            if (name == "accounts" || name == "client.log" || name == "cs.log") continue;
            fs::create_symlink(e.path(), dir_.path() / name);
        }
        old_ = fs::current_path();
        PrepareGameFolder(dir_.path());
        if (HasFatalFailure()) return;
        fs::current_path(dir_.path());
        ClientLog::ResetErrorTexts();
        ASSERT_TRUE(ClientLog::Open((dir_.path() / "client.log").string()));
        data_ = std::make_unique<GameData>();
        SetGameEventSink(&events);
        SetWorldNoticeSink(&notices);
        me = data_->CreateMainPlayer(141);
        ASSERT_NE(me, nullptr);
        me->SetId(7);
        me->SetName("Hero");
        me->SetPosition(500, 400);
        ASSERT_NE(g_pItemMgr, nullptr);
        // The containers exist once the player is in the world.
        if (!g_pItemMgr->GetContainer(1)) g_pItemMgr->CreateContainers();
        ASSERT_NE(g_pItemMgr->GetContainer(58), nullptr);
    }
    void TearDown() override {
        SetGameEventSink(nullptr);
        SetWorldNoticeSink(nullptr);
        data_.reset();
        CResTableCache::Instance().Clear();
        ClientLog::Close();
        fs::current_path(old_);
    }
    // Runs before the game data reads the case's folder: a case may put
    // fixture tables of its own in place of the demo's.
    virtual void PrepareGameFolder(const fs::path&) {}
    // For PrepareGameFolder: the demo's record table `name` ("ov_combine")
    // replaced in the case's folder by one the table tool writes from `tsv`
    // with the demo's schema.
    static void ReplaceDemoTable(const fs::path& dir, const std::string& name, const std::string& tsv) {
        const fs::path resbin = dir / "resbin";
        if (fs::is_symlink(resbin)) {
            const fs::path demo = fs::read_symlink(resbin);
            fs::remove(resbin);
            fs::create_directories(resbin);
            for (const auto& e : fs::directory_iterator(demo)) fs::create_symlink(e.path(), resbin / e.path().filename());
        }
        const fs::path source = dir / (name + ".tsv"), out = resbin / (name + ".bin");
        std::ofstream(source) << tsv;
        fs::remove(out);
        ASSERT_EQ(coretest::RunTool("yxtable", "write " + coretest::Q(yxtest::SourceDir() / "content/tables" / (name + ".schema")) +
                                                   " " + coretest::Q(source) + " " + coretest::Q(out)),
                  0)
            << name;
    }
    void Send(int id, const Body& b) { client.Dispatch(id, b.data(), b.size()); }
    void Send(int id, const uint8_t* body, int length) { client.Dispatch(id, body, length); }
    std::string Log() { return yxtest::ReadFile(dir_.path() / "client.log"); }
    int CountInLog(const std::string& text) {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    CItemContainer& C(int index) { return *g_pItemMgr->GetContainer(index); }
    // Runs a Lua statement on the game's script host.
    void Run(const std::string& statement) { EXPECT_EQ(data_->scriptHost()->DoString(statement.c_str()), 0) << statement; }
    // Runs a Lua expression and gives its value as text ("nil" for nil).
    std::string Lua(const std::string& expr) {
        ScriptHost& host = *data_->scriptHost();
        EXPECT_EQ(host.DoString(("CaseResult = tostring(" + expr + ")").c_str()), 0) << expr;
        lua_State* L = host.GetLuaState();
        lua_getglobal(L, "CaseResult");
        std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return out;
    }

    yxtest::TempDir dir_;
    Events events;
    worldtest::RecordingNotices notices;
    std::unique_ptr<GameData> data_;
    CMainPlayer* me = nullptr;
    NetClient client;

private:
    fs::path old_;
};

}  // namespace worldmsg
