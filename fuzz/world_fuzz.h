// Shared set-up of the world-model fuzz targets: a working folder of their
// own (the readers open "resbin\..." and script files relative to it) and
// small record tables written into it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/rec_table.h"

namespace worldfuzz {

inline std::filesystem::path& Home() {
    static std::filesystem::path home;
    return home;
}
inline std::filesystem::path& Work() {
    static std::filesystem::path work;
    return work;
}

inline void MakeWork(const char* name) {
    Home() = std::filesystem::current_path();
    Work() = std::filesystem::temp_directory_path() / (std::string("fuzz_") + name + "_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(Work() / "resbin");
    std::filesystem::create_directories(Work() / "res");
    std::filesystem::create_directories(Work() / "avatar/npc");
}

struct InWork {
    InWork() {
        std::filesystem::current_path(Work());
        ClientLog::ResetErrorTexts();
    }
    ~InWork() { std::filesystem::current_path(Home()); }
};

inline void WriteBytes(const char* path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A table of `count` records of `size` bytes made by `fill`.
template <typename Fill>
void WriteTable(const char* path, int size, int count, Fill fill) {
    RecTableHeader h;
    RecTableMakeHeader(&h, size, count);
    std::string out(kRecTableHeaderSize, '\0');
    h.Write(out.data());
    for (int i = 0; i < count; ++i) {
        std::string rec(static_cast<size_t>(size), '\0');
        fill(i, reinterpret_cast<uint8_t*>(rec.data()));
        out += rec;
    }
    WriteBytes(path, out.data(), out.size());
}

// Skills 10001..10010 (levels 1..3, the last three of the mount bar) and
// 11001 level 1, with a few fields set.
inline void WriteSkillTable() {
    WriteTable("resbin/ov_skilldesc.bin", 402, 31, [](int i, uint8_t* r) {
        const int id = i < 30 ? 10001 + i / 3 : 11001;
        const int level = i < 30 ? i % 3 + 1 : 1;
        if (i >= 24 && i < 30) {
            bytes::StoreLe16(r + 2, static_cast<uint16_t>(13001 + (i - 24) / 3));
            r[360] = i >= 27;
        } else {
            bytes::StoreLe16(r + 2, static_cast<uint16_t>(id));
        }
        bytes::StoreLe16(r, static_cast<uint16_t>(level));
        r[39] = 1;
        bytes::StoreLe16(r + 368, static_cast<uint16_t>(100 * level));
        r[380] = 1;
        r[388] = 1;
    });
    WriteTable("resbin/ov_skilllimit.bin", 84, 2, [](int i, uint8_t* r) {
        bytes::StoreLe32(r, static_cast<uint32_t>(10002 + i));
        bytes::StoreLe32(r + 4, 1002);
        r[8] = static_cast<uint8_t>(i + 1);
    });
}

}  // namespace worldfuzz
