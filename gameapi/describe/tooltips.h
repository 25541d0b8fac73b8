#pragma once
// The three tooltip texts the UI asks for when the pointer rests on a slot,
// a list row or a map point: the hover tip, the info panel of a right click
// and the worn piece to compare with. Each answers one script call.
#include <cstdint>
#include <string>

struct lua_State;

struct TooltipText {
    int type = 0, index = 0, nholes = 0;
    std::string name;
    bool hasDesc = false;  // the table carries `desc` only with text
    std::string desc;
};
TooltipText BuildTooltip(int type, int index, int hostType, int hostIndex);

struct InfotipText {
    int type = 0, index = 0, nholes = 0;
    std::string name, desc, property;
    int lock = -1, lockontime = -1;
    std::string unlocktime;
};
// Also fills container 16 with the equipment's cards for the panel's icons.
InfotipText BuildInfotip(int type, int index);

std::string BuildCompareTip(int type, int index);

// The worn slot a piece of the given position code is compared with.
int CompareSlotOfPosition(int position);
// The empty-slot name of a worn or fashion container's slot ("" when none).
const char* EmptySlotName(int container, int slot);
// "/C21剩余时间: ..." of a time-limited item (days 3650: for ever).
std::string TimeLimitedLine(int days, int64_t startSeconds, int64_t nowSeconds);
// The limited-goods line after text: limit, sold and the next listing time
// (server seconds, 0 when unknown).
std::string LimitedGoodsLine(const char* text, int limit, int sold, int64_t nextListing);
// "%d年%d月%d日" of a timed lock's unlock time.
std::string UnlockDateText(int64_t seconds);

int LuaGetTooltip(lua_State* L);
int LuaGetInfotip(lua_State* L);
int LuaGetCompareTip(lua_State* L);
