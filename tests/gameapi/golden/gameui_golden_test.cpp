// The game screen drawn by Kestrix.so through the program's display loader,
// in the built game folder: the chat window showing hostile texts as the
// literal texts they are, and the repair cursor drawn together with the
// item-on-item cursor. Compared pixel for pixel with the pictures in this
// folder (YX_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "app/display_loader.h"
#include "app/feature_table.h"
#include "world/text_colors.h"
#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/random.h"
#include "net/requests/request_writer.h"
#include "features/base/feature_modules.h"
#include "features/events/pworld.h"
#include "features/events/shanhe.h"
#include "features/items/flowers.h"
#include "features/items/live_video.h"
#include "features/items/radio.h"
#include "features/social/buddy_mgr.h"
#include "features/social/lottery_draw.h"
#include "features/social/arena.h"
#include "features/social/battlefield.h"
#include "features/social/family_mgr.h"
#include "features/social/fm_activity.h"
#include "features/social/land_war.h"
#include "gameapi/ui_event_fire.h"
#include "ui/script/script_host.h"
#include "features/social/master_mgr.h"
#include "features/social/marriage_mgr.h"
#include "net/world/social_msgs.h"
#include "features/social/probe_quiz.h"
#include "features/social/quest_mgr.h"
#include "features/social/social_list_rows.h"
#include "core/file_mgr.h"
#include "core/md5.h"
#include "gameapi/chat_lines.h"
#include "gameapi/custom_draw_hook.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/rows/custom_buffer.h"
#include "gameapi/rows/custom_draw.h"
#include "gameapi/rows/list_rows.h"
#include "gameapi/describe/line_writers.h"
#include "gameapi/slots/slot_draw.h"
#include "gameapi/slots/slot_lookup.h"
#include "net/world/pet_records.h"
#include "gameapi/exchange/jade.h"
#include "gfx/frame_clock.h"
#include "gfx/rect.h"
#include "net/secu_lock.h"
#include "world/actor/actor_mgr.h"
#include "gameapi/tag_hooks.h"
#include "net/login_records.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "gameapi/widget_hooks.h"
#include "platform/clock.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/logged_test.h"
#include "tools/testserver/http_files.h"
#include "tests/ui/widget/support/golden_compare.h"
#include "ui/classes/state_buttons.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_hooks.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/input_mgr.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_sprite.h"
#include "gfx/avatar_part_set.h"
#include "gfx/grey_image.h"
#include "world/actor/player_team.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/actor/player_team.h"
#include "ui/widget/prop_value.h"
#include "world/player/state_icons.h"
#include "net/world/pet_records.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/service_msgs.h"
#include "net/requests/storage_requests.h"
#include "ov_cs_layout.h"
#include "world/skill/skill_mgr.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kFrameMs = 29;

// A 36-pixel slot cell of a container's slot at (x, y): its ground, then
// what the slot hook draws.
void DrawSlotCell(IDisplay& display, int x, int y, int container, int slot, int state = 0) {
    UiItemDrawRecord r;
    r.x = x;
    r.y = y;
    r.w = r.h = 36;
    r.ids = {container, slot, -1, -1};
    r.state = state;
    display.FillRect(r.x, r.y, r.w, r.h, 0xFF3C4A6E);
    HookDrawSlot(r, &display);
}

class Services : public apitest::FakeServices {
public:
    explicit Services(IDisplay* display) : display_(display) {}
    IDisplay* Display() override { return display_; }
    int ClientWidth() override { return 800; }
    int ClientHeight() override { return 600; }
    uint32_t GetFrameTime() override { return kFrameMs; }

private:
    IDisplay* display_;
};

class Mouse : public InputHost {
public:
    bool GetCursorClientPos(int& cx, int& cy) override {
        cx = x;
        cy = y;
        return true;
    }
    int x = 400, y = 300;
};

// Repair pick mode with an item-on-item use pending.
class RepairAndCard : public CursorModes {
public:
    bool RepairPick() override { return true; }
    bool ItemOnItemPending() override { return true; }
};

class GameUiGolden : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        const fs::path game = yxtest::GameDir();
        ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
        ASSERT_TRUE(fs::exists(game / "data/demo.pak")) << "the demo archive is not built into " << game;
        ASSERT_TRUE(fs::exists(game / "res/effect/repaircursor.gsa")) << "the cursors are not built into " << game;
        saved_ = fs::current_path();
        fs::current_path(game);
        platform::SetClock(&clock_);
        clock_.AdvanceMs(100000);
        ASSERT_TRUE(loader_.Load(0, game.string())) << loader_.Error();
        ASSERT_EQ(0, loader_.InitWindowed(nullptr, 0));
        // The game device gives the display its text colours; without them
        // every colour code of a tip or a list draws white.
        ApplyTextPalette(loader_);
        files_ = std::make_unique<FileMgr>();
        services_ = std::make_unique<Services>(&loader_);
        input_ = std::make_unique<InputMgr>(&mouse_);
        InstallGameApiEvents();
        data_ = std::make_unique<GameData>(*services_);
        data_->SetDisplay(&loader_);
        ASSERT_NE(GetUiRoot(), nullptr) << Log();
        ShowScreen("gameui");
        // In the world: the frame runs the UI's update.
        SetGameState(kStateInGame);
        SetChatPlayerNameSource([]() -> const char* { return "我"; });
    }
    void TearDown() override {
        SetCursorModes(nullptr);
        ShowUiCursor(false);
        data_.reset();
        input_.reset();
        services_.reset();
        files_.reset();
        ResetGameEventState();
        SetChatPlayerNameSource(nullptr);
        SetGameEventSink(nullptr);
        ClearUiHooks();
        ClientInfos().Clear();
        platform::SetClock(nullptr);
        fs::current_path(saved_);
        LoggedTest::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock_.AdvanceMs(kFrameMs);
            input_->Update(kFrameMs);
            data_->Update();
            data_->Draw();
        }
    }
    void Compare(const std::string& name) {
        Image* grab = loader_.GrabScreenImage(0, 0, 800, 600);
        uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, name, grab, fs::path(yxtest::GameDir()).parent_path());
        DestroyImage(&grab);
    }

    fs::path saved_;
    platform::ManualClock clock_;
    DisplayLoader loader_;
    Mouse mouse_;
    std::unique_ptr<FileMgr> files_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<InputMgr> input_;
    std::unique_ptr<GameData> data_;
};

TEST_F(GameUiGolden, HostileTextsShowAsLiteralTextInTheChatWindow) {
    // Quotes, backslashes, long brackets, comments, format marks, a GBK
    // character whose second byte is a backslash (\xC4\x5C), a lone lead byte
    // at the end, and colour codes that join once stripped.
    const char* const corpus[] = {
        "it's 'quoted' \"twice\"", "back\\slash \\' \\\\", "]] --[[ comment ]] return nil --",
        "%s %d %n %%", "\xC4\x5C\xC4\x5C end", "lead byte at the end \xC4", "/C/C2020joined/C00 codes",
        "x = 1; os.exit() --"};
    for (const char* text : corpus) AddChatLine(8, 16, text, "张'三\\", nullptr);
    AddArenaChatLine(kArenaAll, "]]..'arena'..[[", "李\"四");
    DispatchGameEvent(1276, GameEventArgs::Texts("王]]五", "whisper ') end --"));
    Frames(3);
    Compare("gameui_hostile_chat");
}

// The chat window with its channel switches (世界 cleared), 接收's panel
// (队伍 not received) and the private-chat window with a reply typed.
TEST_F(GameUiGolden, TheChatSwitchesTheChannelsReceivedAndTheReply) {
    World().chat.channelFilter = 0x100;
    World().chat.enabledChannels = static_cast<int32_t>(~0x20u);
    AddChatLine(8, 16, "今晚一起打狼", "张三", nullptr);
    AddChatLine(128, 16, "有人在吗", "李四", nullptr);
    AddChatLine(256, 16, "世界频道的话", "王五", nullptr);  // hidden by its switch
    FireUiEvent(69, UiEventArgs::Of("小红"));
    // (The window stands up into the 800x600 picture, its switches with it.)
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.chatrecv', true) Win_SetPos('UI.gameui.chat', 4, 384) "
                           "Win_SetText('UI.gameui.whisper.reply', '马上就来') return 1 end)()"),
              1);
    Frames(3);
    Compare("gameui_chat_switches");
    World().chat.channelFilter = 0;
    World().chat.enabledChannels = 0;
}

TEST_F(GameUiGolden, RepairModeWithItemOnItemDrawsBothCursors) {
    RepairAndCard modes;
    SetCursorModes(&modes);
    ShowUiCursor(true);
    Frames(3);
    Compare("gameui_repair_cursors");
}

// Every cursor name the widgets and the world choose switches the root to
// that cursor, and each is a picture of its own, drawn with its hot spot
// (the red pixel) on the pointer's point.
TEST_F(GameUiGolden, EveryCursorTheGameChoosesIsAPictureOnThePointersPoint) {
    const char* const names[] = {"Normal",  "Click",   "EditCursor", "LinkCursor", "Horizon", "Vertical", "DragCursor",
                                 "AttackH", "AttackM", "AttackL",    "PreAttackH", "PreAttackM", "PreAttackL",
                                 "Fetch",   "Chat",    "Fish",       "Mine",       "Forbid",  "Clean"};
    UiRoot* root = GetUiRoot();
    ASSERT_NE(root, nullptr);
    Frames(1);
    for (int pass = 0; pass < 3; ++pass) {  // the first passes load the pictures
        loader_.Clear(0x00203040);
        for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
            // Each picture lies within 14 left, 30 up, 34 right and down of its point.
            const int x = 16 + (i % 10) * 52, y = 32 + (i / 10) * 68;
            loader_.FillRect(x - 14, y - 30, 48, 64, 0xFF3C4A6E);
            root->SelectCursor("Normal");
            root->SelectCursor(names[i]);
            AnimatedPicture* cursor = root->GetCurrentCursor();
            ASSERT_NE(cursor, nullptr) << names[i];
            ASSERT_EQ(cursor->GetName(), names[i]);
            EXPECT_GT(cursor->GetFrameCount(), 0) << names[i];
            SetUiMousePosition(x, y);
            cursor->DrawAtMouse();
            loader_.FillRect(x, y, 1, 1, 0xFFFF0000);
        }
    }
    // Every picture differs from every other.
    std::set<std::string> paths;
    for (const AnimatedPicture* c : root->Cursors()) paths.insert(c->GetPictureName());
    EXPECT_EQ(paths.size(), std::size(names));
    EXPECT_EQ(root->Cursors().size(), std::size(names));
    Image* grab = loader_.GrabScreenImage(0, 0, 520, 136);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_cursors", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
}

// The program's feature modules over the page, their script names bound.
class GameUiFeatureGolden : public GameUiGolden {
protected:
    void SetUp() override {
        GameUiGolden::SetUp();
        if (HasFatalFailure()) return;
        BuildFeatureModules(hub_);
        hub_.Install();
        hub_.RegisterAll(*data_->scriptHost());
    }
    void TearDown() override {
        hub_.Uninstall();
        GameUiGolden::TearDown();
    }
    // The hub's module of type T (null when none was built).
    template <class T>
    T* Module() const {
        for (int i = 0; i < hub_.ModuleCount(); ++i)
            if (T* m = dynamic_cast<T*>(hub_.ModuleAt(i))) return m;
        return nullptr;
    }
    FeatureModules hub_;
};

TEST_F(GameUiFeatureGolden, HealerQuestionBoxWithBannerAndCountdown) {
    ProbeQuiz* quiz = ProbeQuiz::Instance();
    ASSERT_NE(quiz, nullptr);
    // The role's banner option is on (its default): the banner shows above the box.
    data_->world().role = data_->accountData()->GetRoleRecord();
    ASSERT_NE(data_->world().role, nullptr);
    ASSERT_EQ(data_->world().role->GetSetting(68), 1);
    // Three answers and 30 seconds, no picture.
    std::vector<uint8_t> body(ProbeQuiz::kBodySize, 0);
    bytes::StoreLe32(body.data() + 8, 30);
    bytes::StoreLe16(body.data() + ProbeQuiz::kAnswerCountAt, 3);
    const char* const answers[] = {"三棵", "五棵", "七棵"};
    for (int i = 0; i < 3; ++i)
        std::snprintf(reinterpret_cast<char*>(body.data() + ProbeQuiz::kAnswersAt + i * ProbeQuiz::kAnswerSize + 2),
                      ProbeQuiz::kAnswerTextSize, "%s", answers[i]);
    quiz->OnProbeQuestion(body.data(), static_cast<int>(body.size()));
    Frames(40);  // over a second on: the countdown reads 28 and the banner shows
    EXPECT_EQ(quiz->CountdownText(), "倒计时:028");
    Compare("gameui_healer_question");
    // The player takes the second answer: the box's own button sends it.
    int sent = -1;
    SetRequestObserver([&sent](int id, const uint8_t* r) {
        if (id == 42) sent = static_cast<int>(bytes::LoadLeI32(r + 10));
    });
    const intptr_t at = (382 - 0) << 16 | 640;
    UiRootInput(0x0200, 0, at);  // the pointer moves there
    UiRootInput(0x0201, 1, at);
    Frames(1);
    UiRootInput(0x0202, 0, at);
    Frames(2);
    SetRequestObserver(nullptr);
    EXPECT_EQ(sent, 2);
}

TEST_F(GameUiFeatureGolden, LotteryWheelAtRestOnTheServersPrize) {
    LotteryDraw* lottery = LotteryDraw::Instance();
    ASSERT_NE(lottery, nullptr);
    FireUiEvent(293, UiEventArgs::Of(0));  // the page opens the wheel and starts it
    ASSERT_TRUE(lottery->turning());
    lottery->SetResult(5);
    Frames(30);
    lottery->StopTurn(platform::NowMs());
    for (int i = 0; i < 2000 && lottery->turning(); ++i) Frames(1);
    ASSERT_FALSE(lottery->turning());
    EXPECT_EQ(lottery->stopsSent(), 1);
    Frames(3);
    Compare("gameui_lottery_rest");
}

// A 134-byte accepted task of message 29: id, stamp, hint steps, goals.
std::vector<uint8_t> AcceptedTask(int id, uint32_t stamp, const std::vector<uint8_t>& steps, int monster,
                                  int item, int reached, int needed, int done) {
    std::vector<uint8_t> e(GameTaskMgr::kProgressEntry, 0);
    bytes::StoreLe16(e.data(), static_cast<uint16_t>(id));
    bytes::StoreLe32(e.data() + 2, stamp);
    e[6] = static_cast<uint8_t>(steps.size());
    std::copy(steps.begin(), steps.end(), e.begin() + 7);
    const int at = monster ? 39 : 70;
    if (monster || item) {
        e[static_cast<size_t>(at)] = 1;
        bytes::StoreLe16(e.data() + at + 1, static_cast<uint16_t>(monster ? monster : item));
        bytes::StoreLe16(e.data() + at + 3, static_cast<uint16_t>(reached));
        bytes::StoreLe16(e.data() + at + 5, static_cast<uint16_t>(needed));
    }
    e[101] = static_cast<uint8_t>(done);
    return e;
}

