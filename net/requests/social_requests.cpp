/*
 * Builds the team, master, buddy and arena requests, mostly by choosing a sub-code from the
 * caller's flag or kind and writing the fields at fixed offsets. Some calls also leave state for
 * the handlers of later answers: the team creation record, the pending master mark, the names
 * asked for as buddies and the accepted groups. SetTeamCreateInfo has to run before CmdTeamCreate,
 * because it replaces the whole record, including the pending mark.
 */
#include "net/requests/social_requests.h"

#include <algorithm>

#include "net/net_client.h"
#include "net/requests/request_writer.h"
#include "net/world/chat_msgs.h"
#include "net/world/world_message_features.h"
#include "world/client_info.h"
#include "world/game_event.h"

namespace {

constexpr int kName = 32;
constexpr int kText = 4096;

void Team(int sub) { SendSub(27, sub); }
void TeamName(int sub, const char* name) { SendSubName(27, sub, name, kName); }

void MasterName(int sub, const char* name) {
    RequestWriter w(31);
    // The name field spans bytes 5 to 36 and its last byte is forced to 0, so at most 31 bytes of
    // a name survive.
    w.U8(0, sub).I32(1, 0).Raw(5, kName, name, 36);
    w.Send();
}

void ArenaTriple(int id, int32_t a, int32_t b, int32_t c) {
    RequestWriter w(id);
    w.I32(0, a).U16(4, b).U16(6, c);
    w.Send();
}

void ArenaValue(int id, int32_t value) {
    RequestWriter w(id);
    w.U16(0, value);
    w.Send();
}

}  // namespace

TeamCreateRecord& TeamCreateInfo() {
    static TeamCreateRecord record;
    return record;
}

