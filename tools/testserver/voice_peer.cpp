#include "tools/testserver/voice_peer.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

#include "voice/components/vidmora/voice_codec.h"
#include "voice/user_message.h"

class VoicePeers::Peer final : public relay::RelayServer::LocalPeer {
public:
    Peer(relay::RelayServer* relay, uint32_t uin, int answer, int toneHz, bool echo)
        : relay_(relay), uin_(uin), answer_(answer), toneHz_(toneHz), echo_(echo) {}
    ~Peer() { Stop(); }
    void Start() {
        relay_->AttachLocal(uin_, this);
        if (toneHz_ > 0) tone_ = std::jthread([this](std::stop_token st) { Tone(st); });
    }
    void Stop() {
        if (tone_.joinable()) {
            tone_.request_stop();
            tone_.join();
        }
        relay_->DetachLocal(uin_);
    }

    void OnFrame(const relay::Frame& f) override {
        switch (f.type) {
        case relay::kConnect: {
            relay::Connect c;
            if (!relay::ParseConnect(f, &c)) return;
            std::lock_guard<std::mutex> g(lock_);
            channels_[c.id] = false;
            return;
        }
        case relay::kClose: {
            relay::IdReason r;
            if (!relay::ParseIdReason(f, &r)) return;
            std::lock_guard<std::mutex> g(lock_);
            channels_.erase(r.id);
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

    bool Expect(int32_t code, int answer, int ms) {
        std::unique_lock<std::mutex> g(lock_);
        return cv_.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (const UserMsg& m : received_)
                if (m.Code() == code && (answer < 0 || m.Get(umsg::kAnswer) == answer)) return true;
            return false;
        });
    }
    int Count(int32_t code) {
        std::lock_guard<std::mutex> g(lock_);
        int n = 0;
        for (const UserMsg& m : received_) n += m.Code() == code;
        return n;
    }
    void CloseAll() {
        std::vector<uint32_t> ids;
        {
            std::lock_guard<std::mutex> g(lock_);
            for (const auto& [id, talking] : channels_) ids.push_back(id);
            channels_.clear();
        }
        for (uint32_t id : ids) relay_->SendFromLocal(uin_, relay::EncodeIdReason(relay::kClose, {id, 0}));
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
            received_.push_back(*m);
            cv_.notify_all();
        }
        switch (m->Code()) {
        case MSG_USER_CALL_REQUEST:
            if (answer_ >= 0) Send(p.channel, UserMsg::MakeAnswer(answer_));
            break;
        case MSG_USER_UPDATE_TALKER_STATE: Send(p.channel, UserMsg::Make(MSG_USER_UPDATE_TALKER_STATE_ACK)); break;
        default: break;
        }
    }

    void OnMedia(const relay::Payload& p) {
        vidmora::MediaView m;
        if (!vidmora::ParseMedia(p.data, p.length, &m)) return;
        if (m.kind == vidmora::kMediaCall && answer_ == kAnswerAccept) {
            {
                std::lock_guard<std::mutex> g(lock_);
                channels_[p.channel] = true;
            }
            SendMedia(p.channel, vidmora::EncodeMediaControl(vidmora::kMediaAlert));
            SendMedia(p.channel, vidmora::EncodeMediaControl(vidmora::kMediaAnswer));
        } else if (m.kind == vidmora::kMediaAudio && echo_) {
            SendMedia(p.channel, std::vector<uint8_t>(p.data, p.data + p.length));
        }
    }

