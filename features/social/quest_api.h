#pragma once
// The task window's script functions over the quest manager. Script list 1
// is the accepted list followed by two separator rows and the recommended
// tasks; lists 2 and 3 are the finished lists.
#include <string>
#include <vector>

class ScriptHost;

void RegisterTaskFuncs(ScriptHost& host);

// The texts of one task row as the script sees them (TaskGetInfo); false
// for a separator row or an index outside the list.
struct TaskInfo {
    std::string title, desc, publisher, place, prize, finishcount;
    int countPerRound = 0;
    int id = 0;  // the task's id: the window hands it to TaskActive
    bool hasHints = false;  // list 1 only
    int nhint = 0;
    std::vector<std::string> hints;
};
bool GetTaskInfo(int list, int index, TaskInfo& out);
// TaskGetNumber: list 1 counts the separators and the recommended tasks.
int GetTaskNumber(int list);
