// Sprite images on a display, image grids, and screenshot files that
// ImageMagick opens.
#include <gtest/gtest.h>

#include "gfx/image_surface.h"
#include "gfx/pixel.h"
#include "gfx/screenshot.h"
#include "gfx/sprite_image.h"
#include "tests/gfx/fake_display.h"
#include "tests/gfx/gif_builder.h"
#include "tests/gfx/magick.h"
#include "tests/support/test_support.h"

using gfxtest::FakeDisplay;

namespace {

// 3 frames of a 128 x 64 picture in 64 x 64 pieces.
std::string WriteSet(const yxtest::TempDir& dir) {
    // Totals of 128 x 64 in 64 x 64 cells give 2 columns and 1 row, so 3 frames need 6 pieces.
    // Each one has to be filled, because saving a set with an empty piece fails.
    SpriteSetPtr set = CreateSpriteSet(64, 64, 128, 64, 3);
    for (auto& p : set->pieces) p = MakeImage(64, 64, 1);
    std::string path = (dir / "s.gsa").string();
    EXPECT_EQ(SaveSpriteSetFile(path, set.get()), 1);
    return path;
}

}  // namespace

TEST(SpriteImage, UploadsEveryPieceAndReleasesThemAtTheEnd) {
    yxtest::TempDir dir;
    FakeDisplay display;
    // A plain pointer, because the test ends the image's life itself and looks at the display
    // afterwards.
    auto* image = new SpriteImage(&display, WriteSet(dir));
    EXPECT_EQ(image->GetWidth(), 128);
    EXPECT_EQ(image->GetHeight(), 64);
    EXPECT_EQ(image->GetFrameCount(), 3);
    // 2 columns x 1 row x 3 frames, all uploaded although nothing has been drawn yet.
    EXPECT_EQ(display.surfaces.size(), 6u);
    // This drops the only reference, so the image must not be touched below.
    image->Release();
    EXPECT_TRUE(display.surfaces.empty());
    EXPECT_EQ(display.released.size(), 6u);
}

TEST(SpriteImage, FrameRangeAndScaledSteps) {
    yxtest::TempDir dir;
    FakeDisplay display;
    // Adopt takes over the reference that new starts with, so no Release call is needed. The
    // display is declared first and so outlives the image, which gives its surfaces back to it.
    RefPtr<SpriteImage> image = RefPtr<SpriteImage>::Adopt(new SpriteImage(&display, WriteSet(dir)));
    // Valid frames are 0 to 2. Neither call draws, yet the results differ: 3 for one past the end,
    // 0 for -1.
    EXPECT_EQ(image->DrawFrame(0, 0, kNoTint, 3), 3);
    EXPECT_EQ(image->DrawFrame(0, 0, kNoTint, -1), 0);
    EXPECT_TRUE(display.draws.empty());

    // The scale is a setting shared by all sprite images. It goes back to 1 before the checks,
    // since a failed ASSERT leaves the test early and would carry 2.0 into later tests.
    SetSpriteScale(2.0f);
    image->DrawFrame(10, 20, 0x80FFFFFF, 1);
    SetSpriteScale(1.0f);
    ASSERT_EQ(display.draws.size(), 2u);
    EXPECT_EQ(display.draws[0].x, 10);
    // The step between pieces is scaled too: 64 * 2 = 128, so the second piece lands at x = 138.
    EXPECT_EQ(display.draws[1].x, 10 + 128);
    EXPECT_EQ(display.draws[1].y, 20);
    EXPECT_EQ(display.draws[0].flags, unsigned{kDrawScaled});
    EXPECT_EQ(display.draws[0].scaleX, 2.0f);
    EXPECT_EQ(display.draws[0].colour, 0x80FFFFFFu);
    EXPECT_EQ(display.draws[0].surface, image->GetPieceSurface(1, 0, 0));
    EXPECT_EQ(display.scaleX, 1.0f);  // put back after the draw

    display.draws.clear();
    int variant = 0;
    // A set flag with value 0 draws with kDrawAdditive alone, without kDrawScaled at scale 1. It
    // is reset before the local variable ends.
    SetSpriteDrawFlag(&variant);
    image->Draw(0, 0, 0);
    SetSpriteDrawFlag(nullptr);
    EXPECT_EQ(display.draws[0].flags, unsigned{kDrawAdditive});
}

