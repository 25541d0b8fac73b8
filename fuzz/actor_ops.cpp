// Byte-driven actor operations: creation of every kind, events, looks,
// removals, frames, riders seated on and linked to players' sprites and
// rebuilt looks; the finders never return a removed actor, and every
// carrier's seats and linked sprite stay live (turned each step).
#include <cstddef>
#include <cstdint>

#include "fuzz/actor_fuzz.h"
#include "fuzz/fuzz_check.h"
#include "gfx/avatar_sprite.h"

namespace {
// Turns the input into a run of four-byte steps, each an operation, an actor id from 0 to 15 and
// two free arguments, played on one actor manager. After each step CheckFinders probes those
// sixteen ids and walks the manager's list, so a stale pointer shows at the step that left it. The
// initialiser must run first, since it builds the world that g_world points at. That world lasts
// for the whole run: the end of an input removes its actors, but the clock keeps its value.
actorfuzz::World* g_world = nullptr;

// Ids 0 to 15 are the whole range a step can name, as the input handler takes its id bytes modulo
// 16. An id with no actor is skipped; a found one must be neither removed nor deferred and must
// carry the id asked for.
void CheckFinders(ActorMgr& mgr) {
    for (int id = 0; id < 16; ++id) {
        Actor* a = mgr.FindActor(id);
        if (!a) continue;
        FUZZ_CHECK(a->GetLifeState() != kLifeRemoved);
        FUZZ_CHECK(!mgr.IsDeferred(a));
        FUZZ_CHECK(a->GetId() == id);
    }
    // Seats and the linked passenger are plain pointers: turning reaches them.
    for (const RefPtr<Actor>& a : mgr.Actors())
        if (AvatarSprite* s = a->GetSprite()) {
            s->TurnChildrenToward(1.0f, 0.5f);
            s->TurnLinkedToward(-0.5f, 1.0f);
        }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The world hands out its own address, in the clock's capture and through SetWorldContext, so
    // it must stay in place while inputs run.
    static actorfuzz::World world("actor_ops");
    g_world = &world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ActorMgr& mgr = *g_world->mgr;
    WorldContext& ctx = g_world->ctx;
    // A tail of fewer than four bytes is left out: 10 bytes make two steps and the last 2 go
    // unread.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint8_t op = data[i] % 15, a = data[i + 1], b = data[i + 2], c = data[i + 3];
        const int id = a % 16;
        // Looked up anew on each step, since an earlier step may have removed the actor; null is
        // normal here, hence the tests in the cases.
        Actor* actor = mgr.FindActor(id);
        switch (op) {
        case 0: {
            const int templates[4] = {141, 2001, 2002, 7};
            const int kind = b % 8;
            // Kind 3 asks for a template from 1001 to 1256, of which WriteActorTables writes a
            // record for 1001 alone, so any c but 0 names a missing one.
            mgr.CreateActor(id, kind, kind == 3 ? 1001 + c : templates[c % 4], c % 3, c % 5);
            break;
        }
        case 1:
            if (actor) actor->HandleEvent(b % 14, c % 16, c & 1);
            break;
        case 2:
            if (actor) actor->AvatarChange(b % 11, c * 13, c & 1);
            break;
        case 3:
            mgr.RemoveActor(id);
            break;
        case 4:
            // The clock and the update move by the same span: b = 25 gives 1000 ms to both, b =
            // 255 gives 10200.
            g_world->now += uint32_t(b) * 40;
            mgr.Update(b * 40);
            break;
        case 5:
            if (actor) {
                actor->Path().points.clear();
                actor->Path().AddPoint(actor->X(), actor->Y());
                actor->Path().AddPoint(b * 8, c * 8);
                actor->Path().AddPoint(c * 8, c * 8);
                actor->Attrib().SetValue(28, b);
                actor->StartPath();
            }
            break;
        case 6:
            mgr.CreateFootmark(id, kActorFootmark, b);
            // The actor is looked up again and its kind checked, since the cast is valid only for
            // a footmark.
            if (Actor* f = mgr.FindActor(id); f && f->GetKind() == kActorFootmark)
                static_cast<FootmarkActor*>(f)->SetLife(c % 3, c * 10);
            break;
        case 7:
            if (actor && actor->IsPlayer()) {
                auto* p = static_cast<PlayerActor*>(actor);
                p->SetStallState(b & 1 ? kStallOpen : b, nullptr);
                p->SetFootmark(c & 1);
                p->SetFootmarkInterval(c);
                ctx.mainPlayer = p;
            }
            break;
        case 8:
            if (actor) actor->ToggleBigAvatar(b & 1, 21858, 29599, 28564);
            break;
        case 9:
            // The cast lets the value go negative: c = 200 passes -56, with 2000 as the last
            // argument.
            if (actor) actor->SetTimedModifier(b % 4, static_cast<int8_t>(c), c * 10);
            break;
        case 10:
            if (actor && actor->GetKind() == kActorNpc) {
                auto* npc = static_cast<NpcActor*>(actor);
                npc->AddTaskMark(b);
                npc->RefreshTaskMarks();
                if (c & 1) npc->RemoveTaskMark(b);
            }
            break;
        case 11:
            // A rider on a seat of a player's sprite, or its two-person passenger.
            if (Actor* carrier = mgr.FindActor(b % 16); actor && carrier && carrier != actor && carrier->IsPlayer() &&
                                                         actor->GetSprite() && carrier->GetSprite()) {
                auto* p = static_cast<PlayerActor*>(carrier);
                if (c & 1) {
                    // The rider is recorded twice, by id on the player and by pointer on its
                    // sprite; the pointer is what CheckFinders follows.
                    p->AddRider(id, c % 5);
                    carrier->GetSprite()->AttachChild(actor->GetSprite(), c % 5);
                    carrier->GetSprite()->multiSeat = true;
                } else {
                    p->SetCoRiderId(id);
                    carrier->GetSprite()->linked = actor->GetSprite();
                }
            }
            break;
        case 12:
            if (actor) {
                if (b & 1)
                    actor->RebuildAvatarFromMonster(c & 1 ? 2001 : 2002, c % 5);
                else
                    actor->RebuildAvatarFromTemplate(c & 1 ? 141 : 7);
            }
            break;
        case 13:
            if (b & 1) {
                ctx.mainPlayer = nullptr;  // listed like the others here: it goes with them
                mgr.RemoveAll(c & 1);
            }
            break;
        default:
            // Has to come before the deletion: the check after the switch calls GetId on
            // mainPlayer, which must not be a deleted actor by then.
            if (ctx.mainPlayer && static_cast<Actor*>(ctx.mainPlayer)->GetId() == id) ctx.mainPlayer = nullptr;
            mgr.DeleteActor(id);
            break;
        }
        // A main player no longer listed is forgotten, as the game data does.
        if (ctx.mainPlayer && mgr.FindActor(ctx.mainPlayer->GetId()) != ctx.mainPlayer) ctx.mainPlayer = nullptr;
        CheckFinders(mgr);
    }
    ctx.mainPlayer = nullptr;
    mgr.RemoveAll(true);
    return 0;
}
