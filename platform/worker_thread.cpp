/*
 * Runs one routine on its own thread, held at a gate until Resume opens it, and keeps the result
 * for Finished to poll. Close cancels a routine still held and otherwise waits for it to end.
 * lock_ guards the shared state but is free while the routine runs.
 */
#include "platform/worker_thread.h"

#include <system_error>

#include "platform/thread.h"

namespace platform {

// A finished thread stays joinable, so a new Start needs Close first.
bool WorkerThread::Start(Routine routine, void* parameter) {
    if (!routine || thread_.joinable()) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        state_ = State::kHeld;
        started_ = false;
        done_ = false;
        result_ = 0;
    }
    try {
        thread_ = StartThread(&WorkerThread::Body, this, routine, parameter);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkerThread::Body(Routine routine, void* parameter) {
    {
        std::unique_lock<std::mutex> guard(lock_);
        // The predicate also covers a Resume that came before this wait began.
        wake_.wait(guard, [this] { return state_ != State::kHeld; });
        if (state_ == State::kCancelled) return;
        started_ = true;
    }
    const uint32_t result = routine(parameter);
    std::lock_guard<std::mutex> guard(lock_);
    result_ = result;
    done_ = true;
}

bool WorkerThread::Resume() {
    if (!thread_.joinable()) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (state_ != State::kHeld) return false;
        state_ = State::kRunning;
    }
    wake_.notify_all();
    return true;
}

bool WorkerThread::Suspend() {
    if (!thread_.joinable()) return false;
    std::lock_guard<std::mutex> guard(lock_);
    // Can still take back a Resume that the thread has not yet acted on.
    if (started_ || state_ == State::kCancelled) return false;
    state_ = State::kHeld;
    return true;
}

void WorkerThread::Close() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Without this the join would wait forever on a held thread.
        if (state_ == State::kHeld) state_ = State::kCancelled;
    }
    wake_.notify_all();
    thread_.join();
}

bool WorkerThread::Finished(uint32_t* result) const {
    std::lock_guard<std::mutex> guard(lock_);
    if (done_ && result) *result = result_;
    return done_;
}

}  // namespace platform
