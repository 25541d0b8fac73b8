/*
 * Applies server messages about teams, tasks, buddies, mail, masters and second passwords to the
 * client's state, then tells the interface. The larger handlers wrap the body in MsgBody, switch
 * on its first byte and change what the main player or MessageFeatures() holds. Results go out as
 * game events, UI events, hints or system messages, while requests that wait for the player's
 * answer are posted to the chat message queue, some with a copy of the body. Lists are changed and
 * sorted before the event that announces them. One value outlives its message here: the id of the
 * mail a money question is about.
 */
#include "net/world/social_msgs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "core/text_util.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "net/requests/player_requests.h"
#include "net/requests/social_requests.h"
#include "net/secu_lock.h"
#include "net/world/chat_msgs.h"
#include "net/world/item_records.h"
#include "net/world/messenger_bridge.h"
#include "net/world/msg_body.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "ui/classes/rich_text.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_team.h"
#include "world/box_answers.h"
#include "world/client_info.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "uires/ui_event_ids.h"
#include "voice/voice_talk.h"

namespace {
// Sizes are in bytes, and the capacities bound how many records a handler walks. A full accepted
// list takes 1 + 10 * 134 = 1341 bytes, so OnTaskMsg finds the finished part at 1 + 1341 = 1342.
constexpr int kTaskRecord = 134, kTaskCapacity = 10, kFinishedEntry = 8, kFinishedCapacity = 256;
constexpr int kBuddyRecord = 37, kBuddyCapacity = 100;
constexpr int kAttachment = 181, kAttachmentCapacity = 10;
constexpr int kDeletedEntry = 5;
constexpr int kTeamUpdateEntry = 62;
constexpr int kMapSignRecord = 48, kMapSignCapacity = 21;
// The mail text follows a full set of attachments: 178 + 10 * 181 = 1988. The second value caps
// the text, in bytes, once its links were removed.
constexpr int kMailText = 1988, kMailTextPlain = 511;
constexpr int kRoleFullNoteSetting = 36;  // the role's "fullnote" mail option

// Null until the game data exists and has a main player, so each handler tests the result before
// using it.
CMainPlayer* MainPlayer() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }
// Set by mail operation 6 and read through GetPendingMailId. It keeps its value until the next
// such message, and is 0 before the first.
int32_t g_pendingMail = 0;

// Without game data the message is dropped silently; callers get no sign of it.
void Post(uint32_t id, const std::string& sender, const std::string& text, intptr_t data, int32_t value) {
    if (g_pGameData) g_pGameData->PostChatMsg(id, sender.c_str(), text.c_str(), data, value);
}

// Queues a request with a copy of `length` body bytes from `at` (zeros past
// a short body), which the message owns.
void PostWithCopy(uint32_t id, const std::string& sender, const std::string& text, int32_t value, const MsgBody& b,
                  int at, int length) {
    if (!g_pGameData) return;
    std::vector<uint8_t> copy(static_cast<size_t>(length), 0);
    b.Copy(at, copy.data(), length);
    g_pGameData->PostChatMsg(id, sender.c_str(), text.c_str(), 0, value,
                             std::make_unique<RecordPayload>(copy.data(), copy.size()));
}

// The copy starts at body offset 1, so the block covers +1 to +4308 and the two extra bytes take
// in the i16 behind it.
constexpr int kTeamBlock = 4308, kTeamRequestCopy = kTeamBlock + 2;  // the block and the i16 at +4309
constexpr int kMasterRequestCopy = 300, kBuddyRequestCopy = 292;

// Only mode 1 reads as the cooperative split; any other value shows the other text.
std::string ExpModeText(int mode) {
    char text[4096];
    std::snprintf(text, sizeof text, "经验值分配: %s", mode == 1 ? "合作模式" : "实力模式");
    return text;
}

// The team block of message 27 (from +1) and its member records.
constexpr int kTeamBlockAt = 1;
// A body with nothing after the operation byte gives an empty span. The test also keeps a negative
// difference from turning into a huge size_t.
std::span<const uint8_t> TeamBlock(const MsgBody& b) {
    return b.length() > kTeamBlockAt ? std::span<const uint8_t>(b.data() + kTeamBlockAt, static_cast<size_t>(b.length() - kTeamBlockAt))
                                     : std::span<const uint8_t>();
}
// TeamRecord does no check of its own, so loops over the records must take their bound from here.
int TeamRecordCount(const MsgBody& b) {
    return b.Entries(b.I8(kTeamBlockAt + PlayerTeam::kBlockCountAt), kTeamBlockAt + PlayerTeam::kBlockMembersAt, kTeamMemberSize,
                     kTeamMemberCapacity);
}
// A view into the message body, not a copy: it is good only while the body lives, and i must be
// below TeamRecordCount.
std::span<const uint8_t> TeamRecord(const MsgBody& b, int i) {
    return {b.data() + kTeamBlockAt + PlayerTeam::kBlockMembersAt + i * kTeamMemberSize, static_cast<size_t>(kTeamMemberSize)};
}

