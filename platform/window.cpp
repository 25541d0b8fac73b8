/*
 * Wraps an SDL window so that the game can run a Windows-style message loop on it. PeekMessage and
 * WaitMessage take SDL events one at a time; Translate hands each to the window it names, and
 * TranslateOwn turns it into messages on that window's translated_ queue. TakeQueued then picks
 * the next message from several sources in a fixed order, and timers are looked at when those are
 * empty. Other threads reach the pump through the posting calls, whose queue postLock_ guards; the
 * translated queue and the timers have no lock and belong to the main thread.
 */
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/keymap.h"
#include "platform/quit_signals.h"
#include "platform/remote_messages.h"

namespace platform {

namespace {

constexpr uintptr_t kGb2312Charset = 134;
// The longest a waiting pump sleeps before it looks for a quit signal.
constexpr uint32_t kQuitSignalSliceMs = 100;
constexpr intptr_t kChineseLocale = 0x0804;

// Lead bytes of a two-byte GBK character run from 0x81 to 0xFE; any other byte stands alone.
bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The open windows of the process, by which SDL events are routed to the
// window they name. Main thread only, as every window call but the posts.
std::vector<Window*>& OpenWindows() {
    // The list holds plain pointers and owns nothing. Create adds a window once it exists and
    // Destroy takes it out, so no pointer outlives its window.
    static std::vector<Window*> windows;
    return windows;
}

Window* WindowOfId(uint32_t id) {
    for (Window* w : OpenWindows())
        if (w->IsOpen() && SDL_GetWindowID(static_cast<SDL_Window*>(w->NativeHandle())) == id) return w;
    return nullptr;
}

// The window an event names; 0 for events of no window (signals, key maps).
uint32_t EventWindowId(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_WINDOWEVENT: return ev.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return ev.key.windowID;
        case SDL_TEXTINPUT: return ev.text.windowID;
        case SDL_TEXTEDITING: return ev.edit.windowID;
        case SDL_MOUSEMOTION: return ev.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return ev.button.windowID;
        case SDL_MOUSEWHEEL: return ev.wheel.windowID;
        case SDL_DROPBEGIN:
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPCOMPLETE: return ev.drop.windowID;
        default: return 0;
    }
}

// The data pointer is the window's own dragArea_ member, read afresh on each test. An empty
// function makes the whole window an ordinary client area.
SDL_HitTestResult DragHitTest(SDL_Window*, const SDL_Point* area, void* data) {
    const auto* test = static_cast<const std::function<bool(int, int)>*>(data);
    return (*test && (*test)(area->x, area->y)) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

// The event type that only wakes a waiting pump after a post from another
// thread; registered once for the process.
uint32_t WakeEventType() {
    // The static is initialised once even when several threads post at the same moment. SDL
    // returns uint32_t(-1) when it has no event types left, which WakePump checks for.
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

}  // namespace

Window::Window() = default;

Window::~Window() { Destroy(); }

bool Window::Create(const char* titleGbk, int x, int y, int width, int height, uint32_t flags) {
    // Lets Create be called again on an open window. Destroy clears the translated queue but not
    // the posted one, so messages posted earlier are still delivered.
    Destroy();
    error_.clear();
    // The close button must reach the game as WM_CLOSE only; the game decides
    // whether to quit. Quit signals are ours (platform/quit_signals.h).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL reads this hint while it starts its event system, so it has to be set before
    // SDL_InitSubSystem; otherwise SDL would put its own handlers on the quit signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallQuitSignals();
    // The click that brings the window to the front is also delivered as a click, instead of being
    // used up by the change of focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // A second press counts as a double click only within the window
    // system's 4 x 4 pixels of the first (SDL's default is 32 pixels either
    // way, which reads quick presses on two neighbouring buttons as one
    // double click and loses the second button's click).
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("video init failed: ") + SDL_GetError();
        return false;
    }
    // Records that this window holds one count on SDL's video subsystem, which Destroy must give
    // back exactly once.
    videoInit_ = true;
    uint32_t sdlFlags = 0;
    if (flags & kWindowResizable) sdlFlags |= SDL_WINDOW_RESIZABLE;
    if (flags & kWindowOpenGL) {
        sdlFlags |= SDL_WINDOW_OPENGL;
        // The GL display's pixel format: double-buffered with a 16-bit depth
        // buffer, chosen with the window's visual.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    }
    if (flags & kWindowBorderless) sdlFlags |= SDL_WINDOW_BORDERLESS;
    sdlFlags |= (flags & kWindowHidden) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    int px = x == kWindowCentered ? int(SDL_WINDOWPOS_CENTERED) : x;
    int py = y == kWindowCentered ? int(SDL_WINDOWPOS_CENTERED) : y;
    std::string title = GbkToUtf8(titleGbk ? titleGbk : "");
    if (flags & kWindowShaped) {
        sdlFlags |= SDL_WINDOW_BORDERLESS;
        // This call takes unsigned coordinates, so a negative position is clamped: x = -20 becomes
        // 0. The centred marker is a positive number and passes through unchanged.
        window_ = SDL_CreateShapedWindow(title.c_str(), unsigned(std::max(px, 0)), unsigned(std::max(py, 0)),
                                         unsigned(width), unsigned(height), sdlFlags);
        // No shaping here (a driver without it): a plain rectangle serves.
        if (!window_) flags &= ~uint32_t(kWindowShaped);
    }
    // Also reached when the shaped window failed. sdlFlags keeps the borderless bit set above, so
    // the plain rectangle has no frame either.
    if (!window_) window_ = SDL_CreateWindow(title.c_str(), px, py, width, height, sdlFlags);
    if (!window_ && (sdlFlags & SDL_WINDOW_OPENGL)) {
        // No OpenGL here: a plain window still serves the 2D display, which is
        // what the GL display falls back to. Flags() tells the caller.
        error_ = std::string("no OpenGL window: ") + SDL_GetError();
        sdlFlags &= ~uint32_t(SDL_WINDOW_OPENGL);
        flags &= ~uint32_t(kWindowOpenGL);
        // If this second attempt succeeds, Create returns true while error_ still says why there
        // is no OpenGL, so a text in error_ is not by itself a sign of failure.
        window_ = SDL_CreateWindow(title.c_str(), px, py, width, height, sdlFlags);
    }
    if (!window_) {
        error_ = std::string("window creation failed: ") + SDL_GetError();
        // The count is given back here and videoInit_ cleared, so that a later Destroy does not
        // release it a second time.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInit_ = false;
        return false;
    }
    // These are the flags actually granted, with the shaped or OpenGL bit removed where it was
    // refused. SetShape relies on this.
    flags_ = flags;
    modState_ = uint16_t(SDL_GetModState());
    active_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    // BlockSystemKeys may have been called before there was a window; its choice is applied now.
    if (blockSystemKeys_) SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    SDL_StartTextInput();
    OpenWindows().push_back(this);
    // Destroy emptied the translated queue, so WM_CREATE comes ahead of anything SDL reports for
    // the new window.
    Enqueue(WM_CREATE, 0, 0);
    return true;
}

// May be called repeatedly or without a window, since each release is guarded by its own field.
// The window leaves the routing list first, so WindowOfId can't find it while it is torn down. SDL
// counts its subsystem users, so other open windows keep video running. Untaken drops, timers and
// translated messages are discarded.
void Window::Destroy() {
    auto& open = OpenWindows();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (videoInit_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInit_ = false;
    }
    translated_.clear();
    timers_.clear();
    dropping_.clear();
    drops_.clear();
    dropOpen_ = false;
    active_ = false;
    buttons_ = 0;
}

void Window::Show() {
    if (window_) SDL_ShowWindow(window_);
}
bool Window::IsVisible() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
}
void Window::Raise() {
    if (window_) SDL_RaiseWindow(window_);
}
void Window::Minimize() {
    if (window_) SDL_MinimizeWindow(window_);
}

// The inside array is row by row, one byte a pixel, and non-zero means part of the window. It may
// be longer than width * height but not shorter. A window that was not granted the shaped flag is
// refused without setting error_.
bool Window::SetShape(const std::vector<uint8_t>& inside, int width, int height) {
    if (!window_ || !(flags_ & kWindowShaped) || width <= 0 || height <= 0 ||
        inside.size() < size_t(width) * size_t(height))
        return false;
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask) return false;
    for (int y = 0; y < height; ++y) {
        // Rows are found through the surface's pitch, which is in bytes and may be larger than
        // width * 4.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(mask->pixels) + size_t(y) * mask->pitch);
        for (int x = 0; x < width; ++x) row[x] = inside[size_t(y) * width + x] ? 0xFFFFFFFFu : 0x00000000u;
    }
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeBinarizeAlpha;
    // With the cut at 128, the alpha of 255 written for inside pixels is kept and the alpha of 0
    // is cut away.
    mode.parameters.binarizationCutoff = 128;
    const bool ok = SDL_SetWindowShape(window_, mask, &mode) == 0;
    SDL_FreeSurface(mask);
    if (!ok) error_ = std::string("window shape refused: ") + SDL_GetError();
    return ok;
}

