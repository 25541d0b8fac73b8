// A sprite drawn by the real 2D display, grabbed from its screen and saved:
// the files open in ImageMagick with the sprite where it was drawn.
#if defined(YX_GFX_HAVE_KESTRIX)
#include <gtest/gtest.h>

#include <cstdio>

#include "display/kestrix/display_ddraw.h"
#include "gfx/pixel.h"
#include "gfx/screenshot.h"
#include "gfx/sprite_image.h"
#include "tests/gfx/magick.h"
#include "tests/support/test_support.h"

namespace {

// Red and blue channel of pixel (x, y) as ImageMagick reads the file.
std::pair<int, int> RedBlue(const std::string& file, int x, int y) {
    const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    std::string out = gfxtest::Capture("convert " + file + " -format '%[fx:int(255*" + at + ".r)],%[fx:int(255*" +
                                       at + ".b)]' info:");
    int r = -1, b = -1;
    std::sscanf(out.c_str(), "%d,%d", &r, &b);
    return {r, b};
}

}  // namespace

TEST(KestrixScreenshot, SpriteDrawnGrabbedAndSaved) {
    yxtest::TempDir dir;
    kestrix::CDisplayDDraw display(dir.str());
    ASSERT_EQ(display.InitWindowed(nullptr, 0), 0);

    // Frame 1 of a two-frame set is solid red, in 32 x 32 pieces.
    SpriteSetPtr set = CreateSpriteSet(32, 32, 40, 30, 2);
    for (int i = 0; i < static_cast<int>(set->pieces.size()); ++i) {
        set->pieces[static_cast<size_t>(i)] = MakeImage(32, 32, 1);
        Image* p = set->pieces[static_cast<size_t>(i)].get();
        const uint16_t colour = i >= set->columns * set->rows ? PackPixel4444(255, 255, 0, 0) : 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) Pixel16(p, x, y) = colour;
    }
    const std::string gsa = (dir / "red.gsa").string();
    ASSERT_EQ(SaveSpriteSetFile(gsa, set.get()), 1);

    display.Clear(0x0000FF);
    RefPtr<SpriteImage> sprite = RefPtr<SpriteImage>::Adopt(new SpriteImage(&display, gsa));
    ASSERT_EQ(sprite->GetFrameCount(), 2);
    sprite->Draw(100, 50, 1);

    const std::string jpg = (dir / "snapshot/shot.jpg").string(), bmp = (dir / "shot.bmp").string();
    ASSERT_EQ(SaveDisplayScreenshot(&display, jpg), 0);
    ASSERT_EQ(SaveDisplayScreenshot(&display, bmp), 0);
    const std::string size = std::to_string(display.GetWidth()) + "x" + std::to_string(display.GetHeight());
    EXPECT_EQ(gfxtest::Capture("identify -format %m:%wx%h " + jpg), "JPEG:" + size);
    EXPECT_EQ(gfxtest::Capture("identify -format %m:%wx%h " + bmp), "BMP3:" + size);
    for (const std::string& file : {jpg, bmp}) {
        auto inside = RedBlue(file, 120, 70), outside = RedBlue(file, 20, 20);
        EXPECT_GT(inside.first, 200) << file;
        EXPECT_LT(inside.second, 50) << file;
        EXPECT_LT(outside.first, 50) << file;
        EXPECT_GT(outside.second, 200) << file;
    }
}
#endif
