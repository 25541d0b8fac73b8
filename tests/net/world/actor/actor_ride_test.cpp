// Message 17's riding codes on mounts that carry several riders (seats of
// the driver's sprite) and on two-person mounts (a linked sprite), and the
// transformation looks that stay over equipment changes while state 39 lasts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/avatar_sprite.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_look_change.h"
#include "net/world/actor_msg_common.h"
#include "net/world/actor_msg_layout.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

namespace aa = actor_appear;
namespace as = actor_state;
using actortest::ActorMsgTest;
using actortest::Appear;
using actortest::Rec;
using actortest::StateChange;
// Where the data of a state change begins; what follows there depends on the code, so the cases
// write it at offsets from here.
constexpr int kD = as::kData;

constexpr int32_t kBus = 9001;       // carries several riders; its driver sits on seat 2
constexpr int32_t kLowBus = 11862;   // several riders, standing
constexpr int32_t kTandem = 9002;    // a pet record of another kind: two riders
// kMain has to be the actor id the demo world gives its main player, because the cases expect
// messages for it to act on mp_.
constexpr int32_t kMain = 20001, kDriver = 60001, kRider = 60002;

// Answers the mount lookups from a small table, so the cases decide which monster ids are mounts
// and of what kind. It registers its own address and withdraws it on destruction, so it must not
// be copied or moved while in use.
class Mounts : public WorldFeatures {
public:
    Mounts() {
        // Kind 5 makes a mount carry several riders on numbered seats, and the seat here is the
        // driver's own. The tandem's kind 3 leads to the linked sprite instead.
        grows[kBus].kind = 5;
        grows[kBus].seat = 2;
        grows[kLowBus].kind = 5;
        grows[kLowBus].seat = 1;
        grows[kTandem].kind = 3;
        SetWorldFeatures(this);
    }
    ~Mounts() override { SetWorldFeatures(nullptr); }
    // An id without a record returns false and leaves out untouched; 9003 is used below as such a
    // mount.
    bool FindPetGrow(int monsterId, PetGrowLooks& out) override {
        auto it = grows.find(monsterId);
        if (it == grows.end()) return false;
        out = it->second;
        return true;
    }
    std::map<int, PetGrowLooks> grows;
};

// Adds the mount table and short senders to the entered demo world. The table is a member, so it
// is registered before SetUp runs and withdrawn after TearDown has released the game data.
class RideTest : public ActorMsgTest {
protected:
    void SetUp() override {
        ActorMsgTest::SetUp();
        EnterDemo();
        mp_ = data_->mainPlayer();
        ASSERT_NE(mp_, nullptr);
        events_.uiEvents.clear();  // the entry resets the ride panels: the cases' events come after
    }
    void Send(const Rec& r) { OnActorStateChange(r.data(), r.size()); }
    // Creates the player through the appear handler the first time and afterwards returns the
    // existing actor, ignoring the name. The last digit of the id spreads the places: 60001 stands
    // at x 1310 and 60002 at 1320. The cast is unchecked, so the id must belong to a player.
    PlayerActor* Player(int32_t id, const char* name) {
        if (!g_pActorMgr->FindActor(id)) {
            Rec p = Appear(id, 1, 1300 + (id % 10) * 10, 990);
            p.Text(aa::kName, name);
            OnActorAppear(p.data(), p.size());
        }
        return static_cast<PlayerActor*>(g_pActorMgr->FindActor(id));
    }
    // Body of code 1042: operation (1 boards, 2 gets off), seat, then the ids of driver, passenger
    // and mount at offsets 2, 6 and 10. The actor is the one the message is sent for, and it
    // decides who gets off when the operation is 2.
    static Rec Shared(int32_t actor, int op, int seat, int32_t driver, int32_t passenger, int32_t mount) {
        Rec r = StateChange(actor, 1042);
        r.U8(kD, op).U8(kD + 1, seat).I32(kD + 2, driver).I32(kD + 6, passenger).I32(kD + 10, mount);
        return r;
    }
    // Keeps the two ride panels' events, in order, as "index:text". In these cases 257 reports the
    // main player riding with another driver, and 258 reports a passenger of its own.
    std::vector<std::string> RideEvents() const {
        std::vector<std::string> out;
        for (const auto& e : events_.uiEvents)
            if (e.index == 257 || e.index == 258) out.push_back(std::to_string(e.index) + ":" + e.text);
        return out;
    }
    Mounts mounts_;
    CMainPlayer* mp_ = nullptr;
};

