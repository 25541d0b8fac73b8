// The quest manager on a game data over the demo folder, with task tables of
// the case's own: message 29 through the network handler, the task tree,
// hints (plain and generated), progress and requirement texts, accept
// states, recommended tasks, NPC map and the task script functions.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/social/quest_api.h"
#include "features/social/quest_mgr.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/slot_hooks.h"
#include "net/requests/request_writer.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/atp_functions.h"
#include "world/effect/effect_mgr.h"

namespace quest_test {

namespace fs = std::filesystem;
using worldmsg::Body;
using namespace task_rec;

// One row of the case's ov_task.bin before it is packed. The defaults describe a task the
// fixture's player (level 20, honour 50) meets in full: levels 1 to 100, honour 0 to 1000, no
// profession and no prerequisite. A row therefore sets just the fields its rule is about, and
// changing a default here shifts the expected values of many tests.
struct TaskDef {
    int id = 0;
    std::string title, place;
    int kind = 0, level = 20, minL = 1, maxL = 100, minH = 0, maxH = 1000;
    std::array<int, 5> pre{};
    int prof = 0, base = 0, perRound = 0, rep = 0, commend = 0;
};

// Fills in id, title and place and leaves every bound at its default. The place matters as much as
// the title, since tasks sharing a place end up under one header in the tree.
TaskDef T(int id, const std::string& title, const std::string& place) {
    TaskDef d;
    d.id = id;
    d.title = title;
    d.place = place;
    return d;
}
// The title is built from the id (308 gives 推荐308), so a row text in a test tells which task was
// picked. The lowest level is a parameter because the recommended list sorts tasks into its two
// halves by it.
TaskDef Commend(int id, int minL, int maxL = 100) {
    TaskDef d = T(id, "推荐" + std::to_string(id), "荐");
    d.minL = minL;
    d.maxL = maxL;
    d.commend = 1;
    return d;
}

// Copies the bytes without a terminator and without a bound. The record must be zeroed beforehand,
// and the text must be shorter than its field, or it runs into the next one.
void PutText(uint8_t* r, int at, const std::string& s) { std::memcpy(r + at, s.data(), s.size()); }

// The task set behind every test, in ascending id order. Ids 1 to 22 each stand for one accept or
// display rule, 200 to 206, 300 to 309 and 400 to 404 feed the recommended list, and 322, 350 and
// 351 get generated hints. Tests quote these ids and titles directly, so a new rule is better
// served by a new row than by a changed one.
std::vector<TaskDef> Tasks() {
    std::vector<TaskDef> t;
    t.push_back(T(1, "采药", "东村"));
    t.push_back(T(2, "送信", "西城"));
    t.push_back(T(3, "除狼", "东村"));
    TaskDef five = T(5, "轮回", "北山");
    five.kind = 2;
    five.rep = 1;
    // With ten runs to a round, 23 completions read as 2 rounds and 3 runs in the script function
    // test.
    five.perRound = 10;
    t.push_back(five);
    TaskDef six = T(6, "后续", "北山");
    six.pre = {5, 99, 0, 0, 0};  // 99 has no record: it counts as finished
    t.push_back(six);
    TaskDef seven = T(7, "重复", "北山");
    // Repeatable with a lowest level of 30 against the player's 20: once finished, it must answer
    // -1, not 1 as task 5 does.
    seven.rep = 1;
    seven.minL = 30;  // finished, repeatable, but the level misses
    t.push_back(seven);
    t.push_back(T(8, "一次", "北山"));
    TaskDef nine = T(9, "职业", "北山");
    nine.prof = 2;
    t.push_back(nine);
    TaskDef ten = T(10, "基础职业", "北山");
    ten.base = 3;  // profession 0 required with base 3: the player is profession 2
    t.push_back(ten);
    TaskDef eleven = T(11, "名望", "北山");
    // The player's honour is 50, so this bound stays unmet in every test, and the requirement text
    // always has one coloured honour value to show.
    eleven.minH = 60;
    eleven.pre = {8, 0, 0, 0, 0};
    t.push_back(eleven);
    TaskDef lv18 = T(18, "低级", "北山"), lv19 = T(19, "略低", "北山"), lv22 = T(22, "高级", "北山");
    // Two below, one below and two above the player's level 20, which covers both sides of the
    // level comparison. Their lowest level stays 1, so the level shown does not stop task 22 from
    // being accepted.
    lv18.level = 18;
    lv19.level = 19;
    lv22.level = 22;
    t.push_back(lv18);
    t.push_back(lv19);
    t.push_back(lv22);
    // Seven candidates at exactly the player's level, more than the forward half has places for,
    // so the test also sees where the list stops.
    for (int id = 200; id <= 206; ++id) t.push_back(Commend(id, 20));
    // Rows of id, lowest and highest level, picked from the end at level 20. Row 309 starts too
    // low (17), 306 is accepted by the test, 305 loses its mark below, and 303 ends at 19. That
    // leaves 308, 307, 304, 302 and 301, and 300 comes too late because five are already found.
    const int backward[][3] = {{300, 18, 100}, {301, 19, 100}, {302, 19, 100}, {303, 19, 19}, {304, 18, 100},
                               {305, 19, 100}, {306, 19, 100}, {307, 18, 100}, {308, 18, 100}, {309, 17, 100}};
    for (const auto& b : backward) {
        TaskDef d = Commend(b[0], b[1], b[2]);
        if (b[0] == 305) d.commend = 0;
        t.push_back(d);
    }
    TaskDef trunk = T(322, "循环主干", "主城");
    trunk.perRound = 10;
    t.push_back(trunk);
    t.push_back(T(350, "家族循环", "家族"));
    t.push_back(T(351, "家族宝藏", "家族"));
    t.push_back(T(352, "家族杂务", "家族"));
    // These start at level 20 like 200 to 206, but at most one of them is offered, chosen by the
    // player's base profession.
    for (int id = 400; id <= 404; ++id) t.push_back(Commend(id, 20));
    return t;
}

// Packs the rows into 868-byte records through the manager's own field offsets, so the table
// follows those constants. Numbers are little-endian 32-bit values, while the recommendation mark
// is a single byte.
std::string TaskTable() {
    const std::vector<TaskDef> defs = Tasks();
    return worldtest::MakeTable(868, static_cast<int>(defs.size()), [&](int i, uint8_t* r) {
        const TaskDef& d = defs[static_cast<size_t>(i)];
        bytes::StoreLe32(r + kId, static_cast<uint32_t>(d.id));
        bytes::StoreLe32(r + kKind, static_cast<uint32_t>(d.kind));
        PutText(r, kTitle, d.title);
        // The description is derived from the title, so a test can tell from the text which record
        // was read: 除狼 gives 除狼的说明.
        PutText(r, kDesc, d.title + "的说明");
        PutText(r, kPublisher, "村长");
        PutText(r, kPlace, d.place);
        PutText(r, kPrize, "经验100");
        const int ints[][2] = {{kLevel, d.level}, {kMinLevel, d.minL}, {kMaxLevel, d.maxL}, {kMinHonour, d.minH},
                               {kMaxHonour, d.maxH}, {kProfession, d.prof}, {kBaseProfession, d.base},
                               {kCountPerRound, d.perRound}, {kRepeatable, d.rep}};
        for (const auto& v : ints) bytes::StoreLe32(r + v[0], static_cast<uint32_t>(v[1]));
        for (int k = 0; k < 5; ++k) bytes::StoreLe32(r + kPrereqs + 4 * k, static_cast<uint32_t>(d.pre[k]));
        r[kCommend] = static_cast<uint8_t>(d.commend);
    });
}

// ov_hint.bin: task 1 steps 1 and 2, task 200 step 1 (keys sorted).
std::string HintTable() {
    // The key holds the task id in the upper 16 bits and the step number in the lower ones: task 1
    // step 2 is 65538, and task 200 step 1 is 13107201.
    const std::vector<std::pair<int, std::string>> h = {
        {1 << 16 | 1, "去东村采药"}, {1 << 16 | 2, "把药交给村长"}, {200 << 16 | 1, "推荐的第一步"}};
    return worldtest::MakeTable(1028, static_cast<int>(h.size()), [&](int i, uint8_t* r) {
        bytes::StoreLe32(r, static_cast<uint32_t>(h[static_cast<size_t>(i)].first));
        PutText(r, 4, h[static_cast<size_t>(i)].second);
    });
}

// A cycle record: type, place, target, count, second name.
void Cycle(uint8_t* r, int id, int type) {
    // The same 156-byte layout serves the family cycle table and the entries of the trunk page.
    // All entries share their names and the count 12, so the hint texts differ only by the wording
    // their type selects.
    bytes::StoreLe32(r, static_cast<uint32_t>(id));
    r[4] = static_cast<uint8_t>(type);
    PutText(r, 48, "青龙潭");
    PutText(r, 84, "龙鳞");
    bytes::StoreLe16(r + 116, 12);
    PutText(r, 124, "青龙");
}

std::string CycleTable() {
    // The id is 1000 plus the type, so cycle 1003 in a hint test means type 3.
    return worldtest::MakeTable(156, 6, [](int i, uint8_t* r) { Cycle(r, 1000 + i, i); });  // types 0..5
}

// ov_cycletrunk.bin: one page record (4-byte header, entries, an id-0 end).
std::string TrunkPage() {
    // Room for three entries with two written. The third keeps the id 0 that ends the page, which
    // relies on the record being zeroed before it is filled.
    return worldtest::MakeTable(4 + 3 * 156, 1, [](int, uint8_t* r) {
        // Ids 70 and 71 differ in type: type 1 yields a trunk hint, type 2 yields an empty text.
        Cycle(r + 4, 70, 2);
        Cycle(r + 4 + 156, 71, 1);
    });
}

// Eight places although a hint lists seven at most. With 槐林 in the table, reading one place too
// many would show in the text instead of being skipped as unknown.
std::string TreasureTable() {
    const std::vector<std::pair<int, std::string>> p = {{1, "桃林"}, {2, "竹林"}, {3, "松林"}, {4, "枫林"},
                                                        {5, "柳林"}, {6, "梅林"}, {7, "杏林"}, {8, "槐林"}};
    return worldtest::MakeTable(80, static_cast<int>(p.size()), [&](int i, uint8_t* r) {
        bytes::StoreLe32(r, static_cast<uint32_t>(p[static_cast<size_t>(i)].first));
        PutText(r, 48, p[static_cast<size_t>(i)].second);
    });
}

// The manager asks for the player through a plain function, which cannot capture anything, so the
// values live in a global. A test changes them in place and the next question to the manager sees
// the change; SetUp puts them back.
TaskPlayer g_player;
TaskPlayer FakePlayer() { return g_player; }

// One accepted entry (134 bytes) of message 29.
struct Accepted {
    // Counts are kept apart from the vectors so that a test can send a count that disagrees with
    // the data. The marker for "use the real size" is -1000 because -1 is itself a count one test
    // sends.
    int id = 0;
    uint32_t stamp = 0;
    std::vector<uint8_t> hints{};
    int hintCount = -1000;  // -1000: the size of hints
    std::vector<TaskGoal> monsters{}, items{};
    int monsterCount = -1000, itemCount = -1000;
    int completions = 0;
};

// Entry layout: id at 0, stamp at 2, hint count at 6 with 32 step bytes from 7, monster count at
// 39 with five 6-byte goals, item count at 70 with five more, completions at 101 and 102. The
// loops stop at 32 steps and 5 goals whatever the count byte claims, so an overlong list never
// spills into the next field.
void WriteAccepted(Body& b, int at, const Accepted& a) {
    b.U16(at, a.id).I32(at + 2, static_cast<int32_t>(a.stamp));
    b.U8(at + 6, (a.hintCount == -1000 ? static_cast<int>(a.hints.size()) : a.hintCount) & 0xFF);
    for (size_t i = 0; i < a.hints.size() && i < 32; ++i) b.U8(at + 7 + static_cast<int>(i), a.hints[i]);
    auto goals = [&](int countAt, const std::vector<TaskGoal>& g, int count) {
        // The count is cut to one byte: -1 goes out as 255, and the manager logs it as -1 again
        // because it reads the byte as signed.
        b.U8(countAt, (count == -1000 ? static_cast<int>(g.size()) : count) & 0xFF);
        for (size_t i = 0; i < g.size() && i < 5; ++i) {
            // Each goal takes three 16-bit values after the count byte, so the second monster goal
            // starts at 39 + 1 + 6 = 46 within the entry.
            const int o = countAt + 1 + 6 * static_cast<int>(i);
            b.U16(o, static_cast<uint16_t>(g[i].id)).U16(o + 2, g[i].reached).U16(o + 4, g[i].needed);
        }
    };
    goals(at + 39, a.monsters, a.monsterCount);
    goals(at + 70, a.items, a.itemCount);
    // Low byte first: 0x0102 is sent as 2 then 1 and must come back as 258.
    b.U8(at + 101, a.completions & 0xFF).U8(at + 102, a.completions >> 8 & 0xFF);
}

struct Finished {
    int id;
    uint32_t stamp;
    int completions;
};

// The accepted section has a fixed size: operation and count, then ten entries of 134 bytes, so 2
// + 1340 = 1342. The finished operation is one byte and its count two, which puts the list at
// 1345.
constexpr int kFinOp = 1342, kFinCount = 1343, kFinList = 1345;

// Message 29: accepted section (operation, entries), finished section.
Body Msg29(int op, const std::vector<Accepted>& acc, int finOp, const std::vector<Finished>& fin = {}) {
    // Only the finished list makes the body longer. More than ten accepted entries would be
    // written over the finished section, so a test wanting a larger count patches the count byte
    // instead.
    Body b(kFinList + 8 * static_cast<int>(fin.size()));
    b.U8(0, op).U8(1, static_cast<int>(acc.size()));
    for (size_t i = 0; i < acc.size(); ++i) WriteAccepted(b, 2 + 134 * static_cast<int>(i), acc[i]);
    b.U8(kFinOp, finOp).U16(kFinCount, static_cast<int>(fin.size()));
    for (size_t i = 0; i < fin.size(); ++i) {
        const int at = kFinList + 8 * static_cast<int>(i);
        // A finished entry occupies 8 bytes: id, stamp and a one-byte completion count, with the
        // last byte left alone.
        b.U16(at, fin[i].id).I32(at + 2, static_cast<int32_t>(fin[i].stamp)).U8(at + 6, fin[i].completions);
    }
    return b;
}

// Puts a GameTaskMgr into a feature hub on top of the world message fixture. Tests feed it message
// 29 through Accept and Finish, the way the network would, and then read the result from the
// manager, from scripts through Eval, or from the hub's list rows and tooltips.
class Quests : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        // The hub takes ownership one line below; this pointer is only a view for the tests and
        // must not be deleted here.
        mgr = new GameTaskMgr();
        hub.Add(std::unique_ptr<FeatureModule>(mgr));
        hub.Install();
        // Without this step the script functions would be unknown and every Run and Eval of a task
        // function would fail.
        hub.RegisterAll(*data_->scriptHost());
        // The manager reads the case's own tables.
        const fs::path here = fs::current_path();
        fs::create_directories(tables_.path() / "resbin");
        yxtest::WriteFile(tables_.path() / "resbin/ov_task.bin", TaskTable());
        yxtest::WriteFile(tables_.path() / "resbin/ov_hint.bin", HintTable());
        yxtest::WriteFile(tables_.path() / "resbin/ov_fmcycletask.bin", CycleTable());
        yxtest::WriteFile(tables_.path() / "resbin/ov_cycletrunk.bin", TrunkPage());
        yxtest::WriteFile(tables_.path() / "resbin/ov_fmtreasure.bin", TreasureTable());
        // The manager looks up its tables relative to the working directory, so the directory is
        // switched just for the load. It belongs to the whole process, hence the switch back right
        // after.
        fs::current_path(tables_.path());
        mgr->LoadTables();
        fs::current_path(here);
        // Present, level 20, honour 50, profession 2, base profession 3. Assigned afresh for each
        // test because several of them change the global.
        g_player = {true, 20, 50, 2, 3};
        mgr->SetPlayerSource(&FakePlayer);
    }
    void TearDown() override {
        hub.Uninstall();
        WorldMsgTest::TearDown();
    }
    // Operation 0 replaces the accepted list, 1 adds, 2 updates an entry or adds it when it is
    // new, and 3 removes by id. The finished section goes along empty.
    void Accept(const std::vector<Accepted>& acc, int op = 0) { Send(29, Msg29(op, acc, 4)); }
    // Operation 5 with no entries leaves the accepted list alone, so a test can accept first and
    // finish afterwards. For the finished section, 0 sends the list and 3 removes.
    void Finish(const std::vector<Finished>& fin, int finOp = 0) { Send(29, Msg29(5, {}, finOp, fin)); }
    // Place headers appear as id 0, so the result shows the grouping along with the order.
    std::vector<int> Ids(int list) const {
        std::vector<int> out;
        for (int i = 0; i < mgr->GetTaskCount(list); ++i) out.push_back(mgr->GetTask(list, i)->id);
        return out;
    }
    std::vector<int> Categories(int list) const {
        std::vector<int> out;
        for (int i = 0; i < mgr->GetTaskCount(list); ++i) out.push_back(mgr->GetTask(list, i)->category);
        return out;
    }
    // A script expression's value as text ("nil" for nil).
    std::string Eval(const std::string& expr) {
        // The value passes through tostring into a global, which lets numbers, strings and nil be
        // compared the same way. A function that returned no value at all would make tostring
        // raise an error, so a "nil" result means nil was really returned.
        ScriptHost& s = *data_->scriptHost();
        EXPECT_EQ(s.DoString(("__q = tostring(" + expr + ")").c_str()), 0) << expr;
        lua_State* L = s.GetLuaState();
        lua_getglobal(L, "__q");
        const char* v = lua_tostring(L, -1);
        // Copied before the pop, since the characters belong to the Lua string on the stack.
        std::string out = v ? v : "";
        lua_pop(L, 1);
        return out;
    }
    void Run(const std::string& text) { EXPECT_EQ(data_->scriptHost()->DoString(text.c_str()), 0) << text; }
    // Rows count the place headers too, so a task's row depends on what else is accepted. Tests
    // ask for it instead of writing it down.
    int Index(int id) const { return mgr->FindTaskById(0, id); }

    FeatureModules hub;
    GameTaskMgr* mgr = nullptr;
    yxtest::TempDir tables_;
};

