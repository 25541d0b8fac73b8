#pragma once
// Endpoints named by socket URLs ("tcp://host:port?key=value&key2"), and the
// opens, listens, connects and timed transfers the protocol code uses. Every
// operation returns -1 on failure and closes any socket it opened itself.
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

#include "platform/net_socket.h"

inline constexpr int kUrlProtocolSize = 16;
inline constexpr int kUrlAddressSize = 128;
inline constexpr int kUrlKeySize = 32;
inline constexpr int kUrlValueSize = 256;
inline constexpr int kUrlMaxParams = 16;

struct SocketUrlParam {
    char key[kUrlKeySize];
    char value[kUrlValueSize];
};

struct SocketUrl {
    char protocol[kUrlProtocolSize];
    char address[kUrlAddressSize];
    int paramCount;
    SocketUrlParam params[kUrlMaxParams];
};

enum SocketProtocolId { kProtoTcp = 1, kProtoUdp = 2, kProtoUnix = 3, kProtoPipe = 4, kProtoFile = 5, kProtoShm = 6 };

struct SocketProtocolRow {
    const char* name;
    int id;
};
struct SocketTypeRow {
    const char* name;
    int type;
};

// IPv4 socket address; port and address in network order, as they travel.
struct SocketAddress {
    uint16_t family = 2;
    uint16_t portNet = 0;
    uint32_t addressNet = 0;
    uint16_t Port() const;  // host order
};

// 0, or -1 for a protocol of 16+ characters, an address of 128+, a key of
// 32+, a value of 256+ or more than 16 parameters.
int ParseSocketUrl(SocketUrl* out, const char* text);
const SocketUrlParam* FindUrlParam(const SocketUrl& url, const char* key);
const SocketProtocolRow* FindSocketProtocol(const char* name);
const SocketTypeRow* FindSocketType(const char* name);
// "host:port" with both parts, as a socket URL's address holds it (at most
// 127 characters): a host without blanks, colons, slashes or '?', and a port
// of 1 to 65535. Nothing is looked up.
bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port);
// "host[:port]"; a host of digits and dots is converted without a look-up.
int ResolveAddress(const char* text, SocketAddress* out);
// The same, but a stop request ends the wait for a host look-up at once:
// the look-up, which the system cannot interrupt, finishes on a thread of
// its own and its answer is dropped. -1 when stopped.
int ResolveAddress(const char* text, SocketAddress* out, const std::stop_token& stop);
// The host look-up behind both (tests put a slow one in; null restores the
// system's). Called on a thread of its own for a stoppable look-up.
using HostLookup = bool (*)(const std::string& host, uint32_t* addressNet);
void SetHostLookup(HostLookup lookup);

platform::SocketHandle OpenUrlSocket(const char* url);
platform::SocketHandle ListenUrl(const char* url, int backlog);
// A stop request ends the connect (and a proxy's handshake) within a slice.
platform::SocketHandle ConnectUrl(const char* url, int timeoutMs, std::stop_token stop = {});
// The one connect step of outgoing TCP links: direct, or through the proxy
// that proxy.cfg in the working folder names (see net/proto/proxy.h), each
// step waiting at most timeoutMs. Returns 0 with *socket connected, or -1.
int ConnectViaProxyConfig(platform::SocketHandle* socket, const SocketAddress& to, int timeoutMs, std::stop_token stop = {});
platform::SocketHandle AcceptWithTimeout(platform::SocketHandle listener, SocketAddress* from, int timeoutMs);

// Timed transfers (time-out -1 waits without limit).
int SendOnce(platform::SocketHandle s, const void* data, size_t length, int timeoutMs);
int SendAll(platform::SocketHandle s, const void* data, size_t length, int timeoutMs);
int RecvOnce(platform::SocketHandle s, void* buffer, size_t size, int timeoutMs);
int RecvAll(platform::SocketHandle s, void* buffer, size_t size, int timeoutMs);
int OsCloseSocket(platform::SocketHandle s);