TEST_F(GameUiFeatureGolden, TaskPanelWithThreeTasksTheirHintAndTheTracker) {
    GameTaskMgr* tasks = GameTaskMgr::Instance();
    ASSERT_NE(tasks, nullptr);
    // A level-10 player of base profession 1: 401 and 403 are recommended.
    CMainPlayer* me = data_->CreateMainPlayer(141);
    ASSERT_NE(me, nullptr);
    me->Attrib().SetValue(42, 10);
    me->SetProfession(1);
    me->SetBaseProfession(1);
    // The cycle trunk (step 7, two of eight iron ores), the family cycle
    // (step 2: five wolves) and the family treasure (places 1 and 2).
    tasks->ClearTasks(false);
    tasks->AddTask(AcceptedTask(322, 1, {0, 0, 0, 7, 0, 0, 0, 0}, 0, 4001, 2, 8, 3).data());
    tasks->AddTask(AcceptedTask(350, 2, {0, 0, 0, 2, 0, 0, 0, 0}, 2001, 0, 1, 5, 12).data());
    tasks->AddTask(AcceptedTask(351, 3, {0, 2, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0).data());
    tasks->BuildTaskTree(0);
    FireUiEvent(62, UiEventArgs::Of(1, -1, 1));  // what message 29's event 1241 raises
    Frames(3);
    EXPECT_EQ(tasks->GetCommendCount(), 2);
    Compare("gameui_task_panel");
    // The window told the game which task it tracks: the first one.
    EXPECT_EQ(tasks->trackedTask(), 322);
    // 322 given up: the first task left (350) is tracked.
    tasks->RemoveTask(322, false);
    tasks->BuildTaskTree(0);
    FireUiEvent(62, UiEventArgs::Of(1, -1, 1));
    EXPECT_EQ(tasks->trackedTask(), 350);
    EXPECT_EQ(EvalUiScript("string.find(Win_GetText('UI.gameui.tasks.hint'), '灰狼', 1, true) and 1 or 0"), 1);
}

// The player (master 师父) with three buddies (the master first, one off
// line) and the master's group (the master off line, a fellow on line).
void MeWithBuddiesAndMastersGroup(GameData& data) {
    CMainPlayer* me = data.CreateMainPlayer(141);
    ASSERT_NE(me, nullptr);
    me->SetName("测试侠客");
    me->SetMasterName("师父");
    me->Attrib().SetValue(42, 10);
    me->Attrib().SetValue(33, 320);
    me->Attrib().SetValue(34, 400);
    me->Attrib().SetValue(35, 90);
    me->Attrib().SetValue(36, 120);
    BuddyMgr* buddies = BuddyMgr::Instance();
    ASSERT_NE(buddies, nullptr);
    const struct {
        const char* name;
        int sex, level, flags;
    } kBuddies[] = {{"师父", 1, 60, 1}, {"好友甲", 0, 20, 1}, {"好友乙", 1, 33, 0}};
    for (const auto& b : kBuddies) {
        uint8_t record[GameBuddy::kSize] = {};
        std::snprintf(reinterpret_cast<char*>(record), 32, "%s", b.name);
        record[32] = static_cast<uint8_t>(b.sex);
        record[33] = static_cast<uint8_t>(b.level);
        record[34] = static_cast<uint8_t>(b.flags);
        buddies->SetGameBuddy(record);
    }
    // The master's group: the master (off line) and one fellow on line.
    std::vector<uint8_t> group(2456, 0);
    bytes::StoreLe32(group.data(), 7);
    bytes::StoreLe32(group.data() + 4, 2);
    const char* const kMembers[] = {"师父", "同门甲"};
    for (int i = 0; i < 2; ++i) {
        uint8_t* m = group.data() + 8 + 48 * i;
        std::snprintf(reinterpret_cast<char*>(m + 8), 32, "%s", kMembers[i]);
        m[41] = 1;
        bytes::StoreLe16(m + 42, static_cast<uint16_t>(50 - i * 30));
        bytes::StoreLe32(m + 44, static_cast<uint32_t>(i));
    }
    ASSERT_NE(MasterMgr::Instance(), nullptr);
    MasterMgr::Instance()->OnMasterInfo(group.data(), static_cast<int>(group.size()));
}

// The lists the game draws row by row, from the real modules: buddies (the
// master first, one off line), the master's group, a task, and the head
// with its bars and money over the small map's corner.
TEST_F(GameUiFeatureGolden, TheRowListsOfBuddiesMastersAndTasks) {
    MeWithBuddiesAndMastersGroup(*data_);
    if (HasFatalFailure()) return;
    GameTaskMgr* tasks = GameTaskMgr::Instance();
    ASSERT_NE(tasks, nullptr);
    tasks->ClearTasks(false);
    tasks->AddTask(AcceptedTask(322, 1, {0, 0, 0, 7, 0, 0, 0, 0}, 0, 4001, 2, 8, 3).data());
    tasks->BuildTaskTree(0);
    ASSERT_EQ(EvalUiScript("(function() GameUiOpen('selfhead') GameUiOpen('rowlists') return 1 end)()"), 1);
    Frames(3);
    Compare("gameui_row_lists");
}

// The world page's social panels over the same lists: the buddy box (a
// buddy chosen, the first list option on), the mail list with two mails,
// and the master panel with the group and three registered masters.
TEST_F(GameUiFeatureGolden, TheBuddyBoxTheMailListAndTheMasterPanel) {
    MeWithBuddiesAndMastersGroup(*data_);
    if (HasFatalFailure()) return;
    // Message 35, the whole list: settings, limits, then 181-byte headers.
    std::vector<uint8_t> mail(1 + 330 + 181 * 2, 0);
    mail[0] = 1;
    bytes::StoreLe16(mail.data() + 1 + 328, 2);
    const char* const kTitles[] = {"来信一", "来信二"};
    for (int i = 0; i < 2; ++i) {
        uint8_t* h = mail.data() + 1 + 330 + 181 * i;
        bytes::StoreLe32(h, static_cast<uint32_t>(201 + i));
        bytes::StoreLe32(h + 8, static_cast<uint32_t>(1765540000 + i));
        std::snprintf(reinterpret_cast<char*>(h + 12), 32, "%s", "系统");
        std::snprintf(reinterpret_cast<char*>(h + 44), 32, "%s", kTitles[i]);
    }
    OnMailMsg(mail.data(), static_cast<int>(mail.size()));
    // One page of registered masters: last, from place 0, three records.
    std::vector<uint8_t> page(12 + 204 * 3, 0);
    bytes::StoreLe32(page.data(), 1);
    bytes::StoreLe32(page.data() + 8, 3);
    const struct {
        const char* name;
        int prof, apprentices, level;
    } kRegs[] = {{"名师甲", 1, 2, 45}, {"名师乙", 2, 1, 30}, {"名师丙", 3, 0, 52}};
    for (int i = 0; i < 3; ++i) {
        uint8_t* r = page.data() + 12 + 204 * i;
        std::snprintf(reinterpret_cast<char*>(r), 32, "%s", kRegs[i].name);
        r[32] = static_cast<uint8_t>(kRegs[i].prof);
        r[33] = static_cast<uint8_t>(kRegs[i].apprentices);
        bytes::StoreLe16(r + 34, static_cast<uint16_t>(kRegs[i].level));
        bytes::StoreLe32(r + 36, static_cast<uint32_t>(100 * (i + 1)));
        std::snprintf(reinterpret_cast<char*>(r + 44), 32, "%s", "名师");
    }
    MasterMgr::Instance()->OnRegMasterList(page.data(), static_cast<int>(page.size()));
    // The buddy list's first option as the server keeps it; 好友甲 chosen.
    const uint8_t options[] = {4, 1, 0};
    OnBuddyMsg(options, sizeof options);
    ASSERT_EQ(EvalUiScript("(function() Win_SetCheck('UI.gameui.buddy.row2', true) return 1 end)()"), 1);
    for (const char* panel : {"buddy", "maillist", "master"}) {
        SCOPED_TRACE(panel);
        ASSERT_EQ(EvalUiScript(std::string("(function() Win_ShowWidget('UI.gameui.") + panel + "', true) return 1 end)()"), 1);
        Frames(3);
        Compare(std::string("gameui_social_") + panel);
        ASSERT_EQ(EvalUiScript(std::string("(function() Win_ShowWidget('UI.gameui.") + panel + "', false) return 1 end)()"), 1);
    }
    // The mail's compose window with a body of several lines, one of them wrapped.
    ASSERT_EQ(EvalUiScript("(function() Win_SetText('UI.gameui.mail.receiver', '好友甲') "
                           "Win_SetText('UI.gameui.mail.subject', '问候') "
                           "Win_SetText('UI.gameui.mail.body', '你好！\\n这封信的第二行写得长一些，看看正文怎样折行。\\n再见') "
                           "Win_ShowWidget('UI.gameui.mail', true) return 1 end)()"),
              1);
    Frames(3);
    Compare("gameui_social_mail_compose");
}

// A live-video window that closes by itself (its clip ended, or its
// address cannot be reached) tells the page, so the page's 直播 opens it
// again where the page puts it (100, 100); quitting a closed window leaves
// it closed.
TEST_F(GameUiFeatureGolden, ALiveVideoWindowClosedByItselfOpensAgainFromThePage) {
    CLiveVideoWnd* live = Module<CLiveVideoWnd>();
    ASSERT_NE(live, nullptr);
    const std::string clip = yxtest::ReadFile(fs::path(yxtest::GameDir()) / "streams/live/clip.ogg");
    ASSERT_FALSE(clip.empty()) << "the game folder has no streams/live/clip.ogg";
    HttpFileServer server;
    server.AddFile("/live/clip.ogg", clip);
    std::string why;
    ASSERT_TRUE(server.Start("", 0, &why)) << why;
    struct Case {
        const char* what;
        std::string address;
    } const cases[] = {
        {"the clip ends", "http://127.0.0.1:" + std::to_string(server.port()) + "/live/clip.ogg"},
        {"the address is dead", "http://127.0.0.1:1/live/clip.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        live->SetAddress(c.address);
        ASSERT_EQ(EvalUiScript("(function() LiveVideoToggle(100, 100) return 1 end)()"), 1);
        ASSERT_TRUE(live->IsOpen());
        // The stream runs on its own clock: real time passes while it plays.
        for (int waited = 0; waited < 60000 && live->IsOpen(); waited += 10) {
            live->Tick(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(live->IsOpen());
        // The page's 直播 once more: open, where the page puts it.
        ASSERT_EQ(EvalUiScript("(function() LiveVideoToggle(100, 100) return 1 end)()"), 1);
        EXPECT_TRUE(live->IsOpen());
        EXPECT_EQ(live->x(), 100);
        EXPECT_EQ(live->y(), 100);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(EvalUiScript("(function() QuitYxLive() return 1 end)()"), 1);
            EXPECT_FALSE(live->IsOpen()) << i;
        }
        ASSERT_EQ(EvalUiScript("(function() LiveVideoShown = false return 1 end)()"), 1);
    }
}

// The Shanhe result window as the page shows it: the battle draws each
// row of its two lists itself, the sealed winner with the seal and its
// bonus apart in yellow ("+300"), the other winner with "+ 0", the losers'
// bonus column plain.
TEST_F(GameUiFeatureGolden, TheShanheResultsDrawnByTheBattlesRows) {
    ShanheBattle* shanhe = Module<ShanheBattle>();
    ASSERT_NE(shanhe, nullptr);
    std::vector<uint8_t> result(ShanheBattle::kResultSize, 0);
    result[0] = 2;  // side one: the two winners
    result[1] = 3;
    result[2] = 1;
    const struct {
        const char* name;
        int16_t val[8];
    } kRows[] = {{"山河", {3, 1, 2, 4, 5, 450, 6, 1}}, {"河山", {2, 0, 1, 3, 4, 120, 5, 0}}, {"败者", {1, 2, 0, 1, 2, 80, 3, 0}}};
    for (int i = 0; i < 3; ++i) {
        uint8_t* row = result.data() + ShanheBattle::kRowsAt + ShanheBattle::kRowSize * i;
        std::snprintf(reinterpret_cast<char*>(row), 32, "%s", kRows[i].name);
        for (int v = 0; v < 8; ++v) bytes::StoreLe16(row + 32 + 2 * v, static_cast<uint16_t>(kRows[i].val[v]));
    }
    bytes::StoreLe16(result.data() + ShanheBattle::kWinnerScoreAt, 30);
    bytes::StoreLe16(result.data() + ShanheBattle::kLoserScoreAt, 12);
    shanhe->OnResult(result.data(), static_cast<int>(result.size()));
    ShowUiCursor(false);  // the rows are the picture, not the pointer over them
    ASSERT_EQ(EvalUiScript("(function() Win_SetPos('UI.gameui.shanhe', 100, 20) "
                           "return Win_IsVisible('UI.gameui.shanhe') and 1 or 0 end)()"),
              1);
    Frames(3);
    Image* grab = loader_.GrabScreenImage(100, 20, 600, 560);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_shanhe_results", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
}

// The team list (180) beside the player's other lists: inside a defence
// instance each member's number is the instance value the server gave it
// (1110 subs 10 and 4), elsewhere its voice number (after sub 12).
TEST_F(GameUiFeatureGolden, TheTeamListShowsTheInstanceValueInsideAnInstance) {
    CMainPlayer* me = data_->CreateMainPlayer(141);
    ASSERT_NE(me, nullptr);
    me->SetName("青锋");
    auto team = std::make_unique<PlayerTeam>();
    for (const char* name : {"青锋", "队友"}) {
        PlayerTeamMember m;
        std::snprintf(m.name, sizeof m.name, "%s", name);
        team->AppendMember(m);
    }
    team->SetMemberValue("青锋", 11);
    team->SetMemberValue("队友", 12);
    me->SetTeam(std::move(team));
    PWorldMgr* pworld = Module<PWorldMgr>();
    ASSERT_NE(pworld, nullptr);
    // i16 sub-message, data from 3: the instance id, the seconds gone, then
    // the members' values {name, int8}.
    auto message = [&](int sub, std::vector<std::pair<const char*, int>> values) {
        std::vector<uint8_t> body(3 + 14 + 33 * values.size(), 0);
        bytes::StoreLe16(body.data(), static_cast<uint16_t>(sub));
        bytes::StoreLe32(body.data() + 3, 901);
        body[3 + 13] = static_cast<uint8_t>(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            std::snprintf(reinterpret_cast<char*>(body.data() + 3 + 14 + 33 * i), 32, "%s", values[i].first);
            body[3 + 14 + 33 * i + 32] = static_cast<uint8_t>(values[i].second);
        }
        pworld->HandlePWorldMessage(body.data(), static_cast<int>(body.size()));
    };
    message(10, {{"青锋", 2}, {"队友", 3}});
    message(4, {{"队友", 4}});
    ASSERT_TRUE(pworld->IsInPWorld());
    ASSERT_EQ(EvalUiScript("(function() GameUiOpen('rowlists') return 1 end)()"), 1);
    Frames(3);
    Image* grab = loader_.GrabScreenImage(48, 298, 190, 78);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_team_instance_values", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
    message(12, {});
    ASSERT_FALSE(pworld->IsInPWorld());
    Frames(3);
    grab = loader_.GrabScreenImage(48, 298, 190, 78);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_team_voice_numbers", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
}

// The countdown widget tells the script once that no countdown runs; a
// handler that destroys the widget then does it after the draw pass (under
// the sanitizers, a use of the freed widget would end the run).
TEST_F(GameUiGolden, ACountdownHandlerMayDestroyItsWidget) {
    ASSERT_EQ(EvalUiScript("(function() ended = 0 "
                           "Win_AddWidget('UI.gameui', 'cd', 0, 'type = \"WIDGET\", rect = {10, 10, 60, 20}, "
                           "style = 33554432, custombuffer = 55') "
                           "UI.children.gameui.OnItemLockCountdown = function(v) "
                           "  ended = ended + 1 last = v Win_DeleteWidget('UI.gameui.cd') end "
                           "return Win_IsExist('UI.gameui.cd') and 1 or 0 end)()"),
              1);
    Frames(3);
    EXPECT_EQ(EvalUiScript("ended"), 1);
    EXPECT_EQ(EvalUiScript("last"), -1);
    EXPECT_EQ(EvalUiScript("Win_IsExist('UI.gameui.cd') and 1 or 0"), 0);
}

// With no countdown running (none started, or run out) each countdown
// widget tells the script so on every draw, after the draw pass; while one
// runs none does.
TEST_F(GameUiGolden, EachCountdownWidgetHearsOnEveryDrawThatNoneRuns) {
    ASSERT_EQ(EvalUiScript("(function() heard = 0 "
                           "for i = 1, 2 do Win_AddWidget('UI.gameui', 'cd' .. i, 0, 'type = \"WIDGET\", rect = {10, ' .. (10 + 30 * i) .. ', 60, 20}, "
                           "style = 33554432, custombuffer = 55') end "
                           "UI.children.gameui.OnItemLockCountdown = function(v) if v == -1 then heard = heard + 1 end end "
                           "return 1 end)()"),
              1);
    struct Case {
        const char* what;
        int32_t seconds;  // 0: none started
        int frames, heard;
    } const cases[] = {
        {"none started", 0, 3, 6},
        {"one running", 100, 2, 0},
        {"run out", 1, 2, 4},
    };
    for (const Case& c : cases) {
        // A countdown of c.seconds started 2.5 seconds ago.
        data_->SetServerCountdown(c.seconds, c.seconds ? platform::NowMs() - 2500 : 0);
        ASSERT_EQ(EvalUiScript("(function() heard = 0 return 1 end)()"), 1);
        Frames(c.frames);
        EXPECT_EQ(EvalUiScript("heard"), c.heard) << c.what;
    }
    ASSERT_EQ(EvalUiScript("(function() Win_DeleteWidget('UI.gameui.cd1') Win_DeleteWidget('UI.gameui.cd2') return 1 end)()"), 1);
}

// A figure drawn from the player's own sprite leaves the sprite where it
// stood, facing as it faced; "state" 4 draws nothing at all.
TEST_F(GameUiGolden, FiguresLeaveThePlayersSpriteWhereItStood) {
    CMainPlayer* me = data_->CreateMainPlayer(-1);
    ASSERT_NE(me, nullptr);
    AvatarSprite* sprite = me->GetSprite();
    ASSERT_NE(sprite, nullptr);
    sprite->x = 1234;
    sprite->y = 987;
    sprite->angle = 135.0f;
    for (int kind : {1, 51}) {
        CustomBuffer buffer;
        buffer.kind = kind;
        HookCustomDraw(&buffer, nullptr, &loader_);
        EXPECT_EQ(sprite->x, 1234) << kind;
        EXPECT_EQ(sprite->y, 987) << kind;
        EXPECT_EQ(sprite->angle, 135.0f) << kind;
        EXPECT_EQ(buffer.data.size(), 32u) << kind;
    }
}

TEST_F(GameUiFeatureGolden, WeddingBoxWithDatesHoursAndTheSummary) {
    // The calendar in UTC: Wednesday 20 May 2026 09:00; the wedding on the
    // 22nd at 15:00 at the second place with an escort and two guests.
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    MarriageMgr* m = MarriageMgr::Instance();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(data_->CreateMainPlayer(141), nullptr);
    std::vector<uint8_t> settings(16 + 2 + 64, 0);
    settings[0] = 28;
    bytes::StoreLe32(settings.data() + 6, 1779462000);
    bytes::StoreLe16(settings.data() + 10, 21);
    bytes::StoreLe16(settings.data() + 12, 12);
    bytes::StoreLe16(settings.data() + 14, 6);
    bytes::StoreLe16(settings.data() + 16, 2);
    std::memcpy(settings.data() + 18, "Lily", 4);
    std::memcpy(settings.data() + 50, "Lucy", 4);
    m->OnMarriageMsg(settings.data(), static_cast<int>(settings.size()));
    m->setServerTime(1779267600);
    ASSERT_EQ(EvalUiScript("(function() SetMarriageInfo(1, '鹊桥', 3, 2345678, 50) WeddingRefresh() "
                           "Win_ShowWidget('UI.gameui.wedding', true) return 1 end)()"),
              1);
    Frames(3);
    Compare("gameui_wedding_box");
    if (oldTz) setenv("TZ", savedTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// The item icons of a case load at once through the image library while it
// lives; the items give their pictures back before it goes.
class ItemIcons {
public:
    explicit ItemIcons(DisplayLoader* display) : images_(CreateImageLib(), DestroyImageLib) {
        images_->Shutdown();
        SetAvatarPartContext(images_.get(), display);
    }
    ~ItemIcons() {
        for (int c = 0; c < kContainerCount; ++c)
            if (CItemContainer* box = g_pItemMgr ? g_pItemMgr->GetContainer(c) : nullptr)
                for (int i = 0; i < box->GetCapacity(); ++i)
                    if (CItem* item = box->GetAt(i)) item->ReleaseImages();
        SetAvatarPartContext(nullptr, nullptr);
    }

private:
    std::unique_ptr<AvatarLoader, void (*)(AvatarLoader*)> images_;
};

// The covenant page draws the figure of the covenant it shows beside its
// texts: the player's own while there is one (守望契约, green), else the
// team's (同心契约, blue).
TEST_F(GameUiFeatureGolden, TheCovenantPageDrawsTheCoverOfTheCovenantItShows) {
    CMainPlayer* me = data_->CreateMainPlayer(141);
    ASSERT_NE(me, nullptr);
    me->SetName("青锋");
    auto team = std::make_unique<PlayerTeam>();
    ASSERT_TRUE(team->AddMember("青锋", PlayerTeam::kLeaderFlag));
    ASSERT_TRUE(team->AddMember("队员", 0));
    team->At(0).covenantMemberId = 7;
    const uint8_t state[PlayerTeam::kCovenantBlockSize] = {1};
    team->SetCovenant(state);
    me->SetTeam(std::move(team));
    auto own = std::make_unique<TeamCovenant>();
    own->InitById(2);
    me->SetCovenant(std::move(own));
    ItemIcons figures(&loader_);  // the covenant's figure loads at once
    auto shot = [&](const char* golden, const char* name) {
        // (moved into this 800-wide screen)
        ASSERT_EQ(EvalUiScript("(function() CovenantRefresh() Win_ShowWidget('UI.gameui.covenant', true) "
                               "Win_SetPos('UI.gameui.covenant', 400, 120) return 1 end)()"),
                  1);
        Frames(3);
        ASSERT_EQ(EvalUiScript(std::string("Win_GetText('UI.gameui.covenant.name') == '") + name + "' and 1 or 0"), 1);
        WIDGET* cover = FindUiWidget("UI.gameui.covenant.cover");
        ASSERT_NE(cover, nullptr);
        const Rect r = cover->GetRect();
        Image* grab = loader_.GrabScreenImage(r.x, r.y, r.w, r.h);
        uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, golden, grab, fs::path(yxtest::GameDir()).parent_path());
        DestroyImage(&grab);
    };
    // The team window marks the member the covenant binds.
    ASSERT_EQ(EvalUiScript("(function() TeamPageRefresh() return 1 end)()"), 1);
    EXPECT_EQ(EvalUiScript("string.find(Win_GetText('UI.gameui.team.m0'), ' 契约$') and 1 or 0"), 1);
    EXPECT_EQ(EvalUiScript("string.find(Win_GetText('UI.gameui.team.m1'), '契约') and 1 or 0"), 0);
    shot("gameui_covenant_cover_own", "守望契约");
    me->SetCovenant(nullptr);
    shot("gameui_covenant_cover_team", "同心契约");
    me->GetTeam()->ReleaseCovenant();  // its figure goes with the image library
}

TEST_F(GameUiGolden, TheBagAndTheEquipmentShowTheirItems) {
    // Stacks of 9, 10 and 100, single items, a sword the player is too low
    // for (the red frame) and a worn sword; the equipment slot a drag
    // points at gets the gold frame.
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(1)->SetAt(0, 3001, 1, 9);
    g_pItemMgr->GetContainer(1)->SetAt(1, 3002, 1, 10);
    g_pItemMgr->GetContainer(1)->SetAt(2, 3500, 1, 1);
    g_pItemMgr->GetContainer(2)->SetAt(0, 4001, 1, 100);
    CItem* heavy = g_pItemMgr->GetContainer(3)->SetAt(1, 1005, 1, 1);
    ASSERT_NE(heavy, nullptr);
    heavy->MutableAttribs()[itemattr::kRequirements] = 99;  // level 99 needed
    g_pItemMgr->GetContainer(3)->SetAt(0, 1002, 1, 1);
    g_pItemMgr->GetContainer(5)->SetAt(3, 1001, 1, 1);
    g_pItemMgr->equipHighlight = 0;
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.bag', true) Win_ShowWidget('UI.gameui.equip', true) "
                           "return 1 end)()"),
              1);
    ItemIcons icons(&loader_);
    Frames(3);
    Compare("gameui_slots");
}

// The time-limited fashion window: the player's own fashion slots on top
// (the one worn in 普通时装, slot 0), another player's list under them. The
// window is moved up into the test's smaller screen.
TEST_F(GameUiGolden, TheFashionWindowShowsTheWornFashionOverAnothersList) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(56)->SetAt(0, 3329, 1, 1);
    g_pItemMgr->GetContainer(57)->SetAt(1, 3329, 1, 1);
    g_pItemMgr->GetContainer(57)->SetAt(2, 3330, 1, 1);
    ShowUiCursor(false);  // the slots are the picture, not the pointer over them
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.timelimiteddlg', true) "
                           "Win_SetPos('UI.gameui.timelimiteddlg', 300, 300) return 1 end)()"),
              1);
    ItemIcons icons(&loader_);
    Frames(3);
    Image* grab = loader_.GrabScreenImage(300, 300, 292, 190);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_mall_fashion", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
}

// The pointer tells what lies under it in the page: a name to click in a
// chat line shows the link's cursor, an item taken up from the bag the
// cursor of an item in hand until it is put back.
TEST_F(GameUiGolden, ThePointerShowsALinkAndAnItemInHand) {
    UiRoot* root = GetUiRoot();
    ASSERT_NE(root, nullptr);
    auto cursor = [root] { return root->GetCurrentCursor() ? root->GetCurrentCursor()->GetName() : std::string("none"); };
    auto moveTo = [&](int x, int y) {
        UiRootInput(0x0200, 0, (static_cast<intptr_t>(y) << 16) | x);
        return cursor();
    };
    // The chat window (4, 408) holds its lines at (6, 6): the first line's
    // name from the list's left edge, drawn once.
    ASSERT_EQ(EvalUiScript("(function() Win_SetText('UI.gameui.chat.lines', '/<talkto=张三>张三/<>：你好', 405, 4294967295) "
                           "Win_ShowWidget('UI.gameui.chat', true) return 1 end)()"),
              1);
    Frames(2);
    EXPECT_EQ(moveTo(16, 421), "LinkCursor");
    EXPECT_EQ(moveTo(400, 421), "Normal");

    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(1)->SetAt(0, 3001, 1, 9);
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.bag', true) return 1 end)()"), 1);
    ItemIcons icons(&loader_);
    Frames(1);
    // The bag's first cell at (628, 432), 36 square.
    EXPECT_EQ(moveTo(646, 450), "Normal");
    UiRootInput(0x0201, 1, (450 << 16) | 646);
    UiRootInput(0x0202, 0, (450 << 16) | 646);
    ASSERT_NE(root->GetDrag().source, nullptr);
    EXPECT_EQ(cursor(), "DragCursor");
    EXPECT_EQ(moveTo(500, 300), "DragCursor");
    UiRootInput(0x0204, 0, (300 << 16) | 500);  // a right press puts it back
    EXPECT_EQ(root->GetDrag().source, nullptr);
    EXPECT_EQ(cursor(), "Normal");
}

