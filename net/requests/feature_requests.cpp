/*
 * Turns one-shot player actions into messages. Each call builds a RequestWriter for one message
 * number, writes its arguments at fixed byte offsets and sends it. In messages 43, 90, 1112 and
 * 1114 byte 0 selects the operation, and three helpers cover the layouts that repeat. Nothing is
 * stored here and no answer is awaited. Only CmdPetSummon and CmdCloseVoteDlg also touch the local
 * player or game data, and they do so before their message goes out.
 */
#include "net/requests/feature_requests.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "net/requests/request_world.h"
#include "net/requests/request_writer.h"
#include "world/game_data.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"

namespace {

// Field width passed with every name written through Line. The pet nickname does not use it: its
// field is 11 bytes.
constexpr int kNameField = 32;


// The two-byte form of message 90. Operations with an id, a name or further bytes build their own
// writer instead.
void Sub90(int sub, int second) {
    RequestWriter w(90);
    w.U8(0, sub).U8(1, second);
    w.Send();
}

void SoulShow(int code, int32_t show) {
    RequestWriter w(1114);
    w.U8(0, code).U8(1, show);
    w.Send();
}

// The name starts at offset at; callers pass 1, directly behind the operation byte. Operations
// with a reply byte or an id before the name cannot use this and place the name at 2 or 5.
void FtName(int sub, int at, const char* name) {
    RequestWriter w(1112);
    w.U8(0, sub).Line(at, kNameField, name);
    w.Send();
}

}  // namespace

void CmdPetSummon(int32_t slot, int32_t selectedSlot) {
    // A player who is not stalling stands still while the pet changes.
    if (CMainPlayer* p = RequestPlayer(); p && p->GetStallState() != kStallOpen) p->StopMoving();
    RequestWriter w(43);
    w.U8(0, 0);
    // Byte 1 tells a recall (0) from a summon (1). With slot 2 selected, asking for slot 2 or for
    // -1 sends 0, 0, 2, while asking for slot 3 sends 0, 1, 3.
    if (slot < 0 || slot == selectedSlot) w.U8(1, 0).U8(2, selectedSlot);
    else w.U8(1, 1).U8(2, slot);
    w.Send();
}

void CmdRideMount(int32_t skill, bool flag) {
    RequestWriter w(43);
    // Adding 56 and keeping the low byte equals subtracting 200 modulo 256, so skill 203 goes out
    // as 3. Only skills 200 to 455 map without wrapping; 199 would go out as 255.
    w.U8(0, 1).U8(1, 0).U8(2, flag ? 1 : 0).U8(3, (skill + 56) & 0xFF);
    w.Send();
}

void CmdSetPetValue(int32_t value) {
    RequestWriter w(43);
    // The value sits between two constant 1 fields and has 16 bits on the wire.
    w.U8(0, 2).U16(1, 1).U16(3, value).U16(5, 1);
    w.Send();
}

void CmdSetPetNickName(const char* name) {
    RequestWriter w(43);
    w.U8(0, 3);
    // The text is written straight into the record, bytes 1 to 11. A null name counts as empty,
    // and if Span yields no field the message still goes out without the name.
    if (uint8_t* field = w.Span(1, 11)) TruncateText(reinterpret_cast<char*>(field), 11, name ? name : "", false);
    w.Send();
}

void CmdSetPetCanNotHide(int32_t flag) {
    RequestWriter w(43);
    w.U8(0, 5).U8(1, flag);
    w.Send();
}

void CmdInviteHorse(int32_t actorId) {
    RequestWriter w(43);
    w.U8(0, 7).I32(1, actorId);
    w.Send();
}

void CmdHorseInviteReply(bool accept, const char* name) {
    RequestWriter w(43);
    w.U8(0, 8).U8(1, accept ? 1 : 0).Line(2, kNameField, name);
    w.Send();
}

void CmdExitHorseStat() {
    RequestWriter w(43);
    w.U8(0, 9).U8(1, 1);
    w.Send();
}

void CmdShowHideWing(int32_t flag) {
    RequestWriter w(43);
    w.U8(0, 10).U8(1, flag);
    w.Send();
}

void CmdFamilyVote(int32_t kind, int32_t votes, int32_t value, int32_t firstId, int32_t secondId) {
    RequestWriter w(90);
    // The kind is sent counting from 1, so kind 0 goes out as 1. Four 32-bit values follow at 2,
    // 6, 10 and 14; note that votes precede value and the two ids.
    w.U8(0, 0).U8(1, kind + 1).I32(2, votes).I32(6, value).I32(10, firstId).I32(14, secondId);
    w.Send();
}

