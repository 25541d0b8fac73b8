#pragma once
// BSD sockets behind plain functions: IPv4 TCP and UDP, local stream sockets,
// readiness waits with time-outs, host-name look-up and ICMP echo. Sockets are
// plain integers; kInvalidSocket marks none. Addresses are IPv4 in network
// byte order (as they travel), ports in host order.
//
// Threads: any thread; one socket is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
inline constexpr int kWaitForever = -1;

// 127.0.0.1 in network byte order.
uint32_t LoopbackAddress();
// Dotted IPv4 text ("10.0.0.1") to an address; false when it is not one.
bool ParseIpv4(const std::string& text, uint32_t* address);
std::string FormatIpv4(uint32_t address);
// A host name or dotted address to its first IPv4 address.
bool ResolveIpv4(const std::string& host, uint32_t* address);
std::string LocalHostName();

SocketHandle OpenTcpSocket();
SocketHandle OpenUdpSocket();
SocketHandle OpenLocalStreamSocket();
int CloseSocket(SocketHandle s);  // 0 or -1; kInvalidSocket counts as closed

bool SetNonBlocking(SocketHandle s, bool on);
bool SetReuseAddress(SocketHandle s, bool on);
bool SetNoDelay(SocketHandle s, bool on);

// Binds to address:port (port 0: any free one) and listens.
bool BindListen(SocketHandle s, uint32_t address, uint16_t port, int backlog);
bool Bind(SocketHandle s, uint32_t address, uint16_t port);
// The port the socket is bound to, 0 when unknown.
uint16_t LocalPort(SocketHandle s);

// Connects within timeoutMs (kWaitForever: no limit). The socket keeps the
// blocking mode it had.
bool ConnectWithTimeout(SocketHandle s, uint32_t address, uint16_t port, int timeoutMs);
// A connect in steps, so a waiting thread can give up between them: start
// leaves the socket non-blocking with the connect under way (false when it
// failed at once); finish waits up to timeoutMs: 1 connected, 0 still under
// way, -1 failed.
bool ConnectStart(SocketHandle s, uint32_t address, uint16_t port);
int ConnectFinish(SocketHandle s, int timeoutMs);
// Waits up to timeoutMs for a connection; kInvalidSocket on time-out or error.
SocketHandle AcceptWithTimeout(SocketHandle listener, uint32_t* address, uint16_t* port, int timeoutMs);

// 1 ready, 0 time-out, -1 error.
int WaitReadable(SocketHandle s, int timeoutMs);
int WaitWritable(SocketHandle s, int timeoutMs);

// One transfer after waiting up to timeoutMs: bytes moved, 0 on time-out (or
// nothing could be moved), -1 on error. RecvOnce gives -1 when the peer closed.
int SendOnce(SocketHandle s, const void* data, size_t length, int timeoutMs);
int RecvOnce(SocketHandle s, void* buffer, size_t size, int timeoutMs);
// Repeats until everything moved or a wait timed out: bytes moved, -1 on error
// (or close before anything arrived).
int SendAll(SocketHandle s, const void* data, size_t length, int timeoutMs);
int RecvAll(SocketHandle s, void* buffer, size_t size, int timeoutMs);

// Datagrams.
int SendTo(SocketHandle s, const void* data, size_t length, uint32_t address, uint16_t port);
int RecvFrom(SocketHandle s, void* buffer, size_t size, uint32_t* address, uint16_t* port, int timeoutMs);

// The last socket error of this thread (errno); EAGAIN-style "would block"
// and time-outs are told apart by the results above.
int LastSocketError();

// ICMP echo. Opens an unprivileged ICMP datagram socket when the system allows
// one, else a raw socket (which needs the right to). Replies read from a raw
// socket begin with the IP header; those of a datagram socket do not, and the
// system sets the identifier of the requests itself.
class IcmpSocket {
public:
    IcmpSocket() = default;
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    bool Open();
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool IsRaw() const { return raw_; }
    SocketHandle Handle() const { return fd_; }

    // Sends one ICMP message (header and data, as built by the caller; the
    // checksum is filled in here).
    bool Send(uint32_t address, const void* message, size_t length);
    // Receives one datagram within timeoutMs: bytes, 0 on time-out, -1 on error.
    int Receive(void* buffer, size_t size, int timeoutMs, uint32_t* from = nullptr);
    // A raw socket is handed every ICMP datagram the host receives, so other
    // probes' echoes can fill its queue and push out the reply it waits for.
    // Before sending `request` (an echo message of at least 8 bytes), this has
    // the system keep only its reply: an echo reply from `address` carrying the
    // request's identifier and sequence. A datagram socket is already handed
    // only its own replies: true, nothing done. False when the filter could not
    // be set; the caller's own checks of each reply still hold then.
    bool AwaitEchoReply(uint32_t address, const void* request, size_t length);

private:
    int fd_ = -1;
    bool raw_ = false;
};

// The Internet checksum of RFC 1071.
uint16_t InternetChecksum(const void* data, size_t length);

}  // namespace platform
