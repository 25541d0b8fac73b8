/*
 * Plain structs describe a family, its members and list pages; the builders turn them into message
 * bodies, which FamilyTest sends as message 45 to the manager installed in its hub. Results are
 * read back through the manager, through script expressions, or from the vectors of sent requests
 * and shown emblems. The observer, emblem sink and clocks are lambdas over the fixture's own
 * fields, so a test moves time by assigning tick or calendar, and SetUp and TearDown must install
 * and remove them in order.
 */
#pragma once
// The family manager on a game data over the demo folder (its four family
// tables built from content/tables): the hub installed, the family script
// names bound, the player "Hero" in the world, the requests that leave and
// the emblem pictures shown recorded, and bodies of message 45 built at the
// offsets the server writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/include/image.h"
#include "features/base/feature_modules.h"
#include "features/social/family_mgr.h"
#include "gameapi/game_event_dispatch.h"
#include "net/requests/request_writer.h"
#include "tests/features/social/social_test_support.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"

namespace family {

using worldmsg::Body;

// A request as it looked when it left, with byte 0 as its sub number. The readers check no bounds,
// and Text reads up to a zero byte.
struct Sent {
    int id;
    std::vector<uint8_t> rec;
    const uint8_t* live;  // the request buffer itself, read after the send
    int sub() const { return rec[0]; }
    int32_t I32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(rec.data() + at)); }
    int U8(int at) const { return rec[static_cast<size_t>(at)]; }
    std::string Text(int at) const { return reinterpret_cast<const char*>(rec.data() + at); }
};

// Tests fill this by position, so the field order matters: {"Cid", 10, 3, true, 99} means position
// 10, level 3, online, contribution 99.
struct Member {
    std::string name;
    int position = 10;
    int level = 1;
    bool online = false;
    int32_t contribution = 0;
    int profession = 1;
    std::string posName = "成员";
    int32_t id = 0;
    int charLevel = 0;  // the 16-bit value at 33
};

// One member record, laid out at a stride of 70 bytes; bytes 62 to 69 are not written. The mask
// lets a level of -1 travel as 0xFF.
inline void PutMember(Body& b, int at, const Member& m) {
    b.Text(at, m.name).U8(at + 32, m.profession).U16(at + 33, m.charLevel).I32(at + 35, m.contribution).U8(at + 39, m.level & 0xFF);
    b.U8(at + 40, m.position).Text(at + 41, m.posName).I32(at + 57, m.id).U8(at + 61, m.online ? 1 : 0);
}

inline void PutLink(Body& b, int at, const std::string& name, int32_t time, int32_t id) {
    b.Text(at, name).I32(at + 16, time).I32(at + 20, id);
}

struct Position {
    int id;
    std::string name;
    int level;
};

struct MyFamily {
    std::string name = "青龙";
    std::string leader = "Hero";
    std::vector<Member> members;
    std::vector<std::pair<std::string, int32_t>> allies, hostiles;  // name, id (time = id * 10)
    std::vector<Position> positions;
    int exState = 0;
    std::string successor;
    int emblemLength = 8;
    int emblemNumber = 0;
    int level = 3;
};

// Message 45 sub 0 as the server sends it (the whole 28,144 bytes).
inline Body Sub0(const MyFamily& f, int status = 0) {
    // The blocks sit back to back: 4567 + 70 * 300 = 25567 for the ally count, 25571 + 24 * 50 =
    // 26771 for the hostile count, 26775 + 24 * 50 = 27975 for the position count.
    Body b(27976 + 14 * 12);
    b.U8(0, 0).I32(1, status);
    const int i = 5;
    b.Text(i, f.name).I32(i + 20, 1000).I32(i + 24, 77).I32(i + 28, 500).U8(i + 32, f.level).I32(i + 33, 4);
    b.Text(i + 39, f.leader).Text(i + 76, "家族宣言");
    b.U16(i + 336, f.emblemLength);
    // A stock emblem is 8 bytes: the word 0x10000, then its number.
    if (f.emblemLength > 0) b.I32(i + 338, 0x10000).I32(i + 342, f.emblemNumber);
    b.U8(i + 4439, 1).I32(i + 4440, 3000000).I32(i + 4510, 2500000).I32(i + 4518, 88);
    b.U16(i + 4522, f.exState).Text(i + 4524, f.successor);
    // The count goes out as given even when it exceeds the 300 records written, and the position
    // count below does the same with its 12.
    b.U16(4565, static_cast<int>(f.members.size()));
    for (size_t k = 0; k < f.members.size() && k < 300; ++k) PutMember(b, 4567 + 70 * static_cast<int>(k), f.members[k]);
    b.I32(25567, static_cast<int32_t>(f.allies.size()));
    for (size_t k = 0; k < f.allies.size(); ++k)
        PutLink(b, 25571 + 24 * static_cast<int>(k), f.allies[k].first, f.allies[k].second * 10, f.allies[k].second);
    b.I32(26771, static_cast<int32_t>(f.hostiles.size()));
    for (size_t k = 0; k < f.hostiles.size(); ++k)
        PutLink(b, 26775 + 24 * static_cast<int>(k), f.hostiles[k].first, f.hostiles[k].second * 10, f.hostiles[k].second);
    b.U8(27975, static_cast<int>(f.positions.size()));
    for (size_t k = 0; k < f.positions.size() && k < 12; ++k) {
        const int at = 27976 + 14 * static_cast<int>(k);
        b.U8(at, f.positions[k].id).Text(at + 1, f.positions[k].name).U8(at + 13, f.positions[k].level);
    }
    return b;
}

