// Byte 0 picks the pass: even, the rest is a body of message 45 for the
// family manager (its own sub-type byte first); odd, the rest is an emblem
// block of that length shown as the network gives it. Then every getter and
// list row answers: no read past a body, no list past its capacity.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "features/social/family_mgr.h"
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
