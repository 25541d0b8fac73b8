// The client's own commands for the scripts: screen type and driver (a
// restart box), text shortening, web pages, the console lines, the sketch-map
// switch, and the map viewer that works without a server.
#include <lua.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/random.h"
#include "core/text_util.h"
#include "core/web_pages.h"
#include "gameapi/client/client_api.h"
#include "gameapi/game_api.h"
#include "gfx/path/path_finder.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/client_info.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/game_event.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_attrib.h"

namespace {

// Screen types and the smallest desktop each needs.
struct ScreenSize {
    int width, height;
};
constexpr ScreenSize kScreenTypes[] = {{800, 600}, {1024, 768}, {1280, 800}, {1600, 900}};
constexpr int kScreenTypeCount = static_cast<int>(sizeof kScreenTypes / sizeof kScreenTypes[0]);

constexpr int kBoxNotice = 4;
constexpr int kBoxNoResolution = 134;
constexpr int kBoxScreenType = 133;
constexpr int kBoxDriver = 154;
constexpr const char* kAffirmButton = "UI.SysMsgbox.affirmbtn";

constexpr size_t kShortenBytes = 512;  // what the two shortening buffers hold

// The book record's page text.
constexpr int kBookPageAt = 1540, kBookPageBytes = 20480;

// The map viewer's player.
constexpr int kViewerTemplate = 117;
constexpr int kViewerSpeed = 200;
constexpr int kAttrMoveSpeed = 27;
constexpr int kNearestFreeRings = 5000;
constexpr int kNpcKind = 2;
constexpr float kNpcFacing = 45.0f;

int g_inSetScreenType = 0;
// GotoMap made the world state: another map may replace it.
bool g_viewerWorld = false;

// Asks for a restart; the UI shows the confirm button again after 10 s.
void AskRestart(const char* text, int value) {
    g_inSetScreenType = 1;
    g_pGameData->ShowMessageBox(kBoxNotice, text, value);
    if (WIDGET* affirm = FindUiWidget(kAffirmButton)) affirm->Show(false);
}

// The first 512 bytes of a script text, never ending inside a character.
std::string Leading(const char* text) { return TruncateBytes(text ? text : "", static_cast<int>(kShortenBytes) - 1); }

// The world may be replaced only while no game connection is open: a live
// player and live actors must not be swapped for a viewer's.
bool GameConnectionOpen() {
    const int32_t state = g_pGameData->state().GetState();
    if (state == kStateInGame && g_viewerWorld) return false;
    return state >= kStateZoneConnecting && state != kStateConnectionLost;
}

}  // namespace

std::string TruncateBytes(const std::string& text, int n) {
    if (n < 0) n = 0;
    if (text.size() <= static_cast<size_t>(n)) return text;
    const int keep = IsDbcsTrailByte(text.c_str(), n) ? n - 1 : n;
    return text.substr(0, static_cast<size_t>(keep));
}

std::string CondenseBytes(const std::string& text, int n) {
    if (n < 0) n = 0;
    if (text.size() <= static_cast<size_t>(n)) return text;
    int m = n;
    if (n > 3 && IsDbcsTrailByte(text.c_str(), n - 3)) --m;
    if (m > 3) return text.substr(0, static_cast<size_t>(m - 3)) + "...";
    return TruncateBytes(text, m);
}

int LuaSetScreenType(lua_State* L) {
    const int type = ApiArgInt(L, 1);
    if (!g_pGameData) return 0;
    // The value goes into devconfig.txt: an unknown type would start the next run broken.
    if (type < 0 || type >= kScreenTypeCount) {
        LogError("SetScreenType: type %d refused (0..3)", type);
        return 0;
    }
    GameServices& s = g_pGameData->services();
    if (type == s.GetConfigValue("screentype")) return 0;
    int width = 0, height = 0;
    if (s.GetDesktopSize(width, height) && (width < kScreenTypes[type].width || height < kScreenTypes[type].height)) {
        g_pGameData->ShowMessageBox(kBoxNotice, "您的电脑不支持该分辨率", kBoxNoResolution);
        return 0;
    }
    g_pGameData->SetPendingScreenType(type);
    AskRestart("分辨率设置已生效，10秒后可点击确定重启客户端", kBoxScreenType);
    return 0;
}

int LuaSetGameType(lua_State* L) {
    const int driver = ApiArgInt(L, 1);
    if (!g_pGameData || driver == g_pGameData->services().GetConfigValue("driver")) return 0;
    g_pGameData->SetPendingDriver(driver);
    AskRestart("游戏模式设置已生效，10秒后可点击确定重启客户端", kBoxDriver);
    return 0;
}

int LuaGetIsInSetScreentype(lua_State* L) { return ApiPushInt(L, g_inSetScreenType); }

int LuaSetIsInSetScreentype(lua_State*) {
    g_inSetScreenType = 0;
    return 0;
}

int LuaSimplifyString(lua_State* L) { return ApiPushText(L, TruncateBytes(Leading(ApiArgText(L, 1)), ApiArgInt(L, 2))); }

int LuaCondenseString(lua_State* L) { return ApiPushText(L, CondenseBytes(Leading(ApiArgText(L, 1)), ApiArgInt(L, 2))); }

