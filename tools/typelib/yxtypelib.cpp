// yxtypelib: builds message-description libraries from their schema and shows
// a built library as XML, a C header or a description dump.
//   yxtypelib build <schema.xml> <out.bin> [<layout.h>]
//   yxtypelib xml <lib.bin> [<out.xml>]
//   yxtypelib header <lib.bin> <out.h> [<lead text>]
//   yxtypelib dump <lib.bin>
#include <cstdio>
#include <string>

#include "net/proto/typelib.h"
#include "platform/fs.h"
#include "tools/typelib/schema_builder.h"

namespace {

// The returned 2 becomes the exit status, which keeps a bad command line apart from the 1 that
// main returns when the work itself fails.
int Usage() {
    std::fprintf(stderr,
                 "usage: yxtypelib build <schema.xml> <out.bin> [<layout.h>]\n"
                 "       yxtypelib xml <lib.bin> [<out.xml>]\n"
                 "       yxtypelib header <lib.bin> <out.h> [<lead>]\n"
                 "       yxtypelib dump <lib.bin>\n");
    return 2;
}

bool WriteOut(const std::string& path, const std::string& bytes) {
    if (!platform::WriteFileAtomic(path, bytes)) {
        std::fprintf(stderr, "yxtypelib: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Prints the reason on failure, so a caller that gets null only has to return 1.
std::unique_ptr<TypeLib> Load(const std::string& path) {
    std::string why;
    auto lib = TypeLibLoadFile(path, &why);
    if (!lib) std::fprintf(stderr, "yxtypelib: %s: %s\n", path.c_str(), why.c_str());
    return lib;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so from here on argv[1] and argv[2] both exist.
    if (argc < 3) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "build" && (argc == 4 || argc == 5)) {
        std::string text;
        if (!platform::ReadWholeFile(argv[2], &text)) {
            std::fprintf(stderr, "%s: cannot read\n", argv[2]);
            return 1;
        }
        std::string name = argv[2];
        SchemaResult r = BuildSchema(text, name);
        // BuildSchema reports failure only through this text, which already starts with the schema
        // path and line.
        if (!r.error.empty()) {
            std::fprintf(stderr, "%s\n", r.error.c_str());
            return 1;
        }
        // Building the string from the iterator pair keeps zero bytes in the image. The library is
        // written before the layout header, so it stays on disk if the header cannot be written.
        if (!WriteOut(argv[3], std::string(r.image.begin(), r.image.end()))) return 1;
        if (argc == 5) {
            // Only the file name goes into the header, so "a/b/msg.xml" gives "msg.xml" and the
            // output does not depend on the folder.
            size_t cut = name.find_last_of('/');
            if (!WriteOut(argv[4], LayoutHeader(r.metas, cut == std::string::npos ? name : name.substr(cut + 1)))) return 1;
        }
        return 0;
    }
    if (cmd == "xml" && (argc == 3 || argc == 4)) {
        auto lib = Load(argv[2]);
        if (!lib) return 1;
        std::string text = TypeLibXmlText(*lib, false);
        if (argc == 4) return WriteOut(argv[3], text) ? 0 : 1;
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (cmd == "header" && (argc == 4 || argc == 5)) {
        auto lib = Load(argv[2]);
        if (!lib) return 1;
        return TypeLibWriteHeader(*lib, argv[3], argc == 5 ? argv[4] : nullptr) == 0 ? 0 : 1;
    }
    if (cmd == "dump" && argc == 3) {
        auto lib = Load(argv[2]);
        if (!lib) return 1;
        TypeLibDescribe(stdout, *lib);
        return 0;
    }
    // Also reached by a known command with the wrong number of arguments, such as dump with two
    // paths.
    return Usage();
}
