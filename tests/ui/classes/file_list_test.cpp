// LISTFILE over a folder made by the test: GBK names for UTF-8 names on the
// disk, walking in and out with double clicks, the chosen path, a folder that
// cannot be opened, and a working folder that never changes.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gbk.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/list_box.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

const char* const kFiles = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        files = { type = "LISTFILE", rect = {0, 0, 300, 400}, extendstyle = 0x62, itemheight = 20,
                  OnValueChange = function(i) log('V:' .. i) end,
                  OnDBClick = function(i) log('D:' .. i) end },
        dirs = { type = "LISTFILE", rect = {400, 0, 300, 400}, extendstyle = 0x22, itemheight = 20,
                 OnValueChange = function(i) log('d:' .. i) end },
        off = { type = "LISTFILE", rect = {400, 450, 300, 100}, extendstyle = 0x2, itemheight = 20 },
      } } }
)";

// UTF-8 on the disk; the same names as GBK literals below.
const char* const kChineseFileUtf8 = "\xe4\xb8\xad\xe6\x96\x87.txt";
const char* const kChineseFolderUtf8 = "\xe5\xad\x90\xe7\x9b\xae\xe5\xbd\x95";

class FileListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        top_ = dir_ / "top";
        fs::create_directories(top_ / kChineseFolderUtf8 / "deeper");
        yxtest::WriteFile(top_ / kChineseFileUtf8, "x");
        yxtest::WriteFile(top_ / "b.txt", "y");
        ASSERT_TRUE(LoadRoot(kFiles));
        Run("log = function(s) events = (events or '') .. s .. ';' end");
        ShowScreen("main");
        cwd_ = fs::current_path();
    }
    void TearDown() override {
        EXPECT_EQ(cwd_, fs::current_path());  // no listing ever changes the working folder
        UiTest::TearDown();
    }
    LISTFILE* Files(const char* name = "files") {
        return static_cast<LISTFILE*>(Find(std::string("UI.main.") + name));
    }
    std::vector<std::string> Texts(LISTFILE* l) {
        std::vector<std::string> out;
        for (int i = 0; i < l->ItemCount(); ++i) out.push_back(l->GetItemText(i));
        return out;
    }
    // A double click on item i of a vertical list with 20-pixel items.
    void DoubleClick(int x, int i) { UiRootInput(kLeftDouble, 0, Point(x, 2 + 24 * i + 10)); }
    void SetDirectory(const char* list, const std::string& path) {
        Run(std::string("Win_SetText('UI.main.") + list + "', '" + path + "', 403)");
    }

    fs::path top_, cwd_;
};

TEST_F(FileListTest, ListsGbkNamesAndWalksInAndOut) {
    LISTFILE* l = Files();
    SetDirectory("files", top_.string());
    EXPECT_EQ(top_.string(), l->Directory());
    EXPECT_EQ((std::vector<std::string>{".", "..", "子目录", "b.txt", "中文.txt"}), Texts(l));
    struct Data {
        int item, data;
    } data[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}};
    for (const Data& d : data) {
        EXPECT_EQ(d.data, l->GetItemData(d.item)) << d.item;
        EXPECT_EQ(d.data, l->GetItemIcon(d.item)) << d.item;
        EXPECT_EQ(l->GetItemText(d.item), l->GetItemTip(d.item)) << d.item;
    }
    Run("n = Win_GetValue('UI.main.files', 32)");
    EXPECT_EQ("5", Global("n"));

    // Into the Chinese folder: the first item is selected.
    DoubleClick(50, 2);
    EXPECT_EQ((top_ / kChineseFolderUtf8).string(), platform::GbkToUtf8(l->Directory()));
    EXPECT_EQ((std::vector<std::string>{".", "..", "deeper"}), Texts(l));
    EXPECT_EQ(0, l->Selected());
    EXPECT_EQ("V:0;", Events());  // no OnDBClick for a folder

    // ".." lists the folder above and selects the one just left.
    DoubleClick(50, 1);
    EXPECT_EQ(top_.string(), l->Directory());
    EXPECT_EQ(2, l->Selected());
    EXPECT_EQ("子目录", l->GetSelectedText());
    EXPECT_EQ("V:2;", Events());

    // The chosen path: "." and ".." add nothing to the folder.
    struct PathCase {
        int select;
        std::string path;
    } paths[] = {{0, top_.string() + "/"}, {1, top_.string() + "/"}, {4, top_.string() + "/中文.txt"}};
    for (const PathCase& p : paths) {
        l->SelectItem(p.select, true);
        Run("p = Win_GetText('UI.main.files', 402)");
        EXPECT_EQ(p.path, Global("p")) << p.select;
    }
    Run("d = Win_GetText('UI.main.files', 403)");
    EXPECT_EQ(top_.string(), Global("d"));

    // A double click on a file selects it and, with 0x40, reports it.
    DoubleClick(50, 3);
    EXPECT_EQ(3, l->Selected());
    EXPECT_EQ("V:3;", Events());
}

TEST_F(FileListTest, FoldersOnlyAndSilentFiles) {
    LISTFILE* d = Files("dirs");
    SetDirectory("dirs", top_.string());
    EXPECT_EQ((std::vector<std::string>{".", "..", "子目录"}), Texts(d));
    // A file entry in a list without 0x40 is selected silently.
    d->AddItem("given.txt", nullptr, 0, 1, 1, 0);
    d->Invalidate();
    DoubleClick(450, 3);
    EXPECT_EQ(3, d->Selected());
    EXPECT_EQ("", Events());

    // The top of the file system has no folder above it.
    SetDirectory("dirs", "/");
    EXPECT_EQ("/", d->Directory());
    ASSERT_GE(d->ItemCount(), 2);
    EXPECT_EQ(".", d->GetItemText(0));
    EXPECT_NE("..", d->GetItemText(1));

    // Without 0x20 or 0x40 nothing is listed at all.
    LISTFILE* off = Files("off");
    SetDirectory("off", top_.string());
    EXPECT_EQ(0, off->ItemCount());
    EXPECT_EQ("", off->Directory());
}

TEST_F(FileListTest, FolderThatCannotBeOpenedListsNothing) {
    LISTFILE* l = Files();
    SetDirectory("files", top_.string());
    ASSERT_EQ(5, l->ItemCount());
    const struct {
        std::string path;
    } cases[] = {{(top_ / "missing").string()}, {(top_ / "b.txt").string()}};
    for (const auto& c : cases) {
        SetDirectory("files", c.path);
        EXPECT_EQ(0, l->ItemCount()) << c.path;
        EXPECT_EQ(top_.string(), l->Directory()) << c.path;  // the last good folder stays
        EXPECT_NE(std::string::npos, Log().find("cannot list the folder " + c.path)) << c.path;
    }
    // Backslashes and a relative path are accepted too.
    const fs::path saved = fs::current_path();
    fs::current_path(dir_.path());
    SetDirectory("files", "top\\\\" + std::string("子目录"));
    fs::current_path(saved);
    EXPECT_EQ((std::vector<std::string>{".", "..", "deeper"}), Texts(l));
}

}  // namespace
}  // namespace uitest