// The player's own number goes to the team's voice talk when it runs.
void BroadcastOwnNumber(const CMainPlayer* me, const PlayerTeam& team) {
    if (!IsInTeamTalk()) return;
    // A player missing from the member list sends 0 as the number.
    const int i = team.FindMember(me->GetName());
    CmdBroadcastNumber(i >= 0 ? team.At(i).value : 0);
}

// The team's end for the covenant panels: a member leaving closes the
// member list first, a dissolved team shows the covenant first.
void FireCovenantEnd(const CMainPlayer* me, bool dissolved) {
    if (me->GetCovenant()) {
        if (dissolved) FireUiEvent(kUiOnTeamCovenant, UiEventArgs::Of(1));
        FireUiEvent(kUiOnTeamCovenantMembers, UiEventArgs::Of(""));
        if (!dissolved) FireUiEvent(kUiOnTeamCovenant, UiEventArgs::Of(1));
    } else {
        FireUiEvent(kUiOnTeamCovenant, UiEventArgs::Of(0));
        FireUiEvent(kUiOnTeamCovenantFlag, UiEventArgs::Of(0));
    }
}

// Query 1 picks the event. At 0, event 1309 goes out, and only when there are server mails;
// otherwise event 1285 goes out, the one that also follows a deletion.
void NotifyMail() {
    if (GameEvents().GetGlobalQuery(1) == 0) {
        if (MessageFeatures().MailHasServerMails()) DispatchGameEvent(1309, 1, 0);
    } else {
        DispatchGameEvent(1285, 0, 0);
    }
}

// Compares the count of unflagged mails with two limits from the client info and warns for one of
// them at most. It has to run after MailOnList so that the new mails are counted. Mail operation 1
// asks for the system message only, operation 2 for a system mail as well.
void MailLimitCheck(bool addSystemMail) {
    AccountData* account = GetAccountData();
    RoleRecord* role = account ? account->GetRoleRecord() : nullptr;
    // Only a player who asked to be told of a full mail box hears of it.
    if (!role || role->GetSetting(kRoleFullNoteSetting) == 0) return;
    const int unread = MessageFeatures().MailCountUnflagged();
    const int first = GetCLInfoInt("mailfirstlimit"), second = GetCLInfoInt("mailsecondlimit");
    // The first limit is tested first, so it should be the higher one: with limits 100 and 80, 85
    // mails give the second warning and 100 the first. A limit of 0 or less switches its warning
    // off.
    if (first > 0 && unread >= first) {
        ShowSysMsgText(GetCLInfoText("mailfull"));
        if (addSystemMail) MessageFeatures().MailAddSystemMail(GetCLInfoText("maillimit"));
    } else if (second > 0 && unread >= second) {
        ShowSysMsgText(GetCLInfoText("lotofmail"));
        if (addSystemMail) MessageFeatures().MailAddSystemMail(GetCLInfoText("mailalert"));
    }
}

}  // namespace

// Turns the listed names into actor ids, since the invitation goes out by id. A name with no
// player actor at the moment is dropped without a message, and an empty result sends nothing. The
// caller must pass a non-null player.
void InviteListedPlayers(const CMainPlayer* me) {
    const TeamCreateRecord& r = TeamCreateInfo();
    std::vector<int32_t> ids;
    for (const std::string& name : r.inviteNames) {
        const Actor* a = g_pActorMgr ? g_pActorMgr->FindActorByName(name.c_str(), kActorPlayer) : nullptr;
        if (a && a != me && a->GetId() != me->GetId()) ids.push_back(a->GetId());
    }
    if (!ids.empty()) CmdTeamInvite(ids.data(), static_cast<int32_t>(ids.size()), r.inviteText.c_str());
}

void PublishBuddies() { DispatchGameEvent(1277, MessageFeatures().BuddyCount(), GetBuddyListMode()); }

