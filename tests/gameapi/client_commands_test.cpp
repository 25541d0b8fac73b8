// The client's own commands as the scripts call them: text shortening, the
// screen type and driver through the restart box, the revive choices, and the
// password dialogs, whose texts are read from the boxes and never returned.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/md5.h"
#include "gameapi/client/client_api.h"
#include "net/login_digest.h"
#include "net/login_records.h"
#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace apitest {
namespace {

// The two boxes whose text the dialog tests set and read back. Both paths must name existing
// widgets, since Text() uses what FindUiWidget returns without a check.
constexpr const char* kBox1 = "UI.entry.btnpanel.pwdedit";
constexpr const char* kBox2 = "UI.entry.btnpanel.account";

// One observed request: its id and a copy of its first 140 bytes, kept after the observer's
// pointer is gone.
struct Request {
    int id;
    std::vector<uint8_t> bytes;
};

class ClientCommandsTest : public GameApiRequestTest {
protected:
    void SetUp() override {
        GameApiRequestTest::SetUp();
        // The observer gets a pointer without a length, so a fixed 140 bytes are copied for every
        // id. The furthest read below is the password field, which starts at byte 9 and spans 128
        // bytes, ending before byte 137.
        SetRequestObserver([this](int id, const uint8_t* r) { requests.push_back({id, std::vector<uint8_t>(r, r + 140)}); });
    }
    void TearDown() override {
        // The kept digest lives outside the fixture, so without this wipe the password of one test
        // would still match in the next.
        WipeLoginDigest();
        GameApiRequestTest::TearDown();
    }
    // Goes through the script global r and reads it back as text, which is why results are
    // compared with strings such as "0" and "false".
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
    // Property 400 carries a box's text both ways. A failed ASSERT here leaves only this helper,
    // so the calling test still runs on.
    void SetText(const char* path, const std::string& text) {
        WIDGET* w = FindUiWidget(path);
        ASSERT_NE(w, nullptr) << path;
        w->SetProperty(PropValue(400, 0, 0, text.c_str()));
    }
    std::string Text(const char* path) {
        PropValue v(400, 0, 0, nullptr);
        FindUiWidget(path)->GetProperty(v);
        return v.text;
    }
    // Makes the player with the id that the revive requests must name as their target, and the
    // containers that GetContainer(1) needs.
    CMainPlayer* Enter() {
        CMainPlayer* me = data->CreateMainPlayer(-1);
        me->SetId(20001);
        g_pItemMgr->CreateContainers();
        return me;
    }
    // Searches everything collected in the script global fired. Tests empty it first, otherwise a
    // message from an earlier step could satisfy the check.
    bool Shown(const std::string& text) { return Global("fired").find(text) != std::string::npos; }

    std::vector<Request> requests;
};

TEST_F(ClientCommandsTest, ShorteningNeverSplitsACharacter) {
    const std::string plain = "abcdefghijklmnopqrst";  // 20 bytes
    const std::string wide = "abcd好efgh";             // bytes 4 and 5 are one character
    struct Case {
        std::string text;
        int n;
        std::string simplified, condensed;
    } cases[] = {
        {plain, 10, "abcdefghij", "abcdefg..."},
        {plain, 3, "abc", "abc"},
        {plain, 20, plain, plain},
        {plain, -1, "", ""},
        {"ab好cd", 3, "ab", "ab"},              // cut on the character's second byte
        {wide, 5, "abcd", "ab..."},             // cut on the character's first byte
        {wide, 6, "abcd好", "abc..."},          // n - 3 = 3: plain
        {"ab好cdefgh", 7, "ab好cde", "ab好..."},
        {"a好好cdefgh", 7, "a好好cd", "a好..."},  // byte 4 is a second byte: one less
    };
    // CondenseBytes keeps its result within n bytes, dots included. For "a好好cdefgh" and 7, four
    // bytes remain beside the dots; the fourth is the first half of the second character, so three
    // are kept: "a好...". At n = 3 there is no room for text and dots, so the text is cut plainly,
    // and a text of exactly n bytes stays whole.
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateBytes(c.text, c.n), c.simplified) << c.text << " " << c.n;
        EXPECT_EQ(CondenseBytes(c.text, c.n), c.condensed) << c.text << " " << c.n;
    }
    // The same rules through the script names. In the last check the single 'a' shifts the pairs
    // so that a 512-byte cut would split one, leaving 1 + 2 * 255 = 511.
    EXPECT_EQ(Call("SimplifyString('abcd好efgh', 5)"), "abcd");
    EXPECT_EQ(Call("CondenseString('abcdefghijklmnopqrst', 10)"), "abcdefg...");
    // Only the first 512 bytes are read, and that copy ends on a whole character.
    EXPECT_EQ(Call("string.len(SimplifyString('a' .. string.rep('好', 400), 2000))"), "511");
}

