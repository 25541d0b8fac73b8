// The arena: slots and swaps, the room check, the list and its sort, the
// start countdown's digit effects, the clamps of hostile counts, and the
// script functions' choices, menus and requests.
#include <functional>
#include <string>
#include <vector>

#include "ov_cs_layout.h"
#include "tests/features/social/arena_fixture.h"
#include "world/actor/player_team.h"
#include "world/actor/player_actor.h"
#include "world/world_features.h"

namespace arenatest {
namespace {

// Server message bodies are written here byte by byte and sent through the fixture, and the
// outcome is read back from the getters of the room and list, from the recorded requests and
// script events, and from the values script functions return. Room and list keep their state
// between messages, so the steps inside a test depend on their order. InRoom and RoomOf bring the
// room to a known state, and Clear then drops the recorded requests and script events so that
// later expectations count just the next step. Bodies are often reused with a few fields
// overwritten, and the untouched bytes stay as they were in the previous send.
class ArenaRoomTest : public ArenaTest {};

TEST_F(ArenaRoomTest, GetSlotGivesTheTeamsFirstSlotOutsideTheTeam) {
    // A team owns five slots, 0 to 4 or 5 to 9, and the result is the team's first slot plus the
    // index: (1, 2) gives 5 + 2 = 7. An index outside 0..4 falls back to the first slot, so (0, 5)
    // gives 0. Team 3 counts as the second team: 5 + 1 = 6.
    const struct {
        int team, index, slot;
    } cases[] = {{0, 0, 0}, {0, 5, 0}, {0, 9, 0}, {0, -1, 0}, {0, 4, 4}, {1, 2, 7}, {1, 5, 5}, {3, 1, 6}};
    for (const auto& c : cases) EXPECT_EQ(ArenaRoom::GetSlot(c.team, c.index), c.slot) << c.team << "," << c.index;
}

TEST_F(ArenaRoomTest, RoomInfoFillsSlotsAndSwapAcrossTeamsNamesTheCaptain) {
    // Hero sits in 2, Cap in 5 and Bob in 7, which gives one member in the first team and two in
    // the second.
    InRoom(2);
    EXPECT_TRUE(room->IsOpen());
    EXPECT_FALSE(room->IsWatching());
    EXPECT_EQ(room->GetMySlot(), 2);
    EXPECT_EQ(room->CountTeamMembers(0), 1);
    EXPECT_EQ(room->CountTeamMembers(1), 2);
    EXPECT_EQ(Fired(kUiOnArenaRoomRefresh).back(), "5,5,0,0,'',0,1,1");
    Clear();
    Body swap(38);
    // Message 69 holds the room number, the slot left, the slot entered and the mover's name. The
    // one message moves both players: Hero goes from 2 to 7, and Bob, who held 7, lands in 2.
    swap.U16(0, 9).U16(2, 2).U16(4, 7).Text(6, "Hero");
    Send(69, swap);
    EXPECT_EQ(room->GetMySlot(), 7);
    EXPECT_STREQ(room->SlotAt(2).name, "Bob");
    EXPECT_EQ(Fired(kUiOnArenaRoomRefresh).back(), "5,5,0,0,'',1,0,1");
    // Into slot 5: the new captain is announced.
    Clear();
    // Slot 5 is the second team's captain slot, so this move, unlike one into 7, calls for a
    // system line. Cap is pushed back to 7, the slot Hero leaves. The owner's name is empty at the
    // end although the room info named Hero as host, because nobody ever sat in slot 0.
    swap.U16(2, 7).U16(4, 5);
    Send(69, swap);
    EXPECT_STREQ(room->SlotAt(5).name, "Hero");
    ASSERT_EQ(SystemLines().size(), 1u);
    EXPECT_NE(SystemLines()[0].find("Hero当上了队长!"), std::string::npos);
    EXPECT_EQ(Features().ArenaSlotByName("Cap"), 7);
    EXPECT_EQ(Features().GetArenaOwnerName(), "");
}

// A room message is accepted after a direct entry whatever its room number; otherwise the number
// must match and either the page is shown or a fight is on. A chat line serves as the probe.
TEST_F(ArenaRoomTest, RoomCheckTable) {
    struct Case {
        const char* what;
        int direct, query23;
        bool fight;
        int arena;
        bool accepted;
    };
    const Case cases[] = {
        {"direct entry", 1, 0, false, 4, true}, {"page shown", 0, 1, false, 9, true},
        {"in a fight", 0, 0, true, 9, true},     {"page hidden", 0, 0, false, 9, false},
        {"other room", 0, 1, false, 4, false},
    };
    for (const Case& c : cases) {
        // The room info arrives with the page shown in every row. The row's own answer is set
        // afterwards, so it bears on the chat message alone.
        events.queries[ArenaRoom::kQueryRoomShown] = 1;
        RoomOf(9, "Hero", {{0, "Hero"}, {6, "Ann"}}, c.direct);
        if (c.fight) {
            Body start(787);
            start.U16(0, 9).U8(786, 1);
            Send(73, start);
        }
        events.queries[ArenaRoom::kQueryRoomShown] = c.query23;
        Clear();
        Body chat(67 + 8);
        chat.U16(0, c.arena).U8(2, 0).Text(3, "Ann").Text(67, "hello");
        Send(71, chat);
        // A refusal is visible as request 78, which returns the room number of the refused message
        // with kind 6. No such request means the chat was accepted.
        const std::vector<ArenaReq> refused = Reqs(78);
        EXPECT_EQ(refused.empty(), c.accepted) << c.what;
        if (!refused.empty()) {
            EXPECT_EQ(refused[0].U16(0), c.arena) << c.what;
            EXPECT_EQ(refused[0].U8(2), 6) << c.what;
        }
        // The fight of the third row must not last into the fourth, which expects a refusal for
        // the same room with the page hidden and would be accepted during a fight.
        room->Reset();
    }
}

TEST_F(ArenaRoomTest, RoomEventsFillOpenAndHandOverSlots) {
    InRoom(0);
    Clear();
    Body ev(3 + 38);
    // Message 78 is the room number, a kind byte at 2 and a member record from 3 on. The record
    // begins with its slot, so writing a U16 at 3 later changes the slot alone and leaves Dan's
    // name in place.
    ev.U16(0, 9).U8(2, 1);
    PutMember(ev, 3, 3, "Dan");
    Send(78, ev);
    EXPECT_EQ(room->SlotAt(3).state, ArenaSlot::kTaken);
    // Left from slot 12: an empty system line and no slot changed.
    ev.U8(2, 2).U16(3, 12);
    Send(78, ev);
    ASSERT_EQ(SystemLines().size(), 2u);
    EXPECT_NE(SystemLines()[0].find("Dan进入了竞技场!"), std::string::npos);
    EXPECT_EQ(SystemLines()[1].substr(0, 8), "'/C22','");
    EXPECT_EQ(room->SlotAt(3).state, ArenaSlot::kTaken);
    // Kind 3: Cap moves from 5 to 0 and becomes the owner.
    Body own(3 + 38);
    own.U16(0, 9).U8(2, 3);
    // The record names only the slot Cap moves to. The room has to find the old slot by his name
    // and open it, or Cap would sit in both 0 and 5.
    PutMember(own, 3, 0, "Cap");
    Send(78, own);
    EXPECT_STREQ(room->SlotAt(0).name, "Cap");
    EXPECT_EQ(room->SlotAt(5).state, ArenaSlot::kOpen);
    EXPECT_NE(SystemLines().back().find("Cap当上了场主!"), std::string::npos);
    // A spectator leaving lowers the count; kinds 4 and 5 switch audience chat.
    ev.U8(2, 5);
    Send(78, ev);
    EXPECT_FALSE(room->IsAudienceChatOn());
}

TEST_F(ArenaRoomTest, CountdownStartsTwoDigitEffectsEachAndAHostileOneIsCapped) {
    InRoom(0, "GM");
    Body start(787);
    // The countdown is at 2, the member count of the first team at 4, and its 78-byte records
    // start at 6 with the name 16 bytes in.
    start.U16(0, 9).U16(2, 3).U16(4, 1);
    start.I32(6, 77).Text(6 + 16, "Hero");
    Send(73, start);
    // A second of the countdown takes a pair of effects, 15 + i and 25 + i: a countdown of 3 gives
    // 15/25, 16/26 and 17/27.
    EXPECT_EQ(items.effects, (std::vector<int>{15, 25, 16, 26, 17, 27}));
    EXPECT_EQ(items.question, std::vector<bool>{true});
    EXPECT_EQ(items.cleared, 1);  // a match room clears the cooldowns
    EXPECT_TRUE(room->inFight());
    EXPECT_TRUE(events.HasEvent(1236, 1, 1));
    ASSERT_NE(me->GetTeam(), nullptr);
    EXPECT_EQ(me->GetTeam()->Count(), 1);
    EXPECT_EQ(Fired(kUiOnArenaStart).size(), 1u);
    items.effects.clear();
    // Both the countdown and the member count are now far too large. The countdown is held to ten
    // seconds, which makes 10 * 2 = 20 effects, and the team to its five slots.
    start.U16(2, 30000).U16(4, 30000);
    Send(73, start);
    EXPECT_EQ(items.effects.size(), 20u);
    EXPECT_LE(me->GetTeam()->Count(), 5);
    // The damage report and the end of the fight.
    Body dmg(10);
    dmg.U16(0, 9).I32(2, 1200).I32(6, 800);
    Send(84, dmg);
    EXPECT_EQ(Fired(kUiOnArenaDamage).back(), "1,'主队伤害: 1200','客队伤害: 800'");
    // The end of the fight carries no body. It must also switch the quiz flag off again, which the
    // start had switched on.
    Send(83, Body(0));
    EXPECT_FALSE(room->fightRunning());
    EXPECT_EQ(items.question.back(), false);
}

// The team window's order, whichever message fills the team: the leader,
// then the player's own entry, then the other members on line by name.
TEST_F(ArenaRoomTest, ThePlayersOwnEntryComesFirstAfterTheLeader) {
    InRoom(0, "GM");
    const std::vector<std::string> members = {"Bob", "Hero", "阿福"};
    // An arena team block: i16 count, then 78-byte battle records.
    auto arenaBlock = [&](Body& b, int at) {
        b.U16(at, static_cast<int>(members.size()));
        for (size_t i = 0; i < members.size(); ++i)
            b.I32(at + 2 + 78 * static_cast<int>(i), 70 + static_cast<int>(i)).Text(at + 2 + 78 * static_cast<int>(i) + 16, members[i]);
    };
    // Without a team the list of names stays empty, so a message that failed to build one shows up
    // as a mismatch rather than a null access.
    auto order = [&] {
        std::vector<std::string> names;
        const PlayerTeam* team = me->GetTeam();
        for (int i = 0; team && i < team->Count(); ++i) names.push_back(team->At(i).name);
        return names;
    };
    // The rows run in this order on one player, so a team built by one message is still there when
    // the next arrives. The block starts at 4 in message 73, after the room number and countdown,
    // but at 0 in message 82.
    struct Case {
        const char* what;
        std::function<void()> send;
        std::vector<std::string> order;
    } const cases[] = {
        {"arena start (73)", [&] {
             Body start(787);
             start.U16(0, 9);
             arenaBlock(start, 4);
             Send(73, start);
         }, {"Hero", "Bob", "阿福"}},
        {"arena update (82)", [&] {
             Body update(2 + 78 * 3);
             arenaBlock(update, 0);
             Send(82, update);
         }, {"Hero", "Bob", "阿福"}},
        {"team message (27)", [&] {
             // A leader named last, the player and another member on line.
             Body team(ov_cs::SvrTeam::kSize);
             team.U8(0, 0).Text(1, "队").U8(45, 3);
             const char* const names[] = {"Zed", "Bob", "Hero"};
             // Member records are 89 bytes from 46 on. Zed is the one with 2 at offset 48 of his
             // record and stays in front although his name sorts last; Hero then passes Bob, who
             // comes before him in the message and by name.
             for (int i = 0; i < 3; ++i) team.Text(46 + 89 * i, names[i]).U16(46 + 89 * i + 48, i == 0 ? 2 : 0);
             // The arena team of the previous row is dropped, so the order checked next comes from
             // message 27 alone.
             me->ClearTeam();
             Send(27, team);
         }, {"Zed", "Hero", "Bob"}},
    };
    for (const Case& c : cases) {
        c.send();
        EXPECT_EQ(order(), c.order) << c.what;
    }
}

TEST_F(ArenaRoomTest, ResultLeavesTheRoomAndRestoresTheDisplayMode) {
    InRoom(0);
    // The two modes differ on purpose: the result must bring back the stored 3. If the start
    // replaced the stored mode with the one in force, 5 would come back instead.
    ActorDisplay().arenaRestoreMode = 3;
    ActorDisplay().mode = 5;
    Body start(787);
    start.U16(0, 9).U16(2, 0).U8(786, 1);
    Send(73, start);
    Clear();
    Body result(4);
    result.U16(0, 9).U8(3, 1);
    Send(74, result);
    EXPECT_EQ(ActorDisplay().mode, 3);
    EXPECT_TRUE(events.HasEvent(1314, 0, 0));
    EXPECT_FALSE(room->inFight());
    EXPECT_EQ(Fired(kUiOnArenaRoom), std::vector<std::string>{"1"});
    EXPECT_EQ(me->GetTeam(), nullptr);
    // The display modes are shared state reached through a free function and not owned by the
    // fixture, so they are put back by hand for the tests that follow.
    ActorDisplay().mode = 0;
    ActorDisplay().arenaRestoreMode = 0;
}

TEST_F(ArenaRoomTest, BoxOneEighteenWatchesAnotherFighterOrLeaves) {
    InRoom(2);
    Clear();
    data_->ShowMessageBox(118, "您需要选择退出竞技或是进行观战!", 0);
    data_->OnMessageBoxAnswer(1);
    // Answer 1 asks to watch, with 0 in the request. Answer 0 leaves with request 66, which
    // carries the room and the player's own slot, 2 here.
    ASSERT_EQ(Reqs(77).size(), 1u);
    EXPECT_EQ(Reqs(77)[0].I32(0), 0);
    data_->ShowMessageBox(118, "您需要选择退出竞技或是进行观战!", 0);
    data_->OnMessageBoxAnswer(0);
    ASSERT_EQ(Reqs(66).size(), 1u);
    EXPECT_EQ(Reqs(66)[0].U16(0), 9);
    EXPECT_EQ(Reqs(66)[0].U16(2), 2);
}

TEST_F(ArenaRoomTest, LeavingTheWorldResetsTheRoom) {
    InRoom(0);
    ASSERT_TRUE(Features().IsInArenaRoom());
    data_->OnLeaveWorld();
    EXPECT_FALSE(Features().IsInArenaRoom());
    // A reset room has no own slot, which reads as -1, and audience chat is back to its default,
    // on.
    EXPECT_EQ(room->GetMySlot(), -1);
    EXPECT_TRUE(room->IsAudienceChatOn());
}

TEST_F(ArenaRoomTest, HostileCountsAreHeldToTheBytesAndTheSlots) {
    // 64: 5000 announced, one present.
    ListOf({{1, "A", "x"}}, 5000);
    EXPECT_EQ(list->GetCount(), 1);
    // 65: sixty members announced, the records end at the direct-entry byte.
    Body info(507);
    // Ten records fill the space exactly: 126 + 10 * 38 = 506, the offset of the direct-entry
    // byte. An eleventh would be read from that byte and from beyond the body.
    info.U16(124, 60);
    for (int i = 0; i < 10; ++i) PutMember(info, 126 + 38 * i, i, "P" + std::to_string(i));
    Send(65, info);
    EXPECT_EQ(room->CountTeamMembers(0) + room->CountTeamMembers(1), 10);
    // 72: 30000 announced on a short body.
    list->listOpen = 1;
    // An update record is 119 bytes, an operation byte and a 118-byte entry. The body holds one
    // whole record and 10 spare bytes, so the list grows from 1 to 2 and the partial record is
    // ignored.
    Body upd(4 + 119 + 10);
    upd.U16(2, 30000).U8(4, 1);
    Send(72, upd);
    EXPECT_EQ(list->GetCount(), 2);
    // 82: a team block announcing 30000 members in 2 records.
    Body team(2 + 78 * 2);
    team.U16(0, 30000).Text(2 + 16, "A").Text(80 + 16, "B");
    Send(82, team);
    ASSERT_NE(me->GetTeam(), nullptr);
    EXPECT_EQ(me->GetTeam()->Count(), 2);
    // Slot numbers outside 0..9 change nothing.
    Body slot(8);
    // Room 0 is the number in the zero-filled room info sent above, so the message is for this
    // room and the slot number 40 is what has to stop it.
    slot.U16(0, 0).U16(2, 40);
    events.queries[ArenaRoom::kQueryRoomShown] = 1;
    Send(68, slot);
    Send(67, Body(1));
}

// ---- the list ----------------------------------------------------------------------------------

TEST_F(ArenaRoomTest, AClosedListAsksTheServerToStopAndStaysAsItWas) {
    ListOf({{1, "A", "x"}});
    Run("ExitArenaList()");
    ASSERT_EQ(Reqs(80).size(), 1u);
    Clear();
    Body upd(4 + 119);
    // The operation byte is at 4 and the entry at 5: 1 adds, 2 removes and 3 replaces. While the
    // list is closed the update gets request 81 with 0 in reply and the entry is not added.
    upd.U16(2, 1).U8(4, 1);
    PutEntry(upd, 5, {2, "B", "y"});
    Send(72, upd);
    ASSERT_EQ(Reqs(81).size(), 1u);
    EXPECT_EQ(Reqs(81)[0].U16(0), 0);
    EXPECT_EQ(list->GetCount(), 1);
    // Open again: append, replace and remove.
    ListOf({{1, "A", "x"}});
    events.queries[ArenaRoom::kQueryListShown] = 1;
    Send(72, upd);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"B", "A"}));
    // The room number stays 2 while the name changes, so operation 3 has to find the row by
    // number. Operation 2 below removes it the same way.
    PutEntry(upd, 5, {2, "C", "y"});
    upd.U8(4, 3);
    Send(72, upd);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"C", "A"}));
    upd.U8(4, 2);
    Send(72, upd);
    EXPECT_EQ(ListNames(), std::vector<std::string>{"A"});
    EXPECT_EQ(Fired(kUiOnArenaList).back(), "1,1");
}

