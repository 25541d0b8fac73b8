// Message 17's riding codes: mounting (1020), a pet's ride form (1040),
// boarding and leaving a shared mount (1042) and the ride pose (1043).
// A mount whose pet-growth record has kind 5 carries several riders, each
// on a seat of the driver's sprite; any other shared mount carries two, the
// passenger drawn as the driver's linked sprite. Only the main player's own
// role in a shared ride decides what changes.
#include <map>

#include "core/byte_reader.h"
#include "core/log.h"
#include "gfx/avatar_sprite.h"
#include "net/world/actor_look_change.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/player/main_player.h"
#include "world/world_features.h"
#include "uires/ui_event_ids.h"

namespace {

// Message fields are packed, so ints start at odd offsets such as d + 1 and d + 5. Each one is
// loaded byte-wise as little-endian instead of through a pointer cast.
int32_t I32(const uint8_t* p) { return bytes::LoadLeI32(p); }
bool HasState(Actor& a, int s) { return a.States().HasState(s); }
// Gives null both for a null actor and for a non-player, so callers need only one check before
// using the player-only members.
PlayerActor* AsPlayer(Actor* a) { return a && a->IsPlayer() ? static_cast<PlayerActor*>(a) : nullptr; }

void ClearChildren(AvatarSprite& s) {
    // Iterates over a copy of the map, because DetachChild changes the sprite's own child map
    // while the loop runs.
    const std::map<int, AvatarSprite*> children = s.GetChildren();
    for (const auto& entry : children) s.DetachChild(entry.first);
}

// A rider sits on a seat of the sprite that carries it and carries nobody
// itself: the sprites are drawn through each other, so a sprite on its own
// seat or two sprites on each other's would never end.
void Seat(AvatarSprite& carrier, AvatarSprite& rider, int key) {
    if (&rider == &carrier) return;
    // Whatever the rider carried is detached here and not passed on. Callers that want to keep
    // those riders must move them first, as BoardMultiRider does with MoveChildren.
    ClearChildren(rider);
    if (rider.linked == &carrier) rider.linked = nullptr;
    carrier.AttachChild(&rider, key);
}

// The same for the passenger drawn with a two-person mount's driver.
void Link(AvatarSprite& driver, AvatarSprite* passenger) {
    if (passenger == &driver) return;
    // Only a link pointing back at the driver is cut. A null passenger is allowed and simply
    // leaves the driver with no linked sprite.
    if (passenger && passenger->linked == &driver) passenger->linked = nullptr;
    driver.linked = passenger;
}

// The seat children of one sprite move to another under the same keys, each
// standing free of the ride's fixed action.
void MoveChildren(AvatarSprite& from, AvatarSprite& to) {
    const std::map<int, AvatarSprite*> children = from.GetChildren();
    for (const auto& [key, child] : children) {
        from.DetachChild(key);
        // The child is already detached from its old carrier at this point. If it is the target
        // sprite itself, it stays detached, since it is about to carry the others and cannot sit
        // on itself.
        if (!child || child == &to) continue;
        Seat(to, *child, key);
        child->fixedAction = 0;
        child->SetAction(0);
    }
}

// A rider set down from a seat: shown, on foot, standing, free of the ride.
void SetDown(Actor& rider) {
    rider.SetShown(true);
    rider.SetMount(0, 0, false);
    if (AvatarSprite* s = rider.GetSprite()) {
        s->fixedActionOn = false;
        s->SetAction(0);
        s->frontSeat = true;
        s->multiSeat = false;
    }
}

// A player getting off, or a driver whose ride ends with its dismount: no
// rider of another's mount stays marked on it.
void EndPassengerMarks(int32_t actorId) {
    // Serves both ways of ending a ride. With riders 8 and 9 marked as passengers of driver 5, a
    // call with 8 clears only rider 8's own mark, while a call with 5 clears both, because their
    // marks name 5.
    if (!g_pActorMgr) return;
    for (const auto& actor : g_pActorMgr->Actors()) {
        PlayerActor* p = AsPlayer(actor.get());
        if (p && (p->GetId() == actorId || p->GetPassengerOf() == actorId)) p->SetPassengerOf(0);
    }
}

// The decoded data of code 1042, filled by SharedMount in member order. An op of 1 boards and any
// other value leaves. The form matters only when the main player boards as passenger, and the
// table flag is handed on to SetMount.
struct SharedRide {
    int op, seat;
    int32_t driverId, passengerId, mountId;
    int form;
    bool petTable;
};

// SharedMount calls this only when the main player is the driver or the passenger, so failing the
// driver test means it is the passenger. Either actor pointer can still be null when that actor is
// not in view. As driver, the main player seats the passenger on its sprite. As passenger, it
// takes over the mount, because the ride is then drawn through its own sprite.
void BoardMultiRider(const SharedRide& r, CMainPlayer& mp, Actor* driver, Actor* passenger) {
    AvatarSprite* ms = mp.GetSprite();
    const int action = MountRideAction(r.mountId);
    if (mp.GetId() == r.driverId) {
        if (!passenger) return;
        // The seat is kept twice, in the player's rider list and as the key of the sprite child.
        // Both must agree, because LeaveMultiRider looks the seat up in the list to know which
        // child to detach.
        mp.AddRider(r.passengerId, r.seat);
        AvatarSprite* ps = passenger->GetSprite();
        if (ms && ps) Seat(*ms, *ps, r.seat);
        CheckSuitPairLook(1, *passenger);
        // The passenger's own actor is hidden because its sprite is now drawn from the driver's
        // seat; left shown, it would appear twice.
        passenger->SetShown(false);
        if (ps) {
            ps->fixedActionOn = true;
            ps->seat = r.seat;
            ps->fixedAction = ms ? ms->templateAction : 0;
            ps->SetAction(ps->fixedAction);
            ps->frontSeat = false;
            ps->multiSeat = true;
            ps->ridePose = 0;
            // The rider ends with fixedActionOn set but with action 0, so it sits still on its
            // seat instead of playing the mount's action.
            ps->fixedAction = 0;
            ps->SetAction(0);
        }
        if (ms) {
            ms->seat = MountSeatValue(r.mountId);
            ms->frontSeat = true;
            ms->multiSeat = true;
            if (ps) ms->angle = ps->angle;
            ms->templateAction = action;
            ms->SetAction(action);
        }
        return;
    }
    // The main player boards another's mount: it carries the mount from now
    // on and the driver's riders with it.
    mp.SetMount(r.mountId, 0, r.petTable);
    // A form of 0 means the message brings none, and the main player's current ride form is left
    // as it is.
    if (r.form != 0 && g_pActorMgr) g_pActorMgr->SetOwnRideForm(r.form);
    AvatarSprite* ds = driver ? driver->GetSprite() : nullptr;
    // The driver gives up the mount and is hidden, but its sprite keeps the front seat and the
    // ride action, so the mount's former holder still looks like the one steering.
    if (driver) {
        driver->SetShown(false);
        driver->SetMount(0, 0, false);
        if (ds) {
            ds->fixedActionOn = true;
            ds->seat = MountSeatValue(r.mountId);
            ds->fixedAction = ms ? ms->templateAction : 0;
            ds->frontSeat = true;
            ds->multiSeat = true;
            ds->templateAction = action;
            ds->SetAction(action);
        }
    }
    if (ms) {
        // The main player carries the mount yet sits on the passenger's seat: frontSeat is false
        // and its seat comes from the message, not from MountSeatValue.
        ms->seat = r.seat;
        if (ds) ms->SetAction(ds->templateAction);
        ms->frontSeat = false;
        ms->multiSeat = true;
        ms->ridePose = 0;
        ms->templateAction = 0;
        ms->SetAction(0);
    }
    if (PlayerActor* dp = AsPlayer(driver)) {
        // Sprites and rider list move separately, and both must be taken over before ClearRiders
        // empties the old driver's list.
        if (ds && ms) MoveChildren(*ds, *ms);
        for (const auto& [id, seat] : dp->Riders()) mp.AddRider(id, seat);
        // MoveChildren has already emptied the driver's sprite when both sprites exist. This
        // covers the case where the main player has no sprite and nothing could be moved.
        if (ds) ClearChildren(*ds);
        dp->ClearRiders();
    }
    GameEvents().RaiseUiEvent(kUiOnRidePassenger, "1");
}

// Three cases by the main player's role: it drives and a passenger leaves, it only watches or
// carries riders for another driver, or it is the passenger and leaves. The last case undoes the
// handover of BoardMultiRider.
void LeaveMultiRider(const SharedRide& r, Actor& actor, CMainPlayer& mp, Actor* driver, Actor* passenger) {
    AvatarSprite* ms = mp.GetSprite();
    if (mp.GetId() == r.driverId) {
        if (passenger) {
            // The recorded seat wins over the one in the message, as the sprite was attached under
            // it. With seat 2 recorded and 0 in the message, child 2 is detached. It must be read
            // before RemoveRider drops the entry.
            const int seat = mp.IsRider(r.passengerId) ? mp.GetRiderSeat(r.passengerId) : r.seat;
            mp.RemoveRider(r.passengerId);
            if (ms) ms->DetachChild(seat);
            passenger->SetShown(true);
            if (AvatarSprite* ps = passenger->GetSprite()) {
                ps->fixedActionOn = false;
                ps->SetAction(0);
                ps->frontSeat = true;
                ps->multiSeat = false;
            }
            if (ms) {
                ms->frontSeat = true;
                // The driver stays on the mount, perhaps with other riders, so its multi-seat flag
                // remains set.
                ms->multiSeat = true;
            }
            CheckSuitPairLook(0, *passenger);
        }
        GameEvents().RaiseUiEvent(kUiOnRideDriver, "0");
        return;
    }
    if (mp.GetId() != r.passengerId) {
        // This arises after a handover: the main player boarded another's mount and took over that
        // driver's riders, so a rider can be in its list although the message names the other
        // driver.
        if (mp.IsRider(r.passengerId)) {
            // The leaving rider sat on the main player's mount.
            if (ms) ms->DetachChild(mp.GetRiderSeat(r.passengerId));
            // Must follow the seat lookup for DetachChild, which depends on the entry removed
            // here.
            mp.RemoveRider(r.passengerId);
            if (passenger) {
                SetDown(*passenger);
                CheckSuitPairLook(0, *passenger);
            }
            return;
        }
        PlayerActor* dp = AsPlayer(driver);
        if (!dp) return;
        AvatarSprite* ds = dp->GetSprite();
        // From here on the leaving one is the actor the message is about, which may be a rider or
        // the driver itself.
        if (dp->IsRider(actor.GetId())) {
            if (ds) ds->DetachChild(dp->GetRiderSeat(actor.GetId()));
            dp->RemoveRider(actor.GetId());
        }
        SetDown(actor);
        if (&actor == driver) {
            // The driver itself gets off: the whole ride ends.
            dp->SetMount(0, 0, false);
            if (ds) {
                ds->SetAction(0);
                ClearChildren(*ds);
                ds->seat = -1;
            }
            // When the driver gets off, its sprite children, own seat and rider list all go
            // together, so no entry points at a ride that is over.
            dp->ClearRiders();
        } else {
            CheckSuitPairLook(0, actor);
        }
        return;
    }
    // The main player gets off another's mount: the mount and its riders go
    // back to the driver.
    mp.SetMount(0, 0, false);
    CheckSuitPairLook(0, mp);
    if (ms) {
        ms->SetAction(0);
        ms->seat = -1;
    }
    if (PlayerActor* dp = AsPlayer(driver)) {
        dp->SetShown(true);
        dp->SetMount(r.mountId, 0, r.petTable);
        AvatarSprite* ds = dp->GetSprite();
        if (ms && ds) MoveChildren(*ms, *ds);
        for (const auto& [id, seat] : mp.Riders()) {
            // The driver is not a rider of its own mount. An entry with its id only restores the
            // mount's own seat value, while every other entry is copied with its seat unchanged.
            if (id == r.driverId) {
                if (ds) ds->seat = MountSeatValue(r.mountId);
            } else {
                dp->AddRider(id, seat);
            }
        }
        if (ds) {
            // Releases the fixed action that was set when the main player boarded. The driver then
            // plays the ride action by itself, 2 for most mounts.
            ds->fixedActionOn = false;
            ds->frontSeat = true;
            ds->templateAction = MountRideAction(r.mountId);
            ds->SetAction(ds->templateAction);
            ds->multiSeat = true;
        }
    }
    // Comes after the loop above, which still reads this list.
    mp.ClearRiders();
    if (ms) {
        // Detaches what is left when the driver or its sprite was not there to take the children
        // over.
        ClearChildren(*ms);
        ms->frontSeat = true;
        ms->multiSeat = false;
    }
    GameEvents().RaiseUiEvent(kUiOnRidePassenger, "0");
}

// The two-person counterpart of BoardMultiRider: one co-rider id and one linked sprite stand in
// for the rider list and the seats. Again the main player is surely the driver or the passenger
// here.
void BoardTwoPerson(const SharedRide& r, CMainPlayer& mp, Actor* driver, Actor* passenger) {
    AvatarSprite* ms = mp.GetSprite();
    if (mp.GetId() == r.driverId) {
        if (!passenger) return;
        // Each side stores the other's id: the driver keeps the passenger's here, and as passenger
        // the main player keeps the driver's below. RidePose relies on this pairing.
        mp.SetCoRiderId(r.passengerId);
        AvatarSprite* ps = passenger->GetSprite();
        if (ms) Link(*ms, ps);
        CheckSuitPairLook(1, *passenger);
        passenger->SetShown(false);
        if (ps) {
            ps->fixedActionOn = true;
            // The passenger copies the action of the driver's template, so both move alike;
            // without a driver sprite it falls back to 0.
            ps->fixedAction = ms ? ms->templateAction : 0;
            ps->SetAction(ps->fixedAction);
            ps->frontSeat = false;
            ps->sharedRide = true;
            ps->ridePose = 0;
        }
        if (ms) {
            ms->frontSeat = true;
            ms->sharedRide = true;
            if (ps) ms->angle = ps->angle;
        }
        GameEvents().RaiseUiEvent(kUiOnRideDriver, "1");
        return;
    }
    mp.SetMount(r.mountId, 0, r.petTable);
    if (r.form != 0 && g_pActorMgr) g_pActorMgr->SetOwnRideForm(r.form);
    if (driver) {
        driver->SetShown(false);
        driver->SetMount(0, 0, false);
        mp.SetCoRiderId(r.driverId);
        if (AvatarSprite* ds = driver->GetSprite()) {
            ds->fixedActionOn = true;
            ds->fixedAction = ms ? ms->templateAction : 0;
            ds->frontSeat = true;
            ds->sharedRide = true;
            if (ms) {
                // The link runs from the main player's sprite to the driver's, since the main
                // player now holds the mount. Who is drawn in front is a separate matter, kept in
                // frontSeat.
                Link(*ms, ds);
                ms->SetAction(ds->templateAction);
            }
        }
    }
    if (ms) {
        ms->frontSeat = false;
        ms->sharedRide = true;
        ms->ridePose = 0;
    }
    GameEvents().RaiseUiEvent(kUiOnRidePassenger, "1");
}

// Handles the main player as driver, as passenger and as onlooker, in that order. Each branch
// clears the co-rider id and the link together, so neither outlives the ride.
void LeaveTwoPerson(const SharedRide& r, Actor& actor, CMainPlayer& mp, Actor* driver, Actor* passenger) {
    AvatarSprite* ms = mp.GetSprite();
    if (mp.GetId() == r.driverId) {
        if (ms) {
            ms->frontSeat = true;
            ms->sharedRide = false;
            ms->linked = nullptr;
        }
        mp.SetCoRiderId(0);
        GameEvents().RaiseUiEvent(kUiOnRideDriver, "0");
        if (passenger) {
            passenger->SetShown(true);
            if (AvatarSprite* ps = passenger->GetSprite()) {
                ps->fixedActionOn = false;
                ps->SetAction(0);
                ps->frontSeat = true;
                ps->sharedRide = false;
            }
            CheckSuitPairLook(0, *passenger);
        }
        return;
    }
    if (mp.GetId() == r.passengerId) {
        mp.SetMount(0, 0, false);
        CheckSuitPairLook(0, mp);
        mp.SetCoRiderId(0);
        if (ms) {
            ms->SetAction(0);
            ms->linked = nullptr;
            ms->frontSeat = true;
            ms->sharedRide = false;
        }
        if (driver) {
            driver->SetShown(true);
            // Boarding took the mount away from the driver, so it is given back here from the ids
            // in the message.
            driver->SetMount(r.mountId, 0, r.petTable);
            if (AvatarSprite* ds = driver->GetSprite()) {
                ds->fixedActionOn = false;
                ds->frontSeat = true;
                ds->sharedRide = false;
            }
        }
        GameEvents().RaiseUiEvent(kUiOnRidePassenger, "0");
        return;
    }
    PlayerActor* dp = AsPlayer(driver);
    if (!dp) return;
    dp->SetCoRiderId(0);
    if (AvatarSprite* ds = dp->GetSprite()) {
        ds->linked = nullptr;
        ds->sharedRide = false;
    }
    // The actor of the message gets off (the driver itself ends the ride).
    actor.SetShown(true);
    actor.SetMount(0, 0, false);
    if (AvatarSprite* s = actor.GetSprite()) {
        s->SetAction(0);
        s->frontSeat = true;
        s->sharedRide = false;
        s->fixedActionOn = false;
    }
    CheckSuitPairLook(0, actor);
}

}  // namespace

