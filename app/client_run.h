#pragma once
// The client run around the game loop, and the program entry's checks.
#include <cstdint>
#include <string>

// Fixed names of the updater hand-off.
inline constexpr const char* kUpdaterProgram = "Updrift.exe";
inline constexpr const char* kUpdaterWaitingCopy = "Updrift.exe.new";
inline constexpr const char* kUpdaterPassCommand = "Updrift.exe /u pass";
inline constexpr const char* kUpdaterZoneCommand = "Updrift.exe /u zoneupdate";
inline constexpr const char* kLauncherProgram = "tallorerror\\launcher.exe";
inline constexpr const char* kLauncherBlockName = "AE5BFC84_8563_0143_4B00_0B87316C82F5";

// The hand-back to the launcher: the state word of the hand-off block reads
// kLauncherStateReady once the launcher waits to take control back; the
// client then confirms with kLauncherStateReleased. The client polls it
// kHandBackPolls times, kHandBackPollMs apart.
inline constexpr uint32_t kLauncherStateTaken = 1;
inline constexpr uint32_t kLauncherStateReady = 2;
inline constexpr uint32_t kLauncherStateReleased = 3;
inline constexpr int kHandBackPolls = 100;
inline constexpr uint32_t kHandBackPollMs = 600;
// The waiting updater copy is moved over the launcher program up to
// kReplaceTries times, kReplaceWaitMs apart.
inline constexpr int kReplaceTries = 100;
inline constexpr uint32_t kReplaceWaitMs = 600;
// The launcher's hand-off block layout this client opens.
inline constexpr int kLauncherBlockVersion = 150;

// The three command-line switches of the launcher and the updater.
inline constexpr const char* kSwitchLauncher = "-fromlauncher";
inline constexpr const char* kSwitchTest = "-testzone";
inline constexpr const char* kSwitchPlain = "-play";

// The game loop a run drives (RunGameLoop; tests hand in their own).
using GameLoopRunner = int (*)();

// The program entry: update.cfg, switches, updater replacement, choice of run.
// Returns the process exit code.
int ClientMain(const std::string& commandLine, GameLoopRunner runLoop = nullptr);

// Sets up the process-wide services, runs the game loop, tears them down and
// acts on the loop's result (restart through the updater, hand back to the
// launcher).
int RunClient(GameLoopRunner runLoop = nullptr);

// The two 32-bit version words of a program file, read from the version mark
// our programs carry ("YXFILEVERSION=a.b.c.d"). False when the file has none.
bool GetFileVersionPair(const char* path, uint32_t* least, uint32_t* most);

// Moves a newer waiting updater copy over the launcher program (up to 100
// tries 600 ms apart) or deletes a copy that is not newer. False when the
// copy still waits after the last try.
bool ReplaceUpdater();

// The zone update the player agreed to: the launcher's block gets the
// hand-off text, the version check's reply and state 1, and the updater is
// started for the zone. False (logged) when the block cannot be opened or
// the updater cannot be started; the caller then ends nothing.
bool HandOffZoneUpdate(const char* text, const uint8_t* record);
