// The property lock's script functions as the lock's dialogs call them:
// password widgets are read and wiped, pairs that differ are refused, and
// the lock's state reaches the script in its tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/byte_reader.h"
#include "gameapi/game_api.h"
#include "gameapi/secu_lock_api.h"
#include "net/net_client.h"
#include "net/requests/request_writer.h"
#include "net/secu_lock.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/script/script_host.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"
#include "world/game_data.h"

namespace apitest {
namespace {

// Drives the lock's script functions against two real text widgets of the entry screen and checks
// the bytes of the requests they build. A test types into the widgets, runs a script line, then
// reads the request, the widgets or the script's globals. Lock state, the world callbacks and the
// request observer live outside the fixture, so SetUp starts from a cleared lock and TearDown puts
// all three back before the base fixture goes down.
class SecuLockApiTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ClearSecuLockState();
        // Copies the first 64 bytes while the password is still in the record; reading the shared
        // buffer after the call would show only zeros.
        SetRequestObserver([this](int, const uint8_t* record) { sent_.assign(record, record + 64); });
        ShowScreen("entry");
        pwd = FindUiWidget("UI.entry.btnpanel.pwdedit");
        acc = FindUiWidget("UI.entry.btnpanel.account");
        ASSERT_NE(pwd, nullptr);
        ASSERT_NE(acc, nullptr);
    }
    void TearDown() override {
        // The observer captures this fixture, so it must be gone before the fixture is destroyed.
        SetRequestObserver(nullptr);
        SetSecuLockWorld(SecuLockWorld());
        ClearSecuLockState();
        GameApiTest::TearDown();
    }
    static void Type(WIDGET* w, const char* text) { w->SetProperty(PropValue(400, 0, 0, text)); }
    // Reads back property 400, the one Type sets; the null text is replaced by GetProperty's
    // answer.
    static std::string Text(WIDGET* w) {
        PropValue v(400, 0, 0, nullptr);
        w->GetProperty(v);
        return v.text;
    }
    // The live request buffer, for requests without a password; it shows the latest state, not a
    // snapshot.
    const uint8_t* Req() { return GetRequestBuffer(); }
    // A record that held a password, as it left (the buffer is wiped after).
    const uint8_t* Sent() { return sent_.data(); }

    // Starts as 64 zeros so that Sent() can be indexed; a test empties it to prove that no request
    // left, and must not index it until the next one does.
    std::vector<uint8_t> sent_ = std::vector<uint8_t>(64, 0);

    WIDGET* pwd = nullptr;
    WIDGET* acc = nullptr;
};

TEST_F(SecuLockApiTest, TheNamesAreBoundInOrder) {
    int count = 0;
    const GameApiEntry* t = SecuLockApiTable(&count);
    ASSERT_EQ(count, 29);
    EXPECT_STREQ(t[0].name, "SetSecuLock");
    EXPECT_STREQ(t[28].name, "LockItemOnTime");
    for (int i = 0; i < count; ++i) EXPECT_TRUE(data->scriptHost()->IsGlobalFunction(t[i].name)) << t[i].name;
    EXPECT_TRUE(data->scriptHost()->IsGlobalFunction("FilterUIKeyOper"));
}

TEST_F(SecuLockApiTest, PasswordPairsAreSentMappedAndWiped) {
    SetSecuLockSessionId(0x01020304);
    Type(pwd, "Ab9");
    Type(acc, "Ab9");
    Run("SetSecuLock(0, 'UI.entry.btnpanel.pwdedit', 'UI.entry.btnpanel.account')");
    EXPECT_EQ(Sent()[0], 21);
    EXPECT_EQ(bytes::LoadLe32(Sent() + 1), 0x01020304u);
    EXPECT_EQ(Sent()[5], 3);
    // Characters travel as indexes: a-z are 0-25, A-Z 26-51 and 0-9 52-61, so A gives 26, b gives
    // 1 and 9 gives 52 + 9 = 61.
    EXPECT_EQ(std::vector<uint8_t>(Sent() + 6, Sent() + 9), (std::vector<uint8_t>{26, 1, 61}));
    // Nothing of the password stays in the request buffer.
    EXPECT_EQ(std::vector<uint8_t>(Req(), Req() + 9), std::vector<uint8_t>(9, 0));
    EXPECT_EQ(Text(pwd), "");
    EXPECT_EQ(Text(acc), "");
    // A pair that differs is refused before anything is built; both are wiped.
    sent_.clear();
    Type(pwd, "one");
    Type(acc, "two");
    Run("SetSecuLock(0, 'UI.entry.btnpanel.pwdedit', 'UI.entry.btnpanel.account')");
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(Text(pwd), "");
    // A long password is cut to 16 characters.
    Type(pwd, "abcdefghijklmnopqrstuvwxyz");
    Run("VerifySecuLock(1, 1, 'UI.entry.btnpanel.pwdedit')");
    EXPECT_EQ(Sent()[0], 23);
    EXPECT_EQ(Sent()[5], 16);
    // The characters start at byte 6, so byte 21 holds the sixteenth, p, whose index is 15.
    EXPECT_EQ(Sent()[21], 15);
    EXPECT_EQ(Text(pwd), "");
}