    void Tone(std::stop_token st) {
        vidmora::VoiceEncoder enc;
        if (!enc.Open(vidmora::kDeviceRate)) return;
        uint16_t seq = 0;
        size_t t = 0;
        while (!st.stop_requested()) {
            int16_t pcm[vidmora::kDeviceFrame];
            for (int i = 0; i < vidmora::kDeviceFrame; ++i, ++t)
                pcm[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * toneHz_ * static_cast<double>(t) / vidmora::kDeviceRate));
            uint8_t packet[vidmora::kMaxPacket];
            const int n = enc.Encode(pcm, packet, vidmora::kMaxPacket);
            std::vector<uint32_t> talking;
            {
                std::lock_guard<std::mutex> g(lock_);
                for (const auto& [id, on] : channels_)
                    if (on) talking.push_back(id);
            }
            const uint16_t s = seq++;
            if (n > 0)
                for (uint32_t id : talking) SendMedia(id, vidmora::EncodeMediaAudio(s, packet, static_cast<size_t>(n)));
            std::this_thread::sleep_for(std::chrono::milliseconds(vidmora::kFrameMs));
        }
    }

    relay::RelayServer* relay_;
    uint32_t uin_;
    int answer_;  // -1: silent
    int toneHz_;
    bool echo_;
    std::mutex lock_;
    std::condition_variable cv_;
    std::map<uint32_t, bool> channels_;  // this peer's ids; true once its talker took the call
    std::vector<UserMsg> received_;
    std::jthread tone_;
};

VoicePeers::~VoicePeers() {
    for (auto& [uin, peer] : peers_) peer->Stop();
}

namespace {

int32_t CodeByName(const std::string& name) {
    for (int32_t c = 0; c < 6; ++c)
        if (name == UserMsgName(c)) return c;
    return -1;
}

}  // namespace

std::string VoicePeers::Control(const std::vector<std::string>& w) {
    if (!relay_) return "error no relay";
    if (w.size() < 2) return "error voice peer|expect|count|close|gone <uin> ...";
    const uint32_t uin = static_cast<uint32_t>(std::strtoul(w[1].c_str(), nullptr, 10));
    if (uin == 0) return "error no uin";
    std::shared_ptr<Peer> peer;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (auto it = peers_.find(uin); it != peers_.end()) peer = it->second;
    }
    const std::string& cmd = w[0];
    if (cmd == "peer") {
        if (w.size() < 4 || w[2] != "answer") return "error voice peer <uin> answer 1|2|3|0|silent [tone <hz>] [echo]";
        int answer = -1;
        if (w[3] != "silent") {
            answer = std::atoi(w[3].c_str());
            if (answer < 0 || answer > 3 || w[3].size() != 1) return "error answer 1|2|3|0|silent";
        }
        int tone = 0;
        bool echo = false;
        for (size_t i = 4; i < w.size(); ++i) {
            if (w[i] == "tone" && i + 1 < w.size()) tone = std::atoi(w[++i].c_str());
            else if (w[i] == "echo") echo = true;
            else return "error unknown word " + w[i];
        }
        auto made = std::make_shared<Peer>(relay_, uin, answer, tone, echo);
        {
            std::lock_guard<std::mutex> g(lock_);
            if (peer) gone_.push_back(peer);
            peers_[uin] = made;
        }
        if (peer) peer->Stop();
        made->Start();
        return "ok";
    }
    if (!peer) return "error no voice peer " + w[1];
    if ((cmd == "expect" || cmd == "count") && w.size() >= 3) {
        const int32_t code = CodeByName(w[2]);
        if (code < 0) return "error no user message " + w[2];
        if (cmd == "count") return std::to_string(peer->Count(code));
        int answer = -1, ms = 10000;
        for (size_t i = 3; i < w.size(); ++i) {
            if (w[i].rfind("answer=", 0) == 0) answer = std::atoi(w[i].c_str() + 7);
            else if (w[i] == "within" && i + 1 < w.size()) ms = std::atoi(w[++i].c_str());
            else return "error unknown word " + w[i];
        }
        return peer->Expect(code, answer, std::min(ms, 600000)) ? "ok" : "error no " + w[2] + " at " + w[1];
    }
    if (cmd == "close") {
        peer->CloseAll();
        return "ok";
    }
    if (cmd == "gone") {
        peer->Stop();
        std::lock_guard<std::mutex> g(lock_);
        gone_.push_back(peer);
        peers_.erase(uin);
        return "ok";
    }
    return "error unknown voice command " + cmd;
}
