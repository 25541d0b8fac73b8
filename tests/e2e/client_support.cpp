#include "tests/e2e/client_support.h"

#include <cstdlib>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace yxtest {

namespace {
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
}  // namespace

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

ClientRun::ClientRun() {
    fs::copy(GameDir(), dir_.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(dir_ / "client.log");
}

ClientRun::~ClientRun() {
    if (Running()) Shell("kill -KILL $(cat '" + (dir_ / "pid").string() + "') 2>/dev/null");
}

void ClientRun::Start(const std::string& args, const std::string& env) {
    // Whole-process leak checks stop at the window system's and GL driver's
    // own allocations, made in libraries SDL unloads before the report; leaks
    // of our code are caught by the unit suites.
    std::ostringstream cmd;
    cmd << "cd '" << dir_.str() << "' && (ASAN_OPTIONS=detect_leaks=0 " << env << " ./yxwq " << args
        << " >stdout.txt 2>stderr.txt & echo $! >pid; wait $!; echo $? >rc.tmp; mv rc.tmp rc) >/dev/null 2>&1 &";
    Shell(cmd.str());
    for (int i = 0; i < 100 && !fs::exists(dir_ / "pid"); ++i) Pause();
    started_ = true;
}

bool ClientRun::Running() const { return started_ && !fs::exists(dir_ / "rc"); }

int ClientRun::ReadExitCode() const { return std::atoi(ReadFile(dir_ / "rc").c_str()); }

bool ClientRun::WaitForLog(const std::string& text, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (LogHasInOrder({text})) return true;
        if (!Running()) return LogHasInOrder({text});
        Pause();
    }
    return false;
}

int ClientRun::Wait(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Running() && std::chrono::steady_clock::now() < until) Pause();
    if (!Running()) return ReadExitCode();
    Shell("kill -KILL $(cat '" + (dir_ / "pid").string() + "') 2>/dev/null");
    while (Running()) Pause();
    return -1000;
}

int ClientRun::Close(double seconds) {
    // The first request opens the quit question; the second one ends the client.
    if (Running()) {
        const std::string pid = "$(cat '" + (dir_ / "pid").string() + "')";
        Shell("kill -TERM " + pid + " 2>/dev/null; sleep 1; kill -TERM " + pid + " 2>/dev/null");
    }
    return Wait(seconds);
}

std::vector<std::string> ClientRun::LogTexts() const {
    std::vector<std::string> out;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) {
        size_t close = line.find(']');
        if (!line.empty() && line[0] == '[' && close != std::string::npos) out.push_back(line.substr(close + 1));
    }
    return out;
}

bool ClientRun::LogHasInOrder(const std::vector<std::string>& prefixes) const {
    auto texts = LogTexts();
    size_t at = 0;
    for (const std::string& p : prefixes) {
        while (at < texts.size() && texts[at].compare(0, p.size(), p) != 0) ++at;
        if (at == texts.size()) return false;
        ++at;
    }
    return true;
}

}  // namespace yxtest
