// The seven soul-part dialogs over the demo tables: one member table drives
// them, so every case runs over all seven members; the edge cases of the
// dialog road (foreign open codes, swallowed drops, refused operations,
// grades of the result, the texts) are a table each; a result for a piece
// that an item message replaced writes into nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/items/soul_parts.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/describe/soul_info.h"
#include "gameapi/game_api.h"
#include "gameapi/tooltip_sources.h"
#include "gameapi/ui_event_fire.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "tests/features/feature_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/item/item_attr_layout.h"
#include "world/npc_interact.h"
#include "world/player/state_actions.h"
#include "world/skill/rpg_attrib.h"

namespace soulparts_test {

using namespace soulparts;
using worldmsg::Body;

// The demo pieces of each member, its essence, and two cards.
constexpr int32_t kPieces[kMembers] = {2101, 2102, 2103, 2106, 2108, 2109, 2110};
// Both tables use the member number as index, so a piece and its essence stay paired when a loop
// runs over kMembers.
constexpr int32_t kEssences[kMembers] = {3801, 3802, 3803, 3804, 3805, 3806, 3807};
// A piece may carry kNoCard although no card has that number; the text tests use it for the branch
// where the card lookup finds nothing.
constexpr int kCardHp = 4003, kCardPercent = 6002, kNoCard = 999;
constexpr int kSlot = 4;

using featuretest::Sent;

// Holds one module for each row of kMemberTable, all on one hub. A message sent by a test
// therefore reaches every member, and a test can check that the others stay idle.
class SoulParts : public featuretest::FeatureMsgTest {
protected:
    // Drop handlers are cleared before the modules are built, so none from an earlier test can
    // take a drop here. The seven are added to the hub directly, which is why the install list is
    // empty.
    void SetUp() override {
        FeatureMsgTest::SetUp();
        ClearSlotDropHandlers();
        for (int m = 0; m < kMembers; ++m) {
            modules[m] = std::make_unique<SoulPartModule>(m);
            hub.Add(*modules[m]);
        }
        InstallModules({});
    }
    // The modules go last: the hub was given references to them, so they must outlive the teardown
    // of the base fixture.
    void TearDown() override {
        FeatureMsgTest::TearDown();
        ClearSlotDropHandlers();
        for (auto& m : modules) m.reset();
    }
    SoulPartModule& M(int m) { return *modules[m]; }
    // A piece in the equipment bag with soul attributes {card, value} and grades.
    CItem* Piece(int member, int level, std::vector<std::pair<int, int>> souls = {}, std::vector<int> grades = {},
                 uint32_t extraFlags = 0, int slot = kSlot) {
        // Replaces whatever the slot held, so a second call with the same slot stands for a new
        // piece and not for a change to the old one.
        CItem* p = C(kEquipBag).SetAt(slot, kPieces[member], kItemBag, 1);
        uint8_t* a = p->MutableAttribs();
        a[itemattr::kSoulCount] = static_cast<uint8_t>(souls.size());
        for (size_t i = 0; i < souls.size(); ++i) {
            // An attribute takes four bytes, the card in the low pair and the value in the high
            // pair. Attribute 1 thus has its card at offset 4 and its value at offset 6.
            bytes::StoreLe16(a + itemattr::kSoulAttribs + 4 * static_cast<int>(i), static_cast<uint16_t>(souls[i].first));
            bytes::StoreLe16(a + itemattr::kSoulAttribs + 4 * static_cast<int>(i) + 2, static_cast<uint16_t>(souls[i].second));
        }
        // The level starts at bit 16 of the flag word, and the shift binds tighter than the OR.
        // Level 2 with 3u << 20 gives 0x320000, which reads back as level 2 and perfect level 3.
        bytes::StoreLe32(a + itemattr::kSoulFlags, static_cast<uint32_t>(level) << 16 | extraFlags);
        // There are four grade bytes, while a piece may have more attributes than that; further
        // grades are dropped so they can't overwrite the bytes behind them.
        for (size_t i = 0; i < grades.size() && i < 4; ++i) a[itemattr::kSoulGrades + i] = static_cast<uint8_t>(grades[i]);
        return p;
    }
    // A count of zero empties the slot instead of leaving a stack of zero, so the module meets a
    // bag without the item.
    void Essences(int member, int count) {
        if (count > 0) C(1).SetAt(0, kEssences[member], kItemBag, count);
        else C(1).RemoveAt(0);
    }
    // Byte 0 is the sub-type and the following values go in as consecutive bytes. After kSubOpen
    // comes the open code, after a result sub-type the status.
    void Msg(std::vector<int> bytes) {
        Body b(256);
        for (size_t i = 0; i < bytes.size(); ++i) b.U8(static_cast<int>(i), bytes[i]);
        Send(1114, b);
    }
    // Plays the server's part: the code at byte 1 alone tells both the member and the operation.
    void Open(int member, int op) { Msg({kSubOpen, kMemberTable[member].open[op]}); }
    // Calls the member's own handler directly, so the return value shows whether this member takes
    // the drop or passes it on.
    bool Drop(int member, int fc, int fs, int tc) { return M(member).OnItemDrop(fc, fs, tc); }
    // Keeps just the soul requests and cuts each to its first six bytes, the length that Op()
    // builds, so whole vectors can be compared.
    std::vector<std::vector<uint8_t>> Sent1114() const {
        std::vector<std::vector<uint8_t>> out;
        for (const Sent& s : sent)
            if (s.id == kRequest) out.push_back(std::vector<uint8_t>(s.rec.begin(), s.rec.begin() + 6));
        return out;
    }
    // The request expected for an operation: sub-type, bag slot, then the piece's item id in
    // little-endian order. Id 2102 in slot 4 ends in the bytes 4, 0x36, 0x08, 0, 0.
    std::vector<uint8_t> Op(int member, int op, int slot = kSlot) {
        std::vector<uint8_t> b = {static_cast<uint8_t>(kMemberTable[member].sub[op]), static_cast<uint8_t>(slot), 0, 0, 0, 0};
        bytes::StoreLe32(b.data() + 2, static_cast<uint32_t>(kPieces[member]));
        return b;
    }

