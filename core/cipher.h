#pragma once
// The protocol's block ciphers: TEA (big-endian words) with its chained mode
// of a random head and a zero tail, and XTEA (little-endian words) used by the
// session-key agreement. Stateless apart from the generator a caller passes.
#include <cstddef>
#include <cstdint>

class RandomGenerator;

inline constexpr int kTeaRounds = 16;
inline constexpr int kXteaCycles = 64;

// One TEA block; key and block are big-endian 32-bit words. The protocol uses
// 16 rounds; the usual 32 are there for the published vectors.
void TeaEncipherBlock(const uint8_t in[8], const uint8_t key[16], uint8_t out[8], int rounds = kTeaRounds);
void TeaDecipherBlock(const uint8_t in[8], const uint8_t key[16], uint8_t out[8], int rounds = kTeaRounds);

// Bytes TeaEncrypt writes for n plain bytes: n + 10 rounded up to a multiple
// of 8 (between n + 10 and n + 17, at least 16).
int TeaEncryptedLength(int n);
// Random bytes one encipherment draws at most (head, 7 padding, 2 salt).
inline constexpr int kTeaMaxRandomBytes = 10;

// Chained encipherment of n bytes into out (room for n + 17 bytes); *outLen is
// set to the written count. The random head, padding and salt come from rng
// (low byte of each draw). The generator is the caller's: links enciphering on
// worker threads pass their own, since the process generator is unsynchronised.
void TeaEncrypt(const void* data, int n, const uint8_t key[16], uint8_t* out, int* outLen, RandomGenerator& rng);
// The same with the process-wide generator (main-thread callers).
void TeaEncrypt(const void* data, int n, const uint8_t key[16], uint8_t* out, int* outLen);
// The same with the random bytes given: random[0] the head, then the padding,
// then the two salt bytes (1 + P + 2 of them are used).
void TeaEncryptWithRandom(const void* data, int n, const uint8_t key[16], uint8_t* out, int* outLen,
                          const uint8_t random[kTeaMaxRandomBytes]);

// Chained decipherment: 1 and *outLen = plain length, or 0 when the stream is
// not a multiple of 8, shorter than 16, claims more than the room *outLen
// (on entry) or a negative length, runs short, or its zero tail does not check.
int TeaDecrypt(const void* in, int length, const uint8_t key[16], uint8_t* out, int* outLen);

// XTEA over one block with little-endian words; 64 cycles in the protocol,
// 32 for the published vectors.
void XteaTransform(const uint8_t block[8], uint8_t out[8], const uint8_t key[16], int cycles = kXteaCycles);