// The chat window keeps more lines than it shows: the bar at its right edge
// comes with them, and each click on its up arrow brings back one older
// line (the list's offset, property 19, goes up by a line's 14 pixels).
TEST_F(GameUiGolden, TheChatBarsUpArrowBringsBackTheOlderLines) {
    const std::string lines = "UI.gameui.chat.lines";
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.chat', true) return 1 end)()"), 1);
    Frames(1);
    EXPECT_EQ(EvalUiScript("Win_IsVisible('" + lines + ".bar') and 1 or 0"), 0) << "no bar while all lines show";
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(EvalUiScript("(function() Win_SetText('" + lines + "', '第" + std::to_string(i) +
                               "行：东门镇的集市今天很热闹', 405, 4293980400) return 1 end)()"),
                  1);
    Frames(2);
    ASSERT_EQ(EvalUiScript("Win_IsVisible('" + lines + ".bar') and 1 or 0"), 1);
    // Twenty lines of 14 pixels and the spacing over and under them: 282
    // pixels in a list 176 high, the newest at the bottom.
    EXPECT_EQ(EvalUiScript("Win_GetValue('" + lines + "', 19)"), 176 - 282);
    // The up arrow: the bar's top 16 pixels at the list's right edge. A click,
    // then a double click: an arrow steps on each of its presses.
    UiRootInput(0x0200, 0, (422 << 16) | 510);
    UiRootInput(0x0201, 1, (422 << 16) | 510);
    UiRootInput(0x0202, 0, (422 << 16) | 510);
    Frames(1);
    UiRootInput(0x0201, 1, (422 << 16) | 510);
    UiRootInput(0x0202, 0, (422 << 16) | 510);
    UiRootInput(0x0203, 1, (422 << 16) | 510);
    UiRootInput(0x0202, 0, (422 << 16) | 510);
    Frames(1);
    EXPECT_EQ(EvalUiScript("Win_GetValue('" + lines + "', 19)"), 176 - 282 + 3 * 14);
    UiRootInput(0x0200, 0, (300 << 16) | 700);  // the pointer leaves the arrow
    Frames(2);
    Image* grab = loader_.GrabScreenImage(4, 408, 520, 188);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_chat_bar", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
}

// A widget's path below the root ("gameui.team.leave").
std::string WidgetPath(const WIDGET* w) {
    std::string path = w->GetName();
    for (const WIDGET* p = w->GetParent(); p && p->GetParent(); p = p->GetParent()) path = p->GetName() + "." + path;
    return path;
}

// The buttons shown with a widget: its button descendants whose every widget
// below it is visible (the widget itself may be a closed box).
void ShownButtons(const WIDGET* w, std::vector<const WIDGET*>& out) {
    for (const WIDGET* c : w->Children()) {
        if (!c->HasVisibleStyle()) continue;
        if (c->GetKind() == kKindButton) out.push_back(c);
        ShownButtons(c, out);
    }
}

// Every panel of the loaded world page (and the rows of buttons shown on it
// from the start) as a player opens it: no button lies over another, and
// each keeps inside its panel.
TEST_F(GameUiGolden, NoButtonOfAPanelCoversAnotherOrLeavesItsPanel) {
    WIDGET* screen = FindUiWidget("UI.gameui");
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> problems;
    std::function<void(const WIDGET*)> visit = [&](const WIDGET* panel) {
        std::vector<const WIDGET*> buttons;
        ShownButtons(panel, buttons);
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t k = i + 1; k < buttons.size(); ++k) {
                const Rect over = RectIntersect(buttons[i]->GetRect(), buttons[k]->GetRect());
                if (over.w > 0 && over.h > 0)
                    problems.push_back(WidgetPath(buttons[i]) + " covers " + WidgetPath(buttons[k]));
            }
        for (const WIDGET* c : panel->Children()) {
            if (c->GetKind() == kKindButton && panel != screen &&
                ClassifyRectOverlap(c->GetRect(), panel->GetRect()) != kRectInside)
                problems.push_back(WidgetPath(c) + " leaves its panel");
            visit(c);
        }
    };
    visit(screen);
    std::sort(problems.begin(), problems.end());
    problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}


// The shortcut bar along the bottom edge: an item shortcut with the bag's
// count, a skill shortcut with its level, empty cells, the two buttons.
TEST_F(GameUiGolden, TheShortcutBarShowsItsShortcuts) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(1)->SetAt(0, 3001, 1, 12);
    CItemContainer* bar = g_pItemMgr->GetContainer(0);
    bar->PutAt(0, CItem::MakeShortcut(3001, 1));
    bar->PutAt(3, CItem::MakeShortcut(10001, 100));
    // The page is laid out for 1024 x 768; the bar comes up into this 800 x
    // 600 screen.
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.bar', true) Win_SetPos('UI.gameui.bar', 120, 540) "
                           "return 1 end)()"),
              1);
    ItemIcons icons(&loader_);
    Frames(3);
    Image* grab = loader_.GrabScreenImage(120, 540, 560, 38);
    ASSERT_NE(grab, nullptr);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_bar", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
    if (CSkill* skill = g_pSkillMgr ? g_pSkillMgr->FindSkill(10001) : nullptr) skill->ReleaseImages();
}

// The boss box shows the diamond balance in the big digits of the picture
// font, its label as wide as the number (12 a digit at text size 24), and
// follows the balance when the boss state comes.
TEST_F(GameUiFeatureGolden, TheBossBoxShowsTheDiamondsInBigDigits) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->diamonds = 1234;
    ASSERT_EQ(EvalUiScript("(function() showbossdlg() return 1 end)()"), 1);
    auto* digits = dynamic_cast<PICLABEL*>(FindUiWidget("UI.gameui.boss.diamonds"));
    ASSERT_NE(digits, nullptr);
    ASSERT_TRUE(digits->fontPicture_);
    EXPECT_EQ(digits->fontPicture_->GetFrameCount(), 26);  // the space to '9'
    EXPECT_EQ(digits->GetRect().w, 48);
    Frames(3);
    Image* grab = loader_.GrabScreenImage(62, 448, 144, 32);
    ASSERT_NE(grab, nullptr);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_boss_diamonds", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
    g_pItemMgr->diamonds = 56789;
    ASSERT_EQ(EvalUiScript("(function() UpdateFistBossDlg(2, 1, 2, 3, 0) return 1 end)()"), 1);
    EXPECT_EQ(digits->GetRect().w, 60);
    EXPECT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.boss', false) return 1 end)()"), 1);
}

// Mall goods at 80 and 81 of a list price of 100.
class RackPrices : public WorldFeatures {
public:
    bool FindRackGoods(const CItem& item, RackGoods& goods) override {
        goods.listPrice = 100;
        goods.price = item.id == 3001 ? 80 : 81;
        return true;
    }
};

// Item cells drawn by hook 17 and the icon helpers, one beside the other:
// the count badges of 9, 10 and 100, "5/7" red on one line, five-digit
// counts on two, a greyed icon, the selected consignment cell's focus
// frame, the whole and the partial lock badges, small and large, the
// discount labels of frames 7 and 8 and the active set's frame at a held
// tick on the outfit list's cell (none on the worn piece beside the grey
// icon).
TEST_F(GameUiGolden, TheSlotCellsWithTheirMarks) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(1)->SetAt(0, 3001, 1, 9);
    g_pItemMgr->GetContainer(1)->SetAt(1, 3001, 1, 10);
    g_pItemMgr->GetContainer(1)->SetAt(2, 3001, 1, 100);
    g_pItemMgr->GetContainer(3)->SetAt(0, 1002, 1, 1);
    g_pItemMgr->GetContainer(3)->SetAt(1, 1001, 1, 1);
    g_pItemMgr->GetContainer(19)->SetAt(0, 3002, 1, 1);
    g_pItemMgr->GetContainer(33)->SetAt(0, 3001, 1, 1);
    g_pItemMgr->GetContainer(33)->SetAt(1, 3002, 1, 1);
    g_pItemMgr->GetContainer(40)->SetAt(0, 1001, 1, 1);
    g_pItemMgr->GetContainer(5)->SetAt(0, 1001, 1, 1);
    g_pItemMgr->GetContainer(1)->SetAt(3, 3500, 1, 1);
    g_pItemMgr->GetContainer(1)->SetAt(4, 3002, 1, 1);
    SecuLock().hasLock = true;
    SecuLockWorld world;
    // Slot 0 wholly locked ("01"), slot 1 without either bit ("02"), slot 2
    // partly (no badge).
    world.itemLockWord = [](int, int slot) { return slot == 0 ? 0x8000 : slot == 1 ? 0 : slot == 2 ? 0x4000 : -1; };
    SetSecuLockWorld(world);
    RackPrices prices;
    SetWorldFeatures(&prices);
    std::unique_ptr<AvatarLoader, void (*)(AvatarLoader*)> images(CreateImageLib(), DestroyImageLib);
    ASSERT_NE(images, nullptr);
    images->Shutdown();
    SetAvatarPartContext(images.get(), &loader_);
    struct Cell {
        int container, slot, state;
    } cells[] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {3, 0, 0}, {3, 1, 0}, {19, 0, 4}, {33, 0, 0}, {33, 1, 0}, {40, 0, 0}};
    auto draw = [&] {
        loader_.Clear(0x00203040);
        int x = 10;
        for (const Cell& c : cells) {
            DrawSlotCell(loader_, x, 20, c.container, c.slot, c.state);
            x += 46;
        }
        const Rect counts[2] = {{10, 70, 36, 36}, {56, 70, 36, 36}};
        loader_.FillRect(10, 70, 36, 36, 0xFF3C4A6E);
        loader_.FillRect(56, 70, 36, 36, 0xFF3C4A6E);
        DrawCountText(loader_, 5, 7, counts[0]);
        DrawCountText(loader_, 12345, 20000, counts[1]);
        const Rect greyed{102, 70, 36, 36};
        loader_.FillRect(102, 70, 36, 36, 0xFF3C4A6E);
        DrawSlotThingByIndex(loader_, 1, 4, greyed);
        DrawRectOverlay(loader_, greyed);
        // The same piece worn (slot 0 of the worn equipment, set 0 active): no set frame.
        DrawSlotCell(loader_, 148, 70, 5, 0);
    };
    for (int i = 0; i < 20; ++i) {
        GetLoadBudget().Reset(1000);
        draw();
    }
    Image* grab = loader_.GrabScreenImage(0, 0, 440, 120);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_slot_cells", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
    for (int c : {1, 3, 5, 19, 33, 40})
        for (int i = 0; i < g_pItemMgr->GetContainer(c)->GetCapacity(); ++i)
            if (CItem* item = g_pItemMgr->GetContainer(c)->GetAt(i)) item->ReleaseImages();
    SetAvatarPartContext(nullptr, nullptr);
    SetWorldFeatures(nullptr);
    SetSecuLockWorld(SecuLockWorld{});
    ClearSecuLockState();
}

// The NPC service window's list (container 15) in three services: a stack
// with its count and price, the processing service's "(加工)" and the
// hole-making service's "(打孔)"; consigned goods (container 18) framed
// under the pointer and plain elsewhere; a skill not learned yet drawn
// with its grey icon only, a level 1 and a level 2 record of one skill
// giving two entries of the grey cache.
TEST_F(GameUiGolden, TheServiceListTheConsignedGoodsAndAGreySkill) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    ASSERT_NE(g_pSkillMgr, nullptr);
    g_pItemMgr->CreateContainers();
    CItem* stack = g_pItemMgr->GetContainer(15)->SetAt(0, 3001, kItemShop, 5);
    CItem* robe = g_pItemMgr->GetContainer(15)->SetAt(1, 1001, kItemShop, 1);
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(robe, nullptr);
    stack->ownPrice = 1250;
    robe->ownPrice = 30;
    g_pItemMgr->GetContainer(18)->SetAt(0, 3002, 1, 1);
    g_pItemMgr->GetContainer(18)->SetAt(1, 3002, 1, 1);
    CSkill* unlearned = g_pSkillMgr->FindSkill(10002);
    ASSERT_NE(unlearned, nullptr);
    ASSERT_FALSE(unlearned->s.learned);
    std::unique_ptr<AvatarLoader, void (*)(AvatarLoader*)> images(CreateImageLib(), DestroyImageLib);
    ASSERT_NE(images, nullptr);
    images->Shutdown();
    SetAvatarPartContext(images.get(), &loader_);
    const struct Row {
        int service, slot, y;
    } rows[] = {{0, 0, 10}, {1, 1, 56}, {3, 1, 102}};
    auto draw = [&] {
        loader_.Clear(0x00203040);
        for (const Row& row : rows) {
            data_->npcInteract().state = 5;
            data_->npcInteract().param = row.service;
            UiItemDrawRecord r;
            r.x = 10, r.y = row.y, r.w = 200, r.h = 36;
            r.ids = {15, row.slot, -1, -1};
            loader_.FillRect(r.x, r.y, r.w, r.h, 0xFF3C4A6E);
            HookDrawSlot(r, &loader_);
        }
        data_->npcInteract() = NpcInteract();
        for (int slot = 0; slot < 2; ++slot) {
            UiItemDrawRecord r;
            r.x = 230 + 46 * slot, r.y = 10, r.w = r.h = 36;
            r.ids = {18, slot, -1, -1};
            r.state = slot == 0 ? 8 : 0;
            loader_.FillRect(r.x, r.y, r.w, r.h, 0xFF3C4A6E);
            HookDrawSlot(r, &loader_);
        }
        const Rect cell{230, 56, 36, 36};
        loader_.FillRect(cell.x, cell.y, cell.w, cell.h, 0xFF3C4A6E);
        DrawSlotThing(loader_, *unlearned, cell, -1);
    };
    for (int i = 0; i < 20; ++i) {
        GetLoadBudget().Reset(1000);
        draw();
    }
    EXPECT_EQ(GreyImageCount(), 1u);  // the grey icon of (10002, level 1), made once
    Image* grab = loader_.GrabScreenImage(0, 0, 330, 150);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_service_list", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
    for (int c : {15, 18})
        for (int i = 0; i < g_pItemMgr->GetContainer(c)->GetCapacity(); ++i)
            if (CItem* item = g_pItemMgr->GetContainer(c)->GetAt(i)) item->ReleaseImages();
    unlearned->ReleaseImages();
    ClearGreyImages(&loader_);
    SetAvatarPartContext(nullptr, nullptr);
}

// The NPC shop window: two goods, the stack in the basket, the money.
TEST_F(GameUiGolden, TheShopWithItsGoodsAndBasket) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->SetMoney(4186, 0, -1);
    g_pItemMgr->GetContainer(8)->SetAt(0, 3001, kItemShop, 0xFFFF);
    g_pItemMgr->GetContainer(8)->SetAt(1, 3002, kItemShop, 0xFFFF);
    g_pItemMgr->GetContainer(9)->SetAt(0, 3001, kItemShop, 20);
    ItemIcons icons(&loader_);
    DispatchGameEvent(1227, 0, 2);
    ASSERT_EQ(EvalUiScript("(function() Win_SetText('UI.gameui.shop.title', '王大夫的出售商店') "
                           "return Win_IsVisible('UI.gameui.shop') and 1 or 0 end)()"),
              1);
    Frames(3);
    Compare("gameui_exchange_shop");
}

// The trade window: the own offer, the partner's, the first lock taken.
TEST_F(GameUiGolden, TheTradeWithBothOffers) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(12)->SetAt(0, 3001, kItemShop, 5);
    g_pItemMgr->GetContainer(12)->SetAt(1, 1002, kItemShop, 1);
    g_pItemMgr->GetContainer(13)->SetAt(0, 4001, kItemShop, 12);
    ItemIcons icons(&loader_);
    DispatchGameEvent(1229, GameEventArgs::IntText(0, "张三"));
    DispatchGameEvent(1233, 1, 0);
    ASSERT_EQ(EvalUiScript("(function() Win_SetText('UI.gameui.trade.money', '250') "
                           "return Win_IsVisible('UI.gameui.trade') and 1 or 0 end)()"),
              1);
    Frames(3);
    Compare("gameui_exchange_trade");
}

// The own stall: two goods listed with their prices, the name typed.
TEST_F(GameUiGolden, TheStallWithTwoListedGoods) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(23)->SetAt(0, 3001, kItemShop, 20)->ownPrice = 100;
    g_pItemMgr->GetContainer(23)->SetAt(1, 1002, kItemShop, 1)->ownPrice = 2500;
    ItemIcons icons(&loader_);
    DispatchGameEvent(1304, 0, 0);
    ASSERT_EQ(EvalUiScript("(function() Win_SetText('UI.gameui.stall.name', 'shop1') "
                           "return Win_IsVisible('UI.gameui.stall') and 1 or 0 end)()"),
              1);
    Frames(3);
    Compare("gameui_exchange_stall");
}

// The card inlay: the sword in its slot, a set card and an empty hole, the
// holes and the fee said.
TEST_F(GameUiGolden, TheInlayWithTheSwordAndItsHoles) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(15)->SetAt(0, 1002, 4, 1);
    g_pItemMgr->GetContainer(14)->SetAt(0, 6001, 4, 1);
    ItemIcons icons(&loader_);
    DispatchGameEvent(1242, 2, 0);
    DispatchGameEvent(1243, 2, 150);
    ASSERT_EQ(EvalUiScript("Win_IsVisible('UI.gameui.inlay') and 1 or 0"), 1);
    ASSERT_EQ(EvalUiScript("type(ExchangeOpen) == 'function' and 1 or 0"), 1) << "the exchange page script ran to its end";
    Frames(3);
    Compare("gameui_exchange_inlay");
}

// The NPC dialogue as the server sent it: the sentence without its codes
// and the two options.
TEST_F(GameUiGolden, TheDialogueWithItsSentenceAndOptions) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    namespace m = npc_dialog;
    std::vector<uint8_t> body(m::kBodySize, 0);
    bytes::StoreLe32(body.data() + m::kNpcId, 30001);
    body[m::kKind] = 1;
    const char* const sentence = "你好#x#，要去城里吗？";
    std::memcpy(body.data() + m::kText, sentence, std::strlen(sentence));
    const char* const options[] = {"去城里", "#再见"};
    for (int i = 0; i < 2; ++i)
        std::memcpy(body.data() + m::kEntries + i * m::kOptionSize, options[i], std::strlen(options[i]));
    body[m::kCount] = 2;
    OnNpcDialogFrom(body.data(), static_cast<int>(body.size()), 0);
    ASSERT_EQ(EvalUiScript("Win_IsVisible('UI.gameui.dialog') and 1 or 0"), 1);
    Frames(3);
    Compare("gameui_exchange_dialog");
}

// The transport list: a free destination and one at its price.
TEST_F(GameUiGolden, TheTransportListWithTwoDestinations) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    std::vector<uint8_t> body(ov_cs::SvrTransport::kSize, 0);
    bytes::StoreLe32(body.data() + ov_cs::SvrTransport::npcId, 30001);
    bytes::StoreLe16(body.data() + ov_cs::SvrTransport::count, 2);
    const struct {
        uint8_t flag;
        int32_t value;
        const char* name;
    } places[] = {{0, 0, "青石镇"}, {1, 300, "晨风谷"}};
    for (int i = 0; i < 2; ++i) {
        uint8_t* e = body.data() + ov_cs::SvrTransport::entries + i * kTransportEntry;
        e[0] = places[i].flag;
        bytes::StoreLe32(e + 1, static_cast<uint32_t>(places[i].value));
        std::memcpy(e + 5, places[i].name, std::strlen(places[i].name));
    }
    OnTransportList(body.data(), static_cast<int>(body.size()));
    ASSERT_EQ(EvalUiScript("Win_IsVisible('UI.gameui.transport') and 1 or 0"), 1);
    Frames(3);
    Compare("gameui_exchange_transport");
}

// The compose window: the four lists with the sword category chosen, two
// recipes and the chosen recipe's materials and cost.
TEST_F(GameUiGolden, TheComposeListsWithTwoRecipes) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(15)->SetAt(0, 1002, 4, 1);
    g_pItemMgr->GetContainer(15)->SetAt(1, 1001, 4, 1);
    g_pItemMgr->GetContainer(14)->SetAt(0, 4001, 4, 3);
    ItemIcons icons(&loader_);
    DispatchGameEvent(1242, 1, 0);
    ASSERT_EQ(EvalUiScript("(function() ComposeChoose(1, 1) return Win_IsVisible('UI.gameui.compose') and 1 or 0 end)()"), 1);
    DispatchGameEvent(1243, 1, 250);
    // (the pointer off the recipe slots, so no tooltip covers the lists)
    mouse_.x = 20;
    mouse_.y = 580;
    input_->SetMousePos(20, 580);
    Frames(3);
    Compare("gameui_exchange_compose");
}

// The jade market: two offers, one own consignment with its cancel button.
TEST_F(GameUiGolden, TheJadeMarketWithOffersAndAConsignment) {
    struct Lists : JadeSources {
        std::vector<JadeMarketEntry> market{{5, 120}, {20, 118}};
        std::vector<MyJadeEntry> mine{{7, 125, 10, 0}};
        const std::vector<JadeMarketEntry>& GetBowlderMarketList() override { return market; }
        const std::vector<MyJadeEntry>& GetMyBowlderList() override { return mine; }
    } lists;
    SetJadeSources(&lists);
    DispatchGameEvent(1290, 0, 0);
    const int shown = EvalUiScript("Win_IsVisible('UI.gameui.jade') and 1 or 0");
    Frames(3);
    SetJadeSources(nullptr);
    ASSERT_EQ(shown, 1);
    Compare("gameui_exchange_jade");
}

// The hover tip and the right-click info panel of the bronze sword with its
// identified holes, a tiger card and an empty hole: the texts as the rich
// text draws them, and the card's icon in the panel.
TEST_F(GameUiGolden, TheTooltipAndTheInfoPanelOfARichSword) {
    CMainPlayer* me = data_->CreateMainPlayer(-1);
    ASSERT_NE(me, nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    me->SetProfession(1);
    me->Attrib().SetValue(42, 10);
    g_pItemMgr->CreateContainers();
    CItem* sword = g_pItemMgr->GetContainer(3)->SetAt(0, 1002, 1, 1);
    ASSERT_NE(sword, nullptr);
    uint8_t* a = sword->MutableAttribs();
    a[itemattr::kStateWord] = itemattr::kStateFlownUp;
    a[itemattr::kPlusLevel] = 2;
    a[itemattr::kDurability] = 37;
    a[itemattr::kDurabilityMax] = 40;
    a[itemattr::kSocketCount] = 5;
    const int holes[5][2] = {{47, 10}, {19, 5}, {118, 3}, {6001, 1}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        bytes::StoreLe16(a + itemattr::kSocketEntries + 3 * i, static_cast<uint16_t>(holes[i][0]));
        a[itemattr::kSocketEntries + 3 * i + 2] = static_cast<uint8_t>(holes[i][1]);
    }
    const int base[3][2] = {{30, 12}, {32, 18}, {19, 4}};
    for (int i = 0; i < 3; ++i) {
        bytes::StoreLe16(a + itemattr::kBaseAttribs + 4 * i, static_cast<uint16_t>(base[i][0]));
        bytes::StoreLe16(a + itemattr::kBaseAttribs + 4 * i + 2, static_cast<uint16_t>(base[i][1]));
    }
    a[itemattr::kRequirements] = 5;
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.bag', true) return 1 end)()"), 1);
    std::unique_ptr<AvatarLoader, void (*)(AvatarLoader*)> images(CreateImageLib(), DestroyImageLib);
    ASSERT_NE(images, nullptr);
    images->Shutdown();
    SetAvatarPartContext(images.get(), &loader_);
    WIDGET* cell = FindUiWidget("UI.gameui.bag.s2_0");
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->ShowItemTip(0, 640, 520));
    Frames(3);
    Compare("gameui_tooltip");
    cell->HideTip();
    ASSERT_TRUE(cell->ShowInfoTip(0));
    Frames(3);
    Compare("gameui_infotip");
    sword->ReleaseImages();
    if (CItem* card = g_pItemMgr->GetItem(16, 0)) card->ReleaseImages();
    SetAvatarPartContext(nullptr, nullptr);
}


