/*
 * Compares MD5 digests with known values, once through the one-call Md5Buffer and once through
 * Md5Init, Md5Update and Md5Final. Both paths must give the same hex text for the same input.
 * After the final step the context must also be wiped.
 */
#include "core/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The high four bits come first, so byte 0xD4 becomes "d4".
std::string Hex(const uint8_t d[16]) {
    static const char* k = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += k[d[i] >> 4];
        s += k[d[i] & 15];
    }
    return s;
}

TEST(Md5, ReferenceSuiteAndBlockEdges) {
    struct Case { std::string text; const char* digest; };
    // Padding takes one byte and the length eight, so 55 bytes still fit one 64-byte block (55 + 1
    // + 8) while 56 need a second.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(63, 'x'), "7dc2ca208106a2f703567bdff99d8981"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
        {std::string(65, 'x'), "1bc932052302d074bdec39795fe00cf6"},
        {std::string(128, 'x'), "d69cb61a6ee87200676eb0d4b90edbcb"},
    };
    for (const Case& c : cases) {
        uint8_t d[16];
        Md5Buffer(d, c.text.data(), c.text.size());
        EXPECT_EQ(Hex(d), c.digest) << c.text.size();
        // The same digest when fed in uneven pieces.
        Md5Context ctx;
        Md5Init(&ctx);
        // Since 64 is no multiple of 7, pieces straddle block edges; 65 bytes go in as nine sevens
        // and a two. Empty text makes no update call.
        for (size_t at = 0; at < c.text.size(); at += 7)
            Md5Update(&ctx, c.text.data() + at, std::min<size_t>(7, c.text.size() - at));
        Md5Final(d, &ctx);
        EXPECT_EQ(Hex(d), c.digest) << c.text.size();
        EXPECT_EQ(ctx.state[0], 0u);  // cleared after use
    }
}

}  // namespace
