// GetGameVar / SetGameVar: one keyed view of the settings the UI shows, each
// key routed to its owner (device settings, account flags, the role record,
// the main player's option flags, the PK mode, item names). Nothing is kept
// here.
#include <lua.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/account_data.h"
#include "core/text_util.h"
#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_world.h"
#include "net/net_client.h"
#include "net/server_directory.h"
#include "ui/script/script_number.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

// These names go unchanged to the device settings as configuration keys. "cluster" is also reached
// through the key "area", which on writing selects the server cluster too.
constexpr const char* kDeviceKeys[] = {"driver", "screentype", "fullscreen", "cloud", "weather",
                                       "fog",    "SetPetNum",  "music",      "sound", "cluster"};
// The option flags the UI names, 119.. in this order.
constexpr const char* kOptionKeys[] = {"accelbarex",   "storecash",  "actionopen", "actionview", "actionfilter",
                                       "actionclear", "actionsize", "chatfade",   "actionmsg"};
// A flag's number is this base plus the key's index in kOptionKeys: "chatfade" at index 7 is flag
// 126. Inserting or reordering keys there would shift the flags behind them.
constexpr int kFirstOptionFlag = 119;
// Role-record words: key, word number (the settings block's offset is
// (word - 4) * 4).
struct RoleWord {
    const char* key;
    int word;
};
constexpr RoleWord kRoleWords[] = {
    {"playername", 7},  {"monstername", 8}, {"shadow", 9},    {"envsound", 10},      {"rejectmail", 11},
    {"keepmail", 12},   {"fullnote", 13},   {"autopop", 14},  {"volume", 15},        {"miccount", 17},
    {"mictimer", 18},   {"micmode", 19},    {"matename", 20}, {"notice", 21},        {"autochgstatus", 29},
    {"autosupplyvalue", 87}, {"tone", 16},  {"aec", 28},      {"hppercent1", 89},    {"hppercent2", 91},
    {"sppercent1", 93}, {"sppercent2", 95}, {"hpitem1", 88},  {"hpitem2", 90},       {"spitem1", 92},
    {"spitem2", 94},
};
// The text block covers words 30 to 45 in the numbering of kRoleWords (104 / 4 + 4 = 30, 16 words
// long), and no entry of that table may fall inside it.
constexpr int kSzinfoOffset = 104, kSzinfoBytes = 64;