TEST_F(ArenaRoomTest, MatchRoomsLeadInSortedOrderWhateverTheKey) {
    // Rooms 2 and 4 have the host GM, which makes them match rooms. They stay in front whatever
    // the key, and the sort orders them and the other rooms separately.
    ListOf({{1, "b", "x", 70, 119, 3, 0}, {2, "d", "GM", 60, 118, 1, 5}, {3, "a", "z", 90, 118, 2, 0},
            {4, "c", "GM", 80, 120, 4, 0}, {5, "e", "y", 70, 119, 3, 0}});
    // A fresh list: by name, descending (the first key call sorts ascending).
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"d", "c", "e", "b", "a"}));
    // The direction turns from call to call, up for key 0, down for key 1, up for key 2 and down
    // for key 3, so the rows cannot be reordered. Equal rows keep the order the previous sort
    // left. Key 3 adds the athletes and the count at 84: 1 + 5 = 6 for d and 4 + 0 = 4 for c.
    const struct {
        int key;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"c", "d", "a", "b", "e"}},
        {1, {"c", "d", "a", "b", "e"}},  // descending: 90, 70, 70 (b before e, as they were)
        {2, {"d", "c", "a", "b", "e"}},
        {3, {"d", "c", "b", "e", "a"}},  // 6 and 4 for the match rooms, then 3, 3, 2
        {4, {"d", "c", "b", "e", "a"}},
    };
    for (const auto& c : cases) {
        Run("SetArenaSortType(" + std::to_string(c.key) + ")");
        EXPECT_EQ(ListNames(), c.names) << "key " << c.key << (list->ascending() ? " up" : " down");
    }
    EXPECT_EQ(Str("GetListArenaInfo(0).name"), "d");
}

