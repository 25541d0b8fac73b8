// The connect step through a proxy: SOCKS5, SOCKS4 and HTTP CONNECT with
// Basic or NTLM authentication. Logs name the proxy and the step, never a
// user name or password.
#include <ntlm.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/log.h"
#include "net/proto/proxy.h"
#include "platform/clock.h"
#include "platform/net_socket.h"

namespace {

// Waits are cut into slices so a stop request ends them quickly.
constexpr int kSliceMs = 50;
// HttpConnect tries this port after the target's own with each kind of authentication.
constexpr uint16_t kFallbackPort = 443;
// Bytes kept of each NTLM text. NtlmResponseToken doubles it for the challenge's domain, which is
// UTF-16.
constexpr size_t kNtlmFieldCap = 63;

std::string Dotted(uint32_t addressNet) { return platform::FormatIpv4(addressNet); }
// Port 443 is 0x01BB; read from network order on a little-endian host it is 0xBB01, and the swap
// restores it for logs and the CONNECT line.
uint16_t HostPort(uint16_t portNet) { return static_cast<uint16_t>((portNet >> 8) | (portNet << 8)); }

bool Stopped(const std::stop_token& stop) { return stop.stop_possible() && stop.stop_requested(); }

// Waits until the socket is ready or the deadline passes; 1 ready, 0 not, -1 error.
int WaitReady(platform::SocketHandle s, bool write, uint32_t deadline, const std::stop_token& stop) {
    // A stop request gives 0 just as a timeout does, so a caller that must tell them apart asks
    // Stopped afterwards.
    for (;;) {
        if (Stopped(stop)) return 0;
        // The difference is taken unsigned and read as signed, so it survives the clock's wrap:
        // deadline 0x10 and now 0xFFFFFFF0 leave 32 ms.
        const uint32_t now = platform::NowMs();
        // Past the deadline one last look without waiting: a limit of 0 allows one transfer.
        if (static_cast<int32_t>(deadline - now) <= 0) return write ? platform::WaitWritable(s, 0) : platform::WaitReadable(s, 0);
        // With 120 ms left the waits are 50, 50 and 20 ms, and the stop token is looked at before
        // each one.
        const int slice = std::min<int>(kSliceMs, static_cast<int32_t>(deadline - now));
        const int r = write ? platform::WaitWritable(s, slice) : platform::WaitReadable(s, slice);
        if (r != 0) return r;
    }
}

// A connect that looks at the stop request between slices of its wait.
bool ConnectStep(platform::SocketHandle s, uint32_t address, uint16_t port, const ProxyWait& w) {
    if (Stopped(w.stop)) return false;
    // Without a stop token nothing can interrupt the wait, so a single call with the full limit is
    // enough.
    if (!w.stop.stop_possible()) return platform::ConnectWithTimeout(s, address, port, w.stepMs);
    if (!platform::ConnectStart(s, address, port)) return false;
    const uint32_t deadline = platform::NowMs() + static_cast<uint32_t>(w.stepMs);
    for (;;) {
        if (Stopped(w.stop)) return false;
        const int left = static_cast<int32_t>(deadline - platform::NowMs());
        // The remaining time may already be negative; clamping it to 0 still gives the connect one
        // last look before the timeout below is applied.
        const int r = platform::ConnectFinish(s, std::max(0, std::min<int>(kSliceMs, left)));
        if (r == 1) return true;
        if (r < 0 || left <= 0) return false;
    }
}

// A fresh IPv4 stream socket in place of *socket.
bool Renew(platform::SocketHandle* socket) {
    // The old handle is closed before the new one is stored, so copies of it held elsewhere become
    // stale. When opening fails, *socket is left negative.
    if (*socket >= 0) platform::CloseSocket(*socket);
    *socket = platform::OpenTcpSocket();
    return *socket >= 0;
}

bool SendText(platform::SocketHandle s, const std::string& text, const ProxyWait& w) {
    return SendExact(s, text.data(), text.size(), w.stepMs, w.stop);
}

// One reply gets one step: every read of it shares the deadline, so a proxy
// that drips its bytes cannot stretch the wait byte by byte.
class ReplyDeadline {
public:
    // The clock starts at construction, so create the object after the request has been sent, or
    // the sending eats into the reply's time. A negative step counts as 0.
    explicit ReplyDeadline(const ProxyWait& w) : w_(w), deadline_(platform::NowMs() + static_cast<uint32_t>(std::max(w.stepMs, 0))) {}
    bool Recv(platform::SocketHandle s, void* buffer, size_t length) const {
        // RecvExact builds a new deadline from the limit it gets, so it is handed only what
        // remains. At 0 it can still take bytes that have already arrived.
        const int left = std::max<int32_t>(0, static_cast<int32_t>(deadline_ - platform::NowMs()));
        return RecvExact(s, buffer, length, left, w_.stop);
    }

private:
    // Held by reference: the ProxyWait must outlive this object, as the handshake's parameter
    // does.
    const ProxyWait& w_;
    uint32_t deadline_;
};

// ---- SOCKS5 ----

int Socks5(platform::SocketHandle s, const SocketAddress& to, const ProxyConfig& c, const ProxyWait& w) {
    if (!ConnectStep(s, c.socks5.server, c.socks5.port, w)) {
        LogMessage("proxy: SOCKS5 server %s:%d did not accept the connection", Dotted(c.socks5.server).c_str(), c.socks5.port);
        return Stopped(w.stop) ? kProxyStopped : kSocksConnectFailed;
    }
    // Version 5 with two methods on offer: 0, no authentication, and 2, user name and password.
    // The server picks one in its reply.
    const uint8_t greeting[] = {5, 2, 0, 2};
    if (!SendExact(s, greeting, sizeof greeting, w.stepMs, w.stop)) return kSocksGreetingSendFailed;
    // Sized for the longest connect reply, one with a host name: 4 fixed bytes, a length byte, up
    // to 255 characters and a 2-byte port, 262 in all.
    uint8_t reply[4 + 1 + 255 + 2];
    if (!RecvExact(s, reply, 2, w.stepMs, w.stop) || Socks5MethodFromReply(reply, 2) < 0) {
        LogMessage("proxy: SOCKS5 server gave no method reply");
        return kSocksBadMethodReply;
    }
    const int method = reply[1];
    if (method == 2) {
        // Each length travels in a single byte, hence the cut at 255; strnlen also stops there
        // when the field has no terminator earlier.
        const size_t ul = strnlen(c.socks5.username, 255), pl = strnlen(c.socks5.password, 255);
        // User "bob" with password "xy" becomes eight bytes: 1, 3, b, o, b, 2, x, y. The leading 1
        // is the version of this sub-negotiation, not of SOCKS.
        std::string auth;
        auth += char(1);
        auth += char(ul);
        auth.append(c.socks5.username, ul);
        auth += char(pl);
        auth.append(c.socks5.password, pl);
        const bool sent = SendExact(s, auth.data(), auth.size(), w.stepMs, w.stop);
        // Overwritten before the result is looked at, so the failure path clears the text too.
        std::fill(auth.begin(), auth.end(), '\0');
        if (!sent) return kSocks5AuthSendFailed;
        if (!RecvExact(s, reply, 2, w.stepMs, w.stop) || reply[0] != 1 || reply[1] != 0) {
            LogMessage("proxy: SOCKS5 server refused the user name and password");
            return kSocks5AuthRefused;
        }
    } else if (method != 0) {
        // Only methods 0 and 2 were offered. A server that accepts neither answers 255, which also
        // ends up here.
        LogMessage("proxy: SOCKS5 server offers method %d only", method);
        return kSocksBadMethodReply;
    }
    // Version 5, command 1 (connect), a reserved 0 and address type 1 (IPv4). Address and port are
    // already in network order and are copied unswapped.
    uint8_t request[10] = {5, 1, 0, 1};
    std::memcpy(request + 4, &to.addressNet, 4);
    std::memcpy(request + 8, &to.portNet, 2);
    if (!SendExact(s, request, sizeof request, w.stepMs, w.stop)) return kSocks5RequestSendFailed;
    // The reply's length follows from its address type: read exactly that,
    // the tunnel's first bytes may follow in the same segment.
    const ReplyDeadline connectReply(w);
    // Single bytes are read until the length is known; an IPv4 reply then turns out to be 10 bytes
    // long, and the rest is fetched in one call below.
    size_t have = 0;
    int need = 0;
    while ((need = Socks5ReplyLength(reply, have)) == 0) {
        if (!connectReply.Recv(s, reply + have, 1)) return kSocks5ConnectRefused;
        ++have;
    }
    // This bound must come before the next read: it keeps the reply inside the buffer and stops a
    // negative length from turning into a huge size.
    if (need < 0 || static_cast<size_t>(need) > sizeof reply) return kSocks5ConnectRefused;
    if (!connectReply.Recv(s, reply + have, static_cast<size_t>(need) - have)) return kSocks5ConnectRefused;
    // Byte 1 is the result code, 0 for success. The bound address behind it is read but not used.
    if (reply[1] != 0) {
        LogMessage("proxy: SOCKS5 server refused the connection to %s:%d (reply %d)", Dotted(to.addressNet).c_str(),
                   HostPort(to.portNet), reply[1]);
        return kSocks5ConnectRefused;
    }
    return kProxyOk;
}

// ---- SOCKS4 ----

int Socks4(platform::SocketHandle s, const SocketAddress& to, const ProxyConfig& c, const ProxyWait& w) {
    if (!ConnectStep(s, c.socks4.server, c.socks4.port, w)) {
        LogMessage("proxy: SOCKS4 server %s:%d did not accept the connection", Dotted(c.socks4.server).c_str(), c.socks4.port);
        return Stopped(w.stop) ? kProxyStopped : kSocksConnectFailed;
    }
    // Version 4, command 1, then port before address, the reverse of SOCKS5. The ninth byte stays
    // 0 and ends an empty user id.
    uint8_t request[9] = {4, 1};
    std::memcpy(request + 2, &to.portNet, 2);
    std::memcpy(request + 4, &to.addressNet, 4);
    // SOCKS4 shares result codes with SOCKS5: a failed send reports the greeting code, and a
    // refusal reports the bad method code.
    if (!SendExact(s, request, sizeof request, w.stepMs, w.stop)) return kSocksGreetingSendFailed;
    uint8_t reply[8];
    if (!RecvExact(s, reply, sizeof reply, w.stepMs, w.stop) || !Socks4Granted(reply, sizeof reply)) {
        LogMessage("proxy: SOCKS4 server refused the connection to %s:%d", Dotted(to.addressNet).c_str(), HostPort(to.portNet));
        return kSocksBadMethodReply;
    }
    return kProxyOk;
}

// ---- HTTP CONNECT ----

struct HttpReply {
    int status = 0;
    // The raw bytes up to and including the blank line; after a failed read, whatever had arrived
    // by then.
    std::string headers;
};

// Reads one reply's headers byte by byte up to the blank line (the tunnel's
// first bytes may follow them), then reads away a body of the length given,
// so that the next leg on a kept-alive connection starts clean.
bool ReadHttpReply(platform::SocketHandle s, HttpReply* out, const ProxyWait& w) {
    const ReplyDeadline reply(w);
    out->headers.clear();
    char ch = 0;
    while (!HttpHeaderEnd(out->headers.data(), out->headers.size())) {
        // Tested before each read, so the text never grows past the cap: 8192 bytes without a
        // blank line end the handshake.
        if (out->headers.size() >= kHttpHeaderCap) {
            LogMessage("proxy: HTTP proxy reply headers exceed %zu bytes", kHttpHeaderCap);
            return false;
        }
        if (!reply.Recv(s, &ch, 1)) return false;
        out->headers += ch;
    }
    out->status = HttpStatusCode(out->headers.c_str());
    if (out->status == 200) return true;  // the tunnel starts right after the headers
    long long body = HttpBodyToDrain(out->headers);
    if (body < 0) {
        LogMessage("proxy: HTTP proxy reply body exceeds %zu bytes", kHttpDrainCap);
        return false;
    }
    char sink[1024];
    while (body > 0) {
        // A 2500-byte body is taken in reads of 1024, 1024 and 452 bytes, all under the deadline
        // the headers started.
        const size_t n = static_cast<size_t>(std::min<long long>(body, sizeof sink));
        if (!reply.Recv(s, sink, n)) return false;
        body -= static_cast<long long>(n);
    }
    return true;
}

// The port is in host order. Every line in extraHeaders must bring its own CR LF, because the
// fixed headers follow directly; the closing empty line ends the request.
std::string ConnectRequest(const SocketAddress& to, int port, const std::string& extraHeaders) {
    char line[128];
    std::snprintf(line, sizeof line, "CONNECT %s:%d HTTP/1.1\r\n", Dotted(to.addressNet).c_str(), port);
    return std::string(line) + extraHeaders +
           "Accept: */*\r\nContent-Type: text/html\r\nProxy-Connection: Keep-Alive\r\nContent-length: 0\r\n\r\n";
}

int HttpPlain(platform::SocketHandle s, const SocketAddress& to, int port, const ProxyWait& w) {
    if (!SendText(s, ConnectRequest(to, port, ""), w)) return kHttpPlainSendFailed;
    HttpReply reply;
    if (!ReadHttpReply(s, &reply, w) || reply.status != 200) return kHttpPlainFailed;
    return kProxyOk;
}

int HttpBasic(platform::SocketHandle s, const SocketAddress& to, int port, const ProxyConfig& c, const ProxyWait& w) {
    char pair[128];
    std::snprintf(pair, sizeof pair, "%.*s:%.*s", static_cast<int>(strnlen(c.https.username, 255)), c.https.username,
                  static_cast<int>(strnlen(c.https.password, 255)), c.https.password);
    char encoded[256];
    size_t size = sizeof encoded - 1;
    // Line breaks must stay off: a CR LF inside the encoded text would end the header in the
    // middle of the credentials. One byte of the buffer is held back for the terminator.
    const int ok = Base64Encode(pair, std::strlen(pair), encoded, &size, kBase64NoLines);
    std::memset(pair, 0, sizeof pair);
    if (!ok) return kHttpBasicSendFailed;
    encoded[size] = '\0';
    std::string request = ConnectRequest(to, port, std::string("Proxy-Authorization: Basic ") + encoded + "\r\n");
    std::memset(encoded, 0, sizeof encoded);
    const bool sent = SendText(s, request, w);
    std::fill(request.begin(), request.end(), '\0');
    if (!sent) return kHttpBasicSendFailed;
    HttpReply reply;
    if (!ReadHttpReply(s, &reply, w) || reply.status != 200) return kHttpBasicFailed;
    return kProxyOk;
}

// Both NTLM legs are built here, with the port passed in appearing in the CONNECT line and the
// Host header alike.
std::string NtlmRequest(const SocketAddress& to, int port, const std::string& token) {
    char host[96];
    std::snprintf(host, sizeof host, "Host: %s:%d\r\n", Dotted(to.addressNet).c_str(), port);
    return ConnectRequest(to, port, std::string(host) + "Proxy-Authorization: NTLM " + token + "\r\n");
}

// The length never exceeds the field size, so a text that fills its array without a terminator is
// not read past the end.
std::string Cut(const char* text, size_t cap) { return std::string(text, strnlen(text, std::min(cap, kProxyTextSize))); }

// libntlm keeps no state between the legs, but the requests are built in
// shared buffers by the older interface: one handshake at a time.
std::mutex& NtlmLock() {
    static std::mutex m;
    return m;
}

int HttpNtlm(platform::SocketHandle s, const SocketAddress& to, int port, const ProxyConfig& c, const ProxyWait& w) {
    // Held until return, network waits included, so a second NTLM handshake begins its own steps
    // only when this one is over.
    std::lock_guard<std::mutex> lock(NtlmLock());
    std::string user = Cut(c.https.username, kNtlmFieldCap), password = Cut(c.https.password, kNtlmFieldCap),
                domain = Cut(c.https.domain, kNtlmFieldCap);
    // The destructor blanks the three strings on every return path. Declared after them, it is
    // destroyed first, while they still exist.
    struct Wipe {
        std::string* texts[3];
        ~Wipe() {
            for (std::string* t : texts) std::fill(t->begin(), t->end(), '\0');
        }
    } wipe{{&user, &password, &domain}};
    if (user.empty()) return kNtlmSetupFailed;
    tSmbNtlmAuthRequest request;
    std::memset(&request, 0, sizeof request);
    // The noatsplit variant leaves an "@" in the user name alone instead of taking the part behind
    // it as the domain.
    buildSmbNtlmAuthRequest_noatsplit(&request, user.c_str(), domain.empty() ? nullptr : domain.c_str());
    char token[2048];
    size_t size = sizeof token - 1;
    // SmbLength counts the part of the structure in use; the unused rest of its buffer is not
    // sent.
    if (!Base64Encode(&request, SmbLength(&request), token, &size, kBase64NoLines)) return kNtlmFirstLegFailed;
    token[size] = '\0';
    // The first leg names port 443 whatever the attempt; proxies accept it.
    if (!SendText(s, NtlmRequest(to, kFallbackPort, token), w)) return kNtlmFirstLegFailed;
    HttpReply reply;
    // The status is not tested, since a challenge normally comes with a 407. Reading the body away
    // matters here: NTLM authenticates the connection, so the second leg has to use this same
    // socket.
    if (!ReadHttpReply(s, &reply, w)) return kNtlmNoChallenge;
    const std::string challengeText = HttpNtlmChallenge(reply.headers);
    if (challengeText.empty()) {
        LogMessage("proxy: HTTP proxy sent no NTLM challenge (status %d)", reply.status);
        return kNtlmNoChallenge;
    }
    std::string answer = NtlmResponseToken(challengeText, user.c_str(), password.c_str());
    if (answer.empty()) {
        LogMessage("proxy: HTTP proxy sent an unreadable NTLM challenge");
        return kNtlmNoChallenge;
    }
    // Unlike the first leg, this request names the attempt's own port, and its reply decides
    // whether the tunnel opens.
    std::string second = NtlmRequest(to, port, answer);
    const bool sent = SendText(s, second, w);
    std::fill(answer.begin(), answer.end(), '\0');
    std::fill(second.begin(), second.end(), '\0');
    if (!sent) return kNtlmSecondSendFailed;
    if (!ReadHttpReply(s, &reply, w) || reply.status != 200) return kNtlmRefused;
    return kProxyOk;
}

int HttpConnect(platform::SocketHandle* s, const SocketAddress& to, const ProxyConfig& c, const ProxyWait& w) {
    const int targetPort = HostPort(to.portNet);
    enum class Auth { kNone, kBasic, kNtlm };
    // For a target on port 8080 the order is none 8080, none 443, Basic 8080, Basic 443, NTLM
    // 8080, NTLM 443. Credentials are sent only after the attempts without them have failed.
    const struct {
        Auth auth;
        bool fallback;
    } attempts[] = {{Auth::kNone, false}, {Auth::kNone, true}, {Auth::kBasic, false},
                    {Auth::kBasic, true}, {Auth::kNtlm, false}, {Auth::kNtlm, true}};
    int last = kHttpGaveUp;
    // NTLM needs a user name: without one its attempts are not made, rather
    // than opening connections that send nothing.
    const bool ntlm = c.https.username[0] != '\0';
    for (size_t i = 0; i < std::size(attempts); ++i) {
        if (Stopped(w.stop)) return kProxyStopped;
        if (attempts[i].auth == Auth::kNtlm && !ntlm) continue;
        // The first attempt uses the socket the caller has just opened. Later ones need a new one,
        // as the previous connection was spent on a refused request.
        if (i > 0 && !Renew(s)) return kHttpGaveUp;
        // An unreachable proxy ends the whole sequence, because another port or authentication
        // would go through the same server.
        if (!ConnectStep(*s, c.https.server, c.https.port, w)) {
            LogMessage("proxy: HTTP proxy %s:%d did not accept the connection", Dotted(c.https.server).c_str(), c.https.port);
            return Stopped(w.stop) ? kProxyStopped : kHttpConnectFailed;
        }
        const int port = attempts[i].fallback ? kFallbackPort : targetPort;
        switch (attempts[i].auth) {
        case Auth::kNone: last = HttpPlain(*s, to, port, w); break;
        case Auth::kBasic: last = HttpBasic(*s, to, port, c, w); break;
        case Auth::kNtlm: last = HttpNtlm(*s, to, port, c, w); break;
        }
        if (last == kProxyOk) return kProxyOk;
    }
    // The code of the last attempt appears only in this log line; the caller gets the general
    // kHttpGaveUp.
    LogMessage("proxy: HTTP proxy %s:%d refused CONNECT to %s:%d (last step %d)", Dotted(c.https.server).c_str(), c.https.port,
               Dotted(to.addressNet).c_str(), targetPort, last);
    // Swaps the refused connection for a fresh, unconnected socket, which the caller still has to
    // close.
    Renew(s);
    return kHttpGaveUp;
}

}  // namespace

