// What the PK unit's zone does to the view, on a game data over the demo
// tables with the real PK manager: the pets shown by the settings switch
// and by their owners' word, hidden in the PK zones, and the small map
// tinted by the zone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/items/pk_mgr.h"
#include "gameapi/game_api.h"
#include "ui/script/script_host.h"
#include "net/world/actor_msg_layout.h"
#include "tests/features/feature_msg_fixture.h"
#include "tests/gfx/fake_display.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/item/item.h"
#include "world/item/item_container.h"

namespace pkview {

using worldmsg::Body;
namespace aa = actor_appear;

class PkZoneView : public featuretest::FeatureMsgTest {
protected:
    void SetUp() override {
        FeatureMsgTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterGameApiTable(*data_->scriptHost());
        ASSERT_NO_FATAL_FAILURE(InstallModules({&pk}));
    }
    void TearDown() override {
        ActorDisplay().mode = 0;
        FeatureMsgTest::TearDown();
    }
    Actor* Pet(int32_t id, int x) {
        Body b(aa::kBodySize);
        b.I32(aa::kActorId, id).I32(aa::kX, x).I32(aa::kY, 400).U16(aa::kKind, 5).I32(aa::kPetTemplate, 2001);
        Send(4, b);
        return data_->actorMgr()->FindActor(id);
    }
    // Code 1039 of message 17: the owner lets others see the pet (or not).
    void LetBeSeen(int32_t pet, int flag) {
        Body b(actor_state::kBodySize);
        b.I32(actor_state::kActorId, 60001).U16(actor_state::kCode, 1039);
        b.I32(actor_state::kData, pet).U8(actor_state::kData + 4, flag);
        Send(17, b);
    }
    void Zone(int type, int flag) { MessageFeatures().OnPkMapEnter(type, flag, nullptr, 0); }
    bool Shown(Actor* a) { return ShouldShowActor(a, me); }

    PkMgr pk;
};

// The settings switch hides the player's own pet; another player's pet shows
// only where its owner lets it (code 1039), whatever the switch and the
// display mode, and never in the PK zones of types 2, 98 and 99.
TEST_F(PkZoneView, PetsShowByTheSwitchByTheirOwnersWordAndOutsidePkZones) {
    Actor* own = Pet(55001, 520);
    Actor* other = Pet(55002, 560);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    me->SetPetActor(own->GetId());
    EXPECT_EQ(Lua("GetGameVar('showpet')"), "1");
    EXPECT_TRUE(Shown(own));
    EXPECT_TRUE(Shown(other));

    Run("SetGameVar('showpet', 0)");
    EXPECT_EQ(Lua("GetGameVar('showpet')"), "0");
    EXPECT_FALSE(Shown(own));
    EXPECT_FALSE(Shown(other)) << "its owner has not let it be seen";
    LetBeSeen(other->GetId(), 1);
    EXPECT_TRUE(other->IsNotHide());
    EXPECT_FALSE(other->CanNotHide());
    struct Row {
        int mode;
        int zone, flag;
        bool shown;
    } const rows[] = {
        {0, 0, 0, true},   {3, 0, 0, true},  {4, 0, 0, true},  {0, 1, 1, true},  {0, 2, 1, false},
        {0, 98, 1, false}, {0, 99, 1, false}, {3, 2, 1, false}, {4, 98, 1, false}, {0, 2, 0, true},
    };
    for (const Row& r : rows) {
        ActorDisplay().mode = r.mode;
        Zone(r.zone, r.flag);
        EXPECT_EQ(Shown(other), r.shown) << "mode " << r.mode << ", zone " << r.zone << " flag " << r.flag;
        EXPECT_FALSE(Shown(own)) << r.mode;
    }
    ActorDisplay().mode = 0;
    Zone(0, 1);
    LetBeSeen(other->GetId(), 0);
    EXPECT_FALSE(Shown(other));

    // The switch on again: every pet shows as it is.
    Run("SetGameVar('showpet', 1)");
    EXPECT_TRUE(Shown(own));
    EXPECT_TRUE(Shown(other));
}

// SetPetCanNotHide sets the player's own pet's first display byte, the one
// "IsNotHide" reads; the second ("IsNotHideOpen") stays clear.
TEST_F(PkZoneView, SetPetCanNotHideIsWhatIsNotHideReads) {
    Actor* own = Pet(55001, 520);
    ASSERT_NE(own, nullptr);
    me->SetPetActor(own->GetId());
    ASSERT_NE(C(24).SetAt(0, 3385, kItemBag, 1), nullptr);
    g_pItemMgr->SelectPet(0);
    EXPECT_EQ(Lua("GetMainPetInfo().IsNotHide"), "0");
    Run("SetPetCanNotHide(1)");
    EXPECT_EQ(Lua("GetMainPetInfo().IsNotHide"), "1");
    EXPECT_EQ(Lua("GetMainPetInfo().IsNotHideOpen"), "0");
    Run("SetPetCanNotHide(0)");
    EXPECT_EQ(Lua("GetMainPetInfo().IsNotHide"), "0");
}

// The small map takes the zone's colour while the PK unit's flag is set:
// yellowish in zone types 1 and 98, reddish in type 2; plain otherwise.
TEST_F(PkZoneView, TheSmallMapIsTintedByThePkZone) {
    gfxtest::FakeDisplay display;
    data_->SetDisplay(&display);
    ASSERT_TRUE(data_->EnterMap("qw0001", "东门镇", 1, 1));
    struct Row {
        int type, flag;
        unsigned tint;
    } const rows[] = {
        {1, 1, 0xE0FFFFA0u}, {98, 1, 0xE0FFFFA0u}, {2, 1, 0xE0FFA0A0u}, {99, 1, 0xE0FFFFFFu},
        {2, 0, 0xE0FFFFFFu}, {0, 1, 0xE0FFFFFFu},
    };
    for (const Row& r : rows) {
        Zone(r.type, r.flag);
        display.draws.clear();
        data_->DrawSmallMap(800, 20, 160, 160, 0, 1);
        // The backdrop and the map, both in the zone's tint.
        ASSERT_GE(display.draws.size(), 2u) << r.type;
        EXPECT_EQ(display.draws[0].colour, r.tint) << r.type << " " << r.flag;
        EXPECT_EQ(display.draws[1].colour, r.tint) << r.type << " " << r.flag;
    }
    data_->SetDisplay(nullptr);
}

}  // namespace pkview
