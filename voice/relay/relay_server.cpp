/*
 * Accepts voice links on the loopback address, checks their HELLO and passes frames between pairs
 * of them, translating channel ids on the way. Each socket link has a reader thread that feeds a
 * FrameReader and hands every frame to Handle; local peers and fed bytes enter through the same
 * Handle. Handle and Drop run under lock_, which guards online_ and the routes, and only queue
 * their answers in a list of Out. Deliver sends that list after lock_ is released, because a send
 * can block and a local peer may call back into the relay.
 */
#include "voice/relay/relay_server.h"
#include "platform/thread.h"

#include <cstdio>

namespace relay {

// One end of the relay: a socket, a local peer, or neither for bytes from FeedNewLink. Shared
// ownership keeps it alive for frames still queued to it after it has left online_.
struct RelayServer::Link {
    platform::SocketHandle socket = platform::kInvalidSocket;
    LocalPeer* local = nullptr;
    uint32_t uin = 0;
    bool hello = false;
    std::atomic<bool> closed{false};
    std::atomic<int> delivering{0};  // a local peer's OnFrame calls under way
    struct Route {
        // Weak because two connected links point at each other; strong pointers would keep both
        // alive forever.
        std::weak_ptr<Link> peer;
        uint32_t peerId = 0;
        bool mediaSeen = false;
    };
    std::map<uint32_t, Route> routes;  // this end's ids
    uint32_t nextId = 0x40000001;      // ids the relay gives this end (its own stay below)
    // Keeps frames sent by several threads to one socket from mixing, and keeps the socket from
    // being closed during a send.
    std::mutex writeLock;
};

namespace {
// How long an accept or a receive waits before the stop token is looked at again.
constexpr int kSliceMs = 200;
constexpr int kSendMs = 5000;
}  // namespace

RelayServer::RelayServer(std::map<uint32_t, std::string> keys, LogFn log)
    : keys_(std::move(keys)), logFn_(std::move(log)) {}

RelayServer::~RelayServer() { Stop(); }

bool RelayServer::Start(uint16_t port, std::string* why) {
    listener_ = platform::OpenTcpSocket();
    if (listener_ == platform::kInvalidSocket) {
        if (why) *why = "relay: no socket";
        return false;
    }
    platform::SetReuseAddress(listener_, true);
    if (!platform::BindListen(listener_, platform::LoopbackAddress(), port, 16)) {
        if (why) *why = "relay: cannot listen on port " + std::to_string(port);
        platform::CloseSocket(listener_);
        listener_ = platform::kInvalidSocket;
        return false;
    }
    // Read back from the socket, so that port 0 yields the port the system chose.
    port_ = platform::LocalPort(listener_);
    acceptThread_ = platform::StartJThread([this](std::stop_token st) { AcceptLoop(st); });
    return true;
}

// The accept thread ends first, so no reader can be added after the swap and nothing uses the
// listener when it is closed. All readers are told to stop before any is joined, which lets their
// last waits overlap. A second call finds nothing left to do.
void RelayServer::Stop() {
    if (acceptThread_.joinable()) {
        acceptThread_.request_stop();
        acceptThread_.join();
    }
    std::vector<std::jthread> readers;
    {
        std::lock_guard<std::mutex> g(threadLock_);
        readers.swap(readers_);
    }
    for (auto& t : readers) t.request_stop();
    readers.clear();  // joins
    if (listener_ != platform::kInvalidSocket) platform::CloseSocket(listener_);
    listener_ = platform::kInvalidSocket;
    std::lock_guard<std::mutex> g(lock_);
    online_.clear();
}

void RelayServer::AcceptLoop(std::stop_token st) {
    while (!st.stop_requested()) {
        const platform::SocketHandle s = platform::AcceptWithTimeout(listener_, nullptr, nullptr, kSliceMs);
        if (s == platform::kInvalidSocket) continue;
        platform::SetNoDelay(s, true);
        auto link = std::make_shared<Link>();
        link->socket = s;
        std::lock_guard<std::mutex> g(threadLock_);
        // The lambda holds its own reference, so the link lives at least as long as its reader.
        readers_.push_back(platform::StartJThread([this, link](std::stop_token rst) { ReadLoop(rst, link); }));
    }
}

void RelayServer::ReadLoop(std::stop_token st, std::shared_ptr<Link> link) {
    FrameReader reader;
    uint8_t buffer[8192];
    std::vector<Out> out;
    bool open = true;
    while (open && !st.stop_requested()) {
        const int n = platform::RecvOnce(link->socket, buffer, sizeof buffer, kSliceMs);
        if (n == 0) continue;
        if (n < 0) {
            if (reader.Pending() > 0) Log("relay: link of " + Who(*link) + " ended inside a frame (cut short)");
            break;
        }
        reader.Feed(buffer, static_cast<size_t>(n));
        Frame f;
        for (;;) {
            const FrameReader::Result r = reader.Next(&f);
            if (r == FrameReader::kNeedMore) break;
            if (r == FrameReader::kBad) {
                Log("relay: closing the link of " + Who(*link) + ": " + reader.Error());
                open = false;
                break;
            }
            {
                std::lock_guard<std::mutex> g(lock_);
                open = Handle(link, f, out);
            }
            // Runs even when Handle said to close, so that an INIT_FAIL still goes out before the
            // socket is closed.
            Deliver(out);
            if (!open) break;
        }
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        // Comes before the socket is closed: from here no new frame is addressed to this link, and
        // one already queued finds the socket invalid under writeLock.
        Drop(link, out);
    }
    Deliver(out);
    std::lock_guard<std::mutex> g(link->writeLock);
    platform::CloseSocket(link->socket);
    link->socket = platform::kInvalidSocket;
}

std::string RelayServer::Who(const Link& link) const {
    return link.hello ? std::to_string(link.uin) : std::string("a link before HELLO");
}

// The caller holds lock_. False means the link must close; a refused channel or a frame for an
// unknown channel leaves it open.
bool RelayServer::Handle(const std::shared_ptr<Link>& link, const Frame& f, std::vector<Out>& out) {
    // AttachLocal can drop a link while its reader still runs; the reader's next frame then ends
    // it.
    if (link->closed) return false;
    if (!link->hello) {
        if (f.type != kHello) {
            Log(std::string("relay: ") + FrameTypeName(f.type) + " before HELLO; link closed");
            return false;
        }
        Hello h;
        if (!ParseHello(f, &h)) {
            Log("relay: a bad HELLO; link closed");
            out.push_back({link, EncodeIdReason(kInitFail, {0, kFailBadHello})});
            return false;
        }
        const auto account = keys_.find(h.uin);
        uint32_t fail = 0;
        // A wrong key is reported before the uin's being online. A second link with the right key
        // is refused and the first stays.
        if (account == keys_.end()) fail = kFailUnknownUin;
        else if (std::string(h.key.begin(), h.key.end()) != account->second) fail = kFailBadKey;
        else if (online_.count(h.uin)) fail = kFailAlreadyOnline;
        if (fail) {
            Log("relay: HELLO " + std::to_string(h.uin) + " refused (" +
                (fail == kFailBadKey ? "wrong key" : fail == kFailUnknownUin ? "unknown uin" : "already online") +
                "): INIT_FAIL");
            out.push_back({link, EncodeIdReason(kInitFail, {0, fail})});
            return false;
        }
        link->hello = true;
        link->uin = h.uin;
        online_[h.uin] = link;
        Log("relay: HELLO " + std::to_string(h.uin) + ": INIT_OK");
        out.push_back({link, EncodeFrame(kInitOk, nullptr, 0)});
        return true;
    }
    switch (f.type) {
    case kOpen: {
        Open o;
        if (!ParseOpen(f, &o)) {
            Log("relay: a bad OPEN from " + Who(*link) + "; link closed");
            return false;
        }
        uint32_t fail = 0;
        const auto peer = online_.find(o.peer);
        // The opener's ids must lie in 1..0x3FFFFFFF, apart from those the relay hands out from
        // 0x40000001, so the two kinds cannot collide in one routes map. An OPEN to the link
        // itself counts as peer offline.
        if (o.id == 0 || o.id >= 0x40000000u || link->routes.count(o.id)) fail = kFailDuplicateId;
        else if (peer == online_.end() || peer->second == link) fail = kFailPeerOffline;
        if (fail) {
            Log("relay: OPEN " + std::to_string(link->uin) + " -> " + std::to_string(o.peer) + " id " +
                std::to_string(o.id) + ": CREATEFAIL");
            out.push_back({link, EncodeIdReason(kCreateFail, {o.id, fail})});
            return true;
        }
        Link& p = *peer->second;
        const uint32_t peerId = p.nextId++;
        // The two routes mirror each other. If A opens 5 to B and B's next id is 0x40000001, A's 5
        // leads there and B's 0x40000001 leads back to 5.
        link->routes[o.id] = {peer->second, peerId, false};
        p.routes[peerId] = {link, o.id, false};
        Log("relay: OPEN " + std::to_string(link->uin) + " -> " + std::to_string(o.peer) + " id " +
            std::to_string(o.id) + ": CREATEOK, CONNECT id " + std::to_string(peerId));
        // For CREATEOK the reason field carries the talk kind.
        out.push_back({link, EncodeIdReason(kCreateOk, {o.id, o.kind})});
        out.push_back({peer->second, EncodeConnect({peerId, link->uin, o.kind})});
        return true;
    }
    case kData:
    case kMedia: {
        Payload p;
        if (!ParsePayload(f, &p)) {
            Log("relay: a bad " + std::string(FrameTypeName(f.type)) + " from " + Who(*link) + "; link closed");
            return false;
        }
        const auto route = link->routes.find(p.channel);
        std::shared_ptr<Link> to = route == link->routes.end() ? nullptr : route->second.peer.lock();
        // Not an error of the sender: its frame may have crossed a CLOSE from the other end. The
        // link stays open.
        if (!to) {
            Log(std::string("relay: ") + FrameTypeName(f.type) + " from " + Who(*link) + " on channel " +
                std::to_string(p.channel) + " that is not open; dropped");
            return true;
        }
        // Media frames come fifty a second; the first of a channel is logged.
        if (f.type == kData)
            Log("relay: DATA " + std::to_string(link->uin) + " -> " + std::to_string(to->uin) + " (" +
                std::to_string(p.length) + " bytes)");
        else if (!route->second.mediaSeen)
            Log("relay: MEDIA " + std::to_string(link->uin) + " -> " + std::to_string(to->uin) + " (first)");
        // Each end has its own route, so the first frame is logged once per direction.
        if (f.type == kMedia) route->second.mediaSeen = true;
        out.push_back({to, EncodePayload(f.type, route->second.peerId, p.data, p.length)});
        return true;
    }
    case kClose: {
        IdReason r;
        if (!ParseIdReason(f, &r)) {
            Log("relay: a bad CLOSE from " + Who(*link) + "; link closed");
            return false;
        }
        const auto route = link->routes.find(r.id);
        if (route == link->routes.end()) return true;  // both ends closed at once
        if (std::shared_ptr<Link> to = route->second.peer.lock()) {
            // Both halves go in one step under lock_, so no route is left pointing at an id the
            // other end has given up.
            to->routes.erase(route->second.peerId);
            Log("relay: CLOSE " + std::to_string(link->uin) + " -> " + std::to_string(to->uin));
            out.push_back({to, EncodeIdReason(kClose, {route->second.peerId, 0})});
        }
        link->routes.erase(route);
        return true;
    }
    // FrameReader has already refused unknown types, so what lands here is a relay's own answer
    // such as INIT_OK, or a second HELLO.
    default:
        Log(std::string("relay: ") + FrameTypeName(f.type) + " from " + Who(*link) + " is not a client's frame; link closed");
        return false;
    }
}

// Takes the pointer by value on purpose: AttachLocal passes the entry in online_ itself, and
// erasing that entry would otherwise destroy the link in use. Needs lock_, and a repeated call
// does nothing, as when the reader ends after AttachLocal already dropped its link.
void RelayServer::Drop(std::shared_ptr<Link> link, std::vector<Out>& out) {
    if (link->closed) return;
    link->closed = true;
    // The peer is never this link, since OPEN refuses that, so the erase inside cannot touch the
    // map being walked.
    for (auto& [id, route] : link->routes) {
        if (std::shared_ptr<Link> to = route.peer.lock()) {
            to->routes.erase(route.peerId);
            out.push_back({to, EncodeIdReason(kClose, {route.peerId, 0})});
        }
    }
    link->routes.clear();
    if (link->hello) {
        const auto it = online_.find(link->uin);
        // Removes the entry only if it is still this link, not a later one under the same uin.
        if (it != online_.end() && it->second == link) online_.erase(it);
        Log("relay: " + std::to_string(link->uin) + " offline");
    }
}

void RelayServer::Deliver(std::vector<Out>& out) {
    for (Out& o : out) {
        if (o.to->local) {
            // Counted before the check, so a detach that set closed and saw
            // no call under way is never followed by one.
            ++o.to->delivering;
            if (!o.to->closed) {
                Frame f;
                // A local peer gets the frame without its header: the type is at 4 and the body
                // starts at 5.
                f.type = o.bytes[4];
                f.body.assign(o.bytes.begin() + 5, o.bytes.end());
                // No lock is held, so the peer may call SendFromLocal from here, and several
                // threads may be inside OnFrame at once.
                o.to->local->OnFrame(f);
            }
            --o.to->delivering;
            continue;
        }
        std::lock_guard<std::mutex> g(o.to->writeLock);
        // Its reader has closed it since the frame was queued, or it is a fed link that never had
        // a socket.
        if (o.to->socket == platform::kInvalidSocket) continue;
        if (platform::SendAll(o.to->socket, o.bytes.data(), o.bytes.size(), kSendMs) != static_cast<int>(o.bytes.size()))
            Log("relay: sending to " + Who(*o.to) + " failed");
    }
    out.clear();
}

// Takes the uin over from any earlier link, whose channels get a CLOSE. It returns only after
// OnFrame calls to an earlier local peer have finished.
void RelayServer::AttachLocal(uint32_t uin, LocalPeer* peer) {
    std::vector<Out> out;
    std::shared_ptr<Link> earlier;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (auto it = online_.find(uin); it != online_.end()) {
            earlier = it->second;
            Drop(it->second, out);
        }
        auto link = std::make_shared<Link>();
        link->local = peer;
        link->uin = uin;
        // A local peer sends no HELLO, so the link starts as if it had.
        link->hello = true;
        online_[uin] = link;
    }
    Deliver(out);
    if (earlier) WaitDelivered(*earlier);
    Log("relay: local peer " + std::to_string(uin) + " online");
}

