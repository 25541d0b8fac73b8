// The quiz history reader over arbitrary file bytes: a hostile History.txt
// may only fail to load; it never runs out of steps or memory, and only
// strings come back.
#include <cstdint>
#include <string>
#include <vector>

#include "features/events/quiz_history.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string key = QuizAccountKey(42);
    std::vector<std::string> texts;
    const bool ok = ParseQuizHistory(reinterpret_cast<const char*>(data), size, key, texts);
    FUZZ_CHECK(ok || texts.empty());
    // What is written reads back the same.
    if (ok && texts.size() < 64) {
        const std::string again = FormatQuizHistory(key, {{1, texts}});
        std::vector<std::string> back;
        FUZZ_CHECK(ParseQuizHistory(again.data(), again.size(), key, back) && back == texts);
    }
    return 0;
}