// SDL keeps the address of dragArea_, not a copy, so the Window object must stay where it is while
// the hit test is set. The test is registered only if the window exists, so call this after
// Create.
void Window::SetDragArea(std::function<bool(int x, int y)> draggable) {
    dragArea_ = std::move(draggable);
    if (!window_) return;
    if (dragArea_)
        SDL_SetWindowHitTest(window_, DragHitTest, &dragArea_);
    else
        SDL_SetWindowHitTest(window_, nullptr, nullptr);
}

void Window::AcceptDroppedFiles() {
    // SDL starts with drops off; turning them on makes its windows drop targets.
    SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
    // SDL's event switches are global: this turns drops on for every window of the process, not
    // just this one.
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
}

// Hands out one whole drop a call, oldest first. TranslateOwn queues one WM_DROPFILES for each
// entry in drops_, so a handler that calls this once per message stays in step.
std::vector<std::string> Window::TakeDroppedFiles() {
    if (drops_.empty()) return {};
    std::vector<std::string> files = std::move(drops_.front());
    drops_.pop_front();
    return files;
}

void Window::SetTitle(const char* titleGbk) {
    if (!window_) return;
    std::string title = GbkToUtf8(titleGbk ? titleGbk : "");
    SDL_SetWindowTitle(window_, title.c_str());
}