// Amounts split at 1000 copper to the silver and 1000 silver to the gold. The total is cut down to
// whole gold, so 12345678 shows as 12, while the limit leaves out its zero parts: 5020003 reads 5
// gold, 20 silver, 3 copper.
std::string MailMoneyLimitText(int64_t total, int32_t limit) {
    std::string s = "收取这封邮件之后，您的现金总量将达到/C22" + std::to_string(total / 1000000) +
                    "金/C00，可能超过当前许可金钱上限/C22";
    const int64_t l = limit;
    if (l / 1000000) s += std::to_string(l / 1000000) + "金";
    if ((l % 1000000) / 1000) s += std::to_string((l % 1000000) / 1000) + "银";
    if (l % 1000) s += std::to_string(l % 1000) + "铜";
    s += "/C00。按照游戏规则，超出金额下线后将被扣除。确定要收取这封邮件吗？";
    return s;
}

int32_t GetPendingMailId() { return g_pendingMail; }

// Operation 0 brings the whole team, 1 and 2 add and remove members, 5 ends the team and 7 updates
// member status. The others post a request or notice for the player. Nothing happens before the
// main player exists.
void OnTeamMsg(const uint8_t* body, int length) {
    CMainPlayer* me = MainPlayer();
    if (!me) return;
    const MsgBody b(body, length);
    // The 32 bytes at +1 open the team block, and operations 3, 4 and 8 use them as the sender's
    // name.
    const std::string blockName = b.Text(1, 32);
    switch (b.U8(0)) {
    case 0: {
        const int listed = TeamRecordCount(b);
        // An empty block must not create a team for a player who has none. For a player already in
        // a team it still refreshes the team's settings.
        if (listed == 0 && !me->IsInTeam()) break;
        // Read before SetTeam, which would change the answer; event 1236 reports below whether the
        // team is new.
        const bool created = !me->IsInTeam();
        if (created) me->SetTeam(std::make_unique<PlayerTeam>());
        PlayerTeam& team = *me->GetTeam();
        FireUiEvent(kUiOnTeamFormed, UiEventArgs::Of(""));
        team.UpdateFromServer(TeamBlock(b));
        team.SortMembers(me->GetName());
        team.valid = true;
        team.expMode = b.U8(33);
        uint8_t covenant[PlayerTeam::kCovenantBlockSize];
        // The covenant and the search filter are copied into local buffers of their fixed sizes
        // before they are handed on.
        b.Copy(kTeamBlockAt + PlayerTeam::kBlockCovenantAt, covenant, sizeof covenant);
        team.SetCovenant(covenant);
        uint8_t filter[TeamSearchFilter::kSize];
        b.Copy(kTeamBlockAt + PlayerTeam::kBlockFilterAt, filter, sizeof filter);
        SetTeamSearchFilter(filter);
        if (listed > 0) DispatchGameEvent(1236, created ? 1 : 0, 1);
        if (me->IsLeaderOfOwnTeam()) {
            WorldNotices().ShowActionHint(17);
            // The team the player asked for exists now: its listed players are invited once.
            if (TeamCreateInfo().pending) {
                // Cleared before the invitations go out, so a later full team block does not send
                // them again.
                TeamCreateInfo().pending = false;
                InviteListedPlayers(me);
            }
            BroadcastOwnNumber(me, team);
        } else {
            WorldNotices().ShowActionHint(18);
        }
        team.changed = true;
        break;
    }
    case 1: {
        PlayerTeam* team = me->GetTeam();
        if (!team) break;
        for (int i = 0, n = TeamRecordCount(b); i < n; ++i) team->AddMember(TeamRecord(b, i));
        team->SortMembers(me->GetName());
        team->changed = true;
        // Only the leader passes the number on, and after the sort, from the list as it now
        // stands.
        if (me->IsLeaderOfOwnTeam()) BroadcastOwnNumber(me, *team);
        DispatchGameEvent(1236, 0, 1);
        break;
    }
    case 2: {
        PlayerTeam* team = me->GetTeam();
        if (!team) break;
        for (int i = 0, n = TeamRecordCount(b); i < n; ++i) {
            const std::string name = MsgBody(TeamRecord(b, i).data(), kTeamMemberSize).Text(0, 31);
            // The voice talk knows members by their voice number, not their name.
            const int member = team->FindMember(name.c_str());
            // This has to come before RemoveMember, because the voice number is read from the
            // member entry. Only the leader's client removes people from the talk.
            if (me->IsLeaderOfOwnTeam() && member >= 0) KickFromTeamTalk(team->At(member).value);
            team->RemoveMember(name.c_str());
        }
        // The player's own name may be among those removed, and then the whole team goes.
        // SetTeam(nullptr) gives up the team object, so the local pointer must not be used after
        // it.
        if (!team->HasMember(me->GetName())) {
            EndTeamTalk();
            me->SetTeam(nullptr);
            ClearTeamSearchFilter();
            FireCovenantEnd(me, false);
            FireUiEvent(kUiOnTeamDismissed, UiEventArgs::Of(0));
        } else {
            team->SortMembers(me->GetName());
        }
        DispatchGameEvent(1236, 0, 1);
        break;
    }
    case 3: PostWithCopy(1234, blockName, b.Text(34, 256), 0, b, 1, kTeamRequestCopy); break;
    case 4: PostWithCopy(1235, blockName, ExpModeText(b.U8(33)), 0, b, 1, kTeamBlock); break;
    case 5:
        // Same clean-up as for a player who left, but with the covenant events in the order for a
        // dissolved team.
        EndTeamTalk();
        me->SetTeam(nullptr);
        ClearTeamSearchFilter();
        FireUiEvent(kUiOnTeamFormed, UiEventArgs::Of(""));
        FireCovenantEnd(me, true);
        DispatchGameEvent(1236, 0, 1);
        break;
    case 7: {
        PlayerTeam* team = me->GetTeam();
        if (!team) break;
        // The count sits at +33 and 62-byte entries follow from +34, a different layout from the
        // full member records of operations 0 to 2.
        const int n = b.Entries(b.U8(33), 34, kTeamUpdateEntry, kTeamMemberCapacity);
        for (int i = 0; i < n; ++i) {
            const std::span<const uint8_t> e(b.data() + 34 + i * kTeamUpdateEntry, static_cast<size_t>(kTeamUpdateEntry));
            team->UpdateMemberStatus(team->FindMember(PlayerTeam::StatusRecordName(e).c_str()), e);
        }
        // The second argument is 0 for a mere status change; the events sent when the membership
        // changes pass 1.
        DispatchGameEvent(1236, 0, 0);
        break;
    }
    case 8: Post(1439, blockName, ExpModeText(b.U8(33)), 0, 0); break;
    default: break;
    }
}