// ---- bindings ------------------------------------------------------------------------------------

TEST_F(ArenaRoomTest, CreationChoicesForLevelSeventyFive) {
    // Levels go up from 60 in steps of 6. Kind 1 offers those not above the player's 75, so 60, 66
    // and 72; kind 2 goes on from 78 to 102 and ends with the top level, 150.
    Run("l1, n1 = GetArenaCreateInfo(1) l2, n2 = GetArenaCreateInfo(2) l0, n0 = GetArenaCreateInfo(0)");
    EXPECT_EQ(Num("n1"), 3);
    EXPECT_EQ(Str("l1[1]..','..l1[2]..','..l1[3]"), "60,66,72");
    EXPECT_EQ(Num("n2"), 6);
    EXPECT_EQ(Str("l2[1]..','..l2[2]..','..l2[3]..','..l2[4]..','..l2[5]..','..l2[6]"),
              "78,84,90,96,102,150");
    EXPECT_EQ(Num("n0"), 2);
    EXPECT_EQ(Str("l0[1]"), "竞技场");
    // A level above the top leaves nothing to choose, while a level equal to it still leaves the
    // top itself.
    EXPECT_TRUE(ArenaCreateChoices(2, 155, 60, 150).empty());
    EXPECT_EQ(ArenaCreateChoices(2, 150, 60, 150), std::vector<std::string>{"150"});
    EXPECT_EQ(Num("GetCurArenaMap()"), 118);
    // A map that is not in the table and a missing name refuse the creation.
    Run("CreateArena('擂台', '竞技场', 60, 150) CreateArena('擂台', '无此图', 60, 150) CreateArena('', '竞技场', 60, 150)");
    // Just the first of the three calls sends a request. The script passes the map by name, and
    // the request carries the id found for it in the table, 118.
    ASSERT_EQ(Reqs(63).size(), 1u);
    EXPECT_EQ(TextAt(Reqs(63)[0], 0), "擂台");
    EXPECT_EQ(Reqs(63)[0].U16(32), 60);
    EXPECT_EQ(Reqs(63)[0].U16(34), 150);
    EXPECT_EQ(Reqs(63)[0].I32(36), 118);
}

