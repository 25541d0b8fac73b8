/*
 * Enciphers and deciphers byte strings with TEA in a chained mode, and runs XTEA over single
 * blocks. The plain stream is laid out as head, padding, two salt bytes, data and seven zeros,
 * which together fill whole blocks. Each block is mixed with the cipher block before it going in
 * and with the previous mixed block coming out, so deciphering has to run in order from the start.
 * The closing zeros are what decipherment tests to notice a wrong key or damaged data.
 */
#include "core/cipher.h"

#include <cstring>

#include "core/byte_reader.h"
#include "core/random.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

void ReadKeyBE(const uint8_t key[16], uint32_t k[4]) {
    for (int i = 0; i < 4; ++i) k[i] = bytes::LoadBe32(key + 4 * i);
}

void Xor8(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 8; ++i) dst[i] = static_cast<uint8_t>(a[i] ^ b[i]);
}

// Fills 1 head, 2 salt, n data and 7 zero bytes up to a multiple of 8: n = 6 needs none (16
// bytes), n = 7 needs 7 (24 bytes).
int PaddingFor(int n) {
    int r = (n + 10) % 8;
    return r == 0 ? 0 : 8 - r;
}

}  // namespace

void TeaEncipherBlock(const uint8_t in[8], const uint8_t key[16], uint8_t out[8], int rounds) {
    uint32_t k[4];
    ReadKeyBE(key, k);
    uint32_t y = bytes::LoadBe32(in), z = bytes::LoadBe32(in + 4), sum = 0;
    for (int i = 0; i < rounds; ++i) {
        sum += kDelta;
        y += ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
        z += ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
    }
    bytes::StoreBe32(out, y);
    bytes::StoreBe32(out + 4, z);
}

void TeaDecipherBlock(const uint8_t in[8], const uint8_t key[16], uint8_t out[8], int rounds) {
    uint32_t k[4];
    ReadKeyBE(key, k);
    uint32_t y = bytes::LoadBe32(in), z = bytes::LoadBe32(in + 4);
    // Starts from the sum the encipherment ended with, modulo 2^32, and undoes the half-steps in
    // reverse order, z before y. Both sides must use the same rounds.
    uint32_t sum = kDelta * static_cast<uint32_t>(rounds);
    for (int i = 0; i < rounds; ++i) {
        z -= ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
        y -= ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
        sum -= kDelta;
    }
    bytes::StoreBe32(out, y);
    bytes::StoreBe32(out + 4, z);
}

int TeaEncryptedLength(int n) { return n + PaddingFor(n) + 10; }

void TeaEncryptWithRandom(const void* data, int n, const uint8_t key[16], uint8_t* out, int* outLen,
                          const uint8_t random[kTeaMaxRandomBytes]) {
    const uint8_t* src = static_cast<const uint8_t*>(data);
    const int p = PaddingFor(n);
    uint8_t prevPlain[8] = {}, prevCipher[8] = {}, block[8];
    int fill = 0, written = 0;
    auto feed = [&](uint8_t b) {
        block[fill++] = b;
        if (fill < 8) return;
        uint8_t mixed[8], enc[8];
        Xor8(mixed, block, prevCipher);
        TeaEncipherBlock(mixed, key, enc);
        Xor8(out + written, enc, prevPlain);
        // Both chain values are kept for the next block: the mixed input, not the bare plain text,
        // and the finished output.
        std::memcpy(prevPlain, mixed, 8);
        std::memcpy(prevCipher, out + written, 8);
        written += 8;
        fill = 0;
    };
    // The low three bits carry the padding count so that the receiver can skip it; random 0xFF
    // with p = 2 gives 0xFA.
    feed(static_cast<uint8_t>((random[0] & 0xF8) | p));
    for (int i = 0; i < p; ++i) feed(random[1 + i]);
    feed(random[1 + p]);
    feed(random[2 + p]);
    for (int i = 0; i < n; ++i) feed(src[i]);
    for (int i = 0; i < 7; ++i) feed(0);
    *outLen = written;
}

void TeaEncrypt(const void* data, int n, const uint8_t key[16], uint8_t* out, int* outLen, RandomGenerator& rng) {
    uint8_t random[kTeaMaxRandomBytes] = {};
    const int draws = 1 + PaddingFor(n) + 2;
    for (int i = 0; i < draws; ++i) random[i] = static_cast<uint8_t>(rng.Next() & 0xFF);
    TeaEncryptWithRandom(data, n, key, out, outLen, random);
}

void TeaEncrypt(const void* data, int n, const uint8_t key[16], uint8_t* out, int* outLen) {
    TeaEncrypt(data, n, key, out, outLen, GlobalRandom());
}

int TeaDecrypt(const void* in, int length, const uint8_t key[16], uint8_t* out, int* outLen) {
    const uint8_t* src = static_cast<const uint8_t*>(in);
    if (length < 16 || length % 8 != 0) return 0;
    uint8_t d[8];
    TeaDecipherBlock(src, key, d);
    const int p = d[0] & 7;
    const int n = length - p - 10;
    // A 16-byte stream whose head claims 7 padding bytes gives n = -1 and is refused here.
    if (n < 0 || n > *outLen) return 0;
    *outLen = n;

    static const uint8_t kZero[8] = {};
    const uint8_t* prevCipher = kZero;  // the block before the current one
    int cipherAt = 0;                   // offset of the current cipher block
    int pos = 0;                        // position inside d
    // Moves to the next cipher block when d is used up.
    auto advance = [&]() -> bool {
        if (pos < 8) return true;
        if (cipherAt + 16 > length) return false;
        const uint8_t* next = src + cipherAt + 8;
        uint8_t mixed[8];
        // d still holds the previous mixed block, so it takes out the second chain value before
        // deciphering; the new d must yet be mixed with prevCipher to become plain text.
        Xor8(mixed, d, next);
        TeaDecipherBlock(mixed, key, d);
        prevCipher = src + cipherAt;
        cipherAt += 8;
        pos = 0;
        return true;
    };
    pos = 1 + p;  // head and padding (P <= 7, so still inside the first block)
    for (int i = 0; i < 2; ++i) {
        if (!advance()) return 0;
        ++pos;
    }
    for (int i = 0; i < n; ++i) {
        if (!advance()) return 0;
        out[i] = static_cast<uint8_t>(d[pos] ^ prevCipher[pos]);
        ++pos;
    }
    for (int i = 0; i < 7; ++i) {
        if (!advance()) return 0;
        // By now out and *outLen are already filled, so only the return value tells whether they
        // may be used.
        if ((d[pos] ^ prevCipher[pos]) != 0) return 0;
        ++pos;
    }
    return 1;
}

void XteaTransform(const uint8_t block[8], uint8_t out[8], const uint8_t key[16], int cycles) {
    uint32_t k[4];
    for (int i = 0; i < 4; ++i) k[i] = bytes::LoadLe32(key + 4 * i);
    uint32_t l = bytes::LoadLe32(block), r = bytes::LoadLe32(block + 4), sum = 0;
    for (int i = 0; i < cycles; ++i) {
        l += (((r << 4) ^ (r >> 5)) + r) ^ (sum + k[sum & 3]);
        sum += kDelta;
        // The sum moves between the two halves, so l and r pick their key words from different
        // sums.
        r += (((l << 4) ^ (l >> 5)) + l) ^ (sum + k[(sum >> 11) & 3]);
    }
    bytes::StoreLe32(out, l);
    bytes::StoreLe32(out + 4, r);
}
