/*
 * Holds one global pointer that starts at a built-in default and returns to it on null, so
 * GetTaskViews can dereference it unchecked.
 */
#include "gameapi/task_views.h"

#include "core/error_site.h"
#include "core/log.h"

namespace {
TaskViews g_noViews;
TaskViews* g_views = &g_noViews;
}  // namespace

int32_t TaskViews::GetTrackedTask() {
    static ErrorSiteMark mark;
    if (mark.ShouldLog()) LogError("TaskViews.GetTrackedTask not available");
    return 0;
}

void SetTaskViews(TaskViews* views) { g_views = views ? views : &g_noViews; }
TaskViews& GetTaskViews() { return *g_views; }
