/*
 * Implements the shared fixture and helpers of the voice tests. The component libraries are loaded
 * once per process, and the recording objects inside them are the ones the session drives, so a
 * test can inspect calls and inject events from outside. SetUp resets what outlives a test, such
 * as the recordings, the notice lists, the global pitch, the clock and the working folder;
 * TearDown destroys the session before undoing the rest. The remaining helpers build and read user
 * messages, filter the recorded calls and pump the session's queue.
 */
#include "tests/voice/voice_test_env.h"

#include "platform/dynlib.h"
#include "voice/pitch_effect.h"
#include "voice/voice_log.h"

namespace {

// Both libraries are mapped by the member initialisers before the constructor looks up their entry
// points. If a library or function is missing, the pointer stays null, and SetUp reports it with
// the library's error text.
struct Loaded {
    platform::DynamicLibrary net{platform::MapLibraryName("Proxilon.dll", TEST_VOICE_COMPONENTS)};
    platform::DynamicLibrary talker{platform::MapLibraryName("Vidmora.dll", TEST_VOICE_COMPONENTS)};
    RecordingNetControl* netControl = nullptr;
    RecordingTalkerControl* talkerControl = nullptr;
    Loaded() {
        if (auto f = net.Function<RecordingNetControlFn>(kRecordingNetControl)) netControl = f();
        if (auto f = talker.Function<RecordingTalkerControlFn>(kRecordingTalkerControl)) talkerControl = f();
    }
};

Loaded& Libraries() {
    // Loaded on first use and kept until the process ends, so the recordings can still be read
    // after a session has released its components.
    static Loaded l;
    return l;
}

// Plain functions have no fixture to write to, which is why the notice lists are static.
void CaptureA(const char* text) { VoiceTest::NoticesA().push_back(text); }
void CaptureB(const char* text) { VoiceTest::NoticesB().push_back(text); }

}  // namespace

UserMsg CallRequestMsg(std::vector<std::pair<int32_t, int32_t>> list, int32_t micnum, int32_t micmode, int32_t gatherMs,
                       int32_t remaining, int32_t team) {
    UserMsg m = UserMsg::Make(MSG_USER_CALL_REQUEST);
    for (size_t i = 0; i < list.size(); ++i) {
        // Entries are four bytes apart, so the third uin lies at kCallUins + 8. The list must fit
        // the message, and no closing zero is written here.
        m.Set(umsg::kCallUins + 4 * static_cast<int>(i), list[i].first);
        m.Set(umsg::kCallStates + 4 * static_cast<int>(i), list[i].second);
    }
    m.Set(umsg::kCallMicNum, micnum);
    m.Set(umsg::kCallMicMode, micmode);
    m.Set(umsg::kCallGather, gatherMs);
    m.Set(umsg::kCallRemaining, remaining);
    m.Set(umsg::kCallTeam, team);
    return m;
}

UserMsg StateMsg(std::vector<std::pair<int32_t, int32_t>> list, int32_t remaining, int32_t micnum) {
    UserMsg m = UserMsg::MakeState();
    m.Set(umsg::kStateRemaining, remaining);
    m.Set(umsg::kStateMicNum, micnum);
    for (size_t i = 0; i < list.size(); ++i) {
        m.Set(umsg::kStateUins + 4 * static_cast<int>(i), list[i].first);
        m.Set(umsg::kStateStates + 4 * static_cast<int>(i), list[i].second);
    }
    return m;
}

std::vector<std::pair<int32_t, int32_t>> ListOf(const UserMsg& msg) {
    // Any code other than a call request is read with the state message's offsets.
    const bool call = msg.Code() == MSG_USER_CALL_REQUEST;
    const int uins = call ? umsg::kCallUins : umsg::kStateUins, states = call ? umsg::kCallStates : umsg::kStateStates;
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int i = 0; i < umsg::kListStates; ++i) {
        const int32_t uin = msg.Get(uins + 4 * i);
        // A zero uin ends the list early; a full list ends at kListStates entries.
        if (uin == 0) break;
        out.emplace_back(uin, msg.Get(states + 4 * i));
    }
    return out;
}

// Valid only once SetUp has checked the pointer.
RecordingNetControl& NetControl() { return *Libraries().netControl; }
RecordingTalkerControl& TalkerControl() { return *Libraries().talkerControl; }

