/*
 * These tests run both ends of a link inside one process and one thread, over a loopback socket,
 * and check what arrives against what was sent. Frames go out either through the library's own
 * send calls or as raw bytes built by hand, which lets malformed headers, ciphertext and bodies
 * reach the receivers. The fixture loads the codec, connects a client link to a listening link and
 * keeps one receive area that the receive helpers fill and the tests then inspect. Hand-written
 * bodies probe each text or list at its limit and just past it, and the log is read back for the
 * refusals.
 */
#include "net/proto/net_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "core/log.h"
#include "net/proto/codec.h"
#include "platform/net_socket.h"
#include "tests/support/test_support.h"

namespace {

std::string GameCodec() { return (yxtest::GameDir() / "resbin" / "ov_cs.bin").string(); }

class LinkTest : public ::testing::Test {
protected:
    // Listening with port 0 lets the system choose a free port, so the real one has to be read
    // from the socket before the client's address can be built. Connecting ahead of accepting
    // works in a single thread because the listen queue completes the connection.
    void SetUp() override {
        ASSERT_EQ(CodecLoad(GameCodec()), 0) << "missing or refused " << GameCodec();
        listener_ = vnet_listen("tcp://127.0.0.1:0?reuse=1", 4);
        ASSERT_GE(listener_, 0);
        const std::string url = "tcp://127.0.0.1:" + std::to_string(platform::LocalPort(listener_));
        ASSERT_EQ(vnet_connect(&client_, url.c_str(), 2000), 0);
        ASSERT_GE(vnet_accept(&server_, listener_, nullptr, 2000), 0);
        ASSERT_TRUE(client_ && server_);
        EXPECT_EQ(client_->role, LinkRole::kClient);
        EXPECT_EQ(server_->role, LinkRole::kListening);
        // The 0xCC fill keeps bytes that a receiver never wrote from passing as zeros, which
        // matters to the checks for a body length of 0.
        out_.assign(kReceiveAreaSize, 0xCC);
    }
    // GoogleTest calls this even when an assertion stopped SetUp part way, so the links can still
    // be null and the listener -1 here. FramesBothRoles also calls it directly between its cases,
    // so whatever SetUp acquires must be given up here.
    void TearDown() override {
        vnet_close(&client_);
        vnet_close(&server_);
        platform::CloseSocket(listener_);
        CodecRelease();
    }
    // Receives until a result other than 0 (or the tries run out).
    int RecvServer(int tries = 50) {
        // A result of 0 means no whole message is there yet, so it is the one value that keeps the
        // loop going; a length or a negative error ends it at once. The name gives the sender: the
        // bytes are read from the client's link.
        int r = 0;
        for (int i = 0; i < tries && r == 0; ++i) r = RecvServerMessage(client_.get(), out_.data(), kReceiveAreaSize, 100, false);
        return r;
    }
    // Sends a frame of message `id` and expects it delivered with its record
    // when it decodes, else refused and delivered without one.
    void ExpectDelivered(int id, const std::vector<uint8_t>& frame, bool decodes);
    int RecvClient(int tries = 50) {
        int r = 0;
        // The mirror of RecvServer: it reads on the listening link what the client sent, and
        // overwrites the same out_, so check one message before receiving the next.
        for (int i = 0; i < tries && r == 0; ++i) r = RecvClientMessage(server_.get(), out_.data(), kReceiveAreaSize, 100, false);
        return r;
    }

