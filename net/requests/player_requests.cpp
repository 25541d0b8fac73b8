/*
 * Turns single player operations into records: a function opens a RequestWriter for its message
 * id, puts the fields at fixed offsets and sends. SubOnly serves the requests that are one byte
 * long. Most functions touch no local state; the exceptions are the task list mark, which stops
 * repeated requests until ResetTaskListRequested runs, and CmdEndWork, which also resets the
 * player's action.
 */
#include "net/requests/player_requests.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "net/requests/request_world.h"
#include "net/requests/request_writer.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace {

constexpr int kMapTargetBody = 41;
bool g_taskListRequested = false;

void SubOnly(int id, int sub) {
    RequestWriter w(id);
    w.U8(0, sub);
    w.Send();
}

}  // namespace

void CmdSkillForget(int32_t skill) {
    RequestWriter w(14);
    w.U8(0, 2).U16(1, skill).U16(3, 0);
    w.Send();
}

void CmdSkillUpgrade(int32_t skill, int32_t value) {
    RequestWriter w(14);
    w.U8(0, 3).U16(1, skill).U16(3, value);
    w.Send();
}

void CmdRevive() { SubOnly(18, 0); }
void CmdAutoRevive() { SubOnly(18, 1); }

// Skips values of 0 or less and packs the rest without gaps, the count going in last at offset 0.
// With pending {0, 4, 0, 0, 0, 2} the pairs are (3, 4) at 2 and 4 and (61, 2) at 6 and 8, and the
// count is 2.
void CmdConfirmUsePoints(const int32_t pending[6]) {
    CMainPlayer* player = RequestPlayer();
    if (!player || !pending) return;
    static constexpr int kTypes[] = {1, 3, 5, 7, 9, 61};
    RequestWriter w(19);
    int n = 0;
    for (int i = 0; i < 6; ++i) {
        const int type = kTypes[i];
        const int32_t points = pending[i];
        if (points <= 0) continue;
        w.U16(2 + 4 * n, type).U16(4 + 4 * n, points);
        ++n;
    }
    w.U16(0, n);
    w.Send();
}

void CmdTitleRefresh() {
    RequestWriter w(28);
    w.U8(0, 2).U16(1, 0);
    w.Send();
}

void CmdPlayerRecordReport(int32_t which, const uint8_t record[8]) {
    RequestWriter w(28);
    w.U8(0, which == 0 ? 3 : 7).Bytes(1, record, 8);
    w.Send();
}

void CmdChangeFigure(bool hairStyle, int32_t id) {
    RequestWriter w(28);
    w.U8(0, 4).U8(1, hairStyle ? 2 : 0).U8(2, id);
    w.Send();
}

void CmdSkillLearn(int32_t skill) {
    RequestWriter w(28);
    w.U8(0, 5).U16(1, skill);
    w.Send();
}

// The layout depends on kind: 0 and 3 send value and then title, 1 sends title alone in value's
// place, and other kinds send neither.
void CmdPlayerTitle(int32_t kind, int32_t value, int32_t title) {
    RequestWriter w(28);
    w.U8(0, 6).U8(1, kind);
    if (kind == 0 || kind == 3) w.U8(2, value).U16(3, title);
    else if (kind == 1) w.U16(2, title);
    w.Send();
}

void CmdTaskRequireList() {
    if (g_taskListRequested) return;
    // Marked before sending, so further calls return early until the mark is cleared.
    g_taskListRequested = true;
    SubOnly(29, 0);
}

void ResetTaskListRequested() { g_taskListRequested = false; }

void CmdTaskCancel(int32_t task) {
    RequestWriter w(29);
    w.U8(0, 1).U16(1, task);
    w.Send();
}

void CmdEndWork() {
    SubOnly(40, 0);
    // The request goes out even without a player; just the local action reset needs one.
    if (CMainPlayer* p = RequestPlayer()) p->ChangeAction(0, true);
}

void CmdBroadcastNumber(int32_t number) {
    RequestWriter w(41);
    w.U8(0, 0).U8(1, 0).I32(37, number).U8(41, 0);
    LogMessage("广播自己的号码: %d", number);
    w.Send();
}

void CmdSetPkMode(int32_t mode) {
    RequestWriter w(49);
    // Clamping sends a mode of 9 as 5 and one of -1 as 0.
    w.I32(0, 1024).I32(4, std::clamp(mode, 0, kPkModeMax));
    w.Send();
}

void CmdViewEquip(const char* name) {
    RequestWriter w(50);
    w.Line(0, 32, name);
    w.Send();
}

void CmdBoxAnswer(int32_t question, bool yes) {
    RequestWriter w(55);
    w.U8(0, question).U8(1, yes ? 1 : 0);
    w.Send();
}

void CmdSummonReply(int32_t kind, bool accept) {
    RequestWriter w(58);
    w.U8(0, kind).U8(1, accept ? 1 : 0);
    w.Send();
}

void CmdVerifyPwd2nd(int32_t account, int32_t value, int32_t flag, const char* password) {
    RequestWriter w(61);
    // The field covers bytes 9 to 136 and the closing 0 takes the last of them, so 127 password
    // bytes fit. The wipe of 137 bytes therefore reaches its end.
    w.I32(0, account).I32(4, value).U8(8, flag > 0 ? 1 : 0).Raw(9, 128, password, 136);
    w.SendAndWipe(137);
}

void CmdEnableBargain(int32_t value) { SubOnly(94, value); }

void CmdClearBargainStatus(int32_t value) {
    RequestWriter w(96);
    w.I32(0, value);
    w.Send();
}

void CmdBowlderChange(int32_t value, int32_t kind) {
    RequestWriter w(104);
    w.I32(0, value).U8(4, kind).U8(5, 0);
    w.Send();
}

void CmdMapTargetMove(const uint8_t* body, size_t length) {
    // Bytes copies a fixed 41 bytes, so a shorter body would be read past its end.
    if (!body || length != kMapTargetBody) {
        LogError("map-target answer of %zu bytes not sent", length);
        return;
    }
    RequestWriter w(110);
    w.Bytes(0, body, kMapTargetBody);
    w.Send();
}

void CmdSetChangeWears(const uint8_t set[40]) {
    RequestWriter w(115);
    w.U8(0, 0).Bytes(1, set, 40);
    w.Send();
}

void CmdChangeWears() {
    RequestWriter w(115);
    w.U8(0, 1).U8(1, 0);
    w.Send();
}

void CmdJadeRevive() { SubOnly(117, 0); }
void CmdSpecialRevive() { SubOnly(119, 0); }
void CmdPWorldTimer(int32_t value) { SubOnly(1111, value); }

void CmdUseMapSign(int32_t value, const uint8_t record[kMapSignRecordSize]) {
    // Bytes skips a null source without refusing the record, so without this test a zeroed sign
    // would be sent.
    if (!record) return;
    RequestWriter w(28);
    w.U8(0, 8).U8(1, value).Bytes(2, record, kMapSignRecordSize);
    w.Send();
}

void CmdRegMasterIntroduce(int32_t value, const char* text) {
    RequestWriter w(48);
    w.I32(0, value).Line(4, 128, text);
    w.Send();
}
