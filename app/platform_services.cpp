/*
 * Switches display modes, looks up client texts, starts programs and asks the session manager to
 * restart or end the session. A mode change goes from ChangeDisplayMode to
 * platform::EnterFullscreen; when that fails, ReportDisplayChangeFailure tells the player and the
 * desktop mode is restored. The requested mode, the saved modes, the window and the text lookup
 * are shared by the functions here. The window has to be set before a switch can succeed, and the
 * lookup before real texts appear in the messages.
 */
#include "app/platform_services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/text_util.h"
#include "platform/display_modes.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

// A width of 0 means that no mode has been asked for yet; PopDisplayMode takes it as the desktop
// mode.
struct RequestedMode {
    int width = 0, height = 0, bits = 0;
};

// Process-wide like the system's own display settings.
RequestedMode g_requested;
std::vector<RequestedMode> g_savedModes;
// Held but not owned: whoever sets it must clear it before the window goes away, since later
// switches and restores use it.
platform::Window* g_modeWindow = nullptr;
ClientTextLookup g_clientText = nullptr;

constexpr const char* kUnknownClientText = "Unknown Client Info";

}  // namespace

void RunProgram(const char* commandLine) {
    if (!commandLine || !*commandLine) return;
    if (!platform::RunProgram(commandLine)) LogError("can not start %s", commandLine);
}

void DumpDisplayModes(const char* path) {
    const std::vector<platform::DisplayMode> modes = platform::ListDisplayModes();
    if (modes.empty()) FatalErrorBox("EnumDisplaySettings error");
    platform::SetNormalAttributes(path);
    FILE* f = std::fopen(path, "wt");
    if (!f) return;
    for (const auto& m : modes) std::fprintf(f, "w=%d,h=%d,bpp=%d,freq=%d\n", m.width, m.height, m.bits, m.refresh);
    std::fclose(f);
}

void SetDisplayModeWindow(platform::Window* window) { g_modeWindow = window; }

// The request is stored before its outcome is known, so GetRequestedDisplayMode and
// PushDisplayMode see it even when the switch fails.
bool ChangeDisplayMode(int width, int height, int bits) {
    g_requested = {width, height, bits};
    bool sizeListed = false;
    // Only the size has to be listed. The colour depth is left to EnterFullscreen: 800x600 at 16
    // bits passes here even if the list has that size at 32 bits only.
    for (const auto& m : platform::ListDisplayModes())
        if (m.width == width && m.height == height) sizeListed = true;
    int result = kDispChangeBadMode;
    if (sizeListed) {
        platform::DisplayMode mode;
        mode.width = width;
        mode.height = height;
        mode.bits = bits;
        // With no window set, a listed size ends as kDispChangeFailed, while an unlisted one keeps
        // kDispChangeBadMode.
        if (g_modeWindow && platform::EnterFullscreen(*g_modeWindow, mode)) return true;
        result = kDispChangeFailed;
    }
    ReportDisplayChangeFailure(result, width, height, bits);
    RestoreDisplayMode();
    return false;
}

void ReportDisplayChangeFailure(int result, int width, int height, int bits) {
    char message[256];
    // Widened to long because the formats below use %ld.
    const long w = width, h = height, b = bits;
    switch (result) {
        case kDispChangeNotUpdated:
            SafeSprintf(message, sizeof message, "Windows NT/2000 or later: Unable to write settings to the registry.\n");
            break;
        case kDispChangeBadMode:
            SafeSprintf(message, sizeof message, "The video mode %ldx%ldx%ld-bit color is not supported\n", w, h, b);
            break;
        case kDispChangeFailed:
            SafeSprintf(message, sizeof message, "Hardware failed to change to %ldx%ldx%ld-bit color\n", w, h, b);
            break;
        case kDispChangeRestart:
            SafeSprintf(message, sizeof message,
                        "You must change your video mode to %ldx%ldx%ld-bit color and then restart\n", w, h, b);
            break;
        default:
            SafeSprintf(message, sizeof message, "Failed to change to %ldx%ldx%ld-bit color - unknown reason(%d)\n", w,
                        h, b, result);
            break;
    }
    LogError("%s", message);
    // This case has its own question and skips the OK box at the end. Answering no, or a refused
    // reboot, returns to the caller.
    if (result == kDispChangeRestart) {
        if (platform::ShowMessageBox(GetClientText("disp_reset"), GetClientText("watch"), platform::kMbYesNo) ==
            platform::kIdYes) {
            COsPower power;
            // The program ends only when the machine really restarts.
            if (power.Reboot()) std::exit(0);
        }
        return;
    }
    platform::ShowMessageBox(GetClientText("disp_win"), GetClientText("watch"), platform::kMbOk);
}

