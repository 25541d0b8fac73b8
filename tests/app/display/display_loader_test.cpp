#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/display_loader.h"
#include "tests/app/display/testdisplay/recording_display.h"
#include "tests/support/logged_test.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

ClipState C(int x, int y, int w, int h, bool on) { return ClipState{x, y, w, h, on}; }

TEST(IntersectClipState, Cases) {
    struct Case { ClipState a, b, expect; const char* what; } cases[] = {
        {C(0, 0, 100, 50, true), C(100, 0, 50, 50, true), C(0, 0, 0, 0, false), "touching at x = 100"},
        {C(0, 0, 50, 100, true), C(0, 100, 50, 50, true), C(0, 0, 0, 0, false), "touching at y = 100"},
        {C(100, 0, 50, 50, true), C(0, 0, 100, 50, true), C(0, 0, 0, 0, false), "touching, other order"},
        {C(10, 10, 20, 20, true), C(0, 0, 100, 100, false), C(10, 10, 20, 20, true), "a inside b keeps a's flag"},
        {C(0, 0, 100, 100, false), C(10, 10, 20, 20, true), C(10, 10, 20, 20, true), "b inside a keeps b's flag"},
        {C(0, 0, 50, 50, true), C(25, 25, 50, 50, true), C(25, 25, 25, 25, false), "partial overlap is off"},
        {C(5, 5, 10, 10, true), C(5, 5, 10, 10, false), C(5, 5, 10, 10, true), "equal: a wins"},
        {C(0x7FFFFF00, 0, 0x100, 10, true), C(0, 0, 0x7FFFFFFF, 10, true), C(0x7FFFFF00, 0, 0xFF, 10, false),
         "right edges past 2^31 do not wrap"},
    };
    for (const auto& c : cases) EXPECT_EQ(IntersectClipState(c.a, c.b), c.expect) << c.what;
}

class ClipStackTest : public ::testing::Test {
protected:
    ClipStackTest() { loader.Attach(&display); }
    RecordingDisplay display;
    DisplayLoader loader;
};

TEST_F(ClipStackTest, PushRectClipsAndPopRestores) {
    ASSERT_FALSE(loader.IsClipEnabled());
    loader.PushClipRect(10, 10, 100, 100);
    EXPECT_EQ(loader.GetClipState(), C(10, 10, 100, 100, true));
    loader.PopClipState();
    EXPECT_EQ(loader.GetClipState(), C(0, 0, 800, 600, false));
    EXPECT_EQ(loader.ClipDepth(), 0u);
}

TEST_F(ClipStackTest, TouchingRectLeavesAnEmptyClipThatIsOn) {
    loader.SetClipRect(0, 0, 100, 600);
    loader.EnableClip(true);
    loader.PushClipRect(100, 0, 50, 50);
    EXPECT_EQ(loader.GetClipState(), C(0, 0, 0, 0, true));
    loader.PopClipState();
    EXPECT_EQ(loader.GetClipState(), C(0, 0, 100, 600, true));
}

TEST_F(ClipStackTest, NestedPushesRestoreInReverseOrder) {
    loader.PushClipRect(0, 0, 400, 300);
    loader.PushClipState();
    loader.SetClipRect(1, 2, 3, 4);
    loader.EnableClip(false);
    loader.PushClipRect(100, 100, 500, 500);  // partial overlap with (1, 2, 3, 4): none
    EXPECT_EQ(loader.GetClipState(), C(0, 0, 0, 0, true));
    loader.PopClipState();
    EXPECT_EQ(loader.GetClipState(), C(1, 2, 3, 4, false));
    loader.PopClipState();
    EXPECT_EQ(loader.GetClipState(), C(0, 0, 400, 300, true));
    loader.PopClipState();
    EXPECT_EQ(loader.GetClipState(), C(0, 0, 800, 600, false));
}

TEST_F(ClipStackTest, PopOnEmptyStackTouchesNothing) {
    loader.SetClipRect(3, 4, 5, 6);
    loader.EnableClip(true);
    display.calls.clear();
    loader.PopClipState();
    loader.PopClipState();
    EXPECT_TRUE(display.calls.empty());
    EXPECT_EQ(loader.GetClipState(), C(3, 4, 5, 6, true));
}

TEST_F(ClipStackTest, ForwardsOperationsButNotTheReservedOne) {
    display.calls.clear();
    loader.ReservedOp(1, 2, 3);
    EXPECT_TRUE(display.calls.empty());
    loader.Clear(0);
    loader.Present();
    EXPECT_EQ(loader.GetSurfaceWidth(3), 30);
    EXPECT_EQ(loader.CreateSurface(4, 4, 0), 3);
    EXPECT_EQ(loader.SetPaletteColor(5, 0xFF112233u), 0u);
    EXPECT_EQ(loader.GetPaletteColor(5), 0xFF112233u);
    EXPECT_EQ((std::vector<std::string>{"Clear", "Present", "GetSurfaceWidth", "CreateSurface", "SetPaletteColor",
                                        "GetPaletteColor"}),
              display.calls);
}

TEST_F(ClipStackTest, FormattedTextReachesTheLibraryFinished) {
    loader.DrawTextFormat(1, 2, 12, 0xFFFFFFFF, "fps %d %s", 60, "ok");
    EXPECT_EQ(display.lastText, "fps 60 ok");
    const char* percent = "100%s%n%d";
    loader.DrawTextFormat(1, 2, 12, 0xFFFFFFFF, "%s", percent);
    EXPECT_EQ(display.lastText, percent);
}

