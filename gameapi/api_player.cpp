// The main player's small action and query functions: attributes, life,
// profession, lost control, money and weights, sounds and effects, walking,
// revival, the hair-change choice and naming another actor in view. Without
// a main player the actions do nothing and the queries give their neutral
// value.
#include <lua.h>

#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_dispatch.h"
#include "net/requests/move_requests.h"
#include "net/requests/player_requests.h"
#include "net/world/actor_npc_interact.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/player/main_player_states.h"
#include "world/world_features.h"

namespace {

constexpr int kAttribLoadLimit = 40;
constexpr int kUiSound = 1030;
constexpr int kShopBasket = 9;
constexpr int kMallBasket = 34;
constexpr int kCarriedMoney = -1;
constexpr int kRefusalLine = 1307;

int64_t ContainerWeight(int index) {
    const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr;
    return c ? c->GetTotalWeight() : 0;
}
int64_t ContainerPrice(int index) {
    const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr;
    return c ? c->GetTotalPrice() : 0;
}
int64_t BagsWeight() { return g_pItemMgr ? g_pItemMgr->GetPackWeight() : 0; }

}  // namespace

// Kept for the UI's old calls; they act through other paths now.
int LuaAttack(lua_State*) { return 0; }
int LuaHitActor(lua_State*) { return 0; }
int LuaEffectMoveTo(lua_State*) { return 0; }

// The pose request carries the player's position; pose 3 switches the
// avatar's active flag off, any other pose on. Nothing draws by the flag
// yet, so a change of it is logged.
int LuaDoAction(lua_State* L) {
    if (!ApiMainPlayer()) return 0;
    const int32_t action = ApiArgInt(L, 1);
    bool& active = PlayerStates().avatarActive;
    if (active != (action != 3)) LogMessage("avatar active: %s", action != 3 ? "on" : "off");
    active = action != 3;
    CmdDoAction(action);
    return 0;
}

int LuaRevive(lua_State*) {
    CmdRevive();
    return 0;
}

int LuaAutoRevive(lua_State*) {
    CmdAutoRevive();
    return 0;
}

int LuaGetRPGAttrib(lua_State* L) {
    const CMainPlayer* p = ApiMainPlayer();
    return ApiPushInt(L, p ? p->Attrib().GetValue(ApiArgInt(L, 1)) : 0);
}

