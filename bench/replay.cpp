// Replay files and recording: CGameRecorder::ReadFile of a 100 MiB recording
// from the page cache beside a plain read of the same file, and server
// messages through the receive path (as bench_net_receive runs them) with
// and without the recorder taking every frame.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "net/game_recorder.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"
#include "bench/net_loopback.h"

namespace {

class BenchHost : public RecorderHost {
public:
    uint32_t tick = 10000;
    uint32_t GetTick() override { return tick; }
    int GetConfigValue(const char*) override { return 0; }
    std::vector<uint8_t> AccountBytes() override { return std::vector<uint8_t>(4096, 1); }
    std::string AccountName() override { return "4001"; }
    bool ServerNames(std::string&, std::string&, std::string&) override { return false; }
    void ShowSysMsg(const char*) override {}
    void SeedGenerators(uint32_t) override {}
};

BenchHost& Host() {
    static BenchHost host;
    return host;
}

// A recording of about 100 MiB: frames of 64 B to 2 KB bodies with an input
// event every fourth frame, written once to the temporary folder.
const std::string& ReplayPath() {
    static std::string path;
    if (!path.empty()) return path;
    CGameRecorder rec;
    rec.SetHost(&Host());
    rec.SetMode(CGameRecorder::kRecording);
    rec.StartRecording();
    NetLink link(LinkRole::kClient);
    size_t total = 0;
    for (int i = 0; total < (100u << 20); ++i) {
        const int body = 64 + (i * 397) % 1984;
        link.headerLength = kMessageHeaderSize;
        link.bodyLength = body;
        std::memset(link.receiveArea.data(), i & 0xFF, size_t(kMessageHeaderSize + body));
        rec.AddNetEvent(link);
        if (i % 4 == 0) rec.AddInputEvent(4, uint32_t(i), uint32_t(i * 3));
        Host().tick += 7;
        total += size_t(kMessageHeaderSize + body) + 24;
    }
    const std::vector<uint8_t> bytes = rec.Serialize();
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_replay_" + std::to_string(getpid()) + ".wqp";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    std::atexit([] { std::remove(ReplayPath().c_str()); });
    return path;
}

size_t FileBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return size_t(n);
}

