#pragma once
// The program's display loader recording the calls that go through it, and
// replaying them past the recorder: the hook benchmarks draw through a hook,
// record once, and time the replay of the same calls in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/display_loader.h"
#include "platform/clock.h"
#include "bench/bench_services.h"

namespace bench {

// One display call as the hook made it.
struct Call {
    enum Kind { kSurface, kPivot, kScale, kRotation, kFill, kText, kClip, kClipOn, kPush, kPop } kind = kSurface;
    int a = 0, b = 0, c = 0, d = 0;
    unsigned e = 0, f = 0;
    float x = 0, y = 0;
    std::string text;
    int size = 0, spacing = 0;
};

inline Call Make(Call::Kind kind, int a = 0, int b = 0, int c = 0, int d = 0, unsigned e = 0, unsigned f = 0, float x = 0,
          float y = 0) {
    Call call;
    call.kind = kind;
    call.a = a;
    call.b = b;
    call.c = c;
    call.d = d;
    call.e = e;
    call.f = f;
    call.x = x;
    call.y = y;
    return call;
}

// The program's display loader, recording what goes through it while asked.
class RecordingLoader : public DisplayLoader {
public:
    std::vector<Call>* record = nullptr;

    int DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) override {
        if (record) record->push_back(Make(Call::kSurface, x, y, surface, 0, flags, colour));
        return DisplayLoader::DrawSurface(x, y, surface, flags, colour);
    }
    void SetPivot(float x, float y) override {
        if (record) record->push_back(Make(Call::kPivot, 0, 0, 0, 0, 0, 0, x, y));
        DisplayLoader::SetPivot(x, y);
    }
    void SetScale(float x, float y) override {
        if (record) record->push_back(Make(Call::kScale, 0, 0, 0, 0, 0, 0, x, y));
        DisplayLoader::SetScale(x, y);
    }
    void SetRotation(float degrees) override {
        if (record) record->push_back(Make(Call::kRotation, 0, 0, 0, 0, 0, 0, degrees));
        DisplayLoader::SetRotation(degrees);
    }
    void FillRect(int x, int y, int w, int h, unsigned colour) override {
        if (record) record->push_back(Make(Call::kFill, x, y, w, h, colour));
        DisplayLoader::FillRect(x, y, w, h, colour);
    }
    int DrawTextBox(int x, int y, int w, int h, const char* text, int size, int spacing, unsigned colour,
                    unsigned flags) override {
        if (record) {
            record->push_back(Make(Call::kText, x, y, w, h, colour, flags));
            record->back().text = text ? text : "";
            record->back().size = size;
            record->back().spacing = spacing;
        }
        return DisplayLoader::DrawTextBox(x, y, w, h, text, size, spacing, colour, flags);
    }
    void SetClipRect(int x, int y, int w, int h) override {
        if (record) record->push_back(Make(Call::kClip, x, y, w, h));
        DisplayLoader::SetClipRect(x, y, w, h);
    }
    void EnableClip(bool on) override {
        if (record) record->push_back(Make(Call::kClipOn, on ? 1 : 0));
        DisplayLoader::EnableClip(on);
    }
    void PushClipState() override {
        if (record) record->push_back(Make(Call::kPush));
        DisplayLoader::PushClipState();
    }
    void PopClipState() override {
        if (record) record->push_back(Make(Call::kPop));
        DisplayLoader::PopClipState();
    }

    // The recorded calls again, past the recorder.
    void Replay(const std::vector<Call>& calls) {
        for (const Call& c : calls) switch (c.kind) {
            case Call::kSurface: DisplayLoader::DrawSurface(c.a, c.b, c.c, c.e, c.f); break;
            case Call::kPivot: DisplayLoader::SetPivot(c.x, c.y); break;
            case Call::kScale: DisplayLoader::SetScale(c.x, c.y); break;
            case Call::kRotation: DisplayLoader::SetRotation(c.x); break;
            case Call::kFill: DisplayLoader::FillRect(c.a, c.b, c.c, c.d, c.e); break;
            case Call::kText:
                DisplayLoader::DrawTextBox(c.a, c.b, c.c, c.d, c.text.c_str(), c.size, c.spacing, c.e, c.f);
                break;
            case Call::kClip: DisplayLoader::SetClipRect(c.a, c.b, c.c, c.d); break;
            case Call::kClipOn: DisplayLoader::EnableClip(c.a != 0); break;
            case Call::kPush: DisplayLoader::PushClipState(); break;
            case Call::kPop: DisplayLoader::PopClipState(); break;
            }
    }
};

// Records one pass of draw; false (the error set) when the bench could not
// start (ok false).
template <class Draw>
bool RecordPass(benchmark::State& state, bool ok, RecordingLoader& loader, std::vector<Call>& calls, Draw draw) {
    if (!ok) {
        state.SkipWithError("the game folder with Kestrix.so and the demo content is not built");
        return false;
    }
    loader.record = &calls;
    draw();
    loader.record = nullptr;
    return true;
}

// Each iteration draws through the hook and then replays the recorded calls;
// both are timed apart so their ratio ("ratio": hook over replay) comes from
// the same run.
template <class Draw>
void TimeHookAgainstReplay(benchmark::State& state, RecordingLoader& loader, const std::vector<Call>& calls, Draw draw) {
    uint64_t hookUs = 0, replayUs = 0;
    for (auto _ : state) {
        const uint64_t t0 = platform::NowUs();
        draw();
        const uint64_t t1 = platform::NowUs();
        loader.Replay(calls);
        replayUs += platform::NowUs() - t1;
        hookUs += t1 - t0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["calls"] = static_cast<double>(calls.size());
    state.counters["hook_us"] = static_cast<double>(hookUs) / n;
    state.counters["replay_us"] = static_cast<double>(replayUs) / n;
    state.counters["ratio"] = replayUs ? static_cast<double>(hookUs) / static_cast<double>(replayUs) : 0;
}

}  // namespace bench
