#pragma once
// What the tooltips and the list drawing read of the quest manager: the task
// the player's tracker follows (the task rows are list kinds 103-106 of the
// world's GetListRow). The quest module installs the real object; until then
// the call logs once that it is not there and answers no task (0).
#include <cstdint>

class TaskViews {
public:
    virtual ~TaskViews() = default;
    virtual int32_t GetTrackedTask();
};

// The caller keeps ownership; null restores the default.
void SetTaskViews(TaskViews* views);
TaskViews& GetTaskViews();
