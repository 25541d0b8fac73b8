// The battlefield's revive countdown by Kestrix.so over a map-coloured
// ground, compared pixel for pixel with golden pictures (YX_UPDATE_GOLDEN=1
// rewrites them): the first frame's 30 at the 1024 screen's place and the
// last second's 0 at the wide screen's.
#include <gtest/gtest.h>

#include "features/social/battlefield.h"
#include "tests/features/golden/kestrix_case.h"

namespace battle_golden {

class BattleGolden : public goldentest::KestrixCase {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartDisplay({}, false)); }
};

TEST_F(BattleGolden, ReviveCountdownOverTheMap) {
    loader_.Clear(0x00405030);
    Battlefield::DrawReviveLine(loader_, 0, 30000);
    Golden("battle_revive_30", 480, 90, 170, 30);
    loader_.Clear(0x00405030);
    Battlefield::DrawReviveLine(loader_, 1, 999);
    Golden("battle_revive_0_wide", 620, 90, 170, 30);
}

}  // namespace battle_golden