    // -1 marks a listener that was never opened, matching the test for a handle of at least 0 in
    // SetUp.
    platform::SocketHandle listener_ = -1;
    NetLinkPtr client_, server_;
    std::vector<uint8_t> out_;
};

// A frame written by hand: header (network order), extra header bytes, body.
std::vector<uint8_t> RawFrame(int headerLength, int id, const std::vector<uint8_t>& body, int bodyLengthField = -1) {
    // WriteNet needs room for the full fixed header, so a claimed length of 15 still gets 16
    // bytes; only the field says 15.
    std::vector<uint8_t> f(static_cast<size_t>(std::max(headerLength, kMessageHeaderSize)), 0);
    MessageHeader h;
    h.headerLength = static_cast<uint16_t>(headerLength);
    h.bodyLength = static_cast<uint16_t>(bodyLengthField >= 0 ? bodyLengthField : static_cast<int>(body.size()));
    h.id = static_cast<uint16_t>(id);
    h.WriteNet(f.data());
    // Extra header bytes take values from their own position, so a shift shows up: for a length of
    // 20, bytes 16 to 19 become 0xB0 to 0xB3.
    for (int i = kMessageHeaderSize; i < headerLength; ++i) f[static_cast<size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain, const uint8_t key[16]) {
    // Ciphertext is longer than its plain text, hence the 17 spare bytes; n then brings back the
    // real length and the vector is cut to it. ServerZoneChangeIsEnciphered shows the growth: 46
    // bytes become 56.
    std::vector<uint8_t> out(plain.size() + 17);
    int n = 0;
    RandomGenerator rng(3);
    TeaEncrypt(plain.data(), static_cast<int>(plain.size()), key, out.data(), &n, rng);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Writes straight to the socket, past the link's own framing and enciphering, so the bytes arrive
// exactly as given. It returns void because ASSERT macros need that, and a failure leaves only
// this helper, not the calling test.
void SendRaw(NetLink* from, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(platform::SendAll(from->socket, bytes.data(), bytes.size(), 1000), static_cast<int>(bytes.size()));
}

// Frame-level cases, received by each role from the other.
TEST_F(LinkTest, FramesBothRoles) {
    const uint8_t zero[16] = {};
    const std::vector<uint8_t> plain = {1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        int client;    // result of RecvServerFrame
        int listener;  // result of RecvClientFrame
    };
    // The rows isolate one check each. Twelve bytes of 7 fail on length alone, as 12 is no
    // multiple of 8, while sixteen pass that test and fail in deciphering. The 40000 row sends no
    // body at all, so the listening role has to refuse it from the header.
    const Case cases[] = {
        {"header only", RawFrame(16, 9, {}), 16, 16},
        {"four extra header bytes", RawFrame(20, 9, Encipher(plain, zero)), 25, 25},
        {"header length under 16", RawFrame(15, 9, {}), -1, -1},
        {"over the listening limit", RawFrame(16, 9, {}, 40000), -2, -1},
        {"length not a multiple of 8", RawFrame(16, 9, std::vector<uint8_t>(12, 7)), -1, -1},
        {"bytes that do not decipher", RawFrame(16, 9, std::vector<uint8_t>(16, 7)), -1, -1},
    };
    for (bool toClient : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (toClient ? " (client role)" : " (listening role)"));
            const int want = toClient ? c.client : c.listener;
            if (want == -2) continue;  // the client role's limit is above any 16-bit pair
            // Each case gets a new connection, because a refused frame may leave bytes or state
            // behind that would spoil the next result. The link pointers must therefore be fetched
            // after SetUp, not before.
            TearDown();
            SetUp();
            NetLink* from = toClient ? server_.get() : client_.get();
            NetLink* to = toClient ? client_.get() : server_.get();
            SendRaw(from, c.frame);
            int r = 0;
            for (int i = 0; i < 50 && r == 0; ++i)
                r = toClient ? RecvServerFrame(to, out_.data(), kReceiveAreaSize, 100, false) : RecvClientFrame(to, out_.data(), kReceiveAreaSize, 100, false);
            EXPECT_EQ(r, want);
            // Only the row with extra header bytes gives 25, which is 20 of header and 5 of plain
            // text. The delivered header is little-endian although it was sent in network order,
            // and its body length is the deciphered 5, not the size of the ciphertext. FrameBody
            // must skip all 20 header bytes, not the usual 16.
            if (want == 25) {
                EXPECT_EQ(bytes::LoadLe16(out_.data()), 20);
                EXPECT_EQ(bytes::LoadLe16(out_.data() + 2), 5);
                EXPECT_EQ(out_[16], 0xB0);
                EXPECT_EQ(out_[19], 0xB3);
                EXPECT_EQ(0, std::memcmp(out_.data() + 20, plain.data(), 5));
                EXPECT_EQ(FrameBody(out_.data()), out_.data() + 20);
                EXPECT_EQ(FrameLength(out_.data()), 25);
            }
        }
    }
}

// One byte is sent per receive call, so the link has to keep a partial header and then a partial
// body between calls. Every call but the last returns 0, and the last returns 29: the 16-byte
// header and the 13-byte record.
TEST_F(LinkTest, FrameArrivesByteByByte) {
    const uint8_t zero[16] = {};
    std::vector<uint8_t> plain(13);
    plain[0] = 1;
    // The number is stored big-endian for the wire and read back little-endian from the record, so
    // the check also proves that the codec ran.
    bytes::StoreBe32(plain.data() + 1, 7);
    const std::vector<uint8_t> frame = RawFrame(16, 11, Encipher(plain, zero));
    int zeros = 0, r = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        SendRaw(server_.get(), {frame[i]});
        r = RecvServerMessage(client_.get(), out_.data(), kReceiveAreaSize, 500, false);
        if (i + 1 < frame.size()) {
            EXPECT_EQ(r, 0) << i;
            zeros += r == 0;
        }
    }
    EXPECT_EQ(zeros, static_cast<int>(frame.size()) - 1);
    ASSERT_EQ(r, 16 + 13);
    EXPECT_EQ(bytes::LoadLe32(out_.data() + 16 + 1), 7u);
    // The reuse flag hands the same frame out again.
    std::fill(out_.begin(), out_.end(), 0);
    // The wait is 0 and nothing more was sent, so the message can only come from what the link
    // kept. The area was zeroed just before, which shows that it is written again and not merely
    // left over.
    EXPECT_EQ(RecvServerMessage(client_.get(), out_.data(), kReceiveAreaSize, 0, true), 16 + 13);
    EXPECT_EQ(bytes::LoadLe32(out_.data() + 16 + 1), 7u);
}

