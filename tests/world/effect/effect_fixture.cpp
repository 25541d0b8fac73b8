/*
 * Writes small sprite files for the tests and hooks the fixture's clock and actor table into the
 * effect code. SetUp installs the hooks after the base set-up. TearDown takes them back before the
 * base tear-down.
 */
#include "tests/world/effect/effect_fixture.h"

#include <filesystem>

#include "gfx/sprite_set.h"

namespace effecttest {

void WriteSprite(const std::string& path, int w, int h, int frames, uint32_t argb) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SpriteSetPtr set = CreateSpriteSet(w, h, w, h, frames);
    ASSERT_NE(set, nullptr);
    for (int f = 0; f < frames; ++f) {
        ImagePtr piece = MakeImage(w, h, kImage8888);
        // Frame 2, for example, gets 0x00202020 ORed into column 0. White has those bits set
        // already, so its frames come out equal.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Pixel32(piece.get(), x, y) = x == 0 ? (argb | 0x00101010u * uint32_t(f)) : argb;
        set->pieces[size_t(set->PieceIndex(f, 0, 0))] = std::move(piece);
    }
    ASSERT_EQ(1, SaveSpriteSetFile(path, set.get())) << path;
}

void EffectTest::SetUp() {
    WorldTest::SetUp();
    SetFrameClock(&clock);
    SetEffectActors(&actors);
    View(0, 0, 800, 600);
}

void EffectTest::TearDown() {
    // The hooks point at members of this fixture and must not outlive it.
    SetEffectActors(nullptr);
    SetEffectCallbacks({});
    SetFrameClock(nullptr);
    GetScene().drawList.clear();
    WorldTest::TearDown();
}

}  // namespace effecttest
