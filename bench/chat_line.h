#pragma once
// The GBK chat line the text benchmarks lay out and draw.

#include <string>

namespace bench {

// "[world] name: text" in GBK with a colour code and, every third line, a link.
inline std::string ChatLine(int i) {
    std::string s = "/C0" + std::to_string(1 + i % 9) + "[\xCA\xC0\xBD\xE7]/C00 ";
    s += "\xCD\xE6\xBC\xD2" + std::to_string(i) + ": ";
    if (i % 3 == 0) s += "/<go>\xC0\xB4\xD5\xE2\xC0\xEF/<> ";
    s += "\xBD\xF1\xCC\xEC\xB5\xC4\xCC\xEC\xC6\xF8\xD5\xE6\xBA\xC3 hello " + std::to_string(i * 7);
    return s;
}

}  // namespace bench
