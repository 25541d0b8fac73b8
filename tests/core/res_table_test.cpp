/*
 * Checks the readers of keyed record files and the yxtable tool that writes them. A file is a
 * 16-byte header of four little-endian 32-bit numbers (magic, version, record size, count)
 * followed by fixed-size records that start with a signed 32-bit key. Most tests place a file in
 * the resbin folder of a temporary directory and open it by its bare name through CResTable,
 * CResChunkFile or the shared cache. The tool tests go the whole way round: schema and TSV text
 * in, binary table out, then the bytes read back at their offsets.
 */
#include "core/res_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "core/rec_table.h"
#include "tests/core/core_test_util.h"

namespace fs = std::filesystem;
using coretest::InFolder;
using coretest::Q;
using coretest::RunTool;

namespace {

// Takes any values, valid or not, so that the refusal cases can build broken headers.
std::string Header(int32_t magic, int32_t version, int32_t size, int32_t count) {
    std::string s;
    for (int32_t v : {magic, version, size, count}) bytes::AppendLe32(s, static_cast<uint32_t>(v));
    return s;
}

// count records of size bytes whose keys are the given values.
std::string Table(int size, const std::vector<int32_t>& keys, const std::string& tail = "") {
    // The count comes from the keys, so header and body agree unless a tail is added or the result
    // is cut. Keys are written in the order given, without sorting, so tests that call Find pass
    // them ascending.
    std::string s = Header(kRecTableMagic, 1, size, static_cast<int32_t>(keys.size()));
    for (int32_t k : keys) {
        // The filler byte makes the rest of a record non-zero. size must be at least 4, or storing
        // the key would write past the record.
        std::string rec(static_cast<size_t>(size), '\x11');
        bytes::StoreLe32(rec.data(), static_cast<uint32_t>(k));
        s += rec;
    }
    return s + tail;
}

// Gives each test its own directory with a resbin folder. dir_ is declared before in_, so it is
// destroyed after it.
class ResTableTest : public ::testing::Test {
protected:
    void SetUp() override { in_ = std::make_unique<InFolder>(dir_.path()); }
    void TearDown() override {
        // The cache is one instance shared by all tests; a table left in it could be handed to a
        // later test that uses the same name.
        CResTableCache::Instance().Clear();
        in_.reset();
    }
    void Put(const std::string& name, const std::string& bytes) {
        yxtest::WriteFile(dir_ / "resbin" / name, bytes);
    }
    yxtest::TempDir dir_;
    std::unique_ptr<InFolder> in_;
};

TEST_F(ResTableTest, RefusedHeaders) {
    struct Case { const char* what; std::string bytes; };
    // Most cases break one rule and keep the rest plausible. Record size 3 with count 2 comes with
    // exactly 6 bytes, so only the size is wrong. 0x10000 x 0x10001 is 4,295,032,832, which wraps
    // to 65,536 in 32 bits. The cut table keeps 20 of its 24 record bytes, two and a half records.
    const Case cases[] = {
        {"magic 0x6655", Header(0x6655, 1, 8, 1) + std::string(8, 0)},
        {"version 2", Header(kRecTableMagic, 2, 8, 1) + std::string(8, 0)},
        {"record size 0", Header(kRecTableMagic, 1, 0, 1)},
        {"record size below a key", Header(kRecTableMagic, 1, 3, 2) + std::string(6, 0)},
        {"negative count", Header(kRecTableMagic, 1, 8, -1)},
        {"size x count overflows", Header(kRecTableMagic, 1, 0x10000, 0x10001) + std::string(64, 0)},
        {"count beyond the file", Header(kRecTableMagic, 1, 8, 1000000) + std::string(16, 0)},
        {"records cut short", Table(8, {1, 2, 3}).substr(0, 16 + 20)},
        {"header cut short", Header(kRecTableMagic, 1, 8, 0).substr(0, 15)},
        {"no records", Table(8, {})},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        Put("t.bin", c.bytes);
        ClientLog::ResetErrorTexts();
        CResTable t("t.bin");
        // A refused file must leave an empty table whose lookups return null, not one that still
        // carries the count from the bad header.
        EXPECT_FALSE(t.IsLoaded()) << c.what;
        EXPECT_EQ(t.count, 0) << c.what;
        EXPECT_EQ(t.Find(1), nullptr) << c.what;
        EXPECT_EQ(t.GetAt(0), nullptr) << c.what;
    }
    // The message spells the path with a backslash, whatever separator the file system uses.
    EXPECT_NE(in_->Log().find("load resbin\\t.bin error"), std::string::npos);
}

TEST_F(ResTableTest, FindAndGetAt) {
    // -2147483647 - 1 is the smallest int32, written this way because 2147483648 does not fit an
    // int. Keys on both sides of zero would come out of order if compared as unsigned. The five
    // extra bytes at the end are allowed here.
    Put("k.bin", Table(8, {-2147483647 - 1, -5, 0, 7, 2147483647}, "extra"));
    CResTable t("k.bin");
    ASSERT_TRUE(t.IsLoaded());
    EXPECT_EQ(t.count, 5);
    EXPECT_EQ(t.recordSize, 8);
    for (int32_t k : {-2147483647 - 1, -5, 0, 7, 2147483647}) {
        const void* r = t.Find(k);
        ASSERT_NE(r, nullptr) << k;
        EXPECT_EQ(bytes::LoadLeI32(r), k);
    }
    // Each of these lies next to a stored key or between two, so a search that settles for the
    // nearest key would be caught.
    for (int32_t k : {-6, -4, 1, 8, 2147483646}) EXPECT_EQ(t.Find(k), nullptr) << k;
    EXPECT_EQ(t.GetAt(-1), nullptr);
    EXPECT_EQ(t.GetAt(5), nullptr);
    EXPECT_EQ(bytes::LoadLeI32(t.GetAt(4)), 2147483647);
    EXPECT_TRUE(t.RequireRecordSize(8));
    EXPECT_FALSE(t.RequireRecordSize(9));
}

TEST_F(ResTableTest, MissingTableIsLoggedOnceAndNeverCached) {
    CResTableCache& cache = CResTableCache::Instance();
    // The first miss writes the error; the second returns null again but adds no line. A null name
    // also gives null.
    EXPECT_EQ(cache.GetTable("missing.bin"), nullptr);
    EXPECT_EQ(cache.GetTable("missing.bin"), nullptr);
    EXPECT_EQ(cache.GetTable(nullptr), nullptr);
    std::string log = in_->Log();
    size_t first = log.find("load resbin\\missing.bin error");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("load resbin\\missing.bin error", first + 1), std::string::npos);
    Put("missing.bin", Table(4, {1}));
    CResTable* t = cache.GetTable("missing.bin");
    ASSERT_NE(t, nullptr);  // the next call tries again
    // The same pointer shows that the loaded table now comes from the cache instead of being read
    // again.
    EXPECT_EQ(cache.GetTable("missing.bin"), t);
    cache.Unload("missing.bin");
}

