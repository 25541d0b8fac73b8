// The team messages' calls into the voice module: the member value (41) and
// the team list (27) reach the voice session by the members' voice numbers.
#include <gtest/gtest.h>

#include "net/world/actor_msg_layout.h"
#include "net/world/social_msgs.h"
#include "ov_cs_layout.h"
#include "platform/dynlib.h"
#include "tests/net/world/world_msg_fixture.h"
#include "tests/voice/components/recording_components.h"
#include "voice/voice_log.h"
#include "voice/voice_talk.h"
#include "world/actor/player_team.h"

using worldmsg::Body;

namespace {

// Sends team messages 27 and 41 through the client's dispatch and checks what arrives at the voice
// session, read back from a recorder that a loaded test library exports. SetUp resets that
// recorder and selects the folder of test components before a case creates a talk. The helpers
// send a team, then Ann's voice number, then her departure; the order matters because the last two
// messages find her by name. A case then counts recorded calls or asks the voice functions for
// their state.
class VoiceWiring : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        ASSERT_TRUE(netLib_.IsOpen()) << netLib_.Error();
        control_ = netLib_.Function<RecordingNetControlFn>(kRecordingNetControl)();
        control_->Reset();
        SetVoiceComponentFolder(TEST_VOICE_COMPONENTS);
    }
    void TearDown() override {
        // The talk ends first, while the component folder is still set and the game data still
        // exists.
        DestroyVoiceTalk();
        SetVoiceComponentFolder("");
        WorldMsgTest::TearDown();
    }
    // A team led by the player (Hero) with Ann.
    void TeamWithAnn() {
        // Member records start at 46, one every kTeamMemberSize bytes. The 16-bit field at +48
        // decides who leads: 2 on Hero makes him leader here, 0 in the last case does not.
        Body b(ov_cs::SvrTeam::kSize);
        b.U8(0, 0).Text(1, "T").U8(45, 2);
        b.Text(46, "Hero").U16(46 + 48, 2).I32(46 + 60, 7);
        b.Text(46 + kTeamMemberSize, "Ann").U16(46 + kTeamMemberSize + 48, 0).I32(46 + kTeamMemberSize + 60, 20);
        Send(27, b);
        ASSERT_TRUE(me->IsLeaderOfOwnTeam());
    }
    void AnnsValue(int32_t value) {
        Body v(team_member_value::kBodySize);
        v.Text(team_member_value::kName, "Ann").I32(team_member_value::kValue, value);
        Send(41, v);
    }
    void AnnLeaves() {
        Body gone(ov_cs::SvrTeam::kSize);
        gone.U8(0, 2).U8(45, 1);
        gone.Text(46, "Ann");
        Send(27, gone);
    }
    int Calls(const char* op, int32_t a) {
        int n = 0;
        for (const NetCall& c : control_->Calls()) n += c.op == op && c.a == a;
        return n;
    }
    // control_ comes out of this library, so the handle has to stay open for as long as the
    // recorder is used.
    platform::DynamicLibrary netLib_{platform::MapLibraryName("Proxilon.dll", TEST_VOICE_COMPONENTS)};
    RecordingNetControl* control_ = nullptr;
};

TEST_F(VoiceWiring, WithoutASessionTheTeamsVoiceCallsDoNothing) {
    TeamWithAnn();
    AnnsValue(555);
    AnnLeaves();
    // Shows that the leave message was really handled, so the empty recording below does not come
    // from ignored messages.
    EXPECT_EQ(me->GetTeam()->FindMember("Ann"), -1);
    EXPECT_FALSE(HasVoiceTalk());
    EXPECT_TRUE(control_->Calls().empty());
}

TEST_F(VoiceWiring, TheLeaderCallsAMemberInAndRemovesItByItsNumber) {
    const uint8_t key[] = {1};
    ASSERT_EQ(CreateVoiceTalk(0, 1000, key, 1, key, 1, nullptr, nullptr, nullptr), 0);
    control_->Event(0, INIT_OK, 0, 0);
    UpdateVoiceTalk();
    const int32_t none[] = {0};
    ASSERT_EQ(StartTeamTalk(none, 3, 0, 30), 1);
    TeamWithAnn();
    AnnsValue(555);
    EXPECT_EQ(Calls("CreateChannel", 555), 1);  // JoinToTeamTalk with Ann's number
    AnnLeaves();
    // The recorded argument here is 100, not 555, so Ann's own number is checked through
    // IsInVoiceTalk.
    EXPECT_EQ(Calls("CloseNetChannel", 100), 1);  // KickFromTeamTalk with the same number
    EXPECT_EQ(IsInVoiceTalk(555, 1), 0);
    EXPECT_TRUE(IsInTeamTalk());
    // The team dissolved: the talk ends.
    Body dissolved(ov_cs::SvrTeam::kSize);
    dissolved.U8(0, 5);
    Send(27, dissolved);
    EXPECT_FALSE(IsInTeamTalk());
}

TEST_F(VoiceWiring, ALeadingMembersNumberMayCallThePlayer) {
    const uint8_t key[] = {1};
    ASSERT_EQ(CreateVoiceTalk(0, 1000, key, 1, key, 1, nullptr, nullptr, nullptr), 0);
    Body b(ov_cs::SvrTeam::kSize);
    b.U8(0, 0).Text(1, "T").U8(45, 2);
    b.Text(46, "Hero").U16(46 + 48, 0).I32(46 + 60, 7);
    b.Text(46 + kTeamMemberSize, "Ann").U16(46 + kTeamMemberSize + 48, 2).I32(46 + kTeamMemberSize + 60, 20);
    Send(27, b);
    ASSERT_FALSE(me->IsLeaderOfOwnTeam());
    AnnsValue(777);
    EXPECT_EQ(IsTeamCaller(777), 1);
    // A led player only notes 777 as a permitted caller and opens no channel to it.
    EXPECT_EQ(Calls("CreateChannel", 777), 0);
}

}  // namespace
