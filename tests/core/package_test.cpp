/*
 * Tests the package archive from end to end: writing, reading back through PackageReader and
 * FileMgr, the zlib and LZMA codecs, and the yxpack command line tool. Most tests build an archive
 * in a temporary folder, then read it back or change its bytes and expect a refusal. FileMgr gets
 * its archives either from data/package.cfg in the current folder or from a list of paths. The
 * byte edits rely on the layout that DirEntryAt walks: a 16-byte header, the stored data, then a
 * directory at the end of the file.
 */
#include "core/package.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "core/package_codec.h"
#include "tests/core/core_test_util.h"

namespace fs = std::filesystem;
using coretest::InFolder;
using coretest::Q;
using coretest::RunTool;

namespace {

// About one byte in seven is random and the rest are one of four letters, so the data compresses
// but not to almost nothing. A fixed seed makes each run use the same bytes.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() % 7 == 0 ? rng() : 'a' + rng() % 4);
    return s;
}

std::string Le32(uint32_t v) {
    std::string s;
    bytes::AppendLe32(s, v);
    return s;
}

// Offset in the archive of the directory entry of the given index.
size_t DirEntryAt(const std::string& archive, int index) {
    // The header is four little-endian 32-bit values: method, entry count, directory offset and
    // directory size. The offset is therefore at byte 8.
    size_t at = bytes::LoadLeI32(archive.data() + 8);
    for (int i = 0; i < index; ++i) {
        // The cast matters where char is signed: a length byte of 0x80 or more would otherwise
        // turn negative and spoil the sum.
        uint16_t n = static_cast<uint8_t>(archive[at]) | (static_cast<uint8_t>(archive[at + 1]) << 8);
        // An entry is a two-byte name length, the name and 16 bytes of fields, so "a.txt" takes 2
        // + 5 + 16 = 23 bytes.
        at += 2 + n + 16;
    }
    return at;
}

class PackageTool : public ::testing::TestWithParam<int> {};

TEST_P(PackageTool, FolderReadsBackByteExactly) {
    yxtest::TempDir dir;
    // The contents cover what a text-mode or string-based copy would break: a 0x5C byte inside a
    // double-byte character, a CRLF line end, a file above 1 MB and an empty one.
    std::map<std::string, std::string> files = {
        {"resbin/ov_music.bin", RandomBytes(300, 1)},
        {"res/uires/Title.lua", "-- \xD5\x5C text\r\n"},
        {"map/big.gsm", RandomBytes(1500000, 2)},  // stored above 1 MB
        {"empty.txt", ""},
    };
    for (auto& [name, bytes] : files) yxtest::WriteFile(dir / ("src/" + name), bytes);
    fs::create_directories(dir / "game/data");
    ASSERT_EQ(RunTool("yxpack", "pack " + Q(dir / "game/data/a.pak") + " " + Q(dir / "src") +
                                    " --method " + std::to_string(GetParam())),
              0);
    yxtest::WriteFile(dir / "game/data/package.cfg", "a.pak\r\n");
    // The archive and package.cfg must be in place before FileMgr is built, because its entries
    // are counted right after construction.
    InFolder in(dir / "game");
    FileMgr mgr;
    EXPECT_EQ(mgr.EntryCount(), files.size());
    for (auto& [name, bytes] : files) {
        FileObject* f = mgr.Open(name.c_str(), kFileRead);
        ASSERT_NE(f, nullptr) << name;
        ASSERT_EQ(f->size, static_cast<int>(bytes.size()));
        std::string got(bytes.size(), '\0');
        // For empty.txt this reads zero bytes and must still report success.
        EXPECT_TRUE(f->Read(got.data(), f->size));
        EXPECT_EQ(got, bytes) << name;
        f->Close();
    }
    // The tool's own extract goes through the same reader and file manager.
    ASSERT_EQ(RunTool("yxpack", "extract " + Q(dir / "game/data/a.pak") + " " + Q(dir / "out")), 0);
    EXPECT_EQ(yxtest::ReadFile(dir / "out/map/big.gsm"), files["map/big.gsm"]);
}

// 100 is zlib and 101 is LZMA.
INSTANTIATE_TEST_SUITE_P(Methods, PackageTool, ::testing::Values(100, 101));

