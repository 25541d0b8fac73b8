#pragma once
// Runs one of a tool's commands once for every line of a list file, the
// line's tab-separated fields as its arguments: a sanitizer build of a
// content tool spends far longer starting than working, and the content
// scripts call the tools hundreds of times.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace toolargs {

// `run` gets argv = {tool, command, fields...}; the first failing line ends
// the run with its code.
template <class Run>
int RunArgLines(const char* tool, const char* command, const char* listPath, Run run) {
    std::ifstream in(listPath);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", tool, listPath);
        return 1;
    }
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (line.empty()) continue;
        std::vector<std::string> fields = {tool, command};
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        std::vector<char*> args;
        for (std::string& f : fields) args.push_back(f.data());
        args.push_back(nullptr);
        if (const int rc = run(static_cast<int>(fields.size()), args.data())) {
            std::fprintf(stderr, "%s: %s line %d failed\n", tool, listPath, lineNo);
            return rc;
        }
    }
    return 0;
}

}  // namespace toolargs