// Ids of 0 or below and mounts without a pet-growth record count as two-person mounts. The lookup
// must come before the kind test, as it fills the record.
bool IsMultiRiderMount(int32_t mountId) {
    PetGrowLooks grow;
    return mountId > 0 && Features().FindPetGrow(mountId, grow) && grow.kind == 5;
}

// Falls back to 0 for unknown mounts. A sprite whose ride has ended gets -1 instead, so 0 does not
// mean unseated.
int MountSeatValue(int32_t mountId) {
    PetGrowLooks grow;
    return mountId > 0 && Features().FindPetGrow(mountId, grow) ? grow.seat : 0;
}

// Three mounts play action 0 while ridden and all others play 2: id 11862 gives 0, id 11863 gives
// 2.
int MountRideAction(int32_t mountId) { return mountId == 11862 || mountId == 11866 || mountId == 11885 ? 0 : 2; }

// Reads 15 bytes: a mount flag at 0, then the mount id, speed and modifier at 1, 5 and 9, the form
// at 13 and the table flag at 14.
void MountChange(Actor& a, const uint8_t* d, bool isMain) {
    if (!d) return;
    const bool mount = d[0] == 1;
    const int32_t id = I32(d + 1), speed = I32(d + 5), modifier = I32(d + 9);
    const int form = d[13];
    const bool transformed = a.IsTransformed() || HasState(a, 56) || HasState(a, 57);
    AvatarSprite* s = a.GetSprite();
    if (mount) {
        CheckSuitPairLook(1, a);
        // A transformed actor is not put on the mount: any mount is cleared, and for the main
        // player the ride form too. Speed and modifier below are still stored.
        if (transformed) {
            a.SetMount(0, 0, false);
            if (isMain && g_pActorMgr) g_pActorMgr->SetOwnRideForm(0);
        } else {
            a.SetMount(id, form, d[14] != 0);
            if (a.IsPlayer()) static_cast<PlayerActor&>(a).SetMountId(id);
            if (s && IsMultiRiderMount(id)) {
                // The rider takes the mount's own seat and sits as the mount carries it.
                s->seat = MountSeatValue(id);
                s->multiSeat = true;
                s->templateAction = MountRideAction(id);
                s->SetAction(s->templateAction);
            }
            if (isMain && form != 0 && g_pActorMgr) g_pActorMgr->SetOwnRideForm(form);
        }
    } else {
        a.SetMount(0, 0, false);
        if (a.IsPlayer()) {
            static_cast<PlayerActor&>(a).SetMountId(0);
            // Clears the player's own passenger mark and, if it was a driver, the marks of those
            // riding with it.
            EndPassengerMarks(a.GetId());
        }
        if (isMain && g_pActorMgr) g_pActorMgr->SetOwnRideForm(0);
        CheckSuitPairLook(0, a);
        // The id is taken from the dismount message too, so the seat is reset only if that message
        // names the multi-rider mount being left.
        if (s && IsMultiRiderMount(id)) {
            s->seat = -1;
            s->multiSeat = false;
        }
    }
    // Written on mounting and dismounting alike, so the message always carries the values that
    // apply afterwards.
    a.Attrib().SetValue(27, speed);
    a.Attrib().SetValue(28, modifier);
}

