// Server messages through the client's receive path over a loopback
// connection: RecvServerMessage (gather the frame, TEA-16 chained decipher,
// decode by the message description) and a counting dispatch, for bodies of
// 64 B, 1 KB and 8 KB; beside a plain memcpy of the same body bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "core/random.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"

namespace {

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

Loopback& Link() {
    static Loopback l;
    return l;
}

// A batch of identical enciphered frames whose bodies encode to bodyBytes.
std::vector<uint8_t> Batch(int bodyBytes, int frames) {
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

// What the pump does with a message: find its handler by id and count it.
int g_counts[256];
void CountHandler(const uint8_t* body) { g_counts[kMessageId] += body[0] != 0xFF; }
using Handler = void (*)(const uint8_t*);
Handler g_dispatch[256];

int FramesFor(int bodyBytes) { return bodyBytes >= 8192 ? 16 : bodyBytes >= 1024 ? 96 : 1024; }

void BM_RecvServerMessage(benchmark::State& state) {
    const int body = static_cast<int>(state.range(0));
    const int frames = FramesFor(body);
    Loopback& l = Link();
    g_dispatch[kMessageId] = CountHandler;
    const std::vector<uint8_t> batch = Batch(body, frames);
    std::vector<uint8_t> area(kReceiveAreaSize);
    for (auto _ : state) {
        if (platform::SendAll(l.server->socket, batch.data(), batch.size(), 2000) != static_cast<int>(batch.size())) state.SkipWithError("send");
        for (int got = 0; got < frames;) {
            int r = RecvServerMessage(l.client.get(), area.data(), kReceiveAreaSize, 1000, false);
            if (r < 0) {
                state.SkipWithError("receive");
                return;
            }
            if (r == 0) continue;
            const uint16_t id = bytes::LoadLe16(area.data() + 4);
            if (Handler h = g_dispatch[id & 0xFF]) h(FrameBody(area.data()));
            ++got;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frames * body);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

void BM_DecipherOnly(benchmark::State& state) {
    const int body = static_cast<int>(state.range(0));
    const std::vector<uint8_t> one = Batch(body, 1);
    std::vector<uint8_t> out(body + 16);
    const uint8_t* key = Link().client->sessionKey;
    for (auto _ : state) {
        int room = static_cast<int>(out.size());
        TeaDecrypt(one.data() + 16, static_cast<int>(one.size()) - 16, key, out.data(), &room);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body);
}

void BM_Memcpy(benchmark::State& state) {
    const int body = static_cast<int>(state.range(0));
    const int frames = FramesFor(body);
    std::vector<uint8_t> src(static_cast<size_t>(body) * frames, 7), dst(src.size());
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) std::memcpy(dst.data() + static_cast<size_t>(i) * body, src.data() + static_cast<size_t>(i) * body, static_cast<size_t>(body));
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frames * body);
}

}  // namespace

BENCHMARK(BM_RecvServerMessage)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_DecipherOnly)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK_MAIN();
