// NPC dialogue, item modification, compose lists and the jade functions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/update_config.h"
#include "core/web_pages.h"
#include "gameapi/exchange/jade.h"
#include "gameapi/exchange/npc_dialog.h"
#include "net/world/actor_npc_interact.h"
#include "tests/gameapi/exchange/drop_fixture.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace apitest {
namespace {

using Strings = std::vector<std::string>;

// A single mark stays in the text, since it has no partner. With three marks the expected cut runs
// from the first to the last: "#a#b#c" leaves "c", not "b#c".
TEST(DialogSentence, DropsTheTextBetweenTwoMarks) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"你好#x#呀", "你好呀"}, {"你好#呀", "你好#呀"}, {"#a#b#c", "c"}, {"无标记", "无标记"}, {"##", ""}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DialogSentence(c.in), c.out) << c.in;
}

class NpcDialogTest : public DropTest {
protected:
    // The stored dialogue, the jade sources and the URL opener outlive a case, so they are put
    // back here. The jade pointer matters most: a case passes the address of a FakeJade on its own
    // stack, which is already gone when TearDown runs.
    void TearDown() override {
        StoredNpcDialog() = NpcDialog();
        ResetNpcDialogState();
        SetJadeSources(nullptr);
        SetUrlOpener(nullptr);
        DropTest::TearDown();
    }
    // A recipe line of the list with its record: cost, tool, two materials.
    void Recipe(int slot, int32_t cost, int tool) {
        // Growing records_ moves the inner vectors but not their heap buffers, so the address
        // handed to an earlier CRecipeItem stays good when a second recipe is added.
        auto& rec = records_.emplace_back(std::vector<uint8_t>(136, 0));
        bytes::StoreLe32(rec.data() + recipefield::kCost, static_cast<uint32_t>(cost));
        // The tool goes in the second two-byte place of the tools field; the first stays 0.
        bytes::StoreLe16(rec.data() + recipefield::kTools + 2, static_cast<uint16_t>(tool));
        bytes::StoreLe16(rec.data() + recipefield::kMaterials, 4001);
        bytes::StoreLe16(rec.data() + recipefield::kMaterials + 2, 5);
        // A material takes four bytes, the id and then the count, so +8 is the third entry. The
        // second is left at zero, which makes a gap between the two filled ones.
        bytes::StoreLe16(rec.data() + recipefield::kMaterials + 8, 3001);
        bytes::StoreLe16(rec.data() + recipefield::kMaterials + 10, 2);
        auto line = std::make_unique<CRecipeItem>(1005, rec.data(), 136, false);
        // The indexes match the record's entries: the first material (4001) is taken from bag slot
        // 3 and the third (3001) from bag slot 1, where ItemModSelect puts them with Give.
        line->materialSlots[0] = 3;
        line->materialSlots[2] = 1;
        g_pItemMgr->GetContainer(15)->PutAt(slot, std::move(line));
    }
    // Owns the record bytes for the whole case; as a member it is destroyed only after TearDown
    // has run.
    std::vector<std::vector<uint8_t>> records_;
};

TEST_F(NpcDialogTest, CurrentDialogue) {
    NpcDialog& d = StoredNpcDialog();
    d.kind = 1;
    d.text = "你好#x#呀";
    d.options = {{"去", false}, {"留", true}};
    Run("info, options, inputs = GetCurDlgInfo()");
    Run("r = info.type .. '|' .. info.noption .. '|' .. info.ninput .. '|' .. info.sentence .. '|' .. options[1] .. "
        "options[2] .. '|' .. tostring(options[3])");
    EXPECT_EQ(Global("r"), "1|2|0|你好呀|去留|nil");
    // d refers to the stored dialogue itself, so the next script call sees the change. The two
    // options are still set, yet kind 2 reports 0 of them and lists the rows instead.
    d.kind = 2;
    NpcDialogRow row;
    row.value = 1;
    row.name = "num";
    row.text = "数量";
    row.values[0] = 1;
    row.values[1] = 99;
    d.rows = {row};
    Run("info, options, inputs = GetCurDlgInfo()");
    Run("r = info.noption .. '|' .. info.ninput .. '|' .. inputs[1].showname .. inputs[1].varname .. "
        "inputs[1].maxvalue .. inputs[1].minvalue .. inputs[1].inputtype .. '|' .. tostring(inputs[2])");
    // After the two names come 99, which is values[1] as the maximum, and then two ones, the
    // minimum and the input type.
    EXPECT_EQ(Global("r"), "0|1|数量num9911|nil");
}

