/*
 * Mirrors the server's foster record in a byte array and lets interface scripts read it, price the
 * next step and send commands. The script functions reach the live module through g_foster;
 * sending a command changes nothing locally. State moves when a reply arrives: OnFosterMessage
 * drops the sub byte, HandleFosterMessage patches the bytes and then runs a page script, so script
 * calls made from there read the new values. Costs joins this state with the table loaded in
 * Register. Passwords are taken from their edits, encoded, sent and wiped within one call.
 */
#include "features/pets/foster_pvp.h"

#include <algorithm>
#include <string>
#include <cinttypes>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "ov_cs_layout.h"
#include "net/requests/request_writer.h"
#include "net/secu_lock.h"
#include "net/world/world_message_features.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "world/game_event.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"

using namespace foster;

namespace foster {
// The index is the attribute's position in the points and in the changes alike, so this order must
// follow the record.
const char* const kAttrKeys[kAttrs] = {"HPPoint1", "SPPoint1", "AtkPoint1", "MatkPoint1", "HPPoint2",
                                       "HurtAbsorbPoint2", "MagicHurtAbsorbPoint2", "FirmPoint2", "CalmPoint2",
                                       "HPPoint3", "HurtAbsorbPoint3", "MagicHurtAbsorbPoint3", "AtkPoint3",
                                       "MatkPoint3"};
// Costs uses these values as indexes into arrays of three and takes 0, 4 and 9 as the first
// attribute of their groups, so regrouping means changing those numbers too.
const int kAttrGroup[kAttrs] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
}  // namespace foster

// The state mirrors the server's record field for field.
static_assert(kStateSize == ov_cs::FosterState::kSize && kUnlocked == ov_cs::FosterState::unlocked &&
              kHasPwd == ov_cs::FosterState::hasPwd && kGrowPeriod == ov_cs::FosterState::growPeriod &&
              kMaxAttr == ov_cs::FosterState::maxAttr && kPoints == ov_cs::FosterState::points &&
              kChanges == ov_cs::FosterState::changes && kAttrs == ov_cs::FosterState::points_count);

namespace {

// The message handler and the script functions have no object of their own, so they go through
// this pointer and test it before use.
FosterPvp* g_foster = nullptr;
// Each group's item count by its highest percent: above 25, 50, 75, 90.
constexpr int kThresholds[4] = {25, 50, 75, 90};
// One row per group, one column per threshold: a highest percent of 80 in group 1 passes 25, 50
// and 75 and needs 6 items.
constexpr int kGroupCounts[3][4] = {{2, 3, 4, 5}, {3, 4, 6, 8}, {4, 6, 9, 12}};

// The router hands the body with its sub byte; the state reads after it.
void OnFosterMessage(const uint8_t* body, int length) {
    if (g_foster && body && length > 0) g_foster->HandleFosterMessage(body + 1, length - 1);
}

// The edit's text (at most 16 characters) encoded, the edit left empty;
// false when there is no such widget.
bool TakePassword(const char* path, FosterPassword& out) {
    std::string typed;
    if (!TakeWidgetText(path, typed)) return false;
    // The buffer has one byte more than this limit, which leaves room for the terminator.
    const size_t n = std::min<size_t>(typed.size(), kPasswordRead);
    std::memcpy(out.typed, typed.data(), n);
    out.typed[n] = '\0';
    // The string is a second copy of the password, outside the buffers that FosterPassword wipes.
    WipeText(typed);
    EncodeFosterPassword(out.typed, out);
    return true;
}

int LuaCheckFosterPwd(lua_State* L) {
    if (g_foster) g_foster->CheckFosterPwd(ApiArgTextOr(L, 1));
    return 0;
}
int LuaModifyFosterPwd(lua_State* L) {
    // False means no module or a confirmation that differs. True means the request was handed
    // over, not that the server accepted the password.
    const bool sent = g_foster && g_foster->ModifyFosterPwd(ApiArgTextOr(L, 1), ApiArgTextOr(L, 2), ApiArgTextOr(L, 3));
    return ApiPushBool(L, sent);
}
int LuaReqNewPVPStat(lua_State*) {
    if (g_foster) g_foster->SendOp(kOpStat, 0);
    return 0;
}
int LuaStartFosterPVP(lua_State* L) {
    if (g_foster) g_foster->SendOp(kOpStart, ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}
int LuaSaveFosterPVP(lua_State*) {
    if (g_foster) g_foster->SendOp(kOpSave, 0);
    return 0;
}
int LuaCancelFosterPVP(lua_State*) {
    if (g_foster) g_foster->SendOp(kOpCancel, 0);
    return 0;
}
int LuaLockFosterPVP(lua_State*) {
    if (g_foster) g_foster->SendOp(kOpLock, 0);
    return 0;
}
int LuaForgetFosterPwd(lua_State*) {
    if (g_foster) g_foster->SendOp(kOpForget, 0);
    return 0;
}
int LuaGetNewPVPAttr(lua_State* L) {
    if (!g_foster) return 0;
    g_foster->PushAttr(L);
    return 1;
}
int LuaGetNewPVPAttrDesc(lua_State* L) {
    if (!g_foster) return 0;
    g_foster->PushAttrDesc(L);
    return 1;
}

constexpr ScriptName kNames[] = {
    {"CheckFosterPwd", LuaCheckFosterPwd},   {"ModifyFosterPwd", LuaModifyFosterPwd},
    {"ReqNewPVPStat", LuaReqNewPVPStat},     {"StartFosterPVP", LuaStartFosterPVP},
    {"SaveFosterPVP", LuaSaveFosterPVP},     {"CancelFosterPVP", LuaCancelFosterPVP},
    {"LockFosterPVP", LuaLockFosterPVP},     {"ForgetFosterPwd", LuaForgetFosterPwd},
    {"GetNewPVPAttr", LuaGetNewPVPAttr},     {"GetNewPVPAttrDesc", LuaGetNewPVPAttrDesc},
};

}  // namespace

// Runs on each way out of the functions that hold a password, so the early return on a mismatch
// wipes both forms as well.
FosterPassword::~FosterPassword() {
    WipeBytes(typed, sizeof typed);
    WipeBytes(bytes, sizeof bytes);
}

// Letters and digits map to 0..61: 'z' is 25, 'A' 26, 'Z' 51, '0' 52 and '9' 61. Other characters
// have 97 subtracted and wrap at 256, so '_' (95) becomes 254.
uint8_t EncodeFosterChar(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 26);
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0' + 52);
    return static_cast<uint8_t>(static_cast<uint8_t>(c) - 97);
}

