#pragma once
// What the tooltips read of the quest manager: the task the player's
// tracker follows (the task rows are list kinds 103-106 of the world's
// GetListRow; their tips 103-105 and the tracked task's hint tip 106 come
// through TooltipSources). The quest module installs the real object; until
// then each call logs once that it is not there and answers no task (0).
#include <cstdint>
#include <string>

class TaskViews {
public:
    virtual ~TaskViews() = default;
    virtual int32_t GetTrackedTask();
};

// The caller keeps ownership; null restores the default.
void SetTaskViews(TaskViews* views);
TaskViews& GetTaskViews();
