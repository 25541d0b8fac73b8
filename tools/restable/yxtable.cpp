// yxtable: record tables for the client.
//   yxtable write <schema> <tsv> <table.bin>
//   yxtable dump <table.bin> [schema]
//   yxtable idlist <tsv> <list.bin>
// An id list is {int32 count; count x int32 id}: the avatar resources that
// exist, from a TSV of (kind, number) rows packed as avatar ids.
// Dumping reads the table through the client's own loader; without a schema
// each record comes out as its key and its bytes in hex.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "core/rec_table.h"
#include "tools/restable/table_schema.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: yxtable write <schema> <tsv> <table.bin>\n"
                 "       yxtable dump <table.bin> [schema]\n"
                 "       yxtable idlist <tsv> <list.bin>\n");
    return 2;
}

// Binary mode leaves line ends as they are in the file, which is why IdList strips the '\r'
// itself. An empty file counts as read and gives an empty string; false means the file could not
// be opened.
bool ReadAll(const char* path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Reports its own errors on stderr, so Write and Dump only have to return 1 when it fails.
bool LoadSchema(const char* path, TableSchema* schema) {
    std::string text, error;
    if (!ReadAll(path, &text)) {
        std::fprintf(stderr, "yxtable: cannot read %s\n", path);
        return false;
    }
    if (!ParseSchema(text, schema, &error)) {
        std::fprintf(stderr, "yxtable: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

// The whole table is built in memory before the output is opened, so a bad schema, a bad row or a
// repeated key leaves an existing table file as it was. Exit codes: 2 for wrong usage, 1 for a
// failure, 0 once written.
int Write(int argc, char** argv) {
    if (argc != 5) return Usage();
    TableSchema schema;
    if (!LoadSchema(argv[2], &schema)) return 1;
    std::string tsv, error;
    if (!ReadAll(argv[3], &tsv)) {
        std::fprintf(stderr, "yxtable: cannot read %s\n", argv[3]);
        return 1;
    }
    std::vector<std::string> records;
    if (!BuildRecords(schema, tsv, &records, &error)) {
        std::fprintf(stderr, "yxtable: %s: %s\n", argv[3], error.c_str());
        return 1;
    }
    // Page mode goes first and skips the sort and the key check even if the schema says sorted.
    // The rows shrink to one record here, so the header below counts 1 however many rows there
    // were.
    if (schema.pageEntry > 0) {
        std::string page;
        if (!BuildPage(schema, records, &page, &error)) {
            std::fprintf(stderr, "yxtable: %s: %s\n", argv[3], error.c_str());
            return 1;
        }
        records.assign(1, page);
    } else if (schema.sorted) {
        // Keys compare as signed little-endian numbers, so -1 comes before 0. Sorting puts equal
        // keys side by side, and the pass below needs only to compare neighbours: 7, 3, 7 becomes
        // 3, 7, 7 and fails at i = 2. A table in file order gets neither step.
        std::stable_sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
            return bytes::LoadLeI32(a.data()) < bytes::LoadLeI32(b.data());
        });
        for (size_t i = 1; i < records.size(); ++i)
            if (bytes::LoadLeI32(records[i].data()) == bytes::LoadLeI32(records[i - 1].data())) {
                std::fprintf(stderr, "yxtable: %s: key %d appears twice\n", argv[3],
                             bytes::LoadLeI32(records[i].data()));
                return 1;
            }
    }
    RecTableHeader h;
    RecTableMakeHeader(&h, schema.recordSize, static_cast<int>(records.size()));
    std::string out(kRecTableHeaderSize, '\0');
    h.Write(out.data());
    for (const std::string& r : records) out += r;
    std::error_code ec;
    std::filesystem::path outPath(argv[4]);
    // With an error code the call does not throw; if the directory cannot be made, the open below
    // fails and is reported there.
    if (outPath.has_parent_path()) std::filesystem::create_directories(outPath.parent_path(), ec);
    std::ofstream f(outPath, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    // One test serves for a failed open too, because writing to a stream that did not open leaves
    // it failed.
    if (!f) {
        std::fprintf(stderr, "yxtable: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}

int Dump(int argc, char** argv) {
    if (argc != 3 && argc != 4) return Usage();
    TableSchema schema;
    if (argc == 4 && !LoadSchema(argv[3], &schema)) return 1;
    DiskBuffer records;
    int bytes = 0, count = 0, size = 0;
    if (RecTableLoad(argv[2], &records, &bytes, &count, &size) != 0) {
        std::fprintf(stderr, "yxtable: %s does not load\n", argv[2]);
        return 1;
    }
    // RecordToTsv gets only a pointer and takes its offsets from the schema, so a schema for
    // longer records would read past the record it is given.
    if (argc == 4 && schema.recordSize != size) {
        std::fprintf(stderr, "yxtable: record size %d, schema says %d\n", size, schema.recordSize);
        return 1;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(records.get());
    if (argc == 4) std::printf("%s\n", SchemaHeaderRow(schema).c_str());
    for (int i = 0; i < count; ++i) {
        // Both factors are widened before multiplying so that the offset is not computed in int.
        const unsigned char* rec = p + static_cast<size_t>(i) * static_cast<size_t>(size);
        if (argc == 4) {
            std::printf("%s\n", RecordToTsv(schema, rec).c_str());
        } else {
            // The local int named bytes does not hide the namespace here, since a name before ::
            // is looked up only among namespaces and types. The hex starts at byte 0 and so
            // repeats the key: key 258 prints as 258, a tab, then 02010000 and the rest.
            std::printf("%d\t", bytes::LoadLeI32(rec));
            for (int k = 0; k < size; ++k) std::printf("%02x", rec[k]);
            std::printf("\n");
        }
    }
    return 0;
}

// Ids go out in row order, neither sorted nor checked for repeats. The list is written only after
// every row has been accepted.
int IdList(int argc, char** argv) {
    if (argc != 4) return Usage();
    std::string tsv;
    if (!ReadAll(argv[2], &tsv)) {
        std::fprintf(stderr, "yxtable: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<int32_t> ids;
    size_t start = 0;
    int lineNo = 0;
    bool header = true;
    while (start < tsv.size()) {
        size_t end = tsv.find('\n', start);
        std::string line = tsv.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? tsv.size() : end + 1;
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the file.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // The first line that is neither blank nor a comment is dropped without a look at its
        // text, so the header row has to be there.
        if (header) {  // "kind<TAB>number"
            header = false;
            continue;
        }
        int kind = 0;
        unsigned number = 0;
        // The range test keeps the kind within one byte and the number within two before they are
        // packed. A negative number wraps to a large unsigned value, -1 to 4294967295, and is
        // refused by the upper limit.
        if (std::sscanf(line.c_str(), "%d\t%u", &kind, &number) != 2 || kind < 0 || kind > 255 || number > 0xFFFF) {
            std::fprintf(stderr, "yxtable: %s line %d: want kind and number\n", argv[2], lineNo);
            return 1;
        }
        ids.push_back(MakeAvatarId(kind, number));
    }
    std::string out;
    // The count stands before the ids, four bytes each, so two ids make a 12-byte file and a list
    // without rows is just a zero count.
    bytes::AppendLe32(out, static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) bytes::AppendLe32(out, static_cast<uint32_t>(id));
    std::error_code ec;
    std::filesystem::path outPath(argv[3]);
    if (outPath.has_parent_path()) std::filesystem::create_directories(outPath.parent_path(), ec);
    std::ofstream f(outPath, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f) {
        std::fprintf(stderr, "yxtable: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string cmd = argv[1];
    if (cmd == "write") return Write(argc, argv);
    if (cmd == "dump") return Dump(argc, argv);
    if (cmd == "idlist") return IdList(argc, argv);
    return Usage();
}
