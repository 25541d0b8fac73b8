#pragma once
// A thread that is made held and runs its routine once it is resumed, in
// place of a thread created suspended. The routine cannot be frozen once it
// runs (no thread can be stopped safely from outside); Suspend only holds a
// thread that has not started it yet. Close waits for the routine to end:
// workers are joined, never killed.
//
// Threads: the owner calls Start, Resume, Suspend and Close from one thread;
// the routine runs on the worker.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

class WorkerThread {
public:
    using Routine = uint32_t (*)(void* parameter);

    WorkerThread() = default;
    ~WorkerThread() { Close(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Makes the thread, held before its routine. False when a thread is
    // already there or none can be made.
    bool Start(Routine routine, void* parameter);
    // Lets a held thread run its routine; true when it was held.
    bool Resume();
    // Holds the thread again when its routine has not started; false once it runs.
    bool Suspend();
    // Releases a held thread without running the routine, or waits for the
    // running routine to end. Afterwards Start may be called again.
    void Close();

    // The routine's result once it has returned.
    bool Finished(uint32_t* result) const;

private:
    enum class State { kHeld, kRunning, kCancelled };

    void Body(Routine routine, void* parameter);

    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    State state_ = State::kHeld;
    bool started_ = false;  // the routine has begun
    bool done_ = false;
    uint32_t result_ = 0;
};

}  // namespace platform