// The character, pet and skill pages over a level-10 warrior of the demo.
class GameUiPagesGolden : public GameUiGolden {
protected:
    void SetUp() override {
        GameUiGolden::SetUp();
        me_ = data_->CreateMainPlayer(-1);
        ASSERT_NE(me_, nullptr);
        ASSERT_NE(g_pItemMgr, nullptr);
        ASSERT_NE(g_pSkillMgr, nullptr);
        g_pItemMgr->CreateContainers();
        me_->SetName("测试侠客");
        me_->SetProfession(1);
        me_->SetBaseProfession(1);
        const std::pair<int, int> kAttribs[] = {{42, 10}, {1, 12}, {3, 6}, {5, 10}, {7, 8}, {9, 7}, {61, 5},
                                                {45, 10}, {29, 30}, {31, 42}, {13, 15}, {15, 9}, {17, 8},
                                                {19, 20}, {23, 400}, {26, 500}, {124, 40}};
        for (auto [type, value] : kAttribs) me_->Attrib().SetValue(type, value);
    }
    void TearDown() override {
        if (images_) {
            for (int id : {10002, 10003, 10004, 10005})
                if (CSkill* s = g_pSkillMgr ? g_pSkillMgr->FindSkill(id) : nullptr) s->ReleaseImages();
            SetAvatarPartContext(nullptr, nullptr);
            images_.reset();
        }
        GameUiGolden::TearDown();
    }
    void Show(const char* panel) {
        const std::string chunk = std::string("(function() Win_ShowWidget('UI.gameui.") + panel + "', true) return 1 end)()";
        ASSERT_EQ(EvalUiScript(chunk.c_str()), 1) << Log();
    }
    // The icons come through the image library, loading at once.
    void LoadIcons() {
        images_.reset(CreateImageLib());
        ASSERT_NE(images_, nullptr);
        images_->Shutdown();
        SetAvatarPartContext(images_.get(), &loader_);
    }

    CMainPlayer* me_ = nullptr;
    std::unique_ptr<AvatarLoader, void (*)(AvatarLoader*)> images_{nullptr, DestroyImageLib};
};

TEST_F(GameUiPagesGolden, TheCharacterPageWithThreePointsInStrength) {
    ASSERT_EQ(EvalUiScript("(function() local i = GetMainPlayerInfo() i.STR = 3 return 1 end)()"), 1);
    Show("character");
    Frames(3);
    Compare("gameui_character");
}

TEST_F(GameUiPagesGolden, ThePetPageOfTheSelectedPet) {
    CItem* pet = g_pItemMgr->GetContainer(24)->SetAt(0, kPetItemId, 1, 1);
    ASSERT_NE(pet, nullptr);
    uint8_t tagged[1 + petrec::kSize] = {3};
    uint8_t* r = tagged + 1;
    r[petrec::kLevel] = 12;
    r[petrec::kPrefix] = 5;
    std::memcpy(r + petrec::kName, "小白", 4);
    r[petrec::kHunger] = 80;
    r[petrec::kTrust] = 95;
    r[petrec::kPairs + 1] = 14;
    r[petrec::kPairs + 3] = 6;
    r[petrec::kPairs + 5] = 11;
    r[petrec::kPairs + 7] = 9;
    bytes::StoreLe32(r + petrec::kValues + 4 * 6, 150);
    bytes::StoreLe32(r + petrec::kValues + 4 * 7, 180);
    bytes::StoreLe32(r + petrec::kValues + 4 * 8, 40);
    bytes::StoreLe32(r + petrec::kValues + 4 * 9, 60);
    r[petrec::kFreePoints] = 4;
    r[petrec::kArousal] = 3;
    bytes::StoreLe16(r + petrec::kLoveFruit, 12);
    r[petrec::kHolyState] = 0;
    pet->SetAttribs(tagged, sizeof tagged);
    g_pItemMgr->SelectPet(0);
    Show("pet");
    Frames(3);
    Compare("gameui_pet");
}

// Two skills learned; of the two not learned, 10005 may be learned now (its
// icon shows, greyed) and 10004 may not (a narrow cell leaves it out).
TEST_F(GameUiPagesGolden, TheSkillPageWithALearnableSkill) {
    g_pSkillMgr->SetProfession(1);
    g_pSkillMgr->skillPoints = 3;
    g_pItemMgr->SetMoney(500, 0, -1);
    for (int id : {10002, 10003}) {
        SkillEntry e;
        e.id = static_cast<uint16_t>(id);
        e.level = 1;
        g_pSkillMgr->ApplySkillEntry(e, false);
    }
    ASSERT_TRUE(g_pSkillMgr->PassesLearnTest(10005));
    ASSERT_FALSE(g_pSkillMgr->PassesLearnTest(10004));
    LoadIcons();
    Show("skills");
    ASSERT_EQ(EvalUiScript("(function() SelectSkillOnPage(10005) return 1 end)()"), 1);
    Frames(3);
    Compare("gameui_skills");
}

// The pet-skill list (container 99) badges a skill with the selected pet's
// level in it; the same cell after the pet has lost the skill has none.
TEST_F(GameUiPagesGolden, ThePetSkillListShowsThePetsLevelInTheSkill) {
    CSkill* skill = g_pSkillMgr->FindSkill(13001);
    ASSERT_NE(skill, nullptr);
    CItem* egg = g_pItemMgr->GetContainer(24)->SetAt(0, kPetItemId, 1, 1);
    ASSERT_NE(egg, nullptr);
    egg->MutableAttribs()[petrec::kSkillCount] = 1;
    egg->MutableAttribs()[petrec::kSkills] = static_cast<uint8_t>(skill->id - kPetSkillBase);
    g_pItemMgr->SelectPet(0);
    g_pItemMgr->petAttribs.SetValue(42, 4);
    LoadPetSkillBar(egg->Attribs());
    ASSERT_EQ(FindSlotItem(99, 0), skill);
    ASSERT_GT(GetPetSkillLevel(egg, *skill), 1);
    LoadIcons();
    for (int i = 0; i < 20; ++i) {
        GetLoadBudget().Reset(1000);
        loader_.Clear(0x00203040);
        egg->MutableAttribs()[petrec::kSkillCount] = 1;
        DrawSlotCell(loader_, 10, 10, 99, 0);
        egg->MutableAttribs()[petrec::kSkillCount] = 0;
        DrawSlotCell(loader_, 56, 10, 99, 0);
    }
    Image* grab = loader_.GrabScreenImage(0, 0, 100, 56);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_pet_skill_cells", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
    skill->ReleaseImages();
}


// The settings panel (screen types, drivers, display switches), the
// password panel with its two boxes and the options window with its help.
TEST_F(GameUiPagesGolden, TheSettingsAndPasswordPanels) {
    Show("settings");
    Frames(3);
    Compare("gameui_settings");
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.settings', false) return 1 end)()"), 1);
    Show("pwd");
    Frames(3);
    Compare("gameui_pwd");
    // The options window (laid out beside the settings of the 1024 x 768
    // page, here moved into the 800 x 600 screen) with its effect modes
    // dropped down.
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.pwd', false) Win_ShowWidget('UI.gameui.options', true) "
                           "Win_SetPos('UI.gameui.options', 250, 140) Win_SetCheck('UI.gameui.options.gfx.effect.toggle', true) "
                           "Win_ShowWidget('UI.gameui.options.gfx.effect.list', true) return 1 end)()"),
              1);
    Frames(3);
    Compare("gameui_options");
    // Its help page: the first of the folding sections open, the others folded to their headers.
    ASSERT_EQ(EvalUiScript("(function() Win_ShowWidget('UI.gameui.options.gfx.effect.list', false) "
                           "Win_SelectSelf('UI.gameui.options.help') return 1 end)()"),
              1);
    Frames(3);
    Compare("gameui_options_help");
}

// The player's own pages over the program's feature modules: 个人设置 with
// its property-lock page without a lock and with one (level 1, a forced
// clearing due), the second lock, the security card of an account that has
// one (not yet active), and the looks; the hair colours the server offers;
// the wardrobe with its one-click outfit; the jade consignment's market
// answer; the arrears box; a letter to write; the player menu with the
// report of a chat line.
class PlayerPagesGolden : public GameUiPagesGolden {
protected:
    void SetUp() override {
        GameUiPagesGolden::SetUp();
        if (HasFatalFailure()) return;
        BuildFeatureModules(hub_);
        hub_.Install();
        hub_.RegisterAll(*data_->scriptHost());
    }
    void TearDown() override {
        SecuLockOnLogin(SecuLoginBlock{});
        hub_.Uninstall();
        GameUiPagesGolden::TearDown();
    }
    // The picture of what is shown now, on a cleared screen (nothing here
    // paints the whole screen, so a panel put away would stay in it).
    void Shoot(const std::string& name) {
        loader_.Clear(0);
        Frames(3);
        Compare(name);
    }
    void Lua(const std::string& body) {
        ASSERT_EQ(EvalUiScript(("(function() " + body + " return 1 end)()").c_str()), 1) << body;
    }
    FeatureModules hub_;
};

TEST_F(PlayerPagesGolden, TheAccountPagesTheHairBoxAndTheOutfit) {
    // 个人设置 from the settings (gameui_settings): the lock page of an
    // account without a lock.
    Lua("UI.children.gameui.children.settings.children.account.OnClick()");
    Shoot("gameui_account_lock_none");
    // A lock of level 1 whose forced clearing is due on 1 January 2026.
    SecuLoginBlock lock;
    lock.hasLock = 1;
    lock.level = 1;
    lock.clearTime = 1767225600;
    SecuLockOnLogin(lock);
    Lua("UI.children.gameui.OnSecuLevelWindow(1)");
    Shoot("gameui_account_lock");
    Lua("Win_SelectSelf('UI.gameui.account.safe')");
    Shoot("gameui_account_safe");
    // An account outside the test range with a card that is not active.
    uint32_t account = 20001;
    std::memcpy(GetLoginAccountInfo().bytes, &account, 4);
    services_->config[kSecuCardSetting] = 1;
    lock.cardFeature = 1;
    SecuLockOnLogin(lock);
    Lua("UI.children.gameui.OnSecuLevelWindow(1) Win_SelectSelf('UI.gameui.account.card')");
    Shoot("gameui_account_card");
    Lua("Win_SelectSelf('UI.gameui.account.looks')");
    Shoot("gameui_account_looks");
    services_->config.erase(kSecuCardSetting);
    account = 0;
    std::memcpy(GetLoginAccountInfo().bytes, &account, 4);
    Lua("Win_ShowWidget('UI.gameui.account', false)");

    // The colours the player can pay for: the two of the demo with 12345
    // coins and two pieces of item 3002, the second picked.
    g_pItemMgr->SetMoney(12345, 0, -1);
    ASSERT_NE(g_pItemMgr->GetContainer(1)->SetAt(1, 3002, 1, 2), nullptr);
    const int colours = g_pActorMgr->BuildHairColorList();
    ASSERT_EQ(colours, 2);
    DispatchGameEvent(1315, 0, colours);
    Lua("UI.children.gameui.children.hair.children.rows.OnClick(1)");
    Shoot("gameui_hair_colours");
    Lua("Win_ShowWidget('UI.gameui.hair', false)");

    // The wardrobe opened by the store, the outfit beside it with the
    // bronze sword in the weapon's place.
    ASSERT_NE(g_pItemMgr->GetContainer(40)->SetAt(3, 1002, 8, 1), nullptr);
    Lua("WardrobeOpen()");
    LoadIcons();
    Shoot("gameui_outfit");
}

TEST_F(PlayerPagesGolden, TheConsignmentTheArrearsTheLetterAndTheReport) {
    // The market's answer: NPC state 8 for buying, the five kinds of jade
    // (300 with 7 on offer), the fourth picked.
    std::vector<uint8_t> market(1 + 8 + 2 * 8, 0);
    market[0] = 5;
    bytes::StoreLe32(market.data() + 5, 2);
    bytes::StoreLe32(market.data() + 9, 300);
    bytes::StoreLe32(market.data() + 13, 7);
    bytes::StoreLe32(market.data() + 17, 50);
    bytes::StoreLe32(market.data() + 21, 2);
    OnJadeConsignMsg(market.data(), static_cast<int>(market.size()));
    Lua("UI.children.gameui.children.consign.children.pick3.OnClick()");
    LoadIcons();
    Shoot("gameui_consign_market");
    Lua("ExchangeCloseAll()");

    const uint8_t owe[2] = {0, 0};
    OnOweOption(owe, sizeof owe);
    Shoot("gameui_owe");
    Lua("Win_ShowWidget('UI.gameui.owe', false) UI.children.gameui.OnLetterUse(0, 0, '')");
    Shoot("gameui_letter");
    Lua("Win_ShowWidget('UI.gameui.letter', false)");

    // A name right-clicked in a chat line: the menu offers its report.
    LinkReportText() = "路人甲:看";
    LinkReportName() = "路人甲";
    input_->SetMousePos(300, 200);
    mouse_.x = 300;
    mouse_.y = 200;
    Lua("PlayerMenuOpen('路人甲')");
    // (the pointer goes away from the menu it placed)
    mouse_.x = 700;
    mouse_.y = 560;
    Shoot("gameui_player_menu_report");
    LinkReportText().clear();
    LinkReportName().clear();
}

// The old characters of a merged world on the character page: two rows the
// game draws, the second picked.
TEST_F(PlayerPagesGolden, TheOldCharactersOfAMergedWorld) {
    SetWorldFlag(1);
    std::vector<uint8_t> body(318, 0);
    body[1] = 2;
    const char* const names[] = {"旧侠甲", "旧侠乙"};
    const int levels[] = {30, 45}, professions[] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        uint8_t* r = body.data() + 2 + 35 * i;
        std::memcpy(r, names[i], std::strlen(names[i]));
        bytes::StoreLe16(r + 32, static_cast<uint16_t>(levels[i]));
        r[34] = static_cast<uint8_t>(professions[i]);
    }
    ShowScreen("actorsel");
    OnOldCharRename(body.data(), static_cast<int>(body.size()));
    Lua("UI.children.actorsel.children.oldchars.children.rows.OnClick(1)");
    Frames(3);
    SetWorldFlag(0);
    Compare("actorsel_old_chars");
}

// The flower dialogs and the ranking: the send dialog for a named player
// with the bag's flowers counted, a flower received, and the own ranking
// with three rows of the list.
TEST_F(GameUiFeatureGolden, TheFlowerDialogsAndTheRanking) {
    ASSERT_NE(data_->CreateMainPlayer(-1), nullptr);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->GetContainer(1)->SetAt(0, flowers::kFlowerSmall, kItemShop, 9);
    g_pItemMgr->GetContainer(1)->SetAt(1, flowers::kFlowerBig, kItemShop, 2);
    FlowerMgr* flowersMgr = FlowerMgr::Instance();
    ASSERT_NE(flowersMgr, nullptr);
    auto show = [](const char* panel) {
        return EvalUiScript((std::string("(function() for _, p in ipairs({'sendflower', 'recvflower', 'flowerrank'}) do "
                                         "Win_ShowWidget('UI.gameui.' .. p, p == '") +
                             panel + "') end return Win_IsVisible('UI.gameui." + panel + "') and 1 or 0 end)()")
                                .c_str());
    };
    flowersMgr->ShowSendFlowerDlg("小红");
    ASSERT_EQ(show("sendflower"), 1);
    Frames(3);
    Compare("gameui_flower_send");

    // Operation 2: flag, A, B and the giver's name.
    std::vector<uint8_t> sent(48, 0);
    sent[0] = flowers::kOpSent;
    sent[1] = 1;
    bytes::StoreLe32(sent.data() + 2, 3);
    bytes::StoreLe32(sent.data() + 6, 99);
    std::memcpy(sent.data() + 10, "小明", std::strlen("小明"));
    flowersMgr->OnMessage(sent.data(), static_cast<int>(sent.size()));
    ASSERT_EQ(show("recvflower"), 1);
    Frames(3);
    Compare("gameui_flower_recv");

    // Operation 4 kind 1: the block's rows, the first being the player's own.
    std::vector<uint8_t> rank(1 + flowers::kBlockSize, 0);
    rank[0] = flowers::kOpRank;
    uint8_t* block = rank.data() + 1;
    block[flowers::kKindAt] = 1;
    const struct {
        const char* name;
        int level, profession, score;
    } rows[] = {{"我", 12, 1, 7}, {"小红", 30, 4, 520}, {"小明", 25, 2, 131}};
    for (int i = 0; i < 3; ++i) {
        uint8_t* r = block + flowers::kRankFirst + i * flowers::kRankRow;
        std::memcpy(r + flowers::kRowName, rows[i].name, std::strlen(rows[i].name));
        bytes::StoreLe16(r + flowers::kRowLevel, static_cast<uint16_t>(rows[i].level));
        r[flowers::kRowProfession] = static_cast<uint8_t>(rows[i].profession);
        bytes::StoreLe32(r + flowers::kRowScore, static_cast<uint32_t>(rows[i].score));
    }
    block[flowers::kFlagAt] = 1;
    std::memcpy(block + flowers::kText2At, "小红", std::strlen("小红"));
    bytes::StoreLe32(block + flowers::kValue2At, 520);
    flowersMgr->OnMessage(rank.data(), static_cast<int>(rank.size()));
    ASSERT_EQ(show("flowerrank"), 1);
    Frames(3);
    Compare("gameui_flower_rank");
}

// The radio panel over the demo's channels: channel one's playbill of a
// fixed weekday, the volume, the state line.
TEST_F(GameUiFeatureGolden, TheRadioPanelWithItsPlaybill) {
    CRadioPlayer* radio = CRadioPlayer::Instance();
    ASSERT_NE(radio, nullptr);
    ASSERT_EQ(EvalUiScript("RadioOpen()"), 1);
    // The day's playbill follows the clock; the picture takes Wednesday's.
    radio->LoadPlaybillForDay(0, 3);
    ASSERT_GT(radio->GetPlaybillCount(), 0);
    ASSERT_EQ(EvalUiScript(("(function() Win_SetValue('UI.gameui.radio.playbill', " +
                            std::to_string(radio->GetPlaybillCount()) +
                            ", 32) Win_SetText('UI.gameui.radio.state', '请选择频道') "
                            "return Win_IsVisible('UI.gameui.radio') and 1 or 0 end)()")
                               .c_str()),
              1);
    Frames(3);
    Compare("gameui_radio");
    // The equalizer switch turned on (it then offers 关均衡): the bars show
    // under the playbill, rolled on one draw of any four (from the same seed
    // whichever it is).
    ASSERT_EQ(EvalUiScript("(function() Win_SetValue('UI.gameui.radio.eq', 1, 10) YxBroadcastShowEqualizer(1) return 1 end)()"), 1);
    for (int i = 0; i < 4; ++i) {
        YxSrand(48);
        Frames(1);
    }
    Compare("gameui_radio_equalizer");
    ASSERT_EQ(EvalUiScript("(function() Win_SetValue('UI.gameui.radio.eq', 0, 10) YxBroadcastShowEqualizer(0) return 1 end)()"), 1);
}

// Gives every list row asked for: three names (the second too long for a
// narrow column), texts and small numbers that differ by row. (The PvP
// result lists, which their battle draws itself, have their own picture.)
class EveryRowFeatures : public WorldFeatures {
public:
    bool GetListRow(int, int index, ListRow& row) override {
        static const char* const kNames[] = {"青锋", "紫烟在远方的山上", "GM石头"};
        row.SetText(0, kNames[index % 3]);
        row.SetText(1, index % 2 ? "乙队" : "甲队");
        row.SetText(2, "丙");
        row.SetText(3, "*");
        for (int i = 0; i < ListRow::kNumbers; ++i) row.number[i] = 1 + (index + i) % 4;
        row.number[2] = 1000 * (index + 1);
        row.flags = index == 1 ? 1u : 0u;
        return true;
    }
};

// The owner-drawn rows of each family of feature lists (hook 17), two rows
// a kind one under another, the first row selected, at a fixed tick: one
// picture a family.
TEST_F(GameUiGolden, TheFeatureListRowsOfEachFamily) {
    struct Family {
        const char* golden;
        std::vector<int> kinds;
    };
    const Family families[] = {
        {"rows_rankings", {154, 155, 161, 163, 172, 156, 157, 162, 168, 169, 170, 158}},
        {"rows_land_war", {176, 177, 178, 194, 195}},
        {"rows_family", {135, 143, 145, 127}},
        {"rows_arena_battlefield", {144, 165}},
        {"rows_instances", {179, 197, 186, 147, 148, 146}},
        {"rows_pk", {182, 183}},
        {"rows_pets_gifts", {196, 137, 138}},
    };
    EveryRowFeatures rows;
    SetWorldFeatures(&rows);
    RegisterListRowRoutines();
    Frames(1);
    for (const Family& f : families) {
        SCOPED_TRACE(f.golden);
        loader_.FillRect(0, 0, 800, 600, 0xFF182030u);
        int y = 4;
        for (int kind : f.kinds)
            for (int index = 0; index < 2; ++index, y += 24) {
                UiItemDrawRecord cell;
                cell.x = 8;
                cell.y = y;
                cell.w = 560;
                cell.h = 22;
                cell.ids = {kind, index, -1, -1};
                cell.state = index == 0 ? 4 : 0;  // selected
                cell.color = 0xFFFFFFFFu;
                HookDrawSlot(cell, &loader_);
            }
        Compare(f.golden);
    }
    SetWorldFeatures(nullptr);
}

