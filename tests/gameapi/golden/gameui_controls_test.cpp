// The world page's controls for the fight teams, foster PVP, the mountain
// teams, the Taiji points, the player menu, the team window and the
// equipment, clicked through the UI root over the program's feature modules:
// each sends the request its module builds. Also the refine dialog's count
// of the material's holes.
#include <gtest/gtest.h>

#include <lua.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/feature_table.h"
#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "features/base/feature_modules.h"
#include "features/items/radio.h"
#include "features/items/repair.h"
#include "features/social/buddy_mgr.h"
#include "features/social/mail_mgr.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_event_dispatch.h"
#include "net/requests/request_writer.h"
#include "net/world/chat_msgs.h"
#include "net/world/pet_records.h"
#include "net/world/social_msgs.h"
#include "net/world/world_message_features.h"
#include "gameapi/tag_hooks.h"
#include "net/login_records.h"
#include "net/secu_lock.h"
#include "ov_cs_layout.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/logged_test.h"
#include "tests/support/test_support.h"
#include "ui/classes/bars.h"
#include "ui/classes/multi_edit.h"
#include "ui/classes/rich_edit.h"
#include "ui/classes/tab_win.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_hooks.h"
#include "ui/widget/menu_console.h"
#include "ui/widget/ui_loader.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/item/item_desc.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_context.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOtherId = 601, kMtMemberId = 777;

struct Sent {
    int id = 0;
    std::vector<uint8_t> body;  // the first bytes of the request (as many as a case checks)
};

class GameUiControls : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        const fs::path game = yxtest::GameDir();
        ASSERT_TRUE(fs::exists(game / "data/demo.pak")) << "the demo archive is not built into " << game;
        saved_ = fs::current_path();
        fs::current_path(game);
        platform::SetClock(&clock_);
        clock_.AdvanceMs(100000);
        files_ = std::make_unique<FileMgr>();
        InstallGameApiEvents();
        data_ = std::make_unique<GameData>(services_);
        ASSERT_NE(GetUiRoot(), nullptr) << Log();
        ShowScreen("gameui");
        SetGameState(kStateInGame);
        BuildFeatureModules(hub_);
        hub_.Install();
        hub_.RegisterAll(*data_->scriptHost());
        me_ = data_->CreateMainPlayer(-1);
        ASSERT_NE(me_, nullptr);
        me_->SetName("我");
        ASSERT_NE(g_pItemMgr, nullptr);
        g_pItemMgr->CreateContainers();
        SetRequestObserver([this](int id, const uint8_t* r) {
            Sent s;
            s.id = id;
            s.body.assign(r, r + (id == 35 ? kRecordSize35 : 64));  // a mail's text lies far in
            sent_.push_back(s);
        });
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        hub_.Uninstall();
        data_.reset();
        files_.reset();
        ResetGameEventState();
        SetGameEventSink(nullptr);
        ClearUiHooks();
        ClientInfos().Clear();
        platform::SetClock(nullptr);
        fs::current_path(saved_);
        LoggedTest::TearDown();
    }
    void Run(const std::string& chunk) {
        ASSERT_EQ(ScriptHost::kOk, data_->scriptHost()->DoString(chunk.c_str())) << data_->scriptHost()->LastError();
    }
    std::string Eval(const std::string& expr) {
        Run("test_result = " + expr);
        lua_State* L = data_->scriptHost()->GetLuaState();
        lua_getglobal(L, "test_result");
        std::string out = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_pop(L, 1);
        return out;
    }
    bool Visible(const std::string& path) { return Eval("tostring(Win_IsVisibleEx('" + path + "'))") == "true"; }
    // A left click in the middle of the widget (or at an offset inside it).
    bool ClickOn(const std::string& path, int dy = -1) {
        const WIDGET* w = FindUiWidget(path.c_str());
        if (!w) return false;
        const Rect r = w->GetRect();
        ClickAt(r.x + r.w / 2, r.y + (dy < 0 ? r.h / 2 : dy));
        return true;
    }
    void ClickAt(int x, int y) {
        const intptr_t at = (static_cast<intptr_t>(y) << 16) | x;
        UiRootInput(512, 0, at);
        UiRootInput(513, 1, at);
        UiRootInput(514, 0, at);
    }

    // Server messages as the world hands them to the modules (from the
    // sub-type byte).
    void FightTeam(const std::vector<std::pair<const char*, int>>& members) {
        std::vector<uint8_t> b(1 + 264);
        b[0] = 9;
        std::strcpy(reinterpret_cast<char*>(&b[1]), "龙队");
        b[1 + 32] = static_cast<uint8_t>(members.size());
        for (size_t i = 0; i < members.size(); ++i) {
            uint8_t* m = &b[1 + 33 + 42 * i];
            std::strcpy(reinterpret_cast<char*>(m), members[i].first);
            m[32] = static_cast<uint8_t>(members[i].second);
        }
        DispatchFeatureMessage(1112, b.data(), static_cast<int>(b.size()));
    }
    void TeamList() {
        std::vector<uint8_t> b(1 + 2 + 61 * 2);
        b[0] = 7;
        bytes::StoreLe16(&b[1], 2);
        const char* names[2] = {"虎队", "豹队"};
        for (int i = 0; i < 2; ++i) {
            uint8_t* r = &b[3 + 61 * i];
            bytes::StoreLe32(r, static_cast<uint32_t>(500 + i));
            std::strcpy(reinterpret_cast<char*>(r + 4), names[i]);
            bytes::StoreLe32(r + 36, static_cast<uint32_t>(20 - i));  // points: the first row stays first
        }
        DispatchFeatureMessage(1112, b.data(), static_cast<int>(b.size()));
    }
    void Bracket() {
        std::vector<uint8_t> b(1 + 1020);
        b[0] = 13;
        for (int m = 0; m < 15; ++m) {
            uint8_t* r = &b[1 + 68 * m];
            r[0] = r[34] = 1;
            std::strcpy(reinterpret_cast<char*>(r + 1), "甲");
            std::strcpy(reinterpret_cast<char*>(r + 35), "乙");
        }
        DispatchFeatureMessage(1112, b.data(), static_cast<int>(b.size()));
    }
    void Foster(int hasPwd, int unlocked) {
        std::vector<uint8_t> b(2 + 61);
        b[0] = 12, b[1] = 3;
        b[2] = static_cast<uint8_t>(unlocked), b[3] = static_cast<uint8_t>(hasPwd);
        DispatchFeatureSubMessage(90, 12, b.data(), static_cast<int>(b.size()));
        const uint8_t open[2] = {12, 8};
        DispatchFeatureSubMessage(90, 12, open, 2);
    }
    // The player leads; member 1 is 李四, the others 队员.
    void MtTeam(int fbState, int count = 2) {
        std::vector<uint8_t> b(2 + 1 + 400 + 1);
        b[0] = 14, b[1] = 8;
        b[2] = static_cast<uint8_t>(count);
        for (int i = 0; i < count; ++i) {
            uint8_t* m = &b[3 + 40 * i];
            bytes::StoreLe32(m, static_cast<uint32_t>(i == 0 ? me_->GetId() : i == 1 ? kMtMemberId : kMtMemberId + i));
            std::strcpy(reinterpret_cast<char*>(m + 4), i == 0 ? "我" : i == 1 ? "李四" : "队员");
            bytes::StoreLe16(m + 38, 40);
        }
        b[3 + 400] = static_cast<uint8_t>(fbState);
        DispatchFeatureSubMessage(90, 14, b.data(), static_cast<int>(b.size()));
    }
    void Taiji(int freeTimes) {
        std::vector<uint8_t> b(2 + 4 + 2 + 1 + 1 + 14 + 1);
        b[0] = 18, b[1] = 12;
        b[8] = static_cast<uint8_t>(freeTimes), b[9] = 3;
        DispatchFeatureSubMessage(90, 18, b.data(), static_cast<int>(b.size()));
    }
    // The player Ann in view, for the player menu.
    void Ann() {
        if (g_pActorMgr->FindActorByName("Ann", kActorPlayer)) return;
        Actor* ann = g_pActorMgr->CreateActor(kOtherId, kActorPlayer, 141, 0, 0);
        ASSERT_NE(ann, nullptr);
        ann->SetName("Ann");
    }
    // A mount for several riders out, the player in the cloth clothes and
    // the leather cap, Ann in the silk clothes: every menu entry of riding
    // and the actions is offered.
    void RidingAndActionsForAnn() {
        Ann();
        CItem* pet = g_pItemMgr->GetContainer(24)->SetAt(0, 3385, kItemBag, 1);
        ASSERT_NE(pet, nullptr);
        bytes::StoreLe32(pet->MutableAttribs() + petrec::kTemplate, 2004);
        g_pItemMgr->SelectPet(0);
        g_pItemMgr->GetActiveEquipContainer()->SetAt(7, 2002, kItemBag, 1);
        g_pItemMgr->GetActiveEquipContainer()->SetAt(1, 2001, kItemBag, 1);
        dynamic_cast<PlayerActor&>(*g_pActorMgr->FindActorByName("Ann", kActorPlayer)).savedClothes = 2003;
    }
    void HideAll() {
        Run("for _, p in ipairs({ 'ftteam', 'pklist', 'pkteaminfo', 'pkfinal', 'foster', 'mtinfo', 'mtlist', "
            "'taijipoints', 'playermenu', 'team', 'equip', 'refine' }) do Win_ShowWidget('UI.gameui.' .. p, false) end");
    }

    fs::path saved_;
    platform::ManualClock clock_;
    apitest::FakeServices services_;
    std::unique_ptr<FileMgr> files_;
    std::unique_ptr<GameData> data_;
    FeatureModules hub_;
    CMainPlayer* me_ = nullptr;
    std::vector<Sent> sent_;
};

std::vector<uint8_t> Named(std::vector<uint8_t> head, const char* name) {
    head.insert(head.end(), name, name + std::strlen(name));
    head.push_back(0);
    return head;
}
std::vector<uint8_t> WithI32(std::vector<uint8_t> head, int32_t v) {
    for (int i = 0; i < 4; ++i) head.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return head;
}

