// Chat, notices and the social messages on the demo world: team, results,
// quests, masters, buddies, mail, summon offers, second passwords, the
// bargain switch and the own covenant (95), channel texts, timers and the
// match overlay. The buddy, mail and master modules take their messages
// (32, 35, 44, 47), the messenger's blocks and profile texts, and the
// request records shown through PopSystemMsg; after each input every
// getter of the three modules answers. The same bytes then go through every
// team record form on their own (team block, member, battle-list member,
// status, the three covenant states, the settings filter) and the team's
// getters and head-up drawing.
// The marriage module takes 1125; after it every marriage script function
// runs with indexes inside and outside its lists, and the bytes go through
// the wedding date and hour texts.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/social/buddy_mgr.h"
#include "features/social/mail_mgr.h"
#include "features/social/marriage_api.h"
#include "features/social/marriage_mgr.h"
#include "features/social/master_mgr.h"
#include "features/social/pending_requests.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "gfx/rect.h"
#include "ui/script/script_host.h"
#include "world/actor/player_team.h"
#include "world/msg_queue.h"

namespace {

// Inputs that are not server messages: the messenger's contact, group and
// member blocks, a profile text, and a request record for PopSystemMsg.
enum Direct : int { kContacts = -1, kGroups = -2, kMembers = -3, kProfile = -4, kRequest = -5 };

// One set of social modules shared by all inputs. The hub owns the four modules through the
// unique_ptrs it is given; the raw pointers beside it are only typed access and must not be
// deleted. What one input stores is still there for the next.
struct SocialLists {
    FeatureModules hub;
    MasterMgr* master = new MasterMgr();
    BuddyMgr* buddies = new BuddyMgr();
    MailMgr* mail = new MailMgr();
    MarriageMgr* marriage = new MarriageMgr();
    PendingRequests requests;
    SocialLists() {
        hub.Add(std::unique_ptr<FeatureModule>(master));
        hub.Add(std::unique_ptr<FeatureModule>(buddies));
        hub.Add(std::unique_ptr<FeatureModule>(mail));
        hub.Add(std::unique_ptr<FeatureModule>(marriage));
        hub.Install();
        // Runs once, when the set is built: without a script host at that moment the marriage
        // functions are not registered later either.
        if (ScriptHost* host = g_pGameData->scriptHost()) marriage->Register(*host);
    }
};

SocialLists& Lists() {
    // Never destroyed, like the world it works on.
    static SocialLists& lists = *new SocialLists;
    return lists;
}

// Queue ids that a kRequest input can pick, by byte 0 modulo the 24 entries: byte 25 gives index
// 1, event 1234.
constexpr uint32_t kRequestEvents[] = {1228, 1234, 1235, 1244, 1246, 1276, 1278, 1281, 1282, 1325, 1326, 1327,
                                       1328, 1333, 1438, 1439, 1440, 1441, 1442, 1443, 1451, 1452, 1453, 1454};

// Hands a body straight to the module that takes it, without FuzzWorldMessage. An empty body
// arrives as a null pointer with length 0, so the callees have to accept that pair.
void FeedDirect(SocialLists& s, int which, const std::vector<uint8_t>& body) {
    const uint8_t* b = body.empty() ? nullptr : body.data();
    const int n = static_cast<int>(body.size());
    switch (which) {
    case kContacts: s.buddies->SetGroups(b, n, false); break;
    case kGroups: s.buddies->SetGroups(b, n, true); break;
    case kMembers: s.buddies->AddGroupMembers(b, n); break;
    case kProfile: {
        const MsgBody d(b, n);
        // Runs before SetProfile with the same number, taken from the start of the body, so the
        // profile has a buddy to belong to.
        s.buddies->EnsureBuddy(d.I32(0));
        // The min keeps the start iterator inside a body shorter than four bytes, which then gives
        // an empty text. Since c_str() is passed on as a C string, the profile ends at the first
        // zero byte.
        const std::string text(body.begin() + std::min<size_t>(4, body.size()), body.end());
        s.buddies->SetProfile(d.I32(0), text.c_str());
        break;
    }
    case kRequest: {
        // Byte 0 picks the event, bytes 1-4 the value; the rest is the record.
        const MsgBody d(b, n);
        const uint32_t id = kRequestEvents[d.U8(0) % std::size(kRequestEvents)];
        std::unique_ptr<MsgPayload> record;
        // The record starts at byte 5: a 9-byte body gives a 4-byte record, and one of 5 bytes or
        // fewer leaves it null, so messages without a record are tried too.
        if (n > 5) record = std::make_unique<RecordPayload>(b + 5, static_cast<size_t>(n - 5));
        // Cleared before posting so that messages left under this id by earlier inputs do not
        // stand ahead of the new one.
        g_pGameData->GetMsgQueue(id).Clear();
        // Byte 1 is used twice, alone and as part of the 32-bit value that starts there.
        g_pGameData->PostChatMsg(id, "sender", "text", d.U8(1), d.I32(1), std::move(record));
        s.requests.PopSystemMsg();
        break;
    }
    default: break;
    }
}

// Checks the limits that must hold whatever was fed before, and calls the getters along the way.
// The buddy and master loops also try indexes outside the lists; the mail loops stay inside,
// because the header from MailAt is used without a null test.
void AskEveryGetter(SocialLists& s) {
    BuddyMgr& b = *s.buddies;
    FUZZ_CHECK(b.GetGameBuddyCount() >= 0);
    for (int i = -1; i <= b.GetGameBuddyCount(); ++i) {
        const GameBuddy* g = b.GetGameBuddyAt(i);
        // Non-null exactly for indexes inside the list: with 3 buddies, 0 to 2 must give an entry,
        // and -1 and 3 must give null.
        FUZZ_CHECK((g != nullptr) == (i >= 0 && i < b.GetGameBuddyCount()));
        if (g) FUZZ_CHECK(g->name().size() < GameBuddy::kNameBytes);
        (void)b.IsGameBuddyRejected(i);
    }
    for (int i = -1; i <= b.GetYxBuddyCount(); ++i)
        if (const YxBuddy* y = b.GetYxBuddyAt(i)) {
            FUZZ_CHECK(y->nickname.size() < 256 && y->age.size() < 8 && y->city.size() < 32 && y->group.size() < 32);
            // An entry reached by index must also be reachable by its number, which ties the two
            // lookups together.
            FUZZ_CHECK(b.FindYxBuddy(y->number) != nullptr);
        }
    for (bool list1 : {false, true})
        for (int i = -1; i <= b.GetYxGroupCount(list1); ++i) FUZZ_CHECK(b.GetYxGroupName(i, list1) != nullptr);
    FUZZ_CHECK(b.GetYxBuddyCount() <= BuddyMgr::kBlockEntries + 1);

    MailMgr& m = *s.mail;
    FUZZ_CHECK(m.GetServerMailCount() <= m.GetMailCount());
    // Each count is held to the server mail count separately; their sum is not checked.
    FUZZ_CHECK(m.CountUnflagged() <= m.GetServerMailCount() && m.CountFlagged() <= m.GetServerMailCount());
    FUZZ_CHECK(m.RejectCount() >= 0 && m.RejectCount() <= MailMgr::kRejectMax);
    for (int i = 0; i < m.RejectCount(); ++i) FUZZ_CHECK(m.RejectName(i).size() < MailMgr::kRejectNameBytes);
    for (int i = 0; i < m.GetMailCount(); ++i) {
        const MailHeader* h = m.MailAt(i);
        // The id must lead back to some entry, not necessarily to index i, so two mails with the
        // same id still pass.
        FUZZ_CHECK(m.FindMail(h->id()) >= 0);
        (void)h->sender();
        (void)h->title();
        (void)h->carriesGoods();
    }
    FUZZ_CHECK(m.fullLimit() > 0 && m.alertLimit() > 0);

    MasterMgr& t = *s.master;
    FUZZ_CHECK(t.GetMasterGroupCount() >= 0 && t.GetMasterGroupCount() <= MasterGroup::kMaxApprentices + 1);
    FUZZ_CHECK(t.GetPrenticeCount() >= 0 && t.GetPrenticeCount() <= MasterGroup::kMaxApprentices);
    // Both lists are walked to the same end. The group may hold one more than kMaxApprentices, so
    // the last index tried lies just past a full group.
    for (int list : {0, 1})
        for (int i = -1; i <= MasterGroup::kMaxApprentices + 1; ++i)
            if (const MasterMember* mm = t.GetMember(list, i)) {
                FUZZ_CHECK(mm->name.size() < 32);
                (void)t.MenuType(mm->name);
            }
    FUZZ_CHECK(t.registeredTotal() >= 0 && t.registeredTotal() <= MasterMgr::kPlaces);
    FUZZ_CHECK(t.GetRegMasterCount() <= MasterMgr::kPlaces);
    for (int i = -1; i <= t.GetRegMasterCount(); ++i) {
        std::string tip;
        (void)t.GetTypeText(128, i, tip);
        (void)t.GetTypeText(129, i, tip);
        (void)t.GetTypeText(130, i, tip);
    }
}

// Checks the lists first, then runs the script functions, then the date and hour parsers. Whatever
// the scripts change in the lists is therefore checked when the next input gets here.
void AskMarriage(SocialLists& s, std::span<const uint8_t> in) {
    MarriageMgr& m = *s.marriage;
    FUZZ_CHECK(m.invited().size() <= MarriageMgr::kMaxGuests);
    FUZZ_CHECK(m.invites().size() <= MarriageMgr::kMaxGuests);
    for (const std::string& n : m.invited()) FUZZ_CHECK(n.size() < MarriageMgr::kNameBytes);
    for (const GuestCandidate& c : m.candidates()) FUZZ_CHECK(c.name.size() < MarriageMgr::kNameBytes);
    for (const WeddingInvite& w : m.invites()) FUZZ_CHECK(w.first.size() < 32 && w.second.size() < 32);
    FUZZ_CHECK(m.loveWords().size() <= MarriageMgr::kLoveWordsBytes);
    if (ScriptHost* host = g_pGameData->scriptHost()) {
        // This is one Lua chunk, so an uncaught error in one call skips those after it. The
        // parentheses around GetValidDate() keep only its first result, and d hands a date offered
        // by the module back to it.
        host->DoString(
            "GetValidTime((GetValidDate())[1]) GetValidTime('') GetMarriageInfoOne() GetMarriageInfoTwo() "
            "GetMarriageWords() GetFriendsList() GetNoInvitedGuestlist() GetInvitedGuestlist() GetBeInvitedlist() "
            "GetSeledGuestNum() GetCurTime() GetLovewords() GetMarriageState() GetMarriageAndCurtime() GetGuestNum() "
            "GetCommInviNum() GetLexInviNum() GetMarriageConfig('婚礼地点') GetEffectInfo('婚礼地点', '鹊桥') "
            "ConfirmGuestlist(1) DoneMarriagePreTwo() DoneMarriage() CancelMarriage() RefuseMarriage(1) "
            "local d = (GetValidDate())[2] ValidTime(d, '13时') ConfirmMarriageTime(d, '14时') "
            "DoneMarriagePreOne(d, '15时', 1)");
        // Sizes are taken after the chunk above and not refreshed while the calls below change the
        // lists, so n - 1 and n mark the edges as they were here. For an empty list the probes are
        // -1, 0, -1, 0 and 1 << 20.
        const int lists[] = {static_cast<int>(m.candidates().size()), static_cast<int>(m.invited().size()),
                             static_cast<int>(m.invites().size())};
        for (int n : lists)
            for (int i : {-1, 0, n - 1, n, 1 << 20}) {
                // Large enough for any index: the fixed text is 52 characters, and four ints of 11
                // characters bring it to 96 plus the terminator.
                char code[160];
                std::snprintf(code, sizeof code, "AddGuest(%d) DeleteGuest(%d) RemoveGuest(%d) EnterMrgMap(%d)", i, i, i, i);
                host->DoString(code);
            }
    }
    // The same bytes as the date and hour texts the windows send back.
    const std::string text(in.begin(), in.end());
    marriage::Date d;
    int hour = 0;
    // The upper bound depends on the month and year, so a text for 30 February must fail to parse.
    // d is only checked after a successful parse.
    if (marriage::ParseDate(text, d)) FUZZ_CHECK(d.day >= 1 && d.day <= marriage::DaysInMonth(d.year, d.month));
    if (marriage::ParseHour(text, hour)) FUZZ_CHECK(hour >= 0 && hour <= 23);
    // At most one entry for each hour of the day, also when the text is no date at all.
    FUZZ_CHECK(marriage::ValidHours(text, m.serverTime()).size() <= 24);
    (void)marriage::CheckChoice(text, text, m.serverTime());
}

// Puts the same bytes through each team record form. The team and covenants are local and start
// afresh each time; the search filter is set through free functions and has to be cleared at the
// end.
void FuzzTeamRecords(std::span<const uint8_t> in) {
    PlayerTeam t;
    t.UpdateFromServer(in);
    t.AddMember(in);
    t.AppendMember(in);
    // What FindMember returns goes straight in, so the update must also cope with a name that is
    // not in the team.
    t.UpdateMemberStatus(t.FindMember(PlayerTeam::StatusRecordName(in).c_str()), in);
    t.SetCovenant(in);
    t.SortMembers("青锋");
    for (int i = -1; i <= t.Count(); ++i) {
        // The height runs from -64 to 191 with the first byte, so negative and zero heights are
        // drawn as well.
        t.DrawMemberStatus(i, Rect{10, 10, 64, in.empty() ? 0 : in[0] - 64});
        t.DrawMemberHead(i, 0, 0);
        (void)t.IsLeader(i >= 0 && i < t.Count() ? t.At(i).name : "");
    }
    (void)t.GetLeaderIndex();
    (void)t.GetCovenantId();
    TeamCovenant a, b, c;
    a.InitFromState(in);
    b.InitFromShortState(in);
    c.Copy(in);
    for (TeamCovenant* k : {&a, &b, &c}) {
        (void)k->FormatRemainingTime();
        (void)k->GetEffectPath();
        (void)k->GetEffect();
    }
    SetTeamSearchFilter(in);
    (void)ReadTeamSearchFilter();
    (void)PassesTeamSearchFilter("青锋");
    // Without this the filter would still be set when the next input runs.
    ClearTeamSearchFilter();
}
}  // namespace