TEST_F(ResTableTest, ChunkFileNeedsExactLengthAndAllowsNoRecords) {
    Put("c.bin", Table(8, {1, 2, 3}, "12345"));
    EXPECT_TRUE(CResTable("c.bin").IsLoaded());
    // Five stray bytes are enough for a chunk file to refuse what CResTable accepts. Failure is a
    // count of -1, because 0 is a valid count here, as the empty file below shows.
    EXPECT_EQ(CResChunkFile("c.bin", 3).count, -1);
    Put("c.bin", Table(8, {1, 2, 3}));
    // The second argument is the number of slots: three records fit in 3 and are refused with 2.
    CResChunkFile c("c.bin", 3);
    ASSERT_EQ(c.count, 3);
    EXPECT_EQ(bytes::LoadLeI32(c.GetAt(2)), 3);
    EXPECT_EQ(c.GetAt(3), nullptr);
    EXPECT_EQ(bytes::LoadLeI32(c.Find(2)), 2);
    EXPECT_EQ(CResChunkFile("c.bin", 2).count, -1);  // too few slots
    Put("e.bin", Table(8, {}));
    EXPECT_FALSE(CResTable("e.bin").IsLoaded());
    EXPECT_EQ(CResChunkFile("e.bin", 1).count, 0);
}