// The switch holds for the player's own covenant and for its team's.
void OnBargainMsg(const uint8_t* body, int length) {
    CMainPlayer* me = MainPlayer();
    TeamCovenant* own = me ? me->GetCovenant() : nullptr;
    TeamCovenant* team = me && me->GetTeam() ? me->GetTeam()->GetCovenant() : nullptr;
    // With no covenant on either side there is nothing to switch, so the message is ignored before
    // its length is checked. Past this point either pointer may still be null, hence the test in
    // the loop.
    if (!own && !team) return;
    if (length < 1) {
        LogError("bargain message without its state");
        return;
    }
    for (TeamCovenant* c : {own, team})
        if (c) c->SetBargainEnabled(body[0]);
    FireUiEvent(kUiOnTeamCovenantMembers, UiEventArgs::Of(""));
}

void OnOwnCovenantMsg(const uint8_t* body, int length) {
    CMainPlayer* me = MainPlayer();
    if (!me) return;
    // A negative length becomes an empty span instead of wrapping to a huge size.
    me->SetTeamCovenant(std::span<const uint8_t>(body, static_cast<size_t>(std::max(length, 0))));
}

// The first byte picks the kind of result, and each kind reads its own layout from +1. The main
// player may be null here, so the cases that need it test for it themselves.
void OnResultMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    CMainPlayer* me = MainPlayer();
    switch (b.U8(0)) {
    case 1: {
        // The styles (or colours) the player can pay for; none: why not.
        const int mode = b.U8(1);
        if (mode != 2 && mode != 0) break;
        // Building the list also gives the count. Without an actor manager it is 0, and the player
        // sees the refusal text.
        const int n = !g_pActorMgr ? 0 : mode == 2 ? g_pActorMgr->BuildHairStyleList() : g_pActorMgr->BuildHairColorList();
        if (n > 0) DispatchGameEvent(1315, mode == 2 ? 1 : 0, n);
        else ShowSysMsgText(mode == 2 ? "条件不够，不能改变发型" : "条件不够，不能染发");
        break;
    }
    case 2:
        // The byte at +2 decides whether the text from +3 is shown at all.
        if (b.U8(2) != 0) ShowSysMsgText(b.Text(3, ov_cs::SvrResultBody::text_count).c_str());
        break;
    case 3: {
        // The bits are tested one by one, so a single message can carry several results: 5
        // dispatches both 1226 and 1227.
        const int32_t bits = b.I32(1);
        if (bits & 1) {
            DispatchGameEvent(1226, -1, 0);
            if (me) me->ChangeAction(0, true, 0, 0);
        }
        if (bits & 4) {
            DispatchGameEvent(1227, -1, 0);
            if (me) me->ChangeAction(0, true, 0, 0);
        }
        if (bits & 8) DispatchGameEvent(1229, -1, 0);
        if (bits & 10) {
            DispatchGameEvent(1231, -1, 0);
            FireUiEvent(kUiOnStoragePages, UiEventArgs::Of(0, 0, 0, 0));
        }
        break;
    }
    case 4: {
        int line = b.I8(1);
        if (line == 100) {
            if (g_pSkillMgr) g_pSkillMgr->SetLearnLine(0);
            DispatchGameEvent(1316, 0, 0);
        } else if (me && line == me->GetProfession()) {
            if (line == 0) line = me->GetBaseProfession();
            if (g_pSkillMgr) g_pSkillMgr->SetLearnLine(line);
            DispatchGameEvent(1316, line, 0);
        } else if (g_pGameData) {
            g_pGameData->ShowMessageBox(0, "对不起，只能学习本职业的技能", 0);
        }
        break;
    }
    case 5: MessageFeatures().OnFamilyResult(b.I8(1)); break;
    case 6: MessageFeatures().OnTitleUpdate(b.From(1).data(), b.From(1).length()); break;
    case 7: OnSecuLockOpen(b.U8(1)); break;
    case 8:
        // No records is a result too: in mode 1 it takes both signs away.
        if (const int n = b.Entries(b.I8(3), 4, kMapSignRecord, kMapSignCapacity); me)
            me->OnMapSignChange(n > 0 ? b.data() + 4 : nullptr, n, b.I8(1));
        break;
    case 9: MessageFeatures().SetTitleLists(b.From(1).data(), b.From(1).length()); break;
    default: break;
    }
}

