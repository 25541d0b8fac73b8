/*
 * Builds the window title from a given version word or, when there is no realver, from the version
 * mark in the program file, which is packed into one decimal number and split again.
 */
#include "app/device_title.h"


#include "core/file_util.h"
#include "core/text_util.h"

int32_t GetFileVersionNumber(const char* path) {
    uint32_t most = 0, least = 0;
    if (!ReadFileVersionWords(path, &most, &least)) return -1;
    return int32_t((most >> 16) * 10000000u + (most & 0xFFFF) * 100000u + (least >> 16) * 100u + (least & 0xFFFF));
}

void BuildVersionTitle(char* out, int size, const char* path) {
    if (!out || size <= 0) return;
    const int32_t number = GetFileVersionNumber(path);
    const int major = number / 10000000;
    const int minor = number % 10000000 / 100000;
    // Version 1.2 prints as 1.02. A file without a mark gives -1, and both divisions truncate that
    // to 0, so the title ends in 0.00.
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
