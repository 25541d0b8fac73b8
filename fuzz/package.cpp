// Arbitrary bytes as a package archive: the file manager opens it, and every
// entry it accepts is opened and read to the end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/file_mgr.h"
#include "core/log.h"

// Each input replaces the one file at this path and gets a fresh FileMgr; the random number in the
// name keeps parallel fuzz processes off each other's file.
static std::string g_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = (std::filesystem::temp_directory_path() / ("fuzz_package_" + std::to_string(std::random_device{}()) + ".pak")).string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // "wb" truncates, so no tail of a longer earlier input remains; an empty input still leaves an
    // empty archive to open.
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    ClientLog::ResetErrorTexts();
    FileMgr mgr(std::vector<std::string>{g_path});
    std::vector<std::string> keys;
    // Keys are copied out first, so no entry is opened while the enumeration is running.
    mgr.ForEachEntry([&](const std::string& k, uint32_t) { keys.push_back(k); });
    std::vector<char> buf;
    for (const std::string& k : keys) {
        FileObject* o = mgr.Open(k.c_str(), kFileRead);
        if (!o) continue;
        buf.resize(static_cast<size_t>(o->size));
        if (o->size) o->Read(buf.data(), o->size);
        // At the end, one more byte is asked for to exercise reading past the entry; its result is
        // ignored.
        o->Seek(0, kSeekEnd);
        char c;
        o->Read(&c, 1);
        o->Close();
    }
    return 0;
}
