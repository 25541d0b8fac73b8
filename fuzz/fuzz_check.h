#pragma once
// A broken promise of a reader: report where, then stop like a crash.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzBroken(int line) {
    std::fprintf(stderr, "invariant broken at line %d\n", line);
    std::abort();
}
#define FUZZ_CHECK(c) \
    do {              \
        if (!(c)) FuzzBroken(__LINE__); \
    } while (0)
