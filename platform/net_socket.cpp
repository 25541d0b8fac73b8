/*
 * Wraps IPv4, local-stream and ICMP sockets in calls that return plain numbers and take timeouts
 * in milliseconds. Addresses stay in network byte order while ports are in host order. The timed
 * send and receive calls wait in WaitFor and then make one non-blocking attempt, so 0 stands for
 * nothing yet and -1 for an error; SendAll and RecvAll loop over the one-shot calls. A connect is
 * done in one call or split into ConnectStart and ConnectFinish. For a ping the order is Open,
 * AwaitEchoReply, Send, Receive.
 */
#include "platform/net_socket.h"
#include "platform/local_route.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"

namespace platform {

namespace {

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    return sa;
}

// Returns 1 when ready, 0 on timeout, -1 with errno set. A negative timeout waits without limit,
// and 0 polls once.
int WaitFor(SocketHandle s, short events, int timeoutMs) {
    if (s < 0) {
        errno = EBADF;
        return -1;
    }
    uint64_t deadline = timeoutMs < 0 ? 0 : NowUs() + uint64_t(timeoutMs) * 1000;
    for (;;) {
        pollfd p{s, events, 0};
        int wait = -1;
        if (timeoutMs >= 0) {
            uint64_t now = NowUs();
            // Recomputed on each turn so that signals do not stretch the wait. Rounding up keeps a
            // rest under a millisecond from ending early: 1500 us gives (1500 + 999) / 1000 = 2
            // ms.
            wait = now >= deadline ? 0 : int((deadline - now + 999) / 1000);
        }
        int r = poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 0;
        if (p.revents & POLLNVAL) {
            errno = EBADF;
            return -1;
        }
        return 1;  // readable, writable, or an error/hang-up the next call reports
    }
}

bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

bool SetIntOption(SocketHandle s, int level, int name, int value) {
    return setsockopt(s, level, name, &value, sizeof(value)) == 0;
}

}  // namespace

uint32_t LoopbackAddress() { return htonl(INADDR_LOOPBACK); }

bool ParseIpv4(const std::string& text, uint32_t* address) {
    // The character test also stops a text with an embedded NUL, of which c_str() would show just
    // the front.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    if (address) *address = a.s_addr;
    return true;
}

std::string FormatIpv4(uint32_t address) {
    in_addr a{};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

bool ResolveIpv4(const std::string& host, uint32_t* address) {
    if (ParseIpv4(host, address)) return true;
    if (host.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return false;
    bool ok = false;
    for (addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            if (address) *address = reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(result);
    return ok;
}

std::string LocalHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) return std::string();
    return name;
}

uint32_t LocalAddressToward(uint32_t address, uint16_t port) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return 0;
    sockaddr_in to = MakeAddress(address, port);
    sockaddr_in local{};
    socklen_t len = sizeof(local);
    uint32_t result = 0;
    // Connecting makes the system choose the route, and with it the source address; before that
    // getsockname would give 0.0.0.0.
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_family == AF_INET)
        result = local.sin_addr.s_addr;
    close(s);
    return result;
}

SocketHandle OpenTcpSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
SocketHandle OpenUdpSocket() { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }
SocketHandle OpenLocalStreamSocket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

int CloseSocket(SocketHandle s) {
    if (s < 0) return 0;
    return close(s) == 0 ? 0 : -1;
}

bool SetNonBlocking(SocketHandle s, bool on) {
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0) return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) == 0;
}

bool SetReuseAddress(SocketHandle s, bool on) { return SetIntOption(s, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }
bool SetNoDelay(SocketHandle s, bool on) { return SetIntOption(s, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }

bool Bind(SocketHandle s, uint32_t address, uint16_t port) {
    sockaddr_in sa = MakeAddress(address, port);
    return bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
}

bool BindListen(SocketHandle s, uint32_t address, uint16_t port, int backlog) {
    return Bind(s, address, port) && listen(s, backlog) == 0;
}

uint16_t LocalPort(SocketHandle s) {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) return 0;
    return ntohs(sa.sin_port);
}

// Connects with a limit by making the socket non-blocking for the time of the call; a socket that
// was already non-blocking is left so.
bool ConnectWithTimeout(SocketHandle s, uint32_t address, uint16_t port, int timeoutMs) {
    if (s < 0) return false;
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0) return false;
    bool wasBlocking = (flags & O_NONBLOCK) == 0;
    if (wasBlocking) SetNonBlocking(s, true);
    sockaddr_in sa = MakeAddress(address, port);
    bool ok = false;
    int r = connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    if (r == 0) {
        ok = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        if (WaitFor(s, POLLOUT, timeoutMs) == 1) {
            int err = 0;
            socklen_t len = sizeof(err);
            // Writable means just that the attempt is over; SO_ERROR says whether it succeeded.
            if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
                ok = true;
            } else {
                errno = err;
            }
        } else {
            errno = ETIMEDOUT;
        }
    }
    // Restoring the mode may change errno, and the reason for a failure has to outlast it.
    int saved = errno;
    if (wasBlocking) SetNonBlocking(s, false);
    errno = saved;
    return ok;
}