TEST_F(LinkTest, SessionKeyAgreement) {
    uint8_t rec[24] = {};
    // The key material fills bytes 8 to 23 of the 24-byte record; the session key is derived from
    // it and is not the material itself.
    for (int i = 0; i < 16; ++i) rec[8 + i] = static_cast<uint8_t>(i);
    uint8_t expected[16];
    DeriveSessionKey(rec + 8, expected);
    const char* want = "1708ddd0e11d8d947ae0e84ddc305274";
    // Each snprintf writes two digits and a terminator that the next one overwrites, so 32 digits
    // and one last terminator need 33 bytes.
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", expected[i]);
    EXPECT_STREQ(hex, want);

    // 37 itself travels under the old key.
    ASSERT_GT(SendServerMessage(server_.get(), kSessionKeyMessageId, rec, 24, 1000, 0, 0), 0);
    ASSERT_EQ(RecvServer(), 16 + 24);
    EXPECT_EQ(0, std::memcmp(client_->sessionKey, expected, 16));
    // The listening side took the same key when it read 37's record back.
    vnet_set_key(server_.get(), expected);
    uint8_t name[32] = "Hero";
    // The trailing 1 and 2 travel in the header and come back as its seconds and microseconds.
    ASSERT_GT(SendClientMessage(client_.get(), 10, name, 32, 1000, 1, 2), 0);
    ASSERT_EQ(RecvClient(), 16 + 32);
    EXPECT_STREQ(reinterpret_cast<const char*>(out_.data() + 16), "Hero");
    MessageHeader h = MessageHeader::ReadHost(out_.data());
    EXPECT_EQ(h.id, 10);
    EXPECT_EQ(h.seconds, 1u);
    EXPECT_EQ(h.microseconds, 2u);
}

TEST_F(LinkTest, LoginResultSetsTheCodecVersion) {
    std::vector<uint8_t> rec(4117, 0);
    // The first byte is the result. With 3 the version must stay at 0; with 0 the bytes 6 and 14
    // become 6 * 100 + 14 = 614. The refused message goes first, since afterwards a version
    // already set would hide a wrong change.
    rec[0] = 3;  // refused: nothing changes
    rec[2] = 6;
    rec[3] = 14;
    ASSERT_GT(SendServerMessage(server_.get(), 0, rec.data(), 4117, 1000, 0, 0), 0);
    ASSERT_GT(RecvServer(), 0);
    EXPECT_EQ(client_->codecVersion, 0);
    rec[0] = 0;
    ASSERT_GT(SendServerMessage(server_.get(), 0, rec.data(), 4117, 1000, 0, 0), 0);
    ASSERT_EQ(RecvServer(), 16 + 4117);
    EXPECT_EQ(client_->codecVersion, 614);
}

