// The UI picture cache: shared pictures, surfaces given back when idle, the
// animated cursors and the dump of what the interface loaded.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/widget/ui_picture.h"

namespace uitest {
namespace {

// Runs the picture cache over a recording display, with no UI root or scripts. Handles with the
// same name lead to one shared picture, drawing a handle marks that picture as used, and
// PictureFrameTick ages the others until their surfaces go back. The tests follow this through
// three views: the surfaces alive in the display, its call log and the picture list. SetUp hands
// the display and key table to the picture code, so it has to run before a handle is made.
class UiPictureTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        SetPictureDisplay(&display_);
        SetUiKeyState(&keys_);
    }
    // Both pointers lead to members of this fixture, so they are cleared before it is destroyed.
    // Handles local to a test are already gone by then and could still use the display.
    void TearDown() override {
        SetPictureDisplay(nullptr);
        SetUiKeyState(nullptr);
        LoggedTest::TearDown();
    }
    // Counts list entries with the name, skipping empty slots. One means shared, zero means the
    // last handle has gone.
    int Slots(const std::string& name) {
        int n = 0;
        for (UiPicture* p : GetPictureList())
            if (p && p->GetName() == name) ++n;
        return n;
    }
    RecordingDisplay display_;
    FakeKeys keys_;
};

TEST_F(UiPictureTest, HandlesOfOneNameShareOnePicture) {
    std::string path = MakeSpriteSetFile((dir_ / "p.gsa").string(), 16, 16, 32, 16, 1, 0xFF102030);
    auto a = PicturePtr::Adopt(new PictureHandle(path, 0));
    auto b = PicturePtr::Adopt(new PictureHandle(path, PictureHandle::kLoadNow));
    EXPECT_EQ(a->GetPictureObject(), b->GetPictureObject());
    EXPECT_EQ(1, Slots(path));
    EXPECT_EQ(2u, display_.surfaces.size());  // two cells, made once
    EXPECT_EQ(32, a->GetWidth());
    // x = 20 lies in the second 16-pixel cell, so the lookup has to pick the right cell; x = 32
    // below is one past the right edge and reads as 0.
    EXPECT_EQ(0xFF102030u, a->GetPixel(20, 5, 0));
    EXPECT_TRUE(a->HitTestPixel(31, 15, 0));
    EXPECT_EQ(0u, a->GetPixel(32, 5, 0));
    a.Reset();
    EXPECT_EQ(1, Slots(path));
    b.Reset();
    EXPECT_EQ(0, Slots(path));
    EXPECT_TRUE(display_.surfaces.empty());
}

// With 8 x 8 cells the busy picture needs 2 x 2 = 4 surfaces and the idle one 2 x 1 = 2, six in
// all.
TEST_F(UiPictureTest, IdlePicturesGiveBackOneSurfacePerFrame) {
    std::string busy = MakeSpriteSetFile((dir_ / "busy.gsa").string(), 8, 8, 16, 16, 1, 0xFFFFFFFF);
    std::string idle = MakeSpriteSetFile((dir_ / "idle.gsa").string(), 8, 8, 16, 8, 1, 0xFFFFFFFF);
    auto b = PicturePtr::Adopt(new PictureHandle(busy, PictureHandle::kLoadNow));
    auto i = PicturePtr::Adopt(new PictureHandle(idle, PictureHandle::kLoadNow));
    ASSERT_EQ(6u, display_.surfaces.size());
    display_.ClearLog();
    // Only the busy picture is drawn, so only the idle one ages. Its 100 ticks here release
    // nothing; tick 101 gives back one surface and tick 102 the other.
    for (int f = 0; f < 100; ++f) {
        b->DrawPicture(0, 0, 0, 0, 0xFFFFFFFF);
        PictureFrameTick();
    }
    EXPECT_TRUE(display_.Calls("ReleaseSurface").empty());  // 100 idle frames: nothing yet
    b->DrawPicture(0, 0, 0, 0, 0xFFFFFFFF);
    PictureFrameTick();
    EXPECT_EQ(1u, display_.Calls("ReleaseSurface").size());
    b->DrawPicture(0, 0, 0, 0, 0xFFFFFFFF);
    PictureFrameTick();
    EXPECT_EQ(2u, display_.Calls("ReleaseSurface").size());
    EXPECT_FALSE(i->GetPictureObject()->IsLoaded());  // last surface gone: set freed
    EXPECT_EQ(4u, display_.surfaces.size());          // the busy one keeps all of its
    // Using it again reloads what is missing.
    i->DrawPicture(0, 0, 0, 0, 0xFFFFFFFF);
    EXPECT_EQ(6u, display_.surfaces.size());
}

TEST_F(UiPictureTest, MissingFilesDrawNothingAndTryAgain) {
    auto p = PicturePtr::Adopt(new PictureHandle((dir_ / "none.gsa").string(), PictureHandle::kLoadNow));
    EXPECT_EQ(0, p->GetWidth());
    EXPECT_EQ(0, p->GetFrameCount());
    display_.ClearLog();
    p->DrawPicture(0, 0, 0, 0, 0xFFFFFFFF);
    EXPECT_TRUE(display_.Calls("DrawSurface").empty());
    MakeSpriteSetFile((dir_ / "none.gsa").string(), 4, 4, 4, 4, 1, 0xFF000000);
    // The earlier failure is not remembered: the same handle finds the file once it exists.
    EXPECT_EQ(4, p->GetWidth());
}

