// A channel id and the bytes another client sent on it: taken by the
// session's receive callback and drained, then handed to a team talk and a
// whisper talk as each would get it. Every accepted message is exactly its
// code's size, so no handler reads past what arrived.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "voice/team_talk.h"
#include "voice/voice_session.h"
#include "voice/whisper_talk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    int32_t channel;
    std::memcpy(&channel, data, 4);
    const uint8_t* bytes = data + 4;
    const auto length = static_cast<int32_t>(size - 4);

    CNewVoiceTalk session;
    session.OnRecvData(channel, bytes, length);
    const std::unique_ptr<UserMsg> msg = ParseUserMessage(channel, bytes, length);
    FUZZ_CHECK(session.QueueSize() == (msg ? 1u : 0u));
    session.SetChannelKind(channel, kChannelKindTeam);
    session.Update();
    FUZZ_CHECK(session.QueueSize() == 0);
    if (!msg) return 0;
    FUZZ_CHECK(msg->Size() == UserMsgSize(msg->Code()));
    FUZZ_CHECK(msg->Code() != MSG_USER_CALL_REQUEST_ACK || msg->LengthField() == msg->Size());
    FUZZ_CHECK(msg->From() == channel);

    // A member that knows the caller, and a leader, each with a record for the channel.
    CTeamTalk member(&session);
    session.TeamCallers().push_back(msg->Get(umsg::kCallUins));
    member.AddTalker(msg->Get(umsg::kCallUins), channel, TALKER_ST_HAVEMIC, nullptr);
    member.OnUserMessage(*msg);
    member.OnUserMessage(*msg);

    CTeamTalk leader(&session);
    const int32_t none[] = {0};
    leader.StartTeamTalk(none, 3, 0, 30);
    leader.AddTalker(4242, channel, TALKER_ST_NOMIC, nullptr);
    leader.OnUserMessage(*msg);

    CWhisperTalk whisper(&session);
    session.WhisperCallers().push_back(msg->Get(umsg::kCallUins));
    whisper.AddTalker(msg->Get(umsg::kCallUins), channel, 3, nullptr);
    whisper.OnUserMessage(*msg);
    return 0;
}
