/*
 * Finds executables from Windows-style names, starts them and follows or ends the children; it
 * also reports on the running process, such as its path and working folder. Each launch takes an
 * argument list whose program name goes through FindProgram for the file to run, then Spawn, while
 * the child still sees its first argument as written. Spawn either hands back the pid, which its
 * receiver must then get reaped, or leaves reaping to a detached thread. No table of children is
 * kept, so a pid is good for ProgramRunning and EndProgram only until one of them reaps it.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/diagnostics.h"
#include "platform/fs.h"
#include "platform/thread.h"

extern char** environ;

namespace platform {

namespace {

// The regular-file test matters because folders usually carry the execute bit too, and access
// alone would accept them.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool EndsWithExe(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".exe";
}

// The executable for a path written for Windows: any case, '\' or '/', and
// "X.exe" standing for "X" when only that exists.
bool FindProgramAt(const std::string& path, std::string* out) {
    std::string resolved;
    if (ResolvePath(path, &resolved) && IsExecutableFile(resolved)) {
        *out = resolved;
        return true;
    }
    // Runs only after the full name failed, so a real "tool.exe" wins over "tool".
    if (EndsWithExe(path)) {
        std::string bare = path.substr(0, path.size() - 4);
        if (ResolvePath(bare, &resolved) && IsExecutableFile(resolved)) {
            *out = resolved;
            return true;
        }
    }
    return false;
}

bool FindProgram(const std::string& name, std::string* out) {
    std::string norm = NormalizeSeparators(name);
    if (norm.empty()) return false;
    // A name with a folder in it is tried at that place alone, with no search.
    if (norm.find('/') != std::string::npos) return FindProgramAt(norm, out);
    if (FindProgramAt(ProgramFolder() + "/" + norm, out)) return true;
    if (FindProgramAt("./" + norm, out)) return true;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t pos = 0;
    // With "/usr/bin:/bin" (13 characters) pos goes 0, 9, 14, and 14 ends the loop; the last entry
    // needs no closing colon.
    while (pos <= dirs.size()) {
        size_t next = dirs.find(':', pos);
        if (next == std::string::npos) next = dirs.size();
        std::string dir = dirs.substr(pos, next - pos);
        pos = next + 1;
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + norm;
        if (IsExecutableFile(candidate)) {
            *out = candidate;
            return true;
        }
        if (EndsWithExe(norm)) {
            // The candidate ends with norm, so cutting four characters turns "/usr/bin/tool.exe"
            // into "/usr/bin/tool".
            candidate.resize(candidate.size() - 4);
            if (IsExecutableFile(candidate)) {
                *out = candidate;
                return true;
            }
        }
    }
    return false;
}

bool Spawn(const std::string& program, const std::vector<std::string>& args, pid_t* child = nullptr) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers borrow the strings in args, which outlive the posix_spawn call; the list must
    // end with a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child gets default signal handling, whatever the game installed.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    // A blocked-signal mask survives exec, so without an empty one a SIGTERM blocked in the
    // calling thread would stay blocked in the child and EndProgram's polite request would go
    // unheard.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // The two signal sets above take effect only when their flags are set.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, and pid means something only when that is 0.
    if (rc != 0) return false;
    if (child) {
        *child = pid;  // the caller waits for it
        return true;
    }
    // Nobody waits for the child: a small thread reaps it so no zombie stays.
    StartThread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

// Each outer pass builds one argument. A pair of quotes standing alone yields an empty argument,
// and an unclosed quote runs to the end of the text.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> out;
    const std::string& s = commandLine;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = s[i];
            if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) break;
            if (c == '\\') {
                size_t slashes = 0;
                while (i < n && s[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                // After an even run the quote is left for the next pass, which toggles quoting;
                // after an odd run it is consumed here. Three backslashes and a quote give one
                // backslash and a literal quote.
                if (i < n && s[i] == '"') {
                    // 2k backslashes + quote: k backslashes, the quote toggles;
                    // 2k+1: k backslashes and a literal quote.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                // Quoting stays on afterwards: "a""b" becomes the single argument a"b.
                if (quoted && i + 1 < n && s[i + 1] == '"') {  // "" inside quotes: one quote
                    arg.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        out.push_back(std::move(arg));
    }
    return out;
}

bool RunProgramArgs(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::string program;
    if (!FindProgram(args[0], &program)) return false;
    return Spawn(program, args);
}

bool RunProgram(const std::string& commandLine) { return RunProgramArgs(SplitCommandLine(commandLine)); }

int RunProgramAndWait(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    std::string program;
    pid_t pid = 0;
    if (!FindProgram(args[0], &program) || !Spawn(program, args, &pid)) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // Exit codes lie between 0 and 255, so -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// No reaping thread is started here, so the system keeps the pid reserved for this child until it
// is waited for.
int StartProgram(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    std::string program;
    pid_t pid = 0;
    if (!FindProgram(args[0], &program) || !Spawn(program, args, &pid)) return -1;
    return static_cast<int>(pid);
}

bool ProgramRunning(int pid) {
    if (pid <= 0) return false;
    int status = 0;
    // WNOHANG gives 0 while the child runs. The call that finds it ended also reaps it and drops
    // its exit status.
    return waitpid(static_cast<pid_t>(pid), &status, WNOHANG) == 0;
}

bool EndProgram(int pid, int graceMs) {
    // To kill, 0 means our own process group and negative numbers mean other groups or nearly
    // every process.
    if (pid <= 0) return false;
    if (kill(static_cast<pid_t>(pid), SIGTERM) != 0 && errno != ESRCH) return false;
    int status = 0;
    // Polls every 10 ms: a graceMs of 25 checks at 0, 10, 20 and 30, then forces the end; 0 checks
    // once.
    for (int waited = 0;; waited += 10) {
        const pid_t r = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (r == static_cast<pid_t>(pid)) return true;
        if (r < 0 && errno != EINTR) return false;
        if (waited >= graceMs) break;
        usleep(10000);
    }
    // The child is still unreaped, so the pid cannot have passed to another process; SIGKILL
    // cannot be caught, so the blocking wait follows.
    kill(static_cast<pid_t>(pid), SIGKILL);
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool OpenUrl(const std::string& url) {
    if (url.empty()) return false;
    // Only web pages: a file: or other address would hand local files or
    // programs to the desktop's opener.
    auto scheme = [&url](const char* s) {
        size_t n = std::strlen(s);
        // An address that is nothing but the scheme is refused too; the prefix passed in must be
        // lower case.
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
        }
        return true;
    };
    if (!scheme("http://") && !scheme("https://")) {
        ReportError("OpenUrl refused %s: only http and https pages are opened", url.c_str());
        return false;
    }
    // Headless runs and tests (as for message boxes) never start a browser.
    const char* headless = std::getenv("YX_HEADLESS");
    const char* video = std::getenv("SDL_VIDEODRIVER");
    // An empty YX_HEADLESS, or one starting with '0', counts as off. Having no X11 or Wayland
    // display also counts as headless, and the caller still gets true.
    if ((headless && *headless && *headless != '0') ||
        (video && (std::strcmp(video, "offscreen") == 0 || std::strcmp(video, "dummy") == 0)) ||
        (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))) {
        ReportError("OpenUrl (headless, not opened): %s", url.c_str());
        return true;
    }
    std::string opener;
    if (!FindProgram("xdg-open", &opener)) return false;
    // The address travels as one argument and no command line is built from it, so '&' or spaces
    // need no quoting.
    return Spawn(opener, {"xdg-open", url});
}

int ProcessId() { return int(getpid()); }

std::string ProgramPath() {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string();
    // readlink writes no terminating zero, so the length has to come from its result.
    return std::string(buf, size_t(n));
}

std::string ProgramFolder() {
    std::string path = ProgramPath();
    size_t slash = path.rfind('/');
    // An unreadable program path lands here as well, so FindProgram still has a folder to join;
    // "/tool" gives "/".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ProgramFileName() {
    std::string path = ProgramPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProcessFileName(int pid) {
    if (pid <= 0) return std::string();
    char buf[PATH_MAX + 1];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = readlink(link.c_str(), buf, PATH_MAX);
    std::string path = n > 0 ? std::string(buf, size_t(n)) : std::string();
    if (path.empty()) {
        // Another user's process: its short name is still readable.
        std::string comm;
        // Linux cuts this name to 15 characters, so a longer program name comes back shortened.
        if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, f)) comm = line;
            std::fclose(f);
        }
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
        return comm;
    }
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SystemErrorText(int code) {
    char buf[256] = {};
    // The GNU strerror_r may return a fixed string and leave buf untouched, so only the returned
    // pointer is used.
    const char* text = strerror_r(code, buf, sizeof buf);
    if (!text) return std::string();
    std::string t(text);
    if (t.rfind("Unknown error", 0) == 0) return std::string();
    return t;
}

// Relative paths in all threads follow this change, including FindProgram's "./" step.
bool SetCurrentDir(const std::string& path) {
    std::string resolved;
    ResolvePath(path, &resolved);
    return !resolved.empty() && chdir(resolved.c_str()) == 0;
}

std::string GetCurrentDir() {
    char buf[PATH_MAX + 1];
    if (!getcwd(buf, sizeof(buf))) return std::string();
    return buf;
}

}  // namespace platform