// Widgets of custom kinds, each with its rectangle and its buffer's fields,
// drawn by hook 22 one after another.
struct DrawnKind {
    int kind;
    Rect rect;
    std::vector<int32_t> fields;
    int dragIndex = -1;  // the widget's "dragindex" (the status boxes' place)
};

class CustomWidgets {
public:
    static constexpr int kDragIndexProperty = 38;
    explicit CustomWidgets(const std::vector<DrawnKind>& kinds) : kinds_(kinds) {
        for (const DrawnKind& k : kinds) {
            widgets_.emplace_back(new WIDGET);
            WIDGET& w = *widgets_.back();
            w.SetRectRaw(k.rect);
            w.SetProperty(PropValue(kDragIndexProperty, 0, k.dragIndex, nullptr));
            w.GetCustomBuffer().kind = k.kind;
            GrowCustomBuffer(w.GetCustomBuffer(), CustomDrawSize(k.kind));
            for (size_t i = 0; i < k.fields.size(); ++i)
                SetCustomBufferField(w.GetCustomBuffer(), static_cast<int>(i), k.fields[i]);
        }
    }
    void Draw(IDisplay& d) {
        for (auto& w : widgets_) DrawCustomKind(w->GetCustomBuffer(), w.get(), d);
    }

private:
    struct Release {
        void operator()(WIDGET* w) const { w->Release(); }
    };
    std::vector<DrawnKind> kinds_;
    std::vector<std::unique_ptr<WIDGET, Release>> widgets_;
};

// The custom-drawn widgets of hook 22 that need no world, one picture a
// family at a fixed tick: money amounts in both styles (a negative one too)
// with the emblem, the opening title after 120 frames of its scroll, and
// the server countdown of an hour.
TEST_F(GameUiGolden, TheCustomDrawnKindsOfEachFamily) {
    struct Family {
        const char* golden;
        std::vector<DrawnKind> kinds;
        int frames;  // draws before the picture, one frame time apart
    };
    // The countdown first, one frame after its start.
    const Family families[] = {
        {"custom_countdown", {{55, {20, 20, 120, 24}, {}}}, 1},
        {"custom_money_emblem",
         {{9, {20, 20, 200, 20}, {1234567, 0}}, {9, {20, 50, 200, 20}, {-89, 1}}, {14, {300, 90, 64, 64}, {}}},
         1},
        {"custom_title", {{11, {0, 0, 800, 600}, {}}}, 120},
    };
    ASSERT_NE(data_->accountData(), nullptr);
    data_->accountData()->showTitle = 1;
    // The server's countdown of an hour, started now: it reads 01:00:00.
    data_->SetServerCountdown(3600, data_->services().GetTick());
    for (const Family& f : families) {
        SCOPED_TRACE(f.golden);
        CustomWidgets widgets(f.kinds);
        for (int frame = 0; frame < f.frames; ++frame) {
            clock_.AdvanceMs(kFrameMs);
            loader_.FillRect(0, 0, 800, 600, 0xFF182030u);
            widgets.Draw(loader_);
        }
        Compare(f.golden);
    }
}


// What the world's features give the widgets and rows below: the radio's
// equalizer on, two monsters in the pet circle, and rows of the messenger
// tree, the instance tree and the game buddies whose flags differ by row.
class WidgetFeatures : public WorldFeatures {
public:
    static constexpr uint32_t kNode = 1u << 7;  // a tree row with children
    bool IsRadioEqualizerShown() override { return true; }
    int32_t GetPetCircleMonster(int slot) override { return slot == 0 ? 2005 : slot == 6 ? 2001 : 0; }
    bool GetListRow(int kind, int index, ListRow& row) override {
        using R = SocialListRows;
        static const char* const kNames[] = {"青锋", "紫烟", "石头", "锁匠"};
        row.SetText(0, kNames[index % 4]);
        row.number[0] = 10 + index;
        switch (kind) {
        case 107: {  // on line, master; on line, the second flag; off line; on line
            static const uint32_t kFlags[] = {R::kOnline | R::kMaster, R::kOnline | R::kSecond, 0, R::kOnline};
            row.flags = kFlags[index % 4];
            return true;
        }
        case 108: case 126:  // a group, then its buddies on and off line
            if (index % 4 == 0) {
                row.SetText(0, kind == 108 ? "好友分组" : "同门分组");
                return true;
            }
            row.flags = R::kBuddy | (index % 2 ? R::kOnline : 0u);
            return true;
        case 181:  // a level-one entry, then its difficulties
            if (index % 4 == 0) {
                row.SetText(0, "幽谷");
                row.flags = kNode;
            } else {
                static const char* const kLevels[] = {"普通", "困难", "难以置信"};
                row.SetText(0, kLevels[(index % 4) - 1]);
            }
            return true;
        default: return false;
        }
    }
};

// The custom-drawn widgets and list rows that need the world, one picture a
// family at a fixed tick: heads, pets (without one, then with one), maps,
// the team's member cells, the radio's equalizer, the skill tree's arrows,
// the trees and the person markers. Each family draws in steps: a step's
// setting first, then its widgets, one under another.
TEST_F(GameUiPagesGolden, TheWorldDrawnKindsOfEachFamily) {
    struct Cell {
        int kind, index, state;  // state: bit 2 selected, bit 4 an open node
        int x, y, w;
    };
    struct Step {
        std::function<void()> before;  // run before each draw of the step
        std::vector<DrawnKind> kinds;
        std::vector<Cell> rows;
    };
    struct Family {
        const char* golden;
        std::vector<Step> steps;
        int frames;  // draws of the last step before the picture
    };
    WidgetFeatures features;
    SetWorldFeatures(&features);
    RegisterListRowRoutines();
    me_->Attrib().SetValue(57, 3);
    me_->Attrib().SetValue(41, 5);
    // The team: the player leading, a fellow on line, one off line.
    auto team = [this] {
        const struct {
            const char* name;
            int hp, flag, figure, hair, gender;
        } kMembers[] = {{"测试侠客", 90, PlayerTeam::kLeaderFlag, 2, 3, 0},
                        {"师父", 40, 0, 5, 1, 1},
                        {"同门甲", 70, PlayerTeam::kOfflineFlag, 7, 8, 0}};
        std::vector<PlayerTeamMember> members;
        for (const auto& k : kMembers) {
            PlayerTeamMember m;
            std::snprintf(m.name, sizeof m.name, "%s", k.name);
            m.hp = k.hp;
            m.maxHp = 100;
            m.flag = k.flag;
            m.figure = k.figure;
            m.headStyle = k.hair;
            m.gender = k.gender;
            members.push_back(m);
        }
        me_->UpdateTeamFromList(members.data(), static_cast<int>(members.size()));
        me_->SetMasterName("师父");
    };
    // The selected pet: a white fox (the wolf's body, avatar 7).
    auto pet = [] {
        CItem* p = g_pItemMgr->GetContainer(24)->SetAt(0, kPetItemId, 1, 1);
        ASSERT_NE(p, nullptr);
        uint8_t tagged[1 + petrec::kSize] = {3};
        bytes::StoreLe32(tagged + 1 + petrec::kTemplate, 2005);
        p->SetAttribs(tagged, sizeof tagged);
        g_pItemMgr->SelectPet(0);
    };
    // The client's help list: a topic with two entries.
    auto help = [] {
        std::vector<uint8_t> records(3 * ClientInfo::kHelpRecordSize, 0);
        std::memcpy(&records[ClientInfo::kHelpTopicOffset], "新手", 4);
        std::memcpy(&records[ClientInfo::kHelpRecordSize + ClientInfo::kHelpEntryOffset], "移动", 4);
        std::memcpy(&records[2 * ClientInfo::kHelpRecordSize + ClientInfo::kHelpEntryOffset], "战斗", 4);
        ClientInfos().BuildHelp(records.data(), records.size(), ClientInfo::kHelpRecordSize);
    };
    auto blocked = [this] {
        RoleRecord* role = data_->accountData()->GetRoleRecord();
        ASSERT_NE(role, nullptr);
        role->AddFilteredPlayer("骗子");
        role->AddFilteredPlayer("刷屏者");
    };
    auto rows = [](int kind, int count, int x, int y, int w, int selected = 0, int open = -1) {
        std::vector<Cell> cells;
        for (int i = 0; i < count; ++i)
            cells.push_back({kind, i, (i == selected ? 4 : 0) | (i == open ? 16 : 0), x, y + 22 * i, w});
        return cells;
    };
    auto join = [](std::vector<std::vector<Cell>> parts) {
        std::vector<Cell> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Family families[] = {
        // Faces by gender, hair and head (8), the player's own face (2) and
        // small head (40), and the small heads of the game data's values.
        {"custom_heads",
         {{[this] {
               for (int i = 0; i < 5; ++i) data_->uiHeadVar(i) = i % 2;
               data_->uiHeadVar(4) = 2;  // kinds 49 and 50 show no third value
           },
           {{8, {20, 20, 64, 80}, {0, 0, 0}}, {8, {100, 20, 64, 80}, {1, 3, 5}}, {8, {180, 20, 64, 80}, {0, 7, 8}},
            {2, {260, 20, 64, 80}, {}}, {40, {340, 20, 40, 40}, {}}, {42, {20, 120, 40, 40}, {}},
            {44, {70, 120, 40, 40}, {}}, {45, {120, 120, 40, 40}, {}}, {46, {170, 120, 40, 40}, {}},
            {49, {220, 120, 40, 40}, {}}},
           {}}},
         1},
        // Without a pet the icon is the default one and the picture none;
        // with the fox both are its own; the circle's two monsters.
        {"custom_pets",
         {{nullptr, {{15, {20, 20, 32, 32}, {}}, {12, {60, 20, 56, 56}, {}}}, {}},
          {pet,
           {{15, {140, 20, 32, 32}, {}}, {12, {180, 20, 56, 56}, {}}, {57, {260, 20, 40, 40}, {}},
            {58, {310, 20, 40, 40}, {}}, {63, {360, 20, 40, 40}, {}}},
           {}}},
         1},
        // The small map of the demo town around the player (its view at
        // the near scale), the sketch of map 118 and the arena's picture.
        {"custom_maps",
         {{[this] {
               ASSERT_TRUE(data_->EnterMap("qw0001", "东门镇", 1, 1));
               me_->SetPosition(600, 480);
           },
           {{0, {20, 20, 150, 150}, {0, 0, 0, 0, 1, 1}}, {13, {200, 20, 160, 120}, {118}}, {33, {380, 20, 96, 72}, {}}},
           {}}},
         1},
        // The member cells (life and head) and the heads alone of a team of
        // three, the third off line.
        {"custom_member_cells",
         {{team,
           {{3, {20, 20, 64, 48}, {0}}, {3, {90, 20, 64, 48}, {1}}, {3, {160, 20, 64, 48}, {2}},
            {39, {20, 90, 40, 40}, {0}}, {39, {70, 90, 40, 40}, {1}}, {39, {120, 90, 40, 40}, {2}}},
           {}}},
         1},
        // The status boxes: the bar's first row (a buff, a debuff in its last
        // seconds, a lasting enhancement), its empty second row, and the own
        // special icons with their counts.
        {"custom_status_boxes",
         {{[this] {
               LoadIcons();
               auto set = [this](int index, int kind, int32_t duration, int32_t elapsed) {
                   RPGStateSlot* slot = me_->States().GetSlot(index);
                   ASSERT_NE(slot, nullptr);
                   slot->kind = kind;
                   slot->level = 1;
                   slot->duration = duration;
                   slot->elapsed = elapsed;
               };
               set(5, stateicons::kBuff, 60000, 0);
               set(6, 1006, 60000, 55000);
               set(7, stateicons::kEnhance, stateicons::kPermanent, 0);
               set(8, stateicons::kOwnSpecial3, 60000, 0);
               set(9, stateicons::kOwnSpecial4, 60000, 0);
               me_->UpdateStateIcons();
           },
           {{22, {20, 20, 32, 32}, {}, 0}, {22, {60, 20, 32, 32}, {}, 1}, {22, {100, 20, 32, 32}, {}, 2},
            {22, {140, 20, 32, 32}, {}, 3}, {23, {20, 70, 32, 32}, {}, 0}, {30, {20, 120, 32, 32}, {}, 0},
            {30, {80, 120, 32, 32}, {}, 1}},
           {}}},
         1},
        // The equalizer's bars after four draws: they are rolled on one draw
        // of any four, here from the same seed whichever it is.
        {"custom_equalizer", {{[] { YxSrand(48); }, {{36, {20, 20, 200, 40}, {}}}, {}}}, 4},
        // The arrows between the icons of the warrior's skill tree.
        {"custom_skill_arrows",
         {{[] {
               g_pSkillMgr->SetProfession(1);
               ASSERT_EQ(EvalUiScript("(function() SetSkillTreePage(1) return 1 end)()"), 1);
           },
           {{24, {20, 20, 230, 400}, {}}},
           {}}},
         1},
        // The trees: messenger groups (two lists), the instance table, the
        // help list (topic open) and the item book; selected rows and nodes
        // open and closed.
        {"rows_trees",
         {{help,
           {},
           join({rows(108, 4, 40, 10, 200, 1), rows(126, 4, 40, 110, 200, 2), rows(181, 4, 300, 10, 200, 1, 0),
                 rows(116, 3, 300, 110, 200, 2, 0), rows(117, 3, 300, 200, 200, 0)})}},
         1},
        // The person markers: game buddies (master, second flag, off line),
        // messenger buddies, the team's members and the block list.
        {"rows_person_markers",
         {{[&] {
               team();
               blocked();
           },
           {},
           join({rows(107, 4, 20, 10, 240, -1), rows(108, 4, 20, 110, 200, -1), rows(114, 3, 300, 10, 200, -1),
                 rows(136, 2, 300, 110, 200, -1)})}},
         1},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.golden);
        for (size_t s = 0; s < f.steps.size(); ++s) {
            const Step& step = f.steps[s];
            CustomWidgets widgets(step.kinds);
            const int frames = s + 1 == f.steps.size() ? f.frames : 1;
            for (int frame = 0; frame < frames; ++frame) {
                if (step.before) step.before();
                if (HasFatalFailure()) break;
                clock_.AdvanceMs(kFrameMs);
                // Later steps draw over the first one's picture.
                if (s == 0) loader_.FillRect(0, 0, 800, 600, 0xFF182030u);
                widgets.Draw(loader_);
                for (const Cell& c : step.rows) {
                    UiItemDrawRecord cell;
                    cell.x = c.x;
                    cell.y = c.y;
                    cell.w = c.w;
                    cell.h = 20;
                    cell.ids = {c.kind, c.index, -1, -1};
                    cell.state = c.state;
                    cell.color = 0xFFFFFFFFu;
                    HookDrawSlot(cell, &loader_);
                }
            }
        }
        Compare(f.golden);
    }
    ClientInfos().BuildHelp(nullptr, 0, ClientInfo::kHelpRecordSize);
    SetWorldFeatures(nullptr);
}

// ---- the social boxes pressed as the player presses them ----

// Server bodies written at their offsets (the sub-type byte at 0).
class PageBody {
public:
    explicit PageBody(int size) : b_(static_cast<size_t>(size), 0) {}
    PageBody& U8(int at, int v) {
        b_.at(static_cast<size_t>(at)) = static_cast<uint8_t>(v);
        return *this;
    }
    PageBody& U16(int at, int v) {
        (void)b_.at(static_cast<size_t>(at) + 1);
        bytes::StoreLe16(b_.data() + at, static_cast<uint16_t>(v));
        return *this;
    }
    PageBody& I32(int at, int32_t v) {
        (void)b_.at(static_cast<size_t>(at) + 3);
        bytes::StoreLe32(b_.data() + at, static_cast<uint32_t>(v));
        return *this;
    }
    PageBody& Text(int at, const std::string& t) {
        (void)b_.at(static_cast<size_t>(at) + t.size());
        std::memcpy(b_.data() + at, t.data(), t.size());
        return *this;
    }
    const uint8_t* data() const { return b_.data(); }
    int size() const { return static_cast<int>(b_.size()); }

private:
    std::vector<uint8_t> b_;
};

struct PageSent {
    int id;
    std::vector<uint8_t> rec;
    int U8(int at) const { return rec.at(static_cast<size_t>(at)); }
    int I16(int at) const { return static_cast<int16_t>(bytes::LoadLe16(rec.data() + at)); }
    int32_t I32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(rec.data() + at)); }
    std::string Text(int at) const { return reinterpret_cast<const char*>(rec.data() + at); }
};

std::vector<int> g_pageUiEvents;

class SocialPages : public GameUiFeatureGolden {
protected:
    void SetUp() override {
        GameUiFeatureGolden::SetUp();
        if (HasFatalFailure()) return;
        me_ = data_->CreateMainPlayer(141);
        ASSERT_NE(me_, nullptr);
        me_->SetName("青锋");
        me_->Attrib().SetValue(42, 80);
        me_->SetProfession(7);
        ASSERT_NE(g_pItemMgr, nullptr);
        g_pItemMgr->CreateContainers();
        SetRequestObserver([this](int id, const uint8_t* r) { sent_.push_back({id, std::vector<uint8_t>(r, r + 11000)}); });
        g_pageUiEvents.clear();
        SetGameUiEventTap([](int index, const UiEventArgs&) { g_pageUiEvents.push_back(index); });
        Frames(2);
    }
    void TearDown() override {
        SetGameUiEventTap(nullptr);
        SetRequestObserver(nullptr);
        GameUiFeatureGolden::TearDown();
    }
    // A script statement run on the page; fails the case when it errs.
    void Run(const std::string& code) { ASSERT_EQ(EvalUiScript("(function() " + code + " return 1 end)()"), 1) << code; }
    bool Is(const std::string& condition) { return EvalUiScript("(" + condition + ") and 1 or 0") == 1; }
    std::string Str(const std::string& expr) {
        ScriptHost* host = GetUiRoot()->GetScriptHost();
        EXPECT_EQ(host->DoString(("PageCaseText = tostring(" + expr + ")").c_str()), 0) << expr;
        lua_State* L = host->GetLuaState();
        lua_getglobal(L, "PageCaseText");
        std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return out;
    }
    bool Shown(const std::string& path) { return Is("Win_IsVisible('UI.gameui." + path + "')"); }
    // The player's click on a shown widget of the page (at dx, dy inside it,
    // its middle by default); the double-click time passes after it.
    void Press(const std::string& path, int dx = -1, int dy = -1) {
        ASSERT_TRUE(Shown(path)) << path << " is not shown";
        WIDGET* w = FindUiWidget(("UI.gameui." + path).c_str());
        ASSERT_NE(w, nullptr) << path;
        const Rect r = w->GetRect();
        const intptr_t at = static_cast<intptr_t>(r.y + (dy < 0 ? r.h / 2 : dy)) << 16 | (r.x + (dx < 0 ? r.w / 2 : dx));
        UiRootInput(0x0200, 0, at);
        UiRootInput(0x0201, 1, at);
        Frames(1);
        UiRootInput(0x0202, 0, at);
        Frames(20);
    }
    void Type(const std::string& path, const std::string& text) {
        Run("Win_SetText('UI.gameui." + path + "', '" + text + "')");
    }
    std::vector<PageSent> Sent(int id, int sub = -1) const {
        std::vector<PageSent> out;
        for (const PageSent& r : sent_)
            if (r.id == id && (sub < 0 || r.U8(0) == sub)) out.push_back(r);
        return out;
    }
    bool Fired(int index) const { return std::find(g_pageUiEvents.begin(), g_pageUiEvents.end(), index) != g_pageUiEvents.end(); }

    // The player's family: the player its leader, the others plain members.
    void Family(const std::string& name, const std::vector<std::string>& others, int exState) {
        namespace f = ov_cs::FmMyFamily;
        namespace i = ov_cs::FmInfo;
        namespace m = ov_cs::FmMemberRecord;
        PageBody b(1 + f::kSize);
        const int info = 1 + f::info;
        b.U8(0, 0).Text(info + i::name, name).I32(info + i::familyId, 77).U8(info + i::level, 3).Text(info + i::leader, "青锋");
        b.U16(info + i::exState, exState);
        std::vector<std::string> all = {"青锋"};
        all.insert(all.end(), others.begin(), others.end());
        b.U16(1 + f::memberCount, static_cast<int>(all.size()));
        for (size_t k = 0; k < all.size(); ++k) {
            const int at = 1 + f::members + m::kSize * static_cast<int>(k);
            b.Text(at + m::name, all[k]).U8(at + m::position, k == 0 ? 1 : 10).Text(at + m::posName, k == 0 ? "族长" : "成员");
            b.I32(at + m::memberId, static_cast<int32_t>(k + 1)).U8(at + m::flags, 1);
        }
        FamilyMgr::Instance()->OnFamilyMsg(b.data(), b.size());
        me_->SetFamilyIds(77, 1, 0);
    }
    // 45/19 or 45/21: the registered names (and for 19 no member list).
    void Registered(int sub, const std::vector<std::string>& names) {
        PageBody b(1 + 23000);
        if (sub == 21) {
            namespace r = ov_cs::FmRegistered;
            b.U8(0, 21).U16(1 + r::count, static_cast<int>(names.size()));
            for (size_t k = 0; k < names.size(); ++k) b.Text(1 + r::names + 32 * static_cast<int>(k), names[k]);
        } else {
            namespace r = ov_cs::FpRegistration;
            b.U8(0, sub).U16(1 + r::nameCount, static_cast<int>(names.size()));
            for (size_t k = 0; k < names.size(); ++k) b.Text(1 + r::names + 32 * static_cast<int>(k), names[k]);
        }
        FmActivity::Instance()->OnFamilyActivityMsg(b.data(), b.size());
        Frames(1);
    }

