// The rack shop: merging a whole catalogue of 320 rows of 100 goods (63
// messages of up to 512 entries; budget 2 ms), and the goods lookups the
// 27 visible mall slots (a page of 12, 5 hot goods, a cart of 10) make each
// frame through FindRackGoods(-1, id) (budget 20 us a frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/byte_reader.h"
#include "features/mall/rack_shop.h"

namespace {

constexpr int kRows = 320, kGoodsPerRow = 100, kPerMessage = 512, kEntry = 98;

std::vector<std::vector<uint8_t>> CatalogueMessages(int32_t version) {
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> m;
    int n = 0;
    auto flush = [&] {
        if (n == 0) return;
        bytes::StoreLe16(m.data() + 5, static_cast<uint16_t>(n));
        out.push_back(std::move(m));
        m.clear();
        n = 0;
    };
    for (int row = 0; row < kRows; ++row)
        for (int g = 0; g < kGoodsPerRow; ++g) {
            if (n == 0) {
                m.assign(7, 0);
                m[0] = 1;
                bytes::StoreLe32(m.data() + 1, static_cast<uint32_t>(version));
            }
            uint8_t e[kEntry] = {};
            bytes::StoreLe32(e, static_cast<uint32_t>(row));
            bytes::StoreLe32(e + 23, static_cast<uint32_t>(10000 + row * kGoodsPerRow + g));
            bytes::StoreLe16(e + 27, 10);
            e[31] = static_cast<uint8_t>(g % 6);
            m.insert(m.end(), e, e + kEntry);
            if (++n == kPerMessage) flush();
        }
    flush();
    return out;
}

void BM_MergeCatalogue(benchmark::State& state) {
    mall::RackShop shop;
    int32_t version = 1;
    std::vector<std::vector<uint8_t>> messages = CatalogueMessages(version);
    for (auto _ : state) {
        state.PauseTiming();
        // A new version each round, so every row is emptied and filled again.
        ++version;
        for (auto& m : messages) bytes::StoreLe32(m.data() + 1, static_cast<uint32_t>(version));
        state.ResumeTiming();
        for (const auto& m : messages) shop.OnRackCatalogue(m.data(), static_cast<int>(m.size()));
        benchmark::DoNotOptimize(shop.FindRackGoods(-1, 10000));  // the index is rebuilt once after a merge
    }
    state.counters["goods"] = kRows * kGoodsPerRow;
}
BENCHMARK(BM_MergeCatalogue)->Unit(benchmark::kMillisecond);

void BM_VisibleSlotLookups(benchmark::State& state) {
    mall::RackShop shop;
    for (const auto& m : CatalogueMessages(1)) shop.OnRackCatalogue(m.data(), static_cast<int>(m.size()));
    int32_t ids[27];
    for (int i = 0; i < 27; ++i) ids[i] = 10000 + (i * 1187) % (kRows * kGoodsPerRow);
    int found = 0;
    for (auto _ : state) {
        for (int32_t id : ids) found += shop.FindRackGoods(-1, id) != nullptr;
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_VisibleSlotLookups)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
