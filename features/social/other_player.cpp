/*
 * Keeps the name, level and family of one viewed player and serves them to the script, the message
 * handler and the avatar widget. A script call stores the name and sends the request; message 50
 * then fills the container and raises the equipment event, which the hook turns into a UI event.
 * Plain callbacks for Lua and the network carry no object, so they reach the view through g_view
 * and do nothing, or answer with a default, while it is null.
 */
#include "features/social/other_player.h"

#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/pages/pages.h"
#include "gameapi/ui_event_fire.h"
#include "gfx/avatar_sprite.h"
#include "net/requests/player_requests.h"
#include "net/world/item_records.h"
#include "ov_cs_layout.h"
#include "ui/script/script_host.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/client_info.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/msg_queue.h"

using namespace otherplayer;

namespace {

// Set by the constructor and cleared by the destructor of the same object; the view is not owned
// through it.
OtherPlayerView* g_view = nullptr;
constexpr int kAttribLevel = 42;
constexpr int kUiOtherPlayer = 93;

// A text as the window keeps it (the name in char[32], so at most 31 bytes),
// cut between characters.
std::string Bounded(const char* text, int most) {
    // One byte more than the limit leaves room for the terminator. The resize then drops the
    // unused zero bytes, so that the string compares and measures as plain text; a null text gives
    // an empty string.
    std::string out(static_cast<size_t>(most) + 1, '\0');
    if (text) TruncateText(out.data(), most + 1, text, false);
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool Is(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

// Reading the live table: every field from the actor found by name now.
int ViewIndex(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    if (!key || !g_view) return ApiPushInt(L, 0);
    // The name is answered before the actor is looked up, so it stays readable when the player has
    // left the view.
    if (Is(key, "name")) return ApiPushText(L, g_view->name());
    const Actor* a = g_view->FindOtherPlayerActor();
    const bool text = Is(key, "title") || Is(key, "suitname") || Is(key, "racename") || Is(key, "family");
    if (!a) {
        // Without an actor the answer keeps the type the field has otherwise: text fields give an
        // empty string and numbers 0. Level alone gives nil, which lets a script tell an absent
        // player from a real number.
        if (Is(key, "level")) {
            lua_pushnil(L);
            return 1;
        }
        return text ? ApiPushText(L, "") : ApiPushInt(L, 0);
    }
    if (Is(key, "title"))
        return ApiPushText(L, a->IsPlayer() ? static_cast<const PlayerActor*>(a)->GetTitleName() : "");
    if (Is(key, "suitname") || Is(key, "racename")) {
        char title[64];
        return ApiPushText(L, GetProfessionTitle(title, sizeof title, a->GetProfession(), a->GetBaseProfession(),
                                                 a->Attrib().GetValue(kAttribLevel)));
    }
    // A profession of 0 falls back to the base profession, so a player with profession 0 and base
    // 3 reads as 3.
    if (Is(key, "race")) return ApiPushInt(L, a->GetProfession() != 0 ? a->GetProfession() : a->GetBaseProfession());
    // Level and family come from the last message 50, not from the actor, although the actor must
    // be found for them to be read.
    if (Is(key, "level")) return ApiPushInt(L, g_view->level());
    if (Is(key, "family")) return ApiPushText(L, g_view->family());
    if (Is(key, "gender")) return ApiPushInt(L, a->GetGender());
    if (Is(key, "ASPD")) return ApiPushInt(L, a->GetAttackSpeed());
    if (Is(key, "MSPD")) return ApiPushInt(L, const_cast<Actor*>(a)->GetMoveSpeed());
    return ApiPushInt(L, 0);  // suitid, curwear and anything else
}

// The table is a view: writing to it changes nothing.
int ViewNewIndex(lua_State*) { return 0; }

int LuaGetOtherPlayerInfo(lua_State* L) { return PushLiveView(L, ViewIndex, ViewNewIndex); }

int LuaShowEquipOther(lua_State* L) {
    if (g_view) g_view->ShowEquipOther(ApiArgTextOr(L, 1));
    return 0;
}

constexpr ScriptName kNames[] = {
    {"GetOtherPlayerInfo", LuaGetOtherPlayerInfo},
    {"ShowEquipOther", LuaShowEquipOther},
};

void OnMessage50(const uint8_t* body, int length) {
    if (g_view) g_view->OnViewEquip(body, length);
}

}  // namespace

void SetOtherPlayerName(const char* name) {
    if (g_view) g_view->SetOtherPlayerName(name);
    else LogError("SetOtherPlayerName: the other-player view is not available");
}

OtherPlayerView::OtherPlayerView() { g_view = this; }
OtherPlayerView::~OtherPlayerView() {
    // If a newer view has taken over g_view, destroying the older one must leave the pointer and
    // the message handler alone.
    if (g_view != this) return;
    g_view = nullptr;
    // The handler is taken out only while it is still this one, so a later registration for
    // message 50 survives.
    if (RegisteredServerMessage(50) == &OnMessage50) RegisterServerMessage(50, nullptr);
}
OtherPlayerView* OtherPlayerView::Instance() { return g_view; }

void OtherPlayerView::Install(FeatureModules& hub) {
    hub.ClaimFeatureWidget(kWidgetAvatar, *this, Name());
    hub.Claim(MessageGroup::OtherPlayer, *this, Name());
    RegisterServerMessage(50, &OnMessage50);
    AddGameEventHook(GameEventHookSlot::kOtherPlayer, &OtherPlayerView::OnOtherPlayerEvent);
}

void OtherPlayerView::Register(ScriptHost& host) { BindScriptNames(host, kNames); }

void OtherPlayerView::SetOtherPlayerName(const char* name) { name_ = Bounded(name, kNameMax); }

void OtherPlayerView::ShowEquipOther(const char* name) {
    SetOtherPlayerName(name);
    // The request carries the stored, already shortened name, so that what is asked for and what
    // later lookups use are the same.
    CmdViewEquip(name_.c_str());
}

void OtherPlayerView::SetOtherPlayerFamily(const char* family) { family_ = Bounded(family, kFamilyMax); }

void OtherPlayerView::OnViewEquip(const uint8_t* body, int length) {
    namespace L = ov_cs::SvrViewEquip;
    const MsgBody b(body, length);
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kViewed) : nullptr;
    if (c) {
        // Cleared once before both lists: the second list adds to the first, and items of the
        // player viewed before must not remain.
        c->ClearRange(0, c->GetCapacity());
        // Each list is read within its own bytes: a count beyond them or the
        // container is cut, never read into the next field.
        ApplyRecordList(kViewed, MsgBody(b.data(), std::min(b.length(), ov_cs::FullItemList::kSize)),
                        itemrec::kFullSize);
        ApplyRecordList(kViewed, b.From(L::second), itemrec::kFullSize);
    } else {
        LogError("message 50: no container %d for the viewed items", kViewed);
    }
    SetOtherPlayerLevel(b.I16(L::level));
    SetOtherPlayerFamily(b.Text(L::family, L::family_count).c_str());
    // Comes last because the event makes listeners read the view, and by then the items, level and
    // family are the new ones.
    OnOtherPlayerEquip();
}

void OtherPlayerView::OnOtherPlayerEquip() {
    // Until the avatar has been drawn again, a missing actor raises no "gone" event for this new
    // answer.
    drawn_ = false;
    DispatchGameEvent(kEventEquip, 1, 0);
}

void OtherPlayerView::OnOtherPlayerEvent(uint32_t id, const GameEventArgs& args) {
    // The first argument passes through to the window: 1 when new equipment arrived, 0 when the
    // drawn player went out of view.
    if (id == kEventEquip) FireGameUiEvent(kUiOtherPlayer, UiEventArgs::Of(static_cast<int>(args.a)));
}

Actor* OtherPlayerView::FindOtherPlayerActor() const {
    if (name_.empty() || !g_pActorMgr) return nullptr;
    return g_pActorMgr->FindActorByName(name_.c_str(), kActorPlayer);
}

void OtherPlayerView::DrawOtherPlayerAvatar(const Rect& rect) {
    Actor* a = FindOtherPlayerActor();
    AvatarSprite* sprite = a ? a->GetSprite() : nullptr;
    if (!sprite) {
        // The player left the view area: the window hears it once.
        if (drawn_) {
            drawn_ = false;
            DispatchGameEvent(kEventEquip, 0, 0);
        }
        return;
    }
    // The sprite belongs to the actor in the world, so its place and angle are saved, changed for
    // this one draw and put back; otherwise the player would jump to the window's position on the
    // map.
    const int x = sprite->x, y = sprite->y;
    const float angle = sprite->angle;
    // The anchor is the middle of the bottom edge: a widget at x 100, y 50 of 80 by 120 draws the
    // sprite at 140, 170.
    sprite->x = rect.x + rect.w / 2;
    sprite->y = rect.y + rect.h;
    sprite->angle = kAvatarAngle;
    sprite->DrawAt(0, 0xFFFFFFFFu, 0, 0);
    sprite->x = x;
    sprite->y = y;
    sprite->angle = angle;
    drawn_ = true;
}

void OtherPlayerView::DrawFeatureWidget(int kind, const Rect& rect, uint32_t) {
    if (kind == kWidgetAvatar) DrawOtherPlayerAvatar(rect);
}

void OtherPlayerView::RefreshOtherPlayer(const char* name) {
    // Asks the server again only for the very player being viewed, and below only while the view
    // window is open.
    if (!name || name_.empty() || name_ != name) return;
    if (GameEvents().GetGlobalQuery(kQueryView) != 0) CmdViewEquip(name_.c_str());
}
