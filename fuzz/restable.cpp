// Arbitrary bytes as resbin/t.bin, loaded as a table, a slot file and into a
// fixed array, then searched.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/rec_table.h"
#include "core/res_table.h"

static int g_sink;
static std::filesystem::path g_home;
static std::filesystem::path g_work;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_home = std::filesystem::current_path();
    g_work = std::filesystem::temp_directory_path() / ("fuzz_restable_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(g_work / "resbin");
    return 0;
}

// The loaders read "resbin\<name>" from the working folder; the fuzzer's own
// paths are relative to where it started.
struct InWork {
    InWork() { std::filesystem::current_path(g_work); }
    ~InWork() { std::filesystem::current_path(g_home); }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InWork in;
    std::FILE* f = std::fopen("resbin/t.bin", "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    ClientLog::ResetErrorTexts();
    CResTable t("t.bin");
    int sum = 0;
    for (int i = -1; i <= t.count && i < 64; ++i)
        if (const void* r = t.GetAt(i)) sum += *static_cast<const uint8_t*>(r);
    for (int key : {0, 1, -1, 100, 0x7FFFFFFF, -0x7FFFFFFF - 1})
        if (const void* r = t.Find(key)) sum += *static_cast<const uint8_t*>(r);
    CResChunkFile c("t.bin", 2);
    if (const void* r = c.Find(1)) sum += *static_cast<const uint8_t*>(r);
    std::vector<uint8_t> slots(256);
    RecTableLoadInto("resbin/t.bin", slots.data(), static_cast<int>(slots.size()), 16);
    g_sink = g_sink + sum;
    return 0;
}
