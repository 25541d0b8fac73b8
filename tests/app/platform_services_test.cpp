/*
 * Exercises the platform helpers through what they leave behind: files in a temporary folder,
 * lines in the client log, counted message boxes and recorded commands. The log, the client text
 * lookup, the display-mode window and the working directory are shared by the whole process, so
 * the tests open, reset or restore them around their checks. Power requests go through a command
 * runner passed to COsPower, which lets a test choose the step that fails without touching the
 * machine. Message box checks compare with a count taken beforehand, because that count runs on
 * between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/platform_services.h"
#include "core/log.h"
#include "platform/display_modes.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/support/test_support.h"

namespace {

TEST(PlatformServices, DisplayModeListHasOneLinePerModeFromModeZero) {
    const auto modes = platform::ListDisplayModes();
    ASSERT_FALSE(modes.empty()) << "the offscreen video driver lists at least its desktop mode";
    yxtest::TempDir dir;
    const std::string path = (dir / "disp_ogl.txt").string();
    DumpDisplayModes(path.c_str());
    std::istringstream in(yxtest::ReadFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), modes.size());
    char first[128];
    std::snprintf(first, sizeof first, "w=%d,h=%d,bpp=%d,freq=%d", modes[0].width, modes[0].height, modes[0].bits,
                  modes[0].refresh);
    EXPECT_EQ(lines[0], first);
    // The right number of lines is not enough: a dump that wrote mode 0 twice and dropped another
    // mode would also pass that check. So the first line must occur exactly once.
    int count = 0;
    for (const auto& l : lines) count += l == first;
    EXPECT_EQ(count, 1);
}

// A mode list that cannot be written is skipped without a word: no log line,
// no file, no folder made on the way.
TEST(PlatformServices, UnwritableListIsSkippedQuietly) {
    yxtest::TempDir dir;
    const std::string log = (dir / "client.log").string();
    ClientLog::Open(log);
    ClientLog::ResetErrorTexts();
    // Taken after Open, so whatever opening writes is already in the snapshot, and the comparison
    // after Close sees only lines added by the dump.
    const std::string before = yxtest::ReadFile(log);
    const std::filesystem::path target = dir / "missing-folder" / "disp_ogl.txt";
    DumpDisplayModes(target.string().c_str());
    ClientLog::Close();
    EXPECT_EQ(yxtest::ReadFile(log), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
    size_t entries = 0;
    // Counts everything but the log itself, so a list written under another name in this folder
    // would show up too.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path().filename() != "client.log";
    EXPECT_EQ(entries, 0u);
}

TEST(PlatformServices, ModeSwitchWithoutWindowFailsAndRemembersTheRequest) {
    SetDisplayModeWindow(nullptr);
    // The request is stored even though the change fails. The unusual size makes sure that the
    // values read back come from this call and are not left over from a real mode.
    EXPECT_FALSE(ChangeDisplayMode(12345, 678, 16));
    int w = 0, h = 0, b = 0;
    GetRequestedDisplayMode(&w, &h, &b);
    EXPECT_EQ(w, 12345);
    EXPECT_EQ(h, 678);
    EXPECT_EQ(b, 16);
    // One push is followed by two pops, so the second pop meets an empty store. There is no value
    // to compare; the calls just have to return.
    PushDisplayMode();
    PopDisplayMode();
    PopDisplayMode();  // nothing saved: no effect
}

// A missing program is logged once with its command line and nothing is
// started; empty command lines do nothing at all.
TEST(PlatformServices, RunProgramIgnoresMissingPrograms) {
    yxtest::TempDir dir;
    const auto old = std::filesystem::current_path();
    // The log is opened by a relative name, so the working directory decides where it lands. It
    // belongs to the whole process and is put back at the end; the checks in between are EXPECT,
    // which do not leave the test early when they fail.
    std::filesystem::current_path(dir.path());
    ClientLog::Open("client.log");
    ClientLog::ResetErrorTexts();
    RunProgram("no-such-program-anywhere.exe /x");
    RunProgram("");
    RunProgram(nullptr);
    ClientLog::Close();
    const std::string text = yxtest::ReadFile("client.log");
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_NE(text.find("]can not start no-such-program-anywhere.exe /x\n"), std::string::npos) << text;
    EXPECT_EQ(lines, 3u) << "two separator lines and the one refusal: " << text;
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path().filename() != "client.log";
    EXPECT_EQ(entries, 0u);
    std::filesystem::current_path(old);
}

}  // namespace

namespace {

// The client log of a case, opened in a folder of its own.
class LoggedCase {
public:
    // log_ is built from dir_, so dir_ must stay declared before it. The remembered error texts
    // live in ClientLog and outlast this object, hence the reset for each new case.
    LoggedCase() : log_((dir_ / "client.log").string()) {
        ClientLog::Open(log_);
        ClientLog::ResetErrorTexts();
    }
    // Runs before the members are destroyed, so the log is closed while its folder object still
    // exists.
    ~LoggedCase() { ClientLog::Close(); }
    std::string Text() const { return yxtest::ReadFile(log_); }
    int Count(const std::string& what) const {
        const std::string t = Text();
        int n = 0;
        // Moves on by one character after a hit, so overlapping hits count too: "aa" is found
        // twice in "aaa". The file is read anew on each call, while the log is still open.
        for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
        return n;
    }

private:
    yxtest::TempDir dir_;
    std::string log_;
};

const char* FakeClientText(const char* name) {
    // Static, because the callers get bare pointers into these strings and use them after the
    // function has returned.
    static const std::string texts[][2] = {{"disp_reset", "reset?"}, {"disp_win", "no mode"}, {"watch", "Notice"}};
    for (const auto& t : texts)
        if (t[0] == name) return t[1].c_str();
    return nullptr;
}

// Every result of a display-mode change has its message in the log; a
// restart asks with "disp_reset" (and in a test run the reboot it would
// start is refused and logged), every other result tells with "disp_win".
TEST(PlatformServices, DisplayChangeResultsAreLoggedAndShown) {
    SetClientTextLookup(FakeClientText);
    struct Case { int result; const char* message; const char* box; };
    // The expected box is title, bar, text, with the title taken from "watch". The value -7
    // matches none of the named results, so it has to reach the catch-all message with its number
    // in brackets.
    const Case cases[] = {
        {kDispChangeNotUpdated, "]Windows NT/2000 or later: Unable to write settings to the registry.\n", "Notice|no mode"},
        {kDispChangeBadMode, "]The video mode 1024x768x16-bit color is not supported\n", "Notice|no mode"},
        {kDispChangeFailed, "]Hardware failed to change to 1024x768x16-bit color\n", "Notice|no mode"},
        {kDispChangeRestart, "]You must change your video mode to 1024x768x16-bit color and then restart\n",
         "Notice|reset?"},
        {-7, "]Failed to change to 1024x768x16-bit color - unknown reason(-7)\n", "Notice|no mode"},
    };
    for (const Case& c : cases) {
        LoggedCase log;
        const int boxes = platform::MessageBoxCount();
        ReportDisplayChangeFailure(c.result, 1024, 768, 16);
        EXPECT_EQ(log.Count(c.message), 1) << log.Text();
        EXPECT_EQ(platform::MessageBoxCount(), boxes + 1) << c.result;
        EXPECT_STREQ(platform::LastMessageBox(), c.box) << c.result;
        EXPECT_EQ(log.Count("]COsPower: reboot refused in a headless run"), c.result == kDispChangeRestart ? 1 : 0);
    }
    // Takes the lookup out again so later tests do not get these texts; without one, GetClientText
    // answers with its fixed fallback.
    SetClientTextLookup(nullptr);
    EXPECT_STREQ(GetClientText("disp_win"), "Unknown Client Info");
}

// The program behind our window, cut to the buffer.
TEST(PlatformServices, WindowProcessName) {
    platform::Window window;
    char name[256];
    EXPECT_FALSE(GetWindowProcessName(name, sizeof name, nullptr));
    EXPECT_FALSE(GetWindowProcessName(name, sizeof name, &window)) << "a window that is not open";
    ASSERT_TRUE(window.Create("w", 0, 0, 32, 32, platform::kWindowHidden)) << window.Error();
    const std::string program = platform::ProgramFileName();
    ASSERT_GE(program.size(), 3u);
    struct Case { int size; std::string want; };
    // The size includes the terminator: 4 leaves room for three characters, and 1 leaves an empty
    // string that still counts as success. The length check above makes sure that there are three
    // characters to compare.
    const Case cases[] = {{256, program}, {4, program.substr(0, 3)}, {1, ""}};
    for (const Case& c : cases) {
        // Refilled for each row, so a name left by the row before cannot pass for a fresh result,
        // and the terminator has to come from the call.
        std::fill(std::begin(name), std::end(name), 'x');
        EXPECT_TRUE(GetWindowProcessName(name, c.size, &window));
        EXPECT_EQ(std::string(name), c.want) << c.size;
    }
}

// The session manager is asked with the right command; failures leave the
// two texts; a headless run never acts.
TEST(PlatformServices, PowerRequestsGoToTheSessionManager) {
    struct Case {
        const char* what;
        // A pointer to member lets the same loop run all three requests, called below as
        // (power.*c.call)().
        bool (COsPower::*call)();
        std::vector<std::string> command;
        bool privileged;
    };
    const Case cases[] = {
        {"reboot", &COsPower::Reboot, {"systemctl", "reboot"}, true},
        {"power off", &COsPower::PowerOff, {"systemctl", "poweroff"}, true},
        {"shut down", &COsPower::ShutDown, {"systemctl", "halt"}, true},
    };
    for (const Case& c : cases) {
        for (int failAt : {0, 1, 2}) {  // 0: all work; 1: no session manager; 2: the request is refused
            LoggedCase log;
            std::vector<std::vector<std::string>> ran;
            COsPower power(
                [&](const std::vector<std::string>& args) {
                    ran.push_back(args);
                    // The command is recorded first, so the size is 1 on the first call. A failAt
                    // of 1 or 2 therefore fails that very call, and 0 never matches. Non-zero
                    // means failure, as with an exit code.
                    return int(ran.size()) == failAt ? 1 : 0;
                },
                false);
            EXPECT_EQ((power.*c.call)(), failAt == 0) << c.what << " " << failAt;
            ASSERT_GE(ran.size(), 1u);
            EXPECT_EQ(ran[0], (std::vector<std::string>{"systemctl", "--version"})) << "asked first";
            if (failAt == 1) {
                // A failed version query ends the attempt: the real command must not be sent after
                // it.
                EXPECT_EQ(ran.size(), 1u);
                EXPECT_EQ(log.Count("]ERROR: Unable to open process token.\n"), 1);
            } else {
                ASSERT_EQ(ran.size(), 2u);
                EXPECT_EQ(ran[1], c.command);
                EXPECT_EQ(log.Count("]ERROR: Uanble to adjust token privileges.\n"), failAt == 2 ? 1 : 0);
            }
        }
        LoggedCase log;
        int runs = 0;
        // The comma expression counts the call and then returns 0 for success, so a false result
        // can only come from the headless flag and not from a failing command.
        COsPower headless([&](const std::vector<std::string>&) { return ++runs, 0; }, true);
        EXPECT_FALSE((headless.*c.call)());
        EXPECT_EQ(runs, 0) << "never done in a headless run";
        EXPECT_EQ(log.Count(std::string("]COsPower: ") + c.what + " refused in a headless run"), 1);
    }
    // Log off needs no privilege and ends the session.
    std::vector<std::vector<std::string>> ran;
    COsPower power([&](const std::vector<std::string>& args) { return ran.push_back(args), 0; }, false);
    EXPECT_TRUE(power.LogOff());
    // One command and no version query before it, unlike the three requests above.
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0][0], "loginctl");
    // The default object of a test run is headless.
    COsPower real;
    EXPECT_FALSE(real.Reboot());
}

}  // namespace