std::string Window::TitleGbk() const {
    if (!window_) return std::string();
    return Utf8ToGbk(SDL_GetWindowTitle(window_));
}

void Window::SetPosition(int x, int y) {
    if (window_) SDL_SetWindowPosition(window_, x, y);
}
// Either pointer may be null, and without a window both results are 0.
void Window::GetPosition(int* x, int* y) const {
    int px = 0, py = 0;
    if (window_) SDL_GetWindowPosition(window_, &px, &py);
    if (x) *x = px;
    if (y) *y = py;
}
void Window::SetClientSize(int width, int height) {
    if (window_) SDL_SetWindowSize(window_, width, height);
}
void Window::GetClientSize(int* width, int* height) const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void Window::SetCursorPos(int x, int y) {
    if (!window_) return;
    SDL_WarpMouseInWindow(window_, x, y);
    // The stored position is changed at once, so GetCursorPos agrees before SDL's motion event for
    // the warp has been pumped.
    mouseX_ = x;
    mouseY_ = y;
}

// Gives the client position from the last mouse event or SetCursorPos; the system is not asked.
void Window::GetCursorPos(int* x, int* y) const {
    if (x) *x = mouseX_;
    if (y) *y = mouseY_;
}

bool Window::IsTextInputActive() const { return SDL_IsTextInputActive() == SDL_TRUE; }
void Window::SetTextInputActive(bool on) {
    if (on == IsTextInputActive()) return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}
void Window::SetTextInputRect(int x, int y, int width, int height) {
    SDL_Rect r{x, y, width, height};
    SDL_SetTextInputRect(&r);
}

// Messages are stamped when queued, not when taken. There is no lock here, so other threads must
// use PostMessage.
void Window::Enqueue(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    translated_.push_back(Msg{message, wParam, lParam, NowMs()});
}

void Window::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> guard(postLock_);
        // Read under the lock and before the push. If something was already waiting, its post has
        // sent the wake: three posts before the pump runs push one SDL event.
        wasEmpty = posted_.empty() && !quitPosted_;
        posted_.push_back(Msg{message, wParam, lParam, NowMs()});
    }
    // One wake per batch: the pump drains every posted message once woken,
    // and a flood of posts must not fill SDL's queue and push out input.
    if (wasEmpty) WakePump();
}

