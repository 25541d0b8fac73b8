/*
 * Asks for an existing file through the zenity program and returns its path. ChooseOpenFile first
 * looks for an answer in the environment, then gives up on headless runs, and only then starts the
 * dialog through RunAndRead. Answers from the environment and from the dialog both pass through
 * Accept, so the same existence check holds for both.
 */
#include "platform/file_chooser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/diagnostics.h"
#include "platform/fs.h"
#include "platform/gbk.h"
#include "platform/msgbox.h"

extern char** environ;

namespace platform {

namespace {

// Runs the program found on PATH and collects what it writes on its output;
// the exit code, or -1 when it cannot be started.
int RunAndRead(const std::vector<std::string>& args, std::string* out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its copy of the write end, or read would never report the end of the
    // output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
    // The output is drained before waiting for the child: a child blocked on a full pipe would
    // never exit. An interrupted read is retried.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            out->append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by a signal also gives -1, as it has no exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An empty answer means cancel and is not logged; *path is written only on success.
bool Accept(const std::string& chosen, std::string* path) {
    if (chosen.empty()) return false;
    if (!IsRegularFile(chosen)) {
        ReportError("file dialog: %s is not an existing file", chosen.c_str());
        return false;
    }
    *path = chosen;
    return true;
}

}  // namespace

bool ChooseOpenFile(const char* titleGbk, const std::vector<FileFilter>& filters, std::string* path) {
    if (!path) return false;
    // Checked before IsHeadless, so that a headless run can still be given an answer.
    if (const char* answer = std::getenv(kOpenFileAnswerVariable)) return Accept(answer, path);
    if (IsHeadless()) return false;
    std::vector<std::string> args = {"zenity", "--file-selection",
                                     "--title=" + GbkToUtf8(titleGbk ? titleGbk : "")};
    // zenity takes a filter as "name | patterns", for instance "Replays (*.wqp) | *.wqp".
    for (const FileFilter& f : filters) args.push_back("--file-filter=" + GbkToUtf8(f.nameGbk) + " | " + f.pattern);
    std::string chosen;
    const int rc = RunAndRead(args, &chosen);
    if (rc < 0) {
        ReportError("file dialog: zenity cannot be started");
        return false;
    }
    if (rc != 0) return false;  // cancelled
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    return Accept(chosen, path);
}

}  // namespace platform
