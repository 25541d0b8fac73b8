#pragma once
// The actor kinds 1 to 6: NPCs with chat lines, countdowns and task marks;
// monsters with a caption and a camp; drops with owner protection and a
// sparkle; pets that follow their owner; pet groups with bodies in
// formation; footmarks that fade and remove themselves.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "world/actor/actor.h"
#include "world/state_timer.h"

class NpcActor : public Actor {
public:
    static constexpr int kMaxChatTexts = 32;
    static constexpr int kChatIntervalMs = 20000;
    static constexpr uint16_t kNoMark = 0xFFFF;

    NpcActor(int32_t id, CActorTemplate* tmpl);
    void Update(int ms) override;
    void HandleEvent(int event, int32_t value, int flag) override;
    uint32_t GetNameColor() override { return 0xFF00FF00u; }

    void AddChatText(int32_t textId);
    int GetChatTextCount() const { return chatCount_; }
    int GetNextChatIndex() const { return nextChat_; }
    int32_t GetChatTimer() const { return chatTimer_; }
    void ShowHeadEffect(int number);
    void SetTimer(int32_t ms);
    int32_t GetCountdown() const { return countdown_; }
    bool IsCountdownShown() const { return countdownShown_; }
    void SetWeddingFlag(int32_t flag) { weddingFlag_ = flag; }
    int32_t GetWeddingFlag() const { return weddingFlag_; }
    bool IsFacingSomeone() const { return facing_; }
    void SetHomeFacing(float angle) { homeFacing_ = angle; }

    struct TaskMark {
        int32_t task = 0;
        uint16_t mark = kNoMark;  // state << 8 | level kind
    };
    void AddTaskMark(int32_t task);
    void UpdateTaskMark(int32_t task);
    void RemoveTaskMark(int32_t task);
    void RefreshTaskMarks();
    void ClearTaskMarks();
    void ShowTaskMark(int state, int kind);
    const std::vector<TaskMark>& TaskMarks() const { return marks_; }
    int32_t GetShownMarkState() const { return shownMarkState_; }
    int32_t GetShownMarkKind() const { return shownMarkKind_; }
    EffectObject* GetTaskMarkEffect() const { return markEffect_.get(); }

protected:
    ~NpcActor() override;
    // The mark of a task from the task manager; -1 when the entry goes.
    static int32_t ComputeMark(int32_t task, int npcId);
    void ShowFirstMark();

    int32_t chatIds_[kMaxChatTexts] = {};
    int32_t chatCount_ = 0;
    int32_t chatTimer_ = 0;
    int32_t nextChat_ = 0;
    float homeFacing_ = 0.0f;
    bool facing_ = false;
    std::vector<TaskMark> marks_;
    int32_t countdown_ = 0;
    bool countdownShown_ = false;
    int32_t weddingFlag_ = 0;
    std::unique_ptr<EffectObject> markEffect_;
    int32_t shownMarkState_ = -1;
    int32_t shownMarkKind_ = -1;
};

class MonsterActor : public Actor {
public:
    MonsterActor(int32_t id, CActorTemplate* tmpl);
    void HandleEvent(int event, int32_t value, int flag) override;

    void SetCaption(const char* text);
    const char* GetCaption() const { return caption_; }
    void SetNameSuffix(const char* text);
    const char* GetNameSuffix() const { return suffix_; }
    void SetMonsterType(int32_t t) { monsterType_ = t; }
    int32_t GetMonsterType() const { return monsterType_; }
    void SetCamp(int32_t camp) { camp_ = camp; }
    int32_t GetCamp() const { return camp_; }
    // Part 0 applies a template, 3 sets the part itself, others an item's look.
    int AvatarChange(int part, int id);

protected:
    ~MonsterActor() override = default;
    // What every drawing of the name reads comes first.
    int32_t camp_ = 0;
    int32_t monsterType_ = 0;
    char suffix_[kNameSize] = {};
    char caption_[kNameSize] = {};
};

class DropActor : public Actor {
public:
    static constexpr int kSparkleMs = 3000;
    DropActor(int32_t id, int32_t look);
    void Update(int ms) override;
    void HandleEvent(int event, int32_t value, int flag) override;
    uint32_t GetNameColor() override;

