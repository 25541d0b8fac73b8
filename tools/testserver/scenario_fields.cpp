/*
 * Turns a dotted name such as "a.b[2].c" into a byte range of a decoded record, then writes a
 * value there or compares the bytes with one. FindFieldSpot walks the message description and
 * hands a FieldSpot to WriteScenarioField and MatchScenarioField, which choose between raw bytes,
 * text and numbers by the value's prefix and the field's class. Both use ParseNumber and
 * StoreNumber, so a written number and an expected one get the same bytes. Clock marks in hex
 * values count from a per-thread clock, so SetScenarioClockSeconds has to run on the writing
 * thread before the write.
 */
#include "tools/testserver/scenario_fields.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "net/proto/codec.h"
#include "platform/gbk.h"

namespace {

bool IsSigned(int cls) {
    return cls == kTypeClassChar || cls == kTypeClassShort || cls == kTypeClassInt || cls == kTypeClassLongLong ||
           cls == kTypeClassMoney;
}
bool IsFloat(int cls) { return cls == kTypeClassFloat || cls == kTypeClassDouble; }
// A range test, which holds only while the numeric classes stay contiguous from kTypeClassChar to
// kTypeClassDouble.
bool IsNumber(int cls) { return cls >= kTypeClassChar && cls <= kTypeClassDouble; }

std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, ',')) out.push_back(part);
    // An empty value still gives one empty element, so the callers reach ParseNumber and report a
    // bad number instead of accepting nothing.
    if (out.empty()) out.push_back("");
    return out;
}

// Writes only one of i and d, picked by cls. Base 0 takes decimal, 0x hex and octal, so "010" is
// 8. A number without a minus sign goes through strtoull to reach the upper half of unsigned
// 64-bit fields: 18446744073709551615 is kept as the bit pattern of -1.
bool ParseNumber(const std::string& s, int cls, int64_t* i, double* d) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    if (IsFloat(cls)) {
        *d = std::strtod(s.c_str(), &end);
    } else if (s[0] == '-') {
        *i = std::strtoll(s.c_str(), &end, 0);
    } else {
        *i = static_cast<int64_t>(std::strtoull(s.c_str(), &end, 0));
    }
    // Refuses both text left after the number, as in "12x", and a value the conversion reported as
    // out of range.
    return errno == 0 && *end == '\0';
}

void StoreNumber(uint8_t* at, int unit, int cls, int64_t i, double d) {
    if (cls == kTypeClassFloat && unit == 4) {
        const float f = static_cast<float>(d);
        std::memcpy(at, &f, 4);
    } else if (cls == kTypeClassDouble && unit == 8) {
        std::memcpy(at, &d, 8);
    } else {
        // Keeps the low bytes only: 300 in a one-byte field becomes 44, with no error.
        std::memcpy(at, &i, static_cast<size_t>(std::min(unit, 8)));  // little-endian host
    }
}

std::string LoadNumber(const uint8_t* at, int unit, int cls) {
    if (cls == kTypeClassFloat && unit == 4) {
        float f;
        std::memcpy(&f, at, 4);
        return std::to_string(f);
    }
    if (cls == kTypeClassDouble && unit == 8) {
        double d;
        std::memcpy(&d, at, 8);
        return std::to_string(d);
    }
    uint64_t u = 0;
    std::memcpy(&u, at, static_cast<size_t>(std::min(unit, 8)));
    // Sign extension from the field's width: the byte 0xFE in a signed one-byte field has bit 7
    // set, gets ones from bit 8 up and prints as -2. The unit < 8 test also keeps the shift below
    // 64 bits, where it would be undefined.
    if (IsSigned(cls) && unit < 8 && (u >> (unit * 8 - 1)) & 1) u |= ~uint64_t(0) << (unit * 8);
    return IsSigned(cls) ? std::to_string(static_cast<int64_t>(u)) : std::to_string(u);
}

std::string Hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

}  // namespace

