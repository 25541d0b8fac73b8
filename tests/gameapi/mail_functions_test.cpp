// The mail window's functions without a mail box: the compose window opens
// only with the kind's stationery in the bag (parcels also outside safe
// mode, with their staging container emptied), and receiver lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "net/map_enter.h"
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

// The map's own flag, as the map-entry message brings it, decides whether a
// parcel may be written there: a map change through the real entry handler
// with bit 0 clear refuses with the mail-in-city text, with it set the
// compose window opens.
class MailMapEntryTest : public MailFunctionsTest {
protected:
    void SetUp() override {
        CopyDemoMaps();
        MailFunctionsTest::SetUp();
    }
    void EnterTown(int flag) {
        namespace me = map_enter;
        std::vector<uint8_t> body(me::kBodySize, 0);
        bytes::StoreLe32(&body[me::kMapId], 1);
        std::snprintf(reinterpret_cast<char*>(&body[me::kMapName]), 64, "%s", "东门镇");
        std::snprintf(reinterpret_cast<char*>(&body[me::kMapFile]), 32, "%s", "qw0001");
        bytes::StoreLe32(&body[me::kX], 1280);
        bytes::StoreLe32(&body[me::kY], 960);
        body[me::kMapFlag] = static_cast<uint8_t>(flag);
        body[me::kMapChangeOnly] = 1;
        OnMapEnter(body.data(), static_cast<int>(body.size()));
        // The entry puts up the world page, which this case's small UI lacks:
        // its recording screen comes back.
        ShowScreen("entry");
    }
};

TEST_F(MailMapEntryTest, TheEntrysFlagDecidesWhetherAParcelMayBeWritten) {
    ClientInfos().AddText("mailincity", "这里不能寄信,请到城里的邮差处寄信。");
    g_pItemMgr->GetContainer(1)->SetAt(3, 3310, 1, 1);
    EnterTown(0);
    ASSERT_EQ(data->mapState().mapValue, 0u) << Log();
    const std::string refused = Fired("WriteMail(1, 'Ann', '礼物')");
    EXPECT_NE(refused.find("这里不能寄信,请到城里的邮差处寄信。"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("73("), std::string::npos) << refused;
    EnterTown(1);
    ASSERT_EQ(data->mapState().mapValue, 1u) << Log();
    EXPECT_EQ(Fired("WriteMail(1, 'Ann', '礼物')"), "73(1,Ann,礼物)");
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