TEST_F(ClientCommandsTest, ScreenTypeAsksForARestartThatStoresIt) {
    services.config["screentype"] = 0;
    Run("fired = ''");
    Run("SetScreenType(0)");  // the current type
    EXPECT_EQ(data->messageBoxCode(), -1);
    services.desktopWidth = 1440;
    services.desktopHeight = 900;
    // On this desktop type 3 opens box 134 and leaves the restart flag at 0, while type 1 below
    // opens box 133 and raises it.
    Run("SetScreenType(3)");
    EXPECT_EQ(data->messageBoxCode(), 4);
    EXPECT_EQ(data->messageBoxSubKind(), 134);
    EXPECT_EQ(Call("GetIsInSetScreentype()"), "0");
    // Closes the box, so that the -1 after the two refused types shows that they opened none.
    Run("MsgBoxReturn(1)");
    Run("SetScreenType(9) SetScreenType(-1)");  // never written to the settings
    EXPECT_EQ(data->messageBoxCode(), -1);
    Run("SetScreenType(1)");
    EXPECT_EQ(data->messageBoxSubKind(), 133);
    EXPECT_EQ(Call("GetIsInSetScreentype()"), "1");
    Run("MsgBoxReturn(1)");
    EXPECT_EQ(services.config["screentype"], 1);
    // The client ends so that it starts again in the new type.
    EXPECT_EQ(data->state().GetState(), kStateLeaving);
    EXPECT_EQ(data->state().GetArg(0), kLeaveQuit);
    // Puts the state back by hand. If it stayed at leaving, the last check of this test would pass
    // even if the driver change did nothing.
    SetGameState(kStateLoginPage, 0, 0);
    Run("SetIsInSetScreentype()");
    EXPECT_EQ(Call("GetIsInSetScreentype()"), "0");

    services.config["driver"] = 0;
    Run("SetGameType(0)");
    EXPECT_EQ(data->messageBoxCode(), -1);
    Run("SetGameType(2)");
    EXPECT_EQ(data->messageBoxSubKind(), 154);
    Run("MsgBoxReturn(1)");
    EXPECT_EQ(services.config["driver"], 2);
    EXPECT_EQ(data->state().GetState(), kStateLeaving);
}

TEST_F(ClientCommandsTest, SmallQueries) {
    services.fps = 29.5f;
    EXPECT_EQ(Call("GetCurFPS()"), "29.5");
    EXPECT_EQ(Call("IsFreeGame()"), "false");
    EXPECT_EQ(Call("GetBookDesc(1)"), "");
    EXPECT_EQ(Call("IsMapDiagramVis()"), "false");  // no map
    EXPECT_FALSE(data->mapDiagramOn()) << "the picture starts hidden";
    // Without an argument the picture flips; with one it takes that value, so false hides it and 1
    // shows it whatever it was before.
    Run("ToggleMapDiagram()");
    EXPECT_TRUE(data->mapDiagramOn());
    Run("ToggleMapDiagram(false)");
    EXPECT_FALSE(data->mapDiagramOn());
    Run("ToggleMapDiagram(1)");
    EXPECT_TRUE(data->mapDiagramOn());
    Enter();
    Run("fired = '' GameUILogInfo('你好')");
    EXPECT_TRUE(Shown("你好"));
}

