#pragma once
// Every thread of the client starts here. The new thread first takes the
// alternate stack the crash handler runs on, so a stack overflow in a worker
// is reported as one on the main thread is; the stack is given back when the
// routine returns. The arguments are those of std::thread and std::jthread
// (StartJThread hands a std::stop_token first when the routine takes one).
//
// Threads: any thread.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/crash_handler.h"

namespace platform {

// The crash stack for the life of a thread's routine.
class CrashStackScope {
public:
    CrashStackScope() { PrepareCrashStack(); }
    ~CrashStackScope() { ReleaseCrashStack(); }
    CrashStackScope(const CrashStackScope&) = delete;
    CrashStackScope& operator=(const CrashStackScope&) = delete;
};

template <class F, class... Args>
std::thread StartThread(F&& f, Args&&... args) {
    return std::thread(
        [fn = std::decay_t<F>(std::forward<F>(f))](std::decay_t<Args>... a) mutable {
            CrashStackScope stack;
            std::invoke(std::move(fn), std::move(a)...);
        },
        std::forward<Args>(args)...);
}

template <class F, class... Args>
std::jthread StartJThread(F&& f, Args&&... args) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_invocable_v<Fn, std::stop_token, std::decay_t<Args>...>) {
        return std::jthread(
            [fn = Fn(std::forward<F>(f))](std::stop_token stop, std::decay_t<Args>... a) mutable {
                CrashStackScope stack;
                std::invoke(std::move(fn), std::move(stop), std::move(a)...);
            },
            std::forward<Args>(args)...);
    } else {
        return std::jthread(
            [fn = Fn(std::forward<F>(f))](std::decay_t<Args>... a) mutable {
                CrashStackScope stack;
                std::invoke(std::move(fn), std::move(a)...);
            },
            std::forward<Args>(args)...);
    }
}

// Lowers the calling thread's scheduling priority one step (its nice value
// one above what it was), as the picture workers do so that their file reads
// and rendering give way to the frame loop. Needs no privilege. False when
// the system refused; the thread then runs on at its priority.
bool LowerThreadPriority();

// For a thread that holds no stop token but must still give way (the main
// thread at start-up, before its pump runs): work runs on a thread of its
// own while the caller looks at stopped() every 100 ms; when it holds, the
// work is asked to stop, then joined. False when it was stopped. What the
// work throws is thrown again on the caller's thread.
inline bool RunUnlessStopped(const std::function<void(std::stop_token)>& work, const std::function<bool()>& stopped) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr failure;
    std::jthread t = StartJThread([&](std::stop_token st) {
        try {
            work(st);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock<std::mutex> lock(m);
    while (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
        if (!stopped()) continue;
        lock.unlock();
        t.request_stop();
        t.join();
        if (failure) std::rethrow_exception(failure);
        return false;
    }
    lock.unlock();
    t.join();
    if (failure) std::rethrow_exception(failure);
    return true;
}

}  // namespace platform