bool Is(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

template <size_t N>
int IndexOf(const char* key, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (Is(key, names[i])) return static_cast<int>(i);
    return -1;
}

// The result points into the constant table, so it stays valid for the whole run; null means the
// key is no role word.
const RoleWord* FindRoleWord(const char* key) {
    for (const RoleWord& w : kRoleWords)
        if (Is(key, w.key)) return &w;
    return nullptr;
}
// Word 4 is offset 0, so "playername" at word 7 lies at byte 12 and "hppercent1" at word 89 at
// byte 340.
int RoleOffset(const RoleWord& w) { return (w.word - 4) * 4; }

// Item keys are text to the script on reading and writing, while the record keeps the item's id.
bool IsItemKey(const char* k) { return Is(k, "hpitem1") || Is(k, "hpitem2") || Is(k, "spitem1") || Is(k, "spitem2"); }
// Percent keys are written as text such as "35%" but read back as a plain number.
bool IsPercentKey(const char* k) {
    return Is(k, "hppercent1") || Is(k, "hppercent2") || Is(k, "sppercent1") || Is(k, "sppercent2");
}
bool IsDeviceKey(const char* k) { return IndexOf(k, kDeviceKeys) >= 0; }

AccountData* Account() { return GetAccountData(); }
GameServices* Services() { return g_pGameData ? &g_pGameData->services() : nullptr; }
// Without game services each device key reads as 0, and SetDevice drops the write.
int Device(const char* key) { return Services() ? Services()->GetConfigValue(key) : 0; }
void SetDevice(const char* key, int value) {
    if (Services()) Services()->SetConfigValue(key, value);
}

bool InGameState() { return GetGameState() == kStateInGame; }
bool InGame() { return InGameState() && World().mainPlayer; }

// The account flag a key names (null: not an account flag).
uint8_t* AccountFlag(const char* key) {
    // Null here can also mean that there is no account, which is why IsAccountFlagKey exists as a
    // separate test.
    AccountData* a = Account();
    if (!a) return nullptr;
    if (Is(key, "saveuin")) return &a->saveuin;
    if (Is(key, "yxhide")) return &a->yxhide;
    if (Is(key, "savexieyi")) return &a->savexieyi;
    if (Is(key, "savechildren")) return &a->savechildren;
    if (Is(key, "saveSDKUrl")) return &a->saveSDKUrl;
    if (Is(key, "homepage")) return &a->homepage;
    if (Is(key, "record")) return &a->record;
    if (Is(key, "showpet")) {
        // This flag lives in the login record rather than in the account, so it can be missing
        // while the others exist.
        LoginRecord* login = a->GetLoginRecord();
        return login ? &login->showpet : nullptr;
    }
    return nullptr;
}
// Tests the name alone, so LuaSetGameVar can stop at an account key even when no account is there
// to take it. A key added to AccountFlag must be added here as well.
bool IsAccountFlagKey(const char* k) {
    return Is(k, "saveuin") || Is(k, "yxhide") || Is(k, "savexieyi") || Is(k, "savechildren") ||
           Is(k, "saveSDKUrl") || Is(k, "homepage") || Is(k, "record") || Is(k, "showpet");
}

// The effect manager's mode wins while the manager exists; the account's stored value answers
// otherwise.
int Perform() {
    if (EffectMgr* e = EffectMgr::Instance()) return e->GetPerform();
    return Account() ? Account()->perform : 0;
}

// The item description's name for the id stored in the word, or "无".
std::string ItemName(int32_t id) {
    // Id 0 means no item and skips the lookup.
    const uint8_t* desc = (g_pItemMgr && id != 0) ? g_pItemMgr->FindItemDesc(id) : nullptr;
    if (!desc) return "无";
    return RecItemName(desc);
}

// The reverse of ItemName. The id is the description's first four bytes, copied out because a byte
// pointer promises no alignment. An unknown name gives 0, which ItemName shows as "无".
int32_t ItemIdByName(const char* name) {
    const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDescByName(name) : nullptr;
    if (!desc) return 0;
    int32_t id;
    std::memcpy(&id, desc, sizeof id);
    return id;
}

// The text's leading decimal integer ("35%" gives 35, "abc" 0).
int32_t LeadingInteger(const char* text) {
    // Parsed in 64 bits and then clamped, so "3000000000" gives 2147483647 instead of wrapping to
    // a negative number.
    const long long v = std::strtoll(text, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// The order of the tests decides when a key can be read: account and device keys come before the
// state check and also work on the login screens, the rest answer only in game. "record" is held
// back from the first test so that it reads 0 outside the game.
int PushGameVar(lua_State* L, const char* key) {
    // Account and device keys: any time.
    if (uint8_t* flag = AccountFlag(key); flag && !Is(key, "record")) return ApiPushInt(L, *flag);
    if (Is(key, "area")) return ApiPushInt(L, Device("cluster"));
    if (Is(key, "perform")) return ApiPushInt(L, Perform());
    if (IsDeviceKey(key)) return ApiPushInt(L, Device(key));
    const bool szinfo = Is(key, "szinfo");
    // "szinfo" is a text key, so it gets an empty string here where the others get 0.
    if (!InGameState()) return szinfo ? ApiPushText(L, "") : ApiPushInt(L, 0);
    if (!World().mainPlayer) return ApiPushInt(L, 0);
    RoleRecord* role = EventWorld().Role();
    if (szinfo) return ApiPushText(L, role ? role->GetSettingText(kSzinfoOffset, kSzinfoBytes) : std::string());
    if (Is(key, "nopk")) return ApiPushInt(L, Features().GetPkMode());
    if (Is(key, "record")) return ApiPushInt(L, Account() ? Account()->record : 0);
    if (const int n = IndexOf(key, kOptionKeys); n >= 0)
        return ApiPushInt(L, EventWorld().GetOptionFlag(kFirstOptionFlag + n) ? 1 : 0);
    if (const RoleWord* w = FindRoleWord(key)) {
        // Without a role record the value is 0, which an item key turns into "无".
        const int32_t value = role ? role->GetSetting(RoleOffset(*w)) : 0;
        return IsItemKey(key) ? ApiPushText(L, ItemName(value)) : ApiPushInt(L, value);
    }
    // A key that nothing above knows reads as 0 and raises no error.
    return ApiPushInt(L, 0);
}

}  // namespace

// A negative second argument asks for a fixed answer instead of the stored value: 50 for "sound"
// and "music", 0 for other keys.
int LuaGetGameVar(lua_State* L) {
    const char* key = ApiArgTextOr(L, 1, "");
    if (ApiArgCount(L) >= 2 && ApiArgInt(L, 2) < 0)
        return ApiPushInt(L, (Is(key, "sound") || Is(key, "music")) ? 50 : 0);
    return PushGameVar(L, key);
}

int LuaSetGameVar(lua_State* L) {
    const char* key = ApiArgTextOr(L, 1, "");
    // The key decides how argument 2 is read, so this must be settled before the value is fetched.
    const bool textValue = Is(key, "szinfo") || IsItemKey(key) || IsPercentKey(key);
    const char* text = textValue ? ApiArgTextOr(L, 2, "") : "";
    const int32_t value = textValue ? 0 : ApiArgInt(L, 2);
    if (IsAccountFlagKey(key)) {
        // Any nonzero value is stored as 1. The return below also runs without an account, so the
        // key never falls through to the later tests.
        if (uint8_t* flag = AccountFlag(key)) *flag = value != 0 ? 1 : 0;
        return 0;
    }
    if (Is(key, "area")) {
        SetDevice("cluster", value);
        // A cluster the directory does not list is stored, not selected.
        CServerDirectory* dir = GetServerDirectory();
        if (dir && value >= 0 && value < dir->GetClusterCount()) dir->SetClusterIndex(value);
        return 0;
    }
    if (Is(key, "perform")) {
        // The manager's mode is the one the account write stores.
        if (EffectMgr* e = EffectMgr::Instance())
            e->SetPerform(value);
        else if (Account())
            Account()->perform = value;
        return 0;
    }
    if (IsDeviceKey(key)) {
        SetDevice(key, value);
        return 0;
    }
    // From here on the keys belong to the character and need both the in-game state and a main
    // player; earlier writes are dropped without a message.
    if (!InGame()) return 0;
    if (Is(key, "nopk")) {
        Features().ChangePkMode(value, false);
        return 0;
    }
    if (const int n = IndexOf(key, kOptionKeys); n >= 0) {
        EventWorld().SetOptionFlag(kFirstOptionFlag + n, value != 0);
        return 0;
    }
    RoleRecord* role = EventWorld().Role();
    if (!role) return 0;
    if (Is(key, "szinfo")) {
        // At most 63 bytes, never ending inside a character.
        std::string s = text;
        if (s.size() > kSzinfoBytes - 1) {
            size_t n = kSzinfoBytes - 1;
            // The cut keeps bytes 0 to 62. If byte 63 is the second half of a two-byte character,
            // its first half at 62 would be left alone, so the cut moves back to 62 bytes.
            if (IsDbcsTrailByte(s.c_str(), static_cast<int>(n))) --n;
            s.resize(n);
        }
        role->SetSettingText(kSzinfoOffset, kSzinfoBytes, s);
        return 0;
    }
    const RoleWord* w = FindRoleWord(key);
    // "tone" and "aec" can be read through GetGameVar but are not writable here.
    if (!w || Is(key, "tone") || Is(key, "aec")) return 0;
    if (IsPercentKey(key)) role->SetSetting(RoleOffset(*w), LeadingInteger(text));
    else if (IsItemKey(key)) role->SetSetting(RoleOffset(*w), ItemIdByName(text));
    else role->SetSetting(RoleOffset(*w), value);
    return 0;
}
