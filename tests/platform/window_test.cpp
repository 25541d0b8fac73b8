/*
 * Pushes hand-made SDL events at platform::Window and checks the Windows-style messages its pump
 * returns, down to the bits packed in wParam and lParam. In the fixture tests a helper queues an
 * event, Drain pumps until the window has nothing more to give, and ExpectMessages compares the
 * sequence. SDL's event queue belongs to the whole process, so start-up messages are drained
 * before a test pushes its own events. Tests about several windows, a failed OpenGL start or real
 * X server clicks make their own windows, the last in a child process.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/quit_signals.h"
#include "platform/window.h"

namespace {

using platform::Msg;

// Fixture with one hidden 320 x 240 window. Its helpers only queue events, and nothing is
// translated until the pump runs, so a test can line up several events and check the order in
// which their messages come out.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so the tests can count on an open
        // window.
        ASSERT_TRUE(window.Create("test", 0, 0, 320, 240, platform::kWindowHidden)) << window.Error();
        Drain();  // whatever SDL reports about the new window
    }

    // Pumps until PeekMessage reports nothing left, which also moves SDL's pending events through
    // the translation. Messages come back in delivery order, and a second call straight after
    // returns only what has arrived since.
    std::vector<Msg> Drain() {
        std::vector<Msg> out;
        Msg m;
        while (window.PeekMessage(m)) out.push_back(m);
        return out;
    }

    // The modifier state travels inside the event: pushing a key event does not change SDL's own
    // keyboard state, so a test for Ctrl or Alt has to pass mod itself. A nonzero repeat marks an
    // auto-repeated press.
    void Key(bool down, SDL_Keycode sym, SDL_Scancode scan, uint16_t mod = 0, uint8_t repeat = 0) {
        // Zeroing leaves windowID at 0, which names no SDL window; the tests rely on the fixture's
        // window taking such events.
        SDL_Event ev{};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.key.repeat = repeat;
        ev.key.keysym.sym = sym;
        ev.key.keysym.scancode = scan;
        ev.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }

    void Text(const char8_t* utf8) {
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        // Copies at most one byte less than the array holds; the event was zeroed, so the text
        // stays terminated even when the input is cut.
        std::strncpy(ev.text.text, reinterpret_cast<const char*>(utf8), sizeof(ev.text.text) - 1);
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }

    // The clicks count is what tells a double click from a single one: 2 on a press stands for the
    // second click, as SDL would report it.
    void Button(bool down, uint8_t button, int x, int y, uint8_t clicks = 1) {
        SDL_Event ev{};
        ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev.button.button = button;
        ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = clicks;
        ev.button.x = x;
        ev.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }

    // An id of 0 reaches the fixture's window, while an id that belongs to no window lets a test
    // check that the event is ignored.
    void WindowEvent(uint8_t event, int data1 = 0, int data2 = 0, uint32_t id = 0) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = event;
        ev.window.windowID = id;
        ev.window.data1 = data1;
        ev.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }

    platform::Window window;
};

// The part of a message compared in bulk. lParam is left out, so tests that care about positions
// or key bits check it on the drained messages afterwards.
struct Expected {
    uint32_t message;
    uintptr_t wParam;
};

void ExpectMessages(const std::vector<Msg>& got, const std::vector<Expected>& want) {
    // Ends the comparison when the counts differ, which keeps the loop below from indexing past
    // the end of the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].message, want[i].message) << "message " << i;
        EXPECT_EQ(got[i].wParam, want[i].wParam) << "message " << i;
    }
}

// The lParam follows the Windows layout: repeat count in bits 0-15, scan code in 16-23, extended
// flag in 24, previous state in 30, release in 31. For A, scan code 0x1E gives 0x001E0001; a
// repeat adds bit 30 for 0x401E0001, and the release adds bit 31 as well for 0xC01E0001. The left
// arrow is 0x4B with bit 24 set, hence 0x014B0001.
TEST_F(WindowTest, KeyDownRepeatAndUpCarryWindowsLParam) {
    Key(true, SDLK_a, SDL_SCANCODE_A);
    Key(true, SDLK_a, SDL_SCANCODE_A, 0, 1);
    Key(false, SDLK_a, SDL_SCANCODE_A);
    Key(true, SDLK_LEFT, SDL_SCANCODE_LEFT);
    std::vector<Msg> got = Drain();
    ExpectMessages(got, {{WM_KEYDOWN, 'A'}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_LEFT}});
    EXPECT_EQ(uint32_t(got[0].lParam), 0x001E0001u);
    EXPECT_EQ(uint32_t(got[1].lParam), 0x401E0001u);  // previous state: down
    EXPECT_EQ(uint32_t(got[2].lParam), 0xC01E0001u);  // released
    EXPECT_EQ(uint32_t(got[3].lParam), 0x014B0001u);  // extended key
}

// A two-byte GBK character arrives as two WM_CHAR messages, lead byte first: 中 is D6 D0, then the
// ASCII letter follows as the single byte 0x61.
TEST_F(WindowTest, TextInputBecomesGbkCharacterBytes) {
    Text(u8"中a");
    std::vector<Msg> got = Drain();
    ExpectMessages(got, {{WM_CHAR, 0xD6}, {WM_CHAR, 0xD0}, {WM_CHAR, 0x61}});
}

// In this mode a two-byte character is one message with the lead byte in the high half, D6 and D0
// making 0xD6D0. ASCII still comes as WM_CHAR, so a receiver has to handle both kinds.
TEST_F(WindowTest, TextInputAsImeCharMessages) {
    window.SetImeCharMessages(true);
    Text(u8"中a文");
    ExpectMessages(Drain(), {{WM_IME_CHAR, 0xD6D0}, {WM_CHAR, 0x61}, {WM_IME_CHAR, 0xCEC4}});
}

// The replacement is made per character and not per byte: the emoji takes four bytes in UTF-8 yet
// gives a single question mark, and the text after it goes on unharmed.
TEST_F(WindowTest, CharacterOutsideGbkBecomesOneQuestionMark) {
    Text(u8"a\U0001F600b");
    ExpectMessages(Drain(), {{WM_CHAR, 'a'}, {WM_CHAR, '?'}, {WM_CHAR, 'b'}});
}

// These characters come from the key press itself, directly after its WM_KEYDOWN, with no text
// event needed. Ctrl with a letter gives the letter's place in the alphabet, so Ctrl+C is 3.
TEST_F(WindowTest, ControlKeysMakeCharactersAsWindowsDoes) {
    Key(true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
    Text(u8"c");  // an input method may still send the letter: not a second character
    Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN);
    Key(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    Key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    Key(true, SDLK_TAB, SDL_SCANCODE_TAB);
    ExpectMessages(Drain(), {{WM_KEYDOWN, 'C'},
                             {WM_CHAR, 3},
                             {WM_KEYDOWN, VK_RETURN},
                             {WM_CHAR, 13},
                             {WM_KEYDOWN, VK_ESCAPE},
                             {WM_CHAR, 27},
                             {WM_KEYDOWN, VK_BACK},
                             {WM_CHAR, 8},
                             {WM_KEYDOWN, VK_TAB},
                             {WM_CHAR, 9}});
}

// Alt's own press and release are system messages too, even though the release arrives with no
// modifier left in the event. F10 is a system key without Alt, so its message type alone does not
// tell whether Alt was held.
TEST_F(WindowTest, AltCombinationsAreSystemKeys) {
    Key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    Key(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    Key(false, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    Key(false, SDLK_LALT, SDL_SCANCODE_LALT, 0);
    Key(true, SDLK_F10, SDL_SCANCODE_F10);
    std::vector<Msg> got = Drain();
    ExpectMessages(got, {{WM_SYSKEYDOWN, VK_MENU},
                         {WM_SYSKEYDOWN, VK_F4},
                         {WM_SYSKEYUP, VK_F4},
                         {WM_SYSKEYUP, VK_MENU},
                         {WM_SYSKEYDOWN, VK_F10}});
    // Bit 29 makes that difference: set for F4 pressed under Alt, clear for F10 pressed alone.
    EXPECT_NE(got[1].lParam & (1 << 29), 0);  // Alt context bit
    EXPECT_EQ(got[4].lParam & (1 << 29), 0);
}

// Left Alt turns the text that follows into WM_SYSCHAR. With right Alt the key press is still a
// system key, but its text is an ordinary WM_CHAR, since AltGr is how many layouts type characters
// such as @.
TEST_F(WindowTest, AltTextIsSystemCharacterButAltGrTextIsNot) {
    Key(true, SDLK_a, SDL_SCANCODE_A, KMOD_LALT);
    Text(u8"a");
    Key(true, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT);
    Text(u8"@");
    ExpectMessages(Drain(), {{WM_SYSKEYDOWN, 'A'}, {WM_SYSCHAR, 'a'}, {WM_SYSKEYDOWN, 'Q'}, {WM_CHAR, '@'}});
}

// The flags in wParam describe the state after the event: a pressed button is already included and
// a released one is already gone. Releasing left while right is held therefore gives MK_RBUTTON
// alone. The events name only their own button, so the held set has to be carried from one message
// to the next.
TEST_F(WindowTest, MouseMessagesPackPositionAndKeyFlags) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 20;
    SDL_PushEvent(&motion);
    Button(true, SDL_BUTTON_LEFT, 11, 21);
    Button(true, SDL_BUTTON_RIGHT, 12, 22);
    Button(false, SDL_BUTTON_LEFT, 13, 23);
    Button(false, SDL_BUTTON_RIGHT, 14, 24);
    Key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    Button(true, SDL_BUTTON_LEFT, 15, 25, 1);
    Button(false, SDL_BUTTON_LEFT, 15, 25, 1);
    Button(true, SDL_BUTTON_LEFT, 15, 25, 2);
    // Left has not been released since the double click and Shift has not been released at all, so
    // both still show beside the middle button.
    Button(true, SDL_BUTTON_MIDDLE, 1, 2);
    std::vector<Msg> got = Drain();
    ExpectMessages(got, {{WM_MOUSEMOVE, 0},
                         {WM_LBUTTONDOWN, MK_LBUTTON},
                         {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
                         {WM_LBUTTONUP, MK_RBUTTON},
                         {WM_RBUTTONUP, 0},
                         {WM_KEYDOWN, VK_SHIFT},
                         {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT},
                         {WM_LBUTTONUP, MK_SHIFT},
                         {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_SHIFT},
                         {WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON | MK_SHIFT}});
    EXPECT_EQ(got[0].lParam, MAKELPARAM(10, 20));
    // The same packing written out by hand, y in the high word and x in the low: 21 * 65536 + 11 =
    // 1376267. It checks the layout without leaning on MAKELPARAM.
    EXPECT_EQ(got[1].lParam, intptr_t(21 << 16 | 11));
    EXPECT_EQ(got[4].lParam, MAKELPARAM(14, 24));
    EXPECT_EQ(got[8].lParam, MAKELPARAM(15, 25));
    int x = 0, y = 0;
    // The cursor position follows the latest mouse event, here the middle press at (1, 2), and not
    // the real pointer.
    window.GetCursorPos(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

TEST_F(WindowTest, WheelDeltaIsMultipleOf120InHighWord) {
    struct Case {
        int y;
        uint32_t direction;
        int delta;
    };
    // One notch is 120, so y = -2 gives -240. A flipped wheel reports the opposite sign, which the
    // window undoes: y = 1 becomes -120.
    const Case cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 120},
                          {-2, SDL_MOUSEWHEEL_NORMAL, -240},
                          {1, SDL_MOUSEWHEEL_FLIPPED, -120}};
    for (const Case& c : cases) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEWHEEL;
        ev.wheel.y = c.y;
        ev.wheel.direction = c.direction;
        SDL_PushEvent(&ev);
        std::vector<Msg> got = Drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, WM_MOUSEWHEEL);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[0].wParam), c.delta);
        // The low word holds held keys and buttons; with none held it must be 0, which also shows
        // that a negative delta does not spill into it.
        EXPECT_EQ(GET_KEYSTATE_WPARAM(got[0].wParam), 0u);
    }
}

TEST_F(WindowTest, PostedMessagesComeFirstAndQuitCarriesItsCode) {
    // Queued before the posts but expected last, because posted messages overtake input.
    Key(true, SDLK_b, SDL_SCANCODE_B);
    window.PostMessage(WM_USER + 10, 7, 8);
    // Quit is held back until the posted messages are through, even one posted after it, but it
    // still precedes input. That is why WM_QUIT comes third here, after 0x7400 and before the B
    // key.
    window.PostQuitMessage(3);
    window.PostMessage(0x7400, 1, 2);
    std::vector<Msg> got = Drain();
    ExpectMessages(got, {{WM_USER + 10, 7}, {0x7400, 1}, {WM_QUIT, 3}, {WM_KEYDOWN, 'B'}});
    EXPECT_EQ(got[0].lParam, 8);
    EXPECT_EQ(got[1].lParam, 2);
}

// A close event and the first SDL_QUIT both become WM_CLOSE, and a further SDL_QUIT becomes
// WM_QUIT. The window thus has to remember, across pumps, that it has already asked once.
TEST_F(WindowTest, CloseAndQuitEventsAskTheGame) {
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The window stays: closing is the game's decision.
    ExpectMessages(Drain(), {{WM_CLOSE, 0}, {WM_CLOSE, 0}});
    EXPECT_TRUE(window.IsOpen());
    // A second signal insists.
    SDL_PushEvent(&quit);
    ExpectMessages(Drain(), {{WM_QUIT, 0}});
}

// Quit signals end the program without the question: every window's pump
// hands on WM_QUIT once, naming the signal; the close button still asks.
TEST_F(WindowTest, QuitSignalsEndAtOnce) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        // The signal is recorded for the whole process, so the previous round's one has to be
        // cleared before new windows are made, or they would report it as well.
        platform::ResetQuitSignalForTests();
        platform::Window one, other;  // each hands the signal on once
        ASSERT_TRUE(one.Create("one", 0, 0, 64, 64, platform::kWindowHidden)) << one.Error();
        ASSERT_TRUE(other.Create("other", 0, 0, 64, 64, platform::kWindowHidden)) << other.Error();
        Msg m;
        // Empties the creation messages so that the later count of exactly one message is the
        // signal's alone.
        while (one.PeekMessage(m)) {
        }
        // The struct keyword is required, because sigaction is also the name of the function
        // called below.
        struct sigaction current {};
        sigaction(sig, nullptr, &current);
        // Checked before raise, since the default action of these three signals would end the test
        // program itself, and an ignored signal would never reach the pump.
        ASSERT_NE(current.sa_handler, SIG_DFL);
        ASSERT_NE(current.sa_handler, SIG_IGN);
        // raise returns only after the handler has run in this thread, so the pump can be asked at
        // once without waiting.
        raise(sig);
        std::vector<Msg> got;
        while (one.PeekMessage(m)) got.push_back(m);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, uint32_t(WM_QUIT));
        EXPECT_EQ(got[0].wParam, 0u);
        // The signal number travels in lParam, while wParam stays 0 as the exit code.
        EXPECT_EQ(got[0].lParam, sig);
        EXPECT_FALSE(one.PeekMessage(m)) << "once per window";
        // Another window's waiting pump hands it on as well.
        ASSERT_TRUE(other.WaitMessage(m, 5000));
        EXPECT_EQ(m.message, uint32_t(WM_QUIT));
        EXPECT_EQ(m.lParam, sig);
    }
    // The fixture's window has not pumped since the signals were raised; without this reset its
    // next drain would bring WM_QUIT beside the WM_CLOSE expected below.
    platform::ResetQuitSignalForTests();
    // The close button still only asks.
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    ExpectMessages(Drain(), {{WM_CLOSE, 0}});
    EXPECT_TRUE(window.IsOpen());
}

// Focus changes give two messages each, activation and keyboard focus, so seven events make eight
// messages: the last event names a different window and gives none.
TEST_F(WindowTest, WindowEventsBecomeActivationSizeMovePaint) {
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    WindowEvent(SDL_WINDOWEVENT_MOVED, 30, 40);
    WindowEvent(SDL_WINDOWEVENT_EXPOSED);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0, 0x7777);  // another window's
    std::vector<Msg> got = Drain();
    ExpectMessages(got, {{WM_ACTIVATE, WA_ACTIVE},
                         {WM_SETFOCUS, 0},
                         {WM_SIZE, SIZE_RESTORED},
                         {WM_MOVE, 0},
                         {WM_PAINT, 0},
                         {WM_SIZE, SIZE_MINIMIZED},
                         {WM_ACTIVATE, WA_INACTIVE},
                         {WM_KILLFOCUS, 0}});
    // Index 2 is the resize, as the gain of focus took the first two places. Width and x go in the
    // low word, height and y in the high.
    EXPECT_EQ(got[2].lParam, MAKELPARAM(800, 600));
    EXPECT_EQ(got[3].lParam, MAKELPARAM(30, 40));
    EXPECT_FALSE(window.IsActive());
}

// The narrow literal must come back unchanged, while the u8 literal checks that SDL, which takes
// its titles in UTF-8, was given the converted text.
TEST_F(WindowTest, TitleIsGbk) {
    window.SetTitle("测试窗口");
    EXPECT_EQ(window.TitleGbk(), std::string("测试窗口"));
    EXPECT_EQ(std::string(SDL_GetWindowTitle(static_cast<SDL_Window*>(window.NativeHandle()))),
              std::string(reinterpret_cast<const char*>(u8"测试窗口")));
}

TEST(WindowCreate, OpenGlRequestWithoutOpenGlGivesAPlainWindow) {
    // Point SDL at GL libraries that do not exist, so the GL window fails.
    setenv("SDL_VIDEO_GL_DRIVER", "/nonexistent/libGL.so.1", 1);
    // Set as well because SDL may reach OpenGL through EGL instead, and that way has to fail too.
    setenv("SDL_VIDEO_EGL_DRIVER", "/nonexistent/libEGL.so.1", 1);
    platform::Window window;
    bool made = window.Create("gl", platform::kWindowCentered, platform::kWindowCentered, 200, 100,
                              platform::kWindowOpenGL | platform::kWindowHidden | platform::kWindowResizable);
    // Both variables are removed before the first assertion, so that a failure cannot leave them
    // set for the tests that run afterwards.
    unsetenv("SDL_VIDEO_GL_DRIVER");
    unsetenv("SDL_VIDEO_EGL_DRIVER");
    ASSERT_TRUE(made) << window.Error();
    EXPECT_NE(window.NativeHandle(), nullptr);
    uint32_t sdlFlags = SDL_GetWindowFlags(static_cast<SDL_Window*>(window.NativeHandle()));
    EXPECT_EQ(sdlFlags & SDL_WINDOW_OPENGL, 0u);
    // The window's own flags must agree with SDL's about the missing OpenGL, so callers can test
    // Flags() to learn what they got. The other requested flags survive the fallback, as the
    // resizable check shows.
    EXPECT_EQ(window.Flags() & platform::kWindowOpenGL, 0u);
    EXPECT_FALSE(window.Error().empty());  // says why there is no GL
    EXPECT_NE(sdlFlags & SDL_WINDOW_RESIZABLE, 0u);
    platform::Msg m;
    ASSERT_TRUE(window.PeekMessage(m));
    EXPECT_EQ(m.message, WM_CREATE);
}

// The first non-empty text opens the composition and also reports it, so it makes two messages;
// the next one only updates, and an empty text ends it. One event variable can be reused because
// SDL_PushEvent copies the event.
TEST_F(WindowTest, InputMethodCompositionAndLanguage) {
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    std::strcpy(edit.edit.text, "zhong");
    SDL_PushEvent(&edit);
    std::strcpy(edit.edit.text, "zhongw");
    SDL_PushEvent(&edit);
    edit.edit.text[0] = 0;
    SDL_PushEvent(&edit);
    SDL_Event keymap{};
    keymap.type = SDL_KEYMAPCHANGED;
    SDL_PushEvent(&keymap);
    std::vector<Msg> got = Drain();
    ExpectMessages(got, {{WM_IME_STARTCOMPOSITION, 0},
                         {WM_IME_COMPOSITION, 0},
                         {WM_IME_COMPOSITION, 0},
                         {WM_IME_ENDCOMPOSITION, 0},
                         {WM_INPUTLANGCHANGE, 134}});
}

TEST_F(WindowTest, WaitMessageWakesForAnEventOrTimesOut) {
    Msg m;
    uint32_t t0 = SDL_GetTicks();
    EXPECT_FALSE(window.WaitMessage(m, 60));
    // Allows 10 ms less than the 60 asked for, to leave room for coarse timers, but still proves
    // that the call waited.
    EXPECT_GE(SDL_GetTicks() - t0, 50u);
    std::thread pusher([] {
        SDL_Delay(20);
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = SDLK_x;
        ev.key.keysym.scancode = SDL_SCANCODE_X;
        SDL_PushEvent(&ev);
    });
    bool got = window.WaitMessage(m, 5000);
    // Joined before the assertion: leaving the test with a joinable std::thread would terminate
    // the program.
    pusher.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, uintptr_t('X'));
}

// Worker threads post while the main thread pumps: nothing is lost or
// duplicated, each thread's messages keep their order, and a waiting pump
// wakes for a post instead of sleeping out its time-out.
TEST_F(WindowTest, PostsFromFourThreadsWhileThePumpRuns) {
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                // wParam names the sending thread and lParam its running number, which is enough
                // for the receiver to check each sender's order separately.
                window.PostMessage(WM_USER + 1, uintptr_t(t), intptr_t(i));
                // Gives way now and then, at i = 0, 256, 512 and so on, to mix the senders' posts
                // more.
                if (i % 256 == 0) std::this_thread::yield();
            }
        });
    std::vector<int> next(kThreads, 0);
    int received = 0;
    const uint32_t start = SDL_GetTicks();
    // The 20 second limit turns a lost message into a failed count instead of an endless loop.
    while (received < kThreads * kEach && SDL_GetTicks() - start < 20000) {
        Msg m;
        if (!window.WaitMessage(m, 1000)) continue;
        if (m.message != WM_USER + 1) continue;  // whatever SDL reports meanwhile
        // Guards the index into next, which has one entry per sender.
        ASSERT_LT(m.wParam, uintptr_t(kThreads));
        EXPECT_EQ(m.lParam, next[m.wParam]) << "thread " << m.wParam;
        // Set from the number received and not just counted up, so one gap is reported once and
        // does not fail every later message of that thread.
        next[m.wParam] = int(m.lParam) + 1;
        ++received;
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(received, kThreads * kEach);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);

    // A post from another thread ends a long wait at once.
    std::thread late([this] {
        // The delay gives the main thread time to be asleep in WaitMessage when the post is made.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window.PostMessage(WM_USER + 2, 7, 8);
    });
    Msg m;
    const uint32_t waitStart = SDL_GetTicks();
    ASSERT_TRUE(window.WaitMessage(m, 10000));
    late.join();
    EXPECT_EQ(m.message, WM_USER + 2);
    // Half the time-out: a wait that slept its full 10 seconds and only then found the message
    // would fail here.
    EXPECT_LT(SDL_GetTicks() - waitStart, 5000u);
    std::thread quitter([this] { window.PostQuitMessage(3); });
    quitter.join();
    ASSERT_TRUE(window.WaitMessage(m, 10000));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

// The system key combinations are swallowed while blocked; Alt+F4 and
// everything else pass, and allowing them again lets them through.
TEST_F(WindowTest, BlockedSystemKeysAreSwallowed) {
    // One key combination, the virtual key it should produce, and whether blocking should swallow
    // it.
    struct Case { SDL_Keycode sym; SDL_Scancode scan; uint16_t mod; uint32_t vk; bool swallowed; };
    const Case cases[] = {
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LCTRL, VK_ESCAPE, true},
        {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LALT, VK_TAB, true},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LALT, VK_ESCAPE, true},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, 0, VK_LWIN, true},
        {SDLK_RGUI, SDL_SCANCODE_RGUI, 0, VK_RWIN, true},
        {SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, VK_F4, false},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, VK_ESCAPE, false},
        {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LCTRL, VK_TAB, false},
        {SDLK_a, SDL_SCANCODE_A, KMOD_LALT, 'A', false},
    };
    for (bool block : {true, false}) {
        window.BlockSystemKeys(block);
        EXPECT_EQ(window.SystemKeysBlocked(), block);
        for (const Case& c : cases) {
            const bool ctrl = (c.mod & KMOD_CTRL) != 0, alt = (c.mod & KMOD_ALT) != 0;
            // The hook judges only the combination, so its answer is expected to be the same in
            // both rounds; whether blocking is on matters only to the messages checked below.
            EXPECT_EQ(platform::SystemKeyHook(c.vk, ctrl, alt), c.swallowed) << c.vk;
            Key(true, c.sym, c.scan, c.mod);
            Key(false, c.sym, c.scan, c.mod);
            // Counts key messages of this virtual key alone, because a press such as Escape may
            // also bring a WM_CHAR. A key let through gives 2, its press and its release; a
            // swallowed one gives 0, so no release arrives without its press.
            int keyMessages = 0;
            for (const Msg& m : Drain())
                keyMessages += (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN ||
                                m.message == WM_SYSKEYUP) &&
                               m.wParam == c.vk;
            EXPECT_EQ(keyMessages, block && c.swallowed ? 0 : 2) << "vk " << c.vk << " blocked " << block;
        }
    }
}

TEST_F(WindowTest, SizeAndHandle) {
    int w = 0, h = 0;
    window.GetClientSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_NE(window.NativeHandle(), nullptr);
    // Destroying clears the native handle and leaves no message behind.
    window.Destroy();
    EXPECT_EQ(window.NativeHandle(), nullptr);
    Msg m;
    EXPECT_FALSE(window.PeekMessage(m));
    window.PostMessage(WM_USER, 1, 1);  // the queue works without a window
    ASSERT_TRUE(window.PeekMessage(m));
    EXPECT_EQ(m.message, WM_USER);
}

}  // namespace

// Two windows share SDL's one queue: whichever pumps, each event lands in
// the queue of the window it names, and only there.
TEST(WindowRouting, EachEventReachesOnlyItsOwnWindowsQueue) {
    platform::Window a, b;
    ASSERT_TRUE(a.Create("a", 0, 0, 200, 100, platform::kWindowHidden)) << a.Error();
    ASSERT_TRUE(b.Create("b", 0, 0, 200, 100, platform::kWindowHidden)) << b.Error();
    // Does the work of the fixture's Drain for a window passed in, since two windows are pumped
    // separately here.
    auto drain = [](platform::Window& w) {
        std::vector<Msg> out;
        Msg m;
        while (w.PeekMessage(m)) out.push_back(m);
        return out;
    };
    drain(a);
    drain(b);
    // Taken while both windows are open: B's id is used again after Destroy, when its handle is
    // gone.
    const uint32_t idA = SDL_GetWindowID(static_cast<SDL_Window*>(a.NativeHandle()));
    const uint32_t idB = SDL_GetWindowID(static_cast<SDL_Window*>(b.NativeHandle()));
    auto key = [](uint32_t id, SDL_Keycode sym, SDL_Scancode scan) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.windowID = id;
        ev.key.state = SDL_PRESSED;
        ev.key.keysym.sym = sym;
        ev.key.keysym.scancode = scan;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    };
    auto click = [](uint32_t id, int x, int y) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.windowID = id;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = SDL_PRESSED;
        ev.button.clicks = 1;
        ev.button.x = x;
        ev.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    };
    auto close = [](uint32_t id) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = SDL_WINDOWEVENT_CLOSE;
        ev.window.windowID = id;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    };
    key(idA, SDLK_a, SDL_SCANCODE_A);
    click(idB, 7, 9);
    key(idB, SDLK_b, SDL_SCANCODE_B);
    close(idA);
    close(0x7777);  // a window that no longer exists: nobody's

    // B pumps first: A's events wait in A's queue, not lost and not B's.
    std::vector<Msg> gotB = drain(b);
    std::vector<Msg> gotA = drain(a);
    ExpectMessages(gotB, {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_KEYDOWN, 'B'}});
    EXPECT_EQ(gotB[0].lParam, MAKELPARAM(7, 9));
    ExpectMessages(gotA, {{WM_KEYDOWN, 'A'}, {WM_CLOSE, 0}});
    int ax = -1, ay = -1, bx = -1, by = -1;
    a.GetCursorPos(&ax, &ay);
    b.GetCursorPos(&bx, &by);
    EXPECT_EQ(bx, 7);  // the click moved B's pointer only
    // A has seen no mouse event, so its pointer is still at the starting 0.
    EXPECT_EQ(ax, 0);

    // A window that is gone takes nothing: its events are dropped.
    b.Destroy();
    key(idB, SDLK_c, SDL_SCANCODE_C);
    key(idA, SDLK_d, SDL_SCANCODE_D);
    ExpectMessages(drain(a), {{WM_KEYDOWN, 'D'}});
}

// The files collect between begin and complete, and the message itself carries no names.
// TakeDroppedFiles hands over the list in drop order and empties it, so a second call returns
// nothing.
TEST_F(WindowTest, DroppedFilesComeAsOneMessagePerDrop) {
    window.AcceptDroppedFiles();
    const uint32_t id = SDL_GetWindowID(static_cast<SDL_Window*>(window.NativeHandle()));
    auto drop = [&](uint32_t type, const char* file) {
        SDL_Event ev{};
        ev.type = type;
        ev.drop.windowID = id;
        // SDL 2 leaves the file name to the receiver to free with SDL_free, so it must come from
        // SDL's allocator and not be a literal. Begin and complete events carry no name.
        ev.drop.file = file ? SDL_strdup(file) : nullptr;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    };
    drop(SDL_DROPBEGIN, nullptr);
    drop(SDL_DROPFILE, "/tmp/one.wqp");
    drop(SDL_DROPFILE, "/tmp/two three.wqp");
    drop(SDL_DROPCOMPLETE, nullptr);
    ExpectMessages(Drain(), {{WM_DROPFILES, 0}});
    EXPECT_EQ(window.TakeDroppedFiles(), (std::vector<std::string>{"/tmp/one.wqp", "/tmp/two three.wqp"}));
    EXPECT_TRUE(window.TakeDroppedFiles().empty());
}

namespace {

// Two presses of the real window system (an X server and xdotool, in a child
// process with the X driver) in quick succession: how many arrive as presses
// and how many as double clicks (presses * 10 + doubles).
int PressesOnTheXServer(const char* gesture) {
    // SDL reads the driver's name when its video part starts, so this must come before the first
    // window of the process. That is why the callers run this function in a fresh child process.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    platform::Window window;
    // The failure codes 99 and 98 cannot be mistaken for a result, as the results expected are 20
    // and 11. The window sits at the screen's corner without a border, so xdotool's screen
    // positions are also positions inside it.
    if (!window.Create("clicks", 0, 0, 200, 200, platform::kWindowBorderless)) return 99;
    Msg m;
    // The window is up once it has been drawn on.
    for (int i = 0; i < 100 && !window.WaitMessage(m, 100);) ++i;
    // Clears the start-up messages before the gesture, so that what is counted below comes after
    // it.
    while (window.PeekMessage(m)) {
    }
    if (std::system((std::string("xdotool ") + gesture).c_str()) != 0) return 98;
    int presses = 0, doubles = 0;
    // Ten seconds at most, so that a click that never arrives shows as a low count rather than a
    // hang.
    const uint32_t until = SDL_GetTicks() + 10000;
    while (presses + doubles < 2 && SDL_GetTicks() < until)
        if (window.WaitMessage(m, 100)) {
            presses += m.message == WM_LBUTTONDOWN ? 1 : 0;
            doubles += m.message == WM_LBUTTONDBLCLK ? 1 : 0;
        }
    return presses * 10 + doubles;
}

// A press counts as the second click of a double click only within the
// window system's 4 x 4 pixels of the first: quick presses on neighbouring
// buttons 20 pixels apart are two presses.
TEST(WindowClicks, OnlyAPressBesideTheLastIsItsDoubleClick) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the test runs on an X server (ctest runs under xvfb-run)";
    // This style starts the test program anew for the child instead of only forking it, so the
    // child does not inherit an SDL already started by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Presses 20 pixels apart: two plain presses and no double, 2 * 10 + 0 = 20.
    EXPECT_EXIT(std::exit(PressesOnTheXServer("mousemove 50 50 click 1 mousemove 50 70 click 1")),
                ::testing::ExitedWithCode(20), "");
    // One pixel off in each direction is near enough: one press and one double click, 1 * 10 + 1 =
    // 11.
    EXPECT_EXIT(std::exit(PressesOnTheXServer("mousemove 50 50 click 1 mousemove 51 49 click 1")),
                ::testing::ExitedWithCode(11), "");
}

}  // namespace
