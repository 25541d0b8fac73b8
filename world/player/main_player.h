#pragma once
// CMainPlayer: the user's own character. Besides drawing and animating like
// any player it drives what the user asks for: a queue of tasks worked
// through frame by frame (walk, attack or cast, talk, pick up, capture), an
// automatic mode (wander, keep attacking, follow, fight, walk while the mouse
// is held, keep walking, travel far) and an action state checked against the
// state-action table before any action starts. It sends the movement and
// action requests and keeps the player's game variables and map signs.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>

#include "world/actor/player_actor.h"
#include "world/map/game_vars.h"
#include "world/map/map_signs.h"
#include "world/player/auto_reply.h"
#include "world/player/state_icons.h"
#include "world/player/task_queue.h"
#include "world/skill/rpg_attrib.h"
#include "world/skill/rpg_state.h"
#include "world/state_timer.h"

class CSkill;
class StateActionTable;

// Automatic modes.
enum AutoMode : int32_t {
    kAutoNone = 0,
    kAutoWalk = 1,
    kAutoAttack = 2,
    kAutoMouseWalk = 3,
    kAutoFollow = 4,
    kAutoFight = 5,
    kAutoLeft = 7,
    kAutoRight = 8,
    kAutoUp = 9,
    kAutoDown = 10,
    kAutoFar = 11,
};

// Skill kinds the actions tell apart.
enum SkillKind : int32_t { kSkillTargeted = 1, kSkillArea = 2, kSkillTargetedFree = 17, kSkillPassive = 18 };

class CMainPlayer : public PlayerActor {
public:
    static constexpr int kMaxRecentNames = 9;
    static constexpr int kMaxWalkWaypoints = 16;
    static constexpr uint32_t kReplanMs = 500;
    static constexpr uint32_t kMouseLatchMs = 1000;
    static constexpr int kPickRange = 50;
    static constexpr int kPickApproach = 45;
    static constexpr uint32_t kCaptureMs = 2501;
    static constexpr int kFarWalkStep = 16;
    static constexpr int kFarWalkDirect = 320;
    static constexpr int kSkillSummon = 31007;
    static constexpr int kBattleSoulItem = 3127;
    static constexpr int kStackSize = 299;

    CMainPlayer(int32_t id, CActorTemplate* tmpl);

    // ---- Actor ----
    void Update(int ms) override;
    void HandleEvent(int event, int32_t value, int flag) override;
    int32_t GetMoveSpeed() override;
    int32_t GetTargetId() const override { return targetId_; }
    void ClearTarget() override { SetTarget(0); }
    int32_t GetPetId() const override { return petId_; }
    bool CanWalk() const override;
    void OnRooted() override;
    void OnGatherStarted() override;
    void OnGatherEnded() override;

    // ---- the action state ----
    // The table the action state is checked against (the game data's; null:
    // every check refuses).
    static void SetStateActions(const StateActionTable* table);
    static const StateActionTable* StateActions();
    bool ChangeAction(int32_t kind, bool force, int32_t a0 = 0, int32_t a1 = 0);
    void SetAction(int32_t state, int32_t a0 = 0, int32_t a1 = 0);
    bool ActionAllows(int32_t kind) const;
    int32_t GetActionState() const { return action_.GetState(); }
    bool CanAct() const;

    // ---- walking ----
    void MoveTo(const Actor* actor, int x, int y, int range);
    void StopMoving();
    void FaceTowards(int x, int y);
    void ClearTasks() { tasks_.Clear(); }
    TaskQueue& Tasks() { return tasks_; }
    // Mouse pressed on the ground (actor null) or on an actor.
    void StartMouseMove(const Actor* actor, int x, int y);
    // The last point before leaving the map or a blocked cell, stepping from
    // start; at most rand() % 30 + 5 steps.
    PointXY WalkInDirection(PointXY start, PointXY step);

    // ---- automatic modes ----
    int32_t GetAutoMode() const { return auto_.GetState(); }
    void SetAutoMode(int32_t mode, int32_t a0 = 0, int32_t a1 = 0);
    StateTimer& AutoState() { return auto_; }
    void ToggleAutoWalk();
    void ToggleAutoFight();
    // The search for enemies: action state 5 and, with it, the automatic
    // fight (mode 5). On when either is, and then both end.
    void ToggleSearchEnemy();
    void SetFollow(bool on, const char* name);
    bool IsFollowing(bool leaderOnly) const;
    bool IsFollowingName(const char* name) const;
    const char* GetFollowName() const { return followName_; }
    void MoveToFar(int x, int y);
    PointXY GetFarDestination() const { return farDest_; }
    bool IsTeamMember(const char* name) const;
    bool IsLeaderOfOwnTeam() const;

