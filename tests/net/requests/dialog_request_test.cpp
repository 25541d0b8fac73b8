// The NPC dialogue request, each case after the dialogue the server (message
// 22, through its handler) or the client itself showed: opening and closing,
// the chosen option that must name an option the dialogue offered, flagged
// options that end the dialogue, and the client-made dialogue of a called NPC.
#include <string>

#include "net/requests/npc_requests.h"
#include "net/world/actor_npc_interact.h"
#include "tests/net/requests/requests_fixture.h"

namespace reqtest {
namespace {

// Cases differ in how the dialogue came to be open: through the server's message, by setting
// npcInteract directly, or through ShowCalledNpcDialog. The request takes its NPC and its allowed
// options from that state.
class DialogRequest : public RequestTest {
protected:
    // The text starts at 5, behind the NPC's id at 0 and the byte at 4 that tells begin (1) from
    // end (0).
    std::string Text() const { return std::string(reinterpret_cast<const char*>(sent.back().record.data() + 5)); }
    // The dialogue's closings (the handler's opening carries 0).
    int Closed() const {
        int n = 0;
        // The comparison adds 1 for each event 1226 whose first argument is -1.
        for (const auto& d : ui.dispatched) n += d.id == 1226 && d.a == -1;
        return n;
    }
    void CalledNpc(int32_t npc) {
        // The leading '#' marks the second option as flagged, as in the server's dialogues.
        const char* options[2] = {"继续对话", "#清除该NPC"};
        ShowCalledNpcDialog(npc, "红豆苗:", options, 2);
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
    // The state is set by hand, since no server answer arrives here. The call below passes id 0,
    // so the 9 in its record must come from this state.
    data->npcInteract() = NpcInteract{1, 9, 0};
    CmdDialog(0, "#end");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].record[0], 9);
    EXPECT_EQ(sent[1].record[4], 0);
    EXPECT_EQ(data->npcInteract().state, 0);
}

TEST_F(DialogRequest, AFlaggedOptionEndsTheDialogue) {
    ServerDialog(9, {"#leave", "stay"});
    ASSERT_EQ(GetNpcDialog().options.size(), 2u);
    CmdDialog(0, "option_0");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 22);
    EXPECT_EQ(sent[0].record[0], 9);
    // The flagged option gains ";end;" and closes the dialogue locally. The plain option further
    // down goes out unchanged and leaves the state at 1.
    EXPECT_EQ(Text(), "option_0;end;");
    EXPECT_EQ(data->npcInteract().state, 0);
    EXPECT_EQ(Closed(), 1);
    ServerDialog(9, {"#leave", "stay"});
    CmdDialog(0, "option_1");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Text(), "option_1");
    EXPECT_EQ(data->npcInteract().state, 1);
}

TEST_F(DialogRequest, AnOptionTheDialogueNeverOfferedIsRefused) {
    ServerDialog(9, {"#leave"});
    // An index past the only option, a suffix that is no number, and a text without the option
    // prefix.
    const char* texts[] = {"option_5", "option_x", "short"};
    for (const char* t : texts) CmdDialog(0, t);
    EXPECT_TRUE(sent.empty());
    EXPECT_GE(CountInLog("names no option of the dialogue"), 1);
    // Before any dialogue arrived there is no option to name either.
    StoredNpcDialog() = NpcDialog();
    data->npcInteract() = NpcInteract{1, 9, 0};
    CmdDialog(0, "option_0");
    EXPECT_EQ(sent.size(), 1u) << "a dialogue of kind 0 carries the text as it is";
}

TEST_F(DialogRequest, AnotherPanelClosesWithItsEventFirst) {
    data->npcInteract() = NpcInteract{3, 9, 34};
    CmdDialog(9, "#begin");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].record[0], 9);
    int shopClosed = 0;
    // The other panel closes with event 1227, not with the dialogue's 1226.
    for (const auto& d : ui.dispatched) shopClosed += d.id == 1227 && d.a == -1;
    EXPECT_EQ(shopClosed, 1);
    EXPECT_EQ(data->npcInteract().state, 0);
}

TEST_F(DialogRequest, ACalledNpcsDialogueReopensOrCloses) {
    CalledNpc(44);
    EXPECT_EQ(GetPendingCalledNpcId(), 44);
    EXPECT_EQ(data->npcInteract().npcId, 44);
    ASSERT_EQ(GetNpcDialog().options.size(), 2u);
    EXPECT_TRUE(GetNpcDialog().options[1].flag);
    // The first option turns the client-made dialogue into a real one: it sends a begin for NPC
    // 44, clears the pending id and closes the old dialogue.
    CmdDialog(0, "option_0");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 22);
    EXPECT_EQ(sent[0].record[0], 44);
    EXPECT_EQ(sent[0].record[4], 1);
    EXPECT_EQ(GetPendingCalledNpcId(), 0);
    EXPECT_EQ(Closed(), 1);
    CalledNpc(44);
    CmdDialog(0, "option_1");
    ASSERT_EQ(sent.size(), 2u);
    // The second option leaves as message 108, not as a dialogue text, with the NPC's id at byte
    // 7.
    EXPECT_EQ(sent[1].id, 108);
    EXPECT_EQ(sent[1].record[6], 4);
    EXPECT_EQ(sent[1].record[7], 44);
    EXPECT_EQ(data->npcInteract().state, 0);
    CalledNpc(44);
    CmdDialog(0, "#end");
    // The server never opened this dialogue, so ending it sends nothing and only clears the
    // pending id.
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(GetPendingCalledNpcId(), 0);
}

}  // namespace
}  // namespace reqtest
