// Frames arriving in pieces over a loopback connection, for both roles.
// Input: byte 0 picks the role (bit 0) and the piece size (bits 1-7); byte 1
// picks raw bytes (bit 0) or a well-formed frame around the rest (id from byte
// 2, body from byte 4 enciphered under the zero key).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "core/cipher.h"
#include "core/random.h"
#include "fuzz/net_fuzz_common.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"

// One connection for the whole run (a connection per input would run the
// system out of ports); each input starts from a clean link.
static NetLinkPtr g_client, g_server;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string image = FuzzGameCodecImage();
    if (CodecLoadBytes(image.data(), image.size()) != 0) std::abort();
    platform::SocketHandle listener = ListenUrl("tcp://127.0.0.1:0?reuse=1", 1);
    if (listener < 0) std::abort();
    const std::string url = "tcp://127.0.0.1:" + std::to_string(platform::LocalPort(listener));
    if (vnet_connect(&g_client, url.c_str(), 1000) != 0 || vnet_accept(&g_server, listener, nullptr, 1000) < 0) std::abort();
    platform::CloseSocket(listener);
    return 0;
}

static void Reset(NetLink* link) {
    uint8_t sink[4096];
    while (RecvOnce(link->socket, sink, sizeof sink, 0) > 0) {
    }
    link->progress = link->headerLength = link->bodyLength = 0;
    link->inboxStart = link->inboxEnd = 0;
    link->codecVersion = 0;
    std::memset(link->sessionKey, 0, sizeof link->sessionKey);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 60000) return 0;
    const bool toClient = data[0] & 1;
    const size_t piece = 1 + (data[0] >> 1);
    std::vector<uint8_t> stream;
    if (data[1] & 1) {
        stream.assign(data + 2, data + size);
    } else {
        const uint8_t key[16] = {};
        std::vector<uint8_t> body(size - 4 + 17);
        int n = 0;
        RandomGenerator rng(1);
        TeaEncrypt(data + 4, static_cast<int>(size - 4), key, body.data(), &n, rng);
        MessageHeader h;
        h.bodyLength = static_cast<uint16_t>(n);
        h.id = data[2];  // the described ids are all below 256
        stream.resize(16);
        h.WriteNet(stream.data());
        stream.insert(stream.end(), body.begin(), body.begin() + n);
    }
    NetLink* writer = toClient ? g_server.get() : g_client.get();
    NetLink* reader = toClient ? g_client.get() : g_server.get();
    static std::vector<uint8_t> out(kReceiveAreaSize);
    size_t sent = 0;
    while (sent < stream.size()) {
        const size_t n = std::min(piece, stream.size() - sent);
        if (platform::SendAll(writer->socket, stream.data() + sent, n, 1000) != static_cast<int>(n)) std::abort();
        sent += n;
        int r = toClient ? RecvServerMessage(reader, out.data(), kReceiveAreaSize, 0, false)
                         : RecvClientMessage(reader, out.data(), kReceiveAreaSize, 0, false);
        if (r < 0) break;
    }
    Reset(reader);
    Reset(writer);
    return 0;
}
