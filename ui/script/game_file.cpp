#include "ui/script/game_file.h"

#include <fstream>

#include "app/core/log.h"

bool ReadGameFile(const char* path, std::string& out) {
    out.clear();
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!path || !in) {
        LogError("%s open error", path ? path : "(null)");
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) {
        LogError("%s open error", path);
        return false;
    }
    out.resize(static_cast<size_t>(size));
    if (size > 0) in.read(out.data(), size);
    out.resize(static_cast<size_t>(in.gcount() > 0 ? in.gcount() : 0));
    return true;
}
