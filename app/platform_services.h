#pragma once
// Small services over the system the shell shares: starting programs, the
// display-mode list written at start, the full-screen mode switch.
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