    CMainPlayer* me_ = nullptr;
    std::vector<PageSent> sent_;
};

// Each box's controls, pressed by the player, send what the server reads.
// A press is a widget path ("path@y" at y inside it; "path=text" types).
TEST_F(SocialPages, TheSocialBoxesSendWhatTheirControlsSay) {
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    Battlefield* battle = Battlefield::Instance();
    MarriageMgr* marriage = MarriageMgr::Instance();
    ASSERT_TRUE(battle && marriage && FmLandWar::Instance() && FmActivity::Instance() && ArenaRoom::Instance());
    // The wedding of id 5 on Friday 22 May 2026 (the server's clock on the
    // Wednesday before), 15:00 chosen and free by the day's table.
    auto wedding = [&] {
        PageBody action(1 + 16);
        action.U8(0, 101).I32(1, 5).U16(5, 7).I32(9, 1779267600);
        marriage->OnMarriageMsg(action.data(), action.size());
        Run("Win_ShowWidget('UI.gameui.wedding', true) WeddingRefresh()");
        Press("wedding.date3");
        Press("wedding.hour16");  // 15时
        PageBody hours(1 + 80);
        hours.U8(0, 22);
        marriage->OnMarriageMsg(hours.data(), hours.size());
        Frames(1);
    };
    // The wedding's time came (101 action 1).
    auto timeCame = [&] {
        PageBody action(1 + 16);
        action.U8(0, 101).I32(1, 5).U16(5, 1).I32(9, 1779267600);
        marriage->OnMarriageMsg(action.data(), action.size());
        Frames(1);
    };
    auto wageBook = [&](int exState) {
        Family("页测", {"紫烟", "石头"}, exState);
        PageBody b(1 + 12);
        b.U8(0, 45);
        FmLandWar::Instance()->OnLandMsg(b.data(), b.size());
        Frames(1);
    };
    // A room the player created (arena 9); watching another room after it.
    auto inRoom = [&](bool watching) {
        PageBody b(1 + 52);
        b.Text(4, "ring").U16(36, 60).U16(38, 90).I32(40, 119).U16(48, 9);
        ArenaRoom::Instance()->OnArenaCreated(b.data(), b.size());
        if (watching) {
            PageBody room(4096);  // a header of room 0 and no member: watching, spectators muted
            ArenaRoom::Instance()->OnRoomInfo(room.data(), room.size());
        }
        Frames(1);
    };
    // The alliance card of 朱雀 for land 1, pair (55, 66), popped from the queue.
    auto allianceAsks = [&] {
        Family("页测", {"紫烟"}, 32);
        namespace c = ov_cs::LandFamilyCard;
        PageBody b(1 + c::kSize);
        b.U8(0, 35).U16(1 + c::landId, 1).I32(1 + c::first, 55).I32(1 + c::second, 66).Text(1 + c::family, "朱雀");
        b.Text(1 + c::leader, "族长丙").U8(1 + c::level, 5).U16(1 + c::online, 4).U16(1 + c::total, 12);
        FmLandWar::Instance()->OnLandMsg(b.data(), b.size());
        Frames(1);
    };
    std::string sixth;
    // The honour exchange of NPC 900 with eight goods (the seventh a pet).
    auto honourGoods = [&] {
        namespace x = ov_cs::SvrBattleExchange;
        namespace o = ov_cs::BattleExchangeOffer;
        PageBody b(x::kSize);
        b.I32(x::npcId, 900).U8(x::count, 8);
        const int32_t ids[] = {3001, 3002, 3127, 3500, 3510, 4001, 1002, 2001};
        for (int k = 0; k < 8; ++k)
            b.I32(x::offers + k * o::kSize + o::itemId, ids[k]).I32(x::offers + k * o::kSize + o::price, 10 + k);
        battle->OnBattleExchangeList(b.data(), b.size());
        Frames(1);
    };
    struct Row {
        const char* what;
        std::function<void()> given;
        std::vector<std::string> press;
        int id;
        std::function<void(const std::vector<PageSent>&)> expect;
    } rows[] = {
        // The battlefield bar: its leave button by the status.
        {"leave the queue", [&] { battle->SetBattleStatus(1); Run("BattleBarOpen()"); }, {"battlebar.leave"}, 107,
         [](const auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].U8(0), 1); EXPECT_EQ(r[0].U8(1), 0); }},
        {"escape the fight", [&] { battle->SetBattleStatus(4); Run("BattleBarOpen()"); }, {"battlebar.leave"}, 107,
         [&](const auto& r) {
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(r[0].U8(0), 2);
             EXPECT_EQ(r[0].U8(1), 2);
         }},
        {"leave after the end", [&] { battle->SetBattleStatus(5); Run("BattleBarOpen()"); }, {"battlebar.leave"}, 107,
         [](const auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].U8(0), 2); EXPECT_EQ(r[0].U8(1), 1); }},
        // The honour exchange's second page: its first good is the seventh.
        {"the seventh honour good bought", honourGoods, {"honourex.next", "honourex.g0", "honourex.buy"}, 111,
         [&](const auto& r) {
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(r[0].U8(0), 1);
             EXPECT_EQ(r[0].I32(1), 900);
             EXPECT_EQ(r[0].I32(8), 1002);
             EXPECT_TRUE(Is("Win_GetText('UI.gameui.honourex.chosen') == '已选: 商品 7' and "
                            "Win_GetValue('UI.gameui.honourex.g1', 38) == 7"));
         }},
        {"no third page of eight honour goods", honourGoods, {"honourex.next", "honourex.next", "honourex.g1", "honourex.buy"},
         111, [&](const auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].I32(8), 2001); }},
        // The boss box's entry choices with the value typed beside the diamonds.
        {"boss entry one", [&] { Run("showbossdlg()"); }, {"boss.value=30", "boss.entry1"}, 90,
         [](const auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].U8(0), 15); EXPECT_EQ(r[0].U8(1), 1); EXPECT_EQ(r[0].U8(2), 1); EXPECT_EQ(r[0].I32(3), 30); }},
        {"boss entry two", [&] { Run("showbossdlg()"); }, {"boss.value=45", "boss.entry2"}, 90,
         [](const auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].U8(0), 15); EXPECT_EQ(r[0].U8(2), 2); EXPECT_EQ(r[0].I32(3), 45); }},
        // The wedding: the free hour fixed, the preparation at 鹊桥, cancelled;
        // held or refused when its time came.
        {"wedding date fixed", wedding, {"wedding.fix"}, 1125,
         [](const auto& r) {
             ASSERT_FALSE(r.empty());
             EXPECT_EQ(r.back().U8(0), 23);
             EXPECT_EQ(r.back().I32(1), 5);
             EXPECT_EQ(r.back().I32(5), 1779462000);
             EXPECT_EQ(r.back().U8(9), 1);
         }},
        {"wedding prepared at the second place", wedding, {"wedding.place", "wedding.prepare"}, 1125,
         [](const auto& r) {
             ASSERT_FALSE(r.empty());
             EXPECT_EQ(r.back().U8(0), 25);
             EXPECT_EQ(r.back().I32(1), 5);
             EXPECT_EQ(r.back().I32(5), 1779462000);
             EXPECT_EQ(r.back().U8(9), 1);
             EXPECT_EQ(r.back().I16(12), 12);
             EXPECT_EQ(r.back().I32(14), 400);
             EXPECT_EQ(r.back().I16(18), 0);
         }},
        {"wedding cancelled", wedding, {"wedding.cancel"}, 1125,
         [](const auto& r) { ASSERT_FALSE(r.empty()); EXPECT_EQ(r.back().U8(0), 33); EXPECT_EQ(r.back().I32(1), 5); }},
        {"wedding held", timeCame, {"wedding.hold"}, 1125,
         [&](const auto& r) {
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(r[0].U8(0), 39);
             EXPECT_EQ(r[0].I32(1), 5);
             EXPECT_FALSE(Shown("wedding.hold"));
         }},
        {"wedding refused", timeCame, {"wedding.refuse"}, 1125,
         [](const auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].U8(0), 35); EXPECT_EQ(r[0].I32(1), 5); EXPECT_EQ(r[0].U8(5), 1); }},
        // The lord leader's wage book: the third member's wage set, a default
        // given (the book's default; no member's wage changes), then paid in
        // name order. The payment saves the book; the next book reads it back
        // and the window shows its default.
        {"wages set and paid", [&] { wageBook(32); },
         {"landwage.rows@55", "landwage.wage=20", "landwage.set", "landwage.wage=5", "landwage.default", "landwage.pay"}, 45,
         [&](const auto& r) {
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(r[0].U8(0), 67);
             ASSERT_EQ(r[0].I16(1), 3);
             const std::string third = Str("GetFMLandPlayerWage(2).name");
             std::string last;
             for (int k = 0; k < 3; ++k) {
                 const std::string name = r[0].Text(3 + 36 * k + 4);
                 EXPECT_LT(last, name);
                 last = name;
                 EXPECT_EQ(r[0].I32(3 + 36 * k), name == third ? 20000000 : 0) << k;
             }
             EXPECT_EQ(FmLandWar::Instance()->wageBook().defaultWage, 5);
             const fs::path saved = fs::current_path() / "accounts" / "memrate.dat";
             const bool savedBefore = fs::exists(saved);
             PageBody paid(1 + 1);
             paid.U8(0, 46).U8(1, 0);
             FmLandWar::Instance()->OnLandMsg(paid.data(), paid.size());
             wageBook(32);
             EXPECT_EQ(FmLandWar::Instance()->wageBook().defaultWage, 5);
             EXPECT_TRUE(Shown("landwage"));
             EXPECT_EQ(Str("Win_GetText('UI.gameui.landwage.default')"), "默认工资: 5金");
             if (!savedBefore) fs::remove(saved);
         }},
        // The alliance request brought up by the request button, agreed.
        {"alliance agreed", allianceAsks, {"requests.pop", "request.yes"}, 45,
         [&](const auto& r) {
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(r[0].U8(0), 60);
             EXPECT_EQ(r[0].I16(1), 1);
             EXPECT_EQ(r[0].I32(3), 55);
             EXPECT_EQ(r[0].I32(7), 66);
             EXPECT_EQ(r[0].U8(11), 1);
         }},
        {"alliance refused", allianceAsks, {"requests.pop", "request.no"}, 45,
         [&](const auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].U8(0), 60); EXPECT_EQ(r[0].U8(11), 0); }},
        // The activity's sixth member: the last of the member rows once ↓
        // turned them.
        {"the sixth member registered", [&] {
             Family("页测", {"甲", "乙", "丙", "丁", "戊"}, 0);
             Run("FmActivityOpen()");
             sixth = Str("GetFamilyMemInfo(0, 5).name");
         }, {"fmactivity.down", "fmactivity.members@99", "fmactivity.add", "fmactivity.register"}, 45,
         [&](const auto& r) {
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(r[0].U8(0), 47);
             EXPECT_EQ(r[0].I16(1 + ov_cs::RegLists::joinCount), 1);
             EXPECT_EQ(r[0].Text(1 + ov_cs::RegLists::join), sixth);
         }},
        // The arena: a room created with the second map and the highest
        // level's second choice; talk to the allies and to all.
        {"arena created", [&] { Run("ArenaListOpen()"); }, {"arenalist.create", "arenacreate.name=ring", "arenacreate.map", "arenacreate.max", "arenacreate.ok"}, 63,
         [](const auto& r) {
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(r[0].Text(0), "ring");
             EXPECT_EQ(r[0].I16(32), 60);
             EXPECT_EQ(r[0].I16(34), 90);
             EXPECT_EQ(r[0].I32(36), 119);
             EXPECT_EQ(r[0].I16(40), 0);
         }},
        {"arena creation without a name", [&] { Run("ArenaListOpen()"); }, {"arenalist.create", "arenacreate.ok"}, 63,
         [&](const auto& r) { EXPECT_TRUE(r.empty()); EXPECT_TRUE(Is("string.find(Win_GetText('UI.SysMsgbox', 76), '请填写竞技场名称', 1, true) ~= nil")); }},
        {"arena chat to the allies", [&] { inRoom(false); }, {"arenaroom.say=hello", "arenaroom.channel", "arenaroom.send"}, 71,
         [](const auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].I16(0), 9); EXPECT_EQ(r[0].U8(4), 1); EXPECT_EQ(r[0].Text(37), "hello"); }},
        {"arena chat to all", [&] { inRoom(false); }, {"arenaroom.say=hi", "arenaroom.send"}, 71,
         [](const auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].U8(4), 0); EXPECT_EQ(r[0].Text(37), "hi"); }},
        {"arena chat while watching a muted room", [&] { inRoom(true); }, {"arenaroom.say=hi", "arenaroom.send"}, 71,
         [&](const auto& r) { EXPECT_TRUE(r.empty()); EXPECT_TRUE(Is("string.find(tostring(GameUiLast.OnArenaChatLine and GameUiLast.OnArenaChatLine[1]), '目前不允许观战对象参与聊天', 1, true) ~= nil")); }},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.given();
        if (HasFatalFailure()) break;
        sent_.clear();
        for (const std::string& step : row.press) {
            const size_t eq = step.find('='), at = step.find('@');
            if (eq != std::string::npos) Type(step.substr(0, eq), step.substr(eq + 1));
            else if (at != std::string::npos) Press(step.substr(0, at), -1, std::stoi(step.substr(at + 1)));
            else Press(step);
            if (HasFatalFailure()) break;
        }
        if (HasFatalFailure()) break;
        row.expect(Sent(row.id));
        Run("for _, b in ipairs({ 'battlebar', 'boss', 'wedding', 'landwage', 'landwar', 'arenalist', 'arenacreate', "
            "'arenaroom', 'request', 'fmactivity', 'fmexchange', 'countask', 'honourex' }) do Win_ShowWidget('UI.gameui.' .. b, false) end "
            "Win_ShowWidget('UI.SysMsgbox', false)");
    }
    if (oldTz) setenv("TZ", savedTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// The battlefield bar names its leave button by the status; the land box
// shows 工资 to the lord leader only.
// A window opened comes in front of the one the player used last, whether a
// button, a menu entry or the server opened it: a click where the two lie
// on each other reaches the second.
TEST_F(SocialPages, AWindowOpenedComesInFrontOfTheOneOpenBefore) {
    struct Opening {
        const char* window;
        std::function<void()> open;
    };
    const Opening settings{"settings", [&] { Press("consolebar.settings"); }};
    const Opening ranking{"flowerrank", [&] { Press("mediabar.flowerrank"); }};
    const Opening equip{"equip", [&] { Press("bar.equipbtn"); }};
    const Opening sendFlower{"sendflower", [&] {
        Run("PlayerMenuOpen('小红')");
        Press("playermenu.flower.button");
    }};
    const Opening mall{"mall", [&] {
        FireUiEvent(222, UiEventArgs::Of(0, 0, 0));
        Frames(1);
    }};
    const std::pair<Opening, Opening> cases[] = {
        {ranking, settings}, {settings, ranking}, {settings, equip}, {settings, sendFlower}, {settings, mall},
    };
    // The window (a child of the page) holding what a click at x, y reaches.
    auto windowAt = [](int x, int y) -> std::string {
        WIDGET* page = FindUiWidget("UI.gameui");
        for (WIDGET* w = GetUiRoot()->WidgetAt(x, y); w; w = w->GetParent())
            if (w->GetParent() == page) return w->GetName();
        return "";
    };
    Run("Win_ShowWidget('UI.gameui.bar', true)");
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(std::string(first.window) + " then " + second.window);
        first.open();
        ASSERT_TRUE(Shown(first.window));
        second.open();
        ASSERT_TRUE(Shown(first.window));
        ASSERT_TRUE(Shown(second.window));
        const Rect a = FindUiWidget(("UI.gameui." + std::string(first.window)).c_str())->GetRect();
        const Rect b = FindUiWidget(("UI.gameui." + std::string(second.window)).c_str())->GetRect();
        const int left = std::max(a.x, b.x), right = std::min(a.x + a.w, b.x + b.w);
        const int top = std::max(a.y, b.y), bottom = std::min(a.y + a.h, b.y + b.h);
        ASSERT_LT(left, right);
        ASSERT_LT(top, bottom);
        EXPECT_EQ(windowAt((left + right) / 2, (top + bottom) / 2), second.window);
        for (const char* w : {first.window, second.window}) Run(std::string("Win_ShowWidget('UI.gameui.") + w + "', false)");
    }
    // A part shown inside a window keeps its place among its siblings:
    // 个人设置's chosen 安全锁 page stays the one raised above the others
    // when the helper shows another of its pages.
    settings.open();
    Press("settings.account");
    const std::string raised = "Win_GetValue('UI.gameui.account.lock', 210) == 1";
    ASSERT_TRUE(Is(raised));
    Run("UiShowOnTop('UI.gameui.account.safe', true)");
    EXPECT_TRUE(Is(raised));
}

TEST_F(SocialPages, LabelsAndButtonsFollowTheirState) {
    Battlefield::Instance()->SetBattleStatus(4);
    Run("BattleBarOpen()");
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.battlebar.leave') == '逃离'"));
    Battlefield::Instance()->SetBattleStatus(5);
    Run("BattleBarRefresh()");
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.battlebar.leave') == '离开'"));
    Family("页测", {"紫烟"}, 0);
    Run("LandWarOpen(0)");
    EXPECT_FALSE(Shown("landwar.wage"));
    Family("页测", {"紫烟"}, 32);
    Run("LandWarRefresh()");
    EXPECT_TRUE(Shown("landwar.wage"));
}

// The wedding's guests one by one: of four buddies (the candidates, three a
// page) the second chosen is the one 邀请 names; one chosen and taken back
// again is left out; 邀请 with nobody chosen is refused by a line and sends
// nothing; 删除 on the second guest names that guest; the fourth is chosen on
// the second page. The place's own text shows.
TEST_F(SocialPages, WeddingGuestsAreChosenAndRemovedOneByOne) {
    MarriageMgr* marriage = MarriageMgr::Instance();
    BuddyMgr* buddies = BuddyMgr::Instance();
    ASSERT_TRUE(marriage && buddies);
    for (const char* name : {"Amy", "Bea", "Cat", "Dot"}) {
        uint8_t record[GameBuddy::kSize] = {};
        std::snprintf(reinterpret_cast<char*>(record), 32, "%s", name);
        buddies->SetGameBuddy(record);
    }
    // Wedding 5 on the server's clock of the Wednesday before, the guests
    // Dan and Eve already invited: the box opens with the three candidates.
    PageBody clock(1 + 16);
    clock.U8(0, 101).I32(1, 5).U16(5, 7).I32(9, 1779267600);
    marriage->OnMarriageMsg(clock.data(), clock.size());
    PageBody settings(1 + 17 + 64);
    settings.U8(0, 28).I32(6, 1779462000).U16(12, 12).U16(16, 2).Text(18, "Dan").Text(50, "Eve");
    marriage->OnMarriageMsg(settings.data(), settings.size());
    Frames(2);
    ASSERT_TRUE(Shown("wedding"));
    ASSERT_TRUE(Is("Win_GetValue('UI.gameui.wedding.candidates', 32) == 4 and Win_GetValue('UI.gameui.wedding.invited', 32) == 2"));
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.wedding.placetext') == GetEffectInfo('婚礼地点', select(1, GetMarriageConfig('婚礼地点'))[1]) and "
                   "Win_GetText('UI.gameui.wedding.placetext') ~= ''"));
    // The second candidate chosen, invited.
    Press("wedding.candidates", -1, 30);
    Press("wedding.add");
    EXPECT_TRUE(Is("GetSeledGuestNum() == 1 and Win_GetText('UI.gameui.wedding.candidates', 405, 1) == '√ Bea'"));
    sent_.clear();
    Press("wedding.invite");
    std::vector<PageSent> r = Sent(1125, 29);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].I32(1), 5);
    EXPECT_EQ(r[0].I16(9), 1);
    EXPECT_EQ(r[0].Text(11), "Bea");
    // The first chosen too, the second taken back: only the first goes.
    Press("wedding.candidates", -1, 10);
    Press("wedding.add");
    Press("wedding.candidates", -1, 30);
    Press("wedding.unchoose");
    EXPECT_TRUE(Is("GetSeledGuestNum() == 1 and Win_GetText('UI.gameui.wedding.candidates', 405, 1) == 'Bea'"));
    sent_.clear();
    Press("wedding.invite");
    r = Sent(1125, 29);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].I16(9), 1);
    EXPECT_EQ(r[0].Text(11), "Amy");
    // Nobody chosen: a line says why, nothing goes.
    Press("wedding.candidates", -1, 10);
    Press("wedding.unchoose");
    sent_.clear();
    Press("wedding.invite");
    EXPECT_TRUE(Sent(1125).empty());
    EXPECT_TRUE(Is("string.find(GameUiLast.OnChatLine[5], '请先添加要邀请的嘉宾', 1, true) ~= nil"));
    // The second guest removed.
    Press("wedding.invited", -1, 30);
    sent_.clear();
    Press("wedding.remove");
    r = Sent(1125, 31);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].I32(1), 5);
    EXPECT_EQ(r[0].I16(9), 1);
    EXPECT_EQ(r[0].Text(11), "Eve");
    // The fourth candidate, below the first page: the list turned, it is the
    // last row shown.
    Press("wedding.cand_down");
    Press("wedding.candidates", -1, 50);
    Press("wedding.add");
    EXPECT_TRUE(Is("GetSeledGuestNum() == 1 and Win_GetText('UI.gameui.wedding.candidates', 405, 3) == '√ Dot'"));
}