TEST(SpriteImage, MissingFileGivesAnEmptyImage) {
    FakeDisplay display;
    RefPtr<SpriteImage> image = RefPtr<SpriteImage>::Adopt(new SpriteImage(&display, "no/such.gsa"));
    EXPECT_EQ(image->GetFrameCount(), 0);
    EXPECT_EQ(image->Draw(0, 0, 0), 0);
    EXPECT_TRUE(display.draws.empty());
    EXPECT_FALSE(image->UploadPiece(0, 0, 0, nullptr));
}

TEST(SpriteImage, TwoImagesFromMemoryBothLoad) {
    FakeDisplay display;
    gfxtest::GifFrameShape f;
    f.width = 3;
    f.height = 2;
    f.indices = {1, 1, 1, 1, 1, 1};
    auto a = gfxtest::BuildGif(3, 2, {0, 0, 0, 255, 255, 255}, {f});
    // The shape is reused at height 2, so the index list has to grow with the width: 5 * 2 = 10
    // entries.
    f.width = 5;
    f.indices.assign(10, 1);
    auto b = gfxtest::BuildGif(5, 2, {0, 0, 0, 255, 255, 255}, {f});
    RefPtr<SpriteImage> first = RefPtr<SpriteImage>::Adopt(new SpriteImage(&display, a));
    RefPtr<SpriteImage> second = RefPtr<SpriteImage>::Adopt(new SpriteImage(&display, b));
    // The widths differ on purpose: if the second load were answered with the first picture, both
    // would be 3.
    EXPECT_EQ(first->GetWidth(), 3);
    EXPECT_EQ(second->GetWidth(), 5);
    EXPECT_TRUE(first->UploadPiece(0, 0, 0, display.surfaces.begin()->second.get()));
}

TEST(ImageGrid, DrawsCellsInViewAndUploadsThemOnce) {
    FakeDisplay display;
    display.screen = MakeImage(100, 80, 0);
    ImageGrid grid;
    grid.Resize(64, 64, 4, 3);
    for (auto& row : grid.cells)
        for (auto& cell : row) cell.CreateImage(64, 64, 1);
    // The view covers x 70 to 170 and y 10 to 90. That touches columns 1 and 2 and rows 0 and 1,
    // and one more of each makes 3 x 3 = 9 draws.
    grid.Draw(70, 10, &display);
    // Columns 1..3 and rows 0..2: the range reaches one cell past the view.
    ASSERT_EQ(display.draws.size(), 9u);
    EXPECT_EQ(display.draws[0].x, 64 - 70);
    EXPECT_EQ(display.draws[0].y, -10);
    // An uploaded cell gives up its image and keeps only the surface. Cell (0, 0) lies left of the
    // range, so it still has its image.
    EXPECT_EQ(grid.cells[0][1].image, nullptr);
    EXPECT_NE(grid.cells[0][1].surface, 0);
    EXPECT_NE(grid.cells[0][0].image, nullptr);
    const size_t made = display.surfaces.size();
    // The drawn cells have no image left to upload, so this draw has to reuse their surfaces.
    grid.Draw(70, 10, &display);
    EXPECT_EQ(display.surfaces.size(), made);
    grid.Draw(-1000, -1000, &display);  // nothing in view
    grid.Free(&display);
    EXPECT_TRUE(display.surfaces.empty());
}

TEST(Screenshot, ImageToRgbInEveryFormat) {
    struct Case {
        int format;
        uint32_t pixel;
        uint8_t r, g, b, a;
    };
    // Short channels are shifted up, not spread to 255: five red bits of 31 give 0xF8, and a
    // nibble of 0xF gives 0xF0. In format 0 the single alpha bit gives 255.
    const Case cases[] = {{0, 0xFC00, 0xF8, 0, 0, 255}, {1, 0x8F0F, 0xF0, 0, 0xF0, 0x80},
                          {2, 0x11223344, 0x22, 0x33, 0x44, 0x11}};
    for (const Case& c : cases) {
        ImagePtr img = MakeImage(1, 1, c.format);
        if (c.format == 2)
            Pixel32(img.get(), 0, 0) = c.pixel;
        else
            Pixel16(img.get(), 0, 0) = static_cast<uint16_t>(c.pixel);
        std::vector<uint8_t> rgb, alpha;
        ASSERT_TRUE(ImageToRgb24(img.get(), rgb, &alpha));
        EXPECT_EQ(rgb, (std::vector<uint8_t>{c.r, c.g, c.b})) << c.format;
        EXPECT_EQ(alpha[0], c.a);
    }
    std::vector<uint8_t> rgb;
    EXPECT_FALSE(ImageToRgb24(nullptr, rgb));
}

