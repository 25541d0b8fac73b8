#pragma once
// A fixture for golden pictures of whole widget scenes.
#include <filesystem>
#include <string>

#include "app/display_loader.h"
#include "tests/ui/widget/support/ui_fixture.h"

namespace uitest {

// Scenes drawn by Kestrix.so from the built game folder (YX_TEST_GAME_DIR)
// through the program's display loader and compared with the pictures in
// YX_TEST_GOLDEN_DIR. A missing library or game content fails the test.
class GoldenSceneTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads a SCREEN "main" (800 x 600) with the given children table body and
    // shows it without the cursor.
    bool LoadScene(const std::string& children);
    // Runs after the scene's scripts load, before the screen shows.
    virtual void OnSceneLoaded() {}
    // Clears the screen, draws the UI and compares the grab of the rectangle.
    void DrawAndCompare(const std::string& name, int x, int y, int w, int h);

    std::filesystem::path saved_;
    DisplayLoader loader_;
};

}  // namespace uitest
