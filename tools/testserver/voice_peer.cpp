/*
 * Plays voice users that attach to the relay inside the process and are steered by text commands.
 * A command finds or makes a peer; the relay then hands it frames, from which it keeps its channel
 * table, records user messages and sends its scripted replies. A peer that leads a team takes each
 * member through channel made, call request, accept, media call and media answer, and then mixes
 * it into the talk. Up to two threads per peer run beside this, one for resends and expiring
 * microphones, one for sound. They share the peer's tables under its lock, and frames go out after
 * it is released.
 */
#include "tools/testserver/voice_peer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

#include "voice/components/vidmora/voice_codec.h"
#include "voice/talker_mgr.h"
#include "voice/user_message.h"
#include "voice/voice_components.h"

// The relay gets a raw pointer to the peer, so the object must outlive its attachment, which Start
// begins and Stop ends. A channel is either one the relay announced with a connect frame, where
// this peer was called, or one that Lead opened, marked led, where it runs the team's talk.
class VoicePeers::Peer final : public relay::RelayServer::LocalPeer {
    // One of this peer's channels (by its own id).
    struct Channel {
        uint32_t other = 0;    // the uin at the other end
        bool talking = false;  // the talkers' call is connected
        // Channels of a team this peer leads: the member's microphone state
        // (0 not answered, 2 none, 3 holding one), when it got it, and the
        // call request's sends (the first once the relay made the channel).
        bool led = false, created = false, answered = false;
        int32_t state = 0;
        int64_t micAt = 0, nextCall = 0;
        int callsSent = 0;
        // The last state message sent on a led channel: acknowledged, or
        // resent every kResendMs while resends are left.
        bool stateAcked = true;
        int stateResends = 0;
        int64_t nextState = 0;
    };

public:
    Peer(relay::RelayServer* relay, uint32_t uin, int answer, int toneHz, bool echo, bool ack)
        : relay_(relay), uin_(uin), answer_(answer), toneHz_(toneHz), echo_(echo), ack_(ack) {}
    ~Peer() { Stop(); }
    void Start() {
        relay_->AttachLocal(uin_, this);
        if (toneHz_ > 0) StartSpeaking();
    }
    // Must be called without lock_: both threads take it, and a join under it could wait for ever.
    // The threads end before the detach, so neither sends under a uin already given up. A second
    // call, such as the destructor's after an explicit Stop, finds nothing to join and just
    // repeats the detach.
    void Stop() {
        for (std::jthread* t : {&speaker_, &leader_}) {
            if (!t->joinable()) continue;
            t->request_stop();
            t->join();
        }
        relay_->DetachLocal(uin_);
    }

    void OnFrame(const relay::Frame& f) override {
        switch (f.type) {
        case relay::kConnect: {
            relay::Connect c;
            if (!relay::ParseConnect(f, &c)) return;
            std::lock_guard<std::mutex> g(lock_);
            // The new entry replaces whatever the id had and starts as neither led nor talking.
            channels_[c.id] = Channel{c.from};
            return;
        }
        case relay::kCreateOk: {
            relay::IdReason r;
            if (!relay::ParseIdReason(f, &r)) return;
            // The call request goes out from the leader's tick: the member's
            // CONNECT may still be on its way.
            std::lock_guard<std::mutex> g(lock_);
            // Setting the flag is enough: nextCall is still 0, so the leader's next tick finds the
            // call due. An id this peer does not know is ignored.
            if (auto it = channels_.find(r.id); it != channels_.end()) it->second.created = true;
            return;
        }
        case relay::kCreateFail: {
            relay::IdReason r;
            if (!relay::ParseIdReason(f, &r)) return;
            std::fprintf(stderr, "testserver: voice peer %u: channel %u not made (reason %u)\n", uin_, r.id, r.reason);
            std::lock_guard<std::mutex> g(lock_);
            if (auto it = channels_.find(r.id); it != channels_.end()) EraseChannelLocked(it);
            return;
        }
        case relay::kClose: {
            relay::IdReason r;
            if (!relay::ParseIdReason(f, &r)) return;
            std::lock_guard<std::mutex> g(lock_);
            if (auto it = channels_.find(r.id); it != channels_.end()) EraseChannelLocked(it);
            return;
        }
        case relay::kData: {
            relay::Payload p;
            if (relay::ParsePayload(f, &p)) OnData(p);
            return;
        }
        case relay::kMedia: {
            relay::Payload p;
            if (relay::ParsePayload(f, &p)) OnMedia(p);
            return;
        }
        default: return;
        }
    }