// Returns an empty string for null arguments, an unreadable challenge or a failed encoding, so
// callers need only one test.
std::string NtlmResponseToken(const std::string& challengeBase64, const char* user, const char* password) {
    if (!user || !password) return {};
    tSmbNtlmAuthChallenge challenge;
    std::memset(&challenge, 0, sizeof challenge);
    // The room offered is the structure itself, so a challenge that decodes to more than that is
    // refused rather than cut.
    size_t challengeSize = sizeof challenge;
    // The message must reach at least the emptyString field and begin with the 8-byte signature,
    // whose last byte is the literal's terminating zero.
    if (!Base64Decode(challengeBase64.data(), challengeBase64.size(), reinterpret_cast<uint8_t*>(&challenge), &challengeSize) ||
        challengeSize < offsetof(tSmbNtlmAuthChallenge, emptyString) || std::memcmp(challenge.ident, "NTLMSSP", 8) != 0)
        return {};
    // The library copies the domain through its offset and length: keep both
    // inside what arrived, and short enough for the response's buffer.
    const size_t header = offsetof(tSmbNtlmAuthChallenge, buffer);
    const size_t offset = challenge.uDomain.offset, length = challenge.uDomain.len;
    // The order of the tests counts: the offset is known not to exceed the size before it is
    // subtracted, so the difference cannot wrap. The length limit is 126 bytes, 63 UTF-16
    // characters.
    if (offset < header || offset > challengeSize || length > challengeSize - offset || length > 2 * kNtlmFieldCap) {
        // A domain that fails the test is treated as empty and the answer is still built.
        challenge.uDomain.len = challenge.uDomain.maxlen = 0;
        challenge.uDomain.offset = static_cast<uint32>(header);
    }
    tSmbNtlmAuthResponse response;
    std::memset(&response, 0, sizeof response);
    // The temporary strings live until the end of this statement, so their pointers stay valid
    // throughout the call.
    buildSmbNtlmAuthResponse_noatsplit(&challenge, &response, std::string(user, strnlen(user, kNtlmFieldCap)).c_str(),
                                       std::string(password, strnlen(password, kNtlmFieldCap)).c_str());
    // Base64 grows data by a third, so twice the structure leaves ample room; the string is cut to
    // the real length once encoded.
    std::string token(2 * sizeof response, '\0');
    size_t size = token.size();
    const int ok = Base64Encode(&response, SmbLength(&response), token.data(), &size, kBase64NoLines);
    std::memset(&response, 0, sizeof response);
    if (!ok) return {};
    token.resize(size);
    return token;
}

