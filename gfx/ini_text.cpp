/*
 * Parses small configuration texts held whole in memory. Load or LoadText fills text_; GetSection
 * then cuts out a comment-free body and hands it over as a new, independent reader, on which
 * tokens or keys are read. Two positions are kept apart: searchPos_ for finding repeated sections
 * and cursor_ for tokens, the latter also moved by a key lookup. Comments are removed only by
 * GetSection, so reading keys or tokens straight from a loaded text sees them.
 */
#include "gfx/ini_text.h"

#include <cstring>
#include <vector>

#include "core/error_log.h"
#include "core/disk_path.h"
#include "core/file_mgr.h"

namespace {

bool IsSeparator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == '\0'; }

}  // namespace

int IniAtoi(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Unsigned arithmetic wraps instead of overflowing: "4294967297" gives 1, and the negation
    // below is also defined for -2147483648.
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + uint32_t(*p++ - '0');
    return static_cast<int>(negative ? 0u - value : value);
}

IniText::IniText(const char* path) {
    if (path) Load(path);
}

bool IniText::Load(const char* path) {
    Free();
    std::vector<uint8_t> bytes;
    if (!path || !ReadGameFileBytes(path, bytes)) return false;
    LoadText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

void IniText::LoadText(std::string_view text) {
    // The reader works on C text: an embedded NUL ends it, as the client's does.
    const size_t nul = text.find('\0');
    text_.assign(text.substr(0, nul));
    loaded_ = true;
    cursor_ = 0;
    searchPos_ = 0;
}

void IniText::Free() {
    text_.clear();
    loaded_ = false;
    cursor_ = 0;
    searchPos_ = 0;
}

std::unique_ptr<IniText> IniText::GetSection(const char* name, char open, char close, bool restart) {
    if (!loaded_) return nullptr;
    if (restart || !name) searchPos_ = 0;
    size_t begin = 0, end = text_.size();
    if (name) {
        std::string pattern;
        pattern += open;
        pattern += name;
        pattern += close;
        const size_t at = text_.find(pattern, searchPos_);
        if (at == std::string::npos) {
            // A miss rewinds the search, so a loop over sections of one name ends with null and
            // can then be run again.
            searchPos_ = 0;
            return nullptr;
        }
        // The character after the closing bracket (normally the line end) is skipped.
        begin = std::min(at + pattern.size() + 1, text_.size());
        // The cut is made before comments are stripped, so an open character inside a comment or
        // value also ends the body. In "[A]\nx=1\n[B]" section A begins at 4 and ends at 8, giving
        // "x=1\n".
        end = text_.find(open, begin);
        if (end == std::string::npos) end = text_.size();
        searchPos_ = end;
    }
    std::string body;
    body.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        if (text_[i] == ';' || text_[i] == '#') {
            while (i < end && text_[i] != '\n') ++i;
            // The line break of a comment is kept because GetString accepts a key only at the
            // text's start or right after '\n'. The loop's own ++i then steps over it.
            if (i < end) body += '\n';
            continue;
        }
        body += text_[i];
    }
    cursor_ = 0;
    std::unique_ptr<IniText> section = NewReader();
    section->LoadText(body);
    return section;
}

std::optional<std::string> IniText::GetToken(bool restart) {
    if (!loaded_) return std::nullopt;
    if (restart) cursor_ = 0;
    while (cursor_ < text_.size() && IsSeparator(text_[cursor_])) ++cursor_;
    if (cursor_ >= text_.size()) return std::nullopt;
    const size_t start = cursor_;
    while (cursor_ < text_.size() && !IsSeparator(text_[cursor_])) ++cursor_;
    // Only the returned copy is cut; cursor_ is already behind the whole token, so the rest does
    // not turn up as the next one.
    return text_.substr(start, std::min(cursor_ - start, kMaxToken));
}

int IniText::GetNumber(bool restart) {
    std::optional<std::string> token = GetToken(restart);
    return token ? IniTokenNumber(token->c_str()) : kNoNumber;
}

// Reading stops at the first character that is not a digit of the chosen base: "b101" gives 5,
// "x1F" gives 1 * 16 + 15 = 31, and a lone "b" or "x" gives 0. Surplus digits push the highest
// bits out.
int IniTokenNumber(const char* p) {
    uint32_t value = 0;
    if (*p == 'B' || *p == 'b') {
        for (++p; *p == '0' || *p == '1'; ++p) value = (value << 1) | uint32_t(*p - '0');
        return static_cast<int>(value);
    }
    if (*p == 'X' || *p == 'x') {
        for (++p;; ++p) {
            int digit;
            if (*p >= '0' && *p <= '9') digit = *p - '0';
            else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
            else break;
            value = (value << 4) | uint32_t(digit);
        }
        return static_cast<int>(value);
    }
    return IniAtoi(p);
}

// The key is searched from the start of the text on each call; restart affects only cursor_. A hit
// leaves cursor_ behind the value, so a list can be continued with tokens: for "pos = 3, 7" this
// returns "3" and the next GetNumber gives 7.
std::optional<std::string> IniText::GetString(const char* key, bool restart) {
    if (!loaded_ || !key || !*key) return std::nullopt;
    if (restart) cursor_ = 0;
    const size_t keyLength = std::strlen(key);
    for (size_t at = text_.find(key); at != std::string::npos; at = text_.find(key, at + 1)) {
        // Skips hits in the middle of a line, such as "x" inside "max = 3".
        if (at != 0 && text_[at - 1] != '\n') continue;
        size_t p = at + keyLength;
        while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
        if (p >= text_.size() || text_[p] != '=') continue;  // a longer key with the same beginning
        ++p;
        while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
        // Only blanks and tabs were skipped after '=', so "key =" at a line end yields an empty
        // string, not the next line's text.
        const size_t start = p;
        while (p < text_.size() && !IsSeparator(text_[p])) ++p;
        cursor_ = p;
        return text_.substr(start, std::min(p - start, kMaxToken));
    }
    return std::nullopt;
}

int IniText::GetInt(const char* key, bool restart) {
    std::optional<std::string> value = GetString(key, restart);
    return value ? IniAtoi(value->c_str()) : 0;
}

// GetInt calls GetString virtually, so missing numbers are noted here as well.
std::optional<std::string> TileIniText::GetString(const char* key, bool restart) {
    std::optional<std::string> value = IniText::GetString(key, restart);
    if (!value) ErrorLogPrintf(1, "Can't Find SubStr:%s\n", key ? key : "");
    return value;
}
