// Item pictures and icons: made on first use from the demo pictures, the
// fallback for a missing one, the look of an appearance change, copies and
// release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/grey_image.h"
#include "gfx/resource_id.h"
#include "tests/gfx/fake_display.h"
#include "tests/support/test_support.h"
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

// The item manager tells the grey icons where an item type's icon is: the
// grey copy is that icon's; once the manager is gone none is made.
TEST_F(ItemPictureTest, GreyIconsFindTheIconThroughTheItemManager) {
    auto greyOf = [&](int icon) {
        const uint32_t id = uint32_t(MakeAvatarId(202, unsigned(icon)));
        loader.RequestNow(id);
        const FrameInfo* f = loader.GetFrame(id, 0, 0);
        ImagePtr grey = f && f->piece ? MakeGreyImage(f->piece.get()) : nullptr;
        loader.Release(id);
        return grey;
    };
    auto same = [](const Image* a, const Image* b) {
        if (!a || !b || a->width != b->width || a->height != b->height || a->format != b->format) return false;
        for (int y = 0; y < a->height; ++y)
            if (std::memcmp(ImagePixels(a) + size_t(y) * a->pitch, ImagePixels(b) + size_t(y) * b->pitch,
                            size_t(a->width) * ImageBytesPerPixel(a->format)) != 0)
                return false;
        return true;
    };
    const struct {
        int itemType, icon;
    } cases[] = {{1001, 1001}, {1002, 4201}};  // 1002 has no icon file: the fallback's
    for (const auto& c : cases) {
        const int s = GetGreyItemIcon(&display, &loader, c.itemType, 0);
        ASSERT_NE(s, 0) << c.itemType;
        ImagePtr expected = greyOf(c.icon);
        ASSERT_TRUE(expected) << c.icon;
        EXPECT_TRUE(same(display.surfaces[s].get(), expected.get())) << c.itemType;
    }
    ClearGreyImages(&display);
    mgr.reset();
    EXPECT_EQ(GetGreyItemIcon(&display, &loader, 1001, 0), 0);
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

// The first column of a demo table's source (content/tables/<name>.tsv) and
// the column headed `column`, as numbers, for every row.
std::vector<std::pair<int, int>> DemoTableColumn(const char* name, const char* column) {
    std::istringstream in(yxtest::ReadFile(yxtest::SourceDir() / "content/tables" / (std::string(name) + ".tsv")));
    std::vector<std::pair<int, int>> rows;
    std::string line;
    std::getline(in, line);
    std::vector<std::string> head;
    for (std::istringstream h(line); std::getline(h, line, '\t');) head.push_back(line);
    const size_t at = static_cast<size_t>(std::find(head.begin(), head.end(), column) - head.begin());
    EXPECT_LT(at, head.size()) << name << " has no column " << column;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        for (std::istringstream c(line); std::getline(c, line, '\t');) cells.push_back(line);
        if (cells.empty() || cells[0].empty()) continue;
        rows.emplace_back(std::atoi(cells[0].c_str()), at < cells.size() ? std::atoi(cells[at].c_str()) : 0);
    }
    return rows;
}

// Whether the demo game folder holds the icon picture of that number.
bool DemoIconExists(int number) {
    char path[260];
    ResourcePath(MakeAvatarId(202, static_cast<unsigned>(number)), path, sizeof path);
    std::string rel = path;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return std::filesystem::exists(yxtest::GameDir() / rel);
}

// Every item of the demo's table and every skill of its skill table shows a
// picture of its own in a slot, never the kind's fallback.
TEST_F(ItemPictureTest, EveryDemoItemAndSkillHasItsOwnIcon) {
    const auto items = DemoTableColumn("ov_desc", "icon");
    ASSERT_GT(items.size(), 100u);
    for (const auto& [id, column] : items) {
        CItem item(id, kItemBag);
        const int icon = item.GetIconImageId();
        EXPECT_NE(icon, kGreyFallbackIcon) << "item " << id;
        EXPECT_TRUE(DemoIconExists(icon)) << "item " << id << " (icon column " << column << ") draws icon " << icon;
    }
    const auto skills = DemoTableColumn("ov_skilldesc", "picture");
    ASSERT_FALSE(skills.empty());
    for (const auto& [id, picture] : skills) EXPECT_TRUE(DemoIconExists(picture)) << "skill " << id << " icon " << picture;
}

}  // namespace
