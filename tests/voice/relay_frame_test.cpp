// The relay framing: bodies encode and parse back, the reader cuts a stream
// into frames however it arrives, and a length over 4096, an empty frame, an
// unknown type or a body whose inner lengths do not fit is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "voice/relay/relay_frame.h"

namespace {

using namespace relay;

// Expects the bytes to be exactly one frame: Pending of 0 shows that the written length covers all
// of them. A failed check does not stop here, so the caller's parse then works on whatever the
// frame holds.
Frame Body(const std::vector<uint8_t>& whole) {
    FrameReader r;
    r.Feed(whole.data(), whole.size());
    Frame f;
    EXPECT_EQ(r.Next(&f), FrameReader::kFrame);
    EXPECT_EQ(r.Pending(), 0u);
    return f;
}

// The stated length and the real number of body bytes are set apart, so a header can promise more
// than follows. The header is five bytes, a little-endian length and the type. The length counts
// the type byte, so a whole frame has length = bodyBytes + 1.
std::vector<uint8_t> Raw(uint32_t length, uint8_t type, size_t bodyBytes) {
    std::vector<uint8_t> b(5 + bodyBytes, 0x5A);
    bytes::StoreLe32(b.data(), length);
    b[4] = type;
    return b;
}

TEST(RelayFrame, BodiesRoundTrip) {
    Hello h;
    h.uin = 5001;
    h.key = {'k', '1'};
    h.sig = std::vector<uint8_t>(128, 7);
    h.service = 18;
    Hello h2;
    ASSERT_TRUE(ParseHello(Body(EncodeHello(h)), &h2));
    EXPECT_EQ(h2.uin, 5001u);
    EXPECT_EQ(h2.key, h.key);
    EXPECT_EQ(h2.sig, h.sig);
    EXPECT_EQ(h2.service, 18);

    Open o{7, 5002, 2, 18}, o2;
    ASSERT_TRUE(ParseOpen(Body(EncodeOpen(o)), &o2));
    EXPECT_EQ(o2.id, 7u);
    EXPECT_EQ(o2.peer, 5002u);
    EXPECT_EQ(o2.kind, 2);

    Connect c{0x40000001, 5001, 1}, c2;
    ASSERT_TRUE(ParseConnect(Body(EncodeConnect(c)), &c2));
    EXPECT_EQ(c2.id, 0x40000001u);
    EXPECT_EQ(c2.from, 5001u);
    EXPECT_EQ(c2.kind, 1);

    IdReason r;
    ASSERT_TRUE(ParseIdReason(Body(EncodeIdReason(kCreateFail, {9, kFailPeerOffline})), &r));
    EXPECT_EQ(r.id, 9u);
    EXPECT_EQ(r.reason, kFailPeerOffline);

    // The largest payload must fill the frame exactly to its limit, which the size check below
    // confirms.
    const std::vector<uint8_t> data(kRelayPayloadMax, 0xA5);
    const std::vector<uint8_t> whole = EncodePayload(kData, 3, data.data(), data.size());
    EXPECT_EQ(whole.size(), kRelayHeaderSize + kRelayFrameMax);
    const Frame f = Body(whole);
    Payload p;
    ASSERT_TRUE(ParsePayload(f, &p));
    EXPECT_EQ(p.channel, 3u);
    EXPECT_EQ(std::vector<uint8_t>(p.data, p.data + p.length), data);
}

TEST(RelayFrame, ReaderTakesAStreamInAnyPieces) {
    std::vector<uint8_t> stream;
    for (uint32_t i = 1; i <= 5; ++i) {
        // Channel i carries i * 100 bytes, so a parsed frame can be checked from its own channel
        // number: channel 3 must have 300. Odd channels travel as kData and even ones as kMedia.
        const std::vector<uint8_t> payload(i * 100, static_cast<uint8_t>(i));
        const auto f = EncodePayload(i % 2 ? kData : kMedia, i, payload.data(), payload.size());
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // Pieces of 1, 3 and 4 bytes split the five-byte header, 5 matches it, 777 can hold several
    // frames at once, and the last size gives the whole stream in one go.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{777}, stream.size()}) {
        FrameReader r;
        std::vector<uint32_t> seen;
        for (size_t at = 0; at < stream.size(); at += piece) {
            r.Feed(stream.data() + at, std::min(piece, stream.size() - at));
            Frame f;
            // A loop, because one piece can complete several frames. What is left over waits in
            // the reader for the next Feed.
            while (r.Next(&f) == FrameReader::kFrame) {
                Payload p;
                ASSERT_TRUE(ParsePayload(f, &p));
                EXPECT_EQ(p.length, p.channel * 100) << "piece " << piece;
                seen.push_back(p.channel);
            }
        }
        EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5})) << "piece " << piece;
        // Nothing may remain once the last frame has been taken.
        EXPECT_EQ(r.Pending(), 0u);
    }
}

