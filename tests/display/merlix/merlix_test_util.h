#pragma once
// Helpers of the Direct3D-shaped display tests: the GL-capable window and
// read-back of the OpenGL display tests, a display on it, and a device of
// the D3D8-like layer alone.
#include <gtest/gtest.h>

#include <memory>

#include "display/merlix/d3d8/d3d8.h"
#include "display/merlix/display_dx8.h"
#include "tests/display/osprix/osprix_test_util.h"

namespace merlix::test {

using osprix::test::DisplayFolder;
using osprix::test::ImageHolder;
using osprix::test::ReadBack;
using osprix::test::TestWindow;

// Every test starts from a device that supports all three formats.
class DeviceSettings : public ::testing::Test {
protected:
    void SetUp() override { d3d8::testing::ResetAll(); }
    void TearDown() override { d3d8::testing::ResetAll(); }
};

struct TestDisplay {
    DisplayFolder folder;
    std::unique_ptr<CDisplayDX8> display;
    explicit TestDisplay(int resolution = 1) {
        display = std::make_unique<CDisplayDX8>(folder.str());
        EXPECT_EQ(display->InitWindowed(TestWindow(), resolution), 0);
    }
    CDisplayDX8* operator->() { return display.get(); }
};

}  // namespace merlix::test
