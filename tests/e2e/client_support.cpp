#include "tests/e2e/client_support.h"

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace yxtest {

ClientRun::ClientRun() {
    fs::copy(GameDir(), dir_.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(dir_ / "client.log");
}

int ClientRun::Run(double seconds, const std::string& args, const std::string& env) {
    std::ostringstream cmd;
    // Whole-process leak checks stop at the window system's and GL driver's
    // own allocations, made in libraries SDL unloads before the report; leaks
    // of our code are caught by the unit suites.
    cmd << "cd '" << dir_.str() << "' && ASAN_OPTIONS=detect_leaks=0 " << env << " timeout --preserve-status -s TERM -k 30 " << seconds
        << " ./yxwq " << args << " >stdout.txt 2>stderr.txt";
    int status = std::system(cmd.str().c_str());
    return (status >> 8) & 0xFF;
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
