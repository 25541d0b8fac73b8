// proxy.cfg, base64 and the parsers of the proxies' replies.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "net/proto/proxy.h"
#include "platform/net_socket.h"

namespace {

// Only this many bytes of a proxy.cfg line are kept; the rest of a longer line is dropped, not
// read as a new line.
constexpr size_t kLineCap = 255;
// A character's position is its 6-bit value, so one table serves both ways: the encoder indexes it
// and the decoder searches it.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two indexes close in from both ends and meet on blank-only text, which gives an empty string.
// '\r' must count as blank because the parser splits on '\n' alone, so CRLF files leave one on
// each line.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Equal lengths are checked first so the loop may index both texts. The casts matter because
// tolower is undefined for negative char values.
bool EqualNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Keeps at most kProxyTextSize - 1 bytes, so the terminator has room. A longer value is shortened
// without an error.
void CopyText(char (&dst)[kProxyTextSize], const std::string& value) {
    const size_t n = std::min(value.size(), kProxyTextSize - 1);
    std::memcpy(dst, value.data(), n);
    dst[n] = '\0';
}

// The C library's atoi, bounded to a port's range by the 16-bit field.
uint16_t PortValue(const std::string& v) { return static_cast<uint16_t>(std::atoi(v.c_str())); }

bool ServerValue(const std::string& v, uint32_t* out) {
    // Dotted addresses only: a host name is never looked up here.
    for (char c : v)
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    return platform::ParseIpv4(v, out);
}

// Which heading the current line stands under. kNone covers both the lines before the first
// heading and those under an unknown one, whose keys are ignored.
enum class Section { kNone, kSocks5, kSocks4, kHttps };

}  // namespace

// Returns 1 for a usable proxy, -1 for a null out, -2 when the chosen type lacks a server or port,
// and -3 when the type is none of the three. After -2 or -3 the type is kProxyNone, but values
// read into the sections stay in out.
int ParseProxyConfigText(ProxyConfig* out, const std::string& text) {
    if (!out) return -1;
    // The flags are only ever ORed in below, so they must start at zero; absent texts then read as
    // empty.
    std::memset(out, 0, sizeof *out);
    Section section = Section::kNone;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        if (raw.size() > kLineCap) raw.resize(kLineCap);
        const std::string line = Trim(raw);
        if (line.empty()) continue;
        // The whole trimmed line must match a heading, so "[socks5] x" selects kNone and switches
        // the keys below it off.
        if (line[0] == '[') {
            section = EqualNoCase(line, "[socks5]")   ? Section::kSocks5
                      : EqualNoCase(line, "[socks4]") ? Section::kSocks4
                      : EqualNoCase(line, "[https]")  ? Section::kHttps
                                                      : Section::kNone;
            continue;
        }
        // Only the first '=' splits, so "password=a=b" gives the value "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        // An empty value counts as absent: the "username=" line that WriteProxyConfig writes for
        // an empty name sets no flag.
        if (key.empty() || value.empty()) continue;
        // Accepted under any heading, and the last one wins. Unlike headings, keys and type names
        // are case-sensitive.
        if (key == "proxy_type") {
            out->type = value == "socks5" ? kProxySocks5 : value == "https" ? kProxyHttps : value == "socks4" ? kProxySocks4 : kProxyNone;
            continue;
        }
        switch (section) {
        case Section::kSocks5:
            // The flag is set only if the address parses. With no good server line, the chosen
            // type ends in -2 below.
            if (key == "server" && ServerValue(value, &out->socks5.server)) out->socks5.flags |= kProxyHasServer;
            else if (key == "port") out->socks5.port = PortValue(value), out->socks5.flags |= kProxyHasPort;
            else if (key == "username") CopyText(out->socks5.username, value), out->socks5.flags |= kProxyHasUser;
            else if (key == "password") CopyText(out->socks5.password, value), out->socks5.flags |= kProxyHasPassword;
            break;
        case Section::kSocks4:
            // This section takes a server and port only; other keys under it are ignored.
            if (key == "server" && ServerValue(value, &out->socks4.server)) out->socks4.flags |= kProxyHasServer;
            else if (key == "port") out->socks4.port = PortValue(value), out->socks4.flags |= kProxyHasPort;
            break;
        case Section::kHttps:
            if (key == "server" && ServerValue(value, &out->https.server)) out->https.flags |= kProxyHasServer;
            else if (key == "port") out->https.port = PortValue(value), out->https.flags |= kProxyHasPort;
            else if (key == "username") CopyText(out->https.username, value), out->https.flags |= kProxyHasUser;
            else if (key == "password") CopyText(out->https.password, value), out->https.flags |= kProxyHasPassword;
            else if (key == "domain") CopyText(out->https.domain, value), out->https.flags |= kProxyHasDomain;
            break;
        case Section::kNone: break;
        }
    }
    // Only the chosen type's section has to be complete. Both bits must be set, so the masked
    // flags are compared with the mask, not with zero.
    const uint16_t need = kProxyHasServer | kProxyHasPort;
    uint16_t flags = 0;
    switch (out->type) {
    case kProxySocks5: flags = out->socks5.flags; break;
    case kProxySocks4: flags = out->socks4.flags; break;
    case kProxyHttps: flags = out->https.flags; break;
    default: out->type = kProxyNone; return -3;
    }
    if ((flags & need) != need) {
        out->type = kProxyNone;
        return -2;
    }
    return 1;
}

