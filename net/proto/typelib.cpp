/*
 * Loads a binary type library, looks up its metas and macros, and uses a meta to encode, decode or
 * print a record. TypeLibValidate checks the image once at load, and the later code reads offsets,
 * widths and names from it without checking them again. A Walker then goes through a record as its
 * meta describes, while a visitor does the output side: PackVisitor writes big-endian wire bytes,
 * UnpackVisitor reads them, and DumpVisitor and XmlVisitor produce text. Counts and selectors come
 * from the record itself, so the walker checks them on every walk. The remaining functions lay out
 * an empty library in a buffer and save or copy an image.
 */
#include "net/proto/typelib.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>

#include "core/byte_reader.h"

// Header fields are addressed from the start of the image, but the table offsets stored in them
// count from Data(), so the two must not be mixed.
int32_t TypeLib::Header(int offset) const { return bytes::LoadLeI32(image.data() + offset); }
// The index is not checked here; it must lie in 0 to MacroCount() - 1, as the results of
// TypeLibFindMacro do.
const char* TypeLib::MacroName(int i) const {
    return reinterpret_cast<const char*>(Data() + Header(60) + kTypeMacroSize * i);
}
// A macro row starts with its 32-byte name, and the value follows at byte 32.
int32_t TypeLib::MacroValue(int i) const { return bytes::LoadLeI32(Data() + Header(60) + kTypeMacroSize * i + 32); }
int32_t TypeEntry::Get(int offset) const { return bytes::LoadLeI32(p + offset); }
int32_t TypeMeta::Get(int at) const { return bytes::LoadLeI32(Head() + at); }

// ---------------------------------------------------------------------------
// Loading and the one-time structural check.

namespace {

// True when a zero byte lies within the n bytes. Names that pass can later go to strcmp without
// running past their field.
bool Terminated(const uint8_t* p, size_t n) { return std::memchr(p, 0, n) != nullptr; }

// 0 means the field is absent. The others are the widths the readers and writers handle; ReadWidth
// would treat any unlisted width as one byte.
bool ValidWidth(int32_t v) { return v == 0 || v == 1 || v == 2 || v == 4; }

// A view of the raw image during the check. H reads from the header and At from the data behind
// it, and neither checks its offset, so Inside has to come first.
struct Checker {
    const uint8_t* image;
    size_t size;
    const uint8_t* data;
    int64_t dataSize;
    std::string why;

    int32_t H(int off) const { return bytes::LoadLeI32(image + off); }
    int32_t At(int64_t off) const { return bytes::LoadLeI32(data + off); }
    // The sum is made in 64 bits, so 32-bit offsets from the image cannot wrap it. With 100 data
    // bytes, offset 96 takes a length of 4 but not 5, and offset 100 passes only with length 0.
    bool Inside(int64_t off, int64_t len) const { return off >= 0 && len >= 0 && off + len <= dataSize; }
};

// Checks one field description. The caller has already made sure that the entry lies inside the
// data and that heads is sorted. Positions used in an entry: nested meta 4, offset 28, count 32,
// unit 36, type row 48, class 52, target 56 and 60, placement 64, length size 68, refer 72 and 76,
// select 80 and 84, name 88, description 120.
bool CheckEntry(Checker& c, int64_t metaOff, int i, const std::vector<int32_t>& heads, std::string* why) {
    const int64_t e = metaOff + kTypeMetaHeadSize + int64_t{kTypeEntrySize} * i;
    const std::string at = "meta at " + std::to_string(metaOff) + " entry " + std::to_string(i) + ": ";
    auto fail = [&](const char* text) {
        *why = at + text;
        return false;
    };
    const int32_t recSize = c.At(metaOff + 24);
    const int32_t row = c.At(e + 48), cls = c.At(e + 52);
    const TypeRow* r = TypeRowByNumber(row);
    if (!r) return fail("type row outside 0..18");
    if (r->typeClass != cls) return fail("type class does not match its row");
    if (!Terminated(c.data + e + 88, 32) || !Terminated(c.data + e + 120, 32)) return fail("name or description not terminated");
    const int32_t off = c.At(e + 28), count = c.At(e + 32), unit = c.At(e + 36);
    if (off < 0 || count < 0 || unit < 0) return fail("negative offset, count or unit");
    int64_t elem = unit;
    if (cls == kTypeClassStruct || cls == kTypeClassUnion) {
        const int32_t nested = c.At(e + 4);
        // The nested offset must be the head of a listed meta, so its own fields are checked in
        // that meta's turn and no recursion is needed. Metas that nest each other in a ring are
        // not refused here; the walk's depth limit ends them.
        if (!std::binary_search(heads.begin(), heads.end(), nested)) return fail("nested offset is not a meta");
        const bool nestedStruct = c.At(int64_t{nested} + 44) != 0;
        if (nestedStruct != (cls == kTypeClassStruct)) return fail("nested meta is of the other class");
        // For structs and unions the space one element takes is the nested meta's record size, not
        // the entry's unit.
        elem = c.At(int64_t{nested} + 24);
    } else if (unit != r->size) {
        return fail("unit does not match the type's size");
    }
    // In a record of 64 bytes, a 4-byte field at offset 60 fits with count 1, since 60 + 4 = 64,
    // and fails with count 2. Count 0 marks an open-ended field, which only has to start within
    // the record or at its end.
    if (int64_t{off} + std::max<int64_t>(count, 1) * elem > recSize && !(count == 0 && off <= recSize))
        return fail("field outside its record");
    const int32_t rs = c.At(e + 76), ss = c.At(e + 84), ts = c.At(e + 60), ls = c.At(e + 68);
    if (!ValidWidth(rs) || !ValidWidth(ss) || !ValidWidth(ls)) return fail("refer, select or length size not 0, 1, 2 or 4");
    auto inRecord = [&](int32_t o, int32_t n) { return o >= 0 && n >= 0 && int64_t{o} + n <= recSize; };
    if (rs > 0 && !inRecord(c.At(e + 72), rs)) return fail("refer outside its record");
    if (ss > 0 && !inRecord(c.At(e + 80), ss)) return fail("select outside its record");
    if (ts < 0 || (ts > 0 && !inRecord(c.At(e + 56), ts))) return fail("target outside its record");
    // The walker reads the selector of every union field from the record, so there has to be one.
    if (cls == kTypeClassUnion && ss == 0) return fail("union field without a select field");
    const int32_t placement = c.At(e + 64);
    // A negative placement reserves that many bytes in front of the element, and the length field
    // must fit in them: -4 with a 2-byte length passes, -2 with a 4-byte length fails. The -4096
    // limit is tested first, so the negation cannot overflow.
    if (placement < 0 && (placement < -4096 || -placement < ls)) return fail("length prefix smaller than its field");
    return true;
}

}  // namespace

