// The list of avatar resources that exist.
#include <gtest/gtest.h>

#include <string>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "tests/world/support/world_fixture.h"
#include "world/actor/avatar_res_list.h"

using worldtest::WorldTest;

namespace {

class AvatarResTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ClearAvatarResList();
    }
    void TearDown() override {
        ClearAvatarResList();
        WorldTest::TearDown();
    }
    void PutList(int32_t count, std::initializer_list<int32_t> ids) {
        std::string b;
        bytes::AppendLe32(b, static_cast<uint32_t>(count));
        for (int32_t id : ids) bytes::AppendLe32(b, static_cast<uint32_t>(id));
        Put("resbin/ov_avatarres.bin", b);
    }
};

TEST_F(AvatarResTest, DemoList) {
    // Written by yxdimg from the demo's resource pictures: the effect images
    // and the item icons are there, a body never drawn is not.
    UseGameFiles({"resbin/ov_avatarres.bin"});
    EXPECT_TRUE(IsAvatarResListed(MakeAvatarId(201, 9000)));
    EXPECT_TRUE(IsAvatarResListed(MakeAvatarId(202, 4201)));
    EXPECT_FALSE(IsAvatarResListed(MakeAvatarId(205, 14300)));
}

TEST_F(AvatarResTest, ShortFileLoadsNothingAndIsReadAgain) {
    PutList(5, {1, 2, 3, 4});
    EXPECT_FALSE(IsAvatarResListed(1));
    EXPECT_FALSE(LoadAvatarResList());
    PutList(5, {1, 2, 3, 4, 5});
    EXPECT_TRUE(IsAvatarResListed(1));  // read again, now complete
    EXPECT_TRUE(IsAvatarResListed(5));
    // A later short file keeps the set; the failed load leaves it unloaded.
    PutList(3, {9});
    EXPECT_FALSE(LoadAvatarResList());
    PutList(1, {7});
    EXPECT_TRUE(IsAvatarResListed(7));
    EXPECT_FALSE(IsAvatarResListed(1));
}

TEST_F(AvatarResTest, EmptyListIsLoadedAndNotReadAgain) {
    PutList(0, {});
    EXPECT_FALSE(IsAvatarResListed(1));
    PutList(1, {1});  // not read: the empty list counts as loaded
    EXPECT_FALSE(IsAvatarResListed(1));
}

TEST_F(AvatarResTest, RefusedFiles) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string huge;
    bytes::AppendLe32(huge, 1u << 30);
    bytes::AppendLe32(huge, 1);
    bytes::AppendLe32(huge, 2);
    std::string negative;
    bytes::AppendLe32(negative, 0xFFFFFFFFu);
    const Case cases[] = {{"2^30 ids in 12 bytes", huge}, {"negative count", negative}, {"no count", "ab"}, {"empty", ""}};
    for (const Case& c : cases) {
        ClearAvatarResList();
        Put("resbin/ov_avatarres.bin", c.bytes);
        EXPECT_FALSE(LoadAvatarResList()) << c.what;
        EXPECT_FALSE(IsAvatarResListed(1)) << c.what;
    }
    EXPECT_NE(Log().find("1073741824 ids declared in 12 bytes"), std::string::npos);
    std::filesystem::remove(dir_.path() / "resbin/ov_avatarres.bin");
    EXPECT_FALSE(IsAvatarResListed(1));
    EXPECT_NE(Log().find("load resbin\\ov_avatarres.bin error"), std::string::npos);
}

}  // namespace
