#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/platform_services.h"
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

TEST(PlatformServices, UnwritableListIsSkippedQuietly) {
    DumpDisplayModes("/nonexistent-folder/disp_ogl.txt");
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

TEST(PlatformServices, RunProgramIgnoresMissingPrograms) {
    RunProgram("no-such-program-anywhere.exe /x");
    RunProgram("");
    RunProgram(nullptr);
}

}  // namespace
