/*
 * Serialises voice settings into two fixed byte layouts, one for the network component and one for
 * the talker. SetVoiceProxy first copies the chosen proxy into the network values, which
 * BuildVoiceNetInit then writes out. Fields are written strictly in sequence, so adding, dropping
 * or resizing one shifts everything after it; the offsets noted beside the writes serve as
 * checkpoints.
 */
#include "voice/voice_blocks.h"

#include <cstdio>

#include "core/byte_reader.h"
#include "platform/net_socket.h"
#include "voice/voice_components.h"

uint8_t VoiceProxyKindOf(uint16_t proxyType) {
    switch (proxyType) {
    case kProxySocks5: return kVoiceProxySocks5;
    case kProxySocks4: return kVoiceProxySocks4;
    case kProxyHttps: return kVoiceProxyHttps;
    default: return kVoiceProxyNone;
    }
}

void SetVoiceProxy(VoiceNetInitValues& v, const ProxyConfig& c) {
    v.proxyKind = VoiceProxyKindOf(c.type);
    // Cleared before the switch so that changing from SOCKS5 to SOCKS4, which sets no user or
    // password, leaves no old credentials behind.
    v.proxyServer.clear();
    v.proxyUser.clear();
    v.proxyPassword.clear();
    v.proxyPort = 0;
    switch (c.type) {
    case kProxySocks5:
        v.proxyServer = platform::FormatIpv4(c.socks5.server);
        v.proxyPort = c.socks5.port;
        v.proxyUser = c.socks5.username;
        v.proxyPassword = c.socks5.password;
        break;
    case kProxySocks4:
        v.proxyServer = platform::FormatIpv4(c.socks4.server);
        v.proxyPort = c.socks4.port;
        break;
    case kProxyHttps:
        v.proxyServer = platform::FormatIpv4(c.https.server);
        v.proxyPort = c.https.port;
        v.proxyUser = c.https.username;
        v.proxyPassword = c.https.password;
        break;
    default: break;
    }
}

namespace {

// An address as it travels: the dotted text's bytes in order.
void Address(ByteWriter& w, const std::string& dotted) {
    uint32_t a = 0xFFFFFFFFu;
    if (!platform::ParseIpv4(dotted, &a)) a = 0xFFFFFFFFu;
    w.Bytes(&a, 4);
}

void Loopback(ByteWriter& w) {
    const uint32_t a = platform::LoopbackAddress();
    w.Bytes(&a, 4);
}

// Takes 132 bytes whatever the input: a 16-byte blob gives 16 bytes, 112 zeros and the length 16.
// Longer input is cut to 128, and the length tells the stored count.
void Blob(ByteWriter& w, const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size() < 128 ? bytes.size() : 128;
    w.Bytes(bytes.data(), n);
    w.Zeros(128 - n);
    w.I32(static_cast<int32_t>(n));
}

}  // namespace

// The layout is packed, with no alignment gaps: uin starts at offset 1, and the fields add up to
// 943 bytes.
std::vector<uint8_t> BuildVoiceNetInit(const VoiceNetInitValues& v) {
    ByteWriter w(kVoiceNetInitSize);
    w.U8(2);
    w.I32(v.uin);
    Address(w, v.localIp);
    w.U16BE(v.port1);
    Loopback(w);
    w.U16BE(v.port2);
    w.FixedText(v.relay, 128);
    w.U16BE(v.relayPort);
    w.FixedText(v.relayHosts, 128);
    w.U16BE(v.relayHostPort);
    Blob(w, v.key);  // 277, length at 405
    Blob(w, v.sig);  // 409, length at 537
    w.U8(0);
    w.U8(v.service);
    w.U8(v.proxyKind);
    w.FixedText(v.proxyKind ? v.proxyServer : std::string(), 128);  // 544
    w.U16(v.proxyKind ? v.proxyPort : 0);                           // 672, host order
    // SOCKS4 gets a server and port but blank credentials, even if the values hold some.
    const bool auth = v.proxyKind == kVoiceProxySocks5 || v.proxyKind == kVoiceProxyHttps;
    w.FixedText(auth ? v.proxyUser : std::string(), 64);      // 674
    w.FixedText(auth ? v.proxyPassword : std::string(), 64);  // 738
    Loopback(w);                                              // 802
    w.U16BE(v.loopbackPort);
    w.U32(0);  // 808: the callback travels as an Init argument
    w.U8(0);
    w.FixedText(v.relayHosts, 128);  // 813
    w.U16BE(80);
    return w.Take();
}

// A mode outside 0 to 4 gives 0; mode 1, for example, gives 18.
int32_t TalkerCodecOf(int32_t audioMode) {
    static constexpr int32_t kCodecs[] = {3, 18, 4, 99, 100};
    return audioMode >= 0 && audioMode < 5 ? kCodecs[audioMode] : 0;
}

std::vector<uint8_t> BuildTalkerParams(const TalkerParamValues& v) {
    ByteWriter w(kTalkerParamsSize);
    w.I32(2);
    w.I32(0);
    w.I32(1);
    w.I32(0);
    w.FixedText(v.localIp, 30);  // 16
    char uin[20];
    std::snprintf(uin, sizeof uin, "%d", v.uin);
    w.FixedText(uin, 20);  // 46
    // Pads 66 to 68 so the integers that follow are 4-byte aligned, as the three zeros after
    // offset 1684 do for 1688.
    w.Zeros(2);
    w.I32(5060);  // 68
    w.I32(TalkerCodecOf(v.audioMode));
    w.I32(98);
    w.I32(301);      // 80
    w.Zeros(40);     // 84
    w.I32(0);        // 124
    w.I32(3);
    w.I32(3);
    w.I32(10);
    w.I32(0);
    w.I32(2880);     // 144
    w.Zeros(16);     // 148
    w.I32(v.audioFlag ? 1 : 0);  // 164
    w.I32(0);
    w.Zeros(28);     // 172
    w.I32(-1);       // 200
    w.I32(1);
    w.I32(v.appValue);  // 208
    w.Zeros(1676 - 212);
    w.U32(0);  // 1676: the network component travels as an Init argument
    // Test mode changes two fields together: this one, and the channel at 1688, which becomes 0.
    w.I32(v.testMode ? 203 : 211);
    w.U8(1);  // 1684
    w.Zeros(3);
    w.I32(v.testMode ? 0 : v.channel);  // 1688
    w.Zeros(kTalkerParamsSize - 1692);
    return w.Take();
}
