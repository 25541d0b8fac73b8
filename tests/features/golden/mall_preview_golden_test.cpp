// The mall's try-on box (custom-draw kind 41) drawn by Kestrix.so through
// the display loader, compared pixel for pixel with golden pictures
// (YX_UPDATE_GOLDEN=1 rewrites them): a sword on the copy of the player's
// character, and the sword's picture for a character who may not wear it.
#include <gtest/gtest.h>

#include "gfx/avatar_sprite.h"
#include "gfx/frame_clock.h"
#include "tests/features/golden/kestrix_case.h"
#include "world/actor/player_actor.h"
#include "world/item/item.h"
#include "tests/features/mall/mall_fixture.h"

namespace mall_golden {

class MallPreviewGolden : public malltest::MallTest, protected goldentest::KestrixDisplay {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MallTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartDisplay({}, false));
    }
    void TearDown() override {
        preview->ReleaseRackPreview();
        StopDisplay();
        MallTest::TearDown();
    }
    // The pictures load a frame's budget at a time, as in the client.
    static void Load(AvatarSprite* s) {
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 50 && !s->LoadParts(); ++i) GetLoadBudget().Reset(10);
        ASSERT_TRUE(s->LoadParts());
    }
    // The box as the mall window's widget draws it, on a plain ground.
    void DrawBox() {
        loader_.Clear(0x00203040);
        loader_.FillRect(10, 10, 180, 220, 0xFF182030);
        hub.DrawFeatureWidget(mall::kPreviewWidgetKind, Rect{10, 10, 180, 220}, 0xFFFFFFFF);
    }
};

TEST_F(MallPreviewGolden, ASwordOnTheCharacterAndAGoodsPicture) {
    me->SetGender(1);  // the demo draws the sword's look for men only
    Run("RackPreview() RackPreviewItem(1001)");
    ASSERT_FALSE(preview->showPicture()) << "the sword is worn by the copy";
    ASSERT_NE(preview->previewActor(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Load(preview->previewActor()->GetSprite()));
    DrawBox();
    Golden("mall_preview_sword", 0, 0, 200, 240);
    // A profession past the table wears nothing: the sword shows its picture.
    me->SetProfession(11);
    Run("RackPreviewItem(1001)");
    ASSERT_TRUE(preview->showPicture());
    ASSERT_NO_FATAL_FAILURE(Load(const_cast<CItem*>(preview->previewItem())->GetPictureImage()));
    DrawBox();
    Golden("mall_preview_picture", 0, 0, 200, 240);
}

}  // namespace mall_golden
