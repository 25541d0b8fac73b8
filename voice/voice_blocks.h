#pragma once
// The parameter blocks handed to the components' Init: VoiceNetInit (943
// bytes) for the network component and TalkerParams (6212 bytes) for each
// talker component. The 4-byte fields that once held pointers (VoiceNetInit
// at 808, TalkerParams at 1676) are kept in the layout and written as 0; the
// callback and the network component travel as Init arguments instead.
#include <cstdint>
#include <string>
#include <vector>

#include "net/proto/proxy.h"

// The block's proxy kinds (not ProxyType's numbering).
enum VoiceProxyKind : uint8_t { kVoiceProxyNone = 0, kVoiceProxySocks5 = 1, kVoiceProxySocks4 = 2, kVoiceProxyHttps = 3 };
uint8_t VoiceProxyKindOf(uint16_t proxyType);

struct VoiceNetInitValues {
    int32_t uin = 0;
    std::string localIp;  // dotted; an unreadable text gives 255.255.255.255
    uint16_t port1 = 0, port2 = 0, loopbackPort = 9999;
    std::string relay;
    uint16_t relayPort = 8000;
    std::string relayHosts;  // "host1;host2"
    uint16_t relayHostPort = 8000;
    std::vector<uint8_t> key, sig;  // at most 128 bytes each (the caller checks)
    uint8_t service = 18;
    uint8_t proxyKind = kVoiceProxyNone;
    std::string proxyServer, proxyUser, proxyPassword;
    uint16_t proxyPort = 0;
};

// The proxy fields from proxy.cfg's record: the record's type picks the
// section; SOCKS4 carries no user name or password.
void SetVoiceProxy(VoiceNetInitValues& v, const ProxyConfig& config);
std::vector<uint8_t> BuildVoiceNetInit(const VoiceNetInitValues& v);

struct TalkerParamValues {
    std::string localIp;
    int32_t uin = 0;
    int32_t audioMode = 3;  // 3, or 4 when the session asks for it
    int32_t audioFlag = 1;
    int32_t appValue = 0;
    bool testMode = false;
    int32_t channel = 0;
};
// The codec value of an audio mode (0 -> 3, 1 -> 18, 2 -> 4, 3 -> 99, 4 -> 100; else 0).
int32_t TalkerCodecOf(int32_t audioMode);
std::vector<uint8_t> BuildTalkerParams(const TalkerParamValues& v);
