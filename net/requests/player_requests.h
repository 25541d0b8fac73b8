#pragma once
// The player's single operations: skill book (14), revive (18), attribute
// points (19), settings and records (28), tasks (29), work end (40), the
// broadcast number (41), PK mode (49), equipment view (50), box answers (55),
// summons (58), the second password (61), bargains (94, 96), stones (104),
// the map-target answer (110), wear sets (115), revives (117, 119) and the
// instance timer (1111).
#include <cstddef>
#include <cstdint>

inline constexpr int kPkModeMax = 5;

void CmdSkillForget(int32_t skill);
void CmdSkillUpgrade(int32_t skill, int32_t value);
void CmdRevive();
// The revival the server chooses by itself (first byte 1).
void CmdAutoRevive();
// The pending points of attributes 1, 3, 5, 7, 9 and 61 (in that order);
// those above 0 go as (type, points) pairs.
void CmdConfirmUsePoints(const int32_t pending[6]);
void CmdTitleRefresh();
// which 0 or 1: the player's 8-byte record of that half.
void CmdPlayerRecordReport(int32_t which, const uint8_t record[8]);
// hairStyle true: a hair style, else a colour; the table row's id.
void CmdChangeFigure(bool hairStyle, int32_t id);
void CmdSkillLearn(int32_t skill);
void CmdPlayerTitle(int32_t kind, int32_t value, int32_t title);
void CmdTaskRequireList();
// Map entry clears the once-per-map mark of the task list.
void ResetTaskListRequested();
void CmdTaskCancel(int32_t task);
void CmdEndWork();
void CmdBroadcastNumber(int32_t number);
void CmdSetPkMode(int32_t mode);
void CmdViewEquip(const char* name);
void CmdBoxAnswer(int32_t question, bool yes);
void CmdSummonReply(int32_t kind, bool accept);
void CmdVerifyPwd2nd(int32_t account, int32_t value, int32_t flag, const char* password);
void CmdEnableBargain(int32_t value);
void CmdClearBargainStatus(int32_t value);
void CmdBowlderChange(int32_t value, int32_t kind);
void CmdMapTargetMove(const uint8_t* body, size_t length);
void CmdSetChangeWears(const uint8_t set[40]);
void CmdChangeWears();
void CmdJadeRevive();
void CmdSpecialRevive();
void CmdPWorldTimer(int32_t value);
void CmdRegMasterIntroduce(int32_t value, const char* text);
// A map sign used (28 sub 8): the caller's 48-byte sign record.
inline constexpr int kMapSignRecordSize = 48;
void CmdUseMapSign(int32_t value, const uint8_t record[kMapSignRecordSize]);
