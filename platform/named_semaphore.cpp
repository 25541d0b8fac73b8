/*
 * Wraps a POSIX named semaphore and adds the maximum count that POSIX lacks. The count lives in
 * the system and is shared, but the maximum is kept in each object, so all users of a name have to
 * pass the same one. Open comes first; without it the waits and Release return false.
 */
#include "platform/named_semaphore.h"

#include <fcntl.h>
#include <semaphore.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "platform/shared_memory.h"

namespace platform {

namespace {
sem_t* Sem(void* p) { return static_cast<sem_t*>(p); }
}  // namespace

NamedSemaphore::~NamedSemaphore() { Close(); }

bool NamedSemaphore::Open(const std::string& name, unsigned initialCount, unsigned maximum) {
    Close();
    error_.clear();
    if (name.empty() || maximum == 0 || initialCount > maximum) {
        error_ = "bad semaphore name or counts";
        return false;
    }
    std::string posix = SharedMemory::PosixName(name);
    // initialCount matters only when this call creates the semaphore; an existing one keeps its
    // count.
    sem_t* s = sem_open(posix.c_str(), O_CREAT, 0600, initialCount);
    if (s == SEM_FAILED) {
        error_ = "sem_open " + posix + ": " + std::strerror(errno);
        return false;
    }
    sem_ = s;
    maximum_ = maximum;
    return true;
}

void NamedSemaphore::Close() {
    if (sem_) {
        sem_close(Sem(sem_));
        sem_ = nullptr;
    }
}

bool NamedSemaphore::Wait() {
    if (!sem_) return false;
    while (sem_wait(Sem(sem_)) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool NamedSemaphore::Wait(uint32_t timeoutMs) {
    if (!sem_) return false;
    if (timeoutMs == 0) {
        while (sem_trywait(Sem(sem_)) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += time_t(timeoutMs / 1000);
    // For 2500 ms at 0.7 s past the second: 2 s and 500000000 ns are added, and the resulting
    // 1200000000 ns carry over to 3 s and 200000000 ns.
    until.tv_nsec += long(timeoutMs % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    // The deadline is absolute, so a retry after a signal does not lengthen the wait.
    while (sem_timedwait(Sem(sem_), &until) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool NamedSemaphore::Release() {
    if (!sem_) return false;
    int value = 0;
    // Two releasers can race past this check; the count then exceeds the
    // maximum by one, which only lets one extra waiter through.
    if (sem_getvalue(Sem(sem_), &value) == 0 && value >= int(maximum_)) return false;
    return sem_post(Sem(sem_)) == 0;
}

int NamedSemaphore::Value() const {
    if (!sem_) return -1;
    int value = 0;
    if (sem_getvalue(Sem(sem_), &value) != 0) return -1;
    return value;
}

bool NamedSemaphore::Remove(const std::string& name) {
    // Only the name goes; objects already open keep working.
    return sem_unlink(SharedMemory::PosixName(name).c_str()) == 0;
}

}  // namespace platform
