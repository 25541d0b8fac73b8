/*
 * Keeps the candidate families of the vote and the player's remaining votes, and connects server
 * messages, Lua dialog and outgoing requests. A list message replaces the families, shuffles or
 * ranks them and fires a UI event; scripts then read the rows by position and call Vote with such
 * a position. Vote only sends a request: the remaining count changes when the server's result
 * arrives. The Lua functions reach the module through one global pointer, set by the constructor
 * and cleared by the destructor.
 */
#include "features/social/war_vote.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "core/random.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/feature_requests.h"
#include "ov_cs_layout.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_args.h"
#include "uires/ui_event_ids.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace {

// Lua functions receive no object, so they use this pointer; those that read it also cope with
// null.
WarVote* g_vote = nullptr;

constexpr uint32_t kNoticeQueue = 1307;
constexpr const char* kTitle = "圣战投票";
constexpr const char* kDecidedText =
    "高手如林、家族鼎立。谁是你心目中的王者，获得投票数量最多的前六个家族脱颖而出，家族圣战争霸赛的号角即将吹响！";
constexpr const char* kOpenText =
    "高手如林、家族鼎立。谁是你心目中的王者，谁又能在家族圣战中脱颖而出？信任它，就支持它。为尽量减少家族在圣战中所遭受的伤亡，"
    "获得“返魂树心”最多的前六个家族将获得服务器内的预选权。寻找“返魂树”，提炼“返魂树心”帮助你所支持的家族，更有丰厚的经验奖励等着您。";

// Takes a zero-based position and returns name, votes and 1 when the mode is 1, else 0. A position
// outside the list gives an empty name, 0 and 1, so the third value alone does not prove the vote
// is decided.
int LuaGetVoteBtnInfo(lua_State* L) {
    const int i = ApiArgInt(L, 1);
    const VoteFamily* f = g_vote && i >= 0 && i < static_cast<int>(g_vote->list().size()) ? &g_vote->list()[static_cast<size_t>(i)] : nullptr;
    if (!f) {
        ApiPushText(L, "");
        ApiPushInt(L, 0);
        ApiPushInt(L, 1);
        return 3;
    }
    ApiPushText(L, f->name);
    ApiPushInt(L, f->votes);
    ApiPushInt(L, g_vote->mode() == 1 ? 1 : 0);
    return 3;
}

// Returns the selectable vote counts as a table, then their number: with three votes possible, {1,
// 2, 3} and 3.
int LuaGetVoteInfo(lua_State* L) {
    const int n = g_vote ? g_vote->VoteChoices() : 0;
    lua_newtable(L);
    for (int i = 1; i <= n; ++i) {
        lua_pushinteger(L, i);
        lua_rawseti(L, -2, i);
    }
    ApiPushInt(L, n);
    return 2;
}

int LuaVote(lua_State* L) {
    const auto [a, b] = g_vote ? g_vote->Vote(ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 3)) : std::pair<int, int>(0, 0);
    ApiPushInt(L, a);
    ApiPushInt(L, b);
    return 2;
}

int LuaCloseVoteDlg(lua_State*) {
    CmdCloseVoteDlg();
    return 0;
}

constexpr ScriptName kNames[] = {
    {"GetVoteBtnInfo", LuaGetVoteBtnInfo},
    {"GetVoteInfo", LuaGetVoteInfo},
    {"Vote", LuaVote},
    {"CloseVoteDlg", LuaCloseVoteDlg},
};

}  // namespace

int WarVoteScriptNameCount() { return static_cast<int>(std::size(kNames)); }
const char* WarVoteScriptName(int i) { return i >= 0 && i < WarVoteScriptNameCount() ? kNames[i].name : nullptr; }

WarVote::WarVote() { g_vote = this; }
WarVote::~WarVote() {
    // A newer instance may have taken the pointer over, and destroying the older one must not cut
    // it off.
    if (g_vote == this) g_vote = nullptr;
}

void WarVote::Install(FeatureModules& hub) { hub.Claim(MessageGroup::FamilyVote, *this, Name()); }
void WarVote::Register(ScriptHost& host) { BindScriptNames(host, kNames); }

int WarVote::ItemCount(int id) {
    const CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(1) : nullptr;
    // The container counts in 64 bits; the clamp keeps a huge count from wrapping in the
    // conversion to int.
    return bag ? static_cast<int>(std::min<int64_t>(bag->CountItem(id), INT32_MAX)) : 0;
}