TEST_F(ArenaRoomTest, MemberInfoMenusAndTeamRequests) {
    InRoom(0);
    // The script functions refuse a team outside 0 and 1 and answer with a blank member, gender -1
    // and status 4. GetSlot is more lenient and would take such a number for the second team.
    EXPECT_EQ(Str("GetArenaMemInfo(2, 0).name"), "");
    EXPECT_EQ(Num("GetArenaMemInfo(2, 0).gender"), -1);
    EXPECT_EQ(Str("GetArenaMemInfo(1, 2).name"), "Bob");
    EXPECT_EQ(Num("GetArenaMemInfo(1, 2).level"), 80);
    EXPECT_EQ(Num("GetArenaMemStatus(1, 2)"), 2);
    EXPECT_EQ(Num("GetArenaMemStatus(2, 0)"), 4);
    EXPECT_EQ(Num("IsArenaOwner()"), 1);
    Clear();
    // A team without a member index sends nothing. With both, the request names slot 5 + 3 = 8;
    // with no argument at all it names 0.
    Run("ChangeMyArenaTeam(1)");
    EXPECT_TRUE(Reqs(69).empty());
    Run("ChangeMyArenaTeam(1, 3) ChangeMyArenaTeam()");
    ASSERT_EQ(Reqs(69).size(), 2u);
    EXPECT_EQ(Reqs(69)[0].U16(4), 8);
    EXPECT_EQ(Reqs(69)[1].U16(4), 0);
    EXPECT_EQ(Num("GetMyArenaTeamInfo().memidx"), 0);
    Run("CloseArenaMember(1, 4)");
    ASSERT_EQ(Reqs(68).size(), 1u);
    // Both values are 9 by coincidence: the first is the room number, the second the slot 5 + 4.
    // The request holds the room in four bytes, so the slot is at 4, not at 2 as in the server's
    // message 68.
    EXPECT_EQ(Reqs(68)[0].I32(0), 9);
    EXPECT_EQ(Reqs(68)[0].U16(4), 9);
}

