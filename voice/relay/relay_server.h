#pragma once
// The voice relay: players' network components log in with HELLO (uin and
// key), open channels to each other and pass user messages and media
// through it. It listens on 127.0.0.1 only. Peers inside the same process
// (a test server's scripted voice peer) take part as local links.
//
// Threads: one accept thread and one reader per link; routing under one
// lock; a local peer's OnFrame runs on the thread that relayed the frame,
// outside that lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net_socket.h"
#include "voice/relay/relay_frame.h"

namespace relay {

class RelayServer {
public:
    // A link inside the process: gets the frames the relay sends its uin.
    class LocalPeer {
    public:
        virtual void OnFrame(const Frame& frame) = 0;

    protected:
        ~LocalPeer() = default;
    };
    using LogFn = std::function<void(const std::string&)>;

    // keys: uin -> key text; only these uins may log in.
    explicit RelayServer(std::map<uint32_t, std::string> keys, LogFn log = {});
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free one).
    bool Start(uint16_t port, std::string* why);
    void Stop();
    uint16_t Port() const { return port_; }

    // Puts a local peer online as uin (no HELLO; replaces an earlier one).
    void AttachLocal(uint32_t uin, LocalPeer* peer);
    // Ends the local link: its channels close at their other ends. Returns
    // once no OnFrame call to the peer is under way (not from inside one).
    void DetachLocal(uint32_t uin);
    // A frame from a local peer, handled as if its link had sent it.
    void SendFromLocal(uint32_t uin, const std::vector<uint8_t>& frame);

    // Runs bytes through a new link as if its socket had sent them, then
    // ends the link; what the relay answers it is dropped. False when the
    // relay closed the link on them (fuzzing, tests).
    bool FeedNewLink(const uint8_t* data, size_t length);

    // The log lines so far, and a wait for one holding text.
    std::vector<std::string> Lines();
    bool WaitLine(const std::string& text, int ms);
    bool IsOnline(uint32_t uin);

private:
    struct Link;
    struct Out {
        std::shared_ptr<Link> to;
        std::vector<uint8_t> bytes;
    };
    void AcceptLoop(std::stop_token st);
    void ReadLoop(std::stop_token st, std::shared_ptr<Link> link);
    // Routes one frame from a link; false when the link must close.
    bool Handle(const std::shared_ptr<Link>& link, const Frame& f, std::vector<Out>& out);
    // By value: the caller's pointer may be the map entry Drop erases.
    void Drop(std::shared_ptr<Link> link, std::vector<Out>& out);
    void Deliver(std::vector<Out>& out);
    // Returns once no OnFrame call to a closed local link is under way.
    static void WaitDelivered(const Link& link);
    void Log(const std::string& line);
    std::string Who(const Link& link) const;

    std::map<uint32_t, std::string> keys_;
    LogFn logFn_;
    uint16_t port_ = 0;
    platform::SocketHandle listener_ = platform::kInvalidSocket;
    std::mutex lock_;  // online_, every link's routes and ids
    std::map<uint32_t, std::shared_ptr<Link>> online_;
    std::mutex logLock_;
    std::condition_variable logCv_;
    std::vector<std::string> lines_;
    std::mutex threadLock_;
    std::vector<std::jthread> readers_;
    std::jthread acceptThread_;
};

}  // namespace relay
