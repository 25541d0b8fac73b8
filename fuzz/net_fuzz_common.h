#pragma once
// The game's own description image, built by the content build, as the base
// the wire-layer targets mutate or decode with.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fs.h"

inline std::string FuzzGameCodecPath() {
    const char* env = std::getenv("YX_GAME_DIR");
    std::string dir = env && *env ? env : YX_FUZZ_GAME_DIR;
    return dir + "/resbin/ov_cs.bin";
}

inline std::string FuzzGameCodecImage() {
    std::string bytes;
    if (!platform::ReadWholeFile(FuzzGameCodecPath(), &bytes) || bytes.empty()) {
        std::fprintf(stderr, "fuzz: %s is missing (build game_protocol first)\n", FuzzGameCodecPath().c_str());
        std::abort();
    }
    return bytes;
}