// Each control of the table on its panel, with what the player has (the
// server's messages) before the click, sends the request the module builds.
TEST_F(GameUiControls, EachControlSendsItsModulesRequest) {
    struct Case {
        const char* what;
        std::function<void()> before;  // the state the panel shows; may click the way there
        const char* control;           // the widget clicked
        int id;                        // the request, 0: none may be sent
        std::vector<uint8_t> body;
    };
    const std::vector<Case> cases = {
        {"fight team: a player without one creates it by the opener's window",
         [&] {
             ASSERT_TRUE(ClickOn("UI.gameui.pkbar.ftteam"));
             ASSERT_TRUE(Visible("UI.gameui.ftteam"));
             EXPECT_FALSE(Visible("UI.gameui.ftteam.invite"));
             Run("Win_SetText('UI.gameui.ftteam.newname', '龙队')");
         },
         "UI.gameui.ftteam.create", 1112, Named({1}, "龙队")},
        {"fight team: the leader invites",
         [&] {
             FightTeam({{"我", 1}, {"李四", 0}});
             EXPECT_FALSE(Visible("UI.gameui.ftteam.create"));
             Run("Win_SetText('UI.gameui.ftteam.newname', '王五')");
         },
         "UI.gameui.ftteam.invite", 1112, Named({2}, "王五")},
        {"fight team: the leader removes the member of row 1",
         [&] {
             FightTeam({{"我", 1}, {"李四", 0}});
             EXPECT_EQ(Eval("Win_GetText('UI.gameui.ftteam.del1')"), "踢出");
         },
         "UI.gameui.ftteam.del1", 1112, Named({6}, "李四")},
        {"fight team: a member leaves by the own row",
         [&] {
             FightTeam({{"李四", 1}, {"我", 0}});
             EXPECT_FALSE(Visible("UI.gameui.ftteam.del0"));
             EXPECT_FALSE(Visible("UI.gameui.ftteam.invite"));
             EXPECT_EQ(Eval("Win_GetText('UI.gameui.ftteam.del1')"), "退出");
         },
         "UI.gameui.ftteam.del1", 1112, Named({6}, "我")},
        {"tournament list: 申请 on the row clicked",
         [&] {
             TeamList();
             ASSERT_TRUE(Visible("UI.gameui.pklist"));
             ASSERT_TRUE(ClickOn("UI.gameui.pklist.rows", 30));  // the second row (20 high)
         },
         "UI.gameui.pklist.apply", 1112, Named(WithI32({4}, 501), "豹队")},
        {"tournament list: 详情 on the row clicked",
         [&] {
             TeamList();
             ASSERT_TRUE(ClickOn("UI.gameui.pklist.rows", 30));
         },
         "UI.gameui.pklist.detail", 1112, Named(WithI32({8}, 501), "豹队")},
        {"bracket: 观战 on the match clicked",
         [&] {
             Bracket();
             ASSERT_TRUE(Visible("UI.gameui.pkfinal"));
             ASSERT_TRUE(ClickOn("UI.gameui.pkfinal.m4"));
         },
         "UI.gameui.pkfinal.watch", 90, {13, 4}},
        {"foster: a set password, still locked: 忘记密码",
         [&] {
             Foster(1, 0);
             ASSERT_TRUE(Visible("UI.gameui.foster"));
         },
         "UI.gameui.foster.forget", 90, {12, 9, 0}},
        {"foster: 刷新 (unlocked: no 忘记密码)",
         [&] {
             Foster(1, 1);
             EXPECT_FALSE(Visible("UI.gameui.foster.forget"));
         },
         "UI.gameui.foster.refresh", 90, {12, 3, 0}},
        {"mountain team: the leader cancels the started instance",
         [&] {
             MtTeam(1);
             ASSERT_TRUE(Visible("UI.gameui.mtinfo"));
         },
         "UI.gameui.mtinfo.cancelfb", 90, {14, 10, 1}},
        {"mountain team: the leader removes member 1",
         [&] {
             MtTeam(0);
             EXPECT_FALSE(Visible("UI.gameui.mtinfo.cancelfb"));
             EXPECT_FALSE(Visible("UI.gameui.mtinfo.area.members.m0.kick"));
             UpdateUiTree(0.05);  // the widget list places its rows
         },
         "UI.gameui.mtinfo.area.members.m1.kick", 90, WithI32({14, 7}, kMtMemberId)},
        {"Taiji: free infusion while free ones are left",
         [&] {
             Taiji(2);
             ASSERT_TRUE(Visible("UI.gameui.taijipoints"));
         },
         "UI.gameui.taijipoints.infusefree", 90, {18, 11, 1}},
        {"Taiji: paid infusion",
         [&] {
             Taiji(0);
             EXPECT_FALSE(Visible("UI.gameui.taijipoints.infusefree"));
         },
         "UI.gameui.taijipoints.infusepaid", 90, {18, 11, 2}},
        {"player menu: 交易",
         [&] {
             Ann();
             Run("PlayerMenuOpen('Ann')");
             EXPECT_FALSE(Visible("UI.gameui.playermenu.exitact"));
         },
         "UI.gameui.playermenu.deal", 26, WithI32({0}, kOtherId)},
        {"player menu: 单人动作 (the clothes make one)",
         [&] {
             RidingAndActionsForAnn();
             Run("PlayerMenuOpen('Ann')");
         },
         "UI.gameui.playermenu.single", 90, {7, 3}},
        {"player menu: 退出动作 while in a two-person action",
         [&] {
             Ann();
             me_->inPairAction = true;
             Run("PlayerMenuOpen('Ann')");
             me_->inPairAction = false;
         },
         "UI.gameui.playermenu.exitact", 90, {7, 4}},
        {"team window: 队伍跟随",
         [&] {
             ASSERT_TRUE(ClickOn("UI.gameui.teambar.team"));
             ASSERT_TRUE(Visible("UI.gameui.team"));
         },
         "UI.gameui.team.teamfollow", 27, {10}},
        {"equipment: 翅膀 hides the wings, a second click shows them",
         [&] {
             Run("Win_ShowWidget('UI.gameui.equip', true)");
             ASSERT_TRUE(ClickOn("UI.gameui.equip.wing"));
             ASSERT_EQ(sent_.size(), 1u);
             EXPECT_EQ(sent_[0].id, 43);
             EXPECT_EQ(sent_[0].body[0], 10);
             EXPECT_EQ(sent_[0].body[1], 0);
             sent_.clear();
         },
         "UI.gameui.equip.wing", 43, {10, 1}},
        {"repair: the shop's 全部修理 asks the cost, and the box it brings up over the open shop confirms it",
         [&] {
             data_->npcInteract() = {3, 4242, 0};
             g_pItemMgr->SetMoney(1000000, 0, -1);
             DispatchGameEvent(1227, 0, 0);  // the shop opens as its message opens it
             ASSERT_TRUE(Visible("UI.gameui.shop"));
             ASSERT_TRUE(ClickOn("UI.gameui.shop.repairall"));
             ASSERT_EQ(sent_.size(), 1u);
             EXPECT_EQ(sent_[0].body[4], repair::kListSecond);
             // The second price list: one damaged sword of the equipment bag, 5000 copper.
             std::vector<uint8_t> list(repair::kListBody);
             list[4] = repair::kListSecond, list[5] = 1;
             uint8_t* e = &list[repair::kEntriesAt];
             e[0] = repair::kCodeOffset + 3, e[1] = 2;
             bytes::StoreLe32(e + 2, 1010);
             bytes::StoreLe32(e + 6, 1);
             bytes::StoreLe32(e + 10, 5000);
             hub_.OnShopExtraList(list.data(), static_cast<int>(list.size()));
             ASSERT_TRUE(Visible("UI.gameui.repairask"));
             ASSERT_TRUE(Visible("UI.gameui.shop"));
         },
         "UI.gameui.repairask.ok", 25, {0x92, 0x10, 0, 0, repair::kSubRepairSecond, 1, repair::kCodeOffset + 3, 2, 0xf2, 0x03, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HideAll();
        sent_.clear();
        c.before();
        sent_.clear();
        ASSERT_TRUE(Visible(c.control)) << c.control;
        ASSERT_TRUE(ClickOn(c.control));
        ASSERT_EQ(sent_.size(), 1u) << c.control;
        EXPECT_EQ(sent_[0].id, c.id);
        EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + c.body.size()), c.body);
    }
}

// The Taiji opener asks for the state from level 30 on; the window opens
// on the answer. Below it the opener says why in the chat window.
TEST_F(GameUiControls, TheTaijiOpenerAsksFromLevelThirty) {
    struct Case {
        int level;
        bool asks;
    } cases[] = {{29, false}, {30, true}};
    for (const Case& c : cases) {
        me_->Attrib().SetValue(42, c.level);
        DispatchGameEvent(1124, 0, 0);  // an attribute list arrived: the opener follows the level
        sent_.clear();
        ASSERT_TRUE(ClickOn("UI.gameui.taijibar.open"));
        if (!c.asks) {
            EXPECT_TRUE(sent_.empty()) << c.level;
            EXPECT_EQ(Eval("tostring(string.find(Win_GetText('UI.gameui.chat.lines', 405, "
                           "Win_GetValue('UI.gameui.chat.lines', 32) - 1), '30级才能开启太极', 1, true) ~= nil)"),
                      "true");
            continue;
        }
        ASSERT_EQ(sent_.size(), 1u) << c.level;
        EXPECT_EQ(sent_[0].id, 90);
        EXPECT_EQ(sent_[0].body[0], 18);
        EXPECT_EQ(sent_[0].body[1], 12);
        EXPECT_FALSE(Visible("UI.gameui.taijipoints"));
        Taiji(1);
        EXPECT_TRUE(Visible("UI.gameui.taijipoints"));
    }
}

// The refine dialog's state line counts the material's holes: the sockets
// past three of a flown-up material.
TEST_F(GameUiControls, TheRefineStateCountsTheMaterialsHoles) {
    g_pItemMgr->SetMoney(1000000, 0, -1);
    ASSERT_TRUE(hub_.OpenServiceDialog(5));
    ASSERT_TRUE(Visible("UI.gameui.refine"));
    struct Case {
        int sockets;
        bool flownUp;
        const char* holes;
    } cases[] = {{5, true, "材料孔 2"}, {3, true, "材料孔 0"}, {5, false, "材料孔 0"}, {4, true, "材料孔 1"}};
    auto put = [](int slot, int id, int sockets, bool flownUp) {
        CItem* e = g_pItemMgr->GetContainer(3)->SetAt(slot, id, kItemBag, 1);
        uint8_t* a = e->MutableAttribs();
        bytes::StoreLe16(a + itemattr::kStateWord, flownUp ? itemattr::kStateFlownUp : 0);
        a[itemattr::kSocketCount] = static_cast<uint8_t>(sockets);
        // A gem with its attribute in the first hole: a material must carry one.
        bytes::StoreLe16(a + itemattr::kSocketEntries, 4003);
        a[itemattr::kSocketEntries + 2] = 1;
        bytes::StoreLe16(a + itemattr::kDurability, 100);
        bytes::StoreLe16(a + itemattr::kDurabilityMax, 100);
    };
    for (const Case& c : cases) {
        Run("ClearRefineEquiptment()");
        put(0, 1010, 5, true);
        put(1, 1012, c.sockets, c.flownUp);
        Run("MoveItem(3, 0, 10, 0) MoveItem(3, 1, 10, 1)");
        const std::string state = Eval("Win_GetText('UI.gameui.refine.state')");
        EXPECT_NE(state.find(c.holes), std::string::npos)
            << c.sockets << " " << c.flownUp << ": " << state << " (placed " << Eval("GetNumUsedSlot(10)") << ")";
    }
}

// The chat input takes markup as it is typed: a colour tag becomes one item,
// item links clicked in chat lines come in up to five, and Enter still says
// the tagged line.
TEST_F(GameUiControls, TheChatInputFormsTagsKeepsFiveItemLinksAndSaysOnEnter) {
    HideAll();
    ASSERT_TRUE(ClickOn("UI.gameui.chatinput"));
    auto* input = dynamic_cast<RICHEDIT*>(FindUiWidget("UI.gameui.chatinput"));
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(GetUiFocus(), input);
    auto count = [&](RichTextKind kind) {
        int n = 0;
        for (const RichTextItem& item : input->Items()) n += item.Kind() == kind;
        return n;
    };
    for (char c : std::string("/C20hi")) UiRootInput(258, static_cast<uint8_t>(c), 0);
    UpdateUiTree(0.05);
    EXPECT_EQ(count(RichTextKind::Color), 1) << input->GetText();
    EXPECT_EQ(input->Items().size(), 3u) << input->GetText();
    // A chat line's item link clicked with the left button, six times.
    for (int i = 0; i < 6; ++i) {
        TagRecord link;
        link.kind = static_cast<int32_t>(RichTextKind::ItemLink);
        link.value = 1;
        link.mode = 1;
        std::snprintf(link.text, sizeof link.text, "/[3,%d]", i);
        CallUiHook(kHookLinkClicked, &link, nullptr);
    }
    UpdateUiTree(0.05);
    EXPECT_EQ(count(RichTextKind::ItemLink), 5) << input->GetText();
    const std::string said = input->GetText();
    EXPECT_EQ(said.rfind("/C20hi", 0), 0u) << said;
    EXPECT_EQ(said.find("/[3,5]"), std::string::npos) << said;
    sent_.clear();
    UiRootInput(256, 13, 0);
    UiRootInput(257, 13, 0);
    EXPECT_EQ(input->GetText(), "");
    // Said nearby (kind 0), the line from byte 1, the links in the request's attachment.
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, 12);
    EXPECT_EQ(sent_[0].body[0], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent_[0].body[1]), 6), "/C20hi")
        << std::string(sent_[0].body.begin() + 1, sent_[0].body.end());
}