TEST_F(LinkTest, ZoneLoginTicketsByAccount) {
    struct Case { int32_t account; bool stored; };
    // The stored ticket is used from 4000 to 8000, both ends included, and the ticket passed by
    // the caller outside that range. The rows sit on each bound and one step beyond it.
    const Case cases[] = {{3999, false}, {4000, true}, {8000, true}, {8001, false}};
    const uint8_t passed[] = "PASSEDTICKET";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        ZoneLoginRecord rec;
        rec.account = c.account;
        std::memcpy(rec.ticket, "STORED", 6);
        rec.ticketLength = 6;
        for (int i = 0; i < 16; ++i) rec.accountKey[i] = static_cast<uint8_t>(0x40 + i);
        std::memcpy(rec.loginBlock, "account", 8);
        const uint8_t key[] = {9, 8, 7};
        ASSERT_EQ(SetLoginKey(&rec, key, 3), 0);
        ASSERT_GT(SendZoneLogin(client_.get(), &rec, 1000, 0x5A, 123456, passed, 12), 0);
        // Sending the login also switches the client's link to the account key, so later traffic
        // from this end uses it.
        EXPECT_EQ(0, std::memcmp(client_->sessionKey, rec.accountKey, 16));
        int r = 0;
        // The plain receiver is needed because the client's message 0 goes out as built, without
        // the link's enciphering. ReadZoneLoginBody then opens the body with the account key.
        for (int i = 0; i < 50 && r == 0; ++i) r = RecvClientFramePlain(server_.get(), out_.data(), kReceiveAreaSize, 100, false);
        ASSERT_GT(r, 16);
        MessageHeader h = MessageHeader::ReadHost(out_.data());
        EXPECT_EQ(h.id, 0);
        EXPECT_EQ(static_cast<int32_t>(h.seconds), c.account);
        ZoneLoginBody body;
        ASSERT_EQ(ReadZoneLoginBody(0, out_.data() + 16, h.bodyLength, rec.accountKey, &body), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(body.ticket), static_cast<size_t>(body.ticketLength)), c.stored ? "STORED" : "PASSEDTICKET");
        // The 62-byte block holds the account text at 0, the 0x5A argument at 41, the login key
        // from 42 and the little-endian number at 58, whose four bytes end the block. A 3-byte key
        // fills 42 to 44, and the byte after it stays 0.
        EXPECT_EQ(body.blockLength, 62);
        EXPECT_STREQ(reinterpret_cast<char*>(body.block), "account");
        EXPECT_EQ(body.block[41], 0x5A);
        EXPECT_EQ(bytes::LoadLe32(body.block + 58), 123456u);
        EXPECT_EQ(body.block[42], 9);
        EXPECT_EQ(body.block[44], 7);
        EXPECT_EQ(body.block[45], 0);
    }
    ZoneLoginRecord rec;
    // A login key must have 1 to 16 bytes. The length has to be refused before any copying, as the
    // array passed here holds just 13 bytes.
    EXPECT_EQ(SetLoginKey(&rec, passed, 0), -1);
    EXPECT_EQ(SetLoginKey(&rec, passed, 17), -1);
}

