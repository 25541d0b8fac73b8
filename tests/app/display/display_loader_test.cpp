#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/display_loader.h"
#include "display/include/exports.h"
#include "platform/dynlib.h"
#include "tests/app/display/testdisplay/recording_display.h"
#include "tests/support/logged_test.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

ClipState C(int x, int y, int w, int h, bool on) { return ClipState{x, y, w, h, on}; }

TEST(IntersectClipState, Cases) {
    // When one rectangle lies inside the other, the inner one is returned with its own flag; a
    // partial overlap or none comes back switched off. In the last case the right edge of a is
    // 0x7FFFFF00 + 0x100 = 0x80000000, too large for an int. It has to count as lying past b's
    // edge 0x7FFFFFFF, which leaves a width of 0xFF and, as a is not inside b, the flag off.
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
    // Declared before the loader, so it is destroyed after it and the attached pointer stays valid
    // for the loader's whole life.
    RecordingDisplay display;
    DisplayLoader loader;
};

TEST_F(ClipStackTest, PushRectClipsAndPopRestores) {
    ASSERT_FALSE(loader.IsClipEnabled());
    // The state saved is the display's whole 800 by 600 area with clipping off. The new rectangle
    // lies inside it, so the intersection is that rectangle with clipping on.
    loader.PushClipRect(10, 10, 100, 100);
    EXPECT_EQ(loader.GetClipState(), C(10, 10, 100, 100, true));
    loader.PopClipState();
    EXPECT_EQ(loader.GetClipState(), C(0, 0, 800, 600, false));
    EXPECT_EQ(loader.ClipDepth(), 0u);
}

TEST_F(ClipStackTest, TouchingRectLeavesAnEmptyClipThatIsOn) {
    loader.SetClipRect(0, 0, 100, 600);
    loader.EnableClip(true);
    // The rectangles only share the edge x = 100. IntersectClipState alone would answer off for
    // this, but a push has to leave clipping on, since an empty clip that is off would hold back
    // no drawing.
    loader.PushClipRect(100, 0, 50, 50);
    EXPECT_EQ(loader.GetClipState(), C(0, 0, 0, 0, true));
    loader.PopClipState();
    EXPECT_EQ(loader.GetClipState(), C(0, 0, 100, 600, true));
}

TEST_F(ClipStackTest, NestedPushesRestoreInReverseOrder) {
    loader.PushClipRect(0, 0, 400, 300);
    // Saves the state without changing it, so the two direct calls below are undone by the
    // matching pop.
    loader.PushClipState();
    loader.SetClipRect(1, 2, 3, 4);
    loader.EnableClip(false);
    // The rectangle is cut against the current one even though that clip is off.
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
    // The loader does the formatting and the result must pass on as plain text. Were it used as a
    // format again, the %s and %n in it would ask for arguments that do not exist.
    loader.DrawTextFormat(1, 2, 12, 0xFFFFFFFF, "%s", percent);
    EXPECT_EQ(display.lastText, percent);
}