// A player only changes its mount. A pet is created anew under the same id with the new template
// and form, and its place, direction and walk counter are carried over by hand. Other kinds are
// ignored.
void RideForm(Actor& a, int form, int32_t id, bool isMain) {
    if (a.IsPlayer()) {
        a.SetMount(id, form, false);
        if (isMain && g_pActorMgr) g_pActorMgr->SetOwnRideForm(form);
        return;
    }
    if (a.GetKind() != kActorPet || !g_pActorMgr) return;
    // Everything needed from the old actor is copied before CreateActor, because the new one takes
    // over its id. The old reference is not used after that call.
    const int32_t actorId = a.GetId();
    const PointXY at = a.GetPosition();
    const float angle = a.GetDirection();
    const int32_t walkCounter = static_cast<PetActor&>(a).GetWalkCounter();
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    const bool own = mp && mp->GetPetId() == actorId;
    Actor* pet = g_pActorMgr->CreateActor(actorId, kActorPet, id, 0, form);
    if (!pet) return;
    static_cast<PetActor*>(pet)->SetRideForm(form);
    pet->SetPosition(at.x, at.y);
    pet->SetDirection(angle);
    static_cast<PetActor*>(pet)->SetWalkCounter(walkCounter);
    // Points the main player at its pet again, now that the actor behind the id is a new one.
    if (own) mp->SetPetActor(actorId);
}

