// The souls a player hides stay hidden: the option byte's bits 1-7 of the
// map entry and of the appearance message set the seven hide switches as
// code 1044 sets them, before the soul pass of the worn items; and a viewed
// player's equipment plays the souls it calls for.
#include <gtest/gtest.h>

#include <string>

#include "net/map_enter.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/actor_handlers.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/timed_objects.h"
#include "world/player/main_player.h"

namespace actortest {
namespace {

namespace me = map_enter;
namespace aa = actor_appear;

constexpr int kGloveSoul = 29835;  // the flame glove soul: TFX9700.eff

struct Bit {
    uint8_t bit;
    SoulKind kind;
    const char* name;
};
const Bit kBits[] = {
    {0x02, kSoulShoe, "shoe ring"}, {0x04, kSoulGlove, "glove"},    {0x08, kSoulBack, "wing"},
    {0x10, kSoulCap, "cap"},        {0x20, kSoulNeck, "neck ring"}, {0x40, kSoulFace, "face"},
    {0x80, kSoulCloth, "cloth"},
};

std::string Effect(const Actor& a, int slot) {
    const TimedSceneObject* o = a.GetEffectSlot(slot);
    return o ? o->name : std::string();
}

class SoulHideTest : public ActorMsgTest {
protected:
    // The demo character's entry with the glove soul worn and the options given.
    Rec EntryWith(uint8_t options) const {
        Rec r = MapEntry();
        const int n = r.b[me::kEquipCount];
        r.U8(me::kEquips + n * me::kEquipSize, 5).I32(me::kEquips + n * me::kEquipSize + 1, kGloveSoul);
        r.U8(me::kEquipCount, n + 1);
        r.U8(me::kOptions, options);
        return r;
    }
    // Another player in view wearing the glove soul, with the options given.
    Actor* Viewed(int32_t id, uint8_t options) {
        Rec r = Appear(id, 1, 1300, 990);
        r.Text(aa::kName, "路人乙").U8(aa::kProfession, 0x33).U8(aa::kGender, 1).U8(aa::kOptions, options);
        r.U8(aa::kEquipCount, 1).U8(aa::kEquips, 5).I32(aa::kEquips + 1, kGloveSoul);
        OnActorAppear(r.data(), r.size());
        return data_->actorMgr()->FindActor(id);
    }
    static void ExpectOnlyHidden(Actor& a, const Bit* hidden, const char* road) {
        for (const Bit& b : kBits)
            EXPECT_EQ(a.Soul(b.kind).hidden, hidden && b.kind == hidden->kind) << road << ": " << b.name;
    }
};

// A log-in with the glove soul hidden: the worn soul keeps its item but
// plays nothing, until code 1044 shows the souls again.
TEST_F(SoulHideTest, AHiddenSoulStaysHiddenAfterTheEntry) {
    Enter(EntryWith(0x04));
    CMainPlayer* p = data_->mainPlayer();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Soul(kSoulGlove).hidden);
    EXPECT_EQ(p->Soul(kSoulGlove).itemId, kGloveSoul);
    EXPECT_EQ(Effect(*p, kSlotGloveSoul), "");
    Rec show = StateChange(p->GetId(), 1044);
    show.U8(actor_state::kData, 0);
    OnActorStateChange(show.data(), show.size());
    EXPECT_FALSE(p->Soul(kSoulGlove).hidden);
    EXPECT_EQ(Effect(*p, kSlotGloveSoul), "TFX9700.eff");
    // Without the bit the entry shows it at once.
    Enter(EntryWith(0x00));
    EXPECT_EQ(Effect(*data_->mainPlayer(), kSlotGloveSoul), "TFX9700.eff");
}

// Each of the seven bits hides its soul alone, through the map entry and
// through another player's appearance alike (bit 0 is the transformation).
TEST_F(SoulHideTest, EachBitHidesItsSoulOnTheEntryAndOnAViewedPlayer) {
    for (const Bit& b : kBits) {
        Enter(EntryWith(b.bit));
        ASSERT_NE(data_->mainPlayer(), nullptr);
        ExpectOnlyHidden(*data_->mainPlayer(), &b, "entry");
        Actor* other = Viewed(60001, b.bit);
        ASSERT_NE(other, nullptr);
        ExpectOnlyHidden(*other, &b, "appearance");
    }
    Enter(EntryWith(0x01));
    ExpectOnlyHidden(*data_->mainPlayer(), nullptr, "entry, bit 0");
    EXPECT_TRUE(data_->mainPlayer()->IsTransformed());
}

// A viewed player's equipment plays the souls it calls for; a soul his bits
// hide keeps its item and plays nothing.
TEST_F(SoulHideTest, AViewedPlayersWornSoulPlaysUnlessHidden) {
    EnterDemo();
    Actor* shown = Viewed(60001, 0x00);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Soul(kSoulGlove).itemId, kGloveSoul);
    EXPECT_EQ(Effect(*shown, kSlotGloveSoul), "TFX9700.eff");
    Actor* hidden = Viewed(60002, 0x04);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->Soul(kSoulGlove).itemId, kGloveSoul);
    EXPECT_EQ(Effect(*hidden, kSlotGloveSoul), "");
}

}  // namespace
}  // namespace actortest
