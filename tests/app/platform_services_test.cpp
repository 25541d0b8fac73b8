#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/platform_services.h"
#include "core/log.h"
#include "platform/display_modes.h"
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
    const std::string before = yxtest::ReadFile(log);
    const std::filesystem::path target = dir / "missing-folder" / "disp_ogl.txt";
    DumpDisplayModes(target.string().c_str());
    ClientLog::Close();
    EXPECT_EQ(yxtest::ReadFile(log), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path().filename() != "client.log";
    EXPECT_EQ(entries, 0u);
}

TEST(PlatformServices, ModeSwitchWithoutWindowFailsAndRemembersTheRequest) {
    SetDisplayModeWindow(nullptr);
    EXPECT_FALSE(ChangeDisplayMode(12345, 678, 16));
    int w = 0, h = 0, b = 0;
    GetRequestedDisplayMode(&w, &h, &b);
    EXPECT_EQ(w, 12345);
    EXPECT_EQ(h, 678);
    EXPECT_EQ(b, 16);
    PushDisplayMode();
    PopDisplayMode();
    PopDisplayMode();  // nothing saved: no effect
}

// A missing program is logged once with its command line and nothing is
// started; empty command lines do nothing at all.
TEST(PlatformServices, RunProgramIgnoresMissingPrograms) {
    yxtest::TempDir dir;
    const auto old = std::filesystem::current_path();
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
