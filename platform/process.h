#pragma once
// Processes and the program's own place: starting other programs, opening web
// pages, the program's path, folder and working directory.
//
// Threads: any thread, except SetCurrentDir, which changes the whole
// process and runs on the main thread at start-up.
#include <string>
#include <vector>

namespace platform {

// Splits a command line the way Windows programs split theirs: blanks separate
// arguments, double quotes group, backslashes escape a quote only in front of one.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts a program from a Windows-style command line ("Updrift.exe /u zoneupdate").
// The program is looked up with '\' or '/' and case-insensitively; "X.exe"
// runs "X" when only that exists; a bare name is searched in the program
// folder, then the current folder, then PATH. Never waits for the child.
// False when the program is missing or cannot be started.
bool RunProgram(const std::string& commandLine);
// The same with the program and its arguments already split.
bool RunProgramArgs(const std::vector<std::string>& args);

// Runs a program (looked up as RunProgram does) and waits for it to end.
// Returns its exit code, or -1 when it is missing, cannot be started or was
// ended by a signal.
int RunProgramAndWait(const std::vector<std::string>& args);

// Starts a program (looked up as RunProgram does) and leaves it running:
// its process id, or -1. The caller ends it with EndProgram.
int StartProgram(const std::vector<std::string>& args);
// Asks a program started by StartProgram to end (SIGTERM), forces it after
// graceMs, and reaps it. False when pid is not a child of ours.
bool EndProgram(int pid, int graceMs);
// True while a program started by StartProgram runs.
bool ProgramRunning(int pid);

// Opens a web page or document with the desktop's handler (xdg-open).
bool OpenUrl(const std::string& url);

int ProcessId();
std::string ProgramPath();    // absolute path of the running program
std::string ProgramFolder();  // its folder, without a trailing '/'
std::string ProgramFileName();  // its file name alone (the program behind our window)
// The file name of the program a process runs; empty when there is no such
// process or it cannot be read.
std::string ProcessFileName(int pid);
// The text the system has for an error number (errno); empty when it has none.
std::string SystemErrorText(int code);
bool SetCurrentDir(const std::string& path);  // accepts '\' and any case
std::string GetCurrentDir();

}  // namespace platform