// Clears out before looking at the path, so a file that can't be opened gives -1 and a zeroed
// config. Otherwise the result is the parser's; an empty file gives -3, not -1.
int ReadProxyConfig(ProxyConfig* out, const char* path) {
    if (!out) return -1;
    std::memset(out, 0, sizeof *out);
    if (!path) return -1;
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseProxyConfigText(out, text.str());
}

// Writes all three sections whatever the type, so the settings of the proxies not in use are kept
// too. Returns 1, or -1 on a null path or a failed open, write or close.
int WriteProxyConfig(const ProxyConfig& c, const char* path) {
    if (!path) return -1;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return -1;
    // A type outside the three is written as "none", which the parser reads back as kProxyNone
    // with -3.
    const char* type = c.type == kProxySocks5 ? "socks5" : c.type == kProxyHttps ? "https" : c.type == kProxySocks4 ? "socks4" : "none";
    // Texts are written bounded: the fields may come unterminated from a caller.
    auto text = [](const char (&s)[kProxyTextSize]) { return std::string(s, strnlen(s, kProxyTextSize)); };
    std::fprintf(f, "proxy_type=%s\n", type);
    std::fprintf(f, "\n[socks5]\n");
    std::fprintf(f, "server=%s\n", platform::FormatIpv4(c.socks5.server).c_str());
    std::fprintf(f, "port=%d\n", c.socks5.port);
    std::fprintf(f, "username=%s\n", text(c.socks5.username).c_str());
    std::fprintf(f, "password=%s\n", text(c.socks5.password).c_str());
    std::fprintf(f, "\n[socks4]\n");
    std::fprintf(f, "server=%s\n", platform::FormatIpv4(c.socks4.server).c_str());
    std::fprintf(f, "port=%d\n", c.socks4.port);
    std::fprintf(f, "\n[https]\n");
    std::fprintf(f, "server=%s\n", platform::FormatIpv4(c.https.server).c_str());
    std::fprintf(f, "port=%d\n", c.https.port);
    std::fprintf(f, "username=%s\n", text(c.https.username).c_str());
    std::fprintf(f, "password=%s\n", text(c.https.password).c_str());
    std::fprintf(f, "domain=%s\n", text(c.https.domain).c_str());
    const bool ok = std::ferror(f) == 0;
    // fclose stands first so that the file is closed even after a write error; its own result
    // counts because buffered text may fail only then.
    return std::fclose(f) == 0 && ok ? 1 : -1;
}

// On entry *outSize is the room in out, on success the length written. A result that doesn't fit
// returns 0 and leaves both untouched. The terminator is added only if there is room, so callers
// must go by *outSize.
int Base64Encode(const void* data, size_t length, char* out, size_t* outSize, int flags) {
    if (!data || !out || !outSize) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve(length / 3 * 4 + 8);
    size_t column = 0;
    auto put = [&](char ch) {
        // The break goes in before the next character, not after the 76th, so the text never ends
        // in one: 57 bytes give 76 characters and no break, 58 give 80 characters plus one break.
        if (!(flags & kBase64NoLines) && column == 76) {
            text += "\r\n";
            column = 0;
        }
        text += ch;
        ++column;
    };
    for (size_t i = 0; i < length; i += 3) {
        const size_t n = std::min<size_t>(3, length - i);
        // Missing bytes count as zero. The single byte 77 gives v = 0x4D0000, so the indexes are
        // 19 and 16 and the text is "TQ==", or "TQ" with kBase64NoPad.
        const uint32_t v = (uint32_t{in[i]} << 16) | (n > 1 ? uint32_t{in[i + 1]} << 8 : 0) | (n > 2 ? in[i + 2] : 0);
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        if (n > 1) put(kAlphabet[(v >> 6) & 63]);
        else if (!(flags & kBase64NoPad)) put('=');
        if (n > 2) put(kAlphabet[v & 63]);
        else if (!(flags & kBase64NoPad)) put('=');
    }
    if (text.size() > *outSize) return 0;
    std::memcpy(out, text.data(), text.size());
    if (text.size() < *outSize) out[text.size()] = '\0';
    *outSize = text.size();
    return 1;
}

