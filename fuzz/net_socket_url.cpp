// Socket URLs: parsing, parameter look-up, and address conversion of hosts
// made of digits and dots (names are never looked up here: no traffic); and
// the "host:port" split of a log-in server address a script names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/proto/socket_url.h"

static volatile int g_sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // up to the first NUL, as a C caller passes it
    std::string splitHost;
    uint16_t splitPort = 0;
    if (SplitHostPort(text, &splitHost, &splitPort)) g_sink = g_sink + splitPort + static_cast<int>(splitHost.size());
    SocketUrl u;
    if (ParseSocketUrl(&u, text.c_str()) != 0) return 0;
    if (const SocketUrlParam* p = FindUrlParam(u, "reuse")) g_sink = g_sink + p->value[0];
    if (u.paramCount > 0) g_sink = g_sink + (FindUrlParam(u, u.params[u.paramCount - 1].key) != nullptr);
    g_sink = g_sink + (FindSocketProtocol(u.protocol) != nullptr);
    std::string host(u.address);
    host = host.substr(0, host.find(':'));
    bool dotted = !host.empty();
    for (char c : host) dotted = dotted && (c == '.' || (c >= '0' && c <= '9'));
    SocketAddress a;
    if (dotted) g_sink = g_sink + ResolveAddress(u.address, &a);
    return 0;
}
