// Proxilon: the voice network component. One TCP link to the relay, made
// through the proxy the session's block names, carries every channel of this
// player. A reader thread turns the relay's frames into the session's
// channel events and data and the talkers' media.
//
// Threads: the session calls on the game thread, the talker component on
// its own; callbacks run on the reader thread. deliver_ is held around every
// callback, so CloseNetChannel, DetachCallback, SetMediaSink and Uninit
// (from other threads) return only once no callback for what they ended runs.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "core/byte_reader.h"
#include "platform/thread.h"
#include "net/proto/proxy.h"
#include "voice/components/component_factory.h"
#include "voice/components/component_trace.h"
#include "voice/components/proxilon/proxilon.h"
#include "voice/relay/relay_frame.h"
#include "voice/voice_components.h"

namespace {

// How long one receive waits. The reader checks for a stop request between slices, so this bounds
// how long an idle reader keeps Uninit waiting.
constexpr int kSliceMs = 100;
constexpr int kSendMs = 5000;

// The fields of VoiceNetInit this component reads.
struct Block {
    uint32_t uin = 0;
    std::string relay;
    uint16_t relayPort = 0;
    std::vector<uint8_t> key, sig;
    uint8_t service = 0;
    ProxyConfig proxy{};
};

// Reads a text field of fixed width, ending at the first zero byte or at the full width, so a
// field filled to the last byte needs no terminator.
std::string FixedText(const uint8_t* at, size_t width) {
    size_t n = 0;
    while (n < width && at[n]) ++n;
    return std::string(reinterpret_cast<const char*>(at), n);
}

// A blob field is 128 data bytes followed by a little-endian 32-bit length, 132 bytes in all: the
// one at 277 ends where the next begins, at 409. The length comes from the block, so it is checked
// before it is used for copying.
bool ReadBlob(const uint8_t* block, size_t at, std::vector<uint8_t>* out) {
    const int32_t n = bytes::LoadLeI32(block + at + 128);
    if (n < 0 || n > 128) return false;
    out->assign(block + at, block + at + n);
    return true;
}

// Text longer than the field is cut, and the result is zero-terminated either way.
void CopyText(char* to, const std::string& text) {
    std::snprintf(to, kProxyTextSize, "%s", text.c_str());
}

// Decodes the packed block by byte offset. The size check comes first because no later read checks
// its own bounds; the last field read ends at 802. On failure the output may be partly filled, so
// callers must drop it.
HResult ReadBlock(const uint8_t* b, int32_t size, Block* out) {
    if (!b || size < 943) return kProxilonBadBlock;
    out->uin = bytes::LoadLe32(b + 1);
    out->relay = FixedText(b + 17, 128);
    // The relay port is stored big-endian, unlike the proxy port at 672, which is little-endian.
    out->relayPort = bytes::LoadBe16(b + 145);
    if (!ReadBlob(b, 277, &out->key) || !ReadBlob(b, 409, &out->sig)) return kProxilonBadBlock;
    out->service = b[542];
    // The block's proxy kinds back to the proxy code's.
    const uint8_t kind = b[543];
    uint32_t server = 0;
    const std::string serverText = FixedText(b + 544, 128);
    const uint16_t port = bytes::LoadLe16(b + 672);
    const std::string user = FixedText(b + 674, 64), password = FixedText(b + 738, 64);
    ProxyConfig& c = out->proxy;
    c.type = kProxyNone;
    // Kind 0 is a direct connection, and the remaining proxy fields are then ignored. For the
    // other kinds the server must be a numeric IPv4 address with a nonzero port; host names are
    // not resolved here.
    if (kind != 0) {
        if (!platform::ParseIpv4(serverText, &server) || port == 0) return kProxilonBadBlock;
        switch (kind) {
        case 1:
            c.type = kProxySocks5;
            c.socks5.flags = kProxyHasServer | kProxyHasPort;
            c.socks5.server = server;
            c.socks5.port = port;
            CopyText(c.socks5.username, user);
            CopyText(c.socks5.password, password);
            break;
        // Unlike the other two kinds, this one takes no user name or password from the block.
        case 2:
            c.type = kProxySocks4;
            c.socks4.flags = kProxyHasServer | kProxyHasPort;
            c.socks4.server = server;
            c.socks4.port = port;
            break;
        case 3:
            c.type = kProxyHttps;
            c.https.flags = kProxyHasServer | kProxyHasPort;
            c.https.server = server;
            c.https.port = port;
            CopyText(c.https.username, user);
            CopyText(c.https.password, password);
            break;
        // An unknown kind fails instead of falling back to a direct connection.
        default: return kProxilonBadBlock;
        }
    }
    return kSOk;
}

class Proxilon final : public CountedComponent<Proxilon, VoiceNetComponent, VoiceMediaLink, VoiceComponentTrace> {
public:
    ~Proxilon() override { Uninit(); }