    std::unique_ptr<SoulPartModule> modules[kMembers];
};

// Walks each member through all four operations, from opening to request, without releasing in
// between, so opening the next operation has to replace the previous one.
TEST_F(SoulParts, EveryMemberOpensPlacesSendsAndReleasesByItsOwnConstants) {
    ScriptHost& host = *data_->scriptHost();
    for (int m = 0; m < kMembers; ++m) {
        SCOPED_TRACE(SoulMember(kMemberTable[m].kind).name);
        const Member& row = kMemberTable[m];
        // A name must be bound to a real function; the placeholder check keeps a mere stub under
        // that name from passing.
        for (const char* n : {row.names.operation, row.names.attribText, row.names.clearSlots, row.names.level,
                              row.names.release, row.names.perfect})
            EXPECT_TRUE(host.IsGlobalFunction(n) && !host.IsPlaceholder(n)) << n;
        for (int op = 0; op < kOperations; ++op) {
            events.uiEvents.clear();
            sent.clear();
            Essences(m, 5);
            C(kTarget).SetAt(3, 1001, kItemBag, 1);  // leftovers of an earlier dialog
            Open(m, op);
            // Process and roll back share one opening event, while unseal and return to origin
            // each have their own. The page learns which of the two it is from the first argument
            // of the later kR event.
            const int opening = op == kUnseal ? row.event[kU] : op == kOrigin ? row.event[kO] : row.event[kP];
            EXPECT_EQ(Ui(opening), std::vector<std::string>{""});
            EXPECT_EQ(C(kTarget).CountFilled(), 0);
            EXPECT_EQ(g_pGameData->npcInteract().state, row.npcState);
            EXPECT_EQ(me->GetActionState(), StateActionTable::StateOfKind(kNpcAction));
            EXPECT_EQ(M(m).operation(), op);

            // Unseal takes a level-0 piece; the others a processed, unsealed one.
            Piece(m, op == kUnseal ? 0 : 1, {{kCardHp, 100}}, {10});
            // Container 3 is the equipment bag that Piece() fills. The drop names a bag slot, and
            // the handler looks up the item there itself.
            EXPECT_TRUE(Drop(m, 3, kSlot, kTarget));
            EXPECT_EQ(Ui(row.event[kR]), std::vector<std::string>{std::to_string(op) + ",0,0"});
            ASSERT_NE(C(kTarget).GetAt(0), nullptr);
            EXPECT_EQ(C(kTarget).GetAt(0)->id, kPieces[m]);
            const CItem* material = C(row.material).GetAt(0);
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->id, kEssences[m]);
            // Indexed by operation: unseal costs 1, process 2, roll back 1 and return to origin 3.
            // The five essences in the bag cover each of them.
            const int counts[] = {1, 2, 1, 3};
            EXPECT_EQ(material->count, counts[op]);
            // The shown material carries two numbers: count is what the operation costs, word is
            // how many the player holds.
            EXPECT_EQ(material->word, 5);

            M(m).Operate(op);
            EXPECT_EQ(Sent1114(), std::vector<std::vector<uint8_t>>{Op(m, op)}) << LastLine();
        }
        // Cleared so that the release request stands alone in the comparison below.
        sent.clear();
        M(m).Release();
        EXPECT_FALSE(M(m).HasContext());
        // A release names neither slot nor piece, so the five bytes after its sub-type are zero.
        EXPECT_EQ(Sent1114(), (std::vector<std::vector<uint8_t>>{{6, 0, 0, 0, 0, 0}}));
        EXPECT_EQ(g_pGameData->npcInteract().state, 0);
        EXPECT_EQ(me->GetActionState(), StateActionTable::StateOfKind(0));
    }
    // The cloth module's query is the one bound.
    Open(kCloth, kUnseal);
    Piece(kCloth, 0, {}, {}, 1u << 24);
    // The piece has no attributes and level 0, which unseal accepts. Bit 24 of its flag word is
    // what IsExchange reports as 1.
    ASSERT_TRUE(Drop(kCloth, 3, kSlot, kTarget));
    EXPECT_EQ(Lua("IsExchange()"), "1");
}

