#pragma once
// The client run around the game loop, and the program entry's checks.
#include <cstdint>
#include <string>

// Fixed names of the updater hand-off.
inline constexpr const char* kUpdaterProgram = "Updrift.exe";
inline constexpr const char* kUpdaterWaitingCopy = "Updrift.exe.new";
inline constexpr const char* kUpdaterPassCommand = "Updrift.exe /u pass";
inline constexpr const char* kLauncherProgram = "tallorerror\\launcher.exe";
inline constexpr const char* kLauncherBlockName = "AE5BFC84_8563_0143_4B00_0B87316C82F5";

// The three command-line switches of the launcher and the updater.
inline constexpr const char* kSwitchLauncher = "-fromlauncher";
inline constexpr const char* kSwitchTest = "-testzone";
inline constexpr const char* kSwitchPlain = "-play";

// The program entry: update.cfg, switches, updater replacement, choice of run.
// Returns the process exit code.
int ClientMain(const std::string& commandLine);

// Sets up the process-wide services, runs the game loop, tears them down and
// acts on the loop's result (restart through the updater, hand back to the
// launcher).
int RunClient();

// The two 32-bit version words of a program file, read from the version mark
// our programs carry ("YXFILEVERSION=a.b.c.d"). False when the file has none.
bool GetFileVersionPair(const char* path, uint32_t* least, uint32_t* most);

// Moves a newer waiting updater copy over the launcher program (up to 100
// tries 600 ms apart) or deletes a copy that is not newer. False when the
// copy still waits after the last try.
bool ReplaceUpdater();