    HResult QueryInterface(const Iid& iid, void** object) override {
        // IUnknown is answered with the first interface offered, so asking for it through any of
        // the three gives the same pointer. Keep VoiceNetComponent first in the list.
        return AnswerQuery(static_cast<VoiceNetComponent*>(this), iid, object,
                           {{kIidVoiceNetComponent, static_cast<VoiceNetComponent*>(this)},
                            {kIidVoiceMediaLink, static_cast<VoiceMediaLink*>(this)},
                            {kIidVoiceComponentTrace, static_cast<VoiceComponentTrace*>(this)}});
    }
    // The writer belongs to the library, not to this object: setting it here redirects the trace
    // of all Proxilon instances.
    HResult SetTraceWriter(VoiceTraceWriter writer) override { return component_trace::SetWriter(writer); }

    HResult Init(const uint8_t* block, int32_t size, VoiceNetCallback* callback) override;
    HResult Uninit() override;
    HResult CreateChannel(int32_t uin, int32_t* channel, uint8_t service, int32_t kind) override;
    HResult CloseNetChannel(int32_t channel) override;
    HResult SendData(int32_t channel, const uint8_t* data, int32_t length) override;
    HResult DetachCallback(VoiceNetCallback* callback, int32_t flags) override;

    HResult SendMedia(int32_t channel, const uint8_t* data, int32_t length) override;
    HResult SetMediaSink(int32_t channel, VoiceMediaSink* sink) override;

private:
    struct Channel {
        int32_t peer = 0;
        int32_t kind = 0;
        bool open = false;  // CREATEOK or CONNECT seen
        // Not owned: no reference is taken, so the talker must clear it through SetMediaSink or
        // close the channel before the sink goes away.
        VoiceMediaSink* media = nullptr;
    };
    void ReadLoop(std::stop_token st);
    void OnFrame(const relay::Frame& f);
    void LinkLost();
    bool Send(const std::vector<uint8_t>& frame);
    // Waits for a running callback unless called from inside one.
    void WaitForCallbacks();