// Ctrl+C, Ctrl+X and Ctrl+V, through the pages' accelerators, on the edit
// holding the keyboard and over the system clipboard: a selection copied or
// cut from one edit goes into another, whatever their kinds (EDIT, RICHEDIT,
// MULTIEDIT); a cut empties the selection, and a password box copies its
// asterisks. The log-in page takes the keys as well.
TEST_F(GameUiControls, TheClipboardKeysCopyCutAndPasteBetweenEdits) {
    platform::Window window;  // the clipboard belongs to the video system
    ASSERT_TRUE(window.Create("clip", 0, 0, 64, 64, platform::kWindowHidden)) << window.Error();
    ASSERT_TRUE(platform::SetClipboardText("-")) << "no clipboard with this video driver";
    HideAll();
    const int kCtrl = 8;
    auto ctrlKey = [](char key) {
        UiRootInput(264, key, kCtrl);  // the first press: the accelerators' mode 2
        UiRootInput(257, key, kCtrl);
    };
    // Each case: the panel shown (the mail's compose window or the password
    // panel, which lie over each other); the source's text, all of it
    // selected; the key; what the clipboard then holds and the source keeps;
    // the target, emptied first, and what Ctrl+V leaves in it.
    struct Case {
        const char* panel;
        const char* source;
        const char* text;
        char key;
        const char* copied;
        const char* kept;
        const char* target;
        const char* pasted;
    } cases[] = {
        {"mail", "mail.subject", "问候abc", 'C', "问候abc", "问候abc", "chatinput", "问候abc"},
        {"mail", "chatinput", "hello /C05you", 'X', "hello /C05you", "", "mail.body", "hello /C05you"},
        {"mail", "mail.body", "第一行\n二", 'C', "第一行\n二", "第一行\n二", "mail.receiver", "第一行二"},
        {"pwd", "pwd.a", "secret", 'C', "******", "******", "chatinput", "******"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string source = std::string("UI.gameui.") + c.source, target = std::string("UI.gameui.") + c.target;
        std::string text = c.text;  // as a Lua string: the line feed escaped
        if (const size_t feed = text.find('\n'); feed != std::string::npos) text.replace(feed, 1, "\\n");
        const bool mail = std::string(c.panel) == "mail";
        Run(std::string("Win_ShowWidget('UI.gameui.mail', ") + (mail ? "true" : "false") + ") Win_ShowWidget('UI.gameui.pwd', " +
            (mail ? "false" : "true") + ") Win_SetText('" + source + "', '" + text + "') Win_SetText('" + target + "', '')");
        UpdateUiTree(0.05);  // a rich edit forms its tags
        ASSERT_TRUE(ClickOn(source));
        ASSERT_EQ(GetUiFocus(), FindUiWidget(source.c_str()));
        const Rect r = FindUiWidget(source.c_str())->GetRect();
        const intptr_t at = (static_cast<intptr_t>(r.y + 8) << 16) | (r.x + 8);
        UiRootInput(515, 1, at);  // a double click selects it all
        UiRootInput(514, 0, at);
        ctrlKey(c.key);
        UpdateUiTree(0.05);
        EXPECT_EQ(platform::GetClipboardText(), c.copied);
        EXPECT_EQ(FindUiWidget(source.c_str())->GetText(), c.kept);
        ASSERT_TRUE(ClickOn(target));
        ctrlKey('V');
        UpdateUiTree(0.05);
        EXPECT_EQ(FindUiWidget(target.c_str())->GetText(), c.pasted);
    }
    // The log-in page's account box.
    ShowScreen("entry");
    ASSERT_TRUE(platform::SetClipboardText("tester"));
    ASSERT_TRUE(ClickOn("UI.entry.btnpanel.accedit"));
    ctrlKey('V');
    EXPECT_EQ(FindUiWidget("UI.entry.btnpanel.accedit")->GetText(), "tester");
    ShowScreen("gameui");
}

// Each line sent from the chat input joins its history: "a" then "b" sent,
// Up brings back "b", Up again "a", Down "b".
TEST_F(GameUiControls, TheChatInputsUpArrowBringsBackTheLinesSent) {
    HideAll();
    ASSERT_TRUE(ClickOn("UI.gameui.chatinput"));
    WIDGET* input = FindUiWidget("UI.gameui.chatinput");
    ASSERT_EQ(GetUiFocus(), input);
    sent_.clear();
    for (char line : {'a', 'b'}) {
        clock_.AdvanceMs(10000);  // past the chat's pause between lines
        UiRootInput(258, line, 0);
        UiRootInput(264, 13, 0);
        UiRootInput(257, 13, 0);
        EXPECT_EQ(input->GetText(), "");
    }
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].body[1], 'b');
    for (const auto& [key, text] : std::vector<std::pair<int, const char*>>{{38, "b"}, {38, "a"}, {40, "b"}}) {
        UiRootInput(264, key, 0);
        UiRootInput(257, key, 0);
        EXPECT_EQ(input->GetText(), text) << key;
    }
}

// Every widget class the factory makes is made by a page of the demo, or
// named in the README's "What the client does not do" with why.
TEST_F(GameUiControls, EveryWidgetClassIsMadeByAPageOrDeclared) {
    std::set<int> made;
    std::function<void(const WIDGET*)> walk = [&](const WIDGET* w) {
        made.insert(w->GetKind());
        for (int i = 0; i < w->GetChildCount(); ++i) walk(w->GetChild(i));
    };
    for (const char* page : {"titleui", "treaty", "entry", "zonesel", "actorsel", "gameui"}) ShowScreen(page);
    ASSERT_GE(GetUiScreenCount(), 6);
    for (int i = 0; i < GetUiScreenCount(); ++i) walk(GetUiScreenAt(i));
    walk(GetUiRoot());
    const std::string section = yxtest::ReadmeSection("What the client does not do");
    ASSERT_FALSE(section.empty());
    int registered = 0;
    for (int kind = 0; kind < kWidgetKindCount; ++kind) {
        const std::string keyword = kWidgetTypeNames[kind];
        if (!IsWidgetClassRegistered(keyword.c_str())) continue;
        ++registered;
        const bool declared = section.find("`" + keyword + "`") != std::string::npos;
        EXPECT_TRUE(made.count(kind) || declared) << keyword << ": no page makes it and the README does not name it";
        EXPECT_FALSE(made.count(kind) && declared) << keyword << ": a page makes it, but the README says none does";
    }
    EXPECT_EQ(registered, 32);
}

// A page's dialog closes itself by its 关闭, its cancel button: hidden first,
// then its closing step runs (the player view gives its query back).
TEST_F(GameUiControls, ADialogClosesItselfByItsCancelButton) {
    HideAll();
    const WIDGET* view = FindUiWidget("UI.gameui.otherview");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetKind(), kKindDialog);
    Run("SetGlobalQuery(16, 1) Win_ShowWidget('UI.gameui.otherview', true)");
    ASSERT_EQ(GameEvents().GetGlobalQuery(16), 1);
    ASSERT_TRUE(ClickOn("UI.gameui.otherview.close"));
    UpdateUiTree(0.05);
    EXPECT_FALSE(Visible("UI.gameui.otherview"));
    EXPECT_EQ(GameEvents().GetGlobalQuery(16), 0);
}

// The Taiji forge flips its buttons with its mode: 鉴定 alone for
// identifying, 洗炼 and 替换 for washing.
TEST_F(GameUiControls, TheTaijiForgeFlipsItsButtonsWithItsMode) {
    HideAll();
    const WIDGET* mode = FindUiWidget("UI.gameui.taijiforge.mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetKind(), kKindSwitcher);
    Run("UI.children.gameui.OpenTaijijiandingDlg()");
    EXPECT_TRUE(Visible("UI.gameui.taijiforge.mode.identify"));
    EXPECT_FALSE(Visible("UI.gameui.taijiforge.mode.wash"));
    EXPECT_FALSE(Visible("UI.gameui.taijiforge.mode.replace"));
    Run("UI.children.gameui.OpenTaijixilianDlg()");
    EXPECT_FALSE(Visible("UI.gameui.taijiforge.mode.identify"));
    EXPECT_TRUE(Visible("UI.gameui.taijiforge.mode.wash"));
    ASSERT_TRUE(Visible("UI.gameui.taijiforge.mode.replace"));
    // 替换 keeps a hole's new attribute: with no hole row chosen it asks
    // nothing (the washing scenario chooses a hole and sends it).
    g_pItemMgr->GetContainer(49)->SetAt(0, 1010, kItemBag, 1);  // the piece in the forge
    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.taijiforge.mode.replace"));
    EXPECT_TRUE(sent_.empty());
}

// The radio's equalizer switch steps between off and on: each click turns
// the bars on or off and names what the next click does.
TEST_F(GameUiControls, TheRadiosEqualizerSwitchStepsBetweenOffAndOn) {
    HideAll();
    CRadioPlayer* radio = CRadioPlayer::Instance();
    ASSERT_NE(radio, nullptr);
    const WIDGET* eq = FindUiWidget("UI.gameui.radio.eq");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->GetKind(), kKindChangeBar);
    ASSERT_EQ(Eval("RadioOpen()"), "1");
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.radio.eq')"), "均衡器");
    for (const bool on : {true, false}) {
        ASSERT_TRUE(ClickOn("UI.gameui.radio.eq"));
        EXPECT_EQ(radio->IsRadioEqualizerShown(), on);
        EXPECT_EQ(Eval("Win_GetText('UI.gameui.radio.eq')"), on ? "关均衡" : "均衡器");
    }
}

// The real-name notice goes away on a left click on it or a right click
// anywhere on it; a click on its button is the button's.
TEST_F(GameUiControls, TheRealNameNoticeGoesOnAClickOnIt) {
    HideAll();
    const WIDGET* notice = FindUiWidget("UI.gameui.realname");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetKind(), kKindSysDialog);
    const Rect r = notice->GetRect();
    auto rightClick = [](int x, int y) {
        const intptr_t at = (static_cast<intptr_t>(y) << 16) | x;
        UiRootInput(512, 0, at);
        UiRootInput(516, 2, at);
        UiRootInput(517, 0, at);
    };
    Run("Win_ShowWidget('UI.gameui.realname', true)");
    ASSERT_TRUE(ClickOn("UI.gameui.realname.go"));
    EXPECT_TRUE(Visible("UI.gameui.realname"));
    ClickAt(r.x + 150, r.y + 100);  // between its buttons
    EXPECT_FALSE(Visible("UI.gameui.realname"));
    Run("Win_ShowWidget('UI.gameui.realname', true)");
    rightClick(r.x + 150, r.y + 100);
    EXPECT_FALSE(Visible("UI.gameui.realname"));
}

// The page's console shows what Print and the trade's money line write; the
// settings' 控制台 shows it.
TEST_F(GameUiControls, PrintAndTheTradesMoneyLineShowOnThePagesConsole) {
    HideAll();
    auto* console = dynamic_cast<CONSOLE*>(FindUiWidget("UI.gameui.console"));
    ASSERT_NE(console, nullptr);
    Run("Print('你好') InputDealMoney(100)");
    EXPECT_STREQ(console->Line(1), "你好");
    EXPECT_STREQ(console->Line(0), "InputDealMoney: 100");
    EXPECT_FALSE(Visible("UI.gameui.console"));
    Run("Win_ShowWidget('UI.gameui.settings', true)");
    ASSERT_TRUE(ClickOn("UI.gameui.settings.console"));
    EXPECT_TRUE(Visible("UI.gameui.console"));
}

// The instance ranking's tree lists the rankings under their groups; a
// ranking picked there asks for its rows, a group asks nothing.
TEST_F(GameUiControls, ARankingPickedInTheTreeAsksForItsRows) {
    HideAll();
    std::vector<uint8_t> block(3 + 2716);
    block[0] = 6;
    block[3 + 5] = 1;
    DispatchFeatureMessage(1110, block.data(), static_cast<int>(block.size()));
    ASSERT_TRUE(Visible("UI.gameui.pworldrank"));
    UpdateUiTree(0.05);
    const WIDGET* tree = FindUiWidget("UI.gameui.pworldrank.tree");
    ASSERT_NE(tree, nullptr);
    const Rect r = tree->GetRect();
    sent_.clear();
    ClickAt(r.x + 60, r.y + 10);  // the group 山门守卫排行
    UpdateUiTree(0.05);
    EXPECT_TRUE(sent_.empty());
    ClickAt(r.x + 90, r.y + 50);  // its second ranking: sub-index 1
    UpdateUiTree(0.05);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, 1110);
    EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + 7),
              (std::vector<uint8_t>{5, 0, 0x85, 0x03, 0, 0, 1}));
}

// The mountain team's members are rows the widget list makes from its
// template, one a member, each with its head, name and 踢出; a click on a
// row selects it, and a smaller team hides the rows past it.
TEST_F(GameUiControls, TheMountainTeamsMemberRowsAreAWidgetListsRows) {
    HideAll();
    MtTeam(0);
    ASSERT_TRUE(Visible("UI.gameui.mtinfo"));
    UpdateUiTree(0.05);
    const std::string list = "UI.gameui.mtinfo.area.members";
    EXPECT_EQ(Eval("Win_GetValue('" + list + "', 32)"), "2");
    const WIDGET* area = FindUiWidget("UI.gameui.mtinfo.area");
    const WIDGET* row0 = FindUiWidget((list + ".m0").c_str());
    const WIDGET* row1 = FindUiWidget((list + ".m1").c_str());
    ASSERT_TRUE(area && row0 && row1);
    EXPECT_EQ(row0->GetRect().x, area->GetRect().x + 2);
    EXPECT_EQ(row0->GetRect().y, area->GetRect().y + 2);
    EXPECT_EQ(row1->GetRect().x, row0->GetRect().x);
    EXPECT_EQ(row1->GetRect().y, row0->GetRect().y + 40);
    EXPECT_EQ(Eval("Win_GetValue('" + list + ".m1.head', 38)"), "1");  // the game draws member 1's head
    EXPECT_NE(Eval("string.find(Win_GetText('" + list + ".m1.name'), '李四', 1, true)"), "nil");
    EXPECT_FALSE(Visible(list + ".m0.kick"));  // the leader's own row
    EXPECT_TRUE(Visible(list + ".m1.kick"));
    EXPECT_EQ(Eval("Win_GetValue('" + list + "', 18)"), "-1");
    ASSERT_TRUE(ClickOn(list + ".m1.name"));
    EXPECT_EQ(Eval("Win_GetValue('" + list + "', 18)"), "1");
    EXPECT_TRUE(Visible(list + ".m1.mark"));
    ASSERT_TRUE(ClickOn(list + ".m0.name"));
    EXPECT_EQ(Eval("Win_GetValue('" + list + "', 18)"), "0");
    EXPECT_FALSE(Visible(list + ".m1.mark"));
    Run("Win_SetValue('" + list + "', 1, 32)");
    EXPECT_EQ(Eval("Win_GetValue('" + list + "', 32)"), "1");
    EXPECT_FALSE(Visible(list + ".m1"));
}

