// The fuzz targets of the test tree's replay program, found by name.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzReplayTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv);  // null when the target has none
};

extern const FuzzReplayTarget kFuzzReplayTargets[];
extern const size_t kFuzzReplayTargetCount;
