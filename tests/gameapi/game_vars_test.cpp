// GetGameVar / SetGameVar: every key on the log-in page, in the world and
// with a negative probe, and the writes each key allows where.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/account_data.h"
#include "gameapi/game_event_world.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/test_support.h"
#include "world/actor/player_actor.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace apitest {
namespace {

// Keeps option flags in a map, so a test can seed a flag by number and see which numbers a
// SetGameVar call wrote.
class OptionFlagsWorld : public GameEventWorld {
public:
    // count() comes first because flags[n] alone would insert a false entry, and a mere read could
    // then fail a check that the map is still empty.
    bool GetOptionFlag(int n) override { return flags.count(n) && flags[n]; }
    void SetOptionFlag(int n, bool on) override { flags[n] = on; }
    std::map<int, bool> flags;
};

// SetUp registers options, context and features by address, so TearDown has to take context and
// features out again before these members die.
class GameVarsTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        // The demo item table, so item keys have names to show.
        const std::filesystem::path from = yxtest::GameDir() / "resbin/ov_desc.bin";
        // A fatal failure here ends SetUp and keeps the test body from running.
        ASSERT_TRUE(std::filesystem::exists(from)) << "demo content missing: " << from;
        std::filesystem::create_directories("resbin");
        // Without overwriting, copy_file would throw once an earlier run had left the table in the
        // working directory.
        std::filesystem::copy_file(from, "resbin/ov_desc.bin", std::filesystem::copy_options::overwrite_existing);
        Make();
        SetGameEventWorld(&options);
        SetWorldContext(&context);
        SetWorldFeatures(&features);
        account = GetAccountData();
        ASSERT_NE(account, nullptr);
        role = account->GetRoleRecord();
    }
    void TearDown() override {
        // Features and context are unhooked first, since context.mainPlayer is a bare pointer to
        // the player released below.
        SetWorldFeatures(nullptr);
        SetWorldContext(nullptr);
        player.Reset();
        GameApiTest::TearDown();
    }
    // In-game keys need both halves, the main player and the state; the state alone still reads 0.
    // The player member holds the reference that keeps context.mainPlayer valid.
    void EnterWorld() {
        player = RefPtr<PlayerActor>::Adopt(new PlayerActor(1, nullptr));
        context.mainPlayer = player.get();
        SetGameState(kStateInGame);
    }
    // The arguments are pasted into the script as source, so a key brings its own quotes. String
    // results come back in quotes, which tells an empty string ('') from the number 0.
    std::string Get(const std::string& args) {
        Run("r = GetGameVar(" + args + "); rt = type(r)");
        return Global("rt") == "string" ? "'" + Global("r") + "'" : Global("r");
    }
    void Set(const std::string& args) { Run("SetGameVar(" + args + ")"); }

    OptionFlagsWorld options;
    WorldContext context;
    WorldFeatures features;
    RefPtr<PlayerActor> player;
    AccountData* account = nullptr;
    RoleRecord* role = nullptr;
};

// Role-record words by key: their word numbers.
const std::pair<const char*, int> kWords[] = {
    {"playername", 7}, {"monstername", 8}, {"shadow", 9},    {"envsound", 10}, {"rejectmail", 11},
    {"keepmail", 12},  {"fullnote", 13},   {"autopop", 14},  {"volume", 15},   {"miccount", 17},
    {"mictimer", 18},  {"micmode", 19},    {"matename", 20}, {"notice", 21},   {"autochgstatus", 29},
    {"autosupplyvalue", 87}, {"tone", 16}, {"aec", 28},      {"hppercent1", 89}, {"hppercent2", 91},
    {"sppercent1", 93}, {"sppercent2", 95},
};
const char* const kOptions[] = {"accelbarex", "storecash",  "actionopen", "actionview", "actionfilter",
                                "actionclear", "actionsize", "chatfade",  "actionmsg"};
const char* const kDevice[] = {"driver", "screentype", "fullscreen", "cloud", "weather",
                               "fog",    "SetPetNum",  "music",      "sound", "cluster"};

