// Item pictures and icons: made on first use from the demo pictures, the
// fallback for a missing one, the look of an appearance change, copies and
// release.
#include <gtest/gtest.h>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "tests/gfx/fake_display.h"
#include "tests/world/support/item_fixture.h"

namespace {

class ItemPictureTest : public worldtest::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        UseGameFiles({"item/item/item1001.gso", "item/item/item4201.gso", "item/itempic/itempic1001.gso"});
        SetAvatarPartContext(&loader, &display);
    }
    void TearDown() override {
        SetAvatarPartContext(nullptr, nullptr);
        ItemTest::TearDown();
    }
    // The avatar id of the part set an item image shows.
    static int ShownId(AvatarSprite* sprite) {
        AvatarPartSet* set = sprite ? sprite->GetPartSet(0, 0) : nullptr;
        return set ? set->id() : 0;
    }
    AvatarLoader loader{false};
    gfxtest::FakeDisplay display;
};

TEST_F(ItemPictureTest, IconAndPictureAreMadeOnceFromTheirKinds) {
    CItemContainer& bag = C(1);
    CItem* sword = bag.SetAt(0, 1001, kItemBag, 1);
    ASSERT_NE(sword, nullptr);
    AvatarSprite* icon = sword->GetIconImage();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(sword->GetIconImage(), icon);  // cached
    EXPECT_EQ(ShownId(icon), MakeAvatarId(202, 1001));
    AvatarSprite* picture = sword->GetPictureImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture, icon);
    EXPECT_EQ(ShownId(picture), MakeAvatarId(204, 1001));
    // Drawn, the icon is the 32 x 32 picture the content drew.
    icon->Draw(0, 100, 100, 1);
    ASSERT_FALSE(display.draws.empty());
    const ImagePtr& drawn = display.surfaces[display.draws.back().surface];
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->width, 32);
    EXPECT_EQ(drawn->height, 32);
    // The same id in the slot keeps the item and its images.
    EXPECT_EQ(bag.SetAt(0, 1001, kItemBag, 3), sword);
    EXPECT_EQ(sword->GetIconImage(), icon);
    sword->ReleaseImages();
    AvatarSprite* again = sword->GetIconImage();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ShownId(again), MakeAvatarId(202, 1001));
}

TEST_F(ItemPictureTest, MissingPicturesFallBackAndLooksShowThrough) {
    // Item 1002 has no icon file of its own: the kind's 4201 is shown.
    CItem bronze(1002, kItemBag);
    EXPECT_EQ(ShownId(bronze.GetIconImage()), MakeAvatarId(202, 4201));
    // An appearance change to the wooden sword's look shows its picture as the icon.
    CItem armour(2001, kItemBag);
    bytes::StoreLe32(armour.MutableAttribs() + itemattr::kLookId, 1001);
    EXPECT_EQ(armour.GetIconImageId(), 1001);
    EXPECT_EQ(ShownId(armour.GetIconImage()), MakeAvatarId(202, 1001));
}

TEST_F(ItemPictureTest, CopiesStartWithoutImages) {
    CItem sword(1001, kItemBag);
    AvatarSprite* icon = sword.GetIconImage();
    CItem copy(sword);
    AvatarSprite* copyIcon = copy.GetIconImage();
    EXPECT_NE(copyIcon, icon);  // its own, not a shared pointer freed twice
    EXPECT_EQ(ShownId(copyIcon), ShownId(icon));
    CItem other(1002, kItemBag);
    AvatarSprite* stale = other.GetIconImage();
    other = sword;  // takes the sword's contents: the old icon is gone
    AvatarSprite* fresh = other.GetIconImage();
    EXPECT_EQ(ShownId(fresh), MakeAvatarId(202, 1001));
    (void)stale;
}

}  // namespace
