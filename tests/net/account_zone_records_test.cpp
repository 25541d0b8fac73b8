// The account data files each character under the cluster, world and zone
// the zone connection goes to, as the real directory names them: one name in
// two zones is two records, the names are those a recording carries, and a
// playback of that recording finds the character's settings where the live
// session kept them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_data.h"
#include "net/game_recorder.h"
#include "tests/net/net_fixture.h"

namespace nettest {
namespace {

// The settings word a player toggles on the settings page (auto pop-up).
constexpr int kAutoPopOffset = 40;
const char* const kRole = "青锋";

// Services of a replay build: the recorder's mode and its account copy, with
// the names of its header, as the game loop hands them to the game data.
class ReplayServices : public NetServices {
public:
    int RecorderMode() override { return GameRecorder().GetMode(); }
    std::vector<uint8_t> ReplayAccount(std::string& cluster, std::string& world, std::string& zone) override {
        return GameRecorder().ReplayAccount(cluster, world, zone);
    }
};

class AccountZoneRecordsTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        StartServer();
    }
    void TearDown() override {
        GameRecorder().SetHost(nullptr);
        GameRecorder().SetMode(CGameRecorder::kOff);
        GameRecorder().Clear();
        playback.reset();
        NetTest::TearDown();
    }
    // From the character page back to the zone page's choice of another zone
    // of the same world, up to its character list.
    void ConnectZone(int zoneIndex) {
        SetGameState(kStateZoneSelect);
        GetServerDirectory()->SelectZone(zoneIndex);
        ConnectSelectedZone();
        ASSERT_TRUE(RunUntilState(kStateActorSelect)) << GetGameState() << Log();
    }
    RoleRecord* Role() {
        AccountData* a = data->accountData();
        a->roleName = kRole;
        return a->GetRoleRecord();
    }
    // The zone records the account keeps under this log-in, by their path.
    std::vector<std::string> ZonePaths() {
        std::vector<std::string> paths;
        for (const auto& login : data->accountData()->logins)
            for (const auto& c : login->clusters)
                for (const auto& w : c->worlds)
                    for (const auto& z : w->zones)
                        for (const auto& r : z->roles)
                            paths.push_back(login->name + "/" + c->name + "/" + w->name + "/" + z->name + "/" + r->name);
        return paths;
    }

    std::unique_ptr<GameData> playback;
};

TEST_F(AccountZoneRecordsTest, OneNameInTwoZonesIsTwoRecords) {
    MakeGame();
    ASSERT_NO_FATAL_FAILURE(LogInToCharacterList());  // 星河, 一区
    Role()->SetSetting(kAutoPopOffset, 1);
    ASSERT_NO_FATAL_FAILURE(ConnectZone(1));  // 二区
    EXPECT_EQ(Role()->GetSetting(kAutoPopOffset), 0) << "the setting of 一区 showed in 二区";
    Role()->SetSetting(kAutoPopOffset, 2);
    ASSERT_NO_FATAL_FAILURE(ConnectZone(0));
    EXPECT_EQ(Role()->GetSetting(kAutoPopOffset), 1);
    EXPECT_EQ(ZonePaths(), (std::vector<std::string>{"4001/本地测试/星河/一区/青锋", "4001/本地测试/星河/二区/青锋"}));
}

TEST_F(AccountZoneRecordsTest, TheRecordingCarriesTheNamesTheSettingsAreFiledUnder) {
    MakeGame();
    data->accountData()->record = 1;
    ASSERT_NO_FATAL_FAILURE(LogInToCharacterList());
    Role();
    CmdSelectChar(0);
    ASSERT_TRUE(GameRecorder().IsRecording());
    AccountData* a = data->accountData();
    EXPECT_EQ(a->GetClusterRecord()->name, GameRecorder().GetClusterName());
    EXPECT_EQ(a->GetWorldRecord()->name, GameRecorder().GetWorldName());
    EXPECT_EQ(a->GetZoneRecord()->name, GameRecorder().GetZoneName());
    EXPECT_STREQ(GameRecorder().GetZoneName(), "一区");
}

TEST_F(AccountZoneRecordsTest, APlaybackFindsTheRecordedCharactersSettings) {
    MakeGame();
    data->accountData()->record = 1;
    ASSERT_NO_FATAL_FAILURE(LogInToCharacterList());
    Role()->SetSetting(kAutoPopOffset, 1);
    ASSERT_TRUE(Role()->AddFilteredPlayer("恶客"));
    CmdSelectChar(0);
    ASSERT_TRUE(GameRecorder().IsRecording());
    ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); })) << Log();
    GameRecorder().EndRecording();
    const std::vector<uint8_t> replay = GameRecorder().Serialize();
    data.reset();
    server.reset();

    // The replay build: the recorded account copy under the header's names.
    ASSERT_TRUE(GameRecorder().ReadBytes(replay.data(), replay.size()));
    GameRecorder().SetMode(CGameRecorder::kPlayback);
    ReplayServices replayServices;
    playback = std::make_unique<GameData>(replayServices);
    AccountData* a = playback->accountData();
    ASSERT_NE(a, nullptr);
    a->roleName = kRole;
    const RoleRecord* role = a->GetRoleRecord();
    EXPECT_EQ(role->GetSetting(kAutoPopOffset), 1);
    EXPECT_TRUE(role->IsPlayerFiltered("恶客"));
    playback.reset();
}

}  // namespace
}  // namespace nettest