    // Waits for a message of the code whose fields (offset, value) all match.
    bool Expect(int32_t code, const std::vector<std::pair<int, int32_t>>& fields, int ms, std::stop_token stop) {
        std::unique_lock<std::mutex> g(lock_);
        // Nothing is taken out of received_, so a message that came before this call counts too
        // and ends the wait at once. All fields must match in one and the same message. When the
        // time runs out or a stop is requested, the result is that of a last look through the
        // messages.
        return cv_.wait_for(g, stop, std::chrono::milliseconds(ms), [&] {
            for (const UserMsg& m : received_) {
                if (m.Code() != code) continue;
                bool all = true;
                for (const auto& [at, value] : fields) all = all && m.Get(at) == value;
                if (all) return true;
            }
            return false;
        });
    }
    // Counts from the making of the peer on, and a message the other end resent counts each time
    // it arrived.
    int Count(int32_t code) {
        std::lock_guard<std::mutex> g(lock_);
        int n = 0;
        for (const UserMsg& m : received_) n += m.Code() == code;
        return n;
    }
    // Closes every channel (id 0) or the one with that id; false when there is none.
    bool Close(uint32_t only) {
        // The ids are gathered and the entries erased under the lock, and the close frames follow
        // after it. A close frame that comes back for one of these ids then finds no entry and
        // changes nothing.
        std::vector<uint32_t> ids;
        {
            std::lock_guard<std::mutex> g(lock_);
            for (auto it = channels_.begin(); it != channels_.end();) {
                if (only != 0 && it->first != only) {
                    ++it;
                    continue;
                }
                ids.push_back(it->first);
                it = EraseChannelLocked(it);
            }
        }
        for (uint32_t id : ids) relay_->SendFromLocal(uin_, relay::EncodeIdReason(relay::kClose, {id, 0}));
        return !ids.empty();
    }
    // "<id>:<uin at the other end>" for each channel, in id order.
    std::string Channels() {
        std::lock_guard<std::mutex> g(lock_);
        std::string out;
        for (const auto& [id, c] : channels_) out += (out.empty() ? "" : " ") + std::to_string(id) + ":" + std::to_string(c.other);
        return out.empty() ? "none" : out;
    }
    // Leads a team talk: a channel to each member and, once the relay made
    // it, a call request (resent as a leader's client does until answered).
    // The leader holds a microphone of its own; members ask for the others.
    void Lead(const std::vector<uint32_t>& members, int32_t mics, int32_t mode, int32_t seconds) {
        std::vector<std::pair<uint32_t, uint32_t>> opens;
        {
            std::lock_guard<std::mutex> g(lock_);
            // The leader's own microphone is taken off at once: mics=3 leaves 2 to give out, and
            // mics=9 is cut to 5 and leaves 4. With mics=1 none is left, and a member's request
            // changes nothing.
            micnum_ = std::clamp(mics, 1, 5);
            micmode_ = mode;
            gatherMs_ = seconds * 1000;
            remaining_ = micnum_ - 1;
            for (uint32_t m : members) {
                const uint32_t id = nextOwnId_++;
                Channel c{m};
                c.led = true;
                // The entry must exist before the open frame is sent. Otherwise the relay's reply
                // could find no channel to mark as created, and no call request would follow.
                channels_[id] = c;
                opens.emplace_back(id, m);
            }
        }
        // One thread serves all led channels of the peer, so a later Lead finds it running.
        if (!leader_.joinable()) leader_ = std::jthread([this](std::stop_token st) { LeaderTick(st); });
        StartSpeaking();  // members hear each other through the leader
        for (const auto& [id, m] : opens)
            relay_->SendFromLocal(uin_, relay::EncodeOpen({id, m, static_cast<uint8_t>(kNetKindTeam), 18}));
    }

private:
    void Send(uint32_t channel, const UserMsg& m) {
        relay_->SendFromLocal(uin_, relay::EncodePayload(relay::kData, channel, m.Data(), static_cast<size_t>(m.Size())));
    }
    void SendMedia(uint32_t channel, const std::vector<uint8_t>& m) {
        relay_->SendFromLocal(uin_, relay::EncodePayload(relay::kMedia, channel, m.data(), m.size()));
    }

