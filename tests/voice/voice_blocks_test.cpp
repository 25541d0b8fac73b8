/*
 * Pins the byte layout of the two parameter blocks, the network component's 943 bytes and the
 * talker's 6212. Each layout test fills a values struct, builds the block and compares it whole
 * with a zeroed fixture carrying patches at fixed offsets, so a stray byte in a field nobody
 * listed fails too. Further tests cover text cutting, full-length keys and the small mappings from
 * proxy type and audio mode to the numbers stored.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "voice/voice_blocks.h"
#include "voice/voice_components.h"

namespace {

// A block with the given fields patched over zeros.
struct Patch {
    // Byte offset from the start of the block; offset plus bytes must stay within the fixture's
    // size.
    int at;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> Fixture(size_t size, const std::vector<Patch>& patches) {
    std::vector<uint8_t> b(size, 0);
    // Patches are applied in order, so a later one at the same offset wins; the talker test relies
    // on this.
    for (const Patch& p : patches) std::memcpy(b.data() + p.at, p.bytes.data(), p.bytes.size());
    return b;
}
// Copies no terminator; the fixture's zero fill supplies it.
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }
std::vector<uint8_t> Le32(int32_t v) {
    // Going through unsigned gives negative values their two's complement bytes: -1 becomes four
    // 0xFF.
    const auto u = static_cast<uint32_t>(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

VoiceNetInitValues Values() {
    VoiceNetInitValues v;
    // Four different bytes, so a swapped byte order shows up in the block.
    v.uin = 0x01020304;
    v.localIp = "192.168.1.20";
    v.port1 = 13007;  // 0x32CF
    v.port2 = 12100;  // 0x2F44
    v.relay = "10.0.0.5";
    v.relayPort = 8000;  // 0x1F40
    v.relayHosts = "a.example;b.example";
    v.relayHostPort = 8000;
    v.key = {0xAA, 0xBB};
    v.sig = {0xCC};
    return v;
}

// Every field but the proxy's.
std::vector<Patch> CommonFields() {
    // Byte order varies by field: the uin and the 32-bit lengths go low byte first, while ports
    // such as 13007 go high byte first as 0x32, 0xCF. The lengths at 405 and 537 count the key and
    // signature bytes before them. The entries at 0, 11, 542, 802, 806 and 941 have no counterpart
    // in Values, so the builder supplies them itself.
    return {
        {0, {2}},
        {1, {4, 3, 2, 1}},
        {5, {192, 168, 1, 20}},
        {9, {0x32, 0xCF}},
        {11, {127, 0, 0, 1}},
        {15, {0x2F, 0x44}},
        {17, Text("10.0.0.5")},
        {145, {0x1F, 0x40}},
        {147, Text("a.example;b.example")},
        {275, {0x1F, 0x40}},
        {277, {0xAA, 0xBB}},
        {405, Le32(2)},
        {409, {0xCC}},
        {537, Le32(1)},
        {542, {18}},
        {802, {127, 0, 0, 1}},
        {806, {0x27, 0x0F}},
        {813, Text("a.example;b.example")},
        {941, {0, 80}},
    };
}

ProxyConfig Proxy(const char* text) {
    ProxyConfig c{};
    EXPECT_EQ(ParseProxyConfigText(&c, text), 1) << text;
    return c;
}

TEST(VoiceNetInitBlock, EachProxyKindFillsItsFields) {
    // All three sections are present every time, so proxy_type alone must pick the right one.
    const std::string sections =
        "[socks5]\nserver=1.2.3.4\nport=1080\nusername=u5\npassword=p5\n"
        "[socks4]\nserver=5.6.7.8\nport=1081\n"
        "[https]\nserver=9.10.11.12\nport=3128\nusername=uh\npassword=ph\n";
    struct Case {
        const char* type;
        std::vector<Patch> proxy;
    };
    // Proxy ports are stored low byte first, unlike the relay ports: 1080 is 0x0438, written 0x38,
    // 0x04.
    const Case cases[] = {
        {nullptr, {}},
        {"socks5", {{543, {1}}, {544, Text("1.2.3.4")}, {672, {0x38, 0x04}}, {674, Text("u5")}, {738, Text("p5")}}},
        // SOCKS4 carries no user: 674-801 stay zero.
        {"socks4", {{543, {2}}, {544, Text("5.6.7.8")}, {672, {0x39, 0x04}}}},
        {"https", {{543, {3}}, {544, Text("9.10.11.12")}, {672, {0x38, 0x0C}}, {674, Text("uh")}, {738, Text("ph")}}},
    };
    for (const Case& c : cases) {
        VoiceNetInitValues v = Values();
        if (c.type) SetVoiceProxy(v, Proxy((std::string("proxy_type=") + c.type + "\n" + sections).c_str()));
        std::vector<Patch> patches = CommonFields();
        patches.insert(patches.end(), c.proxy.begin(), c.proxy.end());
        const std::vector<uint8_t> block = BuildVoiceNetInit(v);
        ASSERT_EQ(block.size(), 943u);
        EXPECT_EQ(block, Fixture(943, patches)) << (c.type ? c.type : "none");
    }
}

TEST(VoiceNetInitBlock, ProxyTypesMapToTheBlocksOwnKinds) {
    EXPECT_EQ(VoiceProxyKindOf(kProxyNone), 0);
    EXPECT_EQ(VoiceProxyKindOf(kProxySocks5), 1);
    EXPECT_EQ(VoiceProxyKindOf(kProxySocks4), 2);
    EXPECT_EQ(VoiceProxyKindOf(kProxyHttps), 3);
}

TEST(VoiceNetInitBlock, TheCallbackFieldStaysZeroAndTextsAreCut) {
    VoiceNetInitValues v = Values();
    v.relay = std::string(200, 'r');
    // Exactly fills the key field, 277 to 404. Unlike a text it keeps its last byte, since the
    // length at 405 marks its end.
    v.key.assign(128, 0x11);
    const std::vector<uint8_t> block = BuildVoiceNetInit(v);
    for (int i = 808; i < 812; ++i) EXPECT_EQ(block[static_cast<size_t>(i)], 0) << i;
    // The relay text has 128 bytes from 17, so 127 of the 200 characters survive and offset 144
    // holds the zero.
    EXPECT_EQ(block[17 + 126], 'r');
    EXPECT_EQ(block[17 + 127], 0);  // terminated inside the field
    EXPECT_EQ(block[405], 128);
    EXPECT_EQ(block[404], 0x11);
}

TEST(TalkerParamsBlock, CallAndTestModesFillTheListedFields) {
    TalkerParamValues v;
    v.localIp = "192.168.1.20";
    v.uin = 4321;
    v.audioMode = 3;
    v.audioFlag = 1;
    v.appValue = 77;
    v.channel = 105;
    // Fields both modes share. The uin is stored as decimal text at 46, and 72 holds the codec for
    // audio mode 3, which is 99.
    const std::vector<Patch> common = {
        {0, Le32(2)},       {8, Le32(1)},       {16, Text("192.168.1.20")}, {46, Text("4321")},
        {68, Le32(5060)},   {72, Le32(99)},     {76, Le32(98)},              {80, Le32(301)},
        {128, Le32(3)},     {132, Le32(3)},     {136, Le32(10)},             {144, Le32(2880)},
        {164, Le32(1)},     {200, Le32(-1)},    {204, Le32(1)},              {208, Le32(77)},
        {1684, {1}},
    };
    std::vector<Patch> call = common;
    call.push_back({1680, Le32(211)});
    call.push_back({1688, Le32(105)});
    EXPECT_EQ(BuildTalkerParams(v), Fixture(6212, call));

    v.testMode = true;
    v.audioMode = 4;
    v.audioFlag = 0;
    // These patches override the common ones at 72 and 164: mode 4 gives codec 100, and the flag
    // is now 0. The channel is still 105 in the values, yet 1688 must stay zero in test mode.
    std::vector<Patch> test = common;
    test.push_back({72, Le32(100)});
    test.push_back({164, Le32(0)});
    test.push_back({1680, Le32(203)});
    EXPECT_EQ(BuildTalkerParams(v), Fixture(6212, test));
}

TEST(TalkerParamsBlock, CodecTable) {
    // Modes outside 0 to 4 give codec 0, checked on both sides with -1 and 5.
    const int32_t expect[][2] = {{0, 3}, {1, 18}, {2, 4}, {3, 99}, {4, 100}, {5, 0}, {-1, 0}};
    for (const auto& e : expect) EXPECT_EQ(TalkerCodecOf(e[0]), e[1]) << e[0];
}

}  // namespace
