// The demo game folder's archive and music table, as the build writes them.
#include <gtest/gtest.h>

#include <cstring>

#include "core/file_mgr.h"
#include "core/rec_table.h"
#include "tests/support/test_support.h"

namespace {

TEST(DemoContent, ArchiveEntryOpensThroughTheFileManager) {
    std::string archive = (yxtest::GameDir() / "data/demo.pak").string();
    // The archive is named directly, so no package list is read from the working folder.
    FileMgr mgr(std::vector<std::string>{archive});
    ASSERT_GT(mgr.EntryCount(), 0u);
    // Mixed case and '/' are fine here, since package lookups fold both.
    FileObject* f = mgr.Open("RES/Pack_Note.txt", kFileRead);
    ASSERT_NE(f, nullptr);
    std::string text(static_cast<size_t>(f->size), '\0');
    ASSERT_TRUE(f->Read(text.data(), f->size));
    f->Close();
    EXPECT_NE(text.find("file manager"), std::string::npos);
    EXPECT_NE(text.find("\r\n"), std::string::npos);  // text content keeps CR LF
}

TEST(DemoContent, MusicTableHasIdAndName) {
    std::string path = (yxtest::GameDir() / "resbin/ov_music.bin").string();
    DiskBuffer records;
    int bytes = 0, count = 0, size = 0;
    ASSERT_EQ(RecTableLoad(path.c_str(), &records, &bytes, &count, &size), 0);
    // The record size comes from the file: 4 + 16 = 20 bytes.
    EXPECT_EQ(size, 20);  // int32 id, char[16] name
    ASSERT_GT(count, 0);
    // Looks the record up by id 0, not by position.
    const char* first = static_cast<const char*>(RecTableFind(records.get(), count, size, 0));
    ASSERT_NE(first, nullptr);
    // The name starts after the 4-byte id and ends at its own zero byte.
    EXPECT_STREQ(first + 4, "title");
}

}  // namespace