TEST_F(NpcDialogTest, DialogueReply) {
    data->npcInteract().state = 1;
    data->npcInteract().npcId = 77;
    Run("NpcDialog()");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 22);
    // Emptied so that the count below covers only the reply with a text.
    requests.clear();
    Run("NpcDialog('买')");
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(NpcDialogTest, ItemModSelect) {
    Give(2, 1, 3001, 4);
    Give(2, 3, 4001, 9);
    Recipe(0, 1000, 3001);
    // The largest 32-bit cost, so that any price factor above 100 takes it past the 32-bit range.
    Recipe(1, INT32_MAX, 0);
    Run("none = ItemModSelect(1)");
    EXPECT_EQ(Global("none"), "nil") << "only in the service window";
    data->npcInteract().state = 5;
    data->npcInteract().param = 0;
    drop.pkFactor = 150;
    // The script counts lines from 1 and the list holds two, so 0 and 3 lie just outside it on
    // either side.
    Run("a = ItemModSelect(0) b = ItemModSelect(3)");
    EXPECT_EQ(Global("a"), "nil");
    EXPECT_EQ(Global("b"), "nil");
    // A material of an earlier choice in the list's last slot goes.
    const int lastMaterial = g_pItemMgr->GetContainer(14)->GetCapacity() - 1;
    Give(14, lastMaterial, 4001);
    Run("c = ItemModSelect(1)");
    EXPECT_EQ(Global("c"), "1") << "its tool is in the collectibles bag";
    EXPECT_EQ(g_pItemMgr->GetItem(14, lastMaterial), nullptr);
    // The factor of 150 is a percentage: 1000 * 150 / 100 = 1500.
    EXPECT_EQ(dropEvents.raised.back(), "1243(2,1500)");
    const CItem* m = g_pItemMgr->GetItem(14, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->id, 4001);
    // The count is the 5 the recipe asks for, not the 9 lying in the bag slot it links to.
    EXPECT_EQ(m->count, 5);
    EXPECT_TRUE(m->IsLinkedTo(2, 3));
    Run("d = ItemModSelect(2)");
    EXPECT_EQ(Global("d"), "0") << "no tool";
    // 2147483647 * 150 / 100 is 3221225470, which does not fit the event's 32-bit figure, so the
    // event carries INT32_MAX while ItemModCost returns the full value.
    EXPECT_EQ(dropEvents.raised.back(), "1243(2," + std::to_string(INT32_MAX) + ")") << "64-bit cost, capped";
    EXPECT_EQ(ItemModCost(INT32_MAX, 0), int64_t{INT32_MAX} * 150 / 100);
    EXPECT_EQ(ItemModCost(1000, 2), 1000) << "the inlay pays the plain cost";
}

// A record too short for its five materials (the last one ends at byte 50)
// selects nothing; one that just holds them is read to its end and no further.
TEST_F(NpcDialogTest, ItemModSelectReadsOnlyWholeRecords) {
    data->npcInteract().state = 5;
    // 49 is one byte short and 50 the first size that holds all five materials, so the pair pins
    // the limit exactly.
    for (const int size : {0, 40, 49, 50}) {
        SCOPED_TRACE(size);
        g_pItemMgr->CreateContainers();
        // Its own allocation of exactly that size: a read past it is caught.
        std::vector<uint8_t> rec(static_cast<size_t>(size), 0);
        // The short records stay all zero, because writing the fifth entry's count at +18 would
        // run past their end.
        if (size >= recipefield::kEnd) {
            bytes::StoreLe16(rec.data() + recipefield::kMaterials + 16, 4001);
            bytes::StoreLe16(rec.data() + recipefield::kMaterials + 18, 3);
        }
        g_pItemMgr->GetContainer(15)->PutAt(0, std::make_unique<CRecipeItem>(1005, rec.data(), size, false));
        Run("r = ItemModSelect(1)");
        // At 50 bytes the line is selected but gives "0", the same answer as the recipe without a
        // tool in the case above.
        EXPECT_EQ(Global("r"), size < 50 ? "nil" : "0");
        const CItem* m = g_pItemMgr->GetItem(14, 0);
        // The four entries before it are zero and take no place, so the fifth material lands in
        // slot 0 of container 14.
        EXPECT_EQ(m ? m->id : 0, size < 50 ? 0 : 4001) << "the fifth material";
        g_pItemMgr->CreateContainers();  // the line goes before its record
    }
}

TEST_F(NpcDialogTest, ComposeLists) {
    struct Case {
        const char* call;
        const char* expect;
    } cases[] = {
        {"GetComposeInfo(0, '')", "3|矿石|装备"},
        {"GetComposeInfo(1, '')", "18|枪|腰带"},
        {"GetComposeInfo(2, '手镯')", "3|10级|12级"},
        {"GetComposeInfo(2, '枪')", "10| 1级|10级"},
        {"GetComposeInfo(3, '')", "10|+1 级|+10级"},
        {"GetComposeInfo(7, '')", "0|nil|nil"},
    };
    for (const Case& c : cases) {
        // Joins the count, the first entry and the last one. For kind 7 n is 0 and t[0] is nil, so
        // "0|nil|nil" also shows that t is still a table: indexing a nil would raise a script
        // error.
        Run(std::string("t, n, sel = ") + c.call + " r = n .. '|' .. tostring(t[1]) .. '|' .. tostring(t[n])");
        EXPECT_EQ(Global("r"), c.expect) << c.call;
    }
    // Kind 1 is set but kind 0 is read back, while kind 3 is set to another value to show that it
    // keeps its own.
    Run("SetComposeInfo(1, 4) SetComposeInfo(3, 2) t, n, a = GetComposeInfo(0, '') t, n, b = GetComposeInfo(3, '')");
    EXPECT_EQ(Global("a"), "4") << "kinds 0 and 1 share their selection";
    EXPECT_EQ(Global("b"), "2");
}

