// The file layer's hot paths: the map and tile loaders open many small files
// from the archives, and every manager looks records up by key.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "core/package.h"
#include "core/rec_table.h"
#include "core/res_table.h"

namespace fs = std::filesystem;

namespace {

// Times two hot paths: opening and reading 1000 small archive entries, and finding records by key
// in a table of 10000. Each benchmark first writes its own input below one temporary folder, which
// is made on the first call here and returned unchanged afterwards. Contents and search keys come
// from fixed seeds, so each run does the same work.
fs::path WorkDir() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("bench_files_" + std::to_string(std::random_device{}()));
        fs::create_directories(d / "resbin");
        return d;
    }();
    return dir;
}

// The method number is part of the file name, so the archives of the two runs stay apart.
std::string MakeArchive(uint32_t method) {
    fs::path p = WorkDir() / ("small_" + std::to_string(method) + ".pak");
    PackageWriter w;
    w.Open(p.string().c_str(), method);
    std::mt19937 rng(1);
    for (int i = 0; i < 1000; ++i) {
        // Entries hold 200 to 1999 bytes, which fits the reader's buffer of 4096. Drawing from
        // only eight letters leaves them easy to compress.
        std::string content(200 + rng() % 1800, '\0');
        for (auto& c : content) c = static_cast<char>('a' + rng() % 8);
        PackageAddFile(&w, "map\\tiles\\t" + std::to_string(i) + ".til", content);
    }
    w.Finish();
    return p.string();
}

void OpenAndRead1000Entries(benchmark::State& state) {
    std::string archive = MakeArchive(static_cast<uint32_t>(state.range(0)));
    FileMgr mgr(std::vector<std::string>{archive});
    std::vector<std::string> names;
    // Upper case and forward slashes, while the entries were stored in lower case with
    // backslashes: each open includes matching the two spellings.
    for (int i = 0; i < 1000; ++i) names.push_back("MAP/TILES/T" + std::to_string(i) + ".TIL");
    std::vector<char> buf(4096);
    for (auto _ : state) {
        for (const std::string& n : names) {
            FileObject* f = mgr.Open(n.c_str(), kFileRead);
            f->Read(buf.data(), f->size);
            f->Close();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(OpenAndRead1000Entries)->Arg(100)->Arg(101)->Unit(benchmark::kMillisecond);

void FindIn10000Records(benchmark::State& state) {
    fs::path p = WorkDir() / "resbin" / "bench.bin";
    {
        RecTableHeader h;
        RecTableMakeHeader(&h, 64, 10000);
        std::string bytes(16, '\0');
        h.Write(bytes.data());
        for (int i = 0; i < 10000; ++i) {
            std::string rec(64, '\0');
            // Keys rise in steps of three, from 0 to 29997.
            bytes::StoreLe32(rec.data(), static_cast<uint32_t>(i * 3));
            bytes += rec;
        }
        FILE* f = std::fopen(p.string().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    fs::path old = fs::current_path();
    // The table is given by bare name and found under resbin of the current directory, hence the
    // switch around the constructor.
    fs::current_path(WorkDir());
    CResTable table("bench.bin");
    fs::current_path(old);
    std::mt19937 rng(2);
    std::vector<int> keys(4096);
    for (auto& k : keys) k = static_cast<int>(rng() % 30000);  // two of three are missing
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Find(keys[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FindIn10000Records);

}  // namespace

BENCHMARK_MAIN();
