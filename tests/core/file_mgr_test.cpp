/*
 * Exercises FileMgr on a small game folder that the fixture builds in a temporary place and makes
 * the working folder. A default FileMgr finds its archives there through data/package.cfg, so it
 * has to be created after SetUp. Open looks in the packages and then on disk for reading, but goes
 * straight to the disk when the write bit is set. The FileObject it returns is given back with
 * Close, and package files come from a fixed pool whose reuse several tests check.
 */
#include "core/file_mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/package.h"
#include "tests/core/core_test_util.h"

namespace fs = std::filesystem;
using coretest::InFolder;

namespace {

// Writes an archive holding the given name and content pairs. It returns void because the ASSERT
// macros need that; a failure leaves this helper only, and the caller goes on.
void MakeArchive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& files,
                 uint32_t method = kPackMethodZlib) {
    fs::create_directories(path.parent_path());
    PackageWriter w;
    ASSERT_TRUE(w.Open(path.string().c_str(), method));
    for (auto& [name, bytes] : files) ASSERT_TRUE(PackageAddFile(&w, name, bytes));
    ASSERT_TRUE(w.Finish());
}

// Expects a newly opened file, since it reads f->size bytes from the current position. An empty
// file is not read at all.
std::string ReadAll(FileObject* f) {
    std::string s(static_cast<size_t>(f->size), '\0');
    if (f->size) {
        EXPECT_TRUE(f->Read(s.data(), f->size));
    }
    return s;
}

// A game folder with two archives and a few loose files, as the working folder.
class FileMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // big.bin is large enough for its buffer to be dropped at close, and zero.txt covers an
        // entry without content.
        MakeArchive(dir_ / "data/one.pak", {{"resbin\\ov_music.bin", "from one"},
                                            {"res/only_one.lua", "only one"},
                                            {"big.bin", std::string(1100000, 'b')},
                                            {"zero.txt", ""}});
        // The same entry as in one.pak, spelled differently and packed with the other method, so a
        // lookup has to choose between the archives.
        MakeArchive(dir_ / "data/two.pak", {{"RESBIN/OV_MUSIC.BIN", "from two"}}, kPackMethodLzma);
        // The list holds a blank line, an archive that does not exist and words after a name. None
        // of them may keep two.pak from loading.
        yxtest::WriteFile(dir_ / "data/package.cfg", "one.pak\r\n  \r\nmissing.pak\r\ntwo.pak  trailing words\r\n");
        yxtest::WriteFile(dir_ / "Disk/Only.txt", "on disk");
        in_ = std::make_unique<InFolder>(dir_.path());
    }
    // Closes the log and returns to the old working folder while dir_ still exists.
    void TearDown() override { in_.reset(); }
    yxtest::TempDir dir_;
    std::unique_ptr<InFolder> in_;
};

TEST_F(FileMgrTest, PathSpellingsOpenTheSameEntryFromTheLastArchive) {
    FileMgr mgr;
    EXPECT_EQ(FileMgr::Instance(), &mgr);
    for (const char* p : {"resbin\\ov_music.bin", "RESBIN/OV_MUSIC.BIN", "resbin/ov_music.bin",
                          "ReSbIn\\Ov_Music.Bin"}) {
        FileObject* f = mgr.Open(p, kFileRead);
        ASSERT_NE(f, nullptr) << p;
        // two.pak stands later in the list, so its entry hides the one in one.pak.
        EXPECT_EQ(ReadAll(f), "from two") << p;
        // A package file reports its normalized key, whatever spelling the caller used.
        EXPECT_EQ(f->GetPath(), "resbin\\ov_music.bin");
        EXPECT_EQ(f->GetFileName(), "ov_music.bin");
        EXPECT_EQ(f->GetTitle(), "ov_music");
        EXPECT_EQ(f->GetDirectory(), "resbin\\");
        f->Close();
    }
    // A leading ".\" is not stripped, so this spelling matches no key.
    EXPECT_FALSE(mgr.Exists(".\\resbin\\ov_music.bin", FileMgr::kExistsInPackage));
    EXPECT_TRUE(in_->Log().find("missing.pak") == std::string::npos);  // skipped silently
}

