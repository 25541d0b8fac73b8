#include "net/proto/socket_url.h"

#include "net/proto/proxy.h"
#include "platform/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <cstring>
#include <string>

namespace {

// All six names are recognised, but OpenParsed opens sockets only for tcp, udp and unix.
const SocketProtocolRow kProtocols[] = {
    {"tcp", kProtoTcp}, {"udp", kProtoUdp}, {"unix", kProtoUnix}, {"pipe", kProtoPipe}, {"file", kProtoFile}, {"shm", kProtoShm},
};
const SocketTypeRow kTypes[] = {{"stream", 1}, {"dgram", 2}, {"seqpacket", 5}, {"raw", 3}, {"rdm", 4}};

// Refuses a text that doesn't fit instead of cutting it. len equal to cap fails too, as the
// terminator needs a byte.
bool CopyBounded(char* dst, size_t cap, const char* src, size_t len) {
    if (len >= cap) return false;
    std::memcpy(dst, src, len);
    dst[len] = '\0';
    return true;
}

bool DottedOnly(const std::string& host) {
    if (host.empty()) return false;
    for (char c : host)
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

// Swaps the two bytes, undoing the swap made when the address was filled: 0x901F gives 0x1F90,
// which is 8080.
uint16_t SocketAddress::Port() const { return static_cast<uint16_t>((portNet >> 8) | (portNet << 8)); }

int ParseSocketUrl(SocketUrl* out, const char* text) {
    if (!out || !text) return -1;
    // paramCount must start at zero, and a key without '=' relies on this for its empty value.
    std::memset(out, 0, sizeof *out);
    const char* rest = text;
    if (const char* sep = std::strstr(text, "://")) {
        const size_t n = static_cast<size_t>(sep - text);
        if (n < 1 || !CopyBounded(out->protocol, sizeof out->protocol, text, n)) return -1;
        rest = sep + 3;
    } else {
        std::strcpy(out->protocol, "tcp");
    }
    const char* q = std::strchr(rest, '?');
    const size_t addrLen = q ? static_cast<size_t>(q - rest) : std::strlen(rest);
    if (!CopyBounded(out->address, sizeof out->address, rest, addrLen)) return -1;
    if (!q) return 0;
    const char* p = q + 1;
    while (*p) {
        const char* amp = std::strchr(p, '&');
        const size_t len = amp ? static_cast<size_t>(amp - p) : std::strlen(p);
        if (len == 0) break;  // an empty piece ends the list
        // One parameter too many fails the whole URL; none is dropped silently.
        if (out->paramCount >= kUrlMaxParams) return -1;
        SocketUrlParam& prm = out->params[out->paramCount];
        // The search is bounded by len so that an '=' in a later piece isn't taken for this one's.
        const char* eq = static_cast<const char*>(std::memchr(p, '=', len));
        const size_t keyLen = eq ? static_cast<size_t>(eq - p) : len;
        if (!CopyBounded(prm.key, sizeof prm.key, p, keyLen)) return -1;
        if (eq && !CopyBounded(prm.value, sizeof prm.value, eq + 1, len - keyLen - 1)) return -1;
        ++out->paramCount;
        if (!amp) break;
        p = amp + 1;
    }
    return 0;
}

// The first of several equal keys wins. The result points into url and lasts only as long as it
// does.
const SocketUrlParam* FindUrlParam(const SocketUrl& url, const char* key) {
    if (!key) return nullptr;
    for (int i = 0; i < url.paramCount && i < kUrlMaxParams; ++i)
        if (std::strcmp(url.params[i].key, key) == 0) return &url.params[i];
    return nullptr;
}

// Matches case-sensitively. The row is in a static table, so the pointer stays valid and must not
// be freed.
const SocketProtocolRow* FindSocketProtocol(const char* name) {
    if (!name) return nullptr;
    for (const auto& r : kProtocols)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

const SocketTypeRow* FindSocketType(const char* name) {
    if (!name) return nullptr;
    for (const auto& r : kTypes)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

namespace {

// Null means the platform's own resolver. It is atomic because detached look-up threads may read
// it while SetHostLookup stores.
std::atomic<HostLookup> g_lookup{nullptr};

bool LookUp(const std::string& host, uint32_t* addr) {
    // Loaded once, so the pointer tested is the one called even if it is replaced in between.
    const HostLookup lookup = g_lookup.load();
    return lookup ? lookup(host, addr) : platform::ResolveIpv4(host, addr);
}

// A look-up on its own thread; the waiter may leave before it ends.
struct PendingLookup {
    // Guards the three result fields below.
    std::mutex mutex;
    // The _any kind is needed for the wait that takes a stop token.
    std::condition_variable_any done;
    bool finished = false;
    bool ok = false;
    uint32_t addr = 0;
};

// Without a possible stop the look-up runs on the calling thread. Otherwise a detached thread does
// it and this one waits for the result or the stop. *addr is written only on success in that case.
bool LookUpStoppable(const std::string& host, uint32_t* addr, const std::stop_token& stop) {
    if (!stop.stop_possible()) return LookUp(host, addr);
    if (stop.stop_requested()) return false;
    // Shared by both threads, so whichever finishes last frees it; a local object would be gone
    // once the waiter left.
    auto pending = std::make_shared<PendingLookup>();
    platform::StartThread([pending, host] {
        uint32_t found = 0;
        // Runs before the lock is taken, so that the waiter can wake and leave during a slow
        // look-up.
        const bool ok = LookUp(host, &found);
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->finished = true;
        pending->ok = ok;
        pending->addr = found;
        pending->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(pending->mutex);
    pending->done.wait(lock, stop, [&] { return pending->finished; });
    // The wait also ends on a stop, so finished has to be checked again. A result that arrived by
    // then is still used.
    if (!pending->finished || !pending->ok) return false;
    *addr = pending->addr;
    return true;
}

}  // namespace

void SetHostLookup(HostLookup lookup) { g_lookup.store(lookup); }

// Stricter than ResolveAddress: the port is required and must be 1 to 65535, and nothing is looked
// up. host and port may be null and are written only on success.
bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port) {
    if (text.size() >= static_cast<size_t>(kUrlAddressSize)) return false;
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string::npos) return false;
    const std::string name = text.substr(0, colon), digits = text.substr(colon + 1);
    for (const char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '?' || c == '\\') return false;
    // Five digits at most keep stoul in range. A second colon fails here as a non-digit.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long number = std::stoul(digits);
    if (number == 0 || number > 65535) return false;
    if (host) *host = name;
    if (port) *port = static_cast<uint16_t>(number);
    return true;
}

// An empty token can never be stopped, so the look-up stays on the calling thread.
int ResolveAddress(const char* text, SocketAddress* out) { return ResolveAddress(text, out, std::stop_token()); }

// The port may be left out and is then 0. out is filled only on success.
int ResolveAddress(const char* text, SocketAddress* out, const std::stop_token& stop) {
    if (!text || !out) return -1;
    std::string all(text);
    const size_t colon = all.find(':');
    std::string host = all.substr(0, colon);
    if (host.size() > 127) return -1;
    unsigned long port = 0;
    if (colon != std::string::npos) {
        std::string digits = all.substr(colon + 1);
        for (char c : digits)
            if (c < '0' || c > '9') return -1;
        if (digits.size() > 5) return -1;
        port = digits.empty() ? 0 : std::stoul(digits);
        if (port > 65535) return -1;
    }
    uint32_t addr = 0;
    if (DottedOnly(host)) {
        if (!platform::ParseIpv4(host, &addr)) return -1;  // never looked up
    } else if (host.empty() || !LookUpStoppable(host, &addr, stop)) {
        return -1;
    }
    out->family = 2;
    // Swaps the port's bytes by hand: 80 is 0x0050 and is stored as 0x5000.
    out->portNet = static_cast<uint16_t>((port >> 8) | ((port & 0xFF) << 8));
    out->addressNet = addr;
    return 0;
}

namespace {

// Sets *protocol once the name is in the table, even when that kind can't be opened and -1 is
// returned.
platform::SocketHandle OpenParsed(const SocketUrl& u, int* protocol) {
    const SocketProtocolRow* row = FindSocketProtocol(u.protocol);
    if (!row) return -1;
    *protocol = row->id;
    switch (row->id) {
    case kProtoTcp: return platform::OpenTcpSocket();
    case kProtoUdp: return platform::OpenUdpSocket();
    case kProtoUnix: return platform::OpenLocalStreamSocket();
    default: return -1;
    }
}

}  // namespace

// The address is split off but neither resolved nor connected; only the protocol counts here.
platform::SocketHandle OpenUrlSocket(const char* url) {
    SocketUrl u;
    int proto;
    if (ParseSocketUrl(&u, url) != 0) return -1;
    return OpenParsed(u, &proto);
}

// TCP sockets are bound and set listening; UDP ones are only bound, and backlog is unused for
// them.
platform::SocketHandle ListenUrl(const char* url, int backlog) {
    SocketUrl u;
    int proto = 0;
    if (ParseSocketUrl(&u, url) != 0) return -1;
    platform::SocketHandle s = OpenParsed(u, &proto);
    if (s < 0) return -1;
    // Has to come before the bind, since address reuse is decided there.
    if (const SocketUrlParam* r = FindUrlParam(u, "reuse"); r && std::atoi(r->value) != 0) platform::SetReuseAddress(s, true);
    SocketAddress a;
    // A unix socket was opened above but has no host and port to bind, so it is closed here.
    if ((proto != kProtoTcp && proto != kProtoUdp) || ResolveAddress(u.address, &a) != 0) {
        platform::CloseSocket(s);
        return -1;
    }
    bool ok = proto == kProtoTcp ? platform::BindListen(s, a.addressNet, a.Port(), backlog) : platform::Bind(s, a.addressNet, a.Port());
    if (!ok) {
        platform::CloseSocket(s);
        return -1;
    }
    return s;
}

int ConnectViaProxyConfig(platform::SocketHandle* socket, const SocketAddress& to, int timeoutMs, std::stop_token stop) {
    if (!socket || *socket < 0) return -1;
    // proxy.cfg is read for every connect, so a change counts at the next
    // one. The caller's time-out is each step's, through a proxy too.
    ProxyWait wait;
    wait.stepMs = timeoutMs;
    wait.stop = std::move(stop);
    // Every result but kProxyOk becomes -1. The socket isn't closed here; ConnectUrl does that on
    // failure.
    return ConnectViaProxyConfigFile(socket, to, kProxyConfigFile, wait) == kProxyOk ? 0 : -1;
}

// timeoutMs applies to the connect steps, not to the host look-up, which only the stop can cut
// short.
platform::SocketHandle ConnectUrl(const char* url, int timeoutMs, std::stop_token stop) {
    SocketUrl u;
    int proto = 0;
    if (ParseSocketUrl(&u, url) != 0) return -1;
    platform::SocketHandle s = OpenParsed(u, &proto);
    if (s < 0) return -1;
    SocketAddress a;
    // The stop also ends a host look-up the system takes its time over.
    if ((proto != kProtoTcp && proto != kProtoUdp) || ResolveAddress(u.address, &a, stop) != 0) {
        platform::CloseSocket(s);
        return -1;
    }
    if (proto == kProtoUdp) {
        // Datagram "connections" are made as TCP streams, as the layer always did.
        platform::CloseSocket(s);
        s = platform::OpenTcpSocket();
        if (s < 0) return -1;
    }
    // The token is moved only at this last use; the look-up above still needed it.
    if (ConnectViaProxyConfig(&s, a, timeoutMs, std::move(stop)) != 0) {
        platform::CloseSocket(s);
        return -1;
    }
    return s;
}

// from may be null and is filled only on success. The port's bytes are swapped so that Port()
// gives back the number the platform reported.
platform::SocketHandle AcceptWithTimeout(platform::SocketHandle listener, SocketAddress* from, int timeoutMs) {
    uint32_t addr = 0;
    uint16_t port = 0;
    platform::SocketHandle s = platform::AcceptWithTimeout(listener, &addr, &port, timeoutMs);
    if (s < 0) return -1;
    if (from) {
        from->family = 2;
        from->addressNet = addr;
        from->portNet = static_cast<uint16_t>((port >> 8) | (port << 8));
    }
    return s;
}

int SendOnce(platform::SocketHandle s, const void* data, size_t length, int timeoutMs) { return platform::SendOnce(s, data, length, timeoutMs); }
int SendAll(platform::SocketHandle s, const void* data, size_t length, int timeoutMs) { return platform::SendAll(s, data, length, timeoutMs); }
int RecvOnce(platform::SocketHandle s, void* buffer, size_t size, int timeoutMs) { return platform::RecvOnce(s, buffer, size, timeoutMs); }
int RecvAll(platform::SocketHandle s, void* buffer, size_t size, int timeoutMs) { return platform::RecvAll(s, buffer, size, timeoutMs); }
int OsCloseSocket(platform::SocketHandle s) { return platform::CloseSocket(s); }
