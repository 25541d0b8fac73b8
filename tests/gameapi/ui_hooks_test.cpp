// The game's hook table: filled after every UI load, emptied by a reload,
// slots outside the table refused; the cursor, sound, poll and effect hooks.
#include "gameapi/ui_hook_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "gameapi/chat_lines.h"
#include "gameapi/widget_hooks.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/test_support.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_hooks.h"
#include "ui/widget/widget.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"

namespace apitest {
namespace {

// Each case starts with the game data made and the "entry" screen shown, so the hook table is
// already filled when the test body begins. A case that clears or probes the table works from that
// filled state.
class HooksTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
    }
    // Asks HasUiHook for each index below kUiHookCount in rising order, so the result can be
    // compared with kGameSlots as a whole. A slot outside that range never appears here and has to
    // be queried directly.
    std::vector<int> FilledSlots() {
        std::vector<int> out;
        for (int i = 0; i < kUiHookCount; ++i)
            if (HasUiHook(i)) out.push_back(i);
        return out;
    }
};

// Kept in rising order because both FilledSlots and the row table are compared with it position by
// position. It holds 30 of the 33 slots.
const std::vector<int> kGameSlots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

TEST_F(HooksTest, TheGameDataFillsTheTableAfterLoadingTheUi) {
    EXPECT_EQ(FilledSlots(), kGameSlots);
    int n = 0;
    const UiHookRow* rows = GameUiHookRows(&n);
    // Has to stop the test on a mismatch, since the loop below indexes both arrays by n.
    ASSERT_EQ(n, static_cast<int>(kGameSlots.size()));
    for (int i = 0; i < n; ++i) EXPECT_EQ(rows[i].slot, kGameSlots[i]);
    // 11, 12 and 15 never have a hook.
    EXPECT_FALSE(HasUiHook(11));
    EXPECT_FALSE(HasUiHook(12));
    EXPECT_FALSE(HasUiHook(15));
}

TEST_F(HooksTest, ReloadEmptiesAndRegistrationRefills) {
    // With the table empty, the slots found after RegisterUiHooks can only come from that call and
    // not from SetUp.
    ClearUiHooks();  // what every UI load does first
    EXPECT_TRUE(FilledSlots().empty());
    RegisterUiHooks();
    EXPECT_EQ(FilledSlots(), kGameSlots);
}

TEST_F(HooksTest, SlotsOutsideTheTableAreRefused) {
    // The valid range is 0 to 32, so -1 and 33 are the nearest values on either side.
    for (int slot : {-1, 33, 1000}) {
        // The hook would return 7, so the 0 expected from CallUiHook shows that it was neither
        // stored nor run.
        SetUiHook(slot, [](void*, WIDGET*) { return 7; });
        EXPECT_FALSE(HasUiHook(slot)) << slot;
        EXPECT_EQ(CallUiHook(slot, nullptr, nullptr), 0) << slot;
        EXPECT_NE(Log().find("UI hook slot " + std::to_string(slot) + " is outside 0..32"), std::string::npos);
    }
    // A refused slot must not have filled 11, 12 or 15, nor emptied a slot the game uses.
    EXPECT_EQ(FilledSlots(), kGameSlots);
}

TEST_F(HooksTest, SoundCuesPlayTheirNumberAndCueZeroIsSilent) {
    struct Case {
        int32_t number, kind;
        // Only the sign of the number decides: 0 and -3 stay silent, while 7 and 12 play although
        // their kinds differ.
        bool plays;
    } cases[] = {{0, 0, false}, {-3, 1, false}, {7, 0, true}, {12, 3, true}};
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison below sees only the sounds of this call.
        services.sounds.clear();
        UiSoundRecord r;
        r.soundId = c.number;
        r.soundIndex = c.kind;
        CallUiHook(kHookSound, &r, nullptr);
        EXPECT_EQ(services.sounds, c.plays ? std::vector<int>{c.number} : std::vector<int>{}) << c.number;
    }
}

TEST_F(HooksTest, TheCursorNameIsTheGameDatasCutToFifteenBytes) {
    UiCursorNameRecord r;
    // Leaves no zero byte in the buffer, so the string comparison depends on the hook writing its
    // own terminator.
    std::memset(r.name, 'x', sizeof r.name);
    CallUiHook(kHookWorldCursor, &r, nullptr);
    EXPECT_STREQ(r.name, data->cursorName());
}

TEST_F(HooksTest, EffectsAreKeptByWidgetId) {
    EffectMgr* effects = EffectMgr::Instance();
    ASSERT_NE(effects, nullptr);
    WIDGET* glow = FindUiWidget("UI.entry.glow");
    ASSERT_NE(glow, nullptr);
    const int key = WidgetEffectKey(glow);
    ASSERT_NE(key, 0);
    // Shown with its screen: the effect entry went to the effect manager.
    glow->Show(false);
    // A widget without effects gives a null list, not an empty one.
    EXPECT_EQ(effects->GetUiEffects(key), nullptr);
    glow->Show(true);
    const auto* list = effects->GetUiEffects(key);
    ASSERT_NE(list, nullptr);
    // The widget has been shown twice by now, once with its screen and once here, yet it must own
    // a single entry.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].offsetX, 3);
    EXPECT_EQ((*list)[0].offsetY, 4);
    EXPECT_EQ((*list)[0].delay, 300);
    // Another widget's key holds nothing; hiding clears only this widget's.
    WIDGET* edit = FindUiWidget("UI.entry.btnpanel.account");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(effects->GetUiEffects(WidgetEffectKey(edit)), nullptr);
    EXPECT_EQ(CallUiHook(kHookAfterDraw, nullptr, glow), 1);
    glow->Show(false);
    EXPECT_EQ(effects->GetUiEffects(key), nullptr);
}

