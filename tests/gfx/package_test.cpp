// Pictures are read through the file manager, so they may lie in package
// archives and be named with '\' and any letter case.
#include <gtest/gtest.h>

#include "core/file_mgr.h"
#include "core/package.h"
#include "gfx/gif_image.h"
#include "gfx/sprite_set.h"
#include "gfx/tga_file.h"
#include "tests/gfx/gif_builder.h"
#include "tests/support/test_support.h"

TEST(GfxPackages, PicturesLoadFromAnArchive) {
    yxtest::TempDir dir;
    SpriteSetPtr set = CreateSpriteSet(2, 2, 2, 2, 1);
    set->pieces[0] = MakeImage(2, 2, 1);
    std::vector<uint8_t> gsa;
    ASSERT_TRUE(EncodeSpriteSet(*set, gsa));
    gfxtest::GifFrameShape f;
    f.width = f.height = 1;
    f.indices = {1};
    // The palette holds two colours of three bytes each, so the single pixel's index 1 picks 9, 9,
    // 9.
    std::vector<uint8_t> gif = gfxtest::BuildGif(1, 1, {0, 0, 0, 9, 9, 9}, {f});

    const std::string pak = (dir / "p.pak").string();
    {
        // The writer lives in its own scope, so it is finished and destroyed before the file
        // manager is given the archive.
        PackageWriter writer;
        ASSERT_TRUE(writer.Open(pak.c_str()));
        ASSERT_TRUE(PackageAddFile(&writer, "res\\uires\\cursor\\normal.gsa", std::string(gsa.begin(), gsa.end())));
        ASSERT_TRUE(PackageAddFile(&writer, "res\\a.gif", std::string(gif.begin(), gif.end())));
        ASSERT_TRUE(writer.Finish());
    }
    // The loaders below take only a name and never receive mgr, so it must stay in scope until the
    // last of them has run.
    FileMgr mgr(std::vector<std::string>{pak});
    SpriteSetPtr loaded = LoadSpriteSet("RES/UIRES/cursor\\Normal.gsa");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->cellWidth, 2);
    EXPECT_TRUE(IsSpriteSetFile("res\\uires\\cursor\\normal.gsa"));
    GifImagePtr g = DecodeGif("res/a.gif");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->frameCount, 1);
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    // A name that was never added gives -1; w and h start uninitialised, so nothing reads them
    // after this.
    EXPECT_EQ(ReadTgaFile("res/none.tga", w, h, rgb, alpha), -1);
}