// Removal leaves the result at -1; when adding, OnTaskMsg uses the returned id to look up the
// task's index.
int AddTaskList(WorldMessageFeatures& tasks, const uint8_t* list, int length, bool remove) {
    const MsgBody b(list, length);
    const int n = b.Entries(b.U8(0), 1, kTaskRecord, kTaskCapacity);
    int last = -1;
    for (int i = 0; i < n; ++i) {
        const uint8_t* rec = b.Span(1 + i * kTaskRecord, kTaskRecord);
        // The id is a signed little-endian 16-bit value: bytes 2C 01 give 300, and FF FF give -1.
        const int id = static_cast<int16_t>(rec[0] | rec[1] << 8);
        if (remove) {
            tasks.TaskRemove(id, 0);
            if (g_pGameData && g_pGameData->actorMgr()) g_pGameData->actorMgr()->RefreshNpcTaskMarks();
        } else {
            tasks.TaskAdd(rec);
            last = id;
        }
    }
    return last;
}

void AddFinishedList(WorldMessageFeatures& tasks, const uint8_t* list, int length, bool remove) {
    const MsgBody b(list, length);
    const int n = b.Entries(b.I16(0), 2, kFinishedEntry, kFinishedCapacity);
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = b.Span(2 + i * kFinishedEntry, kFinishedEntry);
        // The second argument names the list: 1 for finished tasks here, 0 for accepted ones in
        // AddTaskList.
        if (remove) tasks.TaskRemove(static_cast<int16_t>(e[0] | e[1] << 8), 1);
        else tasks.TaskAddFinished(e);
    }
    if (!remove && n > 0) WorldNotices().ShowActionHint(19);
}

