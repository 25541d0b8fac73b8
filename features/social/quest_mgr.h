#pragma once
// The quest manager: the player's accepted tasks and the two lists of
// finished tasks as the server reports them (message 29), joined to their
// ov_task.bin records, and every task text the task window, the tracker, the
// NPC marks and the recommended tasks show. It sends nothing itself.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CResTable;
class CResChunkFile;
class NpcActor;

// ov_task.bin record layout (868 bytes; the furthest byte read is 784).
namespace task_rec {
constexpr int kId = 0, kKind = 4, kTitle = 12, kTitleBytes = 128, kDesc = 140, kDescBytes = 256, kPublisher = 396,
              kPublisherBytes = 32, kPlace = 428, kPlaceBytes = 32, kPrize = 460, kPrizeBytes = 256, kLevel = 716,
              kMinLevel = 724, kMaxLevel = 728, kMinHonour = 732, kMaxHonour = 736, kPrereqs = 740, kPrereqCount = 5,
              kProfession = 760, kBaseProfession = 764, kCountPerRound = 768, kRepeatable = 772, kCommend = 784,
              kMinSize = 785;
}  // namespace task_rec

// One kill or collect goal as the message carries it.
struct TaskGoal {
    int16_t id = 0;        // monster or item id; 0 ends the list
    uint16_t reached = 0;
    uint16_t needed = 0;   // 0: no fixed amount
};

struct TaskEntry {
    static constexpr int kMaxHints = 32, kMaxGoals = 5;
    int32_t id = 0;  // 0: a category header row
    int32_t hintCount = 0;
    uint8_t hintSteps[kMaxHints] = {};
    int32_t completions = 0;
    uint32_t acceptStamp = 0;
    uint32_t finishStamp = 0;
    int32_t itemGoalCount = 0;
    int32_t monsterGoalCount = 0;
    TaskGoal monsterGoals[kMaxGoals] = {};
    TaskGoal itemGoals[kMaxGoals] = {};
    int32_t category = 0;
    const uint8_t* record = nullptr;  // ov_task.bin (null in the empty header row)
};

// What the manager reads of the main player; present false without one.
struct TaskPlayer {
    bool present = false;
    int32_t level = 0, honour = 0, profession = 0, baseProfession = 0;
};