    void OnData(const relay::Payload& p) {
        std::unique_ptr<UserMsg> m = ParseUserMessage(static_cast<int32_t>(p.channel), p.data, static_cast<int32_t>(p.length));
        if (!m) {
            std::fprintf(stderr, "testserver: voice peer %u: a bad user message dropped\n", uin_);
            return;
        }
        std::fprintf(stderr, "testserver: voice peer %u: %s\n", uin_, UserMsgName(m->Code()));
        {
            std::lock_guard<std::mutex> g(lock_);
            // Recorded before any reply goes out, so Expect and Count see the message even when
            // the peer stays silent.
            received_.push_back(*m);
            cv_.notify_all();
        }
        switch (m->Code()) {
        case MSG_USER_CALL_REQUEST:
            if (answer_ >= 0) Send(p.channel, UserMsg::MakeAnswer(answer_));
            break;
        case MSG_USER_UPDATE_TALKER_STATE:
            if (ack_) Send(p.channel, UserMsg::Make(MSG_USER_UPDATE_TALKER_STATE_ACK));
            break;
        case MSG_USER_UPDATE_TALKER_STATE_ACK: OnStateAck(p.channel); break;
        case MSG_USER_CALL_REQUEST_ACK: OnAnswer(p.channel, m->Get(umsg::kAnswer)); break;
        case MSG_USER_GET_MIC:
        case MSG_USER_PUT_MIC: OnMicRequest(p.channel, m->Code() == MSG_USER_GET_MIC); break;
        default: break;
        }
    }

    // ---- leading a team ----

