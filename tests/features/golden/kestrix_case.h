#pragma once
// A drawing case on Kestrix.so loaded through the display loader from the
// built game folder (the case runs there, as the client does), with avatar
// parts and effects on it; pictures are compared pixel for pixel with
// golden ones (YX_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>

#include "app/display_loader.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/frame_clock.h"
#include "tests/ui/widget/support/golden_compare.h"
#include "world/actor/avatar_res_list.h"
#include "world/effect/effect_mgr.h"

namespace goldentest {

namespace fs = std::filesystem;

inline bool ListedAvatar(int32_t id) { return IsAvatarResListed(id); }

// The display part, for a case whose fixture is another one (it stops the
// display in its own TearDown, before that fixture's).
class KestrixDisplay {
protected:
    // Loads the display; `needed` are files of the game folder the case
    // draws (a missing one fails the case: the content build must make it).
    // Call it through ASSERT_NO_FATAL_FAILURE.
    void StartDisplay(std::initializer_list<const char*> needed = {}, bool withEffects = true) {
        const fs::path game = YX_TEST_GAME_DIR;
        ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
        for (const char* file : needed) ASSERT_TRUE(fs::exists(game / file)) << file << " is not built into " << game;
        saved_ = fs::current_path();
        fs::current_path(game);
        ASSERT_TRUE(loader_.Load(0, game.string())) << loader_.Error();
        ASSERT_EQ(0, loader_.InitWindowed(nullptr, 0));
        SetAvatarResListedCheck(&ListedAvatar);
        SetAvatarPartContext(&images_, &loader_);
        if (withEffects) effects_ = std::make_unique<EffectMgr>(&loader_);
    }
    void StopDisplay() {
        effects_.reset();
        SetAvatarPartContext(nullptr, nullptr);
        SetAvatarResListedCheck(nullptr);
        GetLoadBudget() = LoadBudget{};
        if (!saved_.empty()) fs::current_path(saved_);
        saved_.clear();
    }
    void Golden(const char* name, int x, int y, int w, int h) {
        Image* grab = loader_.GrabScreenImage(x, y, w, h);
        uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, name, grab, fs::path(YX_TEST_GAME_DIR).parent_path());
        DestroyImage(&grab);
    }

    fs::path saved_;
    DisplayLoader loader_;
    AvatarLoader images_{false};
    std::unique_ptr<EffectMgr> effects_;
};

class KestrixCase : public ::testing::Test, protected KestrixDisplay {
protected:
    void TearDown() override { StopDisplay(); }
};

}  // namespace goldentest
