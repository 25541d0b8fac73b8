// The replay player's entry: one instance at a time, then the replay file
// named on the command line is played through the unchanged client run.
#include <string>

#include "core/log.h"
#include "core/update_config.h"
#include "platform/lock_file.h"
#include "platform/diagnostics.h"
#include "platform/msgbox.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform::SetCurrentDir(platform::ProgramFolder());
    ClientLog::Open("client.log");
    platform::SetDiagnosticSink([](const char* text) { LogError("%s", text); });
    platform::LockFile single;
    if (!single.Acquire("yxwq.lock")) {
        platform::ShowMessageBox("不允许同时打开多个录像播放器!", "YxStarwick录像播放器", platform::kMbOk);
        return 1;
    }
    if (!ReadUpdateConfig(&g_UpdateConfig, "update.cfg")) {
        LogMessage("Failed to load update.cfg");
        return -1;
    }
    std::string replay = argc > 1 ? argv[1] : "";
    // Playback needs the session recorder of the network client, which this
    // build does not carry yet; say so rather than pretend to play.
    LogMessage("replay playback is not available in this build: %s", replay.c_str());
    platform::ShowMessageBox("录像回放功能尚未提供", "YxStarwick录像播放器", platform::kMbOk);
    ClientLog::Close();
    return 1;
}