    // ---- actions ----
    void OnClick(Actor* actor, int x, int y);
    void OnSelect(Actor* actor);
    void AttackTarget(Actor* actor, const PointXY* point, int32_t skill = 0, int32_t extra = 0);
    void UseSkill(int32_t skill, int32_t itemLink);
    void TalkTo(Actor* actor);
    void PickUp(Actor* drop);
    void CapturePet(Actor* target, int32_t container, int32_t slot);
    void ToggleSit();
    void SetTarget(int32_t actorId);
    bool IsAttackable(Actor* actor) const;
    bool CanTargetActor(Actor* actor, int32_t skill) const;
    bool IsReviveSkill(int32_t skill) const;
    int32_t GetRange(int kind, int32_t skill) const;
    bool HasLongAttackRange() const { return GetRange(0, 0) > 100; }
    int32_t GetCastTime(int32_t skill) const;
    int32_t GetSkillCooldown(int32_t skill) const;
    int32_t GetAttackActionTime() const;

    // The main player takes part in a two-person action (either side).
    bool inPairAction = false;
    int32_t GetPendingSkill() const { return pendingSkill_; }
    // pickTarget: the skill waits for the player to pick an actor with the
    // pointer (a team member's name picks one too); a skill parked for a
    // ground point or by the server waits without it.
    void SetPendingSkill(int32_t skill, bool pickTarget = false) {
        pendingSkill_ = skill;
        pendingPick_ = pickTarget;
    }
    bool PendingSkillPicksTarget() const { return pendingSkill_ != 0 && pendingPick_; }
    int32_t GetQueuedSkill() const { return queuedSkill_; }
    int32_t GetAttackCooldown() const { return attackCooldown_; }
    void SetPetActor(int32_t petId) { petId_ = petId; }
    // The outfit preview: a second avatar in the player's body and hair,
    // dressed with chosen bag items; null while none is shown.
    AvatarSprite* GetPreviewAvatar() const { return previewAvatar_.get(); }
    AvatarSprite* NewPreviewAvatar();
    void DeletePreviewAvatar();
    int32_t previewLook = 0;  // the previewed clothes' look
    // The state icons: the player's own bar and special icons, the target's
    // special icons; both are updated every frame.
    StateIconBar& StateIcons() { return *stateIcons_; }
    SpecialStateIcons& SpecialIcons() { return *specialIcons_; }
    // The battlefield priest's blessing level shown on the bar (0: none).
    int32_t priestBlessingLevel = 0;
    AutoReplyQueue& GetAutoReplyQueue() { return *autoReply_; }
    bool showGoal = false;        // the game master's goal display
    int32_t GetMarkerColor() const { return markerColor_; }
    int32_t GetCastProgress() const { return castProgress_; }
    // The talk range received with the character data (at least 50 is used).
    void SetInteractRange(int32_t range) { interactRange_ = range; }
    void SetDebugStats(bool on) { debugStats_ = on; }

    // ---- sequence numbers ----
    int32_t GetMoveSequence() const { return moveSeq_; }
    void SetMoveSequence(int32_t n) { moveSeq_ = n; }
    int32_t GetAttackSequence() const { return attackSeq_; }

    // ---- game variables, signs, names ----
    void SetGameVarBit(int n, bool on) { vars_.SetBit(n, on); }
    bool GetGameVarBit(int n) const { return vars_.GetBit(n); }
    void SetGameVarHalf(int half, const uint8_t* bytes, int size) { vars_.SetGroup(half, bytes, size); }
    GameVarStore& Vars() { return vars_; }
    // The server's sign records: count records of 48 bytes.
    void SetMapSigns(const uint8_t* records, int count) { signs_.SetMapSigns(records, count); }
    void OnMapSignChange(const uint8_t* records, int count, int mode) { signs_.OnMapSignChange(records, count, mode); }
    const uint8_t* GetMapSign(int slot) const { return signs_.GetMapSign(slot); }
    int GetMapSignIndex(int slot) const { return signs_.GetMapSignIndex(slot); }
    MapSigns& Signs() { return signs_; }
    void AddRecentName(const char* name);
    int GetRecentNameCount() const { return static_cast<int>(recentNames_.size()); }
    const char* GetRecentName(int i) const;