TEST(PackageWriter, NewArchiveIsEmptyHeader) {
    yxtest::TempDir dir;
    std::string path = (dir / "n.pak").string();
    PackageWriter w;
    ASSERT_TRUE(w.Open(path.c_str()));
    // Read before Finish, so Open itself must have written the header: method 100, no entries, a
    // directory at 16 just behind the header, and size 0.
    EXPECT_EQ(yxtest::ReadFile(path), Le32(100) + Le32(0) + Le32(16) + Le32(0));
    ASSERT_TRUE(w.Finish());
    PackageReader r;
    ASSERT_TRUE(r.Open(path.c_str()));
    PackageEntry e;
    EXPECT_FALSE(r.FirstEntry(&e));
    FileMgr mgr(std::vector<std::string>{path});
    EXPECT_EQ(mgr.EntryCount(), 0u);
}

TEST(PackageWriter, ReplacingAnEntryAppendsAndKeepsTheCount) {
    yxtest::TempDir dir;
    std::string path = (dir / "r.pak").string();
    {
        // The inner scope destroys the writer before the file is read or opened again.
        PackageWriter w;
        ASSERT_TRUE(w.Open(path.c_str()));
        ASSERT_TRUE(PackageAddFile(&w, "a.txt", "first"));
        ASSERT_TRUE(PackageAddFile(&w, "b.txt", "bee"));
        ASSERT_TRUE(w.Finish());
    }
    uint32_t oldDir = bytes::LoadLeI32(yxtest::ReadFile(path).data() + 8);
    {
        PackageWriter w;
        ASSERT_TRUE(w.Open(path.c_str()));
        // Adding an existing name replaces its directory entry, so the count stays 2 instead of
        // becoming 3.
        ASSERT_TRUE(PackageAddFile(&w, "a.txt", "second version"));
        ASSERT_TRUE(w.Finish());
        EXPECT_EQ(w.header().entryCount, 2u);
    }
    std::string bytes = yxtest::ReadFile(path);
    PackageHeader h;
    ASSERT_TRUE(h.Read(bytes.data()));
    EXPECT_EQ(h.entryCount, 2u);
    // The new data is appended, which pushes the directory further back than before.
    EXPECT_GT(h.dirOffset, oldDir);
    // The directory must end exactly where the file ends.
    EXPECT_EQ(h.dirOffset + h.dirSize, bytes.size());
    FileMgr mgr(std::vector<std::string>{path});
    // The entry was added as "a.txt", so finding it this way shows that lookup ignores case.
    FileObject* f = mgr.Open("A.TXT", kFileRead);
    ASSERT_NE(f, nullptr);
    std::string got(static_cast<size_t>(f->size), '\0');
    ASSERT_TRUE(f->Read(got.data(), f->size));
    EXPECT_EQ(got, "second version");
    f->Close();
}

TEST(PackageReader, LzmaEntryOfFiveStoredBytesFails) {
    PackageReader r;
    uint8_t out[4];
    // LZMA properties alone take five bytes, which leaves no compressed data to decode.
    const uint8_t five[5] = {0x5D, 0, 0, 1, 0};
    EXPECT_FALSE(LzmaUnpack(out, sizeof out, five, sizeof five));
}

TEST(PackageReader, BigStoredEntryLeavesBufferAtOneMegabyte) {
    yxtest::TempDir dir;
    std::string path = (dir / "big.pak").string();
    std::string big(1300000, '\0');
    std::mt19937 rng(9);
    // Fully random bytes barely compress, so the stored size stays above the read buffer size; the
    // assertion on storedSize below guards that assumption.
    for (auto& c : big) c = static_cast<char>(rng());
    {
        PackageWriter w;
        ASSERT_TRUE(w.Open(path.c_str()));
        // Stored bytes are zlib of random-ish data: above 1 MB.
        ASSERT_TRUE(PackageAddFile(&w, "big", big));
        ASSERT_GT(w.entries()[0].storedSize, kPackReadBufferSize);
        ASSERT_TRUE(w.Finish());
    }
    PackageReader r;
    ASSERT_TRUE(r.Open(path.c_str()));
    PackageEntry e;
    ASSERT_TRUE(r.FirstEntry(&e));
    std::string out(e.unpackedSize, '\0');
    ASSERT_TRUE(r.ReadEntry(out.data(), e.unpackedSize, e.offset, e.storedSize));
    EXPECT_EQ(out, big);
    // An entry larger than the buffer must not leave the reader holding a larger one afterwards.
    EXPECT_EQ(r.bufferCapacity(), kPackReadBufferSize);
}

// Damaged archives: each case edits a good two-entry archive.
struct Damage {
    const char* name;
    int method;
    // Receives the whole archive as bytes and may also change its length.
    void (*edit)(std::string* a);
    bool archiveOpens;   // the archive as a whole is accepted
    bool firstEntryOk;   // a.txt can still be opened
};