TEST_F(FileMgrTest, DiskLookupsIgnoreCaseAndSeparators) {
    FileMgr mgr;
    for (const char* p : {"disk\\only.txt", "DISK/ONLY.TXT", "Disk/Only.txt"}) {
        FileObject* f = mgr.Open(p, kFileRead);
        ASSERT_NE(f, nullptr) << p;
        EXPECT_EQ(ReadAll(f), "on disk");
        EXPECT_EQ(f->GetPath(), p);  // a disk file keeps the caller's text
        f->Close();
    }
    EXPECT_FALSE(mgr.Exists("disk\\only.txt", FileMgr::kExistsInPackage));
    // With 3, being found in one of the two places is enough: this file is on disk only.
    EXPECT_TRUE(mgr.Exists("disk\\only.txt", 3));
    EXPECT_TRUE(mgr.Exists("res\\only_one.lua", FileMgr::kExistsInPackage));
    EXPECT_FALSE(mgr.Exists("res\\only_one.lua", FileMgr::kExistsOnDisk));
}

TEST_F(FileMgrTest, GbkNameWithTrailByte5COpensOnDisk) {
    // 0xD5 0x5C is one character; its second byte is no folder separator.
    yxtest::WriteFile(dir_ / "map" / "\xD5\x5C.txt", "gbk");
    FileMgr mgr;
    FileObject* f = mgr.Open("map\\\xD5\x5C.txt", kFileRead);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "gbk");
    EXPECT_EQ(f->GetFileName(), "\xD5\x5C.txt");
    f->Close();
    EXPECT_TRUE(mgr.Exists("map/\xD5\x5C.txt", FileMgr::kExistsOnDisk));
}

TEST_F(FileMgrTest, WriteBitGoesToTheDiskEvenForPackagedNames) {
    FileMgr mgr;
    EXPECT_EQ(mgr.Open("resbin\\ov_music.bin", kFileWrite), nullptr);  // no folder is made
    fs::create_directories(dir_ / "resbin");
    // The write bit decides, even together with the read bit: this opens the disk file and not the
    // package entry.
    FileObject* f = mgr.Open("resbin\\ov_music.bin", kFileRead | kFileWrite);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size, 0);  // "wb" truncates
    ASSERT_TRUE(f->Write("abc", 3));
    f->Close();
    EXPECT_EQ(yxtest::ReadFile(dir_ / "resbin/ov_music.bin"), "abc");
    // Reading still prefers the package.
    FileObject* r = mgr.Open("resbin\\ov_music.bin", kFileRead);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadAll(r), "from two");
    r->Close();
    // Write into an existing folder spelled in another case.
    FileObject* w = mgr.Open("DISK\\new.txt", kFileWrite);
    ASSERT_NE(w, nullptr);
    w->Close();
    EXPECT_TRUE(fs::exists(dir_ / "Disk/new.txt"));
}

TEST_F(FileMgrTest, MissingFileLeavesEveryObjectFree) {
    FileMgr mgr;
    EXPECT_EQ(mgr.Open("no\\such.file", kFileRead), nullptr);
    EXPECT_EQ(mgr.Open("disk", kFileRead), nullptr);  // a folder is no file
    // A failed open must hand its pool object back, or kPoolSize failures would leave no object
    // for later files.
    for (int i = 0; i < FileMgr::kPoolSize; ++i) EXPECT_TRUE(mgr.PackPoolObject(i).IsFree());
}

