#pragma once
// The replay player: a small skinned panel that opens replay files (from the
// command line, a file dialog or a drop), plays them through the unchanged
// client and offers play, pause, stop, faster, slower, minimise and close.
//
// Both windows live on the main thread: the panel waits for its events while
// no playback runs; during a playback the client run takes the thread and
// services the panel once per frame through the game loop's companion.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/my_button.h"
#include "app/wqplayer/player_skin.h"
#include "platform/lock_file.h"
#include "platform/window.h"

class PanelButton;

// Where the player finds its things; empty fields mean the running program's.
struct PlayerOptions {
    std::string programFolder;  // resbin/, the game data; the folder a load works in
    std::string lockPath;       // the single-instance lock
    // The client run a playback starts (RunClient by default).
    std::function<int()> runClient;
};

class CReplayPlayerWnd {
public:
    static constexpr int kWidth = 373, kHeight = 89;
    static constexpr int kLeft = 100, kTop = 100;
    static constexpr size_t kMaxTitle = 127;
    // Control ids of the panel.
    enum : int {
        kPlay = 1000, kStop = 1001, kFaster = 1002, kSlower = 1003, kOpen = 1004,
        kTitleText = 1005, kPause = 1006, kMinimize = 1007, kClose = 1008,
    };
    static const PanelRect kTitleRect;

    explicit CReplayPlayerWnd(PlayerOptions options = PlayerOptions());
    ~CReplayPlayerWnd();
    CReplayPlayerWnd(const CReplayPlayerWnd&) = delete;
    CReplayPlayerWnd& operator=(const CReplayPlayerWnd&) = delete;

    // The program's body: one instance, playback mode, the panel until it is
    // closed. filePath: the replay to play at once, or empty.
    void Run(const std::string& filePath);

    // ---- the panel's steps (Run drives them; tests call them one by one) ----
    // Takes the lock; false (the box shown) when another player holds it.
    bool AcquireInstance();
    // Opens the panel, its buttons and shape, registers the file type and
    // loads filePath_ when set.
    bool OnInitDialog();
    // One turn of the panel's own loop: a waiting client run is started, or
    // one message (waiting up to waitMs) is handled; the panel is repainted
    // when it changed. False once the panel has been closed.
    bool Turn(uint32_t waitMs);
    // Every waiting panel message, then a repaint if needed (the game loop's
    // companion during a playback).
    void ServicePanel();
    void Dispatch(const platform::Msg& msg);
    void OnCommand(int id);

    void OnPlay();
    void OnStop();
    void OnOpen();
    void LoadFile(const std::string& path);
    void OnClose();
    void Quit();  // ends the panel, stopping a playback
    bool RegisterFileType();
    void ShowMessage(const char* text);

    // The panel as it would be painted now.
    void ComposeFrame(std::vector<uint32_t>& frame);
    // The file title painted in text 1005's box (GBK).
    std::string FileTitle() const;

    bool loaded() const { return loaded_; }
    int running() const { return running_; }
    bool ended() const { return ended_; }
    bool startPending() const { return startPending_; }
    const std::string& filePath() const { return filePath_; }
    void SetFilePath(const std::string& path) { filePath_ = path; }
    platform::Window& window() { return window_; }
    CMyButton* Button(int id);
    PanelRect ButtonRect(int id) const;

private:
    struct Slot;
    void CreateButtons();
    void RunPlayback();
    void Invalidate() { dirty_ = true; }
    void Paint();
    int ButtonAt(int x, int y) const;

    PlayerOptions options_;
    PlayerSkin skin_;
    platform::Window window_;
    platform::LockFile lock_;
    std::string filePath_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<Slot>> buttons_;
    int running_ = 0;
    bool startPending_ = false;
    bool ended_ = false;
    bool dirty_ = true;
    int hover_ = 0;    // the button under the pointer (its id), 0 none
    int pressed_ = 0;  // the button the left press went down on
};

// The single-instance lock's path: in the user's runtime folder, else the
// temporary folder.
std::string DefaultPlayerLockPath();
