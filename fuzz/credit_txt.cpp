// Arbitrary bytes as resbin/credit.txt: settings, lines, a roll to its end
// and every line drawn (as text, never as a format).
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/world_fuzz.h"
#include "tests/gfx/fake_display.h"
#include "world/effect/credit_scroller.h"

namespace {
class FormattingDisplay : public gfxtest::FakeDisplay {
public:
    void DrawTextFormat(int, int, int, unsigned, const char* format, ...) override {
        char out[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(out, sizeof out, format, args);
        va_end(args);
        sum += out[0];
    }
    int sum = 0;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("credit_txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork in;
    worldfuzz::WriteBytes("resbin/credit.txt", data, size);
    CreditScroller c;
    c.Load("resbin/credit.txt");
    FormattingDisplay display;
    c.Start(270, 600);
    // A bounded roll: fast enough for any speed, as a real frame loop would run.
    for (int frame = 0; frame < 400 && !c.finished; ++frame) {
        c.Draw(&display);
        c.Tick(250);
    }
    return display.sum == 0x7FFFFFFF;
}
