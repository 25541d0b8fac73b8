/*
 * Runs one acceptor thread that hands each connection to a detached worker, which reads a single
 * request, answers it and closes. Workers take their bytes through Lookup, which tries the files
 * added in memory before the folder on disk. The mutex guards only the in-memory map; the stop
 * flag and the counters are atomics shared by the acceptor, the workers and the caller. Start must
 * succeed before port() means anything, and Stop ends the acceptor first, then waits for the
 * workers.
 */
#include "tools/testserver/http_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/net_socket.h"

namespace {

constexpr int kRequestMax = 8192;
constexpr int kIoTimeoutMs = 5000;
constexpr size_t kChunk = 16384;

// The match is case-sensitive, so "a.OGG" is sent as application/octet-stream.
const char* ContentType(const std::string& path) {
    if (path.ends_with(".ogg") || path.ends_with(".ogv") || path.ends_with(".oga")) return "application/ogg";
    if (path.ends_with(".txt")) return "text/plain";
    return "application/octet-stream";
}

void SendText(platform::SocketHandle s, const std::string& text) {
    platform::SendAll(s, text.data(), text.size(), kIoTimeoutMs);
}

}  // namespace

HttpFileServer::~HttpFileServer() { Stop(); }

bool HttpFileServer::Start(const std::string& root, uint16_t port, std::string* why) {
    // A second Start replaces the running server; Stop returns at once when there is no listener.
    Stop();
    root_ = root;
    const platform::SocketHandle s = platform::OpenTcpSocket();
    if (s == platform::kInvalidSocket) {
        if (why) *why = "no socket for the file server";
        return false;
    }
    platform::SetReuseAddress(s, true);
    if (!platform::BindListen(s, platform::LoopbackAddress(), port, 16)) {
        platform::CloseSocket(s);
        if (why) *why = "the file server cannot listen on port " + std::to_string(port);
        return false;
    }
    listener_ = s;
    // Port 0 lets the system choose, so the real port is read back from the socket.
    port_ = platform::LocalPort(s);
    // Cleared before the thread starts, or AcceptLoop would see the old stop and end at once.
    stop_ = false;
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void HttpFileServer::Stop() {
    if (listener_ < 0) return;
    stop_ = true;
    // The acceptor still uses listener_, so it is joined before the socket is closed.
    if (acceptor_.joinable()) acceptor_.join();
    platform::CloseSocket(static_cast<platform::SocketHandle>(listener_));
    listener_ = -1;
    // Workers end within their send time-out once they see the stop.
    for (int i = 0; i < 1000 && active_.load() > 0; ++i) platform::SleepMs(10);
}

void HttpFileServer::AddFile(const std::string& path, std::string bytes, long cutAfter) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path] = {std::move(bytes), cutAfter};
}

void HttpFileServer::AcceptLoop() {
    while (!stop_) {
        // The 100 ms limit lets the loop look at stop_ regularly, which keeps the join in Stop
        // short.
        const platform::SocketHandle c =
            platform::AcceptWithTimeout(static_cast<platform::SocketHandle>(listener_), nullptr, nullptr, 100);
        if (c == platform::kInvalidSocket) continue;
        if (active_.load() >= kMaxConnections) {
            SendText(c, "HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            platform::CloseSocket(c);
            continue;
        }
        // Counted here and not in the worker, so the next limit check and Stop see the connection
        // even before its thread has run.
        ++active_;
        std::thread([this, c] {
            Serve(c);
            platform::CloseSocket(c);
            --active_;
        }).detach();
    }
}

bool HttpFileServer::Lookup(const std::string& path, std::string& bytes, long& cutAfter) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files_.find(path);
        if (it != files_.end()) {
            // Copies the bytes, so the lock is not held during a slow send and AddFile may replace
            // the entry meanwhile.
            bytes = it->second.bytes;
            cutAfter = it->second.cutAfter;
            return true;
        }
    }
    cutAfter = -1;
    // Plain names under the root only.
    if (root_.empty() || path.size() < 2 || path[0] != '/' || path.find("..") != std::string::npos ||
        path.find('\\') != std::string::npos)
        return false;
    // The path keeps its leading slash and is not percent-decoded: "/a%20b.ogg" looks for a file
    // with that literal name.
    std::ifstream f(root_ + path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    bytes = ss.str();
    return true;
}

void HttpFileServer::Serve(intptr_t socket) {
    const auto s = static_cast<platform::SocketHandle>(socket);
    std::string request;
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kRequestMax && !stop_) {
        const int n = platform::RecvOnce(s, buf, sizeof buf, kIoTimeoutMs);
        if (n <= 0) return;
        request.append(buf, static_cast<size_t>(n));
    }
    // Counts requests that end in 404, 405 or 416 too, but not connections that close before their
    // head is complete or are turned away with 503.
    ++requests_;
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    const std::string path = target.substr(0, target.find('?'));
    if (method != "GET" && method != "HEAD") {
        SendText(s, "HTTP/1.0 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    std::string bytes;
    long cutAfter = -1;
    if (!Lookup(path, bytes, cutAfter)) {
        SendText(s, "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
                    "Connection: close\r\n\r\nnot found");
        return;
    }
    // One byte range ("bytes=a-" or "bytes=a-b"), as the Ogg reader asks
    // when it looks for the stream's length.
    size_t from = 0, to = bytes.size();
    bool partial = false;
    const size_t range = request.find("\r\nRange: bytes=");
    if (range != std::string::npos) {
        unsigned long long a = 0, b = 0;
        const char* bounds = request.c_str() + range + 15;
        const int got = std::sscanf(bounds, "%llu-%llu", &a, &b);
        if (got >= 1 && a < bytes.size()) {
            from = static_cast<size_t>(a);
            if (got == 2 && b >= a && b + 1 < bytes.size()) to = static_cast<size_t>(b) + 1;
            partial = true;
        } else if (got >= 1) {
            SendText(s, "HTTP/1.0 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
    }
    std::string head = partial ? "HTTP/1.0 206 Partial Content\r\n" : "HTTP/1.0 200 OK\r\n";
    head += "Content-Type: " + std::string(ContentType(path)) + "\r\nAccept-Ranges: bytes\r\nContent-Length: " +
            std::to_string(to - from) + "\r\n";
    if (partial)
        head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to - 1) + "/" +
                std::to_string(bytes.size()) + "\r\n";
    SendText(s, head + "Connection: close\r\n\r\n");
    if (method == "HEAD") return;
    // A cut stream ends at its cut, wherever the range started.
    const size_t total = cutAfter >= 0 ? std::min(to, static_cast<size_t>(cutAfter)) : to;
    // Sending in chunks lets a worker notice stop_ in the middle of a large file.
    for (size_t at = from; at < total && !stop_;) {
        const size_t n = std::min(kChunk, total - at);
        if (platform::SendAll(s, bytes.data() + at, n, kIoTimeoutMs) != static_cast<int>(n)) return;
        at += n;
    }
}

// Needs the port actually bound, so call it after Start when port 0 was asked for.
std::string MediaConfigText(uint16_t port) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    return "radio=" + base + "radio/\nlive=" + base + "live/clip.ogg\n";
}
