/*
 * Turns a line-based text schema into a record layout, then uses that layout to convert
 * tab-separated text into fixed-size binary records and back. ParseSchema has to succeed first,
 * because the other functions use its offsets and widths without checking them again. BuildRecords
 * makes one record string per data row and BuildPage can pack such rows into a single page;
 * SchemaHeaderRow and RecordToTsv go the other way. Numbers are little-endian in a record, and
 * text is GBK there but UTF-8 in the TSV. Parsing and building report failure by returning false
 * with a message in *error.
 */
#include "tools/restable/table_schema.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/byte_reader.h"
#include "platform/gbk.h"

namespace {

// Gives -1 for a name it does not know, "str" included, since a str field takes its width from the
// schema line.
int TypeWidth(const std::string& t) {
    if (t == "int8" || t == "uint8") return 1;
    if (t == "int16" || t == "uint16") return 2;
    if (t == "int32" || t == "uint32" || t == "float") return 4;
    return -1;
}

// Keeps empty cells, so later cells stay under their own column: "a\t\tb" gives three parts, and
// an empty line gives one empty part.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = line.find(sep, start);
        out.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// The bounds are inclusive and an empty cell counts as 0. Base 0 lets strtoll read prefixes, so
// "0x10" is 16 and "010" is 8. On failure *v is left as it was.
bool ParseInt(const std::string& s, long long lo, long long hi, long long* v) {
    if (s.empty()) {
        *v = 0;
        return true;
    }
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long long x = std::strtoll(s.c_str(), &end, 0);
    if (errno || *end || x < lo || x > hi) return false;
    *v = x;
    return true;
}

}  // namespace

// Keywords may come in any order, so the checks that compare fields and page against the record
// size wait until every line is read. After a failure the schema may be partly filled.
bool ParseSchema(const std::string& text, TableSchema* schema, std::string* error) {
    *schema = TableSchema();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A '#' starts a comment anywhere in a schema line, so no field name can contain one.
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        auto fail = [&](const std::string& what) {
            *error = "schema line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        if (key == "record_size") {
            if (!(words >> schema->recordSize) || schema->recordSize < 4) return fail("bad record_size");
        } else if (key == "order") {
            std::string o;
            words >> o;
            if (o != "sorted" && o != "file") return fail("order must be sorted or file");
            schema->sorted = o == "sorted";
        } else if (key == "page") {
            if (!(words >> schema->pageHeader >> schema->pageEntry >> schema->pageEntries) || schema->pageHeader < 4 ||
                schema->pageEntry < 4 || schema->pageEntries < 1)
                return fail("page needs a header of at least 4 bytes, an entry size and an entry count");
        } else if (key == "field") {
            TableField f;
            if (!(words >> f.name >> f.type >> f.offset)) return fail("field needs name, type, offset");
            if (f.type == "str") {
                if (!(words >> f.width) || f.width < 1) return fail("str field needs a width");
            } else {
                f.width = TypeWidth(f.type);
                if (f.width < 0) return fail("unknown type " + f.type);
            }
            std::string more;
            if (!(words >> more)) {
                schema->fields.push_back(f);
                continue;
            }
            // "repeat <count> <stride>": columns name.1 .. name.<count>.
            int count = 0, stride = 0;
            // A stride no smaller than the width keeps the repeated columns from overlapping.
            if (more != "repeat" || !(words >> count >> stride) || count < 1 || count > 4096 || stride < f.width)
                return fail("repeat needs a count of 1..4096 and a stride of at least the field width");
            // "field hp int16 8 repeat 3 4" becomes hp.1 at offset 8, hp.2 at 12 and hp.3 at 16.
            for (int i = 0; i < count; ++i) {
                TableField r = f;
                r.name = f.name + "." + std::to_string(i + 1);
                r.offset = f.offset + i * stride;
                schema->fields.push_back(r);
            }
        } else {
            return fail("unknown word " + key);
        }
    }
    if (schema->recordSize < 4) {
        *error = "schema has no record_size";
        return false;
    }
    // The product is taken in long long so that large counts cannot overflow int. A header of 8
    // with 10 entries of 16 bytes needs a record_size of at least 168.
    if (schema->pageEntry > 0 &&
        schema->pageHeader + static_cast<long long>(schema->pageEntry) * schema->pageEntries > schema->recordSize) {
        *error = "the page's entries do not fit its record_size";
        return false;
    }
    // In a page schema, field offsets count from the start of an entry, not of the page, so a
    // field must fit inside one entry.
    const int room = schema->pageEntry > 0 ? schema->pageEntry : schema->recordSize;
    for (const TableField& f : schema->fields) {
        if (f.offset < 0 || f.offset + f.width > room) {
            *error = "field " + f.name + " lies outside the record";
            return false;
        }
    }
    return true;
}