// One message carries two independent parts, each with its own operation byte: accepted tasks at
// +0 and finished tasks at +1342. Both are handled on every call, and each rebuilds its own trees
// and sends its own events.
void OnTaskMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    WorldMessageFeatures& f = MessageFeatures();
    const int op = b.I8(0);
    const MsgBody accepted = b.From(1);
    int result = -1;
    bool adding = false;
    // Operation 0 replaces the list, so the old tasks are cleared before the new ones are added; 1
    // and 2 add to what is there.
    if (op == 0) f.TaskClear(0);
    if (op == 0 || op == 1 || op == 2) {
        result = AddTaskList(f, accepted.data(), accepted.length(), false);
        adding = true;
    } else if (op == 3) {
        AddTaskList(f, accepted.data(), accepted.length(), true);
    } else if (op == 4) {
        // The progress block is passed on whole or, when the body does not hold all 1341 bytes, as
        // null with length 0.
        f.TaskProgress(b.Span(1, 1341), b.Span(1, 1341) ? 1341 : 0);
    }
    // The byte at +1 is the list's count. Operation 0 rebuilds the tree even with no tasks,
    // because the clear alone has changed it.
    if (op == 0 || b.U8(1) != 0) {
        f.TaskBuildTree(0);
        const int index = result >= 0 ? f.TaskIndex(result) : -1;
        // The index sits in the high half; -1 there is computed unsigned.
        const uint32_t packed = (static_cast<uint32_t>(index) << 16) | (adding ? 1u : 0u);
        DispatchGameEvent(1241, 1, static_cast<int32_t>(packed));
    }
    const int finOp = b.I8(1342);
    const MsgBody doneList = b.From(1343);
    // Counted here from the same bytes AddFinishedList reads, to decide on the effect and on the
    // refresh below.
    const int fin = b.Entries(b.I16(1343), 1345, kFinishedEntry, kFinishedCapacity);
    if (finOp == 0) {
        f.TaskClear(1);
        AddFinishedList(f, doneList.data(), doneList.length(), false);
    } else if (finOp == 3) {
        AddFinishedList(f, doneList.data(), doneList.length(), true);
    } else if (finOp == 1 || finOp == 2) {
        // The effect plays at the player's position only for newly finished tasks, not when
        // operation 0 loads the full list.
        if (fin > 0)
            if (CMainPlayer* me = MainPlayer())
                if (EffectMgr* fx = EffectMgr::Instance()) fx->AddEffect("TFX301.eff", me->X(), me->Y(), 0.0f);
        AddFinishedList(f, doneList.data(), doneList.length(), false);
    }
    // Put the other way round: refresh when the list was replaced, even by an empty one, or when
    // at least one entry came.
    if (!(finOp != 0 && fin == 0)) {
        f.TaskBuildTree(1);
        f.TaskBuildTree(2);
        DispatchGameEvent(1241, 2, 0);
        DispatchGameEvent(1241, 3, 0);
    }
}

// Requests go out as message 1244 and outcomes as event 1245, each told apart by a number.
// Operations 0 and 3 carry a copy of the request from its first byte; 10 and 16 post the name
// alone.
void OnMasterRequestMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const std::string name = b.Text(5, 32);
    switch (b.U8(0)) {
    case 0: PostWithCopy(1244, name, "", 0, b, 0, kMasterRequestCopy); break;
    case 1:
        DispatchGameEvent(1245, GameEventArgs::IntText(2, name.c_str()));
        WorldNotices().ShowActionHint(11);
        break;
    case 2: DispatchGameEvent(1245, GameEventArgs::IntText(0, name.c_str())); break;
    case 3: PostWithCopy(1244, name, "", 1, b, 0, kMasterRequestCopy); break;
    case 4: DispatchGameEvent(1245, GameEventArgs::IntText(3, name.c_str())); break;
    case 5: DispatchGameEvent(1245, GameEventArgs::IntText(1, name.c_str())); break;
    case 7:
        WorldNotices().ShowActionHint(12);
        MessageFeatures().SetMasterRegistered(true);
        break;
    case 8: MessageFeatures().SetMasterRegistered(false); break;
    case 10: Post(1244, name, "", 0, 1); break;
    case 16: Post(1244, name, "", 0, 2); break;
    default: break;
    }
}

void OnBuddyMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    WorldMessageFeatures& f = MessageFeatures();
    const int op = b.U8(0);
    // Worked out for every operation, but meaningful only for 0, 1 and 2: the others keep
    // different fields at these offsets.
    const int n = b.Entries(b.I8(2), 3, kBuddyRecord, kBuddyCapacity);
    switch (op) {
    case 0: case 1: {
        // A record without a name is no buddy (a frame padded past its
        // records reads as such): it would stand as a nameless row in every
        // list built from the buddies.
        int nameless = 0;
        for (int i = 0; i < n; ++i) {
            const uint8_t* record = b.Span(3 + i * kBuddyRecord, kBuddyRecord);
            if (!record || record[0] == 0) {
                ++nameless;
                continue;
            }
            f.BuddySet(record);
        }
        if (nameless > 0) LogError("buddy list: %d records without a name are skipped", nameless);
        // The list value is stored and the buddies sorted before PublishBuddies, whose event makes
        // readers look at the list.
        f.BuddySetListValue(b.I8(1));
        f.BuddySort();
        PublishBuddies();
        if (op == 1) WorldNotices().ShowActionHint(10);
        break;
    }
    case 2:
        for (int i = 0; i < n; ++i) f.BuddyRemove(b.Span(3 + i * kBuddyRecord, kBuddyRecord));
        f.BuddySetListValue(b.I8(1));
        PublishBuddies();
        break;
    case 3: PostWithCopy(1278, b.Text(1, 32), "", 0, b, 1, kBuddyRequestCopy); break;
    case 4:
        f.BuddySetListValue(b.I8(1));
        PublishBuddies();
        break;
    // The fields follow each other: the name at +1 for 32 bytes, the number at +33 for 4, the text
    // at +37.
    case 5: Post(1281, b.Text(1, 32), b.Text(37, 256), b.I32(33), 0); break;
    case 6:
        // An answer for a name that is not pending is ignored.
        if (IsPendingBuddyName(b.Text(1, 32).c_str())) {
            if (IsYxLogin())
                AddYxBuddy(b.I32(33));
            else
                ShowSysMsgText("加好友失败，请检查外部Yx是否启动！");
        }
        break;
    default: break;
    }
}

