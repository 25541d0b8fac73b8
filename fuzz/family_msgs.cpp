// Byte 0 picks the pass: odd, the rest is an emblem block of that length
// shown as the network gives it; even, byte 0 / 2 mod 5 picks the reader of
// the rest: 0 message 45 for the family manager (its own sub-type byte
// first), 1 message 45 sub-types 31-47 for the land war, 2 the bytes of
// accounts\memrate.dat, 3 messages 100, 106 and 45 sub-types 19-21 for the
// family activities, 4 message 90 sub-types 0 and 1 for the war vote. Then
// every getter and list row answers: no read past a body, no list past its
// capacity.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "features/social/family_mgr.h"
#include "features/social/fm_activity.h"
#include "features/social/land_war.h"
#include "features/social/war_vote.h"
#include "fuzz/fuzz_check.h"

namespace {
FamilyMgr& M() {
    static FamilyMgr m;
    static bool quiet = [] {
        m.SetEmblemSink([](const Image*) {});
        m.SetTickClock([] { return 1u; });
        m.SetCalendarClock([] { return int64_t{0}; });
        return true;
    }();
    (void)quiet;
    return m;
}
FmLandWar& War() {
    static FmLandWar w;
    return w;
}
FmActivity& Activity() {
    static FmActivity a;
    return a;
}
WarVote& Vote() {
    static WarVote v;
    return v;
}

void LandWarPass(uint8_t* b, int n) {
    FmLandWar& w = War();
    if (n > 0) b[0] = static_cast<uint8_t>(31 + b[0] % 17);
    // A paid salary (code 0, or no code byte) writes the wage file: not
    // from the fuzzer.
    if (n > 0 && b[0] == 46 && (n < 2 || b[1] == 0)) b[0] = 47;
    w.OnLandMsg(b, n);
    FUZZ_CHECK(w.LordCount() <= FmLandWar::kLordMax && w.AllianceCount() <= FmLandWar::kAllianceMax);
    FUZZ_CHECK(w.HistoryCount() <= FmLandWar::kHistoryMax);
    for (int i = -1; i <= w.AttackerFamilyTotal() + 1; ++i) {
        bool notFirst = false;
        (void)w.GetAttackerFamilyName(i, notFirst);
        (void)w.GetLordAllyFamilyName(i, notFirst);
        (void)w.ChooseEntry(i & 1, i);
        ListRow row;
        (void)w.GetListRow(FmLandWar::kRowAttackers, i, row);
        (void)w.GetListRow(FmLandWar::kRowLordAlliance, i, row);
    }
    for (int i = -1; i <= w.HistoryCount(); ++i) {
        ListRow row;
        (void)w.GetListRow(FmLandWar::kRowHistory, i, row);
        (void)FmLandWar::HistoryRowText(w.GetHistoryEntry(i));
    }
    for (int land = 0; land <= 5; ++land) {
        (void)w.GetLandInfoByLand(land);
        ListRow row;
        (void)w.GetListRow(FmLandWar::kRowLands, land - 1, row);
        (void)w.GetListRow(FmLandWar::kRowWages, land - 1, row);
    }
    (void)w.HistoryText();
    (void)w.SalaryBlock();
    (void)w.TotalWages();
    int32_t k0 = 0, k1 = 0;
    (void)w.GetLandWarAttacker(k0, k1);
}

void WageFilePass(const uint8_t* b, int n) {
    LandWageBook book;
    book.family = n > 8 ? std::string(reinterpret_cast<const char*>(b + 4), strnlen(reinterpret_cast<const char*>(b + 4), 4)) : "";
    book.wages = {{"Ann", 0}, {"Bob", 0}};
    if (memrate::Apply(b, static_cast<size_t>(n), book)) {
        FUZZ_CHECK(book.wages.size() == 2);
        for (const auto& [name, wage] : book.wages) FUZZ_CHECK(wage >= 0 && wage <= FmLandWar::kMaxWageGold);
    }
    const std::vector<uint8_t> again = memrate::Encode(book);
    FUZZ_CHECK(again.size() == static_cast<size_t>(memrate::kHeader + 2 * memrate::kRecord));
}

void ActivityPass(uint8_t* b, int n) {
    FmActivity& a = Activity();
    if (n < 1) return;
    // The first byte: the message (mod 3), then its sub-type.
    const int pick = b[0] % 3, sub = b[0] / 3;
    if (pick == 0) {
        b[0] = static_cast<uint8_t>(sub % 6);
        a.OnFmActivityMsg(b, n);
    } else if (pick == 1) {
        b[0] = static_cast<uint8_t>(sub % 12);
        a.OnFpActivityMsg(b, n);
    } else {
        b[0] = static_cast<uint8_t>(19 + sub % 3);
        a.OnFamilyActivityMsg(b, n);
    }
    FUZZ_CHECK(a.voteRanking().size() <= FmActivity::kRankSlots && a.bonusRanking().size() <= FmActivity::kRankSlots);
    FUZZ_CHECK(a.fpRegistered().size() <= FmActivity::kMaxNames && a.fpCandidates().size() <= FmActivity::kMaxMembers);
    for (int place = -1; place <= 51; ++place) (void)a.VoteRankInfo(place);
    (void)a.BonusRankInfo();
    for (int kind : {FmActivity::kRowVoteRank, FmActivity::kRowBonusRank, FmActivity::kRowActivityMem,
                     FmActivity::kRowFpVotes, FmActivity::kRowFpBonus, FmActivity::kRowFpActivityMem,
                     FmActivity::kRowFpField, FmActivity::kRowFpMember})
        for (int i = -1; i <= 301; ++i) {
            ListRow row;
            if (!a.GetListRow(kind, i, row) && i > 20) break;
        }
    std::vector<std::string> leave, join;
    (void)FmActivity::RegistrationLists(a.fpRegistered(), a.fpEditList(), leave, join);
    FUZZ_CHECK(leave.size() <= FmActivity::kMaxNames && join.size() <= FmActivity::kMaxNames);
    (void)a.IsFmExchangeListedItem(n);
}

void VotePass(const uint8_t* b, int n) {
    WarVote& v = Vote();
    if (n < 1) return;
    v.OnFamilyVote(b[0] & 1, b + 1, n - 1);
    FUZZ_CHECK(v.list().size() <= WarVote::kSlots);
    (void)v.VoteChoices();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FamilyMgr& m = M();
    // The body in a buffer of its own size, so a read past it is caught.
    std::vector<uint8_t> body(data + 1, data + size);
    uint8_t* b = body.empty() ? nullptr : body.data();
    const int n = static_cast<int>(body.size());
    if (data[0] & 1) {
        m.ShowEmblem(n, b);
        return 0;
    }
    switch ((data[0] >> 1) % 5) {
    case 1: LandWarPass(b, n); return 0;
    case 2: WageFilePass(b, n); return 0;
    case 3: ActivityPass(b, n); return 0;
    case 4: VotePass(b, n); return 0;
    default: break;
    }
    // The sub-types the land war and the activities own go elsewhere.
    if (n > 0 && ((b[0] >= 18 && b[0] <= 21) || b[0] > 30)) b[0] = static_cast<uint8_t>(b[0] % 18);
    m.OnFamilyMsg(b, n);
    FUZZ_CHECK(m.members().size() <= FamilyMgr::kMaxMembers);
    FUZZ_CHECK(m.allies().size() <= FamilyMgr::kMaxLinks && m.hostiles().size() <= FamilyMgr::kMaxLinks);
    FUZZ_CHECK(m.positions().size() <= FamilyMgr::kMaxPositions);
    FUZZ_CHECK(m.landVotes().size() <= FamilyMgr::kLandVoteSlots);
    // Keep the list bounded for the next input.
    if (m.GetFamilyCount() > 2000) m.ClearFamilyList();
    for (int i = -1; i <= m.GetFamilyCount() && i < 64; ++i) {
        (void)m.GetFamilyRelationAt(i);
        (void)m.GetFamilyListItemName(i);
        ListRow row;
        (void)m.GetListRow(FamilyMgr::kRowFamilies, i, row);
    }
    for (int i = -1; i <= static_cast<int>(m.members().size()); ++i) {
        ListRow row;
        (void)m.GetListRow(FamilyMgr::kRowMembers, i, row);
        (void)m.GetListRow(FamilyMgr::kRowMemberNames, i, row);
        (void)m.GetListRow(FamilyMgr::kRowLandVotes, i, row);
        (void)m.GetListRow(FamilyMgr::kRowStash, i, row);
        const std::string name = m.GetFamilyMemberListItemName(i);
        (void)m.GetMemberRank(name);
        (void)m.GetMemberId(name);
        (void)m.IsFamilyMember(name);
    }
    for (const FamilyLink& l : m.allies()) (void)m.GetFamilyRelation(l.name.c_str());
    for (int k = 0; k <= 7; ++k) m.SortFamilyList(k);
    for (int k = 0; k <= 6; ++k) {
        m.memberSortKey = k;
        m.showOnline = (k & 1) != 0;
        m.SortMembers(true);
    }
    (void)m.NextPositionId(false);
    (void)m.GetMyRank();
    (void)m.HasPermission(5);
    (void)m.IsLeaderWarFlag();
    (void)m.ExState();
    (void)m.FamilyName();
    (void)m.InfoText(FamilyMgr::kLogo, 260);
    int a = 0, c = 0;
    (void)FamilyMgr::RevenueMapText(m.revenue(), data[0], 1, 2, a, c);
    (void)SplitMoney(m.revenue().privateMoney);
    return 0;
}
