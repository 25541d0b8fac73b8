#pragma once
// An actor case for the questions and costume rules: a main player, actors
// placed by hand with picking boxes of a known size, and fakes that answer
// the PK and wardrobe questions and record chat lines and the suit button.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/world/support/actor_fixture.h"

namespace querytest {

class QueryFeatures : public worldtest::FakeFeatures {
public:
    bool CanAttackPlayer(int actorId) override {
        for (int id : enemies)
            if (id == actorId) return true;
        return false;
    }
    int GetPropertyBarA(int slot, int) override { return slot >= 0 && slot < 5 ? wardrobe[slot] : -1; }

    std::vector<int> enemies;
    int wardrobe[5] = {-1, -1, -1, -1, -1};
};

class QueryEvents : public worldtest::RecordingEvents {
public:
    void AddChatLine(int, int, const char* text, const char*, const char*) override { lines.push_back(text ? text : ""); }
    void ShowSuitChangeButton(bool shown) override { buttons.push_back(shown); }
    std::vector<std::string> lines;
    std::vector<bool> buttons;
};

// An actor of kind T picked inside a 40 x 80 box standing on its feet, at
// the squared distance from the box's centre.
template <typename T>
class Boxed : public T {
public:
    template <typename... A>
    explicit Boxed(A&&... args) : T(std::forward<A>(args)...) {}
    bool HitTest(int px, int py) override {
        return px > this->X() - 20 && px < this->X() + 20 && py > this->Y() - 80 && py < this->Y();
    }
    int64_t DistanceSqTo(int px, int py) override {
        const int64_t dx = px - this->X(), dy = py - (this->Y() - 40);
        return dx * dx + dy * dy;
    }
};

class QueryTest : public worldtest::ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        if (HasFatalFailure()) return;
        SetGameEventSink(&ui);
        SetWorldFeatures(&query);
        me = MakeMainPlayer(1);
        me->SetPosition(500, 500);
        me->SetName("我");
    }
    void TearDown() override {
        ctx.mainPlayer = nullptr;
        ActorTest::TearDown();
    }
    // Lists the actor in the manager, which keeps the only reference.
    template <typename T>
    T* Add(T* actor, int x, int y, const char* name = "") {
        actor->SetPosition(x, y);
        actor->SetName(name);
        mgr->AddActor(actor);
        actor->Release();
        return actor;
    }
    CActorTemplate* Template(int id) { return templates->GetActorTemplate(id); }
    MonsterActor* Monster(int id, int x, int y) { return Add(new Boxed<MonsterActor>(id, Template(7)), x, y); }
    NpcActor* Npc(int id, int x, int y) { return Add(new Boxed<NpcActor>(id, Template(12)), x, y); }
    PlayerActor* Player(int id, int x, int y, const char* name) {
        return Add(new Boxed<PlayerActor>(id, Template(141)), x, y, name);
    }
    static std::vector<int32_t> Ids(const std::vector<Actor*>& actors) {
        std::vector<int32_t> ids;
        for (const Actor* a : actors) ids.push_back(a->GetId());
        return ids;
    }

    QueryEvents ui;
    QueryFeatures query;
    worldtest::TestMainPlayer* me = nullptr;
};

}  // namespace querytest
