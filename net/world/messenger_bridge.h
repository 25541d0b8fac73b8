#pragma once
// The bridge to the player's outside instant messenger. There is no
// messenger on this platform: every call is logged and the bridge answers
// "not logged in" (IsYxLogin 0, GetYxStates 0 "not started"); the status
// page's web address is empty.
#include <cstdint>

void ConnectYx(const char* account, const char* password, int remember, void* window);
void TryConnectYx(const char* text);
int IsYxLogin();
int GetYxStates(uint32_t account);
void PopYxMsg();
void AddYxBuddy(int32_t number);
void YxRSReportLogin(const char* text, const char* webAddress, int a, int b, int c, int d, int zoneId);
void YxRSReportLogout();
void VazaDaGetFriendGroup();
void VazaDaDelBuddy(int32_t number, uint32_t value);
void VazaDaChangeStatus(int32_t status, int32_t value);
void VazaDaGetProfile(int32_t number, uint32_t value);
// The web address the messenger shows with a zone report (always empty).
const char* GetYxWebAddress();
// The friend groups are asked for once after this is armed.
void ArmMessengerFriendGroups();
void FetchMessengerFriendGroups();