TEST_F(SoulParts, OpenCodesOfOtherMembersAndStrangeSubTypesChangeNothing) {
    struct Case {
        const char* name;
        std::vector<int> body;
    } cases[] = {
        {"another member's open code", {kSubOpen, 38}},  // the face's unseal
        {"an open code no member has", {kSubOpen, 33}},
        {"code 0", {kSubOpen, 0}},
        {"the release sub-type", {kSubRelease}},
        {"a result for another member", {32, 0}},
    };
    // Cap and cloth are the two members watched. The first body does open a dialog, but the
    // face's, so neither of the two may gain a context from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.uiEvents.clear();
        Msg(c.body);
        EXPECT_FALSE(M(kCloth).HasContext());
        EXPECT_FALSE(M(kCap).HasContext());
        for (int e : {289, 290, 291, 292}) EXPECT_TRUE(Ui(e).empty());
    }
    // The cloth member answers only 29..32.
    for (int code = 0; code < 60; ++code) {
        // Each code must be judged alone: without this release the context opened by code 32 would
        // still be there at 33 and look like an accepted code.
        M(kCloth).ReleaseContext();
        Msg({kSubOpen, code});
        EXPECT_EQ(M(kCloth).HasContext(), code >= 29 && code <= 32) << code;
    }
}