    // ---- small setters of server data ----
    void PlayLevelUpEffect();
    RPGStateSlot* StartState138Timer();
    // The team covenant message: its kind byte first.
    void SetTeamCovenant(std::span<const uint8_t> message);
    void SetPetExpCard(int32_t levelPercent, int32_t remainingMs) {
        petExpLevel_ = levelPercent;
        petExpMs_ = remainingMs;
    }
    int32_t GetPetExpLevel() const { return petExpLevel_; }
    int32_t GetPetExpRemaining() const { return petExpMs_; }
    // A game master's lines skip the chat rate limit and may be longer.
    void SetGameMaster(bool on) { gameMaster_ = on; }
    // Whether the player has the suit switch (the outfit-change button).
    void SetSuitSwitch(bool on) { suitSwitch_ = on; }
    bool HasSuitSwitch() const { return suitSwitch_; }
    bool IsGameMaster() const { return gameMaster_; }
    void SetServerValues(const int32_t values[6]);
    const int32_t* GetServerValues() const { return serverValues_; }
    void SetStoredSpeed(int32_t a, int32_t b) {
        storedSpeed_[0] = a;
        storedSpeed_[1] = b;
    }
    // The countdown that ends with UI event 208.
    void StartCountdown(int32_t ms) {
        countdownMs_ = ms;
        countdownActive_ = true;
    }
    // What the character record of a first map entry leaves with the main
    // player for the modules that read it later.
    struct EntryValues {
        int32_t mapInstance = 0;  // the instance number of the current map
        int32_t value = 0;        // the record's single player value
        int32_t values[2] = {};   // and its pair of player values
        int32_t dyeLook = 0;      // the dyed body (attribute change 96)
    };
    EntryValues& Entry() { return entry_; }
    const EntryValues& Entry() const { return entry_; }
    // The attribute points the player is distributing, not yet sent: the
    // amounts added to each attribute, and in type 45 minus the points used.
    CRPGAttrib& SecondAttrib() { return secondAttrib_; }
    // The experience bonus the character page shows.
    struct ExpBonus {
        int32_t expireTime = 0, expTotal = 0, expTimes = 0, expLeft = 0, expLeftStore = 0;
    };
    ExpBonus& ExpBonusValues() { return expBonus_; }
    CServiceTimers& ServiceTimers() { return services_; }
    void UpdateStateIcons();

protected:
    ~CMainPlayer() override;

private:
    void RunAutoMode();
    void RunWalkTask(QueuedTask& task);
    void RunAttackTask(QueuedTask& task);
    void RunTalkTask(QueuedTask& task);
    void RunPickTask(QueuedTask& task);
    void RunCaptureTask(QueuedTask& task);
    // Ends the attack task: cancels what the server was told and stands.
    void CancelAttack(QueuedTask& task, const PointXY& point, int32_t skill);
    void SendPath();
    void StartPickUp(Actor& drop);
    bool BagRefuses(int32_t itemId) const;
    void BattleSoulLine(int32_t itemId) const;
    CSkill* FindSkill(int32_t skill) const;
    bool IsRidingPet() const;
    bool InAttackStep(int minStep) const;
    void ShowStats(Actor& target) const;
    void ApproachActor(Actor& target, int approach);

    TaskQueue tasks_;
    StateTimer auto_{0};
    StateTimer action_{0};
    int32_t targetId_ = 0;
    int32_t pendingSkill_ = 0;
    bool pendingPick_ = false;
    int32_t pendingItemLink_ = 0;
    int32_t queuedSkill_ = 0;
    int32_t petId_ = 0;
    std::unique_ptr<AvatarSprite> previewAvatar_;
    std::unique_ptr<StateIconBar> stateIcons_;
    std::unique_ptr<SpecialStateIcons> specialIcons_;
    std::unique_ptr<AutoReplyQueue> autoReply_;
    char followName_[kNameSize] = {};
    PointXY farDest_;
    int32_t moveSeq_ = 1;
    int32_t attackSeq_ = 1;
    uint32_t lastPathTick_ = 0;
    int32_t attackCooldown_ = 0;
    int32_t lastAttackTarget_ = 0;
    int32_t lastAttackSkill_ = 0;
    PointXY lastAttackPoint_;
    int32_t markerColor_ = 0;
    int32_t castProgress_ = 0;
    int32_t interactRange_ = 50;
    bool debugStats_ = false;
    GameVarStore vars_;
    MapSigns signs_;
    std::deque<std::string> recentNames_;
    CRPGAttrib secondAttrib_;
    ExpBonus expBonus_;
    CServiceTimers services_;
    bool suitSwitch_ = false;
    int32_t countdownMs_ = 0;
    bool countdownActive_ = false;
    int32_t serverValues_[6] = {};
    int32_t storedSpeed_[2] = {};
    int32_t petExpLevel_ = 0;
    int32_t petExpMs_ = 0;
    bool gameMaster_ = false;
    EntryValues entry_;
};

// The main player of the world context (null when there is none, or when the
// context's player is not the user's own character).
CMainPlayer* GetMainPlayer();

// Applies a server movement message to any actor: kind 99 stands and turns,
// any other kind walks the message's waypoints. A short body is ignored;
// nothing happens without a current map.
void ApplyMoveMsg(Actor& actor, int32_t kind, std::span<const uint8_t> data, int x, int y);

// The point at most range - 2 along the line toward target (target itself
// when it is nearer than range); integer arithmetic.
PointXY ClampToRange(const PointXY& target, const PointXY& from, int range);
