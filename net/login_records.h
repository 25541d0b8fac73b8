#pragma once
// The account's log-in record, the character list of the character page,
// the character requests (create 9, enter 10, delete 20, recover 59, log-out
// 1) and the handlers of the log-in road: log-in result (0), character list
// (8), world list (240) and zone change (33).
#include <cstdint>
#include <mutex>
#include <string>

#include "net/proto/net_link.h"

// The 714-byte log-in record: account number at 0, password digest 4..19,
// ticket length (u32) at 20 and the ticket from 24, the 62-byte log-in block
// at 354 with the account key at 378, the flag at 395, the machine key at 396
// and the value at 412.
inline constexpr int kLoginAccountInfoSize = 714;
inline constexpr int kLaiDigest = 4, kLaiTicketLength = 20, kLaiTicket = 24, kLaiBlock = 354, kLaiKey = 378;
inline constexpr int kLaiFlag = kLaiBlock + kLoginFlagOffset, kLaiMachineKey = kLaiBlock + kLoginKeyOffset;
inline constexpr int kLaiValue = kLaiBlock + kLoginValueOffset;

struct LoginAccountInfo {
    uint8_t bytes[kLoginAccountInfoSize] = {};
    uint32_t account() const;
    void Clear();
    // The record the wire layer's zone log-in reads (ticket length clamped).
    ZoneLoginRecord ToZoneLogin() const;
    // Takes back what the log-in packet stored in the block.
    void FromZoneLogin(const ZoneLoginRecord& r);
    // A test account's local ticket.
    void FillTestTicket(uint32_t account, const std::string& key, const std::string& nick);
};
// Written by the log-in worker before it starts the zone connect and read by
// the zone worker and the main thread afterwards; guarded by its mutex.
LoginAccountInfo& GetLoginAccountInfo();
std::mutex& LoginAccountInfoMutex();

inline constexpr int kMaxCharacters = 9;
inline constexpr int kCharEntrySize = 951;

struct CharListEntry {
    char name[64] = {};
    int32_t profession = 0;
    int32_t gender = 0;
    int32_t valueByte = 0;
    int32_t looks[12] = {};
    int32_t colours[12] = {};
    uint8_t flag = 0;
    char second[64] = {};
    int32_t attribs[512] = {};
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
    bool listFlag = false;
};

int GetCharCount();
const CharListEntry* GetCharListEntry(int index);  // null outside the list
void SetCharListOffset(int offset);
int GetCharListOffset();
const char* GetCurrentCharName();
uint8_t GetWorldFlag();
void SetWorldFlag(uint8_t flag);

void OnCharList(const uint8_t* body, int length);
void OnLoginResult(const uint8_t* body, int length);
void OnWorldList(const uint8_t* body, int length);
void CSChgZoneC(const uint8_t* body, int length);

// Requests. Name rule failures show their box and send nothing.
void CmdCreateChar(const char* name, int gender, int profession, int32_t head, int32_t hair);
void CmdDeleteChar(int index);
void CmdRecoverChar(int index);
void CmdSelectChar(int index);
void CmdLogout(int kind);

// The old characters an account may bring back under a new name: 35-byte
// records, the name first.
inline constexpr int kOldCharEntrySize = 35;
inline constexpr int kMaxOldChars = 9;
struct OldCharEntry {
    uint8_t bytes[kOldCharEntrySize] = {};
    std::string name() const;
};
int GetOldCharCount();
const OldCharEntry* GetOldCharEntry(int index);  // null outside the list
// Server message 116: the list, a rename's result, a notice, a name check.
void OnOldCharRename(const uint8_t* body, int length);
void CmdOldCharList();
void CmdOldCharQuery(const char* name);
void CmdRenameRole(const char* oldName, const char* newName);

// The account-arrears answer (client message 54).
void CmdEndOweOpt();
// The zone log-in's typed verification code (client message 51, state 7 -> 8):
// the zone picture's leading pair, 1, the code in 128 bytes. An empty code
// sends nothing and keeps state 7.
void SendZoneVerifyCode(const char* code);
// Keeps the leading pair of the zone's verification picture (message 51),
// which the code's answer echoes.
void KeepZoneVerifyPair(const uint8_t* body, int length);

// The real-name registration page the server names (message 1115).
void OnRealNameAuth(const uint8_t* body, int length);
const char* GetRealNameAuthAddress();
bool OpenRealNameAuthPage();

// Connect time-out of a zone change: the server's seconds clamped to 1..30.
int ZoneChangeTimeoutMs(int seconds);