// Returns an empty string for a usable image, otherwise the first fault found. The order is part
// of the check: the size comes before the header is read, the tables' places before their rows,
// and the metas' places before their entries.
std::string TypeLibValidate(const uint8_t* image, size_t size) {
    if (size < static_cast<size_t>(kTypeLibHeaderSize)) return "shorter than its header";
    // Offsets and sizes in the image are signed 32-bit numbers, so nothing beyond INT32_MAX could
    // be addressed.
    if (size > INT32_MAX) return "larger than 2 GB";
    Checker c{image, size, image + kTypeLibHeaderSize, static_cast<int64_t>(size) - kTypeLibHeaderSize, {}};
    if (bytes::LoadLe16(image) != kTypeLibMagic) return "bad magic";
    if (bytes::LoadLe16(image + 2) != kTypeLibBuild) return "unknown format build";
    if (c.H(8) != static_cast<int32_t>(size)) return "size differs from the header's total size";
    if (!Terminated(image + 80, 32)) return "library name not terminated";
    const int32_t metaCap = c.H(40), metaCount = c.H(44), macroCap = c.H(48), macroCount = c.H(52);
    if (metaCap < 0 || macroCap < 0 || metaCount < 0 || macroCount < 0 || metaCount > metaCap || macroCount > macroCap)
        return "counts outside their capacities";
    const int32_t freeOff = c.H(56), macros = c.H(60), ids = c.H(64), names = c.H(68), table = c.H(72), area = c.H(76);
    // The tables must fit at their full capacity, not only at the count in use. The meta area and
    // the free offset only have to start inside the data, with the free offset not before the
    // area.
    if (!c.Inside(macros, int64_t{kTypeMacroSize} * macroCap) || !c.Inside(ids, int64_t{kTypeIdIndexSize} * metaCap) ||
        !c.Inside(names, int64_t{kTypeNameIndexSize} * metaCap) || !c.Inside(table, int64_t{kTypeMetaTableSize} * metaCap) ||
        !c.Inside(area, 0) || !c.Inside(freeOff, 0) || freeOff < area)
        return "a table lies outside the image";

    for (int i = 0; i < macroCount; ++i) {
        const uint8_t* m = c.data + macros + int64_t{kTypeMacroSize} * i;
        if (!Terminated(m, 32)) return "macro " + std::to_string(i) + " name not terminated";
        // TypeLibFindMacro searches by halves and depends on this order. Equal names pass, and the
        // search may then return either of them.
        if (i > 0 && std::strcmp(reinterpret_cast<const char*>(m - kTypeMacroSize), reinterpret_cast<const char*>(m)) > 0)
            return "macros not sorted by name";
    }

    std::vector<int32_t> heads;
    // The first pass only places the metas and collects their offsets. Entries wait for the second
    // pass, because a field may nest a meta that stands later in the table.
    for (int i = 0; i < metaCount; ++i) {
        const int32_t off = c.At(table + int64_t{kTypeMetaTableSize} * i);
        if (!c.Inside(off, kTypeMetaHeadSize)) return "meta " + std::to_string(i) + " outside the image";
        const int32_t n = c.At(int64_t{off} + 36);
        // The head has been found inside the data before its entry count is read from it, and the
        // count is then used to check that the entries fit too.
        if (n < 0 || !c.Inside(off, kTypeMetaHeadSize + int64_t{kTypeEntrySize} * n))
            return "meta " + std::to_string(i) + " entries outside the image";
        if (c.At(int64_t{off} + 28) != off) return "meta " + std::to_string(i) + " does not name its own offset";
        heads.push_back(off);
    }
    // CheckEntry looks nested offsets up with binary_search, which needs sorted input.
    std::sort(heads.begin(), heads.end());
    for (int i = 0; i < metaCount; ++i) {
        const int64_t off = c.At(table + int64_t{kTypeMetaTableSize} * i);
        const std::string at = "meta " + std::to_string(i) + ": ";
        if (!ValidWidth(c.At(off + 8))) return at + "length type size not 0, 1, 2 or 4";
        if (!TypeRowByNumber(c.At(off + 12))) return at + "length type row outside 0..18";
        if (c.At(off + 24) < 0) return at + "negative record size";
        if (!Terminated(c.data + off + 56, 32)) return at + "name not terminated";
        const int32_t n = c.At(off + 36);
        const bool isUnion = c.At(off + 44) == 0;
        for (int k = 0; k < n; ++k) {
            std::string why;
            if (!CheckEntry(c, off, k, heads, &why)) return why;
            // Union members must be in rising id order, because FindUnionMember and
            // TypeMetaFindEntry search them by halves. Struct entries may come in any order.
            if (isUnion && k > 0 && c.At(off + 88 + 152 * (k - 1)) > c.At(off + 88 + 152 * k)) return at + "union members not sorted by id";
        }
    }
    // Both indexes are searched by halves, so each must be sorted, and each row must agree with
    // the meta it names. The meta number is range-checked before it is used to read the table.
    for (int i = 0; i < metaCount; ++i) {
        const int64_t ix = ids + int64_t{kTypeIdIndexSize} * i;
        const int32_t id = c.At(ix), num = c.At(ix + 4);
        if (num < 0 || num >= metaCount) return "id index names a meta that does not exist";
        if (i > 0 && c.At(ix - kTypeIdIndexSize) > id) return "id index not sorted";
        if (c.At(int64_t{c.At(table + int64_t{kTypeMetaTableSize} * num)} + 16) != id) return "id index disagrees with its meta";
        const int64_t nx = names + int64_t{kTypeNameIndexSize} * i;
        const int32_t nnum = c.At(nx + 32);
        if (!Terminated(c.data + nx, 32)) return "name index entry not terminated";
        if (nnum < 0 || nnum >= metaCount) return "name index names a meta that does not exist";
        if (i > 0 && std::strcmp(reinterpret_cast<const char*>(c.data + nx - kTypeNameIndexSize), reinterpret_cast<const char*>(c.data + nx)) > 0)
            return "name index not sorted";
        const int64_t moff = c.At(table + int64_t{kTypeMetaTableSize} * nnum);
        if (std::strcmp(reinterpret_cast<const char*>(c.data + nx), reinterpret_cast<const char*>(c.data + moff + 56)) != 0)
            return "name index disagrees with its meta";
    }
    return {};
}

// The bytes are copied into the library, so the caller may release its buffer afterwards. Null
// data is reported as a fault like any other, and why may be null.
std::unique_ptr<TypeLib> TypeLibLoadBytes(const void* data, size_t size, std::string* why) {
    std::string fault = data ? TypeLibValidate(static_cast<const uint8_t*>(data), size) : "no data";
    if (!fault.empty()) {
        if (why) *why = fault;
        return nullptr;
    }
    auto lib = std::make_unique<TypeLib>();
    lib->image.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return lib;
}

