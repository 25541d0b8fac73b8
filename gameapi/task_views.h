#pragma once
// What the tooltips and the list drawing read of the quest manager: the
// task the player's tracker follows and the task lists' row tips (the task
// rows are list kinds 103-106 of the world's GetListRow; the tracked task's
// hint tip 106 comes through TooltipSources). The quest module installs the
// real object; until then each call logs once that it is not there and
// answers no task (0).
#include <cstdint>
#include <string>

class TaskViews {
public:
    virtual ~TaskViews() = default;
    virtual int32_t GetTrackedTask();
    // The tip of row `index` of task list kind 103..105: the task's row,
    // and for 103 past its tasks the recommended ones (two separator rows,
    // then one a task); false and no text when the row has none.
    virtual bool GetTaskTip(int kind, int index, std::string& out);
};

// The caller keeps ownership; null restores the default.
void SetTaskViews(TaskViews* views);
TaskViews& GetTaskViews();