void EncodeFosterPassword(const char* text, FosterPassword& out) {
    // Cleared first, so a text shorter than 8 characters leaves zeros behind it and nothing of an
    // earlier password.
    WipeBytes(out.bytes, sizeof out.bytes);
    for (int i = 0; text && text[i] && i < kPasswordField; ++i) out.bytes[i] = EncodeFosterChar(text[i]);
}

std::string FormatFosterMoney(int64_t m) {
    // One gold is 1000000 copper and one silver 1000: 12345678 gives 12, 345 and 678.
    const int64_t gold = m / 1000000, silver = (m - gold * 1000000) / 1000, copper = m - gold * 1000000 - silver * 1000;
    char text[96];
    std::snprintf(text, sizeof text, "%" PRId64 "金 %" PRId64 "银 %" PRId64 "铜", gold, silver, copper);
    return text;
}

FosterPvp::FosterPvp() { g_foster = this; }
FosterPvp::~FosterPvp() {
    // The pointer is cleared only if it still names this object, and the handler removed only if
    // it is still the registered one, so a later owner keeps its place.
    if (g_foster == this) g_foster = nullptr;
    if (RegisteredServerSubMessage(kMessage, kSub) == &OnFosterMessage) RegisterServerSubMessage(kMessage, kSub, nullptr);
}
FosterPvp* FosterPvp::Instance() { return g_foster; }

void FosterPvp::Install(FeatureModules&) { RegisterServerSubMessage(kMessage, kSub, &OnFosterMessage); }

void FosterPvp::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    LoadTable();
}

void FosterPvp::LoadTable() {
    auto t = std::make_unique<CResTable>("ov_NewPVPGrow.bin");
    // Costs reads fields at fixed offsets, so a table that fails to load or has another record
    // size is dropped and table_ becomes null.
    table_ = t->IsLoaded() && t->RequireRecordSize(kRecordSize) ? std::move(t) : nullptr;
}

// The bytes are little-endian and the cast restores the sign. i must be 0 to 13: Point(13) starts
// at byte 31, Change(13) at 59.
int16_t FosterPvp::Point(int i) const { return static_cast<int16_t>(bytes::LoadLe16(&state_[static_cast<size_t>(kPoints + 2 * i)])); }
int16_t FosterPvp::Change(int i) const { return static_cast<int16_t>(bytes::LoadLe16(&state_[static_cast<size_t>(kChanges + 2 * i)])); }
int16_t FosterPvp::MaxAttr() const { return static_cast<int16_t>(bytes::LoadLe16(&state_[kMaxAttr])); }

