/*
 * Builds the records of message 45: a sub-command in byte 0, then fields at fixed offsets, sent at
 * once. Actions with the same layout share a builder, and where such a builder takes the
 * sub-command from outside, most check it against a short list before anything is written. Records
 * holding password digests leave through SendAndWipe instead of Send. Nothing here waits for an
 * answer or reports back to the caller.
 */
#include "net/requests/family_requests.h"

#include <algorithm>

#include "core/log.h"
#include "net/requests/request_writer.h"

namespace {

constexpr int kName = 32;
constexpr int kFamilyName = 13;
// The longest password record sets this size: a digest at 1 and a name at 17 end at 17 + 32 = 49.
// Two digests, at 1 and 17, need less, so one wipe length covers them all.
constexpr int kPasswordRecord = 49;  // sub, two digests and a 32-byte name
bool g_familyCreateSent = false;

void Only(int sub) { SendSub(45, sub); }
void Name(int sub, const char* name) { SendSubName(45, sub, name, kName); }

// The field has two bytes, so a value must lie in 0..65535 to arrive whole.
void Value16(int sub, int32_t value) {
    RequestWriter w(45);
    w.U8(0, sub).U16(1, value);
    w.Send();
}

}  // namespace

void CmdFamilyCreate(int32_t dialogueValue, const char* name, const char* intro, const uint8_t* logo, int32_t logoLength) {
    // The length written at 289 and the bytes copied to 291 both use this clamped value, so they
    // agree: 5000 becomes 4096, a negative length 0, and a null logo 0 whatever length came with
    // it.
    logoLength = logo ? std::clamp(logoLength, 0, kFamilyLogoMax) : 0;
    RequestWriter w(45);
    w.U8(0, 0).I32(1, dialogueValue).Line(5, kFamilyName, name).I32(21, -1).I32(25, -1).Line(29, 257, intro);
    w.U16(289, logoLength).Bytes(291, logo, logoLength);
    w.Send();
    g_familyCreateSent = true;
}

void CmdFamilyInvite(const char* name, const char* text) {
    RequestWriter w(45);
    w.U8(0, 1).Line(1, kName, name).Line(37, 256, text);
    w.Send();
}

void CmdFamilyJoinAccept(const char* name) { Name(2, name); }
void CmdFamilyJoinRefuse(const char* name) { Name(3, name); }
void CmdFamilyUpgrade() { Only(4); }

// The two numbers change places in the record: b goes to 17 and a to 21. A null text leaves the
// field at 25 unwritten, but the request is still sent.
void CmdApplyJoinFamily(const char* family, int32_t a, int32_t b, const char* text) {
    RequestWriter w(45);
    w.U8(0, 5).Line(1, kFamilyName, family).I32(17, b).I32(21, a);
    if (text) w.Line(25, 256, text);
    w.Send();
}

// Takes any sub-command unchecked; CmdFamilyRelationReply puts its own range check in front, and
// the header's wrappers pass constants.
void CmdFamilyShapeF(int32_t sub, const char* family, int32_t second, int32_t third) {
    RequestWriter w(45);
    w.U8(0, sub).Line(1, kFamilyName, family).I32(17, third).I32(21, second);
    w.Send();
}

void CmdFamilyRelationReply(int32_t sub, const char* family, int32_t second, int32_t third) {
    if (sub < 22 || sub > 25) {
        LogError("family relation answer %d is not one of 22..25; not sent", sub);
        return;
    }
    CmdFamilyShapeF(sub, family, second, third);
}

// The 70 in the parameter is not enforced by the language, so the caller must supply that many
// readable bytes; they go back unchanged at 1 to 70.
void CmdFamilyInviteAccept(const uint8_t invitation[70]) {
    RequestWriter w(45);
    w.U8(0, 7).Bytes(1, invitation, 70);
    w.Send();
}

void CmdFamilyInviteRefuse(const char* name) { Name(8, name); }

// An unlisted sub-command is dropped without a log line, unlike in CmdFamilyRelationReply.
void CmdFamilyPosition(int32_t sub, const char* position, int32_t a, int32_t b) {
    if (sub != 11 && sub != 16 && sub != 28) return;
    RequestWriter w(45);
    w.U8(0, sub).U8(1, a).Line(2, 9, position).U8(14, b);
    w.Send();
}

// From 37 on this is CmdFamilyPosition's layout moved by 36: 1, 2 and 14 become 37, 38 and 50.
void CmdConferPosFamily(const char* member, const char* position, int32_t a, int32_t b) {
    RequestWriter w(45);
    w.U8(0, 12).Line(1, kName, member).U8(37, a).Line(38, 9, position).U8(50, b);
    w.Send();
}

void CmdReleasePosFamily(const char* member) { Name(13, member); }

void CmdTransferPosFamily(const char* member, int32_t memberValue) {
    RequestWriter w(45);
    w.U8(0, 14).Line(1, kName, member).I32(33, memberValue);
    w.Send();
}

void CmdKickOutFamily(const char* member) { Name(17, member); }