TEST(RelayFrame, ReaderRefusesBadHeaders) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        FrameReader::Result result;
    };
    // The lengths include the type byte, so 4096 goes with a body of 4095. The refused headers
    // come with no body, which shows that the reader judges them at once and does not wait for the
    // bytes they promise.
    const Case cases[] = {
        {"4096 is the largest length", Raw(4096, kMedia, 4095), FrameReader::kFrame},
        {"4097 is refused before its body arrives", Raw(4097, kMedia, 0), FrameReader::kBad},
        {"a huge length", Raw(0xFFFFFFFFu, kData, 0), FrameReader::kBad},
        {"an empty frame", Raw(0, kData, 0), FrameReader::kBad},
        {"type 0", Raw(1, 0, 0), FrameReader::kBad},
        {"type 11", Raw(1, 11, 0), FrameReader::kBad},
        {"a frame cut short waits", Raw(100, kData, 50), FrameReader::kNeedMore},
        {"a header cut short waits", {3, 0}, FrameReader::kNeedMore},
    };
    for (const Case& c : cases) {
        // Each case needs a new reader, since one that has refused a stream goes on refusing it.
        FrameReader r;
        r.Feed(c.bytes.data(), c.bytes.size());
        Frame f;
        EXPECT_EQ(r.Next(&f), c.result) << c.what;
        if (c.result == FrameReader::kBad) {
            EXPECT_FALSE(r.Error().empty()) << c.what;
            EXPECT_EQ(r.Next(&f), FrameReader::kBad) << c.what << ": a bad stream stays bad";
        }
    }
    FrameReader cut;
    const auto whole = Raw(100, kData, 50);
    cut.Feed(whole.data(), whole.size());
    // Pending counts the header too: 5 + 50 = 55 bytes, although the header promises 100. It is
    // asked here without any call to Next.
    EXPECT_EQ(cut.Pending(), whole.size()) << "the bytes of a frame cut short are what the link reports";
}

TEST(RelayFrame, BodiesThatDoNotFitAreRefused) {
    // Builds the frame directly, past the reader, so each parser alone has to refuse the body.
    auto frame = [](uint8_t type, std::vector<uint8_t> body) {
        Frame f;
        f.type = type;
        f.body = std::move(body);
        return f;
    };
    Hello h;
    Open o;
    Connect c;
    IdReason r;
    Payload p;
    EXPECT_FALSE(ParseHello(frame(kHello, {1, 0, 0}), &h)) << "short uin";
    // The key length says 5, but one byte follows.
    EXPECT_FALSE(ParseHello(frame(kHello, {1, 0, 0, 0, 5, 'a'}), &h)) << "key longer than what is left";
    std::vector<uint8_t> longKey = {1, 0, 0, 0, 129};
    // Adds the 129 key bytes, an empty signature's length and the service, so the body is complete
    // and only the limit on the key can refuse it.
    longKey.resize(longKey.size() + 129 + 2, 0);
    EXPECT_FALSE(ParseHello(frame(kHello, longKey), &h)) << "key over 128 bytes";
    EXPECT_FALSE(ParseHello(frame(kHello, {1, 0, 0, 0, 0, 0, 18, 99}), &h)) << "trailing bytes";
    // The same body as above without its last byte: uin 1, empty key, empty signature, service 18.
    // That it parses shows the extra byte alone was the reason for the refusal.
    EXPECT_TRUE(ParseHello(frame(kHello, {1, 0, 0, 0, 0, 0, 18}), &h));
    // The body ends one byte after the id and the peer, so the last field is missing.
    EXPECT_FALSE(ParseOpen(frame(kOpen, {1, 0, 0, 0, 2, 0, 0, 0, 1}), &o)) << "short open";
    EXPECT_FALSE(ParseConnect(frame(kConnect, {}), &c));
    // Holds an id but no reason.
    EXPECT_FALSE(ParseIdReason(frame(kClose, {1, 0, 0, 0}), &r));
    EXPECT_FALSE(ParseIdReason(frame(kData, std::vector<uint8_t>(8)), &r)) << "the wrong type";
    // Three bytes cannot hold the channel number that comes before the data.
    EXPECT_FALSE(ParsePayload(frame(kData, {1, 0, 0}), &p)) << "no channel";
    EXPECT_FALSE(ParsePayload(frame(kOpen, std::vector<uint8_t>(10)), &p)) << "the wrong type";
}

}  // namespace