TEST_F(ArenaRoomTest, SlotMenuTable) {
    auto menu = [&](int team, int member) {
        // The menu and its length go through script globals because Num and Str evaluate one
        // expression each. Script tables count from 1, and a length of 0 gives an empty string.
        Run("__m, __n = GetArenaMemMenu(" + std::to_string(team) + ", " + std::to_string(member) + ")");
        std::string out;
        for (int i = 1; i <= static_cast<int>(Num("__n")); ++i) out += (i > 1 ? "," : "") + Str("__m[" + std::to_string(i) + "]");
        return out;
    };
    // Owner: Hero in 0, Cap in 5, Bob in 7; slot 9 closed by the room info below.
    InRoom(0);
    EXPECT_EQ(menu(1, 0), "换队,请走");  // the away captain: no close
    EXPECT_EQ(menu(1, 2), "换队,请走,关闭");
    // An empty slot can only be closed, and the player's own slot as owner has no menu at all.
    EXPECT_EQ(menu(0, 3), "关闭");
    EXPECT_EQ(menu(0, 0), "");
    // Captain: Hero in 5.
    InRoom(5);
    // A captain has power over his own team alone: he may send Bob away or close his slot, but a
    // slot of the other team gives him nothing.
    EXPECT_EQ(menu(1, 2), "请走,关闭");
    EXPECT_EQ(menu(1, 0), "换队");
    EXPECT_EQ(menu(0, 1), "");
    // A spectator sees no menu; a game master watching a match referees.
    RoomOf(9, "GM", {{1, "Ann"}, {6, "Bob"}, {-1, "Hero"}});
    ASSERT_TRUE(room->IsWatching());
    EXPECT_EQ(menu(0, 1), "");
    me->SetGameMaster(true);
    EXPECT_EQ(menu(0, 1), "换队,请走,关闭");
    EXPECT_EQ(menu(0, 0), "关闭");
    EXPECT_EQ(Num("CanStartArena()"), 1);
    EXPECT_EQ(Num("IsMatchArena()"), 1);
    me->SetGameMaster(false);
    EXPECT_EQ(Num("CanStartArena()"), 0);
}

