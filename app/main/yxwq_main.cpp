// The game client's entry: work from the program's folder, open the log there
// and hand over to the client run.
#include <cstdlib>
#include <string>

#include "app/client_run.h"
#include "core/gm_tool_bridge.h"
#include "core/log.h"
#include "platform/diagnostics.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform::SetCurrentDir(platform::ProgramFolder());
    ClientLog::Open("client.log");
    platform::SetDiagnosticSink([](const char* text) { LogError("%s", text); });
    // Clients run side by side (tests) each name a block of their own.
    if (const char* block = std::getenv("YX_GMSHARE"); block && *block) ClientGmBridge().SetName(block);
    // The GM tools' lock lives as long as the program.
    ClientGmBridge().OpenSemaphore();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    int result = ClientMain(commandLine);
    ClientGmBridge().CloseSemaphore();
    ClientLog::Close();
    return result;
}
