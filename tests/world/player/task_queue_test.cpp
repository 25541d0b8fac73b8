/*
 * Checks which tasks of a TaskQueue survive a new order. Push drops what lies behind the front,
 * drops the front too unless its kind has a keep rule, and then appends the new task; PushFront
 * inserts ahead and drops nothing. Tasks measure their ages on the platform clock, so the fixture
 * installs a manual one before anything is pushed.
 */
#include "world/player/task_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

namespace {

class TaskQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock);
        clock.AdvanceMs(5000);
        // The main player's rules, in its order.
        q.AddRule(kTaskWalk, false);
        q.AddRule(kTaskAttack, true);
        q.AddRule(kTaskTalk, false);
        q.AddRule(kTaskPick, false);
        q.AddRule(kTaskCapture, true);
    }
    // The clock is a fixture member, so the global pointer to it must be cleared before it is
    // destroyed.
    void TearDown() override { platform::SetClock(nullptr); }
    static std::vector<int> Types(const TaskQueue& queue) {
        std::vector<int> out;
        for (int i = 0; i < queue.Size(); ++i) out.push_back(queue.At(i).kind());
        return out;
    }

    platform::ManualClock clock;
    TaskQueue q;
};

TEST_F(TaskQueueTest, KeepRulesDecideWhatStaysInFront) {
    struct Case {
        int front;
        int pushed;
        std::vector<int> after;
    };
    const Case cases[] = {
        {kTaskAttack, kTaskWalk, {kTaskAttack, kTaskWalk}},   // attack keeps its place
        {kTaskWalk, kTaskWalk, {kTaskWalk}},                  // a walk is replaced
        {kTaskAttack, kTaskAttack, {kTaskAttack, kTaskAttack}},
        {kTaskTalk, kTaskPick, {kTaskPick}},
        {kTaskCapture, kTaskTalk, {kTaskCapture, kTaskTalk}},
        {99, kTaskTalk, {kTaskTalk}},  // unregistered: the first rule (walk, no keep)
    };
    for (const Case& c : cases) {
        q.Clear();
        q.Push(c.front, 1, 2, 3, 4);
        q.Push(kTaskPick, 0, 0, 0, 0);  // something behind the front is always dropped
        // Brings the case's kind to the front whatever the pushes before it dropped. Talk now
        // gives talk, pick; attack gives attack, attack, pick, which the last Push cuts to one
        // attack plus the new task.
        q.PushFront(c.front, 1, 2, 3, 4);
        q.Push(c.pushed, 5, 6, 7, 8);
        EXPECT_EQ(Types(q), c.after) << "front " << c.front << " pushed " << c.pushed;
        // The argument 5 proves that the last task is the new one, which the kinds alone cannot
        // show when a walk replaces a walk.
        EXPECT_EQ(q.At(q.Size() - 1).GetArg(0), 5);
    }
}

TEST_F(TaskQueueTest, AKeptTaskKeepsItsStepAndTicks) {
    q.Push(kTaskAttack, -1, 77, 0, 0);
    q.Front()->NextStep();
    q.Front()->NextStep();
    clock.AdvanceMs(300);
    q.Push(kTaskWalk, 10, 20, 0, 0);
    ASSERT_EQ(q.Size(), 2);
    // Keeping the front does not restart it: the 300 ms still count from its second NextStep.
    EXPECT_EQ(q.Front()->step(), 2);
    EXPECT_EQ(q.Front()->SinceStep(), 300u);
    EXPECT_EQ(q.Front()->GetArg(1), 77);
    EXPECT_EQ(q.At(1).step(), 0);
    EXPECT_EQ(q.At(1).SinceStart(), 0u);
}

TEST_F(TaskQueueTest, AQueueWithoutRulesKeepsNothing) {
    TaskQueue pet;
    // With no rule registered, the lookup still answers with a rule, and that rule does not keep.
    EXPECT_FALSE(pet.FindRule(kTaskAttack).keep);
    pet.Push(kTaskAttack, 0, 0, 0, 0);
    pet.Push(kTaskWalk, 0, 0, 0, 0);
    EXPECT_EQ(Types(pet), std::vector<int>{kTaskWalk});
}

TEST_F(TaskQueueTest, FrontOperations) {
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.Front(), nullptr);
    q.PopFront();  // nothing to pop is harmless
    q.Push(kTaskAttack, 0, 0, 0, 0);
    q.Push(kTaskTalk, 0, 0, 0, 0);
    q.Push(kTaskPick, 0, 0, 0, 0);  // talk dropped, attack kept
    q.PushFront(kTaskWalk, 0, 0, 0, 0);
    EXPECT_EQ(Types(q), (std::vector<int>{kTaskWalk, kTaskAttack, kTaskPick}));
    q.KeepFrontOnly();
    EXPECT_EQ(Types(q), std::vector<int>{kTaskWalk});
    q.PopFront();
    EXPECT_TRUE(q.IsEmpty());
}

}  // namespace