TEST_F(ArenaRoomTest, ListLookupsOutsideTheListAndEnterChecks) {
    ListOf({{4, "A", "x", 60, 118, 2, 0, 1}, {5, "B", "y", 60, 118, 2, 0, 3}});
    EXPECT_EQ(Str("GetListArenaInfo(7).name"), "");
    EXPECT_EQ(Num("GetListArenaInfo(-1).mapid"), 0);
    EXPECT_EQ(Num("CanEnterArena(9)"), 0);
    // The expected values here and below are worked out from the list itself, so they hold
    // whichever way the two rooms are sorted. A room whose fighting value is 3 cannot be entered.
    EXPECT_EQ(Num("CanEnterArena(" + std::to_string(list->GetCount() - 1) + ")"), list->At(list->GetCount() - 1)->fighting == 3 ? 0 : 1);
    EXPECT_EQ(Num("GetArenaListIndexByName('B')"), list->At(0)->name == "B" ? 0 : 1);
    EXPECT_EQ(Num("GetArenaListIndexByName('')"), -1);
    me->SetProfession(3);
    EXPECT_EQ(Num("CanEnterArena(0)"), 0);
    EXPECT_EQ(Num("CanCreateArena()"), 0);
    // Index 5 is outside the list and sends nothing. EnterArena(0) does send, although
    // CanEnterArena(0) has just answered 0, so the check does not gate the request. The byte at 4
    // tells entering, 0, from watching, 1.
    Run("EnterArena(0) WatchArena(1) EnterArena(5)");
    ASSERT_EQ(Reqs(65).size(), 2u);
    EXPECT_EQ(Reqs(65)[0].U16(2), list->At(0)->arena);
    EXPECT_EQ(Reqs(65)[0].U8(4), 0);
    EXPECT_EQ(Reqs(65)[1].U8(4), 1);
    // This is the size of one team; the list row of the same map shows 4, counted over both.
    EXPECT_EQ(Num("GetArenaMapInfo(1, 119).athnum"), 2);
    EXPECT_EQ(Num("GetArenaMapInfo(0, 9).athnum"), 10);
}

