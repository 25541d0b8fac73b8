#include "core/disk_path.h"

#include <filesystem>
#include <system_error>

#include "platform/fs.h"

std::string ToSlashPath(const std::string& path) {
    std::string out = path;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        if (b >= 0x81 && b <= 0xFE && i + 1 < out.size()) {
            ++i;  // the trail byte may be 0x5C; it is no separator
        } else if (b == '\\') {
            out[i] = '/';
        }
    }
    return out;
}

std::string ResolveDiskPath(const std::string& path) {
    std::string slashed = ToSlashPath(path);
    // The platform's resolver takes every 0x5C for a separator; a name whose
    // GBK character ends in 0x5C is found when it is spelled exactly.
    std::error_code ec;
    if (slashed.find('\\') != std::string::npos && std::filesystem::exists(slashed, ec))
        return slashed;
    return platform::ResolvePath(slashed);
}