TEST_F(ResTableTest, LoadIntoLeavesTheRestOfEachSlot) {
    Put("s.bin", Table(8, {4, 5}));
    unsigned char slots[24];
    std::memset(slots, 0xEE, sizeof slots);
    // Records of 8 bytes go into slots of 12, so they start at 0 and 12. Bytes 8 to 11 and 20 to
    // 23 belong to no record and must keep their 0xEE.
    ASSERT_EQ(RecTableLoadInto("resbin/s.bin", slots, sizeof slots, 12), 2);
    EXPECT_EQ(bytes::LoadLeI32(slots + 12), 5);
    for (int i : {8, 9, 10, 11, 20, 21, 22, 23}) EXPECT_EQ(slots[i], 0xEE) << i;
    // Two slots of 12 need 24 bytes. 23 is refused although the last record would end at byte 20;
    // a slot of 7 is refused because it cannot hold an 8-byte record.
    EXPECT_EQ(RecTableLoadInto("resbin/s.bin", slots, 23, 12), -1);
    EXPECT_EQ(RecTableLoadInto("resbin/s.bin", slots, sizeof slots, 7), -1);
}

TEST(RecTable, HeaderAndFindOnOneRecord) {
    RecTableHeader h;
    RecTableMakeHeader(&h, 8, 1);
    // 16 header bytes plus one record of 8 make 24. One byte more is an error, while a length of
    // -1 leaves the length out of the check.
    EXPECT_EQ(RecTableCheckHeader(h, 24), 0);
    EXPECT_EQ(RecTableCheckHeader(h, 25), -1);
    EXPECT_EQ(RecTableCheckHeader(h, -1), 0);
    h.version = 2;
    EXPECT_EQ(RecTableCheckHeader(h, 24), -1);
    unsigned char rec[8] = {9, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(RecTableFind(rec, 1, 8, 9), rec);
    EXPECT_EQ(RecTableFind(rec, 1, 8, 8), nullptr);
    EXPECT_EQ(RecTableFind(rec, 0, 8, 9), nullptr);
    // A record size of 3 cannot hold a key, so the search gives null even though the bytes begin
    // with the wanted one.
    EXPECT_EQ(RecTableFind(rec, 1, 3, 9), nullptr);
}

TEST_F(ResTableTest, ToolWritesFromTsvAndDumpsBack) {
    // A field line gives name, type and byte offset, and for str also the width: name takes bytes
    // 12 to 23 of the 24.
    yxtest::WriteFile(dir_ / "t.schema",
                      "# test\nrecord_size 24\norder sorted\nfield id int32 0\nfield kind int16 4\n"
                      "field flag uint8 6\nfield rate float 8\nfield name str 12 12\n");
    // The columns stand in another order than the schema's fields, so the tool has to match them
    // by the heading.
    yxtest::WriteFile(dir_ / "t.tsv",
                      "id\tname\tkind\tflag\trate\n30\t\xe7\xac\xac\xe4\xb8\x89\t-3\t255\t1.5\n-1\tminus\t7\t0\t0\n"
                      "10\tten\t1\t1\t-2.25\n");
    ASSERT_EQ(RunTool("yxtable", "write " + Q(dir_ / "t.schema") + " " + Q(dir_ / "t.tsv") + " " +
                                     Q(dir_ / "resbin/t.bin")),
              0);
    CResTable t("t.bin");
    ASSERT_TRUE(t.IsLoaded());
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(t.recordSize, 24);
    const unsigned char* r = static_cast<const unsigned char*>(t.Find(30));
    ASSERT_NE(r, nullptr);
    // kind is two little-endian bytes at offset 4; the cast back to int16_t restores the sign of
    // -3.
    EXPECT_EQ(static_cast<int16_t>(r[4] | (r[5] << 8)), -3);
    EXPECT_EQ(r[6], 255);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 12), "第三");  // GBK in the table
    EXPECT_EQ(bytes::LoadLeI32(t.GetAt(0)), -1);  // sorted by signed key
    std::string out = (dir_ / "dump.tsv").string();
    ASSERT_EQ(RunTool("yxtable", "dump " + Q(dir_ / "resbin/t.bin") + " " + Q(dir_ / "t.schema"), out), 0);
    // The dump follows the schema's field order and the table's row order, so it differs from the
    // input: name moves to the end and id -1 comes first. The text returns as the same UTF-8 bytes
    // that went in.
    EXPECT_EQ(yxtest::ReadFile(out),
              "id\tkind\tflag\trate\tname\n-1\t7\t0\t0\tminus\n10\t1\t1\t-2.25\tten\n"
              "30\t-3\t255\t1.5\t\xe7\xac\xac\xe4\xb8\x89\n");
    // Errors the tool must catch: a text too long, a repeated id, a number out of range.
    const std::pair<const char*, const char*> bad[] = {
        {"bad.tsv", "id\tname\n1\tthis text is too long\n"},
        {"dup.tsv", "id\n1\n1\n"},
        {"range.tsv", "id\tflag\n1\t256\n"},
    };
    // The text has 21 characters for a 12-byte field, id 1 appears twice, and 256 is one above the
    // largest uint8.
    for (const auto& [name, text] : bad) {
        yxtest::WriteFile(dir_ / name, text);
        const std::string args = "write " + Q(dir_ / "t.schema") + " " + Q(dir_ / name) + " " + Q(dir_ / "x.bin");
        EXPECT_EQ(RunTool("yxtable", args), 1) << name;
    }
}