void SharedMount(Actor& a, const uint8_t* d, CMainPlayer* mp) {
    if (!d || !mp || !g_pActorMgr) return;
    // The 16 bytes are op, seat, three ids at 2, 6 and 10, form and table flag: 1 + 1 + 4 + 4 + 4
    // + 1 + 1.
    const SharedRide r{d[0], d[1], I32(d + 2), I32(d + 6), I32(d + 10), d[14], d[15] != 0};
    Actor* driver = g_pActorMgr->FindActor(r.driverId);
    Actor* passenger = g_pActorMgr->FindActor(r.passengerId);
    const bool multi = IsMultiRiderMount(r.mountId);
    if (r.op == 1 && r.driverId == r.passengerId) {
        LogError("shared mount: actor %d would carry itself; ignored", r.driverId);
        return;
    }
    if (r.op == 1) {
        // Boarding changes nothing for the main player unless it takes part;
        // a passenger of another's multi-rider mount only keeps where it sits.
        if (mp->GetId() != r.driverId && mp->GetId() != r.passengerId) {
            if (PlayerActor* p = AsPlayer(passenger); p && multi) p->SetPassengerOf(r.driverId);
            return;
        }
        if (multi)
            BoardMultiRider(r, *mp, driver, passenger);
        else
            BoardTwoPerson(r, *mp, driver, passenger);
        return;
    }
    // Passenger marks are dropped before the branch and whatever the main player's role, since
    // onlookers set them on boarding. If the driver itself leaves, the marks of all its passengers
    // go as well.
    EndPassengerMarks(r.passengerId);
    if (a.GetId() == r.driverId) EndPassengerMarks(r.driverId);
    if (multi)
        LeaveMultiRider(r, a, *mp, driver, passenger);
    else
        LeaveTwoPerson(r, a, *mp, driver, passenger);
}