// The land box's history text, whole: a war of two attackers that the lord
// lost ends in its outcome lines, which the box's bar brings into view (its
// picture); a past war's row stays inside the history list (its picture).
TEST_F(SocialPages, TheLandBoxShowsTheWholeHistoryAndTheRowsFitTheirList) {
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    FmLandWar* war = FmLandWar::Instance();
    ASSERT_NE(war, nullptr);
    {
        namespace h = ov_cs::LandHistory;
        namespace e = ov_cs::LandHistoryEntry;
        PageBody b(1 + h::kSize);
        b.U8(0, 40).I32(1 + h::count, 2);
        const char* lands[] = {"东门镇", "西郊外的老林"};
        for (int k = 0; k < 2; ++k) {
            const int at = 1 + h::entries + k * e::kSize;
            b.I32(at + e::historyId, 501 + k).I32(at + e::time, 1779267600).Text(at + e::land, lands[k]);
            b.Text(at + e::lord, "青龙").Text(at + e::challenger, "玄武");
        }
        war->OnLandMsg(b.data(), b.size());
    }
    {
        namespace d = ov_cs::LandHistoryDetail;
        namespace a = ov_cs::LandAttacker;
        PageBody b(1 + d::kSize);
        b.U8(0, 41).I32(1 + d::time, 1779267600).Text(1 + d::land, "东门镇").Text(1 + d::winner, "朱雀");
        b.Text(1 + d::lord, "青龙").Text(1 + d::lordLeader, "青锋").I32(1 + d::attackerCount, 2);
        b.Text(1 + d::attackers + a::family, "朱雀").Text(1 + d::attackers + a::leader, "朱首");
        b.Text(1 + d::attackers + a::kSize + a::family, "玄武").Text(1 + d::attackers + a::kSize + a::leader, "玄首");
        b.I32(1 + d::joined, 40).I32(1 + d::deaths, 12);
        war->OnLandMsg(b.data(), b.size());
    }
    Run("LandWarOpen(0)");
    Frames(3);
    // Every line of the text is a line of the box, the outcome last.
    const std::string lines = Str("(function() local t = '' for i = 0, Win_GetValue('UI.gameui.landwar.hist', 32) - 1 do "
                                  "t = t .. (i > 0 and '|' or '') .. Win_GetText('UI.gameui.landwar.hist', 405, i) end return t end)()");
    EXPECT_EQ(lines, "2026年5月20日|东门镇领地战暴发| |领地领主家族|青龙, 族长青锋|领主联盟家族|青龙家族, 族长青锋|攻方联盟家族|"
                     "朱雀家族, 族长朱首|玄武家族, 族长玄首|参战人次: 40|死亡人次: 12| |领主联盟战败|朱雀家族成为东门镇城新领主");
    // The box shows its first lines and a bar at its right edge; the bar's
    // down arrow steps a line a click until the last line, the new lord,
    // stands at the box's bottom with the counts and the outcome above it.
    ASSERT_TRUE(Shown("landwar.hist.bar"));
    EXPECT_TRUE(Is("Win_GetValue('UI.gameui.landwar.hist', 86) > 0"));
    for (int i = 0; i < 10; ++i) Press("landwar.hist.bar.down");
    EXPECT_TRUE(Is("Win_GetValue('UI.gameui.landwar.hist', 86) == 0"));
    {
        const WIDGET* hist = FindUiWidget("UI.gameui.landwar.hist");
        ASSERT_NE(hist, nullptr);
        const Rect r = hist->GetRect();
        Image* shown = loader_.GrabScreenImage(r.x, r.y, r.w, r.h);
        uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_land_history_end", shown, fs::path(yxtest::GameDir()).parent_path());
        DestroyImage(&shown);
    }
    // The rows of the history list, the second's land long: both within the
    // list. (The box is moved into this 800-wide screen.)
    Run("Win_ShowWidget('UI.gameui.landwar', false) LandHistOpen() Win_SetPos('UI.gameui.landhist', 20, 300)");
    Frames(3);
    const WIDGET* list = FindUiWidget("UI.gameui.landhist.wars");
    ASSERT_NE(list, nullptr);
    const Rect r = list->GetRect();
    Image* grab = loader_.GrabScreenImage(r.x, r.y, r.w, 2 * 22);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "gameui_land_history_rows", grab, fs::path(yxtest::GameDir()).parent_path());
    DestroyImage(&grab);
    if (oldTz) setenv("TZ", savedTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// The number fields take digits only: "a1b" typed key by key gives "1";
// emptied with Backspace, their buttons send and set nothing. The wage is
// kept within what a payment can carry.
TEST_F(SocialPages, NumberFieldsTakeDigitsOnlyAndAnEmptyOneSendsNothing) {
    auto type = [&](const std::string& field, const std::string& keys) {
        Press(field);
        for (char c : keys) {
            if (c == '\b') UiRootInput(0x0100, 8, 0);
            else UiRootInput(0x0102, static_cast<uint8_t>(c), 0);
        }
        Frames(1);
    };
    auto text = [&](const std::string& field) { return Str("Win_GetText('UI.gameui." + field + "')"); };
    // Every number field of the pages.
    Run("showbossdlg() LandWageOpen()");
    for (const char* box : {"trade", "storage", "priceask", "jade"}) Run(std::string("Win_ShowWidget('UI.gameui.") + box + "', true)");
    for (const char* field : {"boss.value", "landwage.wage", "trade.money", "storage.money", "priceask.price", "priceask.amount",
                              "jade.amount", "jade.price"}) {
        SCOPED_TRACE(field);
        const std::string box = std::string(field).substr(0, std::string(field).find('.'));
        Run("Win_BringToTop('UI.gameui." + box + "')");
        Frames(1);
        type(field, "a1b");
        EXPECT_EQ(text(field), "1");
        type(field, "\b");
        EXPECT_EQ(text(field), "");
    }
    for (const char* box : {"trade", "storage", "priceask", "jade", "landwage"}) Run(std::string("Win_ShowWidget('UI.gameui.") + box + "', false)");
    // A double click selects the whole number: letters typed over it leave
    // the field empty.
    Run("Win_BringToTop('UI.gameui.boss')");
    type("boss.value", "30");
    {
        const Rect r = FindUiWidget("UI.gameui.boss.value")->GetRect();
        const intptr_t at = static_cast<intptr_t>(r.y + r.h / 2) << 16 | (r.x + r.w / 2);
        UiRootInput(0x0201, 1, at);
        UiRootInput(0x0202, 0, at);
        UiRootInput(0x0203, 1, at);
        UiRootInput(0x0202, 0, at);
        for (char c : std::string("abc")) UiRootInput(0x0102, static_cast<uint8_t>(c), 0);
        Frames(1);
        EXPECT_EQ(text("boss.value"), "");
    }
    // The boss box: nothing while empty, then the number typed.
    sent_.clear();
    Press("boss.entry1");
    EXPECT_TRUE(Sent(90).empty());
    type("boss.value", "a1b");
    Press("boss.entry1");
    std::vector<PageSent> r = Sent(90);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].U8(0), 15);
    EXPECT_EQ(r[0].U8(2), 1);
    EXPECT_EQ(r[0].I32(3), 1);
    Run("Win_ShowWidget('UI.gameui.boss', false)");
    // The jade market's sale needs both numbers.
    Run("Win_ShowWidget('UI.gameui.jade', true) Win_BringToTop('UI.gameui.jade')");
    type("jade.amount", "\b\b3");
    type("jade.price", "\b\b");
    sent_.clear();
    Press("jade.sell");
    EXPECT_TRUE(Sent(36).empty());
    type("jade.price", "x9");
    Press("jade.sell");
    r = Sent(36, 20);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].I32(1), 3);
    EXPECT_EQ(r[0].I32(5), 9);
    Run("Win_ShowWidget('UI.gameui.jade', false)");
    // The wage book: the chosen member's wage set from the field; emptied,
    // neither 设定 nor 默认 changes a wage; 9999 is kept at 2147.
    Family("页测", {"紫烟", "石头"}, 32);
    PageBody book(1 + 12);
    book.U8(0, 45);
    FmLandWar::Instance()->OnLandMsg(book.data(), book.size());
    Frames(1);
    ASSERT_TRUE(Shown("landwage"));
    Press("landwage.rows", -1, 55);
    type("landwage.wage", "\b\b\b\ba1b");
    Press("landwage.set");
    ASSERT_TRUE(Is("GetFMLandPlayerWage(2).money == 1 and FamilyLandGetAllWage() == 1"));
    type("landwage.wage", "\b");
    Press("landwage.set");
    Press("landwage.default");
    EXPECT_TRUE(Is("GetFMLandPlayerWage(2).money == 1 and FamilyLandGetAllWage() == 1"));
    type("landwage.wage", "9999");
    EXPECT_EQ(text("landwage.wage"), "2147");
}

// The exchange shows its goods six at a time: 下页 turns to the seventh and
// eighth, 上页 back.
TEST_F(SocialPages, TheExchangeTurnsItsPages) {
    namespace x = ov_cs::ExchangeList;
    namespace o = ov_cs::ExchangeOffer;
    PageBody b(1 + x::kSize);
    b.U8(0, 2).I32(1 + x::total, 100).I32(1 + x::count, 8).U8(1 + x::dialogKind, 1);
    for (int k = 0; k < 8; ++k)
        b.I32(1 + x::offers + k * o::kSize + o::itemId, k == 7 ? 1002 : 1001).I32(1 + x::offers + k * o::kSize + o::price, 1).U8(1 + x::offers + k * o::kSize + o::kind, 7);
    FmActivity::Instance()->OnFmActivityMsg(b.data(), b.size());
    Frames(1);
    ASSERT_TRUE(Shown("fmexchange"));
    EXPECT_TRUE(Is("Win_GetValue('UI.gameui.fmexchange.o1', 38) == 1"));
    Press("fmexchange.next");
    EXPECT_TRUE(Is("Win_GetValue('UI.gameui.fmexchange.o0', 38) == 6 and Win_GetValue('UI.gameui.fmexchange.o1', 38) == 7"));
    Press("fmexchange.next");  // no third page
    EXPECT_TRUE(Is("Win_GetValue('UI.gameui.fmexchange.o1', 38) == 7"));
    Press("fmexchange.prev");
    EXPECT_TRUE(Is("Win_GetValue('UI.gameui.fmexchange.o1', 38) == 1"));
}

// The registration messages go to the box that is open: the PK box's list,
// the activity's edit, the activity's list while closed.
TEST_F(SocialPages, RegistrationMessagesReachTheOpenBox) {
    FmActivity* a = FmActivity::Instance();
    ASSERT_NE(a, nullptr);
    Family("页测", {"紫烟", "石头"}, 0);
    Registered(21, {"紫烟"});  // both boxes closed: the activity's list
    ASSERT_EQ(FamilyMgr::Instance()->activityRegistered().size(), 1u);
    // The PK box open: 45/21 is its list (event 187), the activity's names stay.
    Run("FmPkOpen()");
    g_pageUiEvents.clear();
    Registered(21, {"青锋", "石头"});
    EXPECT_EQ(a->fpRegistered().size(), 2u);
    EXPECT_TRUE(Fired(187));
    EXPECT_EQ(FamilyMgr::Instance()->activityRegistered().size(), 1u);
    Run("Win_ShowWidget('UI.gameui.fmpk', false)");
    // The activity box open with an edit not yet sent: 45/19 leaves it.
    Run("FmActivityOpen()");
    Press("fmactivity.members", -1, 11);
    Press("fmactivity.add");
    ASSERT_TRUE(Is("GetActivityStandbyMemNum() == 2"));
    Registered(19, {});
    EXPECT_TRUE(Is("GetActivityStandbyMemNum() == 2"));
    // ... and 45/21 is its own: event 159, the box redrawn with three.
    g_pageUiEvents.clear();
    Registered(21, {"青锋", "紫烟", "石头"});
    EXPECT_TRUE(Fired(159));
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.fmactivity.standby') == '报名人数: 3'"));
    Run("Win_ShowWidget('UI.gameui.fmactivity', false)");
    // Both closed: 45/19 replaces the list.
    Registered(19, {"石头"});
    EXPECT_EQ(FamilyMgr::Instance()->activityRegistered().size(), 1u);
    EXPECT_TRUE(Is("GetActivityStandbyMemNum() == 1"));
}

// ---- the family and master pages -----------------------------------------------------

// The family box, its member menu, the positions page, the family list and
// the master panel over the real family and master modules.
class FamilyPages : public SocialPages {
protected:
    // The player's family 青龙 (77, founded at 1000) for the rights cases:
    // 青锋 (the player) at the position given (1 the leader, 2 an elder, 3
    // 护法 of right level 3, 4 巡查 of right level 6, 10 a member), the leader
    // 族长甲 and the elder 紫烟 unless the player is one, and the member 石头;
    // the house flag and the extended state as given.
    void FamilyWithMeAt(int position, bool house, int exState = 0) {
        namespace f = ov_cs::FmMyFamily;
        namespace i = ov_cs::FmInfo;
        namespace m = ov_cs::FmMemberRecord;
        namespace p = ov_cs::FmPosition;
        PageBody b(1 + f::kSize);
        const int info = 1 + f::info;
        b.U8(0, 0).Text(info + i::name, "青龙").I32(info + i::createTime, 1000).I32(info + i::familyId, 77);
        b.U8(info + i::level, 3).Text(info + i::leader, position == 1 ? "青锋" : "族长甲").Text(info + i::logo, "同心同德");
        b.U8(info + i::house, house ? 1 : 0).U16(info + i::exState, exState);
        const char* kPositionNames[16] = {};
        kPositionNames[1] = "族长", kPositionNames[2] = "长老", kPositionNames[3] = "护法", kPositionNames[4] = "巡查";
        kPositionNames[10] = "成员";
        struct Who {
            const char* name;
            int position, id;
        };
        std::vector<Who> all = {{"青锋", position, 1}};
        if (position != 1) all.push_back({"族长甲", 1, 2});
        if (position != 2) all.push_back({"紫烟", 2, 3});
        all.push_back({"石头", 10, 4});
        b.U16(1 + f::memberCount, static_cast<int>(all.size()));
        for (size_t k = 0; k < all.size(); ++k) {
            const int at = 1 + f::members + m::kSize * static_cast<int>(k);
            b.Text(at + m::name, all[k].name).U8(at + m::level, 1).U8(at + m::position, all[k].position);
            b.Text(at + m::posName, kPositionNames[all[k].position]).I32(at + m::memberId, all[k].id).U8(at + m::flags, 1);
        }
        b.U8(1 + f::positionCount, 2);
        const int p0 = 1 + f::positions, p1 = p0 + p::kSize;
        b.U8(p0 + p::id, 3).Text(p0 + p::name, "护法").U8(p0 + p::rightLevel, 3);
        b.U8(p1 + p::id, 4).Text(p1 + p::name, "巡查").U8(p1 + p::rightLevel, 6);
        FamilyMgr::Instance()->OnFamilyMsg(b.data(), b.size());
        Frames(1);
    }
    // The family's state byte (2: a dissolution pending) and a family made
    // an ally, as the server's field updates give them.
    void FamilyState(int state) {
        const uint8_t field[] = {7, 0, 2, static_cast<uint8_t>(state)};
        FamilyMgr::Instance()->OnFamilyMsg(field, sizeof field);
        Frames(1);
    }
    void Ally(const std::string& name, int created, int id) {
        PageBody b(4 + 24);
        b.U8(0, 7).U8(1, 4).U16(2, 1).Text(4, name).I32(20, created).I32(24, id);
        FamilyMgr::Instance()->OnFamilyMsg(b.data(), b.size());
        Frames(1);
    }
    void NoFamily() {
        const uint8_t cleared[] = {14};
        FamilyMgr::Instance()->OnFamilyMsg(cleared, 1);
        Frames(1);
    }
    // Three families of the list: 白虎 (5, founded at 50), 玄武, 朱雀.
    void FamilyList() {
        namespace l = ov_cs::FmListPage;
        namespace e = ov_cs::FmListEntry;
        PageBody b(1 + 7 + e::kSize * 3);
        b.U8(0, 10).U16(1 + l::total, 3).U16(1 + l::count, 3);
        const struct {
            const char* name;
            int created, id, level;
        } kFamilies[] = {{"白虎", 50, 5, 4}, {"玄武", 60, 6, 3}, {"朱雀", 70, 7, 2}};
        for (int k = 0; k < 3; ++k) {
            const int at = 1 + l::entries + e::kSize * k;
            b.Text(at + e::name, kFamilies[k].name).I32(at + e::createTime, kFamilies[k].created);
            b.I32(at + e::familyId, kFamilies[k].id).U8(at + e::level, kFamilies[k].level).U16(at + e::memberCount, 9);
        }
        FamilyMgr::Instance()->OnFamilyMsg(b.data(), b.size());
        Frames(1);
    }
    // The family box's row showing that member (-1 when none does).
    int RowOf(const std::string& name) {
        for (int k = 0; k < 5; ++k)
            if (Is("(GetFamilyMemInfo(0, " + std::to_string(k) + ") or {}).name == '" + name + "'")) return k;
        return -1;
    }
    // The family box open and the member menu brought up on that member.
    void MenuOn(const std::string& name) {
        Run("FamilyBoxOpen()");
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        Press("family.m" + std::to_string(row));
    }
    // The master panel's player: level, master (or none) and apprentices,
    // the repay flag, and three registered masters (名师乙 off line).
    void MasterSide(int level, const char* master, const std::vector<std::string>& apprentices, bool repay) {
        me_->Attrib().SetValue(42, level);
        me_->SetMasterName(master ? master : "");
        MasterMgr* masters = MasterMgr::Instance();
        masters->Reset();
        auto group = [&](const char* head, const std::vector<std::string>& others) {
            std::vector<uint8_t> g(2456, 0);
            bytes::StoreLe32(g.data() + 4, static_cast<uint32_t>(others.size() + (std::string(head) == "青锋" ? 0 : 1)));
            std::snprintf(reinterpret_cast<char*>(g.data() + 16), 32, "%s", head);
            for (size_t k = 0; k < others.size(); ++k) {
                uint8_t* r = g.data() + 8 + 48 * (k + 1);
                std::snprintf(reinterpret_cast<char*>(r + 8), 32, "%s", others[k].c_str());
                r[41] = 2;
                bytes::StoreLe16(r + 42, 12);
            }
            masters->OnMasterInfo(g.data(), static_cast<int>(g.size()));
        };
        if (master) group(master, {});
        if (!apprentices.empty()) group("青锋", apprentices);
        std::vector<uint8_t> page(12 + 204 * 3, 0);
        bytes::StoreLe32(page.data(), 1);
        bytes::StoreLe32(page.data() + 8, 3);
        const char* const kRegs[] = {"名师甲", "名师乙", "名师丙"};
        for (int k = 0; k < 3; ++k) {
            uint8_t* r = page.data() + 12 + 204 * k;
            std::snprintf(reinterpret_cast<char*>(r), 32, "%s", kRegs[k]);
            r[32] = static_cast<uint8_t>(k + 1);
            bytes::StoreLe16(r + 34, static_cast<uint16_t>(40 + k));
            bytes::StoreLe32(r + 36, static_cast<uint32_t>(100 * (k + 1)));
            bytes::StoreLe32(r + 40, k == 1 ? 0 : 1);
            std::snprintf(reinterpret_cast<char*>(r + 44), 32, "%s", "名师");
        }
        masters->OnRegMasterList(page.data(), static_cast<int>(page.size()));
        BuddyMgr::Instance()->SetMasterFlag(repay);
        Run("Win_ShowWidget('UI.gameui.master', false) Win_ShowWidget('UI.gameui.master', true)");
        Frames(1);
    }
    // Steps: a widget pressed, "path=text" typed, "familylist.r@name" the
    // list's row of that family pressed.
    void Pressing(const std::vector<std::string>& steps) {
        for (const std::string& step : steps) {
            const size_t eq = step.find('='), at = step.find("r@");
            if (eq != std::string::npos) Type(step.substr(0, eq), step.substr(eq + 1));
            else if (at != std::string::npos)
                Press(step.substr(0, at + 1) +
                      std::to_string(EvalUiScript("(function() for k = 0, 4 do if GetFamilyInfo(k).name == '" + step.substr(at + 2) +
                                                  "' then return k end end return -1 end)()")));
            else Press(step);
            if (HasFatalFailure()) return;
        }
    }
    static std::string Digest(const char* password) {
        uint8_t d[16];
        Md5Buffer(d, password, std::strlen(password));
        return std::string(reinterpret_cast<const char*>(d), 16);
    }
    void TearDown() override {
        if (BuddyMgr* buddies = BuddyMgr::Instance()) buddies->SetMasterFlag(false);
        SocialPages::TearDown();
    }
};