// ---- the tree -----------------------------------------------------------------

TEST_F(Quests, AnEmptyAcceptedListKeepsOneHeaderAndFinishedListsStayEmpty) {
    Send(29, Msg29(0, {}, 0));
    ASSERT_EQ(mgr->GetTaskCount(0), 1);
    EXPECT_EQ(mgr->GetTask(0, 0)->id, 0);
    EXPECT_EQ(mgr->GetTask(0, 0)->category, 0);
    EXPECT_EQ(mgr->GetTask(0, 0)->record, nullptr);
    EXPECT_EQ(mgr->GetTaskCount(1), 0);
    EXPECT_EQ(mgr->GetTaskCount(2), 0);
    EXPECT_TRUE(events.HasEvent(1241, 1, static_cast<int32_t>(0xFFFF0001u)));
}

TEST_F(Quests, CategoriesInOrderOfFirstPlaceStampsUnsignedHeadersRebuilt) {
    // 西城 is seen first, then 东村: categories 0 and 1 for good.
    Accept({{.id = 2, .stamp = 5}, {.id = 3, .stamp = 0x80000000u}, {.id = 1, .stamp = 7}});
    // Within 东村, task 1 (stamp 7) comes before task 3 (stamp 0x80000000). Compared as signed
    // numbers, the second stamp would be negative and the order would flip.
    EXPECT_EQ(Ids(0), (std::vector<int>{0, 2, 0, 1, 3}));
    EXPECT_EQ(Categories(0), (std::vector<int>{0, 0, 1, 1, 1}));
    // Each header carries the record of the entry after it.
    EXPECT_EQ(mgr->GetTask(0, 0)->record, mgr->GetTask(0, 1)->record);
    EXPECT_EQ(mgr->GetTask(0, 2)->record, mgr->GetTask(0, 3)->record);
    // An update rebuilds without doubling the headers.
    Accept({{.id = 1, .stamp = 0xFFFFFFF0u}}, 2);
    // Task 1 now carries 0xFFFFFFF0, the larger unsigned stamp, and moves behind task 3.
    EXPECT_EQ(Ids(0), (std::vector<int>{0, 2, 0, 3, 1}));
    // A new list keeps the indexes of the places seen before.
    Accept({{.id = 1, .stamp = 1}});
    // 东村 is the only place left, yet it keeps index 1, because 西城 took 0 in the first message.
    EXPECT_EQ(Categories(0), (std::vector<int>{1, 1}));
    // A task without record is not added; removal by id.
    Accept({{.id = 9999}, {.id = 2}}, 1);
    EXPECT_EQ(Ids(0), (std::vector<int>{0, 2, 0, 1}));
    Send(29, Msg29(3, {{.id = 2}}, 4));
    // Task 2 was the last one in 西城, so its header goes with it.
    EXPECT_EQ(Ids(0), (std::vector<int>{0, 1}));
}

