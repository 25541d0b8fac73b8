/*
 * Runs a game data over a small scripted UI in the case's own folder and puts the process-wide
 * hooks back afterwards. GameApiTest::SetUp prepares the folder, clock and event layer but no
 * data: Make writes the scripts and builds it, and Run and Global need it. GameApiRequestTest goes
 * through the whole chain, with the codec loaded before Make, and records requests.
 */
#include "tests/gameapi/support/gameapi_fixture.h"

#include <lua.h>

#include "gameapi/chat_lines.h"
#include "gameapi/cipher_hooks.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/game_event_world.h"
#include "gameapi/ui_hook_table.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "tests/support/test_support.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_hooks.h"
#include "ui/widget/ui_loader.h"
#include "world/client_info.h"
#include "world/game_data.h"

namespace apitest {

namespace {

// Each screen records its custom events 45..260 in `fired`.
const char* const kRootScript = R"lua(
local function recorder(screenName)
  local s = { type = "SCREEN", rect = {0, 0, 1024, 768} }
  for i = 45, 260 do
    s["E" .. i] = function(...)
      local text = ""
      for k = 1, arg.n do
        if k > 1 then text = text .. "," end
        text = text .. tostring(arg[k])
      end
      fired = fired .. i .. "(" .. text .. ")"
      lastargs[i] = arg
      return answers[i] or 0
    end
  end
  return s
end
fired = ""
answers = {}
lastargs = {}
UI = { AllScript = {}, children = {} }
for i = 45, 260 do UI.AllScript[i - 44] = "E" .. i end
UI.children.titleui = recorder("titleui")
UI.children.treaty = recorder("treaty")
UI.children.entry = recorder("entry")
UI.children.entry.children = {
  btnpanel = { type = "WIDGET", rect = {0, 0, 400, 300}, children = {
    pwdedit = { type = "EDIT", rect = {10, 10, 200, 20} },
    account = { type = "EDIT", rect = {10, 40, 200, 20} } } },
  glow = { type = "WIDGET", rect = {500, 400, 40, 40},
    effect = { { name = "glow.eff", x = 3, y = 4, loop = 0, delay = 300 } } } }
)lua";

}  // namespace

void FakeServices::RegisterGameApi(ScriptHost& host) { RegisterGameApiTable(host); }
// The leading :: picks the free function; without it the method would call itself.
void FakeServices::RegisterUiHooks() { ::RegisterUiHooks(); }

void GameApiTest::SetUp() {
    LoggedTest::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    platform::SetClock(&clock);
    clock.AdvanceMs(1000);
    InstallGameApiEvents();
    ClientInfos().AddText("quit", "确定退出吗?");
}

void GameApiTest::TearDown() {
    // Destroyed first, while the clock, the hooks and the working folder it was made under are
    // still in place.
    data.reset();
    ClearGlobalQueries();
    ResetGameEventState();
    SetGameEventWorld(nullptr);
    SetChatPlayerNameSource(nullptr);
    ClientInfos().Clear();
    SetGameEventSink(nullptr);
    SetUiIdleCallbacks({});
    ClearUiHooks();
    platform::SetClock(nullptr);
    std::filesystem::current_path(old_);
    LoggedTest::TearDown();
}

void GameApiTest::Put(const std::string& relPath, const std::string& bytes) {
    yxtest::WriteFile(dir_.path() / relPath, bytes);
}

void GameApiTest::CopyDemoMaps() {
    namespace fs = std::filesystem;
    for (const char* folder : {"map", "tile", "tileset", "object"}) {
        const fs::path from = yxtest::GameDir() / folder;
        ASSERT_TRUE(fs::exists(from)) << "demo content missing: " << from;
        // Without an overwrite option a file already at the target makes the copy throw, so this
        // runs once per case.
        fs::copy(from, dir_.path() / folder, fs::copy_options::recursive);
    }
}

void GameApiTest::Make() {
    Put("res/uires/uires.lua",
        "UI_CONFIG_FILE = 'res/uires/config.lua'\nUI_ROOT_FILE = 'res/uires/root.lua'\nUI_ROOT_NAME = 'UI'\n");
    Put("res/uires/config.lua", "UI_CONFIG_LOADED = 1\n");
    // The script puts handler i at AllScript[i - 44], so event 45 is entry 1 and 260 is entry 216.
    // A handler returns answers[i], or 0 when the case set none.
    Put("res/uires/root.lua", kRootScript);
    data = std::make_unique<GameData>(services);
    ASSERT_NE(data->scriptHost(), nullptr);
}

void GameApiTest::Run(const std::string& chunk) {
    // A failed assertion ends only this helper; the test body goes on, and a Global read after it
    // may show an older value.
    ASSERT_EQ(ScriptHost::kOk, data->scriptHost()->DoString(chunk.c_str())) << data->scriptHost()->LastError();
}

std::string GameApiTest::Global(const char* name) {
    lua_State* L = data->scriptHost()->GetLuaState();
    lua_getglobal(L, name);
    // The text is copied into out before the pop, after which Lua may free it. A table or function
    // has no text form here and gives "?".
    std::string out = lua_isnil(L, -1) ? "nil" : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                                      : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    lua_pop(L, 1);
    return out;
}

std::string GameApiTest::CurrentScreen() { return GetCurScreenName(); }

void GameApiRequestTest::SetUp() {
    GameApiTest::SetUp();
    const std::filesystem::path from = yxtest::GameDir() / "resbin/ov_cs.bin";
    ASSERT_TRUE(std::filesystem::exists(from)) << "demo content missing: " << from;
    // Relative paths land in the case's folder, because the base SetUp has already changed to it.
    std::filesystem::create_directories("resbin");
    std::filesystem::copy_file(from, "resbin/ov_cs.bin", std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
    Make();
    ShowScreen("entry");
    // Installed after the screen is shown, so requests from opening it are not in sent.
    SetRequestObserver([this](int id, const uint8_t* record) { sent.push_back({id, record[0]}); });
}

void GameApiRequestTest::TearDown() {
    SetRequestObserver(nullptr);
    GameApiTest::TearDown();
    // Released last, after the base has destroyed the game data.
    CodecRelease();
}

}  // namespace apitest