// Reads from the file's current position to its end and leaves the file open. A read cut short by
// an error is not noticed here, but the image then differs from the size in its header and is
// refused.
std::unique_ptr<TypeLib> TypeLibLoad(std::FILE* file, std::string* why) {
    if (!file) {
        if (why) *why = "no file";
        return nullptr;
    }
    std::vector<uint8_t> buf;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        buf.insert(buf.end(), chunk, chunk + n);
        // Stops collecting once the image is too large; the validation then rejects it for its
        // size.
        if (buf.size() > INT32_MAX) break;
    }
    if (buf.empty()) {
        if (why) *why = "empty file";
        return nullptr;
    }
    return TypeLibLoadBytes(buf.data(), buf.size(), why);
}

// Opens in binary mode so that no byte is translated, and closes the file whether or not the load
// succeeded.
std::unique_ptr<TypeLib> TypeLibLoadFile(const std::string& path, std::string* why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (why) *why = "cannot open " + path;
        return nullptr;
    }
    auto lib = TypeLibLoad(f, why);
    std::fclose(f);
    return lib;
}

// ---------------------------------------------------------------------------
// Look-ups.

TypeMeta TypeLibMetaAt(const TypeLib& lib, int number) {
    // A number out of range gives an empty meta, which callers test with !meta. A valid one points
    // into the library, so the library must outlive it.
    if (number < 0 || number >= lib.MetaCount()) return {};
    return TypeMeta{&lib, bytes::LoadLeI32(lib.Data() + lib.Header(72) + kTypeMetaTableSize * number)};
}

// Binary search over the id index, whose rows hold the id and, 4 bytes on, the number of the meta
// in the table. An unknown id gives an empty meta.
TypeMeta TypeLibFindMetaById(const TypeLib& lib, int32_t id) {
    const uint8_t* ix = lib.Data() + lib.Header(64);
    int lo = 0, hi = lib.MetaCount() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int32_t v = bytes::LoadLeI32(ix + kTypeIdIndexSize * mid);
        if (v == id) return TypeLibMetaAt(lib, bytes::LoadLeI32(ix + kTypeIdIndexSize * mid + 4));
        if (v < id) lo = mid + 1;
        else hi = mid - 1;
    }
    return {};
}

