#include "platform/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool LowerThreadPriority() {
    // On Linux a thread's nice value is its own: PRIO_PROCESS with the
    // thread id reaches this thread alone.
    const id_t tid = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return false;
    // 19 is the lowest priority there is; a thread already there stays.
    if (current >= 19) return true;
    return setpriority(PRIO_PROCESS, tid, current + 1) == 0;
}

}  // namespace platform
