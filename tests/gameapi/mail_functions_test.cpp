// The mail window's functions without a mail box: the compose window opens
// only with the kind's stationery in the bag (parcels also outside safe
// mode, with their staging container emptied), and receiver lists.
#include <gtest/gtest.h>

#include <string>

#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/ui_glue.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace apitest {
namespace {

class MailFunctionsTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
        ASSERT_NE(data->CreateMainPlayer(-1), nullptr);
        ASSERT_NE(g_pItemMgr, nullptr);
        if (!g_pItemMgr->GetContainer(1)) g_pItemMgr->CreateContainers();
        ASSERT_NE(g_pItemMgr->GetContainer(26), nullptr);
        ClientInfos().AddText("cantmail2", "没有包裹袋");
        Run("fired = ''");
    }
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
    std::string Fired(const std::string& chunk) {
        Run("fired = '' " + chunk);
        return Global("fired");
    }
};

TEST_F(MailFunctionsTest, TheComposeWindowNeedsTheKindsStationery) {
    // No parcel bag: the kind's text in a message box.
    EXPECT_EQ(Fired("WriteMail(1, 'Ann', '礼物')"), "");
    EXPECT_EQ(data->messageBoxCode(), 0);
    // With it the staging container is emptied and the window opens.
    g_pItemMgr->GetContainer(1)->SetAt(3, 3310, 1, 1);
    g_pItemMgr->GetContainer(26)->SetAt(0, 5001, 1, 1);
    EXPECT_EQ(Fired("WriteMail(1, 'Ann', '礼物')"), "73(1,Ann,礼物)");
    EXPECT_EQ(g_pItemMgr->GetContainer(26)->CountFilled(), 0);
    // A kind without stationery of its own never opens, and says nothing.
    EXPECT_EQ(Fired("WriteMail(9)"), "");
    // Safe mode keeps parcels, not letters.
    data->SetSafeMode(1);
    g_pItemMgr->GetContainer(1)->SetAt(4, 3309, 1, 1);
    EXPECT_EQ(Fired("WriteMail(1, 'Ann')").find("73("), std::string::npos);
    EXPECT_EQ(Fired("WriteMail(0, 'Ann')"), "73(0,Ann,)");
}

TEST_F(MailFunctionsTest, AReceiverIsAddedOnce) {
    const std::string thirtyOne(31, 'x');
    struct Case {
        std::string list, name, result;
    } const cases[] = {
        {"", "Ann", "Ann"},
        {"Ann", "Bob", "Ann;Bob"},
        {"Ann;Bob", "Bob", "Ann;Bob"},
        {"Ann;;Bob;", "Cy", "Ann;;Bob;;Cy"},
        {thirtyOne + "yy", thirtyOne, thirtyOne + "yy"},  // listed names are read cut to 31
        {std::string(1024, 'a'), "Bob", std::string(1024, 'a')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call("AddMailReceiver('" + c.list + "', '" + c.name + "')"), c.result) << c.list << " + " << c.name;
}

}  // namespace
}  // namespace apitest
