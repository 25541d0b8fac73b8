// How many UI event statements the script host runs per second: each event
// reaches the UI as a short text such as a widget handler call with a few
// arguments, compiled and run by DoString.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "ui/script/script_host.h"

namespace {

const char* kUiScript =
    "UI = {children = {gameui = {children = {chat = {lines = 0}}}}}\n"
    "function gameui_OnEvent(widget, event, arg1, arg2)\n"
    "  local chat = UI.children.gameui.children.chat\n"
    "  if event == 1203 then chat.lines = chat.lines + 1 chat.last = arg2 end\n"
    "  return 0\n"
    "end\n";

void BM_DoStringUiEvent(benchmark::State& state) {
    ScriptHost host;
    host.DoString(kUiScript);
    char text[256];
    int n = 0;
    for (auto _ : state) {
        // Each event text differs, as the arguments do in the game.
        std::snprintf(text, sizeof text, "gameui_OnEvent(\"UI.children.gameui.children.chat\", 1203, %d, \"line %d\")",
                      n, n);
        ++n;
        benchmark::DoNotOptimize(host.DoString(text));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DoStringUiEvent);

void BM_DoStringSameText(benchmark::State& state) {
    ScriptHost host;
    host.DoString(kUiScript);
    const char* text = "gameui_OnEvent(\"UI.children.gameui.children.chat\", 1203, 1, \"hello\")";
    for (auto _ : state) benchmark::DoNotOptimize(host.DoString(text));
    state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DoStringSameText);

}  // namespace

BENCHMARK_MAIN();