// What the family box offers beside the family follows the player's rights
// by the family's rules: each rule in a case of its own.
TEST_F(FamilyPages, TheFamilyBoxOffersWhatThePlayersRightsAllow) {
    const struct {
        const char* who;
        int position;
        bool house;
        int exState;
        std::vector<std::string> shown, hidden;
    } cases[] = {
        {"the leader while he hands the leadership on", 1, true, 2,
         {"logoedit", "logoset", "invitename", "invite", "house", "positions", "upgrade", "joinset", "stoptransfer", "stashpwd",
          "dismiss"},
         {"stashauth", "quit", "undismiss"}},
        {"the leader", 1, true, 0, {"upgrade", "stashpwd"}, {"stoptransfer"}},
        {"an elder while the leader hands the leadership on", 2, true, 2,
         {"logoedit", "logoset", "invite", "positions", "joinset", "stashauth"}, {"upgrade", "stoptransfer", "stashpwd"}},
        {"a right level of 3: permission 5", 3, true, 0, {"invite", "house", "stashauth"},
         {"logoedit", "positions", "joinset", "upgrade", "stashpwd"}},
        {"a right level of 6: no permission 5", 4, true, 0, {"invitename", "house", "stashauth"}, {"invite"}},
        {"a member of a family without a house", 10, false, 0, {"stashauth", "quit"},
         {"invitecap", "invitename", "invite", "house", "dismiss", "undismiss"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        FamilyWithMeAt(c.position, c.house, c.exState);
        Run("FamilyBoxOpen()");
        for (const std::string& w : c.shown) EXPECT_TRUE(Shown("family." + w)) << w;
        for (const std::string& w : c.hidden) EXPECT_FALSE(Shown("family." + w)) << w;
    }
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.family.logo') == '宣言: 同心同德'"));
    // A dissolution pending: the leader may take it back.
    FamilyWithMeAt(1, true);
    FamilyState(2);
    EXPECT_TRUE(Shown("family.undismiss"));
    EXPECT_FALSE(Shown("family.dismiss"));
    // The family list: the leader changes a chosen family's relation (none:
    // ally or hostile; an ally: back to none), an elder does not.
    FamilyList();
    Ally("白虎", 50, 5);
    Run("FamilyListOpen()");
    const int tiger = EvalUiScript("(function() for k = 0, 2 do if GetFamilyInfo(k).name == '白虎' then return k end end return -1 end)()");
    const int turtle = EvalUiScript("(function() for k = 0, 2 do if GetFamilyInfo(k).name == '玄武' then return k end end return -1 end)()");
    ASSERT_GE(tiger, 0);
    ASSERT_GE(turtle, 0);
    for (const char* w : {"ally", "hostile", "unrelate"}) EXPECT_FALSE(Shown(std::string("familylist.") + w)) << "none chosen: " << w;
    Press("familylist.r" + std::to_string(turtle));
    EXPECT_TRUE(Shown("familylist.ally") && Shown("familylist.hostile"));
    EXPECT_FALSE(Shown("familylist.unrelate"));
    Press("familylist.r" + std::to_string(tiger));
    EXPECT_FALSE(Shown("familylist.ally") || Shown("familylist.hostile"));
    EXPECT_TRUE(Shown("familylist.unrelate"));
    FamilyWithMeAt(2, true);
    Run("FamilyListOpen()");
    for (const char* w : {"ally", "hostile", "unrelate"}) EXPECT_FALSE(Shown(std::string("familylist.") + w)) << "an elder: " << w;
    // Out of a family nothing of the right side shows; the family list offers
    // joining the chosen family, which a member is not offered.
    Run("FamilyListOpen()");
    EXPECT_FALSE(Shown("familylist.apply"));
    NoFamily();
    Run("FamilyBoxOpen() FamilyListOpen()");
    for (const char* w : {"logoedit", "invitename", "invite", "house", "positions", "upgrade", "joinset", "stashpwd", "stashauth", "quit",
                          "dismiss", "undismiss"})
        EXPECT_FALSE(Shown(std::string("family.") + w)) << w;
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.family.logo') == ''"));
    EXPECT_TRUE(Shown("familylist.apply"));
    EXPECT_TRUE(Shown("familylist.applytext"));
}

// The member menu offers what the player's rights allow on that member, and
// the positions page what they allow there.
TEST_F(FamilyPages, TheMemberMenuAndThePositionsPageFollowTheRights) {
    const struct {
        int position;
        const char* member;
        std::vector<std::string> entries;  // none: no menu
    } cases[] = {
        {1, "紫烟", {"kick", "pos", "transfer"}}, {1, "石头", {"kick", "pos", "transfer"}}, {1, "青锋", {}},
        {2, "族长甲", {}},                         {2, "石头", {"kick", "pos"}},               {3, "石头", {}},
        {10, "紫烟", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " on " + c.member);
        FamilyWithMeAt(c.position, true);
        Run("Win_ShowWidget('UI.gameui.fammenu', false)");
        MenuOn(c.member);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Shown("fammenu"), !c.entries.empty());
        if (c.entries.empty()) continue;
        EXPECT_TRUE(Is(std::string("Win_GetText('UI.gameui.fammenu.name') == '") + c.member + "'"));
        for (const char* e : {"kick", "pos", "transfer"})
            EXPECT_EQ(Shown(std::string("fammenu.") + e), std::find(c.entries.begin(), c.entries.end(), e) != c.entries.end()) << e;
    }
    // The leader on his elder: the elder and both custom positions to
    // confer, the elder's own to take back, and the leader's own controls.
    FamilyWithMeAt(1, true);
    Run("FamilyPositionsOpen('紫烟')");
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.fampos.member') == '成员: 紫烟  长老'"));
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.fampos.p0') == '长老  长老' and Win_GetText('UI.gameui.fampos.p1') == '护法  三级职位' "
                   "and Win_GetText('UI.gameui.fampos.p2') == '巡查  六级职位' and Win_GetText('UI.gameui.fampos.p3') == ''"));
    for (const char* w : {"confer", "release", "name", "level", "define", "update", "delete"}) EXPECT_TRUE(Shown(std::string("fampos.") + w)) << w;
    // An elder on a member: only the custom positions, nothing to take back,
    // none of the leader's controls.
    FamilyWithMeAt(2, true);
    Run("FamilyPositionsOpen('石头')");
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.fampos.p0') == '护法  三级职位' and Win_GetText('UI.gameui.fampos.p2') == ''"));
    EXPECT_TRUE(Shown("fampos.confer"));
    for (const char* w : {"release", "name", "level", "define", "update", "delete"}) EXPECT_FALSE(Shown(std::string("fampos.") + w)) << w;
}

// A family of more than five: the box turns its members five at a time,
// and a row's menu is that member's.
TEST_F(FamilyPages, TheFamilyBoxTurnsItsMembersAndARowsMenuIsItsMembers) {
    FamilyWithMeAt(1, true);
    Run("FamilyBoxOpen()");
    EXPECT_FALSE(Shown("family.mdown"));
    Family("页测", {"甲", "乙", "丙", "丁", "戊", "己"}, 0);
    Run("FamilyBoxOpen()");
    ASSERT_TRUE(Shown("family.mup") && Shown("family.mdown"));
    const std::string seventh = Str("GetFamilyMemInfo(0, 6).name");
    Press("family.mdown");
    EXPECT_TRUE(Is("string.find(Win_GetText('UI.gameui.family.m1'), '" + seventh + "  ', 1, true) == 1"));
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.family.m2') == ''"));
    Press("family.mdown");  // no third page
    EXPECT_TRUE(Is("string.find(Win_GetText('UI.gameui.family.m1'), '" + seventh + "  ', 1, true) == 1"));
    Press("family.m1");
    EXPECT_TRUE(Shown("fammenu"));
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.fammenu.name') == '" + seventh + "'"));
    Run("Win_ShowWidget('UI.gameui.fammenu', false)");
    Press("family.mup");
    EXPECT_TRUE(Is("string.find(Win_GetText('UI.gameui.family.m1'), GetFamilyMemInfo(0, 1).name .. '  ', 1, true) == 1"));
}

// The master panel offers what the game's rules let the player ask.
TEST_F(FamilyPages, TheMasterPanelOffersWhatTheRulesAllow) {
    const struct {
        const char* who;
        int level;
        const char* master;
        std::vector<std::string> apprentices;
        bool repay;
        std::vector<std::string> shown, hidden;
    } cases[] = {
        {"below level 30 without a master", 10, nullptr, {}, false, {"ask"}, {"take", "register", "leave", "betray", "owe", "kick1"}},
        {"at level 30 with an apprentice", 30, nullptr, {"徒弟甲"}, false, {"take", "register", "kick1"}, {"ask", "leave", "betray", "owe", "kick2"}},
        {"with a master", 10, "师父", {}, false, {"leave", "betray"}, {"ask", "owe", "take", "kick1"}},
        {"with a master to repay", 10, "师父", {}, true, {"leave", "betray", "owe"}, {"ask"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        MasterSide(c.level, c.master, c.apprentices, c.repay);
        for (const std::string& w : c.shown) EXPECT_TRUE(Shown("master." + w)) << w;
        for (const std::string& w : c.hidden) EXPECT_FALSE(Shown("master." + w)) << w;
    }
}

// Each family and master control, pressed by the player, sends the request
// the server reads, field by field.
TEST_F(FamilyPages, TheFamilyAndMasterControlsSendTheirRequests) {
    auto leader = [&] {
        FamilyWithMeAt(1, true, 2);
        Run("FamilyBoxOpen()");
    };
    auto member = [&] {
        FamilyWithMeAt(10, true);
        Run("FamilyBoxOpen()");
    };
    auto stashAsks = [&] {
        leader();
        DispatchGameEvent(1334, 0, 0);  // what the stash's password question raises
        Frames(1);
    };
    // The leader with 白虎 an ally, the list open.
    auto listed = [&] {
        leader();
        FamilyList();
        Ally("白虎", 50, 5);
        Run("FamilyListOpen()");
    };
    auto outOfFamily = [&] {
        NoFamily();
        FamilyList();
        Run("FamilyListOpen()");
    };
    std::string kickRow, elderRow;
    struct Row {
        const char* what;
        std::function<void()> given;
        std::vector<std::string> press;
        int id, sub;
        std::function<void(const PageSent&)> expect;
    } rows[] = {
        {"the family text", leader, {"family.logoedit=同舟共济", "family.logoset"}, 45, 29,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "同舟共济"); }},
        {"an invitation", leader, {"family.invitename=新人甲", "family.invite"}, 45, 1,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "新人甲"); EXPECT_EQ(r.Text(37), ""); }},
        {"into the house", member, {"family.invitename=访客乙", "family.house"}, 45, 50,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "访客乙"); }},
        {"the upgrade", leader, {"family.upgrade"}, 45, 4, [](const PageSent&) {}},
        {"joining refused", leader, {"family.joinset"}, 45, 49, [](const PageSent& r) { EXPECT_EQ(r.U8(1), 1); }},
        {"the transfer stopped", leader, {"family.stoptransfer"}, 45, 48, [](const PageSent& r) { EXPECT_EQ(r.U8(1), 0); }},
        {"the stash asked for", member, {"family.stashauth"}, 45, 41, [](const PageSent&) {}},
        {"the family left", member, {"family.quit"}, 45, 6,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "青龙"); EXPECT_EQ(r.I32(17), 1000); EXPECT_EQ(r.I32(21), 77); }},
        {"the family dissolved", leader, {"family.dismiss"}, 45, 9,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "青龙"); EXPECT_EQ(r.I32(17), 1000); EXPECT_EQ(r.I32(21), 77); }},
        {"the dissolution taken back", [&] { leader(); FamilyState(2); Run("FamilyBoxRefresh()"); }, {"family.undismiss"}, 45, 10,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "青龙"); EXPECT_EQ(r.I32(17), 1000); EXPECT_EQ(r.I32(21), 77); }},
        {"the stash password changed", leader,
         {"family.stashpwd", "famstashpwd.pwd1=old123", "famstashpwd.pwd2=new456", "famstashpwd.pwd3=new456", "famstashpwd.ok"}, 45, 32,
         [&](const PageSent& r) {
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.rec.data() + 1), 16), Digest("old123"));
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.rec.data() + 17), 16), Digest("new456"));
             EXPECT_FALSE(Shown("famstashpwd"));
         }},
        {"the stash password given", stashAsks, {"famstashpwd.pwd1=abc123", "famstashpwd.ok"}, 45, 40,
         [&](const PageSent& r) {
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.rec.data() + 1), 16), Digest("abc123"));
             EXPECT_TRUE(Is("Win_GetText('UI.gameui.famstashpwd.pwd1') == ''"));
         }},
        {"the stash password not given", stashAsks, {"famstashpwd.close"}, 45, 46, [](const PageSent&) {}},
        {"a member expelled", [&] { leader(); MenuOn("石头"); }, {"fammenu.kick.button"}, 45, 17,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "石头"); }},
        {"the leadership handed on", [&] { leader(); MenuOn("紫烟"); }, {"fammenu.transfer.button"}, 45, 14,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "紫烟"); EXPECT_EQ(r.I32(33), 3); }},
        {"a position conferred", [&] { leader(); MenuOn("石头"); }, {"fammenu.pos.button", "fampos.p1", "fampos.confer"}, 45, 12,
         [](const PageSent& r) {
             EXPECT_EQ(r.Text(1), "石头");
             EXPECT_EQ(r.U8(37), 3);
             EXPECT_EQ(r.Text(38), "护法");
             EXPECT_EQ(r.U8(50), 3);
         }},
        {"a position taken back", [&] { leader(); MenuOn("紫烟"); }, {"fammenu.pos.button", "fampos.release"}, 45, 13,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "紫烟"); }},
        {"a position named", [&] { leader(); Run("FamilyPositionsOpen('')"); }, {"fampos.name=执事", "fampos.level", "fampos.level", "fampos.level", "fampos.define"}, 45, 11,
         [](const PageSent& r) { EXPECT_EQ(r.U8(1), 5); EXPECT_EQ(r.Text(2), "执事"); EXPECT_EQ(r.U8(14), 5); }},
        {"a position's right changed", [&] { leader(); Run("FamilyPositionsOpen('')"); }, {"fampos.p1", "fampos.level", "fampos.level", "fampos.update"}, 45, 16,
         [](const PageSent& r) { EXPECT_EQ(r.U8(1), 3); EXPECT_EQ(r.Text(2), "护法"); EXPECT_EQ(r.U8(14), 4); }},
        {"a position deleted", [&] { leader(); Run("FamilyPositionsOpen('')"); }, {"fampos.p2", "fampos.delete"}, 45, 28,
         [](const PageSent& r) { EXPECT_EQ(r.U8(1), 4); EXPECT_EQ(r.Text(2), "巡查"); EXPECT_EQ(r.U8(14), 6); }},
        {"joining asked for", outOfFamily, {"familylist.r0", "familylist.applytext=想加入", "familylist.apply"}, 45, 5,
         [&](const PageSent& r) {
             const std::string first = Str("GetFamilyInfo(0).name");
             EXPECT_EQ(r.Text(1), first);
             EXPECT_EQ(r.I32(17), first == "白虎" ? 50 : first == "玄武" ? 60 : 70);
             EXPECT_EQ(r.I32(21), first == "白虎" ? 5 : first == "玄武" ? 6 : 7);
             EXPECT_EQ(r.Text(25), "想加入");
         }},
        {"the list closed", outOfFamily, {"familylist.close"}, 45, 27, [](const PageSent&) {}},
        {"a family made an ally", listed, {"familylist.r@玄武", "familylist.ally"}, 45, 18,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "玄武"); EXPECT_EQ(r.I32(17), 60); EXPECT_EQ(r.I32(21), 6); }},
        {"a family made hostile", listed, {"familylist.r@玄武", "familylist.hostile"}, 45, 20,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "玄武"); EXPECT_EQ(r.I32(17), 60); EXPECT_EQ(r.I32(21), 6); }},
        {"an ally no more", listed, {"familylist.r@白虎", "familylist.unrelate"}, 45, 19,
         [](const PageSent& r) { EXPECT_EQ(r.Text(1), "白虎"); EXPECT_EQ(r.I32(17), 50); EXPECT_EQ(r.I32(21), 5); }},
        {"a master asked", [&] { MasterSide(10, nullptr, {}, false); }, {"master.reg1", "master.words=请收我为徒", "master.ask"}, 31, 0,
         [&](const PageSent& r) { EXPECT_EQ(r.Text(5), Str("GetRegMItem(0).name")); EXPECT_EQ(r.Text(37), "请收我为徒"); }},
        {"an apprentice offered", [&] { MasterSide(35, nullptr, {}, false); }, {"master.name=小徒", "master.words=随我学艺", "master.take"}, 31, 3,
         [](const PageSent& r) { EXPECT_EQ(r.Text(5), "小徒"); EXPECT_EQ(r.Text(37), "随我学艺"); }},
        {"registered as a master", [&] { MasterSide(35, nullptr, {}, false); }, {"master.words=诚收弟子", "master.register"}, 48, -1,
         [](const PageSent& r) { EXPECT_EQ(r.I32(0), 0); EXPECT_EQ(r.Text(4), "诚收弟子"); }},
        {"leaving the master", [&] { MasterSide(10, "师父", {}, false); }, {"master.leave"}, 31, 16,
         [](const PageSent& r) { EXPECT_EQ(r.Text(5), "师父"); }},
        {"betraying the master", [&] { MasterSide(10, "师父", {}, false); }, {"master.betray"}, 31, 11,
         [](const PageSent& r) { EXPECT_EQ(r.Text(5), "师父"); }},
        {"repaying the master", [&] { MasterSide(10, "师父", {}, true); }, {"master.owe"}, 31, 9,
         [](const PageSent& r) { EXPECT_EQ(r.Text(5), "师父"); }},
        {"an apprentice expelled", [&] { MasterSide(35, nullptr, {"徒弟甲", "徒弟乙"}, false); }, {"master.kick2"}, 31, 6,
         [](const PageSent& r) { EXPECT_EQ(r.Text(5), "徒弟乙"); }},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.given();
        if (HasFatalFailure()) break;
        sent_.clear();
        Pressing(row.press);
        if (HasFatalFailure()) break;
        const std::vector<PageSent> got = Sent(row.id, row.sub);
        ASSERT_EQ(got.size(), 1u);
        row.expect(got[0]);
        Run("for _, b in ipairs({ 'family', 'fammenu', 'fampos', 'familylist', 'famstashpwd', 'master' }) do "
            "Win_ShowWidget('UI.gameui.' .. b, false) end");
    }
    // A master of the list who is off line is not asked while the panel is
    // open: the player is told so and nothing leaves.
    MasterSide(10, nullptr, {}, false);
    const int offline = EvalUiScript("(function() for k = 0, 2 do if GetRegMItem(k).online == 0 then return k + 1 end end return 0 end)()");
    ASSERT_GT(offline, 0);
    sent_.clear();
    Pressing({"master.reg" + std::to_string(offline), "master.ask"});
    EXPECT_TRUE(Sent(31).empty());
    EXPECT_TRUE(Is("string.find(Win_GetText('UI.gameui.chat.lines', 405, Win_GetValue('UI.gameui.chat.lines', 32) - 1), "
                   "'师父不在，无法拜师！', 1, true) ~= nil"));
}

// The family pages as the player sees them: the leader's family box while
// he hands the leadership on, the member menu on his elder, the positions
// page for her with 护法 chosen, the leader's family list with his ally
// chosen, the stash password's change, the family list out of a family
// with a family chosen, and the master panel of a master with two
// apprentices and a registered master chosen.
TEST_F(FamilyPages, TheFamilyAndMasterPagesAsThePlayerSeesThem) {
    auto hideAll = [&] {
        Run("for _, b in ipairs({ 'family', 'fammenu', 'fampos', 'familylist', 'famstashpwd', 'master', 'chat' }) do "
            "Win_ShowWidget('UI.gameui.' .. b, false) end");
    };
    // Without a map nothing draws over a box put away: each picture starts
    // from a black screen.
    auto away = [&] {
        UiRootInput(0x0200, 0, static_cast<intptr_t>(590) << 16 | 790);
        loader_.Clear(0);
        Frames(3);
    };
    FamilyWithMeAt(1, true, 2);
    hideAll();
    Run("FamilyBoxOpen()");
    away();
    Compare("gameui_family_box_leader");
    MenuOn("紫烟");
    if (HasFatalFailure()) return;
    UiRootInput(0x0200, 0, static_cast<intptr_t>(590) << 16 | 10);
    loader_.Clear(0);
    Frames(3);
    Compare("gameui_family_member_menu");
    Press("fammenu.pos.button");
    Press("fampos.p1");
    away();
    Compare("gameui_family_positions");
    // The list of the leader, his ally 白虎 chosen: he may end the alliance.
    hideAll();
    FamilyList();
    Ally("白虎", 50, 5);
    Run("FamilyListOpen()");
    Pressing({"familylist.r@白虎"});
    away();
    Compare("gameui_family_list_leader");
    hideAll();
    Run("FamilyStashPwdOpen('modify')");
    away();
    Compare("gameui_family_stash_change");
    hideAll();
    NoFamily();
    FamilyList();
    Run("FamilyListOpen()");
    Press("familylist.r1");
    Type("familylist.applytext", "想加入");
    away();
    Compare("gameui_family_list_apply");
    hideAll();
    MasterSide(35, nullptr, {"徒弟甲", "徒弟乙"}, false);
    Press("master.reg2");
    Type("master.name", "小徒");
    Type("master.words", "诚收弟子");
    away();
    Compare("gameui_master_apprentices");
}

// The pointer on a prize of the wheel at rest shows its tip; on a turning
// wheel nothing.
TEST_F(SocialPages, TheWheelsPrizeTipsShowUnderThePointer) {
    LotteryDraw* lottery = LotteryDraw::Instance();
    ASSERT_NE(lottery, nullptr);
    FireUiEvent(293, UiEventArgs::Of(0));
    lottery->InitFrames(24, 24);
    const uint32_t t0 = lottery->startTick();
    lottery->StartTurn();
    auto hover = [&](int slot) {
        WIDGET* w = FindUiWidget(("UI.gameui.lottery.prize" + std::to_string(slot)).c_str());
        ASSERT_NE(w, nullptr);
        const Rect r = w->GetRect();
        UiRootInput(0x0200, 0, static_cast<intptr_t>(r.y + r.h / 2) << 16 | (r.x + r.w / 2));
        Frames(1);
    };
    hover(12);
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.lottery.tip') == ''"));  // turning
    hover(1);
    // At rest on frame 4: the twelfth cell shows the tip of record 2.
    const uint32_t start = lottery->startTick();
    lottery->StopTurn(start + 930);
    lottery->SetResult(1);
    for (uint32_t now = start + 930; lottery->turning() && now < start + 60000; now += 20) lottery->Draw(0, 0, now);
    ASSERT_FALSE(lottery->turning());
    ASSERT_EQ(lottery->wheelFrame() % 24, 4);
    (void)t0;
    hover(12);
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.lottery.tip') == '经验丹'"));
    hover(1);
    EXPECT_TRUE(Is("Win_GetText('UI.gameui.lottery.tip') == '钻石十颗'"));
}

}  // namespace