// Does nothing when the uin is offline or belongs to a socket link. Once the wait ends, no OnFrame
// call is under way on this link and closed stops later ones.
void RelayServer::DetachLocal(uint32_t uin) {
    std::vector<Out> out;
    std::shared_ptr<Link> link;
    {
        std::lock_guard<std::mutex> g(lock_);
        auto it = online_.find(uin);
        if (it == online_.end() || !it->second->local) return;
        link = it->second;
        Drop(link, out);
    }
    Deliver(out);
    WaitDelivered(*link);
}

// Must not be reached from the peer's own OnFrame: that call is counted in delivering, so the wait
// would never end.
void RelayServer::WaitDelivered(const Link& link) {
    while (link.delivering.load() > 0) std::this_thread::yield();
}

// bytes should hold whole frames, because the reader lasts for this call only and an unfinished
// tail is lost with it.
void RelayServer::SendFromLocal(uint32_t uin, const std::vector<uint8_t>& bytes) {
    FrameReader reader;
    reader.Feed(bytes.data(), bytes.size());
    Frame f;
    std::vector<Out> out;
    while (reader.Next(&f) == FrameReader::kFrame) {
        std::lock_guard<std::mutex> g(lock_);
        // Looked up again for each frame, as the peer can be detached or replaced while lock_ is
        // free.
        auto it = online_.find(uin);
        if (it == online_.end() || !it->second->local) return;
        Handle(it->second, f, out);
    }
    Deliver(out);
}