int LuaSetRPGAttrib(lua_State* L) {
    if (CMainPlayer* p = ApiMainPlayer()) p->Attrib().SetValue(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaPlayEffect(lua_State* L) {
    CMainPlayer* p = ApiMainPlayer();
    EffectMgr* fx = g_pGameData ? g_pGameData->effectMgr() : nullptr;
    const char* file = ApiArgText(L, 1);
    Actor* at = p;
    if (ApiArgCount(L) >= 2) at = g_pActorMgr ? g_pActorMgr->FindActor(ApiArgInt(L, 2)) : nullptr;
    if (at && fx && file && *file)
        if (EffectObject* e = fx->CreateEffectObject(file, at->X(), at->Y(), 0, -1.0f, 0)) at->AttachEffect(e, 0, 0, true);
    return ApiPushInt(L, -1);
}

int LuaGetCurTick(lua_State* L) {
    return ApiPushInt(L, g_pGameData ? static_cast<int64_t>(g_pGameData->services().GetTick()) : 0);
}

int LuaPlaySound(lua_State* L) {
    if (g_pGameData) g_pGameData->services().PlaySound(ApiArgInt(L, 1));
    return 0;
}

int LuaPlayUISound(lua_State*) {
    if (g_pGameData) g_pGameData->services().PlaySound(kUiSound);
    return 0;
}

int LuaGetAtkPreTime(lua_State* L) { return ApiPushInt(L, 0); }

int LuaWalkTo(lua_State* L) {
    CMainPlayer* p = ApiMainPlayer();
    if (p && ApiArgCount(L) == 2) p->MoveTo(nullptr, ApiArgInt(L, 1), ApiArgInt(L, 2), 0);
    return 0;
}

int LuaGetMoney(lua_State* L) {
    if (!g_pItemMgr) return ApiPushInt(L, 0);
    // With an argument (its value unused): the open storage's money; else
    // the carried money.
    return ApiPushInt(L, g_pItemMgr->GetMoney(ApiArgCount(L) >= 1 ? GetOpenStorageKind() : kCarriedMoney));
}

int LuaGetMaxWeight(lua_State* L) {
    const CMainPlayer* p = ApiMainPlayer();
    return ApiPushInt(L, p ? p->Attrib().GetValue(kAttribLoadLimit) : 0);
}

int LuaGetPackWeight(lua_State* L) {
    return ApiPushInt(L, ApiArgCount(L) >= 1 ? ContainerWeight(ApiArgInt(L, 1)) : BagsWeight());
}

int LuaGetWeightAfterShop(lua_State* L) { return ApiPushInt(L, BagsWeight() + ContainerWeight(kShopBasket)); }
int LuaGetTotalPrice(lua_State* L) { return ApiPushInt(L, ContainerPrice(kShopBasket)); }
int LuaGetRackPackWeight(lua_State* L) { return ApiPushInt(L, ContainerWeight(kMallBasket)); }
int LuaGetWeightAfterRackShop(lua_State* L) { return ApiPushInt(L, BagsWeight() + ContainerWeight(kMallBasket)); }

int LuaGetLostCtrlFlag(lua_State* L) {
    const CMainPlayer* p = ApiMainPlayer();
    return ApiPushInt(L, p && p->HasLostControl() ? 1 : 0);
}

int LuaIsPlayerLive(lua_State* L) {
    const CMainPlayer* p = ApiMainPlayer();
    return ApiPushBool(L, p && p->GetLifeState() == kLifeAlive);
}

int LuaGetPlayerProf(lua_State* L) {
    const CMainPlayer* p = ApiMainPlayer();
    return ApiPushInt(L, p ? p->GetProfession() : 0);
}

int LuaGetActorTypeByName(lua_State* L) {
    const char* name = ApiArgTextOr(L, 1);
    const CMainPlayer* p = ApiMainPlayer();
    if (!g_pActorMgr || !*name) return ApiPushInt(L, -1);
    // The main player is never the answer, even when another actor shares
    // nothing but the name with it.
    for (int kind = 0; kind <= static_cast<int>(kActorFootmark); ++kind) {
        const Actor* a = g_pActorMgr->FindActorByName(name, kind);
        if (a && a != p) return ApiPushInt(L, static_cast<int64_t>(a->GetKind()));
    }
    return ApiPushInt(L, -1);
}

int LuaSelectPlayerByName(lua_State* L) {
    CMainPlayer* p = ApiMainPlayer();
    const char* name = ApiArgTextOr(L, 1);
    if (!p || !*name) return 0;
    if (std::strcmp(name, p->GetName()) == 0) {
        p->SetTarget(p->GetId());
    } else if (Actor* a = g_pActorMgr ? g_pActorMgr->FindActorByName(name, kActorPlayer) : nullptr) {
        if (a != p) p->SetTarget(a->GetId());
    }
    return 0;
}

int LuaChangePlayerFigure(lua_State* L) {
    const int32_t choice = ApiArgInt(L, 1);
    const bool style = GetHairChangeMode() == 1;
    if (choice < 0) {
        ShowSysMsg("%s", style ? "请选择一种发型" : "请选择一种发色");
        return 0;
    }
    // The row names a record of the offered list; the server wants that
    // record's own id.
    const uint8_t* record = g_pActorMgr ? (style ? g_pActorMgr->GetHairStyleAt(choice) : g_pActorMgr->GetHairColorAt(choice))
                                        : nullptr;
    if (!record) {
        LogError("ChangePlayerFigure: no offered %s in row %d", style ? "hair style" : "hair colour", choice);
        return 0;
    }
    CmdChangeFigure(style, bytes::LoadLeI32(record));
    return 0;
}

// Whether the page may offer the player's actions now. A spectator of an
// arena room may not, nor anyone while the room is locked or during the
// wedding procession.
int LuaCheckUIRight(lua_State* L) {
    if (!ApiMainPlayer()) return ApiPushInt(L, 0);
    WorldFeatures& f = Features();
    if (f.IsInArenaRoom() && (f.IsArenaWatching() || f.IsArenaLocked())) {
        WorldNotices().PostChatMsg(kRefusalLine, "对不起，您当前的所处的状态无法进行此操作!");
        return ApiPushInt(L, 0);
    }
    if (PlayerStates().weddingState == MainPlayerStates::kWeddingEscort) {
        WorldNotices().PostChatMsg(kRefusalLine, "对不起，迎亲时无法进行此操作!");
        return ApiPushInt(L, 0);
    }
    return ApiPushInt(L, 1);
}

int LuaChangePlayerRace(lua_State* L) {
    const int32_t race = ApiArgInt(L, 1);
    RacePreviewState& r = RacePreview();
    if (race < 0) {
        r.current = r.previous = -1;
    } else {
        r.previous = r.current;
        r.current = race;
    }
    r.changedAt = g_pGameData ? g_pGameData->services().GetTick() : 0;
    return 0;
}

RacePreviewState& RacePreview() {
    static RacePreviewState state;
    return state;
}