// Picks one message or direct block by the first byte, feeds it, then questions the modules
// whatever was fed. An empty input is refused first, since data[0] would be out of bounds and size
// - 1 would wrap.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Negative entries go to FeedDirect, the rest are message ids. The pick is modulo the 26
    // entries, so byte 45 gives index 19, kContacts; adding or moving entries changes what
    // existing inputs mean.
    static const int kIds[] = {12,   13,   14,   27,   28,   29,   31,   32,        35,      47,       48,       58,
                               61,   94,   108,  1109, 1111, 1113, 44,   kContacts, kGroups, kMembers, kProfile, kRequest,
                               1125, 95};
    if (size < 1) return 0;
    WorldMsgFuzz();
    // The first call builds the modules and reads g_pGameData, so it comes after WorldMsgFuzz().
    SocialLists& s = Lists();
    const int id = kIds[data[0] % std::size(kIds)];
    if (id < 0) {
        FeedDirect(s, id, std::vector<uint8_t>(data + 1, data + size));
    } else {
        // Takes the table and the whole input, first byte included, unlike FeedDirect, which gets
        // only the body.
        FuzzWorldMessage(kIds, data, size);
    }
    AskEveryGetter(s);
    // The marriage texts leave out the selector byte, while the team records below start with it.
    AskMarriage(s, {data + 1, size - 1});
    FuzzTeamRecords({data, size});
    return 0;
}
