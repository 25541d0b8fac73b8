// Sharing decoded GIFs through the 32-slot cache.
#include <gtest/gtest.h>

#include "gfx/gif_cache.h"
#include "tests/gfx/gif_builder.h"
#include "tests/support/test_support.h"

namespace {

// Writes a 1x1 GIF whose one pixel is white. The content is the same for every name, so the tests
// tell images apart by pointer, not by pixels.
std::string WriteGif(const yxtest::TempDir& dir, const std::string& name) {
    gfxtest::GifFrameShape f;
    f.width = f.height = 1;
    f.indices = {1};
    auto bytes = gfxtest::BuildGif(1, 1, {0, 0, 0, 255, 255, 255}, {f});
    std::string path = (dir / name).string();
    yxtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

}  // namespace

TEST(GifCache, SameNameSharesOneImageUntilTheLastRelease) {
    yxtest::TempDir dir;
    std::string path = WriteGif(dir, "a.gif");
    GifCache cache;
    GifImage* a = cache.Get(path, false);
    GifImage* b = cache.Get(path, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(cache.RefCount(a), 2);
    // Release takes the pointer by reference and nulls it, so b cannot be used again, while the
    // image lives on for a.
    cache.Release(b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(cache.RefCount(a), 1);
    cache.Release(a);
    EXPECT_EQ(cache.RefCount(a), 0);
    // The slot is free again: the next get decodes afresh.
    GifImage* c = cache.Get(path, false);
    EXPECT_EQ(cache.RefCount(c), 1);
    cache.Release(c);
}

TEST(GifCache, BypassDecodesEveryTime) {
    yxtest::TempDir dir;
    std::string path = WriteGif(dir, "a.gif");
    GifCache cache;
    // With true the same path gives separate images, so both pointers need their own release.
    GifImage* a = cache.Get(path, true);
    GifImage* b = cache.Get(path, true);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    cache.Release(a);
    cache.Release(b);
    EXPECT_EQ(cache.RefCount(a), 0);
}

TEST(GifCache, ThirtyThirdNameIsDecodedButNotCached) {
    yxtest::TempDir dir;
    GifCache cache;
    std::vector<GifImage*> held;
    // Keeps all 32 images referenced, so no slot can come free before the extra name is asked for.
    for (int i = 0; i < 32; ++i) held.push_back(cache.Get(WriteGif(dir, std::to_string(i) + ".gif"), false));
    std::string extra = WriteGif(dir, "extra.gif");
    GifImage* x = cache.Get(extra, false);
    GifImage* y = cache.Get(extra, false);
    ASSERT_TRUE(x && y);
    EXPECT_NE(x, y);  // not kept in a slot, so decoded twice
    cache.Release(x);
    cache.Release(y);
    // Bound by reference because Release writes to the pointer it is given.
    for (GifImage*& g : held) {
        EXPECT_EQ(cache.RefCount(g), 1);
        cache.Release(g);
    }
}

TEST(GifCache, MissingFileGivesNull) {
    GifCache cache;
    EXPECT_EQ(cache.Get("no/such/file.gif", false), nullptr);
    // Releasing a null pointer and clearing a cache that holds nothing must both be harmless.
    GifImage* none = nullptr;
    cache.Release(none);
    cache.Clear();
}
