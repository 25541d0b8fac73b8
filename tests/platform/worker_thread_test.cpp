// The held worker thread, running programs to their end, and the names the
// system gives processes and error numbers.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/process.h"
#include "platform/worker_thread.h"

namespace {

std::atomic<int> g_runs{0};

uint32_t CountRun(void* parameter) {
    ++g_runs;
    return uint32_t(reinterpret_cast<uintptr_t>(parameter));
}

// Started held; runs once resumed; Suspend holds it again only before its
// routine; Close of a held thread never runs the routine.
TEST(WorkerThread, HeldUntilResumed) {
    struct Case { bool suspendFirst; bool resume; int runs; };
    const Case cases[] = {{false, true, 1}, {true, true, 1}, {false, false, 0}};
    for (const Case& c : cases) {
        g_runs = 0;
        platform::WorkerThread worker;
        ASSERT_TRUE(worker.Start(CountRun, reinterpret_cast<void*>(uintptr_t(42))));
        EXPECT_FALSE(worker.Start(CountRun, nullptr)) << "one thread at a time";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(g_runs.load(), 0) << "held before its routine";
        if (c.suspendFirst) {
            EXPECT_TRUE(worker.Suspend());
        }
        if (c.resume) {
            EXPECT_TRUE(worker.Resume());
        }
        worker.Close();
        EXPECT_EQ(g_runs.load(), c.runs);
        uint32_t result = 0;
        EXPECT_EQ(worker.Finished(&result), c.runs == 1);
        if (c.runs) {
            EXPECT_EQ(result, 42u);
        }
        EXPECT_FALSE(worker.Suspend()) << "closed";
    }
    platform::WorkerThread worker;
    EXPECT_FALSE(worker.Start(nullptr, nullptr));
    EXPECT_FALSE(worker.Resume());
    worker.Close();  // nothing started: nothing to do
}

TEST(Process, RunProgramAndWaitGivesTheExitCode) {
    EXPECT_EQ(platform::RunProgramAndWait({"sh", "-c", "exit 0"}), 0);
    EXPECT_EQ(platform::RunProgramAndWait({"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(platform::RunProgramAndWait({"sh", "-c", "kill -9 $$"}), -1);
    EXPECT_EQ(platform::RunProgramAndWait({"no-such-program-anywhere"}), -1);
    EXPECT_EQ(platform::RunProgramAndWait({}), -1);
}

TEST(Process, NamesOfProcessesAndErrors) {
    EXPECT_EQ(platform::ProcessFileName(platform::ProcessId()), platform::ProgramFileName());
    EXPECT_EQ(platform::ProcessFileName(0), "");
    EXPECT_EQ(platform::ProcessFileName(-5), "");
    EXPECT_EQ(platform::SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(platform::SystemErrorText(123456), "");
}

}  // namespace
