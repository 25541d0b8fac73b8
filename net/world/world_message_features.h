#pragma once
// What the world-message handlers ask of the feature modules above the
// network layer (mail, buddies, tasks, titles, the mall, the refine
// dialogs, consignment, pets ...), and the registry through which those
// modules claim the server messages they own.
//
// The feature layer installs the real object; until then every call logs
// "<module> not available" once and "<module>.<call> skipped: module not
// available" once per call, does nothing and answers "not active"
// (false, 0, -1 or an empty list), the answer every handler already takes.
// A feature row that no module claimed is logged as an unknown message once.
#include <cstdint>
#include <string>
#include <vector>

// One skill result of the main player as the fight log keeps it: the skill,
// the player's combat attributes (42, 33, 35, 34, 36, 15, 31, 29) and per
// target its first three damage values, with the hit and miss counts.
struct FightLogEntry {
    static constexpr int kAttribs = 8, kValues = 3;
    int skillId = 0;
    int32_t attribs[kAttribs] = {};
    struct Target {
        int32_t actorId = 0;
        int result = 0;
        int32_t values[kValues] = {};
    };
    std::vector<Target> targets;
    int hits = 0, misses = 0;
};

class WorldMessageFeatures {
public:
    virtual ~WorldMessageFeatures() = default;

    // ---- notices --------------------------------------------------------
    virtual void NoticeLogAddText(const char* text);   // the notice log
    virtual void ShowTaskNotice(const char* text);     // the task notice line
    // The mall rack merges the goods states (after message 112).
    virtual void MergeRackGoodsStates();
    // Feature timers 1, 2 and 4 of message 1111, in ms.
    virtual void SetFeatureTimer(int which, int32_t ms);
    // The PK manager's match flag and its own match message (1113 sub 11).
    virtual void SetMatchFlag(bool on);
    virtual bool IsMatchRunning();
    virtual void OnPkMatchMessage(const uint8_t* body, int length);
    // A screen effect by number (actor state code 1028): the server's own
    // effects above 1000, the weather and effect rows, the quiz's table.
    // Without the event modules only the server's effects are shown.
    virtual void PlayScreenEffectById(int32_t id, int32_t actorId, int32_t ms);
    // The account lacks real-name authentication (message 1115): the notice
    // flag the UI asks for is set until the player leaves the world.
    virtual void SetRealNameNotice();
    // The lottery wheel's winning prize (90 sub 21 kind 2).
    virtual void OnLotteryResult(int32_t prize);
    // The title module: an update and the lists (28).
    virtual void OnTitleUpdate(const uint8_t* body, int length);
    virtual void SetTitleLists(const uint8_t* body, int length);
    // The PK manager takes each map's kind and option; a first entry also
    // hands it its 12-byte block of the character record (null otherwise).
    virtual void OnPkMapEnter(int kind, int option, const uint8_t* block, int length);
    // The title manager's current title kind (message 17 code 1008).
    virtual void SetTitleKind(int kind);
    // The family vote (90 subs 0 and 1) and the ring soul (90 sub 5).
    virtual void OnFamilyVote(int sub, const uint8_t* body, int length);
    virtual void OnRingSoul(const uint8_t* body, int length);

    // ---- item dialogs ---------------------------------------------------
    // The refine, upgrade, replenish and PVP-refine dialogs redraw.
    virtual void RefreshItemDialogs();
    // A service panel of its own (kinds 5..11): true when a module opened it.
    virtual bool OpenServiceDialog(int kind);
    // Results of message 30 operations 4..11 for their modules.
    virtual void OnServiceResult(int operation, const uint8_t* body, int length);
    // The shop's extra lists (message 25 kinds 4, 5, 8), and a shop of kind
    // 2 or 3 opened (the repair service asks for its price lists then).
    virtual void OnShopExtraList(const uint8_t* body, int length);
    virtual void OnShopOpened();
    // Colour-jade consignment lists (message 36): which list, its bytes.
    virtual void OnConsignList(int operation, const uint8_t* body, int length);
    // The pet module's own operations (message 43 ops 4..6).
    virtual void OnPetModuleMsg(int operation, const uint8_t* body, int length);
    // The shoe-ring refining module's step of message 1114 (kinds 1..4, and
    // 5 with a second byte of 1..4).
    virtual void OnShoeRingRefine(int kind, const uint8_t* body, int length);
    // The soul-refining modules (glove, neck ring, wing, cloth, face, cap),
    // in that order, after the shoe ring's step of message 1114.
    virtual void OnSoulRefineModules(const uint8_t* body, int length);
    // A revive offer (message 55); false when it was not taken.
    virtual bool AddReviveOffer(const uint8_t* body, int length);

