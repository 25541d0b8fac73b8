/*
 * Takes the program from its entry to its exit code and handles the updater and the launcher
 * around the game loop. ClientMain loads update.cfg, reads the switches and lets ReplaceUpdater
 * settle a waiting copy; then it either goes through RunClient, which adds process-wide set-up and
 * tear-down, or runs the loop bare. The loop's result decides whether the updater is started or
 * control goes back to the launcher. HandOffZoneUpdate uses the same launcher block, but fills it
 * for an updater started for the zone.
 */
#include "app/client_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/crash_report.h"
#include "core/file_util.h"
#include "core/log.h"
#include "core/random.h"
#include "core/session_seed.h"
#include "core/update_config.h"
#include "app/game_loop.h"
#include "app/launcher_channel.h"
#include "net/launch_mode.h"
#include "net/proto/atp_net_link.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "voice/voice_talk.h"

namespace fs = std::filesystem;

namespace {

// The folder separators of the fixed names are Windows ones.
std::string LocalPath(const char* path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool Exists(const char* path) {
    std::error_code ec;
    // An error during the lookup also reads as absent, since the error_code overload returns false
    // then.
    return fs::exists(LocalPath(path), ec);
}

void MakeNormalAndDelete(const std::string& path) {
    std::error_code ec;
    // A read-only file cannot be deleted on Windows, so write permission is added first. Failures
    // of both calls are dropped; callers look at the disk again where the outcome matters.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(path, ec);
}

// The updater is outside this program; when it is missing the client still
// ends cleanly, and the log says why no update followed.
void StartUpdater() {
    if (!platform::RunProgram(kUpdaterPassCommand)) LogMessage("cannot start %s", kUpdaterPassCommand);
}

// Waits for the launcher to take control back and confirms.
void HandBackToLauncher() {
    LauncherChannel& channel = GetLauncherChannel();
    if (!channel.CheckId()) return;
    for (int i = 0; i < kHandBackPolls; ++i) {
        if (channel.GetState() == kLauncherStateReady) {
            channel.SetState(kLauncherStateReleased);
            return;
        }
        platform::SleepMs(kHandBackPollMs);
    }
    // The loop sleeps after its last poll, so this final look catches a launcher that became ready
    // during that sleep. The whole wait is at most 100 x 600 ms, one minute.
    if (channel.GetState() == kLauncherStateReady) {
        channel.SetState(kLauncherStateReleased);
        return;
    }
    platform::ShowMessageBox("客户端无法正常连接到Updrift，请重新启动客户端！", "YxStarwick", platform::kMbOk);
}

}  // namespace

bool HandOffZoneUpdate(const char* text, const uint8_t* record) {
    LauncherChannel& channel = GetLauncherChannel();
    if (!channel.Open(kLauncherBlockVersion, kLauncherBlockName)) {
        LogError("zone update: the launcher's block cannot be opened");
        return false;
    }
    // Text and record go in before the state word changes, and the updater starts last, so the
    // block is complete by the time the updater runs.
    channel.WriteHandOff(text);
    channel.WriteRecord(record);
    channel.SetState(kLauncherStateTaken);
    if (!platform::RunProgram(kUpdaterZoneCommand)) {
        LogMessage("cannot start %s", kUpdaterZoneCommand);
        return false;
    }
    return true;
}

bool GetFileVersionPair(const char* path, uint32_t* least, uint32_t* most) {
    // ReadFileVersionWords takes the high word first, the reverse of this function's own parameter
    // order.
    return ReadFileVersionWords(LocalPath(path).c_str(), most, least);
}

bool ReplaceUpdater() {
    if (!Exists(kUpdaterWaitingCopy)) return true;
    const std::string waiting = LocalPath(kUpdaterWaitingCopy);
    const std::string launcher = LocalPath(kLauncherProgram);
    uint32_t newLeast = 0, newMost = 0, oldLeast = 0, oldMost = 0;
    // The high word decides and the low word only breaks a tie. If either version cannot be read,
    // the copy counts as not newer and is deleted below.
    bool newer = GetFileVersionPair(kUpdaterWaitingCopy, &newLeast, &newMost) &&
                 GetFileVersionPair(kLauncherProgram, &oldLeast, &oldMost) &&
                 (oldMost < newMost || (oldMost == newMost && oldLeast < newLeast));
    if (!newer) {
        MakeNormalAndDelete(waiting);
        return true;
    }
    // Each try waits before it touches the launcher. Delete and rename errors are not examined:
    // success is judged only by the waiting copy having left its name, which also ends the loop
    // early.
    for (int i = 0; i < kReplaceTries && Exists(kUpdaterWaitingCopy); ++i) {
        platform::SleepMs(kReplaceWaitMs);
        MakeNormalAndDelete(launcher);
        std::error_code ec;
        fs::rename(waiting, launcher, ec);
    }
    if (!Exists(kUpdaterWaitingCopy)) return true;
    platform::ShowMessageBox(
        "更新过程出现问题！\n\n请手工将文件[Updrift.exe.new]改名为[Updrift.exe]，再启动客户端!",
        "YxStarwick", platform::kMbOk);
    return false;
}

int RunClient(GameLoopRunner runLoop) {
    YxSrand(ClockSeed(platform::NowMs()));
    // Every client run reports its crashes (the replay player's too); the
    // report file and the reporter live in the program folder we run in.
    RegisterCrashReport(g_UpdateConfig.version, platform::GetCurrentDir());
    LogMessage("Start Client");
    // The test agent talks to its controller over the game's own protocol.
    InstallAtpNetLink();
    int result = (runLoop ? runLoop : RunGameLoop)();
    DestroyVoiceTalk();
    if (result == kLoopRestart) StartUpdater();
    if (result == kLoopHandBack) HandBackToLauncher();
    return result;
}

int ClientMain(const std::string& commandLine, GameLoopRunner runLoop) {
    if (!ReadUpdateConfig(&g_UpdateConfig, "update.cfg")) {
        LogMessage("Failed to load update.cfg");
        return -1;
    }
    bool switched = false;
    if (commandLine.find(kSwitchLauncher) != std::string::npos) {
        LauncherChannel& channel = GetLauncherChannel();
        channel.Open(kLauncherBlockVersion, kLauncherBlockName);
        channel.SetState(kLauncherStateTaken);
        // The block was already marked as taken above; when it is not fresh the program ends here,
        // before the updater replacement and the game loop.
        if (!channel.IsFresh()) return -1;
        switched = true;
    }
    if (!ReplaceUpdater()) return -1;
    if (!switched && commandLine.find(kSwitchTest) != std::string::npos) {
        SetLaunchMode(1);
        switched = true;
    }
    if (switched || commandLine.find(kSwitchPlain) != std::string::npos || !Exists(kLauncherProgram))
        return RunClient(runLoop);
    // Reached without a switch while the launcher program exists. The loop runs without
    // RunClient's services, and a hand-back result is just returned.
    int result = (runLoop ? runLoop : RunGameLoop)();
    if (result == kLoopRestart) StartUpdater();
    return result;
}