    // The state message of the team this peer leads: itself holding a
    // microphone first, then each member in uin order.
    UserMsg StateLocked() {
        UserMsg m = UserMsg::MakeState();
        m.Set(umsg::kStateRemaining, remaining_);
        m.Set(umsg::kStateMicNum, micnum_);
        m.Set(umsg::kStateMicMode, micmode_);
        m.Set(umsg::kStateGather, gatherMs_);
        FillList(m, umsg::kStateUins, umsg::kStateStates);
        return m;
    }
    // Built afresh for each send, so a resent request carries the member states and free
    // microphones of that moment.
    UserMsg CallRequestLocked() {
        UserMsg m = UserMsg::Make(MSG_USER_CALL_REQUEST);
        FillList(m, umsg::kCallUins, umsg::kCallStates);
        m.Set(umsg::kCallMicNum, micnum_);
        m.Set(umsg::kCallMicMode, micmode_);
        m.Set(umsg::kCallGather, gatherMs_);
        m.Set(umsg::kCallRemaining, remaining_);
        m.Set(umsg::kCallTeam, 1);
        return m;
    }
    // Fills two parallel arrays of four-byte slots, entry n at uins + 4n and states + 4n. The map
    // sorts by uin: leader 500 with members 30 and 20 gives 500, 20, 30. Members that have not
    // answered are listed too, with state 0, and entries beyond kListStates are left out. It walks
    // channels_, so lock_ must be held.
    void FillList(UserMsg& m, int uins, int states) {
        std::map<uint32_t, int32_t> members;
        for (const auto& [id, c] : channels_)
            if (c.led) members[c.other] = c.state;
        int n = 0;
        auto put = [&](uint32_t uin, int32_t state) {
            m.Set(uins + 4 * n, static_cast<int32_t>(uin));
            m.Set(states + 4 * n, state);
            ++n;
        };
        put(uin_, TALKER_ST_HAVEMIC);
        for (const auto& [uin, state] : members)
            if (n < umsg::kListStates) put(uin, state);
    }
    // Sends the team's state to every member that answered, resent as a
    // leader's client does until the member acknowledges it.
    void BroadcastState() {
        // Takes lock_ itself, so callers must have released it. All members get the same snapshot,
        // and each channel's wait for an acknowledgement starts again with its full resends, even
        // when an earlier state was still pending.
        std::vector<uint32_t> ids;
        UserMsg m;
        {
            std::lock_guard<std::mutex> g(lock_);
            m = StateLocked();
            for (auto& [id, c] : channels_)
                if (c.led && c.answered) {
                    AwaitStateAckLocked(c);
                    ids.push_back(id);
                }
        }
        for (uint32_t id : ids) Send(id, m);
    }
    // Allows three resends at 500 ms steps: a state sent at 0 goes out again at about 500, 1000
    // and 1500 ms and is given up at about 2000 ms.
    void AwaitStateAckLocked(Channel& c) {
        c.stateAcked = false;
        c.stateResends = kResends;
        c.nextState = NowMs() + kResendMs;
    }
    void OnStateAck(uint32_t channel) {
        std::lock_guard<std::mutex> g(lock_);
        auto it = channels_.find(channel);
        if (it != channels_.end() && it->second.led) it->second.stateAcked = true;
    }
    void OnAnswer(uint32_t channel, int32_t answer) {
        {
            std::lock_guard<std::mutex> g(lock_);
            auto it = channels_.find(channel);
            // A call request can go out up to four times and so be answered more than once. After
            // an accept, later answers on the channel change nothing, not even a refusal.
            if (it == channels_.end() || !it->second.led || it->second.answered) return;
            if (answer == kAnswerAccept) {
                it->second.answered = true;
                it->second.state = TALKER_ST_NOMIC;
            }
        }
        if (answer != kAnswerAccept) {
            // Any answer but an accept ends the channel. Close takes lock_ itself, which is why it
            // is called outside the block above.
            Close(channel);
            return;
        }
        // The leader's talker calls the member's.
        SendMedia(channel, vidmora::EncodeMediaControl(vidmora::kMediaCall));
    }
    // Each microphone given or taken back moves remaining_ by one. With mics=2 the first request
    // takes it from 1 to 0, and another member's request then has no effect until the first one is
    // put back, expires or loses its channel. A change is told to every member that answered; a
    // request without effect is answered to the asking member alone.
    void OnMicRequest(uint32_t channel, bool get) {
        bool changed = false;
        UserMsg state;
        {
            std::lock_guard<std::mutex> g(lock_);
            auto it = channels_.find(channel);
            if (it == channels_.end() || !it->second.led || !it->second.answered) return;
            Channel& c = it->second;
            if (get && c.state == TALKER_ST_NOMIC && remaining_ > 0) {
                c.state = TALKER_ST_HAVEMIC;
                c.micAt = NowMs();
                --remaining_;
                changed = true;
            } else if (!get && c.state == TALKER_ST_HAVEMIC) {
                c.state = TALKER_ST_NOMIC;
                ++remaining_;
                changed = true;
            }
            state = StateLocked();
            // The unchanged state waits for an acknowledgement as well; for a changed one
            // BroadcastState starts that wait.
            if (!changed) AwaitStateAckLocked(c);
        }
        std::fprintf(stderr, "testserver: voice peer %u: %s microphone of %u, %d free\n", uin_,
                     changed ? (get ? "gave the" : "took back the") : "no change to the", channel, remaining_);
        if (changed) BroadcastState();
        else Send(channel, state);  // tells the member where it stands
    }
    // Every 50 ms: due call requests, state messages not yet acknowledged,
    // and microphones held past the gathering time in micmode 0.
    void LeaderTick(std::stop_token st) {
        while (!st.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::vector<std::pair<uint32_t, UserMsg>> calls;
            bool expired = false;
            {
                std::lock_guard<std::mutex> g(lock_);
                const int64_t now = NowMs();
                for (auto& [id, c] : channels_) {
                    if (!c.led) continue;
                    // The first send does not count as a resend: callsSent passes at 0, 1, 2 and
                    // 3, so a silent member gets four requests over about 1.5 seconds. The channel
                    // stays open after that, and a late accept still counts.
                    if (c.created && !c.answered && c.callsSent <= kResends && now >= c.nextCall) {
                        calls.emplace_back(id, CallRequestLocked());
                        ++c.callsSent;
                        c.nextCall = now + kResendMs;
                    }
                    if (!c.stateAcked && now >= c.nextState) {
                        if (c.stateResends-- > 0) {
                            // A resend carries the state as it is now, not a copy of the one that
                            // went unacknowledged.
                            calls.emplace_back(id, StateLocked());
                            c.nextState = now + kResendMs;
                        } else {
                            c.stateAcked = true;  // given up, as a client does
                            std::fprintf(stderr, "testserver: voice peer %u: %u never acknowledged the state\n", uin_, c.other);
                        }
                    }
                    // With gather=30, a microphone given at 0 goes back on the first tick after
                    // 30000 ms. In the other modes it stays with the member until put back or
                    // until the channel goes.
                    if (micmode_ == 0 && c.state == TALKER_ST_HAVEMIC && now - c.micAt > gatherMs_) {
                        c.state = TALKER_ST_NOMIC;
                        ++remaining_;
                        expired = true;
                        std::fprintf(stderr, "testserver: voice peer %u: the microphone of %u expired\n", uin_, c.other);
                    }
                }
            }
            // Call requests and repeated states leave before the broadcast about an expired
            // microphone, so the newest state is the last one sent.
            for (const auto& [id, m] : calls) Send(id, m);
            if (expired) BroadcastState();
        }
    }
    // A led channel that goes takes its member's microphone back into the count.
    template <typename It>
    It EraseChannelLocked(It it) {
        if (it->second.led && it->second.state == TALKER_ST_HAVEMIC) ++remaining_;
        // The voice goes with its channel, so an id used again starts with new codecs, an empty
        // buffer and sequence number 0. Both erases need lock_, under which Speak uses the same
        // voice. The iterator returned is the next channel, so a loop that erases can go on from
        // it.
        voices_.erase(it->first);
        return channels_.erase(it);
    }
    // The steady clock does not jump when the system time is set, so the resend and expiry
    // intervals hold. The value is good for differences, not as a time of day.
    static int64_t NowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Handles both ends of the talkers' call. An incoming call is taken, with an alert and then an
    // answer, when the peer was made to accept; an incoming answer belongs to the call that
    // OnAnswer sent as leader. Media that does not parse is dropped.
    void OnMedia(const relay::Payload& p) {
        vidmora::MediaView m;
        if (!vidmora::ParseMedia(p.data, p.length, &m)) return;
        if (m.kind == vidmora::kMediaCall && answer_ == kAnswerAccept) {
            {
                std::lock_guard<std::mutex> g(lock_);
                channels_[p.channel].talking = true;
            }
            SendMedia(p.channel, vidmora::EncodeMediaControl(vidmora::kMediaAlert));
            SendMedia(p.channel, vidmora::EncodeMediaControl(vidmora::kMediaAnswer));
        } else if (m.kind == vidmora::kMediaAnswer) {
            // The member's talker took the leader's call: it joins the
            // conference (sending only with a microphone) and hears the team's state.
            {
                std::lock_guard<std::mutex> g(lock_);
                auto it = channels_.find(p.channel);
                // The talking flag keeps a repeated answer from causing a second conference
                // message and another broadcast.
                if (it == channels_.end() || !it->second.led || it->second.talking) return;
                it->second.talking = true;
            }
            SendMedia(p.channel, vidmora::EncodeMediaControl(vidmora::kMediaConference));
            BroadcastState();
        } else if (m.kind == vidmora::kMediaAudio) {
            // The echo returns the packet as it came, sequence number included, and works on
            // channels that are not led too.
            if (echo_) SendMedia(p.channel, std::vector<uint8_t>(p.data, p.data + p.length));
            // A member's voice waits for the leader's mix.
            std::lock_guard<std::mutex> g(lock_);
            auto it = channels_.find(p.channel);
            // Packets are stored as they arrive, and Speak takes them out through the decoder at
            // its own pace. Sound that comes before the member's talker has answered is left out
            // of the mix.
            if (it != channels_.end() && it->second.led && it->second.talking) VoiceLocked(p.channel).jitter.Push(m.seq, m.data, m.length);
        }
    }

