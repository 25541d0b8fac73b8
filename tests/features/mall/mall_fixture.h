/*
 * Drives the mall code from both ends: a test sends a catalogue in as message 99, or runs a Lua
 * snippet, and then reads Lua globals, container counts or the recorded requests. The fixture owns
 * six modules and installs them together in SetUp, so they see the same messages. Tests reach them
 * through the protected pointers.
 */
#pragma once
// The mall modules on the shared feature fixture (the demo tables, every
// request recorded as it leaves), with catalogue bodies built at the message
// offsets.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <string>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/items/special_use.h"
#include "features/mall/jade_lists.h"
#include "features/mall/rack_preview.h"
#include "features/mall/rack_shop.h"
#include "features/mall/time_limit.h"
#include "features/social/other_player.h"
#include "gameapi/game_api.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "net/world/chat_msgs.h"
#include "tests/features/feature_msg_fixture.h"
#include "ui/script/script_host.h"

namespace malltest {

using SentRec = featuretest::Sent;

// One catalogue entry.
struct Good {
    int row = 1;
    int32_t id = 1001;
    int price = 10, cutPrice = 0, isCut = 0, key = 0, kind = 0;
};
// Lets a test name just the leading fields; the rest fall back to an uncut good at price 10.
inline Good G(int row, int32_t id, int price = 10, int cutPrice = 0, int isCut = 0, int key = 0, int kind = 0) {
    Good g;
    g.row = row, g.id = id, g.price = price, g.cutPrice = cutPrice, g.isCut = isCut, g.key = key, g.kind = kind;
    return g;
}

class MallTest : public featuretest::FeatureMsgTest {
protected:
    void SetUp() override {
        recordBytes = 2048;  // the mall's buy request flags a hot good at byte 1541
        FeatureMsgTest::SetUp();
        // The jade market's getters and the cart total are game-API functions.
        RegisterGameApiTable(*data_->scriptHost());
        InstallModules({&special_, &shop_, &preview_, &jade_, &timed_, &view_});
        me->Attrib().SetValue(40, 100000);  // the load the cart may fill
    }
    void TearDown() override {
        // The rack states are cleared by a free function and not with the modules, so they would
        // otherwise carry over into the next test.
        ClearRackGoodsStates();
        FeatureMsgTest::TearDown();
    }

    static worldmsg::Body Catalogue(int32_t version, const std::vector<Good>& goods) {
        // The header takes 7 bytes and each entry 98, so the second entry starts at 105 and its
        // item id at 128.
        worldmsg::Body b(7 + 98 * static_cast<int>(goods.size()));
        b.U8(0, 1).I32(1, version).U16(5, static_cast<int>(goods.size()));
        for (size_t i = 0; i < goods.size(); ++i) {
            const int at = 7 + 98 * static_cast<int>(i);
            const Good& g = goods[i];
            // Both prices are 16-bit fields, so test prices must stay within 65535.
            b.I32(at, g.row).U8(at + 22, g.isCut).I32(at + 23, g.id).U16(at + 27, g.price).U16(at + 29, g.cutPrice);
            b.U8(at + 31, g.key).U8(at + 33, g.kind);
        }
        return b;
    }
    void SendCatalogue(int32_t version, const std::vector<Good>& goods) { Send(99, Catalogue(version, goods)); }
    std::string Run(const std::string& code) {
        // The snippet has to leave its answer in the global r. The status of the run is not looked
        // at, so after a script error r still has its earlier value.
        data_->scriptHost()->DoString(code.c_str());
        return Global("r");
    }
    std::string Global(const char* name) {
        lua_State* L = data_->scriptHost()->GetLuaState();
        lua_getglobal(L, name);
        const char* s = lua_tostring(L, -1);
        // Copied before the pop, because Lua may free the string once it is off the stack. Values
        // that don't convert, such as nil, tables and booleans, read as "nil".
        std::string out = s ? s : "nil";
        lua_pop(L, 1);
        return out;
    }
    int Count(int container) const { return g_pItemMgr->GetContainer(container)->CountFilled(); }
    std::vector<SentRec> SentWith(int id) const { return SentOf(id); }

private:
    ItemSpecialUse special_;
    mall::RackShop shop_;
    mall::RackPreview preview_;
    mall::JadeLists jade_;
    mall::TimeLimitMgr timed_;
    OtherPlayerView view_;

protected:
    ItemSpecialUse* special = &special_;
    mall::RackShop* shop = &shop_;
    mall::RackPreview* preview = &preview_;
    mall::JadeLists* jade = &jade_;
    mall::TimeLimitMgr* timed = &timed_;
    OtherPlayerView* view = &view_;
};

}  // namespace malltest
