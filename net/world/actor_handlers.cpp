/*
 * Ties each message id to its handler and that message's body size in one constant table, and
 * hands the table out as a span for the dispatch code.
 */
#include "net/world/actor_handlers.h"

#include "net/world/actor_msg_layout.h"

std::span<const ServerMessageRow> ActorMessageRows() {
    // Static storage keeps the rows alive after the return; the span owns nothing and would dangle
    // over a local array.
    static const ServerMessageRow kRows[] = {
        {4, OnActorAppear, actor_appear::kBodySize},
        {5, OnSelfMove, self_move::kBodySize},
        {6, OnOtherActorMove, actor_move::kBodySize},
        {7, OnActorDisappear, actor_leave::kBodySize},
        {15, OnActorCast, actor_cast::kBodySize},
        {16, OnSkillResult, skill_result::kBodySize},
        {17, OnActorStateChange, actor_state::kBodySize},
        {22, OnNpcDialog, npc_dialog::kBodySize},
        {26, OnNpcService, npc_service::kBodySize},
        {39, OnActorDash, actor_dash::kBodySize},
        {40, OnActorActionChange, actor_action::kBodySize},
        {41, OnTeamMemberValue, team_member_value::kBodySize},
        {113, OnActorFlag, actor_flag::kBodySize},
        {114, OnActorTimer, actor_timer::kBodySize},
        {115, OnPreviewAvatar, preview_avatar::kBodySize},
    };
    return kRows;
}
