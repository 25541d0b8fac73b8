// The NPC dialogue request: opening and closing, the chosen option that
// must name an option the dialogue offered, flagged options that end the
// dialogue, and the client-made dialogue of a called NPC.
#include <string>

#include "net/requests/npc_requests.h"
#include "tests/net/requests/requests_fixture.h"

namespace reqtest {
namespace {

class DialogRequest : public RequestTest {
protected:
    std::string Text() const { return std::string(reinterpret_cast<const char*>(sent.back().record.data() + 5)); }
    int Fired(uint32_t id) const {
        int n = 0;
        for (const auto& d : ui.dispatched) n += d.id == id;
        return n;
    }
    void Offer(int kind, std::initializer_list<std::pair<const char*, bool>> options) {
        NpcDialogOptions& o = StoredNpcDialog();
        o.kind = kind;
        o.options.clear();
        for (const auto& [text, flagged] : options) o.options.push_back({text, flagged});
        data->npcInteract() = NpcInteract{1, 9, 0};
    }
};

TEST_F(DialogRequest, WithoutAnNpcNothingLeavesAndTheErrorIsLogged) {
    CmdDialog(0, "#begin");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(CountInLog("id == 0,  CmdDialog不能进行下去"), 1);
}

TEST_F(DialogRequest, BeginAndEnd) {
    CmdDialog(9, "#begin");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 22);
    EXPECT_EQ(sent[0].record[4], 1);
    data->npcInteract() = NpcInteract{1, 9, 0};
    CmdDialog(0, "#end");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].record[0], 9);
    EXPECT_EQ(sent[1].record[4], 0);
    EXPECT_EQ(data->npcInteract().state, 0);
}

TEST_F(DialogRequest, AFlaggedOptionEndsTheDialogue) {
    Offer(1, {{"#leave", true}, {"stay", false}});
    CmdDialog(0, "option_0");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Text(), "option_0;end;");
    EXPECT_EQ(data->npcInteract().state, 0);
    EXPECT_EQ(Fired(1226), 1);
    Offer(1, {{"#leave", true}, {"stay", false}});
    CmdDialog(0, "option_1");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Text(), "option_1");
    EXPECT_EQ(data->npcInteract().state, 1);
}

TEST_F(DialogRequest, AnOptionTheDialogueNeverOfferedIsRefused) {
    Offer(1, {{"#leave", true}});
    const char* texts[] = {"option_5", "option_x", "short"};
    for (const char* t : texts) CmdDialog(0, t);
    EXPECT_TRUE(sent.empty());
    EXPECT_GE(CountInLog("names no option of the dialogue"), 1);
    // Other dialogue kinds carry the text as it is.
    Offer(0, {});
    CmdDialog(0, "anything");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Text(), "anything");
}

TEST_F(DialogRequest, ACalledNpcsDialogueReopensOrCloses) {
    Offer(1, {{"继续对话", false}, {"#清除该NPC", true}});
    StoredNpcDialog().pendingNpcId = 44;
    CmdDialog(0, "option_0");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 22);
    EXPECT_EQ(sent[0].record[0], 44);
    EXPECT_EQ(sent[0].record[4], 1);
    EXPECT_EQ(StoredNpcDialog().pendingNpcId, 0);
    EXPECT_EQ(Fired(1226), 1);
    StoredNpcDialog().pendingNpcId = 44;
    CmdDialog(0, "option_1");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].id, 108);
    EXPECT_EQ(sent[1].record[6], 4);
    EXPECT_EQ(sent[1].record[7], 44);
    EXPECT_EQ(data->npcInteract().state, 0);
    StoredNpcDialog().pendingNpcId = 44;
    CmdDialog(0, "#end");
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(StoredNpcDialog().pendingNpcId, 0);
}

}  // namespace
}  // namespace reqtest