// Runs bytes through the same steps as a socket link, but answers to the link itself go nowhere.
// False means the bytes would have closed it; an unfinished last frame still gives true. The final
// Drop takes a uin that got online here offline again.
bool RelayServer::FeedNewLink(const uint8_t* data, size_t length) {
    auto link = std::make_shared<Link>();
    FrameReader reader;
    reader.Feed(data, length);
    Frame f;
    std::vector<Out> out;
    bool open = true;
    for (;;) {
        const FrameReader::Result r = reader.Next(&f);
        if (r == FrameReader::kNeedMore) break;
        if (r == FrameReader::kBad) {
            Log("relay: closing a fed link: " + reader.Error());
            open = false;
            break;
        }
        {
            std::lock_guard<std::mutex> g(lock_);
            open = Handle(link, f, out);
        }
        Deliver(out);
        if (!open) break;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        Drop(link, out);
    }
    Deliver(out);
    return open;
}

bool RelayServer::IsOnline(uint32_t uin) {
    std::lock_guard<std::mutex> g(lock_);
    return online_.count(uin) != 0;
}

// Handle and Drop log while holding lock_, so logFn_ must not call anything that takes it, such as
// IsOnline.
void RelayServer::Log(const std::string& line) {
    if (logFn_) logFn_(line);
    std::lock_guard<std::mutex> g(logLock_);
    // A long-running relay keeps its latest lines only.
    if (lines_.size() >= 20000) lines_.erase(lines_.begin(), lines_.begin() + 10000);
    lines_.push_back(line);
    logCv_.notify_all();
}

std::vector<std::string> RelayServer::Lines() {
    std::lock_guard<std::mutex> g(logLock_);
    return lines_;
}

// Searches all kept lines, so text logged before the call counts as well. False means it had not
// appeared after ms milliseconds.
bool RelayServer::WaitLine(const std::string& text, int ms) {
    std::unique_lock<std::mutex> g(logLock_);
    return logCv_.wait_for(g, std::chrono::milliseconds(ms), [&] {
        for (const std::string& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    });
}

}  // namespace relay