TEST_F(HooksTest, ThePollShowsAWidgetWhileTheZonePictureIs) {
    WIDGET* glow = FindUiWidget("UI.entry.glow");
    ASSERT_NE(glow, nullptr);
    // Static, so the lambda below can read it without a capture while the test changes it between
    // calls.
    static bool picture = false;
    SetZoneImageCheck([] { return picture; });
    UiQueryRecord q;
    q.querytype = 0;
    // Both fields start non-zero, so the zeros checked after the call must have been written by
    // the hook.
    q.changed = 1;
    q.value = 9;
    CallUiHook(kHookQueryRefresh, &q, glow);
    EXPECT_EQ(q.changed, 0);
    EXPECT_EQ(q.value, 0);
    EXPECT_FALSE(glow->HasVisibleStyle());
    picture = true;
    CallUiHook(kHookQueryRefresh, &q, glow);
    EXPECT_TRUE(glow->HasVisibleStyle());
    // Other query types are left alone.
    UiQueryRecord other;
    other.querytype = 3;
    other.changed = 1;
    // With the picture gone, a query of type 0 would hide the widget; type 3 must leave both the
    // style and the changed field as they were.
    picture = false;
    CallUiHook(kHookQueryRefresh, &other, glow);
    EXPECT_EQ(other.changed, 1);
    EXPECT_TRUE(glow->HasVisibleStyle());
    // Takes this test's check out again so that later cases do not run with it.
    SetZoneImageCheck(nullptr);
}

TEST_F(HooksTest, TheHitValueIsMinusOneOutsideAnOpenNpcDialogue) {
    UiPixelQueryRecord r;
    r.ids.dragtype = 112;
    EXPECT_EQ(CallUiHook(kHookPixelColor, &r, nullptr), -1);
    data->npcInteract().state = 1;
    // State 1 alone is not enough: the id must also lead to an actor, so the answer stays -1.
    data->npcInteract().npcId = 404;  // no such actor
    EXPECT_EQ(CallUiHook(kHookPixelColor, &r, nullptr), -1);
    r.ids.dragtype = 5;
    EXPECT_EQ(CallUiHook(kHookPixelColor, &r, nullptr), -1);
}

// Pick modes a case switches on.
class Modes : public CursorModes {
public:
    // The overrides read plain fields, so a test can switch a mode between two hook calls without
    // registering the object again.
    bool RepairPick() override { return repair; }
    bool ItemOnItemPending() override { return itemOnItem; }
    bool MallPreview() override { return preview; }
    bool repair = false, itemOnItem = false, preview = false;
};

TEST_F(HooksTest, TheGameDrawsTheCursorOnlyInAPickMode) {
    Modes modes;
    SetCursorModes(&modes);
    UiFlagRecord r;
    // Starts opposite to the expected result, so the 0 proves the hook writes the field even when
    // no mode is on.
    r.drawn = 1;
    CallUiHook(kHookDrawCursor, &r, nullptr);
    EXPECT_EQ(r.drawn, 0);
    modes.repair = true;
    modes.itemOnItem = true;
    CallUiHook(kHookDrawCursor, &r, nullptr);
    EXPECT_EQ(r.drawn, 1);
    modes.repair = false;
    modes.itemOnItem = false;
    modes.preview = true;
    r.drawn = 0;
    CallUiHook(kHookDrawCursor, &r, nullptr);
    EXPECT_EQ(r.drawn, 1);
    // The registered pointer refers to a local object, so it must be removed before that object
    // goes out of scope.
    SetCursorModes(nullptr);
}

TEST(CursorPictures, TheSixPickModeCursorsAreInTheGameFolder) {
    // Built by the content step; a missing one fails, never skips.
    for (const char* path : {kRepairCursor, kBeatAwayCursor, kPreviewCursor, kMagicCardCursor, kAvatarItemCursor,
                             kUseOtherItemCursor}) {
        // The constants may hold backslashes, which are ordinary name characters on some systems,
        // so the copy is switched to forward slashes before it is joined to the folder.
        std::string rel = path;
        for (char& c : rel)
            if (c == '\\') c = '/';
        const auto file = yxtest::GameDir() / rel;
        EXPECT_TRUE(std::filesystem::exists(file)) << "demo content missing: " << file;
        // The expectation above does not stop the loop, and file_size throws for a missing file.
        // Checking again lets the remaining paths be reported too.
        if (std::filesystem::exists(file)) {
            EXPECT_GT(std::filesystem::file_size(file), 64u) << file;
        }
    }
}

}  // namespace
}  // namespace apitest