// Leaves the socket non-blocking; ConnectFinish completes the attempt and makes it blocking again.
bool ConnectStart(SocketHandle s, uint32_t address, uint16_t port) {
    if (s < 0 || !SetNonBlocking(s, true)) return false;
    sockaddr_in sa = MakeAddress(address, port);
    return connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 || errno == EINPROGRESS || errno == EINTR;
}

// 0 means still under way, so it can be called again; -1 means failed, with the socket left
// non-blocking. Only success brings back blocking mode.
int ConnectFinish(SocketHandle s, int timeoutMs) {
    const int w = WaitFor(s, POLLOUT, timeoutMs);
    if (w == 0) return 0;
    if (w < 0) return -1;
    int err = 0;
    socklen_t len = sizeof(err);
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return -1;
    SetNonBlocking(s, false);
    return 1;
}

SocketHandle AcceptWithTimeout(SocketHandle listener, uint32_t* address, uint16_t* port, int timeoutMs) {
    if (WaitFor(listener, POLLIN, timeoutMs) != 1) return kInvalidSocket;
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    SocketHandle s = accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (s < 0) return kInvalidSocket;
    if (address) *address = sa.sin_addr.s_addr;
    if (port) *port = ntohs(sa.sin_port);
    return s;
}

int WaitReadable(SocketHandle s, int timeoutMs) { return WaitFor(s, POLLIN, timeoutMs); }
int WaitWritable(SocketHandle s, int timeoutMs) { return WaitFor(s, POLLOUT, timeoutMs); }

