// The main player's own switches the UI reads and flips: its name, the hide
// flags of the seven soul effects and the flying wing. A switch asks the
// server only when the value really changes.
#include <lua.h>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "net/requests/feature_requests.h"
#include "net/requests/move_requests.h"
#include "world/actor/actor.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace {

constexpr uint8_t kWingHidden = 1;  // bit 0 of the display flags

// Reads back what SetSoul last stored for this kind, or whatever else wrote hideValue. Without a
// main player the answer is 0, the value SetSoul treats as shown.
int PushSoulHidden(lua_State* L, SoulKind kind) {
    CMainPlayer* p = ApiMainPlayer();
    return ApiPushInt(L, p ? p->Soul(kind).hideValue : 0);
}

// With sendValue the request carries v unchanged; otherwise it carries 1 when v is exactly 1 and 0
// for any other value. The hide method runs on every call, even when no request goes out.
void SetSoul(int32_t v, SoulKind kind, void (Actor::*hide)(bool), void (*send)(int32_t), bool sendValue) {
    CMainPlayer* p = ApiMainPlayer();
    if (!p) return;
    // The request goes only when the value really changes.
    if (v != p->Soul(kind).hideValue) send(sendValue ? v : (v == 1 ? 1 : 0));
    (p->*hide)(v != 0);
    // Must stay after the comparison above, which needs the old value; stored earlier, v would
    // always match and no request would be sent.
    p->Soul(kind).hideValue = v;
}

}  // namespace

int LuaGetSelfName(lua_State* L) {
    const CMainPlayer* p = ApiMainPlayer();
    return ApiPushText(L, p ? p->GetName() : "");
}

int LuaGetSelfShoeRing(lua_State* L) { return PushSoulHidden(L, kSoulShoe); }
int LuaGetSelfGloveSoulHide(lua_State* L) { return PushSoulHidden(L, kSoulGlove); }
int LuaGetSelfWingSoulHide(lua_State* L) { return PushSoulHidden(L, kSoulBack); }
int LuaGetSelfCapSoul(lua_State* L) { return PushSoulHidden(L, kSoulCap); }
int LuaGetSelfClothSoul(lua_State* L) { return PushSoulHidden(L, kSoulCloth); }
int LuaGetSelfNeckRingSoul(lua_State* L) { return PushSoulHidden(L, kSoulNeck); }
int LuaGetSelfFaceSoul(lua_State* L) { return PushSoulHidden(L, kSoulFace); }

// The soul kind, the hide method and the request must belong to the same soul, or the stored value
// and the visible state part ways.
int LuaSetSelfShoeRing(lua_State* L) {
    SetSoul(ApiArgInt(L, 1), kSoulShoe, &Actor::SetShoeRingHidden, CmdSetSelfShoeRing, false);
    return 0;
}
int LuaSetSelfGloveSoul(lua_State* L) {
    SetSoul(ApiArgInt(L, 1), kSoulGlove, &Actor::SetGloveSoulHidden, CmdSetSelfGloveSoul, false);
    return 0;
}
int LuaSetSelfWingSoul(lua_State* L) {
    SetSoul(ApiArgInt(L, 1), kSoulBack, &Actor::SetWingSoulHidden, CmdSetSelfWingSoul, false);
    return 0;
}
int LuaSetSelfClothSoul(lua_State* L) {
    SetSoul(ApiArgInt(L, 1), kSoulCloth, &Actor::SetClothSoulHidden, CmdSetSelfClothSoul, false);
    return 0;
}
int LuaSetSelfNeckRingSoul(lua_State* L) {
    SetSoul(ApiArgInt(L, 1), kSoulNeck, &Actor::SetNeckRingHidden, CmdSetSelfNeckRingSoul, false);
    return 0;
}
// The cap and the face pass true, so their requests carry the script's number itself.
int LuaSetSelfCapSoul(lua_State* L) {
    SetSoul(ApiArgInt(L, 1), kSoulCap, &Actor::SetCapSoulHidden, CmdSetSelfCapSoul, true);
    return 0;
}
int LuaSetSelfFaceSoul(lua_State* L) {
    SetSoul(ApiArgInt(L, 1), kSoulFace, &Actor::SetFaceSoulHidden, CmdSetSelfFaceSoul, true);
    return 0;
}

// The bit means hidden, so the answer is inverted: flags 6 give 1, flags 7 give 0. No main player
// also gives 0.
int LuaIsShowFlyWing(lua_State* L) {
    const CMainPlayer* p = ApiMainPlayer();
    return ApiPushInt(L, p && (p->DisplayFlags() & kWingHidden) == 0 ? 1 : 0);
}

// Only bit 0 changes: flags 6 with argument 0 become 7, and 7 with argument 1 become 6.
int LuaShowFlyWing(lua_State* L) {
    CMainPlayer* p = ApiMainPlayer();
    if (!p) return 0;
    uint8_t flags = p->DisplayFlags();
    if (ApiArgInt(L, 1) != 0)
        flags &= static_cast<uint8_t>(~kWingHidden);
    else
        flags |= kWingHidden;
    p->SetDisplayFlags(&flags);
    // The request carries the whole flag byte, other display bits included, and goes out without a
    // comparison with the old flags.
    CmdShowFlyWing(flags);
    return 0;
}
