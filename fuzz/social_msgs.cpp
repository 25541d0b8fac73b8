// Chat, notices and the social messages on the demo world: team, results,
// quests, masters, buddies, mail, summon offers, second passwords, the
// bargain switch, channel texts, timers and the match overlay. The same
// bytes then go through every team record form on their own (team block,
// member, battle-list member, status, the three covenant states, the
// settings filter) and the team's getters and head-up drawing.
#include "fuzz/world_msgs_common.h"
#include "gfx/rect.h"
#include "world/actor/player_team.h"

namespace {
void FuzzTeamRecords(std::span<const uint8_t> in) {
    PlayerTeam t;
    t.UpdateFromServer(in);
    t.AddMember(in);
    t.AppendMember(in);
    t.UpdateMemberStatus(t.FindMember(PlayerTeam::StatusRecordName(in).c_str()), in);
    t.SetCovenant(in);
    t.SortMembers("青锋");
    for (int i = -1; i <= t.Count(); ++i) {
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
    ClearTeamSearchFilter();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kIds[] = {12, 13, 14, 27, 28, 29, 31, 32, 35, 47, 48, 58, 61, 94, 108, 1109, 1111, 1113};
    FuzzWorldMessage(kIds, data, size);
    FuzzTeamRecords({data, size});
    return 0;
}