using Events = std::vector<std::string>;

TEST_F(RideTest, AMountOfSeveralRidersSeatsItsRiderOnTheMountsOwnSeat) {
    PlayerActor* p = Player(kDriver, "车夫");
    ASSERT_TRUE(p && p->GetSprite());
    struct Case {
        int32_t mount;
        bool multi;
        int seat, rideAction;
    };
    // The -1 in the last column is a filler, since the ride action is compared for mounts of
    // several riders alone. The last mount has no record and behaves like a plain one.
    const Case cases[] = {
        {kBus, true, 2, 2}, {kLowBus, true, 1, 0}, {kTandem, false, -1, -1}, {9003, false, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsMultiRiderMount(c.mount), c.multi) << c.mount;
        AvatarSprite* s = p->GetSprite();
        // Cleared by hand so that the checks below see what this mounting writes and not what the
        // previous round left.
        s->seat = -1;
        s->multiSeat = false;
        // Code 1020 mounts or dismounts a single actor: a byte for on or off, then the mount id.
        // No passenger is involved, yet the driver's seat is already set from the mount's record.
        Send(StateChange(kDriver, 1020).U8(kD, 1).I32(kD + 1, c.mount).I32(kD + 5, 300));
        EXPECT_EQ(p->GetMountId(), c.mount);
        EXPECT_EQ(s->multiSeat, c.multi) << c.mount;
        EXPECT_EQ(s->seat, c.seat) << c.mount;
        if (c.multi) {
            EXPECT_EQ(s->templateAction, c.rideAction) << c.mount;
        }
        // Getting off leaves the seat.
        Send(StateChange(kDriver, 1020).U8(kD, 0).I32(kD + 1, c.mount));
        EXPECT_EQ(p->GetMountId(), 0);
        EXPECT_EQ(s->seat, -1) << c.mount;
        EXPECT_FALSE(s->multiSeat) << c.mount;
    }
    // Without a record the seat value is 0, while the sprite itself stays at -1, its mark for no
    // seat.
    EXPECT_EQ(MountSeatValue(9003), 0);
    EXPECT_EQ(MountRideAction(11866), 0);
    EXPECT_EQ(MountRideAction(11885), 0);
    EXPECT_EQ(MountRideAction(kBus), 2);
}