// A library without the one-call shadowed line gets the two boxes: the
// shadow a pixel right and down, then the line.
TEST_F(ClipStackTest, ShadowedLineIsTwoBoxesForALibraryWithoutTheCall) {
    display.ClearLog();
    loader.DrawShadowedTextBox(10, 20, 300, 12, "Wolf", 12, 0, 0xFFFD5B14u, 0xFF000000u, 9);
    const auto boxes = display.Calls("DrawTextBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].args, (std::vector<int64_t>{11, 21, 300, 12, 12, 0, 0xFF000000u, 9}));
    EXPECT_EQ(boxes[1].args, (std::vector<int64_t>{10, 20, 300, 12, 12, 0, 0xFFFD5B14u, 9}));
    EXPECT_EQ(boxes[0].text, "Wolf");
    EXPECT_EQ(boxes[1].text, "Wolf");
    EXPECT_EQ(display.calls, (std::vector<std::string>{"DrawTextBox", "DrawTextBox"}));
    DisplayLoader empty;
    EXPECT_EQ(empty.DrawShadowedTextBox(10, 20, 300, 12, "Wolf", 12, 0, 0xFFFFFFFFu, 0xFF000000u, 9), 0);
}

// Empty boxes (the carriers of the HP bars) draw nothing and reach no library.
TEST_F(ClipStackTest, EmptyTextBoxesStayWithTheLoader) {
    display.ClearLog();
    EXPECT_EQ(loader.DrawTextBox(10, 20, 0, 0, "", 16, 0, 0xFFFFFFFFu, 0), 0);
    EXPECT_TRUE(display.calls.empty());
    loader.DrawTextBox(10, 20, 100, 16, "x", 16, 0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(display.calls, std::vector<std::string>{"DrawTextBox"});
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
        EXPECT_FALSE(loader.HasOneCallShadowedText());  // the stand-ins offer none
        loader.PushClipRect(10, 10, 100, 100);
        EXPECT_EQ(loader.GetClipState(), C(10, 10, 100, 100, true));
        loader.PopClipState();
    }
}

// The 2D library draws a shadowed line in one call: the same pixels as the
// two boxes, loaded or attached with its library, on the game's font sheets.
TEST(DisplayLoaderLoad, TheRealLibrarysShadowedLineIsTheTwoBoxes) {
    const fs::path game = yxtest::GameDir();
    ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << game;
    ASSERT_TRUE(fs::exists(game / "resbin/GBK12.bmp")) << "the content build makes the font sheets";
    const fs::path cwd = fs::current_path();
    fs::current_path(game);  // the library reads its fonts from the working folder
    // Draws the same five lines on a cleared screen and returns the screen's bytes, with each
    // shadow made either by the one call or by two boxes. The display must be initialised first.
    // An empty result means that the grab gave no image.
    auto frame = [](DisplayLoader& d, bool oneCall) {
        d.Clear(0x336699);
        // The first literal is split because a hex escape takes every hex digit that follows, so
        // the 1 and 2 would otherwise be read as part of the last escape.
        const char* names[] = {"\xCD\xE6\xBC\xD2" "12", "Wolf(\xB0\xA1)", "edge"};
        // Three places cross an edge, so cut glyphs are compared too: -140 starts left of the
        // screen, -7 above it, and the box at (900, 760) ends at 1200 and 772, beyond a 1024 by
        // 768 screen.
        const int places[][2] = {{100, 100}, {300, 140}, {-140, 200}, {900, 760}, {400, -7}};
        for (int i = 0; i < 5; ++i) {
            const char* n = names[i % 3];
            const unsigned colour = i % 2 ? 0xFFFD5B14u : 0xFFFFFFFFu;
            if (oneCall) {
                d.DrawShadowedTextBox(places[i][0], places[i][1], 300, 12, n, 12, 0, colour, 0xFF000000u, 9);
            } else {
                d.DrawTextBox(places[i][0] + 1, places[i][1] + 1, 300, 12, n, 12, 0, 0xFF000000u, 9);
                d.DrawTextBox(places[i][0], places[i][1], 300, 12, n, 12, 0, colour, 9);
            }
        }
        Image* shot = d.GrabScreenImage(0, 0, d.GetWidth(), d.GetHeight());
        std::vector<uint8_t> bytes;
        if (shot) bytes.assign(ImagePixels(shot), ImagePixels(shot) + size_t(shot->pitch) * size_t(shot->height));
        DestroyImage(&shot);
        return bytes;
    };
    // twice draws only pairs of boxes and gives the reference; loaded draws only through the one
    // call, so the two pictures come from separate paths.
    DisplayLoader loaded, twice;
    ASSERT_TRUE(loaded.Load(0, game.string())) << loaded.Error();
    ASSERT_TRUE(twice.Load(0, game.string())) << twice.Error();
    EXPECT_TRUE(loaded.HasOneCallShadowedText());
    ASSERT_EQ(loaded.InitWindowed(nullptr, 1), 0);
    ASSERT_EQ(twice.InitWindowed(nullptr, 1), 0);
    const std::vector<uint8_t> want = frame(twice, false);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(frame(loaded, true), want);
    EXPECT_EQ(frame(loaded, true), want) << "from the kept runs";
    platform::DynamicLibrary library;
    ASSERT_TRUE(library.Open((game / "Kestrix.so").string())) << library.Error();
    auto create = library.Function<CreateDisplayFunc>("CreateKestrix");
    auto destroy = library.Function<DestroyDisplayFunc>("DestroyKestrix");
    ASSERT_TRUE(create && destroy);
    IDisplay* raw = create();
    ASSERT_NE(raw, nullptr);
    DisplayLoader attached;
    // The library goes along so that the loader can find the one-call function in it. The display
    // stays the test's own, which destroys it below.
    attached.Attach(raw, &library);
    EXPECT_TRUE(attached.HasOneCallShadowedText());
    ASSERT_EQ(attached.InitWindowed(nullptr, 1), 0);
    EXPECT_EQ(frame(attached, true), want) << "attached";
    // Detaching comes before destroy, so the loader is not left with a dead display; it also drops
    // the one-call function found with the library.
    attached.Attach(nullptr);
    EXPECT_FALSE(attached.HasOneCallShadowedText());
    destroy(raw);
    fs::current_path(cwd);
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
    // A failed load makes these return null instead of a loader that is not loaded, and destroying
    // null is allowed.
    EXPECT_EQ(CreateMerlixDisplay(folder.str()), nullptr);
    EXPECT_EQ(CreateKestrixDisplay(folder.str()), nullptr);
    DestroyOsprixDisplay(nullptr);
}

TEST(DisplayLoaderLoad, FactoryMakesALoaderThatInitFailureLeavesDestroyable) {
    LoaderFolder folder;
    folder.Put("TestOsprixNoInit", "Osprix.so");
    DisplayLoader* loader = CreateOsprixDisplay(folder.str());
    ASSERT_NE(loader, nullptr);
    // Creating succeeds because the library loads and makes its display; only the window setup
    // fails. The caller still owns the loader and has to destroy it.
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
    // This line is there before InitWindowed is called, so the library's messages must reach the
    // log from the creation of the display on.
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
    // The working folder is changed just for the creation, when the library looks for its font
    // list, and put back before the assertion, so that a failure there cannot leave the process in
    // the temporary folder.
    fs::current_path(folder.dir.path());
    DisplayLoader* loader = CreateKestrixDisplay(folder.str());
    fs::current_path(cwd);
    // A missing font list is reported but not fatal: the loader is still made.
    ASSERT_NE(loader, nullptr);
    DestroyKestrixDisplay(loader);
    EXPECT_NE(Log().find("display: "), std::string::npos) << Log();
    EXPECT_NE(Log().find("fontlist.cfg"), std::string::npos) << Log();
}

}  // namespace