    bool CanPick() const;
    // 0 anybody, 1 the owner name, 2 the owner's team name.
    void SetOwner(int32_t kind, const char* name, int32_t protectionMs);
    int32_t GetOwnerKind() const { return ownerKind_; }
    void SetItemId(int32_t id) { itemId_ = id; }
    int32_t GetItemId() const { return itemId_; }
    // The quality its name is coloured by (HoleQuality of what it carries).
    void SetQuality(int quality) { quality_ = quality; }
    int GetQuality() const { return quality_; }

protected:
    ~DropActor() override = default;
    int32_t cleared_ = 0;
    int32_t ownerKind_ = 0;
    int32_t protection_ = 0;
    int32_t itemId_ = 0;
    int32_t quality_ = 0;
    int32_t sparkle_ = 0;
    char ownerName_[kNameSize] = {};
};

class PetActor : public Actor {
public:
    static constexpr int kFollowDistance = 50;
    static constexpr uint32_t kReplanMs = 500;
    static constexpr int kMaxWaypoints = 16;
    static constexpr int32_t kTaskWalk = 2;

    PetActor(int32_t id, CActorTemplate* tmpl);
    void Update(int ms) override;
    void HandleEvent(int event, int32_t value, int flag) override;
    uint32_t GetNameColor() override { return 0xFF62B0C3u; }

    void SetRideForm(int32_t n) { rideForm_ = n; }
    int32_t GetRideForm() const { return rideForm_; }
    // A pet the pet table marks as special, its second flag and its caption
    // ("" when the server asks for none).
    void SetSpecial(bool secondFlag, const char* caption);
    bool IsSpecial() const { return special_; }
    bool GetSpecialSecondFlag() const { return specialSecond_; }
    const char* GetSpecialCaption() const { return specialCaption_.c_str(); }
    // Queues a walk to an actor (targetId > 0) or to the point.
    void WalkTo(int32_t targetId, int x, int y, int distance);
    void ClearTasks() { tasks_.clear(); }
    int TaskCount() const { return static_cast<int>(tasks_.size()); }
    virtual void StopWalk();
    void FollowOwner();
    void SetPetState(int32_t state, int32_t targetId);
    int32_t GetWalkCounter() const { return walkCounter_; }
    void SetWalkCounter(int32_t n) { walkCounter_ = n; }

protected:
    ~PetActor() override = default;
    void RunWalkTask();
    // Pet state 0 follow, 1 attack argument 1; stamped by the world clock.
    StateTimer petState_;
    uint32_t petStateTouch_ = 0;
    std::deque<QueuedTask> tasks_;
    uint32_t taskRetries_ = 0;
    int32_t walkCounter_ = 1;
    uint32_t lastWalkTick_ = 0;
    bool walkedOnce_ = false;
    int32_t followDistance_ = kFollowDistance;
    int32_t rideForm_ = 0;
    bool special_ = false, specialSecond_ = false;
    std::string specialCaption_;
};

class PetGroupActor : public PetActor {
public:
    static constexpr int kMaxBodies = 6;
    PetGroupActor(int32_t id, CActorTemplate* tmpl);
    void Update(int ms) override;
    void Draw() override;

    void CreateBodies(int templateId, int count);
    int GetBodyCount() const { return static_cast<int>(bodies_.size()); }
    AvatarSprite* GetBody(int i) const;
    void StartPath() override;
    void StopWalk() override;
    // Stands every body and reports the position under the current walk
    // number (the counter stays). Not Actor::StopPath, which only stops.
    void StandBodiesAndReport();
    void SetAngle(float angle);
    PointXY GetBodyPoint(int index) const;

protected:
    ~PetGroupActor() override;
    void ForEachExtraBody(void (*fn)(AvatarSprite&, void*), void* user) override;
    std::vector<std::unique_ptr<AvatarSprite>> bodies_;
};

class FootmarkActor : public Actor {
public:
    FootmarkActor(int32_t id, int32_t look);
    void Update(int ms) override;
    void Draw() override;
    void HandleEvent(int event, int32_t value, int flag) override;

    void SetEffect(const char* file);
    EffectObject* GetEffect() const { return effect_.get(); }
    void SetCode(int32_t code) { code_ = code; }
    int32_t GetCode() const { return code_; }
    void SetLife(int32_t lifeSeconds, int32_t lifeLeftMs) {
        lifeSeconds_ = lifeSeconds;
        lifeLeft_ = lifeLeftMs;
    }
    int32_t GetLifeSeconds() const { return lifeSeconds_; }

protected:
    ~FootmarkActor() override;
    int32_t code_ = 0;
    int32_t lifeSeconds_ = 0;
    int32_t lifeLeft_ = 0;
    std::unique_ptr<EffectObject> effect_;
};

// Template 31555 makes a pet a group pet; its bodies use another template.
bool IsPetGroupTemplate(int templateId);
int MapPetGroupBodyTemplate(int templateId);