int SendOnce(SocketHandle s, const void* data, size_t length, int timeoutMs) {
    if (length == 0) return 0;
    int w = WaitFor(s, POLLOUT, timeoutMs);
    if (w <= 0) return w;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would by
    // default end the process. Without MSG_DONTWAIT a blocking socket could wait until all bytes
    // fit, past the timeout.
    ssize_t n = send(s, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return WouldBlock(errno) ? 0 : -1;
    return int(n);
}

// 0 means no data in time, and -1 covers both errors and an orderly close, so a reading loop can
// stop at the first negative result.
int RecvOnce(SocketHandle s, void* buffer, size_t size, int timeoutMs) {
    if (size == 0) return 0;
    int w = WaitFor(s, POLLIN, timeoutMs);
    if (w <= 0) return w;
    ssize_t n = recv(s, buffer, size, MSG_DONTWAIT);
    if (n < 0) return WouldBlock(errno) ? 0 : -1;
    if (n == 0) return -1;  // the peer closed
    return int(n);
}

// The timeout holds for each piece, not for the whole. Of 1000 bytes, 600 sent and then a timeout
// or an error gives 600; -1 comes back only when nothing was sent.
int SendAll(SocketHandle s, const void* data, size_t length, int timeoutMs) {
    size_t done = 0;
    const char* p = static_cast<const char*>(data);
    while (done < length) {
        int n = SendOnce(s, p + done, length - done, timeoutMs);
        if (n < 0) return done > 0 ? int(done) : -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return int(done);
}

int RecvAll(SocketHandle s, void* buffer, size_t size, int timeoutMs) {
    size_t done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < size) {
        int n = RecvOnce(s, p + done, size - done, timeoutMs);
        if (n < 0) return done > 0 ? int(done) : -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return int(done);
}

int SendTo(SocketHandle s, const void* data, size_t length, uint32_t address, uint16_t port) {
    sockaddr_in sa = MakeAddress(address, port);
    ssize_t n = sendto(s, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    return n < 0 ? -1 : int(n);
}

int RecvFrom(SocketHandle s, void* buffer, size_t size, uint32_t* address, uint16_t* port, int timeoutMs) {
    int w = WaitFor(s, POLLIN, timeoutMs);
    if (w <= 0) return w;
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    ssize_t n = recvfrom(s, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) return WouldBlock(errno) ? 0 : -1;
    if (address) *address = sa.sin_addr.s_addr;
    if (port) *port = ntohs(sa.sin_port);
    return int(n);
}

// errno is per thread and a later call may change it, so read it right after the failure.
int LastSocketError() { return errno; }

// The ones' complement sum of 16-bit words, low byte first; an odd last byte counts as a low byte.
// The bytes 08 00 00 00 00 01 00 01 give 0x0008 + 0x0100 + 0x0100 = 0x0208, inverted 0xFDF7.
// Carries above 16 bits are added back in: 0x1FFFE becomes 0xFFFF.
uint16_t InternetChecksum(const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2) sum += uint32_t(p[i]) | (uint32_t(p[i + 1]) << 8);
    if (i < length) sum += p[i];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

IcmpSocket::~IcmpSocket() { Close(); }

// The datagram kind of ICMP socket is tried first, as it needs no raw-socket privilege. raw_ notes
// the fallback, which also receives ICMP traffic meant for others on this machine.
bool IcmpSocket::Open() {
    Close();
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    raw_ = false;
    if (fd_ < 0) {
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw_ = fd_ >= 0;
    }
    return fd_ >= 0;
}

void IcmpSocket::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    raw_ = false;
}

bool IcmpSocket::Send(uint32_t address, const void* message, size_t length) {
    if (fd_ < 0 || length < 8 || length > 65000) return false;
    // Works on a copy, so the caller's message stays as it was. The checksum field must be zero
    // while the sum is taken.
    std::string copy(static_cast<const char*>(message), length);
    copy[2] = copy[3] = 0;
    uint16_t sum = InternetChecksum(copy.data(), copy.size());
    std::memcpy(&copy[2], &sum, 2);  // the checksum is stored as computed, in memory order
    sockaddr_in sa = MakeAddress(address, 0);
    ssize_t n = sendto(fd_, copy.data(), copy.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    return n == ssize_t(copy.size());
}

// Call this before sending the echo: on a raw socket it throws away what is already queued, and an
// early reply would go with it.
bool IcmpSocket::AwaitEchoReply(uint32_t address, const void* request, size_t length) {
    if (fd_ < 0 || !request || length < 8) return false;
    // The system hands a datagram ICMP socket only the replies to its own identifier, so no filter
    // is needed.
    if (!raw_) return true;
    // Classic BPF sees the datagram from its IP header; its loads are big-endian.
    const auto* m = static_cast<const uint8_t*>(request);
    // Bytes 4 to 7 as one big-endian word: identifier 12 34 and sequence 00 05 make 0x12340005.
    const uint32_t idAndSequence = uint32_t(m[4]) << 24 | uint32_t(m[5]) << 16 | uint32_t(m[6]) << 8 | m[7];
    // Each failed test jumps to the last instruction, which returns 0 and drops the packet. The
    // jump counts are relative, so adding an instruction changes them. 0xFFFFFFFF keeps the packet
    // whole.
    sock_filter code[] = {
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),  // X = the IP header's length
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 12),  // source address
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(address), 0, 5),
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),  // ICMP type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_IND, 4),  // identifier and sequence
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, idAndSequence, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) return false;
    // What the socket took before the filter cannot be the reply to an echo
    // not yet sent, and a full queue would turn that reply away.
    uint8_t stale[64];
    while (recv(fd_, stale, sizeof stale, MSG_DONTWAIT | MSG_TRUNC) >= 0) {
    }
    return true;
}

// A raw socket's data begins with the IP header, a datagram socket's with the ICMP header.
int IcmpSocket::Receive(void* buffer, size_t size, int timeoutMs, uint32_t* from) {
    int w = WaitFor(fd_, POLLIN, timeoutMs);
    if (w <= 0) return w;
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    ssize_t n = recvfrom(fd_, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) return WouldBlock(errno) ? 0 : -1;
    if (from) *from = sa.sin_addr.s_addr;
    return int(n);
}

}  // namespace platform