// The test agent's task questions read the accepted list, not the finished ones.
TEST_F(Quests, TheTestAgentAsksTheAcceptedList) {
    ScriptHost host;
    RegisterAtpFunctions(host);
    AtpGameHost agent(host, nullptr);
    Accept({{.id = 2}, {.id = 3}});
    Finish({{1, 9, 1}});
    const struct {
        const char* call;
        // Task 1 is finished but not accepted, so both its id and its name answer 0. Id 0 must
        // also answer 0 although header rows carry that id. A name matches on a part of the title:
        // 送 finds 送信.
        int answer;
    } cases[] = {{"HasOpenTaskByID(3)", 1},      {"HasOpenTaskByID(1)", 0}, {"HasOpenTaskByID(0)", 0},
                 {"HasOpenTaskByName('送')", 1}, {"HasOpenTaskByName('除狼')", 1}, {"HasOpenTaskByName('采药')", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(agent.RunScript((std::string("ret = ") + c.call).c_str()), c.answer) << c.call;
}

TEST_F(Quests, FinishedTasksGoToTheListOfTheirKind) {
    Finish({{5, 2, 3}, {1, 9, 1}, {3, 4, 2}, {9999, 1, 1}});
    // Ordered by stamp, not by arrival: task 3 has 4 and task 1 has 9. Task 9999 has no record and
    // is dropped, and task 5 goes to the other list because its kind is 2.
    EXPECT_EQ(Ids(1), (std::vector<int>{0, 3, 1}));
    EXPECT_EQ(Ids(2), (std::vector<int>{0, 5}));
    EXPECT_EQ(mgr->GetTask(2, 1)->completions, 3);
    EXPECT_EQ(mgr->GetTask(2, 1)->finishStamp, 2u);
    // Removal by kind: task 5 leaves list 2.
    Finish({{5, 0, 0}}, 3);
    // A finished list loses its header with its last task, unlike the accepted list, which keeps
    // one header when a message leaves it empty.
    EXPECT_EQ(Ids(2), (std::vector<int>{}));
    EXPECT_EQ(mgr->GetTaskDesc(1, 1), "除狼的说明");
    EXPECT_EQ(mgr->GetTaskDesc(1, 0), "");  // header
    EXPECT_EQ(mgr->GetTaskDesc(1, 9), "");
    // Choosing a character empties all three lists.
    Accept({{.id = 1}});
    hub.OnCharacterChosen();
    EXPECT_EQ(mgr->GetTaskCount(0) + mgr->GetTaskCount(1) + mgr->GetTaskCount(2), 0);
}

TEST_F(Quests, AcceptedFieldsAreRewrittenAndCountsClamped) {
    Accept({{.id = 1, .stamp = 3, .hints = {1, 2}, .completions = 0x0102}});
    const TaskEntry* e = mgr->GetTask(0, Index(1));
    EXPECT_EQ(e->completions, 258);
    EXPECT_EQ(e->hintCount, 2);
    // Goal counts 9 and -1, hint count 40: clamped and logged, nothing read past the entry.
    Accepted bad{.id = 1, .stamp = 4, .hints = std::vector<uint8_t>(32, 1), .hintCount = 40,
                 .monsters = {{2001, 1, 2}, {2001, 1, 2}, {2001, 1, 2}, {2001, 1, 2}, {2001, 1, 2}},
                 .items = {{1001, 0, 0}}, .monsterCount = 9, .itemCount = -1};
    Accept({bad}, 2);
    // Looked up again because the message rebuilds the list, so the earlier pointer cannot be
    // relied on.
    e = mgr->GetTask(0, Index(1));
    EXPECT_EQ(e->hintCount, 32);
    EXPECT_EQ(e->monsterGoalCount, 5);
    EXPECT_EQ(e->itemGoalCount, 0);
    // The bad counts do not cause the entry to be refused: its new stamp still arrives.
    EXPECT_EQ(e->acceptStamp, 4u);
    EXPECT_EQ(CountInLog("Task 1: monster goal count 9 out of 0..5"), 1);
    EXPECT_EQ(CountInLog("Task 1: item goal count -1 out of 0..5"), 1);
    EXPECT_EQ(CountInLog("Task 1: hint count 40 out of 0..32"), 1);
}

// ---- hints ---------------------------------------------------------------------

std::vector<uint8_t> Be32Steps(int id, int count) {
    // Tasks with generated hints use the step bytes as data: the first four hold a big-endian id,
    // so 1003 is 00 00 03 EB. The number of bytes tells the stage, with 8 for under way and 9 for
    // done. The count must be at least 4 for the id to fit.
    std::vector<uint8_t> s(static_cast<size_t>(count), 0);
    bytes::StoreBe32(s.data(), static_cast<uint32_t>(id));
    return s;
}

TEST_F(Quests, PlainHintsAndTheNullHint) {
    Accept({{.id = 1, .hints = {2, 7}}});
    const int i = Index(1);
    // The index selects a step byte, and the byte selects the record: index 0 holds step 2, whose
    // key is 1 << 16 | 2. The text gets a leading space.
    EXPECT_EQ(mgr->GetTaskHint(0, i, 0), " 把药交给村长");
    // Index 1 is within the list, but step 7 has no record. Index 2 below lies past the two steps.
    // Both show the same text and differ in the line they log.
    EXPECT_EQ(mgr->GetTaskHint(0, i, 1), "Null Hint");
    EXPECT_EQ(CountInLog("Can't find hint record: taskid=1, ihint=1"), 1);
    EXPECT_EQ(mgr->GetTaskHint(0, i, 2), "Null Hint");
    EXPECT_EQ(CountInLog("Wrong task and hint: taskid=1, ihint=2, nhint=2"), 1);
    // A row or list that does not exist gives an empty text, not "Null Hint".
    EXPECT_EQ(mgr->GetTaskHint(0, 99, 0), "");
    EXPECT_EQ(mgr->GetTaskHint(7, 0, 0), "");
}

// Tooltip 106: hint `index` of the task the tracker follows, through the
// tooltip writers; nothing while none is tracked, and a step the task lacks
// shows nothing without logging (a hover asks every frame).
TEST_F(Quests, TheHintTipFollowsTheTrackedTask) {
    Accept({{.id = 1, .hints = {2, 7}}, {.id = 350, .hints = Be32Steps(1003, 8)}});
    auto tip = [](int index) {
        // Starts out non-empty, so an empty result proves the source cleared the text instead of
        // leaving it untouched.
        std::string text = "x";
        EXPECT_TRUE(GetTooltipSources().GetTypeText(106, index, text));
        return text;
    };
    EXPECT_EQ(tip(0), "");
    Run("TaskActive(1)");
    EXPECT_EQ(tip(0), " 把药交给村长");
    EXPECT_EQ(tip(1), "Null Hint");
    EXPECT_EQ(tip(2), "");
    EXPECT_EQ(tip(-1), "");
    EXPECT_EQ(CountInLog("Wrong task and hint"), 0);
    // A generated hint (the family cycle's) shows as well.
    Run("TaskActive(350)");
    EXPECT_EQ(tip(0), "到青龙潭消灭12只龙鳞,为家族出一份力。");
    // A tracked task given up: nothing.
    Accept({{.id = 1, .hints = {2, 7}}});
    // The new list no longer holds task 350. Tracking is by id, so the tip finds no accepted task
    // and stays empty instead of showing task 1.
    EXPECT_EQ(tip(0), "");
}

TEST_F(Quests, FamilyCycleHintsByType) {
    const struct {
        int cycleId;
        const char* text;
    } cases[] = {
        {1000, ""},  // type 0
        {1001, "到青龙潭寻找洞察使者，转达家族祭司委托的事宜。"},
        {1002, "到青龙潭寻找洞察使者，转达家族祭司委托的事宜。"},
        {1003, "到青龙潭消灭12只龙鳞,为家族出一份力。"},
        {1004, "到青龙潭消灭青龙，收集12个龙鳞,为家族出一份力。"},
        {1005, "先到鲜花收购商领取花剪,再到青龙潭寻找青龙，收集12个龙鳞,为家族出一份力。"},
        {4242, ""},  // no record
    };
    for (const auto& c : cases) {
        Accept({{.id = 350, .hints = Be32Steps(c.cycleId, 8)}});
        EXPECT_EQ(mgr->GetTaskHint(0, Index(350), 0), c.text) << c.cycleId;
        // Eight step bytes still make just one hint, since the bytes are the cycle id and not
        // eight steps.
        EXPECT_EQ(mgr->GetTaskHint(0, Index(350), 1), "");
    }
    // One byte more with the same id: the stage alone switches the text to the closing one, and
    // seven bytes below give nothing.
    Accept({{.id = 350, .hints = Be32Steps(1003, 9)}});
    EXPECT_EQ(mgr->GetTaskHint(0, Index(350), 0), "已经完成家族祭司的委托，回去做个汇报吧。");
    Accept({{.id = 350, .hints = Be32Steps(1003, 7)}});
    EXPECT_EQ(mgr->GetTaskHint(0, Index(350), 0), "");
}

TEST_F(Quests, CycleTrunkHintsFromThePage) {
    Accept({{.id = 322, .hints = Be32Steps(71, 8)}});
    EXPECT_EQ(mgr->GetTaskHint(0, Index(322), 0), "到青龙潭去消灭青龙,收集12个龙鳞，完成楚乐天的嘱托，记住你只有15分钟。");
    Accept({{.id = 322, .hints = Be32Steps(70, 8)}});  // type 2
    EXPECT_EQ(mgr->GetTaskHint(0, Index(322), 0), "");
    Accept({{.id = 322, .hints = Be32Steps(72, 8)}});  // past the page's end
    EXPECT_EQ(mgr->GetTaskHint(0, Index(322), 0), "");
    Accept({{.id = 322, .hints = Be32Steps(71, 9)}});
    EXPECT_EQ(mgr->GetTaskHint(0, Index(322), 0), "已经收集完指定物品，回去交任务吧。");
}

std::vector<uint8_t> Places(int count, const std::vector<int>& ids, int hintCount = 16) {
    std::vector<uint8_t> s(static_cast<size_t>(hintCount), 0);
    bytes::StoreBe16(s.data(), static_cast<uint16_t>(count));
    // Both bytes of a place must fit: with 16 bytes the seventh place ends at byte 15 and an
    // eighth would start at 16, so seven is the most an open treasure task can carry.
    for (size_t i = 0; i < ids.size() && 2 + 2 * i + 1 < s.size(); ++i)
        bytes::StoreBe16(s.data() + 2 + 2 * i, static_cast<uint16_t>(ids[i]));
    return s;
}

TEST_F(Quests, TreasurePlacesAreJoinedAndCappedAtSeven) {
    const struct {
        int count;
        std::vector<int> ids;
        // An unknown place (99) uses up one of the counted places and is left out of the text, so
        // a count of 3 lists two names. If none is known, the opening words stay without their
        // colon.
        const char* text;
    } cases[] = {
        {0, {1, 2}, ""},
        {3, {1, 99, 2}, "你的宝箱地点为：桃林、竹林"},
        {7, {1, 2, 3, 4, 5, 6, 7}, "你的宝箱地点为：桃林、竹林、松林、枫林、柳林、梅林、杏林"},
        {15, {1, 2, 3, 4, 5, 6, 7}, "你的宝箱地点为：桃林、竹林、松林、枫林、柳林、梅林、杏林"},
        {2, {99, 98}, "你的宝箱地点为"},
    };
    for (const auto& c : cases) {
        // Place 8 lies after the seventh place: a count of 15 never reads it.
        std::vector<uint8_t> steps = Places(c.count, c.ids, 32);
        // Offset 16 is 2 + 2 * 7, the slot of an eighth place. It lies past the declared 16 steps
        // but inside the entry's 32 step bytes.
        bytes::StoreBe16(steps.data() + 16, 8);
        Accepted a{.id = 351, .hints = steps, .hintCount = 16};
        Accept({a});
        EXPECT_EQ(mgr->GetTaskHint(0, Index(351), 0), c.text) << c.count;
    }
    EXPECT_EQ(CountInLog("Task 351: 15 treasure places, 7 listed"), 1);
    // Seventeen steps is the stage where all chests are open, and the zeroed content plays no part
    // in the text.
    Accept({{.id = 351, .hints = std::vector<uint8_t>(17, 0)}});
    EXPECT_EQ(mgr->GetTaskHint(0, Index(351), 0), "宝箱已经完全打开，拿着你的元宝回去交任务吧。");
}

// ---- progress, notices, requirements -------------------------------------------------

TEST_F(Quests, ProgressTextInItsThreeForms) {
    Accept({{.id = 1,
             .monsters = {{2001, 3, 10}, {2001, 10, 10}},
             .items = {{1001, 4, 0}, {1001, 2, 5}, {1001, 5, 5}, {0, 0, 0}, {1001, 1, 1}}}});
    // The form follows from reached and needed: needed 0 shows the bare count, 2 of 5 shows both
    // numbers, and 5 of 5 shows the finished wording. The goal with id 0 ends the item list, which
    // is why the fifth item, 1 of 1, has no line.
    EXPECT_EQ(mgr->GetTaskProgressText(1),
              "/C09/F01任务追踪: /C00/F00\n"
              " 已获得木剑/C20" "4/C00个\n"
              " 已获得木剑/C20" "2/C00/5个\n"
              " 已获得指定物品木剑\n"
              " 已杀死灰狼/C20" "3/C00/10个\n"
              " 已杀死指定怪物灰狼\n"
              "\n");
    Accept({{.id = 2, .items = {{9876, 1, 2}}}}, 2);
    EXPECT_EQ(mgr->GetTaskProgressText(2), "/C09/F01任务追踪: /C00/F00\n 已获得不知名物品/C20" "1/C00/2个\n\n");
    Accept({{.id = 3}}, 2);
    // Without goals the heading is dropped as well, so the caller gets an empty text.
    EXPECT_EQ(mgr->GetTaskProgressText(3), "");
    EXPECT_EQ(mgr->GetTaskProgressText(8), "");  // not accepted
}

TEST_F(Quests, ProgressNoticeItemsBeforeMonsters) {
    Body b = Msg29(4, {{.id = 1, .monsters = {{2001, 3, 0}}, .items = {{1001, 2, 5}, {1001, 5, 5}}}}, 4);
    Send(29, b);
    EffectMgr* fx = EffectMgr::Instance();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->NoticeShown());
    // Items come first although the message carries the monsters first. The blank line at the end
    // follows the monster part and is not among the three lines counted below.
    EXPECT_EQ(fx->NoticeText(), "已获得木剑2/5个\n已获得指定物品木剑\n已杀死灰狼3个\n \n");
    EXPECT_EQ(fx->NoticeLines(), 3);
    EXPECT_GE(Index(1), 0);  // the entry was added too
    // Items only: no closing blank line.
    Send(29, Msg29(4, {{.id = 1, .items = {{1001, 0, 0}}}}, 4));
    // Needed 0 uses the bare count even when nothing has been reached yet.
    EXPECT_EQ(fx->NoticeText(), "已获得木剑0个\n");
    // More entries than the block holds are refused.
    Body many = Msg29(4, {}, 4);
    // Only the count byte lies here: the body still has its room for ten entries, so a reader
    // trusting 200 would run past the end.
    many.U8(1, 200);
    Send(29, many);
    EXPECT_EQ(CountInLog("Task progress: 200 entries, 10 taken"), 1);
    // The server's notice line: shown only with a line break.
    mgr->ShowTaskNotice("一\n二\n");
    EXPECT_EQ(fx->NoticeLines(), 2);
    mgr->ShowTaskNotice("no break");
    // The text without a line break was ignored, so the notice before it is still there.
    EXPECT_EQ(fx->NoticeText(), "一\n二\n");
}

TEST_F(Quests, RequirementColoursPerBound) {
    const uint8_t* eleven = mgr->FindTaskRecord(11);  // honour 60.., prerequisite 8
    // /C05 marks a bound the player misses and /C00 one that is met. Honour 50 is below 60 and
    // task 8 is not finished, so two values are marked. Numbers are padded to five characters.
    EXPECT_EQ(mgr->GetTaskRequirementText(eleven),
              "\n最低等级:/C00    1/C00 最高等级:/C00  100\n/C00最低名誉:/C05   60 /C00最高名誉:/C00 1000\n"
              "/C00前置任务:/C05一次 ");
    Finish({{8, 1, 1}});
    // Above the highest level of 100, so now that bound is marked, while finishing task 8 clears
    // the mark on its name.
    g_player.level = 101;
    EXPECT_EQ(mgr->GetTaskRequirementText(eleven),
              "\n最低等级:/C00    1/C00 最高等级:/C05  100\n/C00最低名誉:/C05   60 /C00最高名誉:/C00 1000\n"
              "/C00前置任务:/C00一次 ");
    EXPECT_NE(mgr->GetTaskRequirementText(mgr->FindTaskRecord(1)).find("前置任务:无"), std::string::npos);
    g_player.present = false;
    EXPECT_EQ(mgr->GetTaskRequirementText(eleven), "");
}

// ---- accept state, level, NPCs ----------------------------------------------------------

TEST_F(Quests, AcceptStatesAndLevelComparison) {
    Accept({{.id = 1}});
    Finish({{5, 1, 1}, {7, 1, 1}, {8, 1, 1}});
    // The answers: -2 not available, -1 finished and not to be taken again now, 0 accepted, 1 can
    // be accepted. Task 5 is finished but repeatable, so it gives 1. Task 6 gives 1 because 5 is
    // finished and 99 has no record.
    const struct {
        int id, state;
    } states[] = {{9999, -2}, {1, 0}, {5, 1}, {7, -1}, {8, -1}, {2, 1},  {6, 1},
                  {9, 1},     {10, -2}, {11, -2}, {22, 1}};
    for (const auto& c : states) EXPECT_EQ(mgr->GetTaskAcceptState(c.id), c.state) << c.id;
    // Tasks 9 and 10 swap answers: 9 asks for profession 2, while 10 asks for profession 0
    // together with base profession 3, which the next change to 4 breaks.
    g_player.profession = 0;
    EXPECT_EQ(mgr->GetTaskAcceptState(9), -2);
    EXPECT_EQ(mgr->GetTaskAcceptState(10), 1);
    g_player.baseProfession = 4;
    EXPECT_EQ(mgr->GetTaskAcceptState(10), -2);
    // Prerequisite 5 not finished any more.
    Finish({{5, 0, 0}}, 3);
    EXPECT_EQ(mgr->GetTaskAcceptState(6), -2);

    // At player level 20, a task one level below still compares as equal (0). Two below gives 1,
    // two above gives 2, and an unknown task or an absent player gives -1.
    const struct {
        int id, cmp;
    } levels[] = {{18, 1}, {19, 0}, {1, 0}, {22, 2}, {9999, -1}};
    for (const auto& c : levels) EXPECT_EQ(mgr->CompareTaskLevel(c.id), c.cmp) << c.id;
    g_player.present = false;
    EXPECT_EQ(mgr->CompareTaskLevel(1), -1);
    EXPECT_EQ(mgr->GetTaskAcceptState(2), -2);
}

TEST_F(Quests, RemoveTaskNpcDropsOnlyTheLowestTaskOfThatNpc) {
    mgr->SetTaskNpc(7, 50);
    mgr->SetTaskNpc(3, 50);
    mgr->SetTaskNpc(5, 60);
    mgr->SetTaskNpc(5, 61);  // replaced
    mgr->RemoveTaskNpc(50);
    // NPC 50 had tasks 3 and 7. One call removes the entry with the lower task id, so a second
    // call would be needed for task 7.
    EXPECT_EQ(mgr->TaskNpcs(), (std::map<int32_t, int32_t>{{5, 61}, {7, 50}}));
    EXPECT_EQ(mgr->FindTaskNpc(7), nullptr);  // no such actor in view
}

// ---- recommended tasks ------------------------------------------------------------------

std::vector<int> CommendIds(const GameTaskMgr& m) {
    std::vector<int> out;
    // The manager hands out the raw table record, whose first four bytes are the little-endian
    // task id.
    for (int i = 0; i < m.GetCommendCount(); ++i) out.push_back(bytes::LoadLeI32(m.GetCommendTask(i)));
    return out;
}

TEST_F(Quests, RecommendedFiveForwardFiveBackwardAndTheProfessionGate) {
    Accept({{.id = 306}});
    mgr->UpdateCommendTasks();
    // The first five come from the end of the table, starting below the player's level. The sixth
    // is the one task of 400 to 404 that goes with base profession 3, and 200 to 203 fill the
    // places left.
    EXPECT_EQ(CommendIds(*mgr), (std::vector<int>{308, 307, 304, 302, 301, 402, 200, 201, 202, 203}));
    g_player.baseProfession = 4;
    mgr->UpdateCommendTasks();
    EXPECT_EQ(CommendIds(*mgr), (std::vector<int>{308, 307, 304, 302, 301, 400, 200, 201, 202, 203}));
    g_player.baseProfession = 9;
    mgr->UpdateCommendTasks();
    // Base profession 9 has no task of its own, so the forward half takes 204 as well and the list
    // still reaches ten.
    EXPECT_EQ(CommendIds(*mgr), (std::vector<int>{308, 307, 304, 302, 301, 200, 201, 202, 203, 204}));
    EXPECT_EQ(mgr->GetCommendTask(10), nullptr);
    EXPECT_EQ(mgr->GetCommendTask(-1), nullptr);
    // Without a main player the list stays as it was.
    g_player.present = false;
    mgr->UpdateCommendTasks();
    EXPECT_EQ(mgr->GetCommendCount(), 10);
}

// ---- script functions -------------------------------------------------------------------

TEST_F(Quests, TaskGetInfoRowsSeparatorsAndRecommended) {
    Accept({{.id = 1, .hints = {1, 2}, .completions = 1}, {.id = 322, .hints = Be32Steps(71, 8), .completions = 23}});
    Finish({{5, 1, 23}});
    Run("UpdateCommendTask()");
    const int accepted = mgr->GetTaskCount(0);  // two tasks under two headers
    ASSERT_EQ(accepted, 4);
    // Script lists count from 1 where the manager counts from 0. List 1 covers the 4 accepted
    // rows, 2 separators and 10 recommended tasks, so 16; list 3 is the manager's list 2, a header
    // and task 5.
    EXPECT_EQ(Eval("TaskGetNumber(1)"), std::to_string(accepted + 10 + 2));
    EXPECT_EQ(Eval("TaskGetNumber(3)"), "2");
    EXPECT_EQ(Eval("TaskGetNumber(4)"), "0");
    const int one = Index(1), trunk = Index(322);
    // Recommended rows start at accepted + 2, so accepted + 8 is the seventh of them, task 200,
    // the one with a hint record. The prize check cuts at 31 bytes, not characters: a Chinese
    // character takes two, which ends the piece right after 最低.
    const struct {
        std::string expr, value;
    } cases[] = {
        {"TaskGetInfo(1," + std::to_string(one) + ").title", "采药"},
        {"TaskGetInfo(1," + std::to_string(one) + ").publisher", "/C09/F01发布人: /C00/F00村长"},
        {"TaskGetInfo(1," + std::to_string(one) + ").place", "/C09/F01发布地: /C00/F00东村"},
        {"TaskGetInfo(1," + std::to_string(one) + ").prize", "/C09/F01任务奖赏: /C00/F00经验100 \n"},
        {"TaskGetInfo(1," + std::to_string(one) + ").desc", ""},
        {"TaskGetInfo(1," + std::to_string(one) + ").finishcount", ""},
        {"TaskGetInfo(1," + std::to_string(one) + ").nhint", "2"},
        {"TaskGetInfo(1," + std::to_string(one) + ").hints[1]", " 把药交给村长"},
        {"TaskGetInfo(1," + std::to_string(trunk) + ").nhint", "1"},
        {"TaskGetInfo(1," + std::to_string(trunk) + ").hints[1]", "nil"},
        {"TaskGetInfo(1," + std::to_string(trunk) + ").finishcount", "/C09/F01正在进行: /C00/F00第2轮第3次"},
        {"TaskGetInfo(3,1).finishcount", "/C09/F01已完成: /C00/F002轮3次"},
        {"TaskGetInfo(3,1).desc", "轮回的说明"},
        {"TaskGetInfo(3,1).nhint", "nil"},
        {"TaskGetInfo(1,0)", "nil"},  // a header row
        {"TaskGetInfo(1," + std::to_string(accepted) + ")", "nil"},
        {"TaskGetInfo(1," + std::to_string(accepted + 1) + ")", "nil"},
        {"TaskGetInfo(1," + std::to_string(accepted + 2) + ").title", "推荐308"},
        {"TaskGetInfo(1," + std::to_string(accepted + 2) + ").nhint", "1"},
        {"TaskGetInfo(1," + std::to_string(accepted + 2) + ").hints[0]", ""},
        {"TaskGetInfo(1," + std::to_string(accepted + 8) + ").hints[0]", "推荐的第一步"},
        {"TaskGetInfo(1," + std::to_string(accepted + 8) + ").CountPerRound", "0"},
        {"string.sub(TaskGetInfo(1," + std::to_string(accepted + 8) + ").prize, 1, 31)",
         "/C09/F01任务条件: /C00/F00\n最低"},
        {"TaskGetInfo(1," + std::to_string(accepted + 12) + ")", "nil"},
        {"TaskGetInfo(1,-1)", "nil"},
        {"TaskGetInfo(2,5)", "nil"},
        {"TaskGetInfo(0,0)", "nil"},
        {"TaskGetHint(1," + std::to_string(one) + ",0)", " 去东村采药"},
        {"TaskGetHint(1,99,0)", ""},
        {"TaskFindByName(1,'药')", std::to_string(one)},
        {"TaskFindByName(1,'nothing')", "-1"},
        {"TaskFindByName(3,'轮')", "1"},
        {"TaskFindByName(9,'轮')", "-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;
    Run("TaskActive(322)");
    EXPECT_EQ(mgr->trackedTask(), 322);
}

TEST_F(Quests, FindByNameOnlyAtCharacterBoundaries) {
    // "采药" is B2 C9 D2 A9: "C9 D2" spans the two characters.
    Accept({{.id = 1}});
    // A plain byte search would find this at offset 1, made of the second half of one character
    // and the first half of the next.
    EXPECT_EQ(mgr->FindTaskByName(0, "\xC9\xD2"), -1);
    EXPECT_EQ(mgr->FindTaskByName(0, "\xD2\xA9"), Index(1));
}

TEST_F(Quests, TaskCancelSendsTheTaskUnlessSafeModeRefuses) {
    std::vector<std::vector<uint8_t>> sent;
    // Keeps the first three bytes of each request 29. The observer refers to the local list, so it
    // has to be taken out again before the test ends.
    SetRequestObserver([&](int id, const uint8_t* r) {
        if (id == 29) sent.push_back({r, r + 3});
    });
    Accept({{.id = 3}});
    Run("TaskCancel(" + std::to_string(Index(3)) + ")");
    Run("TaskCancel(0)");   // a header
    Run("TaskCancel(77)");  // outside
    ASSERT_EQ(sent.size(), 1u);
    // The script passes a row, but the request carries the task's id: 3 as a little-endian 16-bit
    // value after the first byte.
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{1, 3, 0}));
    data_->SetSafeMode(1);
    Run("TaskCancel(" + std::to_string(Index(3)) + ")");
    EXPECT_EQ(sent.size(), 1u);
    SetRequestObserver(nullptr);
}

TEST_F(Quests, ListRowsAndTheTrackedTaskThroughTheSeams) {
    auto rowText = [&](int kind, int index) -> std::string {
        ListRow row;
        if (!hub.GetListRow(kind, index, row)) return "<none>";
        return std::string(row.text[0]) + "|" + std::to_string(row.number[0]);
    };
    Send(29, Msg29(0, {}, 0));
    // The lone header of an empty list has no record to take a place from, so it shows this fixed
    // text instead of a place name.
    EXPECT_EQ(rowText(103, 0), "当前无进行中任务|0");
    EXPECT_EQ(rowText(104, 0), "当前无进行中任务|0");
    EXPECT_EQ(rowText(106, 0), "未完成推荐任务|0");
    EXPECT_EQ(rowText(103, 1), "<none>");
    Accept({{.id = 2}, {.id = 18}});
    EXPECT_EQ(rowText(103, 0), "西城任务|0");
    EXPECT_EQ(rowText(103, 1), "  送信 20级|2");
    EXPECT_EQ(rowText(103, 2), "北山任务|0");
    EXPECT_EQ(rowText(103, 3), "  低级 18级|18");
    EXPECT_EQ(rowText(103, 4), "<none>");
    EXPECT_EQ(rowText(103, -1), "<none>");
    mgr->UpdateCommendTasks();
    EXPECT_EQ(rowText(106, 0), "  推荐308 20级|308");
    EXPECT_EQ(rowText(106, 10), "<none>");
    // List 103 goes on past its tasks: two separator rows without a row,
    // then the recommended tasks.
    EXPECT_EQ(rowText(103, 4), "<none>");
    EXPECT_EQ(rowText(103, 5), "<none>");
    EXPECT_EQ(rowText(103, 6), "  推荐308 20级|308");
    EXPECT_EQ(rowText(104, 6), "<none>");
    // The tips of list 103: its tasks, then past them two separator rows
    // and the recommended tasks; the other lists stop at their tasks.
    auto tip = [&](int kind, int index) {
        std::string out;
        // The source answers for every kind and index tried here, even where it has no text, so an
        // empty text is what counts as no tip.
        EXPECT_TRUE(GetTooltipSources().GetTypeText(kind, index, out));
        return out.empty() ? "<none>" : out;
    };
    EXPECT_EQ(tip(103, 1), "  送信 20级");
    EXPECT_EQ(tip(103, 4), "未完成推荐任务");
    EXPECT_EQ(tip(103, 5), "未完成推荐任务");
    EXPECT_EQ(tip(103, 6), "  推荐308 20级");
    const int commended = mgr->GetCommendCount();
    ASSERT_GT(commended, 1);
    ListRow last;
    ASSERT_TRUE(hub.GetListRow(106, commended - 1, last));
    // Index 6 is four task rows plus two separators. The last recommended row must match list 106,
    // and the index after it must be empty.
    EXPECT_EQ(tip(103, 6 + commended - 1), last.text[0]);
    EXPECT_EQ(tip(103, 6 + commended), "<none>");
    EXPECT_EQ(tip(104, 0), "当前无进行中任务");
    EXPECT_EQ(tip(104, 1), "<none>");
    // The list offers a tooltip on its task rows and its recommended rows,
    // never on a place header or a separator.
    auto hasTooltip = [](int kind, int index) {
        UiItemQueryRecord r;
        r.ids = {kind, index, -1, -1};
        HookSlotState(r);
        return r.hasTooltip != 0;
    };
    struct Case {
        int kind, index;
        bool tooltip;
    } cases[] = {
        {103, 0, false}, {103, 1, true}, {103, 3, true}, {103, 4, false}, {103, 5, false},
        {103, 6, true},  {103, 5 + commended, true}, {103, 6 + commended, false}, {104, 6, false},
    };
    for (const Case& c : cases) EXPECT_EQ(hasTooltip(c.kind, c.index), c.tooltip) << c.kind << " " << c.index;
    EXPECT_EQ(mgr->trackedTask(), 0);
    Run("TaskActive(18)");
    EXPECT_EQ(mgr->trackedTask(), 18);
}

// The window hands TaskActive the id TaskGetInfo gives; the task tips then
// read that task's hints.
TEST_F(Quests, TaskGetInfoGivesTheIdTheWindowTracks) {
    Accept({{.id = 2}, {.id = 1, .hints = {1, 2}}});
    // Task 1 sits in row 3, behind the 西城 header, task 2 and the 东村 header. Row and id differ, so
    // handing the row to TaskActive by mistake would be noticed.
    const std::string one = std::to_string(Index(1));
    EXPECT_EQ(Eval("TaskGetInfo(1," + one + ").id"), "1");
    Run("TaskActive(TaskGetInfo(1," + one + ").id)");
    EXPECT_EQ(mgr->trackedTask(), 1);
    std::string hint;
    EXPECT_TRUE(GetTooltipSources().GetTypeText(106, 0, hint));
    EXPECT_EQ(hint, " 去东村采药");
}

}  // namespace quest_test
