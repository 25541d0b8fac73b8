// yxpack: package archives for the client.
//   yxpack pack <archive> <folder> [--method 100|101] [--append] [--raw-names]
//   yxpack list <archive> [--raw-names]
//   yxpack extract <archive> <folder> [--raw-names] [entry ...]
//   yxpack cat <archive> <entry>
// Listing uses the client's archive reader; extracting and cat go through the
// client's file manager, so the tool also checks any archive the way the
// client will read it. Entry names are GBK inside the archive and UTF-8 on
// this side (file names, the terminal); --raw-names keeps their bytes as
// they are. extract writes only inside its folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/disk_path.h"
#include "core/file_mgr.h"
#include "core/log.h"
#include "core/package.h"
#include "platform/gbk.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: yxpack pack <archive> <folder> [--method 100|101] [--append] [--raw-names]\n"
                 "       yxpack list <archive> [--raw-names]\n"
                 "       yxpack extract <archive> <folder> [--raw-names] [entry ...]\n"
                 "       yxpack cat <archive> <entry>\n");
    return 2;
}

// A refusal: on the error output (through the log's echo) and in the log
// when one is open.
void Refuse(const char* what, const std::string& name, const char* why) {
    LogError("%s %s: %s", what, name.c_str(), why);
}

// The relative path an entry may be written to below the target folder, or
// empty with the reason when its name would leave the folder: an absolute
// path, a drive, a ".." step, or nothing at all.
std::string SafeEntryPath(const std::string& slashName, const char** why) {
    *why = nullptr;
    if (slashName.empty()) {
        *why = "empty name";
        return {};
    }
    if (slashName.front() == '/' || (slashName.size() >= 2 && slashName[1] == ':')) {
        *why = "absolute path, would be written outside the folder";
        return {};
    }
    std::string path;
    size_t start = 0;
    while (start <= slashName.size()) {
        size_t end = slashName.find('/', start);
        if (end == std::string::npos) end = slashName.size();
        const std::string part = slashName.substr(start, end - start);
        if (part == "..") {
            *why = "\"..\" step, would be written outside the folder";
            return {};
        }
        if (!part.empty() && part != ".") {
            if (!path.empty()) path += '/';
            path += part;
        }
        start = end + 1;
    }
    if (path.empty()) *why = "no file name";
    return path;
}

// Strips --raw-names from the arguments; true when it was there.
bool TakeRawNames(int& argc, char** argv) {
    bool raw = false;
    int out = 0;
    for (int i = 0; i < argc; ++i) {
        if (i >= 2 && !std::strcmp(argv[i], "--raw-names")) {
            raw = true;
            continue;
        }
        argv[out++] = argv[i];
    }
    argc = out;
    return raw;
}

