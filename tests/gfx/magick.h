#pragma once
// ImageMagick at test time: fixtures are made and results checked by
// running convert and identify, never committed as binary files.
#include <cstdlib>
#include <string>

namespace gfxtest {

inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
inline bool Convert(const std::string& args) { return Run("convert " + args); }

// The output of a command (first line trimmed), empty on failure.
inline std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace gfxtest
