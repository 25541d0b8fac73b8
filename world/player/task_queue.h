#pragma once
// The queue of tasks a character works through frame by frame (walk, attack,
// talk, pick up, capture). A new task replaces the queue; a rule per task type
// says whether a running task of that type stays in front of the new one.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "world/state_timer.h"

enum TaskType : int32_t {
    kTaskWalk = 12,
    kTaskAttack = 13,
    kTaskTalk = 14,
    kTaskPick = 15,
    kTaskCapture = 16,
};

class TaskQueue {
public:
    struct Rule {
        int32_t type = 0;
        bool keep = false;
    };

    void AddRule(int32_t type, bool keep) { rules_.push_back({type, keep}); }
    // The rule of a type; an unregistered type takes the first rule, and a
    // queue without rules keeps nothing.
    Rule FindRule(int32_t type) const;

    // Clears the queue (keeping the front task when its rule says so), then
    // appends the new task.
    void Push(int32_t type, int32_t p0, int32_t p1, int32_t p2, int32_t p3);
    // Puts a task before the current front without removing anything.
    void PushFront(int32_t type, int32_t p0, int32_t p1, int32_t p2, int32_t p3);
    QueuedTask* Front() { return tasks_.empty() ? nullptr : &tasks_.front(); }
    const QueuedTask* Front() const { return tasks_.empty() ? nullptr : &tasks_.front(); }
    const QueuedTask& At(int index) const { return tasks_[static_cast<size_t>(index)]; }
    void PopFront();
    void Clear() { tasks_.clear(); }
    bool IsEmpty() const { return tasks_.empty(); }
    int Size() const { return static_cast<int>(tasks_.size()); }
    // Drops every task behind the front one.
    void KeepFrontOnly();

private:
    static QueuedTask Make(int32_t type, int32_t p0, int32_t p1, int32_t p2, int32_t p3);

    std::deque<QueuedTask> tasks_;
    std::vector<Rule> rules_;
};