void Window::PostQuitMessage(int exitCode) {
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> guard(postLock_);
        wasEmpty = posted_.empty() && !quitPosted_;
        // The quit is a flag beside the queue rather than an entry in it, so TakeQueued delivers
        // waiting posts first. A second call before it is taken replaces the exit code.
        quitPosted_ = true;
        quitCode_ = exitCode;
    }
    if (wasEmpty) WakePump();
}

void Window::WakePump() {
    // SDL_PushEvent may be called from any thread; the event only ends a wait.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    const uint32_t type = WakeEventType();
    // Without an event type there is no wake, but WaitMessage still finds the post at the end of
    // its current slice, within about 100 ms.
    if (type == uint32_t(-1)) return;
    SDL_Event ev{};
    ev.type = type;
    SDL_PushEvent(&ev);
}

// Setting an id that already exists restarts that timer instead of adding another. A period of 0
// becomes 1 ms, so that the due time always moves on after a message.
void Window::SetTimer(uintptr_t id, uint32_t periodMs) {
    const uint32_t period = periodMs ? periodMs : 1;
    const uint32_t due = NowMs() + period;
    for (Timer& t : timers_)
        if (t.id == id) {
            t.period = period;
            t.due = due;
            return;
        }
    timers_.push_back(Timer{id, period, due});
}

// WM_TIMER messages are made on demand by TakeTimer and not queued ahead, so a killed timer leaves
// no late message behind.
bool Window::KillTimer(uintptr_t id) {
    for (size_t i = 0; i < timers_.size(); ++i)
        if (timers_[i].id == id) {
            timers_.erase(timers_.begin() + long(i));
            return true;
        }
    return false;
}

bool Window::TakeTimer(Msg& out) {
    const uint32_t now = NowMs();
    for (Timer& t : timers_) {
        // The signed difference survives the wrap of the millisecond clock: with now 0xFFFFFFF0
        // and due 0x00000010 it is -32, so the timer is not yet due. This holds for periods below
        // 2^31 ms.
        if (int32_t(now - t.due) < 0) continue;
        // Periods missed while nobody pumped give one message, as on Windows.
        t.due = now + t.period;
        // A 100 ms timer due at 1000 and first pumped at 1350 gives this one message and is next
        // due at 1450.
        out = Msg{WM_TIMER, t.id, 0, now};
        return true;
    }
    return false;
}

// An overdue timer gives 0, so the wait ends at once. With no timers the result is UINT32_MAX,
// which leaves the other limits in WaitMessage to decide.
uint32_t Window::MsUntilNextTimer() const {
    uint32_t best = UINT32_MAX;
    const uint32_t now = NowMs();
    for (const Timer& t : timers_) {
        const int32_t left = int32_t(t.due - now);
        best = std::min(best, left <= 0 ? 0u : uint32_t(left));
    }
    return best;
}

// The grab makes the window system pass its own shortcuts to this window, where TranslateOwn drops
// them. The choice is remembered for a window created later.
void Window::BlockSystemKeys(bool block) {
    blockSystemKeys_ = block;
    if (window_) SDL_SetWindowKeyboardGrab(window_, block ? SDL_TRUE : SDL_FALSE);
}

// True means the key is to be swallowed: Ctrl+Esc, Alt+Esc, Alt+Tab and either Windows key. The
// function only judges; TranslateOwn asks it while blocking is on.
bool SystemKeyHook(uint32_t virtualKey, bool control, bool alt) {
    if (virtualKey == VK_ESCAPE && (control || alt)) return true;
    if (virtualKey == VK_TAB && alt) return true;
    return virtualKey == VK_LWIN || virtualKey == VK_RWIN;
}

bool Window::AcceptRemoteMessages(uint32_t windowId) {
    if (!remote_) remote_ = std::make_unique<RemoteInbox>();
    if (remote_->Open(windowId)) return true;
    // The text must be copied before the reset below destroys the inbox that supplied it.
    error_ = remote_->Error();
    remote_.reset();
    return false;
}