struct ListFamily {
    std::string name;
    int level = 1;
    int members = 1;
    int32_t prestige = 0, time = 0, id = 0;
};

inline void PutListEntry(Body& b, int at, const ListFamily& e) {
    b.Text(at, e.name).I32(at + 16, e.time).I32(at + 20, e.id).I32(at + 24, e.prestige).U8(at + 28, e.level);
    b.U16(at + 33, e.members);
}

// Sub 10: one page of the family list.
inline Body Page(int total, const std::vector<ListFamily>& entries, int announced = -1) {
    // A 7-byte header and 92 bytes per entry. A negative announced value means the true entry
    // count; another value makes the header disagree with the bytes that follow.
    Body b(7 + 92 * static_cast<int>(entries.size()));
    b.U8(0, 10).U16(1, total).U16(5, announced < 0 ? static_cast<int>(entries.size()) : announced);
    for (size_t k = 0; k < entries.size(); ++k) PutListEntry(b, 7 + 92 * static_cast<int>(k), entries[k]);
    return b;
}

class FamilyTest : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        ResetServerMessageRegistry();
        fam = new FamilyMgr();
        // The hub owns the manager from here; fam is only a borrowed pointer, used while the hub
        // holds it.
        hub.Add(std::unique_ptr<FeatureModule>(fam));
        hub.Install();
        hub.RegisterAll(*data_->scriptHost());
        fam->SetEmblemSink([this](const Image* image) {
            shown.push_back(image ? std::to_string(image->width) + "x" + std::to_string(image->height) : "null");
        });
        fam->SetTickClock([this] { return tick; });
        fam->SetCalendarClock([this] { return calendar; });
        // 400 bytes are copied whatever the request's length, so rec survives the sender wiping
        // its buffer while r still shows the buffer's present state.
        SetRequestObserver([this](int id, const uint8_t* r) { sent.push_back({id, std::vector<uint8_t>(r, r + 400), r}); });
        data_->OnEnterWorld("Hero");
    }
    void TearDown() override {
        // The observer captures this fixture, so it is removed before anything else is torn down.
        // The actors leave the manager by id while players still holds references to them.
        SetRequestObserver(nullptr);
        for (auto& p : players) data_->actorMgr()->DeleteActor(p->GetId());
        players.clear();
        hub.Uninstall();
        ClearGameEventHooks();
        WorldMsgTest::TearDown();
        ResetServerMessageRegistry();
    }
    void Msg(const Body& b) { Send(45, b); }
    double Num(const std::string& expr) { return socialtest::ScriptNumber(*data_->scriptHost(), expr); }
    std::string Str(const std::string& expr) { return socialtest::ScriptText(*data_->scriptHost(), expr); }
    void Run(const std::string& code) { EXPECT_EQ(data_->scriptHost()->DoString(code.c_str()), 0) << code; }
    PlayerActor* AddPlayer(int32_t id, const std::string& name, const std::string& clan, int position = 0) {
        // Adopt takes over the new object's first reference, and the copy in players keeps the
        // returned raw pointer valid until TearDown.
        auto p = RefPtr<PlayerActor>::Adopt(new PlayerActor(id, nullptr));
        p->SetName(name.c_str());
        p->SetClanName(clan.c_str());
        p->SetFamilyIds(60, 6, position);
        data_->actorMgr()->AddActor(p.get());
        players.push_back(p);
        return p.get();
    }
    std::vector<std::string> MemberNames() const {
        std::vector<std::string> out;
        for (const FamilyMember& m : fam->members()) out.push_back(m.name);
        return out;
    }
    std::vector<std::string> ListNames() const {
        std::vector<std::string> out;
        for (int i = 0; i < fam->GetFamilyCount(); ++i) out.push_back(fam->GetFamilyAt(i)->name());
        return out;
    }
    // A family of three with an ally, a hostile and the stock emblem.
    MyFamily Three() const {
        // Levels 1, 2 and 4 already stand in ascending order, so sorting by level keeps Hero, Ann,
        // Bob at indices 0, 1 and 2.
        MyFamily f;
        f.members = {{"Hero", 1, 1, true, 50, 1, "族长", 1}, {"Ann", 2, 2, true, 30, 2, "长老", 2}, {"Bob", 10, 4, false, 10, 3, "成员", 3}};
        f.allies = {{"白虎", 5}};
        f.hostiles = {{"玄武", 6}};
        return f;
    }
    std::vector<Sent> Subs(int sub) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.id == 45 && s.sub() == sub) out.push_back(s);
        return out;
    }

    FeatureModules hub;
    FamilyMgr* fam = nullptr;
    std::vector<Sent> sent;
    std::vector<std::string> shown;
    std::vector<RefPtr<PlayerActor>> players;
    uint32_t tick = 0;
    int64_t calendar = 100000;
};

}  // namespace family
