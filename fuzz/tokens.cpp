// Arbitrary text read as lines, then each line as number and text tokens and
// as one expression.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int pos = 0;
    char line[128];
    int lines = 0;
    while (ReadTextLine(text.data(), &pos, static_cast<int>(text.size()), line, 127) == 0 && lines++ < 10000) {
        int p = 0;
        for (int i = 0; i < 64 && line[p]; ++i) {
            if (i % 2)
                ReadTextToken(line, &p);
            else
                ReadNumberToken(line, &p);
        }
        EvaluateExpression(line);
    }
    // The whole input as one token text, terminators and all.
    std::string c = text.c_str();
    EvaluateExpression(c.c_str());
    int p = 0;
    while (c[static_cast<size_t>(p)] && p < static_cast<int>(c.size())) {
        int before = p;
        ReadTextToken(c.c_str(), &p);
        if (p == before) break;
    }
    return 0;
}
