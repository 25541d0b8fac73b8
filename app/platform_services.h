#pragma once
// Small services over the system the shell shares: starting programs, the
// display-mode list written at start, the full-screen mode switch with its
// messages and its offer to restart, the program behind a window, shutting
// the machine down and blocking the system keys.
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Window;
}

// Starts a program from a Windows-style command line; the result is not
// reported (a missing program is logged).
void RunProgram(const char* commandLine);

// Writes every display mode, mode 0 first, to the file as
// "w=%d,h=%d,bpp=%d,freq=%d\n". Ends the program with "EnumDisplaySettings
// error" when not even mode 0 can be read; a file that cannot be written is
// skipped quietly.
void DumpDisplayModes(const char* path = "disp_ogl.txt");

// The window the mode switch applies to (the main window; null: none).
void SetDisplayModeWindow(platform::Window* window);
// Switches to full screen in that size; false (logged) when the mode is not
// available, and the desktop mode is restored.
bool ChangeDisplayMode(int width, int height, int bits);
void RestoreDisplayMode();
// A stack of requested modes for code that switches temporarily.
void PushDisplayMode();
void PopDisplayMode();
void GetRequestedDisplayMode(int* width, int* height, int* bits);

// Results of a display-mode change, numbered as the system numbers them.
enum DisplayChangeResult : int {
    kDispChangeSuccessful = 0,
    kDispChangeRestart = 1,      // the mode needs a restart of the machine
    kDispChangeFailed = -1,      // the hardware could not switch
    kDispChangeBadMode = -2,     // the mode is not supported
    kDispChangeNotUpdated = -3,  // the settings could not be stored
};
// Logs the message of a failed change (once per text) and tells the player:
// for kDispChangeRestart a yes/no box with the client text "disp_reset"
// whose yes reboots the machine and ends the program, else an OK box with
// "disp_win"; both captioned with the client text "watch".
void ReportDisplayChangeFailure(int result, int width, int height, int bits);

// The client string table's text by name (installed by the game data); until
// one is installed the answer is "Unknown Client Info", as for a missing name.
using ClientTextLookup = const char* (*)(const char* name);
void SetClientTextLookup(ClientTextLookup lookup);
const char* GetClientText(const char* name);

// The file name of the program that owns a window (our SDL windows: this
// program), cut to size - 1 characters and terminated. False for no window.
bool GetWindowProcessName(char* out, int size, const platform::Window* window);

// Restarting, powering off, shutting down and logging off through the
// system's session manager (systemctl, loginctl). Never done in a headless
// run or a test: there the request is logged and refused.
class COsPower {
public:
    // Runs a command and returns its exit code (-1: it could not run).
    using CommandRunner = std::function<int(const std::vector<std::string>& args)>;

    COsPower();
    // Tests hand in the runner and say whether the run counts as headless.
    COsPower(CommandRunner runner, bool headless);

    // Makes sure the session manager is there to ask (the permission itself
    // is its decision): "ERROR: Unable to open process token." when it is not.
    bool EnableShutdownPrivilege();
    void DisableShutdownPrivilege();
    bool Reboot();
    bool PowerOff();
    bool ShutDown();
    bool LogOff();

private:
    bool Run(const char* what, std::vector<std::string> command, bool needsPrivilege);

    CommandRunner runner_;
    bool headless_ = true;
    bool isNT_ = true;  // privileges are the session manager's: always asked for
    bool privileged_ = false;
};

// Blocks (allow false) or allows again the system key combinations of
// platform::SystemKeyHook while the window has the focus.
void BlockSystemKeys(platform::Window& window, bool allow);