// A team longer than the window: the bar beside the members' container
// shows, and its down arrow moves the rows up; a team that fits hides it
// and puts the rows back.
TEST_F(GameUiControls, TheMountainTeamsRowsScrollWithTheBarBesideThem) {
    HideAll();
    MtTeam(0, 7);
    UpdateUiTree(0.05);
    const std::string list = "UI.gameui.mtinfo.area.members";
    EXPECT_EQ(Eval("Win_GetValue('" + list + "', 32)"), "7");
    ASSERT_TRUE(Visible("UI.gameui.mtinfo.bar"));
    const WIDGET* area = FindUiWidget("UI.gameui.mtinfo.area");
    const WIDGET* row0 = FindUiWidget((list + ".m0").c_str());
    ASSERT_TRUE(area && row0);
    const int top = area->GetRect().y + 2;
    EXPECT_EQ(row0->GetRect().y, top);
    EXPECT_EQ(Eval("Win_GetValue('UI.gameui.mtinfo.bar', 11)"), std::to_string(200 - 7 * 40));
    ASSERT_TRUE(ClickOn("UI.gameui.mtinfo.bar.down"));
    UpdateUiTree(0.05);
    EXPECT_EQ(row0->GetRect().y, top - 20);
    EXPECT_EQ(FindUiWidget((list + ".m0.kick").c_str())->GetRect().y, top - 20 + 6);  // with its cells
    MtTeam(0);
    UpdateUiTree(0.05);
    EXPECT_FALSE(Visible("UI.gameui.mtinfo.bar"));
    EXPECT_EQ(row0->GetRect().y, top);
}

// The player menu stacks the entries its menu type shows, fits its height to
// them, and a click outside it puts it away.
TEST_F(GameUiControls, ThePlayerMenuStacksItsShownEntriesAndGoesOnAClickOutside) {
    HideAll();
    RidingAndActionsForAnn();
    // First shown near the screen's foot: the menu stands as high as its
    // entries need, its foot at the screen's, and its 关闭 puts it away.
    const int screenH = FindUiWidget("UI.gameui")->GetRect().h;
    UiRootInput(512, 0, (static_cast<intptr_t>(screenH - 60) << 16) | 75);
    Run("PlayerMenuOpen('Ann')");
    UpdateUiTree(0.05);
    const WIDGET* low = FindUiWidget("UI.gameui.playermenu");
    ASSERT_NE(low, nullptr);
    ASSERT_TRUE(Visible("UI.gameui.playermenu"));
    const Rect n = low->GetRect();
    EXPECT_EQ(n.h, 28 + 8 * 26 + 28);
    EXPECT_EQ(n.y + n.h, screenH);
    EXPECT_EQ(FindUiWidget("UI.gameui.playermenu.close")->GetRect().y, n.y + n.h - 28);
    ASSERT_TRUE(ClickOn("UI.gameui.playermenu.close.button"));
    EXPECT_FALSE(Visible("UI.gameui.playermenu"));

    Run("PlayerMenuOpen('Ann')");
    UpdateUiTree(0.05);
    const WIDGET* menu = FindUiWidget("UI.gameui.playermenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetKind(), kKindMenu);
    ASSERT_TRUE(Visible("UI.gameui.playermenu"));
    // Ann is in no team: 邀请组队 first, then the entries of every menu type
    // (送花 among them),
    // then what can happen here.
    const char* shown[] = {"invite", "follow", "deal", "view", "flower", "horse", "act", "single", "close"};
    const Rect m = menu->GetRect();
    int y = m.y + 28;
    for (const char* entry : shown) {
        const std::string path = std::string("UI.gameui.playermenu.") + entry;
        ASSERT_TRUE(Visible(path)) << entry;
        EXPECT_EQ(FindUiWidget(path.c_str())->GetRect().y, y) << entry;
        y += 26;
    }
    for (const char* entry : {"join", "kick", "leader", "exitact"})
        EXPECT_FALSE(Visible(std::string("UI.gameui.playermenu.") + entry)) << entry;
    EXPECT_EQ(m.h, 28 + 8 * 26 + 28);
    ClickAt(m.x + m.w + 40, m.y + 10);
    EXPECT_FALSE(Visible("UI.gameui.playermenu"));
}

// Riding together and the actions are offered only where they can happen:
// 邀请骑乘 while the pet out carries several riders, the two-person action
// (named by its record) while the two players' clothes make one, the action
// alone while the player's own clothes do.
TEST_F(GameUiControls, ThePlayerMenuOffersRidingAndActionsOnlyWhereTheyCanHappen) {
    HideAll();
    Ann();
    auto* ann = dynamic_cast<PlayerActor*>(g_pActorMgr->FindActorByName("Ann", kActorPlayer));
    ASSERT_NE(ann, nullptr);
    CItemContainer* pets = g_pItemMgr->GetContainer(24);
    CItemContainer* worn = g_pItemMgr->GetActiveEquipContainer();
    ASSERT_TRUE(pets && worn);
    struct Case {
        int petMonster;        // the pet out (its growth row), 0 none
        int clothes, cap;      // the player's
        int annClothes;        // the other player's
        bool horse, act, single;
    } cases[] = {
        {2004, 2002, 2001, 2003, true, true, true},    // a mount for several, 拥抱 and 挥手
        {2003, 2002, 0, 2003, false, true, false},     // a mount for one; 拥抱 without a cap
        {0, 2002, 2001, 0, false, false, true},        // no pet; Ann's clothes make no pair
        {2004, 0, 0, 2003, true, false, false},        // nothing worn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.petMonster * 100000 + c.clothes * 10 + c.annClothes);
        if (c.petMonster) {
            CItem* pet = pets->SetAt(0, 3385, kItemBag, 1);
            ASSERT_NE(pet, nullptr);
            bytes::StoreLe32(pet->MutableAttribs() + petrec::kTemplate, static_cast<uint32_t>(c.petMonster));
            g_pItemMgr->SelectPet(0);
        } else {
            g_pItemMgr->SelectPet(-1);
        }
        worn->RemoveAt(7);
        worn->RemoveAt(1);
        if (c.clothes) worn->SetAt(7, c.clothes, kItemBag, 1);
        if (c.cap) worn->SetAt(1, c.cap, kItemBag, 1);
        ann->savedClothes = c.annClothes;
        Run("PlayerMenuOpen('Ann')");
        UpdateUiTree(0.05);
        ASSERT_TRUE(Visible("UI.gameui.playermenu"));
        EXPECT_EQ(Visible("UI.gameui.playermenu.horse"), c.horse);
        EXPECT_EQ(Visible("UI.gameui.playermenu.act"), c.act);
        EXPECT_EQ(Visible("UI.gameui.playermenu.single"), c.single);
        if (c.act) {
            EXPECT_EQ(Eval("Win_GetText('UI.gameui.playermenu.act.button')"), "拥抱");
        }
        // What is shown is stacked: no gap where an entry is left out.
        const int rows = 5 + c.horse + c.act + c.single;  // 邀请组队, 跟随, 交易, 查看装备, 送花 and those
        EXPECT_EQ(FindUiWidget("UI.gameui.playermenu")->GetRect().h, 28 + rows * 26 + 28);
        Run("Win_ShowWidget('UI.gameui.playermenu', false)");
    }
    g_pItemMgr->SelectPet(-1);
}

// The head's life, mana and experience bars are progress bars: each fills
// the share of its most, none for an empty most, all of it above the most.
TEST_F(GameUiControls, TheHeadsBarsFillTheirShareOfTheMost) {
    struct Case {
        int hp, maxHp, sp, maxSp;
        int hpWidth, spWidth;  // of the 170 inside the edge
    };
    const Case cases[] = {{300, 500, 50, 100, 102, 85}, {480, 500, 0, 0, 163, 0}, {900, 500, 7, -3, 170, 0}};
    for (const Case& c : cases) {
        me_->Attrib().SetValue(33, c.hp);
        me_->Attrib().SetValue(34, c.maxHp);
        me_->Attrib().SetValue(35, c.sp);
        me_->Attrib().SetValue(36, c.maxSp);
        Run("Win_ShowWidget('UI.gameui.selfhead', true) SelfHeadRefresh()");
        UpdateUiTree(0.05);
        const std::pair<const char*, int> bars[] = {{"hp", c.hpWidth}, {"mp", c.spWidth}};
        for (const auto& [name, width] : bars) {
            const std::string path = std::string("UI.gameui.selfhead.") + name;
            auto* bar = dynamic_cast<PROGRESSBAR*>(FindUiWidget(path.c_str()));
            ASSERT_NE(bar, nullptr) << path;
            EXPECT_EQ(bar->BarRect(bar->pos_).w, width) << path << " " << c.hp << "/" << c.maxHp;
        }
        EXPECT_EQ(Eval("Win_GetText('UI.gameui.selfhead.hp.text')"), std::to_string(c.hp) + "/" + std::to_string(c.maxHp));
    }
}

// The count prompt's arrows step the amount by one within 1 and the most.
TEST_F(GameUiControls, TheCountPromptsArrowsStepTheAmountWithinItsRange) {
    HideAll();
    FireUiEvent(51, UiEventArgs::Of(3, 0, std::string("小还丹")));
    ASSERT_TRUE(Visible("UI.gameui.countask"));
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.countask.amount')"), "3");
    const std::pair<const char*, const char*> steps[] = {
        {"up", "3"}, {"down", "2"}, {"down", "1"}, {"down", "1"}, {"up", "2"}};
    for (const auto& [arrow, text] : steps) {
        ASSERT_TRUE(ClickOn(std::string("UI.gameui.countask.amount.") + arrow));
        EXPECT_EQ(Eval("Win_GetText('UI.gameui.countask.amount')"), text) << arrow;
    }
}

// The mail list's 写信 (with the letter paper in the bag) opens the compose
// window; what is typed into its receiver, title and body of several lines
// goes out as the mail-send request, each at its offset. The body takes no
// more than its limit.
TEST_F(GameUiControls, AMailWrittenInTheComposeWindowIsSentWithItsLines) {
    HideAll();
    auto type = [](const std::string& text) {
        for (char c : text) UiRootInput(258, static_cast<uint8_t>(c), 0);
    };
    g_pItemMgr->GetContainer(1)->SetAt(3, 3309, 1, 1);
    Run("GameUiOpen('maillist')");
    ASSERT_TRUE(ClickOn("UI.gameui.maillist.write"));
    ASSERT_TRUE(Visible("UI.gameui.mail"));
    auto* body = dynamic_cast<MULTIEDIT*>(FindUiWidget("UI.gameui.mail.body"));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(ClickOn("UI.gameui.mail.receiver"));
    type("Ann");
    ASSERT_TRUE(ClickOn("UI.gameui.mail.subject"));
    type("hello");
    ASSERT_TRUE(ClickOn("UI.gameui.mail.body"));
    ASSERT_EQ(GetUiFocus(), body);
    type("first line");
    UiRootInput(256, 13, 0);
    UiRootInput(257, 13, 0);
    type("second");
    UpdateUiTree(0.05);
    EXPECT_EQ(body->LineCount(), 2) << body->GetText();
    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.mail.send"));
    EXPECT_FALSE(Visible("UI.gameui.mail"));
    ASSERT_EQ(sent_.size(), 1u);
    const std::vector<uint8_t>& b = sent_[0].body;
    EXPECT_EQ(sent_[0].id, 35);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 3), (std::vector<uint8_t>{2, 0, 1}));  // send, a letter, one receiver
    auto at = [&](int offset) { return std::string(reinterpret_cast<const char*>(&b[offset])); };
    EXPECT_EQ(at(3), "Ann");
    EXPECT_EQ(at(3207), "hello");
    EXPECT_EQ(at(3400), "first line\nsecond");

    // A full body takes no further character.
    ASSERT_TRUE(ClickOn("UI.gameui.maillist.write"));
    ASSERT_TRUE(ClickOn("UI.gameui.mail.body"));
    EXPECT_EQ(body->GetText(), "");
    type(std::string(511, 'a'));
    type("b");
    EXPECT_EQ(body->GetText(), std::string(511, 'a'));
}

// Server mails listed as the server sends them: {id, attached items, send time}.
void ListMails(const std::vector<std::array<int32_t, 3>>& mails) {
    constexpr int kHead = MailMgr::kSettingsSize + 6, kRecord = 181;
    std::vector<uint8_t> b(kHead + kRecord * mails.size());
    bytes::StoreLe16(&b[MailMgr::kSettingsSize + 4], static_cast<uint16_t>(mails.size()));
    for (size_t i = 0; i < mails.size(); ++i) {
        uint8_t* r = &b[kHead + kRecord * i];
        bytes::StoreLe32(r, static_cast<uint32_t>(mails[i][0]));
        r[5] = static_cast<uint8_t>(mails[i][1]);
        bytes::StoreLe32(r + 8, static_cast<uint32_t>(mails[i][2]));
        std::snprintf(reinterpret_cast<char*>(r + 12), 32, "from%d", mails[i][0]);
    }
    MailMgr::Instance()->OnMailList(b.data(), static_cast<int>(b.size()));
    MailMgr::Instance()->Sort();
}

