// The slot drawing helpers' rules: number backgrounds, the count text's
// colour and lines, discount labels, the blink alpha, the row routines of
// hook 17, and what a general slot draws for an item.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gameapi/game_event_dispatch.h"
#include "gameapi/slots/slot_draw.h"
#include "world/actor/actor_mgr.h"
#include "tests/gameapi/slots/slots_fixture.h"
#include "tests/gfx/fake_display.h"
#include "tests/support/test_support.h"
#include "gfx/ref_object.h"
#include "gfx/sprite_image.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace apitest {
namespace {

// Keeps the texts and fills drawn.
class TextDisplay : public gfxtest::FakeDisplay {
public:
    struct Text {
        int x, y, w, h;
        std::string text;
        unsigned colour;
    };
    std::vector<Text> texts;
    std::vector<Text> fills;
    int DrawTextBox(int x, int y, int w, int h, const char* text, int, int, unsigned colour, unsigned) override {
        texts.push_back({x, y, w, h, text, colour});
        return 0;
    }
    void FillRect(int x, int y, int w, int h, unsigned colour) override { fills.push_back({x, y, w, h, "", colour}); }
};

TEST(SlotDrawRules, NumberBackgroundsByDigits) {
    struct Case {
        int n, index;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {99, 1}, {100, 2}, {65535, 2}};
    for (const Case& c : cases) EXPECT_EQ(NumberBackgroundIndex(c.n), c.index) << c.n;
}

TEST(SlotDrawRules, DiscountFrames) {
    struct Case {
        int64_t price, list;
        int frame;
    } cases[] = {{80, 100, 7},  {81, 100, 8}, {100, 100, -1}, {5, 100, 0},   {9, 100, 0},
                 {0, 100, -1},  {50, 0, -1},  {50, -10, -1},  {120, 100, -1},
                 // 64-bit prices: no overflow in price x 10.
                 {int64_t{1} << 60, int64_t{1} << 61, 4}};
    for (const Case& c : cases) EXPECT_EQ(DiscountFrame(c.price, c.list), c.frame) << c.price << "/" << c.list;
}

TEST(SlotDrawRules, BlinkAlphaSwingsOverASecond) {
    EXPECT_EQ(BlinkAlpha(0), 255u);
    EXPECT_EQ(BlinkAlpha(500), 0u);
    EXPECT_EQ(BlinkAlpha(250), 127u);
    EXPECT_EQ(BlinkAlpha(1000), 255u);
    EXPECT_EQ(BlinkAlpha(0xFFFFFFFFu), BlinkAlpha(0xFFFFFFFFu % 1000));
}

TEST(SlotDrawRules, CountTextColourAndLines) {
    TextDisplay d;
    const Rect cell{100, 200, 36, 36};
    DrawCountText(d, 5, 7, cell);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].text, "5/7");
    EXPECT_EQ(d.texts[0].colour, 0xFFFF0000u);
    EXPECT_EQ(d.texts[0].y, 200 + 36 - 14);
    d.texts.clear();
    DrawCountText(d, 7, 7, cell);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].colour, 0xFFFFFFFFu);
    d.texts.clear();
    DrawCountText(d, 12345, 20000, cell);  // 11 characters: two lines
    ASSERT_EQ(d.texts.size(), 2u);
    EXPECT_EQ(d.texts[0].text, "/20000");
    EXPECT_EQ(d.texts[1].text, "12345");
    EXPECT_EQ(d.texts[1].y, d.texts[0].y - 14);
    d.texts.clear();
    DrawCountText(d, 1234, 5678, cell);  // 9 characters, 54 pixels: two lines
    EXPECT_EQ(d.texts.size(), 2u);
    d.texts.clear();
    DrawCountText(d, 123, 456, cell);  // 7 characters, 42 pixels: two lines
    EXPECT_EQ(d.texts.size(), 2u);
    d.texts.clear();
    DrawCountText(d, 12, 345, cell);  // 6 characters, 36 pixels: one line
    EXPECT_EQ(d.texts.size(), 1u);
    d.texts.clear();
    DrawCountText(d, -1, 42, cell);  // need alone
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].text, "42");
    DrawRectOverlay(d, cell);
    ASSERT_EQ(d.fills.size(), 1u);
    EXPECT_EQ(d.fills[0].colour, 0x80808080u);
}