TEST_F(ArenaRoomTest, SpectatorChatIsRefusedWhileTheAudienceIsSilent) {
    RoomOf(9, "x", {{0, "Ann"}, {-1, "Hero"}});
    events.queries[ArenaRoom::kQueryRoomShown] = 1;
    Body off(3 + 38);
    off.U16(0, 9).U8(2, 5);
    Send(78, off);
    Clear();
    Run("ArenaChat('盟友', 'hi')");
    // The line is stopped on the client: no request goes out and the player is told why in a
    // system line. Kind 4 below lifts the ban and the same call sends.
    EXPECT_TRUE(Reqs(71).empty());
    ASSERT_EQ(SystemLines().size(), 1u);
    EXPECT_NE(SystemLines()[0].find("目前不允许观战对象参与聊天"), std::string::npos);
    off.U8(2, 4);
    Send(78, off);
    Run("ArenaChat('盟友', 'hi')");
    ASSERT_EQ(Reqs(71).size(), 1u);
    EXPECT_EQ(Reqs(71)[0].U8(4), 0);  // a spectator never talks to allies
    EXPECT_EQ(TextAt(Reqs(71)[0], 37), "hi");
    EXPECT_EQ(Num("ArenaGetMyActionType()"), 1);
}

// The list's rows (kind 144): the map's name, or none for a map missing
// from the table; members are the athletes and the count at 84 over both
// teams of the map (10 when it is unknown); the fight and match flags.
TEST_F(ArenaRoomTest, ListRowsReadTheEntriesMapsAndFights) {
    // The match room b leads, then c and a by name, descending. Room a shows 2 + 3 = 5 members of
    // 10, two teams of five. Its fighting value 1 sets no flag, while 2 and 3 both count as
    // fighting.
    ListOf({{1, "a", "x", 60, 118, 2, 3, 1}, {2, "b", "GM", 70, 119, 1, 0, 2}, {3, "c", "y", 80, 555, 4, 0, 3}});
    ASSERT_EQ(ListNames(), (std::vector<std::string>{"b", "c", "a"}));
    const struct {
        const char *name, *map, *host;
        int minLevel, members, limit;
        uint32_t flags;
    } cases[] = {{"b", "双人擂台", "GM", 70, 1, 4, ArenaList::kRowFighting | ArenaList::kRowMatch},
                 {"c", "", "y", 80, 4, 10, ArenaList::kRowFighting},
                 {"a", "竞技场", "x", 60, 5, 10, 0}};
    for (int i = 0; i < 3; ++i) {
        ListRow row;
        ASSERT_TRUE(Features().GetListRow(ArenaList::kRowKind, i, row)) << i;
        EXPECT_STREQ(row.text[0], cases[i].name);
        EXPECT_STREQ(row.text[1], cases[i].map);
        EXPECT_STREQ(row.text[2], cases[i].host);
        EXPECT_EQ(row.number[0], cases[i].minLevel);
        EXPECT_EQ(row.number[1], 150);
        EXPECT_EQ(row.number[2], cases[i].members) << i;
        EXPECT_EQ(row.number[3], cases[i].limit) << i;
        EXPECT_EQ(row.flags, cases[i].flags) << i;
    }
    ListRow row;
    // Three rows take the indexes 0 to 2, so 3 is the first one past the end. The list also
    // refuses a row kind other than its own.
    EXPECT_FALSE(Features().GetListRow(ArenaList::kRowKind, 3, row));
    EXPECT_FALSE(Features().GetListRow(ArenaList::kRowKind, -1, row));
    EXPECT_FALSE(list->GetListRow(143, 0, row));
}