TEST_F(GameVarsTest, EveryKeyOnTheLogInPageInTheWorldAndWithANegativeProbe) {
    account->saveuin = 1;
    account->record = 1;
    account->homepage = 0;
    services.config["sound"] = 30;
    services.config["cluster"] = 2;
    // Word 4 sits at byte 0 of the settings, so shadow, word 9, lies at (9 - 4) * 4 = 20 and gets
    // 90. Each word gets a different value, so a key reading its neighbour's word fails.
    for (const auto& [key, word] : kWords) role->SetSetting((word - 4) * 4, word * 10);
    role->SetSetting((88 - 4) * 4, 1001);  // hpitem1: the wooden sword
    // The text fills bytes 104 to 167, ending just before the recent chat partners at 168.
    role->SetSettingText(104, 64, "不在");
    // Flag 121 is the one actionopen reads.
    options.flags[121] = true;
    features.ChangePkMode(3, false);
    EffectMgr::Instance()->SetPerform(2);

    struct Case {
        std::string key;
        // Expected answers on the log-in page, in the world, and with -1 as second argument; the
        // last is the same in both places.
        std::string page, world, probe;
    };
    std::vector<Case> cases = {
        {"saveuin", "1", "1", "0"},     {"yxhide", "0", "0", "0"},       {"record", "0", "1", "0"},
        {"homepage", "0", "0", "0"},    {"showpet", "1", "1", "0"},      {"area", "2", "2", "0"},
        {"perform", "2", "2", "0"},     {"sound", "30", "30", "50"},     {"music", "0", "0", "50"},
        {"nopk", "0", "3", "0"},        {"szinfo", "''", "'不在'", "0"}, {"hpitem1", "0", "'木剑'", "0"},
        {"hpitem2", "0", "'无'", "0"},  {"actionopen", "0", "1", "0"},   {"actionview", "0", "0", "0"},
        {"nosuchkey", "0", "0", "0"},
    };
    for (const auto& [key, word] : kWords)
        cases.push_back({key, "0", std::to_string(word * 10), "0"});
    // Sound and music have rows of their own because their probe answers 50; the cluster setting
    // is seeded with 2 and read through area.
    for (const char* k : kDevice)
        if (std::string(k) != "sound" && std::string(k) != "music" && std::string(k) != "cluster")
            cases.push_back({k, "0", "0", "0"});
    for (const char* k : kOptions)
        if (std::string(k) != "actionopen") cases.push_back({k, "0", "0", "0"});

    SetGameState(kStateLoginPage);
    for (const Case& c : cases) {
        EXPECT_EQ(Get("'" + c.key + "'"), c.page) << c.key << " on the log-in page";
        EXPECT_EQ(Get("'" + c.key + "', -1"), c.probe) << c.key << " probed";
    }
    // State 14 without a main player: 0 for every in-game key.
    SetGameState(kStateInGame);
    // Here szinfo is the number 0, while on the log-in page it is an empty string.
    EXPECT_EQ(Get("'szinfo'"), "0");
    EXPECT_EQ(Get("'shadow'"), "0");
    EnterWorld();
    for (const Case& c : cases) {
        EXPECT_EQ(Get("'" + c.key + "'"), c.world) << c.key << " in the world";
        EXPECT_EQ(Get("'" + c.key + "', -1"), c.probe) << c.key << " probed";
        // A second argument of 0 is no probe: it reads like a call without one.
        EXPECT_EQ(Get("'" + c.key + "', 0"), c.world) << c.key << " probed with 0";
    }
}

TEST_F(GameVarsTest, WritesGoToTheirOwnersOnlyWhereAllowed) {
    SetGameState(kStateLoginPage);
    // Account flags and device settings: any time.
    Set("'record', 1");
    EXPECT_EQ(account->record, 1);
    Set("'saveuin', 5");
    // Any nonzero number would not do as a stored value: 5 ends up as 1.
    EXPECT_EQ(account->saveuin, 1);
    Set("'showpet', 0");
    EXPECT_EQ(account->GetLoginRecord()->showpet, 0);
    Set("'area', 3");
    EXPECT_EQ(Get("'area'"), "3");  // stored though no directory lists it
    Set("'fog', 1");
    EXPECT_EQ(Get("'fog'"), "1");
    // This 3 came from the write to area above.
    EXPECT_EQ(services.config["cluster"], 3);
    Set("'perform', 4");
    EXPECT_EQ(EffectMgr::Instance()->GetPerform(), 4);
    // In-game keys are ignored outside.
    const int32_t shadow = role->GetSetting((9 - 4) * 4);
    Set("'shadow', 9");
    Set("'szinfo', 'x'");
    Set("'nopk', 2");
    Set("'chatfade', 1");
    EXPECT_EQ(role->GetSetting((9 - 4) * 4), shadow);
    EXPECT_EQ(role->GetSettingText(104, 64), "你好, 我现在不在, 一会再联系你.");
    EXPECT_EQ(features.GetPkMode(), 0);
    // The refused chatfade write must not even create an entry.
    EXPECT_TRUE(options.flags.empty());

    EnterWorld();
    // The fraction is cut, not rounded: 9.7 is stored as 9.
    Set("'shadow', 9.7");
    EXPECT_EQ(role->GetSetting((9 - 4) * 4), 9);
    Set("'nopk', 2");
    EXPECT_EQ(features.GetPkMode(), 2);
    Set("'chatfade', 1");
    EXPECT_TRUE(options.flags[126]);
    // Tone can be read in the world but not written, so the old value must survive.
    const int32_t tone = role->GetSetting((16 - 4) * 4);
    Set("'tone', 5");
    EXPECT_EQ(role->GetSetting((16 - 4) * 4), tone);
    // Leading digits count and the rest is dropped, so '35%' gives 35 and 'abc' gives 0.
    Set("'hppercent1', '35%'");
    EXPECT_EQ(role->GetSetting((89 - 4) * 4), 35);
    Set("'sppercent2', 'abc'");
    EXPECT_EQ(role->GetSetting((95 - 4) * 4), 0);
    // An item is written by name and stored by id, here 1001.
    Set("'hpitem1', '木剑'");
    EXPECT_EQ(role->GetSetting((88 - 4) * 4), 1001);
    EXPECT_EQ(Get("'hpitem1'"), "'木剑'");
    // Part of a name matches no item; 0 is stored and reads back as '无'.
    Set("'hpitem1', '木'");
    EXPECT_EQ(role->GetSetting((88 - 4) * 4), 0);
    EXPECT_EQ(Get("'hpitem1'"), "'无'");
    // The 64-byte field keeps one byte for the terminator, so 63 of the 100 letters remain.
    Run("SetGameVar('szinfo', string.rep('a', 100))");
    EXPECT_EQ(Get("'szinfo'"), "'" + std::string(63, 'a') + "'");
    // A character across byte 63 is not split.
    Run("SetGameVar('szinfo', string.rep('a', 62) .. '中文')");
    // The first Chinese character would start at byte 62 and run past the limit, so it is dropped
    // whole and 62 letters remain.
    EXPECT_EQ(Get("'szinfo'"), "'" + std::string(62, 'a') + "'");
}

}  // namespace
}  // namespace apitest