TEST_F(SoulParts, DropRulesWhileADialogIsOpen) {
    Open(kCap, kProcess);
    Piece(kCap, 1, {{kCardHp, 10}});
    // Slot 6 gets another member's piece and slot 9 stays empty, so the table can tell a drop that
    // finds nothing from one that belongs to someone else.
    C(kEquipBag).SetAt(6, kPieces[kFace], kItemBag, 1);
    struct Case {
        const char* name;
        int fc, fs, tc;
        bool handled, placed;
    } cases[] = {
        {"from the consumables bag", 1, 0, kTarget, true, false},
        {"onto another container", 3, kSlot, 1, true, false},
        {"an empty bag slot", 3, 9, kTarget, true, false},
        {"a face piece, passed on", 3, 6, kTarget, false, false},
        {"the cap piece", 3, kSlot, kTarget, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Handled and placed are separate answers. A handled drop that places nothing is
        // swallowed, while an unhandled one is left for another handler. The successful row comes
        // last because its piece stays placed.
        EXPECT_EQ(Drop(kCap, c.fc, c.fs, c.tc), c.handled);
        EXPECT_EQ(M(kCap).Piece() != nullptr, c.placed);
    }
    // Without a dialog nothing is this member's.
    M(kFace).ReleaseContext();
    // Slot 6 does hold a face piece, so the missing dialog is the sole reason for the refusal.
    EXPECT_FALSE(Drop(kFace, 3, 6, kTarget));
}

// Each refused row fails in the one respect its name gives and has enough of the rest. Processing
// a sealed piece, for example, comes with five essences, so the text can only be about the seal. A
// piece counts as sealed when it has no soul attributes.
TEST_F(SoulParts, OperationRefusalsAndWhatPassesTable) {
    struct Case {
        const char* name;
        int op, level;
        std::vector<std::pair<int, int>> souls;
        // Roll back is refused only when every grade is 20: the pair 20, 20 counts as perfect,
        // while 20, 19 goes through.
        std::vector<int> grades;
        int essences;
        const char* refusal;  // "" sends
    } cases[] = {
        {"unseal a processed piece", kUnseal, 1, {}, {}, 5, "帽灵已经加工,无法解封!"},
        {"unseal without essence", kUnseal, 0, {}, {}, 0, "帽灵元神不够!"},
        {"unseal", kUnseal, 0, {}, {}, 1, ""},
        {"process a sealed piece", kProcess, 1, {}, {}, 5, "帽灵还未解封!"},
        {"process at level 15", kProcess, 15, {{kCardHp, 5}}, {}, 5, "加工等级已达上限!"},
        {"process at level 14", kProcess, 14, {{kCardHp, 5}}, {}, 5, ""},
        {"process short of essence", kProcess, 1, {{kCardHp, 5}}, {}, 1, "帽灵元神不够!"},
        {"roll back a sealed piece", kRollBack, 1, {}, {}, 5, "帽灵还未解封"},
        {"roll back at level 0", kRollBack, 0, {{kCardHp, 5}}, {}, 5, "帽灵加工等级为0，不能回退"},
        {"roll back a perfect result", kRollBack, 1, {{kCardHp, 5}, {kCardHp, 6}}, {20, 20}, 5, "上次为完美加工，不能回退"},
        {"roll back grades 20 and 19", kRollBack, 1, {{kCardHp, 5}, {kCardHp, 6}}, {20, 19}, 5, ""},
        {"roll back short of essence", kRollBack, 1, {{kCardHp, 5}}, {3}, 0, "帽灵元神不够"},
        {"return a sealed piece", kOrigin, 1, {}, {}, 5, "帽灵还未解封!"},
        {"return at level 0", kOrigin, 0, {{kCardHp, 5}}, {}, 5, "帽灵加工等级为0，不能归元!"},
        {"return short of essence", kOrigin, 1, {{kCardHp, 5}}, {}, 2, "帽灵元神不够!"},
        {"return", kOrigin, 1, {{kCardHp, 5}}, {}, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopening for each row drops the piece and the operation that the row before left
        // behind.
        Open(kCap, c.op);
        Essences(kCap, c.essences);
        Piece(kCap, c.level, c.souls, c.grades);
        events.lines.clear();
        sent.clear();
        // The return value alone is not enough, since a swallowed drop also returns true; the
        // piece must really have been placed.
        const bool placed = Drop(kCap, 3, kSlot, kTarget) && M(kCap).Piece();
        // Unseal checks the level already at the drop, so the refusal text is there before Operate
        // could run, and there is no placed piece to operate on.
        if (c.op == kUnseal && c.level != 0) {
            // The drop itself refuses it.
            EXPECT_FALSE(placed);
            EXPECT_EQ(LastLine(), c.refusal);
            continue;
        }
        ASSERT_TRUE(placed);
        M(kCap).Operate(c.op);
        // Tests the first character: an empty refusal means that the request must go out.
        if (*c.refusal) {
            EXPECT_TRUE(Sent1114().empty());
            EXPECT_EQ(LastLine(), c.refusal);
        } else {
            EXPECT_EQ(Sent1114(), std::vector<std::vector<uint8_t>>{Op(kCap, c.op)});
        }
    }
    // Every member puts its own word into the texts.
    Open(kWing, kProcess);
    Piece(kWing, 1);
    // The wing piece has a level but no attributes, so processing it meets the refusal for sealed
    // pieces.
    ASSERT_TRUE(Drop(kWing, 3, kSlot, kTarget));
    M(kWing).Operate(kProcess);
    EXPECT_EQ(LastLine(), "羽灵还未解封!");
}

// Roll back has no material of its own: the id is that of the process essence, but the count is 1
// where processing takes 2.
TEST_F(SoulParts, RollBackShowsTheProcessMaterialWithTheRollBackCount) {
    Open(kGlove, kRollBack);
    Essences(kGlove, 7);
    Piece(kGlove, 1, {{kCardHp, 5}});
    ASSERT_TRUE(Drop(kGlove, 3, kSlot, kTarget));
    const CItem* material = C(kMemberTable[kGlove].material).GetAt(0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->id, kEssences[kGlove]);
    EXPECT_EQ(material->count, 1);
    EXPECT_EQ(material->word, 7);
    EXPECT_EQ(M(kGlove).CostId(kRollBack), kEssences[kGlove]);
    // The costs of the other operations are known too while roll back is open, because placing a
    // piece loads them all.
    EXPECT_EQ(M(kGlove).CostCount(kProcess), 2);
}

TEST_F(SoulParts, ProcessAndRollBackResultsTellTheGrades) {
    // The lowest grade decides the third argument of the first event: 18 or 19 gives 1, nothing
    // below 20 gives 2, and a 17 leaves that event out. No attributes at all counts as perfect.
    // The closing event has 0 as second argument after processing and 1 after roll back or return.
    struct Case {
        const char* name;
        int op;
        std::vector<int> grades;
        int souls;
        std::vector<std::string> events;
    } cases[] = {
        {"grades 18 19 20 20", kProcess, {18, 19, 20, 20}, 4, {"1,0,1", "1,0,0"}},
        {"all perfect", kProcess, {20, 20, 20, 20}, 4, {"1,0,2", "1,0,0"}},
        {"no attributes", kProcess, {}, 0, {"1,0,2", "1,0,0"}},
        {"grades 17 20 20 20", kProcess, {17, 20, 20, 20}, 4, {"1,0,0"}},
        {"five attributes repeat grade 1", kProcess, {20, 20, 20, 20}, 5, {"1,0,2", "1,0,0"}},
        {"roll back, good", kRollBack, {18, 18}, 2, {"2,0,1", "2,1,0"}},
        {"return to origin", kOrigin, {18}, 1, {"3,1,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kNeck, c.op);
        // Makes c.souls equal attributes; zero gives an empty list, which is the case without
        // attributes.
        std::vector<std::pair<int, int>> souls(static_cast<size_t>(c.souls), {kCardHp, 30});
        Piece(kNeck, 1, souls, c.grades);
        ASSERT_TRUE(Drop(kNeck, 3, kSlot, kTarget));
        // Opening and dropping raise events of their own, so they are cleared to leave those of
        // the result.
        events.uiEvents.clear();
        Msg({kMemberTable[kNeck].sub[c.op], 0});
        EXPECT_EQ(Ui(295), c.events);
        // A failed status raises nothing.
        events.uiEvents.clear();
        Msg({kMemberTable[kNeck].sub[c.op], 1});
        EXPECT_TRUE(Ui(295).empty());
    }
}

TEST_F(SoulParts, UnsealResultWritesThePieceAndAReplacedPieceGetsNothing) {
    Open(kFace, kUnseal);
    Piece(kFace, 0);
    ASSERT_TRUE(Drop(kFace, 3, kSlot, kTarget));
    Body result(256);
    result.U8(0, kMemberTable[kFace].sub[kUnseal]);
    // The piece's attribute record starts at byte 1 of the result, right behind the sub-type, so
    // each layout offset is shifted by one.
    result.U8(1 + itemattr::kSoulCount, 2);
    result.U16(1 + itemattr::kSoulAttribs, kCardHp).U16(1 + itemattr::kSoulAttribs + 2, 44);
    Send(1114, result);
    ASSERT_NE(M(kFace).Piece(), nullptr);
    // The new count is read from the piece in the bag, whereas the next check reads the copy shown
    // in the dialog; the result has to reach both.
    EXPECT_EQ(SoulCount(*M(kFace).Piece()), 2);
    EXPECT_EQ(SoulValue(*C(kTarget).GetAt(0), 0), 44);  // the copy is refreshed

    // Message 23 puts another item into the piece's place before the next result.
    Open(kFace, kUnseal);
    Piece(kFace, 0);
    ASSERT_TRUE(Drop(kFace, 3, kSlot, kTarget));
    // The swap happens after the drop, so the module still remembers a slot whose item has
    // changed.
    CItem* other = C(kEquipBag).SetAt(kSlot, 1001, kItemBag, 1);
    events.uiEvents.clear();
    Send(1114, result);
    // The same body carries a count of 2. A zero here proves that the write was held back and not
    // merely sent elsewhere.
    EXPECT_EQ(other->Attribs()[itemattr::kSoulCount], 0);
    EXPECT_TRUE(Ui(310).empty());
    // With its piece gone the dialog answers as if nothing were placed, and -1 is its level for
    // that.
    EXPECT_EQ(M(kFace).Level(), -1);
    EXPECT_NE(Log().find("no longer at bag slot"), std::string::npos);
}

TEST_F(SoulParts, APieceWithoutARecordClearsTheCostsAndSendsNothing) {
    Open(kShoe, kProcess);
    Essences(kShoe, 9);
    Piece(kShoe, 1, {{kCardHp, 5}});
    ASSERT_TRUE(Drop(kShoe, 3, kSlot, kTarget));
    // Fixes a cost of 2 from the level 1 piece first, so the later zero shows that it was cleared
    // and not that it was never loaded.
    EXPECT_EQ(M(kShoe).CostCount(kProcess), 2);
    // Level 7 has no ov_armext row: the earlier piece's costs are not used.
    Piece(kShoe, 7, {{kCardHp, 5}});
    events.uiEvents.clear();
    // The piece is still placed; what is left out is the event and the costs.
    ASSERT_TRUE(Drop(kShoe, 3, kSlot, kTarget));
    EXPECT_TRUE(Ui(274).empty());
    EXPECT_EQ(M(kShoe).CostCount(kProcess), 0);
    sent.clear();
    // Nine essences are in the bag, so the stock is not what stops the request. A cost of 0 must
    // not be taken as a free operation.
    M(kShoe).Operate(kProcess);
    EXPECT_TRUE(Sent1114().empty());
}

TEST_F(SoulParts, QueriesAndTextsOfThePlacedPiece) {
    // Before any dialog the text query gives an empty string and the numeric ones -1, which a
    // script can tell from level 0.
    EXPECT_EQ(Lua("GetCapSoulInfos()"), "");
    EXPECT_EQ(Lua("GetCapSoulLevel()"), "-1");
    EXPECT_EQ(Lua("IsPerfectCapSoul()"), "-1");
    EXPECT_EQ(Lua("IsExchange()"), "-1");
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> souls;
        // Perfect needs the first four attributes at 285 or more: 285 itself counts, 284 does not,
        // three high ones are too few, and a low fifth is ignored. The script sees 1 or -1, never
        // 0.
        int perfect;
    } perfect[] = {
        {"four at 285", {{kCardHp, 285}, {kCardHp, 285}, {kCardHp, 300}, {kCardHp, 285}}, 1},
        {"three above 285", {{kCardHp, 300}, {kCardHp, 300}, {kCardHp, 300}}, -1},
        {"one at 284", {{kCardHp, 300}, {kCardHp, 284}, {kCardHp, 300}, {kCardHp, 300}}, -1},
        {"a fifth low one", {{kCardHp, 300}, {kCardHp, 300}, {kCardHp, 300}, {kCardHp, 300}, {kCardHp, 1}}, 1},
    };
    for (const Case& c : perfect) {
        SCOPED_TRACE(c.name);
        Open(kCap, kProcess);
        Piece(kCap, 3, c.souls);
        ASSERT_TRUE(Drop(kCap, 3, kSlot, kTarget));
        EXPECT_EQ(Lua("IsPerfectCapSoul()"), std::to_string(c.perfect));
        EXPECT_EQ(Lua("GetCapSoulLevel()"), "3");
        // IsExchange reads the cloth module, which holds nothing.
        EXPECT_EQ(Lua("IsExchange()"), "-1");
    }
    // The attribute text: a missing card writes the bonus form with no name;
    // the grade shows as a bonus only while processing.
    Open(kCap, kProcess);
    Piece(kCap, 1, {{kNoCard, 30}, {kCardHp, 50}}, {5, 6}, 1u << 25);
    ASSERT_TRUE(Drop(kCap, 3, kSlot, kTarget));
    const std::string hp = GetAttribName(34);
    // While processing, the grade is split off the stored value: 30 with grade 5 reads 25 + 5, and
    // 50 with grade 6 reads 44 + 6. The digits right behind /C16 are the grade and not part of the
    // colour code.
    EXPECT_EQ(M(kCap).AttribText(), "\n/C20: 25 + /C165\n\n/C20" + hp + ": 44 + /C166\n");
    Open(kCap, kOrigin);
    Piece(kCap, 1, {{kCardHp, 50}, {kCardPercent, 8}}, {5, 6}, 1u << 25);
    ASSERT_TRUE(Drop(kCap, 3, kSlot, kTarget));
    // Returning to origin shows the stored values whole, 50 and 8, although the grades are the
    // same as before. The second card's value gets a percent sign.
    EXPECT_EQ(M(kCap).AttribText(), "\n/C16" + hp + ":/C16 50\n\n/C16" + std::string(GetAttribName(19)) + ":/C16 8%\n");
    // Rule B: unseal names in /C20.
    Open(kFace, kUnseal);
    Piece(kFace, 0, {{kCardHp, 50}});
    ASSERT_TRUE(Drop(kFace, 3, kSlot, kTarget));
    EXPECT_EQ(M(kFace).AttribText(), "\n/C20" + hp + ":/C16 50\n");
}

// Each member's dialog shows a piece's soul text and that of the piece worn
// at its place, through the info function the page calls (the shoe ring's
// is GetRingInfo; its GetShoeRingInfo is the dialog's attribute text).
TEST_F(SoulParts, EveryMembersInfoFunctionTellsThePlacedAndTheWornPiece) {
    // The info functions are called through Lua and find the modules by way of the tooltip
    // sources, so the hub has to be set as the source here.
    SetTooltipSources(&hub);
    RegisterGameApiTable(*data_->scriptHost());
    const char* const kInfo[kMembers] = {"GetFaceSoulInfo",  "GetCapSoulInfo", "GetNeckRingInfo", "GetGloveSoulInfo",
                                         "GetClothSoulInfo", "GetRingInfo",    "GetWingSoulInfo"};
    for (int m = 0; m < kMembers; ++m) {
        const char* word = SoulMember(kMemberTable[m].kind).word;
        SCOPED_TRACE(word);
        Piece(m, 2, {{kCardHp, 50}});
        const int position = C(kEquipBag).GetAt(kSlot)->GetPositionCode();
        // The worn slot follows from the piece's position code: codes below 13 lie one slot lower,
        // so 5 would give slot 4, and those from 13 on use slot 3.
        const int wornSlot = position < 13 ? position - 1 : 3;
        CItem* worn = C(5).SetAt(wornSlot, kPieces[m], kItemBag, 1);
        worn->MutableAttribs()[itemattr::kSoulCount] = 1;
        bytes::StoreLe16(worn->MutableAttribs() + itemattr::kSoulAttribs, kCardHp);
        // The worn piece gets level 4 against level 2 in the bag, so the number in the text tells
        // which of the two was read.
        bytes::StoreLe32(worn->MutableAttribs() + itemattr::kSoulFlags, 4u << 16);
        // Builds a call such as GetCapSoulInfo(3, 4, 0). The last argument picks the bag piece
        // with 0 and the worn one with 1.
        const std::string info = kInfo[m], at = "(3, " + std::to_string(kSlot) + ", ";
        EXPECT_NE(Lua(info + at + "0)").find(std::string(word) + "等级:/C20 2"), std::string::npos);
        EXPECT_NE(Lua(info + at + "1)").find(std::string(word) + "等级:/C20 4"), std::string::npos);
        C(5).RemoveAt(wornSlot);
    }
    // The source pointer is global while the hub belongs to this test, so it must not stay set
    // after the test ends.
    SetTooltipSources(nullptr);
}

TEST_F(SoulParts, InfoTextOfTheTooltips) {
    // The middle attribute has a card that doesn't exist. Here its line is left out, unlike in the
    // dialog's attribute text, which writes a line without a name.
    CItem* piece = Piece(kCap, 2, {{kCardHp, 50}, {kNoCard, 3}, {kCardPercent, 8}}, {}, 3u << 20 | 1u << 24);
    const std::string hp = GetAttribName(34), pct = GetAttribName(19);
    char text[512] = "old";
    int level = -1;
    ASSERT_TRUE(M(kCap).FormatInfo(piece, text, sizeof text, false, &level));
    // The level handed back is 3, not the 2 that the text shows as the processing level.
    EXPECT_EQ(level, 3);
    EXPECT_EQ(std::string(text), "\n/C17帽灵:\n/C17帽灵等级:/C20 2\n/C17完美加工等级:/C20 3\n/C17是否兑换属性称号: /C20是\n/C17" +
                                     hp + ":/C20 50\n/C17" + pct + ":/C20 8%");
    // With the flag set the text is appended to and gets the attribute lines alone; without it the
    // old content is overwritten and the heading lines come first. The level pointer may be null.
    std::strcpy(text, "old");
    ASSERT_TRUE(M(kCap).FormatInfo(piece, text, sizeof text, true, nullptr));
    EXPECT_EQ(std::string(text), "old\n/C17" + hp + ":/C20 50\n/C17" + pct + ":/C20 8%");
    // Another member's piece, and a tiny buffer.
    EXPECT_FALSE(M(kFace).FormatInfo(piece, text, sizeof text, false, &level));
    char tiny[8];
    ASSERT_TRUE(M(kCap).FormatInfo(piece, tiny, sizeof tiny, false, &level));
    // A buffer that is too small still counts as success: the text is cut and stays terminated
    // within the eight bytes.
    EXPECT_LT(std::strlen(tiny), sizeof tiny);
    // The tooltips reach it by the part key.
    std::string out;
    ASSERT_TRUE(hub.GetSoulInfoText(SoulMember(kMemberTable[kCap].kind).tooltipPart, *piece, false, level, out));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(out.rfind("\n/C17帽灵:", 0), 0u);
    // An attribute count beyond six reads six.
    piece->MutableAttribs()[itemattr::kSoulCount] = 100;
    EXPECT_EQ(SoulCount(*piece), 6);
    piece->MutableAttribs()[itemattr::kSoulCount] = 0xF0;
    // As a signed byte 0xF0 is -16, and such a count reads as no attributes, whereas 100 is held
    // to six.
    EXPECT_EQ(SoulCount(*piece), 0);
}

// The dialog's clear button empties the piece and the essence: the
// material container is a single slot, and the essence must not be shown
// again (nor open the next visit).
TEST_F(SoulParts, TheClearFunctionEmptiesThePieceAndTheEssence) {
    for (int m = 0; m < kMembers; ++m) {
        SCOPED_TRACE(SoulMember(kMemberTable[m].kind).name);
        Essences(m, 5);
        Open(m, kProcess);
        Piece(m, 1, {{kCardHp, 100}}, {10});
        ASSERT_TRUE(Drop(m, 3, kSlot, kTarget));
        // Makes sure the essence was shown at all, as the zero after clearing would otherwise
        // prove nothing.
        ASSERT_EQ(C(kMemberTable[m].material).CountFilled(), 1);
        // Goes through the script name from the member's row, so the binding is tested along with
        // the clearing. DoString returns 0 when the script ran without error.
        ASSERT_EQ(data_->scriptHost()->DoString((std::string(kMemberTable[m].names.clearSlots) + "()").c_str()), 0);
        EXPECT_EQ(C(kTarget).CountFilled(), 0);
        EXPECT_EQ(C(kMemberTable[m].material).CountFilled(), 0);
        M(m).Release();
    }
}

TEST_F(SoulParts, ReleaseWithoutAContextStillTellsTheServer) {
    M(kWing).Release();
    M(kWing).Release();
    // Two calls, two requests: a release is not held back because an earlier one was already sent.
    EXPECT_EQ(Sent1114().size(), 2u);
    // The operation function and the clear function do nothing without one.
    sent.clear();
    M(kWing).Operate(0);
    M(kWing).ClearSlots();
    EXPECT_TRUE(Sent1114().empty());
    EXPECT_EQ(Lua("GetWingSoulInfos()"), "");
}

TEST_F(SoulParts, MessageOwnersCoverEveryMemberOnce) {
    int seen = 0;
    // The code matters only for the open sub-type, so the other 255 sub-types are tried once with
    // code 0.
    for (int sub = 0; sub < 256; ++sub)
        for (int code = 0; code < (sub == kSubOpen ? 256 : 1); ++code) {
            int m = -1, op = -1;
            if (!FindMessageOwner(sub, code, m, op)) continue;
            ++seen;
            EXPECT_EQ(sub == kSubOpen ? kMemberTable[m].open[op] : kMemberTable[m].sub[op], sub == kSubOpen ? code : sub);
        }
    // Each member has an open code and a result sub-type for each operation, so 7 * 4 * 2 = 56
    // pairs find an owner. Two rows sharing a number would lower the count, since a pair is
    // counted once.
    EXPECT_EQ(seen, kMembers * kOperations * 2);
}

}  // namespace soulparts_test
