// EscapeScriptString checked against the real Lua parser.
#include "core/text_util.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Owns one Lua state and closes it on every way out of ParseBack. It must not be copied, or the
// state would be closed twice.
struct LuaState {
    lua_State* L = luaL_newstate();
    ~LuaState() { lua_close(L); }
};

// Parses 'return "<escaped>"' and gives the string Lua sees.
bool ParseBack(const std::string& escaped, std::string* out) {
    LuaState s;
    std::string chunk = "return \"" + escaped + "\"";
    // This only compiles the chunk. A string left open or an unknown escape already fails here.
    if (luaL_loadbuffer(s.L, chunk.data(), chunk.size(), "escape") != 0) return false;
    if (lua_pcall(s.L, 0, 1, 0) != 0) return false;
    size_t len = 0;
    const char* p = lua_tolstring(s.L, -1, &len);
    if (!p) return false;
    // The bytes belong to the Lua state, so they are copied before s closes it. The length is
    // passed along so that the copy does not depend on a terminator.
    out->assign(p, len);
    return true;
}

std::string Escape(const std::string& text, int size) {
    // The buffer starts full of 'x', so the end of the result comes from the terminator
    // EscapeScriptString writes and not from zeroed memory.
    std::vector<char> buf(static_cast<size_t>(size), 'x');
    EscapeScriptString(buf.data(), size, text.c_str());
    return std::string(buf.data());
}

// True when the first n bytes of text hold only whole GBK characters.
bool EndsOnCharacter(const std::string& text, size_t n) {
    size_t i = 0;
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // A lead byte steps over its trail byte, so a cut between them is jumped over. For D5 5C
        // and n = 1, i goes from 0 to 2 and the result is false.
        i += (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) ? 2 : 1;
    }
    return i == n;
}

TEST(EscapeScriptString, KnownCases) {
    EXPECT_EQ(Escape("it's", 64), "it\\'s");
    EXPECT_EQ(Escape("", 64), "");
    EXPECT_EQ(Escape("a\"b\\c", 64), "a\\\"b\\\\c");
    EXPECT_EQ(Escape("a\nb", 64), "a\\\nb");
    // A carriage return needs the letter form: Lua reads a backslash before a raw one as a line
    // feed.
    EXPECT_EQ(Escape("a\rb", 64), "a\\rb");
    EXPECT_EQ(Escape("\xD5\x5C", 64), "\xD5\\\x5C");  // trail 0x5C is doubled for Lua
    char buf[4] = "zz";
    EscapeScriptString(buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "");
}

TEST(EscapeScriptString, RoundTripsEveryByteThroughLua) {
    // The fixed seed makes a failing round repeat.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 2000; ++round) {
        size_t len = 1 + rng() % 64;
        std::string text;
        for (size_t i = 0; i < len; ++i) {
            // Bias towards the bytes that matter: controls, quotes, backslash, GBK.
            static const unsigned char kHot[] = {'\\', '"', '\'', '\n', '\r', 7, 8, 9, 11, 12,
                                                 0x5C, 0x81, 0xFE, 0xD5, 0x7F, 0x1A};
            // Values run from 1 to 255. Zero is left out because the text is passed as a C string.
            unsigned char b = (rng() % 3 == 0) ? kHot[rng() % sizeof kHot]
                                               : static_cast<unsigned char>(1 + rng() % 255);
            text.push_back(static_cast<char>(b));
        }
        // Room for two output bytes per input byte plus the bytes the function holds back, so
        // nothing is cut and the whole text must return.
        std::string escaped = Escape(text, static_cast<int>(2 * len + 4));
        std::string back;
        ASSERT_TRUE(ParseBack(escaped, &back)) << "round " << round;
        ASSERT_EQ(back, text) << "round " << round;
    }
}

TEST(EscapeScriptString, LineEndPairsSurvive) {
    // Lua folds a raw CR LF or LF CR into one line feed, so pairs show whether each half is
    // escaped by itself. The last case is a backslash and the letter r, which must not come back
    // as a carriage return.
    for (const char* t : {"\r\n", "\n\r", "\r\r", "\n\n", "a\\\nb", "\\r"}) {
        std::string back;
        ASSERT_TRUE(ParseBack(Escape(t, 64), &back));
        EXPECT_EQ(back, t);
    }
}

TEST(EscapeScriptString, CutOutputStaysValidAndBounded) {
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (int i = 0; i < 40; ++i) text.push_back(static_cast<char>(1 + rng() % 255));
        int size = 1 + static_cast<int>(rng() % 40);
        std::string escaped = Escape(text, size);
        // Three bytes of the buffer stay unused, terminator included: size 10 gives at most 7
        // characters, and sizes 1 to 3 give an empty string.
        ASSERT_LE(static_cast<int>(escaped.size()), size > 3 ? size - 3 : 0);
        std::string back;
        // A cut inside an escape would leave a lone backslash, which would swallow the closing
        // quote and fail the parse.
        ASSERT_TRUE(ParseBack(escaped, &back)) << round;
        // What comes back is a prefix of the text, never half a character.
        ASSERT_EQ(text.compare(0, back.size(), back), 0);
        EXPECT_TRUE(EndsOnCharacter(text, back.size())) << round;
    }
}

}  // namespace