TEST_F(LinkTest, ZoneChangeLogin) {
    ZoneLoginRecord rec;
    rec.account = 12345;
    for (int i = 0; i < 16; ++i) rec.accountKey[i] = static_cast<uint8_t>(i * 3);
    std::memcpy(rec.loginBlock, "acct", 5);
    uint8_t source[64];
    // The source is two 32-byte fields, a name and then an address. The name has no terminator, so
    // the copy must make room for one by dropping the last character.
    std::memset(source, 'n', 32);  // a full 32-byte name is cut to 31 characters
    std::memset(source + 32, 0, 32);
    std::memcpy(source + 32, "tcp://127.0.0.1:9", 17);
    const uint8_t ticket[] = "T";
    ASSERT_GT(SendZoneChangeLogin(client_.get(), &rec, source, 1000, ticket, 1), 0);
    int r = 0;
    for (int i = 0; i < 50 && r == 0; ++i) r = RecvClientFramePlain(server_.get(), out_.data(), kReceiveAreaSize, 100, false);
    ASSERT_GT(r, 16);
    MessageHeader h = MessageHeader::ReadHost(out_.data());
    EXPECT_EQ(h.id, 33);
    EXPECT_EQ(h.seconds, 0u);
    ZoneLoginBody body;
    ASSERT_EQ(ReadZoneLoginBody(33, out_.data() + 16, h.bodyLength, rec.accountKey, &body), 0);
    // The 62-byte login block follows one leading byte and the two 32-byte fields: 1 + 32 + 32 +
    // 62 = 127. That puts the name at 1, the address at 33 and the account at 65.
    EXPECT_EQ(body.blockLength, 127);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(body.block + 1)), std::string(31, 'n'));
    EXPECT_STREQ(reinterpret_cast<char*>(body.block + 33), "tcp://127.0.0.1:9");
    EXPECT_STREQ(reinterpret_cast<char*>(body.block + 65), "acct");
}

TEST_F(LinkTest, UndescribedIdGoesOutAsSixteenBytes) {
    uint8_t rec[8] = {};
    // With no description for id 21 the 8-byte record is not sent, yet an empty body still
    // enciphers to 16 bytes, so 16 + 16 = 32 go out. The receiver deciphers them to nothing and
    // reports the bare header.
    EXPECT_EQ(SendClientMessage(client_.get(), 21, rec, 8, 1000, 0, 0), 32);
    int r = 0;
    for (int i = 0; i < 50 && r == 0; ++i) r = RecvClientFrame(server_.get(), out_.data(), kReceiveAreaSize, 100, false);
    EXPECT_EQ(r, 16);
    EXPECT_EQ(bytes::LoadLe16(out_.data() + 2), 0);
}

TEST_F(LinkTest, UndecodableBodyIsDeliveredEmpty) {
    const uint8_t zero[16] = {};
    // The length is far beyond the bytes that follow, so the decoder must check it against what
    // remains before it reads or copies.
    std::vector<uint8_t> bad = {1, 0xFF, 0xFF, 0xFF, 0xFF};  // a text claiming 4 GB
    SendRaw(server_.get(), RawFrame(16, 10, Encipher(bad, zero)));
    EXPECT_EQ(RecvServer(), 16);
    EXPECT_TRUE(client_->lastDecodeFailed);
    EXPECT_EQ(bytes::LoadLe16(out_.data() + 2), 0);
    EXPECT_EQ(bytes::LoadLe16(out_.data() + 4), 10);
    // An empty message that decodes is told apart from one that did not.
    ASSERT_GT(SendServerMessage(server_.get(), 3, nullptr, 0, 1000, 0, 0), 0);
    EXPECT_EQ(RecvServer(), 16);
    EXPECT_FALSE(client_->lastDecodeFailed);
}