    // What each talking channel hears, every 20 ms: the peer's tone mixed
    // with the voices of the members of its team at the other channels (a
    // member never hears itself back from the mix); silence is not sent.
    struct Voice {
        vidmora::VoiceDecoder decoder;
        vidmora::JitterBuffer jitter;
        vidmora::VoiceEncoder encoder;
        bool open = false;
        uint16_t seq = 0;
    };
    // Makes the channel's codecs on first use. If either fails to open, the entry stays with open
    // false and is not tried again while the channel lives; Speak then neither hears nor sends on
    // it. lock_ must be held for as long as the reference is used.
    Voice& VoiceLocked(uint32_t channel) {
        std::unique_ptr<Voice>& v = voices_[channel];
        if (!v) {
            v = std::make_unique<Voice>();
            v->open = v->decoder.Open() && v->encoder.Open(vidmora::kDeviceRate);
        }
        return *v;
    }
    // Called by Start for a tone and by Lead for the mix. The joinable check keeps it to one
    // thread, so tone and mix leave in one stream per channel.
    void StartSpeaking() {
        if (!speaker_.joinable()) speaker_ = std::jthread([this](std::stop_token st) { Speak(st); });
    }
    void Speak(std::stop_token st) {
        using Frame = std::array<int16_t, vidmora::kDeviceFrame>;
        // Counts samples across frames, so the sine runs on without a jump where one frame meets
        // the next.
        size_t t = 0;
        // Frames keep to a clock, not to a sleep after each: on a loaded
        // machine the sleeps run long and the peer fell behind its members,
        // whose voices then piled up and broke. A frame late by more than a
        // few restarts the clock rather than bursting to catch up.
        auto due = std::chrono::steady_clock::now();
        while (!st.stop_requested()) {
            Frame tone{};
            if (toneHz_ > 0)
                for (int i = 0; i < vidmora::kDeviceFrame; ++i, ++t)
                    tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * toneHz_ * static_cast<double>(t) / vidmora::kDeviceRate));
            std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
            {
                std::lock_guard<std::mutex> g(lock_);
                // Each member's voice is popped once per pass, before any mixing, because the same
                // frame goes into the mix of several channels.
                std::map<uint32_t, Frame> heard;  // by channel: this frame of each member's voice
                for (const auto& [id, c] : channels_) {
                    if (!c.led || !c.talking) continue;
                    Voice& v = VoiceLocked(id);
                    Frame f{};
                    if (v.open && v.jitter.Pop(v.decoder, f.data())) heard[id] = f;
                }
                for (const auto& [id, c] : channels_) {
                    if (!c.talking) continue;
                    // Summed in 32 bits and cut to 16 at the end: a tone of 8000 with voices of
                    // 20000 and 10000 makes 38000, which is sent as 32767 instead of wrapping
                    // round to a negative sample.
                    std::array<int32_t, vidmora::kDeviceFrame> sum{};
                    bool any = toneHz_ > 0;
                    for (int i = 0; i < vidmora::kDeviceFrame; ++i) sum[i] = tone[i];
                    for (const auto& [from, f] : heard) {
                        // With three members talking, the first one's channel carries the tone
                        // plus the second and the third.
                        if (from == id) continue;
                        any = true;
                        for (int i = 0; i < vidmora::kDeviceFrame; ++i) sum[i] += f[i];
                    }
                    Voice& v = VoiceLocked(id);
                    // Without a tone and with no other member heard in this frame, nothing is
                    // encoded. The sequence number moves only with a packet sent, so the next one
                    // follows on without a gap.
                    if (!any || !v.open) continue;
                    Frame pcm;
                    for (int i = 0; i < vidmora::kDeviceFrame; ++i) pcm[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
                    uint8_t packet[vidmora::kMaxPacket];
                    const int n = v.encoder.Encode(pcm.data(), packet, vidmora::kMaxPacket);
                    if (n > 0) out.emplace_back(id, vidmora::EncodeMediaAudio(v.seq++, packet, static_cast<size_t>(n)));
                }
            }
            for (const auto& [id, frame] : out) SendMedia(id, frame);
            due += std::chrono::milliseconds(vidmora::kFrameMs);
            const auto now = std::chrono::steady_clock::now();
            // sleep_until returns at once for a time gone by, so a short delay is made up by
            // frames sent back to back. With 20 ms frames, being 60 ms late is caught up this way,
            // while at 120 ms the clock restarts from now.
            if (now - due > std::chrono::milliseconds(5 * vidmora::kFrameMs)) due = now;
            std::this_thread::sleep_until(due);
        }
    }

    relay::RelayServer* relay_;
    uint32_t uin_;
    int answer_;  // -1: silent
    int toneHz_;
    bool echo_;
    bool ack_;  // acknowledges state messages (off: the leader's resends show)
    static constexpr int kResends = 3, kResendMs = 500;
    // Callers of the methods ending in Locked must hold this mutex. It is not recursive, so those
    // methods must not take it again or call one that does, such as Close or BroadcastState.
    std::mutex lock_;
    // The _any kind is needed because Expect waits with a stop_token, which
    // std::condition_variable does not accept.
    std::condition_variable_any cv_;
    std::map<uint32_t, Channel> channels_;
    // The team this peer leads (voice call team).
    int32_t micnum_ = 2, micmode_ = 0, gatherMs_ = 30000, remaining_ = 1;
    uint32_t nextOwnId_ = 1;  // ids this peer gives its own channels (the relay's are above 0x40000000)
    std::jthread leader_;
    std::vector<UserMsg> received_;
    std::map<uint32_t, std::unique_ptr<Voice>> voices_;  // by channel
    std::jthread speaker_;
};

