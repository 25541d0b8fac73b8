// Driver that runs a libFuzzer target without libFuzzer: every file under the
// folders given on the command line is fed to the target, then a fixed number
// of deterministic mutations of them (or of random bytes when there are none).
// The test tree builds each target with this driver and runs it under the
// sanitizers, so every test run exercises the parsers with hostile input.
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
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

static std::vector<uint8_t> Load(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

static void Run(const std::vector<uint8_t>& v) {
    // Copy into an exact-size heap block so reads past the end are caught.
    std::vector<uint8_t> exact(v);
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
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