// The active set's frame: the outfit-set list's cell of that set; never a
// worn-equipment cell (slot 0 there is the face piece, not set 0).
TEST(SlotDrawRules, OnlyTheOutfitListsCellOfTheActiveSetIsFramed) {
    const struct {
        int kind, index, set;
        bool framed;
    } cases[] = {{40, 0, 0, true}, {40, 1, 1, true}, {40, 0, 1, false}, {40, 2, 1, false},
                 {5, 0, 0, false}, {5, 1, 1, false}, {6, 0, 0, false}, {3, 0, 0, false}, {40, -1, -1, false}};
    for (const auto& c : cases) EXPECT_EQ(IsActiveSetCell(c.kind, c.index, c.set), c.framed) << c.kind << "/" << c.index;
}

TEST(SlotDrawRules, RowRoutinesReplaceTheGeneralSlot) {
    static int drawn = 0;
    EXPECT_TRUE(SetSlotRowRoutine(150, [](const UiItemDrawRecord&, IDisplay&) { ++drawn; }));
    EXPECT_FALSE(SetSlotRowRoutine(512, nullptr));
    EXPECT_FALSE(SetSlotRowRoutine(-1, nullptr));
    TextDisplay d;
    UiItemDrawRecord r;
    r.ids.dragtype = 150;
    HookDrawSlot(r, &d);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(HookDrawSlot(r, nullptr), 0);
    EXPECT_EQ(drawn, 1);
    SetSlotRowRoutine(150, nullptr);
    HookDrawSlot(r, &d);
    EXPECT_EQ(drawn, 1);
}

// Records the clip each draw goes through.
class ClipDisplay : public gfxtest::FakeDisplay {
public:
    struct Clip {
        int x, y, w, h;
    };
    std::vector<Clip> clips;
    std::vector<Clip> drawnUnder;
    int depth = 0, pushes = 0;
    bool enabled = false;
    void PushClipState() override {
        ++depth;
        ++pushes;
    }
    void PopClipState() override {
        --depth;
        enabled = false;
    }
    void SetClipRect(int x, int y, int w, int h) override { clips.push_back({x, y, w, h}); }
    void EnableClip(bool on) override { enabled = on; }
    int DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) override {
        if (enabled && !clips.empty()) drawnUnder.push_back(clips.back());
        return FakeDisplay::DrawSurface(x, y, surface, flags, colour);
    }
};

// The reveal: up to half from the centre line outwards, then from one side;
// the clip always reaches the far edges and is given back after the draw.
TEST(SlotDrawRules, ImagesAreRevealedThroughAClip) {
    ClipDisplay d;
    const std::string path = (yxtest::GameDir() / "res/effect/focusbk0.gsa").string();
    RefPtr<SpriteImage> image = RefPtr<SpriteImage>::Adopt(new SpriteImage(&d, path));
    ASSERT_GT(image->GetFrameCount(), 0) << path;
    const int w = image->GetWidth(), h = image->GetHeight();
    struct Case {
        int percent;
        bool vertical;
        ClipDisplay::Clip clip;
    } cases[] = {
        {0, true, {100, 200 + h, w, 0}},
        {25, true, {100, 200 + 25 * h / 50, w, h - 25 * h / 50}},
        {50, true, {100, 200, w, h}},
        {75, true, {100 + 25 * w / 100, 200, w - 25 * w / 100, h}},
        {100, true, {100, 200, w, h}},
        {25, false, {100 + 25 * w / 50, 200, w - 25 * w / 50, h}},
        {75, false, {100, 200 + 25 * h / 100, w, h - 25 * h / 100}},
    };
    for (const Case& c : cases) {
        d.clips.clear();
        d.drawnUnder.clear();
        DrawImageRevealed(d, image.get(), 100, 200, c.percent, c.vertical);
        ASSERT_EQ(d.clips.size(), 1u) << c.percent;
        const ClipDisplay::Clip& got = d.clips[0];
        EXPECT_EQ(got.x, c.clip.x) << c.percent << c.vertical;
        EXPECT_EQ(got.y, c.clip.y) << c.percent << c.vertical;
        EXPECT_EQ(got.w, c.clip.w) << c.percent << c.vertical;
        EXPECT_EQ(got.h, c.clip.h) << c.percent << c.vertical;
        EXPECT_FALSE(d.drawnUnder.empty()) << "drawn outside the clip at " << c.percent;
        EXPECT_EQ(d.depth, 0) << "the clip is given back";
    }
    DrawImageRevealed(d, nullptr, 0, 0, 50, true);  // no image: nothing
    EXPECT_EQ(d.pushes, 7);
}