class GameTaskMgr final : public FeatureModule,
                          public WorldFeatures,
                          public WorldMessageFeatures,
                          public TooltipSources {
public:
    static constexpr int kLists = 3;
    static constexpr int kProgressEntry = 134, kFinishedEntry = 8, kMaxProgressEntries = 10;
    static constexpr int kGeneratedBytes = 512, kHintBytes = 1024, kHintTextBytes = 1024;
    static constexpr int kMaxCommendPerPass = 5;
    static constexpr int kMaxTreasurePlaces = 7;
    // ov_cycletrunk.bin's page: a 4-byte header, then entries of 156 bytes.
    static constexpr int kPageHeader = 4, kCycleEntry = 156, kMaxCycleEntries = 500;

    GameTaskMgr();
    ~GameTaskMgr() override;
    static GameTaskMgr* Instance();

    // ---- FeatureModule ----
    const char* Name() const override { return "GameTaskMgr"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // loads the tables, binds the task names
    void OnCharacterChosen() override;

    // Loads the five tables from resbin (the lists and the commend list,
    // which point into the old tables, are emptied).
    void LoadTables();

    // ---- lists (0 accepted, 1 finished, 2 finished of kind 2) ----
    int GetTaskCount(int list) const;
    const TaskEntry* GetTask(int list, int i) const;
    int FindTaskById(int list, int id) const;
    int FindTaskByName(int list, const char* text) const;
    void ClearTasks(bool finished);
    // A 134-byte accepted entry and an 8-byte finished entry of the message.
    void AddTask(const uint8_t* entry);
    void AddFinishedTask(const uint8_t* entry);
    void RemoveTask(int id, bool byKind);
    void BuildTaskTree(int list);

    // ---- texts ----
    std::string GetTaskDesc(int list, int i) const;
    std::string GetTaskHint(int list, int i, int ihint) const;
    std::string GetTaskProgressText(int taskId) const;
    std::string GetTaskRequirementText(const uint8_t* record) const;
    // The text of ov_hint.bin's record (task id, step); "" when none.
    std::string FindHint(int taskId, int step) const;
    const uint8_t* FindTaskRecord(int taskId) const;

    // ---- NPC marks ----
    int GetTaskAcceptState(int taskId) override;
    int CompareTaskLevel(int taskId) override;
    void SetTaskNpc(int taskId, int npcId) override;
    void RemoveTaskNpc(int npcId) override;
    bool HasOpenTaskById(int taskId) override { return FindTaskById(0, taskId) >= 0; }
    bool HasOpenTaskByName(const char* text) override { return FindTaskByName(0, text) >= 0; }
    NpcActor* FindTaskNpc(int taskId) const;
    const std::map<int32_t, int32_t>& TaskNpcs() const { return taskNpcs_; }
    bool MeetsTaskConditions(const uint8_t* record) const;

    // ---- recommended tasks ----
    void UpdateCommendTasks();
    const uint8_t* GetCommendTask(int i) const;
    int GetCommendCount() const { return static_cast<int>(commend_.size()); }

    // ---- notices ----
    void ShowTaskNotice(const char* text) override;
    // Message 29's progress block: a count byte and that many 134-byte entries.
    void OnTaskProgress(const uint8_t* block, int length);

    int GetCategoryIndex(const std::string& place);

    // The task the tracker follows (TaskActive).
    int32_t trackedTask() const { return tracked_; }
    // Tooltip 106: hint `index` of the tracked task, generated hints
    // included; "" when nothing is tracked or the task has no such hint.
    // Tooltips 103..105: the tip of row `index` of that task list: the
    // task's row, and for 103 past its tasks the recommended ones (two
    // separator rows, then one a task); "" when the row has none.
    static constexpr int kTaskHintTip = 106;
    bool GetTypeText(int type, int index, std::string& out) override;
    // The task lists' rows: kinds 103..105 the lists 0..2 (103 goes on past
    // its tasks with two separator rows, which have none, and the
    // recommended tasks), 106 the recommended tasks alone. Text 0 is the row's line, number 0 the task id
    // (0 for a place header or an empty list's line), number 1 its level.
    static constexpr int kFirstListKind = 103, kCommendListKind = 106;
    bool GetListRow(int kind, int index, ListRow& row) override;
    void SetTrackedTask(int32_t id) { tracked_ = id; }

    // The main player's facts; tests replace the source.
    using PlayerSource = TaskPlayer (*)();
    void SetPlayerSource(PlayerSource source) { playerSource_ = source; }

    // ---- WorldMessageFeatures: message 29's handler ----
    void TaskClear(int list) override { ClearTasks(list != 0); }
    void TaskAdd(const uint8_t* record) override { AddTask(record); }
    void TaskAddFinished(const uint8_t* entry) override { AddFinishedTask(entry); }
    void TaskRemove(int taskId, int list) override { RemoveTask(taskId, list != 0); }
    void TaskProgress(const uint8_t* block, int length) override { OnTaskProgress(block, length); }
    void TaskBuildTree(int list) override { BuildTaskTree(list); }
    int TaskIndex(int taskId) override { return FindTaskById(0, taskId); }

private:
    // The tip of row `index` of task list kind 103..105 ("" when it has none).
    bool GetTaskTip(int kind, int index, std::string& out);
    std::vector<TaskEntry>* List(int list);
    const std::vector<TaskEntry>* List(int list) const;
    int FinishedListOf(const uint8_t* record) const;
    bool IsFinished(int taskId) const;
    TaskPlayer Player() const;
    std::string GeneratedHint(const TaskEntry& e) const;
    std::string CycleHint(const TaskEntry& e, const uint8_t* rec, bool trunk) const;
    std::string TreasureHint(const TaskEntry& e) const;
    const uint8_t* FindCycleTrunk(int id) const;
    void UpdateMarkFor(int taskId) const;

    std::vector<TaskEntry> lists_[kLists];
    std::unique_ptr<CResTable> tasks_, hints_, cycleTasks_, treasures_;
    std::unique_ptr<CResChunkFile> cycleTrunk_;
    std::map<int32_t, int32_t> taskNpcs_;
    std::map<std::string, int32_t> categories_;
    int32_t nextCategory_ = 0;
    std::vector<const uint8_t*> commend_;
    int32_t tracked_ = 0;
    PlayerSource playerSource_ = nullptr;
};

// A text field of a record, read up to its width.
std::string RecordText(const uint8_t* record, int at, int width);