int WarVote::VoteChoices() const {
    // With 120 votes left and 5 and 30 of the two items the answer is 30. The outer max turns a
    // negative server value into 0.
    return std::max(0, std::min<int>(votesLeft_, std::max(ItemCount(kItems[0]), ItemCount(kItems[1]))));
}

// Kind picks the vote item, index the position in the shown list. With 10 votes left and 4 of the
// item, a count of 6 is refused with (0, 4). Votes are not deducted here, so votesLeft_ stays as
// it was until the reply comes.
std::pair<int, int> WarVote::Vote(int kind, int index, int count) {
    int cap = votesLeft_;
    if (kind == 0 || kind == 1) cap = std::min(cap, ItemCount(kItems[kind]));
    if (count > cap) return {votesLeft_ <= 0 ? 1 : 0, cap};
    // Only the two vote items exist, and a vote casts at least one.
    if (count < 1 || (kind != 0 && kind != 1)) {
        LogError("Vote: kind %d, count %d refused", kind, count);
        return {votesLeft_ <= 0 ? 1 : 0, cap};
    }
    if (index >= 0 && index < static_cast<int>(list_.size())) {
        const VoteFamily& f = list_[static_cast<size_t>(index)];
        CmdFamilyVote(kind, count, 0, f.first, f.second);
    }
    return {2, 0};
}

namespace {
namespace vr = ov_cs::Svr90Vote;
namespace vl = ov_cs::Svr90VoteList;
namespace vs = ov_cs::VoteSlot;
// Breaks the build when the header's constants and the message layout drift apart. The mode offset
// 702 equals a two-byte count plus 25 slots of 28 bytes.
static_assert(WarVote::kSlots == vl::slots_count && WarVote::kSlotSize == vs::kSize && WarVote::kModeAt == vl::mode);
}  // namespace

void WarVote::OnFamilyVote(int sub, const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (sub == 0) {
        const int32_t cast = b.I32(vr::cast);
        // Stored before the early return below, so the count stays current even when no notice can
        // be shown.
        votesLeft_ = b.I32(vr::left);
        const int32_t first = b.I32(vr::first), second = b.I32(vr::second);
        LogMessage("family vote: %d cast, %d left", cast, votesLeft_);
        auto it = std::find_if(list_.begin(), list_.end(), [&](const VoteFamily& f) { return f.first == first && f.second == second; });
        if (it == list_.end() || cast <= 0 || !g_pGameData) return;
        char text[256];
        std::snprintf(text, sizeof text, "你已经成功向家族：%s 投出%d票。\n今天你还可以投%d个投票道具。", it->name.c_str(), cast,
                      votesLeft_);
        g_pGameData->PostChatMsg(kNoticeQueue, "", text, 0, 0);
        return;
    }
    if (sub != 1) return;
    std::vector<VoteFamily> read;
    const int n = b.Entries(b.U16(vl::count), vl::slots, vs::kSize, vl::slots_count);
    for (int i = 0; i < n; ++i) {
        const MsgBody slot = b.From(vl::slots + i * vs::kSize);
        read.push_back({slot.Text(vs::family, vs::family_count), slot.I32(vs::first), slot.I32(vs::second), slot.I32(vs::votes)});
    }
    list_.clear();
    while (!read.empty()) {
        // Draws one remaining family at a time and removes it, so each lands in list_ exactly
        // once. Casting before the modulo keeps pick within 0 to size - 1.
        const size_t pick = static_cast<size_t>(YxRand()) % read.size();
        list_.push_back(read[pick]);
        read.erase(read.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    mode_ = b.U16(vl::mode);
    // The stable sort leaves families with equal votes in the random order drawn above.
    if (mode_ == 1)
        std::stable_sort(list_.begin(), list_.end(), [](const VoteFamily& a, const VoteFamily& c) { return a.votes > c.votes; });
    if (CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr) me->ChangeAction(kVoteAction, true);
    // Fired last, so a listener that reads the rows back finds the new list and mode.
    FireGameUiEvent(kUiOnWarVote, UiEventArgs::Of(std::string(kTitle), std::string(mode_ == 1 ? kDecidedText : kOpenText),
                                                  static_cast<int>(list_.size())));
}
