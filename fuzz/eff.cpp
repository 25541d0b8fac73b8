// Effect definition texts: read as literals (never run); anything that is
// not a definition of its version gives no layers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "gfx/effect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    PyLiteral value;
    std::string error;
    if (!ReadPyLiteral(StripEffectText(bytes), value, error)) return 0;
    EffectDef* def = GetEffectDef("fuzz", nullptr, false);
    for (int header = 5; header <= 9; ++header) {
        if (!def->Parse(value, header, false, false, error)) {
            FUZZ_CHECK(def->layers.empty());
            continue;
        }
        for (const auto& layer : def->layers) {
            FUZZ_CHECK(!layer->keyframes.empty());
            EffectLayerState s;
            for (int t : {-1, 0, layer->startTime, (layer->startTime + layer->endTime) / 2, layer->endTime + 1})
                layer->Evaluate(s, t);
        }
    }
    def->Release();
    return 0;
}