// Takes one path part per turn of the outer loop: base is the offset reached so far and meta the
// description the next part is looked up in. The last part fills out; an earlier one has to be a
// struct or union to descend into. On false, out may still hold its defaults, so callers test the
// result first.
bool FindFieldSpot(TypeMeta meta, const std::string& path, FieldSpot* out) {
    if (!meta || path.empty()) return false;
    int base = 0;
    std::stringstream ss(path);
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(ss, part, '.')) parts.push_back(part);
    for (size_t k = 0; k < parts.size(); ++k) {
        std::string name = parts[k];
        int index = -1;
        if (const size_t open = name.find('['); open != std::string::npos) {
            // The bracket has to close the part and hold at least one character: "data[3]" passes,
            // "data[]" and "data[3]x" do not.
            if (name.back() != ']' || open + 2 > name.size() - 1) return false;
            const std::string digits = name.substr(open + 1, name.size() - open - 2);
            char* end = nullptr;
            const long v = std::strtol(digits.c_str(), &end, 10);
            if (*end != '\0' || v < 0 || v > 1 << 20) return false;
            index = static_cast<int>(v);
            name.resize(open);
        }
        bool found = false;
        for (int i = 0; i < meta.EntryCount(); ++i) {
            TypeEntry e = meta.Entry(i);
            if (name != e.Name()) continue;
            found = true;
            const int count = std::max(e.Count(), 1);
            // Entries without a unit of their own count as one element of their full size.
            const int unit = e.Unit() > 0 ? e.Unit() : e.Size();
            if (index >= count) return false;
            // Union members share the union's start, so an entry's offset is added only inside a
            // struct.
            int offset = base + (meta.IsStruct() ? e.Offset() : 0);
            if (index >= 0) offset += index * unit;
            if (k + 1 == parts.size()) {
                out->offset = offset;
                out->unit = unit;
                out->count = index >= 0 ? 1 : count;
                out->cls = e.Class();
                // Room runs to the end of the whole array even when one element is named: element
                // 40 of 100 one-byte elements has a width of 1 and a room of 60.
                out->room = (index >= 0 ? count - index : count) * unit;
                // Texts are handled as a run of single bytes, so Width() becomes the full byte
                // length. Room is already worked out above with the original unit.
                if (out->cls == kTypeClassString) {
                    out->count = index >= 0 ? 1 : count * unit;
                    out->unit = 1;
                }
                return out->unit > 0;
            }
            if (e.Class() != kTypeClassStruct && e.Class() != kTypeClassUnion) return false;
            // The next part is measured from this member, including the array element picked by
            // its index.
            base = offset;
            meta = meta.Nested(e);
            break;
        }
        if (!found) return false;
    }
    return false;
}

int ScenarioMessageId(const std::string& word, bool server) {
    if (word.empty()) return -1;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    int id = -1;
    // The word counts as a number only if strtol consumed all of it; otherwise it is looked up as
    // a name in the union that lists the messages.
    if (*end == '\0') {
        id = v >= 0 && v <= 65535 ? static_cast<int>(v) : -1;
    } else {
        TypeMeta u = FindMessageMetaById(server ? kServerUnionMetaId : kClientUnionMetaId);
        for (int i = 0; u && i < u.EntryCount(); ++i)
            if (word == u.Entry(i).Name()) id = u.Entry(i).Id();
    }
    if (id < 0) return -1;
    // An id found either way still needs a description, since the field functions cannot work
    // without one.
    return (server ? ServerMessageMeta(id) : ClientMessageMeta(id)) ? id : -1;
}

namespace {
// Thread-local, so scripts running on different threads do not shift each other's clock marks.
thread_local int64_t g_scenarioClock = 0;
}  // namespace

void SetScenarioClockSeconds(int64_t seconds) { g_scenarioClock = seconds; }

