#pragma once
// Threads of this process and their nice values as /proc shows them: for the
// cases that check that a worker lowered its own priority.
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace gfxtest {

inline std::set<int> ThreadsOfProcess() {
    std::set<int> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) out.insert(std::stoi(e.path().filename().string()));
    return out;
}

// A thread's nice value, field 19 of its stat line (the name in brackets
// may hold blanks: the fields are counted after it).
inline int NiceOf(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 1000;
    std::istringstream fields(line.substr(close + 2));
    std::string f;
    for (int i = 3; i <= 19 && fields >> f; ++i)
        if (i == 19) return std::stoi(f);
    return 1000;
}

// The one thread `make` starts has lowered itself one step below the
// calling thread (the case waits for that, within a generous bound, and
// reports what it last saw); the caller keeps its own priority.
inline void ExpectNewThreadOneStepBelow(const std::function<void()>& make, const char* what) {
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    const std::set<int> before = ThreadsOfProcess();
    make();
    std::set<int> made;
    for (int tid : ThreadsOfProcess())
        if (!before.count(tid)) made.insert(tid);
    ASSERT_EQ(made.size(), 1u) << what << ": one worker";
    const int worker = *made.begin();
    const uint32_t start = platform::NowMs();
    int nice = NiceOf(worker);
    while (nice != own + 1 && platform::NowMs() - start < 30000) {
        std::this_thread::yield();
        nice = NiceOf(worker);
    }
    EXPECT_EQ(nice, own + 1) << what;
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), own) << what << ": the maker keeps its own";
}

}  // namespace gfxtest