TEST_F(RideTest, ThePassengerOfTheMainPlayersBusSitsOnItsSeatUntilItLeaves) {
    PlayerActor* rider = Player(kRider, "乘客");
    AvatarSprite* ms = mp_->GetSprite();
    AvatarSprite* rs = rider->GetSprite();
    ASSERT_TRUE(ms && rs);
    // The main player drives and the other actor boards seat 3. The ride is kept twice, as a rider
    // id on the actor and as a child sprite under the seat number, and the checks cover both
    // because they have to agree.
    Send(Shared(kMain, 1, 3, kMain, kRider, kBus));
    EXPECT_TRUE(mp_->IsRider(kRider));
    EXPECT_EQ(mp_->GetRiderSeat(kRider), 3);
    ASSERT_EQ(ms->GetChildren().count(3), 1u);
    EXPECT_EQ(ms->GetChildren().at(3), rs);
    EXPECT_EQ(ms->linked, nullptr);  // not a two-person ride
    // The passenger stops being shown as an actor of its own, since its sprite now hangs on the
    // driver's.
    EXPECT_FALSE(rider->IsShown());
    EXPECT_TRUE(rs->fixedActionOn);
    EXPECT_EQ(rs->fixedAction, 0);
    EXPECT_EQ(rs->seat, 3);
    EXPECT_FALSE(rs->frontSeat);
    EXPECT_TRUE(rs->multiSeat);
    EXPECT_EQ(ms->seat, 2);  // the bus's own seat
    // The driver sits on seat 2, the mount's own seat, and counts as in front; the passenger on
    // seat 3 does not.
    EXPECT_TRUE(ms->frontSeat);
    EXPECT_TRUE(ms->multiSeat);
    EXPECT_EQ(ms->templateAction, 2);
    EXPECT_TRUE(RideEvents().empty());  // the driver's board raises nothing
    // A carried rider keeps its fixed action whatever it is given.
    rs->SetAction(1);
    EXPECT_EQ(rs->baseAction, 0);

    // Sent for the passenger, so just that rider gets off. The driver's multiSeat stays true
    // because the bus is still under the main player.
    Send(Shared(kRider, 2, 3, kMain, kRider, kBus));
    EXPECT_FALSE(mp_->IsRider(kRider));
    EXPECT_TRUE(ms->GetChildren().empty());
    EXPECT_TRUE(rider->IsShown());
    EXPECT_FALSE(rs->fixedActionOn);
    EXPECT_FALSE(rs->multiSeat);
    EXPECT_TRUE(rs->frontSeat);
    EXPECT_TRUE(ms->multiSeat);
    EXPECT_EQ(RideEvents(), (Events{"258:0"}));
}

TEST_F(RideTest, BoardingAnothersBusHandsItsRidersToTheMainPlayerAndBack) {
    PlayerActor* driver = Player(kDriver, "车夫");
    PlayerActor* rider = Player(kRider, "乘客");
    AvatarSprite* ms = mp_->GetSprite();
    AvatarSprite* ds = driver->GetSprite();
    AvatarSprite* rs = rider->GetSprite();
    ASSERT_TRUE(ms && ds && rs);
    // The driver already carries a rider on seat 1.
    driver->AddRider(kRider, 1);
    // Both halves of the ride are set by hand: the id on the actor and the sprite on the seat.
    // Setting one alone would be a state the handlers do not leave behind.
    ds->AttachChild(rs, 1);

    // The main player is the passenger here, yet it takes over the mount: it gets the mount id,
    // and the driver is hidden, holds the pose of a carried sprite and has no mount of its own.
    Send(Shared(kMain, 1, 3, kDriver, kMain, kBus));
    EXPECT_EQ(mp_->GetMountId(), kBus);
    EXPECT_FALSE(driver->IsShown());
    EXPECT_EQ(driver->GetMountId(), 0);
    EXPECT_TRUE(ds->fixedActionOn);
    EXPECT_EQ(ds->seat, 2);
    EXPECT_TRUE(ds->frontSeat);
    EXPECT_EQ(ms->seat, 3);
    EXPECT_FALSE(ms->frontSeat);
    EXPECT_TRUE(ms->multiSeat);
    // The driver's riders ride on with the main player.
    EXPECT_TRUE(mp_->IsRider(kRider));
    // Asserted before at(), which throws on a missing seat. The rider keeps its seat number 1
    // through the handover.
    ASSERT_EQ(ms->GetChildren().count(1), 1u);
    EXPECT_EQ(ms->GetChildren().at(1), rs);
    EXPECT_TRUE(driver->Riders().empty());
    EXPECT_TRUE(ds->GetChildren().empty());
    EXPECT_EQ(RideEvents(), (Events{"257:1"}));

    // Getting off reverses the handover: riders, seats and mount go back to the driver. The driver
    // was never sent a 1020 in this case, so its mount id afterwards comes from the shared ride
    // itself.
    Send(Shared(kMain, 2, 3, kDriver, kMain, kBus));
    EXPECT_EQ(mp_->GetMountId(), 0);
    EXPECT_EQ(ms->seat, -1);
    EXPECT_FALSE(ms->multiSeat);
    EXPECT_TRUE(driver->IsShown());
    EXPECT_EQ(driver->GetMountId(), kBus);
    EXPECT_TRUE(driver->IsRider(kRider));
    ASSERT_EQ(ds->GetChildren().count(1), 1u);
    EXPECT_EQ(ds->GetChildren().at(1), rs);
    EXPECT_TRUE(mp_->Riders().empty());
    EXPECT_TRUE(ms->GetChildren().empty());
    EXPECT_FALSE(ds->fixedActionOn);
    EXPECT_EQ(ds->templateAction, 2);
    EXPECT_EQ(RideEvents(), (Events{"257:1", "257:0"}));
}

