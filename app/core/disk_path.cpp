/*
 * Maps Windows-style paths onto a disk whose names may differ in letter case. ToSlashPath converts
 * the separators, and ResolveDiskPath returns that form at once if it exists; otherwise it
 * rebuilds the path one component at a time, taking the spelling found on disk.
 */
#include "app/core/disk_path.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string ToSlashPath(const std::string& path) {
    std::string out = path;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        // Bytes 0x81 to 0xFE open a two-byte character, so the pair is skipped as a unit.
        if (b >= 0x81 && b <= 0xFE && i + 1 < out.size()) {
            ++i;  // the trail byte may be 0x5C; it is no separator
        } else if (b == '\\') {
            out[i] = '/';
        }
    }
    return out;
}

namespace {

// Folds only ASCII letters; bytes of two-byte characters must match exactly.
bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string ResolveDiskPath(const std::string& path) {
    std::string slashed = ToSlashPath(path);
    std::error_code ec;
    if (slashed.empty() || fs::exists(fs::path(slashed), ec)) return slashed;
    // Walk the components, matching each against its folder's listing.
    std::string out;
    size_t start = 0;
    if (slashed[0] == '/') {
        out = "/";
        start = 1;
    }
    bool resolving = true;
    // The bound includes size() so that a trailing slash yields one last empty part, which adds
    // nothing and ends the loop.
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos) end = slashed.size();
        std::string part = slashed.substr(start, end - start);
        std::string base = out.empty() ? std::string(".") : out;
        std::string chosen = part;
        if (resolving && !part.empty() && part != "." && part != "..") {
            if (!fs::exists(fs::path(base) / part, ec)) {
                bool found = false;
                // An unreadable folder sets ec, which ends the scan with nothing found.
                for (fs::directory_iterator it(base, ec), stop; !ec && it != stop; it.increment(ec)) {
                    std::string name = it->path().filename().string();
                    if (SameNoCase(name, part)) {
                        chosen = name;
                        found = true;
                        break;
                    }
                }
                // From here on the remaining parts are copied as given, so a file yet to be
                // created still gets its existing folders in their disk spelling.
                if (!found) resolving = false;
            }
        }
        out += chosen;
        if (end < slashed.size()) out += '/';
        start = end + 1;
    }
    return out;
}