// Cases that break go on to the page update, while a return skips it. A refused unlock, lock or
// cancel therefore leaves state and page as they were.
void FosterPvp::HandleFosterMessage(const uint8_t* body, int length) {
    namespace m = ov_cs::Svr90Foster;
    const MsgBody b(body, length);
    const MsgBody d = b.From(m::data);
    const int flag = d.U8(ov_cs::FosterFlag::flag);
    switch (b.U8(m::op)) {
    case kOpModifyPwd:
        if (flag) state_[kHasPwd] = 1;
        return;
    case kOpCheckPwd:
        if (!flag) return;
        state_[kUnlocked] = 1;
        break;
    case kOpStat: d.Copy(0, state_.data(), kStateSize); break;
    // Only the changes are written; the points wait for the save reply.
    case kOpStart: d.Copy(ov_cs::FosterChanges::changes, state_.data() + kChanges, 2 * kAttrs); break;
    case kOpSave:
        d.Copy(ov_cs::FosterSaved::points, state_.data() + kPoints, 2 * kAttrs);
        d.Copy(ov_cs::FosterSaved::maxAttr, state_.data() + kMaxAttr, 2);
        state_[kGrowPeriod] = d.U8(ov_cs::FosterSaved::growPeriod);
        // The changes are the last field, so filling to the end clears exactly their 28 bytes. The
        // points come from the reply and are not added up here.
        std::fill(state_.begin() + kChanges, state_.end(), 0);
        break;
    case kOpCancel:
        if (flag != 1) return;
        std::fill(state_.begin() + kChanges, state_.end(), 0);
        break;
    case kOpLock:
        if (!flag) return;
        state_[kUnlocked] = 0;
        break;
    case kOpOpen: RunScriptFormat("%s", kOpenPage); return;
    default: return;
    }
    RunScriptFormat("%s", kPage);
}

void FosterPvp::CheckFosterPwd(const char* path) {
    FosterPassword pwd;
    if (!TakePassword(path, pwd)) return;
    RequestWriter w(kMessage);
    w.U8(0, kSub).U8(1, kOpCheckPwd).I32(kEchoAt, GetSecuLockSessionId()).Bytes(kFirstPwdAt, pwd.bytes, kPasswordField);
    w.SendAndWipe(kCheckRecord);
}

bool FosterPvp::ModifyFosterPwd(const char* oldPath, const char* newPath, const char* confirmPath) {
    FosterPassword oldPwd, newPwd, confirm;
    // The three edits are read before the comparison, so they are emptied even when the new
    // passwords differ.
    TakePassword(oldPath, oldPwd);
    TakePassword(newPath, newPwd);
    TakePassword(confirmPath, confirm);
    // The confirmation is compared as typed: a slip past the eighth character is still a slip.
    if (std::strcmp(newPwd.typed, confirm.typed) != 0) {
        GameEvents().UiMessageBox(1, "Message", kMismatch);
        return false;
    }
    RequestWriter w(kMessage);
    w.U8(0, kSub).U8(1, kOpModifyPwd).I32(kEchoAt, GetSecuLockSessionId());
    // The old password takes bytes 6 to 13 and the new one 14 to 21, which fills the 22-byte
    // record. The confirmation is not sent.
    w.Bytes(kFirstPwdAt, oldPwd.bytes, kPasswordField).Bytes(kSecondPwdAt, newPwd.bytes, kPasswordField);
    w.SendAndWipe(kModifyRecord);
    return true;
}

// b becomes a fourth byte when it is 0 or more: a save goes out as {12, 5, 0}. kOpStart has that
// byte whatever b is, so a negative argument does not shorten its request.
void FosterPvp::SendOp(int op, int a, int b) {
    RequestWriter w(kMessage);
    w.U8(0, kSub).U8(1, op).U8(2, a);
    if (b >= 0 || op == kOpStart) w.U8(3, b);
    w.Send();
}