// The mail list's rows act on the mail each shows even when the list moved
// under it; 全部删除 drops the mails kept on this machine and asks the
// server to delete its mails, only those that carry nothing marked.
TEST_F(GameUiControls, TheMailListDeletesAllMailsThatCarryNothing) {
    HideAll();
    MailMgr* mail = MailMgr::Instance();
    ASSERT_NE(mail, nullptr);
    ListMails({{301, 0, 10}, {302, 2, 20}, {303, 0, 30}});
    mail->AddSystemMail("notice");
    mail->Sort();
    Run("GameUiOpen('maillist')");
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.maillist.row2')"), "from303: ");
    ListMails({{304, 0, 40}});  // a newer mail, ahead of 303, before the list shows it
    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.maillist.open2"));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + 5),
              (std::vector<uint8_t>{4, 303 & 0xff, 303 >> 8, 0, 0}));

    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.maillist.deleteall"));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, 35);
    const std::vector<uint8_t>& b = sent_[0].body;
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 3), (std::vector<uint8_t>{3, 4, 0}));
    const std::pair<int, int32_t> entries[] = {{1, 304}, {1, 303}, {0, 302}, {1, 301}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b[3 + 5 * i], entries[i].first) << i;
        EXPECT_EQ(static_cast<int32_t>(bytes::LoadLe32(&b[4 + 5 * i])), entries[i].second) << i;
    }
    EXPECT_EQ(mail->GetMailCount(), 4);
    EXPECT_EQ(mail->GetServerMailCount(), 4);
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.maillist.row1')"), "from304: ");
}

// A name typed under the mail list is refused with 拒收 and taken again with
// 取消: the reject list holds it, the buddy of that name is marked, and the
// server hears of the rejected buddies.
TEST_F(GameUiControls, TheMailListRefusesATypedSendersMail) {
    HideAll();
    std::array<uint8_t, GameBuddy::kSize> ann{};
    std::strcpy(reinterpret_cast<char*>(ann.data()), "Ann");
    BuddyMgr::Instance()->SetGameBuddy(ann.data());
    MailMgr* mail = MailMgr::Instance();
    Run("GameUiOpen('maillist')");
    for (const char* name : {"Bob", "Ann"}) {
        ASSERT_TRUE(ClickOn("UI.gameui.maillist.rejectname"));
        Run(std::string("Win_SetText('UI.gameui.maillist.rejectname', '") + name + "')");
        ASSERT_TRUE(ClickOn("UI.gameui.maillist.reject"));
    }
    ASSERT_EQ(mail->RejectCount(), 2);
    EXPECT_EQ(mail->RejectName(0), "Bob");
    EXPECT_EQ(mail->RejectName(1), "Ann");
    EXPECT_TRUE(BuddyMgr::Instance()->IsGameBuddyRejected(0));
    ASSERT_FALSE(sent_.empty());
    const std::vector<uint8_t>& b = sent_.back().body;
    EXPECT_EQ(sent_.back().id, 35);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(bytes::LoadLe16(&b[3]), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[5])), "Ann");

    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.maillist.unreject"));
    ASSERT_EQ(mail->RejectCount(), 1);
    EXPECT_EQ(mail->RejectName(0), "Bob");
    EXPECT_FALSE(BuddyMgr::Instance()->IsGameBuddyRejected(0));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(bytes::LoadLe16(&sent_[0].body[3]), 0);
}

// The compose window's 添加 puts the typed name among the receivers, once.
TEST_F(GameUiControls, TheComposeWindowAddsANameToTheReceivers) {
    HideAll();
    g_pItemMgr->GetContainer(1)->SetAt(3, 3309, 1, 1);
    Run("GameUiOpen('maillist')");
    ASSERT_TRUE(ClickOn("UI.gameui.maillist.write"));
    ASSERT_TRUE(Visible("UI.gameui.mail"));
    const std::pair<const char*, const char*> steps[] = {{"Ann", "Ann"}, {"Bob", "Ann;Bob"}, {"Ann", "Ann;Bob"}};
    for (const auto& [name, receivers] : steps) {
        Run(std::string("Win_SetText('UI.gameui.mail.addname', '") + name + "')");
        ASSERT_TRUE(ClickOn("UI.gameui.mail.add"));
        EXPECT_EQ(Eval("Win_GetText('UI.gameui.mail.receiver')"), receivers) << name;
        EXPECT_EQ(Eval("Win_GetText('UI.gameui.mail.addname')"), "");
    }
}

// The options window (选项 in the settings): its 画面 page names the effect
// mode in use on its drop-down's button each time it opens, and an entry
// picked there sets the mode and folds the list away.
TEST_F(GameUiControls, TheOptionsDropDownPicksTheEffectModeAndNamesTheOneInUse) {
    HideAll();
    const std::string opts = "UI.gameui.options", pick = opts + ".gfx.effect";
    Run("SetGameVar('perform', 2) Win_ShowWidget('UI.gameui.settings', true)");
    ASSERT_EQ(Eval("GetGameVar('perform')"), "2");
    ASSERT_TRUE(ClickOn("UI.gameui.settings.options")) << Log();
    ASSERT_TRUE(Visible(opts));
    EXPECT_EQ(FindUiWidget(pick.c_str())->GetKind(), kKindComboBox);
    EXPECT_EQ(Eval("Win_GetText('" + pick + ".toggle')"), "关闭特效");
    EXPECT_FALSE(Visible(pick + ".list"));
    ASSERT_TRUE(ClickOn(pick + ".toggle"));
    ASSERT_TRUE(Visible(pick + ".list"));
    ASSERT_TRUE(ClickOn(pick + ".list.m1"));
    EXPECT_EQ(Eval("GetGameVar('perform')"), "1");
    EXPECT_FALSE(Visible(pick + ".list"));
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + pick + ".toggle'))"), "false");
    EXPECT_EQ(Eval("Win_GetText('" + pick + ".toggle')"), "自动减少");
    // Opened and put away without a pick: a click beside the list folds it.
    ASSERT_TRUE(ClickOn(pick + ".toggle"));
    ASSERT_TRUE(Visible(pick + ".list"));
    ClickAt(FindUiWidget(opts.c_str())->GetRect().x + 20, FindUiWidget(opts.c_str())->GetRect().y + 240);
    EXPECT_FALSE(Visible(pick + ".list"));
    EXPECT_EQ(Eval("GetGameVar('perform')"), "1");
    // The mode changed elsewhere (the settings' 显示负载) shows when the window opens again.
    ASSERT_TRUE(ClickOn("UI.gameui.settings.options"));
    EXPECT_FALSE(Visible(opts));
    ASSERT_TRUE(ClickOn("UI.gameui.settings.effect3"));
    ASSERT_TRUE(ClickOn("UI.gameui.settings.options"));
    ASSERT_TRUE(Visible(opts));
    EXPECT_EQ(Eval("Win_GetText('" + pick + ".toggle')"), "显示负载");
    Run("SetGameVar('perform', 0)");
}

// The options window's 按键 tab shows its page (only a tab picks a page);
// its key edit takes a function key, never a typed letter, and that key then
// opens and closes the bag while the one before does nothing.
TEST_F(GameUiControls, TheOptionsTabsSwitchPagesAndTheKeyEditTakesTheBagsKey) {
    HideAll();
    const std::string opts = "UI.gameui.options", key = opts + ".keys.bag";
    Run("Win_ShowWidget('UI.gameui.settings', true)");
    ASSERT_TRUE(ClickOn("UI.gameui.settings.options"));
    auto* gfx = dynamic_cast<TABWIN*>(FindUiWidget((opts + ".gfx").c_str()));
    auto* keys = dynamic_cast<TABWIN*>(FindUiWidget((opts + ".keys").c_str()));
    ASSERT_TRUE(gfx && keys);
    EXPECT_TRUE(gfx->IsChecked());
    EXPECT_FALSE(keys->IsChecked());
    // A click on the page's ground where the hidden page's key edit lies picks nothing.
    const Rect edit = FindUiWidget(key.c_str())->GetRect();
    ClickAt(edit.x + edit.w / 2, edit.y + 40);
    EXPECT_TRUE(gfx->IsChecked());
    const Rect tab = keys->TabRect();
    ClickAt(tab.x + tab.w / 2, tab.y + tab.h / 2);
    EXPECT_TRUE(keys->IsChecked());
    EXPECT_FALSE(gfx->IsChecked());
    EXPECT_EQ(FindUiWidget(key.c_str())->GetKind(), kKindKeyEdit);
    EXPECT_EQ(Eval("Win_GetText('" + key + "')"), "F2");
    auto press = [](int vk) {
        UiRootInput(264, vk, 0);
        UiRootInput(257, vk, 0);
    };
    // F2 opens and closes the bag to begin with.
    press(113);
    EXPECT_TRUE(Visible("UI.gameui.bag"));
    press(113);
    EXPECT_FALSE(Visible("UI.gameui.bag"));
    ASSERT_TRUE(ClickOn(key));
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + key + "'))"), "true");
    // A letter (its key, then its character) is not taken: the edit still waits.
    press('B');
    UiRootInput(258, 'b', 0);
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + key + "'))"), "true");
    EXPECT_EQ(Eval("Win_GetValue('" + key + "', 10)"), "113");
    // F5, while it waits, becomes the key and does not open the bag.
    press(116);
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + key + "'))"), "false");
    EXPECT_EQ(Eval("Win_GetValue('" + key + "', 10)"), "116");
    EXPECT_EQ(Eval("Win_GetText('" + key + "')"), "F5");
    EXPECT_FALSE(Visible("UI.gameui.bag"));
    press(113);
    EXPECT_FALSE(Visible("UI.gameui.bag"));
    press(116);
    EXPECT_TRUE(Visible("UI.gameui.bag"));
    // With no widget holding the keyboard as well.
    GetUiRoot()->SetFocus(nullptr);
    press(116);
    EXPECT_FALSE(Visible("UI.gameui.bag"));
    // 画面 again.
    const Rect gfxTab = gfx->TabRect();
    ClickAt(gfxTab.x + gfxTab.w / 2, gfxTab.y + gfxTab.h / 2);
    EXPECT_TRUE(gfx->IsChecked());
    EXPECT_FALSE(keys->IsChecked());
}

// The options window's 帮助 page folds its help into sections: a click on a
// closed section's header opens it, growing a few pixels a frame to the free
// height while the section open before folds down to its header; a click on
// the open header leaves it open.
TEST_F(GameUiControls, TheOptionsHelpOpensTheClickedSectionOverFrames) {
    HideAll();
    const std::string opts = "UI.gameui.options", list = opts + ".help.sections";
    Run("Win_ShowWidget('UI.gameui.settings', true)");
    ASSERT_TRUE(ClickOn("UI.gameui.settings.options"));
    auto* help = dynamic_cast<TABWIN*>(FindUiWidget((opts + ".help").c_str()));
    ASSERT_TRUE(help);
    const Rect tab = help->TabRect();
    ClickAt(tab.x + tab.w / 2, tab.y + tab.h / 2);
    ASSERT_TRUE(help->IsChecked());
    ASSERT_EQ(FindUiWidget(list.c_str())->GetKind(), kKindTabList);
    const std::vector<std::string> names = {"gfx", "keys", "console"};
    // Heights and tops (from the list's top) as the page reads them.
    auto heights = [&] {
        std::vector<int> h;
        for (const std::string& n : names) h.push_back(std::stoi(Eval("select(2, Win_GetSize('" + list + "." + n + "'))")));
        return h;
    };
    auto tops = [&] {
        std::vector<int> y;
        const int top = FindUiWidget(list.c_str())->GetRect().y;
        for (const std::string& n : names) y.push_back(FindUiWidget((list + "." + n).c_str())->GetRect().y - top);
        return y;
    };
    EXPECT_EQ((std::vector<int>{90, 24, 24}), heights());
    ASSERT_TRUE(ClickOn(list + ".keys", 12));
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + list + ".keys'))"), "true");
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + list + ".gfx'))"), "false");
    std::vector<std::vector<int>> frames;
    for (int i = 0; i < 7; ++i) {
        UpdateUiTree(0.05);
        frames.push_back(heights());
    }
    EXPECT_EQ((std::vector<std::vector<int>>{{78, 36, 24}, {66, 48, 24}, {54, 60, 24}, {42, 72, 24}, {30, 84, 24},
                                             {24, 90, 24}, {24, 90, 24}}),
              frames);
    EXPECT_EQ((std::vector<int>{0, 24, 114}), tops());
    // The open section's text shows; the folded one's is cut off with it.
    EXPECT_TRUE(FindUiWidget((list + ".keys.text").c_str())->IsDrawable());
    EXPECT_FALSE(FindUiWidget((list + ".gfx.text").c_str())->IsDrawable());
    // Its header again: still open.
    ASSERT_TRUE(ClickOn(list + ".keys", 12));
    for (int i = 0; i < 3; ++i) UpdateUiTree(0.05);
    EXPECT_EQ((std::vector<int>{24, 90, 24}), heights());
    // The last section opens at the bottom of the list.
    ASSERT_TRUE(ClickOn(list + ".console", 12));
    for (int i = 0; i < 7; ++i) UpdateUiTree(0.05);
    EXPECT_EQ((std::vector<int>{24, 24, 90}), heights());
    EXPECT_EQ((std::vector<int>{0, 24, 48}), tops());
}