VoicePeers::~VoicePeers() {
    // Peers in gone_ need no stop here: the command that moves a peer there stops it as well.
    for (auto& [uin, peer] : peers_) peer->Stop();
}

namespace {

int32_t CodeByName(const std::string& name) {
    // Tries the codes 0 to 5 in turn, so a user message with a higher code is not found by name
    // until this bound is raised.
    for (int32_t c = 0; c < 6; ++c)
        if (name == UserMsgName(c)) return c;
    return -1;
}

// The offset of a field voice expect may name in a message of the code, or -1.
int FieldAt(int32_t code, const std::string& name) {
    // Fields such as "remaining" occur in more than one message, each with its own offset, so a
    // row has to match on code and name together.
    struct Row {
        int32_t code;
        const char* name;
        int at;
    };
    static const Row kRows[] = {
        {MSG_USER_CALL_REQUEST_ACK, "answer", umsg::kAnswer},
        {MSG_USER_CALL_REQUEST, "caller", umsg::kCallUins},
        {MSG_USER_CALL_REQUEST, "micnum", umsg::kCallMicNum},
        {MSG_USER_CALL_REQUEST, "micmode", umsg::kCallMicMode},
        {MSG_USER_CALL_REQUEST, "gather", umsg::kCallGather},
        {MSG_USER_CALL_REQUEST, "remaining", umsg::kCallRemaining},
        {MSG_USER_CALL_REQUEST, "team", umsg::kCallTeam},
        {MSG_USER_UPDATE_TALKER_STATE, "remaining", umsg::kStateRemaining},
        {MSG_USER_UPDATE_TALKER_STATE, "micnum", umsg::kStateMicNum},
        {MSG_USER_UPDATE_TALKER_STATE, "micmode", umsg::kStateMicMode},
        {MSG_USER_UPDATE_TALKER_STATE, "gather", umsg::kStateGather},
    };
    for (const Row& r : kRows)
        if (r.code == code && name == r.name) return r.at;
    return -1;
}

}  // namespace

