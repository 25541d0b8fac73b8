// The actor manager: creation by kind, finders, deferred release, the
// display filter, the pets-in-view limit and the record tables.
#include <gtest/gtest.h>

#include <cstring>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "gfx/avatar_sprite.h"
#include "gfx/scene.h"
#include "tests/world/support/actor_fixture.h"
#include "world/actor/showcase_avatar.h"
#include "world/item/item.h"
#include "world/effect/effect_seams.h"
#include "world/item/item_container.h"

using worldtest::ActorTest;
using worldtest::TestMainPlayer;

namespace {

// Runs one actor manager against small game tables and checks what a caller can observe: returned
// pointers, reference counts, list sizes and log lines. Actors enter through CreateActor or the
// fixture's MakeMainPlayer, are reached by id or name, and leave either into a deferred list that
// later Frame calls drain or at once when deleted. Display mode, scene selection and the effect
// manager's view live outside the manager, so several cases check that it resets or uninstalls
// them. Later cases read the record tables, including tables that are absent or too short, and the
// cache of preview figures.
class ActorMgrTest : public ActorTest {};

TEST_F(ActorMgrTest, CreatesEveryKindFromTheTables) {
    Actor* p = mgr->CreateActor(10, kActorPlayer, 141, 0, 0);
    Actor* n = mgr->CreateActor(11, kActorNpc, 12, 0, 0);
    Actor* m = mgr->CreateActor(12, kActorMonster, 2001, 0, 0);
    Actor* d = mgr->CreateActor(13, kActorDrop, 1001, 0, 0);
    Actor* pet = mgr->CreateActor(14, kActorPet, 2001, 0, 0);
    Actor* group = mgr->CreateActor(15, kActorPetGroup, 2001, 0, 0);
    ASSERT_TRUE(p && n && m && d && pet && group);
    EXPECT_EQ(p->GetKind(), kActorPlayer);
    EXPECT_EQ(n->GetKind(), kActorNpc);
    EXPECT_EQ(n->GetTypeId(), 12);
    EXPECT_STREQ(m->GetName(), "灰狼");
    EXPECT_EQ(m->GetTypeId(), 2001);
    // The type id stays the monster record's 2001, while the template is the look that record
    // names, here 7. The two must not be used for one another.
    EXPECT_EQ(m->GetTemplate()->id, 7);
    EXPECT_EQ(static_cast<MonsterActor*>(m)->GetMonsterType(), 1);
    EXPECT_STREQ(d->GetName(), "木剑");
    EXPECT_EQ(pet->GetKind(), kActorPet);
    EXPECT_EQ(group->GetKind(), kActorPetGroup);
    EXPECT_EQ(mgr->CountPlayers(), 1);
    EXPECT_EQ(mgr->CountNpcs(), 1);
    EXPECT_EQ(mgr->CountMonsters(), 1);
    // The pet group created above is not counted as a pet, so the count is 1 with both kinds in
    // the list.
    EXPECT_EQ(mgr->CountPets(), 1);
    // Kind 9 is not one the manager builds: the call returns null and leaves nothing under id 16,
    // so the list stays at the six actors made above.
    EXPECT_EQ(mgr->CreateActor(16, 9, 141, 0, 0), nullptr);
    EXPECT_EQ(mgr->FindActor(16), nullptr);
    EXPECT_EQ(mgr->Actors().size(), 6u);
}

TEST_F(ActorMgrTest, MonsterRecordsHiddenComposedAndMissing) {
    // A hidden record still yields a listed actor. Callers must ask IsShown, since a null result
    // means that creation failed.
    Actor* hidden = mgr->CreateActor(20, kActorMonster, 2003, 0, 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsShown());
    auto* ore = static_cast<MonsterActor*>(mgr->CreateActor(21, kActorMonster, 2004, 0, 0));
    EXPECT_EQ(ore->GetMonsterType(), 10);
    EXPECT_TRUE(ore->IsShown());
    // A monster on a body dressed in parts wears the record's six looks.
    Actor* bandit = mgr->CreateActor(22, kActorMonster, 2002, 0, 0);
    ASSERT_NE(bandit, nullptr);
    EXPECT_EQ(bandit->GetTemplate()->id, 141);
    EXPECT_EQ(bandit->GetSprite()->gender, 0);
    EXPECT_EQ(bandit->GetSprite()->GetPartId(3), 11);  // hair frame, the id itself
    // The demo hat and sword dress the cap and right-hand parts with their looks.
    EXPECT_EQ(bandit->GetSprite()->GetPartId(1), 3);
    EXPECT_EQ(bandit->GetSprite()->GetPartId(6), 5);
    // An unknown monster looks like monster 1001 and is named so.
    Actor* unknown = mgr->CreateActor(23, kActorMonster, 4242, 0, 0);
    ASSERT_NE(unknown, nullptr);
    EXPECT_STREQ(unknown->GetName(), "不知名怪物");
    EXPECT_EQ(unknown->GetTemplate()->id, 7);
    EXPECT_EQ(CountInLog("Cannot find monster 4242"), 1);
}

// The last argument of LookupMonster and CreateActor selects a ride form counted from 1: form 2
// reads rideLook[1], 142, and form 3 reads rideLook[2], 301. Form 0 keeps the monster record's own
// look, 7.
TEST_F(ActorMgrTest, RideFormsTakeThePetGrowthLooks) {
    PetGrowLooks grow;
    grow.rideLook[0] = 141;
    grow.rideLook[1] = 142;
    grow.rideLook[2] = 301;
    features.grows[2001] = grow;
    int avatar = 0;
    EXPECT_STREQ(mgr->LookupMonster(2001, &avatar, nullptr, 0), "灰狼");
    EXPECT_EQ(avatar, 7);
    mgr->LookupMonster(2001, &avatar, nullptr, 2);
    EXPECT_EQ(avatar, 142);
    // Preset to a value no look here uses, to prove that a form without a look leaves the output
    // as it was. A caller must therefore initialise the variable before the lookup.
    avatar = 5;
    mgr->LookupMonster(2001, &avatar, nullptr, 4);
    EXPECT_EQ(avatar, 5);
    Actor* pet = mgr->CreateActor(30, kActorPet, 2001, 0, 3);
    EXPECT_EQ(pet->GetTemplate()->id, 301);
}

TEST_F(ActorMgrTest, DropsNeedTheirItemDescriptions) {
    EXPECT_EQ(mgr->CreateActor(40, kActorDrop, 77777, 0, 0), nullptr);
    EXPECT_EQ(CountInLog("cannot find item 77777"), 1);
    // The second item supplies the look; its absence logs the first id.
    EXPECT_EQ(mgr->CreateActor(41, kActorDrop, 1002, 88888, 0), nullptr);
    EXPECT_EQ(CountInLog("cannot find item 1002"), 1);
    // With two item ids the first gives the name and the second the look, so this drop is called
    // after 1002 while it is drawn as 1001.
    Actor* d = mgr->CreateActor(42, kActorDrop, 1002, 1001, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->GetName(), "青铜剑");
    EXPECT_EQ(d->GetSprite()->shadow, true);
}

// Creating an actor under a used id puts the new one in the list and moves the old one to the
// deferred list, where it keeps the manager's reference. The wait must exceed 5000 ms: after
// exactly 5000 the count is still 2, and one more millisecond brings it to 1.
TEST_F(ActorMgrTest, SameIdReplacesAndRemovedActorsWaitFiveSeconds) {
    Actor* first = mgr->CreateActor(50, kActorMonster, 2001, 0, 0);
    // The test's own reference keeps the actor alive after the manager lets go, so its count can
    // still be read. It is given back by the Release below.
    first->AddRef();
    Actor* second = mgr->CreateActor(50, kActorMonster, 2001, 0, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(mgr->FindActor(50), second);
    EXPECT_TRUE(mgr->IsDeferred(first));
    EXPECT_EQ(first->GetRefCount(), 2);
    Frame(5000);
    EXPECT_EQ(first->GetRefCount(), 2);
    Frame(1);
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();
    EXPECT_EQ(mgr->FindActor(0), nullptr);
}

TEST_F(ActorMgrTest, TwoRemovalsAreReleasedOnTwoLaterFrames) {
    mgr->CreateActor(60, kActorMonster, 2001, 0, 0);
    mgr->CreateActor(61, kActorMonster, 2001, 0, 0);
    mgr->RemoveActor(60);
    mgr->RemoveActor(61);
    mgr->RemoveActor(99);  // absent: nothing
    EXPECT_EQ(mgr->DeferredCount(), 2);
    // Both actors are overdue by now, yet a frame releases only one of them, so the second waits
    // for the next frame however short that is.
    Frame(5001);
    EXPECT_EQ(mgr->DeferredCount(), 1);
    Frame(1);
    EXPECT_EQ(mgr->DeferredCount(), 0);
}

// The argument chooses what happens to the listed actors: false moves them to the deferred list,
// true releases them at once.
TEST_F(ActorMgrTest, RemoveAllDefersOrReleasesAndResetsTheDisplay) {
    mgr->CreateActor(70, kActorMonster, 2001, 0, 0);
    mgr->CreateActor(71, kActorNpc, 12, 0, 0);
    ActorDisplay().mode = 3;
    mgr->RemoveAll(false);
    EXPECT_TRUE(mgr->Actors().empty());
    EXPECT_EQ(mgr->DeferredCount(), 2);
    EXPECT_EQ(ActorDisplay().mode, 0);
    mgr->CreateActor(72, kActorMonster, 2001, 0, 0);
    // Two actors from the earlier call are still waiting here. The count of 0 below shows that
    // true clears those as well as the newly listed one.
    mgr->RemoveAll(true);
    EXPECT_TRUE(mgr->Actors().empty());
    EXPECT_EQ(mgr->DeferredCount(), 0);
}

TEST_F(ActorMgrTest, FindersSkipRemovedActors) {
    Actor* a = mgr->CreateActor(80, kActorMonster, 2001, 0, 0);
    // The NPC takes the monster's name so that two actors match. A kind of -1 does not filter, and
    // asking for kActorNpc is what reaches actor 81. Names are compared whole, so the first
    // character alone finds nothing.
    mgr->CreateActor(81, kActorNpc, 12, 0, 0)->SetName("灰狼");
    EXPECT_EQ(mgr->FindActorByName("灰狼", -1), a);
    EXPECT_EQ(mgr->FindActorByName("灰狼", kActorNpc)->GetId(), 81);
    EXPECT_EQ(mgr->FindActorByName("灰", -1), nullptr);
    // The event only marks the actor: finders skip it from this moment, but it moves to the
    // deferred list on the next frame. Code that walks the list in between can still meet it.
    a->HandleEvent(kEventRemove, 0, 0);
    EXPECT_EQ(mgr->FindActor(80), nullptr);
    EXPECT_EQ(mgr->FindActorByName("灰狼", kActorMonster), nullptr);
    Frame(1);
    EXPECT_TRUE(mgr->IsDeferred(a));
}

TEST_F(ActorMgrTest, MainPlayerIsAddedAndDeleted) {
    TestMainPlayer* mp = MakeMainPlayer(5);
    EXPECT_EQ(mgr->FindActor(5), mp);
    EXPECT_EQ(mp->GetRefCount(), 1);
    // Raises the count from the manager's 1 to 2. DeleteActor drops the manager's reference
    // immediately, without deferral, which leaves the test's own.
    mp->AddRef();
    mgr->DeleteActor(5);
    EXPECT_EQ(mgr->FindActor(5), nullptr);
    EXPECT_EQ(mgr->DeferredCount(), 0);
    EXPECT_EQ(mp->GetRefCount(), 1);
    // The context holds a plain pointer to the player, so it is cleared before the last reference
    // goes; otherwise it would point at a destroyed object.
    ctx.mainPlayer = nullptr;
    mp->Release();
}

TEST_F(ActorMgrTest, PetLimitAndTheDisplayModeSwitch) {
    EXPECT_EQ(mgr->GetPetMaxNumInView(), 10);
    // A value out of range is ignored, not clamped: 150 leaves the limit at 10, while 100 is
    // accepted further down.
    mgr->SetPetMaxNumInView(150);
    EXPECT_EQ(mgr->GetPetMaxNumInView(), 10);
    mgr->SetPetMaxNumInView(1);
    // The limit is compared with the pets already present: 0 of 1 leaves room, 1 of 1 does not.
    EXPECT_TRUE(mgr->CanShowMorePets());
    mgr->CreateActor(90, kActorPet, 2001, 0, 0);
    EXPECT_FALSE(mgr->CanShowMorePets());
    mgr->SetPetMaxNumInView(100);
    EXPECT_TRUE(mgr->CanShowMorePets());
    mgr->SetPetMaxNumInView(10);
    // Any mode but 0 takes the limit to 0; coming back to 0 restores it.
    EXPECT_EQ(mgr->ToggleOtherPlayer(), 1);
    EXPECT_EQ(mgr->GetPetMaxNumInView(), 0);
    // Each toggle steps the mode by one, through 5, and the following one wraps to 0. The limit
    // stays at 0 for the whole round, so the saved 10 must survive several changes of mode.
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(mgr->ToggleOtherPlayer(), i);
    EXPECT_EQ(mgr->GetPetMaxNumInView(), 0);
    EXPECT_EQ(mgr->ToggleOtherPlayer(), 0);
    EXPECT_EQ(mgr->GetPetMaxNumInView(), 10);
    EXPECT_STREQ(GetDisplayModeLabel(3), "隐藏非队友玩家");
    // A map entry resets the mode but leaves the limit.
    mgr->ToggleOtherPlayer();
    mgr->RemoveAll(false);
    EXPECT_EQ(ActorDisplay().mode, 0);
    EXPECT_EQ(mgr->GetPetMaxNumInView(), 0);
}

TEST_F(ActorMgrTest, ShouldShowActorPerDisplayMode) {
    // The pets switch is the log-in record's "showpet".
    AccountData account;
    LoginRecord* login = account.GetLoginRecord();
    ASSERT_NE(login, nullptr);
    TestMainPlayer* mp = MakeMainPlayer(1);
    mp->SetName("自己");
    Actor* other = mgr->CreateActor(2, kActorPlayer, 141, 0, 0);
    other->SetName("队友");
    Actor* stranger = mgr->CreateActor(3, kActorPlayer, 141, 0, 0);
    stranger->SetName("路人");
    // The two NPCs differ in type, 12 and 7. Only the one of type 12 disappears in mode 4.
    Actor* shielded = mgr->CreateActor(4, kActorNpc, 12, 0, 0);
    Actor* npc = mgr->CreateActor(5, kActorNpc, 7, 0, 0);
    Actor* ownPet = mgr->CreateActor(6, kActorPet, 2001, 0, 0);
    Actor* otherPet = mgr->CreateActor(7, kActorPet, 2001, 0, 0);
    Actor* monster = mgr->CreateActor(8, kActorMonster, 2001, 0, 0);
    // A pet belongs to the main player through its id alone, so actor 6 becomes the own pet here
    // and actor 7 remains someone else's.
    mp->pet = 6;
    otherPet->SetNotHide(true);
    PlayerTeamMember members[2] = {};
    strcpy(members[0].name, "自己");
    members[0].flag = 2;
    strcpy(members[1].name, "队友");
    // Team membership goes by name, which is why the names were set first. It is what separates
    // the team mate from the stranger in mode 3.
    mp->SetTeamFromList(members, 2);

    struct Row {
        int mode;
        bool showPet;
        bool expect[9];  // mp, other, stranger, shielded, npc, own pet, other pet, monster
    };
    // Compared with mode 0, mode 3 loses only the stranger, and mode 4 loses both other players,
    // team mate included, and the NPC of type 12. Mode 5 hides none of these. Turning showpet off
    // removes the own pet in whichever mode, but not the other player's.
    const Row rows[] = {
        {0, true, {true, true, true, true, true, true, true, true}},
        {5, true, {true, true, true, true, true, true, true, true}},
        {0, false, {true, true, true, true, true, false, true, true}},
        {3, true, {true, true, false, true, true, true, true, true}},
        {4, true, {true, false, false, false, true, true, true, true}},
        {4, false, {true, false, false, false, true, false, true, true}},
    };
    Actor* actors[8] = {mp, other, stranger, shielded, npc, ownPet, otherPet, monster};
    for (const Row& r : rows) {
        ActorDisplay().mode = r.mode;
        login->showpet = r.showPet ? 1 : 0;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(ShouldShowActor(actors[i], mp), r.expect[i]) << r.mode << " " << i;
    }
    // Another player's pet: hidden in PK zones, and by its own display bytes.
    ActorDisplay().mode = 0;
    login->showpet = 0;
    // The earlier SetNotHide(true) is still in force, so this shows that the can-not-hide byte
    // wins when both are set.
    otherPet->SetCanNotHide(true);
    EXPECT_FALSE(ShouldShowActor(otherPet, mp));
    otherPet->SetCanNotHide(false);
    features.pkActive = true;
    features.pkZone = 98;
    EXPECT_FALSE(ShouldShowActor(otherPet, mp));
    // The PK flag stays on and only the zone changes, so the zone number decides: 98 hides the
    // pet, 1 does not.
    features.pkZone = 1;
    EXPECT_TRUE(ShouldShowActor(otherPet, mp));
}

// An actor that leaves the list leaves the scene's selection with it, its
// marker too: removed (kept a while for late users, but no longer drawn),
// deleted, or with all the others.
TEST_F(ActorMgrTest, AnActorThatLeavesTakesTheTargetMarkerWithIt) {
    SceneState& scene = GetScene();
    // One round for each way out: 0 removes, 1 deletes, 2 clears the whole list. Ids 7 and 8 are
    // used again every round, so creating 7 may replace the one left from the round before.
    for (int way = 0; way < 3; ++way) {
        Actor* keep = mgr->CreateActor(7, kActorMonster, 2001, 0, 0);
        Actor* a = mgr->CreateActor(8, kActorMonster, 2001, 0, 0);
        ASSERT_NE(a, nullptr);
        scene.selection = a->GetSprite();
        scene.selectionMarker = 1;
        if (way == 0) mgr->RemoveActor(8);
        if (way == 1) mgr->DeleteActor(8);
        if (way == 2) mgr->RemoveAll(false);
        EXPECT_EQ(scene.selection, nullptr) << way;
        EXPECT_EQ(scene.selectionMarker, 0) << way;
        // Clearing the list took the kept actor too, so the second half, which needs it still
        // listed, cannot run.
        if (way == 2) continue;
        // Another actor's leaving leaves the selection alone.
        scene.selection = keep->GetSprite();
        ASSERT_NE(mgr->CreateActor(9, kActorMonster, 2001, 0, 0), nullptr);
        mgr->RemoveActor(9);
        EXPECT_EQ(scene.selection, keep->GetSprite()) << way;
        scene.selection = nullptr;
    }
}

TEST_F(ActorMgrTest, LevelUpHairAndFootmarkTables) {
    const uint8_t* r = mgr->FindLevelUpRecord(0, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(bytes::LoadLeI32(r + 4), 6);
    // No match: the first record.
    EXPECT_EQ(mgr->FindLevelUpRecord(0, 9), mgr->FindLevelUpRecord(0, 1));

    // Style 1 costs 500 money; style 2 one item 3001; colour 3 two items 3002.
    EXPECT_EQ(mgr->BuildHairStyleList(), 0);
    // The price is paid from the carried money, not another purse.
    items->SetMoney(500, 0, 0);
    EXPECT_EQ(mgr->BuildHairStyleList(), 0);
    // Only the third argument differs from the call above: -1 addresses the carried money, and
    // style 1 becomes affordable.
    items->SetMoney(500, 0, -1);
    EXPECT_EQ(mgr->BuildHairStyleList(), 1);
    // One item 3001 makes style 2 affordable as well. The getter takes a position in the list just
    // built, not a style id: position 1 holds style 2, and 2 or -1 lie outside the two entries and
    // give null.
    items->GetContainer(1)->SetAt(0, 3001, 1, 1);
    EXPECT_EQ(mgr->BuildHairStyleList(), 2);
    EXPECT_EQ(bytes::LoadLeI32(mgr->GetHairStyleAt(1)), 2);
    EXPECT_EQ(mgr->GetHairStyleAt(2), nullptr);
    EXPECT_EQ(mgr->GetHairStyleAt(-1), nullptr);
    // No item 3002 is held, so colour 3 is left out and one colour remains.
    EXPECT_EQ(mgr->BuildHairColorList(), 1);
    // Colour id 1 has no style record: the first style record stands in.
    EXPECT_EQ(bytes::LoadLeI32(mgr->GetHairStyleAt(0)), 1);
    EXPECT_EQ(bytes::LoadLeI32(mgr->GetHairColorAt(0)), 1);

    ASSERT_NE(mgr->FindFootmark(1), nullptr);
    EXPECT_EQ(ActorMgr::FootmarkLifeMs(mgr->FindFootmark(1)), 3000);
    EXPECT_EQ(ActorMgr::FootmarkIntervalMs(mgr->FindFootmark(1)), 400);
    // The getter accepts null, so the result of a failed FindFootmark can be passed on without a
    // test.
    EXPECT_EQ(ActorMgr::FootmarkIntervalMs(nullptr), 0);
    EXPECT_TRUE(ActorMgr::FootmarkLabelShown(mgr->FindFootmark(1)));
    EXPECT_EQ(ActorMgr::FootmarkLabel(mgr->FindFootmark(1)), "花瓣脚印.eff");
    EXPECT_EQ(mgr->FindFootmarkByCode(1), mgr->FindFootmark(1));
    EXPECT_EQ(mgr->FindFootmark(2), nullptr);
    EXPECT_EQ(ActorMgr::FootmarkIconLook(mgr->FindFootmarkIcon(1), 7), 908);
    EXPECT_EQ(mgr->FindFootmarkIcon(3), nullptr);
    EXPECT_STREQ(mgr->GetNpcName(101), "欢迎来到新手村!");
    EXPECT_EQ(mgr->GetNpcName(5), nullptr);
}

TEST_F(ActorMgrTest, ExceptDetailIndexAndTitles) {
    const uint8_t* e = mgr->GetExceptDetail(16, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<int16_t>(bytes::LoadLe16(e + 200)), 27);
    EXPECT_EQ(static_cast<int16_t>(bytes::LoadLe16(e + 204)), 20);
    // An unusable level or state gives null, never a neighbouring record: levels 0 and 41 of state
    // 16 fail, and so do states 240 and 17 at level 1.
    EXPECT_EQ(mgr->GetExceptDetail(16, 0), nullptr);
    EXPECT_EQ(mgr->GetExceptDetail(16, 41), nullptr);
    EXPECT_EQ(mgr->GetExceptDetail(240, 1), nullptr);
    EXPECT_EQ(mgr->GetExceptDetail(17, 1), nullptr);
    // The manager installs the states' lookup: state 16 at level 1 changes attribute 27.
    CRPGStateTable states;
    states.GetSlot(16)->duration = 1000;
    states.GetSlot(16)->level = 1;
    const auto m = states.GetModifiers(27);
    // Either kind of modifier will do. The point is that the state table, which was never handed
    // the manager, reached its records.
    EXPECT_TRUE(m.flat != 0 || m.percent != 0);
    TitleEffectRecord titleEffect;
    ASSERT_TRUE(mgr->FindTitleEffect(6000008, titleEffect));
    EXPECT_STREQ(titleEffect.effectFile, "TFX9190.eff");
    EXPECT_EQ(titleEffect.height, 40);
    EXPECT_TRUE(mgr->FindTitleEffectByName("新手村英雄", titleEffect));
    EXPECT_FALSE(mgr->FindTitleEffectByName("", titleEffect));
}

TEST_F(ActorMgrTest, FamilyKeysAreReplacedOnPlayersOnly) {
    Actor* a = mgr->CreateActor(1, kActorPlayer, 141, 0, 0);
    Actor* b = mgr->CreateActor(2, kActorPlayer, 141, 0, 0);
    Actor* m = mgr->CreateActor(3, kActorMonster, 2001, 0, 0);
    a->SetFamilyKey(5, 6);
    b->SetFamilyKey(5, 7);
    m->SetFamilyKey(5, 6);
    const int32_t from[2] = {5, 6}, to[2] = {8, 9};
    // Both halves of the key must match: the second player shares the 5 but has 7 instead of 6, so
    // it is passed over. The monster has the full key and is skipped for its kind, which leaves a
    // count of 1.
    EXPECT_EQ(mgr->ReplaceFamilyKey(from, to), 1);
    EXPECT_EQ(a->GetFamilyKey()[1], 9);
    EXPECT_EQ(m->GetFamilyKey()[1], 6);
}

// Built on the plain world fixture, not ActorTest, so that the test can put its own tables in
// place before it constructs a manager.
class ActorTablesMissingTest : public worldtest::WorldTest {};

TEST_F(ActorTablesMissingTest, MissingOrShortTablesBehaveAsEmpty) {
    UseGameFiles({"avatar/npc/_npc_.txt"});
    // A level-up table whose records are too short for the fields read.
    Put("resbin/ov_levelup.bin", worldtest::MakeTable(100, 2, [](int i, uint8_t* r) { r[0] = uint8_t(i); }));
    // Two-person actions whose records end before the action name.
    Put("resbin/ov_avtaction.bin", worldtest::MakeTable(48, 1, [](int, uint8_t* r) { r[44] = 7; }));
    // The tables are read when the manager is constructed, so the files above had to be written
    // first. The templates are declared before the manager, which receives their address, and are
    // therefore destroyed after it.
    CActorTemplateTable templates;
    ActorMgr mgr(&templates);
    // The whole table is refused because its records have 100 bytes where 244 are needed. Even the
    // usual fallback to the first record has nothing to return.
    EXPECT_EQ(mgr.FindLevelUpRecord(0, 0), nullptr);
    EXPECT_EQ(mgr.GetHairStyleAt(0), nullptr);
    EXPECT_EQ(mgr.BuildHairStyleList(), 0);
    EXPECT_EQ(mgr.FindFootmark(1), nullptr);
    EXPECT_EQ(mgr.GetExceptDetail(0, 1), nullptr);
    int avatar = -5;
    EXPECT_STREQ(mgr.LookupMonster(1, &avatar, nullptr, 0), "不知名怪物");
    EXPECT_EQ(avatar, -5);
    // A monster without a record still becomes an actor, so missing tables cost its look and name
    // but not the actor itself.
    EXPECT_EQ(mgr.CreateActor(1, kActorMonster, 1, 0, 0) != nullptr, true);
    EXPECT_GE(CountInLog("ov_levelup.bin: record size 100, 244 needed"), 1);
    char name[33] = "x";
    EXPECT_FALSE(mgr.GetAvatarActionName(7, name, sizeof name));
    EXPECT_EQ(CountInLog("ov_avtaction.bin: record size 48, 112 needed"), 1) << "refused once, at load";
}

}  // namespace

namespace {

TEST_F(ActorMgrTest, TheEffectManagerSeesTheActors) {
    IEffectActors& view = EffectActors();
    EXPECT_EQ(view.GetMainPlayerId(), 0);
    TestMainPlayer* mp = MakeMainPlayer(3);
    // Target and pet are bare ids. The view returns them as they are, although no actor 8 or 9
    // exists yet.
    mp->target = 8;
    mp->pet = 9;
    EXPECT_EQ(view.GetMainPlayerId(), 3);
    EXPECT_EQ(view.GetMainPlayerTargetId(), 8);
    EXPECT_EQ(view.GetMainPlayerPetId(), 9);
    Actor* m = mgr->CreateActor(8, kActorMonster, 2001, 0, 0);
    m->SetPosition(40, 50);
    // Attributes 33 and 34 are what the view reports as hp and maxHp.
    m->Attrib().SetValue(33, 70);
    m->Attrib().SetValue(34, 100);
    EffectActorView out;
    ASSERT_TRUE(view.FindActor(8, out));
    EXPECT_EQ(out.kind, kActorMonster);
    EXPECT_EQ(out.x, 40);
    EXPECT_EQ(out.hp, 70);
    EXPECT_EQ(out.maxHp, 100);
    EXPECT_FALSE(view.FindActor(77, out));
    EXPECT_EQ(view.CountAttachedEffects(), 0);
    EXPECT_FALSE(view.HasAttachedEffect(8, "TFX302.eff"));
    // Destroying the manager withdraws its view, so the reference taken at the top must not be
    // used past this point.
    mgr.reset();
    EXPECT_EQ(InstalledEffectActors(), nullptr);
}

}  // namespace

namespace {

TEST_F(ActorMgrTest, SmallDropsArePickedWithinAHundredPixelSquare) {
    Actor* d = mgr->CreateActor(5, kActorDrop, 1001, 0, 0);
    d->SetPosition(500, 500);
    Frame(1);
    Rect r;
    d->GetSprite()->GetBounds(r, 0);
    // The square is centred on the sprite's bounds, not on the actor's position. Its half side is
    // 50 with strict comparison, so an offset of 49 hits and 50 misses.
    const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    EXPECT_TRUE(d->HitTest(cx + 49, cy - 49));
    EXPECT_FALSE(d->HitTest(cx + 50, cy));   // edges excluded
    EXPECT_FALSE(d->HitTest(cx, cy - 50));
    // The distance is left squared and starts at the same centre: 3 * 3 + 4 * 4 = 25.
    EXPECT_EQ(d->DistanceSqTo(cx + 3, cy + 4), 25);
}

TEST_F(ActorMgrTest, PreviewAvatarsAreCachedByLook) {
    const int32_t looks[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const int32_t worn[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    AvatarSprite* a = mgr->GetPreviewAvatar(1, 0, 3, 5, looks, worn);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mgr->PreviewCount(), 1);
    // The third and fourth arguments, 3 and 5, combine into the hair part's id: 3 * 10 + 5 = 35.
    EXPECT_EQ(a->GetPartId(3), 35);
    EXPECT_EQ(static_cast<int>(a->angle), 44);  // 45 kept as an even whole degree
    // The profession is not compared; the hair is refreshed on every call.
    a->ClearPart(3);
    EXPECT_EQ(mgr->GetPreviewAvatar(2, 0, 3, 5, looks, worn), a);
    EXPECT_EQ(a->GetPartId(3), 35);
    EXPECT_EQ(mgr->PreviewCount(), 1);
    // Other head and hair values make a second figure, and a change of the second argument alone
    // makes a third.
    EXPECT_NE(mgr->GetPreviewAvatar(1, 0, 1, 2, looks, worn), a);
    EXPECT_NE(mgr->GetPreviewAvatar(1, 1, 3, 5, looks, worn), a);
    EXPECT_EQ(mgr->PreviewCount(), 3);
    // Clearing the actors also empties the preview cache, so pointers obtained from it must not be
    // kept across this call.
    mgr->RemoveAll(false);
    EXPECT_EQ(mgr->PreviewCount(), 0);
}

// The pages outside the world ask for figures by head, hair and looks: one
// figure per look, shared with the outfit preview, the colours not compared.
TEST_F(ActorMgrTest, ShowcaseFiguresShareThePreviewCache) {
    int32_t looks[12] = {};
    const int32_t red[12] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, none[12] = {};
    AvatarSprite* a = GetShowcaseAvatar(*mgr, 6, 0, 3, 5, looks, red);
    ASSERT_NE(a, nullptr);
    // The first number changes from 6 to 9 and the colours from all 7 to all 0, and still the same
    // figure comes back: neither is part of the key.
    EXPECT_EQ(GetShowcaseAvatar(*mgr, 9, 0, 3, 5, looks, none), a);
    EXPECT_EQ(mgr->GetPreviewAvatar(1, 0, 3, 5, looks, none), a);
    // One changed look is enough for a new figure, which gives the final count of 2: the figure
    // shared by the three calls above and this one.
    looks[1] = 22004;
    EXPECT_NE(GetShowcaseAvatar(*mgr, 6, 0, 3, 5, looks, none), a);
    EXPECT_EQ(mgr->PreviewCount(), 2);
}

}  // namespace
