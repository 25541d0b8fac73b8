// Arbitrary bytes as the framework's profile file: parsed directly, then as
// an ini on disk through the redirect and module-path rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/component_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    ProfileText p;
    p.Parse(text);
    for (const char* section : {"Redirect", "361", "DefaultValue", ""})
        for (const char* key : {"Path", "DLL", "NotUseDefaultDllPath", "DllPath", ""}) p.Get(section, key, "x", 16);
    FILE* f = std::fopen("component_fuzz.ini", "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    char out[260];
    ComponentLoader::FollowRedirect("component_fuzz.ini", out, sizeof out);
    ComponentLoader::ResolveModulePath(out, out, sizeof out);
    char small[8];
    ComponentLoader::ResolveModulePath("component_fuzz.ini", small, sizeof small);
    return 0;
}