// The start countdown locks the room (nothing may be used, a spectator's
// view stays) for its seconds, ten at most; the fight's end and leaving the
// room unlock it.
TEST_F(ArenaRoomTest, TheStartCountdownLocksTheRoomForItsSecondsAtMostTen) {
    InRoom(2);
    Body start(787);
    start.U16(0, 9).U16(2, 3).U16(4, 0);
    Send(73, start);
    EXPECT_TRUE(Features().IsArenaLocked());
    EXPECT_EQ(CountInLog("arena: the start countdown locks the room for 3000 ms"), 1);
    // The two ticks add up to exactly 3000 ms: the room is still locked with 1 ms left and opens
    // when nothing is left.
    room->Tick(2999);
    EXPECT_TRUE(room->IsArenaLocked());
    room->Tick(1);
    EXPECT_FALSE(room->IsArenaLocked());
    EXPECT_EQ(CountInLog("arena: the start countdown is over, the room is unlocked"), 1);
    const struct {
        int countdown, lockMs;
    } cases[] = {{0, 0}, {-4, 0}, {10, 10000}, {30000, 10000}};
    // A new start replaces the lock of the one before. The countdown is read as signed, so -4
    // locks nothing, and 30000 is cut to ten seconds, 10000 ms.
    for (const auto& c : cases) {
        start.U16(2, c.countdown);
        Send(73, start);
        EXPECT_EQ(room->lockMs(), c.lockMs) << c.countdown;
    }
    // The last row left a lock of 10000 ms with no tick since, so it is the end of the fight that
    // opens the room, not the clock.
    Send(83, Body(0));
    EXPECT_FALSE(room->IsArenaLocked());
    start.U16(2, 5);
    Send(73, start);
    ASSERT_TRUE(room->IsArenaLocked());
    data_->OnLeaveWorld();
    EXPECT_FALSE(Features().IsArenaLocked());
}

}  // namespace
}  // namespace arenatest