// Overwrites four bytes in place, so the offsets behind them stay valid.
void SetU32(std::string* a, size_t at, uint32_t v) {
    std::string s = Le32(v);
    a->replace(at, 4, s);
}

// In the edits, 2 + 5 skips the length and name of "a.txt"; after that, +4 is the data offset, +8
// the unpacked size and +12 the stored size. Damage to one entry leaves the archive open and fails
// just that entry, while a bad header or directory refuses the whole archive. Bytes 20 and 24 lie
// in the first entry's stored data, behind the 16-byte header. The name length becomes 0x7FFF, far
// past the directory's end.
const Damage kDamages[] = {
    {"unpacked size one short (zlib)", 100, [](std::string* a) { SetU32(a, DirEntryAt(*a, 0) + 2 + 5 + 8, 99); }, true, false},
    {"unpacked size one long (zlib)", 100, [](std::string* a) { SetU32(a, DirEntryAt(*a, 0) + 2 + 5 + 8, 101); }, true, false},
    {"unpacked size one short (lzma)", 101, [](std::string* a) { SetU32(a, DirEntryAt(*a, 0) + 2 + 5 + 8, 99); }, true, false},
    {"unpacked size one long (lzma)", 101, [](std::string* a) { SetU32(a, DirEntryAt(*a, 0) + 2 + 5 + 8, 101); }, true, false},
    {"offset past the end", 100, [](std::string* a) { SetU32(a, DirEntryAt(*a, 0) + 2 + 5 + 4, 0x7FFFFFF0); }, true, false},
    {"stored size past the end", 100, [](std::string* a) { SetU32(a, DirEntryAt(*a, 0) + 2 + 5 + 12, 0xFFFFFFF0); }, true, false},
    {"huge unpacked size", 101, [](std::string* a) { SetU32(a, DirEntryAt(*a, 0) + 2 + 5 + 8, 0xFFFFFFFF); }, true, false},
    {"stored bytes corrupted", 100, [](std::string* a) { (*a)[20] ^= 0x55; (*a)[24] ^= 0x55; }, true, false},
    {"name length too long", 100, [](std::string* a) { (*a)[DirEntryAt(*a, 1)] = '\xFF'; (*a)[DirEntryAt(*a, 1) + 1] = '\x7F'; }, false, false},
    {"entry count beyond the directory", 100, [](std::string* a) { SetU32(a, 4, 0x7FFFFFFF); }, false, false},
    {"directory cut short", 100, [](std::string* a) { a->resize(a->size() - 3); }, false, false},
    {"directory offset past the end", 100, [](std::string* a) { SetU32(a, 8, 0x40000000); }, false, false},
    {"unknown method", 100, [](std::string* a) { SetU32(a, 0, 102); }, false, false},
    {"header only half there", 100, [](std::string* a) { a->resize(9); }, false, false},
};

