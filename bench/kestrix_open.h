#pragma once
// Opens the built game folder's Kestrix.so headless for the drawing
// benchmarks: the library, its display, initialised for screen type 1.
#include <cstdio>
#include <filesystem>

#include "display/include/display.h"
#include "platform/dynlib.h"

namespace bench {

// Null (with the reason on stderr) when the library or its display cannot start.
inline IDisplay* OpenKestrix(platform::DynamicLibrary& library, const std::filesystem::path& game) {
    std::filesystem::current_path(game);  // the library reads its fonts from the working folder
    if (!library.Open((game / "Kestrix.so").string())) {
        std::fprintf(stderr, "cannot load Kestrix.so: %s\n", library.Error().c_str());
        return nullptr;
    }
    auto create = library.Function<IDisplay* (*)()>("CreateKestrix");
    IDisplay* raw = create ? create() : nullptr;
    return raw && raw->InitWindowed(nullptr, 1) == 0 ? raw : nullptr;
}

}  // namespace bench
