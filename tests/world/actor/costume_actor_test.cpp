// The costume rules on actors: suit looks from the demo table (the whole
// figure, the suit-change button, the transformed player's request), the
// big-avatar sets on the main player and on others, and the two-person
// actions of the main player with a partner.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/avatar_sprite.h"
#include "tests/world/actor/actor_query_fixture.h"
#include "uires/ui_event_ids.h"
#include "world/item/item_container.h"

using querytest::QueryTest;

namespace {

// AvatarChange's requests show in the log: the demo items have no
// descriptions for the costume ids, so each request leaves its line.
class CostumeTest : public QueryTest {};

TEST_F(CostumeTest, SuitLookOnTheMainPlayer) {
    // The demo look: the silk clothes 2003 with cap 2001 cover the whole figure.
    EXPECT_TRUE(mgr->ApplySuitLook(me, 2003, 2001, 0, 0));
    EXPECT_EQ(me->GetSuitLookBody(), 2863);
    EXPECT_STREQ(me->GetSuitLookEffect(), "TFX9163.eff");
    EXPECT_EQ(me->GetSuitLookEffectTime(), 5000);
    EXPECT_TRUE(me->IsRaisedHead());
    EXPECT_FALSE(me->GetSprite()->showEquipment);
    EXPECT_EQ(ui.buttons, (std::vector<bool>{true}));
    EXPECT_TRUE(requests.suitChanges.empty());

    // Taking the cap off: no look, the parts and the head come back.
    EXPECT_FALSE(mgr->ApplySuitLook(me, 2003, 0, 0, 0));
    EXPECT_EQ(me->GetSuitLookBody(), 0);
    EXPECT_STREQ(me->GetSuitLookEffect(), "");
    EXPECT_FALSE(me->IsRaisedHead());
    EXPECT_TRUE(me->GetSprite()->showEquipment);
    EXPECT_EQ(ui.buttons, (std::vector<bool>{true, false}));
    EXPECT_TRUE(requests.suitChanges.empty()) << "not transformed: nothing to put off";

    // Transformed: losing the look puts the suit look off on the server too.
    me->SetTransformed(true);
    EXPECT_FALSE(mgr->ApplySuitLook(me, 2002, 2001, 0, 0));
    EXPECT_EQ(requests.suitChanges, (std::vector<int32_t>{0}));
    EXPECT_TRUE(mgr->ApplySuitLook(me, 2003, 2001, 7, 7));
    EXPECT_EQ(requests.suitChanges, (std::vector<int32_t>{0}));
    EXPECT_EQ(ui.buttons, (std::vector<bool>{true, false, false, true}));
}

TEST_F(CostumeTest, SuitLookRules) {
    PlayerActor* other = Player(20, 600, 500, "路人");
    // A look item in use outside the wardrobe's look mode wears no suit look.
    me->SetLookItemInUse(3500);
    me->SetSuitLook(9001, "old.eff", 1000);
    me->SetRaisedHead(true);
    EXPECT_FALSE(mgr->ApplySuitLook(me, 2003, 2001, 0, 0));
    EXPECT_EQ(me->GetSuitLookBody(), 0);
    EXPECT_FALSE(me->IsRaisedHead());
    EXPECT_TRUE(ui.buttons.empty()) << "the button is left as it is";
    me->SetWardrobeLookMode(1);
    EXPECT_TRUE(mgr->ApplySuitLook(me, 2003, 2001, 0, 0));
    // Another player wears the look, and the page's button is not touched.
    ui.buttons.clear();
    EXPECT_TRUE(mgr->ApplySuitLook(other, 2003, 2001, 0, 0));
    EXPECT_EQ(other->GetSuitLookBody(), 2863);
    EXPECT_TRUE(other->IsRaisedHead());
    EXPECT_TRUE(ui.buttons.empty());
    EXPECT_FALSE(mgr->ApplySuitLook(nullptr, 2003, 2001, 0, 0));
}

TEST_F(CostumeTest, BigAvatarSets) {
    PlayerActor* other = Player(20, 600, 500, "路人");
    struct Case {
        const char* what;
        bool main;
        int mount = 0;
        bool coRide = false;
        int32_t blocked = 0;
        int32_t cap, suit, wing;
        int result;
        std::vector<int32_t> bigRequests;
        std::vector<std::string> uiTexts;
        bool shown;
        int32_t headCostume;  // the big cap of a complete set; 5 stands for "left as it was"
        std::vector<int> asked, notAsked;
        bool shownBefore = false;
    };
    const std::vector<Case> cases = {
        {"main player, set A", true, 0, false, 0, 21858, 29599, 28564, 1, {0}, {"1"}, true, 21862, {21862, 22947}, {}},
        {"main player, set B's other items", true, 0, false, 0, 29687, 29685, 29688, 1, {0}, {"1"}, true, 21861, {21861},
         {}},
        {"main player breaks the set", true, 0, false, 0, 21858, 1, 28564, 0, {1}, {"0"}, false, 0, {}, {21858}, true},
        {"main player on a mount", true, 7, false, 0, 21858, 29599, 28564, 0, {}, {}, true, 5, {}, {21862}, true},
        {"another player", false, 0, false, 0, 21857, 29598, 28564, 1, {}, {}, true, 21861, {21861, 22947}, {}},
        {"another player who blocks big looks", false, 0, false, 1, 21858, 29599, 28564, 1, {}, {}, false, 21862, {},
         {21862}},
        {"another player riding together", false, 0, true, 0, 21858, 29599, 28564, 0, {}, {}, false, 5, {}, {21862}},
        {"another player whose set broke", false, 0, false, 0, 21862, 29615, 22947, 0, {}, {}, false, 0, {21858, 28564},
         {21862}},
        {"another player with only set B's cap", false, 0, false, 0, 21861, 3, 4, 0, {}, {}, false, 0, {21857},
         {28564}},
    };
    for (const Case& c : cases) {
        PlayerActor* actor = c.main ? static_cast<PlayerActor*>(me) : other;
        actor->SetMountId(c.mount);
        actor->GetSprite()->sharedRide = c.coRide;
        actor->SetBigAvatarBlocked(c.blocked);
        actor->SetBigAvatarShown(c.shownBefore);
        actor->savedHat = 5;
        actor->headCostumeItem = 5;
        requests.bigAvatar.clear();
        ui.uiEvents.clear();
        ClientLog::ResetErrorTexts();
        const size_t logStart = Log().size();
        EXPECT_EQ(mgr->CheckBigAvatar(actor, c.cap, c.suit, c.wing), c.result) << c.what;
        EXPECT_EQ(requests.bigAvatar, c.bigRequests) << c.what;
        std::vector<std::string> texts;
        for (const auto& e : ui.uiEvents) {
            EXPECT_EQ(e.index, kUiOnBigAvatar) << c.what;
            texts.push_back(e.text);
        }
        EXPECT_EQ(texts, c.uiTexts) << c.what;
        EXPECT_EQ(actor->IsBigAvatarShown(), c.shown) << c.what;
        EXPECT_EQ(actor->headCostumeItem, c.headCostume) << c.what;
        EXPECT_EQ(actor->savedHat, 5) << c.what << ": the worn cap stays for the way back";
        const std::string lines = Log().substr(logStart);
        auto asked = [&](int item) { return lines.find("cannot find item " + std::to_string(item)) != std::string::npos; };
        for (int item : c.asked) EXPECT_TRUE(asked(item)) << c.what << " " << item;
        for (int item : c.notAsked) EXPECT_FALSE(asked(item)) << c.what << " " << item;
    }
    EXPECT_EQ(mgr->CheckBigAvatar(nullptr, 21858, 29599, 28564), 0);
}

TEST_F(CostumeTest, TwoPersonActions) {
    PlayerActor* partner = Player(20, 600, 500, "伙伴");
    partner->savedClothes = 2003;
    CItemContainer* equipment = items->GetActiveEquipContainer();
    ASSERT_NE(equipment, nullptr);
    equipment->SetAt(7, 2002, kItemBag, 1);
    char name[32] = "";
    // The demo action needs the partner's silk clothes.
    EXPECT_EQ(mgr->MatchAvatarAction(1, "伙伴", name, sizeof name), 2);
    EXPECT_STREQ(name, "拥抱");
    std::strcpy(name, "x");
    EXPECT_EQ(mgr->MatchAvatarAction(0, "", name, sizeof name), 0) << "no action without a partner";
    EXPECT_STREQ(name, "拥抱") << "the matching record still names itself";
    std::strcpy(name, "x");
    EXPECT_EQ(mgr->MatchAvatarAction(1, "无人", name, sizeof name), 0);
    EXPECT_STREQ(name, "x");
    partner->savedClothes = 2004;
    EXPECT_EQ(mgr->MatchAvatarAction(1, "伙伴", name, sizeof name), 0);
    partner->savedClothes = 2003;
    // The wardrobe's bar stands in for the worn clothes.
    equipment->RemoveAt(7);
    EXPECT_EQ(mgr->MatchAvatarAction(1, "伙伴", name, sizeof name), 0);
    query.wardrobe[2] = 2002;
    EXPECT_EQ(mgr->MatchAvatarAction(1, "伙伴", name, sizeof name), 2);
    ctx.mainPlayer = nullptr;
    EXPECT_EQ(mgr->MatchAvatarAction(1, "伙伴", name, sizeof name), 0);

    EXPECT_TRUE(mgr->GetAvatarActionName(1, name, sizeof name));
    EXPECT_STREQ(name, "拥抱");
    EXPECT_FALSE(mgr->GetAvatarActionName(2, name, sizeof name));
}

TEST_F(CostumeTest, WardrobeLooks) {
    // The look of a wardrobe item is its arm value (the fake answers the id).
    const struct {
        int slot;
        int32_t item;
        int look;
    } cases[] = {{0, -1, -1}, {2, 2002, 2002}, {4, 0, 0}, {5, 2002, -1}, {-1, 2002, -1}};
    for (const auto& c : cases) {
        me->SetWardrobeItem(c.slot, c.item);
        EXPECT_EQ(me->GetWardrobeLook(c.slot), c.look) << c.slot << "," << c.item;
    }
    EXPECT_EQ(me->GetWardrobeLook(1), -1) << "an empty slot holds -1";
}

}  // namespace
