/*
 * Puts a main player with a known id, position and attributes into a world made from the demo
 * tables, and points the global request, event and feature hooks at the fixture's own members. The
 * tables are copied before the base SetUp, which makes the game data; the hooks come after it, and
 * TearDown takes them down again.
 */
#include "tests/gameapi/slots/slots_fixture.h"

#include <cstring>
#include <filesystem>

#include "gameapi/slots/item_use.h"
#include "net/requests/request_writer.h"
#include "tests/support/test_support.h"
#include "world/box_answers.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace apitest {

namespace fs = std::filesystem;

void SlotsTest::SetUp() {
    // The tables are read when the game data is made, from the case's folder.
    for (const char* f : {"resbin/ov_desc.bin", "resbin/ov_itemrange.bin", "resbin/ov_itembook.bin",
                          "resbin/ov_skilldesc.bin", "resbin/ov_footmark.bin", "resbin/ov_arm.bin",
                          "resbin/ov_hairstyle.bin", "resbin/ov_haircolor.bin"}) {
        const fs::path from = yxtest::GameDir() / f;
        ASSERT_TRUE(fs::exists(from)) << "demo content missing: " << from;
        fs::create_directories(dir_.path() / "resbin");
        fs::copy_file(from, dir_.path() / f, fs::copy_options::overwrite_existing);
    }
    GameApiRequestTest::SetUp();
    SetRequestObserver([this](int id, const uint8_t* record) {
        SentRequest r;
        r.id = id;
        // Copies 16 bytes whatever the request's length, so the record behind the pointer must be
        // at least that long.
        std::memcpy(r.bytes, record, sizeof r.bytes);
        requests.push_back(r);
    });
    SetGameEventSink(&events);
    SetWorldFeatures(&features);
    ResetItemUseState();
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    me = data->CreateMainPlayer(-1);
    ASSERT_NE(me, nullptr);
    me->SetId(20001);
    me->SetPosition(1000, 1000);
    me->Attrib().SetValue(42, 10);
    me->Attrib().SetValue(40, 5000);  // load limit: nothing is overweight
}

void SlotsTest::TearDown() {
    ResetItemUseState();
    ClearBoxAnswers();
    // The world holds a pointer to features, a member of this case, so it is cleared before the
    // case goes away.
    SetWorldFeatures(nullptr);
    GameApiRequestTest::TearDown();
}

CItem* SlotsTest::Give(int container, int slot, int id, int count) {
    CItemContainer* c = g_pItemMgr->GetContainer(container);
    // Gives null when the container does not exist; the item kind depends only on whether
    // container is 0.
    return c ? c->SetAt(slot, id, container == 0 ? kItemShortcut : kItemBag, count) : nullptr;
}

std::string SlotsTest::TakeFired() {
    std::string f = Global("fired");
    Run("fired = ''");
    return f;
}

}  // namespace apitest