class DamagedArchive : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedArchive, IsRefusedWithALoggedError) {
    const Damage& d = GetParam();
    yxtest::TempDir dir;
    std::string path = (dir / "data/d.pak").string();
    fs::create_directories(dir / "data");
    // The length of 100 is what the sizes 99 and 101 in kDamages are one off from, so change them
    // together.
    std::string content(100, 'q');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    {
        PackageWriter w;
        ASSERT_TRUE(w.Open(path.c_str(), static_cast<uint32_t>(d.method)));
        ASSERT_TRUE(PackageAddFile(&w, "a.txt", content));
        ASSERT_TRUE(PackageAddFile(&w, "b.txt", "bee"));
        ASSERT_TRUE(w.Finish());
    }
    std::string bytes = yxtest::ReadFile(path);
    // The edit runs on a finished archive, because DirEntryAt needs the final directory offset.
    d.edit(&bytes);
    yxtest::WriteFile(path, bytes);
    yxtest::WriteFile(dir / "data/package.cfg", "d.pak\n");
    InFolder in(dir.path());
    FileMgr mgr;
    FileObject* f = mgr.Open("a.txt", kFileRead);
    EXPECT_EQ(f != nullptr, d.firstEntryOk) << d.name;
    if (f) f->Close();
    // An accepted archive still lists its entries even when a.txt itself cannot be opened.
    EXPECT_EQ(mgr.EntryCount() > 0, d.archiveOpens) << d.name;
    // A failed open must hand its pool object back, or repeated failures would use up the pool.
    for (int i = 0; i < FileMgr::kPoolSize; ++i) EXPECT_TRUE(mgr.PackPoolObject(i).IsFree());
    std::string log = in.Log();
    EXPECT_FALSE(log.empty()) << d.name;
    if (!d.archiveOpens) {
        // The path is logged with a backslash, although the test created the file with a slash.
        EXPECT_NE(log.find("Open package error: data\\d.pak"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedArchive, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) {
                             // Test names may hold just letters, digits and underscores, so
                             // "unknown method" becomes "unknown_method". Names must also stay
                             // distinct after this change, which is why the zlib and lzma variants
                             // are spelled out.
                             std::string n = param.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(PackageReader, MissingArchiveLogsOpenFailure) {
    yxtest::TempDir dir;
    InFolder in(dir.path());
    PackageReader r;
    EXPECT_FALSE(r.Open("data\\none.pak"));
    EXPECT_NE(in.Log().find("open package(data\\none.pak) failed"), std::string::npos);
}

TEST(PackageReader, ZeroByteArchiveDoesNotOpen) {
    yxtest::TempDir dir;
    // An empty file is too short for the 16-byte header.
    yxtest::WriteFile(dir / "z.pak", "");
    PackageReader r;
    EXPECT_FALSE(r.Open((dir / "z.pak").string().c_str()));
}

TEST(PackageCodec, RoundTripsAndRefusesWrongSizes) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{4096}, size_t{70000}}) {
        std::string in = RandomBytes(n, static_cast<unsigned>(n));
        const uint8_t* p = reinterpret_cast<const uint8_t*>(in.data());
        std::string z, l;
        ASSERT_TRUE(ZlibPack(p, n, &z));
        ASSERT_TRUE(LzmaPack(p, n, &l));
        // One spare byte gives the n + 1 calls below a buffer as large as the size they claim.
        std::string out(n + 1, '\0');
        uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
        const uint8_t* zp = reinterpret_cast<const uint8_t*>(z.data());
        const uint8_t* lp = reinterpret_cast<const uint8_t*>(l.data());
        EXPECT_TRUE(ZlibUnpack(o, n, zp, z.size()));
        EXPECT_EQ(out.substr(0, n), in);
        EXPECT_TRUE(LzmaUnpack(o, n, lp, l.size()));
        EXPECT_EQ(out.substr(0, n), in);
        // The expected size must match exactly: a stream that yields n bytes is refused for n + 1,
        // and for n - 1 below.
        EXPECT_FALSE(ZlibUnpack(o, n + 1, zp, z.size()));
        EXPECT_FALSE(LzmaUnpack(o, n + 1, lp, l.size()));
        // With n at 0, n - 1 would wrap around to a huge size.
        if (n) {
            EXPECT_FALSE(ZlibUnpack(o, n - 1, zp, z.size()));
            EXPECT_FALSE(LzmaUnpack(o, n - 1, lp, l.size()));
            // A stream with its last byte missing must fail even though the expected size is
            // right.
            EXPECT_FALSE(ZlibUnpack(o, n, zp, z.size() - 1));
            EXPECT_FALSE(LzmaUnpack(o, n, lp, l.size() - 1));
        }
    }
}

TEST(PackageTool, ListShowsEntriesAndFlagsDamage) {
    yxtest::TempDir dir;
    yxtest::WriteFile(dir / "src/A/b.txt", "hello");
    ASSERT_EQ(RunTool("yxpack", "pack " + Q(dir / "p.pak") + " " + Q(dir / "src")), 0);
    std::string listing = (dir / "list.txt").string();
    ASSERT_EQ(RunTool("yxpack", "list " + Q(dir / "p.pak"), listing), 0);
    // The listing shows the folder separator as a backslash, then the unpacked size, 5 for
    // "hello", between tabs.
    EXPECT_NE(yxtest::ReadFile(listing).find("A\\b.txt\t5\t"), std::string::npos);
    std::string bytes = yxtest::ReadFile(dir / "p.pak");
    // Losing one byte cuts the directory, which ends the file, so list and extract must both exit
    // with 1.
    bytes.resize(bytes.size() - 1);
    yxtest::WriteFile(dir / "p.pak", bytes);
    EXPECT_EQ(RunTool("yxpack", "list " + Q(dir / "p.pak")), 1);
    EXPECT_EQ(RunTool("yxpack", "extract " + Q(dir / "p.pak") + " " + Q(dir / "out")), 1);
    // An unknown method is a usage error with exit code 2, distinct from the 1 for a damaged
    // archive.
    EXPECT_EQ(RunTool("yxpack", "pack " + Q(dir / "q.pak") + " " + Q(dir / "src") + " --method 7"), 2);
}

// Names are GBK in the archive and UTF-8 on the disk and the terminal.
TEST(PackageTool, NamesAreUtf8OutsideAndGbkInside) {
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt";  // "中文.txt"
    const std::string gbk = "\xD6\xD0\xCE\xC4.txt";
    yxtest::TempDir dir;
    yxtest::WriteFile(dir / ("src/" + utf8), "hello");
    ASSERT_EQ(RunTool("yxpack", "pack " + Q(dir / "p.pak") + " " + Q(dir / "src")), 0);
    PackageReader reader;
    ASSERT_TRUE(reader.Open((dir / "p.pak").string().c_str()));
    PackageEntry e;
    ASSERT_TRUE(reader.FirstEntry(&e));
    // The reader returns the name bytes as stored, without converting them.
    EXPECT_EQ(e.name, gbk);

    const std::string listing = (dir / "list.txt").string();
    ASSERT_EQ(RunTool("yxpack", "list " + Q(dir / "p.pak"), listing), 0);
    EXPECT_NE(yxtest::ReadFile(listing).find(utf8 + "\t5\t"), std::string::npos) << yxtest::ReadFile(listing);
    // With --raw-names the GBK bytes go out unconverted, both in this listing and as the file name
    // in the extract below.
    ASSERT_EQ(RunTool("yxpack", "list " + Q(dir / "p.pak") + " --raw-names", listing), 0);
    EXPECT_NE(yxtest::ReadFile(listing).find(gbk + "\t5\t"), std::string::npos);

    ASSERT_EQ(RunTool("yxpack", "extract " + Q(dir / "p.pak") + " " + Q(dir / "out")), 0);
    EXPECT_EQ(yxtest::ReadFile(dir / ("out/" + utf8)), "hello");
    ASSERT_EQ(RunTool("yxpack", "extract " + Q(dir / "p.pak") + " " + Q(dir / "raw") + " --raw-names"), 0);
    EXPECT_EQ(yxtest::ReadFile(dir / ("raw/" + gbk)), "hello");
    // A name typed on a UTF-8 terminal finds the GBK entry.
    ASSERT_EQ(RunTool("yxpack", "extract " + Q(dir / "p.pak") + " " + Q(dir / "one") + " " + Q(utf8)), 0);
    EXPECT_TRUE(fs::exists(dir / ("one/" + utf8)));
}

// A damaged or hostile archive cannot make extract write outside its folder.
TEST(PackageTool, ExtractRefusesNamesThatLeaveTheFolder) {
    yxtest::TempDir dir;
    // The depth keeps escapes within reach of the scan below: three steps up from out lead to a,
    // so x.txt would land in a/x.txt, still under the test folder.
    const fs::path target = dir / "a/b/c/out";
    const std::string absolute = (dir / "abs.txt").string();
    // Covers climbing with either separator, climbing after a harmless first folder, an absolute
    // path and a drive letter.
    const std::string hostile[] = {"..\\..\\..\\x.txt", "../../../y.txt", "sub\\..\\..\\z.txt", absolute,
                                   "C:\\w.txt"};
    {
        PackageWriter writer;
        ASSERT_TRUE(writer.Open((dir / "h.pak").string().c_str(), kPackMethodZlib));
        ASSERT_TRUE(PackageAddFile(&writer, "good\\ok.txt", "fine"));
        // The writer accepts these names as given, so refusing them is up to extract.
        for (const std::string& name : hostile) ASSERT_TRUE(PackageAddFile(&writer, name, "evil")) << name;
        ASSERT_TRUE(writer.Finish());
    }
    const std::string log = (dir / "pack.log").string();
    // The assignment in front of the command sets YXPACK_LOG for this one run, so the refusals can
    // be read from a known file.
    const std::string cmd = "YXPACK_LOG=" + Q(log) + " " + (coretest::ToolsDir() / "yxpack").string();
    const int rc = std::system((cmd + " extract " + Q(dir / "h.pak") + " " + Q(target) + " >/dev/null 2>&1").c_str());
    // WEXITSTATUS means something only after a normal exit, so a crash fails here.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);  // refusals are failures
    // A refused name does not stop the good entry from being extracted.
    EXPECT_EQ(yxtest::ReadFile(target / "good/ok.txt"), "fine");
    // Nothing but the good entry was written anywhere under the test folder.
    int files = 0;
    // h.pak and pack.log are skipped because the test run itself creates them.
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file() && e.path().filename() != "h.pak" && e.path().filename() != "pack.log") {
            ++files;
            EXPECT_EQ(e.path(), target / "good/ok.txt");
        }
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(fs::exists(absolute));
    const std::string logged = yxtest::ReadFile(log);
    EXPECT_NE(logged.find("refusing entry"), std::string::npos) << logged;
    EXPECT_NE(logged.find("outside the folder"), std::string::npos) << logged;
}

}  // namespace
