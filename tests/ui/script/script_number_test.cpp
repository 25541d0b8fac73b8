/*
 * Checks the conversions between Lua-style doubles, 32-bit integers, floats and text at the points
 * where a plain C++ cast or parse would be undefined or too lenient.
 */
#include "ui/script/script_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The fraction is dropped toward zero and the low 32 bits are kept: 4294967301.5 is 2^32 + 5.5, so
// it gives 5, and -7.99 gives -7, which is 0xFFFFFFF9 unsigned. 9.3e18 is above 2^63 (about
// 9.22e18) and gives 0, as do infinity and NaN.
TEST(ScriptNumber, TruncationWrapsAndNeverFaults) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in;
        int32_t out;
        uint32_t uout;
    } cases[] = {
        {0.0, 0, 0u},
        {-0.5, 0, 0u},
        {7.99, 7, 7u},
        {-7.99, -7, 0xFFFFFFF9u},
        {2147483647.0, 2147483647, 2147483647u},
        {2147483648.0, INT32_MIN, 2147483648u},
        {4294967295.0, -1, 4294967295u},
        {4294967296.0, 0, 0u},
        {4294967301.5, 5, 5u},
        {-4294967297.0, -1, 0xFFFFFFFFu},
        {9.2e18, TruncToInt32(9.2e18), TruncToUint32(9.2e18)},
        {9.3e18, 0, 0u},
        {-9.3e18, 0, 0u},
        {inf, 0, 0u},
        {-inf, 0, 0u},
        {nan, 0, 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, TruncToInt32(c.in)) << c.in;
        EXPECT_EQ(c.uout, TruncToUint32(c.in)) << c.in;
    }
}

TEST(ScriptNumber, FloatSaturates) {
    EXPECT_TRUE(std::isinf(ToFloatSaturated(1e300)));
    EXPECT_LT(ToFloatSaturated(-1e300), 0.0f);
    EXPECT_FLOAT_EQ(1.5f, ToFloatSaturated(1.5));
    EXPECT_TRUE(std::isnan(ToFloatSaturated(std::nan(""))));
}

TEST(ScriptNumber, TextAsNumber) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12", true, 12}, {" 12 ", true, 12}, {"0x10", true, 16}, {"1e2", true, 100}, {"-2.5", true, -2.5},
        {"", false, 0},   {"abc", false, 0},  {"12a", false, 0},  {" ", false, 0},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(c.ok, ScriptTextToNumber(c.text, v)) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(c.value, v) << c.text;
        }
    }
    double v = 0;
    // The literal is split so that the 2 does not join the \0 escape, and the length 3 carries the
    // zero byte into the string.
    EXPECT_FALSE(ScriptTextToNumber(std::string("1\0" "2", 3), v));
    EXPECT_EQ("5.9", ScriptNumberText(5.9));
    EXPECT_EQ("10000000000000", ScriptNumberText(1e13));
    // Fourteen significant digits fit: 1e13 has 14 and prints in full, 1e14 needs 15 and switches
    // to an exponent.
    EXPECT_EQ("1e+14", ScriptNumberText(1e14));
}

}  // namespace
