/*
 * Turns client messages into flat lists of field names and text values, and compares such lists. A
 * wire body is decoded into a record first, and Walk then follows the message's type description
 * through the record. From the text side, RequestLine dumps a record as one line and
 * ParseRequestLine splits such a line into the same kind of list. The two comparing functions
 * return an empty string on a match and otherwise describe the first difference.
 */
#include "tools/testserver/request_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "net/proto/codec.h"
#include "net/proto/typelib.h"

namespace {

// Reads a little-endian number of 1, 2 or 4 bytes, and 8 bytes for any other unit. The sign is
// kept only when the class is the signed one for that width: bytes ff ff give -1 as a short and
// 65535 otherwise.
int64_t Scalar(const uint8_t* p, int unit, int cls) {
    switch (unit) {
    case 1: return cls == kTypeClassChar ? static_cast<int8_t>(p[0]) : p[0];
    case 2: return cls == kTypeClassShort ? static_cast<int16_t>(bytes::LoadLe16(p)) : bytes::LoadLe16(p);
    case 4: return cls == kTypeClassInt ? bytes::LoadLeI32(p) : static_cast<int64_t>(bytes::LoadLe32(p));
    default: return static_cast<int64_t>(bytes::LoadLe64(p));
    }
}

// Offsets in the type description count from the start of the enclosing struct, so each step
// carries that start in "at". A false result means the record does not fit its description, and it
// ends the whole walk.
class Walk {
public:
    Walk(const uint8_t* rec, int size, RequestFieldList* out) : rec_(rec), size_(static_cast<size_t>(size)), out_(out) {}

    bool Meta(TypeMeta meta, size_t at, const std::string& prefix, int depth) {
        // Bounds the recursion through nested structs and unions.
        if (depth > kTypeMaxLevels) return false;
        for (int i = 0; i < meta.EntryCount(); ++i)
            if (!Field(meta, meta.Entry(i), at, prefix, depth)) return false;
        return true;
    }

    bool Field(TypeMeta meta, const TypeEntry& e, size_t at, const std::string& prefix, int depth) {
        const std::string name = prefix + e.Name();
        int n = e.Count();
        // The element count is stored in another field of the same struct; Count() is then the
        // capacity, and a larger stored count fails the walk.
        if (e.ReferSize() > 0) {
            const size_t ro = at + static_cast<size_t>(e.Refer());
            if (ro + static_cast<size_t>(e.ReferSize()) > size_) return false;
            n = static_cast<int>(Scalar(rec_ + ro, e.ReferSize(), kTypeClassUInt));
            if (n > e.Count()) return false;
        }
        const size_t off = at + static_cast<size_t>(e.Offset());
        const int cls = e.Class();
        if (cls == kTypeClassString) {
            const size_t cap = static_cast<size_t>(e.Count());
            if (off + cap > size_) return false;
            // strnlen stops at the capacity, so a text that fills its field without a closing zero
            // is still read correctly.
            out_->emplace_back(name, std::string(reinterpret_cast<const char*>(rec_ + off), strnlen(reinterpret_cast<const char*>(rec_ + off), cap)));
            return true;
        }
        if (cls == kTypeClassStruct) {
            TypeMeta nested = meta.Nested(e);
            for (int k = 0; k < n; ++k) {
                // The index depends on the capacity, not the current count: a list for five
                // holding one element still yields "name[0].", so names stay stable.
                const std::string p = e.Count() == 1 ? name + "." : name + "[" + std::to_string(k) + "].";
                if (!Meta(nested, off + static_cast<size_t>(k) * static_cast<size_t>(e.Unit()), p, depth + 1)) return false;
            }
            return true;
        }
        if (cls == kTypeClassUnion) {
            TypeMeta nested = meta.Nested(e);
            const size_t so = at + static_cast<size_t>(e.Select());
            if (so + static_cast<size_t>(e.SelectSize()) > size_) return false;
            const int32_t sel = static_cast<int32_t>(Scalar(rec_ + so, e.SelectSize(), kTypeClassInt));
            int member = -1;
            // Without a member for the selector, a first entry with id -1 serves as the default;
            // failing that, the union adds no field and the walk goes on.
            if (TypeMetaFindEntry(nested, sel, &member) != 0) member = nested.EntryCount() > 0 && nested.Entry(0).Id() == -1 ? 0 : -1;
            if (member < 0) return true;
            // Members share the union's own offset, so off is the base for the chosen one.
            return Field(nested, nested.Entry(member), off, name + ".", depth + 1);
        }
        const int unit = e.Unit();
        if (off + static_cast<size_t>(unit) * static_cast<size_t>(n) > size_) return false;
        // A byte array becomes one hex value, so 01 ab ff gives "01abff"; with a stored count of 0
        // the field is still listed, with an empty value.
        if (unit == 1 && e.Count() > 1) {
            std::string hex;
            char b[4];
            for (int k = 0; k < n; ++k) {
                std::snprintf(b, sizeof b, "%02x", rec_[off + static_cast<size_t>(k)]);
                hex += b;
            }
            out_->emplace_back(name, hex);
            return true;
        }
        for (int k = 0; k < n; ++k) {
            const std::string p = e.Count() == 1 ? name : name + "[" + std::to_string(k) + "]";
            out_->emplace_back(p, std::to_string(Scalar(rec_ + off + static_cast<size_t>(k) * static_cast<size_t>(unit), unit, cls)));
        }
        return true;
    }

private:
    const uint8_t* rec_;
    size_t size_;
    RequestFieldList* out_;
};

}  // namespace

