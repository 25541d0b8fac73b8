/*
 * Converts text between GBK and UTF-8, UTF-16 or UTF-32 through iconv. The public functions each
 * pass their bytes to the Run of a converter that is built on first use and kept until the program
 * ends, so iconv_open is paid once per direction. Run does the buffer growth and the replacement
 * of bad input; the UTF-16 and UTF-32 functions then reassemble its little-endian bytes into
 * characters.
 */
#include "platform/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Bytes of the UTF-8 sequence starting at p (1 when it is not a well-formed
// start), so a character GBK lacks becomes one '?' and not one per byte.
size_t Utf8SequenceLength(const char* p, size_t left) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence and count as 1. E2
    // 82 AC gives 3, but E2 82 at the end of the text gives 1, so a caller never skips past its
    // input.
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    if (n > left) return 1;
    for (size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

// One converter per direction; iconv_t is not thread safe, so each use locks.
struct Converter {
    iconv_t cd;
    std::mutex lock;
    bool utf8Input;           // skip a whole bad UTF-8 sequence at once
    std::string replacement;  // '?' in the output encoding
    Converter(const char* to, const char* from, std::string question = "?")
        : cd(iconv_open(to, from)), utf8Input(std::strcmp(from, "UTF-8") == 0), replacement(std::move(question)) {}
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    // Without a converter the input comes back unchanged. Otherwise iconv advances src and dst
    // itself and stops at each problem, which the loop settles before calling it again.
    std::string Run(const std::string& in) {
        std::string out;
        if (cd == reinterpret_cast<iconv_t>(-1) || in.empty()) return in.empty() ? out : in;
        std::lock_guard<std::mutex> guard(lock);
        // The descriptor is shared between calls, so any state the last text left in it is reset
        // first.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 4 + 8);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        while (srcLeft > 0) {
            size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                // Resizing may move the buffer, so the write position is kept as an offset and dst
                // is rebuilt from it.
                size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
                continue;
            }
            // EILSEQ or EINVAL: replace one byte and go on.
            if (dstLeft < replacement.size()) {
                size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2 + replacement.size());
                dst = out.data() + used;
                dstLeft = out.size() - used;
            }
            std::memcpy(dst, replacement.data(), replacement.size());
            dst += replacement.size();
            dstLeft -= replacement.size();
            size_t skip = utf8Input ? Utf8SequenceLength(src, srcLeft) : 1;
            src += skip;
            srcLeft -= skip;
        }
        out.resize(out.size() - dstLeft);
        return out;
    }
};

Converter& ToUtf8() {
    static Converter c("UTF-8", "GBK");
    return c;
}
Converter& ToGbk() {
    static Converter c("GBK", "UTF-8");
    return c;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) { return ToUtf8().Run(gbk); }
std::string Utf8ToGbk(const std::string& utf8) { return ToGbk().Run(utf8); }

std::u16string GbkToUtf16(const std::string& gbk) {
    // The length is given because the literal holds a zero byte, where a plain C string would end;
    // the '?' must fill one whole UTF-16 unit.
    static Converter c("UTF-16LE", "GBK", std::string("?\0", 2));
    const std::string bytes = c.Run(gbk);
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return out;
}

char32_t GbkCharToUnicode(unsigned char lead, unsigned char trail) {
    static Converter c("UTF-32LE", "GBK", std::string("?\0\0\0", 4));
    std::string in;
    in.push_back(static_cast<char>(lead));
    if (lead >= 0x81 && lead <= 0xFE) in.push_back(static_cast<char>(trail));
    std::string out = c.Run(in);
    // A bad pair can turn into '?' plus the trail byte, which makes 8 bytes and not 4, and so
    // counts as invalid.
    if (out.size() != 4) return 0;
    char32_t cp = 0;
    std::memcpy(&cp, out.data(), 4);
    // A '?' that was not asked for is the replacement, so it means invalid input.
    return cp == U'?' && lead != '?' ? 0 : cp;
}

}  // namespace platform
