// yxgmtool [--name BLOCK] [--lparam N] <kind> [request text]
// Plays the GM tool: locks, finds the client, writes the request into the
// shared area, sends message 0x7400 and prints the done byte and the answer:
//   done=<byte>
//   kind 1: count=<n>, then one name per line
//   kind 2: name=<name> value=<attribute 42>
//   others: text=<area text>
// Exit code 1 when no client is registered.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "core/gm_tool_bridge.h"

int main(int argc, char** argv) {
    std::string name = kGmShareName;
    long lParam = 0;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc)
            name = argv[++i];
        else if (std::strcmp(argv[i], "--lparam") == 0 && i + 1 < argc)
            lParam = std::atol(argv[++i]);
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: yxgmtool [--name BLOCK] [--lparam N] <kind> [text]\n");
        return 2;
    }
    const long kind = std::atol(argv[i++]);
    const std::string text = i < argc ? argv[i] : "";

    GmToolBridge bridge(name);
    bridge.Lock();
    if (!bridge.FindClient()) {
        bridge.Unlock();
        return 1;
    }
    char* area = bridge.GetRequest();
    std::memset(area, 0, kGmAreaSize);
    std::strncpy(area, text.c_str(), kGmAreaSize - 1);
    const uint8_t done = bridge.Send(static_cast<uintptr_t>(kind), lParam);
    std::printf("done=%d\n", done);
    if (done == 1) {
        if (kind == 1) {
            int count = static_cast<int>(bytes::LoadLe32(area));
            if (count < 0 || count > kGmMaxNearby) count = 0;
            std::printf("count=%d\n", count);
            for (int k = 0; k < count; ++k) std::printf("%.31s\n", area + 4 + 32 * k);
        } else if (kind == 2) {
            std::printf("name=%.31s value=%d\n", area, static_cast<int>(bytes::LoadLe32(area + 32)));
        } else {
            std::printf("text=%.3999s\n", area);
        }
    }
    bridge.Unlock();
    return 0;
}