bool ReadAll(const fs::path& p, std::string* out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

int Pack(int argc, char** argv) {
    const bool rawNames = TakeRawNames(argc, argv);
    if (argc < 4) return Usage();
    std::string archive = argv[2];
    fs::path folder = argv[3];
    uint32_t method = kPackMethodZlib;
    bool append = false;
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--method") && i + 1 < argc) {
            method = static_cast<uint32_t>(std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--append")) {
            append = true;
        } else {
            return Usage();
        }
    }
    if (method != kPackMethodZlib && method != kPackMethodLzma) {
        std::fprintf(stderr, "yxpack: method must be 100 (zlib) or 101 (LZMA)\n");
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::fprintf(stderr, "yxpack: %s is not a folder\n", folder.c_str());
        return 1;
    }
    if (!append) fs::remove(archive, ec);
    std::vector<fs::path> files;
    for (auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    PackageWriter writer;
    if (!writer.Open(archive.c_str(), method)) {
        std::fprintf(stderr, "yxpack: cannot open %s for writing\n", archive.c_str());
        return 1;
    }
    for (const fs::path& f : files) {
        // Entry names are written the way the client's scripts name files.
        std::string name = fs::relative(f, folder).generic_string();
        if (!rawNames) name = platform::Utf8ToGbk(name);
        std::replace(name.begin(), name.end(), '/', '\\');
        std::string content;
        if (!ReadAll(f, &content) || !PackageAddFile(&writer, name, content)) {
            std::fprintf(stderr, "yxpack: cannot add %s\n", f.c_str());
            return 1;
        }
    }
    if (!writer.Finish()) {
        std::fprintf(stderr, "yxpack: cannot finish %s\n", archive.c_str());
        return 1;
    }
    std::printf("%s: %zu entries, method %u\n", archive.c_str(), writer.entries().size(),
                writer.header().method);
    return 0;
}

int List(int argc, char** argv) {
    const bool rawNames = TakeRawNames(argc, argv);
    if (argc != 3) return Usage();
    PackageReader reader;
    if (!reader.Open(argv[2])) {
        std::fprintf(stderr, "yxpack: cannot open %s\n", argv[2]);
        return 1;
    }
    const PackageHeader& h = reader.header();
    std::printf("method %u, %u entries, directory at %u (%u bytes), file %u bytes\n", h.method,
                h.entryCount, h.dirOffset, h.dirSize, reader.fileSize());
    PackageEntry e;
    int bad = 0;
    for (bool more = reader.FirstEntry(&e); more; more = reader.NextEntry(&e)) {
        bool fits = reader.EntryFits(e);
        bad += fits ? 0 : 1;
        const std::string shown = rawNames ? e.name : platform::GbkToUtf8(e.name);
        std::printf("%s\t%u\t%u\t%u\t%u%s\n", shown.c_str(), e.unpackedSize, e.storedSize, e.offset,
                    e.extra, fits ? "" : "\tOUTSIDE");
    }
    if (reader.Damaged()) {
        std::fprintf(stderr, "yxpack: directory damaged\n");
        return 1;
    }
    return bad ? 1 : 0;
}

bool WriteOut(FileObject* f, std::FILE* out) {
    std::vector<char> buf(static_cast<size_t>(f->size));
    bool ok = f->size == 0 || f->Read(buf.data(), f->size);
    ok = ok && (buf.empty() || std::fwrite(buf.data(), 1, buf.size(), out) == buf.size());
    f->Close();
    return ok;
}

int Extract(int argc, char** argv) {
    const bool rawNames = TakeRawNames(argc, argv);
    if (argc < 4) return Usage();
    FileMgr mgr(std::vector<std::string>{argv[2]});
    if (mgr.EntryCount() == 0 && argc == 4) {
        std::fprintf(stderr, "yxpack: no entries in %s\n", argv[2]);
        return 1;
    }
    std::vector<std::string> names;
    for (int i = 4; i < argc; ++i) names.push_back(rawNames ? argv[i] : platform::Utf8ToGbk(argv[i]));
    if (names.empty()) mgr.ForEachEntry([&](const std::string& k, uint32_t) { names.push_back(k); });
    int failed = 0;
    for (const std::string& name : names) {
        const std::string shown = rawNames ? name : platform::GbkToUtf8(name);
        const char* why = nullptr;
        const std::string relative = SafeEntryPath(ToSlashPath(name), &why);
        if (relative.empty()) {
            Refuse("refusing entry", shown, why);
            ++failed;
            continue;
        }
        FileObject* f = mgr.Exists(name.c_str(), FileMgr::kExistsInPackage)
                            ? mgr.Open(name.c_str(), kFileRead)
                            : nullptr;
        fs::path out = fs::path(argv[3]) / (rawNames ? relative : platform::GbkToUtf8(relative));
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        std::FILE* o = f ? std::fopen(out.c_str(), "wb") : nullptr;
        if (!f || !o || !WriteOut(f, o)) {
            Refuse("cannot extract", shown, !f ? "not readable through the file manager" : "cannot write the file");
            ++failed;
            if (f && !o) f->Close();
        }
        if (o) std::fclose(o);
    }
    std::printf("%zu extracted, %d failed\n", names.size() - static_cast<size_t>(failed), failed);
    return failed ? 1 : 0;
}

int Cat(int argc, char** argv) {
    if (argc != 4) return Usage();
    FileMgr mgr(std::vector<std::string>{argv[2]});
    FileObject* f =
        mgr.Exists(argv[3], FileMgr::kExistsInPackage) ? mgr.Open(argv[3], kFileRead) : nullptr;
    if (!f || !WriteOut(f, stdout)) {
        std::fprintf(stderr, "yxpack: cannot read %s\n", argv[3]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    // Errors of the client's reader go to the tool's log beside the archive work.
    if (const char* log = std::getenv("YXPACK_LOG")) ClientLog::Open(log);
    // The reader's and file manager's reasons (and the tool's refusals) are
    // shown as well as logged.
    ClientLog::SetEcho([](const char* line) { std::fprintf(stderr, "yxpack: %s\n", line); });
    std::string cmd = argv[1];
    if (cmd == "pack") return Pack(argc, argv);
    if (cmd == "list") return List(argc, argv);
    if (cmd == "extract") return Extract(argc, argv);
    if (cmd == "cat") return Cat(argc, argv);
    return Usage();
}