    // The repair pick the shop's repair service started ends (the shop's
    // NPC left).
    virtual void ResetRepairMode();

    // ---- death and revival ------------------------------------------------
    // Revive offers of other players: drop them all; show the oldest as its
    // yes/no box (false when none was shown).
    virtual void ClearReviveOffers();
    virtual bool ShowNextReviveOffer();
    // The battlefield counts a fallen fighter's revival down itself.
    virtual void StartReviveCountdown();
    // The battlefield's camp (signed byte, 0 none) and honour points of an
    // entered map, and the honour points of an item update (code 17).
    virtual void OnBattleMapEnter(int camp, int32_t honourPoints);
    virtual void SetHonorPoints(int32_t points);
    // The instance world the player is in.
    virtual bool IsInPWorld();
    // The quiz: a question in progress, and giving it up.
    virtual bool IsQuestionActive();
    virtual void AbortQuestion();
    // The family owns a house that revives its members.
    virtual bool HasFamilyHouseRevive();
    // The console's views of the social lists ("//getfamily", "//getmyfriends",
    // "//getmyoverman"): the lines to show; false when there is nothing.
    virtual bool DescribeFamily(const char* name, std::string& out);
    virtual bool DescribeGameBuddies(std::string& out);
    virtual bool DescribeMasters(std::string& out);

    // ---- mail -----------------------------------------------------------
    virtual void MailSetOptions(const uint8_t* body, int length);
    // A list (whole: the box is rebuilt) read from the body; true when the
    // box now holds server mails.
    virtual bool MailOnList(const uint8_t* body, int length, bool whole);
    virtual void MailDeleteMail(int32_t id, int flag);
    // A mail's text and head; its index in the box (-1 unknown).
    virtual int MailSetBody(const uint8_t* body, int length);
    virtual void MailSort();
    virtual void MailCheckOldMails();
    virtual int MailCountUnflagged();
    virtual bool MailHasServerMails();
    virtual void MailAddSystemMail(const char* text);
    virtual void MailAddLocalNotice(const char* text);
    virtual void MailSaveLocal();

    // ---- buddies, masters -------------------------------------------------
    virtual void BuddySet(const uint8_t* record);      // a 37-byte record
    virtual void BuddyRemove(const uint8_t* record);
    virtual void BuddySort();
    virtual int BuddyCount();
    virtual int BuddyFlags();
    // Whether the name is already one of the player's game buddies.
    virtual bool IsGameBuddy(const char* name);
    // The master module's mark that the player's own master request waits.
    virtual void SetMasterRequestPending();
    // The mail module drops the mails the client keeps (before deleting all).
    virtual void MailDropLocalMails();
    virtual void BuddySetListValue(int value);
    // Every map entry empties the messenger's add queue (YxAddQueueReset).
    virtual void YxAddQueueReset();
    virtual void SetMasterRegistered(bool on);
    virtual void OnRegMasterList(const uint8_t* body, int length);
    virtual void OnFamilyResult(int result);
    virtual void OnZoneVerifyImage(const uint8_t* body, int length);
    // The zone's picture goes before each zone log-in, so a picture of an
    // earlier log-in never shows for the next one.
    virtual void ReleaseZoneVerifyImage();

