// Message bodies by id, as a server or a client would receive them, at codec
// versions 0 and 614. Input: u16 id (little-endian), then the body. A body
// that decodes must encode again and decode to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/net_fuzz_common.h"
#include "net/proto/codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string image = FuzzGameCodecImage();
    if (CodecLoadBytes(image.data(), image.size()) != 0) std::abort();
    return 0;
}

using Decode = int (*)(int, void*, int, const void*, int, int);
using Encode = int (*)(int, void*, int, const void*, int, int);

static void RoundTrip(Decode decode, Encode encode, int capacity, int id, const uint8_t* body, int length, int version) {
    // Kept between runs: the decoder clears only what it fills.
    static std::vector<uint8_t> rec(kServerMessageCapacity), rec2(kServerMessageCapacity), wire(kServerMessageCapacity + 64);
    int d = decode(id, rec.data(), capacity, body, length, version);
    if (d <= 0) return;
    int e = encode(id, wire.data(), static_cast<int>(wire.size()), rec.data(), d, version);
    if (e < 0) std::abort();  // a record the decoder made must encode
    int d2 = decode(id, rec2.data(), capacity, wire.data(), e, version);
    if (d2 != d || std::memcmp(rec.data(), rec2.data(), static_cast<size_t>(d)) != 0) std::abort();
    char text[4096];
    int size = sizeof text;
    DumpServerMessageText(id, rec.data(), d, text, &size, version);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 70000) return 0;
    const int id = data[0] | (data[1] << 8);
    const uint8_t* body = data + 2;
    const int length = static_cast<int>(size - 2);
    for (int version : {0, 614}) {
        RoundTrip(DecodeServerMessage, EncodeServerMessage, kServerMessageCapacity, id % 1024, body, length, version);
        RoundTrip(DecodeClientMessage, EncodeClientMessage, kClientMessageCapacity, id % 1024, body, length, version);
    }
    uint8_t block[kZoneChangeBlockSize];
    DecodeLoginBlock(block, kLoginBlockSize, body, length, 614);
    DecodeZoneChangeBlock(block, kZoneChangeBlockSize, body, length, 614);
    return 0;
}
