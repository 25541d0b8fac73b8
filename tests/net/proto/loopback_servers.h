#pragma once
// Servers the proxy tests run on 127.0.0.1: an echo target, a scripted fake
// proxy, and real proxy programs started as children of the test.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/proto/socket_url.h"
#include "platform/clock.h"
#include "platform/net_socket.h"
#include "platform/process.h"

namespace prototest {

inline SocketAddress Loopback(uint16_t port) {
    SocketAddress a;
    a.addressNet = platform::LoopbackAddress();
    a.portNet = static_cast<uint16_t>((port >> 8) | (port << 8));
    return a;
}

// A free port: bind 0, read it, close.
inline uint16_t FreePort() {
    platform::SocketHandle s = platform::OpenTcpSocket();
    uint16_t port = 0;
    if (s >= 0 && platform::BindListen(s, platform::LoopbackAddress(), 0, 1)) port = platform::LocalPort(s);
    platform::CloseSocket(s);
    return port;
}

// Accepts connections on 127.0.0.1 and runs the handler for each on the
// server's thread, one after the other, until destroyed.
class LoopbackServer {
public:
    using Handler = std::function<void(platform::SocketHandle)>;
    explicit LoopbackServer(Handler handler, uint16_t port = 0) : handler_(std::move(handler)) {
        listener_ = platform::OpenTcpSocket();
        platform::SetReuseAddress(listener_, true);
        if (listener_ >= 0 && platform::BindListen(listener_, platform::LoopbackAddress(), port, 8))
            port_ = platform::LocalPort(listener_);
        thread_ = std::thread([this] {
            while (!stop_) {
                platform::SocketHandle c = platform::AcceptWithTimeout(listener_, nullptr, nullptr, 50);
                if (c < 0) continue;
                handler_(c);
                platform::CloseSocket(c);
            }
        });
    }
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        platform::CloseSocket(listener_);
    }
    uint16_t port() const { return port_; }
    bool ok() const { return port_ != 0; }

private:
    Handler handler_;
    platform::SocketHandle listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Echoes every byte back until the peer closes.
inline void Echo(platform::SocketHandle c) {
    char buf[4096];
    for (;;) {
        const int n = platform::RecvOnce(c, buf, sizeof buf, 5000);
        if (n <= 0) return;
        if (platform::SendAll(c, buf, size_t(n), 5000) != n) return;
    }
}

// Sends a block of game-like bytes through the connected tunnel and checks
// that the echo comes back whole.
inline void ExpectEchoThrough(platform::SocketHandle s, size_t size = 70000) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + (i >> 8)) & 0xFF);
    std::string back(size, '\0');
    std::thread writer([&] { EXPECT_EQ(platform::SendAll(s, out.data(), out.size(), 5000), int(size)); });
    const int got = platform::RecvAll(s, back.data(), back.size(), 5000);
    writer.join();
    EXPECT_EQ(got, int(size));
    EXPECT_TRUE(back == out) << "tunnel bytes differ";
}

// A program started by the test, ended by its pid.
class ChildProgram {
public:
    ChildProgram() = default;
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    ~ChildProgram() { Stop(); }
    // Starts the program and polls the port (20 ms steps, 5 s cap).
    bool Start(const std::vector<std::string>& args, uint16_t port, int capMs = 5000) {
        pid_ = platform::StartProgram(args);
        if (pid_ <= 0) return false;
        for (int waited = 0; waited < capMs; waited += 20) {
            platform::SocketHandle s = platform::OpenTcpSocket();
            const bool up = platform::ConnectWithTimeout(s, platform::LoopbackAddress(), port, 100);
            platform::CloseSocket(s);
            if (up) return true;
            if (!platform::ProgramRunning(pid_)) return false;
            platform::SleepMs(20);
        }
        return false;
    }
    void Stop(int graceMs = 3000) {
        if (pid_ > 0) platform::EndProgram(pid_, graceMs);
        pid_ = -1;
    }

private:
    int pid_ = -1;
};

}  // namespace prototest