// The order is quit signal, remote message, posted messages, posted quit, then translated events.
// Calling this tells the remote sender that its last message was handled, so the caller must
// finish with one message before asking for the next.
bool Window::TakeQueued(Msg& out) {
    if (const int sig = QuitSignal(); sig != 0 && !quitSignalTaken_) {
        quitSignalTaken_ = true;
        // A signal's WM_QUIT carries the signal number in lParam and 0 in wParam; one from
        // PostQuitMessage carries its exit code in wParam and 0 in lParam. quitSignalTaken_ keeps
        // the signal from being reported on every call.
        out = Msg{WM_QUIT, 0, sig, NowMs()};
        return true;
    }
    if (remote_) {
        // Asking for the next message means the previous one was dispatched.
        remote_->AcknowledgeDispatched();
        if (remote_->Receive(out)) return true;
    }
    {
        std::lock_guard<std::mutex> guard(postLock_);
        if (!posted_.empty()) {
            out = posted_.front();
            posted_.pop_front();
            return true;
        }
        if (quitPosted_) {
            quitPosted_ = false;
            // Going through intptr_t keeps the sign, so an exit code of -1 is still -1 when wParam
            // is read back as a signed value.
            out = Msg{WM_QUIT, static_cast<uintptr_t>(static_cast<intptr_t>(quitCode_)), 0, NowMs()};
            return true;
        }
    }
    if (!translated_.empty()) {
        out = translated_.front();
        translated_.pop_front();
        return true;
    }
    return false;
}

bool Window::PeekMessage(Msg& out) {
    if (TakeQueued(out)) return true;
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event ev;
        // Events are taken only until one yields a message; the rest stay in SDL's queue. An event
        // for another window fills that window's queue, and the loop goes on.
        while (SDL_PollEvent(&ev)) {
            Translate(&ev);
            if (TakeQueued(out)) return true;
        }
    }
    // Timers come last: only when nothing else waits.
    return TakeTimer(out);
}

bool Window::WaitMessage(Msg& out, uint32_t timeoutMs) {
    if (PeekMessage(out)) return true;
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    uint32_t start = SDL_GetTicks();
    for (;;) {
        uint32_t spent = SDL_GetTicks() - start;
        // Unsigned subtraction keeps spent right across a wrap of the tick counter. With a timeout
        // of 500, 120 ms spent and a timer due in 30, the wait below is min(380, 30, 100) = 30 ms.
        if (spent >= timeoutMs) return false;
        // Sliced, so a quit signal (which cannot wake SDL) is seen soon.
        const uint32_t wait = std::min({timeoutMs - spent, MsUntilNextTimer(), kQuitSignalSliceMs});
        SDL_Event ev;
        if (!SDL_WaitEventTimeout(&ev, int(std::min<uint32_t>(wait, INT32_MAX)))) {
            // The wait ran out without an SDL event. A full peek is needed here, because a due
            // timer, a quit signal or a remote message may be ready without any event to announce
            // it.
            if (PeekMessage(out)) return true;
            continue;
        }
        Translate(&ev);
        // A wake event translates to nothing, but the post behind it is found here. If nothing is
        // ready, for instance after another window's event, the loop waits for the time that is
        // left.
        if (TakeQueued(out)) return true;
    }
}

// Reports the modifiers as of the last key event, focus gain or Create, in step with the pumped
// messages rather than the live keyboard.
KeyModifiers Window::Modifiers() const {
    KeyModifiers m;
    m.leftShift = (modState_ & KMOD_LSHIFT) != 0;
    m.rightShift = (modState_ & KMOD_RSHIFT) != 0;
    m.leftControl = (modState_ & KMOD_LCTRL) != 0;
    m.rightControl = (modState_ & KMOD_RCTRL) != 0;
    m.leftAlt = (modState_ & KMOD_LALT) != 0;
    m.rightAlt = (modState_ & KMOD_RALT) != 0;
    m.shift = m.leftShift || m.rightShift;
    m.control = m.leftControl || m.rightControl;
    m.alt = m.leftAlt || m.rightAlt;
    m.capsLock = (modState_ & KMOD_CAPS) != 0;
    m.numLock = (modState_ & KMOD_NUM) != 0;
    return m;
}

uint32_t Window::MouseKeyFlags() const {
    uint32_t f = buttons_;
    if (modState_ & KMOD_SHIFT) f |= MK_SHIFT;
    if (modState_ & KMOD_CTRL) f |= MK_CONTROL;
    return f;
}

