// The replay player's entry: the replay named on the command line, then the
// player's panel, which plays replays through the unchanged client run.
#include <string>

#include "app/wqplayer/replay_path.h"
#include "app/wqplayer/replay_player_wnd.h"
#include "core/log.h"
#include "core/update_config.h"
#include "platform/diagnostics.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    // A relative path was typed against the folder the player started in.
    const std::string replay = ReplayPathFromArgs(argc, argv, platform::GetCurrentDir());
    platform::SetCurrentDir(platform::ProgramFolder());
    ClientLog::Open("client.log");
    platform::SetDiagnosticSink([](const char* text) { LogError("%s", text); });
    // The client run a playback starts reads the versions from update.cfg.
    if (!ReadUpdateConfig(&g_UpdateConfig, "update.cfg")) {
        LogMessage("Failed to load update.cfg");
        ClientLog::Close();
        return -1;
    }
    {
        CReplayPlayerWnd player;
        player.Run(replay);
    }
    ClientLog::Close();
    return 1;
}
