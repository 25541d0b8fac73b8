// The recording functions as the pages call them: the option is the
// account's "record" flag, and StopRecord ends a recording and writes it only
// when asked.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/account_data.h"
#include "net/game_recorder.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "world/game_data.h"

namespace apitest {
namespace {

// Drives the shared recorder through script calls, with a fake host standing in for the clock, the
// program directory and the system messages. The fixture attaches the host before each test and
// detaches it afterwards. Tests then compare script results with the recorder's state, the
// captured messages and the disk.
class RecordHost : public RecorderHost {
public:
    std::string dir;
    std::vector<std::string> lines;
    uint32_t GetTick() override { return 20000; }
    std::string ProgramDir() override { return dir + "/"; }
    void ShowSysMsg(const char* text) override { lines.push_back(text); }
};

class RecordingFunctionsTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        host.dir = dir_.str();
        GameRecorder().SetHost(&host);
    }
    // The recorder outlives each test, so its mode, data and path are reset here, and the host
    // pointer is dropped before the host member is destroyed.
    void TearDown() override {
        GameRecorder().SetMode(CGameRecorder::kOff);
        GameRecorder().Clear();
        GameRecorder().SetFilePath("");
        GameRecorder().SetHost(nullptr);
        GameApiTest::TearDown();
    }
    RecordHost host;
};

TEST_F(RecordingFunctionsTest, TheOptionIsTheAccountFlag) {
    Make();
    ASSERT_NE(data->accountData(), nullptr);
    // The 2 comes back as 1: the flag holds 0 or 1, not the number passed.
    Run("SetRecordCheck(2); a = GetRecordCheck()");
    EXPECT_EQ(Global("a"), "1");
    EXPECT_EQ(data->accountData()->record, 1);
    Run("SetRecordCheck(0); b = GetRecordCheck()");
    EXPECT_EQ(Global("b"), "0");
    EXPECT_EQ(data->accountData()->record, 0);
}

TEST_F(RecordingFunctionsTest, StopRecordWritesOnlyWhenAsked) {
    Make();
    GameRecorder().SetMode(CGameRecorder::kRecording);
    GameRecorder().StartRecording();
    Run("r = IsRecording()");
    EXPECT_EQ(Global("r"), "1");
    Run("StopRecord(0); r = IsRecording()");
    EXPECT_EQ(Global("r"), "0");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "record"));
    EXPECT_TRUE(host.lines.empty());
    // The ended recording can still be written later.
    Run("StopRecord(1)");
    // Exactly one message in total, since the unsaved stop above added none.
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(GameRecorder().filePath())) << GameRecorder().filePath();
}

TEST_F(RecordingFunctionsTest, QuitEndsTheRecording) {
    Make();
    GameRecorder().SetMode(CGameRecorder::kRecording);
    GameRecorder().StartRecording();
    Run("Quit(1)");
    EXPECT_FALSE(GameRecorder().IsRecording());
    // TearDown blanks the path, so this one cannot be left over from an earlier test in this
    // fixture.
    EXPECT_FALSE(GameRecorder().filePath().empty());
}

}  // namespace
}  // namespace apitest