// Each case changes the mail store through MessageFeatures() and sends its own events. All of
// them, unknown operations included, end at the two saves below the switch.
void OnMailMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    WorldMessageFeatures& f = MessageFeatures();
    switch (b.U8(0)) {
    case 0: f.MailSetOptions(b.From(1).data(), b.From(1).length()); break;
    case 1:
        if (f.MailOnList(b.From(1).data(), b.From(1).length(), true)) WorldNotices().ShowActionHint(22);
        // The order matters: the limit check needs the received mails in place, and the list is
        // sorted before NotifyMail announces it.
        MailLimitCheck(false);
        f.MailCheckOldMails();
        f.MailSort();
        NotifyMail();
        break;
    case 2:
        if (f.MailOnList(b.From(1).data(), b.From(1).length(), false)) WorldNotices().ShowActionHint(22);
        MailLimitCheck(true);
        f.MailSort();
        NotifyMail();
        break;
    case 3: {
        const int n = b.Entries(b.I16(1), 3, kDeletedEntry, 512);
        // Each entry is 5 bytes with the mail id behind its first byte, so the ids sit at +4, +9,
        // +14 and so on.
        for (int i = 0; i < n; ++i) f.MailDeleteMail(b.I32(3 + i * kDeletedEntry + 1), 0);
        f.MailSort();
        DispatchGameEvent(1285, 0, 0);
        break;
    }
    case 4: {
        // Player mails lose their links (kind-8 items) before they are shown.
        std::vector<uint8_t> copy(body, body + b.length());
        // Mails whose sender is the system keep their links, and a body too short to reach the
        // text is left alone.
        if (b.Text(13, 32) != "系统" && b.Has(kMailText, 1)) {
            RichText rt;
            rt.SetText(b.Text(kMailText, b.length() - kMailText).c_str(), -1, 0);
            // The text is replaced only if something was removed; otherwise it stays exactly as
            // received, formatting included.
            if (rt.RemoveItems(8)) {
                std::string plain;
                rt.GetPlainText(plain);
                plain.resize(std::min<size_t>(plain.size(), kMailTextPlain));
                const size_t room = copy.size() - kMailText;
                std::memset(copy.data() + kMailText, 0, room);
                // The area was zeroed and one byte is held back, so the text stays terminated.
                // With 100 bytes of room at most 99 are copied.
                std::memcpy(copy.data() + kMailText, plain.data(), std::min(plain.size(), room - 1));
            }
        }
        const int index = copy.size() > 1 ? f.MailSetBody(copy.data() + 1, static_cast<int>(copy.size()) - 1) : f.MailSetBody(nullptr, 0);
        const int kind = b.U8(6);
        // The mail's kind picks the container that shows its attachments: 25 for kinds 1 and 6, 27
        // for kind 2. Other kinds have none, and no container is touched.
        const int container = (kind == 1 || kind == 6) ? 25 : kind == 2 ? 27 : -1;
        CItemContainer* c = container >= 0 && g_pItemMgr ? g_pItemMgr->GetContainer(container) : nullptr;
        if (c) {
            // Emptied first, so that items of the mail opened before do not stay, even if this one
            // has no attachments.
            c->ClearRange(0, c->GetCapacity());
            const int n = b.Entries(b.I8(177), 178, kAttachment, std::min(kAttachmentCapacity, c->GetCapacity()));
            for (int i = 0; i < n; ++i) {
                uint8_t e[kAttachment];
                b.Copy(178 + i * kAttachment, e, kAttachment);
                if (e[0] != 0 && e[0] != 3) e[0] = 1;  // any other kind is a full record
                ApplyTaggedEntry(*c, e, i);
            }
        }
        DispatchGameEvent(1286, index, 0);
        // With this bit set the mail is deleted as soon as it was opened. Event 1286 goes out
        // first, since deleting and sorting may move the mails its index refers to.
        if (b.U8(5) & 2) {
            f.MailDeleteMail(b.I32(1), 1);
            f.MailSort();
            DispatchGameEvent(1285, 0, 0);
        }
        break;
    }
    case 5: DispatchGameEvent(1287, GameEventArgs::Texts("", "", b.I8(5))); break;
    case 6: {
        // The id is stored even if no question follows. The total is 64-bit, so it can exceed the
        // 32-bit limit without overflowing.
        g_pendingMail = b.I32(1);
        const int64_t total = b.I64(5);
        const int32_t limit = b.I32(13);
        if (total > limit && g_pGameData) g_pGameData->ShowMessageBox(113, MailMoneyLimitText(total, limit).c_str(), 0);
        break;
    }
    case 7: ShowSysMsgText("您的彩玉达到上限, 将不能收取本邮件!"); break;
    default: break;
    }
    f.MailSaveLocal();
    if (AccountData* account = GetAccountData()) account->Save();
}