// The text a request carries at a byte of its body (up to its end or 0).
std::string TextAt(const std::vector<uint8_t>& body, size_t at) {
    std::string t;
    for (size_t i = at; i < body.size() && body[i] != 0; ++i) t.push_back(static_cast<char>(body[i]));
    return t;
}

// The chooser beside the chat input lists the game's goals (the recent
// partner first, then the channels without their colour marks); the goal
// clicked, or a name typed into its field, is the goal Enter says the line
// to. The buttons beside it send the input's line on the channels no goal
// reaches.
TEST_F(GameUiControls, TheChatGoalChooserPicksTheGoalOfTheLinesEnterSays) {
    HideAll();
    me_->SetGameMaster(true);  // no wait between the lines
    me_->AddRecentName("小红");
    // The client texts name the team's and the family's goals.
    ASSERT_TRUE(LoadCLInfo("res/clientinfo.txt"));
    const std::string goals = "UI.gameui.chatgoal.list";
    auto say = [&](const char* line) {
        sent_.clear();
        ASSERT_TRUE(ClickOn("UI.gameui.chatinput"));
        Run(std::string("Win_SetText('UI.gameui.chatinput', '") + line + "')");
        UiRootInput(256, 13, 0);
        UiRootInput(257, 13, 0);
    };
    auto open = [&] {
        ASSERT_TRUE(ClickOn("UI.gameui.chatgoal.toggle"));
        ASSERT_TRUE(Visible(goals));
    };
    open();
    EXPECT_EQ(Eval("Win_GetText('" + goals + ".g1')"), "小红");
    EXPECT_EQ(Eval("Win_GetText('" + goals + ".g2')"), "附近  (/a)  ");
    EXPECT_EQ(Eval("Win_GetText('" + goals + ".g3')"), "队伍  (/b)  ");
    EXPECT_TRUE(Visible(goals + ".g9"));
    EXPECT_FALSE(Visible(goals + ".g10"));
    // The list stands on the button: the name field, then nine goals.
    const Rect list = FindUiWidget(goals.c_str())->GetRect(), button = FindUiWidget("UI.gameui.chatgoal.toggle")->GetRect();
    EXPECT_EQ(list.y + list.h, button.y);
    EXPECT_EQ(list.h, 10 * 20);
    ASSERT_TRUE(ClickOn(goals + ".g3"));
    EXPECT_FALSE(Visible(goals));
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.chatgoal.toggle')"), "队伍");
    say("hi team");
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, 12);
    EXPECT_EQ(sent_[0].body[0], 5);
    EXPECT_EQ(TextAt(sent_[0].body, 1), "hi team");
    // A name typed into the field: the line is whispered to him, and he is
    // the first goal listed next time.
    open();
    ASSERT_TRUE(ClickOn(goals + ".name"));
    Run("Win_SetText('" + goals + ".name', '小明')");
    UiRootInput(256, 13, 0);
    UiRootInput(257, 13, 0);
    EXPECT_FALSE(Visible(goals));
    say("psst");
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].body[0], 3);
    EXPECT_EQ(TextAt(sent_[0].body, 1), "小明");
    EXPECT_EQ(TextAt(sent_[0].body, 33), "psst");
    open();
    EXPECT_EQ(Eval("Win_GetText('" + goals + ".g1')"), "小明");
    EXPECT_EQ(Eval("Win_GetText('" + goals + ".g2')"), "小红");
    ASSERT_TRUE(ClickOn(goals + ".g3"));  // 附近
    say("hello");
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].body[0], 0);

    // The buttons beside the chooser: each takes the input's line.
    struct Case {
        const char* button;
        const char* channel;  // typed into the channel field first
        int kind;
        const char* name;  // at 1 for a named channel
    } cases[] = {{"chatyell", "", 1, nullptr}, {"chatbuddy", "", 7, nullptr}, {"chatchannel", "江湖", 4, "江湖"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        sent_.clear();
        Run(std::string("Win_SetText('UI.gameui.chatchannelname', '") + c.channel + "') "
            "Win_SetText('UI.gameui.chatinput', 'line')");
        ASSERT_TRUE(ClickOn(std::string("UI.gameui.") + c.button));
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_EQ(sent_[0].body[0], c.kind);
        EXPECT_EQ(TextAt(sent_[0].body, c.name ? 33 : 1), "line");
        if (c.name) {
            EXPECT_EQ(TextAt(sent_[0].body, 1), c.name);
        }
        EXPECT_EQ(Eval("Win_GetText('UI.gameui.chatinput')"), "");
    }
    // No channel named: 频道 sends nothing and keeps the line.
    sent_.clear();
    Run("Win_SetText('UI.gameui.chatchannelname', '') Win_SetText('UI.gameui.chatinput', 'kept')");
    ASSERT_TRUE(ClickOn("UI.gameui.chatchannel"));
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.chatinput')"), "kept");
}

// The chat window's switches: one cleared hides its channel's lines (the
// filter word goes to the server); 接收's switches choose the channels the
// server sends, the others staying on while the mask shows them all.
TEST_F(GameUiControls, TheChatWindowsSwitchesHideChannelsAndChooseThoseReceived) {
    HideAll();
    World().chat.channelFilter = 0;
    World().chat.enabledChannels = 0;
    const std::string strip = "UI.gameui.chat.filters", recv = "UI.gameui.chatrecv";
    Run("Win_ShowWidget('UI.gameui.chat', true)");
    for (const char* s : {"nearby", "team", "family", "master", "world", "private", "system"})
        EXPECT_EQ(Eval("tostring(Win_IsChecked('" + strip + "." + s + "'))"), "true") << s;
    auto word = [&] { return bytes::LoadLe16(&sent_.back().body[1]); };
    sent_.clear();
    ASSERT_TRUE(ClickOn(strip + ".nearby"));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, 12);
    EXPECT_EQ(sent_[0].body[0], 9);
    EXPECT_EQ(word(), 0x80);
    EXPECT_EQ(World().chat.channelFilter, 0x80);
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + strip + ".nearby'))"), "false");
    EXPECT_FALSE(Visible(strip + ".nearby.mark"));
    // A nearby line now stays out of the window; a team line shows.
    const std::string count = "Win_GetValue('UI.gameui.chat.lines', 32)";
    const std::string before = Eval(count);
    AddChatLine(128, 16, "nearby words", "路人", nullptr);
    EXPECT_EQ(Eval(count), before);
    AddChatLine(8, 16, "team words", "路人", nullptr);
    EXPECT_EQ(Eval(count), std::to_string(std::stoi(before) + 1));
    // 世界 off as well, then 附近 on again: the word keeps 世界's bit.
    ASSERT_TRUE(ClickOn(strip + ".world"));
    EXPECT_EQ(word(), 0x180);
    ASSERT_TRUE(ClickOn(strip + ".nearby"));
    EXPECT_EQ(word(), 0x100);
    ASSERT_TRUE(ClickOn(strip + ".world"));
    EXPECT_EQ(word(), 0);

    ASSERT_TRUE(ClickOn(strip + ".receive"));
    ASSERT_TRUE(Visible(recv));
    for (const char* s : {"nearby", "yell", "team", "family", "world", "master"})
        EXPECT_EQ(Eval("tostring(Win_IsChecked('" + recv + "." + s + "'))"), "true") << s;
    sent_.clear();
    ASSERT_TRUE(ClickOn(recv + ".team"));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].body[0], 9);
    EXPECT_EQ(word(), 0xFFDF);
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + recv + ".team'))"), "false");
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + recv + ".world'))"), "true");
    ASSERT_TRUE(ClickOn(recv + ".team"));
    EXPECT_EQ(word(), 0xFFFF);
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + recv + ".team'))"), "true");
}

// The one request sent: a private line (chat kind 10) to the partner.
void ExpectPrivateLineSent(const std::vector<Sent>& sent, const std::string& partner, const std::string& text) {
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 12);
    EXPECT_EQ(sent[0].body[0], 10);
    EXPECT_EQ(TextAt(sent[0].body, 1), partner);
    EXPECT_EQ(TextAt(sent[0].body, 33), text);
}

// The private-chat window's reply goes to its partner (the buddy talk), and
// the game shows the player's own line in the window.
TEST_F(GameUiControls, ThePrivateChatWindowRepliesToItsPartner) {
    HideAll();
    FireUiEvent(69, UiEventArgs::Of("小红"));
    ASSERT_TRUE(Visible("UI.gameui.whisper"));
    const std::string count = "Win_GetValue('UI.gameui.whisper.lines', 32)";
    const std::string before = Eval(count);
    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.whisper.reply"));
    Run("Win_SetText('UI.gameui.whisper.reply', 'hi there')");
    ASSERT_TRUE(ClickOn("UI.gameui.whisper.send"));
    ExpectPrivateLineSent(sent_, "小红", "hi there");
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.whisper.reply')"), "");
    EXPECT_EQ(Eval(count), std::to_string(std::stoi(before) + 1));
    // Enter in the field sends as well; an empty field sends nothing.
    sent_.clear();
    clock_.AdvanceMs(3000);
    ASSERT_TRUE(ClickOn("UI.gameui.whisper.reply"));
    UiRootInput(256, 13, 0);
    UiRootInput(257, 13, 0);
    EXPECT_TRUE(sent_.empty());
    Run("Win_SetText('UI.gameui.whisper.reply', 'again')");
    UiRootInput(256, 13, 0);
    UiRootInput(257, 13, 0);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(TextAt(sent_[0].body, 33), "again");
}