void SetClientTextLookup(ClientTextLookup lookup) { g_clientText = lookup; }

// The answer is never null, so it can go straight into a message box, even before a lookup is
// installed.
const char* GetClientText(const char* name) {
    if (!g_clientText) {
        LogError("client string table not available");
        return kUnknownClientText;
    }
    const char* text = g_clientText(name ? name : "");
    return text ? text : kUnknownClientText;
}

bool GetWindowProcessName(char* out, int size, const platform::Window* window) {
    if (!out || size <= 0) return false;
    // Emptied before the checks, so a false answer leaves a terminated string behind.
    out[0] = 0;
    // Our windows all belong to this process; another program's windows are
    // never handed to us.
    if (!window || !window->IsOpen()) return false;
    const std::string name = platform::ProcessFileName(platform::ProcessId());
    if (name.empty()) return false;
    // Leaves room for the terminator: a name of 12 characters in a buffer of 8 is cut to 7.
    SafeStrCopyCount(out, size, name.c_str(), std::min<int>(int(name.size()), size - 1));
    return true;
}

COsPower::COsPower() : runner_(platform::RunProgramAndWait), headless_(platform::IsHeadless()) {}

COsPower::COsPower(CommandRunner runner, bool headless) : runner_(std::move(runner)), headless_(headless) {}

bool COsPower::EnableShutdownPrivilege() {
    // The session manager decides whether this user may shut the machine
    // down; what we can check is that it is there to ask.
    if (runner_({"systemctl", "--version"}) != 0) {
        LogError("ERROR: Unable to open process token.");
        privileged_ = false;
        return false;
    }
    privileged_ = true;
    return true;
}

void COsPower::DisableShutdownPrivilege() { privileged_ = false; }

// The headless check comes first, so nothing at all is run there. A privileged request runs two
// commands, the probe "systemctl --version" and then the real one, and stops if the probe fails.
// Only exit code 0 counts as success, and the privilege flag is dropped whatever the command
// answered.
bool COsPower::Run(const char* what, std::vector<std::string> command, bool needsPrivilege) {
    if (headless_) {
        LogMessage("COsPower: %s refused in a headless run", what);
        return false;
    }
    if (needsPrivilege && isNT_ && !EnableShutdownPrivilege()) return false;
    const int rc = runner_(command);
    if (rc != 0) LogError("ERROR: Uanble to adjust token privileges.");
    if (needsPrivilege && isNT_) DisableShutdownPrivilege();
    return rc == 0;
}

bool COsPower::Reboot() { return Run("reboot", {"systemctl", "reboot"}, true); }
bool COsPower::PowerOff() { return Run("power off", {"systemctl", "poweroff"}, true); }
bool COsPower::ShutDown() { return Run("shut down", {"systemctl", "halt"}, true); }

// Prefers to end just the current session. Without a session id it falls back to terminate-user,
// which ends all sessions of that user. Neither asks for the shutdown privilege.
bool COsPower::LogOff() {
    const char* session = std::getenv("XDG_SESSION_ID");
    if (session && *session) return Run("log off", {"loginctl", "terminate-session", session}, false);
    const char* user = std::getenv("USER");
    return Run("log off", {"loginctl", "terminate-user", user ? user : ""}, false);
}

// The two flags have opposite senses: allow true becomes a block of false.
void BlockSystemKeys(platform::Window& window, bool allow) { window.BlockSystemKeys(!allow); }

void RestoreDisplayMode() {
    if (g_modeWindow) platform::LeaveFullscreen(*g_modeWindow);
}

void PushDisplayMode() { g_savedModes.push_back(g_requested); }

void PopDisplayMode() {
    if (g_savedModes.empty()) return;
    // Copied, not referenced, because pop_back destroys the element before the mode is used.
    const RequestedMode m = g_savedModes.back();
    g_savedModes.pop_back();
    if (m.width == 0)
        RestoreDisplayMode();
    else
        ChangeDisplayMode(m.width, m.height, m.bits);
}

// Each pointer may be null when the caller does not need that value.
void GetRequestedDisplayMode(int* width, int* height, int* bits) {
    if (width) *width = g_requested.width;
    if (height) *height = g_requested.height;
    if (bits) *bits = g_requested.bits;
}