// The first line that is neither empty nor a '#' comment names the columns, in any order; each
// later one becomes a record of recordSize bytes, in file order.
bool BuildRecords(const TableSchema& schema, const std::string& tsv, std::vector<std::string>* records,
                  std::string* error) {
    records->clear();
    std::istringstream in(tsv);
    std::string line;
    std::vector<int> column;  // field index of each TSV column, -1 ignored
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells = Split(line, '\t');
        if (column.empty()) {
            for (const std::string& c : cells) {
                int idx = -1;
                for (size_t i = 0; i < schema.fields.size(); ++i)
                    if (schema.fields[i].name == c) idx = static_cast<int>(i);
                // An unknown name stops the build, so column holds only valid field indexes.
                if (idx < 0) {
                    *error = "TSV column " + c + " is not in the schema";
                    return false;
                }
                column.push_back(idx);
            }
            continue;
        }
        // Starting from zeros covers fields without a column, cells missing at the end of a short
        // row, and the bytes after a text.
        std::string rec(static_cast<size_t>(schema.recordSize), '\0');
        for (size_t c = 0; c < cells.size() && c < column.size(); ++c) {
            const TableField& f = schema.fields[static_cast<size_t>(column[c])];
            char* at = rec.data() + f.offset;
            auto fail = [&](const std::string& what) {
                *error = "TSV line " + std::to_string(lineNo) + ", " + f.name + ": " + what;
                return false;
            };
            if (f.type == "str") {
                std::string gbk = platform::Utf8ToGbk(cells[c]);
                // The length is counted in GBK bytes and must stay below the width, leaving room
                // for a zero byte: a width of 8 takes at most 7 bytes.
                if (static_cast<int>(gbk.size()) >= f.width) return fail("text longer than its field");
                std::memcpy(at, gbk.data(), gbk.size());
            } else if (f.type == "float") {
                char* end = nullptr;
                float v = std::strtof(cells[c].c_str(), &end);
                // An empty cell passes and stores 0, which is what strtof returns when it converts
                // nothing.
                if (!cells[c].empty() && *end) return fail("not a number");
                uint32_t bits;
                std::memcpy(&bits, &v, 4);
                bytes::StoreLe32(at, bits);
            } else {
                // ParseSchema admits only int and uint names here, so the first letter settles the
                // sign. int8 gets -128..127 and uint8 gets 0..255.
                bool isSigned = f.type[0] == 'i';
                int bits = f.width * 8;
                long long lo = isSigned ? -(1LL << (bits - 1)) : 0;
                long long hi = isSigned ? (1LL << (bits - 1)) - 1 : (1LL << bits) - 1;
                long long v;
                if (!ParseInt(cells[c], lo, hi, &v)) return fail("not a " + f.type);
                // Low byte first: -2 in an int16 field is stored as FE FF.
                for (int i = 0; i < f.width; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
            }
        }
        records->push_back(std::move(rec));
    }
    return true;
}

// Each row must hold at least pageEntry bytes, and only those are copied. The page header and
// unused entries stay zero.
bool BuildPage(const TableSchema& schema, const std::vector<std::string>& rows, std::string* page, std::string* error) {
    if (static_cast<int>(rows.size()) > schema.pageEntries) {
        *error = std::to_string(rows.size()) + " entries, the page holds " + std::to_string(schema.pageEntries);
        return false;
    }
    page->assign(static_cast<size_t>(schema.recordSize), '\0');
    // With a header of 8 and entries of 16 bytes, the third row lands at 8 + 2 * 16 = 40.
    for (size_t i = 0; i < rows.size(); ++i)
        std::memcpy(page->data() + schema.pageHeader + i * static_cast<size_t>(schema.pageEntry), rows[i].data(),
                    static_cast<size_t>(schema.pageEntry));
    return true;
}

// Uses the same field order as RecordToTsv, so names and values line up, and BuildRecords can
// match the names again.
std::string SchemaHeaderRow(const TableSchema& schema) {
    std::string row;
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        if (i) row += '\t';
        row += schema.fields[i].name;
    }
    return row;
}

// For a page schema, record must point at an entry, because the offsets are relative to it.
std::string RecordToTsv(const TableSchema& schema, const unsigned char* record) {
    std::string row;
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const TableField& f = schema.fields[i];
        const unsigned char* at = record + f.offset;
        if (i) row += '\t';
        if (f.type == "str") {
            // Bounded by the width, so a text that fills its field without a zero byte does not
            // run into the next field.
            size_t n = strnlen(reinterpret_cast<const char*>(at), static_cast<size_t>(f.width));
            row += platform::GbkToUtf8(std::string(reinterpret_cast<const char*>(at), n));
        } else if (f.type == "float") {
            uint32_t bits = static_cast<uint32_t>(bytes::LoadLeI32(at));
            float v;
            std::memcpy(&v, &bits, 4);
            std::ostringstream s;
            s << v;
            row += s.str();
        } else {
            uint64_t u = 0;
            for (int k = 0; k < f.width; ++k) u |= static_cast<uint64_t>(at[k]) << (8 * k);
            long long v = static_cast<long long>(u);
            // Restores the sign by hand: an int8 byte FF reads as 255, its top bit is set, and 255
            // - 256 gives -1.
            if (f.type[0] == 'i' && (u >> (f.width * 8 - 1)) & 1) v -= 1LL << (f.width * 8);
            row += std::to_string(v);
        }
    }
    return row;
}