void CmdFamilyRelationQuery(int32_t dialogueValueOrZero) {
    RequestWriter w(45);
    w.U8(0, 26).I32(1, dialogueValueOrZero);
    w.Send();
}

void CmdFamilyPanelClose() { Only(27); }

void CmdUpdateFamilyLogo(const char* text) {
    RequestWriter w(45);
    w.U8(0, 29).Line(1, 257, text);
    w.Send();
}

// The value byte pushes the digest to 2, where the other password records start theirs at 1.
void CmdSetGaragePwd(int32_t value, const char* password) {
    RequestWriter w(45);
    w.U8(0, 30).U8(1, value).Digest(2, password);
    w.SendAndWipe(kPasswordRecord);
}

void CmdModifyGaragePwd(const char* oldPassword, const char* newPassword) {
    RequestWriter w(45);
    w.U8(0, 32).Digest(1, oldPassword).Digest(17, newPassword);
    w.SendAndWipe(kPasswordRecord);
}

void CmdFamStashVerify(const char* password) {
    RequestWriter w(45);
    w.U8(0, 40).Digest(1, password);
    w.SendAndWipe(kPasswordRecord);
}

void CmdFamApplyStashAuth() { Only(41); }

// The digest comes first here and the member's name after it, the reverse of the argument order.
void CmdFamStashAuth(const char* member, const char* password) {
    RequestWriter w(45);
    w.U8(0, 42).Digest(1, password).Line(17, kName, member);
    w.SendAndWipe(kPasswordRecord);
}

void CmdFamilyMemberAnswer(const char* name) { Name(43, name); }

void CmdFamilyDonateMoney(int32_t money) {
    RequestWriter w(45);
    w.U8(0, 45).I32(1, money);
    w.Send();
}

void CmdCancelInputGaragePwd() { Only(46); }

void CmdFamStopTransfer() {
    RequestWriter w(45);
    w.U8(0, 48).U8(1, 0);
    w.Send();
}

void CmdFamMemJoinSet(int32_t value) {
    RequestWriter w(45);
    w.U8(0, 49).U8(1, value);
    w.Send();
}

void CmdInviteJoinFmHouse(const char* name) {
    if (!name) return;
    RequestWriter w(45);
    w.U8(0, 50).Raw(1, kName, name, 32);
    w.Send();
}

// Both answers are sent and differ only in byte 0. The zero at 33 directly follows the name, 1 +
// 32.
void CmdFmHouseInviteReply(const char* name, bool accept) {
    if (!name) return;
    RequestWriter w(45);
    w.U8(0, accept ? 51 : 52).Raw(1, kName, name, 32).I32(33, 0);
    w.Send();
}

void CmdFamilyReviveOption() {
    RequestWriter w(45);
    w.U8(0, 53).U8(1, 0);
    w.Send();
}

void CmdRevenueSetRate(int32_t rate) { Value16(54, rate); }

void CmdRevenuePutTax(int32_t a, int32_t b) {
    RequestWriter w(45);
    w.U8(0, 55).I32(1, a).I32(5, b);
    w.Send();
}

void CmdRevenueGetTax(int32_t a) {
    RequestWriter w(45);
    w.U8(0, 56).I32(1, a);
    w.Send();
}

void CmdStartLandWar(int32_t land) { Value16(57, land); }

void CmdLandWarAnswer(int32_t value, bool yes) {
    if (!yes) return;
    Value16(58, value);
}

// The land takes bytes 1 and 2, so the two values sit at 3 and 7 and the record ends before 11.
void CmdFamilyLandRecord(int32_t sub, int32_t land, int32_t first, int32_t second) {
    if (sub != 59 && sub != 62 && sub != 63) return;
    RequestWriter w(45);
    w.U8(0, sub).U16(1, land).I32(3, first).I32(7, second);
    w.Send();
}

// Same layout as CmdFamilyLandRecord, with one more byte at 11, right after the second value.
void CmdFamilyLandNoticeRes(int32_t land, int32_t first, int32_t second, int32_t value) {
    RequestWriter w(45);
    w.U8(0, 60).U16(1, land).I32(3, first).I32(7, second).U8(11, value);
    w.Send();
}

void CmdFamilyLandValue(int32_t sub, int32_t value) {
    if (sub != 61 && sub != 64 && sub != 65) return;
    Value16(sub, value);
}

void CmdFamilyLandHistDetailReq(int32_t value) {
    RequestWriter w(45);
    w.U8(0, 66).I32(1, value);
    w.Send();
}

// Reads the full table length from the pointer, so a shorter buffer would be overrun. The tail's
// offset is 1 + 10800 = 10801 and must move if the table size changes.
void CmdFamilyLandSalaryReq(const uint8_t* table, int32_t tail) {
    if (!table) return;
    RequestWriter w(45);
    w.U8(0, 67).Bytes(1, table, kFamilySalaryTable).U16(10801, tail);
    w.Send();
}

void CmdFamilyLandExemptPlayer(const char* name) {
    RequestWriter w(45);
    w.U8(0, 68).Raw(1, kName, name, 32);
    w.Send();
}