// The private-chat window comes in front of the windows the player left
// open: with the bag open and clicked in (so drawn above its unclicked
// siblings), a name clicked or a private line arriving opens the window over
// it, and a click where the bag lay under the reply field puts the typed
// line there, for 发送 to send.
TEST_F(GameUiControls, ThePrivateChatWindowOpensInFrontOfTheBagAndTakesTheTypedReply) {
    struct Case {
        int event;
        UiEventArgs args;
    } cases[] = {{69, UiEventArgs::Of("小红")}, {67, UiEventArgs::Of("小红", "小红", "在吗")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        HideAll();
        Run("Win_ShowWidget('UI.gameui.whisper', false) Win_ShowWidget('UI.gameui.bag', false)");
        Run("Win_ShowWidget('UI.gameui.bar', true)");
        ASSERT_TRUE(ClickOn("UI.gameui.bar.bagbtn"));
        ASSERT_TRUE(Visible("UI.gameui.bag"));
        const WIDGET* bag = FindUiWidget("UI.gameui.bag");
        const WIDGET* field = FindUiWidget("UI.gameui.whisper.reply");
        ASSERT_TRUE(bag && field);
        const Rect b = bag->GetRect(), f = field->GetRect();
        ClickAt(b.x + b.w - 20, b.y + 40);  // a cell of the bag's first row
        FireUiEvent(c.event, c.args);
        ASSERT_TRUE(Visible("UI.gameui.whisper"));
        // A point of the reply field the bag covers too.
        const int x = std::max(f.x, b.x) + 10, y = f.y + f.h / 2;
        ASSERT_TRUE(x < std::min(f.x + f.w, b.x + b.w) && y > b.y && y < b.y + b.h);
        ClickAt(x, y);
        for (char ch : std::string("ok")) UiRootInput(258, static_cast<uint8_t>(ch), 0);
        EXPECT_EQ(Eval("Win_GetText('UI.gameui.whisper.reply')"), "ok");
        sent_.clear();
        clock_.AdvanceMs(3000);
        ASSERT_TRUE(ClickOn("UI.gameui.whisper.send"));
        ExpectPrivateLineSent(sent_, "小红", "ok");
    }
}

// A private line from the partner of the open private-chat window comes
// straight to the window (the page is asked whether a window is open for
// the sender's name); one from anybody else waits in the queue.
TEST_F(GameUiControls, APrivateLineFromTheOpenWindowsPartnerShowsInIt) {
    HideAll();
    FireUiEvent(69, UiEventArgs::Of("小红"));
    ASSERT_TRUE(Visible("UI.gameui.whisper"));
    auto line = [](const char* sender, const char* text) {
        std::vector<uint8_t> b(ov_cs::SvrChat::kSize);
        b[0] = 10;
        std::strcpy(reinterpret_cast<char*>(&b[ov_cs::SvrChat::data + ov_cs::ChatSay::sender]), sender);
        std::strcpy(reinterpret_cast<char*>(&b[ov_cs::SvrChat::data + ov_cs::ChatSay::text]), text);
        OnChatMessage(b.data(), static_cast<int>(b.size()));
    };
    const std::string last = "Win_GetText('UI.gameui.whisper.lines', 405, Win_GetValue('UI.gameui.whisper.lines', 32) - 1)";
    MsgQueue& queue = data_->GetMsgQueue(1276);
    queue.Clear();
    line("小红", "在吗");
    EXPECT_EQ(queue.Size(), 0);
    EXPECT_NE(Eval(last).find("在吗"), std::string::npos);
    line("小明", "你好");
    EXPECT_EQ(queue.Size(), 1);
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.whisper.partner')"), "小红");
    EXPECT_EQ(Eval(last).find("你好"), std::string::npos);
    queue.Clear();
}

// A buddy list whose frame runs past its records (a count larger than the
// names sent, the rest zeros) lists only the named buddies: no nameless row
// in the box.
TEST_F(GameUiControls, ABuddyRecordWithoutANameIsNoBuddy) {
    HideAll();
    std::vector<uint8_t> list = {0, 0, 4};
    for (const char* name : {"Ann", "", "Bob", ""}) {
        std::array<uint8_t, GameBuddy::kSize> r{};
        std::strcpy(reinterpret_cast<char*>(r.data()), name);
        if (*name) r[34] = 1;
        list.insert(list.end(), r.begin(), r.end());
    }
    OnBuddyMsg(list.data(), static_cast<int>(list.size()));
    EXPECT_EQ(Eval("GetNumGameBuddy()"), "2");
    Run("GameUiOpen('buddy')");
    const std::string box = "UI.gameui.buddy";
    EXPECT_EQ(Eval("Win_GetText('" + box + ".row1.name')").rfind("Ann", 0), 0u);
    EXPECT_EQ(Eval("Win_GetText('" + box + ".row2.name')").rfind("Bob", 0), 0u);
    EXPECT_FALSE(Visible(box + ".row3"));
}

// The buddy box: a typed name asked to be a buddy (添加), the chosen row
// removed (删除), and the list's options sent by the switches, which show
// what the server keeps.
TEST_F(GameUiControls, TheBuddyBoxAddsRemovesTheChosenBuddyAndSetsItsOptions) {
    HideAll();
    // Message 32, the list: list value 0, two buddies on line.
    std::vector<uint8_t> list = {0, 0, 2};
    for (const char* name : {"Ann", "Bob"}) {
        std::array<uint8_t, GameBuddy::kSize> r{};
        std::strcpy(reinterpret_cast<char*>(r.data()), name);
        r[33] = 20;
        r[34] = 1;
        list.insert(list.end(), r.begin(), r.end());
    }
    OnBuddyMsg(list.data(), static_cast<int>(list.size()));
    Run("GameUiOpen('buddy')");
    const std::string box = "UI.gameui.buddy";
    EXPECT_EQ(Eval("Win_GetText('" + box + ".row2.name')"), "Bob 20级 在线");
    EXPECT_FALSE(Visible(box + ".row3"));
    sent_.clear();
    Run("Win_SetText('" + box + ".addname', 'Cid')");
    ASSERT_TRUE(ClickOn(box + ".add"));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, 32);
    EXPECT_EQ(sent_[0].body[0], 0);
    EXPECT_EQ(TextAt(sent_[0].body, 1), "Cid");
    EXPECT_EQ(Eval("Win_GetText('" + box + ".addname')"), "");
    // Nothing chosen: 删除 sends nothing; the second row chosen, its name.
    sent_.clear();
    ASSERT_TRUE(ClickOn(box + ".remove"));
    EXPECT_TRUE(sent_.empty());
    ASSERT_TRUE(ClickOn(box + ".row2"));
    EXPECT_TRUE(Visible(box + ".row2.mark"));
    ASSERT_TRUE(ClickOn(box + ".row1"));
    ASSERT_TRUE(ClickOn(box + ".row2"));
    EXPECT_FALSE(Visible(box + ".row1.mark"));
    ASSERT_TRUE(ClickOn(box + ".remove"));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].body[0], 1);
    EXPECT_EQ(TextAt(sent_[0].body, 1), "Bob");
    // 只看在线: both options go, the first on; the switch waits for the server.
    sent_.clear();
    ASSERT_TRUE(ClickOn(box + ".online"));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].body[0], 4);
    EXPECT_EQ(sent_[0].body[1], 1);
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + box + ".online'))"), "false");
    const uint8_t options[] = {4, 1, 0};
    OnBuddyMsg(options, sizeof options);
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + box + ".online'))"), "true");
    EXPECT_EQ(Eval("tostring(Win_IsChecked('" + box + ".blocked'))"), "false");
    ASSERT_TRUE(ClickOn(box + ".blocked"));
    EXPECT_EQ(sent_.back().body[1], 3);
}

// The pet circle's row of buttons: the circle asked again (its answer shows
// the pets' bonus attributes against the limit and the blessing's time),
// the blessing finished for money, the circle cleared, and another
// player's circle asked for by the name typed beside 查看.
TEST_F(GameUiControls, ThePetCircleAsksClearsPaysAndLooksAtAnothersCircle) {
    HideAll();
    // 90/26 operation 1: level 2, strength, one pet loaded, value 30; a
    // blessing under way with 120 s.
    std::vector<uint8_t> b(3 + 73 + 17, 0);
    b[2] = 1;
    b[3] = 2;
    bytes::StoreLe16(&b[4], 1);
    b[6] = 1;
    bytes::StoreLe32(&b[7], 30);
    bytes::StoreLe32(&b[11 + 1], 7);
    bytes::StoreLe32(&b[11 + 5], 7);
    bytes::StoreLe32(&b[11 + 9], 2003);
    bytes::StoreLe16(&b[76], 1);
    bytes::StoreLe32(&b[78], 120);
    std::vector<uint8_t> msg = {26};
    msg.insert(msg.end(), b.begin(), b.end());
    DispatchFeatureSubMessage(90, 26, msg.data(), static_cast<int>(msg.size()));
    ASSERT_TRUE(Visible("UI.gameui.petcircle"));
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.petcircle.attrs')"),
              Eval("(function() local c, l, t = SendAttrNumAndTime() return '加持属性 ' .. c .. '/' .. l .. '  时间 ' .. t end)()"));
    EXPECT_EQ(Eval("select(3, SendAttrNumAndTime())"), "120");
    // The blessing's results have a line of their own: 加持 keeps its caption.
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.petcircle.bless')"), "加持");
    struct Case {
        const char* button;
        const char* typed;
        std::vector<uint8_t> record;
    } cases[] = {{"attr", "", {26, 1}}, {"pay", "", {26, 9}}, {"clear", "", {26, 3}},
                 {"look", "Ann", {26, 12, 'A', 'n', 'n', 0}}, {"look", "", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        sent_.clear();
        Run(std::string("Win_SetText('UI.gameui.petcircle.other', '") + c.typed + "')");
        ASSERT_TRUE(ClickOn(std::string("UI.gameui.petcircle.") + c.button));
        if (c.record.empty()) {
            EXPECT_TRUE(sent_.empty());
            continue;
        }
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_EQ(sent_[0].id, 90);
        EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + static_cast<long>(c.record.size())),
                  c.record);
    }
}

// The time-limited fashion window: a fashion put on the wear slot asks the
// wear question on this window, and its yes sends the wear with the slots
// remembered (the box's answer reached no one before); the name field and
// 查看 ask for another player's list.
TEST_F(GameUiControls, TheFashionWindowWearsOnYesAndLooksAtAnothersList) {
    HideAll();
    g_pItemMgr->GetContainer(1)->SetAt(3, 3329, kItemBag, 1);
    Run("Win_ShowWidget('UI.gameui.timelimiteddlg', true) Win_ShowWidget('UI.gameui.bag', true)");
    sent_.clear();
    // Taken up from the bag and put on the window's 普通时装 (its wear row):
    // 取消 wears nothing, 确定 wears it.
    for (const char* answer : {"UI.SysMsgbox.cancel", "UI.SysMsgbox.affirmbtn"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(ClickOn("UI.gameui.bag.s0_3"));
        ASSERT_TRUE(ClickOn("UI.gameui.timelimiteddlg.w0"));
        ASSERT_TRUE(sent_.empty());
        ASSERT_TRUE(Visible("UI.SysMsgbox")) << Log();
        ASSERT_TRUE(ClickOn(answer));
        EXPECT_FALSE(Visible("UI.SysMsgbox"));
        if (sent_.empty()) continue;
        EXPECT_STREQ(answer, "UI.SysMsgbox.affirmbtn");
    }
    ASSERT_EQ(sent_.size(), 1u) << Log();
    EXPECT_EQ(sent_[0].id, 90);
    // op 1: kind 2 (the body's slot 0), source slot 3, target slot 0.
    EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + 5),
              (std::vector<uint8_t>{24, 1, 2, 3, 0}));

    struct Case {
        const char* typed;
        std::vector<uint8_t> record;
    } cases[] = {{"Ann", {24, 6, 'A', 'n', 'n', 0}}, {"", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        sent_.clear();
        Run(std::string("Win_SetText('UI.gameui.timelimiteddlg.other', '") + c.typed + "')");
        ASSERT_TRUE(ClickOn("UI.gameui.timelimiteddlg.look"));
        if (c.record.empty()) {
            EXPECT_TRUE(sent_.empty());
            continue;
        }
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_EQ(sent_[0].id, 90);
        EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + static_cast<long>(c.record.size())),
                  c.record);
    }
}

// The fashion window the server opens comes in front of what the player
// left open: the chat bar's channel field, clicked last, lies across its
// name field, and would take the click and the typing meant for it.
TEST_F(GameUiControls, TheFashionWindowOpensInFrontOfTheChatBarsFields) {
    HideAll();
    Run("Win_ShowWidget('UI.gameui.chatchannelname', true)");
    ASSERT_TRUE(ClickOn("UI.gameui.chatchannelname"));
    FireUiEvent(309, UiEventArgs::Of(1));
    ASSERT_TRUE(Visible("UI.gameui.timelimiteddlg"));
    const WIDGET* field = FindUiWidget("UI.gameui.timelimiteddlg.other");
    const WIDGET* chat = FindUiWidget("UI.gameui.chatchannelname");
    ASSERT_TRUE(field && chat);
    const Rect f = field->GetRect(), c = chat->GetRect();
    // A point of the name field the channel field covers too.
    const int x = std::max(f.x, c.x) + 2, y = std::max(f.y, c.y) + 2;
    ASSERT_TRUE(x < std::min(f.x + f.w, c.x + c.w) && y < std::min(f.y + f.h, c.y + c.h));
    EXPECT_EQ(GetUiRoot()->WidgetAt(x, y), field);
}

// The pet page offers 换形 only for a pet out whose species' growth record
// allows a new look (2003 does, 2004 does not); it asks for the selected
// pet's slot. The page was shut once by its 关闭, which keeps the focus: a
// button overlapping 换形 would take its click then.
TEST_F(GameUiControls, ThePetPageChangesTheLookOfAPetOutWhoseSpeciesAllowsIt) {
    HideAll();
    g_pItemMgr->GetContainer(24)->SetAt(0, kPetItemId, 1, 1);
    g_pItemMgr->SelectPet(0);
    struct Case {
        int32_t actor, monster;
        bool offered;
    } cases[] = {{55010, 2004, false}, {55011, 2003, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monster);
        ASSERT_NE(g_pActorMgr->CreateActor(c.actor, kActorPet, c.monster, 0, 0), nullptr);
        me_->SetPetActor(c.actor);
        Run("Win_ShowWidget('UI.gameui.pet', false)");
        ASSERT_TRUE(ClickOn("UI.gameui.pagebar.pet"));
        ASSERT_TRUE(Visible("UI.gameui.pet"));
        EXPECT_EQ(Visible("UI.gameui.pet.sprite"), c.offered);
        if (!c.offered) continue;
        ASSERT_TRUE(ClickOn("UI.gameui.pet.close"));
        ASSERT_FALSE(Visible("UI.gameui.pet"));
        ASSERT_TRUE(ClickOn("UI.gameui.pagebar.pet"));
        ASSERT_TRUE(Visible("UI.gameui.pet.sprite"));
        sent_.clear();
        ASSERT_TRUE(ClickOn("UI.gameui.pet.sprite"));
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_EQ(sent_[0].id, 90);
        EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + 7),
                  (std::vector<uint8_t>{17, 1, 0, 0, 0, 0, 0}));
    }
}

