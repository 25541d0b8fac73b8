#pragma once
// Error lines of call sites passed very often, on top of LogError's
// once-per-text rule.
#include <atomic>
#include <cstdint>

// For a LogError site passed very often (every actor, every frame): true on
// its first pass and on the first after the written texts are forgotten,
// false otherwise, at the cost of one compare, before any formatting. Keep
// one per site (a static).
class ErrorSiteMark {
public:
    bool ShouldLog();

private:
    std::atomic<uint32_t> seen_{0};
};