TEST_F(ResTableTest, ToolRepeatsFieldsAndWritesIdLists) {
    // "repeat 3 4" means three copies, 4 bytes apart. mat lies at 4, 8 and 12 and num at 6, 10 and
    // 14, so the two interleave as pairs; tag lies at 16 and 20.
    yxtest::WriteFile(dir_ / "m.schema",
                      "record_size 24\norder file\nfield id int32 0\nfield mat uint16 4 repeat 3 4\n"
                      "field num int16 6 repeat 3 4\nfield tag str 16 4 repeat 2 4\n");
    // Copies are numbered from 1 in the headings, and copies without a column are allowed.
    yxtest::WriteFile(dir_ / "m.tsv", "id\tmat.1\tnum.1\tmat.3\tnum.3\ttag.2\n7\t4001\t-5\t4003\t9\tab\n");
    ASSERT_EQ(RunTool("yxtable", "write " + Q(dir_ / "m.schema") + " " + Q(dir_ / "m.tsv") + " " +
                                     Q(dir_ / "resbin/m.bin")),
              0);
    CResTable t("m.bin");
    ASSERT_EQ(t.count, 1);
    const unsigned char* r = static_cast<const unsigned char*>(t.GetAt(0));
    EXPECT_EQ(bytes::LoadLe16(r + 4), 4001);
    EXPECT_EQ(static_cast<int16_t>(bytes::LoadLe16(r + 6)), -5);
    // mat.2 had no column, so its bytes are zero.
    EXPECT_EQ(bytes::LoadLe16(r + 8), 0);
    EXPECT_EQ(bytes::LoadLe16(r + 12), 4003);
    EXPECT_EQ(bytes::LoadLe16(r + 14), 9);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 20), "ab");
    // A repeat that leaves the record, or a stride below the width, is refused.
    for (const char* bad : {"record_size 8\nfield a int32 0 repeat 3 4\n", "record_size 8\nfield a int32 0 repeat 2 2\n",
                            "record_size 8\nfield a int32 0 repeat 0 4\n", "record_size 8\nfield a int32 0 again 2 4\n"}) {
        // Three copies 4 bytes apart need 12 bytes in a record of 8; a stride of 2 would overlap
        // int32 values; a repeat of 0 and the unknown word "again" are errors as well.
        yxtest::WriteFile(dir_ / "bad.schema", bad);
        yxtest::WriteFile(dir_ / "bad.tsv", "a.1\n1\n");
        EXPECT_EQ(RunTool("yxtable", "write " + Q(dir_ / "bad.schema") + " " + Q(dir_ / "bad.tsv") + " " +
                                         Q(dir_ / "x.bin")),
                  1)
            << bad;
    }
    // Id lists: {int32 count; ids} from (kind, number) rows.
    yxtest::WriteFile(dir_ / "ids.tsv", "kind\tnumber\n# two\n202\t5\n204\t65535\n");
    ASSERT_EQ(RunTool("yxtable", "idlist " + Q(dir_ / "ids.tsv") + " " + Q(dir_ / "ids.bin")), 0);
    const std::string ids = yxtest::ReadFile(dir_ / "ids.bin");
    // A 4-byte count and two 4-byte ids; the heading and the # line add nothing.
    ASSERT_EQ(ids.size(), 12u);
    EXPECT_EQ(bytes::LoadLeI32(ids.data()), 2);
    EXPECT_EQ(bytes::LoadLeI32(ids.data() + 4), MakeAvatarId(202, 5));
    EXPECT_EQ(bytes::LoadLeI32(ids.data() + 8), MakeAvatarId(204, 65535));
    yxtest::WriteFile(dir_ / "badids.tsv", "kind\tnumber\n300\t1\n");
    EXPECT_EQ(RunTool("yxtable", "idlist " + Q(dir_ / "badids.tsv") + " " + Q(dir_ / "x.bin")), 1);
}