// Further arguments are read by the UI's old calls and not used.
int LuaUICommand(lua_State* L) {
    switch (ApiArgInt(L, 1)) {
    case 0: OpenWebPage(WebPage::kAccountPay); break;
    case 1: OpenWebPage(WebPage::kRegister); break;
    case 3: OpenWebPage(WebPage::kSafety); break;
    case 4: OpenWebPage(WebPage::kSecurityCard); break;
    default: break;
    }
    return 0;
}

int LuaChargeZelPoint(lua_State* L) {
    switch (ApiArgInt(L, 1)) {
    case 0:
    case 1: OpenWebPage(WebPage::kAccountPay); break;
    case 2: OpenWebPage(WebPage::kMembership); break;
    default: break;
    }
    return 0;
}

int LuaUILogInfo(lua_State* L) {
    if (ApiArgCount(L) >= 1) ShowSysMsgText(GetCLInfoText(ApiArgTextOr(L, 1)));
    return 0;
}

int LuaGameUILogInfo(lua_State* L) {
    ShowSysMsgText(ApiArgTextOr(L, 1));
    return 0;
}

int LuaGetCurFPS(lua_State* L) { return ApiPushNumber(L, g_pGameData ? g_pGameData->services().GetFrameRate() : 0.0); }

int LuaGetSysTime(lua_State* L) { return ApiPushInt(L, g_pGameData ? g_pGameData->services().GetTick() : 0); }

int LuaGetCurMapId(lua_State* L) { return ApiPushInt(L, g_pGameData ? (g_pGameData->mapWord() & 0xFFFF) : 0); }

int LuaGetBookDesc(lua_State* L) {
    const uint8_t* book = g_pItemMgr ? g_pItemMgr->FindItemBook(ApiArgInt(L, 1)) : nullptr;
    if (!book) return ApiPushText(L, "");
    return ApiPushText(L, std::string(reinterpret_cast<const char*>(book + kBookPageAt),
                                      RecTextLen(book, kBookPageAt, kBookPageBytes)));
}

int LuaIsFreeGame(lua_State* L) { return ApiPushBool(L, false); }

int LuaIsMapDiagramVis(lua_State* L) {
    if (!g_pGameData) return ApiPushBool(L, false);
    EffectMgr* fx = g_pGameData->effectMgr();
    const bool sketch = fx && g_pGameData->mapLoaded() && fx->GetSketchMap(g_pGameData->mapIdText()) != nullptr;
    return ApiPushBool(L, sketch && g_pGameData->mapDiagramOn());
}

int LuaToggleMapDiagram(lua_State* L) {
    if (!g_pGameData) return 0;
    g_pGameData->SetMapDiagramOn(ApiArgCount(L) >= 1 ? lua_toboolean(L, 1) != 0 : !g_pGameData->mapDiagramOn());
    return 0;
}

int LuaGotoMap(lua_State* L) {
    if (ApiArgCount(L) != 1 || !g_pGameData || !g_pItemMgr) return 0;
    if (GameConnectionOpen()) {
        LogError("GotoMap: refused while the game connection is open");
        return 0;
    }
    char name[16];
    std::snprintf(name, sizeof name, "qw%.4d", ApiArgInt(L, 1));
    CMainPlayer* me = g_pGameData->CreateMainPlayer(kViewerTemplate);
    if (!me || !g_pGameData->EnterMap(name, name, 0, 0)) {
        LogError("GotoMap: map %s cannot be entered", name);
        return 0;
    }
    PathFinder* grid = g_pGameData->mapGrid();
    // The random position divides by the map's size.
    if (!grid || grid->PixelWidth() <= 0 || grid->PixelHeight() <= 0) {
        LogError("GotoMap: map %s has no size", name);
        return 0;
    }
    g_pItemMgr->CreateContainers();
    me->HandleEvent(kEventShowUp, 0, 0);
    me->Attrib().SetValue(kAttrMoveSpeed, kViewerSpeed);
    me->SetAction(0);
    me->SetName("aaa");
    PathPoint at{YxRand() % grid->PixelWidth(), YxRand() % grid->PixelHeight()};
    grid->FindNearestFree(at, kNearestFreeRings, 0);
    me->SetPosition(at.x, at.y);
    g_pGameData->CenterViewOnPlayer();
    g_viewerWorld = true;
    SetGameState(kStateInGame, 0, 0);
    ShowScreen("gameui");
    return 0;
}

int LuaNewNPC(lua_State* L) {
    if (ApiArgCount(L) != 2 || !g_pActorMgr || !g_pGameData) return 0;
    if (GameConnectionOpen()) {
        LogError("NewNPC: refused while the game connection is open");
        return 0;
    }
    const int32_t id = ApiArgInt(L, 1);
    Actor* npc = g_pActorMgr->CreateActor(id, kNpcKind, ApiArgInt(L, 2), 0, 0);
    if (!npc) return 0;
    char name[32];
    std::snprintf(name, sizeof name, "npc%d", id);
    npc->SetName(name);
    npc->SetDirection(kNpcFacing);
    if (const CMainPlayer* me = g_pGameData->mainPlayer()) npc->SetPosition(me->GetPosition().x, me->GetPosition().y);
    return 0;
}
