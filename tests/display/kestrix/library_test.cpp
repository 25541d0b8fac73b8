// The built Kestrix.so loaded from the game folder and used only through
// the interface, drawing into a real (offscreen) window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/include/exports.h"
#include "platform/dynlib.h"
#include "platform/window.h"
#include "tests/display/display_test_paths.h"
#include "tests/support/test_support.h"

namespace {

TEST(KestrixLibraryTest, FactoryAndFrames) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // a real display only when asked for
    // The offscreen driver's accelerated window surface loads GL drivers that
    // leak on unload; the library only needs the plain software surface.
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    platform::DynamicLibrary lib;
    auto path = displaytest::GameDir() / kKestrixLibrary.file;
    ASSERT_TRUE(lib.Open(path.string())) << lib.Error();
    auto create = lib.Function<CreateDisplayFunc>(kKestrixLibrary.create);
    auto destroy = lib.Function<DestroyDisplayFunc>(kKestrixLibrary.destroy);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    EXPECT_NE(lib.Symbol("CreateImage"), nullptr);
    EXPECT_NE(lib.Symbol("BltImage"), nullptr);
    destroy(nullptr);

    platform::Window window;
    ASSERT_TRUE(window.Create("kestrix", 0, 0, 800, 600, 0)) << window.Error();
    IDisplay* display = create();
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->InitWindowed(window.NativeHandle(), 0), 0);
    EXPECT_EQ(display->GetWidth(), 800);
    display->Clear(0x00FFFFFF);
    display->FillRect(10, 10, 100, 50, 0xFFFF0000);
    display->DrawText(20, 80, "Kestrix", 0xFF00FF00, 12, 0);
    EXPECT_EQ(display->Present(), 0);
    Image* grab = display->GrabScreenImage(0, 0, 2, 1);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(ImagePixels(grab)[0] | (ImagePixels(grab)[1] << 8), 0xFFFF);
    DestroyImage(&grab);
    EXPECT_EQ(display->Present(), 0);
    destroy(display);
}

}  // namespace
