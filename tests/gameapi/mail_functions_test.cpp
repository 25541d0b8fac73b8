// The mail window's functions without a mail box: the compose window opens
// only with the kind's stationery in the bag (parcels also outside safe
// mode, with their staging container emptied), and receiver lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/ui_glue.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/map/map_state.h"

namespace apitest {
namespace {

class MailFunctionsTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
        // A map where mail may be written.
        data->mapState().mapValue = 1;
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
    // A map whose entry forbids mail: the window stays shut.
    data->mapState().mapValue = 0;
    EXPECT_EQ(Fired("WriteMail(1, 'Ann', '礼物')").find("73("), std::string::npos);
    data->mapState().mapValue = 1;
    // A kind without stationery of its own never opens, and says nothing.
    EXPECT_EQ(Fired("WriteMail(9)"), "");
    // Safe mode keeps parcels, not letters.
    data->SetSafeMode(1);
    g_pItemMgr->GetContainer(1)->SetAt(4, 3309, 1, 1);
    EXPECT_EQ(Fired("WriteMail(1, 'Ann')").find("73("), std::string::npos);
    EXPECT_EQ(Fired("WriteMail(0, 'Ann')"), "73(0,Ann,)");
}

TEST_F(MailFunctionsTest, AParcelCarriesTheStagedItemsByWhereTheyLie) {
    std::vector<std::vector<uint8_t>> sent;
    SetRequestObserver([&](int id, const uint8_t* r) {
        if (id == 35) sent.emplace_back(r, r + 3912);
    });
    CItem* staged = g_pItemMgr->GetContainer(26)->SetAt(0, 5001, 1, 3);
    ASSERT_NE(staged, nullptr);
    staged->LinkSource(2, 4);
    Run("SendMail(1, 'Ann', '礼物', '收好', 5)");
    Run("SendMail(0, 'Ann;Bob', '问候', '你好')");
    Run("SendMail(1, 'Ann;Bob', '礼物', '收好')");  // a parcel goes to one receiver
    SetRequestObserver(nullptr);
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<uint8_t>& parcel = sent[0];
    EXPECT_EQ(parcel[0], 2);
    EXPECT_EQ(parcel[1], 1);  // kind
    EXPECT_EQ(parcel[2], 1);  // receivers
    EXPECT_STREQ(reinterpret_cast<const char*>(&parcel[3]), "Ann");
    EXPECT_EQ(bytes::LoadLe32(&parcel[3335]), 5u);
    EXPECT_EQ(parcel[3339], 1);  // one attachment: bag 2, slot 4, three of it
    EXPECT_EQ(parcel[3340], 2);
    EXPECT_EQ(parcel[3341], 4);
    EXPECT_EQ(bytes::LoadLe32(&parcel[3342]), 3u);
    const std::vector<uint8_t>& letter = sent[1];
    EXPECT_EQ(letter[1], 0);
    EXPECT_EQ(letter[2], 2);
    EXPECT_EQ(letter[3339], 0) << "a letter carries no items";
    EXPECT_EQ(bytes::LoadLe32(&letter[3335]), 0u) << "no money given";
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
