/*
 * Carries window messages between processes over Unix datagram sockets. A sender packs one message
 * into a fixed-size packet, sends it to an address derived from the window number, then polls its
 * own socket for a one-byte reply. The inbox decodes the packet and queues the sender's address;
 * the reply leaves only when AcknowledgeDispatched runs, so that call belongs after the message
 * has been handled. Closing the inbox also answers the senders still queued.
 */
#include "platform/remote_messages.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/window.h"

namespace platform {

namespace {

constexpr size_t kPacketSize = 20;  // uint32 message, uint64 wParam, int64 lParam (little-endian)
constexpr char kAck = 'A';

// Abstract-namespace address: private to the machine, no file to clean up.
socklen_t WindowAddress(uint32_t windowId, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    int n = std::snprintf(addr->sun_path + 1, sizeof(addr->sun_path) - 1, "yx-window-%u", windowId);
    // Abstract names are compared over their whole given length, so only the bytes in use are
    // counted: for window 1234, 2 for the family, 1 for the leading zero and 14 of text make 17.
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(n));
}

void PutLe(unsigned char* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLe(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

}  // namespace

RemoteInbox::~RemoteInbox() { Close(); }

bool RemoteInbox::Open(uint32_t windowId) {
    Close();
    error_.clear();
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_un addr;
    socklen_t len = WindowAddress(windowId, &addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        error_ = std::string("bind: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void RemoteInbox::Close() {
    // Comes before the close because the replies leave through fd_.
    AcknowledgeDispatched();
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

bool RemoteInbox::Receive(Msg& out) {
    if (fd_ < 0) return false;
    for (;;) {
        unsigned char buf[64];
        sockaddr_un from;
        socklen_t fromLen = sizeof(from);
        ssize_t n = recvfrom(fd_, buf, sizeof(buf), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) return false;  // EAGAIN: nothing waiting
        if (size_t(n) != kPacketSize) {
            ReportError("remote window message of %d bytes dropped", int(n));
            continue;
        }
        out.message = uint32_t(GetLe(buf, 4));
        out.wParam = static_cast<uintptr_t>(GetLe(buf + 4, 8));
        out.lParam = static_cast<intptr_t>(GetLe(buf + 12, 8));
        out.time = NowMs();
        if (fromLen > offsetof(sockaddr_un, sun_path)) {
            pendingAcks_.emplace_back(reinterpret_cast<const char*>(&from), size_t(fromLen));
        }
        return true;
    }
}

void RemoteInbox::AcknowledgeDispatched() {
    while (!pendingAcks_.empty()) {
        const std::string& a = pendingAcks_.front();
        if (fd_ >= 0) {
            // A sender that gave up has closed its socket; that failure is ignored and the entry
            // still dropped. MSG_DONTWAIT keeps a full receiver from stalling the window.
            sendto(fd_, &kAck, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(a.data()), socklen_t(a.size()));
        }
        pendingAcks_.pop_front();
    }
}

// False after the packet has gone out does not mean undelivered: the window may still dispatch it
// later, so a retry can make it act twice.
bool SendRemoteMessage(uint32_t windowId, uint32_t message, uintptr_t wParam, intptr_t lParam,
                       uint32_t timeoutMs) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // An automatically named address of our own, for the acknowledgement.
    sockaddr_un self{};
    self.sun_family = AF_UNIX;
    // Giving only the family's length makes Linux choose a free abstract name. An unbound sender
    // would reach Receive without an address and get no answer.
    if (bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(sa_family_t)) != 0) {
        close(fd);
        return false;
    }
    unsigned char packet[kPacketSize];
    PutLe(packet, message, 4);
    PutLe(packet + 4, uint64_t(wParam), 8);
    PutLe(packet + 12, uint64_t(lParam), 8);
    sockaddr_un to;
    socklen_t toLen = WindowAddress(windowId, &to);
    if (sendto(fd, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&to), toLen) != ssize_t(sizeof(packet))) {
        close(fd);
        return false;
    }
    uint64_t deadline = NowUs() + uint64_t(timeoutMs) * 1000;
    bool acked = false;
    for (;;) {
        uint64_t now = NowUs();
        if (now >= deadline) break;
        pollfd p{fd, POLLIN, 0};
        // Rounds up so the last fraction still sleeps: 1 us left gives (1 + 999) / 1000 = 1 ms,
        // where 0 would spin until the deadline.
        int waitMs = int((deadline - now + 999) / 1000);
        int r = poll(&p, 1, waitMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char c = 0;
        if (recv(fd, &c, 1, 0) == 1 && c == kAck) {
            acked = true;
            break;
        }
    }
    close(fd);
    return acked;
}

}  // namespace platform
