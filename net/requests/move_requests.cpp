/*
 * Reports the player's walking, turning, skill steps and poses to the server. Positions and facing
 * come from the live actor unless a path or skill point is given. A walk and a turn share message
 * 5, where byte 4 tells which layout follows. The two skill messages with an area end in a target
 * list that PutTargets gathers from the actor manager at the moment of sending.
 */
#include "net/requests/move_requests.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/log.h"
#include "gfx/path/path_finder.h"
#include "net/requests/request_world.h"
#include "net/requests/request_writer.h"
#include "net/world/actor_npc_interact.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace {

CMainPlayer* Player() { return RequestPlayer(); }

// The actors inside the skill's area, as the request's id list.
void PutTargets(RequestWriter& w, int countAt, int idsAt, int32_t x, int32_t y, int32_t skill) {
    std::vector<int32_t> ids;
    if (g_pActorMgr) g_pActorMgr->CollectSkillTargets(ids, PointXY{x, y}, skill, kSkillMaxTargets);
    // Cut again after collecting, so that the count byte and the ids agree and never pass 16.
    // Without an actor manager the count is 0.
    const int n = std::min<int>(static_cast<int>(ids.size()), kSkillMaxTargets);
    w.U8(countAt, n);
    for (int i = 0; i < n; ++i) w.I32(idsAt + 4 * i, ids[static_cast<size_t>(i)]);
}

}  // namespace

uint8_t FacingByte(float degrees) {
    int d = static_cast<int>(degrees);
    d %= 360;
    // The remainder of a negative angle is negative in C++, so a turn is added: -90 becomes 270
    // and is sent as 135. Halving keeps the result within 0 to 179, which fits a byte at
    // two-degree steps.
    if (d < 0) d += 360;
    return static_cast<uint8_t>(static_cast<int>(d * 0.5));
}

void CmdMove(int32_t sequence, const MovePath* path, bool pet) {
    if (!IsInputAllowed()) return;
    // Walking away ends the panel the player had open with an NPC.
    if (!pet) CloseNpcInteract();
    CMainPlayer* player = Player();
    if (!player) return;
    const Actor* mover = player;
    if (pet) {
        // A pet move needs a pet id and its actor; otherwise nothing is sent, even if a path was
        // given.
        mover = g_pActorMgr && player->GetPetId() ? g_pActorMgr->FindActor(player->GetPetId()) : nullptr;
        if (!mover) return;
    }
    RequestWriter w(5);
    w.I32(0, sequence);
    if (path && !path->points.empty()) {
        const auto& pts = path->points;
        // The first point has its own field, so a path of 40 points sends 31 and drops the last
        // nine. The thirtieth extra point ends at byte 253, just before the pet flag at 254.
        const int extra = std::min<int>(static_cast<int>(pts.size()) - 1, kMoveMaxExtraPoints);
        w.U8(4, 0).I32(5, pts[0].x).I32(9, pts[0].y).U8(13, extra);
        for (int i = 0; i < extra; ++i) w.I32(14 + 8 * i, pts[static_cast<size_t>(i + 1)].x).I32(18 + 8 * i, pts[static_cast<size_t>(i + 1)].y);
    } else {
        // Byte 13 holds the facing here, but the number of extra points when byte 4 is 0.
        w.U8(4, 99).I32(5, mover->GetPosition().x).I32(9, mover->GetPosition().y).U8(13, FacingByte(mover->GetDirection()));
    }
    w.U8(254, pet ? 1 : 0);
    w.Send();
}

// Sends the same record as a pathless CmdMove for the player, but without the input check and
// without closing an NPC panel.
void CmdTurn(int32_t sequence) {
    CMainPlayer* player = Player();
    if (!player) return;
    RequestWriter w(5);
    w.I32(0, sequence).U8(4, 99).I32(5, player->GetPosition().x).I32(9, player->GetPosition().y);
    w.U8(13, FacingByte(player->GetDirection())).U8(254, 0);
    w.Send();
}

void CmdSkillStart(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence) {
    RequestWriter w(39);
    w.I32(0, sequence).I32(4, targetId).U16(8, skill).U16(10, 0).U8(12, 1).I32(13, x).I32(17, y);
    w.Send();
}

// Sends message 39 with no field written.
void CmdSkillStartClear() { RequestWriter(39).Send(); }

void CmdSkillRelease(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence, int32_t rangedFlag) {
    RequestWriter w(15);
    w.I32(0, sequence).I32(4, targetId).U16(8, skill).U8(10, rangedFlag).U8(11, 1).I32(12, x).I32(16, y);
    PutTargets(w, 132, 133, x, y, skill);
    w.Send();
}

void CmdSkillReleaseClear() { RequestWriter(15).Send(); }

void CmdSkillAtPos(int32_t targetId, int32_t x, int32_t y, int32_t sequence, int32_t skill) {
    // The skill itself is not in this message; it only decides which actors are listed as targets.
    RequestWriter w(16);
    w.I32(0, sequence).I32(4, targetId).U8(8, 1).I32(9, x).I32(13, y);
    PutTargets(w, 129, 130, x, y, skill);
    w.Send();
}

void CmdDoAction(int32_t kind) {
    CMainPlayer* player = Player();
    if (!player) return;
    if (kind != 0 && kind != 2) {
        // What another pose should carry is not settled; the server gets nothing.
        LogError("CmdDoAction: action kind %d is not sent", kind);
        return;
    }
    RequestWriter w(17);
    w.U16(0, kind).I32(2, player->GetPosition().x).I32(6, player->GetPosition().y).U8(10, FacingByte(player->GetDirection()));
    w.Send();
}

void CmdShowFlyWing(int32_t displayFlags) {
    if (!Player()) return;
    // Shares message 17 with the poses, but fills only the kind and byte 11, leaving out position
    // and facing. The player merely has to exist.
    RequestWriter w(17);
    w.U16(0, 5).U8(11, displayFlags);
    w.Send();
}
