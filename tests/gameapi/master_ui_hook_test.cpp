// The master panel's hook as the client installs it: the panel's refresh
// event reaches its UI event with the value, nothing else does, and a
// module's own hook takes the slot over.
#include <gtest/gtest.h>

#include "gameapi/game_event_dispatch.h"
#include "gameapi/master_ui_hook.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/ui_glue.h"
#include "world/game_event.h"

namespace apitest {
namespace {

class MasterHookTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
    }
    std::string Fired(uint32_t id, int32_t a, int32_t b) {
        Run("fired = ''");
        DispatchGameEvent(id, a, b);
        return Global("fired");
    }
};

TEST_F(MasterHookTest, ThePanelsEventBecomesItsUiEventWithTheValue) {
    struct Case {
        uint32_t id;
        int32_t a, b;
        const char* fired;
    } const cases[] = {
        {1332, 1, 0, "88(1)"},   // a registered-master page
        {1332, 3, 0, "88(3)"},   // a master result
        {1332, -1, 7, "88(-1)"},  // b is not passed on
        {1245, 2, 0, ""},        // the master request answers have no panel event
        {1331, 1, 0, ""},
        {1333, 1, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Fired(c.id, c.a, c.b), c.fired) << c.id << " " << c.a;
}

TEST_F(MasterHookTest, AModulesOwnHookTakesTheSlot) {
    static int seen = 0;
    seen = 0;
    AddGameEventHook(GameEventHookSlot::kMaster, [](uint32_t id, const GameEventArgs&) {
        if (id == 1332) ++seen;
    });
    EXPECT_EQ(Fired(1332, 1, 0), "");
    EXPECT_EQ(seen, 1);
    InstallMasterUiHook();
    EXPECT_EQ(Fired(1332, 4, 0), "88(4)");
    EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace apitest