TEST_F(UiPictureTest, CursorFramesFollowTheButtons) {
    std::string path = MakeSpriteSetFile((dir_ / "cursor.gsa").string(), 4, 4, 4, 4, 8, 0xFFFFFFFF);
    auto c = RefPtr<AnimatedPicture>::Adopt(new AnimatedPicture("Normal", path));
    // These two starts split the eight frames: 0-3 with no button, 4-5 for the left, 6-7 for the
    // right.
    c->holdFrame_ = 4;
    c->rightFrame_ = 6;
    // Each range fills the same 0.8 s cycle, so four frames last 0.2 s each and two last 0.4 s. At
    // 0.61 s the idle range shows frame 3, at 0.81 s it is back at 0, and the left range at 0.41 s
    // shows 5. With both buttons down the left one wins.
    struct Case {
        bool left, right;
        float elapsed;
        int frame;
    } cases[] = {
        {false, false, 0.0f, 0}, {false, false, 0.21f, 1}, {false, false, 0.61f, 3}, {false, false, 0.81f, 0},
        {true, false, 0.0f, 4},  {true, false, 0.41f, 5},  {true, false, 0.81f, 4},  {false, true, 0.0f, 6},
        {false, true, 0.41f, 7}, {true, true, 0.41f, 5},
    };
    for (const auto& k : cases) {
        c->elapsed_ = k.elapsed;
        EXPECT_EQ(k.frame, c->CurrentFrame(k.left, k.right)) << k.left << k.right << k.elapsed;
    }
    // Drawn at the mouse less the hot spot, with the buttons from the key table.
    c->hotspotX_ = 2;
    c->hotspotY_ = 1;
    c->elapsed_ = 0;
    SetUiMousePosition(50, 60);
    keys_.held = {2};  // right button
    display_.ClearLog();
    c->DrawAtMouse();
    auto draws = display_.Calls("DrawSurface");
    ASSERT_EQ(1u, draws.size());
    // Mouse 50, 60 less hot spot 2, 1 gives 48, 59.
    EXPECT_EQ(48, draws[0].args[0]);
    EXPECT_EQ(59, draws[0].args[1]);
    const auto& surfaces = c->GetPictureObject()->GetSurfaces();
    // Each 4 x 4 frame is a single cell, so the surface index equals the frame number; 6 is the
    // first right-button frame.
    EXPECT_EQ(surfaces[6], draws[0].args[2]);
}

TEST_F(UiPictureTest, DumpListsEveryPictureAndDeletesOnlyFilesInsideTheFolder) {
    namespace fs = std::filesystem;
    fs::path copies = dir_ / "copies";
    fs::create_directories(copies / "res" / "uires");
    yxtest::WriteFile(copies / "a.gsa", "x");
    yxtest::WriteFile(copies / "res" / "uires" / "a.gsa", "x");
    yxtest::WriteFile(copies / "res" / "uires" / "B.gsa", "x");
    yxtest::WriteFile(dir_ / "outside.gsa", "keep me");
    struct Case {
        std::string name;
        bool deleted;
        fs::path file;  // what a deleted name removed
    };
    // A name is deleted only if it leads to a file inside the folder. The last three all lead to
    // outside.gsa, by climbing out or by a full path, and are listed as not found although that
    // file exists.
    const Case cases[] = {
        {"a.gsa", true, copies / "a.gsa"},
        {"res/uires/a.gsa", true, copies / "res" / "uires" / "a.gsa"},
        {"res\\uires\\b.gsa", true, copies / "res" / "uires" / "B.gsa"},  // any case, either separator
        {"c.gsa", false, {}},
        {"../outside.gsa", false, {}},
        {"res/../../outside.gsa", false, {}},
        {(dir_ / "outside.gsa").string(), false, {}},
    };
    std::vector<PicturePtr> held;
    // The dump walks the pictures in use, so the handles have to stay alive until it has run.
    for (const Case& c : cases) held.push_back(PicturePtr::Adopt(new PictureHandle(c.name, 0)));
    DumpPictures(copies.string().c_str());
    std::string list = yxtest::ReadFile(copies / "dump.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The leading colon keeps "a.gsa" from matching the end of "res/uires/a.gsa", and the line
        // end right after the name tells a deleted file from one marked not found.
        const std::string line = ":" + c.name + (c.deleted ? "\n" : "-------------not found!\n");
        EXPECT_NE(std::string::npos, list.find(line)) << list;
        if (c.deleted) {
            EXPECT_FALSE(fs::exists(c.file));
        }
    }
    EXPECT_EQ("keep me", yxtest::ReadFile(dir_ / "outside.gsa"));
    // A folder that cannot be opened does nothing.
    DumpPictures((dir_ / "nofolder").string().c_str());
    // The dump does not create a missing folder to write its list into.
    EXPECT_FALSE(fs::exists(dir_ / "nofolder"));
    DumpPictures("");
}

}  // namespace
}  // namespace uitest