// Copies the text between marks unchanged and puts eight hex digits in place of a mark. It does
// not check the rest for being hex; ParseHexBytes does that afterwards. out is cleared first, so
// it must not be the same string as hex, and on false it may hold a partial result.
bool ExpandScenarioClock(const std::string& hex, std::string* out) {
    out->clear();
    for (size_t at = 0; at < hex.size();) {
        const size_t open = hex.find("{clock", at);
        if (open == std::string::npos) {
            out->append(hex, at, std::string::npos);
            break;
        }
        out->append(hex, at, open - at);
        const size_t close = hex.find('}', open);
        if (close == std::string::npos) return false;
        // What stands between "{clock" (6 characters) and the brace: empty for a plain "{clock}",
        // else a sign and decimal digits.
        const std::string offset = hex.substr(open + 6, close - open - 6);
        int64_t n = 0;
        if (!offset.empty()) {
            if (offset[0] != '+' && offset[0] != '-') return false;
            char* end = nullptr;
            n = std::strtoll(offset.c_str(), &end, 10);
            if (*end != '\0' || offset.size() < 2) return false;
        }
        // Wraps to 32 bits, then goes out low byte first: with the clock at 1000, "{clock+24}"
        // gives 1024, or 0x400, written as "00040000".
        const uint32_t v = static_cast<uint32_t>(g_scenarioClock + n);
        char bytes[9];
        std::snprintf(bytes, sizeof bytes, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
        out->append(bytes);
        at = close + 1;
    }
    return true;
}

bool ScenarioFilePath(const std::string& path) {
    // The test for ".." is on plain text, so a harmless name like "a..b" is refused too.
    return !path.empty() && path[0] != '/' && path.find("..") == std::string::npos;
}

// The path is opened relative to the process's working directory. An empty file is a success with
// no bytes.
bool ReadScenarioFile(const std::string& path, std::vector<uint8_t>* bytes) {
    if (!ScenarioFilePath(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Tries the value's prefix before the field's class, so "hex:" and "file:" work on records and
// texts as well as numbers. Bytes beyond those supplied keep what rec held, except in a text,
// which is cleared first. On false a number list may be partly written, because elements are
// stored as they are parsed.
bool WriteScenarioField(TypeMeta meta, std::vector<uint8_t>& rec, const ScenarioField& f, std::string* why, bool readFiles) {
    FieldSpot spot;
    if (!FindFieldSpot(meta, f.name, &spot) || spot.offset < 0 || spot.offset + spot.Width() > static_cast<int>(rec.size())) {
        *why = "unknown field " + f.name;
        return false;
    }
    uint8_t* at = rec.data() + spot.offset;
    // "file:<path>" gives a field a file's bytes, "filesize:<path>" its length.
    const bool fileBytes = f.value.rfind("file:", 0) == 0, fileSize = f.value.rfind("filesize:", 0) == 0;
    if (fileBytes || fileSize) {
        std::vector<uint8_t> bytes;
        const std::string path = f.value.substr(fileBytes ? 5 : 9);
        // An acceptable path passes here without the file having to exist yet; a bad one goes on
        // to ReadScenarioFile, which refuses it.
        if (!readFiles && ScenarioFilePath(path)) return true;
        if (!ReadScenarioFile(path, &bytes)) {
            *why = "no file " + path + " under the folder for " + f.name;
            return false;
        }
        // The length is written as an ordinary decimal value. The recursion stops after one level,
        // since digits carry no prefix.
        if (fileSize) return WriteScenarioField(meta, rec, {f.name, std::to_string(bytes.size())}, why);
        // The larger of the two limits applies, so bytes aimed at one array element may run on to
        // the end of the array.
        if (static_cast<int>(bytes.size()) > std::max(spot.Width(), spot.room)) {
            *why = path + " does not fit " + f.name;
            return false;
        }
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        return true;
    }
    if (f.value.rfind("hex:", 0) == 0) {
        std::vector<uint8_t> bytes;
        std::string hex;
        if (!ExpandScenarioClock(f.value.substr(4), &hex) || !ParseHexBytes(hex, &bytes) ||
            static_cast<int>(bytes.size()) > std::max(spot.Width(), spot.room)) {
            *why = "bad bytes for " + f.name;
            return false;
        }
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        return true;
    }
    if (spot.cls == kTypeClassString) {
        const std::string text = platform::Utf8ToGbk(f.value);
        std::memset(at, 0, static_cast<size_t>(spot.Width()));
        // At most Width() - 1 bytes are copied, so a longer text is cut and the zero from the
        // memset stays as terminator: a 16-byte field takes 15 bytes of GBK.
        std::memcpy(at, text.data(), std::min(text.size(), static_cast<size_t>(std::max(spot.Width() - 1, 0))));
        return true;
    }
    if (!IsNumber(spot.cls)) {
        *why = f.name + " is a record: give hex:";
        return false;
    }
    const std::vector<std::string> values = SplitCommas(f.value);
    // Fewer values than elements are fine: "1,2" in an array of four sets the first two and leaves
    // the others alone.
    if (static_cast<int>(values.size()) > spot.count) {
        *why = "too many values for " + f.name;
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        int64_t n = 0;
        double d = 0;
        if (!ParseNumber(values[i], spot.cls, &n, &d)) {
            *why = "bad number for " + f.name + ": " + values[i];
            return false;
        }
        StoreNumber(at + i * static_cast<size_t>(spot.unit), spot.unit, spot.cls, n, d);
    }
    return true;
}

// Mirrors WriteScenarioField's choice of hex, text or number, but has no file prefixes and does
// not expand clock marks, so a hex value with a mark fails as bad bytes. rec is only read, and
// size bounds what may be compared.
bool MatchScenarioField(TypeMeta meta, const uint8_t* rec, int size, const ScenarioField& f, std::string* why) {
    FieldSpot spot;
    if (!FindFieldSpot(meta, f.name, &spot) || spot.offset < 0 || spot.offset + spot.Width() > size) {
        *why = "unknown field " + f.name;
        return false;
    }
    const uint8_t* at = rec + spot.offset;
    if (f.value.rfind("hex:", 0) == 0) {
        std::vector<uint8_t> bytes;
        if (!ParseHexBytes(f.value.substr(4), &bytes) || static_cast<int>(bytes.size()) > std::min(std::max(spot.Width(), spot.room), size - spot.offset)) {
            *why = "bad bytes for " + f.name;
            return false;
        }
        // Only as many bytes as were given are compared, so "hex:" can check the start of a field,
        // and an empty one matches anything.
        if (bytes.empty() || std::memcmp(at, bytes.data(), bytes.size()) == 0) return true;
        *why = f.name + ": got " + Hex(at, bytes.size()) + ", want " + f.value.substr(4);
        return false;
    }
    if (spot.cls == kTypeClassString) {
        // strnlen stops at the field's width, because a text that fills its field has no
        // terminator. The comparison is made in GBK; UTF-8 is used only for the message.
        const std::string got(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), static_cast<size_t>(spot.Width())));
        if (got == platform::Utf8ToGbk(f.value)) return true;
        *why = f.name + ": got \"" + platform::GbkToUtf8(got) + "\", want \"" + f.value + "\"";
        return false;
    }
    if (!IsNumber(spot.cls)) {
        *why = f.name + " is a record: give hex:";
        return false;
    }
    const std::vector<std::string> values = SplitCommas(f.value);
    if (static_cast<int>(values.size()) > spot.count) {
        *why = "too many values for " + f.name;
        return false;
    }
    std::string got, want;
    bool same = true;
    for (size_t i = 0; i < values.size(); ++i) {
        int64_t n = 0;
        double d = 0;
        if (!ParseNumber(values[i], spot.cls, &n, &d)) {
            *why = "bad number for " + f.name + ": " + values[i];
            return false;
        }
        // Compare through the field's own width, so -1 matches 255 in a uchar.
        std::vector<uint8_t> expected(static_cast<size_t>(spot.unit), 0);
        StoreNumber(expected.data(), spot.unit, spot.cls, n, d);
        const uint8_t* element = at + i * static_cast<size_t>(spot.unit);
        // The loop goes on after a mismatch so that the message lists the found elements in full
        // beside the wanted ones. Floats are compared bit for bit after the same narrowing,
        // without a tolerance.
        if (std::memcmp(element, expected.data(), expected.size()) != 0) same = false;
        got += (i ? "," : "") + LoadNumber(element, spot.unit, spot.cls);
    }
    if (same) return true;
    *why = f.name + ": got " + got + ", want " + f.value;
    return false;
}

std::string ScenarioKeyField(TypeMeta meta) {
    if (!meta || !meta.IsStruct()) return std::string();
    // The field that picks the handler's branch: the first one of the
    // record's own fields with such a name (a chat line's channel, a state
    // change's code after its actor).
    for (int i = 0; i < meta.EntryCount(); ++i) {
        TypeEntry e = meta.Entry(i);
        const std::string name = e.Name();
        // Record order decides, not the order of names in this test: a record with "type" before
        // "sub" gives "type".
        if (name == "sub" || name == "code" || name == "operation" || name == "type" || name == "kind" || name == "channel")
            return name;
    }
    return std::string();
}

// Reads the field named by ScenarioKeyField, giving for example "12 type=3". Without a description
// or such a field the key is the id alone.
std::string ScenarioSentKey(int id, const uint8_t* rec, int size) {
    std::string key = std::to_string(id);
    TypeMeta meta = ServerMessageMeta(id);
    const std::string name = ScenarioKeyField(meta);
    if (name.empty()) return key;
    for (int i = 0; i < meta.EntryCount(); ++i) {
        TypeEntry e = meta.Entry(i);
        if (e.Name() != name) continue;
        const int unit = e.Unit() > 0 ? e.Unit() : e.Size();
        // A branch field that is no integer, is wider than 8 bytes or ends past size falls back to
        // the plain id, so the read below stays inside rec.
        if (!IsNumber(e.Class()) || IsFloat(e.Class()) || unit > 8 || e.Offset() + unit > size) return key;
        return key + " " + name + "=" + LoadNumber(rec + e.Offset(), unit, e.Class());
    }
    return key;
}