TEST_F(RideTest, BoardingWithAnUnknownDriverStillTellsThePage) {
    // No actor has the id 69999, so there is no driver sprite to seat or hide; the mount and the
    // panel event must follow all the same.
    Send(Shared(kMain, 1, 2, 69999, kMain, kBus));
    EXPECT_EQ(mp_->GetMountId(), kBus);
    EXPECT_EQ(RideEvents(), (Events{"257:1"}));
}

TEST_F(RideTest, BoardingWithoutTheMainPlayerChangesNothing) {
    PlayerActor* driver = Player(kDriver, "车夫");
    PlayerActor* rider = Player(kRider, "乘客");
    // Neither id in the message is the main player's, so both the seated and the linked kind must
    // leave the two actors as they were.
    for (int32_t mount : {kBus, kTandem}) {
        Send(Shared(kDriver, 1, 1, kDriver, kRider, mount));
        EXPECT_TRUE(rider->IsShown()) << mount;
        EXPECT_TRUE(driver->Riders().empty()) << mount;
        EXPECT_EQ(driver->GetSprite()->linked, nullptr) << mount;
    }
    EXPECT_TRUE(RideEvents().empty());
}

TEST_F(RideTest, ARiderOfAnotherBusGetsOffAndADriverGettingOffEndsTheRide) {
    PlayerActor* driver = Player(kDriver, "车夫");
    PlayerActor* rider = Player(kRider, "乘客");
    AvatarSprite* ds = driver->GetSprite();
    AvatarSprite* rs = rider->GetSprite();
    Send(StateChange(kDriver, 1020).U8(kD, 1).I32(kD + 1, kBus));
    // The passenger is seated by hand because a boarding message between two other players has no
    // effect, as the case above shows.
    driver->AddRider(kRider, 1);
    ds->AttachChild(rs, 1);
    rider->SetShown(false);
    rs->fixedActionOn = true;
    Send(Shared(kRider, 2, 1, kDriver, kRider, kBus));
    EXPECT_FALSE(driver->IsRider(kRider));
    EXPECT_TRUE(ds->GetChildren().empty());
    EXPECT_TRUE(rider->IsShown());
    EXPECT_FALSE(rs->fixedActionOn);
    EXPECT_EQ(driver->GetMountId(), kBus);  // the bus rides on
    // The driver itself gets off: the mount and its seats go.
    driver->AddRider(kRider, 1);
    ds->AttachChild(rs, 1);
    // The passenger field still names the rider, but the message is sent for the driver. That is
    // what makes the whole ride end instead of one seat being freed.
    Send(Shared(kDriver, 2, 0, kDriver, kRider, kBus));
    EXPECT_EQ(driver->GetMountId(), 0);
    EXPECT_TRUE(driver->Riders().empty());
    EXPECT_TRUE(ds->GetChildren().empty());
    EXPECT_EQ(ds->seat, -1);
    EXPECT_TRUE(RideEvents().empty());
}

