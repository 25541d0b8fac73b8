/*
 * Builds a CMainPlayer that a test can drive frame by frame against fake services. SetUp puts the
 * clock, the request and event sinks, the tables, the skill manager, the input and the walk grid
 * in place before it creates the player, and TearDown takes them away before the base fixture's
 * own teardown. In between, a test teaches skills, places monsters, gives the player orders and
 * advances frames, then reads the recorded request and chat lines.
 */
#pragma once
// A main-player case: the actor case's tables and fakes, the demo state-action
// table, a 1024 x 768 walk grid of 16-pixel cells (with a wall column a case
// may raise), an input manager fed by hand, one platform clock for the
// actors and the tasks, and requests recorded as readable lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/res_table.h"
#include "gfx/map/map_companion.h"
#include "gfx/path/path_finder.h"
#include "platform/clock.h"
#include "tests/world/support/actor_fixture.h"
#include "world/client_info.h"
#include "world/input_mgr.h"
#include "world/player/main_player.h"
#include "world/player/state_actions.h"
#include "world/skill/skill_mgr.h"

namespace playertest {

// Every request the main player sends, as "name arg arg ...".
class PlayerRequests : public worldtest::RecordingRequests {
public:
    void CmdMove(int32_t walkNumber, const MovePath* path, bool pet) override {
        // The base version still runs, because this override would otherwise hide its recording.
        // The pet flag is not part of the line, so a pet's move reads like the player's.
        RecordingRequests::CmdMove(walkNumber, path, pet);
        Line("Move %d %d", walkNumber, path ? static_cast<int>(path->points.size()) : 0);
    }
    void CmdTurn(int32_t n) override { Line("Turn %d", n); }
    void CmdCastBegin(int32_t t, int32_t x, int32_t y, int32_t skill, int32_t seq) override {
        Line("CastBegin %d %d %d %d %d", t, x, y, skill, seq);
    }
    void CmdCastCancel() override { Line("CastCancel"); }
    void CmdAttack(int32_t t, int32_t x, int32_t y, int32_t skill, int32_t seq, int32_t flag) override {
        Line("Attack %d %d %d %d %d %d", t, x, y, skill, seq, flag);
    }
    void CmdSkillAtPos(int32_t t, int32_t x, int32_t y, int32_t seq, int32_t skill) override {
        Line("SkillAtPos %d %d %d %d %d", t, x, y, seq, skill);
    }
    void CmdDialog(int32_t npc, const char* text) override { Line("Dialog %d %s", npc, text); }
    void ShowLocalNpcDialog(int32_t npc, const char*, const char* const*, int count) override {
        Line("LocalDialog %d %d", npc, count);
    }
    void CmdPlayerInteract(int32_t id) override { Line("PlayerInteract %d", id); }
    void CmdItemPickUp(int32_t id) override { Line("PickUp %d", id); }
    void CmdItemUse(int32_t c, int32_t s, int32_t t) override { Line("ItemUse %d %d %d", c, s, t); }
    void CmdDoAction(int32_t a) override { Line("DoAction %d", a); }
    void CmdSaveGameVars(int32_t half, const uint8_t*) override { Line("SaveGameVars %d", half); }
    void CmdEndWork() override { Line("EndWork"); }
    void CmdRideMount(int32_t skill, bool changed) override { Line("RideMount %d %d", skill, changed ? 1 : 0); }

    // The lines with the tick each was sent at ("@tick line").
    std::vector<std::string> lines;
    // Line appends to both vectors, so index i names the same request in each until a test clears
    // one of them alone.
    std::vector<std::string> timed;

private:
    // Formats into 160 bytes; snprintf cuts a longer request, such as a long dialog text, instead
    // of running past the buffer. A turn sent at tick 100029 is stored as "Turn 3" in lines and
    // "@100029 Turn 3" in timed.
    template <class... A>
    void Line(const char* format, A... args) {
        char text[160];
        std::snprintf(text, sizeof text, format, args...);
        lines.push_back(text);
        timed.push_back("@" + std::to_string(platform::NowMs()) + " " + text);
    }
};

// The game events and UI events of the world fixture, plus the chat lines.
class PlayerEvents : public worldtest::RecordingEvents {
public:
    // A null text is stored as an empty string, since a std::string must not be built from a null
    // pointer.
    void AddChatLine(int, int, const char* text, const char*, const char*) override { chat.push_back(text ? text : ""); }
    // Compares whole lines, so "mblocked" does not count as "blocked".
    bool Said(const std::string& text) const {
        for (const std::string& c : chat)
            if (c == text) return true;
        return false;
    }
    std::vector<std::string> chat;
};

class FakeInput : public InputHost {
public:
    // Reports no cursor position, which keeps the tests independent of the machine's real mouse.
    bool GetCursorClientPos(int&, int&) override { return false; }
};

class PlayerTest : public worldtest::ActorTest {
protected:
    static constexpr int kCell = 16, kColumns = 64, kRows = 48;
    // Column 40 spans x 640 to 655, to the right of the player's start at x 100.
    static constexpr int kWallColumn = 40;