// The screen grabbed from a display opens in ImageMagick as BMP and JPEG, and
// a 32-bit screen is converted as well.
TEST(Screenshot, GrabbedScreenOpensInImageMagick) {
    for (int format : {0, 2}) {
        SCOPED_TRACE(format);
        yxtest::TempDir dir;
        FakeDisplay display;
        display.screen = MakeImage(40, 30, format);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                // Red fills the left half and blue the bottom half, so the top left is pure red
                // and the bottom right pure blue. A flipped picture or swapped channels would show
                // at those two corners.
                const uint8_t r = x < 20 ? 255 : 0, b = y < 15 ? 0 : 255;
                if (format == 2)
                    Pixel32(display.screen.get(), x, y) = PackPixel8888(255, r, 0, b);
                else
                    Pixel16(display.screen.get(), x, y) = PackPixel1555(255, r, 0, b);
            }
        }
        // The backslashes and the two folders not made beforehand are part of the test: the file
        // must turn up under the forward-slash path below.
        const std::string jpg = (dir / "snapshot\\2026_12_12\\01_02_03.jpg").string();
        const std::string bmp = (dir / "shot.bmp").string();
        ASSERT_EQ(SaveDisplayScreenshot(&display, jpg), 0);
        ASSERT_EQ(SaveDisplayScreenshot(&display, bmp), 0);
        const std::string jpgOnDisk = (dir / "snapshot/2026_12_12/01_02_03.jpg").string();
        EXPECT_EQ(gfxtest::Capture("identify -format %m:%wx%h " + jpgOnDisk), "JPEG:40x30");
        EXPECT_EQ(gfxtest::Capture("identify -format %m:%wx%h " + bmp), "BMP3:40x30");
        // Corner colours survive (JPEG within its loss).
        for (const std::string& file : {jpgOnDisk, bmp}) {
            // Samples lie two pixels in from opposite corners, (2, 2) and (37, 27) of 40 x 30. The
            // limits 200 and 40 leave room for JPEG loss.
            std::string top = gfxtest::Capture("convert " + file + " -format '%[fx:int(255*p{2,2}.r)],%[fx:int(255*p{2,2}.b)]' info:");
            std::string bottom = gfxtest::Capture("convert " + file + " -format '%[fx:int(255*p{37,27}.r)],%[fx:int(255*p{37,27}.b)]' info:");
            int r1 = -1, b1 = -1, r2 = -1, b2 = -1;
            ASSERT_EQ(std::sscanf(top.c_str(), "%d,%d", &r1, &b1), 2) << top;
            ASSERT_EQ(std::sscanf(bottom.c_str(), "%d,%d", &r2, &b2), 2) << bottom;
            EXPECT_GT(r1, 200) << file;
            EXPECT_LT(b1, 40) << file;
            EXPECT_LT(r2, 40) << file;
            EXPECT_GT(b2, 200) << file;
        }
    }
}

TEST(Screenshot, FailuresAreReported) {
    FakeDisplay display;  // no screen: the grab gives nothing
    EXPECT_LT(SaveDisplayScreenshot(&display, "x.jpg"), 0);
    EXPECT_LT(SaveScreenshotJpeg("x.jpg", nullptr), 0);
    const uint8_t px[3] = {1, 2, 3};
    // The writer itself answers exactly -1, for a folder that does not exist and for null pixels
    // alike.
    EXPECT_EQ(WriteJpegRgb("/no/such/folder/x.jpg", 1, 1, px), -1);
    EXPECT_EQ(WriteJpegRgb("x.jpg", 1, 1, nullptr), -1);
}