// Wire bodies written by hand, in the order and byte order the decoder reads.
class WireBody {
public:
    WireBody& U8(int v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    WireBody& I16(int v) {
        b_.push_back(static_cast<uint8_t>(v >> 8));
        return U8(v);
    }
    // The highest byte goes first: 4096 is written as 00 00 10 00.
    WireBody& I32(int64_t v) {
        for (int s = 24; s >= 0; s -= 8) b_.push_back(static_cast<uint8_t>(v >> s));
        return *this;
    }
    WireBody& Bytes(size_t n, uint8_t v = 0) {
        b_.insert(b_.end(), n, v);
        return *this;
    }
    // A text of `length` bytes on the wire, its terminator included.
    WireBody& Text(int length) {
        I32(length);
        Bytes(static_cast<size_t>(length - 1), 'x');
        return U8(0);
    }
    const std::vector<uint8_t>& Get() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

// A refused body still arrives as a bare header with its id, so the result is at least 16 either
// way and only the flag and the body length tell the outcomes apart. The link stays in use
// afterwards, which lets a whole table of cases share one connection.
void LinkTest::ExpectDelivered(int id, const std::vector<uint8_t>& frame, bool decodes) {
    SendRaw(server_.get(), frame);
    const int r = RecvServer();
    ASSERT_GE(r, 16);
    EXPECT_EQ(client_->lastDecodeFailed, !decodes);
    EXPECT_EQ(bytes::LoadLe16(out_.data() + 4), id);
    if (decodes)
        EXPECT_GT(bytes::LoadLe16(out_.data() + 2), 0);
    else
        EXPECT_EQ(bytes::LoadLe16(out_.data() + 2), 0);
}

// The small server-driven features' messages at their largest (every count
// and text at its record's limit) decode; one byte more, or a body short of
// what it claims, is refused, logged, and delivered without a record. A
// counted list longer than its array keeps the entries that fit.
TEST_F(LinkTest, SmallFeatureMessagesDecodeAtTheirLimitsAndNotPast) {
    yxtest::TempDir dir;
    ClientLog::ResetErrorTexts();
    ASSERT_TRUE(ClientLog::Open((dir / "client.log").string()));
    auto notice = [](int text) { return WireBody().U8(1).U8(0).Bytes(2).Text(text); };
    // Five answers stay at the limit of 4100 and only the sixth varies, so the decoder has to get
    // through the picture and the other answers before it meets the long one.
    auto healer = [](int lastAnswer) {
        WireBody b;
        b.I32(11).I32(22).I32(30).I16(0).I32(4096).Bytes(4096, 0x5A).I16(6);
        for (int i = 0; i < 6; ++i) b.I16(i + 1).Text(i == 5 ? lastAnswer : 4100);
        return b;
    };
    // Claiming 21 activities with 20 sent makes the decoder take the codes' count as the 21st
    // entry's number and then run out of bytes, so the message is refused. Truly sending 21 leaves
    // the stream in step: the last is read and dropped, and the codes are still found.
    auto gifts = [](int activities, int codes, int claimed = -1) {
        WireBody b;
        b.I32(claimed >= 0 ? claimed : activities);
        for (int i = 0; i < activities; ++i) b.I32(i + 1).Text(32);
        b.I32(codes);
        for (int i = 0; i < codes; ++i) b.I32(i % 20 + 1).Text(32);
        return b;
    };
    // The count stays at 4096 whatever is sent, so a picture of 4095 bytes leaves the body one
    // short.
    auto verifyImage = [](size_t picture) { return WireBody().I32(1).I32(2).I32(30).I16(0).I32(4096).Bytes(picture, 0x33); };
    auto invite = [](int name) { return WireBody().U8(15).U8(2).Text(name).I32(100); };
    struct Case {
        const char* name;
        int id;
        WireBody body;
        bool decodes;
    };
    const Case cases[] = {
        {"notice text of 4096", 13, notice(4096), true},
        {"notice text of 4097", 13, notice(4097), false},
        {"healer question, six answers of 4100", 42, healer(4100), true},
        {"healer question, an answer of 4101", 42, healer(4101), false},
        {"verify picture of 4096", 51, verifyImage(4096), true},
        {"verify picture a byte short", 51, verifyImage(4095), false},
        {"20 activities and 1024 codes", 57, gifts(20, 1024), true},
        {"21 activities: the first 20 kept", 57, gifts(21, 0), true},
        {"1025 codes: the first 1024 kept", 57, gifts(0, 1025), true},
        {"21 activities claimed, 20 sent", 57, gifts(20, 0, 21), false},
        {"boss inviter of 32", 90, invite(32), true},
        {"boss inviter of 33", 90, invite(33), false},
    };
    const uint8_t zero[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDelivered(c.id, RawFrame(16, c.id, Encipher(c.body.Get(), zero)), c.decodes);
    }
    // The log is closed before it is read, so that the file is complete. Each id searched for
    // below needs at least one refused case in the table.
    ClientLog::Close();
    const std::string log = yxtest::ReadFile(dir / "client.log");
    for (int id : {13, 42, 51, 57, 90})
        EXPECT_NE(log.find("link: message " + std::to_string(id) + " does not decode; dropped"), std::string::npos) << id;
    EXPECT_NE(log.find("server message 57: list activities sent with 21 entries; the first 20 kept"), std::string::npos) << log;
    EXPECT_NE(log.find("server message 57: list codes sent with 1025 entries; the first 1024 kept"), std::string::npos) << log;
}

// The named texts of the pet, family PK and marriage messages and of the
// feature blocks (message 90's mountain teams and flowers, the quiz's
// two-choice question, the pworld ranking, the fight-team bracket): a text
// that fills its field with the terminator arrives, one byte more is refused.
TEST_F(LinkTest, NamedTextsOfFeatureMessagesStopAtTheirWidth) {
    yxtest::TempDir dir;
    ClientLog::ResetErrorTexts();
    ASSERT_TRUE(ClientLog::Open((dir / "client.log").string()));
    auto petNotice = [](int text) { return WireBody().U8(7).Text(text).I32(0).U8(0); };
    auto pkEntry = [](int name) { return WireBody().U8(6).Text(name).I32(7).I16(2).I16(3); };
    auto refused = [](int name) { return WireBody().U8(36).Bytes(4).Text(name).U8(1); };
    // Ten members are always written; the first carries the tested name and the others an empty
    // text. Messages 90 of different kinds share the id, so the leading byte, 14 here, picks the
    // layout.
    auto mtMembers = [](int name) {
        WireBody b;
        b.U8(14).U8(8).U8(1);
        for (int i = 0; i < 10; ++i) b.I32(20001 + i).Text(i == 0 ? name : 1).U8(1).U8(1).I16(30);
        return b.U8(0);
    };
    auto flowerNotice = [](int sender) { return WireBody().U8(23).U8(3).I32(5).I32(6).Text(sender); };
    auto twoChoice = [](int question) {
        WireBody b;
        b.U8(18).Text(question).U8(2);
        for (int i = 0; i < 8; ++i) b.Text(i < 2 ? 64 : 1);
        return b;
    };
    // Ten entries of five members each, with the tested family in the last member of the first
    // entry. More fields and entries follow it, so a name that was cut short without being
    // consumed would throw the rest out of step.
    auto ranking = [](int family) {
        WireBody b;
        b.I16(6).U8(0).Bytes(5).U8(1);
        for (int e = 0; e < 10; ++e) {
            b.U8(e == 0 ? 5 : 0);
            for (int m = 0; m < 5; ++m) b.Text(24).I16(30).U8(1).Text(e == 0 && m == 4 ? family : 1);
            b.U8(1).U8(2).I32(300).I16(900).I16(2026).U8(12).U8(14).Bytes(3);
        }
        return b;
    };
    // The tested name is the second text of the last of fifteen records, so everything before it
    // has to decode first.
    auto bracket = [](int name) {
        WireBody b;
        b.U8(13);
        for (int i = 0; i < 15; ++i) b.U8(1).Text(32).U8(2).U8(1).Text(i == 14 ? name : 1).U8(1);
        return b;
    };
    struct Case {
        const char* name;
        int id;
        WireBody body;
        bool decodes;
    };
    const Case cases[] = {
        {"pet notice of 32", 43, petNotice(32), true},       {"pet notice of 33", 43, petNotice(33), false},
        {"PK family name of 16", 106, pkEntry(16), true},    {"PK family name of 17", 106, pkEntry(17), false},
        {"refusing name of 32", 1125, refused(32), true},    {"refusing name of 33", 1125, refused(33), false},
        {"mountain member of 32", 90, mtMembers(32), true},   {"mountain member of 33", 90, mtMembers(33), false},
        {"flower sender of 32", 90, flowerNotice(32), true},  {"flower sender of 33", 90, flowerNotice(33), false},
        {"two-choice of 256", 1107, twoChoice(256), true},    {"two-choice of 257", 1107, twoChoice(257), false},
        {"ranking family of 24", 1110, ranking(24), true},    {"ranking family of 25", 1110, ranking(25), false},
        {"bracket team of 32", 1112, bracket(32), true},      {"bracket team of 33", 1112, bracket(33), false},
    };
    const uint8_t zero[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDelivered(c.id, RawFrame(16, c.id, Encipher(c.body.Get(), zero)), c.decodes);
    }
    ClientLog::Close();
    const std::string log = yxtest::ReadFile(dir / "client.log");
    for (int id : {43, 106, 1125, 90, 1107, 1110, 1112})
        EXPECT_NE(log.find("link: message " + std::to_string(id) + " does not decode; dropped"), std::string::npos) << id;
}

// The named texts of the family message: the house host's name, the land-war
// card's family, a leader's name inside a field update and a stash
// question's text, each arriving at its width and refused one byte past it.
TEST_F(LinkTest, NamedTextsOfTheFamilyMessageStopAtTheirWidth) {
    yxtest::TempDir dir;
    ClientLog::ResetErrorTexts();
    ASSERT_TRUE(ClientLog::Open((dir / "client.log").string()));
    // All four bodies travel as message 45; the first byte (23, 35, 7 or 18) tells the decoder
    // which layout follows, so it must match the fields written after it.
    auto house = [](int name) { return WireBody().U8(23).Text(name); };
    auto card = [](int family) { return WireBody().U8(35).I16(1).I32(55).I32(66).Text(family).Text(32).U8(5).I16(4).I16(12); };
    auto leader = [](int name) { return WireBody().U8(7).U8(0).U8(0).Text(name); };
    auto stashText = [](int text) { return WireBody().U8(18).U8(2).I32(70).Bytes(8).Text(text); };
    struct Case {
        const char* name;
        WireBody body;
        bool decodes;
    };
    const Case cases[] = {
        {"house host of 32", house(32), true},   {"house host of 33", house(33), false},
        {"card family of 16", card(16), true},   {"card family of 17", card(17), false},
        {"new leader of 32", leader(32), true},  {"new leader of 33", leader(33), false},
        {"stash text of 256", stashText(256), true}, {"stash text of 257", stashText(257), false},
    };
    const uint8_t zero[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDelivered(45, RawFrame(16, 45, Encipher(c.body.Get(), zero)), c.decodes);
    }
    ClientLog::Close();
    // One line for 45 is enough here, as ExpectDelivered has already checked the outcome of each
    // case.
    EXPECT_NE(yxtest::ReadFile(dir / "client.log").find("link: message 45 does not decode; dropped"), std::string::npos);
}

TEST_F(LinkTest, StalledPeerFailsTheSendWhole) {
    // Big frames that nobody reads, until the peer's buffers are full.
    std::vector<uint8_t> frame(16 + 30000, 0);
    MessageHeader h;
    h.bodyLength = 30000;
    h.id = 200;
    // SendClientFrame takes the header in host order and enciphers the body itself, unlike
    // SendRaw, which needs a finished wire frame. Its result counts the enciphered size.
    h.WriteHost(frame.data());
    int failures = 0;
    // The cap of 2000 frames, some 60 MB, only keeps the loop finite; it has to exceed what the
    // socket buffers on both sides can hold. The loop stops at the first failure, so a count of 1
    // means that the stall was reported.
    for (int i = 0; i < 2000 && failures == 0; ++i) {
        int r = SendClientFrame(client_.get(), frame.data(), 50);
        if (r < 0) ++failures;
        else EXPECT_EQ(r, 16 + TeaEncryptedLength(30000));
    }
    EXPECT_EQ(failures, 1);
}

}  // namespace

namespace {

// The client deciphers every server message, so the listening side
// enciphers 0 and 33 too (only the client's 0 and 33 go out as built).
TEST_F(LinkTest, ServerZoneChangeIsEnciphered) {
    std::vector<uint8_t> rec(100, 0);
    rec[0] = 1;
    bytes::StoreLe16(rec.data() + 1, 10);
    std::memcpy(rec.data() + 3, "newname", 8);
    std::memcpy(rec.data() + 35, "tcp://127.0.0.1:7000", 21);
    // 46 bytes encoded, 56 enciphered.
    EXPECT_EQ(SendServerMessage(server_.get(), 33, rec.data(), 100, 1000, 0, 0), 16 + 56);
    ASSERT_EQ(RecvServer(), 16 + 100);
    EXPECT_STREQ(reinterpret_cast<char*>(out_.data() + 16 + 3), "newname");
    EXPECT_STREQ(reinterpret_cast<char*>(out_.data() + 16 + 35), "tcp://127.0.0.1:7000");
}

}  // namespace