TEST_F(ClientCommandsTest, TheViewerRefusesAZeroSizedOrLiveWorld) {
    SetGameState(kStateInGame, 0, 0);
    // Refused while a game is running: no main player is made for the viewer.
    Run("GotoMap(1)");
    EXPECT_EQ(data->mainPlayer(), nullptr);
    SetGameState(kStateLoginPage, 0, 0);
    Run("GotoMap(9999)");  // no such map
    EXPECT_FALSE(data->mapLoaded());
    EXPECT_NE(CurrentScreen(), "gameui");
}

TEST_F(ClientCommandsTest, ReviveChoicesAskForTheirDoll) {
    CMainPlayer* me = Enter();
    // choice is the script's argument, item a doll that serves it, box the sub-kind of the
    // question, and missing the message shown without a doll. Choice 1 accepts either of two
    // dolls.
    struct Case {
        int choice, item, box;
        const char* missing;
    } cases[] = {
        {1, 3329, 32, "你的背包中没有替身娃娃,请直接复活！"},
        {1, 10251, 32, "你的背包中没有替身娃娃,请直接复活！"},
        {2, 3398, 33, "你的背包中没有回魂娃娃,请直接复活！"},
        {3, 3400, 34, "你的背包中没有柏奚娃娃,请直接复活！"},
    };
    CItemContainer* bag = g_pItemMgr->GetContainer(1);
    for (const Case& c : cases) {
        // The last round's doll still lies in slot 2. Rows one and two share a choice, so without
        // this the second row would find the first row's doll and never show its message.
        bag->RemoveAt(2);
        Run("fired = ''");
        Run("ReviveOption(" + std::to_string(c.choice) + ")");
        EXPECT_TRUE(Shown(c.missing)) << c.item;
        EXPECT_EQ(data->messageBoxCode(), -1);
        bag->SetAt(2, c.item, 1, 1);
        requests.clear();
        Run("ReviveOption(" + std::to_string(c.choice) + ")");
        EXPECT_EQ(data->messageBoxCode(), 1) << c.item;
        EXPECT_EQ(data->messageBoxSubKind(), c.box) << c.item;
        Run("MsgBoxReturn(1)");
        ASSERT_EQ(requests.size(), 1u) << c.item;
        EXPECT_EQ(requests[0].id, 120);      // a use on the player
        EXPECT_EQ(requests[0].bytes[0], 1);  // the bag
        EXPECT_EQ(requests[0].bytes[1], 2);  // the doll's slot
        int32_t target = 0;
        // The target starts at byte 2, right after container and slot, so it is copied out and not
        // read through an int pointer.
        std::memcpy(&target, &requests[0].bytes[2], 4);
        EXPECT_EQ(target, me->GetId());
    }
    // A doll moved before the answer is not used.
    bag->RemoveAt(2);
    bag->SetAt(2, 3400, 1, 1);
    Run("ReviveOption(3)");
    // The question was opened with the doll in slot 2. The bag still holds one when the answer
    // comes, but in slot 4, and the answer does not search for it again.
    bag->RemoveAt(2);
    bag->SetAt(4, 3400, 1, 1);
    requests.clear();
    Run("MsgBoxReturn(1)");
    EXPECT_TRUE(requests.empty());
    // The revive on the spot is sent at once.
    requests.clear();
    Run("ReviveOption(0)");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 18);
    requests.clear();
    // An unknown choice and a missing argument both send nothing.
    Run("ReviveOption(7) ReviveOption()");
    EXPECT_TRUE(requests.empty());
}

