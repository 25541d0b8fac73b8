#pragma once
// The land war, the family activities and the holy-war vote beside the
// family manager: the three modules on the family fixture's hub with their
// script names bound, a PK zone the case sets, the UI events they fire and
// the requests that leave recorded whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "features/social/fm_activity.h"
#include "features/social/land_war.h"
#include "features/social/war_vote.h"
#include "gameapi/ui_event_fire.h"
#include "tests/features/social/family_fixture.h"
#include "uires/ui_event_ids.h"

namespace famwar {

using worldmsg::Body;

struct Fired {
    int index;
    std::string args;
};
inline std::vector<Fired> g_warFired;

// The PK rules' zone type, which the land war reads.
class Zone : public WorldFeatures {
public:
    int GetPkZoneType() override { return type; }
    int type = 0;
};

struct Req {
    int id;
    std::vector<uint8_t> rec;
    int sub() const { return rec[0]; }
    int32_t I32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(rec.data() + at)); }
    int U16(int at) const { return bytes::LoadLe16(rec.data() + at); }
    int U8(int at) const { return rec[static_cast<size_t>(at)]; }
    std::string Text(int at) const { return reinterpret_cast<const char*>(rec.data() + at); }
};

class FamilyWarTest : public family::FamilyTest {
protected:
    void SetUp() override {
        FamilyTest::SetUp();
        war = std::make_unique<FmLandWar>();
        activity = std::make_unique<FmActivity>();
        vote = std::make_unique<WarVote>();
        for (FeatureModule* m : {static_cast<FeatureModule*>(war.get()), static_cast<FeatureModule*>(activity.get()),
                                 static_cast<FeatureModule*>(vote.get())}) {
            hub.Add(*m);
            m->Register(*data_->scriptHost());
        }
        hub.Claim(WorldGroup::Pk, zone, "test zone");
        g_warFired.clear();
        SetGameUiEventTap([](int index, const UiEventArgs& args) { g_warFired.push_back({index, args.ToScriptText()}); });
        SetRequestObserver([this](int id, const uint8_t* r) { reqs.push_back({id, std::vector<uint8_t>(r, r + 11000)}); });
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        SetGameUiEventTap(nullptr);
        FamilyTest::TearDown();  // the hub lets go of the modules first
        vote.reset();
        activity.reset();
        war.reset();
    }
    std::vector<Req> Reqs(int id, int sub) const {
        std::vector<Req> out;
        for (const Req& r : reqs)
            if (r.id == id && r.sub() == sub) out.push_back(r);
        return out;
    }
    std::vector<std::string> FiredArgs(int index) const {
        std::vector<std::string> out;
        for (const Fired& f : g_warFired)
            if (f.index == index) out.push_back(f.args);
        return out;
    }
    // The family of three is the player's own.
    void JoinThree() { Msg(family::Sub0(Three())); }

    std::unique_ptr<FmLandWar> war;
    std::unique_ptr<FmActivity> activity;
    std::unique_ptr<WarVote> vote;
    Zone zone;
    std::vector<Req> reqs;
};

}  // namespace famwar
