// The real replay player: a relative path typed in another folder (with a
// blank, unquoted) plays through the client run, the panel outlives the run,
// a second player is refused, and closing the panel ends the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/byte_reader.h"
#include "tests/e2e/client_support.h"

namespace yxtest {
namespace {

namespace fs = std::filesystem;

// A replay without events: the client starts, plays nothing and ends.
std::string EmptyReplay() {
    ByteWriter w;
    w.I32(101);  // version
    w.I32(1);    // screen type 1024 x 768
    w.I32(0);    // windowed
    w.U32(0);    // no account copy
    w.U32(0);
    w.U32(0);    // no events
    char texts[16 + 32 * 3 + 16] = "4001";
    w.Bytes(texts, sizeof texts);
    return std::string(reinterpret_cast<const char*>(w.Data()), w.Size());
}

TEST(ReplayPlayerRun, ARelativePathWithABlankPlaysAndASecondPlayerIsRefused) {
    ClientRun run;
    run.SetProgram("wqplayer");
    const fs::path start = run.folder() / "start here";
    fs::create_directories(start / "rec one");
    WriteFile(start / "rec one/my replay.wqp", EmptyReplay());
    run.SetStartFolder(start.string());
    const std::string env = "XDG_DATA_HOME='" + (run.folder() / "data").string() + "' XDG_RUNTIME_DIR='" +
                            run.folder().string() + "'";
    run.Start("rec one/my replay.wqp", env);
    const std::string absolute = (start / "rec one/my replay.wqp").string();
    ASSERT_TRUE(run.WaitForLog("replay player: " + absolute + " loaded (0 events)", 60)) << run.Log() << run.Stderr();
    // The client run starts on the player's thread, plays nothing and ends;
    // the panel stays.
    ASSERT_TRUE(run.WaitForLog("delete filemgr", 120)) << run.Log() << run.Stderr();
    EXPECT_TRUE(run.LogHasInOrder({"replay player: playing " + absolute, "Start Client", "GameData Init Succeeded",
                                   "delete filemgr"}))
        << run.Log();
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(fs::exists(run.folder() / "data/applications/wqplayer-wqp.desktop"));

    // A second player while this one runs: refused before it does anything.
    const fs::path second = run.folder() / "second.txt";
    EXPECT_TRUE(Shell("cd '" + start.string() + "' && " + env + " '" + (run.folder() / "wqplayer").string() +
                      "' >'" + second.string() + "' 2>&1; test $? -eq 1"));
    EXPECT_NE(ReadFile(second).find("\xE4\xB8\x8D\xE5\x85\x81\xE8\xAE\xB8\xE5\x90\x8C\xE6\x97\xB6"), std::string::npos)
        << ReadFile(second);  // "不允许同时" in the box's UTF-8 text

    // Closing the panel (the desktop's close) asks, and the program ends.
    EXPECT_EQ(run.Close(60), 1) << run.Log() << run.Stderr();
}

}  // namespace
}  // namespace yxtest
