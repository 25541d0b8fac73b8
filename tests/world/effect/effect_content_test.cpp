// The demo game folder holds every picture the effect manager and the HUD
// load, with the frames their drawing expects.
#include <cstdio>
#include <filesystem>

#include "gfx/sprite_set.h"
#include "tests/support/test_support.h"
#include "tests/world/effect/effect_fixture.h"

namespace effecttest {
namespace {

// Gives -1 for a file that isn't there, 0 for one that is there but doesn't load, and the frame
// count otherwise, so a missing picture and an unreadable one look different in a failure.
int Frames(const std::string& rel) {
    const std::filesystem::path p = yxtest::GameDir() / rel;
    if (!std::filesystem::exists(p)) return -1;
    SpriteSetPtr set = LoadSpriteSet(p.string());
    return set ? set->frameCount : 0;
}

TEST(EffectContent, HudAndEffectPictures) {
    const std::pair<const char*, int> rows[] = {
        {"res/effect/num1.gsa", 10}, {"res/effect/num2.gsa", 10}, {"res/effect/num3.gsa", 10},
        {"res/exp/exp.gsa", 1},      {"res/effect/miss.gsa", 4},  {"res/effect/circle.gsa", 1},
        {"res/effect/fanwei.gsa", 2}, {"res/effect/gold.gsa", 1}, {"res/effect/silver.gsa", 1},
        {"res/effect/copper.gsa", 1}, {"res/effect/bowlder.gsa", 1}, {"res/endurance/endurancebk.gsa", 1},
        {"res/biaoqing/01.gsa", 2},  {"res/biaoqing/10.gsa", 2},
    };
    // The path is streamed into the message because the frame numbers alone don't tell which row
    // failed.
    for (auto [path, frames] : rows) EXPECT_EQ(Frames(path), frames) << path;
    char path[64];
    // Both ends are included, so this asks for eleven pictures, endurance00 to endurance10.
    for (int i = 0; i <= 10; ++i) {
        std::snprintf(path, sizeof path, "res/endurance/endurance%02d.gsa", i);
        EXPECT_EQ(Frames(path), 2) << path;  // low and very low
    }
    for (const char* style : {"red", "huang", "blur", "guaiwu", "dragon", "phoenix", "mushroom", "duck", "horse", "cat",
                              "ccat", "gman", "cai", "nian", "zhang", "zhao", "zhu"})
        for (const char* piece : {"left", "middle", "right", "zhiyin"}) {
            // 17 styles with 4 pieces make 68 files. The longest path, with mushroom_zhiyin, has
            // 31 characters and fits the 64 bytes.
            std::snprintf(path, sizeof path, "res/npcicon/%s_%s.gsa", style, piece);
            EXPECT_EQ(Frames(path), 1) << path;
        }
}

TEST(EffectContent, EveryWeatherKindHasItsParticles) {
    // The sprite numbers of the map and special weather kinds and the demo table.
    const int numbers[] = {3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                           28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 53, 54, 55, 56};
    char path[64];
    for (int n : numbers) {
        // The precision pads with zeros to four digits: 3 becomes DH_TY_0003_01_01.gsa.
        std::snprintf(path, sizeof path, "res/weather/DH_TY_%.4d_01_01.gsa", n);
        // Only a lower bound: the -1 and 0 of Frames fail, while a particle with several frames
        // passes.
        EXPECT_GE(Frames(path), 1) << path;
    }
    EXPECT_TRUE(std::filesystem::exists(yxtest::GameDir() / "res/weather/svreffect.cfg"));
    EXPECT_TRUE(std::filesystem::exists(yxtest::GameDir() / "resbin/ov_symbol.bin"));
}

}  // namespace
}  // namespace effecttest
