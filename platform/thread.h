#pragma once
// Every thread of the client starts here. The new thread first takes the
// alternate stack the crash handler runs on, so a stack overflow in a worker
// is reported as one on the main thread is; the stack is given back when the
// routine returns. The arguments are those of std::thread and std::jthread
// (StartJThread hands a std::stop_token first when the routine takes one).
//
// Threads: any thread.
#include <functional>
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

}  // namespace platform
