// crashwen /buginfo:<block file>:<pid>
// Reads the crash block the client wrote, finds the faulting instruction's
// module in the still-living process's memory map and writes crash.txt beside
// the block file.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/crash_report.h"

namespace {

// Turns a crash block into a readable crash.txt. main splits its argument into a file and a
// process id, parses the block, then passes the instruction and fault addresses to Describe, which
// gets the surrounding mapping from FindModule and prints module plus file offset. The lookup
// reads /proc, so the crashed process has to exist until both addresses are described. When no
// mapping holds an address, found stays false and the text says so.
struct Where {
    std::string module;
    uint64_t offset = 0;
    bool found = false;
};

// The mapping holding addr: "start-end perms offset dev inode path".
Where FindModule(int pid, uint64_t addr) {
    Where w;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::string range, perms, dev, path;
        // The file offset is hexadecimal and the inode decimal, so the stream's base is switched
        // between the two.
        uint64_t fileOffset = 0, inode = 0;
        in >> range >> perms >> std::hex >> fileOffset >> dev >> std::dec >> inode;
        // Taking the rest of the line keeps a path with spaces whole; an anonymous mapping leaves
        // it empty.
        std::getline(in >> std::ws, path);
        size_t dash = range.find('-');
        if (dash == std::string::npos) continue;
        uint64_t lo = std::strtoull(range.substr(0, dash).c_str(), nullptr, 16);
        uint64_t hi = std::strtoull(range.substr(dash + 1).c_str(), nullptr, 16);
        // The end address is exclusive, so an address equal to hi belongs to a later mapping, if
        // any.
        if (addr < lo || addr >= hi) continue;
        w.module = path.empty() ? "[anonymous]" : path;
        // Gives a position in the file, not in memory: 0x401234 in a mapping at 0x401000 with file
        // offset 0x1000 becomes 0x1234.
        w.offset = addr - lo + fileOffset;
        w.found = true;
        break;
    }
    return w;
}

std::string Describe(int pid, uint64_t addr) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%" PRIx64, addr);
    Where w = FindModule(pid, addr);
    if (!w.found) return std::string(hex) + " (not mapped)";
    char off[32];
    std::snprintf(off, sizeof off, "+0x%" PRIx64, w.offset);
    return std::string(hex) + " " + w.module + off;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string prefix = "/buginfo:";
    if (argc < 2 || std::string(argv[1]).rfind(prefix, 0) != 0) {
        std::fprintf(stderr, "usage: crashwen /buginfo:<block file>:<pid>\n");
        return 2;
    }
    std::string arg = std::string(argv[1]).substr(prefix.size());
    // The last colon is the separator, so the file path may itself contain colons.
    size_t colon = arg.rfind(':');
    if (colon == std::string::npos) {
        std::fprintf(stderr, "crashwen: no process id in %s\n", argv[1]);
        return 2;
    }
    std::string file = arg.substr(0, colon);
    int pid = std::atoi(arg.c_str() + colon + 1);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CrashBlockView v;
    if (!ReadCrashBlock(block, &v)) {
        std::fprintf(stderr, "crashwen: %s is not a crash block\n", file.c_str());
        return 3;
    }
    // "/tmp/a/block" gives "/tmp/a/crash.txt"; a bare file name gives "crash.txt" in the current
    // folder.
    size_t slash = file.rfind('/');
    std::string out = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "crash.txt";
    std::ofstream txt(out);
    txt << "program: " << v.strings[1] << " (" << v.strings[0] << ") " << v.strings[3] << "\n";
    txt << "path: " << v.strings[4] << "\n";
    txt << "version: " << v.major << "." << v.minor << "." << v.build << "\n";
    // Both ids are printed, the argument's and the block's, so a mismatch shows in the report.
    txt << "process: " << pid << " (block " << v.processId << ")\n";
    txt << "thread: " << v.faultThread << "\n";
    txt << "user: " << v.userId << " " << v.userName << "\n";
    txt << "signal: " << v.signal << " code " << v.signalCode << (v.stackOverflow ? " (stack overflow)" : "")
        << "\n";
    txt << "fault: " << Describe(pid, v.instruction) << "\n";
    txt << "address: " << Describe(pid, v.faultAddress) << "\n";
    return txt.good() ? 0 : 4;
}