bool SendExact(platform::SocketHandle s, const void* data, size_t length, int limitMs, std::stop_token stop) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint32_t deadline = platform::NowMs() + static_cast<uint32_t>(std::max(limitMs, 0));
    // A length of 0 succeeds at once without a look at the socket or the stop token.
    size_t sent = 0;
    while (sent < length) {
        const int ready = WaitReady(s, true, deadline, stop);
        if (ready <= 0) return false;
        const int n = platform::SendOnce(s, p + sent, length - sent, 0);
        if (n < 0) return false;
        // A send may take only part of the data, or none; the loop then waits again under the same
        // deadline, which covers the whole transfer.
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool RecvExact(platform::SocketHandle s, void* buffer, size_t length, int limitMs, std::stop_token stop, size_t* got) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    const uint32_t deadline = platform::NowMs() + static_cast<uint32_t>(std::max(limitMs, 0));
    size_t have = 0;
    bool ok = true;
    while (have < length) {
        if (WaitReady(s, false, deadline, stop) <= 0) {
            ok = false;
            break;
        }
        const int n = platform::RecvOnce(s, p + have, length - have, 0);
        if (n < 0) {  // closed or failed
            ok = false;
            break;
        }
        have += static_cast<size_t>(n);
    }
    // Stored on success and failure alike, so a caller can tell a partial reply from silence.
    if (got) *got = have;
    return ok;
}