// The whole interaction record is reset, not just its state. The server is told even when there is
// no player or game data to reset.
void CmdCloseVoteDlg() {
    if (CMainPlayer* p = RequestPlayer()) p->ChangeAction(0, true);
    if (g_pGameData) g_pGameData->npcInteract() = NpcInteract();
    Sub90(2, 0);
}

void CmdSetShowBigAvatar(int32_t flag) { Sub90(6, flag); }

void CmdLotteryStop() { Sub90(21, 2); }

void QueryItemInfo(int32_t itemId) {
    RequestWriter w(60);
    // Message 60 has no operation byte, so the id starts at offset 0.
    w.I32(0, itemId);
    w.Send();
}

void CmdInviteAvatarAct(int32_t actorId) {
    RequestWriter w(90);
    // Operation 7 uses byte 1 as its step: 1 invites, 2 replies, 3 and 4 are the argument-free
    // forms sent through Sub90.
    w.U8(0, 7).U8(1, 1).I32(2, actorId);
    w.Send();
}

void CmdAvatarActReply(bool accept, const char* name) {
    RequestWriter w(90);
    w.U8(0, 7).U8(1, 2).U8(2, accept ? 1 : 0).Line(3, kNameField, name);
    w.Send();
}

void CmdSingleAvatarAct() { Sub90(7, 3); }
void CmdExitAvatarActState() { Sub90(7, 4); }

void CmdSuitChange(int32_t suit) {
    RequestWriter w(90);
    w.U8(0, 19).U8(1, 1).U8(2, suit);
    w.Send();
}

void CmdConfirmWearTimeLimited(int32_t a, int32_t b, int32_t c) {
    RequestWriter w(90);
    // Operation 24 is divided by byte 1: this and the next four functions send 1, 2, 4, 5 and 6,
    // each with its own layout from byte 2 on.
    w.U8(0, 24).U8(1, 1).U8(2, a).U8(3, b).U8(4, c);
    w.Send();
}

void CmdTimeLimitedUse(int32_t a, int32_t b, int32_t c) {
    RequestWriter w(90);
    w.U8(0, 24).U8(1, 2).U8(2, a).U8(3, b).U8(4, c);
    w.Send();
}

void CmdTimeLimitedExpired(int32_t a, int32_t b) {
    RequestWriter w(90);
    w.U8(0, 24).U8(1, 4).U8(2, a).U8(3, b);
    w.Send();
}

void CmdSetFashionShowFlag(int32_t flag) {
    RequestWriter w(90);
    w.U8(0, 24).U8(1, 5).U8(2, flag);
    w.Send();
}

void CmdShowTimelimitedOther(const char* name) {
    RequestWriter w(90);
    w.U8(0, 24).U8(1, 6).Line(2, kNameField, name);
    w.Send();
}

void CmdCreateFtTeam(const char* name) { FtName(1, 1, name); }
void CmdFtInvitePlayer(const char* name) { FtName(2, 1, name); }

void CmdFtInviteReply(bool accept, const char* name) {
    RequestWriter w(1112);
    w.U8(0, 3).U8(1, accept ? 1 : 0).Line(2, kNameField, name);
    w.Send();
}

void CmdApplyFtTeam(const char* name, int32_t value) {
    RequestWriter w(1112);
    // The value precedes the name on the wire, the reverse of the parameter order, which puts the
    // name at offset 5.
    w.U8(0, 4).I32(1, value).Line(5, kNameField, name);
    w.Send();
}

void CmdFtApplyReply(bool accept, const char* name) {
    RequestWriter w(1112);
    w.U8(0, 5).U8(1, accept ? 1 : 0).Line(2, kNameField, name);
    w.Send();
}

void CmdFtDelPlayer(const char* name) { FtName(6, 1, name); }

void CmdPkListTeamDetail(int32_t teamId, const char* name) {
    RequestWriter w(1112);
    w.U8(0, 8).I32(1, teamId).Line(5, kNameField, name);
    w.Send();
}

void CmdPkFightObserve(int32_t value) { Sub90(13, value); }

void CmdSetSelfShoeRing(int32_t show) { SoulShow(7, show); }
void CmdSetSelfGloveSoul(int32_t show) { SoulShow(13, show); }
void CmdSetSelfWingSoul(int32_t show) { SoulShow(19, show); }
void CmdSetSelfClothSoul(int32_t show) { SoulShow(25, show); }
void CmdSetSelfNeckRingSoul(int32_t show) { SoulShow(31, show); }
void CmdSetSelfFaceSoul(int32_t show) { SoulShow(37, show); }
void CmdSetSelfCapSoul(int32_t show) { SoulShow(43, show); }