// The pet page's name field, 改名 and the shown switch take their own
// clicks (no line of the pet's values lies over them): the name typed goes
// out with 改名, and the switch asks for the pet to stay shown.
TEST_F(GameUiControls, ThePetPageRenamesThePetAndKeepsItShownByClicks) {
    HideAll();
    g_pItemMgr->GetContainer(24)->SetAt(0, kPetItemId, 1, 1);
    g_pItemMgr->SelectPet(0);
    ASSERT_NE(g_pActorMgr->CreateActor(55012, kActorPet, 2003, 0, 0), nullptr);
    me_->SetPetActor(55012);
    Run("Win_ShowWidget('UI.gameui.pet', false)");
    ASSERT_TRUE(ClickOn("UI.gameui.pagebar.pet"));
    ASSERT_TRUE(Visible("UI.gameui.pet.rename"));
    for (const char* control : {"UI.gameui.pet.nick", "UI.gameui.pet.rename", "UI.gameui.pet.hide"}) {
        const WIDGET* w = FindUiWidget(control);
        ASSERT_NE(w, nullptr) << control;
        const Rect r = w->GetRect();
        EXPECT_EQ(GetUiRoot()->FindHitWidget(r.x + r.w / 2, r.y + r.h / 2), w) << control;
    }
    Run("Win_SetText('UI.gameui.pet.nick', 'ahuang')");
    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.pet.rename"));
    ASSERT_EQ(sent_.size(), 1u) << Log();
    EXPECT_EQ(sent_[0].id, 43);
    EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + 8),
              (std::vector<uint8_t>{3, 'a', 'h', 'u', 'a', 'n', 'g', 0}));
    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.pet.hide"));
    ASSERT_EQ(sent_.size(), 1u) << Log();
    EXPECT_EQ(sent_[0].id, 43);
    EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + 2), (std::vector<uint8_t>{5, 1}));
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.pet.hide')"), "常显：开");
}

// 下马 beside the head takes its own click while the player drives a shared
// mount (no bar of the world page lies over it) and asks to get off.
TEST_F(GameUiControls, TheDismountTakesItsClickAndAsksToGetOff) {
    HideAll();
    Run("UI.children.gameui.OnRideDriver(1)");
    ASSERT_TRUE(Visible("UI.gameui.dismount"));
    const WIDGET* w = FindUiWidget("UI.gameui.dismount");
    ASSERT_NE(w, nullptr);
    const Rect r = w->GetRect();
    EXPECT_EQ(GetUiRoot()->FindHitWidget(r.x + r.w / 2, r.y + r.h / 2), w);
    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.dismount"));
    ASSERT_EQ(sent_.size(), 1u) << Log();
    EXPECT_EQ(sent_[0].id, 43);
    EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + 2), (std::vector<uint8_t>{9, 1}));
    Run("UI.children.gameui.OnRideDriver(0)");
    EXPECT_FALSE(Visible("UI.gameui.dismount"));
}

// A set map sign's entry takes the pointer (its tip shows beside it, not
// over it) and its double click: the return to the sign goes out with the
// sign's map value and record.
TEST_F(GameUiControls, AMapSignsEntryGoesBackToTheSignOnADoubleClick) {
    HideAll();
    std::vector<uint8_t> record(48, 0);
    record[0] = 1;
    bytes::StoreLe32(&record[4], 1300);
    bytes::StoreLe32(&record[8], 900);
    record[12] = 1;
    me_->Signs().OnMapSignChange(record.data(), 1, 0);
    ASSERT_TRUE(Visible("UI.gameui.sign1"));
    const WIDGET* w = FindUiWidget("UI.gameui.sign1");
    ASSERT_NE(w, nullptr);
    const Rect r = w->GetRect();
    const int x = r.x + r.w / 2, y = r.y + r.h / 2;
    EXPECT_EQ(GetUiRoot()->FindHitWidget(x, y), w);
    UiRootInput(512, 0, (static_cast<intptr_t>(y) << 16) | x);
    ASSERT_TRUE(Visible("UI.gameui.signtip"));
    EXPECT_EQ(GetUiRoot()->FindHitWidget(x, y), w) << "the tip lies over the entry";
    sent_.clear();
    ClickAt(x, y);
    UiRootInput(515, 1, (static_cast<intptr_t>(y) << 16) | x);
    UiRootInput(514, 0, (static_cast<intptr_t>(y) << 16) | x);
    ASSERT_EQ(sent_.size(), 1u) << Log();
    EXPECT_EQ(sent_[0].id, 28);
    std::vector<uint8_t> want = {8, 0};
    want.insert(want.end(), record.begin(), record.end());
    EXPECT_EQ(std::vector<uint8_t>(sent_[0].body.begin(), sent_[0].body.begin() + 50), want);
}

// The mall's 立即购买 buys one of the hot good last clicked at once: one
// entry of count 1 (the single-buy byte is checked by the request tests);
// with none chosen it sends nothing.
TEST_F(GameUiControls, TheMallBuysOneOfTheChosenHotGoodAtOnce) {
    HideAll();
    g_pItemMgr->GetContainer(39)->SetAt(0, 1001, kItemBag, 1);
    Run("MallOpen()");
    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.mall.buyhot"));
    EXPECT_TRUE(sent_.empty());
    ASSERT_TRUE(ClickOn("UI.gameui.mall.h0"));
    sent_.clear();
    ASSERT_TRUE(ClickOn("UI.gameui.mall.buyhot"));
    ASSERT_EQ(sent_.size(), 1u) << Log();
    EXPECT_EQ(sent_[0].id, 99);
    const std::vector<uint8_t>& b = sent_[0].body;
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 17),
              (std::vector<uint8_t>{2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0xe9, 0x03, 0, 0}));
}

}  // namespace

namespace {

// The player's own controls are offered only where the state allows them,
// one rule a case: each state shown, then the other.
TEST_F(GameUiControls, ThePlayersOwnControlsFollowTheirRules) {
    struct Case {
        const char* what;
        std::function<void(bool)> state;  // puts the page into the forbidding (false) or allowing (true) state
        const char* control;
    };
    const std::vector<Case> cases = {
        {"the skill page offers forgetting a learned skill only while the game lets skills be forgotten",
         [&](bool allow) {
             g_pSkillMgr->SetProfession(1);
             SkillEntry e;
             e.id = 10002;
             e.level = 1;
             g_pSkillMgr->ApplySkillEntry(e, false);
             g_pSkillMgr->canForget = allow;
             Run("Win_ShowWidget('UI.gameui.skills', false) Win_ShowWidget('UI.gameui.skills', true) SelectSkillOnPage(10002)");
         },
         "UI.gameui.skills.forget"},
        {"the pet page renames only a selected pet",
         [&](bool allow) {
             if (allow) {
                 ASSERT_NE(g_pItemMgr->GetContainer(24)->SetAt(0, 3385, 1, 1), nullptr);
                 g_pItemMgr->SelectPet(0);
             } else {
                 g_pItemMgr->SelectPet(-1);
             }
             Run("Win_ShowWidget('UI.gameui.pet', false) Win_ShowWidget('UI.gameui.pet', true)");
         },
         "UI.gameui.pet.rename"},
        {"the player menu reports only a chat line whose name was right-clicked",
         [&](bool allow) {
             LinkReportText() = allow ? "Ann:hello" : "";
             LinkReportName() = "Ann";
             Ann();
             Run("PlayerMenuOpen('Ann')");
         },
         "UI.gameui.playermenu.report"},
        {"the player menu reports only the player whose chat line it was",
         [&](bool allow) {
             LinkReportText() = "Bob:hello";
             LinkReportName() = allow ? "Ann" : "Bob";
             Ann();
             Run("PlayerMenuOpen('Ann')");
         },
         "UI.gameui.playermenu.report"},
        {"the dismount shows while the player rides with another",
         [&](bool allow) { Run(std::string("UI.children.gameui.OnRideDriver(") + (allow ? "1" : "0") + ")"); },
         "UI.gameui.dismount"},
        {"a map sign's entry shows only for a sign that is set",
         [&](bool allow) {
             // The sign's record (map 1 at 1300, 900), set or not.
             std::vector<uint8_t> record(48, 0);
             record[0] = 1;
             record[12] = allow ? 1 : 0;
             me_->Signs().OnMapSignChange(record.data(), 1, 0);
         },
         "UI.gameui.sign1"},
        {"without a lock the lock page sets one up; with one it changes it",
         [&](bool allow) {
             SecuLoginBlock b;
             b.hasLock = allow ? 1 : 0;
             SecuLockOnLogin(b);
             Run("Win_ShowWidget('UI.gameui.account', false) Win_ShowWidget('UI.gameui.account', true)");
             EXPECT_EQ(Visible("UI.gameui.account.lock.set"), !allow);
         },
         "UI.gameui.account.lock.change"},
        {"the lock page offers every level but the lock's own",
         [&](bool allow) {
             SecuLoginBlock b;
             b.hasLock = 1;
             b.level = allow ? 0 : 1;
             SecuLockOnLogin(b);
             Run("UI.children.gameui.OnSecuLevelWindow(1)");
         },
         "UI.gameui.account.lock.lvl1"},
        {"the second lock guards an account with a lock only",
         [&](bool allow) {
             SecuLoginBlock b;
             b.hasLock = allow ? 1 : 0;
             SecuLockOnLogin(b);
             Run("UI.children.gameui.OnSecuLevelWindow(1)");
         },
         "UI.gameui.account.safe.set"},
        {"the card activates only where a card is at hand",
         [&](bool allow) {
             SecuLoginBlock b;
             b.cardFeature = 1;
             SecuLockOnLogin(b);
             uint32_t account = allow ? 20001 : 4001;
             std::memcpy(GetLoginAccountInfo().bytes, &account, 4);
             services_.config[kSecuCardSetting] = 1;
             Run("UI.children.gameui.OnSecuLevelWindow(1)");
         },
         "UI.gameui.account.card.activate"},
        {"a merged world's character page offers its old characters",
         [&](bool allow) {
             SetWorldFlag(allow ? 1 : 0);
             ShowScreen("actorsel");
         },
         "UI.actorsel.panel.oldchars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HideAll();
        c.state(false);
        EXPECT_FALSE(Visible(c.control));
        c.state(true);
        EXPECT_TRUE(Visible(c.control));
    }
    SetWorldFlag(0);
    ShowScreen("gameui");
    SecuLockOnLogin(SecuLoginBlock{});
    services_.config.erase(kSecuCardSetting);
    LinkReportText().clear();
    LinkReportName().clear();
}

}  // namespace

// Every slot of the bags, the pet bag, the worn equipment and the shortcut
// bar is shown by some page of its box: each page button (the bar's one
// button turns its pages in a ring) shows its page's cells and no other
// page's, and together the pages show every (container, slot); back on the
// first page the cells the scenarios click are where they were.
namespace {
void VisibleCells(const WIDGET* w, std::vector<const WIDGET*>& out) {
    for (int i = 0; i < w->GetChildCount(); ++i) {
        const WIDGET* c = w->GetChild(i);
        if (!c->IsShownInTree()) continue;
        if (c->GetDragType() >= 0) out.push_back(c);
        VisibleCells(c, out);
    }
}
}  // namespace

TEST_F(GameUiControls, EveryContainerSlotIsOnAPageOfItsBox) {
    HideAll();
    struct Page {
        std::string press;
        size_t cells;  // shown once pressed
    };
    struct Case {
        const char* box;
        std::vector<Page> pages;
        std::vector<int> containers;
    } cases[] = {
        {"bag", {{"page2", 30}, {"page3", 15}, {"page4", 25}, {"page5", 10}, {"page1", 30}}, {1, 2, 3, 4, 24}},
        {"equip", {{"page2", 6}, {"page1", 18}}, {5}},
        {"bar", {{"pagebtn", 10}, {"pagebtn", 10}, {"pagebtn", 10}, {"pagebtn", 10}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const std::string box = std::string("UI.gameui.") + c.box;
        Run("Win_ShowWidget('" + box + "', true)");
        std::set<std::pair<int, int>> reached;
        for (const Page& p : c.pages) {
            SCOPED_TRACE(p.press);
            ASSERT_TRUE(ClickOn(box + "." + p.press));
            std::vector<const WIDGET*> cells;
            VisibleCells(FindUiWidget(box.c_str()), cells);
            EXPECT_EQ(cells.size(), p.cells);
            for (const WIDGET* cell : cells) reached.insert({cell->GetDragType(), cell->GetDragIndex()});
        }
        std::set<std::pair<int, int>> all;
        for (int k : c.containers)
            for (int s = 0; s < g_pItemMgr->GetContainer(k)->GetCapacity(); ++s) all.insert({k, s});
        EXPECT_EQ(reached, all);
        Run("Win_ShowWidget('" + box + "', false)");
    }
    const std::pair<const char*, std::pair<int, int>> firstPage[] = {
        {"UI.gameui.bag.s0_3", {1, 3}}, {"UI.gameui.bag.s2_0", {3, 0}}, {"UI.gameui.equip.s0_3", {5, 3}},
        {"UI.gameui.bar.s0_9", {0, 9}}};
    for (const auto& [path, place] : firstPage) {
        const WIDGET* cell = FindUiWidget(path);
        ASSERT_NE(cell, nullptr) << path;
        EXPECT_EQ(std::make_pair(cell->GetDragType(), cell->GetDragIndex()), place) << path;
    }
    EXPECT_EQ(Eval("BagPage .. EquipPage .. BarPage"), "111");
}