TEST_F(RideTest, ATwoPersonPassengerKeepsTheDriversRideActionAndItsPose) {
    PlayerActor* rider = Player(kRider, "乘客");
    AvatarSprite* ms = mp_->GetSprite();
    AvatarSprite* rs = rider->GetSprite();
    // Set beforehand so the passenger's fixed action can be seen to come from the driver: 2 here,
    // against 0 for a passenger on a bus seat.
    ms->templateAction = 2;
    Send(Shared(kMain, 1, 0, kMain, kRider, kTandem));
    EXPECT_EQ(ms->linked, rs);
    EXPECT_TRUE(ms->GetChildren().empty());
    EXPECT_TRUE(rs->fixedActionOn);
    EXPECT_EQ(rs->fixedAction, 2);
    EXPECT_TRUE(rs->sharedRide);
    EXPECT_FALSE(rs->frontSeat);
    Send(StateChange(kMain, 1043).U8(kD, 1));
    EXPECT_EQ(rs->ridePose, 1);
    EXPECT_EQ(ms->templateAction, 2);  // the pose is not the ride action
    Send(Shared(kMain, 2, 0, kMain, kRider, kTandem));
    EXPECT_EQ(ms->linked, nullptr);
    EXPECT_FALSE(rs->fixedActionOn);
    EXPECT_TRUE(rider->IsShown());
    // One event for each of the three messages, in order: boarding, the pose change and getting
    // off.
    EXPECT_EQ(RideEvents(), (Events{"258:1", "258:2", "258:0"}));
}

TEST_F(RideTest, ARiderThatGoesLeavesNoSpriteOnAnySeat) {
    PlayerActor* driver = Player(kDriver, "车夫");
    PlayerActor* rider = Player(kRider, "乘客");
    AvatarSprite* ds = driver->GetSprite();
    driver->AddRider(kRider, 1);
    ds->AttachChild(rider->GetSprite(), 1);
    // The actor itself has to tell its carrier that it goes; nobody sends a message for getting
    // off here.
    rider->HandleEvent(4, 0, 0);  // out of view
    EXPECT_FALSE(driver->IsRider(kRider));
    EXPECT_TRUE(ds->GetChildren().empty());
}