// The same search over the name index, where the meta number follows the 32-byte name. The
// comparison is exact, including case.
TypeMeta TypeLibFindMetaByName(const TypeLib& lib, const char* name) {
    if (!name) return {};
    const uint8_t* ix = lib.Data() + lib.Header(68);
    int lo = 0, hi = lib.MetaCount() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int cmp = std::strcmp(reinterpret_cast<const char*>(ix + kTypeNameIndexSize * mid), name);
        if (cmp == 0) return TypeLibMetaAt(lib, bytes::LoadLeI32(ix + kTypeNameIndexSize * mid + 32));
        if (cmp < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return {};
}

// Returns the macro's position for use with MacroName and MacroValue, or -1 for a null or unknown
// name.
int TypeLibFindMacro(const TypeLib& lib, const char* name) {
    if (!name) return -1;
    int lo = 0, hi = lib.MacroCount() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int cmp = std::strcmp(lib.MacroName(mid), name);
        if (cmp == 0) return mid;
        if (cmp < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

int TypeLibMacroValue(const TypeLib& lib, const char* name, int32_t* value) {
    // A macro's own value may be -1, so only the return code tells whether the name was found.
    int i = TypeLibFindMacro(lib, name);
    *value = i < 0 ? -1 : lib.MacroValue(i);
    return i < 0 ? -1 : 0;
}

namespace {

// The union member a selector picks: the direct slot when it carries the
// selector, else a search; the default (first member with id -1) otherwise.
int FindUnionMember(TypeMeta u, int32_t sel) {
    const int n = u.EntryCount();
    if (n == 0) return -1;
    // When ids run without gaps the slot follows from the first id: with ids -1, 0, 1, 2 and
    // selector 1, 1 - (-1) = 2, and slot 2 holds id 1. The subtraction is made in 64 bits because
    // two 32-bit ids can lie further apart than 32 bits hold.
    const int64_t direct = int64_t{sel} - u.Entry(0).Id();
    if (direct >= 0 && direct < n && u.Entry(static_cast<int>(direct)).Id() == sel) return static_cast<int>(direct);
    // With 16 members or more the sorted ids are searched by halves; shorter unions are scanned
    // from the front.
    if (n >= 16) {
        int lo = 0, hi = n - 1;
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            int32_t v = u.Entry(mid).Id();
            if (v == sel) return mid;
            if (v < sel) lo = mid + 1;
            else hi = mid - 1;
        }
    } else {
        for (int i = 0; i < n; ++i)
            if (u.Entry(i).Id() == sel) return i;
    }
    // The default is looked for in the first slot only; without one there, -1 tells the walker
    // that no member applies.
    return u.Entry(0).Id() == -1 ? 0 : -1;
}

}  // namespace

int TypeMetaFindEntry(TypeMeta meta, int32_t id, int* index) {
    *index = -1;
    if (!meta) return -1;
    const int n = meta.EntryCount();
    // The order of struct ids is not checked at load, so they are scanned one by one and the first
    // match wins. Union ids are known to be sorted and take the binary search below.
    if (meta.IsStruct()) {
        for (int i = 0; i < n; ++i)
            if (meta.Entry(i).Id() == id) {
                *index = i;
                return 0;
            }
        return -1;
    }
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int32_t v = meta.Entry(mid).Id();
        if (v == id) {
            *index = mid;
            return 0;
        }
        if (v < id) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The walk shared by the encoder, the decoder and the dumps. It addresses each
// field as element start + the field's offset and checks every record access
// against the record's size; the visitor handles the wire side.

namespace {

// One- and two-byte values are read unsigned, so only a 4-byte count can come out negative; Field
// refuses that case.
int32_t ReadWidth(const uint8_t* p, int width) {
    if (width == 2) return bytes::LoadLe16(p);
    if (width == 4) return bytes::LoadLeI32(p);
    return p[0];
}

void WriteWidth(uint8_t* p, int width, int32_t value) {
    if (width == 2) bytes::StoreLe16(p, static_cast<uint16_t>(value));
    else if (width == 4) bytes::StoreLe32(p, static_cast<uint32_t>(value));
    else p[0] = static_cast<uint8_t>(value);
}

// The visitor type supplies Element, BeginElement, EndElement, Absent, String, Scalar and
// kKeepsWhatFits. When kKeepsWhatFits is true it also needs Skip and a pos member, which CutList
// uses. Any false from the visitor ends the whole walk.
template <class V>
class Walker {
public:
    // A version of 0 or less means no limit, so every field takes part.
    Walker(V& v, uint8_t* record, size_t recordSize, int version, TypeListCut* cut = nullptr)
        : v_(v), rec_(record), recSize_(recordSize), version_(version <= 0 ? INT_MAX : version), cut_(cut) {}

    // Walks n elements of meta starting at record offset at. member selects a
    // union's member (-1 for structs).
    bool Meta(TypeMeta meta, size_t at, int n, int member, int depth, const TypeEntry* via, size_t parentWire) {
        const size_t step = static_cast<size_t>(meta.RecordSize());
        for (int k = 0; k < n; ++k) {
            const size_t elem = at + step * static_cast<size_t>(k);
            typename V::Element el;
            if (!v_.BeginElement(via, parentWire, &el)) return false;
            // Fields are taken in entry order. When decoding, a list's count and a union's
            // selector are read from the record, so the entries that fill them must come before
            // the fields that use them.
            if (meta.IsStruct()) {
                const int count = meta.EntryCount();
                for (int i = 0; i < count; ++i)
                    if (!Field(meta, meta.Entry(i), elem, depth, el.wireStart, false)) return false;
            } else if (member >= 0) {
                if (!Field(meta, meta.Entry(member), elem, depth, el.wireStart, true)) return false;
            }
            if (!v_.EndElement(via, parentWire, el)) return false;
            // Tracks the furthest record byte reached, counting whole elements, from which the
            // caller learns how much of the record was used.
            end_ = std::max(end_, elem + step);
        }
        return true;
    }

    size_t End() const { return end_; }

private:
    // Handles one field in order: version, element count, array limit, then the class. A string or
    // scalar goes to the visitor, while a struct or union goes back into Meta one level deeper.
    bool Field(TypeMeta meta, const TypeEntry& e, size_t elem, int depth, size_t wire, bool inUnion) {
        // A field newer than the requested version takes no wire bytes. In a struct its place in
        // the record is passed to Absent, so that the decoder can zero it; a union member is
        // simply left out.
        if (e.Version() > version_) {
            if (inUnion) return true;
            const size_t off = elem + static_cast<size_t>(e.Offset());
            size_t len = static_cast<size_t>(e.Count()) * static_cast<size_t>(e.Unit());
            if (len < 1) len = 1;
            if (off > recSize_ || len > recSize_ - off) return true;  // nothing of it in this record
            v_.Absent(rec_ + off, len);
            return true;
        }
        int32_t n = e.Count();
        const bool hasRefer = e.ReferSize() > 0;
        size_t ro = 0;
        if (hasRefer) {
            ro = elem + static_cast<size_t>(e.Refer());
            // The limits are tested by subtracting from the record size after checking the offset,
            // so a large offset cannot wrap the sum. The same form is used for the later range
            // checks.
            if (ro > recSize_ || static_cast<size_t>(e.ReferSize()) > recSize_ - ro) return false;
            n = ReadWidth(rec_ + ro, e.ReferSize());
        }
        const int cls = e.Class();
        if (n < 0) return false;
        // A declared count of 0 sets no limit here; such a list is held only by the space left in
        // the record.
        if (e.Count() != 0 && n > e.Count()) {
            // A counted list longer than its array: the decoder keeps the
            // first ones and reads the rest away. Encoding and the dumps
            // refuse such a record.
            if constexpr (V::kKeepsWhatFits) {
                if (hasRefer && cls != kTypeClassString && cls != kTypeClassUnion)
                    return CutList(meta, e, elem, ro, n, depth, wire);
            }
            return false;
        }
        const size_t off = elem + static_cast<size_t>(e.Offset());
        if (off > recSize_) return false;
        if (cls == kTypeClassString) {
            // An open-ended string without a count field may use the rest of the record: at offset
            // 40 of a 100-byte record that is 60 bytes. Otherwise its room is the declared count
            // or the value of its count field.
            size_t cap = (e.Count() == 0 && !hasRefer) ? recSize_ - off : static_cast<size_t>(n);
            if (cap == 0 || cap > recSize_ - off) return false;
            end_ = std::max(end_, off + cap);
            return v_.String(e, rec_ + off, cap);
        }
        if (cls != kTypeClassStruct && cls != kTypeClassUnion) {
            const size_t unit = static_cast<size_t>(e.Unit());
            const size_t len = unit * static_cast<size_t>(n);
            if (len > recSize_ - off) return false;
            end_ = std::max(end_, off + len);
            return v_.Scalar(e, rec_ + off, n, static_cast<int>(unit));
        }
        // WalkTop starts at depth 1. The limit ends the walk for metas that nest themselves, which
        // the load check allows.
        if (depth >= kTypeMaxLevels) return false;
        // An empty list leaves nothing on the wire, not even a length prefix.
        if (n == 0) return true;
        TypeMeta nested = meta.Nested(e);
        if (cls == kTypeClassStruct) return Meta(nested, off, n, -1, depth + 1, &e, wire);
        // The selector lies in the enclosing element, not in the union, so its offset is added to
        // elem.
        const size_t so = elem + static_cast<size_t>(e.Select());
        if (so > recSize_ || static_cast<size_t>(e.SelectSize()) > recSize_ - so) return false;
        int32_t sel = e.SelectSize() == 2 ? bytes::LoadLe16(rec_ + so)
                      : e.SelectSize() == 4 ? bytes::LoadLeI32(rec_ + so)
                                            : rec_[so];
        int member = FindUnionMember(nested, sel);
        // A selector without a member, or with one newer than the version, is not an error: the
        // union takes no wire bytes and the walk goes on.
        if (member < 0 || nested.Entry(member).Version() > version_) return true;
        return Meta(nested, off, 1, member, depth + 1, &e, wire);
    }

    // Decodes the first Count() elements of a list of n into the record,
    // which then holds Count() as its count, and the others into a scratch
    // element that is dropped. A count that another list shares is not cut:
    // the record could not say both lists' lengths.
    bool CutList(TypeMeta meta, const TypeEntry& e, size_t elem, size_t referAt, int32_t n, int depth, size_t wire) {
        // With an array of 4 and a sent count of 6, four elements go into the record, its count
        // field is rewritten to 4, and the last two are read and dropped so that the next field
        // starts at the right byte.
        const int32_t keep = e.Count();
        const size_t off = elem + static_cast<size_t>(e.Offset());
        if (off > recSize_) return false;
        int sharing = 0;
        for (int i = 0; i < meta.EntryCount(); ++i)
            sharing += meta.Entry(i).ReferSize() > 0 && meta.Entry(i).Refer() == e.Refer() ? 1 : 0;
        if (sharing > 1) return false;
        WriteWidth(rec_ + referAt, e.ReferSize(), keep);
        if (cut_) {
            // Every cut list is counted, but the name and the two counts describe only the first
            // one.
            if (cut_->lists++ == 0) {
                cut_->field = e.Name();
                cut_->sent = n;
                cut_->kept = keep;
            }
        }
        if (e.Class() != kTypeClassStruct) {
            const size_t unit = static_cast<size_t>(e.Unit());
            if (unit * static_cast<size_t>(keep) > recSize_ - off) return false;
            end_ = std::max(end_, off + unit * static_cast<size_t>(keep));
            if (!v_.Scalar(e, rec_ + off, keep, static_cast<int>(unit))) return false;
            // Scalars have a fixed size on the wire, so the surplus is passed over in one step.
            return v_.Skip(unit * static_cast<size_t>(n - keep));
        }
        if (depth >= kTypeMaxLevels) return false;
        TypeMeta nested = meta.Nested(e);
        if (!Meta(nested, off, keep, -1, depth + 1, &e, wire)) return false;
        // Struct elements can vary in length on the wire, so the surplus ones must be decoded to
        // find where each ends. The scratch element is zeroed each round, so that no count or
        // selector from the one before is read.
        std::vector<uint8_t> scratch(static_cast<size_t>(nested.RecordSize()));
        for (int32_t k = keep; k < n; ++k) {
            std::fill(scratch.begin(), scratch.end(), 0);
            // This walker gets no cut report, so lists shortened inside dropped elements are not
            // counted.
            Walker rest(v_, scratch.data(), scratch.size(), version_);
            const size_t before = v_.pos;
            if (!rest.Meta(nested, 0, 1, -1, depth + 1, &e, wire)) return false;
            // An element that takes no bytes is the same every time.
            if (v_.pos == before) break;
        }
        return true;
    }

    V& v_;
    uint8_t* rec_;
    size_t recSize_;
    int version_;
    TypeListCut* cut_;
    size_t end_ = 0;
};

// The length field of a nested element: where it sits on the wire.
struct LengthPlace {
    size_t wireStart = 0;  // first byte of the element's own encoding
    size_t fieldAt = 0;    // where its length goes
};

// Finds where an element's length goes and where its content starts. The top level has no entry
// and no length. A negative placement puts a prefix in front: at pos 20 with placement -4, the
// length goes to 20 and the content starts at 24. Otherwise a length size above 0 points into the
// parent's bytes already passed.
bool PrepareLength(const TypeEntry* via, size_t pos, size_t parentWire, size_t limit, LengthPlace* el, size_t* newPos) {
    *newPos = pos;
    el->wireStart = pos;
    if (!via) return true;
    const int32_t placement = via->Placement();
    if (placement < 0) {
        const size_t prefix = static_cast<size_t>(-int64_t{placement});
        // Both wire visitors keep pos within their limit, so this subtraction cannot wrap.
        if (prefix > limit - pos) return false;
        el->fieldAt = pos;
        el->wireStart = pos + prefix;
        *newPos = pos + prefix;
    } else if (via->LengthSize() > 0) {
        // The length goes into an earlier field of the enclosing element.
        el->fieldAt = parentWire + static_cast<size_t>(placement);
        // The length field must end at or before the current position. With the parent at 10,
        // placement 2 and a 2-byte length, it covers bytes 12 and 13, so pos must be at least 14.
        if (el->fieldAt + static_cast<size_t>(via->LengthSize()) > pos) return false;
    }
    return true;
}

// Writes the wire form into a fixed buffer. pos never passes cap_, because each step compares its
// size with cap_ - pos before writing, and the length fields rely on that too.
class PackVisitor {
public:
    using Element = LengthPlace;
    static constexpr bool kKeepsWhatFits = false;
    PackVisitor(uint8_t* out, size_t cap) : out_(out), cap_(cap) {}
    size_t pos = 0;

    bool BeginElement(const TypeEntry* via, size_t parentWire, Element* el) {
        size_t np;
        if (!PrepareLength(via, pos, parentWire, cap_, el, &np)) return false;
        // The prefix may be wider than the length field, and then its other bytes stay zero
        // instead of holding whatever was in the buffer.
        if (np > pos) std::memset(out_ + pos, 0, np - pos);
        pos = np;
        return true;
    }
    // The length is known only once the element's fields are written, so it is filled in
    // afterwards. It counts from wireStart and so leaves out the prefix: content from 24 to 40 is
    // stored as 16. With a placement of 0 or more it replaces what was encoded there.
    bool EndElement(const TypeEntry* via, size_t, const Element& el) {
        if (!via || via->LengthSize() == 0) return true;
        if (pos > cap_) return false;
        const uint32_t len = static_cast<uint32_t>(pos - el.wireStart);
        const int w = via->LengthSize();
        if (w == 2) bytes::StoreBe16(out_ + el.fieldAt, static_cast<uint16_t>(len));
        else if (w == 4) bytes::StoreBe32(out_ + el.fieldAt, len);
        else out_[el.fieldAt] = static_cast<uint8_t>(len);
        return true;
    }
    void Absent(uint8_t*, size_t) {}
    // A string goes out as a 4-byte big-endian length that includes the NUL, then the text and the
    // NUL: "abc" becomes 00 00 00 04 61 62 63 00, 8 bytes. Text without a NUL inside its field is
    // refused.
    bool String(const TypeEntry&, const uint8_t* field, size_t cap) {
        const void* nul = std::memchr(field, 0, cap);
        if (!nul) return false;
        const size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - field);
        if (len + 5 > cap_ - pos) return false;
        bytes::StoreBe32(out_ + pos, static_cast<uint32_t>(len + 1));
        std::memcpy(out_ + pos + 4, field, len + 1);
        pos += len + 5;
        return true;
    }
    // Record values are little-endian and wire values big-endian, so 2- and 4-byte units are
    // converted one by one.
    bool Scalar(const TypeEntry&, const uint8_t* field, int n, int unit) {
        const size_t len = static_cast<size_t>(n) * static_cast<size_t>(unit);
        if (len > cap_ - pos) return false;
        uint8_t* o = out_ + pos;
        if (unit == 2) {
            for (int i = 0; i < n; ++i) bytes::StoreBe16(o + 2 * i, bytes::LoadLe16(field + 2 * i));
        } else if (unit == 4) {
            for (int i = 0; i < n; ++i) bytes::StoreBe32(o + 4 * i, bytes::LoadLe32(field + 4 * i));
        } else if (len) {
            std::memcpy(o, field, len);  // bytes, and 8-byte values in host order
        }
        pos += len;
        return true;
    }

private:
    uint8_t* out_;
    size_t cap_;
};

// Reads the wire form into a record, mirroring PackVisitor. pos never passes len_, which keeps
// every len_ - pos below from wrapping.
class UnpackVisitor {
public:
    using Element = LengthPlace;
    static constexpr bool kKeepsWhatFits = true;
    UnpackVisitor(const uint8_t* in, size_t len) : in_(in), len_(len) {}
    size_t pos = 0;

    bool BeginElement(const TypeEntry* via, size_t parentWire, Element* el) {
        return PrepareLength(via, pos, parentWire, len_, el, &pos);
    }
    bool EndElement(const TypeEntry* via, size_t, const Element& el) {
        if (!via || via->LengthSize() == 0) return true;
        const int w = via->LengthSize();
        if (el.fieldAt + static_cast<size_t>(w) > len_) return false;
        const size_t stored = w == 2 ? bytes::LoadBe16(in_ + el.fieldAt) : w == 4 ? bytes::LoadBe32(in_ + el.fieldAt) : in_[el.fieldAt];
        // The stored length must stay within the input, and below it must cover at least the bytes
        // the fields consumed.
        if (stored > len_ - el.wireStart) return false;
        const size_t next = el.wireStart + stored;
        if (next < pos) return false;  // shorter than what the element's fields took
        // Jumping to the stored end passes over content this meta does not know. With the content
        // starting at 24, fields ending at 40 and a stored length of 20, reading goes on at 44.
        pos = next;
        return true;
    }
    // Zeroing makes a field left out by the version read as empty, not as an earlier record's
    // value.
    void Absent(uint8_t* field, size_t len) { std::memset(field, 0, len); }
    bool Skip(size_t len) {
        if (len > len_ - pos) return false;
        pos += len;
        return true;
    }
    bool String(const TypeEntry&, uint8_t* field, size_t cap) {
        // The smallest string takes 5 bytes: its 4-byte length and one NUL.
        if (len_ - pos < 5) return false;
        const uint32_t l = bytes::LoadBe32(in_ + pos);
        // The length counts the NUL, so 0 is refused before the last byte is addressed. It must
        // fit both the remaining input and the record field, and the last byte sent must be the
        // NUL.
        if (l < 1 || l > len_ - pos - 4 || l > cap || in_[pos + 4 + l - 1] != 0) return false;
        // The text ends at its first NUL; bytes a sender put behind it are not
        // kept, so a decoded record always encodes back to what it shows.
        const size_t text = std::strlen(reinterpret_cast<const char*>(in_ + pos + 4)) + 1;
        std::memcpy(field, in_ + pos + 4, text);
        std::memset(field + text, 0, l - text);
        // The whole sent length is consumed even when the text ends earlier. A length of 6 with a
        // NUL as third byte keeps 3 bytes, zeroes 3 more and moves on by 10.
        pos += 4 + l;
        return true;
    }
    bool Scalar(const TypeEntry&, uint8_t* field, int n, int unit) {
        const size_t len = static_cast<size_t>(n) * static_cast<size_t>(unit);
        if (len > len_ - pos) return false;
        const uint8_t* s = in_ + pos;
        if (unit == 2) {
            for (int i = 0; i < n; ++i) bytes::StoreLe16(field + 2 * i, bytes::LoadBe16(s + 2 * i));
        } else if (unit == 4) {
            for (int i = 0; i < n; ++i) bytes::StoreLe32(field + 4 * i, bytes::LoadBe32(s + 4 * i));
        } else if (len) {
            std::memcpy(field, s, len);
        }
        pos += len;
        return true;
    }

private:
    const uint8_t* in_;
    size_t len_;
};

// The walk over a top-level meta: a union at the top has no selector, so only
// its default member (id -1) is taken.
template <class V>
bool WalkTop(V& v, TypeMeta meta, uint8_t* record, size_t size, int version, size_t* end, TypeListCut* cut = nullptr) {
    // The furthest position is cut to the record's size afterwards, because the walker counts
    // whole elements: a 64-byte meta walked over a 40-byte record reports 40.
    Walker<V> w(v, record, size, version, cut);
    int member = -1;
    if (!meta.IsStruct() && meta.EntryCount() > 0 && meta.Entry(0).Id() == -1) member = 0;
    bool ok = w.Meta(meta, 0, 1, member, 1, nullptr, 0);
    *end = std::min(w.End(), size);
    return ok;
}

}  // namespace

// Both sizes work in two directions. On entry they give the room for the output and the bytes of
// the record; on return, the bytes written and how far the record was used. After a failed walk
// they show how far it came, while refused arguments set them to 0.
int TypeMetaPack(TypeMeta meta, TypeSpan* out, TypeConstSpan* source, int version) {
    const int v = version <= 0 ? INT_MAX : version;
    // A null pointer is accepted only with size 0, and a meta introduced after the requested
    // version is refused as a whole.
    if (!meta || !out || !source || out->size < 0 || source->size < 0 || meta.Version() > v || (!out->ptr && out->size) ||
        (!source->ptr && source->size)) {
        if (out) out->size = 0;
        if (source) source->size = 0;
        return -1;
    }
    PackVisitor pv(static_cast<uint8_t*>(out->ptr), static_cast<size_t>(out->size));
    size_t end = 0;
    // The walk only reads the source; the visitor's record type is shared with the decoder.
    bool ok = WalkTop(pv, meta, const_cast<uint8_t*>(static_cast<const uint8_t*>(source->ptr)), static_cast<size_t>(source->size),
                      version, &end);
    out->size = static_cast<int>(pv.pos);
    source->size = static_cast<int>(end);
    return ok ? 0 : -1;
}

int TypeMetaUnpack(TypeMeta meta, TypeSpan* out, TypeConstSpan* input, int version, TypeListCut* cut) {
    if (cut) *cut = TypeListCut();
    const int v = version <= 0 ? INT_MAX : version;
    if (!meta || !out || !input || out->size < 0 || input->size < 0 || meta.Version() > v || (!out->ptr && out->size) ||
        (!input->ptr && input->size)) {
        if (out) out->size = 0;
        if (input) input->size = 0;
        return -1;
    }
    uint8_t* rec = static_cast<uint8_t*>(out->ptr);
    const size_t cap = static_cast<size_t>(out->size);
    // Clears what the record holds before decoding, so counts, selectors and strings start at
    // zero. A buffer smaller than the meta's record is allowed; the walk fails only when a field
    // it needs does not fit.
    const size_t clear = std::min(cap, static_cast<size_t>(meta.RecordSize()));
    if (clear) std::memset(rec, 0, clear);
    UnpackVisitor uv(static_cast<const uint8_t*>(input->ptr), static_cast<size_t>(input->size));
    size_t end = 0;
    bool ok = WalkTop(uv, meta, rec, cap, version, &end, cut);
    out->size = static_cast<int>(end);
    // Tells the caller how many input bytes were consumed. Bytes left over behind the record are
    // not an error here.
    input->size = static_cast<int>(uv.pos);
    return ok ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Text and XML renderings of a record.

namespace {

void Appendf(std::string* s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats into a stack buffer first. Results of up to 511 characters are appended from there, and
// longer ones are formatted again in a string of the exact size.
void Appendf(std::string* s, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        s->append(buf, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again for the second
    // pass.
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    s->append(big.data(), static_cast<size_t>(n));
}

// Widens to 64 bits with the sign the class calls for: the byte 0xFF gives -1 for kTypeClassChar
// and 255 for other one-byte classes.
int64_t ScalarValue(const uint8_t* p, int unit, int cls) {
    switch (unit) {
    case 1: return cls == kTypeClassChar ? static_cast<int8_t>(p[0]) : p[0];
    case 2: return cls == kTypeClassShort ? static_cast<int16_t>(bytes::LoadLe16(p)) : bytes::LoadLe16(p);
    case 4: return (cls == kTypeClassUInt || cls == kTypeClassUShort) ? int64_t{bytes::LoadLe32(p)} : int64_t{bytes::LoadLeI32(p)};
    default: return static_cast<int64_t>(bytes::LoadLe64(p));
    }
}

double FloatValue(const uint8_t* p, int unit) {
    if (unit == 4) {
        float f;
        uint32_t u = bytes::LoadLe32(p);
        // The bits are copied instead of casting the pointer, which would break the aliasing
        // rules.
        std::memcpy(&f, &u, 4);
        return f;
    }
    double d;
    uint64_t u = bytes::LoadLe64(p);
    std::memcpy(&d, &u, 8);
    return d;
}

// Prints the fields on one line. It follows the record only, so it needs no position and nested
// elements get no mark of their own. Lists longer than their array fail the walk, since
// kKeepsWhatFits is false.
class DumpVisitor {
public:
    using Element = LengthPlace;
    static constexpr bool kKeepsWhatFits = false;
    DumpVisitor(std::string* out, bool bufferForm) : out_(out), buf_(bufferForm) {}
    bool BeginElement(const TypeEntry*, size_t, Element*) { return true; }
    bool EndElement(const TypeEntry*, size_t, const Element&) { return true; }
    void Absent(uint8_t*, size_t) {}
    bool String(const TypeEntry& e, const uint8_t* field, size_t cap) {
        const void* nul = std::memchr(field, 0, cap);
        if (!nul) return false;
        Appendf(out_, " %s=\"", e.Name());
        out_->append(reinterpret_cast<const char*>(field), static_cast<size_t>(static_cast<const uint8_t*>(nul) - field));
        out_->push_back('"');
        return true;
    }
    bool Scalar(const TypeEntry& e, const uint8_t* field, int n, int unit) {
        if (n < 2) Appendf(out_, " %s=", e.Name());
        else Appendf(out_, " %s[%d]=", e.Name(), n);
        const int cls = e.Class();
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = field + static_cast<size_t>(i) * static_cast<size_t>(unit);
            switch (cls) {
            case kTypeClassChar: {
                int c = static_cast<int8_t>(p[0]);
                // Characters from 33 to 126 are shown beside their number, so 65 prints as "65[A]
                // "; blanks and control characters appear as numbers alone.
                if (c >= 33 && c <= 126) Appendf(out_, "%d[%c] ", c, c);
                else Appendf(out_, "%d ", c);
                break;
            }
            case kTypeClassUChar:
                // Unsigned bytes print in hexadecimal, with 0x only in the buffer form: 65 becomes
                // "0x41[A] " there and "41[A] " otherwise.
                if (p[0] >= 33 && p[0] <= 126) Appendf(out_, buf_ ? "0x%x[%c] " : "%x[%c] ", p[0], p[0]);
                else Appendf(out_, buf_ ? "0x%x " : "%x ", p[0]);
                break;
            case kTypeClassShort:
            case kTypeClassInt: Appendf(out_, "%d ", static_cast<int>(ScalarValue(p, unit, cls))); break;
            case kTypeClassUShort:
            case kTypeClassUInt: Appendf(out_, "%u ", static_cast<unsigned>(ScalarValue(p, unit, cls))); break;
            case kTypeClassFloat:
            case kTypeClassDouble: Appendf(out_, "%f ", FloatValue(p, unit)); break;
            default:
                // The remaining classes get a value only in the buffer form; in the plain form the
                // name is printed with nothing after it.
                if (buf_) Appendf(out_, "%lld ", static_cast<long long>(ScalarValue(p, unit, cls)));
                break;
            }
        }
        return true;
    }

private:
    std::string* out_;
    bool buf_;
};

class XmlVisitor {
public:
    using Element = LengthPlace;
    static constexpr bool kKeepsWhatFits = false;
    explicit XmlVisitor(std::string* out) : out_(out) {}
    bool BeginElement(const TypeEntry* via, size_t, Element*) {
        // Each nested element gets its own pair of tags, so a list of three structs repeats the
        // tag three times. The top level has no entry, and TypeMetaToXml writes its tags.
        if (via) Appendf(out_, "\n<%s>\n", via->Name());
        return true;
    }
    bool EndElement(const TypeEntry* via, size_t, const Element&) {
        if (via) Appendf(out_, "</%s>\n", via->Name());
        return true;
    }
    void Absent(uint8_t*, size_t) {}
    bool String(const TypeEntry& e, const uint8_t* field, size_t cap) {
        const void* nul = std::memchr(field, 0, cap);
        if (!nul) return false;
        Appendf(out_, "<%s>", e.Name());
        out_->append(reinterpret_cast<const char*>(field), static_cast<size_t>(static_cast<const uint8_t*>(nul) - field));
        Appendf(out_, "</%s>\n", e.Name());
        return true;
    }
    bool Scalar(const TypeEntry& e, const uint8_t* field, int n, int unit) {
        const int cls = e.Class();
        // The classes from kTypeClassLongLong to kTypeClassMoney are refused, and one such field
        // makes the whole conversion fail.
        if (cls >= kTypeClassLongLong && cls <= kTypeClassMoney) return false;
        Appendf(out_, "<%s>", e.Name());
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = field + static_cast<size_t>(i) * static_cast<size_t>(unit);
            if (cls == kTypeClassUChar) Appendf(out_, " 0x%x ", p[0]);
            else if (cls == kTypeClassUShort || cls == kTypeClassUInt) Appendf(out_, " %u ", static_cast<unsigned>(ScalarValue(p, unit, cls)));
            else if (cls == kTypeClassFloat || cls == kTypeClassDouble) Appendf(out_, " %f ", FloatValue(p, unit));
            else Appendf(out_, " %d ", static_cast<int>(ScalarValue(p, unit, cls)));
        }
        Appendf(out_, "</%s>\n", e.Name());
        return true;
    }

private:
    std::string* out_;
};

}  // namespace

// Appends to *out without clearing it. When the walk fails, the text up to that point stays and
// still ends with a line break.
int TypeMetaDumpString(TypeMeta meta, std::string* out, TypeConstSpan record, int version, bool bufferForm) {
    if (!meta || record.size < 0 || (!record.ptr && record.size)) return -1;
    Appendf(out, "[%s]:", meta.Name());
    DumpVisitor dv(out, bufferForm);
    size_t end;
    // The const is dropped only to fit the walker's type: this visitor ignores Absent, and the
    // code that rewrites a count is compiled only for visitors that cut lists.
    bool ok = WalkTop(dv, meta, const_cast<uint8_t*>(static_cast<const uint8_t*>(record.ptr)), static_cast<size_t>(record.size), version, &end);
    out->push_back('\n');
    return ok ? 0 : -1;
}

int TypeMetaDumpText(TypeMeta meta, std::FILE* file, TypeConstSpan record, int version) {
    std::string s;
    int r = TypeMetaDumpString(meta, &s, record, version, false);
    // Whatever text was produced is written even when the dump failed, so the file can show how
    // far it came.
    if (file && !s.empty()) std::fwrite(s.data(), 1, s.size(), file);
    return r;
}

// On entry text->size is the buffer's size including the NUL, on return the text's length without
// it. With 10 bytes for 20 characters, 9 are kept, the size becomes 9 and the result is -1.
int TypeMetaDumpTextBuf(TypeMeta meta, TypeSpan* text, TypeConstSpan record, int version) {
    std::string s;
    int r = TypeMetaDumpString(meta, &s, record, version, true);
    if (!text || !text->ptr || text->size <= 0) return -1;
    const size_t room = static_cast<size_t>(text->size) - 1;
    const size_t n = std::min(room, s.size());
    std::memcpy(text->ptr, s.data(), n);
    static_cast<char*>(text->ptr)[n] = '\0';
    text->size = static_cast<int>(n);
    return (r < 0 || n < s.size()) ? -1 : 0;
}

int TypeMetaToXml(TypeMeta meta, std::string* out, TypeConstSpan record, int version) {
    if (!meta || record.size < 0 || (!record.ptr && record.size)) return -1;
    Appendf(out, "<%s>\n", meta.Name());
    XmlVisitor xv(out);
    size_t end;
    bool ok = WalkTop(xv, meta, const_cast<uint8_t*>(static_cast<const uint8_t*>(record.ptr)), static_cast<size_t>(record.size), version, &end);
    // On failure the text so far stays in *out without the closing tag, so a caller must check the
    // result before using it.
    if (!ok) return -1;
    Appendf(out, "</%s>\n", meta.Name());
    return 0;
}

int TypeMetaToXmlFile(TypeMeta meta, std::FILE* file, TypeConstSpan record, int version) {
    std::string s;
    int r = TypeMetaToXml(meta, &s, record, version);
    if (file && !s.empty()) std::fwrite(s.data(), 1, s.size(), file);
    return r;
}

int TypeMetaToXmlPath(TypeMeta meta, const std::string& path, TypeConstSpan record, int version) {
    // Opening with "wb" empties an existing file at once, even if the conversion then fails.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    int r = TypeMetaToXmlFile(meta, f, record, version);
    std::fclose(f);
    return r;
}

// ---------------------------------------------------------------------------
// Creation and saving.

int TypeLibCreate(void* buffer, const TypeLibCreateParams& p) {
    if (!buffer || p.totalSize <= 0 || p.metaCapacity <= 0 || p.macroCapacity < 0) return -1;
    const int64_t need = kTypeLibHeaderSize + int64_t{kTypeMacroSize} * p.macroCapacity +
                         int64_t{kTypeIdIndexSize + kTypeNameIndexSize + kTypeMetaTableSize} * p.metaCapacity;
    // The total must be larger than the header and tables together, so at least one byte remains
    // for metas. The sum is made in 64 bits so that large capacities cannot wrap it.
    if (need >= p.totalSize) return -1;
    uint8_t* b = static_cast<uint8_t*>(buffer);
    // The buffer must really hold totalSize bytes. Zeroing also sets both counts to 0, so the new
    // library is empty.
    std::memset(b, 0, static_cast<size_t>(p.totalSize));
    bytes::StoreLe16(b, kTypeLibMagic);
    bytes::StoreLe16(b + 2, kTypeLibBuild);
    bytes::StoreLe32(b + 4, static_cast<uint32_t>(p.id));
    bytes::StoreLe32(b + 8, static_cast<uint32_t>(p.totalSize));
    std::memcpy(b + 16, p.reserved, 8);
    bytes::StoreLe32(b + 32, static_cast<uint32_t>(p.version));
    bytes::StoreLe32(b + 36, static_cast<uint32_t>(p.padding));
    bytes::StoreLe32(b + 40, static_cast<uint32_t>(p.metaCapacity));
    bytes::StoreLe32(b + 48, static_cast<uint32_t>(p.macroCapacity));
    // Offsets count from the end of the header: macros at 0, then the id index, name index, meta
    // table and meta area, each starting where the full capacity of the one before ends.
    const int32_t ids = kTypeMacroSize * p.macroCapacity;
    const int32_t names = ids + kTypeIdIndexSize * p.metaCapacity;
    const int32_t table = names + kTypeNameIndexSize * p.metaCapacity;
    const int32_t area = table + kTypeMetaTableSize * p.metaCapacity;
    // The free offset starts at the meta area, as no meta has been placed yet; the load check
    // refuses one that lies before the area.
    bytes::StoreLe32(b + 56, static_cast<uint32_t>(area));
    bytes::StoreLe32(b + 60, 0);
    bytes::StoreLe32(b + 64, static_cast<uint32_t>(ids));
    bytes::StoreLe32(b + 68, static_cast<uint32_t>(names));
    bytes::StoreLe32(b + 72, static_cast<uint32_t>(table));
    bytes::StoreLe32(b + 76, static_cast<uint32_t>(area));
    // Copies 31 bytes whatever the name's length, so p.name must be at least that large. The 32nd
    // byte stays zero from the memset and terminates the name.
    std::memcpy(b + 80, p.name, 31);
    return 0;
}

// Writes the image as it is held, which TypeLibLoad can read back; a short write counts as a
// failure.
int TypeLibSave(const TypeLib& lib, std::FILE* file) {
    if (!file) return -1;
    return std::fwrite(lib.image.data(), 1, lib.image.size(), file) == lib.image.size() ? 0 : -1;
}

int TypeLibSaveFile(const TypeLib& lib, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    int r = TypeLibSave(lib, f);
    // Buffered bytes may reach the disk only when the file is closed, so an error there also means
    // the library was not saved.
    if (std::fclose(f) != 0) r = -1;
    return r;
}

int TypeLibSize(const TypeLib& lib) { return static_cast<int>(lib.image.size()); }

// The buffer needs at least TypeLibSize bytes. A null or smaller one gives null and nothing is
// written.
void* TypeLibCopy(const TypeLib& lib, void* buffer, int size) {
    if (!buffer || size < 0 || static_cast<size_t>(size) < lib.image.size()) return nullptr;
    std::memcpy(buffer, lib.image.data(), lib.image.size());
    return buffer;
}