// Takes the room in *outSize and returns the decoded length there. If the room runs out it returns
// 0 with *outSize unchanged, though out already holds the first bytes. Fewer than 8 leftover bits
// are dropped, so padding isn't needed: "TQ" has 12 bits and gives the one byte 77.
int Base64Decode(const char* text, size_t length, uint8_t* out, size_t* outSize) {
    if (!text || !out || !outSize) return 0;
    size_t n = 0;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < length; ++i) {
        const char* p = std::strchr(kAlphabet, text[i]);
        // Line breaks, '=' and other characters outside the table are skipped. NUL needs its own
        // test because strchr finds the table's terminator for it.
        if (!p || text[i] == '\0') continue;
        acc = (acc << 6) | static_cast<uint32_t>(p - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            if (n >= *outSize) return 0;
            // The cast drops the bits above the byte, which were already written out, so acc may
            // overflow without harm.
            out[n++] = static_cast<uint8_t>(acc >> bits);
        }
    }
    *outSize = n;
    return 1;
}

// Reads the number after the first blank: "HTTP/1.1 407 Denied" gives 407. No blank or no digit
// there gives 0. The bound stops a long run of digits before v can overflow.
int HttpStatusCode(const char* reply) {
    if (!reply) return 0;
    const char* blank = std::strchr(reply, ' ');
    if (!blank) return 0;
    const char* p = blank + 1;
    long v = 0;
    while (*p >= '0' && *p <= '9' && v < 100000) v = v * 10 + (*p++ - '0');
    return static_cast<int>(v);
}

int Socks5MethodFromReply(const uint8_t* r, size_t n) {
    if (!r || n < 2 || r[0] != 5) return -1;
    return r[1];
}

// Gives the full length of the reply so the caller knows how much to read: 0 means more bytes are
// needed to tell, -1 that the reply is not valid.
int Socks5ReplyLength(const uint8_t* r, size_t n) {
    if (!r || n < 4) return 0;
    if (r[0] != 5) return -1;
    switch (r[3]) {
    case 1: return 4 + 4 + 2;
    case 4: return 4 + 16 + 2;
    // The fifth byte is the name's length, so a name of 11 bytes makes 4 + 1 + 11 + 2 = 18.
    case 3: return n < 5 ? 0 : 4 + 1 + r[4] + 2;
    default: return -1;
    }
}

bool Socks4Granted(const uint8_t* r, size_t n) { return r && n >= 8 && r[0] == 0 && r[1] == 0x5A; }

// Returns the offset just past the blank line, where a body starts, or 0 while the header is
// incomplete. The text needs no terminator.
size_t HttpHeaderEnd(const char* text, size_t n) {
    if (!text) return 0;
    for (size_t i = 3; i < n; ++i)
        if (text[i - 3] == '\r' && text[i - 2] == '\n' && text[i - 1] == '\r' && text[i] == '\n') return i + 1;
    return 0;
}

namespace {

// The value of a header line (name without the colon), case-insensitive; npos when absent.
size_t FindHeader(const std::string& headers, const char* name) {
    const size_t n = std::strlen(name);
    // Starting at the first line end passes over the status line and ties each match to the start
    // of a line.
    size_t line = headers.find("\r\n");
    while (line != std::string::npos) {
        const size_t start = line + 2;
        if (headers.size() >= start + n + 1 && headers[start + n] == ':') {
            bool same = true;
            for (size_t i = 0; i < n && same; ++i)
                same = std::tolower(static_cast<unsigned char>(headers[start + i])) == std::tolower(static_cast<unsigned char>(name[i]));
            if (same) {
                size_t v = start + n + 1;
                while (v < headers.size() && (headers[v] == ' ' || headers[v] == '\t')) ++v;
                return v;
            }
        }
        // Searching from start, not past it, also finds a line end that follows at once.
        line = headers.find("\r\n", start);
    }
    return std::string::npos;
}

}  // namespace

// Gives -1 when the header is absent, has no digits, has more than ten or exceeds 0x7FFFFFFF. The
// limits are tested at each digit, so value can't overflow.
long long HttpContentLength(const std::string& headers) {
    const size_t v = FindHeader(headers, "Content-Length");
    if (v == std::string::npos) return -1;
    long long value = 0;
    size_t i = v, digits = 0;
    while (i < headers.size() && headers[i] >= '0' && headers[i] <= '9') {
        value = value * 10 + (headers[i++] - '0');
        if (++digits > 10 || value > 0x7FFFFFFF) return -1;
    }
    return digits ? value : -1;
}

// An absent, unusable or zero length means nothing to read, so 0; here -1 means a body larger than
// kHttpDrainCap.
long long HttpBodyToDrain(const std::string& headers) {
    const long long length = HttpContentLength(headers);
    if (length <= 0) return 0;
    return length > static_cast<long long>(kHttpDrainCap) ? -1 : length;
}

// Returns the token after the key, up to a blank or line end. The key ends in a blank, so a bare
// "NTLM" offer without a token gives an empty string.
std::string HttpNtlmChallenge(const std::string& headers) {
    static const char kKey[] = "Proxy-Authenticate: NTLM ";
    const size_t at = headers.find(kKey);
    if (at == std::string::npos) return {};
    const size_t start = at + sizeof kKey - 1;
    size_t end = start;
    while (end < headers.size() && headers[end] != '\r' && headers[end] != '\n' && headers[end] != ' ') ++end;
    return headers.substr(start, end - start);
}
