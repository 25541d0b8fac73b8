#include "app/platform_services.h"

#include <cstdio>
#include <vector>

#include "core/log.h"
#include "platform/display_modes.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

struct RequestedMode {
    int width = 0, height = 0, bits = 0;
};

// Process-wide like the system's own display settings.
RequestedMode g_requested;
std::vector<RequestedMode> g_savedModes;
platform::Window* g_modeWindow = nullptr;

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

bool ChangeDisplayMode(int width, int height, int bits) {
    g_requested = {width, height, bits};
    bool sizeListed = false;
    for (const auto& m : platform::ListDisplayModes())
        if (m.width == width && m.height == height) sizeListed = true;
    if (sizeListed && g_modeWindow) {
        platform::DisplayMode mode;
        mode.width = width;
        mode.height = height;
        mode.bits = bits;
        if (platform::EnterFullscreen(*g_modeWindow, mode)) return true;
    }
    if (!sizeListed)
        LogError("The video mode %ldx%ldx%ld-bit color is not supported\n", long(width), long(height), long(bits));
    else
        LogError("Hardware failed to change to %ldx%ldx%ld-bit color\n", long(width), long(height), long(bits));
    RestoreDisplayMode();
    return false;
}

void RestoreDisplayMode() {
    if (g_modeWindow) platform::LeaveFullscreen(*g_modeWindow);
}

void PushDisplayMode() { g_savedModes.push_back(g_requested); }

void PopDisplayMode() {
    if (g_savedModes.empty()) return;
    const RequestedMode m = g_savedModes.back();
    g_savedModes.pop_back();
    if (m.width == 0)
        RestoreDisplayMode();
    else
        ChangeDisplayMode(m.width, m.height, m.bits);
}

void GetRequestedDisplayMode(int* width, int* height, int* bits) {
    if (width) *width = g_requested.width;
    if (height) *height = g_requested.height;
    if (bits) *bits = g_requested.bits;
}
