/*
 * Pins the single-block TEA and XTEA functions to fixed vectors, then tests the chained TEA format
 * built from such blocks. Vectors are kept as hex text; FromHex turns them into bytes and ToHex
 * turns the output back, so a mismatch prints readably. The chained tests feed zero random bytes
 * where the exact stream or its padding matters, and a seeded generator where two streams of the
 * same data have to differ.
 */
#include "core/cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/random.h"

namespace {

// Reads two digits per byte. An odd last digit is dropped by the loop bound, and a pair such as
// "zz" makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& h) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return v;
}

std::string ToHex(const uint8_t* p, size_t n) {
    static const char* k = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += k[p[i] >> 4];
        s += k[p[i] & 15];
    }
    return s;
}

// Published XTEA vectors use big-endian words; ours reads little-endian.
void SwapWords(uint8_t* p, size_t n) {
    // Reverses each whole word in place, 01 23 45 67 to 67 45 23 01, so a second call restores it;
    // a tail under four bytes stays as it is.
    for (size_t i = 0; i + 3 < n; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
}

TEST(Cipher, Vectors) {
    enum Kind { kTea, kTeaInverse, kXteaBE, kXteaLE };
    struct Case { const char* name; Kind kind; int rounds; std::string key, plain, cipher; };
    const std::string zero16(32, '0'), zero8(16, '0');
    const std::string ascii = ToHex(reinterpret_cast<const uint8_t*>("k4vmq8tz1pxe7hrn"), 16);
    const Case cases[] = {
        {"TEA-32 zeros", kTea, 32, zero16, zero8, "41ea3a0a94baa940"},
        {"TEA-32 counting key", kTea, 32, "00112233445566778899aabbccddeeff", "0123456789abcdef", "126c6b92c0653a3e"},
        {"TEA-16 zeros", kTea, 16, zero16, zero8, "a889f798182d8083"},
        {"TEA-32 inverse", kTeaInverse, 32, "00112233445566778899aabbccddeeff", "0123456789abcdef", "126c6b92c0653a3e"},
        {"TEA-16 inverse", kTeaInverse, 16, zero16, zero8, "a889f798182d8083"},
        {"XTEA-32 zeros", kXteaBE, 32, zero16, zero8, "dee9d4d8f7131ed9"},
        {"XTEA-32 key", kXteaBE, 32, "0123456712345678234567893456789a", "0102030405060708", "8c67155b2ef91ead"},
        {"XTEA-64 protocol constant", kXteaLE, 64, ascii, zero8, "eb7f296d9010f5a2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> key = FromHex(c.key), plain = FromHex(c.plain), want = FromHex(c.cipher);
        uint8_t out[8];
        switch (c.kind) {
        case kTea:
            TeaEncipherBlock(plain.data(), key.data(), out, c.rounds);
            EXPECT_EQ(ToHex(out, 8), c.cipher);
            break;
        case kTeaInverse:
            TeaDecipherBlock(want.data(), key.data(), out, c.rounds);
            EXPECT_EQ(ToHex(out, 8), c.plain);
            break;
        case kXteaBE:
            // Key and plain go in with their words reversed and the output is reversed back. The
            // vectors are copies made for this case, so the table stays unchanged.
            SwapWords(key.data(), 16);
            SwapWords(plain.data(), 8);
            XteaTransform(plain.data(), out, key.data(), c.rounds);
            SwapWords(out, 8);
            EXPECT_EQ(ToHex(out, 8), c.cipher);
            break;
        case kXteaLE:
            XteaTransform(plain.data(), out, key.data(), c.rounds);
            EXPECT_EQ(ToHex(out, 8), c.cipher);
            break;
        }
    }
}

TEST(Cipher, ChainedVectorWithZeroRandomBytes) {
    const uint8_t* key = reinterpret_cast<const uint8_t*>("0123456789abcdef");
    const uint8_t random[kTeaMaxRandomBytes] = {};
    uint8_t out[32];
    int len = 0;
    TeaEncryptWithRandom(nullptr, 0, key, out, &len, random);
    ASSERT_EQ(len, 16);
    EXPECT_EQ(ToHex(out, 16), "39c9a23a56a1ae3828778b77a4ece22e");
    uint8_t plain[4];
    // Goes in as the size of the buffer and comes out as the length of the text, here 4 to 0.
    int room = 4;
    EXPECT_EQ(TeaDecrypt(out, 16, key, plain, &room), 1);
    EXPECT_EQ(room, 0);
}

TEST(Cipher, ChainedLengths) {
    // The stream is the text plus ten bytes, padded up to a multiple of 8: 6 + 10 = 16 fits
    // exactly, 7 + 10 = 17 grows to 24.
    const struct { int n, len; } cases[] = {{0, 16}, {6, 16}, {7, 24}, {17, 32}, {1, 16}, {14, 24}, {32767, 32784}};
    for (auto c : cases) EXPECT_EQ(TeaEncryptedLength(c.n), c.len) << c.n;
}

TEST(Cipher, ChainedRoundTripsAndDiffersEachCall) {
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    RandomGenerator rng(7);
    for (int n : {0, 1, 5, 6, 7, 8, 15, 16, 17, 100, 1000}) {
        std::vector<uint8_t> data(n);
        for (int i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
        // The most a text grows is 10 + 7 = 17 bytes, reached when n + 10 is one above a multiple
        // of 8, as with n = 7 giving 24.
        std::vector<uint8_t> a(n + 17), b(n + 17), back(n);
        int la = 0, lb = 0;
        TeaEncrypt(data.data(), n, key, a.data(), &la, rng);
        // The same generator is further along its sequence here, so the random bytes differ and
        // the stream with them.
        TeaEncrypt(data.data(), n, key, b.data(), &lb, rng);
        EXPECT_EQ(la, TeaEncryptedLength(n));
        EXPECT_EQ(la, lb);
        EXPECT_NE(0, std::memcmp(a.data(), b.data(), la)) << n;
        int room = n;
        ASSERT_EQ(TeaDecrypt(a.data(), la, key, back.data(), &room), 1) << n;
        EXPECT_EQ(room, n);
        EXPECT_EQ(back, data);
    }
}

TEST(Cipher, DecryptRefusals) {
    const uint8_t key[16] = {9, 8, 7};
    const uint8_t zeros[kTeaMaxRandomBytes] = {};
    uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint8_t enc[32];
    int len = 0;
    TeaEncryptWithRandom(data, 10, key, enc, &len, zeros);
    ASSERT_EQ(len, 24);

    // A 16-byte stream whose head says P = 7 claims N = -1.
    uint8_t head[8] = {7, 0, 0, 0, 0, 0, 0, 0}, p7[16] = {};
    TeaEncipherBlock(head, key, p7);

    // outAfter is the value of room after the refusal, unchanged if the call fails before it
    // stores a length. The good stream has P = 24 - 10 - 10 = 4, so cut to 16 bytes it claims 16 -
    // 10 - 4 = 2; that length is already stored when the call fails, as 10 is for the flipped
    // tail.
    struct Case { const char* name; std::vector<uint8_t> in; int room; int outAfter; };
    std::vector<uint8_t> good(enc, enc + len), flipped = good;
    flipped[len - 1] ^= 0x01;
    const Case cases[] = {
        {"length 12", std::vector<uint8_t>(good.begin(), good.begin() + 12), 64, 64},
        {"length 8", std::vector<uint8_t>(good.begin(), good.begin() + 8), 64, 64},
        {"P = 7 on 16 bytes", std::vector<uint8_t>(p7, p7 + 16), 64, 64},
        {"flipped tail", flipped, 64, 10},
        {"room N - 1", good, 9, 9},
        {"cut stream", std::vector<uint8_t>(good.begin(), good.begin() + 16), 64, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t out[64] = {};
        int room = c.room;
        EXPECT_EQ(TeaDecrypt(c.in.data(), static_cast<int>(c.in.size()), key, out, &room), 0);
        EXPECT_EQ(room, c.outAfter);
    }
}

}  // namespace
