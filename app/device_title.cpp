#include "app/device_title.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/text_util.h"

int32_t GetFileVersionNumber(const char* path) {
    if (!path || !*path) return -1;
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    static const char kMark[] = "YXFILEVERSION=";
    const size_t markLen = sizeof kMark - 1;
    // Scan in blocks, keeping a tail so a mark across two blocks is found.
    std::string window;
    char block[65536];
    while (in) {
        in.read(block, sizeof block);
        window.append(block, size_t(in.gcount()));
        const size_t at = window.find(kMark, 0, markLen);
        if (at != std::string::npos) {
            // The digits may still be in the next block.
            if (window.size() - at < markLen + 32 && in) continue;
            unsigned v[4] = {};
            const std::string text = window.substr(at + markLen, 32);
            if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) != 4) return -1;
            // Each part is a 16-bit half of the two version words.
            for (unsigned& p : v) p &= 0xFFFF;
            return int32_t(v[0] * 10000000u + v[1] * 100000u + v[2] * 100u + v[3]);
        }
        if (window.size() > markLen) window.erase(0, window.size() - markLen);
    }
    return -1;
}

void BuildVersionTitle(char* out, int size, const char* path) {
    if (!out || size <= 0) return;
    const int32_t number = GetFileVersionNumber(path);
    const int major = number / 10000000;
    const int minor = number % 10000000 / 100000;
    SafeSprintf(out, size, "YxStarwick%d.%s%d", major, minor < 10 ? "0" : "", minor);
}

void BuildDeviceTitle(char* out, int size, const char* realver, uint32_t version, const char* exePath) {
    if (!out || size <= 0) return;
    if (realver && *realver) {
        SafeSprintf(out, size, "YxStarwick之Tidewyrm(%s)    客户端版本号:%d.%d.%d.%d", realver, int(version >> 24),
                    int((version >> 16) & 255), int((version >> 8) & 255), int(version & 255));
    } else {
        BuildVersionTitle(out, size, exePath);
    }
}
