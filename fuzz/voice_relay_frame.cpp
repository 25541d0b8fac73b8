// Bytes of a relay link into both sides of the framing: the reader and
// every body parser (the network component's side), and a relay with one
// player online that takes them as a new link's (the relay's side). Every
// frame taken is at most 4096 bytes and was wholly present.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "voice/relay/relay_frame.h"
#include "voice/relay/relay_server.h"

namespace {

class Sink final : public relay::RelayServer::LocalPeer {
public:
    void OnFrame(const relay::Frame& f) override { FUZZ_CHECK(relay::IsKnownFrameType(f.type)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    relay::FrameReader reader;
    // Two pieces, so a frame split across reads is taken as well.
    const size_t half = size / 2;
    reader.Feed(data, half);
    relay::Frame f;
    size_t taken = 0;
    for (int piece = 0; piece < 2; ++piece) {
        relay::FrameReader::Result r;
        while ((r = reader.Next(&f)) == relay::FrameReader::kFrame) {
            FUZZ_CHECK(f.body.size() + 1 <= relay::kRelayFrameMax);
            taken += relay::kRelayHeaderSize + 1 + f.body.size();
            FUZZ_CHECK(taken <= size);
            relay::Hello h;
            relay::Open o;
            relay::Connect c;
            relay::IdReason ir;
            relay::Payload p;
            if (relay::ParseHello(f, &h)) FUZZ_CHECK(h.key.size() <= relay::kRelayBlobMax && h.sig.size() <= relay::kRelayBlobMax);
            relay::ParseOpen(f, &o);
            relay::ParseConnect(f, &c);
            relay::ParseIdReason(f, &ir);
            if (relay::ParsePayload(f, &p)) FUZZ_CHECK(p.length + 4 == f.body.size());
        }
        if (r == relay::FrameReader::kBad) break;
        if (piece == 0) reader.Feed(data + half, size - half);
    }

    static Sink sink;
    static relay::RelayServer server({{1, "k"}, {2, "key2"}});
    static bool attached = false;
    if (!attached) {
        server.AttachLocal(2, &sink);
        attached = true;
    }
    server.FeedNewLink(data, size);
    return 0;
}
