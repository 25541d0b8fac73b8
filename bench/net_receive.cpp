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
#include "bench/net_loopback.h"

namespace {

using bench::Batch;
using bench::kMessageId;
using bench::Link;
using bench::Loopback;

// What the pump does with a message: find its handler by id and count it.
int g_counts[256];
// Reading the body's first byte makes the handler touch the decoded message. The record Batch
// encodes starts with the low byte of its count, 62 for a 64-byte body and 0xFE for 1024 and 8192,
// so the test against 0xFF passes for these sizes.
void CountHandler(const uint8_t* body) { g_counts[kMessageId] += body[0] != 0xFF; }
using Handler = void (*)(const uint8_t*);
Handler g_dispatch[256];

// One thread sends a whole batch before it receives any of it, so the batch must fit in what the
// connection can buffer. The counts keep the bodies at 64 KB, 96 KB and 128 KB for the three
// sizes.
int FramesFor(int bodyBytes) { return bodyBytes >= 8192 ? 16 : bodyBytes >= 1024 ? 96 : 1024; }

void BM_RecvServerMessage(benchmark::State& state) {
    const int body = static_cast<int>(state.range(0));
    const int frames = FramesFor(body);
    // Link() must come before Batch here: its first call loads the message descriptions that Batch
    // encodes with.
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
            // Zero means no message was delivered, so it is retried without counting towards the
            // batch.
            if (r == 0) continue;
            const uint16_t id = bytes::LoadLe16(area.data() + 4);
            // The mask keeps the index inside the 256 entries, and an id with no handler is
            // skipped but still counted as received.
            if (Handler h = g_dispatch[id & 0xFF]) h(FrameBody(area.data()));
            ++got;
        }
    }
    // Only body bytes count, not headers or cipher padding, which keeps the rate comparable with
    // BM_Memcpy.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frames * body);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

void BM_DecipherOnly(benchmark::State& state) {
    const int body = static_cast<int>(state.range(0));
    const std::vector<uint8_t> one = Batch(body, 1);
    std::vector<uint8_t> out(body + 16);
    const uint8_t* key = Link().client->sessionKey;
    for (auto _ : state) {
        // Passed by address, so the capacity is set afresh for each call.
        int room = static_cast<int>(out.size());
        // The cipher text starts after the 16-byte clear header.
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
        // Copies body by body, as the receive path handles frames, rather than in one block.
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
