// StateIconBar::Update over the 240 slots of a state table with 40 states
// running (the steady frame: nothing comes or goes), and the decode of a
// 2048-byte item-link attachment with the rewrite of its line's tokens.
// Budgets: 10 us a frame for the bar, 20 us a line for the links.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "core/byte_reader.h"
#include "world/chat/chat_link_store.h"
#include "world/player/state_icons.h"

static void BM_StateIconBarUpdate(benchmark::State& state) {
    if (!EnterBenchGameFolder({"resbin/ov_exceptdesc.bin"})) {
        state.SkipWithError("the game folder with ov_exceptdesc.bin is not built");
        return;
    }
    CRPGStateTable table;
    for (int i = 0; i < stateicons::kStates; i += 6) {
        RPGStateSlot* s = table.GetSlot(i);
        s->kind = (i / 6) % 3 == 0 ? stateicons::kBuff : (i / 6) % 3 == 1 ? stateicons::kDebuff : stateicons::kEnhance;
        s->level = 1;
        s->duration = 600000;
    }
    StateIconBar bar;
    bar.Update(table, 2);
    for (auto _ : state) {
        bar.Update(table, 2);
        benchmark::DoNotOptimize(bar.iconCount());
    }
}
BENCHMARK(BM_StateIconBarUpdate);

// Nine equipment entries and two pets fill 2048 bytes exactly:
// 9 + 9 x 193 + 2 x 151.
static void BM_ChatLinkDecode(benchmark::State& state) {
    std::string bytes;
    auto put32 = [&](uint32_t v) {
        char b[4];
        bytes::StoreLe32(reinterpret_cast<uint8_t*>(b), v);
        bytes.append(b, 4);
    };
    const int entries = 11;
    put32(0);
    put32(ChatLinkStore::kMagic);
    bytes.push_back(static_cast<char>(entries));
    std::string text;
    for (int i = 0; i < entries; ++i) {
        const bool pet = i >= 9;
        put32(pet ? 3385 : 1001);
        put32(pet ? 7 : 1);
        bytes.push_back(static_cast<char>(pet ? ChatLinkStore::kTypePet : ChatLinkStore::kTypeEquipment));
        put32(static_cast<uint32_t>(i));
        bytes.append(static_cast<size_t>(ChatLinkStore::AttribBytes(pet ? ChatLinkStore::kTypePet : ChatLinkStore::kTypeEquipment)), '\x11');
        text += "/[41," + std::to_string(i) + "] 看这件装备 ";
    }
    bytes::StoreLe32(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    const std::vector<uint8_t> attachment(bytes.begin(), bytes.end());
    ChatLinkStore store;
    for (auto _ : state) {
        std::string shown = store.DecodeLinks(text, attachment.data(), static_cast<int>(attachment.size()));
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["bytes"] = static_cast<double>(attachment.size());
}
BENCHMARK(BM_ChatLinkDecode);

BENCHMARK_MAIN();
