// What proxies send back: SOCKS replies, HTTP reply headers with their NTLM
// challenge, and proxy.cfg texts. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "net/proto/proxy.h"

namespace {

// Feeds the same bytes to all three SOCKS parsers, asking for the reply length at every prefix
// from 0 to n bytes, as if the reply arrived a byte at a time.
void Socks(const uint8_t* d, size_t n) {
    const int method = Socks5MethodFromReply(d, n);
    FUZZ_CHECK(method < 256);
    for (size_t k = 0; k <= n; ++k) {
        const int need = Socks5ReplyLength(d, k);
        // The largest total is 4 fixed bytes, a length byte, a 255-byte name and a 2-byte port,
        // 262 in all; an empty name gives the smallest, 7.
        FUZZ_CHECK(need == -1 || need == 0 || (need >= 7 && need <= 4 + 1 + 255 + 2));
        // An undecided 0 is allowed only for prefixes of 0 to 4 bytes; from the fifth byte on, the
        // answer must be a total or -1.
        if (need == 0) FUZZ_CHECK(k < 5);
    }
    Socks4Granted(d, n);
}

void Http(const uint8_t* d, size_t n) {
    const std::string text(reinterpret_cast<const char*>(d), n);
    const size_t end = HttpHeaderEnd(text.data(), text.size());
    FUZZ_CHECK(end <= text.size());
    // An end of 0 means no header end was found, so the whole input is then read as headers.
    const std::string headers = end ? text.substr(0, end) : text;
    HttpStatusCode(headers.c_str());
    const long long length = HttpContentLength(headers);
    FUZZ_CHECK(length >= -1 && length <= 0x7FFFFFFF);
    // The drain rule: never more than the cap, and all of a length within it.
    const long long drain = HttpBodyToDrain(headers);
    FUZZ_CHECK(drain >= -1 && drain <= static_cast<long long>(kHttpDrainCap));
    // A length of -1 or 0 drains 0, and one above the cap gives -1, not the cap.
    FUZZ_CHECK(drain == (length > static_cast<long long>(kHttpDrainCap) ? -1 : length > 0 ? length : 0));
    const std::string challenge = HttpNtlmChallenge(headers);
    FUZZ_CHECK(challenge.find_first_of("\r\n ") == std::string::npos);
    NtlmResponseToken(challenge, "player", "pw");
}

// Encoding the input first makes the challenge well-formed Base64, which raw bytes in Http would
// rarely be.
void Ntlm(const uint8_t* d, size_t n) {
    std::vector<char> text(n * 2 + 8);
    size_t size = text.size();
    FUZZ_CHECK(Base64Encode(d, n, text.data(), &size, kBase64NoLines) == 1);
    const std::string token = NtlmResponseToken(std::string(text.data(), size), "player", "pw");
    FUZZ_CHECK(token.find_first_of("\r\n ") == std::string::npos);
}

void Config(const uint8_t* d, size_t n) {
    ProxyConfig c;
    const int r = ParseProxyConfigText(&c, std::string(reinterpret_cast<const char*>(d), n));
    FUZZ_CHECK(r == 1 || r == -2 || r == -3);
    // Any result but 1 must leave the proxy type at none.
    FUZZ_CHECK(r == 1 || c.type == kProxyNone);
    FUZZ_CHECK(std::memchr(c.socks5.username, 0, sizeof c.socks5.username) && std::memchr(c.https.domain, 0, sizeof c.https.domain));
}

void Base64(const uint8_t* d, size_t n) {
    std::vector<char> text(n * 2 + 8);
    size_t size = text.size();
    FUZZ_CHECK(Base64Encode(d, n, text.data(), &size, 0) == 1);
    std::vector<uint8_t> back(n + 4);
    size_t got = back.size();
    FUZZ_CHECK(Base64Decode(text.data(), size, back.data(), &got) == 1);
    FUZZ_CHECK(got == n && std::memcmp(back.data(), d, n) == 0);
    // The decode above replaced the capacity in got with the decoded length, so it is set again.
    got = back.size();
    Base64Decode(reinterpret_cast<const char*>(d), n, back.data(), &got);  // arbitrary text: may refuse, never overrun
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* d = data + 1;
    const size_t n = size - 1;
    // The remainder gives every first byte a reader: 7 gives 2, so Ntlm.
    switch (data[0] % 5) {
    case 0: Socks(d, n); break;
    case 1: Http(d, n); break;
    case 2: Ntlm(d, n); break;
    case 3: Config(d, n); break;
    default: Base64(d, n); break;
    }
    return 0;
}
