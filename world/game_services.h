#pragma once
// What the game data needs of the program around it: the client size and
// display, the device's tick and frame time, configuration values, ending
// the program, and the network client's start and stop. The program builds
// one and hands it to the game data; tests hand in a fake.
#include <cstdint>
#include <string>
#include <vector>

class IDisplay;
class ScriptHost;

class GameServices {
public:
    virtual ~GameServices() = default;
    virtual int ClientWidth() { return 1024; }
    virtual int ClientHeight() { return 768; }
    virtual IDisplay* Display() { return nullptr; }
    // Device tick (ms) and the milliseconds of the current frame.
    virtual uint32_t GetTick();
    virtual uint32_t GetFrameTime() { return 0; }
    // The measured frame rate (frames a second) and the desktop's size
    // (false when it cannot be told).
    virtual float GetFrameRate() { return 0.0f; }
    virtual bool GetDesktopSize(int& /*width*/, int& /*height*/) { return false; }
    virtual int GetConfigValue(const char* /*name*/) { return 0; }
    virtual void SetConfigValue(const char* /*name*/, int /*value*/) {}
    // The pets-in-view limit the saved settings give the actor manager at its start.
    virtual int PetsInView() { return 10; }
    // Ends the main loop with this code (PostQuitMessage).
    virtual void Quit(int code);
    // One step of the start-up picture while the game data is built.
    virtual void StepLoadingScreen() {}
    // The recorder's mode: 2 while a replay is played back.
    virtual int RecorderMode() { return 0; }
    // A replay's copy of the account data and its cluster, world and zone
    // names (nothing outside playback).
    virtual std::vector<uint8_t> ReplayAccount(std::string& /*cluster*/, std::string& /*world*/, std::string& /*zone*/) {
        return {};
    }
    // The client version of update.cfg (the what's-new text is shown once per version).
    virtual uint32_t ClientVersion() { return 0; }
    // The program's version text that the device built at start.
    virtual std::string ClientVersionText() { return {}; }
    // Whether the launcher handed over a log-in for this client (the title
    // page is skipped then).
    virtual bool LauncherLogin() { return false; }
    // Binds the game-API table into the UI's script host.
    virtual void RegisterGameApi(ScriptHost& /*host*/) {}
    // Fills the UI's hook table (after the UI is loaded).
    virtual void RegisterUiHooks() {}
    // Plays sound effect `number` once (the sound manager's; without one the
    // game is silent and says so once).
    virtual void PlaySound(int number);
    // The network client's start (true on success) and shutdown.
    virtual bool NetClientInit();
    virtual void NetClientRelease();
    // The network client's share of a frame (log-in events, receive pump,
    // automatic retry); nothing without one.
    virtual void NetFrame() {}
    // The network client's parts of leaving: the log-out request (kind 1 back
    // to the character page, else 0), dropping the game link, and a new
    // directory read for the zone page. Without a client they say so once.
    virtual void SendLogout(int kind);
    virtual void DropGameLink() {}
    virtual void StartDirServerThread(int reason);
    // The device's log-in objects start again (back to the log-in page).
    virtual void RestartSignOn() {}
    // The zone update the player agreed to (box 114): the hand-off text and
    // the version check's 1,240-byte reply go to the updater through the
    // launcher's block, and the game loop ends with the hand-back. False
    // (nothing ends) when the block or the updater is not there.
    virtual bool StartZoneUpdate(const char* /*handOff*/, const uint8_t* /*record*/) { return false; }

    // The sound manager: music by id (count plays, 0 or less endless) and
    // effects by number, whose handle (-1: nothing plays) later changes
    // volume, stops or is asked whether it still plays. Without one the world
    // is silent (said once).
    virtual void PlayMusic(int id, int count, int delay);
    virtual int PlaySound(int number, int count, float volume);
    virtual void SetSoundVolume(int /*handle*/, float /*volume*/) {}
    virtual void StopSound(int /*handle*/) {}
    // Every sound effect that plays stops (music is left alone).
    virtual void StopAllSounds() {}
    virtual bool IsSoundPlaying(int /*handle*/) { return false; }
};
