#pragma once
// The desktop's file-open dialog (zenity). Texts are GBK; the path comes back
// as the file system names it.
//
// Threads: main-thread only; the dialog is modal and the call waits for it.
#include <string>
#include <vector>

namespace platform {

struct FileFilter {
    std::string nameGbk;  // "Replays (*.wqp)"
    std::string pattern;  // "*.wqp"; blanks separate several
};

// The environment variable that answers the dialog without showing it, for
// headless runs and tests: its value is the chosen path, empty for cancel.
inline constexpr const char* kOpenFileAnswerVariable = "YX_OPEN_FILE";

// Shows the dialog with the filters (the first chosen) and returns the file
// picked, which must exist. False when cancelled, when the answer names no
// existing file, or when there is no dialog program (logged). Headless runs
// without the answer variable cancel at once.
bool ChooseOpenFile(const char* titleGbk, const std::vector<FileFilter>& filters, std::string* path);

}  // namespace platform