TEST(DisplayLoaderNoLibrary, AnswersWithoutADisplay) {
    DisplayLoader loader;
    int x = 9, y = 9, w = 9, h = 9;
    loader.GetClipRect(&x, &y, &w, &h);
    EXPECT_EQ(x + y + w + h, 0);
    EXPECT_EQ(loader.InitWindowed(nullptr, 0), -1);
    loader.PushClipRect(0, 0, 10, 10);
    loader.PopClipState();
    loader.PopClipState();
}

// A program folder holding stand-in libraries under the given names.
class LoaderFolder {
public:
    void Put(const char* built, const char* as) {
        fs::copy_file(fs::path(TEST_DISPLAY_LIBS) / (std::string(built) + ".so"), dir.path() / as);
    }
    std::string str() const { return dir.str(); }
    yxtest::TempDir dir;
};

TEST(DisplayLoaderLoad, LoadsEachTypeFromTheProgramFolder) {
    LoaderFolder folder;
    folder.Put("TestKestrix", "Kestrix.so");
    folder.Put("TestOsprix", "Osprix.so");
    folder.Put("TestMerlix", "Merlix.so");
    for (int type : {0, 1, 2, 5}) {
        DisplayLoader loader;
        ASSERT_TRUE(loader.Load(type, folder.str())) << type << ": " << loader.Error();
        EXPECT_EQ(loader.GetType(), type);
        EXPECT_EQ(loader.InitWindowed(nullptr, 1), 0);
        EXPECT_EQ(loader.GetWidth(), 1024);
        loader.PushClipRect(10, 10, 100, 100);
        EXPECT_EQ(loader.GetClipState(), C(10, 10, 100, 100, true));
        loader.PopClipState();
    }
}

TEST(DisplayLoaderLoad, FailsCleanlyForMissingLibraryOrFactory) {
    LoaderFolder folder;
    folder.Put("TestNoFactory", "Kestrix.so");
    folder.Put("TestKestrix", "Osprix.so");  // exports CreateKestrix, not CreateOsprix
    {
        DisplayLoader loader;
        EXPECT_FALSE(loader.Load(0, folder.str()));
        EXPECT_FALSE(loader.IsLoaded());
        EXPECT_NE(loader.Error().find("CreateKestrix"), std::string::npos) << loader.Error();
    }
    {
        DisplayLoader loader;
        EXPECT_FALSE(loader.Load(1, folder.str()));
    }
    {
        DisplayLoader loader;
        EXPECT_FALSE(loader.Load(2, folder.str()));  // no Merlix.so at all
        EXPECT_FALSE(loader.Error().empty());
    }
    EXPECT_EQ(CreateMerlixDisplay(folder.str()), nullptr);
    EXPECT_EQ(CreateKestrixDisplay(folder.str()), nullptr);
    DestroyOsprixDisplay(nullptr);
}

TEST(DisplayLoaderLoad, FactoryMakesALoaderThatInitFailureLeavesDestroyable) {
    LoaderFolder folder;
    folder.Put("TestOsprixNoInit", "Osprix.so");
    DisplayLoader* loader = CreateOsprixDisplay(folder.str());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->InitWindowed(nullptr, 0), -1);
    DestroyOsprixDisplay(loader);
}

// The library's reasons and the loader's end up in client.log, where a player
// who only saw the fatal box can find them.
class DisplayDiagnostics : public yxtest::LoggedTest {};

TEST_F(DisplayDiagnostics, LibraryLinesAndLoadFailuresReachTheClientLog) {
    LoaderFolder folder;
    folder.Put("TestOsprixNoInit", "Osprix.so");
    folder.Put("TestNoFactory", "Kestrix.so");

    DisplayLoader* loader = CreateOsprixDisplay(folder.str());
    ASSERT_NE(loader, nullptr);
    EXPECT_NE(Log().find("display: test display created"), std::string::npos) << Log();
    EXPECT_EQ(loader->InitWindowed(nullptr, 0), -1);
    EXPECT_NE(Log().find("display: test display refuses to set up the window"), std::string::npos) << Log();
    DestroyOsprixDisplay(loader);

    struct Case {
        DisplayLoader* (*create)(const std::string&);
        const char* expect;
    } cases[] = {
        {CreateKestrixDisplay, "display: Kestrix.so could not be loaded:"},  // no create function
        {CreateMerlixDisplay, "display: Merlix.so could not be loaded:"},    // no file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.create(folder.str()), nullptr);
        const std::string log = Log();
        const size_t at = log.find(c.expect);
        ASSERT_NE(at, std::string::npos) << log;
        // The reason follows on the same line.
        EXPECT_GT(log.find('\n', at), at + std::string(c.expect).size() + 2) << log;
    }
    EXPECT_NE(Log().find("CreateKestrix"), std::string::npos);
}

TEST_F(DisplayDiagnostics, TheRealLibraryReportsAMissingFontList) {
    // The 2D library reads its font list when the display is made; without
    // one it says so through the sink.
    const fs::path built = yxtest::GameDir() / "Kestrix.so";
    ASSERT_TRUE(fs::exists(built)) << built;
    LoaderFolder folder;
    fs::copy_file(built, folder.dir.path() / "Kestrix.so");
    yxtest::WriteFile(folder.dir.path() / "devconfig.txt", "device = {driver = 0, fonttype = 0}\r\n");
    const fs::path cwd = fs::current_path();
    fs::current_path(folder.dir.path());
    DisplayLoader* loader = CreateKestrixDisplay(folder.str());
    fs::current_path(cwd);
    ASSERT_NE(loader, nullptr);
    DestroyKestrixDisplay(loader);
    EXPECT_NE(Log().find("display: "), std::string::npos) << Log();
    EXPECT_NE(Log().find("fontlist.cfg"), std::string::npos) << Log();
}

}  // namespace