void Window::Translate(const void* sdlEvent) {
    const SDL_Event& ev = *static_cast<const SDL_Event*>(sdlEvent);
    const uint32_t ourId = window_ ? SDL_GetWindowID(window_) : 0;
    const uint32_t id = EventWindowId(ev);
    // Events that name no window, and all events once this window is gone, skip the routing and
    // are handled by the window that pumps.
    if (id != 0 && ourId != 0 && id != ourId) {
        // Another window's event goes to that window's queue; one of a window
        // already gone is dropped.
        if (Window* other = WindowOfId(id)) {
            other->TranslateOwn(sdlEvent);
        } else if (ev.type == SDL_DROPFILE || ev.type == SDL_DROPTEXT) {
            // SDL hands the dropped string over to whoever takes the event, so it must be freed
            // even when no window wants it.
            SDL_free(ev.drop.file);
        }
        return;
    }
    TranslateOwn(sdlEvent);
}

void Window::TranslateOwn(const void* sdlEvent) {
    const SDL_Event& ev = *static_cast<const SDL_Event*>(sdlEvent);

    if (ev.type == WakeEventType()) return;  // a post from another thread woke us
    switch (ev.type) {
        case SDL_DROPBEGIN:
            dropOpen_ = true;
            // Clears what an unfinished drop may have left, so its files don't join this one.
            dropping_.clear();
            break;
        case SDL_DROPFILE: {
            // The path is copied before SDL's string is freed on the next line.
            if (ev.drop.file) dropping_.emplace_back(ev.drop.file);
            SDL_free(ev.drop.file);
            // Without a begin (older desktops) each file is a drop of its own.
            if (!dropOpen_) {
                drops_.push_back(std::move(dropping_));
                dropping_.clear();
                Enqueue(WM_DROPFILES, 0, 0);
            }
            break;
        }
        case SDL_DROPTEXT: SDL_free(ev.drop.file); break;
        case SDL_DROPCOMPLETE:
            // A drop that brought no files ends silently, so each WM_DROPFILES has an entry in
            // drops_.
            if (dropOpen_ && !dropping_.empty()) {
                drops_.push_back(std::move(dropping_));
                Enqueue(WM_DROPFILES, 0, 0);
            }
            dropping_.clear();
            dropOpen_ = false;
            break;

        case SDL_QUIT:
            // A quit asked by the system (not a signal: those are ours): ask
            // the game, as the close button does. A second one insists.
            if (++quitRequests_ >= 2) {
                Enqueue(WM_QUIT, 0, 0);
            } else {
                Enqueue(WM_CLOSE, 0, 0);
            }
            break;

        case SDL_WINDOWEVENT: {
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_EXPOSED: Enqueue(WM_PAINT, 0, 0); break;
                case SDL_WINDOWEVENT_MOVED:
                    Enqueue(WM_MOVE, 0, MAKELPARAM(ev.window.data1, ev.window.data2));
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    bool maximized = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED);
                    Enqueue(WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                            MAKELPARAM(ev.window.data1, ev.window.data2));
                    break;
                }
                case SDL_WINDOWEVENT_MINIMIZED: Enqueue(WM_SIZE, SIZE_MINIMIZED, 0); break;
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED: {
                    // These two events carry no size of their own, so the current one is asked
                    // for.
                    int w = 0, h = 0;
                    GetClientSize(&w, &h);
                    Enqueue(WM_SIZE,
                            ev.window.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                            MAKELPARAM(w, h));
                    break;
                }
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    active_ = true;
                    // Modifiers may have been pressed or released while another window had the
                    // focus, and those key events did not come here.
                    modState_ = uint16_t(SDL_GetModState());
                    Enqueue(WM_ACTIVATE, WA_ACTIVE, 0);
                    Enqueue(WM_SETFOCUS, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    active_ = false;
                    // A button released after the focus is lost may not be reported here; clearing
                    // the set keeps it from showing as held in later mouse messages.
                    buttons_ = 0;
                    Enqueue(WM_ACTIVATE, WA_INACTIVE, 0);
                    Enqueue(WM_KILLFOCUS, 0, 0);
                    break;
                case SDL_WINDOWEVENT_CLOSE: Enqueue(WM_CLOSE, 0, 0); break;
                default: break;
            }
            break;
        }

        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& ks = ev.key.keysym;
            modState_ = ks.mod;
            bool down = ev.type == SDL_KEYDOWN;
            VirtualKey key = TranslateKey(ks.sym, ks.scancode, false, (ks.mod & KMOD_NUM) != 0);
            // A key with no virtual-key code gives no message, though modState_ has already been
            // updated from it.
            if (key.vk == 0) break;
            bool alt = (ks.mod & KMOD_ALT) != 0;
            bool ctrl = (ks.mod & KMOD_CTRL) != 0;
            // Releases are swallowed as well as presses, so the game doesn't see half of a blocked
            // key.
            if (blockSystemKeys_ && SystemKeyHook(key.vk, ctrl, alt)) break;
            bool shift = (ks.mod & KMOD_SHIFT) != 0;
            // Alt combinations and F10 are system keys; the Alt key itself too
            // (its release no longer carries the Alt flag).
            bool sys = (alt && !ctrl) || (key.vk == VK_MENU && !ctrl) || (key.vk == VK_F10 && !ctrl);
            bool context = alt && !ctrl;
            // A press counts as already down only when it is an auto-repeat; a released key was
            // down by definition.
            bool wasDown = down ? ev.key.repeat != 0 : true;
            intptr_t lParam = MakeKeyLParam(1, key.scanCode, key.extended, context, wasDown, !down);
            uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            Enqueue(message, key.vk, lParam);
            if (down) {
                // Only control characters are made here. Printable text arrives separately as
                // SDL_TEXTINPUT, and queuing it here too would double it.
                uint32_t ch = ControlCharForKey(key.vk, shift, ctrl, alt);
                if (ch != 0) Enqueue(WM_CHAR, ch, lParam);
            }
            break;
        }

        case SDL_TEXTINPUT: {
            // Text typed with the right Alt alone is AltGr text, not an Alt command.
            bool alt = (modState_ & KMOD_LALT) != 0;
            bool ctrl = (modState_ & KMOD_CTRL) != 0;
            // strnlen keeps the read inside SDL's fixed text buffer.
            std::string gbk = Utf8ToGbk(std::string(ev.text.text, strnlen(ev.text.text, sizeof(ev.text.text))));
            // Ctrl+letter already gave its control character from the key-down.
            if (ctrl && !alt && gbk.size() == 1 && static_cast<unsigned char>(gbk[0]) < 0x80) break;
            uint32_t charMsg = (alt && !ctrl) ? WM_SYSCHAR : WM_CHAR;
            for (size_t i = 0; i < gbk.size(); ++i) {
                unsigned char c = static_cast<unsigned char>(gbk[i]);
                // A lead byte with nothing after it is not treated as a pair; it falls through and
                // goes out alone as WM_CHAR.
                if (IsGbkLead(c) && i + 1 < gbk.size()) {
                    unsigned char t = static_cast<unsigned char>(gbk[i + 1]);
                    if (imeChar_) {
                        // The character 中 is D6 D0 in GBK: here it is one message with 0xD6D0, in
                        // the other branch two WM_CHAR messages, 0xD6 and then 0xD0.
                        Enqueue(WM_IME_CHAR, (uintptr_t(c) << 8) | t, 1);
                    } else {
                        Enqueue(WM_CHAR, c, 1);
                        Enqueue(WM_CHAR, t, 1);
                    }
                    // Steps over the trail byte, which can lie in the ASCII range and would
                    // otherwise be sent again as a letter.
                    ++i;
                    continue;
                }
                Enqueue(c < 0x80 ? charMsg : WM_CHAR, c, 1);
            }
            break;
        }

        case SDL_TEXTEDITING: {
            // SDL reports an empty text when composition ends. Going from empty to "ni" queues
            // start and composition, a further letter queues composition alone, and back to empty
            // queues the end.
            bool composing = ev.edit.text[0] != 0;
            if (composing && !composing_) Enqueue(WM_IME_STARTCOMPOSITION, 0, 0);
            if (composing) Enqueue(WM_IME_COMPOSITION, 0, 0);
            if (!composing && composing_) Enqueue(WM_IME_ENDCOMPOSITION, 0, 0);
            composing_ = composing;
            break;
        }

        case SDL_KEYMAPCHANGED:
            // The same charset and locale are sent whatever the new layout is.
            Enqueue(WM_INPUTLANGCHANGE, kGb2312Charset, kChineseLocale);
            break;

        case SDL_MOUSEMOTION:
            mouseX_ = ev.motion.x;
            mouseY_ = ev.motion.y;
            Enqueue(WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(mouseX_, mouseY_));
            break;

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            // SDL counts quick presses on and on, so even counts are the doubles: four fast clicks
            // give down, double, down, double. A double click thus replaces the second press
            // message, as on Windows.
            bool dbl = down && ev.button.clicks >= 2 && ev.button.clicks % 2 == 0;
            uint32_t flag = 0, msgDown = 0, msgUp = 0, msgDbl = 0;
            uint32_t xbutton = 0;
            switch (ev.button.button) {
                case SDL_BUTTON_LEFT:
                    flag = MK_LBUTTON, msgDown = WM_LBUTTONDOWN, msgUp = WM_LBUTTONUP, msgDbl = WM_LBUTTONDBLCLK;
                    break;
                case SDL_BUTTON_RIGHT:
                    flag = MK_RBUTTON, msgDown = WM_RBUTTONDOWN, msgUp = WM_RBUTTONUP, msgDbl = WM_RBUTTONDBLCLK;
                    break;
                case SDL_BUTTON_MIDDLE:
                    flag = MK_MBUTTON, msgDown = WM_MBUTTONDOWN, msgUp = WM_MBUTTONUP, msgDbl = WM_MBUTTONDBLCLK;
                    break;
                case SDL_BUTTON_X1:
                    flag = MK_XBUTTON1, msgDown = WM_XBUTTONDOWN, msgUp = WM_XBUTTONUP, msgDbl = WM_XBUTTONDBLCLK;
                    xbutton = 1;
                    break;
                case SDL_BUTTON_X2:
                    flag = MK_XBUTTON2, msgDown = WM_XBUTTONDOWN, msgUp = WM_XBUTTONUP, msgDbl = WM_XBUTTONDBLCLK;
                    xbutton = 2;
                    break;
                // Buttons beyond the second extra one give no message and change neither the held
                // buttons nor the stored position.
                default: return;
            }
            // The flags of a press include its own button; those of a release do not.
            if (down) {
                buttons_ |= flag;
            } else {
                buttons_ &= ~flag;
            }
            mouseX_ = ev.button.x;
            mouseY_ = ev.button.y;
            uint32_t message = down ? (dbl ? msgDbl : msgDown) : msgUp;
            // The low word holds the key and button flags; the high word is 1 or 2 for the extra
            // buttons, which share their messages, and 0 for the others.
            Enqueue(message, MAKEWPARAM(int(MouseKeyFlags()), int(xbutton)), MAKELPARAM(mouseX_, mouseY_));
            break;
        }

        case SDL_MOUSEWHEEL: {
            int dy = ev.wheel.y, dx = ev.wheel.x;
            // With reversed ("natural") scrolling SDL gives negated amounts; negating them again
            // restores the wheel's own direction.
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dy = -dy;
                dx = -dx;
            }
            // Positions are client coordinates (Windows gives screen ones here);
            // the game reads only the delta.
            if (dy != 0) {
                // One notch towards the user, dy = -1, gives -120, stored as 0xFF88 in the high
                // word, so the reader must take that word as signed. When an event has both
                // directions, only the vertical one is sent.
                Enqueue(WM_MOUSEWHEEL, MAKEWPARAM(int(MouseKeyFlags()), dy * WHEEL_DELTA),
                        MAKELPARAM(mouseX_, mouseY_));
            } else if (dx != 0) {
                Enqueue(WM_MOUSEHWHEEL, MAKEWPARAM(int(MouseKeyFlags()), dx * WHEEL_DELTA),
                        MAKELPARAM(mouseX_, mouseY_));
            }
            break;
        }

        default: break;
    }
}

// Keeps a display count as Windows does, shared by the whole process: the cursor shows while it is
// 0 or more. Two hides bring it to -2, and two shows are needed to see the cursor again. Before
// video starts only the count changes.
int ShowCursor(bool show) {
    static int count = 0;
    count += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return count;
}

}  // namespace platform
