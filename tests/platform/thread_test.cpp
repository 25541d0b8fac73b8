// Threads started through the one platform call carry the crash handler's
// stack, and no client code starts a thread any other way.
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

bool HasAltStack() {
    stack_t ss{};
    return sigaltstack(nullptr, &ss) == 0 && !(ss.ss_flags & SS_DISABLE) && ss.ss_size > 0;
}

int OwnNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// Each call lowers the calling thread alone one step, down to the lowest
// priority, where it stays; the thread that made it keeps its own.
TEST(LowerThreadPriority, EachCallIsOneStepOfTheCallingThreadOnly) {
    const int maker = OwnNice();
    int first = 0, second = 0, startedAt = 0;
    bool ok1 = false, ok2 = false;
    platform::StartThread([&] {
        startedAt = OwnNice();
        ok1 = platform::LowerThreadPriority();
        first = OwnNice();
        ok2 = platform::LowerThreadPriority();
        second = OwnNice();
    }).join();
    EXPECT_EQ(startedAt, maker);
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
    EXPECT_EQ(first, std::min(maker + 1, 19));
    EXPECT_EQ(second, std::min(maker + 2, 19));
    EXPECT_EQ(OwnNice(), maker);
    int bottom = 0;
    bool okBottom = false;
    platform::StartThread([&] {
        for (int i = 0; i < 45; ++i) okBottom = platform::LowerThreadPriority();
        bottom = OwnNice();
    }).join();
    EXPECT_TRUE(okBottom);
    EXPECT_EQ(bottom, 19);
}

TEST(StartThread, EveryKindOfRoutineRunsOnACrashStack) {
    bool plain = false, withArgs = false, stopped = false, noToken = false;
    int sum = 0;
    platform::StartThread([&] { plain = HasAltStack(); }).join();
    platform::StartThread([&](int a, int b) { withArgs = HasAltStack(), sum = a + b; }, 2, 3).join();
    platform::StartJThread([&](std::stop_token st) { stopped = HasAltStack() && !st.stop_requested(); }).join();
    platform::StartJThread([&](int a) { noToken = HasAltStack() && a == 7; }, 7).join();
    EXPECT_TRUE(plain);
    EXPECT_TRUE(withArgs);
    EXPECT_EQ(sum, 5);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(noToken);
    // A member routine with its object, as the held worker starts its body.
    struct Body {
        bool seen = false;
        void Run(int v) { seen = HasAltStack() && v == 1; }
    } body;
    platform::StartThread(&Body::Run, &body, 1).join();
    EXPECT_TRUE(body.seen);
}

std::string ReadSource(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every thread of the client starts through platform::StartThread or
// StartJThread; a std::thread made directly would overflow its stack unreported.
TEST(StartThread, SourcesStartNoThreadAnyOtherWay) {
    const std::filesystem::path root = yxtest::SourceDir();
    const char* const folders[] = {"app", "core", "display", "features", "gameapi", "gfx",
                                   "net", "platform", "ui", "voice", "world"};
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* folder : folders) {
        if (!std::filesystem::is_directory(root / folder)) continue;  // a layer still to come
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
            const std::string rel = std::filesystem::relative(e.path(), root).string();
            if (rel == "platform/thread.h") continue;
            files.emplace_back(rel, ReadSource(e.path()));
        }
    }
    ASSERT_GT(files.size(), 100u);
    // Containers of threads: what goes into them must come from the call too.
    const std::regex vectorDecl(R"(std::vector<std::j?thread>\s+(\w+))");
    std::set<std::string> vectors;
    for (const auto& [name, text] : files)
        for (std::sregex_iterator it(text.begin(), text.end(), vectorDecl), end; it != end; ++it)
            vectors.insert((*it)[1]);
    std::string alternatives = R"(std::j?thread(\s+\w+)?\s*[({]|pthread_create|std::async\b|SDL_CreateThread)";
    for (const std::string& v : vectors) alternatives += "|\\b" + v + R"(\.(emplace_back|push_back)\((?!platform::Start))";
    const std::regex direct(alternatives);
    int checked = 0;
    for (const auto& [name, text] : files) {
        std::smatch m;
        EXPECT_FALSE(std::regex_search(text, m, direct)) << name << ": " << m.str();
        checked += text.find("platform::Start") != std::string::npos || text.find("StartThread(") != std::string::npos;
    }
    EXPECT_GE(checked, 8);  // the workers of log-in, pictures, maps, memory and pingers
}

}  // namespace