TEST_F(FileMgrTest, ReadsAndSeeksOnBothKinds) {
    FileMgr mgr;
    for (const char* p : {"res\\only_one.lua", "disk\\only.txt"}) {
        FileObject* f = mgr.Open(p, kFileRead);
        ASSERT_NE(f, nullptr);
        const int n = f->size;
        std::string buf(static_cast<size_t>(n), '\0');
        EXPECT_TRUE(f->Read(buf.data(), n)) << p;
        char c;
        // At the end of the file a read of even one byte fails.
        EXPECT_FALSE(f->Read(&c, 1)) << p;
        EXPECT_EQ(f->Seek(0, kSeekEnd), n) << p;
        EXPECT_EQ(f->Seek(2, kSeekBegin), 2);
        // Seek returns the new position: 2 from the start, then 1 further is 3, so the next byte
        // read is buf[3].
        EXPECT_EQ(f->Seek(1, kSeekCurrent), 3);
        EXPECT_TRUE(f->Read(&c, 1));
        EXPECT_EQ(c, buf[3]);
        f->Close();
    }
    FileObject* f = mgr.Open("res\\only_one.lua", kFileRead);
    // Seek accepts positions before the start and past the end of a package file; it is the Read
    // after it that fails.
    EXPECT_EQ(f->Seek(-5, kSeekBegin), -5);
    char c;
    EXPECT_FALSE(f->Read(&c, 1));  // outside the content
    EXPECT_EQ(f->Seek(100, kSeekBegin), 100);
    EXPECT_FALSE(f->Read(&c, 1));
    EXPECT_FALSE(f->Write("x", 1));
    f->Close();
    FileObject* z = mgr.Open("zero.txt", kFileRead);
    ASSERT_NE(z, nullptr);  // an empty entry is an empty file
    EXPECT_EQ(z->size, 0);
    EXPECT_TRUE(z->Seek(0, kSeekBegin) == 0);
    z->Close();
}

TEST_F(FileMgrTest, BigEntryBufferIsFreedAtClose) {
    FileMgr mgr;
    FileObject* f = mgr.Open("big.bin", kFileRead);
    ASSERT_NE(f, nullptr);
    const PackEntryFile& obj = mgr.PackPoolObject(0);
    // The first open of a new manager takes pool object 0, so obj can be watched after f is
    // closed.
    ASSERT_EQ(static_cast<const FileObject*>(&obj), f);
    EXPECT_GE(obj.capacity(), 1100000u);
    f->Close();
    EXPECT_EQ(obj.capacity(), 0u);
    // Object 0 is free again and is taken for this file, which is why obj shows the small buffer
    // below.
    FileObject* s = mgr.Open("res\\only_one.lua", kFileRead);
    s->Close();
    EXPECT_GT(obj.capacity(), 0u);  // small buffers stay for the next file
}

TEST_F(FileMgrTest, AnEleventhOpenFileIsRefusedAndLogged) {
    FileMgr mgr;
    std::vector<FileObject*> open;
    for (int i = 0; i < FileMgr::kPoolSize; ++i) {
        open.push_back(mgr.Open("res\\only_one.lua", kFileRead));
        ASSERT_NE(open.back(), nullptr);
    }
    EXPECT_EQ(mgr.Open("res\\only_one.lua", kFileRead), nullptr);
    EXPECT_NE(in_->Log().find("no free package file"), std::string::npos);
    // This is now the one free object, so the next open has to return the same pointer.
    open[3]->Close();
    FileObject* again = mgr.Open("res\\only_one.lua", kFileRead);
    EXPECT_EQ(again, open[3]);
    // again is the same object as open[3], so this loop closes every object once.
    for (FileObject* f : open) f->Close();
}

TEST_F(FileMgrTest, ThreadsOpenAndReadAtTheSameTime) {
    FileMgr mgr;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The sum i + t rotates through a disk file, an LZMA entry and a zlib entry, so
                // the threads mix both kinds. Each thread holds one file at a time, so the four
                // stay within the pool.
                const char* p = (i + t) % 3 == 0 ? "disk/only.txt" : (i + t) % 3 == 1 ? "RESBIN\\OV_MUSIC.BIN" : "res/only_one.lua";
                const char* want = (i + t) % 3 == 0 ? "on disk" : (i + t) % 3 == 1 ? "from two" : "only one";
                FileObject* f = mgr.Open(p, kFileRead);
                if (!f) {
                    ++failures;
                    continue;
                }
                if (ReadAll(f) != want) ++failures;
                f->Close();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(FileMgr, GlobalPointerIsClearedAtDestruction) {
    {
        // An empty archive list, so this test needs no game folder.
        FileMgr mgr(std::vector<std::string>{});
        EXPECT_EQ(g_pFileMgr, &mgr);
    }
    EXPECT_EQ(g_pFileMgr, nullptr);
}

}  // namespace