class SlotDrawTest : public SlotsTest {};

TEST_F(SlotDrawTest, AGeneralSlotShowsTheCountOfAStack) {
    TextDisplay d;
    UiItemDrawRecord r;
    r.x = 10;
    r.y = 20;
    r.w = r.h = 36;
    r.ids = {1, 0, -1, -1};
    HookDrawSlot(r, &d);  // empty: nothing
    EXPECT_TRUE(d.texts.empty());
    for (int n : {9, 10, 100}) {
        Give(1, 0, 3001, n);
        d.texts.clear();
        HookDrawSlot(r, &d);
        ASSERT_EQ(d.texts.size(), 1u) << n;
        EXPECT_EQ(d.texts[0].text, std::to_string(n));
    }
    Give(1, 0, 3500, 1);  // a single item shows no number
    d.texts.clear();
    HookDrawSlot(r, &d);
    EXPECT_TRUE(d.texts.empty());
}

// NPC goods (container 8) counted 0xFFFF are sold without limit: no number
// (it showed as a cut "6553"); a limited stock shows what is left.
TEST_F(SlotDrawTest, UnlimitedShopGoodsShowNoNumber) {
    TextDisplay d;
    UiItemDrawRecord r;
    r.x = 10;
    r.y = 20;
    r.w = r.h = 36;
    r.ids = {8, 0, -1, -1};
    Give(8, 0, 3001, 0xFFFF);
    HookDrawSlot(r, &d);
    EXPECT_TRUE(d.texts.empty());
    Give(8, 0, 3001, 12);
    d.texts.clear();
    HookDrawSlot(r, &d);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].text, "12");
}

// The hair dialog's options: the styles while the change mode is 1, the
// colours otherwise; money from a kind-1 cost, the bag's item name from a
// kind-2 one, "不知名物品" when the bag holds none.
TEST_F(SlotDrawTest, HairOptionsNameTheirIdsAndCosts) {
    ASSERT_NE(g_pActorMgr, nullptr);
    g_pItemMgr->SetMoney(1000, 0, -1);
    Give(1, 0, 3001, 2);
    Give(1, 1, 3002, 2);
    DispatchGameEventToUi(1315, 1, 0);
    ASSERT_EQ(g_pActorMgr->BuildHairStyleList(), 2);
    std::string name;
    int64_t money = -1;
    EXPECT_EQ(GetHairOptionId(0), 1);
    GetHairOptionCost(0, name, money);
    EXPECT_EQ(money, 500);
    EXPECT_EQ(name, "");
    EXPECT_EQ(GetHairOptionId(1), 2);
    GetHairOptionCost(1, name, money);
    EXPECT_EQ(money, 0);
    EXPECT_EQ(name, "小还丹");
    EXPECT_EQ(GetHairOptionId(2), 0);  // past the list
    // The colours, with the needed item gone from the bag.
    DispatchGameEventToUi(1315, 0, 0);
    ASSERT_EQ(g_pActorMgr->BuildHairColorList(), 2);
    EXPECT_EQ(GetHairOptionId(1), 3);
    g_pItemMgr->GetContainer(1)->RemoveAt(1);
    GetHairOptionCost(1, name, money);
    EXPECT_EQ(name, "不知名物品");
}

}  // namespace
}  // namespace apitest