void SetTeamCreateInfo(const char* names, const char* text) {
    TeamCreateRecord& r = TeamCreateInfo();
    // Assigning a fresh record drops the old names and also sets pending back to false.
    r = TeamCreateRecord();
    const std::string list = names ? names : "";
    size_t at = 0;
    // Splits at ';' and skips empty parts: "A;;B" gives A from 0 to 1, nothing at 2, and B from 3
    // to 4. The last part ends at the list's size, which moves at beyond it and stops the loop.
    // Names after the limit are dropped.
    while (at <= list.size() && r.inviteNames.size() < kTeamInviteListMax) {
        const size_t end = std::min(list.find(';', at), list.size());
        if (end > at) r.inviteNames.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    char field[kTeamInviteTextField];
    // The copy through a fixed field cuts the text to the size a text field holds before it is
    // kept.
    SafeCopyLine(field, static_cast<int>(sizeof field), text ? text : "");
    r.inviteText = field;
}

void CmdTeamCreate(const char* name, int32_t value, const char* text, const TeamSetting& setting) {
    RequestWriter w(27);
    w.U8(0, 0).Line(1, kName, name).I32(33, value).U8(37, 1).Line(38, kText, text);
    // The text field runs from 38 to 4133, so the setting starts right behind it.
    w.I32(4134, setting.value).U16(4138, setting.flags);
    w.Send();
    TeamCreateInfo().pending = true;
}

void CmdTeamInviteReply(const char* leader, bool accept) {
    RequestWriter w(27);
    w.U8(0, accept ? 2 : 3).Raw(1, kName, leader, 32);
    w.Send();
}

void CmdTeamJoin(int32_t actorId, const char* text) {
    RequestWriter w(27);
    w.U8(0, 4).I32(1, actorId).Line(5, kText, text);
    w.Send();
}

void CmdTeamAcceptJoin(const char* name, bool accept) { TeamName(accept ? 5 : 6, name); }
void CmdTeamKickout(const char* name) { TeamName(7, name); }
// A sole member leaves by the same sub-code as CmdTeamDismiss.
void CmdTeamLeave(int32_t memberCount) { Team(memberCount == 1 ? 9 : 8); }
void CmdTeamDismiss() { Team(9); }
void CmdTeamFollow() { Team(10); }

void CmdTeamInvite(const int32_t* ids, int32_t n, const char* text) {
    // A null list counts as empty, and a negative or too large n is brought into range before ids
    // is read.
    n = ids ? std::clamp(n, 0, kTeamInviteMax) : 0;
    RequestWriter w(27);
    w.U8(0, 12).U8(1, n);
    for (int i = 0; i < n; ++i) w.I32(2 + 4 * i, ids[i]);
    // The text stays at 22 however many ids are sent: five ids of four bytes from offset 2 end
    // exactly there.
    w.Line(22, kText, text);
    w.Send();
}

void CmdTeamChangePos(int32_t value, const char* text) {
    RequestWriter w(27);
    w.U8(0, 13).I32(1, value).Line(5, kText, text);
    w.Send();
}

void CmdTeamAnswer(const char* name, bool yes) { TeamName(yes ? 14 : 15, name); }

void CmdTeamSetting(const TeamSetting& setting) {
    RequestWriter w(27);
    w.U8(0, 16).I32(1, setting.value).U16(5, setting.flags);
    w.Send();
}

// The kind picks sub-code 0, 3 or 16, and any other kind sends nothing. Text goes with kinds 0 and
// 1 alone, and kind 0 also marks a master request as pending.
void CmdMasterRequest(const char* name, int32_t kind, const char* text) {
    static constexpr int kSubs[] = {0, 3, 16};
    if (kind < 0 || kind > 2) return;
    RequestWriter w(31);
    w.U8(0, kSubs[kind]).I32(1, 0).Raw(5, kName, name, 36);
    if (kind < 2 && text) w.Raw(37, 256, text, 292);
    w.Send();
    if (kind == 0) MessageFeatures().SetMasterRequestPending();
}

void CmdMasterReply(const char* name, int32_t kind, bool agree) {
    static constexpr int kAgree[] = {1, 4, 17};
    if (kind < 0 || kind > 2) return;
    // Refusing is the agreeing code plus one, so the kinds give 1 or 2, 4 or 5, and 17 or 18.
    MasterName(kAgree[kind] + (agree ? 0 : 1), name);
    if (kind == 0) MessageFeatures().SetMasterRequestPending();
}

void CmdMasterKickout(const char* name) { MasterName(6, name); }
void CmdMasterBetray(const char* name) { MasterName(11, name); }
void CmdOweMaster(const char* name) { MasterName(9, name); }

void CmdGmBuddyRequest(const char* name, int32_t sub, const char* text) {
    if (sub < 0 || sub > 3) return;
    // Asking for someone who is already a buddy ends in a local message and sends nothing.
    if (sub == 0 && name && MessageFeatures().IsGameBuddy(name)) {
        ShowSysMsgText(GetCLInfoText("alreadybuddy"));
        return;
    }
    RequestWriter w(32);
    w.U8(0, sub).Raw(1, kName, name, 32);
    if (sub == 0 && text) w.Raw(37, 256, text, 292);
    w.Send();
}

void CmdGmBuddySetFlag(bool flag, bool flag2) {
    RequestWriter w(32);
    // Packs both flags in one byte: flag is bit 0 and flag2 bit 1, so both set give 3.
    w.U8(0, 4).U8(1, (flag ? 1 : 0) | (flag2 ? 2 : 0));
    w.Send();
}

void CmdYxBuddyAdd(const char* name, const char* text) {
    RequestWriter w(32);
    w.U8(0, 5).Line(1, kName, name).Line(33, 128, text);
    // Read back from the record rather than from name, so the pending entry is the text as it was
    // sent, after Line has cut it and dropped a newline.
    const std::string asked(reinterpret_cast<const char*>(w.data() + 1));
    w.Send();
    // The acceptance (message 32 op 6) is taken only for a name asked for.
    AddPendingBuddyName(asked.c_str());
}

std::vector<int32_t>& AcceptedYxGroups() {
    static std::vector<int32_t> groups;
    return groups;
}

void CmdYxBuddyReply(const char* name, const char* text, int32_t group, bool accept) {
    RequestWriter w(32);
    w.U8(0, accept ? 6 : 7).Line(1, kName, name);
    if (accept) w.Line(33, 128, text);
    w.Send();
    // Groups are added per acceptance in call order, and repeated groups stay in the list.
    if (accept) AcceptedYxGroups().push_back(group);
}

void CmdCreateArena(const char* name, int32_t a, int32_t b, int32_t c, int32_t d) {
    RequestWriter w(63);
    w.Line(0, kName, name).U16(32, a).U16(34, b).I32(36, c).U16(40, d);
    w.Send();
}

void CmdArenaEnter(int32_t a, int32_t b, int32_t c) {
    RequestWriter w(65);
    // The wire order differs from the parameters: c goes first, then a, then b as a byte.
    w.U16(0, c).U16(2, a).U8(4, b);
    w.Send();
}

void CmdArenaExit(int32_t a, int32_t b, int32_t c) {
    RequestWriter w(66);
    w.U16(0, a).U16(2, b).U16(4, c);
    w.Send();
}

void CmdOpenArenaMember(int32_t a, int32_t b, int32_t c) { ArenaTriple(67, a, b, c); }
void CmdCloseArenaMember(int32_t a, int32_t b, int32_t c) { ArenaTriple(68, a, b, c); }

void CmdChangeMyArenaTeam(int32_t a, int32_t b, int32_t c, int32_t d) {
    RequestWriter w(69);
    w.I32(0, a).U16(4, b).U16(6, c).U16(8, d);
    w.Send();
}

void CmdArenaChat(int32_t a, int32_t b, int32_t c, const char* text) {
    RequestWriter w(71);
    w.U16(0, a).U16(2, b).U8(4, c).Line(37, kText, text);
    w.Send();
}

void CmdStartArena(int32_t a, int32_t b) {
    RequestWriter w(73);
    w.U16(0, a).U16(2, b);
    w.Send();
}

void CmdArenaChangeSight(int32_t actorId) {
    RequestWriter w(77);
    w.I32(0, actorId);
    w.Send();
}

// Folds the kinds into three codes: 0 and 5 give 5, 1 and 4 give 4, and 6 stays 6. Other kinds
// send nothing.
void CmdArenaAudienceChat(int32_t kind, int32_t value) {
    int code = 0;
    if (kind == 0 || kind == 5) code = 5;
    else if (kind == 1 || kind == 4) code = 4;
    else if (kind == 6) code = 6;
    else return;
    RequestWriter w(78);
    w.U16(0, value).U8(2, code);
    w.Send();
}

void CmdExitArenaList(int32_t value) { ArenaValue(80, value); }
void CmdArenaListRefresh(int32_t value) { ArenaValue(81, value); }
