#pragma once
// Runs the real client on a private copy of the game folder and reads what a
// player (and the log) would see.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

struct NetLink;

namespace yxtest {

class ClientRun {
public:
    // Copies the built game folder into a fresh temporary folder.
    ClientRun();
    ~ClientRun();
    const std::filesystem::path& folder() const { return dir_.path(); }

    // Starts yxwq there in the background with extra environment settings
    // ("NAME=value ...") and arguments.
    void Start(const std::string& args = "", const std::string& env = "");
    // Another program of the game folder (the replay player), and the folder
    // it starts in (the game folder's copy when empty).
    void SetProgram(const std::string& name) { program_ = name; }
    void SetStartFolder(const std::string& folder) { startFolder_ = folder; }
    // Waits until a log line starts with the text (false after `seconds`, or
    // when the client ended first).
    bool WaitForLog(const std::string& text, double seconds);
    // Waits for the client to end by itself; its exit code, or -1000 when it
    // was still running after `seconds` (it is then killed).
    int Wait(double seconds);
    // Ends the client the way a desktop's log-out does (SIGTERM, or the quit
    // signal named: INT, HUP) and waits; the exit code (-1 from the program
    // shows as 255).
    int Close(double seconds = 60, const std::string& signal = "TERM");
    bool Running() const;

    std::string Log() const { return ReadFile(dir_ / "client.log"); }
    std::string Stderr() const { return ReadFile(dir_ / "stderr.txt"); }
    // The text of each log line, without its time stamp.
    std::vector<std::string> LogTexts() const;
    // True when the texts appear in the log in this order (each as a line prefix).
    bool LogHasInOrder(const std::vector<std::string>& prefixes) const;

    // ---- a player at the real X window (xdotool, ImageMagick) ----
    // Starts an X server of this run's own (Xvfb, 1920x1080x24 unless told,
    // no TCP) that the client, the mouse and the grabs use, so that windows
    // of tests run beside it never cover its window. Call before Start.
    bool UsePrivateDisplay(const std::string& screen = "1920x1080x24");
    // Finds the client's window; false when it did not appear in time.
    bool FindWindow(double seconds = 60);
    // Moves the mouse (real X pointer events) to a point of the client area.
    void MouseTo(int x, int y);
    // Moves there and clicks the left button.
    void Click(int x, int y);
    // Types bytes as WM_CHAR messages through the window's inbox, one byte
    // each (GBK text arrives byte by byte, as the input method delivers it).
    bool TypeBytes(const std::string& bytes);
    // The window's close button: WM_CLOSE through the window's inbox, as the
    // window system's close request arrives (a quit signal no longer asks).
    bool CloseButton();
    // Grabs the client area and compares it with tests/e2e/golden/<name>.png,
    // grabbing again until it matches or the time is up. With
    // YX_UPDATE_GOLDEN=1 in the environment the grab becomes the golden.
    // The reason of a mismatch goes to *why. `prepare` (when given) runs
    // before every grab; `crop` (ImageMagick geometry, WxH+X+Y) compares only
    // that part of the client area. `mask` (x0,y0 x1,y1 of the grab) is
    // painted over in the grab and the golden before they are compared: a
    // part that shows a measurement the golden keeps but cannot promise.
    bool MatchesGolden(const std::string& name, double seconds, std::string* why,
                       const std::function<void()>& prepare = nullptr, const std::string& crop = "",
                       const std::string& mask = "");
    // From now on MatchesGolden allows each colour that much off (an
    // ImageMagick fuzz such as "3.2%"; "" is exact) and never writes a
    // golden: a display library drawn within a tolerance of another's goldens.
    void SetGoldenFuzz(const std::string& fuzz) { goldenFuzz_ = fuzz; }
    // Grabs the client area (or the part `crop`, WxH+X+Y) into a PNG file.
    bool Grab(const std::string& file, const std::string& crop = "") const;
    // The test hold of the client's frame clock. ClockHoldEnv() goes into
    // Start's environment; HoldClock(true) makes the clock stand (frames still
    // run and messages are handled, but nothing moves) and waits until the
    // client says it stands; HoldClock(false) lets it go on the same way.
    // False when the client did not answer in time.
    std::string ClockHoldEnv() const;
    bool HoldClock(bool held, double seconds = 10);
    int Pid() const;
    // The client's X window id (after FindWindow) and the "DISPLAY=..." prefix
    // that points X clients at this run's display.
    const std::string& window() const { return window_; }
    std::string DisplayPrefix() const { return Display(); }

private:
    int ReadExitCode() const;
    // Fails the running test on each line of the log file that meets an
    // undeclared seam.
    void CheckSeams(const std::filesystem::path& log) const;
    // The command prefix that points X clients at this run's display.
    std::string Display() const;
    TempDir dir_;
    std::string window_;
    std::string display_;  // ":N" of the private display, empty for $DISPLAY
    int xvfbPid_ = 0;
    std::string program_ = "yxwq";
    std::string startFolder_;
    bool started_ = false;
    std::string goldenFuzz_;
    bool clockHeld_ = false;
};

// The lines of a client log that meet a seam the README's section "What the
// client does not do" (its text: `section`) does not declare, each with what
// to do about it: "<Name>[.<Call>...] [skipped: module ]not available" passes
// only when the section names `Name` (in backticks), "message box C/S answer
// not available" only when it names "box C", "Unknown cmd type_N" only when
// it names message N ("message N", or N in the list after "messages"), and
// "Unknown cmd type_N/S" only when S is in the list after "message N's
// sub-types". A number passes only from its own list.
std::vector<std::string> UndeclaredSeams(const std::vector<std::string>& lines, const std::string& section);
// The server messages the section declares unhandled: ids, and sub-types by id.
struct DeclaredMessages {
    std::set<int> ids;
    std::map<int, std::set<int>> subTypes;
};
DeclaredMessages DeclaredMessagesOf(const std::string& section);
// That section of README.md.
std::string UndeclaredSection();

// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command);

// Copies a grab that failed its compare into the folder YX_FAILED_SHOTS names,
// if any: the run's own folder goes with the test.
void KeepFailedShot(const std::filesystem::path& shot);

// Runs a script snippet in the client through its linked test agent (the
// controller's end of the link, atptest.cfg mode 3) and returns the number
// it answers; -1 when the link fails or no answer comes while the client runs.
int AgentQuery(NetLink* agent, const ClientRun& client, const std::string& snippet);

}  // namespace yxtest
