// Driver that runs libFuzzer targets without libFuzzer: `fuzz_replay <target>
// <seed files or folders>...` feeds every seed to the named target, then a
// fixed number of deterministic mutations of them (or of random bytes when
// there are none). The test tree links every target into this one program and
// runs it under the sanitizers, so every test run exercises the parsers with
// hostile input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/replay_targets.h"

namespace fs = std::filesystem;

static std::vector<uint8_t> Load(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

static const FuzzReplayTarget* g_target = nullptr;

static void Run(const std::vector<uint8_t>& v) {
    // Copy into an exact-size heap block so reads past the end are caught.
    std::vector<uint8_t> exact(v);
    g_target->testOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

static const FuzzReplayTarget* FindTarget(const char* name) {
    for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
        if (std::string_view(kFuzzReplayTargets[i].name) == name) return &kFuzzReplayTargets[i];
    return nullptr;
}

int main(int argc, char** argv) {
    g_target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (!g_target) {
        std::fprintf(stderr, "usage: %s <target> [seed file or folder]...\ntargets:", argv[0]);
        for (size_t i = 0; i < kFuzzReplayTargetCount; ++i) std::fprintf(stderr, " %s", kFuzzReplayTargets[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The target sees the command line libFuzzer would give it: the program,
    // then the seeds.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    if (g_target->initialize) g_target->initialize(&argc, &argv);
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        fs::path p(argv[i]);
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) {
            seeds.push_back(Load(p));
        } else if (fs::is_directory(p, ec)) {
            std::vector<fs::path> files;
            for (auto& e : fs::recursive_directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (auto& f : files) seeds.push_back(Load(f));
        }
    }
    for (auto& s : seeds) Run(s);

    const char* env = std::getenv("YX_FUZZ_RUNS");
    long runs = env ? std::atol(env) : 3000;
    std::mt19937 rng(12345);
    for (long r = 0; r < runs; ++r) {
        std::vector<uint8_t> v;
        if (!seeds.empty()) v = seeds[rng() % seeds.size()];
        if (v.empty() || rng() % 8 == 0) {
            v.resize(rng() % 512);
            for (auto& b : v) b = static_cast<uint8_t>(rng());
        }
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits && !v.empty(); ++e) {
            size_t at = rng() % v.size();
            switch (rng() % 5) {
                case 0: v[at] = static_cast<uint8_t>(rng()); break;
                case 1: v[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
                case 2: v.resize(at); break;
                case 3: v.insert(v.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
                case 4: {
                    static const uint8_t kMagic[] = {0x00, 0x7F, 0x80, 0xFF};
                    v[at] = kMagic[rng() % 4];
                    break;
                }
            }
        }
        Run(v);
    }
    std::printf("%zu seeds, %ld mutations: clean\n", seeds.size(), runs);
    return 0;
}
