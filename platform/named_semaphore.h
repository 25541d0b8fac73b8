#pragma once
// A counting semaphore shared by name between processes (POSIX named
// semaphores), standing in for a Windows named semaphore.
//
// Threads: any thread (the system object is itself shared).
#include <cstdint>
#include <string>

namespace platform {

class NamedSemaphore {
public:
    NamedSemaphore() = default;
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;

    // Opens the semaphore, creating it with initialCount when missing.
    // maximum caps Release as a Windows semaphore's maximum count does.
    bool Open(const std::string& name, unsigned initialCount, unsigned maximum);
    void Close();
    bool IsOpen() const { return sem_ != nullptr; }
    const std::string& Error() const { return error_; }

    // Takes one count: waits without limit, or up to timeoutMs (0: only tries).
    bool Wait();
    bool Wait(uint32_t timeoutMs);
    // Gives one count back; false when that would pass the maximum.
    bool Release();
    int Value() const;  // -1 when not open

    static bool Remove(const std::string& name);

private:
    void* sem_ = nullptr;  // sem_t*
    unsigned maximum_ = 1;
    std::string error_;
};

}  // namespace platform
