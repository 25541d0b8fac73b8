#pragma once
// The arena list, the arena room and the battlefield on a game data over the
// demo folder (ov_arena.bin built from content/tables): the hub installed
// with recording item services and PK rules, every script name bound, the
// player "Hero" in the world, the UI events fired and the requests sent
// recorded whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/base/item_services.h"
#include "features/social/arena.h"
#include "features/social/battlefield.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/request_writer.h"
#include "tests/features/social/social_test_support.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "uires/ui_event_ids.h"

namespace arenatest {

using worldmsg::Body;

struct ArenaFired {
    int index;
    std::string args;
};
inline std::vector<ArenaFired> g_arenaFired;

struct ArenaReq {
    int id;
    std::vector<uint8_t> rec;
    int U8(int at) const { return rec[static_cast<size_t>(at)]; }
    int U16(int at) const { return bytes::LoadLe16(rec.data() + at); }
    int32_t I32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(rec.data() + at)); }
    std::string Text(int at) const { return reinterpret_cast<const char*>(rec.data() + at); }
};

// The quiz flag, the digit effects and the cooldown clearing as they are asked.
class RecordingItems : public ItemServices {
public:
    void ClearCoolDowns() override { ++cleared; }
    void SetQuestionActive(bool active) override { question.push_back(active); }
    void PlayQuizScreenEffect(int effectId) override { effects.push_back(effectId); }
    int cleared = 0;
    std::vector<bool> question;
    std::vector<int> effects;
};

// The PK rules: the mode in force and every change asked of them.
class RecordingPk : public WorldFeatures {
public:
    int GetPkMode() override { return mode; }
    void ChangePkMode(int m, bool forced) override {
        changes.push_back({m, forced});
        mode = m;
    }
    int mode = 1;
    std::vector<std::pair<int, bool>> changes;
};

// A room member record (38 bytes) at `at`.
inline void PutMember(Body& b, int at, int slot, const std::string& name, int level = 80, int profession = 7,
                      int gender = 1) {
    b.U16(at, slot).U16(at + 2, level).U8(at + 4, profession).U8(at + 5, gender).Text(at + 6, name);
}

// An arena entry (118 bytes) at `at`.
struct Entry {
    int arena;
    std::string name, host;
    int minLevel = 60, mapId = 118, athletes = 2, sortCount = 0, fighting = 1;
};
inline void PutEntry(Body& b, int at, const Entry& e) {
    b.U16(at, e.arena).U16(at + 4, e.athletes).U8(at + 10, e.fighting).U8(at + 11, 1).U16(at + 12, e.minLevel);
    b.U16(at + 14, 150).I32(at + 16, e.mapId).Text(at + 20, e.name).Text(at + 52, e.host).U16(at + 84, e.sortCount);
}

class ArenaTest : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        ResetServerMessageRegistry();
        list = new ArenaList();
        room = new ArenaRoom();
        battle = new Battlefield();
        hub.Add(std::unique_ptr<FeatureModule>(list));
        hub.Add(std::unique_ptr<FeatureModule>(room));
        hub.Add(std::unique_ptr<FeatureModule>(battle));
        hub.Install();
        hub.ClaimItemServices(items, "test items");
        hub.Claim(WorldGroup::Pk, pk, "test pk");
        hub.RegisterAll(*data_->scriptHost());
        g_arenaFired.clear();
        SetGameUiEventTap([](int index, const UiEventArgs& args) { g_arenaFired.push_back({index, args.ToScriptText()}); });
        SetRequestObserver([this](int id, const uint8_t* r) { reqs.push_back({id, std::vector<uint8_t>(r, r + 4200)}); });
        data_->OnEnterWorld("Hero");
        me->Attrib().SetValue(42, 75);
        me->SetProfession(7);
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        SetGameUiEventTap(nullptr);
        hub.Uninstall();
        ClearGameEventHooks();
        WorldMsgTest::TearDown();
        ResetServerMessageRegistry();
    }
    double Num(const std::string& expr) { return socialtest::ScriptNumber(*data_->scriptHost(), expr); }
    std::string Str(const std::string& expr) { return socialtest::ScriptText(*data_->scriptHost(), expr); }
    void Run(const std::string& code) { EXPECT_EQ(data_->scriptHost()->DoString(code.c_str()), 0) << code; }
    std::vector<ArenaReq> Reqs(int id) const {
        std::vector<ArenaReq> out;
        for (const ArenaReq& r : reqs)
            if (r.id == id) out.push_back(r);
        return out;
    }
    std::vector<std::string> Fired(int index) const {
        std::vector<std::string> out;
        for (const ArenaFired& f : g_arenaFired)
            if (f.index == index) out.push_back(f.args);
        return out;
    }
    std::vector<std::string> SystemLines() const {
        std::vector<std::string> out;
        for (const ArenaFired& f : g_arenaFired)
            if (f.index == kUiOnArenaChatLine) out.push_back(f.args);
        return out;
    }
    void Clear() {
        reqs.clear();
        g_arenaFired.clear();
    }
    // Message 64 with these rooms.
    void ListOf(const std::vector<Entry>& entries, int announced = -1) {
        Body b(4 + 118 * static_cast<int>(entries.size()));
        b.U16(2, announced < 0 ? static_cast<int>(entries.size()) : announced);
        for (size_t i = 0; i < entries.size(); ++i) PutEntry(b, 4 + 118 * static_cast<int>(i), entries[i]);
        Send(64, b);
    }
    std::vector<std::string> ListNames() const {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->At(i)->name);
        return out;
    }
    // Message 65: room `arena` hosted by `host` with these members (slot, name).
    void RoomOf(int arena, const std::string& host, const std::vector<std::pair<int, std::string>>& members,
                int direct = 0, int mapId = 118) {
        Body b(507);
        PutEntry(b, 6, {arena, "擂台", host, 60, mapId});
        b.U16(124, static_cast<int>(members.size()));
        for (size_t i = 0; i < members.size() && i < 10; ++i)
            PutMember(b, 126 + 38 * static_cast<int>(i), members[i].first, members[i].second);
        b.U8(506, direct);
        Send(65, b);
    }
    // Room 9 with Hero in `mySlot` and others in 5 and 7; its page is shown.
    void InRoom(int mySlot = 0, const std::string& host = "Hero") {
        events.queries[ArenaRoom::kQueryRoomShown] = 1;
        std::vector<std::pair<int, std::string>> m = {{mySlot, "Hero"}};
        if (mySlot != 5) m.push_back({5, "Cap"});
        if (mySlot != 7) m.push_back({7, "Bob"});
        RoomOf(9, host, m);
    }

    FeatureModules hub;
    ArenaList* list = nullptr;
    ArenaRoom* room = nullptr;
    Battlefield* battle = nullptr;
    RecordingItems items;
    RecordingPk pk;
    std::vector<ArenaReq> reqs;
};

}  // namespace arenatest
