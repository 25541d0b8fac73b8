/*
 * Keeps key and value pairs in a map ordered without regard to ASCII case and mirrors them to a
 * text file, one escaped pair per line. Load replaces the map from the file; the setters and
 * Remove edit the map and then go through Changed, which saves unless auto-save is off. Save
 * writes the whole map to the path given to Load, so a store that was never loaded cannot save.
 * Lookups read memory only.
 */
#include "platform/settings_store.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/diagnostics.h"
#include "platform/fs.h"

namespace platform {

namespace {

// Values are one line each: backslash, CR and LF are escaped.
std::string Escape(const std::string& text, bool key) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '=':
                if (key) {
                    // The first = on a line ends the key, so one inside a key must be hidden: key
                    // a=b with value c=d is stored as a\eb=c=d and splits back correctly.
                    out += "\\e";
                    break;
                }
                out.push_back(c);
                break;
            default: out.push_back(c);
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
            case '\\': out->push_back('\\'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 'e': out->push_back('='); break;
            default: return false;
        }
    }
    return true;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

bool SettingsStore::CaseLess::operator()(const std::string& a, const std::string& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(Lower(a[i]));
        unsigned char y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool SettingsStore::Load(const std::string& path) {
    path_ = path;
    values_.clear();
    std::string bytes;
    if (!PathExists(path)) return true;
    if (!ReadWholeFile(path, &bytes)) {
        ReportError("settings file %s cannot be read", path.c_str());
        return false;
    }
    bool clean = true;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Drops the CR of a CRLF line end; a CR that belongs to a value was escaped by Save and is
        // not touched.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        std::string key, value;
        if (eq == std::string::npos || eq == 0 || line.find('\0') != std::string::npos ||
            !Unescape(line.substr(0, eq), &key) || !Unescape(line.substr(eq + 1), &value)) {
            ReportError("settings file %s: damaged line %d skipped", path.c_str(), lineNo);
            clean = false;
            continue;
        }
        // A repeated key takes the later value but keeps the first spelling: Name=1 then NAME=2
        // leaves Name with 2.
        values_[key] = value;
    }
    return clean;
}

bool SettingsStore::Save() {
    if (path_.empty()) return false;
    std::string text;
    for (const auto& [key, value] : values_) text += Escape(key, true) + "=" + Escape(value, false) + "\n";
    return WriteFileAtomic(path_, text);
}

bool SettingsStore::Changed() { return autoSave_ ? Save() : true; }

bool SettingsStore::Has(const std::string& key) const { return values_.count(key) != 0; }

std::string SettingsStore::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

int SettingsStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const char* s = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 reads 0x10 as 16 and 010 as 8. errno is cleared first because strtol sets it on
    // overflow but does not reset it on success.
    long v = std::strtol(s, &end, 0);
    if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return fallback;
    while (*end == ' ' || *end == '\t') ++end;
    // Trailing blanks are allowed, other text is not: 12 followed by a space gives 12, while 12abc
    // gives the fallback.
    return *end == 0 ? int(v) : fallback;
}

bool SettingsStore::SetString(const std::string& key, const std::string& value) {
    if (key.empty()) return false;
    auto it = values_.find(key);
    // An unchanged value under the same spelling skips the disk write; a different spelling alone
    // still counts as a change.
    if (it != values_.end() && it->first == key && it->second == value) return true;
    if (it != values_.end()) values_.erase(it);  // the newest spelling of the name is kept
    values_[key] = value;
    return Changed();
}

bool SettingsStore::SetInt(const std::string& key, int value) { return SetString(key, std::to_string(value)); }

// False means either no such key or a failed save; in the second case the key is already gone from
// memory.
bool SettingsStore::Remove(const std::string& key) {
    if (values_.erase(key) == 0) return false;
    return Changed();
}

}  // namespace platform
