// Small player-state helpers of the UI: how many slots of an item container
// are filled, and the bouncing point a page moves inside an area (used for
// floating pictures).
#include <lua.h>

#include <cmath>

#include "core/random.h"
#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {

struct BouncingPoint {
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    int32_t w = 0, h = 0;
    int32_t speed = 0;
    int32_t angle = 0;  // degrees
};

BouncingPoint& Bouncer() {
    static BouncingPoint p;
    return p;
}

}  // namespace

int LuaGetNumUsedSlot(lua_State* L) {
    // A container index the item manager does not have counts as empty.
    const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(ApiArgInt(L, 1)) : nullptr;
    return ApiPushInt(L, c ? c->CountFilled() : 0);
}

int LuaSetMathPara(lua_State* L) {
    BouncingPoint& p = Bouncer();
    p.w = ApiArgInt(L, 1);
    p.h = ApiArgInt(L, 2);
    p.minX = ApiArgInt(L, 3);
    p.minY = ApiArgInt(L, 4);
    p.maxX = ApiArgInt(L, 5);
    p.maxY = ApiArgInt(L, 6);
    p.speed = ApiArgInt(L, 7);
    p.angle = YxRand() % 180;
    return 0;
}

int LuaGenNextPoint(lua_State* L) {
    BouncingPoint& p = Bouncer();
    const double f = static_cast<double>(p.speed) * ApiArgInt(L, 3) * 0.001;
    const double a = p.angle * 3.1415926 / 180.0;
    // Far-out values saturate instead of overflowing the integer coordinates.
    auto clampInt = [](double v) { return static_cast<int32_t>(std::fmax(-2147483648.0, std::fmin(2147483647.0, v))); };
    int32_t x = clampInt(static_cast<double>(ApiArgInt(L, 1)) + std::ceil(std::cos(a) * f));
    int32_t y = clampInt(static_cast<double>(ApiArgInt(L, 2)) - std::ceil(std::sin(a) * f));
    if (x <= p.minX) {
        p.angle = 180 - p.angle;
        x = p.minX;
    }
    if (y <= p.minY) {
        p.angle = 360 - p.angle;
        y = p.minY;
    }
    if (static_cast<int64_t>(x) + p.w >= p.maxX) {
        p.angle = 180 - p.angle;
        x = p.maxX - p.w;
    }
    if (static_cast<int64_t>(y) + p.h >= p.maxY) {
        p.angle = 360 - p.angle;
        y = p.maxY - p.h;
    }
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}
