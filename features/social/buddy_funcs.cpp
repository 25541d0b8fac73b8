// The buddy window's script functions over the buddy lists, the messenger
// and the general queue's requests: reading the lists, the messenger-buddy
// requests, showing the next pending request, the family answers, private
// talk and the chat shortcuts.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/social/buddy_mgr.h"
#include "features/social/pending_requests.h"
#include "features/social/social_text.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_api.h"
#include "gameapi/ui_event_fire.h"
#include "net/login_records.h"
#include "net/requests/chat_requests.h"
#include "net/requests/family_requests.h"
#include "net/requests/social_requests.h"
#include "net/world/messenger_bridge.h"
#include "ov_cs_layout.h"
#include "ui/classes/rich_text.h"
#include "ui/script/script_host.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor_mgr.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/player/world_input.h"

namespace {

// The two family ids gate the family answers: an answer given while another kind of request is
// current sends nothing. 1274 both marks a messenger notice and names the queue such notices wait
// in.
constexpr uint32_t kEventFamilyInvite = 1325, kEventFamilyJoin = 1326, kEventMessenger = 1274;
// The messenger's status codes for YxChangeStatus 1..4.
constexpr int32_t kYxStatusCodes[] = {30, 20, 10, 40};
// RequestYxBuddy switches on these values, which reach it as a plain int; a state outside 0 to 4
// falls to its default and does nothing.
enum YxState : int { kYxNotStarted = 0, kYxConnectable = 1, kYxOffline = 2, kYxLoginFailed = 3, kYxOnline = 4 };
// Passed to CheckSafeMode before a trade request is shown; a true answer there drops the request.
constexpr int kTradeSafeMode = 0;
// Layout of a team block: the member count byte at 44, then five entries of 89 bytes from 45, so
// they start at 45, 134, 223, 312 and 401. An invitation shows four of the five.
constexpr int kTeamMembers = 5, kTeamShown = 4, kTeamCountAt = 44, kTeamMembersAt = 45, kTeamMemberSize = 89;

// State shared by the script functions and BuddyMgr. g_requests shows queued requests and is also
// the queue popup, g_addQueue holds names waiting for the messenger to log in, and g_messenger
// counts notices for PopMessengerRecord.
PendingRequests g_requests;
YxAddQueue g_addQueue;
MessengerCounters g_messenger;

// Null before a BuddyMgr exists and after it is destroyed, so the script functions test it before
// use.
BuddyMgr* Buddies() { return BuddyMgr::Instance(); }

// The login record is shared under a mutex. The account number is read out while the lock is held,
// so callers work with a plain value and need no lock of their own.
uint32_t LoginAccount() {
    std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
    return GetLoginAccountInfo().account();
}

// A text formatted within the request box's 1,023 characters, never ending
// in half a character.
std::string BoxText(const char* format, ...) YX_PRINTF(1, 2);
std::string BoxText(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    // vsnprintf stops at 4,095 bytes and terminates the buffer, so a long sender or message text
    // can't run past it. CutText then brings the result down to the box's own limit.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return social::CutText(buffer, PendingRequests::kTextMax);
}

// Without game data the text is dropped, and the request it belongs to has already left the queue.
void ShowBox(const std::string& text) {
    if (g_pGameData) g_pGameData->ShowMessageBox(3, text.c_str(), 0);
}

// The record's own bytes (empty without one), read through bounds checks.
MsgBody Payload(const QueuedMsg& m) {
    // A payload of another kind, such as a private chat's lines, fails the cast and is treated
    // like a missing one. Callers therefore get an empty body instead of foreign bytes.
    const auto* record = dynamic_cast<const RecordPayload*>(m.payload.get());
    if (!record || record->bytes().empty()) return MsgBody(nullptr, 0);
    return MsgBody(record->bytes().data(), static_cast<int>(record->bytes().size()));
}

// Attribute 42 is read as the level; 0 stands in when there is no player yet.
int PlayerLevel() {
    const CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return me ? me->Attrib().GetValue(42) : 0;
}

std::string Profession(int profession) { return GetProfessionName(profession, PlayerLevel()); }

// A requester described by a record: name, a byte, level, profession and text.
struct Requester {
    // What value means depends on the source: the gender or sex byte for team, master and buddy
    // requests, the position byte for a family join request.
    std::string name;
    int value = 0, level = 0;
    std::string profession, text;
};

// The page receives four arguments, or five when withText is set. The order name, value, level,
// profession, text is what the page's handler relies on, so a new field belongs at the end.
void FireRequester(int uiEvent, const Requester& r, bool withText) {
    UiEventArgs args = UiEventArgs::Of(r.name, r.value, r.level, r.profession);
    if (withText) args.Add(r.text);
    FireGameUiEvent(uiEvent, args);
}

// A team member entry of a team block: name, gender byte, level, profession.
Requester TeamMember(const MsgBody& team, int index) {
    // Offsets are relative to the entry. Index 2 starts at 45 + 2 * 89 = 223, so its level is read
    // at 255, its gender at 273 and its profession at 274.
    const int at = kTeamMembersAt + index * kTeamMemberSize;
    return {team.Text(at, 32), team.U8(at + 50), team.I16(at + 32), Profession(team.U8(at + 51)), ""};
}

void ShowTeamInvitation(const QueuedMsg& m, const MsgBody& b) {
    // Entries past the block's member count (0..5) are no members: their names go.
    const int count = std::clamp<int>(b.I8(kTeamCountAt), 0, kTeamMembers);
    // The event has a fixed shape of 18 arguments: sender and text, then four values for each of
    // the four slots. Unused slots are still sent, so the page can address a slot by position.
    UiEventArgs args = UiEventArgs::Of(m.sender, m.text);
    for (int i = 0; i < kTeamShown; ++i) {
        Requester r = TeamMember(b, i);
        // An empty name marks a slot without a member. With a count of 2, slots 0 and 1 keep their
        // names and slots 2 and 3 go out nameless, whatever bytes lie there.
        if (i >= count) r.name.clear();
        args.Add(r.name).Add(r.value).Add(r.level).Add(r.profession);
    }
    FireGameUiEvent(kUiOnTeamInviteRequest, args);
}

// Message 31's copy: name at 5, text at 37, then sex, level and profession.
Requester MasterRequester(const MsgBody& b) {
    // The text field runs from 37 for 256 bytes and so ends at 293, exactly where the sex byte
    // begins; the level takes two bytes, 294 and 295.
    return {b.Text(5, 32), b.U8(293), b.I16(294), Profession(b.U8(296)), b.Text(37, 256)};
}

// Message 32's copy from +1: name, sex, level, profession, text at 36.
Requester BuddyRequester(const MsgBody& b) { return {b.Text(0, 32), b.U8(32), b.U8(33), Profession(b.U8(34)), b.Text(36, 256)}; }

// The family's 397-byte records: the member record first (name, profession
// at 32, member level at 39, position at 40 and 41), the text at 71.
// A join request's text follows the asker's 70-byte member record.
Requester FamilyJoiner(const MsgBody& b) {
    namespace j = ov_cs::FmJoinRequest;
    // The text's place comes from the shared layout header. If that layout changes, the build
    // stops here, before a join request could be read at stale offsets.
    static_assert(j::text == 70 && j::text_count == 256);
    // The value sent is the position byte at 40, and the level is read as a signed byte.
    return {b.Text(0, 32), b.U8(40), b.I8(39), Profession(b.U8(32)), b.Text(j::text, j::text_count)};
}

void ShowFamilyInvitation(const QueuedMsg& m, const MsgBody& b) {
    // Unlike a join request, the profession goes to the page as its raw number, not as a name. The
    // sender comes from the queue record; the two texts at 71 and 41 come from the block.
    FireGameUiEvent(kUiOnFamilyInviteRequest, UiEventArgs::Of(m.sender, b.Text(71, 32), b.Text(41, 16), b.U8(32),
                                                                 b.I8(39), b.U8(40), m.text));
}

void ShowLetter(const QueuedMsg& m) {
    // The letter kind travels in the record's data word (the chat channel).
    const int kind = m.data == 6 ? 0 : m.data == 7 ? 1 : m.data == 8 ? 2 : -1;
    // Data words 6, 7 and 8 become kinds 0, 1 and 2. Another value has no letter kind, and the
    // record ends here without a window.
    if (kind < 0) return;
    char text[PendingRequests::kLetterTextBytes];
    // snprintf may cut the line in the middle of a multi-byte character when it fills the buffer,
    // so CutText is run over the result before it reaches the page.
    std::snprintf(text, sizeof text, "%s飞鸽传书说:%s", m.sender, m.text);
    FireGameUiEvent(kUiOnLetterUse, UiEventArgs::Of(1, kind, social::CutText(text, sizeof text - 1)));
}

// The event keeps the record's own id, so listeners see the same event as if it had never been
// queued.
void ForwardPrivateLine(const QueuedMsg& m) {
    if (const auto* lines = dynamic_cast<const PrivateChatPayload*>(m.payload.get())) {
        // The event takes ownership of its payload while the queue record is const and keeps its
        // own, so the lines are copied one by one into a new payload that can be moved away.
        auto copy = std::make_unique<PrivateChatPayload>();
        for (int i = 0; i < lines->LineCount(); ++i) copy->AddLine(lines->Line(i));
        DispatchGameEvent(m.eventId, GameEventArgs::Block(m.sender, std::move(copy)));
    } else {
        DispatchGameEvent(m.eventId, GameEventArgs::Texts(m.sender, m.text));
    }
}

// ---- script functions -------------------------------------------------------------

int LuaGetNumGameBuddy(lua_State* L) { return ApiPushInt(L, Buddies() ? Buddies()->GetGameBuddyCount() : 0); }

// Accepts a name or a position counted from 1. The result is nil without a manager, a player or a
// matching entry; the player is required because the bmaster field compares against the player's
// master.
int LuaGetGameBuddy(lua_State* L) {
    BuddyMgr* b = Buddies();
    const CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    const GameBuddy* buddy = nullptr;
    if (b && me) {
        // lua_type tells a real string from a number. lua_isstring would also accept numbers, and
        // a position would then be looked up as a name.
        if (lua_type(L, 1) == LUA_TSTRING) {
            const int at = b->IndexOfGameBuddy(lua_tostring(L, 1));
            buddy = b->GetGameBuddyAt(at >= 0 ? at : 0);  // an unknown name gives the first buddy
        } else {
            // Position 1 is index 0. A position of 0 becomes -1, which GetGameBuddyAt answers with
            // null, so the script gets nil.
            buddy = b->GetGameBuddyAt(ApiArgInt(L, 1) - 1);
        }
    }
    if (!buddy) {
        lua_pushnil(L);
        return 1;
    }
    const std::string name = buddy->name();
    lua_newtable(L);
    LuaSetFieldString(L, "name", name.c_str(), -1);
    LuaSetFieldBool(L, "bonline", buddy->online(), -1);
    LuaSetFieldBool(L, "bmaster", name == me->GetMasterName(), -1);
    LuaSetFieldBool(L, "breject", buddy->rejected(), -1);
    LuaSetFieldBool(L, "bmale", buddy->male(), -1);
    LuaSetFieldInt(L, "level", buddy->level(), -1);
    // These three fields are present but empty, so a script reading them gets text and not nil.
    LuaSetFieldString(L, "prof", "", -1);
    LuaSetFieldString(L, "type", "", -1);
    LuaSetFieldString(L, "title", "", -1);
    return 1;
}

// Takes names separated by semicolons and returns three values: the buddy count, a table of buddy
// names, and a table of 1 or 0 telling whether the buddy at the same position was in the given
// list.
int LuaGmBuddyGetAll(lua_State* L) {
    std::vector<std::string> listed;
    const std::string list = ApiArgTextOr(L, 1, "");
    // Empty parts are skipped. For "a;;b" the parts end at 1, 2 and 4, giving "a", nothing and
    // "b"; at then becomes 5, past the size of 4, and the loop stops. Without a further semicolon
    // the end is clamped to the text's size.
    for (size_t at = 0; at <= list.size();) {
        const size_t end = std::min(list.find(';', at), list.size());
        if (end > at) listed.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    const BuddyMgr* b = Buddies();
    const int n = b ? b->GetGameBuddyCount() : 0;
    lua_pushinteger(L, n);
    lua_newtable(L);
    for (int i = 0; i < n; ++i) LuaSetIndexString(L, i + 1, b->GetGameBuddyAt(i)->name().c_str(), -1);
    lua_newtable(L);
    for (int i = 0; i < n; ++i) {
        // Both tables use the same order and count from 1, so entry i of the flags belongs to
        // entry i of the names.
        const bool on = std::find(listed.begin(), listed.end(), b->GetGameBuddyAt(i)->name()) != listed.end();
        lua_pushinteger(L, on ? 1 : 0);
        // The value lies on top of the stack, so the table is at -2; lua_rawseti pops the value
        // and leaves the table on top for the next round.
        lua_rawseti(L, -2, i + 1);
    }
    return 3;
}

// Returns three booleans: bit 1 and bit 2 of the manager's flags, then a constant true. Without a
// manager the first two are false.
int LuaGmBuddyGetFlag(lua_State* L) {
    const int32_t flags = Buddies() ? Buddies()->flags() : 0;
    ApiPushBool(L, (flags & 1) != 0);
    ApiPushBool(L, (flags & 2) != 0);
    ApiPushBool(L, true);
    return 3;
}

// A missing argument is looked up as an empty name, and without a manager the answer is false.
int LuaIsGMBuddy(lua_State* L) { return ApiPushBool(L, Buddies() && Buddies()->FindGameBuddy(ApiArgTextOr(L, 1, ""))); }

int LuaCanOweMaster(lua_State* L) {
    const CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    const std::string name = ApiArgTextOr(L, 1, "");
    // The test for a non-empty master name matters: a missing argument becomes "", which would
    // otherwise equal the name of a player who has no master.
    return ApiPushBool(L, me && Buddies() && *me->GetMasterName() && name == me->GetMasterName() &&
                              Buddies()->masterFlag());
}

int LuaGetNumYxBuddy(lua_State* L) { return ApiPushInt(L, Buddies() ? Buddies()->GetYxBuddyCount() : 0); }

int LuaGetYxBuddy(lua_State* L) {
    // The argument is the contact's messenger number, not a position as in GetGameBuddy. An
    // unknown number gives nil.
    const YxBuddy* y = Buddies() ? Buddies()->FindYxBuddy(ApiArgInt(L, 1)) : nullptr;
    if (!y) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    LuaSetFieldString(L, "name", y->nickname.c_str(), -1);
    LuaSetFieldInt(L, "uin", y->number, -1);
    // One status counts as online; a contact with a different status is reported as not online.
    LuaSetFieldBool(L, "bonline", y->status == BuddyMgr::kStatusOnline, -1);
    LuaSetFieldString(L, "age", y->age.c_str(), -1);
    LuaSetFieldString(L, "gender", y->sex.c_str(), -1);
    LuaSetFieldString(L, "nation", y->country.c_str(), -1);
    LuaSetFieldString(L, "province", y->province.c_str(), -1);
    LuaSetFieldString(L, "city", y->city.c_str(), -1);
    return 1;
}

int LuaYxBuddyReqAdd(lua_State* L) {
    // The messenger's state is read at the moment of the call and decides whether the request is
    // sent, queued or refused with a message. FeatureTick is the clock the queue's timeout is
    // later measured with.
    RequestYxBuddy(g_addQueue, ApiArgTextOr(L, 1, ""), ApiArgTextOr(L, 2, ""), GetYxStates(LoginAccount()), FeatureTick());
    return 0;
}

int LuaYxChangeStatus(lua_State* L) {
    const int choice = ApiArgInt(L, 1);
    // Keeps the table index within 0 to 3. Choice 2 reads entry 1, code 20; choices 0 and 5 send
    // nothing.
    if (choice < 1 || choice > 4) return 0;
    const int32_t code = kYxStatusCodes[choice - 1];
    // The messenger is told first. For the choices that don't mean offline, the manager's stored
    // status is left as it is.
    VazaDaChangeStatus(code, static_cast<int32_t>(LoginAccount()));
    // Going offline empties the messenger lists.
    if (code == BuddyMgr::kStatusOffline && Buddies()) Buddies()->SetYxStatus(code);
    return 0;
}

int LuaYxBuddyRequireInfo(lua_State* L) {
    const int32_t number = ApiArgInt(L, 1);
    VazaDaGetProfile(number, LoginAccount());
    // Notes the number so that SetProfile can accept the answer even when it belongs to nobody in
    // the contact list.
    if (Buddies()) Buddies()->setRequestedProfile(number);
    return 0;
}

int LuaFamilyFindByName(lua_State* L) { return ApiPushInt(L, Features().FamilyFindByName(ApiArgTextOr(L, 1, ""))); }
int LuaGetFamilyListItemName(lua_State* L) { return ApiPushText(L, Features().GetFamilyListItemName(ApiArgInt(L, 1))); }
int LuaGetFamilyMemberListItemName(lua_State* L) {
    return ApiPushText(L, Features().GetFamilyMemberListItemName(ApiArgInt(L, 1)));
}

// Goes through the same guard as the automatic popup, so a script calling this while a request is
// being shown pops nothing.
int LuaPopSystemMsg(lua_State*) {
    g_requests.PopSystemMsg();
    return 0;
}

int LuaPopYxMsg(lua_State*) {
    PopMessengerRecord(g_messenger);
    return 0;
}

// The request an answer belongs to, or null without game data or a current record. The answer
// functions also check its event id, since the queue holds many kinds of request.
const QueuedMsg* CurrentRequest() { return g_pGameData ? g_pGameData->GetMsgQueue(1308).Current() : nullptr; }

int LuaAcceptFamilyInvite(lua_State* L) {
    const QueuedMsg* m = CurrentRequest();
    if (!m || m->eventId != kEventFamilyInvite) return 0;
    if (ApiArgAnswer(L, 1)) {
        // Accepting sends back the first 70 bytes of the invitation, while refusing needs just the
        // sender's name. The buffer starts zeroed, so bytes that Copy doesn't fill go out as
        // zeros.
        uint8_t invitation[70] = {};
        Payload(*m).Copy(0, invitation, sizeof invitation);
        CmdFamilyInviteAccept(invitation);
    } else {
        CmdFamilyInviteRefuse(m->sender);
    }
    return 0;
}

int LuaAcceptJoinFamily(lua_State* L) {
    // Only a join request is answered with a join answer.
    const QueuedMsg* m = CurrentRequest();
    if (!m || m->eventId != kEventFamilyJoin) return 0;
    if (ApiArgAnswer(L, 1)) CmdFamilyJoinAccept(m->sender);
    else CmdFamilyJoinRefuse(m->sender);
    return 0;
}

int LuaGossipTalk(lua_State* L) {
    const std::string name = ApiArgTextOr(L, 1, "");
    const GameBuddy* buddy = Buddies() ? Buddies()->FindGameBuddy(name.c_str()) : nullptr;
    // An empty name is not looked up among the actors.
    const bool inView = g_pActorMgr && !name.empty() && g_pActorMgr->FindActorByName(name.c_str(), kActorPlayer);
    // Talk is refused for a listed buddy who is offline and not in view. A name that is not on the
    // buddy list passes, as its online state isn't known here.
    if (buddy && !buddy->online() && !inView) {
        ShowSysMsgText("好友不在线，不能启动私聊");
        return 0;
    }
    // Colour codes go first, then RichText parses what is left and removes link items. The text is
    // replaced by the plain form when a link was removed; otherwise it is sent as stripped.
    std::string text = StripColourCodes(ApiArgTextOr(L, 2, ""));
    RichText rich;
    rich.SetText(text.c_str(), -1, 0);
    if (rich.RemoveItems(static_cast<int>(RichTextKind::Link))) {
        rich.GetPlainText(text);
        ShowSysMsgText("系统已屏蔽您的超链接信息!");
    }
    // An empty text sends no chat line, but the event below is still fired with the name, so a
    // script can open a talk without saying anything.
    if (!text.empty()) CmdChat(name.c_str(), text.c_str(), 10, 0);
    DispatchGameEvent(1275, GameEventArgs::Texts(name.c_str(), text.c_str()));
    return 0;
}

// Reports 0 without game data.
int LuaGetOnlineStatus(lua_State* L) {
    return ApiPushInt(L, g_pGameData ? g_pGameData->worldInput().onlineStatus() : 0);
}

int LuaSetOnlineStatus(lua_State* L) {
    if (g_pGameData) g_pGameData->worldInput().SetOnlineStatus(static_cast<uint32_t>(ApiArgInt(L, 1)));
    return 0;
}

// This and the next two functions differ in the channel number alone: 6, 7 and 8, with no target
// name. ShowLetter turns the same three numbers into its letter kinds.
int LuaChatClan(lua_State* L) {
    CmdChat("", ApiArgTextOr(L, 1, ""), 6, 0);
    return 0;
}
int LuaChatBuddy(lua_State* L) {
    CmdChat("", ApiArgTextOr(L, 1, ""), 7, 0);
    return 0;
}
int LuaChatItem(lua_State* L) {
    CmdChat("", ApiArgTextOr(L, 1, ""), 8, 0);
    return 0;
}

// The names scripts call, bound in BuddyMgr::Register. A changed or dropped entry breaks the
// scripts that use it, even though the C++ still builds.
constexpr ScriptName kBuddyNames[] = {
    {"GetNumGameBuddy", LuaGetNumGameBuddy},
    {"GetGameBuddy", LuaGetGameBuddy},
    {"GmBuddyGetAll", LuaGmBuddyGetAll},
    {"GmBuddyGetFlag", LuaGmBuddyGetFlag},
    {"IsGMBuddy", LuaIsGMBuddy},
    {"CanOweMaster", LuaCanOweMaster},
    {"GetNumYxBuddy", LuaGetNumYxBuddy},
    {"GetYxBuddy", LuaGetYxBuddy},
    {"YxBuddyReqAdd", LuaYxBuddyReqAdd},
    {"YxChangeStatus", LuaYxChangeStatus},
    {"YxBuddyRequireInfo", LuaYxBuddyRequireInfo},
    {"FamilyFindByName", LuaFamilyFindByName},
    {"GetFamilyListItemName", LuaGetFamilyListItemName},
    {"GetFamilyMemberListItemName", LuaGetFamilyMemberListItemName},
    {"PopSystemMsg", LuaPopSystemMsg},
    {"PopYxMsg", LuaPopYxMsg},
    {"AcceptFamilyInvite", LuaAcceptFamilyInvite},
    {"AcceptJoinFamily", LuaAcceptJoinFamily},
    {"GossipTalk", LuaGossipTalk},
    {"GetOnlineStatus", LuaGetOnlineStatus},
    {"SetOnlineStatus", LuaSetOnlineStatus},
    {"ChatClan", LuaChatClan},
    {"ChatBuddy", LuaChatBuddy},
    {"ChatItem", LuaChatItem},
};

}  // namespace

// ---- the pending requests --------------------------------------------------------

void PendingRequests::ShowNextRequest() {
    // While a request is being shown the call is dropped; the request stays queued for a later
    // one.
    if (!running_) PopSystemMsg();
}

void PendingRequests::PopSystemMsg() {
    if (!g_pGameData || running_) return;
    // Showing a record fires events that may lead back into PopSystemMsg. The flag makes such a
    // nested call return, so one call shows at most one request.
    running_ = true;
    MsgQueue& q = g_pGameData->GetMsgQueue(kEventQueueLength);
    if (const QueuedMsg* m = q.PopFront()) ShowRecord(*m);
    running_ = false;
    // Sent after the flag is cleared, so a listener may pop the next request from here. It is also
    // sent when the queue was empty, with a length of 0.
    DispatchGameEvent(kEventQueueLength, q.Size(), 0);
}

// Turns one popped record into its box, page event or game event. The record has already left the
// queue, so a case that shows nothing discards it.
void PendingRequests::ShowRecord(const QueuedMsg& m) {
    const MsgBody b = Payload(m);
    const bool hasData = b.length() > 0;
    const char* s = m.sender;
    switch (m.eventId) {
    case 1228:
        // In safe mode the trade request is dropped without a message.
        if (g_pGameData && g_pGameData->CheckSafeMode(kTradeSafeMode)) break;
        ShowBox(BoxText("%s邀请你进行交易", s));
        break;
    // The asker sits in entry 0 of a block laid out like a team invitation's, so the same reader
    // serves both.
    case 1234: FireRequester(kUiOnTeamJoinRequest, TeamMember(b, 0), false); break;
    case 1235: ShowTeamInvitation(m, b); break;
    case 1244:
        // Value 2 announces leaving and needs no details. Otherwise 0 means the sender wants to
        // become the player's apprentice and another value that the sender wants to take the
        // player as one; a record with bytes opens the detailed page, one without falls back to a
        // plain box.
        if (m.value == 2) ShowBox(BoxText("%s想退出师门", s));
        else if (hasData) FireRequester(m.value == 0 ? kUiOnMasterRequest : kUiOnApprenticeRequest, MasterRequester(b), true);
        else ShowBox(BoxText(m.value == 0 ? "%s想拜你为师" : "%s想收你为徒", s));
        break;
    case 1246: ShowBox(BoxText("%s邀请你进入家族屋", s)); break;
    case 1276: ForwardPrivateLine(m); break;
    case 1278: FireRequester(kUiOnBuddyRequest, BuddyRequester(b), true); break;
    case 1281: ShowBox(BoxText("%s请求加为Yx好友。", s)); break;
    case 1282: DispatchGameEvent(1282, GameEventArgs::Texts(s, m.text)); break;
    case kEventFamilyInvite: ShowFamilyInvitation(m, b); break;
    case kEventFamilyJoin: FireRequester(kUiOnFamilyJoinRequest, FamilyJoiner(b), true); break;
    case 1327: ShowBox(BoxText("%s邀请家族结盟。\n%s所在家族：%s", s, s, m.text)); break;
    case 1328: ShowBox(BoxText("%s请求取消敌对家族。\n%s所在家族：%s", s, s, m.text)); break;
    case 1333: ShowBox(BoxText("%s申请使用家族仓库的授权。", s)); break;
    // The text goes in as an argument and not as the format, so a percent sign inside it is shown
    // and not interpreted.
    case 1438: ShowBox(BoxText("%s", m.text)); break;
    case 1439: ShowBox(BoxText("%s请求将队长转让给你:\n  %s", s, m.text)); break;
    case 1440: ShowLetter(m); break;
    case 1441:
        // The land war's alliance card: the asking family, its leader, its
        // level and its members online and in all.
        FireGameUiEvent(kUiOnPendingRequest1441,
                        UiEventArgs::Of(b.Text(10, 16), b.Text(26, 32), b.I8(58), b.I16(59), b.I16(61)));
        break;
    case 1442: ShowBox(BoxText("领地战争开始了, 您是否确定马上进入战场?")); break;
    case 1443:
        // The marriage proposal's block: proposal id at 0, a value at 4, the
        // proposer's name from 8; the page answers with the id and the name.
        FireGameUiEvent(kUiOnPendingRequest1443, UiEventArgs::Of(b.Text(8, 32), b.I32(0), b.I32(4)));
        break;
    case 1451: ShowBox(BoxText("%s邀请你同乘", s)); break;
    case 1452: ShowBox(BoxText("%s邀请你%s", s, m.text)); break;
    case 1453: ShowBox(BoxText("%s邀请你加入战队[%s]", s, m.text)); break;
    case 1454: ShowBox(BoxText("%s申请加入战队", s)); break;
    // An unknown kind is logged and gone, so it can't block the requests behind it.
    default: LogMessage("PopSystemMsg: request %u has no display", m.eventId); break;
    }
}

// ---- the messenger add queue -------------------------------------------------------

bool YxAddQueue::Add(const std::string& name, uint32_t nowMs) {
    if (static_cast<int>(names_.size()) > kMaxQueued) {
        ShowSysMsgText("申请添加Yx好友的队列已满，请稍候再添加Yx好友！");
        return false;
    }
    names_.push_back(name);
    pending_ = true;
    // The queue has one timeout, not one per name: each added name restarts it for those already
    // waiting.
    since_ = nowMs;
    return true;
}

void YxAddQueue::Tick(uint32_t nowMs, bool messengerLoggedIn) {
    if (names_.empty() || !pending_) return;
    // Checked before the login state: if the messenger logs in on the same tick the time runs out,
    // the names are dropped with the failure message.
    if (nowMs - since_ >= kTimeoutMs) {
        Reset();
        ShowSysMsgText("连接外部Yx超时，加好友失败！");
        return;
    }
    if (!messengerLoggedIn) return;
    // Once the messenger is logged in, the whole queue goes out in one tick in the order it was
    // filled. The Reset after the loop keeps the names from being sent again on the next tick.
    for (const std::string& name : names_) {
        CmdYxBuddyAdd(name.c_str(), "");
        ShowSysMsg("外部Yx已连上, 正在向%s申请加Yx好友，请等待对方回应！", name.c_str());
    }
    Reset();
}

void YxAddQueue::Reset() {
    names_.clear();
    pending_ = false;
    since_ = 0;
}

// Sends at once when the messenger is online and queues when it can still be connected; the other
// known states show a message. The queue holds names alone, so the text travels just with a
// request sent at once.
void RequestYxBuddy(YxAddQueue& queue, const char* name, const char* text, int state, uint32_t nowMs) {
    switch (state) {
    case kYxNotStarted: ShowSysMsgText("外部Yx未启动！"); break;
    case kYxConnectable:
        TryConnectYx("");
        ShowSysMsgText("正在连接到外部Yx，请稍候！");
        // The result can be ignored: when the queue refuses a name, Add has already told the
        // player.
        queue.Add(name ? name : "", nowMs);
        break;
    case kYxOffline: ShowSysMsgText("外部Yx处于离线状态，上线后才能添加好友！"); break;
    case kYxLoginFailed: ShowSysMsgText("外部Yx登录失败，上线后才能添加好友！"); break;
    case kYxOnline:
        CmdYxBuddyAdd(name ? name : "", text ? text : "");
        ShowSysMsgText("正在申请加Yx好友，请等待对方回应！");
        break;
    default: break;
    }
}

// Takes one record from the messenger queue. A notice also takes one from the messenger itself, a
// private line is forwarded as its event; after that the queue is brought in line with the
// counters.
void PopMessengerRecord(MessengerCounters& c) {
    if (!g_pGameData) return;
    MsgQueue& q = g_pGameData->GetMsgQueue(kEventMessenger);
    if (const QueuedMsg* m = q.PopFront()) {
        if (m->eventId == kEventMessenger && c.held > 0) {
            PopYxMsg();
            c.held = std::max(0, c.held - 1);
            // Both counters drop together, as one record left the messenger and its notice left
            // the queue. The floor of 0 keeps a count that has run behind from going negative.
            c.queued = std::max(0, c.queued - 1);
            // Raising the messenger's own window needs the messenger program.
            static bool logged = false;
            // The static flag limits the log to one line per run, however many notices are popped.
            if (!logged) {
                logged = true;
                LogMessage("PopYxMsg: raising the messenger window not available");
            }
        } else if (m->eventId == 1275 || m->eventId == 1276 || m->eventId == 1282) {
            ForwardPrivateLine(*m);
        }
    }
    // Notices the messenger no longer holds leave the queue.
    const int surplus = c.queued - c.held;
    if (surplus > 0) {
        int dropped = 0;
        // Stops at the first record that isn't a notice, so private lines in the same queue are
        // kept.
        while (dropped < surplus && q.Front() && q.Front()->eventId == kEventMessenger) {
            q.PopFront();
            ++dropped;
        }
        // With 5 queued and 3 held the surplus is 2. If both notices are dropped, queued becomes
        // 3; if a private line stops the loop after one, it becomes 3 + (2 - 1) = 4 and the rest
        // can go on a later call.
        c.queued = c.held + (surplus - dropped);
    }
    // A zero tells listeners that nothing is waiting any more.
    if (q.Size() == 0) DispatchGameEvent(kEventMessenger, 0, 0);
}

// ---- BuddyMgr's script names, frame and road --------------------------------------

void BuddyMgr::Register(ScriptHost& host) { BindScriptNames(host, kBuddyNames); }

// The frame's own time is ignored: names were stamped with FeatureTick, so the timeout has to be
// measured on that same clock.
void BuddyMgr::Tick(uint32_t) {
    // Idle while nothing waits: the messenger is asked only for a waiting queue.
    if (g_addQueue.pending() && g_addQueue.size() > 0) g_addQueue.Tick(FeatureTick(), IsYxLogin() != 0);
}

void BuddyMgr::YxAddQueueReset() { g_addQueue.Reset(); }

YxAddQueue& BuddyMgr::AddQueue() { return g_addQueue; }

// From here on the queue's popup is g_requests, which outlives the manager as a file-level object.
void BuddyMgr::InstallPendingRequests() { SetQueuePopup(&g_requests); }

void BuddyMgr::UninstallPendingRequests() {
    // Removes the popup only if it is still this one, so a popup installed by someone else in the
    // meantime stays in place.
    if (&GetQueuePopup() == &g_requests) SetQueuePopup(nullptr);
}
