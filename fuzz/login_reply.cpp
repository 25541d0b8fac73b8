// Verification-server replies under the default key and under a key taken
// from the input. Input: 16-byte key, then the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/proto/login_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16 || size > 70000) return 0;
    std::vector<uint8_t> reply(data + 16, data + size);
    uint8_t list[512];
    for (int capacity : {0, 6, 512}) {
        int status = 7;
        int rc = ParseLoginReply(reply.data(), static_cast<int>(reply.size()), data, list, capacity, &status);
        if (rc != -3 && rc != -5) std::abort();
        if (rc == -5 && status != 0) std::abort();
        rc = ParseLoginReply(reply.data(), static_cast<int>(reply.size()), DefaultLoginKey(), list, capacity, &status);
        if (rc != -3 && rc != -5) std::abort();
    }
    return 0;
}
