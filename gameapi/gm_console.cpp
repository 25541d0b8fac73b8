/*
 * Runs console commands typed as lines that begin with "//". RunGmCommand splits the line into a
 * lower-cased command and its arguments, finds the command in a table and calls its function,
 * which reports in the system messages and then sets the profiler. A line that matches no row
 * stays unhandled.
 */
#include "gameapi/gm_console.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/profiler.h"
#include "world/game_event.h"

namespace {

// Split takes at most 255 bytes.
constexpr size_t kLineBytes = 256;  // what the console reads of a line
constexpr int kDefaultProfileSeconds = 10;
constexpr int kMinProfileSeconds = 2;
constexpr int kMaxProfileSeconds = 3000;

// The command as typed, its arguments, and the line without its "//" for the
// status texts.
struct GmLine {
    // Keeps the leading "//" and is lower-cased, as the table's names are written; args keep their
    // case.
    std::string command;
    std::vector<std::string> args;
    std::string text;
};

void Report(const char* format, const GmLine& line) {
    char out[kLineBytes + 128];
    std::snprintf(out, sizeof out, format, line.text.c_str());
    ShowSysMsgText(out);
}

int NumberArg(const std::string& text) { return std::atoi(text.c_str()); }

bool StartProfile(const GmLine& line) {
    int seconds = kDefaultProfileSeconds;
    // No argument, several, or one that reads as 0 ("abc") leave the default of 10; 1 and -5 are
    // refused below.
    if (line.args.size() == 1 && NumberArg(line.args[0]) != 0) seconds = NumberArg(line.args[0]);
    if (seconds < kMinProfileSeconds || seconds > kMaxProfileSeconds) {
        Report("执行GM指令 [ %s ], 参数错误!\n参数范围必须在[2,3000]之间!", line);
        // A refused value still consumes the line.
        return true;
    }
    Report("执行GM指令 [ %s ] 成功!", line);
    ProfilerControl(seconds);
    return true;
}

bool StopProfile(const GmLine& line) {
    Report("执行GM指令 [ %s ] 成功!", line);
    // StartProfile cannot pass 0, as its range begins at 2.
    ProfilerControl(0);
    return true;
}

// The commands the client runs itself; each returns whether it consumed the line.
struct GmCommandRow {
    const char* command;
    bool (*run)(const GmLine& line);
};
constexpr GmCommandRow kGmCommands[] = {
    {"//startprofile", StartProfile},
    {"//stopprofile", StopProfile},
};

GmLine Split(const char* text) {
    GmLine line;
    std::string cut(text, strnlen(text, kLineBytes - 1));
    // Relies on the caller's test for "//"; substr would throw on a shorter text.
    line.text = cut.substr(2);
    size_t at = 0;
    while (at < cut.size()) {
        while (at < cut.size() && (cut[at] == ' ' || cut[at] == '\t')) ++at;
        size_t end = at;
        while (end < cut.size() && cut[end] != ' ' && cut[end] != '\t') ++end;
        if (end > at) {
            std::string token = cut.substr(at, end - at);
            if (line.command.empty()) {
                // The cast matters: tolower is undefined for negative char values.
                for (char& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                line.command = token;
            } else {
                line.args.push_back(token);
            }
        }
        at = end;
    }
    return line;
}

}  // namespace

void RunGmCommand(const char* text, bool* handled) {
    *handled = false;
    if (!text || std::strncmp(text, "//", 2) != 0) return;
    const GmLine line = Split(text);
    for (const GmCommandRow& row : kGmCommands)
        if (line.command == row.command) {
            *handled = row.run(line);
            return;
        }
}