TEST_F(ResTableTest, FileOrderIsKept) {
    // "order file" keeps the rows as 5, 1, 3. The keys are then not ascending, so the test reads
    // by position instead of calling Find.
    yxtest::WriteFile(dir_ / "f.schema", "record_size 4\norder file\nfield id int32 0\n");
    yxtest::WriteFile(dir_ / "f.tsv", "id\n5\n1\n3\n");
    ASSERT_EQ(RunTool("yxtable", "write " + Q(dir_ / "f.schema") + " " + Q(dir_ / "f.tsv") + " " +
                                     Q(dir_ / "resbin/f.bin")),
              0);
    CResTable t("f.bin");
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(bytes::LoadLeI32(t.GetAt(0)), 5);
    EXPECT_EQ(bytes::LoadLeI32(t.GetAt(2)), 3);
}

TEST_F(ResTableTest, PageModeLaysTheRowsIntoOnePage) {
    // A 4-byte header, then entries of 8 bytes, 3 at most: read back as a
    // chunk file's one slot; an entry with id 0 ends the page.
    yxtest::WriteFile(dir_ / "p.schema",
                      "record_size 28\norder file\npage 4 8 3\nfield id int32 0\nfield n uint16 4\n");
    yxtest::WriteFile(dir_ / "p.tsv", "id\tn\n7\t70\n5\t50\n");
    ASSERT_EQ(RunTool("yxtable", "write " + Q(dir_ / "p.schema") + " " + Q(dir_ / "p.tsv") + " " +
                                     Q(dir_ / "resbin/p.bin")),
              0);
    // Two rows became one record: 4 + 3 x 8 = 28 bytes, the whole page.
    CResChunkFile page("p.bin", 1);
    ASSERT_EQ(page.count, 1);
    const unsigned char* r = static_cast<const unsigned char*>(page.GetAt(0));
    EXPECT_EQ(bytes::LoadLeI32(r), 0);
    // Field offsets count from the start of the entry. Entry 0 begins at 4, so its n is at 4 + 4 =
    // 8; entry 1 begins at 12, and the unused entry at 20 has id 0.
    EXPECT_EQ(bytes::LoadLeI32(r + 4), 7);
    EXPECT_EQ(bytes::LoadLe16(r + 8), 70);
    EXPECT_EQ(bytes::LoadLeI32(r + 12), 5);
    EXPECT_EQ(bytes::LoadLeI32(r + 20), 0);
    // More rows than the page holds, entries past the record, a field past the entry.
    const std::pair<const char*, const char*> bad[] = {
        {"record_size 28\npage 4 8 3\nfield id int32 0\n", "id\n1\n2\n3\n4\n"},
        {"record_size 20\npage 4 8 3\nfield id int32 0\n", "id\n1\n"},
        {"record_size 28\npage 4 8 3\nfield id int32 6\n", "id\n1\n"},
    };
    // In turn: four rows for three entries, 28 bytes of page in a 20-byte record, and a 4-byte
    // field at offset 6 that would end at 10 in an 8-byte entry.
    for (const auto& [schema, tsv] : bad) {
        yxtest::WriteFile(dir_ / "bad.schema", schema);
        yxtest::WriteFile(dir_ / "bad.tsv", tsv);
        EXPECT_EQ(RunTool("yxtable", "write " + Q(dir_ / "bad.schema") + " " + Q(dir_ / "bad.tsv") + " " +
                                         Q(dir_ / "x.bin")),
                  1)
            << schema;
    }
}

TEST_F(ResTableTest, UpperCaseAndSlashNamesFindTheFile) {
    Put("ov_music.bin", Table(20, {0, 1}));
    EXPECT_TRUE(CResTable("OV_MUSIC.BIN").IsLoaded());
    // Now the folder differs in case as well, which matters on a file system that tells case
    // apart.
    fs::rename(dir_ / "resbin", dir_ / "ResBin");
    EXPECT_TRUE(CResTable("ov_music.bin").IsLoaded());
}

}  // namespace