    // ---- tasks ------------------------------------------------------------
    virtual void TaskClear(int list);
    virtual void TaskAdd(const uint8_t* record);       // a 134-byte record
    virtual void TaskAddFinished(const uint8_t* entry);  // an 8-byte entry
    virtual void TaskRemove(int taskId, int list);
    virtual void TaskProgress(const uint8_t* block, int length);
    virtual void TaskBuildTree(int list);
    // Where a task stands in list 0 (-1 absent).
    virtual int TaskIndex(int taskId);

    // ---- pets, monsters, combat (messages 4, 7, 16) ----------------------
    // The pet module may refuse a pet coming into view; while it is absent
    // every pet is shown.
    virtual bool RefusesPetActor(int templateId);
    // The pet table's special pets: true with the caption the table gives.
    virtual bool FindSpecialPet(int templateId, std::string& caption);
    // The ground a monster's body covers (map pixels); 0 x 0 blocks nothing.
    virtual void GetMonsterBlockSize(int templateId, int& width, int& height);
    // The fight log takes each skill result of the main player.
    virtual void AddFightLog(const FightLogEntry& entry);
    // The auto-combat counter counts a plain hit's damage while it runs.
    virtual void CountAutoCombatDamage(int32_t damage);

    // ---- the character's modules at a first map entry ----------------------
    // The PK manager's two values of the character record.
    virtual void SetPkRecordValues(int32_t first, int32_t second);
    // The wardrobe's store block of the character record (capacity, items,
    // the two bars and their levels).
    virtual void OnMagicStoreInfo(const uint8_t* block, int length);
    // Item codes 33-35: a wardrobe slot took an item (0: emptied), and a bar
    // slot of bar 0 (A) or 1 (B) shows the item of a wardrobe slot (-1 none).
    virtual void OnWardrobeSlot(int slot, int32_t itemId);
    virtual void OnWardrobeBarSlot(int bar, int barSlot, int source);
    // An actor's looks changed: the view window asks again when it shows
    // that player.
    virtual void RefreshOtherPlayer(const char* name);
    // The time-limited items module starts over for the character.
    virtual void ResetTimedItems();
    // The appearance value of an item's time-limited record (how a wardrobe
    // item dresses an actor); false without a record.
    virtual bool FindItemAppearance(int itemId, int32_t& appearance);
    // The per-character modules, in the order a first entry loads them;
    // each reads its part of the character record. (The main player's
    // attached effect, loaded between auto-supply and the ancient cards, is
    // the actor's own: the map entry shows it.)
    enum class EntryModule { FightTeam, AttribPanel, InstanceMgr, FieldBattle, AutoItem, AncientCards, Pets, Titles, Rack };
    virtual void LoadEntryModule(EntryModule module, const uint8_t* body, int length);
};

// The caller keeps ownership; null restores the default.
void SetWorldMessageFeatures(WorldMessageFeatures* features);
WorldMessageFeatures& MessageFeatures();

// ---- the feature modules' server messages ----------------------------------
using ServerMessageHandler = void (*)(const uint8_t* body, int length);

// Claims a whole server message for a module (null gives it back).
void RegisterServerMessage(int id, ServerMessageHandler handler);
// Claims one sub-type (the first body byte) of a message whose other
// sub-types the world handles (45 other than 18, 90 subs 9..18, 22..26).
void RegisterServerSubMessage(int id, int sub, ServerMessageHandler handler);
// The module's handler, null when none claimed it.
ServerMessageHandler RegisteredServerMessage(int id);
ServerMessageHandler RegisteredServerSubMessage(int id, int sub);
// The messages and sub-types that belong to the feature modules.
bool IsFeatureServerMessage(int id);
bool IsFeatureServerSubMessage(int id, int sub);
// Hands a feature row to its module: "Unknown cmd type_%d" (a sub-type row
// "Unknown cmd type_%d/%d") once while none claimed it. The body passed on
// starts at the sub-type byte.
void DispatchFeatureMessage(int id, const uint8_t* body, int length);
void DispatchFeatureSubMessage(int id, int sub, const uint8_t* body, int length);
// Every registration is given back (tests).
void ResetServerMessageRegistry();
