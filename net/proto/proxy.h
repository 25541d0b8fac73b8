#pragma once
// Outgoing TCP links through a proxy: the proxy.cfg file, the SOCKS5, SOCKS4
// and HTTP CONNECT handshakes (Basic and NTLM), and the small text helpers
// they share. Every handshake step waits at most kProxyStepMs and ends early
// when the caller's stop token is set. Replies are read exactly: bytes that
// follow a reply belong to the tunnel and stay in the socket.
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

#include "net/proto/socket_url.h"

enum ProxyType : uint16_t { kProxyNone = 0, kProxySocks5 = 1, kProxyHttps = 2, kProxySocks4 = 3 };

// Flags of the sections: which keys the file set.
enum ProxyFlag : uint16_t { kProxyHasServer = 1, kProxyHasPort = 2, kProxyHasUser = 4, kProxyHasPassword = 8, kProxyHasDomain = 16 };

inline constexpr size_t kProxyTextSize = 256;
// The file in the working folder that every connect reads.
inline constexpr const char* kProxyConfigFile = "proxy.cfg";

struct ProxyConfig {
    uint16_t type;
    struct {
        uint16_t flags;
        uint32_t server;  // network order
        uint16_t port;
        char username[kProxyTextSize];
        char password[kProxyTextSize];
    } socks5;
    struct {
        uint16_t flags;
        uint32_t server;
        uint16_t port;
    } socks4;
    struct {
        uint16_t flags;
        uint32_t server;
        uint16_t port;
        char username[kProxyTextSize];
        char password[kProxyTextSize];
        char domain[kProxyTextSize];
    } https;
};

// Results of the handshakes (0 is success).
enum ProxyResult : int {
    kProxyOk = 0,
    kProxyNoSocket = -1,
    kProxyDirectFailed = -2,
    kProxyUnknownType = -3,
    kProxyStopped = -4,  // the caller's stop token ended the handshake
    kSocksConnectFailed = -1000,
    kSocksGreetingSendFailed = -999,
    kSocksBadMethodReply = -998,
    kSocks5AuthSendFailed = -997,
    kSocks5AuthRefused = -996,
    kSocks5RequestSendFailed = -995,
    kSocks5ConnectRefused = -994,
    kHttpGaveUp = -1999,
    kHttpConnectFailed = -2000,
    kHttpPlainSendFailed = -1998,
    kHttpPlainFailed = -1997,
    kHttpBasicSendFailed = -1996,
    kHttpBasicFailed = -1995,
    kNtlmSetupFailed = -1994,
    kNtlmFirstLegFailed = -1993,
    kNtlmNoChallenge = -1992,
    kNtlmSecondSendFailed = -1991,
    kNtlmRefused = -1990,
};

// Each wait of a handshake (connect, send, one whole reply) ends after this long.
inline constexpr int kProxyStepMs = 10000;
// Reply headers of an HTTP proxy longer than this are refused.
inline constexpr size_t kHttpHeaderCap = 8192;
// A refusal's body is read away up to this length; a longer one ends the
// handshake (no proxy needs more to say no).
inline constexpr size_t kHttpDrainCap = 32 * 1024;

// 1 usable proxy, -1 file not readable, -2 the chosen proxy lacks its server
// or port (type reset to none), -3 no proxy chosen. The type is none in every
// case but 1.
int ReadProxyConfig(ProxyConfig* out, const char* path);
// The same over the file's text (fuzzing, tests).
int ParseProxyConfigText(ProxyConfig* out, const std::string& text);
// 1, or -1 when the file cannot be written.
int WriteProxyConfig(const ProxyConfig& config, const char* path);

// How long each step may wait, and the worker's stop request.
struct ProxyWait {
    int stepMs = kProxyStepMs;
    std::stop_token stop;
};

// Replaces *socket by a new stream socket (closing a valid one) and connects
// it to the target, directly or through the configured proxy. 0 or one of
// ProxyResult; on failure the socket is left open for the caller to close.
int ConnectViaProxy(platform::SocketHandle* socket, const SocketAddress& to, const ProxyConfig& config,
                    const ProxyWait& wait = {});
// Reads the configuration at path (a missing or invalid file: direct) and
// connects as ConnectViaProxy does.
int ConnectViaProxyConfigFile(platform::SocketHandle* socket, const SocketAddress& to, const char* path,
                              const ProxyWait& wait = {});

// Base64 with the standard alphabet. Flag 1 omits the "=" padding, flag 2 the
// "\r\n" after every 76 characters. *outSize is the room in, the length out
// (the text is terminated when room is left). 0 for null arguments or too
// little room.
inline constexpr int kBase64NoPad = 1;
inline constexpr int kBase64NoLines = 2;
int Base64Encode(const void* data, size_t length, char* out, size_t* outSize, int flags);
// Characters outside the alphabet (also "=") are skipped. 0 when out is too small.
int Base64Decode(const char* text, size_t length, uint8_t* out, size_t* outSize);

// The number after the first blank of a reply, up to the next blank, CR, LF
// or end; 0 when there is no blank.
int HttpStatusCode(const char* reply);

// Reply parsers of the handshakes (pure, on the bytes read).
// SOCKS5 method reply (2 bytes): the method, or -1 when the version is not 5.
int Socks5MethodFromReply(const uint8_t* reply, size_t length);
// The whole length of a SOCKS5 connect reply from its first bytes: 0 while
// more bytes are needed to tell, -1 for a version other than 5 or an unknown
// address type.
int Socks5ReplyLength(const uint8_t* reply, size_t length);
// True when an 8-byte SOCKS4 reply grants the connection.
bool Socks4Granted(const uint8_t* reply, size_t length);
// Offset just past the blank line ending the headers, or 0 when not there yet.
size_t HttpHeaderEnd(const char* text, size_t length);
// The Content-Length header's value (case-insensitive), -1 without one or
// for a value that is not a number below 2^31.
long long HttpContentLength(const std::string& headers);
// The body bytes to read away after a reply that is not 200: its
// Content-Length, 0 without a usable one, -1 above kHttpDrainCap.
long long HttpBodyToDrain(const std::string& headers);
// The token after "Proxy-Authenticate: NTLM " up to CR, LF or blank; empty
// when there is none.
std::string HttpNtlmChallenge(const std::string& headers);

// The base64 answer to an NTLM challenge (the token of the proxy's 407);
// empty when the challenge is not one.
std::string NtlmResponseToken(const std::string& challengeBase64, const char* user, const char* password);

// Exact transfers with a time limit: the whole length or false. RecvExact
// stores the count that arrived in *got.
bool SendExact(platform::SocketHandle s, const void* data, size_t length, int limitMs, std::stop_token stop = {});
bool RecvExact(platform::SocketHandle s, void* buffer, size_t length, int limitMs, std::stop_token stop = {},
               size_t* got = nullptr);