    void SetUp() override {
        ActorTest::SetUp();
        // A failed ASSERT returns just from the function it stands in, so SetUp has to check for
        // it after a helper that may have failed.
        if (HasFatalFailure()) return;
        UseGameFiles({"resbin/ov_action.bin", "resbin/ov_skilldesc.bin", "resbin/ov_skillshow.bin"});
        if (HasFatalFailure()) return;
        platform::SetClock(&clock);
        clock.AdvanceMs(100000);
        ctx.clock = [] { return platform::NowMs(); };
        SetWorldRequests(&calls);
        SetGameEventSink(&ui);
        // The refusal texts differ from one another, so Said("cooling") can come from
        // skillinterval alone. The file must exist before LoadCLInfo reads it.
        Put("res/clientinfo.txt",
            "error = { atkblock = \"blocked\", matkblock = \"mblocked\", cantpick = \"not yours\", "
            "atkdead = \"dead\", skillondead = \"sdead\", skillinterval = \"cooling\", "
            "overweight = \"heavy\", cantskill = \"cannot\" }\nvalue = { }\n");
        ASSERT_TRUE(LoadCLInfo("res/clientinfo.txt")) << Log();
        actionsRes = std::make_unique<CResTable>("ov_action.bin");
        actions = std::make_unique<StateActionTable>(actionsRes.get());
        ASSERT_TRUE(actions->IsLoaded());
        CMainPlayer::SetStateActions(actions.get());
        skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
        input = std::make_unique<InputMgr>(&inputHost);
        BuildGrid(false);
        me = new CMainPlayer(-1, templates->GetActorTemplate(141));
        mgr->AddActor(me);
        // Gives up the reference held since new; the actor manager's reference keeps the player
        // alive. From here me is a borrowed pointer, which TearDown nulls and does not delete.
        me->Release();
        ctx.mainPlayer = me;
        me->SetName("小明");
        me->SetPosition(100, 100);
        me->Attrib().SetValue(28, 200);  // 200 pixels a second
        me->Attrib().SetValue(48, 60);   // attack range
        me->Attrib().SetValue(40, 100000);  // load limit: never overweight
    }
    // The globals outlive the fixture, while calls, clock and actions die with it, so the pointers
    // to them are cleared here. The context's player and path finder are cleared before ActorTest
    // tears down the actors.
    void TearDown() override {
        ctx.mainPlayer = nullptr;
        ctx.pathFinder = nullptr;
        me = nullptr;
        input.reset();
        skills.reset();
        CMainPlayer::SetStateActions(nullptr);
        FreeCLInfo();
        SetWorldRequests(nullptr);
        platform::SetClock(nullptr);
        ActorTest::TearDown();
    }
    // Rebuilds the whole mask, so a test can call it again with true to raise the wall after
    // SetUp. Cells are stored row by row: row 1, column 40 is index 64 + 40 = 104.
    void BuildGrid(bool wall) {
        MapMask mask;
        mask.columns = kColumns;
        mask.rows = kRows;
        mask.cellWidth = mask.cellHeight = kCell;
        mask.pixelWidth = kColumns * kCell;
        mask.pixelHeight = kRows * kCell;
        mask.cells.assign(size_t(kColumns) * kRows, 0);
        // Blocks rows 0 to 43 and leaves rows 44 to 47 open, so a path to the other side has to go
        // round through y 704 to 767.
        if (wall)
            for (int r = 0; r < kRows - 4; ++r) mask.cells[size_t(r) * kColumns + kWallColumn] = 0x81;
        ASSERT_TRUE(grid.Init(mask));
        ctx.pathFinder = &grid;
    }
    // One frame of 29 ms: the clock moves, then every actor updates.
    void Frame(int ms = 29) {
        // The clock and Update get the same number of milliseconds, so ticks and elapsed time
        // agree. At 200 pixels a second, 29 ms is worth 5.8 pixels.
        clock.AdvanceMs(static_cast<uint32_t>(ms));
        mgr->Update(ms);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A skill the server listed for the player.
    void LearnSkill(int id, int kind, int castTime, int hitTime, int cooldown100, int range, int areaShape = 0) {
        // The values are narrowed to the entry's field widths, so an id above 65535 would wrap.
        // cooldown100 counts units of 100 ms: 25 means 2500 ms.
        SkillEntry e;
        e.id = static_cast<uint16_t>(id);
        e.level = 1;
        e.castTime = static_cast<int16_t>(castTime);
        e.hitTime = static_cast<int16_t>(hitTime);
        e.cooldown = static_cast<int16_t>(cooldown100);
        e.range = static_cast<int16_t>(range);
        e.kind = static_cast<int8_t>(kind);
        e.areaShape = static_cast<int8_t>(areaShape);
        e.targetLow = 0x04;
        skills->ApplySkillEntry(e, false);
    }
    Actor* Monster(int32_t id, int x, int y) {
        Actor* a = mgr->CreateActor(id, kActorMonster, 2001, 0, 0);
        a->SetPosition(x, y);
        return a;
    }

    platform::ManualClock clock;
    PlayerRequests calls;
    PlayerEvents ui;
    FakeInput inputHost;
    // Holds a pointer to inputHost, which is declared earlier and therefore outlives it.
    std::unique_ptr<InputMgr> input;
    // Declared before actions, which is built on a pointer to it: members are destroyed in reverse
    // order, so the user goes before the table it reads.
    std::unique_ptr<CResTable> actionsRes;
    std::unique_ptr<StateActionTable> actions;
    std::unique_ptr<CSkillMgr> skills;
    PathFinder grid;
    CMainPlayer* me = nullptr;
};

}  // namespace playertest
