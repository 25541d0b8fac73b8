#pragma once
// The main window over SDL2 and its message pump. SDL events come out as
// messages with the Windows numbering of platform/winmsg.h, so the window
// procedure, the input manager, replays and the test agent all see the same
// numbers the game was written for.
//
// Threads: PostMessage and PostQuitMessage may be called from any thread
// (worker threads hand their results to the game this way); every other call
// is main-thread only, the thread that created the window.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winmsg.h"

struct SDL_Window;

namespace platform {

class RemoteInbox;

struct Msg {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;  // NowMs() when the message was taken from the queue
};

enum WindowFlags : uint32_t {
    kWindowResizable = 0x1,
    kWindowOpenGL = 0x2,     // GL-capable (display drivers 1 and 2)
    kWindowHidden = 0x4,     // created hidden; Show() reveals it
    kWindowBorderless = 0x8,
    // Borderless and shaped by SetShape where the video driver can shape
    // windows; a plain borderless rectangle where it cannot.
    kWindowShaped = 0x10,
};
// Position value that centres the window on the desktop.
inline constexpr int kWindowCentered = -0x7FFF;

// Modifier keys as the last keyboard event left them.
struct KeyModifiers {
    bool shift = false, control = false, alt = false;
    bool leftShift = false, rightShift = false;
    bool leftControl = false, rightControl = false;
    bool leftAlt = false, rightAlt = false;
    bool capsLock = false, numLock = false;
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window with a client area of width x height. The title is GBK.
    // False (with Error()) when SDL has no video or the window cannot be made.
    // WM_CREATE is queued as the window's first message. When an OpenGL window
    // cannot be made, a plain one is, without kWindowOpenGL in Flags().
    bool Create(const char* titleGbk, int x, int y, int width, int height, uint32_t flags);
    void Destroy();
    bool IsOpen() const { return window_ != nullptr; }
    const std::string& Error() const { return error_; }
    uint32_t Flags() const { return flags_; }

    // The SDL_Window* handed to the display libraries.
    void* NativeHandle() const { return window_; }

    void Show();
    bool IsVisible() const;
    void Raise();  // bring to the front and ask for the focus
    void Minimize();

    // The window's shape: inside[y * width + x] != 0 marks the pixels that
    // belong to it. False (the window stays a rectangle) when the window was
    // not made with kWindowShaped or the driver cannot shape windows.
    bool SetShape(const std::vector<uint8_t>& inside, int width, int height);
    // Points for which the answer is true move the window when dragged with
    // the left button (the desktop does the moving); null: no such points.
    void SetDragArea(std::function<bool(int x, int y)> draggable);

    // Files dropped on the window from the desktop come as WM_DROPFILES.
    void AcceptDroppedFiles();
    // The files of the drop that the last WM_DROPFILES announced; each
    // WM_DROPFILES has one batch, taken once.
    std::vector<std::string> TakeDroppedFiles();

    void SetTitle(const char* titleGbk);
    std::string TitleGbk() const;

    void SetPosition(int x, int y);
    void GetPosition(int* x, int* y) const;  // client area's top-left on the desktop
    void SetClientSize(int width, int height);
    void GetClientSize(int* width, int* height) const;

    // Focus and activation as the last WM_ACTIVATE reported them.
    bool IsActive() const { return active_; }

    // Moves the system cursor to a client point (InputMgr::SetCursorPos).
    void SetCursorPos(int x, int y);
    // The last known mouse position in client coordinates.
    void GetCursorPos(int* x, int* y) const;

    bool IsTextInputActive() const;  // the input-method state the input manager reports
    // Starts or stops the text input: typed and composed characters alike.
    void SetTextInputActive(bool on);
    // Where the input method's candidate window should appear (client coordinates).
    void SetTextInputRect(int x, int y, int width, int height);
    // true: a double-byte character arrives as one WM_IME_CHAR with lead byte
    // in bits 8-15 and trail byte in bits 0-7; false (default): as two WM_CHAR
    // messages, lead byte first, as a Windows ANSI program gets it.
    void SetImeCharMessages(bool on) { imeChar_ = on; }

