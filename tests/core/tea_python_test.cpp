// TEA blocks and the chained mode checked against an independent TEA written
// in Python at test time (python3 is part of the build's tools).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/cipher.h"
#include "tests/support/test_support.h"

namespace {

// Answers each input line "kind key data", all in hex, with one output line. Kind E enciphers a
// single block. Any other kind undoes the chained mode: the low three bits of the first deciphered
// byte give the padding p, 1 + p + 2 bytes are skipped, and the last 7 bytes must be zero. The
// text length is therefore len - p - 10, so 16 bytes with p = 6 hold an empty text. Failure prints
// FAIL and an empty text prints "-", so no reply is a blank line.
constexpr const char* kPythonTea = R"PY(
import sys
M = 0xFFFFFFFF
D = 0x9E3779B9
def words(b): return [int.from_bytes(b[i:i+4], 'big') for i in range(0, len(b), 4)]
def enc(block, key):
    y, z = words(block); k = words(key); s = 0
    for _ in range(16):
        s = (s + D) & M
        y = (y + ((((z << 4) & M) + k[0]) ^ ((z + s) & M) ^ ((z >> 5) + k[1]))) & M
        z = (z + ((((y << 4) & M) + k[2]) ^ ((y + s) & M) ^ ((y >> 5) + k[3]))) & M
    return y.to_bytes(4, 'big') + z.to_bytes(4, 'big')
def dec(block, key):
    y, z = words(block); k = words(key); s = (D * 16) & M
    for _ in range(16):
        z = (z - ((((y << 4) & M) + k[2]) ^ ((y + s) & M) ^ ((y >> 5) + k[3]))) & M
        y = (y - ((((z << 4) & M) + k[0]) ^ ((z + s) & M) ^ ((z >> 5) + k[1]))) & M
        s = (s - D) & M
    return y.to_bytes(4, 'big') + z.to_bytes(4, 'big')
def xor(a, b): return bytes(x ^ y for x, y in zip(a, b))
def decrypt(c, key):
    if len(c) % 8 or len(c) < 16: return None
    d = dec(c[:8], key); p = d[0] & 7; n = len(c) - p - 10
    if n < 0: return None
    prev = bytes(8); out = []; pos = 0; blk = 0
    def byte():
        nonlocal d, pos, prev, blk
        if pos == 8:
            nxt = c[(blk + 1) * 8:(blk + 2) * 8]
            d = dec(xor(d, nxt), key); prev = c[blk * 8:(blk + 1) * 8]; blk += 1; pos = 0
        v = d[pos] ^ prev[pos]; pos += 1; return v
    for _ in range(1 + p + 2): byte()
    data = bytes(byte() for _ in range(n))
    tail = [byte() for _ in range(7)]
    return data if not any(tail) else None
for line in sys.stdin:
    kind, key, data = line.split()
    key = bytes.fromhex(key); data = bytes.fromhex(data)
    if kind == 'E': print(enc(data, key).hex())
    else:
        r = decrypt(data, key); print('FAIL' if r is None else (r.hex() or '-'))
)PY";

// Writes two lowercase digits per byte, high half first. This is the form Python's hex() prints,
// so replies can be compared as plain text.
std::string Hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

TEST(TeaAgainstPython, BlocksAndChainedStreams) {
    yxtest::TempDir dir;
    const std::string script = (dir.path() / "tea.py").string();
    yxtest::WriteFile(dir.path() / "tea.py", kPythonTea);

    std::ostringstream in;
    std::vector<std::string> expectBlocks;
    const uint8_t keys[3][16] = {{0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                 {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33,
                                  0x22, 0x11, 0x00}};
    const uint8_t blocks[3][8] = {{0}, {1, 2, 3, 4, 5, 6, 7, 8}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    for (const auto& k : keys)
        for (const auto& b : blocks) {
            uint8_t out[8];
            TeaEncipherBlock(b, k, out);
            // Expected values are stored in the order the requests are written, 3 keys by 3
            // blocks, because replies carry no label and are matched by position.
            expectBlocks.push_back(Hex(out, 8));
            in << "E " << Hex(k, 16) << " " << Hex(b, 8) << "\n";
        }
    const std::vector<std::string> texts = {"", "a", "password", "密码和更长的文字 0123456789"};
    // Fixed bytes take the place of random ones, so each run encrypts to the same stream.
    const uint8_t random[kTeaMaxRandomBytes] = {0x35, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const std::string& t : texts) {
        // The stream adds 10 bytes plus a padding of at most 7, hence 17 more than the text. An
        // 8-byte text needs p = 6 and takes 24 of these 25 bytes.
        std::vector<uint8_t> c(t.size() + 17);
        int n = 0;
        // Only the encrypting side of the C++ code is used here; the script does the decrypting,
        // so an error shared by both C++ directions could not hide. The length used comes back in
        // n, and only those bytes are sent on.
        TeaEncryptWithRandom(t.data(), static_cast<int>(t.size()), keys[1], c.data(), &n, random);
        in << "D " << Hex(keys[1], 16) << " " << Hex(c.data(), static_cast<size_t>(n)) << "\n";
    }
    yxtest::WriteFile(dir.path() / "in.txt", in.str());
    const std::string outPath = (dir.path() / "out.txt").string();
    // The quotes keep a folder name with spaces in one piece for the shell.
    const std::string cmd = "python3 '" + script + "' < '" + (dir.path() / "in.txt").string() + "' > '" + outPath + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3 is needed to check TEA";
    std::istringstream got(yxtest::ReadFile(outPath));
    std::string line;
    // The first nine replies belong to the block requests; the chained texts follow in the order
    // of texts.
    for (const std::string& want : expectBlocks) {
        ASSERT_TRUE(std::getline(got, line));
        EXPECT_EQ(line, want);
    }
    for (const std::string& t : texts) {
        ASSERT_TRUE(std::getline(got, line));
        // The reply is the hex of the recovered text, so "password" must come back as
        // 70617373776f7264. FAIL can never match, as it is neither "-" nor lowercase hex.
        EXPECT_EQ(line, t.empty() ? "-" : Hex(reinterpret_cast<const uint8_t*>(t.data()), t.size()));
    }
}

}  // namespace