int ConnectViaProxy(platform::SocketHandle* socket, const SocketAddress& to, const ProxyConfig& config, const ProxyWait& w) {
    if (!socket) return kProxyNoSocket;
    // Done before the type is looked at, so even an unknown type leaves the caller with a new
    // socket.
    if (!Renew(socket)) return kProxyNoSocket;
    switch (config.type) {
    case kProxyNone:
        if (ConnectStep(*socket, to.addressNet, to.Port(), w)) return kProxyOk;
        return Stopped(w.stop) ? kProxyStopped : kProxyDirectFailed;
    case kProxySocks5: return Socks5(*socket, to, config, w);
    // HTTP gets the pointer because it replaces the socket between attempts; the SOCKS handshakes
    // use one connection and take the handle by value.
    case kProxyHttps: return HttpConnect(socket, to, config, w);
    case kProxySocks4: return Socks4(*socket, to, config, w);
    default: return kProxyUnknownType;
    }
}

int ConnectViaProxyConfigFile(platform::SocketHandle* socket, const SocketAddress& to, const char* path, const ProxyWait& w) {
    // Declared without a value, so the type that ConnectViaProxy switches on comes from
    // ReadProxyConfig alone.
    ProxyConfig config;
    ReadProxyConfig(&config, path);  // any failure leaves the type none: direct
    return ConnectViaProxy(socket, to, config, w);
}
