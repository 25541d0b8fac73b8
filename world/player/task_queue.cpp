/*
 * Runs a character's tasks from the front of a deque; pushing a new task drops the waiting ones,
 * sparing at most the front.
 */
#include "world/player/task_queue.h"

TaskQueue::Rule TaskQueue::FindRule(int32_t type) const {
    for (const Rule& r : rules_)
        if (r.type == type) return r;
    // The pet's queue registers no rules: it keeps nothing, rather than
    // reading a rule that is not there.
    return rules_.empty() ? Rule{} : rules_.front();
}

QueuedTask TaskQueue::Make(int32_t type, int32_t p0, int32_t p1, int32_t p2, int32_t p3) {
    QueuedTask t;
    t.Start(type);
    t.SetArg(0, p0);
    t.SetArg(1, p1);
    t.SetArg(2, p2);
    t.SetArg(3, p3);
    return t;
}

void TaskQueue::Push(int32_t type, int32_t p0, int32_t p1, int32_t p2, int32_t p3) {
    if (!tasks_.empty()) {
        // A copy, because clear() would leave a reference to the front dangling. If walk is a keep
        // type, pushing attack onto walk, talk leaves walk, attack.
        const QueuedTask front = tasks_.front();
        tasks_.clear();
        if (FindRule(front.kind()).keep) tasks_.push_back(front);
    }
    tasks_.push_back(Make(type, p0, p1, p2, p3));
}

void TaskQueue::PushFront(int32_t type, int32_t p0, int32_t p1, int32_t p2, int32_t p3) {
    tasks_.push_front(Make(type, p0, p1, p2, p3));
}

void TaskQueue::PopFront() {
    if (!tasks_.empty()) tasks_.pop_front();
}

void TaskQueue::KeepFrontOnly() {
    // The size test matters: resize(1) on an empty queue would add a default task.
    if (tasks_.size() > 1) tasks_.resize(1);
}
