#pragma once
// Turns the main window's keyboard and mouse messages into a queue of small
// input events, keeps the state of every key and both mouse buttons, tracks
// the mouse in the client area and answers the UI's key-state questions.
// Replays and the test agent feed recorded events through PushEvent instead.
#include <cstdint>
#include <deque>
#include <string>

#include "ui/widget/ui_hooks.h"

enum InputEventKind : int32_t {
    kInKeyDown = 0,
    kInKeyUp = 1,
    kInKeyTap = 2,
    kInKeyRepeat = 3,
    kInMouseMove = 4,
    kInMouseEnter = 5,
    kInMouseLeave = 6,
    kInWheel = 7,
    kInLeftDown = 8,
    kInLeftUp = 9,
    kInLeftClick = 10,
    kInLeftDouble = 11,
    kInRightDown = 12,
    kInRightUp = 13,
    kInRightClick = 14,
    kInRightDouble = 15,
    kInChar = 16,
};

struct InputEvent {
    int32_t kind = 0;
    int32_t code = 0;
    int32_t flags = 0;
};

// What the input manager asks of the window around it.
struct InputEvent;

class InputHost {
public:
    virtual ~InputHost() = default;
    // The cursor in client coordinates; false when unknown.
    virtual bool GetCursorClientPos(int& x, int& y);
    virtual int ClientWidth() { return 1024; }
    virtual int ClientHeight() { return 768; }
    virtual bool WindowActive() { return true; }
    // Recorded input drives the manager instead of the window (replay
    // playback; the test agent's mode 1 does too, which the manager asks of
    // the game data).
    virtual bool RecordedInput() { return false; }
    // The platform's text-input candidate area follows the focused field.
    virtual void SetTextInputRect(int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
    // The platform's text input (typed and composed characters) on or off.
    virtual void SetTextInput(bool /*on*/) {}
    // The game took this event from the queue (the session recorder keeps it).
    virtual void OnEventTaken(const InputEvent& /*event*/) {}
    // Whether the keyboard now composes through an input method, with its
    // description; false when keys type directly.
    virtual bool ImeDescription(std::string& /*description*/) { return false; }
};

class InputMgr : public UiKeyState {
public:
    static constexpr int32_t kModifierHoldMs = 256;
    static constexpr uint32_t kLongHoldMs = 199;
    enum Modifier : uint8_t { kModShift = 4, kModCtrl = 8, kModAlt = 0x20 };

    explicit InputMgr(InputHost* host = nullptr);
    ~InputMgr() override;
    InputMgr(const InputMgr&) = delete;
    InputMgr& operator=(const InputMgr&) = delete;

    void OnWindowMessage(uint32_t message, uintptr_t wparam, intptr_t lparam);
    void Update(uint32_t ms);
    bool PopEvent(InputEvent& out);
    void PushEvent(const InputEvent& event);
    int PendingEvents() const { return static_cast<int>(queue_.size()); }
    void SetKeyState(int key, bool down);
    bool IsKeyDownState(int key) const;
    bool IsKeyHeldLong(int key) const;
    uint8_t GetModifierFlags() const;
    void SetMousePos(int x, int y);
    int mouseX() const { return x_; }
    int mouseY() const { return y_; }
    bool mouseInside() const { return inside_; }
    uint8_t IsLeftButtonHeld() const { return leftHeld_; }
    // The world forgets a press once the mouse has entered or left the window.
    void ClearLeftButtonHeld() { leftHeld_ = 0; }
    // The UI's request for text input; the candidate area moves with the field.
    // fieldTakesText: a field holds the keyboard (with the method or without).
    void SetImeOpen(bool on, int x = 0, int y = 0, int w = 0, int h = 0, bool fieldTakesText = false);
    bool imeRequested() const { return imeOn_; }
    // Whether an input method is active now (logged with its description).
    bool IsImeActive();
    // The property lock's item tips: whether they pop up and whether they apply.
    uint8_t popSecuTips = 0;
    uint8_t validSecuTips = 0;

    // UiKeyState
    int16_t GetKeyState(int vk) override;
    int16_t GetAsyncKeyState(int vk) override;

private:
    // The window's keys and mouse are ignored while recorded input or the
    // test agent (mode 1) drives the manager.
    bool WindowInputOff() const;
    void TrackMouse();
    // A spectator of an arena fight moves the view with the left button held,
    // unless the room is locked.
    void DragSpectatorView();
    void Push(int32_t kind, int32_t code, int32_t flags) { queue_.push_back({kind, code, flags}); }
    static bool ValidKey(int key) { return key >= 0 && key < 256; }

    InputHost* host_;
    uint8_t keys_[256] = {};
    uint32_t downTick_[256] = {};
    int32_t releaseTimers_[256] = {};
    bool tracking_ = false;
    bool inside_ = true;
    int x_ = 0, y_ = 0, dx_ = 0, dy_ = 0;
    std::deque<InputEvent> queue_;
    bool imeOn_ = true;
    std::string imeDescription_;
    uint8_t leftHeld_ = 0;
    int dragX_ = 0, dragY_ = 0;  // the cursor where the drag last moved the view
};

// The input manager of the game device (null when none exists).
extern InputMgr* g_pInputMgr;

// Hands an input event to the UI as a window-message-like game event; non-zero
// when the UI took it. Kinds without a window message (taps, clicks, enter
// and leave) are not handed over.
intptr_t InputEventToUiEvent(const InputEvent& event);