TEST_F(ClientCommandsTest, StrCmpEmptiesBothBoxesOnlyWhenTheyDiffer) {
    SetText(kBox1, "same");
    SetText(kBox2, "same");
    EXPECT_EQ(Call("StrCmp('" + std::string(kBox1) + "', '" + kBox2 + "')"), "0");
    EXPECT_EQ(Text(kBox1), "same");
    EXPECT_EQ(Text(kBox2), "same");
    SetText(kBox2, "other");
    // Only a result other than 0 is required, not its sign. The emptied first box is also what
    // makes the last comparison, with a missing box, come out equal.
    EXPECT_NE(Call("StrCmp('" + std::string(kBox1) + "', '" + kBox2 + "')"), "0");
    EXPECT_EQ(Text(kBox1), "");
    EXPECT_EQ(Text(kBox2), "");
    // A missing box is the empty text.
    EXPECT_EQ(Call("StrCmp('" + std::string(kBox1) + "', 'UI.nothing')"), "0");
}

TEST_F(ClientCommandsTest, YxPassCmpComparesWithTheKeptLogInDigest) {
    const std::string call = "YxPassCmp('" + std::string(kBox1) + "')";
    // Nothing kept (a test account): no text matches.
    SetText(kBox1, "");
    EXPECT_EQ(Call(call), "1");
    uint8_t digest[16];
    // The digest covers the six letters without the terminator, and the box's text must be hashed
    // the same way to match.
    Md5Buffer(digest, "secret", 6);
    KeepLoginDigest(digest);
    SetText(kBox1, "wrong");
    EXPECT_EQ(Call(call), "1");
    EXPECT_EQ(Text(kBox1), "wrong");
    SetText(kBox1, "secret");
    EXPECT_EQ(Call(call), "0");
    // A match empties the box while a mismatch leaves the text, so the password has to be typed
    // again before the next call.
    EXPECT_EQ(Text(kBox1), "");
    // A log-out forgets it.
    WipeLoginDigest();
    SetText(kBox1, "secret");
    EXPECT_EQ(Call(call), "1");
    // An all-zero digest is no digest.
    const uint8_t zero[16] = {};
    KeepLoginDigest(zero);
    SetText(kBox1, "");
    EXPECT_EQ(Call(call), "1");
}

TEST_F(ClientCommandsTest, TheSecondPasswordIsSentFromTheBoxCutTo127) {
    {
        // The lock ends with this block, before any command runs, because a thread must not lock a
        // std::mutex it already holds.
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        const uint32_t account = 123456;
        std::memcpy(GetLoginAccountInfo().bytes, &account, 4);
    }
    // 127 bytes go out whole and 128 lose the last one, so both lengths must send the same
    // password. The 128-byte field thus keeps room for a terminator.
    for (size_t length : {size_t(127), size_t(128)}) {
        SetText(kBox1, std::string(length, 'p'));
        requests.clear();
        Run("VerifyPwd2nd(7, 1, '" + std::string(kBox1) + "')");
        ASSERT_EQ(requests.size(), 1u);
        const std::vector<uint8_t>& r = requests[0].bytes;
        EXPECT_EQ(requests[0].id, 61);
        // The record holds the account in bytes 0 to 3, the operation in 4 to 7, the flag in byte
        // 8 and the password from byte 9.
        int32_t account = 0, operation = 0;
        std::memcpy(&account, &r[0], 4);
        std::memcpy(&operation, &r[4], 4);
        EXPECT_EQ(account, 123456);
        EXPECT_EQ(operation, 7);
        EXPECT_EQ(r[8], 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[9]), strnlen(reinterpret_cast<const char*>(&r[9]), 128)),
                  std::string(127, 'p'));
        EXPECT_EQ(Text(kBox1), "");
    }
    // No box: an empty password, flag 0.
    requests.clear();
    Run("VerifyPwd2nd(1, 0, 'UI.nothing')");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes[8], 0);
    EXPECT_EQ(requests[0].bytes[9], 0);
    // Taken after the last command, and clears the account so that the number set above does not
    // reach other tests.
    std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
    GetLoginAccountInfo().Clear();
}

TEST_F(ClientCommandsTest, SigInfoKnowsNoSecondPassword) {
    EXPECT_EQ(Call("GetSigInfo().haspwd2nd"), "0");
}

}  // namespace
}  // namespace apitest
