#pragma once
// The arena list, the arena room and the battlefield on the feature-message
// fixture over the demo folder (ov_arena.bin built from content/tables): the
// hub installed with recording item services and PK rules, every script name
// bound, the player "Hero" in the world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/base/item_services.h"
#include "features/social/arena.h"
#include "features/social/battlefield.h"
#include "gameapi/game_event_dispatch.h"
#include "tests/features/feature_msg_fixture.h"
#include "tests/features/social/social_test_support.h"
#include "uires/ui_event_ids.h"

namespace arenatest {

using worldmsg::Body;

using ArenaReq = featuretest::Sent;
// The text a request holds at `at`.
inline std::string TextAt(const ArenaReq& r, int at) { return reinterpret_cast<const char*>(r.rec.data() + at); }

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

class ArenaTest : public featuretest::FeatureMsgTest {
protected:
    void SetUp() override {
        FeatureMsgTest::SetUp();
        ResetServerMessageRegistry();
        list_ = std::make_unique<ArenaList>();
        room_ = std::make_unique<ArenaRoom>();
        battle_ = std::make_unique<Battlefield>();
        list = list_.get();
        room = room_.get();
        battle = battle_.get();
        ASSERT_NO_FATAL_FAILURE(InstallModules({list, room, battle}));
        hub.ClaimItemServices(items, "test items");
        hub.Claim(WorldGroup::Pk, pk, "test pk");
        data_->OnEnterWorld("Hero");
        me->Attrib().SetValue(42, 75);
        me->SetProfession(7);
    }
    void TearDown() override {
        FeatureMsgTest::TearDown();
        ClearGameEventHooks();
        battle_.reset();
        room_.reset();
        list_.reset();
        ResetServerMessageRegistry();
    }
    double Num(const std::string& expr) { return socialtest::ScriptNumber(*data_->scriptHost(), expr); }
    std::string Str(const std::string& expr) { return socialtest::ScriptText(*data_->scriptHost(), expr); }
    void Run(const std::string& code) { EXPECT_EQ(data_->scriptHost()->DoString(code.c_str()), 0) << code; }
    std::vector<ArenaReq> Reqs(int id) const { return SentOf(id); }
    std::vector<std::string> Fired(int index) const { return Ui(index); }
    std::vector<std::string> SystemLines() const { return Ui(kUiOnArenaChatLine); }
    void Clear() {
        sent.clear();
        events.uiEvents.clear();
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

    ArenaList* list = nullptr;
    ArenaRoom* room = nullptr;
    Battlefield* battle = nullptr;
    RecordingItems items;
    RecordingPk pk;

private:
    std::unique_ptr<ArenaList> list_;
    std::unique_ptr<ArenaRoom> room_;
    std::unique_ptr<Battlefield> battle_;
};

}  // namespace arenatest
