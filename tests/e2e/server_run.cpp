/*
 * Launches the test server through the shell in the game folder and talks to it over a local TCP
 * control socket. Start must succeed first, since it learns the control port that Control connects
 * to. Each Control call opens and closes its own connection, and List splits such a reply into
 * lines.
 */
#include "tests/e2e/server_run.h"

#include <sstream>
#include <thread>

#include "net/proto/socket_url.h"
#include "tests/e2e/client_support.h"

namespace fs = std::filesystem;

namespace yxtest {

ServerRun::~ServerRun() {
    // The guard matters: kill with pid 0 would signal the caller's own process group.
    if (pid_ > 0) Shell("kill -TERM " + std::to_string(pid_) + " 2>/dev/null");
}

bool ServerRun::Start(const std::string& args) {
    const fs::path ready = folder_ / "ready.txt";
    // A ready file left from an earlier run would end the wait below at once and yield its old
    // port.
    fs::remove(ready);
    // The server runs in the background so the shell can return, and $! records its pid for the
    // destructor.
    Shell("cd '" + folder_.string() + "' && (./testserver --ports 0 --ready ready.txt --write-client . " + args +
          " >testserver.txt 2>&1 & echo $! >testserver.pid)");
    // Waits at most 200 × 50 ms, about 10 seconds.
    for (int i = 0; i < 200 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pid_ = std::atoi(ReadFile(folder_ / "testserver.pid").c_str());
    std::istringstream in(fs::exists(ready) ? ReadFile(ready) : std::string());
    for (std::string word; in >> word;)
        if (word.rfind("control=", 0) == 0) control_ = std::atoi(word.c_str() + 8);
    return control_ > 0;
}

std::string ServerRun::Control(const std::string& command, bool multiLine, int waitMs) {
    const std::string url = "tcp://127.0.0.1:" + std::to_string(control_);
    platform::SocketHandle s = ConnectUrl(url.c_str(), 5000);
    if (s < 0) return "no control socket";
    const std::string line = command + "\n";
    ::SendAll(s, line.data(), line.size(), 5000);
    std::string reply;
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < until) {
        // Short receives let the loop recheck its deadline; a result of 0 adds nothing and waits
        // on.
        const int n = ::RecvOnce(s, buf, sizeof buf, 100);
        if (n < 0) break;
        reply.append(buf, static_cast<size_t>(n));
        if (multiLine ? reply.size() >= 2 && reply.compare(reply.size() - 2, 2, ".\n") == 0
                      : !reply.empty() && reply.back() == '\n')
            break;
    }
    OsCloseSocket(s);
    return reply;
}

// A failed connection comes back as the single line "no control socket".
std::vector<std::string> ServerRun::List(const std::string& command) {
    std::istringstream in(Control(command, true));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        if (l != ".") lines.push_back(l);
    return lines;
}

}  // namespace yxtest