// Jade answers held in public members, so a case can change flagged between two script calls and
// have the next call see it.
class FakeJade : public JadeSources {
public:
    std::vector<JadeMarketEntry> market{{10, 20}, {30, 40}};
    std::vector<MyJadeEntry> mine{{7, 500, 3, 123456}};
    int flagged = 0;
    const std::vector<JadeMarketEntry>& GetBowlderMarketList() override { return market; }
    const std::vector<MyJadeEntry>& GetMyBowlderList() override { return mine; }
    int CountFlaggedMails() override { return flagged; }
};

// Outside the test body because the opener lambda captures nothing; it outlasts the case, which
// therefore empties it first.
std::vector<std::string> g_opened;

TEST_F(NpcDialogTest, JadeLists) {
    FakeJade jade;
    SetJadeSources(&jade);
    // The index counts from 0, so 1 is the second entry {30, 40}, and its second figure is
    // returned first. Both 2 and -1 are out of range and give nil.
    Run("n = GetBowlderInfoNum() a, b = GetBowlderInfo(1) none = GetBowlderInfo(2) neg = GetBowlderInfo(-1)");
    EXPECT_EQ(Global("n"), "2");
    EXPECT_EQ(Global("a"), "40");
    EXPECT_EQ(Global("b"), "30");
    EXPECT_EQ(Global("none"), "nil");
    EXPECT_EQ(Global("neg"), "nil");
    Run("m = GetMyBowlderInfoNum() e = GetMyBowlderInfo(0) r = e.leftamnt .. e.price .. e.seqno .. e.consigntime "
        "gone = GetMyBowlderInfo(1)");
    EXPECT_EQ(Global("m"), "1");
    // The parts run together: 3 left, price 500, sequence number 7, time 123456. The entry itself
    // stores them as 7, 500, 3, 123456.
    EXPECT_EQ(Global("r"), "35007123456");
    EXPECT_EQ(Global("gone"), "nil");
}

TEST_F(NpcDialogTest, BowlderChange) {
    FakeJade jade;
    SetJadeSources(&jade);
    Run("BowlderChange(0)");
    EXPECT_EQ(Sent(), Strings{});
    // 25 flagged mails still let the exchange through; with 26 nothing is sent and the player is
    // told why.
    jade.flagged = 25;
    Run("BowlderChange(10)");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 104);
    EXPECT_EQ(requests[0].I32(0), 10);
    requests.clear();
    jade.flagged = 26;
    Run("BowlderChange(10, 1)");
    EXPECT_EQ(Sent(), Strings{});
    EXPECT_EQ(Said(), "系统邮件过多，无法兑换彩玉，请整理系统邮件后再试！");
}

TEST_F(NpcDialogTest, JadeExchangePageCarriesTheAccountOnly) {
    g_opened.clear();
    SetUrlOpener([](const std::string& url) {
        g_opened.push_back(url);
        return true;
    });
    // g_UpdateConfig is shared with the other cases, so its address is copied here and written
    // back at the end.
    const std::string web = g_UpdateConfig.web;
    std::snprintf(g_UpdateConfig.web, sizeof g_UpdateConfig.web, "http://www.yx.example/");
    AccountData* account = data->accountData();
    ASSERT_NE(account, nullptr);
    // With any of these four login names, none of the three functions opens a page.
    for (const char* id : {"0", "4000", "5000", "8000"}) {
        account->loginName = id;
        Run("RequireExchgBowlder() CloseRequireExchgBowlder() CloseRequireExchgBowlder2()");
    }
    EXPECT_TRUE(g_opened.empty());
    account->loginName = "123456";
    Run("RequireExchgBowlder()");
    ASSERT_EQ(g_opened.size(), 1u);
    // The configured address already ends in a slash, so the page's path follows it directly and
    // the login name is the only parameter.
    EXPECT_EQ(g_opened[0], "http://www.yx.example/jade/exchange/?account=123456");
    EXPECT_EQ(g_opened[0].find("key"), std::string::npos);
    std::snprintf(g_UpdateConfig.web, sizeof g_UpdateConfig.web, "%s", web.c_str());
}

}  // namespace
}  // namespace apitest
