// The first 16 bytes are the key, the next 10 the random bytes of an
// encipherment, one byte the room given to the decipherer; the rest is both a
// stream to decipher (never written past the room, a success reports a length
// that fits) and a plain text that must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cipher.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 27) return 0;
    uint8_t key[16];
    uint8_t random[kTeaMaxRandomBytes];
    std::memcpy(key, data, 16);
    std::memcpy(random, data + 16, kTeaMaxRandomBytes);
    const int room = data[26];
    const uint8_t* body = data + 27;
    const int n = static_cast<int>(size - 27);

    // Exactly `room` bytes, so the sanitizer sees any write past it.
    std::vector<uint8_t> out(static_cast<size_t>(room > 0 ? room : 1));
    int outLen = room;
    if (TeaDecrypt(body, n, key, out.data(), &outLen)) FUZZ_CHECK(outLen >= 0 && outLen <= room);

    std::vector<uint8_t> cipher(static_cast<size_t>(n) + 17);
    int cipherLen = 0;
    TeaEncryptWithRandom(body, n, key, cipher.data(), &cipherLen, random);
    FUZZ_CHECK(cipherLen == TeaEncryptedLength(n));
    std::vector<uint8_t> plain(static_cast<size_t>(n > 0 ? n : 1));
    int plainLen = n;
    FUZZ_CHECK(TeaDecrypt(cipher.data(), cipherLen, key, plain.data(), &plainLen) == 1);
    FUZZ_CHECK(plainLen == n);
    FUZZ_CHECK(n == 0 || std::memcmp(plain.data(), body, static_cast<size_t>(n)) == 0);
    return 0;
}
