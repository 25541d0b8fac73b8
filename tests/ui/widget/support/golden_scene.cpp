/*
 * Runs widget scenes on the real display library. SetUp loads it from the game folder, LoadScene
 * wraps widget text into a screen and shows it, and DrawAndCompare draws one frame and checks a
 * rectangle of it. TearDown has to undo the process-wide settings, the working folder among them.
 */
#include "tests/ui/widget/support/golden_scene.h"

#include <gtest/gtest.h>

#include "gfx/bitmap.h"
#include "tests/ui/widget/support/golden_compare.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"
#include "ui/widget/ui_picture.h"

namespace uitest {

namespace fs = std::filesystem;

void GoldenSceneTest::SetUp() {
    UiTest::SetUp();
    fs::path game = YX_TEST_GAME_DIR;
    ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
    ASSERT_TRUE(fs::exists(game / "devconfig.txt")) << "the game folder has no content";
    // The library reads its font settings from the working folder.
    saved_ = fs::current_path();
    fs::current_path(game);
    ASSERT_TRUE(loader_.Load(0, game.string())) << loader_.Error();
    ASSERT_EQ(0, loader_.InitWindowed(nullptr, 0));
}

void GoldenSceneTest::TearDown() {
    // The widgets go first, while the display they were loaded with is still set for pictures.
    DestroyUi();
    SetPictureDisplay(nullptr);
    fs::current_path(saved_);
    UiTest::TearDown();
}

bool GoldenSceneTest::LoadScene(const std::string& children) {
    std::string entry = WriteScript("root.lua", "UI = { children = { main = { type = 'SCREEN', "
                                                "rect = {0, 0, 800, 600}, children = {" + children + "} } } }");
    std::string uires =
        WriteScript("uires.lua", "UI_CONFIG_FILE = ''\nUI_ROOT_FILE = '" + entry + "'\nUI_ROOT_NAME = 'UI'\n");
    if (!LoadUi(uires.c_str(), 800, 600, &host_, &loader_)) return false;
    OnSceneLoaded();
    ShowUiCursor(false);
    ShowScreen("main");
    return Root()->GetCurrentScreen() != nullptr;
}

void GoldenSceneTest::DrawAndCompare(const std::string& name, int x, int y, int w, int h) {
    loader_.Clear(0x00102030);
    DrawUi(&loader_);
    // A depth other than 0 would mean that a widget set a clip area without removing it, which
    // would cut later drawing.
    EXPECT_EQ(0u, loader_.ClipDepth());
    Image* grab = loader_.GrabScreenImage(x, y, w, h);
    ExpectGolden(YX_TEST_GOLDEN_DIR, name, grab);
    // The grab belongs to this function and is freed even after a mismatch, since ExpectGolden
    // returns normally.
    DestroyImage(&grab);
}

}  // namespace uitest