void BM_ReadReplayFile(benchmark::State& state) {
    const std::string& path = ReplayPath();
    const size_t size = FileBytes(path);
    CGameRecorder rec;
    rec.SetHost(&Host());
    for (auto _ : state) {
        if (!rec.ReadFile(path)) state.SkipWithError("read");
        benchmark::DoNotOptimize(rec.EventCount());
    }
    state.counters["events"] = double(rec.EventCount());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// The same with a new recorder each time: the events land in memory never
// touched before (the player's first load).
void BM_ReadReplayFileFresh(benchmark::State& state) {
    const std::string& path = ReplayPath();
    const size_t size = FileBytes(path);
    for (auto _ : state) {
        CGameRecorder rec;
        rec.SetHost(&Host());
        if (!rec.ReadFile(path)) state.SkipWithError("read");
        benchmark::DoNotOptimize(rec.EventCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// The parse alone, from the file's bytes in memory.
void BM_ReadReplayBytes(benchmark::State& state) {
    std::string bytes;
    std::FILE* f = std::fopen(ReplayPath().c_str(), "rb");
    if (!f) std::abort();
    bytes.resize(FileBytes(ReplayPath()));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    CGameRecorder rec;
    rec.SetHost(&Host());
    for (auto _ : state) {
        if (!rec.ReadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) state.SkipWithError("read");
        benchmark::DoNotOptimize(rec.EventCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The same bytes with one fread into a buffer: what the disk cache gives.
void BM_PlainRead(benchmark::State& state) {
    const std::string& path = ReplayPath();
    const size_t size = FileBytes(path);
    std::vector<uint8_t> buffer(size);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f || std::fread(buffer.data(), 1, size, f) != size) state.SkipWithError("read");
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// ---- the receive path, as bench_net_receive measures it ----
using bench::Batch;
using bench::kMessageId;
using bench::Link;
using bench::Loopback;

int FramesFor(int bodyBytes) { return bodyBytes >= 8192 ? 16 : bodyBytes >= 1024 ? 96 : 1024; }

enum class Recording { kOff, kReused, kFresh };

// YX_BENCH_RECEIVE_CPU=<n>: the receive loop runs on core n alone, and the
// threads it starts (the recorder storage's pre-fault worker, the staging
// ring's mover) get the process's other cores. Run under taskset with at
// least two cores.
class ReceiveCore {
public:
    ReceiveCore() {
        const char* env = std::getenv("YX_BENCH_RECEIVE_CPU");
        if (!env || !*env) return;
        cpu_ = std::atoi(env);
        cpu_set_t all;
        if (pthread_getaffinity_np(pthread_self(), sizeof all, &all) != 0 || !CPU_ISSET(cpu_, &all)) std::abort();
        others_ = all;
        CPU_CLR(cpu_, &others_);
        if (CPU_COUNT(&others_) == 0) std::abort();  // the worker would share the receive core
    }
    // Threads made between Others and Pin get the other cores.
    void Others() {
        if (cpu_ >= 0) pthread_setaffinity_np(pthread_self(), sizeof others_, &others_);
    }
    void Pin() {
        if (cpu_ < 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu_, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    }

private:
    int cpu_ = -1;
    cpu_set_t others_;
};

int64_t CpuNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Every received frame is also taken by the recorder, as the pump does
// before its dispatch. The recording starts over every 64 batches (untimed)
// so memory stays bounded. kReused: the recorder keeps its storage's memory
// across starts (every recording after the first in a process); kFresh: a
// new recorder each time, so every event lands in memory never touched
// before (a first recording, and the cost of its pages).
void Receive(benchmark::State& state, Recording recording) {
    const int body = int(state.range(0));
    const int frames = FramesFor(body);
    Loopback& l = Link();
    const std::vector<uint8_t> batch = Batch(body, frames);
    static CGameRecorder reused;
    std::unique_ptr<CGameRecorder> fresh;
    static ReceiveCore core;
    auto start = [&]() -> CGameRecorder& {
        CGameRecorder* rec = &reused;
        core.Others();
        if (recording == Recording::kFresh) {
            fresh = std::make_unique<CGameRecorder>();
            rec = fresh.get();
        }
        rec->SetHost(&Host());
        // YX_BENCH_RING=<chunk KiB>x<chunks>: the staging ring's shape (0x0:
        // none, every event stored by the receive thread).
        if (const char* ring = std::getenv("YX_BENCH_RING")) {
            unsigned kib = 0, chunks = 0;
            if (std::sscanf(ring, "%ux%u", &kib, &chunks) == 2) rec->SetStagingForTests(size_t(kib) << 10, chunks);
        }
        rec->SetMode(CGameRecorder::kRecording);
        rec->StartRecording();
        core.Pin();
        return *rec;
    };
    CGameRecorder* rec = &start();
    std::vector<uint8_t> area(kReceiveAreaSize);
    int64_t counted = 0;
    int batches = 0;
    // The CPU time of the recorder's own threads (the storage's pre-fault
    // worker, the staging ring's mover), beside the receive thread's that
    // the benchmark reports: the cost they take over is shown, not hidden.
    const int64_t process0 = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t thread0 = CpuNs(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        if (platform::SendAll(l.server->socket, batch.data(), batch.size(), 2000) != int(batch.size()))
            state.SkipWithError("send");
        for (int got = 0; got < frames;) {
            NetLink& link = *l.client;
            const int r = RecvServerMessage(&link, area.data(), kReceiveAreaSize, 1000, false);
            if (r < 0) {
                state.SkipWithError("receive");
                return;
            }
            if (r == 0) continue;
            if (recording != Recording::kOff) rec->AddNetEvent(link);
            counted += FrameBody(area.data())[0] != 0xFF;
            ++got;
        }
        if (recording != Recording::kOff && ++batches % 64 == 0) {
            state.PauseTiming();
            fresh.reset();
            rec = &start();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(counted);
    const int64_t others =
        (CpuNs(CLOCK_PROCESS_CPUTIME_ID) - process0) - (CpuNs(CLOCK_THREAD_CPUTIME_ID) - thread0);
    state.counters["helper_us"] = double(others) / 1e3 / double(std::max<int64_t>(state.iterations(), 1));
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * body);
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

void BM_Receive(benchmark::State& state) { Receive(state, Recording::kOff); }
void BM_ReceiveRecording(benchmark::State& state) { Receive(state, Recording::kReused); }
void BM_ReceiveRecordingFresh(benchmark::State& state) { Receive(state, Recording::kFresh); }

}  // namespace

BENCHMARK(BM_ReadReplayFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadReplayFileFresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadReplayBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Receive)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_ReceiveRecording)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_ReceiveRecordingFresh)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK_MAIN();
