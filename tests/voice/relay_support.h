#pragma once
// Helpers of the suites that run the real voice components over a relay in
// the test: the network callback that records every event, and the
// VoiceNetInit block of a player.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "voice/voice_blocks.h"
#include "voice/voice_components.h"

namespace voicetest {

struct NetEvent {
    int32_t channel = 0, event = -1, w = 0, l = 0;
    std::vector<uint8_t> data;  // event -1: OnRecvData
};

// The session's side of the network component: every callback recorded.
class RecordingCallback final : public VoiceNetCallback, public VoiceMediaSink {
public:
    int32_t OnChannelMessage(int32_t channel, int32_t event, int32_t w, int32_t l) override {
        Push({channel, event, w, l, {}});
        return 0;
    }
    int32_t OnRecvData(int32_t channel, const uint8_t* data, int32_t length) override {
        Push({channel, -1, 0, 0, std::vector<uint8_t>(data, data + length)});
        return 0;
    }
    void OnMedia(int32_t channel, const uint8_t* data, int32_t length) override {
        Push({channel, -2, 0, 0, std::vector<uint8_t>(data, data + length)});
    }
    void OnMediaLost(int32_t channel) override { Push({channel, -3, 0, 0, {}}); }

    // Waits up to 5 s for an event (-1 data, -2 media, -3 media lost) and returns it.
    bool Wait(int32_t event, NetEvent* out = nullptr, int ms = 5000) {
        std::unique_lock<std::mutex> g(lock_);
        const bool ok = cv_.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (const NetEvent& e : events_)
                if (e.event == event) return true;
            return false;
        });
        if (!ok) return false;
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (it->event != event) continue;
            if (out) *out = *it;
            events_.erase(it);
            break;
        }
        return true;
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(lock_);
        return events_.size();
    }

private:
    void Push(NetEvent e) {
        std::lock_guard<std::mutex> g(lock_);
        events_.push_back(std::move(e));
        cv_.notify_all();
    }
    std::mutex lock_;
    std::condition_variable cv_;
    std::vector<NetEvent> events_;
};

inline std::vector<uint8_t> Block(int32_t uin, const std::string& key, uint16_t relayPort, const std::string& relay = "127.0.0.1",
                           const ProxyConfig* proxy = nullptr) {
    VoiceNetInitValues v;
    v.uin = uin;
    v.localIp = "127.0.0.1";
    v.relay = relay;
    v.relayPort = relayPort;
    v.key.assign(key.begin(), key.end());
    v.sig = {'s', 'i', 'g'};
    if (proxy) SetVoiceProxy(v, *proxy);
    return BuildVoiceNetInit(v);
}

}  // namespace voicetest