std::vector<std::string>& VoiceTest::NoticesA() {
    static std::vector<std::string> v;
    return v;
}
std::vector<std::string>& VoiceTest::NoticesB() {
    static std::vector<std::string> v;
    return v;
}

void VoiceTest::SetUp() {
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use the
    // components unchecked.
    ASSERT_TRUE(Libraries().netControl) << Libraries().net.Error();
    ASSERT_TRUE(Libraries().talkerControl) << Libraries().talker.Error();
    NetControl().Reset();
    TalkerControl().Reset();
    SetVoiceComponentFolder(TEST_VOICE_COMPONENTS);
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    clock_.AdvanceMs(5000);
    // From here on, code that reads the platform clock sees time move only when a test advances
    // clock_.
    platform::SetClock(&clock_);
    TheVoiceLog().Open((dir_ / "voice.log").c_str(), false);
    NoticesA().clear();
    NoticesB().clear();
    // Held notices belong to the class, not to a session, and would otherwise carry over from the
    // previous test.
    CNewVoiceTalk::HeldNotices().clear();
    SetGlobalPitch(0);
}

void VoiceTest::TearDown() {
    // The session goes first: its release is what the two Live checks measure, and its last trace
    // lines still need the open log.
    DestroyVoiceTalk();
    EXPECT_EQ(NetControl().Live(), 0);
    EXPECT_EQ(TalkerControl().Live(), 0);
    TheVoiceLog().Close();
    // Must happen before the fixture, and clock_ with it, is destroyed.
    platform::SetClock(nullptr);
    // Leaves the temporary folder before dir_ goes.
    std::filesystem::current_path(oldCwd_);
    SetVoiceComponentFolder("");
    CNewVoiceTalk::HeldNotices().clear();
}

int VoiceTest::Create(int32_t uin) {
    const uint8_t key[] = {1, 2, 3}, sig[] = {4, 5, 6};
    // The signature comes before the key. Team notices reach CaptureA, whisper notices CaptureB.
    return CreateVoiceTalk(7, uin, sig, 3, key, 3, CaptureA, CaptureB, nullptr);
}

void VoiceTest::CreateReady(int32_t uin) {
    // A failed ASSERT here leaves only this helper, not the calling test.
    ASSERT_EQ(Create(uin), 0);
    SetVoiceTextHold(0);
    Event(0, INIT_OK, 0, 0);
    ASSERT_EQ(IsVoiceReady(), 1);
    // The notice and the calls of the start-up are dropped, so tests count only what they cause
    // themselves.
    NoticesA().clear();
    NetControl().ClearCalls();
}

std::string VoiceTest::Log() { return yxtest::ReadFile(dir_ / "voice.log"); }

std::vector<UserMsg> VoiceTest::Sent(int32_t channel) {
    std::vector<UserMsg> out;
    for (const NetCall& c : NetControl().Calls()) {
        if (c.op == "SendData" && c.a == channel) out.emplace_back(c.data);
    }
    return out;
}

std::vector<UserMsg> VoiceTest::SentCode(int32_t channel, int32_t code) {
    std::vector<UserMsg> out;
    for (UserMsg& m : Sent(channel)) {
        if (m.Code() == code) out.push_back(m);
    }
    return out;
}

int VoiceTest::NetCalls(const std::string& op, int32_t a) {
    int n = 0;
    // The comparison is a bool and adds 1 for each call that matches both the name and the
    // argument.
    for (const NetCall& c : NetControl().Calls()) n += c.op == op && c.a == a;
    return n;
}

int VoiceTest::TalkerCalls(const std::string& op) {
    int n = 0;
    for (const TalkerCall& c : TalkerControl().Calls()) n += c.op == op;
    return n;
}

void VoiceTest::Receive(int32_t channel, const UserMsg& msg) {
    NetControl().Data(channel, msg.Bytes());
    Tick();
    Tick();  // notices posted while draining show on the next tick
}

void VoiceTest::Event(int32_t channel, int32_t event, int32_t w, int32_t l) {
    NetControl().Event(channel, event, w, l);
    // The first tick handles the event, the second shows a notice its handling posted.
    Tick();
    Tick();
}
