/*
 * Runs three social modules inside one hub and lets a test drive them from C++ or from script.
 * Set-up starts the world fixture, installs the modules, binds their names to the script host,
 * then enters the world as Hero. Requests that leave land in a list the test reads back, and time
 * moves only when the test changes the clock value. Teardown undoes this while the game data still
 * exists.
 */
#pragma once
// The buddy, mail and master modules on a game data over the demo folder:
// the hub installed, their script names bound, the player in the world, and
// the requests that leave recorded.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <string>
#include <vector>

#include "core/account_data.h"
#include "features/base/feature_modules.h"
#include "features/social/buddy_mgr.h"
#include "features/social/mail_mgr.h"
#include "features/social/master_mgr.h"
#include "net/requests/request_writer.h"
#include "tests/features/social/social_test_support.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/box_answers.h"

namespace buddylists {

using socialtest::Sent;


class SocialLists : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        ResetServerMessageRegistry();
        master = new MasterMgr();
        buddies = new BuddyMgr();
        mail = new MailMgr();
        hub.Add(std::unique_ptr<FeatureModule>(master));
        hub.Add(std::unique_ptr<FeatureModule>(buddies));
        hub.Add(std::unique_ptr<FeatureModule>(mail));
        hub.Install();
        hub.RegisterAll(*data_->scriptHost());
        // The lambda reads the member on each call, so a test that adds 1000 to it moves the mail
        // clock by 1000.
        mail->SetClock([this] { return now; });
        // Copies 320 bytes whatever the id, so a test can read them after the call returns.
        SetRequestObserver([this](int id, const uint8_t* r) { sent.push_back({id, std::vector<uint8_t>(r, r + 320)}); });
        data_->OnEnterWorld("Hero");
        role = GetAccountData()->GetRoleRecord();
        ASSERT_NE(role, nullptr);
        role->SetSetting(40, 0);  // no pop-up: the tests pop themselves
    }
    void TearDown() override {
        // Goes first: the observer captures this fixture and must not outlive it.
        SetRequestObserver(nullptr);
        // Needs the actor manager, so it runs before the base teardown.
        for (auto& p : players) data_->actorMgr()->DeleteActor(p->GetId());
        players.clear();
        hub.Uninstall();
        ClearBoxAnswers();
        WorldMsgTest::TearDown();
        ResetServerMessageRegistry();
    }
    double Num(const std::string& expr) { return socialtest::ScriptNumber(*data_->scriptHost(), expr); }
    std::string Str(const std::string& expr) { return socialtest::ScriptText(*data_->scriptHost(), expr); }
    // A script error fails the test with the code shown, but the test goes on.
    void Run(const std::string& code) { EXPECT_EQ(data_->scriptHost()->DoString(code.c_str()), 0) << code; }
    PlayerActor* AddPlayer(int32_t id, const std::string& name, const std::string& masterName) {
        auto p = RefPtr<PlayerActor>::Adopt(new PlayerActor(id, nullptr));
        p->SetName(name.c_str());
        p->SetMasterName(masterName.c_str());
        data_->actorMgr()->AddActor(p.get());
        // This reference keeps the returned pointer valid until teardown clears the list.
        players.push_back(p);
        return p.get();
    }
    std::vector<std::string> BuddyNames() {
        std::vector<std::string> out;
        for (int i = 0; i < buddies->GetGameBuddyCount(); ++i) out.push_back(buddies->GetGameBuddyAt(i)->name());
        return out;
    }

    FeatureModules hub;
    // The hub owns the three modules; these are plain pointers for the tests.
    MasterMgr* master = nullptr;
    BuddyMgr* buddies = nullptr;
    MailMgr* mail = nullptr;
    RoleRecord* role = nullptr;
    int64_t now = 5000000;
    std::vector<Sent> sent;
    std::vector<RefPtr<PlayerActor>> players;
};

}  // namespace buddylists