TEST_F(SecuLockApiTest, VerifyThroughTheGateAndGivingUp) {
    SecuLock().promptByGate = 1;
    Type(pwd, "zz");
    Run("VerifySecuLock(0, 1, 'UI.entry.btnpanel.pwdedit')");
    EXPECT_EQ(Sent()[0], 24);
    // Byte 22 comes right after the sixteen character places at 6 to 21, which keep their width
    // even for a two-letter password.
    EXPECT_EQ(Sent()[22], 1);
    EXPECT_EQ(Sent()[6], 25);
    SecuLock().parkingDisabled = true;
    Type(pwd, "kept");
    // A second argument of 0 gives up: parkingDisabled is cleared and the typed text is left
    // alone.
    Run("VerifySecuLock(0, 0, 'UI.entry.btnpanel.pwdedit')");
    EXPECT_FALSE(SecuLock().parkingDisabled);
    EXPECT_EQ(Text(pwd), "kept");
    // Reset of the level: the widget stays when a third argument of 0 says so.
    Type(pwd, "lv");
    Run("ResetSecuLevel('UI.entry.btnpanel.pwdedit', 2, 0)");
    EXPECT_EQ(Sent()[0], 25);
    EXPECT_EQ(Sent()[22], 2);
    EXPECT_EQ(Text(pwd), "lv");
    // Without the third argument the widget is wiped.
    Run("ResetSecuLevel('UI.entry.btnpanel.pwdedit', 1)");
    EXPECT_EQ(Text(pwd), "");
}

TEST_F(SecuLockApiTest, StateTablesAndSwitches) {
    SecuLoginBlock b;
    b.hasLock = 1;
    b.level = 1;
    b.clearTime = 1700000000;  // 2023-11-14 22:13 UTC
    SecuLockOnLogin(b);
    Run("t = GetSecuInfo(); info = t.hasseculock .. ',' .. t.level .. ',' .. t.cleartime .. ',' .. t.isactive .. ',' .. t.hassecucard");
    EXPECT_EQ(Global("info"), "1,1,1700000000,0,0");
    Run("c = GetClearTime(); when = c.year .. '-' .. c.month .. '-' .. c.day .. ' ' .. c.hour");
    EXPECT_EQ(Global("when"), "2023-11-14 22");
    Run("OnShift(1); s1 = GetIsOnShift(); OnShift(7); s2 = GetIsOnShift(); OnShift(0); s3 = GetIsOnShift()");
    // The results are joined as text: 7 reads back as 1, and 0 switches the shift off.
    EXPECT_EQ(Global("s1") + Global("s2") + Global("s3"), "110");
    // The UI's own operation asks for the password at level 1 only.
    Run("r = FilterUIKeyOper(1)");
    EXPECT_EQ(Global("r"), "1");
    EXPECT_EQ(SecuLock().pendingPromptOnly, 1);
    Run("r = FilterUIKeyOper(2)");
    EXPECT_EQ(Global("r"), "0");
    // Once unlocked, the same call that just returned 1 lets the operation through.
    SetSecuUnlocked(true);
    Run("r = FilterUIKeyOper(1)");
    EXPECT_EQ(Global("r"), "0");
}

TEST_F(SecuLockApiTest, ItemLocksByContainer) {
    SecuLoginBlock b;
    b.hasLock = 1;
    SecuLockOnLogin(b);
    SecuLockWorld world;
    // Kind 3 is lockable, with only slot 4 carrying a lock word; -1 marks other kinds as not
    // lockable.
    world.itemLockWord = [](int kind, int slot) { return kind == 3 && slot == 4 ? 0x8001 : kind == 3 ? 0 : -1; };
    world.familyStashOpen = [] { return false; };
    world.storagePages = [] { return 2; };
    SetSecuLockWorld(world);
    // The low bit of 0x8001 is dropped and only the flag bits come back.
    EXPECT_EQ(GetItemLockFlags(3, 4), 0x8000);
    EXPECT_EQ(GetItemLockFlags(3, 5), 0);
    EXPECT_EQ(GetItemLockFlags(0, 4), -1);  // the bag of kind 0 is not lockable
    Run("ToggleSecuLock(3, 4)");
    EXPECT_EQ(std::vector<uint8_t>(Req(), Req() + 5), (std::vector<uint8_t>{5, 0, 1, 3, 4}));
    Run("ToggleSecuLock(3, 5)");
    // Byte 1 is the wanted state: 0 for slot 4, which is locked, and 1 for slot 5, which is not.
    EXPECT_EQ(Req()[1], 1);
    Run("StashItemSecuLock(1, 30)");
    EXPECT_EQ(std::vector<uint8_t>(Req(), Req() + 7), (std::vector<uint8_t>{5, 1, 2, 0, 0, 5, 2}));
    // Answers 777 for whichever place is asked, so finding it in bytes 2 to 5 shows that the timed
    // lock names the item by its id.
    world.itemIdAt = [](int, int) { return 777; };
    SetSecuLockWorld(world);
    Run("LockItemOnTime(7, 30, 3)");
    EXPECT_EQ(Req()[0], 4);
    EXPECT_EQ(Req()[1], 2);
    EXPECT_EQ(bytes::LoadLe32(Req() + 2), 777u);
    EXPECT_EQ(Req()[6], 3);
    EXPECT_EQ(bytes::LoadLe32(Req() + 7), 5u);
    EXPECT_EQ(Req()[11], 1);
}

}  // namespace
}  // namespace apitest
