#pragma once
// The receive path's fixture, shared by bench_net_receive and bench_replay: a
// loopback link pair and batches of enciphered frames of one body size.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "core/random.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"

namespace bench {

// The verification image (server message 51): a u16 count and that many bytes,
// so one description covers every body size.
constexpr int kMessageId = 51;

struct Loopback {
    platform::SocketHandle listener = -1;
    NetLinkPtr client, server;
    Loopback() {
        const char* env = std::getenv("YX_GAME_DIR");
        std::string path = std::string(env && *env ? env : YX_BENCH_GAME_DIR) + "/resbin/ov_cs.bin";
        if (CodecLoad(path) != 0) {
            std::fprintf(stderr, "cannot load %s\n", path.c_str());
            std::abort();
        }
        listener = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
        std::string url = "tcp://127.0.0.1:" + std::to_string(platform::LocalPort(listener));
        if (vnet_connect(&client, url.c_str(), 2000) != 0 || vnet_accept(&server, listener, nullptr, 2000) < 0) std::abort();
    }
};

inline Loopback& Link() {
    static Loopback l;
    return l;
}

// A batch of identical enciphered frames whose bodies encode to bodyBytes.
inline std::vector<uint8_t> Batch(int bodyBytes, int frames) {
    std::vector<uint8_t> rec(2 + 8192), wire(8300);
    const int n = bodyBytes - 2;
    bytes::StoreLe16(rec.data(), static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) rec[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const int e = EncodeServerMessage(kMessageId, wire.data(), static_cast<int>(wire.size()), rec.data(), static_cast<int>(rec.size()), 0);
    if (e != bodyBytes) std::abort();
    std::vector<uint8_t> frame(16 + static_cast<size_t>(e) + 17);
    int len = 0;
    RandomGenerator rng(5);
    TeaEncrypt(wire.data(), e, Link().client->sessionKey, frame.data() + 16, &len, rng);
    MessageHeader h;
    h.bodyLength = static_cast<uint16_t>(len);
    h.id = kMessageId;
    h.WriteNet(frame.data());
    frame.resize(16 + static_cast<size_t>(len));
    std::vector<uint8_t> batch;
    for (int i = 0; i < frames; ++i) batch.insert(batch.end(), frame.begin(), frame.end());
    return batch;
}

}  // namespace bench
