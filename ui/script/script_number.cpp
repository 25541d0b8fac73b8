/*
 * Converts script numbers to 32-bit integers, floats and text, and text back to numbers, testing
 * the range before a cast that C++ would leave undefined.
 */
#include "ui/script/script_number.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int32_t TruncToInt32(double value) {
    return static_cast<int32_t>(TruncToUint32(value));
}

uint32_t TruncToUint32(double value) {
    // 2^63: the first double the 64-bit conversion cannot hold.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit) return 0;
    // 4294967301.7 becomes 4294967301 and then 5, its low 32 bits; -1.5 becomes -1 and then
    // 4294967295.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

float ToFloatSaturated(double value) {
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    // NaN fails both comparisons above and stays NaN.
    return static_cast<float>(value);
}

bool ScriptTextToNumber(const std::string& text, double& out) {
    const char* s = text.c_str();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s) return false;
    // For "5x" both parsers stop at the x, so the test for leftover text refuses it.
    if (*end == 'x' || *end == 'X') v = static_cast<double>(std::strtoul(s, &end, 16));
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    // An embedded zero byte ends the C text early: that is no number either.
    if (*end || static_cast<size_t>(end - s) != text.size()) return false;
    out = v;
    return true;
}

std::string ScriptNumberText(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", value);
    return buf;
}
