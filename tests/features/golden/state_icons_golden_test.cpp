// The state bar of twenty icons (two rows shown, with their frames) and the
// target's special states, drawn by Kestrix.so in process from the bar's
// visible icons and the target list, compared pixel for pixel with a golden
// picture (YX_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <filesystem>

#include "gameapi/rows/state_icon_draw.h"
#include "gameapi/slots/slot_draw.h"
#include "gfx/avatar_sprite.h"
#include "gfx/frame_clock.h"
#include "gfx/sprite_image.h"
#include "tests/features/golden/kestrix_case.h"
#include "world/effect/effect_mgr.h"
#include "world/player/state_icons.h"

namespace state_icons_golden {

class StateIconGolden : public goldentest::KestrixCase {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDisplay({"res/effect/goodexceptbox.gsa"}));
    }
    void Set(int index, int kind, int level) {
        RPGStateSlot* s = table_.GetSlot(index);
        s->kind = kind;
        s->level = level;
        s->duration = 600000;
    }
    void DrawIcon(AvatarSprite* sprite, const Rect& r, int kind) {
        ASSERT_NE(sprite, nullptr);
        for (int i = 0; i < 50 && !sprite->LoadParts(); ++i) GetLoadBudget().Reset(10);
        DrawStateFrame(kind, r.x, r.y);
        DrawSpriteBlinking(sprite, r, false, 0);
    }

    CRPGStateTable table_;
};

TEST_F(StateIconGolden, TwentyIconBarAndTheTargetStates) {
    // A debuff, an enhancement, a buff with their own icons, and seventeen
    // buffs without a record (the default icon).
    Set(6, stateicons::kDebuff, 1);
    Set(7, stateicons::kEnhance, 1);
    Set(5, stateicons::kBuff, 2);
    for (int i = 0; i < 17; ++i) Set(100 + i, stateicons::kBuff, 1);
    StateIconBar bar;
    bar.Update(table_, 0);
    ASSERT_EQ(bar.iconCount(), 20);
    SpecialStateIcons target;
    CRPGStateTable other;
    for (int index : {8, 9}) {
        RPGStateSlot* s = other.GetSlot(index);
        s->kind = index == 8 ? stateicons::kOwnSpecial3 : stateicons::kOwnSpecial4;
        s->level = 2;
        s->duration = 600000;
    }
    target.UpdateTarget(other, 2);
    ASSERT_EQ(target.target().used(), 2);

    // Scrolled down a row: icons 8..19 show, the enhancement and the debuff
    // (with their frames) last.
    bar.ScrollDown();
    bar.Update(table_, 0);
    ASSERT_EQ(bar.firstRow(), 1);
    loader_.Clear(0x00203040);
    for (int i = 0; i < 16; ++i) {
        const StateIcon* icon = bar.GetVisibleIcon(i);
        if (i >= 12) {
            EXPECT_EQ(icon, nullptr) << i;
            continue;
        }
        ASSERT_NE(icon, nullptr) << i;
        DrawIcon(icon->sprite.get(), Rect{12 + (i % 8) * 38, 12 + (i / 8) * 38, 32, 32}, icon->kind);
    }
    for (int i = 0; i < target.target().used(); ++i)
        DrawIcon(target.target().GetSprite(i), Rect{12 + i * 38, 92, 32, 32}, -1);
    Golden("state_icons", 0, 0, 320, 132);
}

}  // namespace state_icons_golden
