#pragma once
// Our test server as the whole-client tests run it: the game folder's own
// testserver program on free ports of 127.0.0.1, which writes the folder's
// svaddr.txt and update.cfg, and its control socket.
#include <filesystem>
#include <string>
#include <vector>

namespace yxtest {

class ServerRun {
public:
    explicit ServerRun(const std::filesystem::path& folder) : folder_(folder) {}
    ~ServerRun();
    ServerRun(const ServerRun&) = delete;
    ServerRun& operator=(const ServerRun&) = delete;
    // Starts it (extra program arguments may follow); false when its ready
    // file did not name a control port.
    bool Start(const std::string& args = "");
    // One control command; the reply up to its end (a line "." for lists).
    std::string Control(const std::string& command, bool multiLine, int waitMs = 10000);
    // A list command's lines without the closing ".".
    std::vector<std::string> List(const std::string& command);
    // Each client message the server received, as its cs.log line.
    std::vector<std::string> Echo() { return List("echo"); }

private:
    std::filesystem::path folder_;
    int pid_ = 0;
    int control_ = 0;
};

}  // namespace yxtest