void OnRegMasterPage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // The list is passed on from +4, so the field tested on the next line is also its first four
    // bytes.
    if (b.I32(0) == 0) MessageFeatures().OnRegMasterList(b.From(4).data(), b.From(4).length());
    if (b.I32(4) == 1) DispatchGameEvent(1332, 1, 0);
}

void OnMasterResult(const uint8_t* body, int length) {
    if (MsgBody(body, length).I32(0) == 0) DispatchGameEvent(1332, 3, 0);
}

void OnSummonOffer(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int ticket = b.U8(0);
    const std::string name = b.Text(1, 32);
    // The summoner's skill, which the summoned player need not have.
    const std::string skill = g_pSkillMgr ? g_pSkillMgr->FindSkillName(b.I32(34), b.U8(33)) : std::string();
    if (skill.empty()) {
        // A skill without a name cannot be put to the player, so the offer is declined at once
        // under its ticket.
        CmdSummonReply(ticket, false);
        return;
    }
    char text[1024];
    std::snprintf(text, sizeof text, "%s对您使用了%s,您将被传送至新的位置，接受传送吗？", name.c_str(), skill.c_str());
    // The ticket travels as the message's data, so the player's answer can be matched to this
    // offer.
    Post(1438, name, text, ticket, 0);
}

void OnSecondPwdResult(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    uint32_t account = 0;
    {
        // Held only while the account number is copied, so the UI events below fire without the
        // mutex.
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        account = GetLoginAccountInfo().account();
    }
    // A result for another account is ignored.
    if (static_cast<uint32_t>(b.I32(2)) != account) return;
    const int32_t r = b.I32(6);
    if (r == 1) FireUiEvent(kUiOnPwd2ndAccepted, UiEventArgs::Of(""));
    else if (r == 2) FireUiEvent(kUiOnPwd2ndRefused, UiEventArgs::Of(""));
}

// ---- 97: the team contract check ----

namespace {
// Codes other than these two are ignored.
constexpr int kContractRefused = 255;
constexpr int kContractKept = 0;
constexpr int kBreakContractQuery = 25;
constexpr int kTeamContractBox = 119;
}  // namespace

// A refusal becomes a question if the setting allows breaking the contract, otherwise a plain
// system message. A kept contract finishes the team list, for the team's leader only.
void OnTeamContractCheck(const uint8_t* body, int length) {
    const int code = MsgBody(body, length).U8(ov_cs::SvrTeamContract::code);
    if (code == kContractRefused) {
        // The page's setting says whether the player may break the contract.
        if (GameEvents().GetGlobalQuery(kBreakContractQuery) != 0 && g_pGameData)
            g_pGameData->ShowMessageBox(kTeamContractBox,
                                        "您当前所组的队伍不符合该组队契约, 是否确定不遵守该契约组队?", 0);
        else
            ShowSysMsgText("您当前的队伍设置不允许邀请该玩家加入!");
    } else if (code == kContractKept) {
        const CMainPlayer* me = MainPlayer();
        if (me && me->IsLeaderOfOwnTeam()) FireUiEvent(kUiOnTeamListDone, UiEventArgs::Of(0));
    }
}

