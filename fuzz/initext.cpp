// INI-like resource texts: sections, keys, tokens and numbers over any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/ini_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniText ini;
    // The view carries its length, so zero bytes inside the input are kept and no terminator is
    // needed.
    ini.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string name = size > 2 ? std::string(reinterpret_cast<const char*>(data), 2) : "s";
    // Three lookups use the input's name, the first with a different last flag; the fourth passes
    // a null name.
    for (int i = 0; i < 4; ++i) {
        auto section = ini.GetSection(i == 3 ? nullptr : name.c_str(), '[', ']', i == 0);
        if (!section) continue;
        section->GetInt("TimeSpan", true);
        section->GetString(name.c_str(), false);
        // The cap of 64 bounds the loop.
        for (int k = 0; k < 64 && section->GetNumber(k == 0) != IniText::kNoNumber; ++k) {
        }
    }
    for (int k = 0; k < 64 && ini.GetToken(k == 0); ++k) {
    }
    return 0;
}
