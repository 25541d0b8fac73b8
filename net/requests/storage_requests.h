#pragma once
// Storage (24), the family stash (45 subs 34..44), the transport service (34)
// and the mail requests (35).
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kStoragePageSlotCount = 25;
inline constexpr int kStashKind = 9;
inline constexpr int kMailDeleteMax = 782;  // 3 + 782 * 5 bytes fill the 3,916-byte record
inline constexpr int kMailReceiversMax = 100;
inline constexpr int kMailAttachMax = 10;
inline constexpr int kTransportEntry = 44;

// The storage requests follow the storage the handlers of messages 24 and
// 45 opened: its kind from the NPC interaction (state 2), its pages and its
// open flag from the service panels.
void CmdCloseStorage(bool flag);
void CmdStorageDeposit(int32_t storageSlot, int32_t bagKind, int32_t bagSlot);
void CmdStorageWithdraw(int32_t storageSlot, int32_t bagKind, int32_t bagSlot);
void CmdSaveMoney(int32_t money, int32_t second);
void CmdTakeMoney(int32_t money, int32_t second);
void CmdStorageItemMove(int32_t sourceSlot, int32_t targetSlot, int32_t amount);

// A destination of the list the transport handler received.
void CmdTransportTo(int32_t index);
void CmdTransportClose();

struct MailRef {
    int32_t id = 0;
    bool hasItems = false;
    int32_t amount1 = 0, amount2 = 0;
};
// Every remaining mail, flagged for deletion when it carries nothing.
void CmdDeleteAllMail(const std::vector<MailRef>& mails);
// A server mail: opened (sub 4) or marked (sub 3, one entry).
void CmdMailAction(int32_t mailId, bool deleteFlag, bool open);
// A stall or a work state keeps the player from taking any mail, a local one
// too (deleting is fine): true, said, when it does.
bool MailTakingRefused();
struct MailAttachment {
    int32_t kind = 0, slot = 0, count = 0;
};
// receivers: names separated by ';'. Kinds 1, 2 and 6 go to one receiver only.
void CmdSendMail(const char* receivers, const char* title, const char* text, int32_t money, int32_t kind,
                 const std::vector<MailAttachment>& attachments, int32_t now);
// The mail options and the reject list: sent only when the list changed
// (listChanged) or the option bits differ from the last ones sent; at most
// 10 names.
inline constexpr int kMailRejectMax = 10;
void CmdConfirmMailReject(int32_t optionBits, const std::vector<std::string>& rejectNames, bool listChanged);
