// GetMainPetInfo: a live view of the pet selected in the pet bag, read from
// its 138-byte record when the page asks; and the pet bindings of the
// character page (nickname, hiding, how many pets show in view).
#include <lua.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "gameapi/game_api.h"
#include "gameapi/pages/pages.h"
#include "net/requests/feature_requests.h"
#include "net/world/chat_msgs.h"
#include "net/world/pet_records.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_attrib.h"
#include "world/world_features.h"

namespace {

constexpr const char* kPrefixes[] = {"野蛮的", "智灵的", "追风的", "荒原的", "再生的", "普通的"};
constexpr int kLastPrefix = static_cast<int>(std::size(kPrefixes)) - 1;
// The base values of STR, INT, VIT, AGI come from the record's byte pairs,
// SPI and DEX from its i32 values; each has a second byte in that order.
constexpr const char* kStatKeys[] = {"STR", "INT", "VIT", "AGI", "SPI", "DEX"};
// The record's i32 values, in order (see PetRecordToAttribs).
enum PetValue { kValSpi = 3, kValDex = 4, kValCurHp = 6, kValMaxHp = 7, kValCurSp = 8, kValMaxSp = 9, kValExp = 10 };
constexpr int kStarBytes = 2;
constexpr int kMaxStarText = 255;
// Holy fruits add on top of the 70 points a holy pet already has.
constexpr int32_t kHolyBase = 70;

bool Is(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

int32_t Value(const uint8_t* r, int index) { return bytes::LoadLeI32(r + petrec::kValues + 4 * index); }

int64_t BaseStat(const uint8_t* r, int stat) {
    if (stat < 4) return r[petrec::kPairs + 2 * stat] << 8 | r[petrec::kPairs + 2 * stat + 1];
    return Value(r, stat == 4 ? kValSpi : kValDex);
}

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

const char* Prefix(const uint8_t* r) { return kPrefixes[std::min<int>(r[petrec::kPrefix], kLastPrefix)]; }

std::string Nickname(const uint8_t* r) {
    const char* name = reinterpret_cast<const char*>(r + petrec::kName);
    return std::string(name, strnlen(name, petrec::kNameSize));
}

const Actor* PetActor() {
    const CMainPlayer* me = ApiMainPlayer();
    return me && me->GetPetId() && g_pActorMgr ? g_pActorMgr->FindActor(me->GetPetId()) : nullptr;
}

int PushNumberKey(lua_State* L, const uint8_t* r, const char* key) {
    const struct {
        const char* name;
        int64_t value;
    } kKeys[] = {
        {"gender", r[petrec::kGender]},     {"HABIT", r[petrec::kHabit]},     {"LEVEL", r[petrec::kLevel]},
        {"STARVE", r[petrec::kHunger]},     {"TRUST", r[petrec::kTrust]},     {"CURHP", Value(r, kValCurHp)},
        {"MAXHP", Value(r, kValMaxHp)},     {"CURSP", Value(r, kValCurSp)},   {"MAXSP", Value(r, kValMaxSp)},
        {"EXP", Value(r, kValExp)},
        {"POINTS", r[petrec::kFreePoints + 1] * 256 + r[petrec::kFreePoints]},
    };
    for (const auto& k : kKeys)
        if (Is(key, k.name)) return ApiPushInt(L, k.value);
    for (int i = 0; i < petrec::kSecondByteCount; ++i)
        if (Is(key, kStatKeys[i])) return ApiPushInt(L, Saturate(256 * r[petrec::kSecondBytes + i] + BaseStat(r, i)));
    return -1;
}

std::string FruitText(const uint8_t* r, bool holy) {
    char text[256] = {};
    const int32_t given = bytes::LoadLeI16(r + (holy ? petrec::kHolyFruit : petrec::kLoveFruit));
    const int32_t most = Features().GetPetFruitMaxPoints(holy);
    if (!holy) {
        std::snprintf(text, sizeof text, "最多加成 %d 个自由点数，已成功使用宠爱PP果增加 %d 点自由点", most, given);
        return text;
    }
    switch (r[petrec::kHolyState]) {
        case 0: return " ";
        case 1:
            std::snprintf(text, sizeof text, "宠物已圣化，最多加成 %d 个自由点数，已成功使用圣化PP果增加 %d 点自由点",
                          most - kHolyBase, given);
            return text;
        case 2:
            std::snprintf(text, sizeof text, "宠物已黄金圣化，最多加成 %d 个自由点数，已成功使用圣化PP果增加 %d 点自由点",
                          most, given);
            return text;
        default: return "";
    }
}

int PetIndex(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    const CItem* pet = g_pItemMgr ? g_pItemMgr->GetSelectedPet() : nullptr;
    if (!key || !pet) return 0;
    const uint8_t* r = pet->Attribs();
    if (Is(key, "name")) return ApiPushText(L, std::string(Prefix(r)) + Nickname(r));
    if (Is(key, "prename")) return ApiPushText(L, Prefix(r));
    if (Is(key, "nickname")) return ApiPushText(L, Nickname(r));
    if (int n = PushNumberKey(L, r, key); n >= 0) return n;
    if (Is(key, "IsNotHide") || Is(key, "IsNotHideOpen")) {
        const Actor* a = PetActor();
        if (!a) return ApiPushInt(L, 0);
        return ApiPushInt(L, (Is(key, "IsNotHide") ? a->IsNotHide() : a->CanNotHide()) ? 1 : 0);
    }
    if (Is(key, "arousal")) return ApiPushText(L, ArousalStars(r[petrec::kArousal]));
    if (Is(key, "EXPUP")) return ApiPushInt(L, g_pItemMgr->petValue);
    if (Is(key, "loveppPoint")) return ApiPushText(L, FruitText(r, false));
    if (Is(key, "holyppPoint")) return ApiPushText(L, FruitText(r, true));
    return ApiPushInt(L, g_pItemMgr->petAttribs.GetValueByName(key));
}

// A pet's points are spent one at a time at the server: the value is not sent.
int PetNewIndex(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    if (!key) return 0;
    const int type = GetAttribIdByName(key);
    if (IsExposedPlayerAttrib(type)) CmdSetPetValue(type);
    return 0;
}

}  // namespace

std::string ArousalStars(int count) {
    const int n = std::clamp(count, 0, kMaxStarText / kStarBytes);
    std::string out;
    out.reserve(static_cast<size_t>(n * kStarBytes));
    for (int i = 0; i < n; ++i) out += "★";
    return out;
}

int LuaGetMainPetInfo(lua_State* L) {
    if (!g_pItemMgr || !g_pItemMgr->GetSelectedPet()) {
        lua_pushnil(L);
        return 1;
    }
    return PushLiveView(L, PetIndex, PetNewIndex);
}

int LuaSetPetNickName(lua_State* L) {
    CmdSetPetNickName(ApiArgTextOr(L, 1));
    return 0;
}

int LuaSetPetCanNotHide(lua_State* L) {
    const int32_t n = ApiArgInt(L, 1);
    CmdSetPetCanNotHide(n);
    // The pet's first display byte: "IsNotHide" reads it, and other players
    // see a pet whose byte is set.
    if (Actor* pet = const_cast<Actor*>(PetActor())) pet->SetNotHide(n != 0);
    return 0;
}

int LuaGetPetMaxNumInView(lua_State* L) { return ApiPushInt(L, g_pActorMgr ? g_pActorMgr->GetPetMaxNumInView() : 0); }

int LuaSetPetMaxNumInView(lua_State* L) {
    // Outside 0..100 the manager takes its default.
    if (g_pActorMgr) g_pActorMgr->SetPetMaxNumInView(ApiArgInt(L, 1));
    return 0;
}