std::string VoicePeers::Control(const std::vector<std::string>& w, std::stop_token stop) {
    if (!relay_) return "error no relay";
    if (!w.empty() && w[0] == "call") return Call(w);
    if (w.size() < 2) return "error voice peer|call|expect|count|channels|close|gone <uin> ...";
    const uint32_t uin = static_cast<uint32_t>(std::strtoul(w[1].c_str(), nullptr, 10));
    // strtoul gives 0 for text that is no number, so 0 also covers a word that is not a uin.
    if (uin == 0) return "error no uin";
    std::shared_ptr<Peer> peer;
    {
        // The copied shared pointer keeps the peer alive once lock_ is released, so a long expect
        // does not hold up other commands.
        std::lock_guard<std::mutex> g(lock_);
        if (auto it = peers_.find(uin); it != peers_.end()) peer = it->second;
    }
    const std::string& cmd = w[0];
    if (cmd == "peer") {
        if (w.size() < 4 || w[2] != "answer") return "error voice peer <uin> answer 1|2|3|0|silent [tone <hz>] [echo] [noack]";
        int answer = -1;
        if (w[3] != "silent") {
            answer = std::atoi(w[3].c_str());
            if (answer < 0 || answer > 3 || w[3].size() != 1) return "error answer 1|2|3|0|silent";
        }
        int tone = 0;
        bool echo = false, ack = true;
        for (size_t i = 4; i < w.size(); ++i) {
            if (w[i] == "tone" && i + 1 < w.size()) tone = std::atoi(w[++i].c_str());
            else if (w[i] == "echo") echo = true;
            else if (w[i] == "noack") ack = false;
            else return "error unknown word " + w[i];
        }
        auto made = std::make_shared<Peer>(relay_, uin, answer, tone, echo, ack);
        {
            std::lock_guard<std::mutex> g(lock_);
            // The replaced peer is kept rather than destroyed: its destructor runs Stop again,
            // which detaches by uin, and that uin then belongs to the new peer.
            if (peer) gone_.push_back(peer);
            peers_[uin] = made;
        }
        // The old peer has to stop before the new one starts. Both use the same uin, so a detach
        // after the start would take the new peer off the relay.
        if (peer) peer->Stop();
        made->Start();
        return "ok";
    }
    if (!peer) return "error no voice peer " + w[1];
    if ((cmd == "expect" || cmd == "count") && w.size() >= 3) {
        const int32_t code = CodeByName(w[2]);
        if (code < 0) return "error no user message " + w[2];
        if (cmd == "count") return std::to_string(peer->Count(code));
        int ms = 10000;
        std::vector<std::pair<int, int32_t>> fields;
        for (size_t i = 3; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            // A closing "within" without a number fails this test and ends as an unknown word.
            if (w[i] == "within" && i + 1 < w.size()) {
                ms = std::atoi(w[++i].c_str());
            } else if (const int at = eq == std::string::npos ? -1 : FieldAt(code, w[i].substr(0, eq)); at >= 0) {
                fields.emplace_back(at, static_cast<int32_t>(std::strtol(w[i].c_str() + eq + 1, nullptr, 10)));
            } else {
                return "error unknown word " + w[i];
            }
        }
        // The wait is 10 seconds unless "within" says otherwise, and at most 600000 ms, ten
        // minutes. The stop token can end it sooner.
        return peer->Expect(code, fields, std::min(ms, 600000), stop) ? "ok" : "error no " + w[2] + " at " + w[1];
    }
    if (cmd == "close") {
        const uint32_t only = w.size() >= 3 ? static_cast<uint32_t>(std::strtoul(w[2].c_str(), nullptr, 10)) : 0;
        // Inside Close 0 means every channel, so a channel word that reads as 0 is refused here
        // rather than closing them all.
        if (w.size() >= 3 && only == 0) return "error no channel " + w[2];
        // Closing all channels is "ok" even when none is open, whereas a channel given by id must
        // exist.
        return peer->Close(only) || only == 0 ? "ok" : "error no channel " + w[2] + " at " + w[1];
    }
    if (cmd == "channels") return peer->Channels();
    if (cmd == "gone") {
        // Stop joins the peer's threads, so it runs before lock_ is taken and other commands need
        // not wait for it.
        peer->Stop();
        std::lock_guard<std::mutex> g(lock_);
        gone_.push_back(peer);
        peers_.erase(uin);
        return "ok";
    }
    return "error unknown voice command " + cmd;
}

