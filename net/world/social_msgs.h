#pragma once
// Team, results, quests, master and apprentice requests, buddies, mail,
// master lists, summon offers and second-password results.
#include <cstdint>
#include <string>

void OnTeamMsg(const uint8_t* body, int length);           // 27
// The bargain switch of the main player's own covenant.
void OnBargainMsg(const uint8_t* body, int length);        // 94
// The main player's own covenant: kinds 1 and 3 bring one, 2 ends it.
void OnOwnCovenantMsg(const uint8_t* body, int length);    // 95
void OnResultMsg(const uint8_t* body, int length);         // 28
void OnTaskMsg(const uint8_t* body, int length);           // 29
void OnMasterRequestMsg(const uint8_t* body, int length);  // 31
void OnBuddyMsg(const uint8_t* body, int length);          // 32
void OnMailMsg(const uint8_t* body, int length);           // 35
void OnRegMasterPage(const uint8_t* body, int length);     // 47
void OnMasterResult(const uint8_t* body, int length);      // 48
void OnSummonOffer(const uint8_t* body, int length);       // 58
void OnSecondPwdResult(const uint8_t* body, int length);   // 61
void OnTeamContractCheck(const uint8_t* body, int length); // 97
// The players listed when the team was created, invited once it exists:
// those in view (other than the main player) go in one invitation.
class CMainPlayer;
void InviteListedPlayers(const CMainPlayer* me);

// Game event 1277 (UI event 68) with the buddy count and the list mode, as
// the buddy list and the block list change.
void PublishBuddies();

class WorldMessageFeatures;
// The accepted-task list {count byte, 134-byte records}: each task removed
// (and the NPC task marks redrawn) or added; the last id added, -1 for none.
int AddTaskList(WorldMessageFeatures& tasks, const uint8_t* list, int length, bool remove);
// The finished-task list {i16 count, 8-byte entries}; hint 19 when any was added.
void AddFinishedList(WorldMessageFeatures& tasks, const uint8_t* list, int length, bool remove);

// A team member entry of message 27 (89 bytes, the name first).
inline constexpr int kTeamMemberSize = 89;
inline constexpr int kTeamMemberCapacity = 5;
// The money-limit question of mail operation 6 (total and limit in copper).
std::string MailMoneyLimitText(int64_t total, int32_t limit);
// The mail the money question is about.
int32_t GetPendingMailId();