// The pose goes to whoever sits behind, never to the front rider who sends it. The cases are the
// main player in front, the main player's co-rider sending it, and two other players.
void RidePose(Actor& a, int pose, CMainPlayer* mp) {
    if (!mp) return;
    AvatarSprite* ms = mp->GetSprite();
    if (&a == mp && ms && ms->sharedRide && ms->frontSeat) {
        if (ms->linked) ms->linked->ridePose = pose;
        // The interface gets "2" for pose 1 and "1" for any other pose, the same value as for a
        // plain shared ride.
        GameEvents().RaiseUiEvent(kUiOnRideDriver, pose == 1 ? "2" : "1");
    } else if (mp->GetCoRiderId() == a.GetId()) {
        if (ms) ms->ridePose = pose;
    } else if (AvatarSprite* s = a.GetSprite(); s && s->frontSeat && a.IsPlayer() && g_pActorMgr) {
        // Two other players ride together: the one behind takes the pose.
        const int32_t behind = static_cast<PlayerActor&>(a).GetCoRiderId();
        // A co-rider id of 0 means nobody sits behind, and a rider who is not in view is skipped.
        if (Actor* rider = behind ? g_pActorMgr->FindActor(behind) : nullptr)
            if (AvatarSprite* rs = rider->GetSprite()) rs->ridePose = pose;
    }
}