    platform::SocketHandle socket_ = platform::kInvalidSocket;
    std::mutex write_;
    // Not recursive, so it is released before each callback; a callback may call straight back
    // into CreateChannel or CloseNetChannel, which take it again. Where both locks are held,
    // deliver_ was taken first.
    std::mutex state_;  // channels_, nextId_, up_
    std::map<int32_t, Channel> channels_;
    int32_t nextId_ = 1;
    // True from the relay's kInitOk until the link is lost or Uninit runs.
    bool up_ = false;
    // Recursive because a callback may itself call CloseNetChannel, DetachCallback or
    // SetMediaSink, and these take it again on the same thread.
    std::recursive_mutex deliver_;
    std::atomic<VoiceNetCallback*> callback_{nullptr};
    std::jthread reader_;
    // Lets Uninit tell whether it was called from inside a callback, where joining would mean the
    // reader waiting for itself.
    std::atomic<std::thread::id> readerId_{};
};

// Connects and sends the hello on the calling thread. kSOk means only that the hello went out;
// whether the relay accepts the player arrives later as INIT_OK or INIT_FAIL on channel 0. A
// second call while a reader exists fails with kEFail.
HResult Proxilon::Init(const uint8_t* data, int32_t size, VoiceNetCallback* callback) {
    if (reader_.joinable()) return kEFail;
    Block b;
    if (const HResult r = ReadBlock(data, size, &b); r != kSOk) {
        ComponentTrace("Proxilon: the parameter block is not usable");
        return r;
    }
    SocketAddress to;
    uint32_t address = 0;
    if (b.relay.empty() || b.relayPort == 0 || !platform::ParseIpv4(b.relay, &address)) {
        ComponentTrace("Proxilon: no relay address");
        return kProxilonNoRelay;
    }
    to.addressNet = address;
    // Swaps the two bytes into network order: port 443 is 0x01BB and becomes 0xBB01. This assumes
    // a little-endian host.
    to.portNet = static_cast<uint16_t>((b.relayPort >> 8) | (b.relayPort << 8));
    platform::SocketHandle s = platform::kInvalidSocket;
    const int r = ConnectViaProxy(&s, to, b.proxy);
    if (r != kProxyOk) {
        platform::CloseSocket(s);
        ComponentTrace("Proxilon: connecting to the relay %s:%u failed (%d)", b.relay.c_str(), b.relayPort, r);
        // The same connect failure is reported as the proxy's whenever one is configured, even if
        // the relay behind it was the one out of reach.
        return b.proxy.type == kProxyNone ? kProxilonConnectRefused : kProxilonProxyRefused;
    }
    platform::SetNoDelay(s, true);
    socket_ = s;
    // Set before the reader starts, so the first answer from the relay already finds its receiver.
    callback_ = callback;
    relay::Hello hello;
    hello.uin = b.uin;
    hello.key = b.key;
    hello.sig = b.sig;
    hello.service = b.service;
    if (!Send(relay::EncodeHello(hello))) {
        platform::CloseSocket(socket_);
        socket_ = platform::kInvalidSocket;
        callback_ = nullptr;
        return kProxilonConnectRefused;
    }
    // Started last: the failure paths above have no thread to stop.
    reader_ = platform::StartJThread([this](std::stop_token st) { ReadLoop(st); });
    return kSOk;
}

// write_ is held for the whole frame, so frames sent from the game and talker threads cannot mix
// on the stream. A partial send counts as failure.
bool Proxilon::Send(const std::vector<uint8_t>& frame) {
    std::lock_guard<std::mutex> g(write_);
    if (socket_ == platform::kInvalidSocket) return false;
    return platform::SendAll(socket_, frame.data(), frame.size(), kSendMs) == static_cast<int>(frame.size());
}

void Proxilon::WaitForCallbacks() {
    // The reader holds deliver_ around each callback; taking it here waits
    // for one that runs. From inside a callback the lock is ours already.
    std::lock_guard<std::recursive_mutex> g(deliver_);
}

void Proxilon::ReadLoop(std::stop_token st) {
    readerId_ = std::this_thread::get_id();
    relay::FrameReader reader;
    uint8_t buffer[8192];
    while (!st.stop_requested()) {
        const int n = platform::RecvOnce(socket_, buffer, sizeof buffer, kSliceMs);
        // Zero means the slice passed without data, not that the link closed; a negative result
        // ends the loop.
        if (n == 0) continue;
        if (n < 0) {
            ComponentTrace("Proxilon: the relay link ended%s", reader.Pending() ? " inside a frame" : "");
            break;
        }
        // One receive can hold several frames or only part of one. The reader keeps the remainder,
        // and the loop below drains the complete frames before receiving again.
        reader.Feed(buffer, static_cast<size_t>(n));
        relay::Frame f;
        relay::FrameReader::Result r;
        while ((r = reader.Next(&f)) == relay::FrameReader::kFrame) OnFrame(f);
        if (r == relay::FrameReader::kBad) {
            ComponentTrace("Proxilon: closing the relay link: %s", reader.Error().c_str());
            break;
        }
    }
    // A requested stop is the session's own doing and is not reported as a lost link.
    if (!st.stop_requested()) LinkLost();
}

void Proxilon::LinkLost() {
    bool wasUp = false;
    std::map<int32_t, Channel> gone;
    {
        std::lock_guard<std::mutex> g(state_);
        wasUp = up_;
        up_ = false;
        // The map is emptied under state_ and reported from the local copy, so callbacks can use
        // the component while the loop runs and find these channels already gone.
        gone.swap(channels_);
    }
    std::lock_guard<std::recursive_mutex> d(deliver_);
    VoiceNetCallback* cb = callback_.load();
    // A link that ends before the relay accepted the player counts as a failed start; no channel
    // can have been created from here yet.
    if (!wasUp) {
        if (cb) cb->OnChannelMessage(0, INIT_FAIL, 0, 0);
        return;
    }
    for (auto& [id, c] : gone) {
        // The media sink hears of the loss before the session does, in the same order as for a
        // close from the relay.
        if (c.media) c.media->OnMediaLost(id);
        if (cb) cb->OnChannelMessage(id, CHANNEL_CLOSE, c.peer, c.kind);
    }
}

void Proxilon::OnFrame(const relay::Frame& f) {
    // Held for the whole frame, including the lookup of callback and sink. Whoever clears one of
    // these and then takes deliver_ knows that no frame still uses the old pointer.
    std::lock_guard<std::recursive_mutex> d(deliver_);
    VoiceNetCallback* cb = callback_.load();
    switch (f.type) {
    case relay::kInitOk: {
        std::lock_guard<std::mutex> g(state_);
        // Set before INIT_OK is delivered, so the session can create channels from inside that
        // callback; the separate switch releases state_ before the callback runs.
        up_ = true;
        break;
    }
    case relay::kInitFail: break;
    default: break;
    }
    switch (f.type) {
    case relay::kInitOk:
        if (cb) cb->OnChannelMessage(0, INIT_OK, 0, 0);
        return;
    case relay::kInitFail:
        ComponentTrace("Proxilon: the relay refused this player");
        if (cb) cb->OnChannelMessage(0, INIT_FAIL, 0, 0);
        return;
    case relay::kCreateOk:
    case relay::kCreateFail:
    case relay::kClose: {
        relay::IdReason r;
        // In the cases below, break leads to the bad frame trace at the end, while return means
        // the frame was dealt with.
        if (!relay::ParseIdReason(f, &r)) break;
        const auto id = static_cast<int32_t>(r.id);
        Channel c;
        {
            std::lock_guard<std::mutex> g(state_);
            auto it = channels_.find(id);
            if (it == channels_.end()) return;  // closed here already
            if (f.type == relay::kCreateOk) {
                it->second.open = true;
                // Copied so that peer and kind are still at hand once the lock is released or the
                // entry erased.
                c = it->second;
            } else {
                c = it->second;
                channels_.erase(it);
            }
        }
        if (f.type == relay::kClose && c.media) c.media->OnMediaLost(id);
        const int32_t event = f.type == relay::kCreateOk   ? CHANNEL_CREATEOK
                              : f.type == relay::kCreateFail ? CHANNEL_CREATEFAIL
                                                             : CHANNEL_CLOSE;
        if (cb) cb->OnChannelMessage(id, event, c.peer, c.kind);
        return;
    }
    case relay::kConnect: {
        relay::Connect c;
        if (!relay::ParseConnect(f, &c)) break;
        const auto id = static_cast<int32_t>(c.id);
        {
            std::lock_guard<std::mutex> g(state_);
            // The relay picks the id here, and the entry is made on the spot. The channel counts
            // as open at once, since no create answer follows for it.
            Channel& ch = channels_[id];
            ch.peer = static_cast<int32_t>(c.from);
            ch.kind = c.kind;
            ch.open = true;
        }
        if (cb) cb->OnChannelMessage(id, CHANNEL_CONNECT, static_cast<int32_t>(c.from), c.kind);
        return;
    }
    case relay::kData:
    case relay::kMedia: {
        relay::Payload p;
        if (!relay::ParsePayload(f, &p)) break;
        const auto id = static_cast<int32_t>(p.channel);
        VoiceMediaSink* media = nullptr;
        {
            std::lock_guard<std::mutex> g(state_);
            auto it = channels_.find(id);
            // Payloads for a channel closed here or not yet confirmed are dropped without a trace
            // line; they can still be on their way when a channel closes.
            if (it == channels_.end() || !it->second.open) return;
            media = it->second.media;
        }
        const auto length = static_cast<int32_t>(p.length);
        if (f.type == relay::kData) {
            if (cb) cb->OnRecvData(id, p.data, length);
        } else if (media) {
            media->OnMedia(id, p.data, length);
        }
        return;
    }
    default: break;
    }
    ComponentTrace("Proxilon: a bad %s frame from the relay ignored", relay::FrameTypeName(f.type));
}

HResult Proxilon::Uninit() {
    if (reader_.joinable()) {
        reader_.request_stop();
        // Joining first means the reader is out of its loop before the socket is closed below.
        // From inside a callback the thread cannot join itself, so it is detached and leaves the
        // loop at its next stop check.
        if (readerId_.load() != std::this_thread::get_id()) reader_.join();
        else reader_.detach();
    }
    {
        std::lock_guard<std::mutex> g(write_);
        platform::CloseSocket(socket_);
        socket_ = platform::kInvalidSocket;
    }
    std::lock_guard<std::mutex> g(state_);
    channels_.clear();
    up_ = false;
    callback_ = nullptr;
    return kSOk;
}

HResult Proxilon::CreateChannel(int32_t uin, int32_t* channel, uint8_t service, int32_t kind) {
    // Returns once the request is sent; the channel is usable for incoming data only after
    // CHANNEL_CREATEOK arrives. Fails with kProxilonNotReady until the relay has accepted the
    // player.
    if (!channel) return kEPointer;
    int32_t id = 0;
    {
        std::lock_guard<std::mutex> g(state_);
        if (!up_) return kProxilonNotReady;
        id = nextId_++;
        // Ids run from 1 to 0x3FFFFFFF and then start over; 0 is left for the INIT messages.
        if (nextId_ >= 0x40000000) nextId_ = 1;
        // Entered before the request is sent, because the relay's answer may reach the reader at
        // once and is ignored for an unknown id. A failed send takes the entry out again.
        Channel& c = channels_[id];
        c.peer = uin;
        c.kind = kind;
    }
    relay::Open o;
    o.id = static_cast<uint32_t>(id);
    o.peer = static_cast<uint32_t>(uin);
    o.kind = static_cast<uint8_t>(kind);
    o.service = service;
    if (!Send(relay::EncodeOpen(o))) {
        std::lock_guard<std::mutex> g(state_);
        channels_.erase(id);
        return kProxilonNotReady;
    }
    *channel = id;
    return kSOk;
}

HResult Proxilon::CloseNetChannel(int32_t channel) {
    {
        std::lock_guard<std::mutex> g(state_);
        // Erased before waiting: frames handled from now on no longer find the channel, so the
        // wait only has to outlast a callback that already runs. An id not in the map returns
        // kSFalse and sends nothing.
        if (!channels_.erase(channel)) return kSFalse;
    }
    WaitForCallbacks();
    Send(relay::EncodeIdReason(relay::kClose, {static_cast<uint32_t>(channel), 0}));
    return kSOk;
}

HResult Proxilon::SendData(int32_t channel, const uint8_t* data, int32_t length) {
    // An empty payload is allowed; a null pointer and a length out of range share one error code.
    if (!data || length < 0 || static_cast<size_t>(length) > relay::kRelayPayloadMax) return kEPointer;
    {
        std::lock_guard<std::mutex> g(state_);
        if (!channels_.count(channel)) return kVoiceMediaNoChannel;
    }
    return Send(relay::EncodePayload(relay::kData, static_cast<uint32_t>(channel), data, static_cast<size_t>(length)))
               ? kSOk
               : kProxilonNotReady;
}

HResult Proxilon::DetachCallback(VoiceNetCallback*, int32_t) {
    // Cleared whichever callback is passed in, as there is only one. The order matters: with the
    // pointer gone first, no new callback can start after the wait.
    callback_ = nullptr;
    WaitForCallbacks();
    return kSOk;
}

HResult Proxilon::SendMedia(int32_t channel, const uint8_t* data, int32_t length) {
    if (!data || length < 0 || length > kVoiceMediaMax) return kEPointer;
    {
        std::lock_guard<std::mutex> g(state_);
        auto it = channels_.find(channel);
        if (it == channels_.end()) return kVoiceMediaNoChannel;
        if (!up_) return kProxilonNotReady;
    }
    return Send(relay::EncodePayload(relay::kMedia, static_cast<uint32_t>(channel), data, static_cast<size_t>(length)))
               ? kSOk
               : kProxilonNotReady;
}

HResult Proxilon::SetMediaSink(int32_t channel, VoiceMediaSink* sink) {
    {
        std::lock_guard<std::mutex> g(state_);
        auto it = channels_.find(channel);
        if (it == channels_.end()) {
            // Clearing the sink of a channel that is already gone succeeds, so a talker can detach
            // without knowing whether the channel still exists.
            if (sink) return kVoiceMediaNoChannel;
        } else {
            it->second.media = sink;
        }
    }
    // Needed only when clearing, so the caller can then let go of its sink. From inside a callback
    // this returns at once.
    if (!sink) WaitForCallbacks();
    return kSOk;
}

// One factory for the life of the library; its reference counts are fixed, so releasing it never
// deletes it.
SingleClassFactory<Proxilon> g_factory;

}  // namespace

// The entry point a host looks up by name, hence the C linkage and default visibility. Class ids
// other than kClsidVoiceNet get kClassENotAvailable and a null object.
extern "C" __attribute__((visibility("default"))) HResult DllGetClassObject(const Clsid& clsid, const Iid& iid,
                                                                            void** object) {
    return g_factory.GetClassObject(kClsidVoiceNet, clsid, iid, object);
}