// Returns an empty list for an unknown id, a missing record or one shorter than its description; a
// walk that fails halfway also clears what it had collected.
RequestFieldList RequestRecordFields(int id, const uint8_t* record, int size) {
    RequestFieldList out;
    const TypeMeta meta = ClientMessageMeta(id);
    if (!meta || !record || size < meta.RecordSize()) return out;
    Walk w(record, size, &out);
    if (!w.Meta(meta, 0, "", 0)) out.clear();
    return out;
}

RequestFieldList RequestBodyFields(int id, const uint8_t* body, int length) {
    const TypeMeta meta = ClientMessageMeta(id);
    if (!meta) return {};
    // The buffer starts zeroed, so whatever the decoder leaves unwritten reads as zero or empty
    // text.
    std::vector<uint8_t> rec(static_cast<size_t>(meta.RecordSize()) + 1);
    if (DecodeClientMessage(id, rec.data(), static_cast<int>(rec.size()), body, length, 0) < 0) return {};
    return RequestRecordFields(id, rec.data(), static_cast<int>(rec.size()));
}

// Compares by position, so the same fields in another order count as a difference. Wanting a=1,
// b=2 and getting only a=1 returns "b: missing".
std::string CompareRequestFields(const RequestFieldList& want, const RequestFieldList& got) {
    const size_t n = std::max(want.size(), got.size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= want.size()) return got[i].first + ": not expected";
        if (i >= got.size()) return want[i].first + ": missing";
        if (want[i] != got[i])
            return want[i].first + ": want " + want[i].second + ", got " + got[i].first + "=" + got[i].second;
    }
    return std::string();
}

// Checks only the fields named in expected; others in got are ignored and order does not matter.
// If a name occurs more than once in got, each occurrence must have the value.
std::string CheckRequestFields(const RequestFieldList& got, const std::vector<std::string>& expected) {
    for (const std::string& e : expected) {
        const size_t eq = e.find('=');
        // Splits at the first '=', so a value may contain more of them; an entry without one
        // expects an empty value.
        const std::string path = e.substr(0, eq), value = eq == std::string::npos ? std::string() : e.substr(eq + 1);
        bool found = false;
        for (const auto& f : got) {
            if (f.first != path) continue;
            found = true;
            if (f.second != value) return path + ": want " + value + ", got " + f.second;
        }
        if (!found) return path + ": no such field";
    }
    return std::string();
}

namespace {

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Where a " name=" or " name[n]=" token starts at p (a space), the length of
// "name" / "name[n]" and the value's start.
bool TokenAt(const std::string& s, size_t p, size_t* nameEnd) {
    if (s[p] != ' ') return false;
    size_t i = p + 1;
    if (i >= s.size() || !IsNameChar(s[i]) || (s[i] >= '0' && s[i] <= '9')) return false;
    while (i < s.size() && IsNameChar(s[i])) ++i;
    if (i < s.size() && s[i] == '[') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i >= s.size() || s[i] != ']') return false;
        ++i;
    }
    if (i >= s.size() || s[i] != '=') return false;
    *nameEnd = i;
    return true;
}

std::string Trim(std::string v) {
    while (!v.empty() && (v.back() == ' ' || v.back() == '\n')) v.pop_back();
    return v;
}

}  // namespace

// For example, [Req]: id=7 name="a b" gives meta=Req, id=7 and name=a b. A line that does not open
// with '[' or lacks "]:" gives an empty list.
RequestFieldList ParseRequestLine(const std::string& line) {
    RequestFieldList out;
    const size_t open = line.find('['), close = line.find("]:");
    if (open != 0 || close == std::string::npos) return out;
    out.emplace_back("meta", line.substr(1, close - 1));
    size_t p = close + 2;
    size_t nameEnd = 0;
    while (p < line.size() && !TokenAt(line, p, &nameEnd)) ++p;
    // On each pass p is the space before a name and nameEnd its '='.
    while (p < line.size()) {
        const std::string name = line.substr(p + 1, nameEnd - p - 1);
        size_t v = nameEnd + 1, end = v;
        if (v < line.size() && line[v] == '"') {
            // A text runs to the quote that ends it (the next token or the line's end).
            end = v + 1;
            while (end < line.size()) {
                size_t ne;
                // A quote inside the text is kept unless a token or the line's end follows. The
                // separate ne keeps this look-ahead from changing nameEnd.
                if (line[end] == '"' && (end + 1 == line.size() || TokenAt(line, end + 1, &ne))) break;
                ++end;
            }
            out.emplace_back(name, line.substr(v + 1, end > v + 1 ? end - v - 1 : 0));
            p = end + 1;
        } else {
            end = v;
            while (end < line.size() && !TokenAt(line, end, &nameEnd)) ++end;
            out.emplace_back(name, Trim(line.substr(v, end - v)));
            p = end;
            continue;
        }
        while (p < line.size() && !TokenAt(line, p, &nameEnd)) ++p;
    }
    return out;
}

std::string RequestLine(int id, const uint8_t* record, int size) {
    std::vector<char> text(65536);
    // Passed in as the buffer's capacity and read back as the length of the text.
    int n = static_cast<int>(text.size());
    if (DumpClientMessageText(id, record, size, text.data(), &n, 0) < 0) return std::string();
    std::string line(text.data(), static_cast<size_t>(std::max(n, 0)));
    // Drops one leading bracket group, so "[a][b]: x=1" becomes "[b]: x=1".
    if (line.size() > 1 && line[0] == '[')
        if (const size_t close = line.find(']'); close != std::string::npos) line.erase(0, close + 1);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\0')) line.pop_back();
    return line;
}
