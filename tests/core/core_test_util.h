#pragma once
// Helpers of the core suites: running our tools, working in a temporary
// folder, reading the client log.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "core/text_util.h"
#include "tests/support/test_support.h"

namespace coretest {

// build/tools, found from this test program (build/tests/core/).
inline std::filesystem::path ToolsDir() {
    char dir[1024];
    if (GetModuleDir(dir, sizeof dir)) {
        std::filesystem::path p = std::filesystem::path(dir) / "../../tools";
        if (std::filesystem::is_directory(p)) return p;
    }
    return yxtest::BuildDir() / "tools";
}

// Runs a tool from build/tools with the arguments (each quoted); its exit code.
inline int RunTool(const std::string& tool, const std::string& args, const std::string& outFile = "") {
    std::string cmd = "\"" + (ToolsDir() / tool).string() + "\" " + args;
    cmd += outFile.empty() ? " >/dev/null 2>&1" : " >\"" + outFile + "\" 2>/dev/null";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::string Q(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

// Makes the folder the working folder for the object's lifetime, with the
// client log written into it.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
        ClientLog::Open((p / "client.log").string());
        ClientLog::ResetErrorTexts();
    }
    ~InFolder() {
        ClientLog::Close();
        std::filesystem::current_path(old_);
    }
    std::string Log() const { return yxtest::ReadFile("client.log"); }

private:
    std::filesystem::path old_;
};

}  // namespace coretest
