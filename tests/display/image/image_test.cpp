/*
 * Exercises creating, duplicating, clearing, copying and destroying small images, and the lookup
 * from a driver type to a display library's names. Images are inspected both through their fields
 * and as raw bytes, so the header layout is pinned along with the pixels. The copy tests all go
 * through BltMarks, which turns one blit into a list of touched pixels. Tests share no state: each
 * creates and frees its own images.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/include/exports.h"
#include "display/include/image.h"

namespace {

// Frees the image at scope end, even when a failed ASSERT returns from the test early.
struct ImageHolder {
    Image* p = nullptr;
    explicit ImageHolder(Image* i) : p(i) {}
    ~ImageHolder() { DestroyImage(&p); }
};

TEST(Image, CreateRefusesEmptyAndHugeSizes) {
    // The last three overflow 32-bit size arithmetic: 65536 x 65536 wraps to 0, and 46341 x 46341
    // is 2147488281, just above the signed limit of 2147483647.
    struct Case { int w, h, format; } cases[] = {
        {0, 5, 0}, {5, 0, 0}, {-1, 5, 2}, {5, -3, 1},
        {0x7FFFFFFF, 2, 0}, {65536, 65536, 2}, {46341, 46341, 0},
    };
    for (const auto& c : cases) {
        Image* image = CreateImage(c.w, c.h, c.format);
        EXPECT_EQ(image, nullptr) << c.w << "x" << c.h << " format " << c.format;
        DestroyImage(&image);
    }
}

TEST(Image, CreateFillsHeaderAndZeroPixels) {
    ImageHolder image(CreateImage(3, 2, 2));
    ASSERT_NE(image.p, nullptr);
    int32_t header[5];
    // Reading raw integers pins the order width, height, pitch, format. Pitch counts bytes: 3
    // pixels x 4 = 12.
    std::memcpy(header, image.p, sizeof header);
    EXPECT_EQ(header[0], 3);
    EXPECT_EQ(header[1], 2);
    EXPECT_EQ(header[2], 12);
    EXPECT_EQ(header[3], 2);
    EXPECT_EQ(header[4], 0);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(ImagePixels(image.p)[i], 0) << i;

    // Format 7 is accepted and gets two bytes a pixel: 3 x 2 = 6.
    ImageHolder odd(CreateImage(3, 2, 7));
    ASSERT_NE(odd.p, nullptr);
    EXPECT_EQ(odd.p->pitch, 6);
}

TEST(Image, DuplicateCopiesPixels) {
    ImageHolder one(CreateImage(1, 1, 2));
    ASSERT_NE(one.p, nullptr);
    const uint8_t bgra[4] = {1, 2, 3, 4};
    std::memcpy(ImagePixels(one.p), bgra, 4);
    ImageHolder copy(DuplicateImage(one.p));
    ASSERT_NE(copy.p, nullptr);
    EXPECT_NE(copy.p, one.p);
    EXPECT_EQ(std::memcmp(copy.p, one.p, kImageHeaderSize + 4), 0);
    EXPECT_EQ(DuplicateImage(nullptr), nullptr);
}

TEST(Image, ClearZeroesPixels) {
    ImageHolder image(CreateImage(2, 2, 0));
    std::memset(ImagePixels(image.p), 0xAB, 8);
    ClearImage(image.p);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ImagePixels(image.p)[i], 0);
    EXPECT_EQ(image.p->width, 2);
    ClearImage(nullptr);
}

TEST(Image, DestroyNullsPointerAndIsRepeatable) {
    Image* image = CreateImage(4, 4, 1);
    ASSERT_NE(image, nullptr);
    DestroyImage(&image);
    EXPECT_EQ(image, nullptr);
    DestroyImage(&image);
    EXPECT_EQ(image, nullptr);
}

// Target pixel values after a 2 x 2 source of 0xFFFF pixels is copied at (x, y)
// into a 4 x 4 zeroed target; returns the set pixels as (x, y) pairs.
std::vector<std::pair<int, int>> BltMarks(int x, int y, int sourceFormat = 0) {
    ImageHolder target(CreateImage(4, 4, 0));
    ImageHolder source(CreateImage(2, 2, sourceFormat));
    // Pitch times two rows fills the whole source for either pixel size.
    std::memset(ImagePixels(source.p), 0xFF, size_t(source.p->pitch) * 2);
    BltImage(target.p, x, y, source.p);
    std::vector<std::pair<int, int>> marks;
    auto* px = reinterpret_cast<const uint16_t*>(ImagePixels(target.p));
    // Scanning row by row fixes the order of the marks, so expected lists name the upper row
    // first, left to right.
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            if (px[ty * 4 + tx]) marks.emplace_back(tx, ty);
    return marks;
}

TEST(Image, BltCopiesExactlyTheSourceRectangle) {
    using M = std::vector<std::pair<int, int>>;
    EXPECT_EQ(BltMarks(1, 1), (M{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(BltMarks(0, 0), (M{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

TEST(Image, BltWithDifferentFormatsChangesNothing) {
    EXPECT_TRUE(BltMarks(1, 1, 1).empty());
}

TEST(Image, BltNeverWritesOutsideTheTarget) {
    using M = std::vector<std::pair<int, int>>;
    EXPECT_EQ(BltMarks(3, 3), (M{{3, 3}}));
    // Only source pixel (1, 1) lands inside, at (0, 0).
    EXPECT_EQ(BltMarks(-1, -1), (M{{0, 0}}));
    EXPECT_EQ(BltMarks(-1, 3), (M{{0, 3}}));
    EXPECT_TRUE(BltMarks(4, 0).empty());
    EXPECT_TRUE(BltMarks(0, -2).empty());
    // Here x + 2 does not fit a signed int, so clipping must not depend on that sum.
    EXPECT_TRUE(BltMarks(0x7FFFFFFF, 0x7FFFFFFF).empty());
    EXPECT_TRUE(BltMarks(-0x7FFFFFFF - 1, 0).empty());
    // No assertion: returning without a crash is the check.
    BltImage(nullptr, 0, 0, nullptr);
}

TEST(DisplayLibraries, NamesByDriverType) {
    // Types 0 and 1 have their own library; 2, 5 and -1 all fall to the third.
    struct Case { int type; const char* file; const char* create; const char* destroy; } cases[] = {
        {0, "Kestrix.so", "CreateKestrix", "DestroyKestrix"},
        {1, "Osprix.so", "CreateOsprix", "DestroyOsprix"},
        {2, "Merlix.so", "CreateMerlix", "DestroyMerlix"},
        {5, "Merlix.so", "CreateMerlix", "DestroyMerlix"},
        {-1, "Merlix.so", "CreateMerlix", "DestroyMerlix"},
    };
    for (const auto& c : cases) {
        const auto& n = DisplayLibraryForType(c.type);
        EXPECT_STREQ(n.file, c.file) << c.type;
        EXPECT_STREQ(n.create, c.create) << c.type;
        EXPECT_STREQ(n.destroy, c.destroy) << c.type;
    }
}

}  // namespace