// For each attribute the first record of its group whose percent range, ends included, holds the
// current percent sets the price. An attribute without a match adds no money and keeps color 0.
bool FosterPvp::Costs(FosterCosts& out) const {
    out = FosterCosts();
    if (!table_) return false;
    const int max = MaxAttr();
    int percent[kAttrs] = {}, highest[3] = {};
    int32_t itemId = 0;
    // The percent is cut down to an integer: 50 points of a maximum of 80 count as 62.
    for (int i = 0; i < kAttrs; ++i) {
        // A maximum of 0 leaves every percent at 0.
        percent[i] = max > 0 ? Point(i) * 100 / max : 0;
        const int g = kAttrGroup[i];
        highest[g] = std::max(highest[g], percent[i]);
        for (int k = 0; k < table_->count; ++k) {
            const auto* r = static_cast<const uint8_t*>(table_->GetAt(k));
            if (!r || r[kGroup] != g || static_cast<int8_t>(r[kLowPercent]) > percent[i] ||
                percent[i] > static_cast<int8_t>(r[kHighPercent]))
                continue;
            out.color[i] = k;
            out.money[g] += RecI32(r, kMoney);
            // These amounts are a price for the whole group, so they are taken once, from its
            // first attribute, while the money above is summed over the attributes.
            if (i == 0 || i == 4 || i == 9) {
                out.itemCount[g] = RecI32(r, kItemCount);
                out.exp[g] = RecI32(r, kExp);
                out.jjd[g] = RecI32(r, kJjd);
                out.yixing[g] = RecI32(r, kYixing);
                // There is one item name for the three groups; a later group's non-zero item
                // replaces an earlier one.
                if (RecI32(r, kItem)) itemId = RecI32(r, kItem);
            }
            break;
        }
    }
    // The thresholds rise, so the last one passed decides. They are strict: in group 0 a highest
    // percent of 75 gives 3 items and 76 gives 4. At 25 or less the table's count stays.
    for (int g = 0; g < 3; ++g)
        for (int t = 0; t < 4; ++t)
            if (highest[g] > kThresholds[t]) out.itemCount[g] = kGroupCounts[g][t];
    const uint8_t* desc = itemId && g_pItemMgr ? g_pItemMgr->FindItemDesc(itemId) : nullptr;
    out.itemName = desc ? RecItemName(desc) : kDefaultItem;
    return true;
}

void FosterPvp::PushAttr(lua_State* L) const {
    lua_newtable(L);
    LuaSetFieldInt(L, "HasPwd", state_[kHasPwd], -1);
    LuaSetFieldInt(L, "UnLock", state_[kUnlocked], -1);
    LuaSetFieldInt(L, "MaxAttr", MaxAttr(), -1);
    LuaSetFieldInt(L, "GrowPeriod", state_[kGrowPeriod], -1);
    for (int i = 0; i < kAttrs; ++i) LuaSetFieldInt(L, kAttrKeys[i], Point(i), -1);
    for (int i = 0; i < kAttrs; ++i) {
        const std::string key = std::string(kAttrKeys[i]) + "chg";
        LuaSetFieldInt(L, key.c_str(), Change(i), -1);
    }
}

void FosterPvp::PushAttrDesc(lua_State* L) const {
    lua_newtable(L);
    FosterCosts c;
    // The Lua table is already on the stack, so the script gets one either way. Without prices it
    // holds three keys that carry no group number.
    if (!Costs(c)) {
        LuaSetFieldString(L, "needmoney", "0金 0银 0铜", -1);
        LuaSetFieldInt(L, "needitemnum", 1, -1);
        LuaSetFieldString(L, "needitemname", kDefaultItem, -1);
        return;
    }
    char key[24];
    for (int g = 0; g < 3; ++g) {
        std::snprintf(key, sizeof key, "needmoney%d", g + 1);
        LuaSetFieldString(L, key, FormatFosterMoney(c.money[g]).c_str(), -1);
        std::snprintf(key, sizeof key, "needitemnum%d", g + 1);
        LuaSetFieldInt(L, key, c.itemCount[g], -1);
    }
    LuaSetFieldString(L, "needitemname", c.itemName.c_str(), -1);
    for (int g = 0; g < 3; ++g) {
        std::snprintf(key, sizeof key, "needexp%d", g + 1);
        LuaSetFieldInt(L, key, c.exp[g], -1);
        std::snprintf(key, sizeof key, "needjjd%d", g + 1);
        LuaSetFieldInt(L, key, c.jjd[g], -1);
        std::snprintf(key, sizeof key, "needyixing%d", g + 1);
        LuaSetFieldInt(L, key, c.yixing[g], -1);
    }
    // These keys count from 1, so attribute 13 is Color14. The value is the index of the matching
    // table record.
    for (int i = 0; i < kAttrs; ++i) {
        std::snprintf(key, sizeof key, "Color%d", i + 1);
        LuaSetFieldInt(L, key, c.color[i], -1);
    }
}
