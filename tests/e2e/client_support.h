#pragma once
// Runs the real client on a private copy of the game folder and reads what a
// player (and the log) would see.
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace yxtest {

class ClientRun {
public:
    // Copies the built game folder into a fresh temporary folder.
    ClientRun();
    const std::filesystem::path& folder() const { return dir_.path(); }
    // Starts yxwq there, lets it run for `seconds`, then sends SIGTERM (as a
    // window close) and returns the process exit code (-1 shows as 255).
    int Run(double seconds, const std::string& args = "", const std::string& env = "");
    std::string Log() const { return ReadFile(dir_ / "client.log"); }
    // The text of each log line, without its time stamp.
    std::vector<std::string> LogTexts() const;
    // True when the texts appear in the log in this order (each as a line prefix).
    bool LogHasInOrder(const std::vector<std::string>& prefixes) const;

private:
    TempDir dir_;
};

}  // namespace yxtest
