#pragma once
// A loopback HTTP/1.0 file server for the demo's radio and video streams:
// GET and HEAD of files under one folder (or of in-memory files a test
// adds), on 127.0.0.1 only, a bounded number of connections at once, each
// answered whole and closed. A test may ask for a file to be cut off after
// some bytes, as a stream whose connection drops.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class HttpFileServer {
public:
    static constexpr int kMaxConnections = 8;

    HttpFileServer() = default;
    ~HttpFileServer();
    HttpFileServer(const HttpFileServer&) = delete;
    HttpFileServer& operator=(const HttpFileServer&) = delete;

    // Serves the files under root (may be empty: only added files).
    bool Start(const std::string& root, uint16_t port, std::string* why);
    void Stop();
    uint16_t port() const { return port_; }

    // A file served from memory at path ("/a.ogg"); cutAfter >= 0 sends that
    // many bytes of it and then drops the connection.
    void AddFile(const std::string& path, std::string bytes, long cutAfter = -1);
    // Requests answered so far.
    int requests() const { return requests_.load(); }

private:
    struct MemoryFile {
        std::string bytes;
        long cutAfter = -1;
    };
    void AcceptLoop();
    void Serve(intptr_t socket);
    bool Lookup(const std::string& path, std::string& bytes, long& cutAfter);

    std::string root_;
    intptr_t listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> active_{0};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::map<std::string, MemoryFile> files_;
};

// "radio=" and "live=" lines of the client's media.cfg for a server on port.
std::string MediaConfigText(uint16_t port);