    // ---- message pump ----
    // Takes the next message: WM_QUIT for a quit signal first, then remote
    // messages, posted messages (FIFO), WM_QUIT when asked for, then
    // translated SDL events. False when nothing is waiting.
    // Every window of the process shares SDL's one event queue: an event that
    // names another open window is translated into that window's queue, so
    // each window's pump sees only its own events whichever window pumps.
    // The close button gives WM_CLOSE, and so does the system's first quit
    // request; a second one gives WM_QUIT (code 0). SIGINT, SIGTERM and
    // SIGHUP give WM_QUIT once, with the signal in lParam
    // (platform/quit_signals.h).
    bool PeekMessage(Msg& out);
    // Like PeekMessage, but waits up to timeoutMs for an event.
    bool WaitMessage(Msg& out, uint32_t timeoutMs);
    // Any thread. Wakes a WaitMessage that is waiting.
    void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Any thread. WM_QUIT with wParam = exitCode is delivered once the posted
    // queue is empty.
    void PostQuitMessage(int exitCode);

    // Lets other processes on this machine send this window messages
    // (SendRemoteMessage in platform/remote_messages.h) under windowId. They
    // come before posted messages; each sender is released when the next
    // message is asked for, that is once its message has been dispatched.
    bool AcceptRemoteMessages(uint32_t windowId);

    // ---- timers ----
    // WM_TIMER with wParam = id every periodMs (by the platform clock), taken
    // when no other message waits, at most one per timer at a time. Setting
    // an id again restarts it.
    void SetTimer(uintptr_t id, uint32_t periodMs);
    bool KillTimer(uintptr_t id);

    // ---- system keys ----
    // Blocked: while the window has the focus it grabs the keyboard, so the
    // desktop does not act on the system key combinations, and swallows
    // those SystemKeyHook names; the game never sees them.
    void BlockSystemKeys(bool block);
    bool SystemKeysBlocked() const { return blockSystemKeys_; }

    KeyModifiers Modifiers() const;
    // MK_SHIFT, MK_CONTROL and the held mouse buttons, as mouse messages carry them.
    uint32_t MouseKeyFlags() const;

private:
    void Enqueue(uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool TakeQueued(Msg& out);
    void Translate(const void* sdlEvent);
    void TranslateOwn(const void* sdlEvent);

    SDL_Window* window_ = nullptr;
    bool videoInit_ = false;
    uint32_t flags_ = 0;
    std::string error_;
    std::unique_ptr<RemoteInbox> remote_;
    void WakePump();
    bool TakeTimer(Msg& out);
    uint32_t MsUntilNextTimer() const;  // UINT32_MAX without timers

    struct Timer {
        uintptr_t id;
        uint32_t period;
        uint32_t due;
    };
    std::vector<Timer> timers_;
    bool blockSystemKeys_ = false;

    // posted_, quitPosted_ and quitCode_ are fed from any thread.
    std::mutex postLock_;
    std::deque<Msg> posted_;
    bool quitPosted_ = false;
    int quitCode_ = 0;
    std::deque<Msg> translated_;
    int quitRequests_ = 0;      // SDL_QUIT events seen
    bool quitSignalTaken_ = false;  // this window has handed on the quit signal
    bool active_ = false;
    bool imeChar_ = false;
    bool composing_ = false;   // an input-method composition is open
    uint16_t modState_ = 0;     // SDL_Keymod of the last keyboard event
    uint32_t buttons_ = 0;      // MK_ flags of the held mouse buttons
    int mouseX_ = 0, mouseY_ = 0;
    std::function<bool(int, int)> dragArea_;
    std::vector<std::string> dropping_;             // files of a drop still arriving
    std::deque<std::vector<std::string>> drops_;    // announced by WM_DROPFILES
    bool dropOpen_ = false;
};

// The system key combinations a blocking window swallows: Esc with Ctrl,
// Tab with Alt, Esc with Alt, and either Windows key. Everything else
// (Alt+F4 too) passes.
bool SystemKeyHook(uint32_t virtualKey, bool control, bool alt);

// The system cursor's display counter as ShowCursor keeps it: show adds one,
// hide takes one, the cursor is visible while the count is 0 or more.
// Returns the new count.
int ShowCursor(bool show);

}  // namespace platform