// Seats and the two-person passenger are plain sprite pointers: however a
// carried sprite goes (the actor shown again, a rebuilt look, removal), no
// carrier keeps it, so the main player's next turn and draw touch only live
// sprites (ASan).
TEST_F(RideTest, NoCarrierKeepsTheSpriteOfARiderThatGoesOrChangesItsLook) {
    constexpr int32_t kPet = 50050;
    struct Case {
        const char* name;
        int32_t mount;
        int32_t passenger;
        int how;  // 0 shown again, 1 rebuilt by 1022, 2 rebuilt by 1048, 3 out of view, 4 deleted
    };
    const Case cases[] = {
        {"bus rider shown again", kBus, kRider, 0},   {"tandem passenger shown again", kTandem, kRider, 0},
        {"bus rider rebuilt", kBus, kRider, 1},       {"tandem passenger rebuilt", kTandem, kRider, 1},
        {"seated pet rebuilt", kBus, kPet, 2},        {"bus rider out of view", kBus, kRider, 3},
        {"tandem passenger deleted", kTandem, kRider, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* passenger = nullptr;
        if (c.passenger == kPet) {
            Rec r = Appear(kPet, 5, 1250, 930);
            r.I32(aa::kPetTemplate, 2001);
            OnActorAppear(r.data(), r.size());
            passenger = g_pActorMgr->FindActor(kPet);
            ASSERT_NE(passenger, nullptr);
            // The record is keyed by the pet's current type, because code 1048 needs a replacement
            // monster there to rebuild the pet's look.
            mounts_.grows[passenger->GetTypeId()].replacementMonster = 2002;
        } else {
            passenger = Player(c.passenger, "乘客");
        }
        ASSERT_TRUE(passenger && passenger->GetSprite());
        AvatarSprite* ms = mp_->GetSprite();
        // Kept for the comparison just below and not used later, since the steps that follow may
        // free this sprite.
        const AvatarSprite* carried = passenger->GetSprite();
        Send(Shared(kMain, 1, 3, kMain, c.passenger, c.mount));
        // A bus holds the passenger as a child and a tandem as the linked sprite; without one of
        // the two, the checks after the removal would pass for nothing.
        ASSERT_TRUE(ms->linked == carried || (!ms->GetChildren().empty() && ms->GetChildren().begin()->second == carried));
        switch (c.how) {
        case 0: {
            Rec again = Appear(c.passenger, 1, 1310, 990);
            again.Text(aa::kName, "乘客");
            OnActorAppear(again.data(), again.size());
            break;
        }
        case 1: Send(StateChange(c.passenger, 1022).I16(kD, 2001).U8(kD + 2, 0)); break;
        case 2: Send(StateChange(c.passenger, 1048).U8(kD, 1)); break;
        case 3: {
            Rec gone(actor_leave::kBodySize);
            gone.I32(actor_leave::kActorId, c.passenger);
            OnActorDisappear(gone.data(), gone.size());
            g_pActorMgr->Update(0);
            break;
        }
        default: g_pActorMgr->DeleteActor(c.passenger); break;
        }
        EXPECT_TRUE(ms->GetChildren().empty());
        EXPECT_EQ(ms->linked, nullptr);
        EXPECT_FALSE(mp_->IsRider(c.passenger));
        EXPECT_EQ(mp_->GetCoRiderId(), 0);
        // The removed sprites are freed for good.
        for (int i = 0; i < 4 && g_pActorMgr->DeferredCount() > 0; ++i) {
            clock_.AdvanceMs(ActorMgr::kDeferredReleaseMs + 1000);
            g_pActorMgr->Update(0);
        }
        EXPECT_EQ(g_pActorMgr->DeferredCount(), 0);
        // Turning and drawing follow the carrier's sprite pointers, so one left behind would now
        // be read after its release.
        ms->TurnChildrenToward(1.0f, 1.0f);
        ms->TurnLinkedToward(-1.0f, 0.5f);
        g_pActorMgr->DrawActors();
        // A late message for getting off has to be harmless even when the passenger is already
        // gone.
        Send(Shared(kMain, 2, 3, kMain, c.passenger, c.mount));
        // The actor shown again stays for the next case, where Player finds it. The others are
        // removed so that the next case starts with a fresh sprite; for the last two ways of
        // going, the id may already be unknown.
        if (c.how != 0) g_pActorMgr->DeleteActor(c.passenger);
    }
}

TEST_F(RideTest, TheMainPlayerKeepsNoSpriteOfThoseItRodeWithOnceAllGo) {
    PlayerActor* driver = Player(kDriver, "车夫");
    Player(kRider, "乘客");
    AvatarSprite* ms = mp_->GetSprite();
    // The main player rides on another's bus and carries a rider of its own.
    Send(Shared(kMain, 1, 3, kDriver, kMain, kBus));
    mp_->AddRider(kRider, 1);
    ms->AttachChild(g_pActorMgr->FindActor(kRider)->GetSprite(), 1);
    // Gives the main player a seated child and a linked sprite at once, a mix no single message
    // makes, so one removal has to clear both kinds of pointer.
    mp_->SetCoRiderId(kDriver);
    ms->linked = driver->GetSprite();
    // The main player's sprite is used after this call, so it must outlive the others and must not
    // point at them.
    g_pActorMgr->RemoveAll(true);
    EXPECT_TRUE(ms->GetChildren().empty());
    EXPECT_EQ(ms->linked, nullptr);
    ms->TurnChildrenToward(1.0f, 1.0f);
    ms->TurnLinkedToward(1.0f, 1.0f);
    g_pActorMgr->DrawActors();
}

TEST_F(RideTest, LeavingTheMapEndsTheMainPlayersSharedRides) {
    Player(kRider, "乘客");
    Player(kDriver, "车夫");
    AvatarSprite* ms = mp_->GetSprite();
    Send(Shared(kMain, 1, 3, kMain, kRider, kBus));
    mp_->SetCoRiderId(kDriver);
    ms->linked = g_pActorMgr->FindActor(kDriver)->GetSprite();
    ASSERT_FALSE(ms->GetChildren().empty());
    // Unlike the case above, this one passes false and also checks the ids: a rider or co-rider id
    // kept over a map change would name an actor that is gone.
    g_pActorMgr->RemoveAll(false);
    EXPECT_TRUE(ms->GetChildren().empty());
    EXPECT_EQ(ms->linked, nullptr);
    EXPECT_TRUE(mp_->Riders().empty());
    EXPECT_EQ(mp_->GetCoRiderId(), 0);
}

TEST_F(RideTest, NoSpriteEndsUpCarryingItselfOrItsCarrier) {
    PlayerActor* rider = Player(kRider, "乘客");
    AvatarSprite* ms = mp_->GetSprite();
    AvatarSprite* rs = rider->GetSprite();
    // The main player named as its own passenger: refused, nothing linked or seated.
    for (int32_t mount : {kBus, kTandem}) {
        // Driver and passenger are the same actor. Accepting this would make the sprite its own
        // child or its own linked partner, and following the pointers would never end.
        Send(Shared(kMain, 1, 1, kMain, kMain, mount));
        EXPECT_EQ(ms->linked, nullptr) << mount;
        EXPECT_TRUE(ms->GetChildren().empty()) << mount;
    }
    // Two messages were refused but the line appears once, since its text is the same for both
    // mounts.
    EXPECT_EQ(CountInLog("shared mount: actor 20001 would carry itself; ignored"), 1);
    // A rider that still carried or was linked to the main player carries nothing once seated.
    rs->AttachChild(ms, 0);
    // Builds the opposite ride by hand, with the passenger carrying the main player. Boarding must
    // cut these pointers first, or the two sprites would carry each other in a circle.
    rs->linked = ms;
    Send(Shared(kMain, 1, 2, kMain, kRider, kBus));
    EXPECT_EQ(ms->GetChildren().at(2), rs);
    EXPECT_TRUE(rs->GetChildren().empty());
    EXPECT_EQ(rs->linked, nullptr);
    // Ends the bus ride so that the same circle can be tried with the linked sprite of a tandem.
    Send(Shared(kRider, 2, 2, kMain, kRider, kBus));
    rs->linked = ms;
    Send(Shared(kMain, 1, 0, kMain, kRider, kTandem));
    EXPECT_EQ(ms->linked, rs);
    EXPECT_EQ(rs->linked, nullptr);
}

TEST_F(RideTest, APetThatChangesItsRideFormKeepsItsPlaceFacingAndMode) {
    Rec r = Appear(50050, 5, 1250, 930);
    r.I32(aa::kPetTemplate, 2001);
    OnActorAppear(r.data(), r.size());
    Actor* old = g_pActorMgr->FindActor(50050);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(old->GetKind(), static_cast<uint32_t>(kActorPet));
    old->SetDirection(135.0f);
    // The counter, the place and the direction are given values a newly made pet would hardly have
    // by itself, so a match afterwards shows they were carried over.
    static_cast<PetActor*>(old)->SetWalkCounter(7);
    // Read back instead of comparing with 135, so the check does not depend on how the actor
    // stores an angle.
    const float facing = old->GetDirection();
    Send(StateChange(50050, 1040).U8(kD, 2).I32(kD + 1, 2002));
    // Looked up again because the change of form may replace the actor, and the old pointer must
    // not be used after that.
    Actor* pet = g_pActorMgr->FindActor(50050);
    ASSERT_NE(pet, nullptr);
    ASSERT_EQ(pet->GetKind(), static_cast<uint32_t>(kActorPet));
    EXPECT_EQ(pet->GetTypeId(), 2002);
    EXPECT_EQ(static_cast<PetActor*>(pet)->GetRideForm(), 2);
    EXPECT_EQ(static_cast<PetActor*>(pet)->GetWalkCounter(), 7);
    EXPECT_EQ(pet->X(), 1250);
    EXPECT_EQ(pet->Y(), 930);
    EXPECT_FLOAT_EQ(pet->GetDirection(), facing);
}

// ---- the transformation of state 39 over equipment changes ----

TEST_F(RideTest, TheTransformationOfState39StaysOverEquipmentChanges) {
    PlayerActor* p = Player(kDriver, "变身者");
    AvatarSprite* s = p->GetSprite();
    ASSERT_NE(s, nullptr);
    // The player's own look is remembered here, as the rounds below share one player and each has
    // to start from it.
    CActorTemplate* own = p->GetTemplate();
    struct Case {
        const char* name;
        bool active;
        int stall;
        bool wing;
        bool body;  // the transformation's body is shown
        bool wingLook;
    };
    // The body shows when the state is active, no stall work is going on and the wing look is off.
    // With the wing look, part 4 is filled instead, and stall state 10 suppresses both.
    const Case cases[] = {
        {"transformed", true, 0, false, true, false},
        {"transformed, mounted pose", true, 0, true, false, true},
        {"transformed, working in a stall", true, 10, false, false, false},
        {"not transformed", false, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->SetBodyTemplate(7, own->id);
        // Equipment display and raised head start at the opposite of what the transformation
        // leaves, so the checks below cannot pass by chance.
        s->showEquipment = false;
        p->SetRaisedHead(true);
        p->AvatarChange(9, 0, 0);
        // A state counts as active through its remaining duration, so setting the slot is enough
        // and no message for state 39 is needed.
        p->States().GetSlot(39)->duration = c.active ? 60000 : 0;
        p->SetStallState(c.stall, "");
        Actor::State39Looks& looks = p->GetState39Looks();
        looks = Actor::State39Looks{};
        looks.body = 950;
        looks.wing = c.wing;
        looks.layer9 = 2006;
        // A face put on: the equipment change ends with the transformation's rule.
        Send(StateChange(kDriver, 1015).U8(kD, 0).I16(kD + 1, 2005));
        ASSERT_NE(p->GetTemplate(), nullptr);
        EXPECT_EQ(p->GetTemplate()->id == 950, c.body);
        if (c.body) {
            EXPECT_TRUE(s->showEquipment);
            EXPECT_FALSE(p->IsRaisedHead());
        }
        EXPECT_EQ(s->GetPartId(4) != 0, c.wingLook);
    }
}

TEST_F(RideTest, State39KeepsTheTransformationBodyItStarts) {
    PlayerActor* p = Player(kDriver, "变身者");
    // Set beforehand, so the check at the end shows that starting the state clears the flag.
    p->GetState39Looks().wing = true;
    uint8_t e[26] = {};
    e[0] = 53;
    // Three numbers are stored from offset 2 with the low byte first: 1039 becomes 0x0F, 0x04, 0,
    // 0 at e[2] to e[5], 60 starts at e[6] and 5 at e[10].
    const int32_t values[3] = {1039, 60, 5};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) e[2 + 4 * i + b] = static_cast<uint8_t>(values[i] >> (8 * b));
    ApplyAttribChange(*p, e, false);
    // The third number is the level: 5 without a mount gives look 9453, and it is kept in the
    // state's looks so that later equipment changes can show it again.
    EXPECT_EQ(p->GetState39Looks().body, TransformLook(5, false));
    EXPECT_FALSE(p->GetState39Looks().wing);
}

}  // namespace
