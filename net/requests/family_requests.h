/*
 * Offers one call for each family action, all returning nothing, so a caller cannot tell a sent
 * request from one that a check dropped. Several inline wrappers only fix the sub-command of a
 * shared builder: CmdFamilyShapeF, CmdFamilyPosition, CmdFamilyLandRecord and CmdFamilyLandValue.
 * Callers should prefer the wrappers, whose constants pass the builders' checks. The outcome of a
 * request does not come back through these calls.
 */
#pragma once
// The family requests of message 45 (its stash operations live with the
// storage requests). Password records are wiped once they have left.
#include <cstdint>

// A longer logo is cut to this many bytes, not refused.
inline constexpr int kFamilyLogoMax = 4096;
// The source file writes the tail's offset as a plain number, 10801, so a change here needs one
// there too.
inline constexpr int kFamilySalaryTable = 10800;

// dialogueValue: the value the NPC dialogue handler keeps for the family NPC.
void CmdFamilyCreate(int32_t dialogueValue, const char* name, const char* intro, const uint8_t* logo, int32_t logoLength);
void CmdFamilyInvite(const char* name, const char* text);
void CmdFamilyJoinAccept(const char* name);
void CmdFamilyJoinRefuse(const char* name);
void CmdFamilyUpgrade();
// a and b take the places of second and third in the shared shape below; text may be null.
void CmdApplyJoinFamily(const char* family, int32_t a, int32_t b, const char* text);
// The shared shape: family name, then the third and second arguments.
void CmdFamilyShapeF(int32_t sub, const char* family, int32_t second, int32_t third);
// Arguments keep the order second, third in all these wrappers; the swap happens only inside the
// record.
inline void CmdQuitFamily(const char* f, int32_t second, int32_t third) { CmdFamilyShapeF(6, f, second, third); }
// Dismissing and cancelling carry the same fields; only the sub-command, 9 or 10, separates them.
inline void CmdFamilyDismiss(const char* f, int32_t second, int32_t third) { CmdFamilyShapeF(9, f, second, third); }
inline void CmdFamilyCancelDismiss(const char* f, int32_t second, int32_t third) { CmdFamilyShapeF(10, f, second, third); }
inline void CmdFamilyRefresh(const char* f, int32_t second, int32_t third) { CmdFamilyShapeF(15, f, second, third); }
// Ally and hostile requests come in pairs, the removal one above the addition: 18 and 19, then 20
// and 21.
inline void CmdFamilyAllyAdd(const char* f, int32_t second, int32_t third) { CmdFamilyShapeF(18, f, second, third); }
inline void CmdFamilyAllyRemove(const char* f, int32_t second, int32_t third) { CmdFamilyShapeF(19, f, second, third); }
inline void CmdFamilyHostileAdd(const char* f, int32_t second, int32_t third) { CmdFamilyShapeF(20, f, second, third); }
inline void CmdFamilyHostileRemove(const char* f, int32_t second, int32_t third) { CmdFamilyShapeF(21, f, second, third); }
// Answers to relation questions: sub-commands 22..25 only.
void CmdFamilyRelationReply(int32_t sub, const char* f, int32_t second, int32_t third);
// Expects the whole 70-byte invitation; a shorter buffer would be read past its end.
void CmdFamilyInviteAccept(const uint8_t invitation[70]);
void CmdFamilyInviteRefuse(const char* name);
// sub 11 define, 16 update, 28 delete.
void CmdFamilyPosition(int32_t sub, const char* position, int32_t a, int32_t b);
inline void CmdDefinePosFamily(const char* position, int32_t a, int32_t b) { CmdFamilyPosition(11, position, a, b); }
inline void CmdUpdatePosFamily(const char* position, int32_t a, int32_t b) { CmdFamilyPosition(16, position, a, b); }
inline void CmdDelPosFamily(const char* position, int32_t a, int32_t b) { CmdFamilyPosition(28, position, a, b); }
void CmdConferPosFamily(const char* member, const char* position, int32_t a, int32_t b);
void CmdReleasePosFamily(const char* member);
void CmdTransferPosFamily(const char* member, int32_t memberValue);
void CmdKickOutFamily(const char* member);
void CmdFamilyRelationQuery(int32_t dialogueValueOrZero);
void CmdFamilyPanelClose();
void CmdUpdateFamilyLogo(const char* text);
// The wipe covers the request record only; the caller's password text is const here and stays as
// it was.
void CmdSetGaragePwd(int32_t value, const char* password);
void CmdModifyGaragePwd(const char* oldPassword, const char* newPassword);
void CmdFamStashVerify(const char* password);
void CmdFamApplyStashAuth();
void CmdFamStashAuth(const char* member, const char* password);
void CmdFamilyMemberAnswer(const char* name);
void CmdFamilyDonateMoney(int32_t money);
void CmdCancelInputGaragePwd();
void CmdFamStopTransfer();
void CmdFamMemJoinSet(int32_t value);
// A null name sends nothing, here and in the reply below.
void CmdInviteJoinFmHouse(const char* name);
// A refusal is sent too, as 52 instead of 51, unlike the no of CmdLandWarAnswer.
void CmdFmHouseInviteReply(const char* name, bool accept);
void CmdFamilyReviveOption();
void CmdRevenueSetRate(int32_t rate);
void CmdRevenuePutTax(int32_t a, int32_t b);
void CmdRevenueGetTax(int32_t a);
void CmdStartLandWar(int32_t land);
// Only a yes is sent.
void CmdLandWarAnswer(int32_t value, bool yes);
// sub 59 join, 62 menu, 63 kick; the caller's record's two values.
void CmdFamilyLandRecord(int32_t sub, int32_t land, int32_t first, int32_t second);
inline void CmdFamilyJoinLandWarReq(int32_t land, int32_t first, int32_t second) { CmdFamilyLandRecord(59, land, first, second); }
inline void CmdFamilyLandMenuFMReq(int32_t land, int32_t first, int32_t second) { CmdFamilyLandRecord(62, land, first, second); }
inline void CmdFamilyKickFMReq(int32_t land, int32_t first, int32_t second) { CmdFamilyLandRecord(63, land, first, second); }
// Carries the same land and two values as the land records above, plus one byte.
void CmdFamilyLandNoticeRes(int32_t land, int32_t first, int32_t second, int32_t value);
// sub 61, 64, 65.
void CmdFamilyLandValue(int32_t sub, int32_t value);
inline void CmdLandWarMenuJoinRes(int32_t value) { CmdFamilyLandValue(61, value); }
inline void CmdFamilyLandWarExitReq(int32_t value) { CmdFamilyLandValue(64, value); }
inline void CmdFamilyLandHistListReq(int32_t value) { CmdFamilyLandValue(65, value); }
// The value travels in four bytes, while the list request above has only two for its own.
void CmdFamilyLandHistDetailReq(int32_t value);
// The caller's 10,800-byte table and the u16 that follows it.
void CmdFamilyLandSalaryReq(const uint8_t* table, int32_t tail);
void CmdFamilyLandExemptPlayer(const char* name);