std::string VoicePeers::Call(const std::vector<std::string>& w) {
    const char* usage = "error voice call team <leader uin> <member uin>... [mics=<n>] [mode=<m>] [gather=<s>]";
    if (w.size() < 4 || w[1] != "team") return usage;
    const uint32_t uin = static_cast<uint32_t>(std::strtoul(w[2].c_str(), nullptr, 10));
    if (uin == 0) return usage;
    std::vector<uint32_t> members;
    int32_t mics = 2, mode = 0, gather = 30;
    for (size_t i = 3; i < w.size(); ++i) {
        const std::string& word = w[i];
        // Options may stand anywhere among the members. A word without one of the three prefixes
        // must read as a uin other than 0.
        if (word.rfind("mics=", 0) == 0) mics = std::atoi(word.c_str() + 5);
        else if (word.rfind("mode=", 0) == 0) mode = std::atoi(word.c_str() + 5);
        else if (word.rfind("gather=", 0) == 0) gather = std::atoi(word.c_str() + 7);
        else if (const uint32_t m = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10)); m != 0) members.push_back(m);
        else return "error unknown word " + word;
    }
    if (members.empty() || members.size() > 9) return "error one to nine members";
    std::shared_ptr<Peer> peer;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (auto it = peers_.find(uin); it != peers_.end()) peer = it->second;
    }
    if (!peer) {
        // A leader of its own: it refuses calls to it.
        peer = std::make_shared<Peer>(relay_, uin, kAnswerRefuse, 0, false, true);
        {
            std::lock_guard<std::mutex> g(lock_);
            peers_[uin] = peer;
        }
        // The uin must be attached before Lead sends open frames under it.
        peer->Start();
    }
    // A peer that already existed leads with its own tone, echo and answer settings unchanged.
    peer->Lead(members, mics, mode, gather);
    return "ok";
}
