/*
 * Decodes server message 57 into two tables, activities with titles and codes grouped by activity
 * id, and answers list rows and script calls from them. The message handler is a plain function,
 * so it reaches the object through one global pointer that the newest instance holds. Each message
 * replaces both tables and then raises an event, so readers should fetch again after it. The
 * selected id is kept apart from the tables: the script sets it and the code rows follow it, even
 * when a new list no longer has that activity.
 */
#include "features/social/gift_codes.h"

#include <algorithm>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "net/world/msg_body.h"
#include "platform/clipboard.h"
#include "ui/script/script_host.h"
#include "world/game_event.h"

namespace {

GiftCodes* g_gifts = nullptr;

void OnMessage57(const uint8_t* body, int length) {
    if (g_gifts) g_gifts->OnGiftCodeList(body, length);
}

int LuaSetSelActID(lua_State* L) {
    if (g_gifts) g_gifts->SetSelActId(ApiArgInt(L, 1));
    return 0;
}
int LuaGetValidActNum(lua_State* L) { return ApiPushInt(L, g_gifts ? g_gifts->ActivityCount() : 0); }
int LuaGetActIDByIndex(lua_State* L) { return ApiPushInt(L, g_gifts ? g_gifts->GetActivityId(ApiArgInt(L, 1)) : 0); }
int LuaGetCDKEYNumByID(lua_State* L) { return ApiPushInt(L, g_gifts ? g_gifts->GetCdKeyCount(ApiArgInt(L, 1)) : 0); }
int LuaCopyCDKEY(lua_State* L) {
    if (g_gifts) g_gifts->CopyCdKey(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

constexpr ScriptName kNames[] = {
    {"SetSelActID", LuaSetSelActID},
    {"GetValidActNum", LuaGetValidActNum},
    {"GetActIDByIndex", LuaGetActIDByIndex},
    {"GetCDKEYNumByID", LuaGetCDKEYNumByID},
    {"CopyCDKEY", LuaCopyCDKEY},
};

}  // namespace

GiftCodes::GiftCodes() { g_gifts = this; }
// An instance that a newer one has replaced leaves the pointer and the handler alone. The handler
// is removed only while it is still this file's own, so a registration made elsewhere survives.
GiftCodes::~GiftCodes() {
    if (g_gifts != this) return;
    g_gifts = nullptr;
    if (RegisteredServerMessage(57) == &OnMessage57) RegisterServerMessage(57, nullptr);
}

void GiftCodes::Install(FeatureModules& hub) {
    RegisterServerMessage(57, &OnMessage57);
    hub.ClaimListRows(kTitleRows, *this, Name());
    hub.ClaimListRows(kCodeRows, *this, Name());
}

bool GiftCodes::GetListRow(int kind, int index, ListRow& row) {
    if (kind == kTitleRows) {
        if (index < 0 || index >= ActivityCount()) return false;
        row.SetText(0, activities_[static_cast<size_t>(index)].title.c_str());
        row.number[0] = activities_[static_cast<size_t>(index)].id;
        return true;
    }
    // A selection without codes has a count of 0, so every index is refused and the list shows
    // empty.
    if (kind != kCodeRows || index < 0 || index >= GetCdKeyCount(selected_)) return false;
    row.SetText(0, GetCdKeyText(selected_, index).c_str());
    return true;
}

void GiftCodes::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
}

void GiftCodes::OnGiftCodeList(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    activities_.clear();
    groups_.clear();
    // At most the twenty places of the record, and the codes the body holds.
    const int n = std::clamp<int32_t>(b.I32(0), 0, kMaxActivities);
    if (n != b.I32(0)) LogError("gift codes: %d activities outside 0..%d", b.I32(0), kMaxActivities);
    for (int i = 0; i < n; ++i) {
        const int at = 4 + i * kRecordSize;
        // A record is a 32-bit id and 32 bytes of text, 36 in all.
        activities_.push_back({b.I32(at), b.Text(at + 4, kTextSize)});
    }
    // The count's place follows from the fixed activity table: 4 + 20 * 36 = 724, so it stays
    // there however few activities are in use.
    const int m = std::clamp<int32_t>(b.I32(kCodeCountAt), 0, b.EntriesFrom(kCodesAt, kRecordSize));
    if (m != b.I32(kCodeCountAt)) LogError("gift codes: %d codes where the message holds %d", b.I32(kCodeCountAt), m);
    for (int i = 0; i < m; ++i) {
        const int at = kCodesAt + i * kRecordSize;
        const int32_t id = b.I32(at);
        std::string code = b.Text(at + 4, kTextSize);
        // Codes are gathered by id in the order they arrive, so records of one activity need not
        // be adjacent: ids 7, 9, 7 make two groups, with two codes in the first.
        auto it = std::find_if(groups_.begin(), groups_.end(), [id](const Group& g) { return g.id == id; });
        if (it == groups_.end()) {
            groups_.push_back({id, {}});
            // push_back may move the storage, so the iterator is taken again.
            it = groups_.end() - 1;
        }
        it->codes.push_back(std::move(code));
    }
    // Raised last, so a listener already sees the full tables.
    DispatchGameEvent(kEventGiftCodes, 0, 0);
}

const GiftCodes::Group* GiftCodes::FindGroup(int32_t id) const {
    for (const Group& g : groups_)
        if (g.id == id) return &g;
    return nullptr;
}

int32_t GiftCodes::GetActivityId(int index) const {
    return index >= 0 && index < ActivityCount() ? activities_[static_cast<size_t>(index)].id : 0;
}

std::string GiftCodes::GetActivityTitle(int index) const {
    return index >= 0 && index < ActivityCount() ? activities_[static_cast<size_t>(index)].title : std::string();
}

int GiftCodes::GetCdKeyCount(int32_t activityId) const {
    const Group* g = FindGroup(activityId);
    return g ? static_cast<int>(g->codes.size()) : 0;
}

std::string GiftCodes::GetCdKeyText(int32_t activityId, int index) const {
    const Group* g = FindGroup(activityId);
    if (!g || index < 0 || index >= static_cast<int>(g->codes.size())) return {};
    return g->codes[static_cast<size_t>(index)];
}

bool GiftCodes::CopyCdKey(int32_t activityId, int index) const {
    const Group* g = FindGroup(activityId);
    // An index outside a group's codes is refused; an activity without codes copies "".
    if (g && (index < 0 || index >= static_cast<int>(g->codes.size()))) return false;
    return platform::SetClipboardText(GetCdKeyText(activityId, index));
}
